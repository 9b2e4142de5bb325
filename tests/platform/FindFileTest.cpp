// FindFirstFileA / FindNextFileA with wildcards in a temporary folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "TestFiles.h"

namespace {

// Each test gets a new fixture, and so a folder of its own with seven files and the subfolder
// "lib". The names differ in case, length and having a dot, so that each pattern separates some of
// them from the rest; adding an entry changes the expected lists.
class FindFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("alpha.zk", "12345");
    folder_.Write("beta.zk", "");
    folder_.Write("gamma.txt", "x");
    folder_.Write("Delta.ZK", "x");
    folder_.Write("README", "x");
    folder_.Write("a1.dat", "x");
    folder_.Write("a22.dat", "x");
    mkdir((folder_ / "lib").c_str(), 0755);
  }

  // The names a search finds, in the order it finds them.
  std::vector<std::string> Find(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    // A failed search gives an empty list, which is what a pattern without matches is compared
    // with.
    if (search == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileA has already delivered the first entry, so it is stored before asking for the
    // next.
    do {
      names.push_back(data.cFileName);
    } while (FindNextFileA(search, &data));
    // Tells the normal end from an error, and is read before FindClose can change the last error.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    return names;
  }

  // The folder in Windows form, with a trailing backslash.
  std::string Windows() {
    // A folder /tmp/x becomes C:\tmp\x\, ready for a pattern to be appended.
    std::string path = "C:" + folder_.Path() + "\\";
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return path;
  }

  TempFolder folder_;
};

using Names = std::vector<std::string>;

TEST_F(FindFileTest, WildcardsMatchTheLastPart) {
  const struct {
    const char* pattern;
    Names expected;
  } cases[] = {
      {"*.zk", {"alpha.zk", "beta.zk"}},  // case-sensitive: Delta.ZK does not match
      {"*.ZK", {"Delta.ZK"}},
      {"a?.dat", {"a1.dat"}},
      {"a*.dat", {"a1.dat", "a22.dat"}},
      {"?????.*", {"Delta.ZK", "alpha.zk", "gamma.txt"}},
      {"*a*", {"Delta.ZK", "a1.dat", "a22.dat", "alpha.zk", "beta.zk", "gamma.txt"}},
      {"README", {"README"}},
      {"README.*", {"README"}},  // ".*" also matches a name without a dot
      {"lib", {"lib"}},
      {"nothing*", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Find(Windows() + c.pattern), c.expected) << "pattern " << c.pattern;
  }
}

TEST_F(FindFileTest, StarDotStarListsEveryEntry) {
  // The dot entries sort first, and "*.*" also takes README and lib, which have no dot.
  Names all = {".", "..", "Delta.ZK", "README", "a1.dat", "a22.dat", "alpha.zk", "beta.zk", "gamma.txt", "lib"};
  EXPECT_EQ(Find(Windows() + "*.*"), all);
  EXPECT_EQ(Find(Windows() + "*"), all);
  EXPECT_EQ(Find(folder_ / "*"), all) << "native form too";
}

TEST_F(FindFileTest, EntriesCarryAttributesAndSizes) {
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA((Windows() + "alpha.zk").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "alpha.zk");
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  // FILETIME counts 100 ns steps from 1601, and the low half is full after about 430 seconds, so a
  // present-day time has a nonzero high half.
  EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
  FindClose(search);

  search = FindFirstFileA((Windows() + "l*").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "lib");
  EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  FindClose(search);
}

TEST_F(FindFileTest, NoMatchAndNoFolderAreTold) {
  WIN32_FIND_DATAA data;
  // The folder exists but holds no match; with "absent" the folder itself is missing, and callers
  // can tell the two by the error.
  EXPECT_EQ(FindFirstFileA((Windows() + "*.none").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileA((Windows() + "absent\\*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FindFileTest, FindHandleIsClosedOnlyByFindClose) {
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA((Windows() + "*").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  // The refused CloseHandle must leave the search open, since FindClose succeeds right after it.
  EXPECT_FALSE(CloseHandle(search));
  EXPECT_TRUE(FindClose(search));
  EXPECT_FALSE(FindClose(search));
  EXPECT_FALSE(FindNextFileA(search, &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
