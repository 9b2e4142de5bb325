// The global lock: nesting per processor, giving it up around blocking
// waits, exclusive usage and handing it to a waiting thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "CompilerHarness.h"
#include "Owner.h"
#include "ZVConnect.h"

namespace {

// Checks how one processor on the test's thread counts its entries into a process-wide OS lock,
// gives that lock up and takes it back. The subclass opens the protected count, the yield and the
// static lock to the tests, while a helper thread probes from outside whether the OS lock is free.
// The last two tests start a second thread and call the yield only once that thread is seen
// waiting.
class LockOwner : public Owner {
 public:
  explicit LockOwner(ZVConnect* registry) : Owner(registry) {}
  int Count() const { return CSCount; }
  int Yield() { return YieldCriticalSection(); }
  static int Waiting() { return RequestToCriticalSection; }
  static CRITICAL_SECTION* Lock() { return &CriticalSection; }
};

// Waits at most ten seconds for the condition.
bool WaitFor(const std::function<bool()>& condition) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(1))
    if (condition()) return true;
  return condition();
}

// Whether another thread could take the OS lock right now.
bool FreeForOthers() {
  bool taken = false;
  // The OS lock lets its owner enter again, so a try on the test's own thread would succeed even
  // while it is held. The join makes sure `taken` is written before it is read.
  std::thread([&] {
    taken = TryEnterCriticalSection(LockOwner::Lock()) != 0;
    if (taken) LeaveCriticalSection(LockOwner::Lock());
  }).join();
  return taken;
}

class GlobalLockTest : public RegistryFixture<LockOwner> {
 protected:
};

TEST_F(GlobalLockTest, NestedEntriesTakeTheOSLockOnce) {
  for (int i = 0; i < 3; i++) Processor->EnterCriticalSection();
  EXPECT_EQ(Processor->Count(), 3);
  EXPECT_TRUE(Processor->IsInCriticalSection());
  EXPECT_FALSE(FreeForOthers());
  Processor->LeaveCriticalSection();
  Processor->LeaveCriticalSection();
  EXPECT_FALSE(FreeForOthers());
  Processor->LeaveCriticalSection();
  EXPECT_EQ(Processor->Count(), 0);
  EXPECT_TRUE(FreeForOthers());
}

TEST_F(GlobalLockTest, LeavingMoreOftenThanEnteringNeverLeavesTheOSLockTwice) {
  Processor->EnterCriticalSection();
  // The OS lock is now entered twice by this thread, but the processor's count is 1. A second OS
  // leave by the processor would therefore free the lock, and FreeForOthers would show it.
  EnterCriticalSection(LockOwner::Lock());  // the thread also holds it itself
  Processor->LeaveCriticalSection();
  Processor->LeaveCriticalSection();  // one too many: only a diagnostic
  EXPECT_EQ(Processor->Count(), 0);
  EXPECT_FALSE(FreeForOthers());
  LeaveCriticalSection(LockOwner::Lock());
  EXPECT_TRUE(FreeForOthers());
}

TEST_F(GlobalLockTest, SysLeaveAndSysEnterRestoreTheNesting) {
  for (int i = 0; i < 3; i++) Processor->EnterCriticalSection();
  EXPECT_EQ(Processor->SysLeaveCriticalSection(), 3);
  EXPECT_EQ(Processor->Count(), 0);
  EXPECT_TRUE(FreeForOthers());

  // One call brings back all three levels that SysLeave reported. The zero passed further down
  // must restore nothing and leave the lock free.
  Processor->SysEnterCriticalSection(3);
  EXPECT_EQ(Processor->Count(), 3);
  EXPECT_FALSE(FreeForOthers());

  EXPECT_EQ(Processor->SysLeaveCriticalSection(), 3);
  Processor->SysEnterCriticalSection(0);
  EXPECT_EQ(Processor->Count(), 0);
  EXPECT_TRUE(FreeForOthers());
  EXPECT_EQ(Processor->SysLeaveCriticalSection(), 0);
}

TEST_F(GlobalLockTest, ExclusiveUsageKeepsTheLockAcrossSysLeave) {
  EXPECT_EQ(Processor->SetExclusiveCriticalSectionUsage(1), 0);
  EXPECT_EQ(Processor->SetExclusiveCriticalSectionUsage(1), 1);
  EXPECT_TRUE(Owner::IsExclusiveCriticalSection());
  Processor->EnterCriticalSection();
  // Returns 0 because nothing was given up: the count stays 1 and the OS lock stays taken.
  EXPECT_EQ(Processor->SysLeaveCriticalSection(), 0);
  EXPECT_EQ(Processor->Count(), 1);
  EXPECT_FALSE(FreeForOthers());
  EXPECT_EQ(Processor->SetExclusiveCriticalSectionUsage(0), 1);
  EXPECT_FALSE(Owner::IsExclusiveCriticalSection());
  Processor->LeaveCriticalSection();
}

TEST_F(GlobalLockTest, YieldHandsTheLockToAWaitingThread) {
  std::atomic<bool> ready(false), start(false), gotLock(false);
  std::thread waiter([&] {
    Owner other(nullptr);  // registers under this thread while the lock is free
    ready = true;
    while (!start) Sleep(1);
    other.EnterCriticalSection();
    gotLock = true;
    other.LeaveCriticalSection();
  });
  ASSERT_TRUE(WaitFor([&] { return ready.load(); }));

  Processor->EnterCriticalSection();
  Processor->EnterCriticalSection();
  EXPECT_EQ(Processor->Yield(), 0);  // nobody waits yet
  start = true;
  // Both the engine's request count and the OS lock's own count must show the waiter before the
  // yield is tried.
  ASSERT_TRUE(WaitFor([&] { return LockOwner::Waiting() > 0 && LockOwner::Lock()->LockCount > 0; }));
  EXPECT_FALSE(gotLock);

  EXPECT_EQ(Processor->Yield(), 1);
  EXPECT_TRUE(gotLock);
  EXPECT_EQ(Processor->Count(), 2);
  EXPECT_FALSE(FreeForOthers());

  Processor->LeaveCriticalSection();
  Processor->LeaveCriticalSection();
  waiter.join();
}

TEST_F(GlobalLockTest, ExclusiveUsageForbidsYielding) {
  std::atomic<bool> gotLock(false);
  Processor->EnterCriticalSection();
  Processor->SetExclusiveCriticalSectionUsage(1);
  std::thread waiter([&] {
    Owner other(nullptr);  // waits for the lock to register
    gotLock = true;
  });
  ASSERT_TRUE(WaitFor([&] { return LockOwner::Waiting() > 0 && LockOwner::Lock()->LockCount > 0; }));
  EXPECT_EQ(Processor->Yield(), 0);
  EXPECT_FALSE(gotLock);
  Processor->SetExclusiveCriticalSectionUsage(0);
  // Must come before the join: the waiter is still blocked in Owner's constructor, and joining it
  // with the lock held would never end.
  Processor->LeaveCriticalSection();
  waiter.join();
  EXPECT_TRUE(gotLock);
}

}  // namespace
