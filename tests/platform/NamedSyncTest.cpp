// Mutexes and semaphores shared between processes: a release in one process
// ends a wait in another, a dead owner's mutex is taken as abandoned, the
// semaphore keeps its maximum, and the objects are the user's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <windows.h>

#include "NamedShares.h"
#include "TestFiles.h"
#include "platform/messages.h"
#include "platform/winmap.h"

namespace {

// Checks named mutexes and semaphores across a fork: the parent creates an object, a child opens
// it by the same name, and the child's exit code tells which of its steps failed. SetUp points
// ZELK_RUNTIME_DIR at a temporary folder before the test body creates anything, and TearDown
// clears it. Start forks and Finish reaps, so a started child needs one Finish. ObjectMode looks
// at the shared-memory object behind a name rather than at a handle. The last test stays in one
// process and wakes its waiter from a thread.
class NamedSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Folder.Path().empty());
    setenv("ZELK_RUNTIME_DIR", Folder.Path().c_str(), 1);
  }
  void TearDown() override { unsetenv("ZELK_RUNTIME_DIR"); }

  // Runs the body in a child process, which answers through its exit code.
  template <class Body>
  static pid_t Start(Body body) {
    pid_t pid = fork();
    // _exit keeps the child out of the rest of the test and out of the exit handlers it inherited
    // from the parent.
    if (pid == 0) _exit(body());
    return pid;
  }
  static int Finish(pid_t pid) {
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    // A normal exit passes its code through; death by signal adds 100, so SIGKILL (9) reads as
    // 109, well clear of the small codes the child bodies return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
  }
  static mode_t ObjectMode(const char* name) {
    zk::SharedName shared;
    // 0 stands for any failure, including an object that does not exist; the release test uses
    // that to see that the name is gone.
    if (!zk::NameSharedObject(name, &shared)) return 0;
    struct stat info;
    const int fd = shm_open(shared.Object.c_str(), O_RDONLY, 0);
    if (fd < 0) return 0;
    const mode_t mode = fstat(fd, &info) == 0 ? info.st_mode & 0777 : 0;
    close(fd);
    return mode;
  }

  TempFolder Folder;
};

TEST_F(NamedSyncTest, AnotherProcessWaitsUntilTheOwnerReleases) {
  HANDLE mutex = CreateMutexA(nullptr, TRUE, "held");
  ASSERT_NE(0u, mutex);
  EXPECT_EQ(ERROR_SUCCESS, GetLastError());
  const pid_t child = Start([] {
    HANDLE own = CreateMutexA(nullptr, FALSE, "held");
    // A handle comes back whether the mutex was created or opened, so only the last error shows
    // that the child joined the parent's.
    if (!own || GetLastError() != ERROR_ALREADY_EXISTS) return 1;
    if (WaitForSingleObject(own, 0) != WAIT_TIMEOUT) return 2;
    const DWORD start = GetTickCount();
    if (WaitForSingleObject(own, INFINITE) != WAIT_OBJECT_0) return 3;
    // The parent sleeps 250 ms after the fork and 150 ms of waiting is asked for, which leaves the
    // child 100 ms to start.
    if (GetTickCount() - start < 150) return 4;
    return ReleaseMutex(own) ? 0 : 5;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(0, Finish(child));
  EXPECT_EQ(0600u, ObjectMode("held"));
  CloseHandle(mutex);
  // The child has exited and the parent's handle was the last one, so the object itself must have
  // gone.
  EXPECT_EQ(0u, ObjectMode("held"));
}

// The plain wait and the message wait both tell an abandoned mutex.
TEST_F(NamedSyncTest, OwnerKilledLeavesTheMutexAbandonedOnce) {
  const struct {
    const char* name;
    DWORD (*wait)(HANDLE, DWORD);
  } waits[] = {
      {"orphan", [](HANDLE h, DWORD ms) { return WaitForSingleObject(h, ms); }},
      {"orphan-msg", [](HANDLE h, DWORD ms) { return MsgWaitForMultipleObjectsEx(1, &h, ms, QS_ALLINPUT, 0); }},
  };
  for (const auto& way : waits) {
    SCOPED_TRACE(way.name);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, way.name);
    ASSERT_NE(0u, mutex);
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    const char* name = way.name;
    const pid_t child = Start([&] {
      HANDLE own = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name);
      if (!own || WaitForSingleObject(own, 0) != WAIT_OBJECT_0) return 1;
      (void)!write(ready[1], "x", 1);
      // The child sleeps as owner until the kill, so it has no chance to release.
      pause();
      return 0;
    });
    char byte;
    // The byte is written after the child has taken the mutex, so the timeout check below cannot
    // run too early.
    ASSERT_EQ(1, read(ready[0], &byte, 1));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(mutex, 0));
    kill(child, SIGKILL);
    EXPECT_EQ(100 + SIGKILL, Finish(child));
    EXPECT_EQ(WAIT_ABANDONED, way.wait(mutex, 2000));
    // Owned now: a second wait nests, and two releases give it up.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(mutex, 0));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    // Cleared so that the code read below must come from the third release, the one too many.
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(ERROR_NOT_OWNER, GetLastError());
    close(ready[0]);
    close(ready[1]);
    CloseHandle(mutex);
  }
}

TEST_F(NamedSyncTest, SemaphoreCountsAcrossProcessesUpToItsMaximum) {
  HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 2, "counted");
  ASSERT_NE(0u, semaphore);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(semaphore, 0));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(semaphore, 0));
  const pid_t child = Start([] {
    HANDLE own = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, "counted");
    if (!own) return 1;
    LONG previous = -1;
    // The parent took the only count, so the previous value is 0 and adding 2 lands exactly on the
    // maximum.
    if (!ReleaseSemaphore(own, 2, &previous) || previous != 0) return 2;
    // A third count would pass the maximum of 2; the release fails and adds nothing, which the
    // parent's two good waits and one timeout confirm.
    if (ReleaseSemaphore(own, 1, nullptr) || GetLastError() != ERROR_TOO_MANY_POSTS) return 3;
    return 0;
  });
  EXPECT_EQ(0, Finish(child));
  // The pumped wait sees the other process's counts too.
  EXPECT_EQ(WAIT_OBJECT_0, MsgWaitForMultipleObjectsEx(1, &semaphore, 1000, QS_ALLINPUT, MWMO_INPUTAVAILABLE));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(semaphore, 0));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(semaphore, 0));
  CloseHandle(semaphore);
}

TEST_F(NamedSyncTest, ArgumentsAndNamesAreRefusedWithTheirCodes) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "taken");
  ASSERT_NE(0u, mutex);
  // Gives the table a name held by another kind of object, to show that mutexes, semaphores and
  // mappings share one set of names.
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "mapped");
  ASSERT_NE(0u, mapping);
  struct Case {
    HANDLE (*call)();
    DWORD error;
  };
  const Case cases[] = {
      {[] { return OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "absent"); }, ERROR_FILE_NOT_FOUND},
      {[] { return OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, "absent"); }, ERROR_FILE_NOT_FOUND},
      {[] { return CreateSemaphoreA(nullptr, 1, 1, "taken"); }, ERROR_INVALID_HANDLE},
      {[] { return CreateMutexA(nullptr, FALSE, "mapped"); }, ERROR_INVALID_HANDLE},
      {[] { return CreateSemaphoreA(nullptr, 3, 2, "bad"); }, ERROR_INVALID_PARAMETER},
      {[] { return CreateSemaphoreA(nullptr, 0, 0, "bad"); }, ERROR_INVALID_PARAMETER},
      {[] { return CreateMutexA(nullptr, FALSE, "a/b"); }, ERROR_INVALID_NAME},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SetLastError(0);
    EXPECT_EQ(0u, cases[i].call()) << i;
    EXPECT_EQ(cases[i].error, GetLastError()) << i;
  }
  CloseHandle(mapping);
  CloseHandle(mutex);
}

TEST_F(NamedSyncTest, UnnamedSemaphoreWakesALocalWaiter) {
  HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 1, "");
  ASSERT_NE(0u, semaphore);
  // The count starts at 0, so only this release can end the wait; the 2000 ms limit turns a lost
  // wake-up into a failure instead of a hang.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ReleaseSemaphore(semaphore, 1, nullptr);
  });
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(semaphore, 2000));
  // Joined before CloseHandle, so the thread is done with the handle when it closes.
  releaser.join();
  CloseHandle(semaphore);
}

}  // namespace
