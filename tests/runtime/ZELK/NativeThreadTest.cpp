// Native code on script threads: a native loop that calls nothing hands the
// global lock to waiting threads at its jumps, as the main loop does between
// instructions, so other threads run beside it and it can be ended.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "InterpreterHarness.h"
#include "Variable.h"

namespace {

class NativeThreadTest : public InterpreterFixture {
 protected:
  // A global's integer value, read under the lock.
  int Global(const char* name) {
    Main->EnterCriticalSection();
    Variable* value = Main->GetGlobalVar(name);
    int n = value ? value->GetLong() : -1;
    Main->LeaveCriticalSection();
    return n;
  }
  // Whether another thread gets the lock within the time.
  bool LockReachable(int milliseconds) {
    static std::atomic<bool> entered;
    entered = false;
    std::thread other([this] {
      Main->EnterCriticalSection();
      entered = true;
      Main->LeaveCriticalSection();
    });
    bool reached = Within(milliseconds, [&] { return entered.load(); });
    // Only a broken hand-over leaves it waiting; it is then let go.
    if (reached) other.join();
    else other.detach();
    return reached;
  }
};

TEST_F(NativeThreadTest, ALoopWithoutCallsLetsOtherThreadsRunAndCanBeEnded) {
  // The loops of the three jump forms: for (;;), while on a condition, and
  // do ... while.
  const char* loops[] = {
      "w = {| param a; for (;;) { a[0] += 1; } |};",
      "w = {| param a; new t = TRUE; while (t) { a[0] += 1; } |};",
      "w = {| param a; do { a[0] += 1; } while (a[0] > 0); |};",
  };
  ASSERT_EQ(0, Run("global w, v, done;"));
  for (const char* loop : loops) {
    SCOPED_TRACE(loop);
    ASSERT_EQ(0, Run(std::string(loop) + " v = << 1 >>; done = 0; Zelk->OpenThread(w, v);"));
    ASSERT_TRUE(Within(3000, [] { return Processor::GetRunningThreads() == 1; }));
    ::Sleep(20);
    // The main thread takes the lock, and a second script thread runs.
    EXPECT_TRUE(LockReachable(3000));
    ASSERT_EQ(0, Run("Zelk->OpenThread(<| param x; done = 1; |>, << 0 >>);"));
    EXPECT_TRUE(Within(3000, [&] { return Global("done") == 1; }));
    EXPECT_EQ("", Errors());
    // Ending every thread ends the loop.
    Registry->EndAllThreads();
    EXPECT_TRUE(Within(3000, [] { return Processor::GetRunningThreads() == 0; }));
    Main->ResetEnd();
  }
}

}  // namespace
