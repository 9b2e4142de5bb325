// The error table: loading the error-text file named in the ini file,
// looking texts up and registering module tables.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <string>

#include "Owner.h"
#include "ZVConnect.h"

namespace {

// Reads the process-wide table.
class TableView : public Owner {
 public:
  static const ErrorTable* Table() { return ErrTab; }
  static int Length() { return ErrTabLen; }
  static int FreeIndex() { return FreeErrorIndex; }
};

std::string TempPath(const char* name) {
  return ::testing::TempDir() + "errtext_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

void WriteFile(const std::string& path, const std::string& content) {
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  fwrite(content.data(), 1, content.size(), file);
  fclose(file);
}

// A primary processor built after the ini file points at an error-text file
// with the given content (no file at all for a null content).
class ErrorTextTest : public ::testing::Test {
 protected:
  void Load(const char* content) {
    IniPath = TempPath("zelk.ini");
    ErrorPath = TempPath("error.dat");
    WriteFile(IniPath, "[ZelkInterp]\nZelkError=" + ErrorPath + "\n");
    remove(ErrorPath.c_str());
    if (content) WriteFile(ErrorPath, content);
    Owner::SetIniFileName(IniPath.c_str());
    Registry = new ZVConnect;
    Processor = new Owner(Registry);
  }
  void TearDown() override {
    delete Processor;
    delete Registry;
    Owner::SetIniFileName(nullptr);
    remove(IniPath.c_str());
    remove(ErrorPath.c_str());
  }

  std::string IniPath, ErrorPath;
  ZVConnect* Registry = nullptr;
  Owner* Processor = nullptr;
};

TEST_F(ErrorTextTest, MissingFileGivesDefaultsForCodes0To93) {
  Load(nullptr);
  ASSERT_EQ(TableView::Length(), 94);
  EXPECT_EQ(TableView::FreeIndex(), 94);
  for (int i = 0; i < 94; i++) {
    EXPECT_EQ(TableView::Table()[i].Code, i);
    EXPECT_EQ(std::string(TableView::Table()[i].Text), "Error #" + std::to_string(i));
  }
  EXPECT_STREQ(Processor->GetErrorName(200), "Error #200");
}

TEST_F(ErrorTextTest, FileOf93LinesLeavesA94thDefaultRecord) {
  std::string content;
  for (int code = 1; code <= 93; code++) content += std::to_string(code) + " Text " + std::to_string(code) + "\n";
  Load(content.c_str());
  ASSERT_EQ(TableView::Length(), 94);
  EXPECT_EQ(TableView::Table()[92].Code, 93);
  EXPECT_STREQ(TableView::Table()[92].Text, "Text 93");
  EXPECT_EQ(TableView::Table()[93].Code, 93);
  EXPECT_STREQ(TableView::Table()[93].Text, "Error #93");
  EXPECT_STREQ(Processor->GetErrorName(93), "Text 93");
  EXPECT_STREQ(Processor->GetErrorName(1), "Text 1");
  EXPECT_STREQ(Processor->GetErrorName(0), "Error #0");
}

TEST_F(ErrorTextTest, LinesAreParsedAndBlankLinesTakeNoRecord) {
  std::string longLine = "9 " + std::string(300, 'a') + " 12 tail\n";
  Load(("\n5 Five\r\n   \nno digit here\n7\n  #8\tEight and more\n5 Repeated\n" + longLine).c_str());

  struct Expect {
    int index;
    int code;
    std::string text;
  };
  const Expect records[] = {
      {0, 5, "Five"},             {1, 7, "Error #7"},         {2, 8, "Eight and more"},
      {3, 5, "Repeated"},         {4, 9, std::string(252, 'a')}, {5, 5, "Error #5"},
      {6, 6, "Error #6"},         {93, 93, "Error #93"},
  };
  for (const Expect& r : records) {
    EXPECT_EQ(TableView::Table()[r.index].Code, r.code) << r.index;
    EXPECT_EQ(std::string(TableView::Table()[r.index].Text), r.text) << r.index;
  }
  for (int i = 0; i < 94; i++) ASSERT_NE(TableView::Table()[i].Text, nullptr) << i;

  EXPECT_STREQ(Processor->GetErrorName(5), "Five");         // the first record wins
  EXPECT_STREQ(Processor->GetErrorName(12), "Error #12");   // a long line's rest is no line
}

TEST_F(ErrorTextTest, GetErrorNumberRegistersAnUnknownTextOnce) {
  Load("5 Five\n");
  EXPECT_EQ(Processor->GetErrorNumber("Five"), 5);
  EXPECT_EQ(Processor->GetErrorNumber("five"), 94);  // case-sensitive: a new text
  EXPECT_EQ(Processor->GetErrorNumber("five"), 94);
  EXPECT_EQ(TableView::Length(), 95);
  EXPECT_STREQ(Processor->GetErrorName(94), "five");
  EXPECT_EQ(Processor->RegisterError("another"), 95);
  EXPECT_EQ(TableView::FreeIndex(), 96);
}

TEST_F(ErrorTextTest, ModuleTableCodesAreOffsetFromTheFreeIndex) {
  Load(nullptr);
  const ErrorTable module[] = {{5, "module five"}, {1, "module one"}};
  EXPECT_EQ(Processor->RegisterErrors(module, 2), 0);
  EXPECT_EQ(TableView::Table()[94].Code, 99);
  EXPECT_EQ(TableView::Table()[95].Code, 95);
  EXPECT_EQ(TableView::FreeIndex(), 100);
  EXPECT_STREQ(Processor->GetErrorName(99), "module five");
  EXPECT_STREQ(Processor->GetErrorName(95), "module one");

  // The next module's base lies past this one's largest code.
  const ErrorTable next[] = {{0, "next zero"}};
  Processor->RegisterErrors(next, 1);
  EXPECT_STREQ(Processor->GetErrorName(100), "next zero");
  EXPECT_EQ(TableView::FreeIndex(), 101);
}

TEST(IniFileName, OverrideThenBesideTheExecutableThenBareName) {
  char exe[MAX_PATH + 1];
  ASSERT_GT(GetModuleFileNameA(0, exe, MAX_PATH), 0u);
  std::string beside(exe);
  beside = beside.substr(0, beside.find_last_of("/\\") + 1) + "zelk.ini";
  if (_access(beside.c_str(), 0) == 0) GTEST_SKIP() << beside << " exists already";

  // The ZVConnect-less primary is enough: GetIniFileName reads no state.
  Owner processor(nullptr);
  char path[MAX_PATH + 1];

  Owner::SetIniFileName("/some/where/zelk.ini");
  processor.GetIniFileName(path);
  EXPECT_STREQ(path, "/some/where/zelk.ini");
  Owner::SetIniFileName(nullptr);

  processor.GetIniFileName(path);
  EXPECT_STREQ(path, "zelk.ini");

  // An empty file names no error texts, so other test programs that might
  // read it meanwhile see the same defaults as without it.
  WriteFile(beside, "");
  processor.GetIniFileName(path);
  remove(beside.c_str());
  EXPECT_EQ(std::string(path), beside);
}

}  // namespace
