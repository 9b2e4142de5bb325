// Threads, thread ids, the clocks, atomic operations and the last error.
#include <windows.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <thread>
#include <vector>

namespace {

// Starts threads through CreateThread or std::thread and checks what the Win32 calls report about
// them: exit codes, ids, suspension, priorities and last errors. Further tests cover the clocks
// and the Interlocked functions. Values pass between a test and its thread through the start
// parameter, the exit code or a captured variable, and a wait or join comes before the test reads
// what the thread left. Thread parameters often point to locals of the test, so those locals must
// outlive the thread's use of them.
DWORD WINAPI ReturnParameter(LPVOID parameter) {
  // The value itself travels in the pointer: 77 goes in cast to LPVOID and comes out as exit code
  // 77, so no memory is shared.
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter));
}

// The id is written through the pointer, so the creator must keep that DWORD alive and wait for
// the thread before reading it.
DWORD WINAPI ReportThreadId(LPVOID parameter) {
  *static_cast<DWORD*>(parameter) = GetCurrentThreadId();
  return 0;
}

TEST(ThreadTest, HandleIsSignalledWithTheExitCodeWhenTheThreadEnds) {
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<LPVOID>(77), 0, &id);
  ASSERT_NE(thread, 0u);
  EXPECT_NE(id, 0u);
  // The wait is bounded at 10 seconds, so a thread that never ends fails the test instead of
  // hanging it.
  EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  // The exit code is read through the handle, so this must come before CloseHandle.
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 77u);
  EXPECT_TRUE(CloseHandle(thread));
}

TEST(ThreadTest, ReportedIdIsTheThreadsOwn) {
  DWORD reported = 0, seen = 0;
  HANDLE thread = CreateThread(nullptr, 64 * 1024, ReportThreadId, &seen, 0, &reported);
  ASSERT_NE(thread, 0u);
  // This wait orders the thread's write to `seen` before the comparison below.
  WaitForSingleObject(thread, INFINITE);
  EXPECT_EQ(reported, seen);
  EXPECT_NE(seen, GetCurrentThreadId());
  CloseHandle(thread);
}

TEST(ThreadTest, SuspendedThreadStartsOnResume) {
  HANDLE thread = CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<LPVOID>(5), CREATE_SUSPENDED, nullptr);
  ASSERT_NE(thread, 0u);
  // The thread has not begun, so a 50 ms wait must run out.
  EXPECT_EQ(WaitForSingleObject(thread, 50), WAIT_TIMEOUT);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, STILL_ACTIVE);
  // ResumeThread returns the suspend count from before the call: 1 here, which drops to 0 and lets
  // the thread run.
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 5u);
  CloseHandle(thread);
}

TEST(ThreadTest, ClosingTheHandleLetsTheThreadRunOn) {
  // A manual-reset event stays set, so the wait below succeeds even if the thread sets it first.
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID event) -> DWORD {
        // The delay gives the test time to close the handle while the thread still runs.
        Sleep(20);
        // The parameter is the address of the local `done`; the test waits on that event before it
        // leaves.
        SetEvent(*static_cast<HANDLE*>(event));
        return 0;
      },
      &done, 0, nullptr);
  ASSERT_TRUE(CloseHandle(thread));
  EXPECT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
  CloseHandle(done);
}

TEST(ThreadTest, ThreadIdsAreNonzeroStableAndDistinct) {
  DWORD mine = GetCurrentThreadId();
  EXPECT_NE(mine, 0u);
  EXPECT_EQ(GetCurrentThreadId(), mine);
  std::set<DWORD> ids{mine};
  std::vector<std::thread> threads;
  // Sized before the threads start: each one writes its own element, so no lock is needed as long
  // as the vector does not grow.
  std::vector<DWORD> seen(4);
  for (int i = 0; i < 4; ++i) threads.emplace_back([&seen, i] { seen[i] = GetCurrentThreadId(); });
  for (std::thread& t : threads) t.join();
  for (DWORD id : seen) {
    EXPECT_NE(id, 0u);
    ids.insert(id);
  }
  // The set drops duplicates, so 5 (the test's own id plus four) means that no two are equal.
  EXPECT_EQ(ids.size(), 5u);
  EXPECT_NE(GetCurrentProcessId(), 0u);
}

TEST(ThreadTest, GetCurrentThreadIsThePseudoHandle) {
  EXPECT_EQ(GetCurrentThread(), 0xFFFFFFFEu);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(GetCurrentThread(), &code));
  EXPECT_EQ(code, STILL_ACTIVE);
}

// Priorities are set on the thread alone: another thread keeps its own.
// Only a privileged process may raise one above normal.
TEST(ThreadTest, PrioritiesAreTheThreadsOwnAndComeBackAsLevels) {
  // A test run under `nice` starts below normal, and only root may come back.
  const int base = GetThreadPriority(GetCurrentThread());
  if (base != THREAD_PRIORITY_NORMAL && geteuid() != 0) GTEST_SKIP() << "the tests run at a lowered priority";
  // The changes are made on a throwaway thread, since an unprivileged process may be unable to
  // raise the priority again afterwards.
  std::thread([base] {
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), base);
    // The levels go downwards (-1, -2, -15), so no step needs the right to raise a priority.
    for (int level : {THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_IDLE}) {
      EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), level));
      EXPECT_EQ(GetThreadPriority(GetCurrentThread()), level);
    }
    const BOOL raised = SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    // Root must succeed. For others both outcomes pass, but a refusal has to leave
    // ERROR_ACCESS_DENIED.
    if (geteuid() == 0) {
      EXPECT_TRUE(raised);
      EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_HIGHEST);
    } else if (!raised) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
  }).join();
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), base);

  SetLastError(0);
  EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 7));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(SetThreadPriority(static_cast<HANDLE>(0x1234), THREAD_PRIORITY_NORMAL));
  EXPECT_EQ(GetThreadPriority(static_cast<HANDLE>(0x1234)), THREAD_PRIORITY_ERROR_RETURN);

  // Through a handle of CreateThread, from outside the thread.
  HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // `started` tells the test that the thread runs; `release` holds the thread until its priority
  // has been changed from outside.
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE events[] = {started, release};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID parameter) -> DWORD {
        HANDLE* pair = static_cast<HANDLE*>(parameter);
        SetEvent(pair[0]);
        WaitForSingleObject(pair[1], 10000);
        // The priority leaves as the exit code: -2 becomes 0xFFFFFFFE as a DWORD, hence the same
        // cast in the check below.
        return static_cast<DWORD>(GetThreadPriority(GetCurrentThread()));
      },
      events, 0, nullptr);
  ASSERT_NE(thread, 0u);
  ASSERT_EQ(WaitForSingleObject(started, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_LOWEST));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_LOWEST);
  SetEvent(release);
  ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, static_cast<DWORD>(THREAD_PRIORITY_LOWEST));
  CloseHandle(thread);
  CloseHandle(started);
  CloseHandle(release);
}

TEST(ClockTest, SleepWaitsAtLeastTheGivenTime) {
  DWORD start = GetTickCount();
  ULONGLONG start64 = GetTickCount64();
  Sleep(60);
  // One millisecond of slack covers the rounding of two tick readings. Unsigned subtraction stays
  // right even when the 32-bit count wraps between them.
  EXPECT_GE(GetTickCount() - start, 59u);
  EXPECT_GE(GetTickCount64() - start64, 59u);
  Sleep(0);  // yields, returns at once
}

TEST(ClockTest, PerformanceCounterRunsAtTenMegahertz) {
  LARGE_INTEGER frequency, before, after;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 10000000);
  QueryPerformanceCounter(&before);
  Sleep(20);
  QueryPerformanceCounter(&after);
  // At 10,000,000 counts a second, 20 ms is 200,000 counts; the limit allows 1 ms less.
  EXPECT_GE(after.QuadPart - before.QuadPart, 190000);
}

TEST(InterlockedTest, ReturnValuesFollowWin32) {
  LONG volatile value = 5;
  EXPECT_EQ(InterlockedIncrement(&value), 6);
  EXPECT_EQ(InterlockedDecrement(&value), 5);
  EXPECT_EQ(InterlockedExchange(&value, 9), 5);  // the old value
  EXPECT_EQ(value, 9);
  // Returns the old 9 and leaves 12, which the next call needs as its comparand to store 1.
  EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 12), 12);
  EXPECT_EQ(value, 1);
  // The comparand 99 does not match the 1 held, so nothing is stored and the current value comes
  // back.
  EXPECT_EQ(InterlockedCompareExchange(&value, 7, 99), 1);
  EXPECT_EQ(value, 1);
}

TEST(InterlockedTest, IncrementsFromManyThreadsAreNotLost) {
  LONG volatile counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      // A plain ++ could lose updates when two threads read the same value; the exact total of
      // 400,000 shows that none were lost.
      for (int i = 0; i < 50000; ++i) InterlockedIncrement(&counter);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(counter, 8 * 50000);
}

TEST(LastErrorTest, IsKeptPerThread) {
  SetLastError(1234);
  DWORD inOther = 1;
  std::thread([&] {
    // A new thread starts with last error 0. `inOther` begins at 1, so a 0 proves that the read
    // took place.
    inOther = GetLastError();
    SetLastError(99);
  }).join();
  EXPECT_EQ(inOther, 0u);
  EXPECT_EQ(GetLastError(), 1234u);
}

}  // namespace
