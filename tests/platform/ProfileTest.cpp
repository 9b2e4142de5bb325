// The ini-file functions: reading (a table of cases), truncation, lists,
// integers, writing, and the Windows folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "TestFiles.h"

namespace {

// One file, written with CRLF line ends as Windows tools write them.
const char kZelkIni[] =
    "; settings of the Zelk run time\r\n"
    "[ZelkInterp]\r\n"
    "ZelkDat=C:\\Zelk\\dat\r\n"
    "ZelkError = C:\\Zelk\\error.dat   \r\n"
    "ZelkDoc=\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Unbalanced=\"open\r\n"
    "NoValue\r\n"
    "\r\n"
    "[ Locale ]\r\n"
    "Code=deu\r\n"
    "Code=second\r\n"
    "[DefaultFont]\r\n"
    "Name=Arial\r\n"
    "Size=8\r\n"
    "Hex=0x1F\r\n"
    "Negative=-3\r\n"
    "Trailing=12abc\r\n"
    "Text=abc\r\n";

// One lookup and its expected text. The default may be null, but section and key may not: the
// tests build a std::string from both for the trace.
struct ReadCase {
  const char* section;
  const char* key;
  const char* defaultValue;
  const char* expected;
};

// Run twice, against the CRLF text and against a copy with line feeds only, so a case added here
// must hold for both.
const ReadCase kReadCases[] = {
    {"ZelkInterp", "ZelkDat", "", "C:\\Zelk\\dat"},
    {"zelkinterp", "ZELKDAT", "", "C:\\Zelk\\dat"},           // names compare without case
    {"ZelkInterp", "ZelkError", "", "C:\\Zelk\\error.dat"},   // blanks around = and at the end go
    {"ZelkInterp", "ZelkDoc", ".\\", ""},                     // an empty value is not missing
    {"ZelkInterp", "Quoted", "", "  padded  "},               // one pair of quotes is removed
    {"ZelkInterp", "Single", "", "x"},
    {"ZelkInterp", "Unbalanced", "", "\"open"},
    {"ZelkInterp", "NoValue", "d", ""},                       // a line without = is a key
    {"ZelkInterp", "Missing", "fallback", "fallback"},
    {"ZelkInterp", "Missing", "trailing   ", "trailing"},     // the default loses trailing blanks
    {"ZelkInterp", "Missing", nullptr, ""},
    {"Locale", "Code", "eng", "deu"},                         // blanks inside [ ] go; the first key wins
    {"NoSuchSection", "Code", "eng", "eng"},
    {"DefaultFont", "Name", "", "Arial"},
    {"DefaultFont", "name", "", "Arial"},
    {"defaultfont", "Size", "", "8"},
};

// Keeps two folders apart: files_ holds the ini file that tests name by its full path,
// windowsFolder_ stands for the Windows folder and starts empty. A write that ends up in the wrong
// place therefore shows.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZELK_WINDIR", windowsFolder_.Path().c_str(), 1);
    files_.Write("zelk.ini", kZelkIni);
    path_ = files_ / "zelk.ini";
  }
  void TearDown() override { unsetenv("ZELK_WINDIR"); }

  // Reads through the API and checks on the way that the returned count is the text's length
  // without the terminator. It suits single values; lists contain zeros, so their tests call the
  // API directly.
  std::string Read(const char* section, const char* key, const char* defaultValue, const std::string& file) {
    char buffer[MAX_PATH];
    DWORD n = GetPrivateProfileStringA(section, key, defaultValue, buffer, sizeof buffer, file.c_str());
    EXPECT_EQ(n, strlen(buffer));
    return buffer;
  }

  TempFolder windowsFolder_;
  TempFolder files_;
  std::string path_;
};

TEST_F(ProfileTest, ReadsValuesAsWindowsDoes) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(Read(c.section, c.key, c.defaultValue, path_), c.expected);
  }
}

TEST_F(ProfileTest, ReadsFilesWithLineFeedsOnly) {
  std::string unixText = kZelkIni;
  // Removes the carriage return of the first pair found and searches again from the start; the
  // loop ends because each round leaves one pair fewer.
  for (size_t at; (at = unixText.find("\r\n")) != std::string::npos;) unixText.erase(at, 1);
  files_.Write("unix.ini", unixText);
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(Read(c.section, c.key, c.defaultValue, files_ / "unix.ini"), c.expected);
  }
}

TEST_F(ProfileTest, ByteOrderMarkIsSkippedAndKept) {
  // If the three mark bytes were taken as text, the first line would not begin with '[' and the
  // section would be missed. The write must put them back in front.
  files_.Write("bom.ini", "\xEF\xBB\xBF[Locale]\r\nCode=eng\r\n");
  EXPECT_EQ(Read("Locale", "Code", "", files_ / "bom.ini"), "eng");
  ASSERT_TRUE(WritePrivateProfileStringA("Locale", "Code", "deu", (files_ / "bom.ini").c_str()));
  EXPECT_EQ(files_.Read("bom.ini"), "\xEF\xBB\xBF[Locale]\r\nCode=deu\r\n");
}

TEST_F(ProfileTest, MissingFileGivesTheDefault) {
  EXPECT_EQ(Read("ZelkInterp", "ZelkDat", "none", files_ / "absent.ini"), "none");
}

TEST_F(ProfileTest, ResultIsTruncatedToTheBufferSize) {
  char buffer[6];
  // The size includes the terminator: 4 bytes hold "Ari" and a zero, and 3 is returned. The
  // default is cut in the same way, from "defaults" to "defau" in 6 bytes. A size of 0 gives 0.
  EXPECT_EQ(GetPrivateProfileStringA("DefaultFont", "Name", "", buffer, 4, path_.c_str()), 3u);
  EXPECT_STREQ(buffer, "Ari");
  EXPECT_EQ(GetPrivateProfileStringA("DefaultFont", "Missing", "defaults", buffer, 6, path_.c_str()), 5u);
  EXPECT_STREQ(buffer, "defau");
  EXPECT_EQ(GetPrivateProfileStringA("DefaultFont", "Name", "", buffer, 0, path_.c_str()), 0u);
}

TEST_F(ProfileTest, NullKeyListsTheKeysOfTheSection) {
  char buffer[100];
  DWORD n = GetPrivateProfileStringA("Locale", nullptr, "", buffer, sizeof buffer, path_.c_str());
  // Names end in a zero apiece and one more zero ends the list. The count leaves out that last
  // zero: 5 + 5 = 10, so n + 1 bytes are compared. The literal needs its length, 11, because it
  // would otherwise stop at the first zero. A key that occurs twice is listed twice.
  EXPECT_EQ(std::string(buffer, n + 1), std::string("Code\0Code\0\0", 11));
  EXPECT_EQ(buffer[n], '\0');
}

TEST_F(ProfileTest, NullSectionListsTheSections) {
  char buffer[100];
  DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, path_.c_str());
  // 11 + 7 + 12 = 30 bytes of names with their zeros, and the closing zero makes 31. "[ Locale ]"
  // is listed without its blanks.
  EXPECT_EQ(std::string(buffer, n + 1), std::string("ZelkInterp\0Locale\0DefaultFont\0\0", 31));
}

TEST_F(ProfileTest, ListThatDoesNotFitEndsInTwoZeros) {
  char buffer[10];
  DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, path_.c_str());
  // A cut list returns the size less two: 8 characters of the first name, then two zeros, fill the
  // 10 bytes, so a reader walking the list still finds its end.
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(std::string(buffer, 10), std::string("ZelkInte\0\0", 10));
}

TEST_F(ProfileTest, IntegersAreReadAsWindowsReadsThem) {
  // The result is unsigned, so -3 comes back as 4294967293 and the caller has to cast it.
  const struct {
    const char* key;
    INT defaultValue;
    UINT expected;
  } cases[] = {
      {"Size", 0, 8u},
      {"Hex", 0, 0x1Fu},
      {"Negative", 0, static_cast<UINT>(-3)},
      {"Trailing", 0, 12u},  // digits up to the first other character
      {"Text", 5, 0u},       // text without digits is 0, not the default
      {"Missing", 42, 42u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(GetPrivateProfileIntA("DefaultFont", c.key, c.defaultValue, path_.c_str()), c.expected);
  }
  // An empty value counts as missing here, though the string call returns it as empty. Text
  // without digits, by contrast, gives 0.
  EXPECT_EQ(GetPrivateProfileIntA("ZelkInterp", "ZelkDoc", 7, path_.c_str()), 7u) << "empty value";
}

TEST_F(ProfileTest, WriteReplacesAValueAndKeepsTheRest) {
  ASSERT_TRUE(WritePrivateProfileStringA("locale", "CODE", "rus", path_.c_str()));
  EXPECT_EQ(Read("Locale", "Code", "", path_), "rus");
  std::string text = files_.Read("zelk.ini");
  // Just the value of the first "Code" line changes. The header keeps its blanks, the key keeps
  // the file's spelling rather than the caller's "CODE", and the second "Code" stays.
  EXPECT_NE(text.find("[ Locale ]\r\nCode=rus\r\nCode=second\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("; settings of the Zelk run time\r\n"), std::string::npos);
  EXPECT_EQ(Read("DefaultFont", "Name", "", path_), "Arial");
}

TEST_F(ProfileTest, WriteAddsAKeyAtTheEndOfItsSection) {
  ASSERT_TRUE(WritePrivateProfileStringA("ZelkInterp", "LogFile", "zelk.log", path_.c_str()));
  EXPECT_EQ(Read("ZelkInterp", "LogFile", "", path_), "zelk.log");
  std::string text = files_.Read("zelk.ini");
  // The new line goes after the last key and before the blank line that parts the sections, and it
  // ends in CRLF like the rest of the file.
  EXPECT_NE(text.find("NoValue\r\nLogFile=zelk.log\r\n\r\n[ Locale ]"), std::string::npos) << text;
}

TEST_F(ProfileTest, WriteAddsASection) {
  ASSERT_TRUE(WritePrivateProfileStringA("MyApp", "Project", "C:\\apps\\my.prj", path_.c_str()));
  EXPECT_EQ(Read("MyApp", "Project", "", path_), "C:\\apps\\my.prj");
  EXPECT_EQ(Read("DefaultFont", "Size", "", path_), "8");
}

TEST_F(ProfileTest, NullValueDeletesTheKeyAndNullKeyTheSection) {
  // A null value removes one key; a null key, below, removes the section with its keys.
  // Neighbouring keys and sections must survive both.
  ASSERT_TRUE(WritePrivateProfileStringA("DefaultFont", "Name", nullptr, path_.c_str()));
  EXPECT_EQ(Read("DefaultFont", "Name", "gone", path_), "gone");
  EXPECT_EQ(Read("DefaultFont", "Size", "", path_), "8");
  ASSERT_TRUE(WritePrivateProfileStringA("ZelkInterp", nullptr, nullptr, path_.c_str()));
  EXPECT_EQ(Read("ZelkInterp", "ZelkDat", "gone", path_), "gone");
  EXPECT_EQ(Read("Locale", "Code", "", path_), "deu");
}

TEST_F(ProfileTest, WriteCreatesANewFileWithLineFeeds) {
  std::string path = files_ / "new.ini";
  ASSERT_TRUE(WritePrivateProfileStringA("Locale", "DateFormat", "dmy", path.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Locale", "MoneyFormat", "eur", path.c_str()));
  // A new file gets plain line feeds, unlike the existing CRLF file, which keeps its own line
  // ends.
  EXPECT_EQ(files_.Read("new.ini"), "[Locale]\nDateFormat=dmy\nMoneyFormat=eur\n");
}

TEST_F(ProfileTest, BareFileNameLivesInTheWindowsFolder) {
  // files_ also holds a "zelk.ini", but a name without a folder does not reach it: a new file with
  // one section appears in the Windows folder.
  ASSERT_TRUE(WritePrivateProfileStringA("Locale", "Code", "eng", "zelk.ini"));
  EXPECT_EQ(windowsFolder_.Read("zelk.ini"), "[Locale]\nCode=eng\n");
  EXPECT_EQ(Read("Locale", "Code", "", "zelk.ini"), "eng");
  char folder[MAX_PATH];
  EXPECT_EQ(GetWindowsDirectoryA(folder, sizeof folder), windowsFolder_.Path().size());
  EXPECT_EQ(folder, windowsFolder_.Path());
}

TEST_F(ProfileTest, WindowsFolderIsMadeWhenFirstWritten) {
  // Neither "sub" nor "windows" exists yet, so the write has to make both levels. The variable is
  // changed after SetUp, so its new value must be seen by the next call.
  std::string nested = windowsFolder_ / "sub/windows";
  setenv("ZELK_WINDIR", nested.c_str(), 1);
  ASSERT_TRUE(WritePrivateProfileStringA("A", "b", "c", "zelk.ini"));
  EXPECT_EQ(windowsFolder_.Read("sub/windows/zelk.ini"), "[A]\nb=c\n");
}

TEST_F(ProfileTest, WindowsFormPathsWork) {
  // "C:" stands for the root, and backslashes separate the parts.
  std::string windowsForm = "C:" + path_;
  for (char& c : windowsForm) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(Read("DefaultFont", "Name", "", windowsForm), "Arial");
}

// Uses no fixture, because ProfileTest would set the variable that has to be absent here.
TEST(WindowsFolderTest, DefaultsToEtcZelk) {
  unsetenv("ZELK_WINDIR");
  EXPECT_EQ(ZkWindowsFolder(), "/etc/zelk");
  char small[4];
  // "/etc/zelk" has 9 characters; the size needed counts the terminator as well, while a call that
  // succeeds returns the length without it.
  EXPECT_EQ(GetWindowsDirectoryA(small, sizeof small), 10u) << "too small: the size needed";
}

}  // namespace
