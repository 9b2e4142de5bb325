// SHFileOperationA on real files: copies that fail midway leave the source
// and nothing of the target, moves between file systems (the hook's EXDEV),
// the trash and its records, the questions answered by scripted boxes, and
// the trash record reader.
#include <windows.h>

#include "platform/testhooks.h"
#include "platform/winfileop.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <map>
#include <string>

#include "TestFiles.h"

namespace {

// Every entry below the folder, "name/" for folders, with file contents.
std::map<std::string, std::string> Tree(const std::string& folder, const std::string& prefix = "") {
  std::map<std::string, std::string> entries;
  DIR* dir = opendir(folder.c_str());
  // A folder that cannot be opened gives an empty map, so a missing folder and an empty one look
  // the same to the callers.
  if (!dir) return entries;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat st;
    // lstat reports a link as itself, so a link to a folder is not walked into.
    lstat(path.c_str(), &st);
    if (S_ISDIR(st.st_mode)) {
      entries[prefix + name + "/"] = "";
      // The prefix grows with the depth, which keeps the keys relative to the first folder, as in
      // "inner/c.txt". Trees under different roots can therefore be compared directly.
      for (auto& inner : Tree(path, prefix + name + "/")) entries.insert(inner);
    } else {
      entries[prefix + name] = ReadFile(path);
    }
  }
  closedir(dir);
  return entries;
}

// Does not follow links, so a link whose target is gone still counts as existing.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The double-zero-ended list of the paths.
std::string List(std::initializer_list<std::string> paths) {
  // Each path brings its own NUL and the return adds one more: "a" and "b" become a, NUL, b, NUL,
  // NUL. The string keeps the embedded NULs, and c_str() hands out all of them.
  std::string list;
  for (const std::string& path : paths) list += path + '\0';
  return list + '\0';
}

std::string UiLog() {
  char log[8192];
  int n = ZkGetUiLog(log, sizeof log);
  // A count outside 1 to 8191 gives an empty string, so the text is never built from more than the
  // buffer holds.
  return std::string(log, n > 0 && n < (int)sizeof log ? n : 0);
}

// Each test starts with src holding a.txt, b.txt and inner/c.txt, and with an empty dst. The
// scripted answers, the box log, the failure hooks and XDG_DATA_HOME belong to the process and not
// to the fixture, so they are set or cleared around each test.
class FileOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZkClearAnswers();
    ZkClearUiLog();
    // A data folder that does not exist yet: the trash makes it.
    setenv("XDG_DATA_HOME", (data_ / "share").c_str(), 1);
    mkdir((work_ / "src").c_str(), 0755);
    mkdir((work_ / "src/inner").c_str(), 0755);
    mkdir((work_ / "dst").c_str(), 0755);
    work_.Write("src/a.txt", std::string(200000, 'a'));
    work_.Write("src/b.txt", "bee");
    work_.Write("src/inner/c.txt", std::string(70000, 'c'));
  }
  // Runs even when an ASSERT has ended the test early, so an armed failure or a pretended file
  // system border cannot leak into the next test.
  void TearDown() override {
    ZkFailFileOperationIo(0);
    ZkSetFileOperationCrossDevice(FALSE);
    ZkClearAnswers();
    unsetenv("XDG_DATA_HOME");
  }

  // One operation; its answer, with the aborted flag in `aborted`.
  int Run(UINT func, const std::string& from, const std::string& to, FILEOP_FLAGS flags, BOOL* aborted = nullptr) {
    // The struct starts zeroed and only borrows the two lists, which the caller's strings keep
    // alive through the call. An empty `to` becomes a null pointer, as the deletes need no target.
    // The aborted flag is handed out whatever the result, because some refusals are told by that
    // flag alone.
    SHFILEOPSTRUCTA op = {};
    op.wFunc = func;
    op.pFrom = from.c_str();
    op.pTo = to.empty() ? nullptr : to.c_str();
    op.fFlags = flags;
    int result = SHFileOperationA(&op);
    if (aborted) *aborted = op.fAnyOperationsAborted;
    return result;
  }

  std::string Src() const { return work_ / "src"; }
  std::string Dst() const { return work_ / "dst"; }

  TempFolder work_;
  TempFolder data_;
};

TEST_F(FileOperationsTest, CopiesATreeIntoAFolderWhole) {
  const auto before = Tree(Src());
  ASSERT_EQ(Run(FO_COPY, List({Src()}), List({Dst()}), FOF_SILENT), 0);
  EXPECT_EQ(Tree(Dst() + "/src"), before);
  EXPECT_EQ(Tree(Src()), before);
  // The source has four entries: a.txt, b.txt, inner/ and inner/c.txt. The target must have five,
  // these and src/ itself.
  EXPECT_EQ(Tree(Dst()).size(), before.size() + 1) << "no temporary name is left beside the copy";
}

// Every failure point within the copy of the tree: the source stays as it
// was and the target folder holds nothing at all, not even a part.
TEST_F(FileOperationsTest, ACopyFailingMidwayLeavesTheSourceAndNoPartOfTheTarget) {
  const auto before = Tree(Src());
  for (DWORD failing : {1u, 2u, 10u, 16u}) {
    SCOPED_TRACE(failing);
    ZkClearUiLog();
    // The number picks the step that fails, and 0 turns the hook off. It is armed anew in each
    // round.
    ZkFailFileOperationIo(failing);
    EXPECT_NE(Run(FO_COPY, List({Src()}), List({Dst()}), FOF_SILENT), 0);
    EXPECT_EQ(Tree(Src()), before);
    EXPECT_TRUE(Tree(Dst()).empty());
    // FOF_SILENT takes away the progress window but not the error box; that needs FOF_NOERRORUI.
    EXPECT_NE(UiLog().find("caption=\"Error Copying File or Folder\""), std::string::npos);
  }
  ZkFailFileOperationIo(0);
  // A single file replacing another keeps the old one whole when it fails.
  work_.Write("dst/a.txt", "old");
  ZkFailFileOperationIo(2);
  // Without FOF_NOCONFIRMATION the replace question would come first and, unanswered, would keep
  // the old file without a copy being tried.
  EXPECT_NE(Run(FO_COPY, List({Src() + "/a.txt"}), List({Dst()}), FOF_SILENT | FOF_NOCONFIRMATION), 0);
  EXPECT_EQ(Tree(Dst()), (std::map<std::string, std::string>{{"a.txt", "old"}}));
}

TEST_F(FileOperationsTest, MovesByRenameAndAcrossFileSystemsByACopyFirst) {
  const auto before = Tree(Src());
  struct stat was;
  // A rename keeps the inode number while a copy gets a new one, so the number taken before the
  // move tells the two apart.
  lstat((Src() + "/b.txt").c_str(), &was);
  ASSERT_EQ(Run(FO_MOVE, List({Src() + "/b.txt"}), List({Dst()}), FOF_SILENT), 0);
  struct stat now;
  ASSERT_EQ(lstat((Dst() + "/b.txt").c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, was.st_ino) << "a move on one file system is a rename";
  // Moved back so that the second half starts from the full tree in `before` and an empty dst.
  ASSERT_EQ(Run(FO_MOVE, List({Dst() + "/b.txt"}), List({Src()}), FOF_SILENT), 0);

  // From here on a plain rename counts as crossing file systems, which forces a copy followed by
  // the removal of the source.
  ZkSetFileOperationCrossDevice(TRUE);
  ZkFailFileOperationIo(3);
  EXPECT_NE(Run(FO_MOVE, List({Src()}), List({Dst()}), FOF_SILENT | FOF_NOERRORUI), 0);
  EXPECT_EQ(Tree(Src()), before) << "a failed copy keeps the source whole";
  EXPECT_TRUE(Tree(Dst()).empty());
  EXPECT_EQ(UiLog(), "") << "FOF_NOERRORUI shows no box";

  // Only the failure is switched off. The pretended border stays, so this success still goes
  // through the copy.
  ZkFailFileOperationIo(0);
  ASSERT_EQ(Run(FO_MOVE, List({Src()}), List({Dst()}), FOF_SILENT), 0);
  EXPECT_FALSE(Exists(Src()));
  EXPECT_EQ(Tree(Dst() + "/src"), before);
}

// The replace question: what each answer does to an existing target.
TEST_F(FileOperationsTest, AnExistingTargetIsReplacedOnlyOnYes) {
  struct Case {
    const char* name;
    int answer;  // 0: none scripted, the box takes its default
    FILEOP_FLAGS flags;
    int result;
    BOOL aborted;
    const char* content;
    bool asked;
  };
  // "No" and an unanswered box both return 0 and show only in the aborted flag, whereas "Cancel"
  // also returns ERROR_CANCELLED. With FOF_NOCONFIRMATION no box appears and the target is
  // replaced.
  const Case cases[] = {
      {"yes", IDYES, 0, 0, FALSE, "bee", true},
      {"no", IDNO, 0, 0, TRUE, "old", true},
      {"cancel", IDCANCEL, 0, (int)ERROR_CANCELLED, TRUE, "old", true},
      {"unanswered", 0, 0, 0, TRUE, "old", true},
      {"no confirmation", 0, FOF_NOCONFIRMATION, 0, FALSE, "bee", false},
  };
  for (const Case& c : cases) {
    for (UINT func : {FO_COPY, FO_MOVE}) {
      SCOPED_TRACE(std::string(c.name) + (func == FO_COPY ? " copy" : " move"));
      // Both files are written again each round, since an earlier round may have moved the source
      // away or replaced the target.
      work_.Write("src/b.txt", "bee");
      work_.Write("dst/b.txt", "old");
      ZkClearAnswers();
      ZkClearUiLog();
      if (c.answer) ZkQueueBoxAnswer(c.answer);
      BOOL aborted = -1;
      EXPECT_EQ(Run(func, List({Src() + "/b.txt"}), List({Dst()}), FOF_SILENT | c.flags, &aborted), c.result);
      EXPECT_EQ(aborted, c.aborted);
      EXPECT_EQ(work_.Read("dst/b.txt"), c.content);
      EXPECT_EQ(UiLog().find("caption=\"Confirm File Replace\"") != std::string::npos, c.asked);
      // The source may vanish only when a move really took place, which the new content in the
      // target shows. A move that was declined has to leave it there.
      const bool moved = func == FO_MOVE && std::string(c.content) == "bee";
      EXPECT_EQ(Exists(Src() + "/b.txt"), !moved);
    }
  }
}

TEST_F(FileOperationsTest, FoldersMergeAndNeverGoIntoThemselves) {
  mkdir((Dst() + "/src").c_str(), 0755);
  work_.Write("dst/src/kept.txt", "kept");
  ASSERT_EQ(Run(FO_COPY, List({Src()}), List({Dst()}), FOF_SILENT | FOF_NOCONFIRMATION), 0);
  // The expected result is the source's tree plus the file that was in the target before: merging
  // adds and replaces but does not clear the folder.
  auto merged = Tree(Src());
  merged["kept.txt"] = "kept";
  EXPECT_EQ(Tree(Dst() + "/src"), merged);

  const auto before = Tree(Src());
  for (UINT func : {FO_COPY, FO_MOVE}) {
    ZkClearUiLog();
    // The target src/inner lies within src, so a copy would keep meeting its own output and a move
    // would cut the tree off from its parent. The call has to refuse before it changes anything.
    EXPECT_EQ(Run(func, List({Src()}), List({Src() + "/inner"}), FOF_SILENT), (int)ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Tree(Src()), before);
    EXPECT_NE(UiLog().find("The target folder is inside the source folder."), std::string::npos);
  }
}

TEST_F(FileOperationsTest, DeleteWithUndoGoesToTheTrashWithItsRecord) {
  // This delete does not set FOF_NOCONFIRMATION, so the trash question needs a scripted "Yes".
  ZkQueueBoxAnswer(IDYES);
  const time_t started = time(nullptr);
  ASSERT_EQ(Run(FO_DELETE, List({Src() + "/b.txt"}), "", FOF_ALLOWUNDO | FOF_SIMPLEPROGRESS), 0);
  EXPECT_NE(UiLog().find("caption=\"Confirm File Delete\" text=\"Are you sure you want to move 'b.txt' to the trash?\""),
            std::string::npos);
  const std::string trash = data_ / "share/Trash";
  EXPECT_FALSE(Exists(Src() + "/b.txt"));
  EXPECT_EQ(ReadFile(trash + "/files/b.txt"), "bee");
  ZkTrashInfo info;
  ASSERT_TRUE(ZkReadTrashInfo(ReadFile(trash + "/info/b.txt.trashinfo"), info));
  char real[PATH_MAX];
  // The record holds the path with links resolved, so the expected one must be resolved too. Only
  // the folder is passed, because b.txt itself has already gone.
  ASSERT_TRUE(realpath(Src().c_str(), real));
  EXPECT_EQ(info.path, std::string(real) + "/b.txt");
  struct tm local = {};
  ASSERT_TRUE(strptime(info.deletionDate.c_str(), "%Y-%m-%dT%H:%M:%S", &local)) << info.deletionDate;
  // The record gives local time without a zone. With -1 mktime works out daylight saving itself;
  // the 0 left from the zeroed struct could put the result an hour off.
  local.tm_isdst = -1;
  EXPECT_LE(labs((long)(mktime(&local) - started)), 2L);

  // A second item of the name, with a blank to escape, and a folder.
  work_.Write("src/b.txt", "second");
  ASSERT_EQ(Run(FO_DELETE, List({Src() + "/b.txt", Src() + "/inner"}), "", FOF_ALLOWUNDO | FOF_NOCONFIRMATION), 0);
  // The trash already holds a b.txt, so the second one is stored as b.txt.2 and the first stays as
  // it was.
  EXPECT_EQ(ReadFile(trash + "/files/b.txt.2"), "second");
  EXPECT_EQ(Tree(trash + "/files/inner"), (std::map<std::string, std::string>{{"c.txt", std::string(70000, 'c')}}));
  work_.Write("src/x y%.txt", "z");
  ASSERT_EQ(Run(FO_DELETE, List({Src() + "/x y%.txt"}), "", FOF_ALLOWUNDO | FOF_NOCONFIRMATION), 0);
  // The stored file keeps its plain name; only the Path value is escaped, the blank as %20 and the
  // percent sign as %25.
  EXPECT_NE(ReadFile(trash + "/info/x y%.txt.trashinfo").find("/x%20y%25.txt\n"), std::string::npos);
}

// An item on another file system than the home trash goes to the trash at
// the top of its own (here the tmpfs of /dev/shm), its path recorded
// relative to that top; nothing is copied across.
TEST_F(FileOperationsTest, AnItemElsewhereGoesToTheTrashOfItsOwnFileSystem) {
  struct stat shm, home;
  char pattern[] = "/dev/shm/zelk-trash-XXXXXX";
  // mkdtemp comes last, so the folder is made only once the other conditions hold and a skipped
  // test leaves nothing behind.
  if (stat("/dev/shm", &shm) != 0 || stat(data_.Path().c_str(), &home) != 0 || shm.st_dev == home.st_dev ||
      !mkdtemp(pattern))
    GTEST_SKIP() << "no writable file system of its own at /dev/shm";
  const std::string folder = pattern;
  // A name of this test alone, so that the shared trash there has no other.
  const std::string name = folder.substr(strlen("/dev/shm/")) + "-gone.txt", item = folder + "/" + name;
  WriteFile(item, "far");
  const std::string trash = "/dev/shm/.Trash-" + std::to_string(getuid());
  const int result = Run(FO_DELETE, List({item}), "", FOF_ALLOWUNDO | FOF_NOCONFIRMATION);
  // Record and content are read into strings and the files removed before the first ASSERT,
  // because a failing ASSERT returns at once and would leave them in a trash that is shared with
  // other programs.
  const std::string record = ReadFile(trash + "/info/" + name + ".trashinfo");
  const std::string content = ReadFile(trash + "/files/" + name);
  unlink((trash + "/info/" + name + ".trashinfo").c_str());
  unlink((trash + "/files/" + name).c_str());
  // rmdir fails on a folder that is not empty, so a trash holding other items survives. The order
  // matters: info and files must go before the trash folder that contains them.
  for (const std::string& made : {trash + "/info", trash + "/files", trash, folder}) rmdir(made.c_str());
  ASSERT_EQ(result, 0);
  EXPECT_EQ(content, "far");
  ZkTrashInfo info;
  ASSERT_TRUE(ZkReadTrashInfo(record, info)) << record;
  // Relative to /dev/shm, the path is the test's folder, a slash and the item's name, with no
  // leading slash.
  EXPECT_EQ(info.path, folder.substr(strlen("/dev/shm/")) + "/" + name);
  EXPECT_FALSE(Exists(data_ / "share/Trash/files/" + name));
}

// A trash that cannot be made (its place is a file): the item is deleted
// for good only when that second question is answered "Yes".
TEST_F(FileOperationsTest, WhatTheTrashCannotTakeIsDeletedOnlyOnYes) {
  data_.Write("blocked", "a file where the trash's folder would be");
  setenv("XDG_DATA_HOME", (data_ / "blocked").c_str(), 1);
  // 0 queues no answer, so the box takes its default, which must count as a refusal just like
  // "No".
  for (int answer : {0, IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    work_.Write("src/b.txt", "bee");
    ZkClearAnswers();
    ZkClearUiLog();
    if (answer) ZkQueueBoxAnswer(answer);
    BOOL aborted = FALSE;
    // FOF_NOCONFIRMATION silences the ordinary delete question but not this one, since the item
    // would be lost for good. The result is 0 even when the user declines; only the aborted flag
    // tells.
    EXPECT_EQ(Run(FO_DELETE, List({Src() + "/b.txt"}), "", FOF_ALLOWUNDO | FOF_NOCONFIRMATION, &aborted), 0);
    EXPECT_EQ(Exists(Src() + "/b.txt"), answer != IDYES);
    EXPECT_EQ(aborted, answer != IDYES);
    EXPECT_NE(UiLog().find("'b.txt' cannot be moved to the trash"), std::string::npos);
  }
}

TEST_F(FileOperationsTest, DeleteAskedAndUnansweredDeletesNothing) {
  const auto before = Tree(Src());
  BOOL aborted = FALSE;
  // One question covers both items, so without an answer neither may go. Unlike an unanswered
  // replace question, this returns ERROR_CANCELLED.
  EXPECT_EQ(Run(FO_DELETE, List({Src() + "/a.txt", Src() + "/inner"}), "", 0, &aborted), (int)ERROR_CANCELLED);
  EXPECT_TRUE(aborted);
  EXPECT_EQ(Tree(Src()), before);
  EXPECT_NE(UiLog().find("Are you sure you want to delete these 2 items for good?"), std::string::npos);
  ZkQueueBoxAnswer(IDYES);
  EXPECT_EQ(Run(FO_DELETE, List({Src() + "/a.txt", Src() + "/inner"}), "", 0), 0);
  EXPECT_EQ(Tree(Src()), (std::map<std::string, std::string>{{"b.txt", "bee"}}));
  EXPECT_FALSE(Exists(data_ / "share/Trash")) << "without undo nothing goes to the trash";
}

TEST_F(FileOperationsTest, TheRootAndDottedNamesAreRefused) {
  const auto before = Tree(work_.Path());
  const struct {
    std::string path;
    int result;
  } cases[] = {
      {"/", (int)ERROR_ACCESS_DENIED},
      {"C:\\", (int)ERROR_ACCESS_DENIED},
      {Src() + "/inner/..", (int)ERROR_INVALID_NAME},
      {Src() + "/.", (int)ERROR_INVALID_NAME},
  };
  for (UINT func : {FO_DELETE, FO_MOVE, FO_RENAME, FO_COPY}) {
    for (const auto& c : cases) {
      // Refusing the root is checked only for the operations that would take it away or rename it.
      if (func == FO_COPY && c.result == (int)ERROR_ACCESS_DENIED) continue;
      SCOPED_TRACE(std::to_string(func) + " " + c.path);
      // Questions are switched off, so the refusal must come from the path check itself. The
      // comparison of the whole work folder afterwards shows that no call changed anything on its
      // way to the error.
      EXPECT_EQ(Run(func, List({c.path}), List({Dst()}), FOF_NOCONFIRMATION | FOF_NOERRORUI), c.result);
    }
  }
  EXPECT_EQ(Tree(work_.Path()), before);
}

TEST_F(FileOperationsTest, RenameTakesABareNameAndNeverReplaces) {
  // A name without a folder is taken as lying beside the source, so this gives src/c.txt.
  ASSERT_EQ(Run(FO_RENAME, List({Src() + "/b.txt"}), List({"c.txt"}), FOF_SILENT), 0);
  EXPECT_EQ(work_.Read("src/c.txt"), "bee");
  // FOF_NOCONFIRMATION lets a copy or a move replace a file, but not a rename; both files must
  // keep their contents.
  EXPECT_EQ(Run(FO_RENAME, List({Src() + "/c.txt"}), List({Src() + "/a.txt"}), FOF_NOCONFIRMATION | FOF_NOERRORUI),
            (int)ERROR_ALREADY_EXISTS);
  EXPECT_EQ(work_.Read("src/c.txt"), "bee");
  EXPECT_EQ(work_.Read("src/a.txt").size(), 200000u);
  // Windows form of the paths, the drive standing for the root.
  std::string windows = "C:" + Src() + "\\c.txt";
  ASSERT_EQ(Run(FO_RENAME, List({windows}), List({"d.txt"}), 0), 0);
  EXPECT_EQ(work_.Read("src/d.txt"), "bee");
}

// What the owner saw of the progress window while a question was open.
std::string g_progress;

// WM_ENTERIDLE reaches the owner while a box it owns waits for input, which is the moment when the
// progress window can be seen beside the question. Only the first such message is kept: the text
// is never empty once set, as "none" stands for no window. The form is the caption, a bar and the
// text of the window's first child.
LRESULT CALLBACK Owner(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ENTERIDLE && g_progress.empty()) {
    HWND progress = FindWindowA("ZkFileProgress", nullptr);
    char caption[64] = "", line[64] = "";
    if (progress) {
      GetWindowTextA(progress, caption, sizeof caption);
      if (HWND child = GetWindow(progress, GW_CHILD)) GetWindowTextA(child, line, sizeof line);
    }
    g_progress = progress ? std::string(caption) + "|" + line : "none";
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(FileOperationsTest, AProgressWindowShowsWhileTheOperationRuns) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = Owner;
  wc.lpszClassName = "FILEOPOWNER";
  RegisterClassA(&wc);
  HWND owner = CreateWindowExA(0, "FILEOPOWNER", "owner", WS_POPUP, 0, 0, 50, 50, 0, 0, 0, nullptr);
  ASSERT_TRUE(owner);
  const struct {
    FILEOP_FLAGS flags;
    const char* seen;
  } cases[] = {
      {0, "Copying...|b.txt"},
      {FOF_SIMPLEPROGRESS, "Dropping files|"},
      {FOF_SILENT, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seen);
    // An existing target is what makes the question open, and without a question the owner would
    // see no idle message. "No" then ends the operation with a result of 0 and the file unchanged.
    work_.Write("dst/b.txt", "old");
    g_progress.clear();
    ZkQueueBoxAnswer(IDNO);
    // Held in named strings because the struct stores bare pointers that must stay valid until the
    // call returns.
    const std::string from = List({Src() + "/b.txt"}), to = List({Dst()});
    SHFILEOPSTRUCTA op = {};
    op.hwnd = owner;
    op.wFunc = FO_COPY;
    op.pFrom = from.c_str();
    op.pTo = to.c_str();
    op.fFlags = c.flags;
    // The title is given in every case, but only FOF_SIMPLEPROGRESS shows it, and then without a
    // file name. With no flags the window names the operation and the file.
    op.lpszProgressTitle = "Dropping files";
    EXPECT_EQ(SHFileOperationA(&op), 0);
    EXPECT_EQ(g_progress, c.seen);
    EXPECT_FALSE(FindWindowA("ZkFileProgress", nullptr)) << "gone with the operation";
  }
  DestroyWindow(owner);
}

TEST(TrashInfoTest, ReadsRecordsAndRefusesBadOnes) {
  struct Case {
    const char* text;
    bool ok;
    const char* path;
    const char* date;
  };
  // The good records show that keys may come in any order, that CRLF and comment lines are
  // accepted, that the first Path wins and that a relative path is allowed. The refused ones have
  // no header, no date, a cut-off or non-hex escape, an escaped NUL, a ".." part, an empty path,
  // or their keys under another group.
  const Case cases[] = {
      {"[Trash Info]\nPath=/home/u/a%20b.txt\nDeletionDate=2026-12-21T05:50:00\n", true, "/home/u/a b.txt",
       "2026-12-21T05:50:00"},
      {"[Trash Info]\r\n# note\r\nDeletionDate=2026-01-02T03:04:05\r\nPath=rel/x\r\nPath=/other\r\n", true, "rel/x",
       "2026-01-02T03:04:05"},
      {"Path=/a\nDeletionDate=2026-01-02T03:04:05\n", false, "", ""},
      {"[Trash Info]\nPath=/a\n", false, "", ""},
      {"[Trash Info]\nPath=/a%2\nDeletionDate=d\n", false, "", ""},
      {"[Trash Info]\nPath=/a%zz\nDeletionDate=d\n", false, "", ""},
      {"[Trash Info]\nPath=/a%00b\nDeletionDate=d\n", false, "", ""},
      {"[Trash Info]\nPath=/a/../etc/passwd\nDeletionDate=d\n", false, "", ""},
      {"[Trash Info]\nPath=\nDeletionDate=d\n", false, "", ""},
      {"[Trash Info]\n[Other]\nPath=/a\nDeletionDate=d\n", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ZkTrashInfo info;
    ASSERT_EQ(ZkReadTrashInfo(c.text, info), c.ok);
    // After a refusal the contents of `info` are not looked at, so the reader is free to leave
    // anything there.
    if (!c.ok) continue;
    EXPECT_EQ(info.path, c.path);
    EXPECT_EQ(info.deletionDate, c.date);
  }
}

}  // namespace
