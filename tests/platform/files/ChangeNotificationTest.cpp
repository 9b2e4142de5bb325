// Change notifications on real inotify: files made, renamed and deleted
// outside signal the handle (within bounded waits), the filter and the
// subtree flag decide what counts, a re-armed handle keeps what came in
// between, the subtree budget of zelk.ini stops the breadth-first walk, and
// a deleted folder ends the notification.
#include <windows.h>

#include "platform/winchangenotify.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "TestFiles.h"
#include "files/DirectoryChanges.h"

namespace {

// Long enough for the engine's thread on a loaded machine; a change that
// must not be seen is given the short wait.
const DWORD kSeen = 5000;
const DWORD kQuiet = 300;

class ChangeNotificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZELK_WINDIR", windows_.Path().c_str(), 1);
    mkdir((folder_ / "sub").c_str(), 0755);
  }
  void TearDown() override { unsetenv("ZELK_WINDIR"); }

  HANDLE Watch(BOOL subtree, DWORD filter, const std::string& path = "") {
    HANDLE h = FindFirstChangeNotificationA((path.empty() ? folder_.Path() : path).c_str(), subtree, filter);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    return h;
  }

  TempFolder folder_;
  TempFolder windows_;
};

TEST_F(ChangeNotificationTest, FilesMadeRenamedAndDeletedOutsideSignal) {
  HANDLE h = Watch(FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  EXPECT_EQ(WaitForSingleObject(h, kQuiet), WAIT_TIMEOUT);
  const std::string a = folder_ / "a.txt", b = folder_ / "b.txt";
  const std::function<void()> changes[] = {
      [&] { WriteFile(a, "x"); },
      [&] { rename(a.c_str(), b.c_str()); },
      [&] { unlink(b.c_str()); },
  };
  for (const auto& change : changes) {
    change();
    EXPECT_EQ(WaitForSingleObject(h, kSeen), WAIT_OBJECT_0);
    ASSERT_TRUE(FindNextChangeNotification(h));
    EXPECT_EQ(WaitForSingleObject(h, kQuiet), WAIT_TIMEOUT) << "re-armed, nothing new";
  }
  EXPECT_TRUE(FindCloseChangeNotification(h));
  EXPECT_FALSE(FindNextChangeNotification(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ChangeNotificationTest, TheFilterAndTheSubtreeFlagDecideWhatCounts) {
  struct Case {
    const char* name;
    BOOL subtree;
    DWORD filter;
    const char* made;  // a file, or a folder when it ends with '/'
    bool seen;
  };
  const Case cases[] = {
      {"file, file names", FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, "f", true},
      {"folder, file names", FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, "d/", false},
      {"file, folder names", FALSE, FILE_NOTIFY_CHANGE_DIR_NAME, "f", false},
      {"folder, folder names", FALSE, FILE_NOTIFY_CHANGE_DIR_NAME, "d/", true},
      {"below, no subtree", FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, "sub/f", false},
      {"below, subtree", TRUE, FILE_NOTIFY_CHANGE_FILE_NAME, "sub/f", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE h = Watch(c.subtree, c.filter);
    std::string made = folder_ / c.made;
    if (made.back() == '/') {
      made.pop_back();
      mkdir(made.c_str(), 0755);
    } else {
      WriteFile(made, "x");
    }
    EXPECT_EQ(WaitForSingleObject(h, c.seen ? kSeen : kQuiet), c.seen ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
    FindCloseChangeNotification(h);
    remove(made.c_str());
  }
}

// Changes between the signal and the next request are not lost.
TEST_F(ChangeNotificationTest, ChangesWhileSignalledWaitForTheNextRequest) {
  HANDLE h = Watch(FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  WriteFile(folder_ / "one", "1");
  ASSERT_EQ(WaitForSingleObject(h, kSeen), WAIT_OBJECT_0);
  WriteFile(folder_ / "two", "2");
  Sleep(200);  // the engine has it before the handle asks again
  ASSERT_TRUE(FindNextChangeNotification(h));
  EXPECT_EQ(WaitForSingleObject(h, kSeen), WAIT_OBJECT_0);
  FindCloseChangeNotification(h);
}

// Folders a/, b/ (level 1), a/x/ (level 2), a/x/deep/ (level 3) under the
// root: the budget counts the root and goes level by level.
TEST_F(ChangeNotificationTest, TheSubtreeBudgetGoesBreadthFirst) {
  for (const char* f : {"a", "b", "a/x", "a/x/deep"}) mkdir((folder_ / f).c_str(), 0755);
  rmdir((folder_ / "sub").c_str());
  struct Case {
    const char* budget;
    const char* where;
    bool seen;
  };
  const Case cases[] = {
      {"3", "b", true},     {"3", "a/x", false},     {"4", "a/x", true},
      {"4", "a/x/deep", false}, {"", "a/x/deep", true},  // the default budget holds all five
  };
  const std::string ini = windows_ / "zelk.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.budget) + " " + c.where);
    WritePrivateProfileStringA("ChangeNotifications", "SubtreeWatches", *c.budget ? c.budget : nullptr, ini.c_str());
    HANDLE h = Watch(TRUE, FILE_NOTIFY_CHANGE_FILE_NAME);
    const std::string made = folder_ / (std::string(c.where) + "/new.txt");
    WriteFile(made, "x");
    EXPECT_EQ(WaitForSingleObject(h, c.seen ? kSeen : kQuiet), c.seen ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
    FindCloseChangeNotification(h);
    unlink(made.c_str());
  }
}

TEST_F(ChangeNotificationTest, ADeletedFolderEndsTheNotification) {
  const std::string watched = folder_ / "sub";
  HANDLE h = Watch(TRUE, FILE_NOTIFY_CHANGE_DIR_NAME, watched);
  rmdir(watched.c_str());
  EXPECT_EQ(WaitForSingleObject(h, kSeen), WAIT_OBJECT_0);
  EXPECT_FALSE(FindNextChangeNotification(h));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(FindCloseChangeNotification(h));
}

TEST_F(ChangeNotificationTest, RefusesWhatIsNoFolderAndAnEmptyFilter) {
  WriteFile(folder_ / "file", "x");
  const struct {
    std::string path;
    DWORD filter;
    DWORD error;
  } cases[] = {
      {folder_ / "missing", FILE_NOTIFY_CHANGE_FILE_NAME, ERROR_PATH_NOT_FOUND},
      {folder_ / "file", FILE_NOTIFY_CHANGE_FILE_NAME, ERROR_PATH_NOT_FOUND},
      {folder_.Path(), 0, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindFirstChangeNotificationA(c.path.c_str(), FALSE, c.filter), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

}  // namespace

namespace {

// "/" within a budget: the walk stays on the root's file system (never into
// /proc, a file system of its own) and takes the top level first.
TEST(SubtreeBudgetTest, TheRootIsWatchedNearItsTopOnItsOwnFileSystem) {
  HANDLE dir = zk::OpenDirectoryHandle("/");
  ASSERT_NE(dir, INVALID_HANDLE_VALUE);
  const DWORD budget = 40;
  ASSERT_TRUE(zk::LimitDirectoryWatch(dir, budget));
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  OVERLAPPED overlapped = {};
  overlapped.hEvent = event;
  alignas(4) BYTE buffer[1024];
  DWORD bytes = 0;
  ASSERT_TRUE(ReadDirectoryChangesW(dir, buffer, sizeof buffer, TRUE, FILE_NOTIFY_CHANGE_DIR_NAME, &bytes, &overlapped,
                                    nullptr));
  const std::vector<std::string> watched = zk::WatchedFolders(dir);
  EXPECT_LE(watched.size(), budget);
  struct stat root;
  stat("/", &root);
  size_t sameTop = 0;  // readable top-level folders of "/" on its own file system
  if (DIR* top = opendir("/")) {
    while (dirent* entry = readdir(top)) {
      struct stat st;
      const std::string path = std::string("/") + entry->d_name;
      const std::string name = entry->d_name;
      if (name != "." && name != ".." && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
          st.st_dev == root.st_dev && access(path.c_str(), R_OK) == 0)
        ++sameTop;
    }
    closedir(top);
  }
  size_t topWatched = 0;
  for (const std::string& folder : watched) {
    EXPECT_NE(folder.rfind("proc", 0), 0u) << folder;
    if (!folder.empty() && folder.find('\\') == std::string::npos) ++topWatched;
  }
  EXPECT_EQ(topWatched, std::min<size_t>(sameTop, budget - 1)) << "the first level comes before any deeper one";
  CloseHandle(dir);
  CloseHandle(event);
}

}  // namespace
