// Native code on script threads: a native loop that calls nothing hands the
// global lock to waiting threads at its jumps, as the main loop does between
// instructions, so other threads run beside it and it can be ended.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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
  // do ... while; and the same on int variables (the while loop is one that
  // native code keeps in registers between its hand-over tests).
  const char* loops[] = {
      "w = {| param a; for (;;) { a[0] += 1; } |};",
      "w = {| param a; new t = TRUE; while (t) { a[0] += 1; } |};",
      "w = {| param a; do { a[0] += 1; } while (a[0] > 0); |};",
      "w = {| param a; new i = 0; for (;;) { i = (i + 1) % 1000; } |};",
      "w = {| param a; new i = 0; new k = 1; while (k > 0) { i += 1; k = i % 1000 + 1; } |};",
      "w = {| param a; new i = 0; do { i = (i + 3) % 1000; } while (i >= 0); |};",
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

// A loop that native code runs on its int variables in registers writes
// them back at every hand-over and goes on from the frame: taking the lock
// from it again and again while it runs changes nothing it computes.
TEST_F(NativeThreadTest, ALoopInRegistersKeepsItsValuesAcrossHandOvers) {
  const char* sum = "new s = 0; new j = 7; for (new i = 0; i < 3000000; i += 1) { s = (s * 3 + i % 11 - j) % 1000003; "
                    "j = j ^ i & 15; } a[0] = s; a[1] = j;";
  ASSERT_EQ(0, Run(std::string("global w, v, done; w = {| param a; ") + sum + " done = 1; |}; v = << 0, 0 >>; "
                   "done = 0; Zelk->OpenThread(w, v);"));
  int handOvers = 0;
  while (Global("done") != 1 && handOvers < 100000) handOvers++;
  ASSERT_TRUE(Within(10000, [&] { return Global("done") == 1; }));
  EXPECT_GT(handOvers, 1);
  ASSERT_EQ(0, Run(std::string("new a = << 0, 0 >>; new f = <| param a; ") + sum + " |>; f(a); trace a[0], \" \", "
                   "a[1], \" \", v[0] == a[0] && v[1] == a[1];"));
  EXPECT_NE(std::string::npos, Output().find(" TRUE")) << Output();
  EXPECT_EQ("", Errors());
  Registry->EndAllThreads();
  ASSERT_TRUE(Within(3000, [] { return Processor::GetRunningThreads() == 0; }));
  Main->ResetEnd();
}

// Native double arithmetic takes and gives the blocks of its doubles from
// the free list of the thread it runs on: two script threads and the main
// thread computing the same sums at the same time get the same bits.
TEST_F(NativeThreadTest, DoublesOnScriptThreadsUseTheirOwnBlockLists) {
  const char* sum =
      "param a; new one = double(1); new s = double(0); new d = one; new p = one; "
      "for (new k = 0; k < 20000; k += 1) { s += one / (d * d); p = p * (one + one / (d * 4)) / (one + one / (d * 4 "
      "+ 1)); d = d + one; } a[0] = s; a[1] = p; done += 1;";
  ASSERT_EQ(0, Run(std::string("global w, v1, v2, done; w = {| ") + sum + " |}; v1 = << 0, 0 >>; v2 = << 0, 0 >>; "
                   "done = 0; Zelk->OpenThread(w, v1); Zelk->OpenThread(w, v2);"));
  ASSERT_EQ(0, Run(std::string("new m = << 0, 0 >>; new f = {| ") + sum + " |}; f(m); new i = <| " + sum +
                   " |>; new n = << 0, 0 >>; i(n); trace Printf(\"%.17g %.17g \", m[0], m[1]), "
                   "Printf(\"%.17g %.17g \", n[0], n[1]);"));
  ASSERT_TRUE(Within(10000, [&] { return Global("done") == 4; }));
  Registry->EndAllThreads();
  ASSERT_TRUE(Within(3000, [] { return Processor::GetRunningThreads() == 0; }));
  Main->ResetEnd();
  ASSERT_EQ(0, Run("trace Printf(\"%.17g %.17g \", v1[0], v1[1]), Printf(\"%.17g %.17g \", v2[0], v2[1]);"));
  // the main thread's native and interpreted sums, then both threads'
  std::istringstream output(Output());
  std::vector<std::string> numbers{std::istream_iterator<std::string>(output), std::istream_iterator<std::string>()};
  ASSERT_EQ(8u, numbers.size()) << Output();
  for (size_t i = 2; i < 8; i++) EXPECT_EQ(numbers[i % 2], numbers[i]) << Output();
  EXPECT_EQ("", Errors());
}

}  // namespace
