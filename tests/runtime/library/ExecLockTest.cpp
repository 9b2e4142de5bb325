// Starting a program and waiting for it never keeps the other script
// threads out: the global lock is given up while the program runs, and the
// waiting script holds it again once the exit code is in.
#include <gtest/gtest.h>

#include <stdint.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <windows.h>

#include "Owner.h"
#include "ScriptHarness.h"

namespace {

struct GlobalLock : Owner {
  static CRITICAL_SECTION& Get() { return CriticalSection; }
};

class ExecLockTest : public ScriptTest {};

// How long after the start of the run another thread had the global lock.
std::chrono::milliseconds LockTakenDuring(ScriptEngine* engine, const char* source) {
  auto start = std::chrono::steady_clock::now();
  std::atomic<int64_t> taken(-1);
  std::thread other([&] {
    ::Sleep(50);
    ::EnterCriticalSection(&GlobalLock::Get());
    taken = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    ::LeaveCriticalSection(&GlobalLock::Get());
  });
  EXPECT_EQ(engine->Run(source), 0) << engine->Errors();
  other.join();
  return std::chrono::milliseconds(taken.load());
}

TEST_F(ExecLockTest, WaitingForAProgramGivesTheLockUp) {
  std::chrono::milliseconds taken =
      LockTakenDuring(E, "trace Zelk->Exec(\"/bin/sh -c \\\"sleep 0.8; exit 3\\\"\", TRUE, TRUE);");
  EXPECT_GE(taken.count(), 0);
  EXPECT_LT(taken, std::chrono::milliseconds(500));
  EXPECT_EQ(E->Output(), "3");
}

}  // namespace
