// Events, waits with time-outs, and waits across threads.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A handle closed when the test ends.
struct ScopedHandle {
  explicit ScopedHandle(HANDLE h) : handle(h) {}
  ~ScopedHandle() {
    // A create or open that failed gives 0, and there is nothing to close then.
    if (handle) CloseHandle(handle);
  }
  HANDLE handle;
};

TEST(EventTest, InitialStateIsSeenByAZeroWait) {
  // The second argument chooses manual reset, the third the initial state. The tests here vary
  // these two.
  ScopedHandle on(CreateEventA(nullptr, TRUE, TRUE, nullptr));
  ScopedHandle off(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  ASSERT_NE(on.handle, 0u);
  ASSERT_NE(off.handle, 0u);
  EXPECT_NE(on.handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(WaitForSingleObject(on.handle, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(off.handle, 0), WAIT_TIMEOUT);
}

TEST(EventTest, ManualResetStaysSignalledUntilReset) {
  ScopedHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(SetEvent(event.handle));
  EXPECT_EQ(WaitForSingleObject(event.handle, 0), WAIT_OBJECT_0);
  // The second wait shows that the first one did not use up the signal.
  EXPECT_EQ(WaitForSingleObject(event.handle, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(ResetEvent(event.handle));
  EXPECT_EQ(WaitForSingleObject(event.handle, 0), WAIT_TIMEOUT);
}

TEST(EventTest, AutoResetReleasesOneWaitThenResets) {
  ScopedHandle event(CreateEventA(nullptr, FALSE, TRUE, nullptr));
  EXPECT_EQ(WaitForSingleObject(event.handle, 0), WAIT_OBJECT_0);
  // The successful wait above reset the event by itself, so this one finds it unsignalled.
  EXPECT_EQ(WaitForSingleObject(event.handle, 0), WAIT_TIMEOUT);
}

TEST(EventTest, WaitTimesOutAfterAboutTheGivenTime) {
  ScopedHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  DWORD start = GetTickCount();
  EXPECT_EQ(WaitForSingleObject(event.handle, 100), WAIT_TIMEOUT);
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x54 is still
  // 100.
  DWORD elapsed = GetTickCount() - start;
  // One millisecond of slack covers tick rounding, and the wide upper limit allows for a busy
  // machine.
  EXPECT_GE(elapsed, 99u);
  EXPECT_LT(elapsed, 2000u);
}

TEST(EventTest, SetFromAnotherThreadEndsAnInfiniteWait) {
  ScopedHandle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  std::thread setter([&] {
    // The delay lets the main thread block first. If the set came earlier, the event would stay
    // signalled and the wait would still end.
    Sleep(50);
    SetEvent(event.handle);
  });
  EXPECT_EQ(WaitForSingleObject(event.handle, INFINITE), WAIT_OBJECT_0);
  // A thread must be joined before its object is destroyed, or the program terminates. The join
  // also keeps the event open until the setter is done with it.
  setter.join();
}

TEST(EventTest, SetFromAnotherThreadEndsATimedWaitEarly) {
  ScopedHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  DWORD start = GetTickCount();
  std::thread setter([&] {
    Sleep(30);
    SetEvent(event.handle);
  });
  EXPECT_EQ(WaitForSingleObject(event.handle, 10000), WAIT_OBJECT_0);
  // Half the time-out is the limit, so the wait must have been ended by the set and not by the
  // clock.
  EXPECT_LT(GetTickCount() - start, 5000u);
  setter.join();
}

TEST(EventTest, AutoResetEventWakesExactlyOneWaiterPerSet) {
  ScopedHandle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      // Only a signalled wait counts; a time-out leaves the counter alone.
      if (WaitForSingleObject(event.handle, 20000) == WAIT_OBJECT_0) ++woken;
    });
  }
  // Each round waits for its own waiter before the next set. An event holds one state, not a
  // count, so two sets in a row could merge and release a single waiter.
  for (int released = 1; released <= 4; ++released) {
    SetEvent(event.handle);  // a set with no waiter yet stays until one comes
    while (woken.load() < released) Sleep(1);
    // Gives a second waiter, wrongly released by the same set, time to show up in the count.
    Sleep(50);
    EXPECT_EQ(woken.load(), released) << "one set releases one waiter";
  }
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(WaitForSingleObject(event.handle, 0), WAIT_TIMEOUT) << "the last release reset the event";
}

TEST(EventTest, ManualResetEventReleasesAllWaiters) {
  ScopedHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      if (WaitForSingleObject(event.handle, 5000) == WAIT_OBJECT_0) ++woken;
    });
  }
  // Makes it likely that the waiters are already blocked. The result does not depend on it, since
  // a late waiter finds the event still set.
  Sleep(30);
  SetEvent(event.handle);
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(woken.load(), 4);
}

TEST(EventTest, WaitForAnyGivesTheFirstSignalledIndex) {
  ScopedHandle a(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  ScopedHandle b(CreateEventA(nullptr, TRUE, TRUE, nullptr));
  HANDLE both[] = {a.handle, b.handle};
  // Only index 1 is signalled, so waiting for any gives WAIT_OBJECT_0 + 1, while waiting for all
  // times out. Once both are set, the lowest index wins. Both events are manual reset, so no wait
  // here changes the next one.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
  SetEvent(a.handle);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
}

TEST(EventTest, NamedEventsAreSharedWithinTheProcess) {
  ScopedHandle first(CreateEventA(nullptr, TRUE, FALSE, "zelk-test-event"));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  ScopedHandle second(CreateEventA(nullptr, TRUE, FALSE, "zelk-test-event"));
  // Creating an existing name still succeeds and gives a second handle to the same event. Only the
  // last error tells the two cases apart, so it must be read before another call changes it.
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  ScopedHandle opened(OpenEventA(0, FALSE, "zelk-test-event"));
  ASSERT_NE(opened.handle, 0u);
  EXPECT_NE(first.handle, second.handle);
  SetEvent(first.handle);
  EXPECT_EQ(WaitForSingleObject(second.handle, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(opened.handle, 0), WAIT_OBJECT_0);
  EXPECT_EQ(OpenEventA(0, FALSE, "zelk-no-such-event"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(HandleTest, ClosedHandleIsRefused) {
  HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  ASSERT_TRUE(CloseHandle(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(SetEvent(event));
  EXPECT_FALSE(CloseHandle(event));
  // A new object in the reused slot does not answer to the old handle.
  HANDLE next = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  // The values must differ even if the slot is reused; otherwise the stale handle would act on the
  // new event.
  EXPECT_NE(next, event);
  EXPECT_FALSE(SetEvent(event));
  CloseHandle(next);
}

TEST(HandleTest, HandlesAre31BitIds) {
  std::vector<HANDLE> handles;
  // All hundred are open together before the first is closed, so the check covers many live
  // handles and not one reused slot.
  for (int i = 0; i < 100; ++i) handles.push_back(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  for (HANDLE h : handles) {
    EXPECT_NE(h, 0u);
    EXPECT_EQ(h & 0x80000000u, 0u) << "a handle must fit a positive script int";
    CloseHandle(h);
  }
}

TEST(HandleTest, InvalidHandlesAreRefused) {
  EXPECT_EQ(WaitForSingleObject(0, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, 0), WAIT_FAILED);
  EXPECT_FALSE(CloseHandle(0));
  EXPECT_FALSE(CloseHandle(12345));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(HandleTest, HandleTableIsThreadSafe) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      // Eight threads make 4000 rounds in all. Each thread touches only its own handles, so a
      // failed step means the shared table mixed up entries. Failures are counted atomically and
      // checked after the joins.
      for (int i = 0; i < 500; ++i) {
        HANDLE h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (!h || !SetEvent(h) || WaitForSingleObject(h, 0) != WAIT_OBJECT_0 || !CloseHandle(h)) ++failures;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
