// System paths to native paths, and the simple file calls that use them.
#include <windows.h>
#include "platform/windir.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include "TestFiles.h"

namespace {

// One row pairs an input with its expected result. Later tests reuse the type for TMPDIR values
// and for PathFindFileNameA, where the second field is the expected answer and may still hold
// backslashes.
struct PathCase {
  const char* system;
  const char* native;
};

// Two tests share this table. The second feeds the native column back in, so a row's native text
// must itself convert to the same text, as "1:/not a drive" does because a digit is not taken for
// a drive letter.
const PathCase kPathCases[] = {
    {"C:\\zelk\\lib\\basemod.so", "/zelk/lib/basemod.so"},
    {"c:/zelk/lib", "/zelk/lib"},
    {"D:\\", "/"},
    {"C:", "/"},
    {"C:zelk.ini", "/zelk.ini"},          // a drive-relative path starts at the root too
    {"C:\\\\double", "/double"},
    {"\\zelk\\dat", "/zelk/dat"},
    {"/usr/lib/zelk", "/usr/lib/zelk"},   // native paths pass unchanged
    {"dat\\error.dat", "dat/error.dat"},  // relative paths stay relative
    {".\\zelk.ini", "./zelk.ini"},
    {"..\\up", "../up"},
    {"mixed/and\\both", "mixed/and/both"},
    {"Case\\Kept.TXT", "Case/Kept.TXT"},
    {"zelk.ini", "zelk.ini"},
    {"1:\\not a drive", "1:/not a drive"},
    {"", ""},
};

TEST(NativePathTest, ConvertsSystemPaths) {
  for (const PathCase& c : kPathCases) {
    EXPECT_EQ(ZkNativePath(c.system), c.native) << "system path: " << c.system;
  }
  // A null pointer gives the empty string, just as the empty row does.
  EXPECT_EQ(ZkNativePath(nullptr), "");
}

// A path already native is handed out as it is: the rule applied twice
// changes nothing more.
TEST(NativePathTest, NativePathsStay) {
  for (const PathCase& c : kPathCases) EXPECT_EQ(ZkNativePath(c.native), c.native) << "native path: " << c.native;
}

// The temporary folder is handed out in native form with its closing '/',
// whatever form TMPDIR names it in.
TEST(NativePathTest, TemporaryFolderIsNative) {
  const char* saved = getenv("TMPDIR");
  // The text is copied because setenv may overwrite the storage getenv points to. Afterwards the
  // pointer serves just to tell whether the variable was set.
  std::string kept = saved ? saved : "";
  // A closing separator is added when absent and not doubled when present; an empty TMPDIR falls
  // back to /tmp/.
  const PathCase cases[] = {
      {"/var/tmp", "/var/tmp/"},
      {"/var/tmp/", "/var/tmp/"},
      {"C:\\Temp\\", "/Temp/"},
      {"\\scratch", "/scratch/"},
      {"", "/tmp/"},
  };
  for (const PathCase& c : cases) {
    setenv("TMPDIR", c.system, 1);
    char folder[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof folder, folder);
    // The string is built from the returned length, so the count must leave out the terminating
    // null: "/var/tmp/" has to report 9.
    EXPECT_EQ(std::string(folder, n), c.native) << "TMPDIR=" << c.system;
  }
  // The environment belongs to the whole process, so later tests must find it as it was, including
  // unset rather than empty.
  if (saved) setenv("TMPDIR", kept.c_str(), 1);
  else unsetenv("TMPDIR");
}

// The last part starts after a backslash, a slash or the drive's colon. A closing separator does
// not start an empty part but stays with the name, so "C:\dir\" gives "dir\" unconverted.
TEST(PathFindFileNameTest, FindsTheLastPart) {
  const PathCase cases[] = {
      {"C:\\Zk\\zkapp.exe", "zkapp.exe"},
      {"/usr/bin/zkapp", "zkapp"},
      {"C:zelk.ini", "zelk.ini"},
      {"zelk.ini", "zelk.ini"},
      {"C:\\dir\\", "dir\\"},
  };
  for (const PathCase& c : cases) EXPECT_STREQ(PathFindFileNameA(c.system), c.native) << c.system;
}

class FileCallTest : public ::testing::Test {
 protected:
  // The folder in Windows form: C:\tmp\zelk-test-XXXXXX
  std::string WindowsForm(const std::string& native) {
    // The input must be absolute: /tmp/a becomes C:\tmp\a, which converts back to /tmp/a.
    std::string path = "C:" + native;
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return path;
  }
  TempFolder folder_;
};

TEST_F(FileCallTest, AccessTellsWhetherAPathExists) {
  folder_.Write("present.txt", "x");
  EXPECT_EQ(_access((folder_ / "present.txt").c_str(), 0), 0);
  EXPECT_EQ(_access(WindowsForm(folder_ / "present.txt").c_str(), 0), 0);
  // Mode 0 asks for existence, 4 for reading and 6 for reading and writing.
  EXPECT_EQ(_access(WindowsForm(folder_ / "present.txt").c_str(), 4), 0);
  EXPECT_EQ(_access(WindowsForm(folder_ / "present.txt").c_str(), 6), 0);
  EXPECT_EQ(_access(WindowsForm(folder_ / "absent.txt").c_str(), 0), -1);
  EXPECT_EQ(_access(WindowsForm(folder_.Path()).c_str(), 0), 0);
  EXPECT_EQ(_access(WindowsForm(folder_ / "PRESENT.TXT").c_str(), 0), -1) << "names are case-sensitive";
}

TEST_F(FileCallTest, FopenTakesWindowsPathsAndModes) {
  std::string path = WindowsForm(folder_ / "data.bin");
  FILE* out = ZkFopen(path.c_str(), "wt");
  ASSERT_NE(out, nullptr);
  fputs("line\n", out);  // no CR is added: files are binary
  // Closing flushes the stream's buffer; before that the text might not be in the file yet.
  fclose(out);
  EXPECT_EQ(folder_.Read("data.bin"), "line\n");

  FILE* in = ZkFopen(path.c_str(), "rt");
  ASSERT_NE(in, nullptr);
  fclose(in);
  // This mode neither truncates nor moves to the end, so two characters replace the first two of
  // "line".
  FILE* both = ZkFopen(path.c_str(), "r+b");
  ASSERT_NE(both, nullptr);
  fputs("LI", both);
  fclose(both);
  EXPECT_EQ(folder_.Read("data.bin"), "LIne\n");
  FILE* append = ZkFopen(path.c_str(), "at+,ccs=UTF-8");
  ASSERT_NE(append, nullptr);
  fputs("more", append);
  fclose(append);
  // The exact match shows that the encoding suffix brings in no byte order mark.
  EXPECT_EQ(folder_.Read("data.bin"), "LIne\nmore");
  EXPECT_EQ(ZkFopen(WindowsForm(folder_ / "absent").c_str(), "rb"), nullptr);
}

TEST_F(FileCallTest, FileAttributesDescribeTheEntry) {
  folder_.Write("plain.txt", "x");
  folder_.Write(".hidden", "x");
  folder_.Write("locked.txt", "x");
  chmod((folder_ / "locked.txt").c_str(), 0444);
  // The comparisons are on the whole mask, so a hidden or read-only file must not carry the normal
  // bit as well.
  EXPECT_EQ(GetFileAttributesA(WindowsForm(folder_ / "plain.txt").c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesA(WindowsForm(folder_ / ".hidden").c_str()), FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributesA(WindowsForm(folder_ / "locked.txt").c_str()), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(GetFileAttributesA(WindowsForm(folder_.Path()).c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA(WindowsForm(folder_ / "absent").c_str()), INVALID_FILE_ATTRIBUTES);
  // The error code is read straight after the failing call, before another call can replace it.
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
