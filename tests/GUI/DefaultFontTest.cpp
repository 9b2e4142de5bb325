// The default window font from the run time's ini file.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include <windows.h>

#include "DefaultFont.h"

namespace zk::gui {
namespace {

class DefaultFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/zkfontXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    Folder = folder;
    Ini = Folder + "/zelk.ini";
  }
  void TearDown() override {
    remove(Ini.c_str());
    rmdir(Folder.c_str());
    SetDefaultFontIniSource(nullptr);
    ForgetDefaultFont();
  }
  void Write(const std::string& text) { std::ofstream(Ini, std::ios::binary) << text; }
  std::string Read() {
    std::ifstream in(Ini, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  std::string Folder, Ini;
};

TEST_F(DefaultFontTest, MissingValuesAreWrittenBackWithTheirDefaults) {
  EXPECT_EQ(ReadDefaultFontSize(Ini), 8);
  EXPECT_EQ(ReadDefaultFontName(Ini), "Microsoft Sans Serif");
  EXPECT_EQ(Read(), "[DefaultFont]\nSize=8\nName=Microsoft Sans Serif\n");
}

TEST_F(DefaultFontTest, SizesOfThreeAndLessBecomeFour) {
  struct Case {
    const char* Text;
    int Size;
  } cases[] = {{"2", 4}, {"3", 4}, {"4", 4}, {"12", 12}, {"x", 4}, {"123", 123}};
  for (const Case& c : cases) {
    Write(std::string("[DefaultFont]\nSize=") + c.Text + "\nName=Arial\n");
    EXPECT_EQ(ReadDefaultFontSize(Ini), c.Size) << c.Text;
    EXPECT_EQ(ReadDefaultFontName(Ini), "Arial");
  }
}

TEST_F(DefaultFontTest, NamesAreCutAtThirtyTwoCharacters) {
  Write("[DefaultFont]\nName=" + std::string(40, 'f') + "\n");
  EXPECT_EQ(ReadDefaultFontName(Ini), std::string(32, 'f'));
}

std::string g_source;
std::string Source() { return g_source; }

TEST_F(DefaultFontTest, KeptValuesComeFromTheRunTimesIniFile) {
  // The kept values are read from the file the run time reads its own
  // settings from, not from a second file of the same bare name.
  Write("[DefaultFont]\nSize=10\nName=Courier\n");
  g_source = Ini;
  SetDefaultFontIniSource(Source);
  ForgetDefaultFont();
  EXPECT_EQ(GetDefaultFontSize(), 10);
  EXPECT_EQ(GetDefaultFontName(), "Courier");
  // ... and kept for the process: a changed file is not read again.
  Write("[DefaultFont]\nSize=14\nName=Other\n");
  EXPECT_EQ(GetDefaultFontSize(), 10);
  EXPECT_EQ(GetDefaultFontName(), "Courier");
}

}  // namespace
}  // namespace zk::gui
