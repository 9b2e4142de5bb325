// MoveFileExA: moves now by rename, their failures (an existing target, a
// move to another file system), and moves delayed to the next start, which
// land in the registry's list of pending moves and move nothing.
#include <windows.h>

#include "platform/winfileio.h"
#include "platform/winreg.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "TestFiles.h"

namespace {

// The Windows form of a native path: "C:" and backslashes.
std::string WindowsForm(const std::string& native) {
  // For example, /tmp/x/a.txt becomes C:\tmp\x\a.txt.
  std::string path = "C:" + native;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// lstat does not follow links, so a dangling link counts as existing. Any failure counts as
// absent.
bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// gtest builds a new fixture for each test, so the moved files and the Windows folder named by
// ZELK_WINDIR are not shared between tests.
class MoveFileTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZELK_WINDIR", windows_.Path().c_str(), 1); }
  // Runs before the members are destroyed, so the variable does not outlive the folder it names.
  void TearDown() override { unsetenv("ZELK_WINDIR"); }

  // The raw bytes of the pending moves, "<none>" when there is no such value.
  std::string PendingMoves() {
    HKEY key = 0;
    // A key that cannot be opened counts as no value, as does a failed query below, including one
    // for a list over 4096 bytes.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ZK_PENDING_MOVES_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<none>";
    char data[4096];
    DWORD size = sizeof data, type = 0;
    LSTATUS e = RegQueryValueExA(key, ZK_PENDING_MOVES_VALUE, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    // Closed before the result is looked at, so both ways out release the key.
    RegCloseKey(key);
    if (e != ERROR_SUCCESS) return "<none>";
    EXPECT_EQ(type, REG_MULTI_SZ);
    // The size is passed because the list has zeros inside; built from the pointer alone, the
    // string would end at the first one.
    return std::string(data, size);
  }

  TempFolder folder_;
  TempFolder windows_;
};

TEST_F(MoveFileTest, MovesNowWithAndWithoutReplacing) {
  const std::string a = folder_ / "a.txt", b = folder_ / "b.txt";
  folder_.Write("a.txt", "alpha");
  // Either path form names the same files.
  ASSERT_TRUE(MoveFileExA(WindowsForm(a).c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING)) << GetLastError();
  EXPECT_FALSE(Exists(a));
  EXPECT_EQ(folder_.Read("b.txt"), "alpha");

  folder_.Write("c.txt", "gamma");
  // Clears the code left by earlier calls, so the error checked below must come from this move.
  SetLastError(0);
  EXPECT_FALSE(MoveFileExA(b.c_str(), (folder_ / "c.txt").c_str(), 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(folder_.Read("b.txt"), "alpha");
  EXPECT_EQ(folder_.Read("c.txt"), "gamma");

  // The same move succeeds once replacing is allowed: c.txt loses gamma and takes over alpha.
  EXPECT_TRUE(MoveFileExA(b.c_str(), (folder_ / "c.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(folder_.Read("c.txt"), "alpha");
  EXPECT_FALSE(Exists(b));
}

TEST_F(MoveFileTest, RefusedCalls) {
  folder_.Write("a.txt", "alpha");
  const std::string a = folder_ / "a.txt";
  // The path pointers belong to a, which must stay unchanged for as long as the table is used.
  const struct {
    const char* from;
    const char* to;
    DWORD flags;
    DWORD error;
  } cases[] = {
      {a.c_str(), nullptr, MOVEFILE_REPLACE_EXISTING, ERROR_INVALID_PARAMETER},  // no target, no delay
      {a.c_str(), "", 0, ERROR_INVALID_PARAMETER},
      {"", a.c_str(), 0, ERROR_INVALID_PARAMETER},
      {a.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_COPY_ALLOWED, ERROR_INVALID_PARAMETER},
      {a.c_str(), a.c_str(), 0x100, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(MoveFileExA(c.from, c.to, c.flags)) << c.flags;
    EXPECT_EQ(GetLastError(), c.error) << c.flags;
  }
  // The flags and the target are fine here, so the missing source alone decides the error.
  const std::string missing = folder_ / "missing";
  EXPECT_FALSE(MoveFileExA(missing.c_str(), (folder_ / "x").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(folder_.Read("a.txt"), "alpha");
}

TEST_F(MoveFileTest, AnotherFileSystemIsNotTheSameDevice) {
  struct stat here, there;
  ASSERT_EQ(stat(folder_.Path().c_str(), &here), 0);
  // Two different device numbers are needed for a rename to fail as a move between file systems;
  // without them the test has nothing to show.
  if (stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  folder_.Write("a.txt", "alpha");
  // The process id keeps test runs at the same time from using one target.
  const std::string target = "/dev/shm/zelk-move-" + std::to_string(getpid());
  // MOVEFILE_COPY_ALLOWED makes no difference here: the move is refused, not turned into a copy,
  // and the source stays.
  for (DWORD flags : {MOVEFILE_REPLACE_EXISTING, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED}) {
    SetLastError(0);
    EXPECT_FALSE(MoveFileExA((folder_ / "a.txt").c_str(), target.c_str(), flags));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
  }
  EXPECT_FALSE(Exists(target));
  EXPECT_EQ(folder_.Read("a.txt"), "alpha");
}

TEST_F(MoveFileTest, DelayedMovesAreListedAndNothingMoves) {
  if (geteuid() != 0) GTEST_SKIP() << "delayed moves are root's";
  folder_.Write("a.txt", "alpha");
  folder_.Write("old.log", "log");
  const std::string a = folder_ / "a.txt", b = folder_ / "b.txt", old = folder_ / "old.log";
  EXPECT_EQ(PendingMoves(), "<none>");
  ASSERT_TRUE(MoveFileExA(WindowsForm(a).c_str(), WindowsForm(b).c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT))
      << GetLastError();
  // No target together with the delay flag asks for a deletion, which is listed with an empty
  // second string.
  ASSERT_TRUE(MoveFileExA(old.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) << GetLastError();
  ASSERT_TRUE(MoveFileExA(a.c_str(), (folder_ / "c.txt").c_str(), MOVEFILE_DELAY_UNTIL_REBOOT)) << GetLastError();
  // Each move is a pair of native paths, each closed by a zero, in the order of the calls. "!"
  // marks a target that may be replaced, so only b has it. The zeros are added as characters,
  // since the literal "\0" would add nothing. The last zero closes the whole list; the empty
  // target of old.log does not end it, so a reader has to go by the size.
  const std::string expected = a + '\0' + "!" + b + '\0' + old + '\0' + '\0' + a + '\0' + (folder_ / "c.txt") +
                               '\0' + '\0';
  EXPECT_EQ(PendingMoves(), expected);
  EXPECT_EQ(folder_.Read("a.txt"), "alpha");
  EXPECT_EQ(folder_.Read("old.log"), "log");
  EXPECT_FALSE(Exists(b));

  // Only a file that is there is listed.
  SetLastError(0);
  EXPECT_FALSE(MoveFileExA((folder_ / "missing").c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The refused call must leave the earlier entries byte for byte as they were.
  EXPECT_EQ(PendingMoves(), expected);
}

TEST_F(MoveFileTest, DelayedMovesKeepAValueOfAnotherKind) {
  if (geteuid() != 0) GTEST_SKIP() << "delayed moves are root's";
  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ZK_PENDING_MOVES_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  // A number stands where the list belongs. The delayed move must fail rather than overwrite it,
  // and the type and the 7 are read back to prove that.
  const DWORD number = 7;
  ASSERT_EQ(RegSetValueExA(key, ZK_PENDING_MOVES_VALUE, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
            ERROR_SUCCESS);
  folder_.Write("a.txt", "alpha");
  SetLastError(0);
  EXPECT_FALSE(MoveFileExA((folder_ / "a.txt").c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  DWORD type = 0, value = 0, size = sizeof value;
  EXPECT_EQ(RegQueryValueExA(key, ZK_PENDING_MOVES_VALUE, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(value, 7u);
  RegCloseKey(key);
}

TEST_F(MoveFileTest, DelayedMovesAreRefusedToOtherUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to change to uid 65534";
  folder_.Write("a.txt", "alpha");
  // Opens both folders to everyone, so that their modes are not what refuses the other user.
  chmod(folder_.Path().c_str(), 0777);
  chmod(windows_.Path().c_str(), 0777);
  const std::string a = folder_ / "a.txt";
  // The user is changed in a child process, because the parent could not become root again for the
  // tests that follow.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: once the user is no longer root, setgid would be refused.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    SetLastError(0);
    if (MoveFileExA(a.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) _exit(1);
    // The exit code carries the result to the parent: 0 for the expected refusal, 1 for a move
    // accepted, 2 for another error, 100 for a failed change of user. _exit also skips the
    // destructors of the copied fixture and gtest's own reporting.
    _exit(GetLastError() == ERROR_ACCESS_DENIED ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit code, so this is checked before the code is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(PendingMoves(), "<none>");
}

}  // namespace
