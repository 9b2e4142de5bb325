// The synchronisation objects and pulse timers on a processor of the test's
// own. The other process of a cross-process case is a forked child that
// holds the object through the platform calls, so that the test decides
// when it lets go, or kills it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <windows.h>

#include "ProcessorHarness.h"
#include "ZVConnect.h"
#include "TestFiles.h"

namespace {

// Reports every handled error as "<code relative to the module>|<text>" or,
// for the core's, "core <code>|<text>".
const char kHandlers[] =
    "global onError = <| param code, text; if (code >= ERR_INI_FILE_ERROR) trace \"[\", code - ERR_INI_FILE_ERROR, "
    "\"|\", text, \"]\"; else trace \"[core \", code, \"|\", text, \"]\"; |>;"
    "handler ERR_INI_FILE_ERROR, onError; handler ERR_DIR_WINAPI_ERROR, onError;"
    "handler ERR_WRONG_PARAMETERS, onError; handler ERR_ABSENT_ASSOCIATED_OBJECT, onError;";

class SyncHandlerTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture<>::SetUp();
    ASSERT_FALSE(Folder.Path().empty());
    setenv("ZELK_RUNTIME_DIR", Folder.Path().c_str(), 1);
    ASSERT_EQ(Run("Zelk->Load(\"SysKit\");"), 0) << P->Err;
    ASSERT_EQ(Run(kHandlers), 0) << P->Err;
  }
  void TearDown() override {
    ProcessorFixture<>::TearDown();
    unsetenv("ZELK_RUNTIME_DIR");
  }
  std::string Traced(const std::string& script) {
    P->ClearOutput();
    Run(script.c_str());
    P->ClearErrorStatus();
    if (!P->Err.empty()) ADD_FAILURE() << script << "\n" << P->Err;
    return P->Out;
  }
  // A child that takes the named mutex, tells through the pipe, then lets
  // go after `holdMs` (or never, when negative).
  static pid_t HoldMutex(const char* name, int holdMs) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
      HANDLE mutex = CreateMutexA(nullptr, TRUE, name);
      if (!mutex) _exit(1);
      (void)!write(ready[1], "x", 1);
      if (holdMs < 0) pause();
      Sleep(static_cast<DWORD>(holdMs));
      ReleaseMutex(mutex);
      // Closed, so that whichever side closes last removes the object.
      CloseHandle(mutex);
      _exit(0);
    }
    char byte = 0;
    (void)!read(ready[0], &byte, 1);
    close(ready[0]);
    close(ready[1]);
    return pid;
  }
  static void Reap(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
  }

  TempFolder Folder;
};

TEST_F(SyncHandlerTest, ConstructorsRefuseTheirWrongArguments) {
  struct Case {
    const char* script;
    const char* traced;
  };
  const Case cases[] = {
      {"instance ZSync();", "[0|You can't create object of class ZSync.]"},
      {"instance Mutex(\"m\", 1);", "[core 3|ZSync]"},
      {"instance Mutex(\"m\", TRUE, FALSE);", "[core 3|ZSync]"},
      {"instance Semaphore(\"s\", 1, 2);", "[core 3|ZSync]"},
      {"instance Semaphore(\"s\", TRUE, 1, FALSE);", "[core 3|ZSync]"},
      {"instance Semaphore(\"s\", -1);", "[core 3|ZSync]"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.traced, Traced(c.script)) << c.script;
}

TEST_F(SyncHandlerTest, SemaphoreFormsTakeTheirCounts) {
  EXPECT_EQ("TRUE TRUE|TRUE|FALSE TRUE|0 1 ",
            Traced("global a = instance Semaphore(\"pair\", 2); trace a->IsLocked(), \" \", a->IsValid(), \"|\";"
                   "new b = instance Semaphore(\"pair\"); trace b->IsLocked(), \"|\";"
                   "new c = instance Semaphore(\"pair\"); trace c->IsLocked(), \" \", c->IsValid(), \"|\";"
                   "trace b->UnLock(), \" \", a->UnLock(), \" \";"));
  // Past the maximum the release is a system error and answers -1.
  EXPECT_EQ("[13|#298]-1", Traced("trace a->UnLock();"));
  // With false nothing is taken; the name alone of a missing semaphore is
  // a system error and an invalid object.
  EXPECT_EQ("FALSE TRUE TRUE FALSE|",
            Traced("new s = instance Semaphore(\"spare\", FALSE, 2); trace s->IsLocked(), \" \", s->Lock(), \" \","
                   "s->Lock(), \" \", s->Lock(), \"|\";"));
  const std::string missing = Traced("new s = instance Semaphore(\"absent\"); trace s->IsValid(), s->Lock();");
  EXPECT_EQ(0u, missing.find("[13|")) << missing;
  EXPECT_NE(std::string::npos, missing.find("]FALSEFALSE")) << missing;
}

TEST_F(SyncHandlerTest, MutexWaitsForAnotherProcessAndTakesItWhenItsOwnerDies) {
  pid_t child = HoldMutex("shared", 300);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ("FALSE TRUE TRUE 0 FALSE",
            Traced("new m = instance Mutex(\"shared\"); trace m->Lock(), \" \", m->Lock(-1), \" \", m->IsLocked(),"
                   "\" \", m->UnLock(), \" \", m->IsLocked();"));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  Reap(child);

  // Locked twice and unlocked once: the object's end gives the rest back,
  // so another process gets the mutex at once.
  HANDLE kept = CreateMutexA(nullptr, FALSE, "nested");
  ASSERT_NE(0u, kept);
  Traced("new twice = instance Mutex(\"nested\"); twice->Lock(); twice->Lock(); twice->UnLock();");
  const pid_t taker = fork();
  if (taker == 0) {
    HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "nested");
    const bool taken = mutex && WaitForSingleObject(mutex, 0) == WAIT_OBJECT_0;
    _exit(taken ? 0 : 1);
  }
  int status = -1;
  waitpid(taker, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  CloseHandle(kept);

  child = HoldMutex("orphan", -1);
  EXPECT_EQ("FALSE", Traced("new m = instance Mutex(\"orphan\", TRUE); trace m->IsLocked();"));
  kill(child, SIGKILL);
  Reap(child);
  EXPECT_EQ("TRUE", Traced("new m = instance Mutex(\"orphan\"); trace m->Lock(2000, FALSE);"));
}

TEST_F(SyncHandlerTest, CriticalSectionCountsItsNesting) {
  EXPECT_EQ("TRUE TRUE 2 TRUE 1 FALSE 1",
            Traced("new c = instance CriticalSection(); trace c->Lock(-1), \" \", c->Lock(10), \" \", c->UnLock(),"
                   "\" \", c->IsLocked(), \" \", c->UnLock(), \" \", c->IsLocked(), \" \", c->UnLock();"));
}

// A wait without the pump leaves the thread's messages alone; a pumped one
// ends at a quit, which stays for the application's own loop.
TEST_F(SyncHandlerTest, PumpFlagDecidesWhetherMessagesAreHandled) {
  ASSERT_EQ("TRUE", Traced("global held = instance Semaphore(\"busy\", 1); trace held->IsLocked();"));
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER + 5, 0, 0));
  EXPECT_EQ("FALSE", Traced("new s = instance Semaphore(\"busy\", FALSE); trace s->Lock(200, FALSE);"));
  MSG message;
  EXPECT_TRUE(PeekMessageA(&message, 0, WM_USER + 5, WM_USER + 5, PM_REMOVE));

  PostQuitMessage(7);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ("FALSE", Traced("new s = instance Semaphore(\"busy\", FALSE); trace s->Lock(5000);"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  ASSERT_TRUE(PeekMessageA(&message, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(static_cast<UINT>(WM_QUIT), message.message);
  EXPECT_EQ(7u, message.wParam);
}

// The run time's end ends the wait, but takes nothing: the answer is false
// and the object stays unlocked.
TEST_F(SyncHandlerTest, TheEndEventEndsAWaitWithoutLocking) {
  ASSERT_EQ("TRUE", Traced("global held = instance Semaphore(\"ending\", 1); trace held->IsLocked();"));
  HANDLE end = GetEndZelkEvent();
  ASSERT_NE(0u, end);
  ASSERT_TRUE(SetEvent(end));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ("FALSE FALSE", Traced("new s = instance Semaphore(\"ending\", FALSE); trace s->Lock(3000, FALSE), \" \","
                                  "s->IsLocked();"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  ResetEvent(end);
}

TEST_F(SyncHandlerTest, TimerIntervalsAndTheirErrors) {
  EXPECT_EQ("[core 3|PulseTimer]0|[core 3|PulseTimer]0|TRUE TRUE TRUE FALSE",
            Traced("new t = instance PulseTimer(); trace t->RestartTimer(), \"|\"; trace t->SetTimer(-5), \"|\";"
                   "trace t->SetTimer(250) > 0, \" \", t->SetTimer(0) > 0, \" \", t->ReleaseTimer(), \" \","
                   "t->ReleaseTimer();"));
}

// 1024 timers run at the bottom of a recursion, 16 to a level: the next one
// fails, and one stopped makes room again.
TEST_F(SyncHandlerTest, TheTimerTableHolds1024) {
  std::string level = "global Fill = <| param k; new got = 0;";
  for (int i = 0; i < 16; ++i) {
    const std::string t = "t" + std::to_string(i);
    level += "new " + t + " = instance PulseTimer(); if (" + t + "->SetTimer(100000) > 0) got = got + 1;";
  }
  level +=
      "if (k > 1) return got + Fill(k - 1);"
      "new extra = instance PulseTimer(); trace extra->SetTimer(100000), \" \";"
      "t0->ReleaseTimer(); trace extra->SetTimer(100000) > 0, \" \"; return got; |>;"
      "trace Fill(64);";
  EXPECT_EQ("[0|Too many timers instances]0 TRUE 1024", Traced(level));
  // All of them are stopped with their objects.
  EXPECT_EQ("TRUE", Traced("new t = instance PulseTimer(); trace t->SetTimer(100000) > 0;"));
}

// Ticks run while the thread pumps: OnTimer of the timer's own object gets
// (itself, identifier, tick); a method callback whose object is gone stops
// the timer with its error.
TEST_F(SyncHandlerTest, TicksReachOnTimerAndMissingObjectsStopTheTimer) {
  ASSERT_EQ(0, Run("class Ticker : PulseTimer { Id; }; new Ticker::Ticker( void ) = <| self->PulseTimer(); |>;"
                   "new Ticker::OnTimer( ... ) = <| param who, id, tick;"
                   "trace who.Id == .Id, \" \", id == .Id, \" \", tick > 0, \"|\"; self->ReleaseTimer(); |>;"
                   "global ticker = instance Ticker();"
                   "global wait = instance Semaphore(\"idle\", 1);"))
      << P->Err;
  EXPECT_EQ("TRUE TRUE TRUE|FALSE",
            Traced("ticker.Id = ticker->SetTimer(20);"
                   "new s = instance Semaphore(\"idle\", FALSE); trace s->Lock(300);"));
  EXPECT_EQ("func TRUE TRUE|FALSE",
            Traced("new t = instance PulseTimer(); t->SetCallBackFunc(<| param who, id, tick;"
                   "trace \"func \", id > 0, \" \", tick > 0, \"|\"; who->ReleaseTimer(); |>); t->SetTimer(20);"
                   "new s = instance Semaphore(\"idle\", FALSE); s->Lock(300); trace t->ReleaseTimer();"));
  // SetTimer(0) keeps the 250 ms of the call before: 1 to 3 ticks in 650 ms.
  EXPECT_EQ("2",
            Traced("global beats = 0; new t = instance PulseTimer(); t->SetCallBackFunc(<| beats = beats + 1; |>);"
                   "t->SetTimer(250); t->SetTimer(0); new s = instance Semaphore(\"idle\", FALSE); s->Lock(650);"
                   "t->ReleaseTimer(); if (beats >= 1 && beats <= 3) trace 2; else trace beats;"));
  EXPECT_EQ("[0|Callback object not found.]FALSE",
            Traced("class Target { }; new Target::Beat( ... ) = <| trace \"beat\"; |>;"
                   "new t = instance PulseTimer(); new o = instance Target(); t->SetCallBackMethod(\"Beat\", o);"
                   "o = EMPTY; t->SetTimer(20);"
                   "new s = instance Semaphore(\"idle\", FALSE); s->Lock(200); trace t->ReleaseTimer();"));
}

}  // namespace
