// Tool-help snapshots, OpenProcess and GetProcessTimes against the test's
// own process and children it starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <windows.h>

#include <string.h>

#include <fstream>
#include <set>
#include <string>

#include "platform/winsecurity.h"
#include "platform/wintoolhelp.h"

namespace {

// Compares process and module snapshots, process times and token ownership with what /proc, the
// POSIX calls and forked children report. Two helpers read the expected executable name and thread
// count straight from /proc/self, so the calls under test are not measured against themselves. The
// tests that need another process fork one that never returns into the test runner, query it
// through its process id, then kill and reap it. Last-error codes are read before a later call can
// replace them.
std::string OwnExecutableName() {
  char path[4096];
  // readlink writes no terminating zero, so the length it returns is what bounds the string built
  // below.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::string();
  const std::string full(path, static_cast<size_t>(n));
  return full.substr(full.rfind('/') + 1);
}

// Takes the number after the 8-character label; stoi skips the blanks before it. The result is -1,
// which no real thread count equals, when the line is not found.
int OwnThreads() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 8, "Threads:") == 0) return std::stoi(line.substr(8));
  return -1;
}

TEST(ToolHelp, ProcessSnapshotListsThisProcess) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32 entry = {};
  // The caller states the size of its structure before the walk; the end of this test shows a
  // wrong size being refused.
  entry.dwSize = sizeof entry;
  bool found = false;
  int count = 0;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    ++count;
    if (entry.th32ProcessID != static_cast<DWORD>(getpid())) continue;
    found = true;
    EXPECT_STREQ(entry.szExeFile, OwnExecutableName().c_str());
    EXPECT_EQ(static_cast<int>(entry.cntThreads), OwnThreads());
    EXPECT_EQ(entry.th32ParentProcessID, static_cast<DWORD>(getppid()));
    EXPECT_EQ(entry.th32ModuleID, 1u);
  }
  // The loop ends on any failure, so this code is what tells a finished walk from a broken one. It
  // has to be read before another call sets the last error.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(found);
  EXPECT_GT(count, 1);
  // First starts the walk again.
  ASSERT_TRUE(Process32First(snapshot, &entry));
  // The restarted walk has just succeeded, so the size being one byte short is the only thing left
  // to refuse.
  entry.dwSize = sizeof entry - 1;
  EXPECT_FALSE(Process32Next(snapshot, &entry));
  EXPECT_EQ(GetLastError(), ERROR_BAD_LENGTH);
  EXPECT_TRUE(CloseHandle(snapshot));
}

// The executable first, with the module identifier of its process entry,
// then each mapped file once.
TEST(ToolHelp, ModuleSnapshotBeginsWithTheExecutable) {
  // Process id 0 stands for the calling process, as the th32ProcessID check below confirms.
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  MODULEENTRY32 module = {};
  module.dwSize = sizeof module;
  ASSERT_TRUE(Module32First(snapshot, &module));
  EXPECT_EQ(module.th32ModuleID, 1u);
  EXPECT_EQ(module.th32ProcessID, static_cast<DWORD>(getpid()));
  EXPECT_STREQ(module.szModule, OwnExecutableName().c_str());
  EXPECT_NE(module.modBaseSize, 0u);
  // Seeded with the executable's path, so a second entry for the executable fails the insert below
  // just as a repeated library does.
  std::set<std::string> seen = {module.szExePath};
  bool platform = false;
  while (Module32Next(snapshot, &module)) {
    EXPECT_TRUE(seen.insert(module.szExePath).second) << module.szExePath;
    if (std::string(module.szModule) == "libzkplatform.so") platform = true;
  }
  EXPECT_TRUE(platform);
  CloseHandle(snapshot);
  EXPECT_EQ(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0x7FFFFFF0u), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateToolhelp32Snapshot(4, 0), INVALID_HANDLE_VALUE);
}

// A busy child's processor time grows; its start lies between the fork and
// now.
TEST(ToolHelp, ProcessTimesOfABusyChild) {
  const time_t before = time(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The volatile counter keeps the endless loop from being optimized away. The child spins here
    // until SIGKILL and never reaches the test code below.
    for (volatile unsigned long i = 0;; ++i) {
    }
  }
  // Gives the child time to gather processor ticks; with too short a run the user time could still
  // read 0.
  usleep(300000);
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(child));
  ASSERT_NE(process, HANDLE(0));
  EXPECT_EQ(GetProcessId(process), static_cast<DWORD>(child));
  FILETIME created, ended, kernel, user;
  ASSERT_TRUE(GetProcessTimes(process, &created, &ended, &kernel, &user));
  const uint64_t start = (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  // File times count 100 ns units from 1601: dividing by 10000000 gives seconds, and 11644473600
  // seconds lie between 1601 and 1970. So 116444736000000000 units come out as Unix time 0. The
  // checks below allow one second either way for rounding.
  const int64_t startSeconds = static_cast<int64_t>(start / 10000000u) - 11644473600LL;
  EXPECT_GE(startSeconds, static_cast<int64_t>(before) - 1);
  EXPECT_LE(startSeconds, static_cast<int64_t>(time(nullptr)) + 1);
  EXPECT_EQ(ended.dwLowDateTime | ended.dwHighDateTime, 0u);
  const uint64_t busy = (static_cast<uint64_t>(user.dwHighDateTime) << 32) | user.dwLowDateTime;
  EXPECT_GT(busy, 0u);
  kill(child, SIGKILL);
  // A killed child stays in the process table until it is waited for, so it must be reaped before
  // the handle is tried again.
  waitpid(child, nullptr, 0);
  // The ended process is not reached through the handle any more.
  EXPECT_FALSE(GetProcessTimes(process, &created, &ended, &kernel, &user));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(process);
  EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 0x7FFFFFF0u), HANDLE(0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Another user's process is refused with 5; the token of an opened process
// names its owner.
TEST(ToolHelp, OpenProcessKeepsToTheOwnUser) {
  HANDLE own = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(getpid()));
  ASSERT_NE(own, HANDLE(0));
  HANDLE token = 0;
  ASSERT_TRUE(OpenProcessToken(own, TOKEN_QUERY, &token));
  BYTE user[128];
  DWORD size = 0;
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, user, sizeof user, &size));
  char name[256], domain[512];
  DWORD nameSize = sizeof name, domainSize = sizeof domain;
  SID_NAME_USE use;
  ASSERT_TRUE(LookupAccountSidA(nullptr, reinterpret_cast<TOKEN_USER*>(user)->User.Sid, name, &nameSize, domain,
                                &domainSize, &use));
  char expected[256];
  DWORD expectedSize = sizeof expected;
  ASSERT_TRUE(GetUserNameA(expected, &expectedSize));
  EXPECT_STREQ(name, expected);
  EXPECT_EQ(expectedSize, strlen(expected) + 1);
  CloseHandle(token);
  CloseHandle(own);
  // The part above runs for every user; only root can take on another effective user and come
  // back.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to take another effective user";
  // A process of root seen with another effective user.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    pause();
    _exit(0);
  }
  // Only the effective user changes. The real and saved ids stay root, which is what lets
  // seteuid(0) below succeed. The child was forked earlier and remains root's.
  ASSERT_EQ(seteuid(65534), 0);
  SetLastError(0);
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(child));
  // Saved at once, because the calls that restore the user and end the child could change the last
  // error.
  const DWORD error = GetLastError();
  // Root is restored and the child reaped before the results are checked, so a failed expectation
  // leaves neither behind.
  ASSERT_EQ(seteuid(0), 0);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(process, HANDLE(0));
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
}

}  // namespace
