// Script threads: the processor registry, the thread window, starting
// threads, the lock hand-over between two running threads, calls into
// another thread's processor, Delay, and ending all threads.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Interpreter.h"
#include "InterpreterHarness.h"
#include "Owner.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// The interpreters print into the sink with the printing thread's ID. Kind
// 1 is a plain processor: no thread window, and nothing in its destructor
// takes the lock.
class TestInterpreter : public SinkInterpreter {
 public:
  TestInterpreter(ZVConnect* registry, Sink* sink) : SinkInterpreter(registry, sink) {}
  Processor* CreateProcessor(int kind) override {
    if (kind == 1) return Processor::CreateProcessor(kind);
    return new TestInterpreter(Owner::GetPVC(), Out);
  }
};

class ThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Owner::SetIniFileName((::testing::TempDir() + "thread_absent.ini").c_str());
    Registry = new ZVConnect;
    Main = new TestInterpreter(Registry, &Out);
  }
  void TearDown() override {
    Registry->EndAllThreads();
    EXPECT_TRUE(Within(5000, [] { return Processor::GetRunningThreads() == 0; }));
    Registry->Clear();
    delete Main;  // may have been deleted by the test already
    Registry->ClearZelkList();
    delete Registry;
    Owner::SetIniFileName(nullptr);
  }

  // The value the source returns, compiled and run on the main processor.
  Variable Eval(const char* source) {
    VarRegister result;
    EXPECT_EQ(0, Main->RunFunction(result, source, nullptr, 0)) << Out.Errors;
    Variable value = result.GetVar();
    result.Clear();
    return value;
  }
  // A global's integer value, read under the lock.
  int Global(const char* name) {
    Main->EnterCriticalSection();
    Variable* value = Main->GetGlobalVar(name);
    int n = value ? value->GetLong() : -1;
    Main->LeaveCriticalSection();
    return n;
  }
  uint32_t Start(const char* functionSource, Variable argument = Variable()) {
    Variable function = Eval(functionSource);
    uint32_t id = Main->OpenThread(function, argument, 0);
    // The thread shares these values; they change only under the lock.
    Main->EnterCriticalSection();
    function.Clear();
    argument.Clear();
    Main->LeaveCriticalSection();
    return id;
  }

  Sink Out;
  ZVConnect* Registry = nullptr;
  TestInterpreter* Main = nullptr;
};

TEST_F(ThreadTest, RegistryWithOnlyTheMainProcessor) {
  EXPECT_EQ(Main, Registry->FindZelk(::GetCurrentThreadId()));
  EXPECT_EQ(::GetCurrentThreadId(), Registry->GetMainThreadID());
  EXPECT_EQ(1, Registry->GetNumbThreads());
  // Every thread, even one without a processor, is served by the main one.
  Owner* seen = nullptr;
  std::thread([&] { seen = GetOwner(); }).join();
  EXPECT_EQ(Main, seen);
  Variable list;
  Registry->GetThreadList(list);
  ASSERT_EQ(1, list.GetDim());
  EXPECT_EQ((int32_t)::GetCurrentThreadId(), list.GetArray()[0].GetLong());
  Registry->GetThreadNameList(list);
  ASSERT_EQ(1, list.GetDim());
  EXPECT_STREQ(Main->GetThreadName(), list.GetArray()[0].GetData());
  list.Clear();
}

TEST_F(ThreadTest, RegistryWithoutProcessors) {
  Registry->RemoveZelk(Main);
  EXPECT_EQ(nullptr, Registry->GetOwner());
  EXPECT_EQ(0u, Registry->GetMainThreadID());
  EXPECT_EQ(1, Registry->GetNumbThreads());
  Variable list;
  Registry->GetThreadList(list);
  ASSERT_EQ(1, list.GetDim());
  EXPECT_TRUE(list.GetArray()[0].GetType() == ZV_EMPTY);
  list.Clear();
  // The end event is signalled even with nobody to tell, and stays so.
  HANDLE event = GetEndZelkEvent();
  ASSERT_NE(0u, event);
  EXPECT_EQ(WAIT_TIMEOUT, ::WaitForSingleObject(event, 0));
  Registry->EndAllThreads();
  EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(event, 0));
  EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(event, 0));
  Registry->AddZelk(Main);
  Main->ResetEnd();
}

TEST_F(ThreadTest, ASecondProcessorForTheSameThreadIsNotListed) {
  Sink other;
  TestInterpreter* second = new TestInterpreter(Registry, &other);
  TestInterpreter* third = new TestInterpreter(Registry, &other);
  EXPECT_EQ(2, Registry->GetNumbThreads());
  // The main processor answers for its own thread ID; the calling-thread
  // look-up prefers the listed entry, which is the first one made.
  EXPECT_EQ(Main, Registry->FindZelk(::GetCurrentThreadId()));
  EXPECT_EQ(second, Registry->GetOwner());
  Owner* seen = nullptr;
  std::thread([&] { seen = GetOwner(); }).join();
  EXPECT_EQ(Main, seen);
  delete third;
  EXPECT_EQ(second, Registry->GetOwner());
  delete second;
  EXPECT_EQ(1, Registry->GetNumbThreads());
}

TEST_F(ThreadTest, BroadcastsAndPrimaryCom) {
  Registry->SetStopOnError(5);
  EXPECT_EQ(5, Registry->GetStopOnError());
  EXPECT_EQ(1, Main->GetStopOnError());
  Registry->SetStopOnError(0);
  EXPECT_EQ(0, Main->GetStopOnError());
  Registry->StopAllThreads();
  EXPECT_TRUE(Main->GetStatus() & kStatusStop);
  Registry->ContinueAllThread();
  EXPECT_FALSE(Main->GetStatus() & kStatusStop);
  Registry->BreakAllThreads();
  EXPECT_EQ(1u, Main->GetBreakStatus());
  Main->ResetEnd();

  Communicator com;
  EXPECT_EQ(nullptr, Registry->GetPrimaryCom());
  Registry->SetPrimaryCom(Main);
  EXPECT_EQ(nullptr, Registry->GetPrimaryCom());  // no connector attached yet
  Main->SetDebugCom(&com);
  EXPECT_EQ(&com, Registry->GetPrimaryCom());
  Registry->RemoveZelk(Main);
  EXPECT_EQ(nullptr, Registry->GetPrimaryCom());
  Registry->AddZelk(Main);
  Main->SetDebugCom(nullptr);

  int before = Engine::IsRealCodeUsed();
  Registry->SetUseRealCode(0);
  EXPECT_EQ(0, Engine::IsRealCodeUsed());
  Registry->SetUseRealCode(before);
}

TEST_F(ThreadTest, ThreadWindow) {
  HWND window = Main->GetTimerWnd();
  ASSERT_NE(0u, window);
  EXPECT_EQ(window, Main->GetZelkWnd());
  EXPECT_TRUE(::IsWindow(window));
  EXPECT_FALSE(::IsWindowVisible(window));
  EXPECT_EQ(::GetCurrentThreadId(), ::GetWindowThreadProcessId(window, nullptr));
  char text[16];
  ::GetWindowTextA(window, text, sizeof text);
  EXPECT_STREQ("Timer", text);
  WNDCLASSA info;
  EXPECT_TRUE(::GetClassInfoA(Main->GetInstance(), "ZELKTHREADMWINDOW", &info));
  // Its timer 10 ticks once a second.
  MSG message;
  bool ticked = Within(2500, [&] { return ::PeekMessageA(&message, window, WM_TIMER, WM_TIMER, PM_REMOVE) != 0; });
  EXPECT_TRUE(ticked);
  EXPECT_EQ((WPARAM)ThreadWindow::kTimerID, message.wParam);
}

TEST_F(ThreadTest, OpenThreadReturnsOnceTheProcessorExists) {
  uint32_t id = Start("return <| param x; global seen; seen = x; |>;", Variable());
  ASSERT_NE(0u, id);
  EXPECT_NE(::GetCurrentThreadId(), id);
  Processor* processor = dynamic_cast<Processor*>(Registry->FindZelk(id));
  ASSERT_NE(nullptr, processor);
  EXPECT_NE(0u, dynamic_cast<Interpreter*>(processor)->GetTimerWnd());
  EXPECT_EQ(2, Registry->GetNumbThreads());
  Variable list;
  Registry->GetThreadList(list);
  ASSERT_EQ(2, list.GetDim());
  EXPECT_EQ((int32_t)id, list.GetArray()[1].GetLong());
  list.Clear();
}

TEST_F(ThreadTest, TheArgumentReachesTheThread) {
  Eval("global seen = 0;");
  Variable argument;
  argument = 41;
  ASSERT_NE(0u, Start("return <| param x; seen = x + 1; |>;", argument));
  EXPECT_TRUE(Within(3000, [&] { return Global("seen") == 42; }));
}

TEST_F(ThreadTest, TwoCountingThreadsInterleave) {
  Eval("global done = 0, ready = 0, c0 = 0, c1 = 0, last = -1, switches = 0;");
  // Each waits until both are running, then counts until both have counted
  // to 1000, noting every time the turn passed from the other thread to it.
  // A thread may count only while it is fewer than 10 ahead of the other, so
  // reaching 1000 needs the turn to pass back and forth however the
  // operating system schedules them: a thread it holds back only makes the
  // other one wait. A broken hand-over never finishes, which the bounded
  // wait below reports; the guard ends the loops for the tear-down.
  const char* counter =
      "return <| param me; ready += 1; while (ready < 2) { } new guard = 0;"
      " while ((c0 < 1000 || c1 < 1000) && guard < 100000000) {"
      "   if (me == 0) { if (c0 < c1 + 10) c0 += 1; } else { if (c1 < c0 + 10) c1 += 1; }"
      "   guard += 1;"
      "   if (last != me) { switches += 1; last = me; } }"
      " done += 1; |>;";
  Variable a, b;
  a = 0;
  b = 1;
  ASSERT_NE(0u, Start(counter, a));
  ASSERT_NE(0u, Start(counter, b));
  ASSERT_TRUE(Within(10000, [&] { return Global("done") == 2; })) << Out.Errors;
  EXPECT_EQ("", Out.Errors);
  EXPECT_GE(Global("c0"), 1000);
  EXPECT_GE(Global("c1"), 1000);
  // A turn counts at most 20 (from 10 behind to 10 ahead), so the 2000
  // counts took at least 100 turns.
  EXPECT_GE(Global("switches"), 2000 / 20);
}

TEST_F(ThreadTest, CallOnAnotherThreadRunsThereAndReturnsItsResult) {
  uint32_t id = Start("return <| |>;");
  ASSERT_NE(0u, id);
  Variable function = Eval("return <| param x; trace \"on\"; return x * 3; |>;");
  Variable argument;
  argument = 14;
  Variable result;
  Main->EnterCriticalSection();
  Main->RunOnOtherThread(result, id, function, argument);
  Main->LeaveCriticalSection();
  EXPECT_EQ(0u, Main->GetErrorStatus());
  EXPECT_EQ(42, result.GetLong());
  {
    std::lock_guard<std::mutex> hold(Out.Lock);
    EXPECT_EQ("on", Out.Text);
    ASSERT_EQ(1u, Out.Threads.size());
    EXPECT_EQ(id, Out.Threads[0]);
  }
  // The caller's own thread ID runs the call at once, here.
  Main->RunOnOtherThread(result, ::GetCurrentThreadId(), function, argument);
  EXPECT_EQ(42, result.GetLong());
  {
    std::lock_guard<std::mutex> hold(Out.Lock);
    ASSERT_EQ(2u, Out.Threads.size());
    EXPECT_EQ(::GetCurrentThreadId(), Out.Threads[1]);
  }
  function.Clear();
  result.Clear();
}

// The callee is given the caller's own argument by reference, not a copy:
// what it does to its parameter the caller sees, on another thread and on
// the caller's own alike.
TEST_F(ThreadTest, CallOnAnotherThreadChangesTheCallersArgument) {
  uint32_t id = Start("return <| |>;");
  ASSERT_NE(0u, id);
  Variable function = Eval("return <| param x; x = x * 2; return x + 1; |>;");
  const uint32_t threads[] = {id, ::GetCurrentThreadId()};
  for (uint32_t thread : threads) {
    Variable argument;
    argument = 21;
    Variable result;
    Main->EnterCriticalSection();
    Main->RunOnOtherThread(result, thread, function, argument);
    Main->LeaveCriticalSection();
    EXPECT_EQ(0u, Main->GetErrorStatus()) << Out.Errors;
    EXPECT_EQ(43, result.GetLong()) << thread;
    EXPECT_EQ(42, argument.GetLong()) << thread;
    result.Clear();
  }
  Main->EnterCriticalSection();
  function.Clear();
  Main->LeaveCriticalSection();
}

TEST_F(ThreadTest, CallReachesAThreadThatIsRunningAScript) {
  Eval("global spin = 1;");
  uint32_t id = Start("return <| while (spin == 1) { } |>;");
  ASSERT_NE(0u, id);
  Variable function = Eval("return <| param x; return x + 1; |>;");
  Variable argument;
  argument = 9;
  Variable result;
  Main->RunOnOtherThread(result, id, function, argument);
  EXPECT_EQ(10, result.GetLong());
  Eval("spin = 0;");
  function.Clear();
  result.Clear();
}

TEST_F(ThreadTest, CallToAnUnknownThreadIsError80) {
  Variable function = Eval("return <| return 1; |>;");
  Variable argument;
  Variable result;
  result = 7;
  Main->RunOnOtherThread(result, 0x7FFFFFF0u, function, argument);
  EXPECT_EQ(ERR_UNKNOWN_ID, Main->GetLastError());
  EXPECT_EQ(7, result.GetLong());
  Main->ClearErrorStatus();
  Main->ClearLastError();
  function.Clear();
}

TEST_F(ThreadTest, DelayGivesTheLockUp) {
  Eval("global ticks = 0, run = 1;");
  ASSERT_NE(0u, Start("return <| while (run == 1) ticks += 1; |>;"));
  ASSERT_TRUE(Within(3000, [&] { return Global("ticks") > 0; })) << Out.Errors;
  Main->EnterCriticalSection();
  int before = Main->GetGlobalVar("ticks")->GetLong();
  ::Sleep(50);  // holding the lock: the thread cannot count
  int held = Main->GetGlobalVar("ticks")->GetLong();
  Main->Delay(50);
  int after = Main->GetGlobalVar("ticks")->GetLong();
  EXPECT_TRUE(Main->IsInCriticalSection());
  *Main->GetGlobalVar("run") = 0;
  Main->LeaveCriticalSection();
  EXPECT_EQ(before, held);
  EXPECT_GT(after, held);
  // Without the lock Delay only sleeps.
  DWORD start = ::GetTickCount();
  Main->Delay(20);
  EXPECT_GE(::GetTickCount() - start, 19u);
  EXPECT_FALSE(Main->IsInCriticalSection());
}

TEST_F(ThreadTest, AFailingFunctionLeavesTheThreadAlive) {
  uint32_t id = Start("return <| new v = 1; v = v / 0; |>;");
  ASSERT_NE(0u, id);
  EXPECT_TRUE(Within(2000, [&] {
    std::lock_guard<std::mutex> hold(Out.Lock);
    return !Out.Errors.empty();
  }));
  ::Sleep(50);
  EXPECT_NE(nullptr, Registry->FindZelk(id));
  EXPECT_EQ(1, Processor::GetRunningThreads());
}

TEST_F(ThreadTest, EndAllThreadsEndsEveryThread) {
  Eval("global forever = 1;");
  std::vector<uint32_t> ids;
  ids.push_back(Start("return <| |>;"));                      // waiting in its loop
  ids.push_back(Start("return <| while (forever == 1) { } |>;"));  // running a script
  ids.push_back(Start("return <| |>;"));
  for (uint32_t id : ids) ASSERT_NE(0u, id);
  EXPECT_EQ(4, Registry->GetNumbThreads());
  DWORD start = ::GetTickCount();
  Registry->EndAllThreads();
  EXPECT_TRUE(Within(3000, [] { return Processor::GetRunningThreads() == 0; }));
  EXPECT_LT(::GetTickCount() - start, 1500u);
  EXPECT_EQ(1, Registry->GetNumbThreads());
  for (uint32_t id : ids) EXPECT_EQ(nullptr, Registry->FindZelk(id));
  EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(GetEndZelkEvent(), 0));
  Main->ResetEnd();
}

TEST_F(ThreadTest, AThreadToldToEndWithoutWakingFinishesOnItsTimer) {
  uint32_t id = Start("return <| |>;");
  ASSERT_NE(0u, id);
  ::Sleep(20);
  // Whatever the registry hands out is used under the lock.
  Main->EnterCriticalSection();
  Owner* processor = Registry->FindZelk(id);
  if (processor) processor->OnEnd();  // no message is posted: the one-second timer wakes it
  Main->LeaveCriticalSection();
  ASSERT_NE(nullptr, processor);
  EXPECT_TRUE(Within(2500, [] { return Processor::GetRunningThreads() == 0; }));
  EXPECT_EQ(nullptr, Registry->FindZelk(id));
}

// Threads that end at once (by themselves, or told to by the first use
// below) while this thread keeps using them through the registry, under the
// lock, as KillThread, RunOnOtherThread and the naming of a new thread do:
// every processor found must still be whole (ASan sees a use after free
// otherwise), and every thread goes within a bounded time.
TEST_F(ThreadTest, AThreadEndingAtOnceStaysValidForWhoeverFoundIt) {
  Variable ends = Eval("return <| end; |>;");
  Variable waits = Eval("return <| |>;");
  Variable call = Eval("return <| param x; return x; |>;");
  Variable argument;
  argument = 5;
  int found = 0;
  for (int kind = 0; kind < 2; ++kind) {
    for (int round = 0; round < 40; ++round) {
      uint32_t id = Main->OpenThread(round % 2 ? waits : ends, argument, kind);
      ASSERT_NE(0u, id);
      bool gone = false;
      for (DWORD start = ::GetTickCount(); !gone && ::GetTickCount() - start < 10000;) {
        Main->EnterCriticalSection();
        Owner* target = Registry->FindZelk(id);
        if (target) {
          ++found;
          EXPECT_EQ(id, target->GetThreadID());
          target->SetThreadName("ending");
          target->OnEnd();
          ::PostThreadMessageA(target->GetThreadID(), WM_NULL, 0, 0);
        }
        Registry->SetStopOnError(0);
        Variable result;
        Main->RunOnOtherThread(result, id, call, argument);
        result.Clear();
        Main->ClearErrorStatus();
        Main->ClearLastError();
        Main->LeaveCriticalSection();
        // Gives the ending thread its turn at the lock, which a loop that
        // takes it back at once could keep from it.
        ::Sleep(0);
        gone = target == nullptr;
      }
      EXPECT_TRUE(gone) << "kind " << kind << ", round " << round;
    }
  }
  EXPECT_TRUE(Within(10000, [] { return Processor::GetRunningThreads() == 0; }));
  EXPECT_EQ(1, Registry->GetNumbThreads());
  // Each thread that waited was found at least once.
  EXPECT_GE(found, 40);
  ends.Clear();
  waits.Clear();
  call.Clear();
}

// A retired processor is gone for every other thread: FindZelk, the
// broadcasts and ClearZelkList pass it over. Its own thread still finds it
// as the calling processor until it is unregistered.
TEST_F(ThreadTest, ARetiredProcessorIsSeenOnlyByItsOwnThread) {
  Sink other;
  Owner* retired = nullptr;
  Owner* ownView = nullptr;
  Owner* foundView = nullptr;
  HANDLE retire = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE checked = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE finish = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD threadID = 0;
  std::thread worker([&] {
    threadID = ::GetCurrentThreadId();
    TestInterpreter* processor = new TestInterpreter(Registry, &other);
    retired = processor;
    ::WaitForSingleObject(retire, 5000);
    Registry->RetireZelk(processor);
    ownView = GetOwner();
    foundView = Registry->FindZelk(threadID);
    ::SetEvent(checked);
    ::WaitForSingleObject(finish, 5000);
    processor->EnterCriticalSection();
    delete processor;
  });
  ASSERT_TRUE(Within(3000, [&] { return Registry->GetNumbThreads() == 2; }));
  Registry->SetPrimaryCom(retired);
  ::SetEvent(retire);
  ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(checked, 5000));
  EXPECT_EQ(retired, ownView);
  EXPECT_EQ(nullptr, foundView);
  EXPECT_EQ(nullptr, Registry->FindZelk(threadID));
  EXPECT_EQ(nullptr, Registry->GetPrimaryCom());
  // Still registered and counted; a broadcast or emptying the list does
  // not touch it.
  EXPECT_EQ(2, Registry->GetNumbThreads());
  Registry->BreakAllThreads();
  Registry->ClearZelkList();
  EXPECT_EQ(2, Registry->GetNumbThreads());
  EXPECT_EQ(0u, retired->GetBreakStatus());
  EXPECT_EQ(0u, retired->GetEndFlagStatus());
  Main->ResetEnd();
  ::SetEvent(finish);
  worker.join();
  EXPECT_EQ(1, Registry->GetNumbThreads());
  ::CloseHandle(retire);
  ::CloseHandle(checked);
  ::CloseHandle(finish);
}

// The host's shut-down without EndAllThreads: deleting the main
// interpreter tells the threads to end and waits until they are gone.
TEST_F(ThreadTest, DeletingTheMainInterpreterEndsTheThreads) {
  Eval("global forever = 1;");
  ASSERT_NE(0u, Start("return <| |>;"));
  ASSERT_NE(0u, Start("return <| while (forever == 1) { } |>;"));
  EXPECT_EQ(2, Processor::GetRunningThreads());
  delete Main;
  Main = nullptr;
  EXPECT_EQ(0, Processor::GetRunningThreads());
  EXPECT_EQ(nullptr, Registry->GetOwner());
}

}  // namespace

namespace {

TEST_F(ThreadTest, ARedefinitionOnOneThreadRebindsAMethodRunningOnAnother) {
  // The thread's method works on field y and holds a pointer to field w; the
  // main thread moves both behind a new first field while the method runs.
  Eval("class C { x; y; w; }; global o = instance C(); o.x = 1; o.y = 0; o.w = \"mark\";"
       " global halt = 0, done = 0, seen = 0;"
       " new C::run(void) = <| new p = &self.w; while (halt == 0) { .y = .y + 1; }"
       " if (*p == \"mark\") seen = 1; done = 1; |>;");
  ASSERT_NE(0u, Start("return <| o->run(); |>;"));
  ASSERT_TRUE(Within(5000, [&] { return Global("done") == 0 && Eval("return o.y;").GetLong() > 10; }))
      << Out.Errors;
  Eval("rclass C { z; x; y; w; };");
  const int32_t before = Eval("return o.y;").GetLong();
  ASSERT_TRUE(Within(5000, [&] { return Eval("return o.y;").GetLong() > before + 10; })) << Out.Errors;
  Eval("halt = 1;");
  ASSERT_TRUE(Within(5000, [&] { return Global("done") == 1; })) << Out.Errors;
  EXPECT_EQ("", Out.Errors);
  // The running frame followed y and the pointer followed w; x and the new
  // z were never written by the thread.
  EXPECT_EQ(1, Eval("return o.x;").GetLong());
  EXPECT_EQ(ZV_EMPTY, Eval("return o.z;").GetType());
  EXPECT_EQ(1, Global("seen"));
}

}  // namespace
