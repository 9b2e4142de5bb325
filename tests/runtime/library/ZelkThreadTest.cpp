// The system object's thread and message methods end to end: scripts run
// on an interpreter (the processor kind that owns script threads), start,
// name, list, call into and stop threads, take exclusive use of the global
// lock, and send a method call to every object of a class or of a group.
#include <gtest/gtest.h>

#include <stdint.h>

#include <mutex>
#include <string>

#include <windows.h>

#include "Interpreter.h"
#include "InterpreterHarness.h"
#include "Owner.h"
#include "ScriptCases.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkBind.h"
#include "ZelkError.h"

extern const CFuncDef kZelkThreadFunctions[];

namespace {

class ZelkThreadTest : public InterpreterFixture {
 protected:
  // The trace output of a text that must run cleanly.
  std::string Trace(const char* source) {
    Clear();
    EXPECT_EQ(0, Run(source)) << source << "\n" << Errors();
    return Output();
  }
  // A global's integer value (-1 when it does not exist).
  int Global(const char* name) {
    Main->EnterCriticalSection();
    Variable* value = Main->GetGlobalVar(name);
    int n = value && value->GetType() != ZV_EMPTY ? value->GetLongNumb() : -1;
    Main->LeaveCriticalSection();
    return n;
  }
  // Starts a script thread that serves calls until it is told to end; its
  // ID is left in the global `worker`.
  int StartWorker() {
    EXPECT_EQ(0, Run("global worker = Zelk->OpenThread(<| param v; |>, << >>);")) << Errors();
    return Global("worker");
  }
};

int CountRecords(const CFuncDef* table) {
  int n = 0;
  while (table[n].Handler) ++n;
  return n;
}

TEST(ZelkThreadTable, RecordCount) { EXPECT_EQ(14, CountRecords(kZelkThreadFunctions)); }

// ---------------------------------------------------------------- starting and naming

TEST_F(ZelkThreadTest, OpenThreadRunsTheFunctionWithTheVector) {
  EXPECT_EQ(Trace("global seen = 0; new id = Zelk->OpenThread(<| param v; global seen = v[0] * v[1]; |>,"
                  " << 6, 7 >>); trace id > 0, \" \", id != Zelk->GetThreadID();"),
            "TRUE TRUE");
  EXPECT_TRUE(Within(3000, [&] { return Global("seen") == 42; })) << Errors();
}

TEST_F(ZelkThreadTest, NamedThreadAndTheLists) {
  EXPECT_EQ(Trace("trace Zelk->GetNumbThreads(), \" \", GetDim(Zelk->GetThreadList());"), "1 1");
  EXPECT_EQ(Trace("global named = Zelk->OpenThread(\"worker one\", <| param v; |>, << >>);"
                  " trace Zelk->GetThreadName(named), \"|\", Zelk->GetNumbThreads();"
                  " new ids = Zelk->GetThreadList(); new names = Zelk->GetThreadNameList();"
                  " trace \"|\", GetDim(ids), \" \", ids[0] == Zelk->GetThreadID(), \" \", ids[1] == named,"
                  " \"|\", names[0] == Zelk->GetThreadName(), \" \", names[1];"),
            "worker one|2|2 TRUE TRUE|TRUE worker one");
}

TEST_F(ZelkThreadTest, UnknownThreadIDs) {
  EXPECT_EQ(Trace("trace typeof(Zelk->GetThreadName(7)), \" \", Zelk->KillThread(7);"), "empty FALSE");
  EXPECT_EQ(Errors(), "");
}

// ---------------------------------------------------------------- stopping and finalizing

TEST_F(ZelkThreadTest, KillThreadEndsItAndRunsItsFinalizeFunction) {
  EXPECT_EQ(0, Run("global finalized = 0; global ready = 0; global worker = Zelk->OpenThread(<| param v;"
                   " Zelk->SetThreadFinalizeProc(<| global finalized = 1; |>); global ready = 1; |>, << >>);"))
      << Errors();
  ASSERT_TRUE(Within(3000, [&] { return Processor::GetRunningThreads() == 1; }));
  // Killed before its function has set the finalize function, the thread
  // would have nothing to run: wait until it has.
  ASSERT_TRUE(Within(3000, [&] { return Global("ready") == 1; }));
  // The thread is told to end without waiting for it.
  EXPECT_EQ(Trace("trace Zelk->KillThread(worker);"), "TRUE");
  EXPECT_TRUE(Within(3000, [&] { return Processor::GetRunningThreads() == 0; }));
  EXPECT_EQ(1, Global("finalized"));
  EXPECT_EQ(Trace("trace Zelk->GetNumbThreads(), \" \", typeof(Zelk->GetThreadName(worker));"), "1 empty");
}

// ---------------------------------------------------------------- calls on other threads

TEST_F(ZelkThreadTest, RunOnOtherThread) {
  ASSERT_GT(StartWorker(), 0);
  const char* const cases[][2] = {
      // The function runs on the worker, with the vector as its argument.
      {"new f = <| param v; return << Zelk->GetThreadID(), v[0] + 1 >>; |>; new a = << 41 >>;"
       " new r = Zelk->RunOnOtherThread(worker, f, a); trace r[0] == worker, \" \", r[1];",
       "TRUE 42"},
      // On the calling thread itself it runs directly.
      {"new f = <| param v; return Zelk->GetThreadID(); |>; new a = << >>;"
       " trace Zelk->RunOnOtherThread(Zelk->GetThreadID(), f, a) == Zelk->GetThreadID();",
       "TRUE"},
      // The callee is given the caller's own vector by reference: its
      // changes are the caller's.
      {"new g = <| param v; v[0] = v[0] * 2; v = << v[0], v[1], 8 >>; |>; new a = << 21, 7 >>;"
       " Zelk->RunOnOtherThread(worker, g, a); trace a;",
       "<< 42, 7, 8 >>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Trace(c[0]), c[1]) << c[0];
  Clear();
  EXPECT_EQ(ERR_UNKNOWN_ID, Run("new f = <| param v; return 1; |>; new a = << >>;"
                                " Zelk->RunOnOtherThread(7, f, a);"));
}

// ---------------------------------------------------------------- the global lock

TEST_F(ZelkThreadTest, ExclusiveUseOfTheLock) {
  EXPECT_EQ(Trace("trace Zelk->SetExclusiveCriticalSectionUsage(TRUE), \" \","
                  " Zelk->SetExclusiveCriticalSectionUsage(TRUE), \" \","
                  " Zelk->SetExclusiveCriticalSectionUsage(FALSE), \" \","
                  " Zelk->SetExclusiveCriticalSectionUsage(FALSE);"),
            "FALSE TRUE TRUE FALSE");
}

// While a script holds exclusive use, its delays keep the lock: a thread
// that counts in a loop makes no step until the owner lets go.
TEST_F(ZelkThreadTest, ExclusiveUseKeepsOtherThreadsOut) {
  ASSERT_EQ(0, Run("global ticks = 0; Zelk->OpenThread(<| param v; while (TRUE) { ticks = ticks + 1;"
                   " Zelk->Delay(0.005); } |>, << >>);"))
      << Errors();
  ASSERT_TRUE(Within(3000, [&] { return Global("ticks") > 0; })) << Errors();
  EXPECT_EQ(Trace("Zelk->SetExclusiveCriticalSectionUsage(TRUE); new t0 = ticks; Zelk->Delay(0.2);"
                  " new t1 = ticks; Zelk->SetExclusiveCriticalSectionUsage(FALSE); Zelk->Delay(0.2);"
                  " trace t1 == t0, \" \", ticks > t1;"),
            "TRUE TRUE");
}

// A script that waits for a program gives the lock up meanwhile, so that
// other script threads go on.
TEST_F(ZelkThreadTest, WaitingForAProgramLetsOtherThreadsRun) {
  ASSERT_EQ(0, Run("global ticks = 0; Zelk->OpenThread(<| param v; while (TRUE) { ticks = ticks + 1;"
                   " Zelk->Delay(0.005); } |>, << >>);"))
      << Errors();
  ASSERT_TRUE(Within(3000, [&] { return Global("ticks") > 0; })) << Errors();
  EXPECT_EQ(Trace("new t0 = ticks; new code = Zelk->Exec(\"/bin/sh -c \\\"sleep 0.3; exit 2\\\"\", TRUE, FALSE);"
                  " trace code, \" \", ticks > t0 + 10;"),
            "2 TRUE");
}

// ---------------------------------------------------------------- messages to objects

const char kCounters[] =
    "class Counter { n; }; new Counter::Bump(int) = <| param k; .n = .n + k; return .n; |>;"
    " new Counter::Take(any) = <| param x; x = x + 1; return x; |>;"
    " global a = instance Counter(); a.n = 0; global b = instance Counter(); b.n = 10;"
    " new Zelk::_GetClassGroupItems(any) = <| param type; if (type == \"pair\") return << &a, &b >>;"
    " return << >>; |>;";

TEST_F(ZelkThreadTest, SendMessageToAllObjects) {
  ASSERT_EQ(0, Run(kCounters)) << Errors();
  EXPECT_EQ(Trace("new k = 5; Zelk->SendMessageToAllObjects(\"Counter\", \"Bump\", k); trace a.n, \" \", b.n, \" \", k;"),
            "5 15 5");
  Clear();
  EXPECT_EQ(ERR_UNDEFINED_CLASS, Run("new k = 1; Zelk->SendMessageToAllObjects(\"NoSuchClass\", \"Bump\", k);"));
  EXPECT_NE(Errors().find("'NoSuchClass'"), std::string::npos) << Errors();
}

TEST_F(ZelkThreadTest, SendMessageToClassGroup) {
  ASSERT_EQ(0, Run(kCounters)) << Errors();
  const char* const cases[][2] = {
      // Each member in order; the answer is the last call's.
      {"new k = 2; new r = Zelk->SendMessageToClassGroup(\"pair\", \"Bump\", k); trace r, \" \", a.n, \" \", b.n;",
       "12 2 12"},
      // The extra arguments reach every call by reference.
      {"new x = 1; new r = Zelk->SendMessageToClassGroup(\"pair\", \"Take\", x); trace r, \" \", x;", "3 3"},
      // An empty group calls nothing and answers nothing.
      {"new k = 2; trace typeof(Zelk->SendMessageToClassGroup(\"none\", \"Bump\", k)), \" \", a.n;", "empty 0"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(0, Run("a.n = 0; b.n = 10;"));
    EXPECT_EQ(Trace(c[0]), c[1]) << c[0];
  }
}

}  // namespace
