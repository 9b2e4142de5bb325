// Critical sections: recursion, exclusion across threads, and hand-over to
// waiting threads.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class CriticalSectionTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeCriticalSection(&cs_); }
  void TearDown() override { DeleteCriticalSection(&cs_); }
  CRITICAL_SECTION cs_;
};

// Two plain entries and one TryEnter by the same thread count as three, and it takes three leaves
// to free the section. When free it has owner 0 and a LockCount of -1.
TEST_F(CriticalSectionTest, OwnerMayEnterRecursively) {
  EnterCriticalSection(&cs_);
  EnterCriticalSection(&cs_);
  EXPECT_TRUE(TryEnterCriticalSection(&cs_));
  EXPECT_EQ(cs_.RecursionCount, 3);
  EXPECT_EQ(cs_.OwningThread, GetCurrentThreadId());
  LeaveCriticalSection(&cs_);
  LeaveCriticalSection(&cs_);
  LeaveCriticalSection(&cs_);
  EXPECT_EQ(cs_.OwningThread, 0u);
  EXPECT_EQ(cs_.LockCount, -1);
}

TEST_F(CriticalSectionTest, OtherThreadCannotEnterUntilEveryEntryIsLeft) {
  EnterCriticalSection(&cs_);
  EnterCriticalSection(&cs_);
  // Starts as TRUE so that the FALSE expected below must come from the thread.
  BOOL entered = TRUE;
  // Joining at once means the plain variable is read after the thread has ended, so it needs no
  // atomic.
  std::thread([&] { entered = TryEnterCriticalSection(&cs_); }).join();
  EXPECT_FALSE(entered);

  LeaveCriticalSection(&cs_);
  std::thread([&] { entered = TryEnterCriticalSection(&cs_); }).join();
  EXPECT_FALSE(entered) << "one entry is still held";

  LeaveCriticalSection(&cs_);
  std::thread([&] {
    entered = TryEnterCriticalSection(&cs_);
    // Without this leave the section would stay owned by a thread that has ended.
    if (entered) LeaveCriticalSection(&cs_);
  }).join();
  EXPECT_TRUE(entered);
}

TEST_F(CriticalSectionTest, WaiterGetsTheLockWhenTheOwnerLeaves) {
  EnterCriticalSection(&cs_);
  std::atomic<bool> inside{false};
  std::thread waiter([&] {
    EnterCriticalSection(&cs_);
    EnterCriticalSection(&cs_);  // recursive in the second thread too
    inside = true;
    LeaveCriticalSection(&cs_);
    LeaveCriticalSection(&cs_);
  });
  // Gives the waiter time to block in its first entry, which the next two checks rely on.
  Sleep(50);
  EXPECT_FALSE(inside.load());
  // The count starts at -1 when free; the owner's entry raises it to 0 and the waiter's to 1.
  EXPECT_EQ(cs_.LockCount, 1) << "one thread waits";
  LeaveCriticalSection(&cs_);
  waiter.join();
  EXPECT_TRUE(inside.load());
}

TEST_F(CriticalSectionTest, ExcludesConcurrentIncrements) {
  int counter = 0;  // deliberately not atomic: the lock protects it
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        EnterCriticalSection(&cs_);
        // The nested entry makes sure that the first of the two leaves does not let another thread
        // in early.
        EnterCriticalSection(&cs_);
        ++counter;
        LeaveCriticalSection(&cs_);
        LeaveCriticalSection(&cs_);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // A single lost update would leave the counter below 40000.
  EXPECT_EQ(counter, 8 * 5000);
}

TEST_F(CriticalSectionTest, LeavingAndEnteringAgainLetsAWaiterIn) {
  // The run time's global lock yields this way between instructions.
  EnterCriticalSection(&cs_);
  std::atomic<bool> waiterRan{false};
  std::thread waiter([&] {
    EnterCriticalSection(&cs_);
    waiterRan = true;
    LeaveCriticalSection(&cs_);
  });
  while (__atomic_load_n(&cs_.LockCount, __ATOMIC_RELAXED) < 1) Sleep(1);  // the waiter is queued
  LeaveCriticalSection(&cs_);
  // Follows the leave with no pause, so the test passes just when the section goes to the queued
  // thread before the former owner can take it again.
  EnterCriticalSection(&cs_);
  EXPECT_TRUE(waiterRan.load()) << "the queued waiter must get the lock in between";
  LeaveCriticalSection(&cs_);
  waiter.join();
}

TEST_F(CriticalSectionTest, LeaveByANonOwnerIsIgnored) {
  EnterCriticalSection(&cs_);
  std::thread([&] { LeaveCriticalSection(&cs_); }).join();
  // The foreign leave must not release the section or change its owner, so the owner's own leave
  // below is still the one that frees it.
  EXPECT_EQ(cs_.OwningThread, GetCurrentThreadId());
  LeaveCriticalSection(&cs_);
}

}  // namespace
