// The debug connector's requests and notifications and the log requests,
// through the embedded run time: script threads with connector windows of
// their own stand for the processors a host equips with debug connectors,
// and the test thread is the main thread whose connector receives the
// debugger's traffic.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "DebugActiveThread.h"
#include "DebugConnectorRules.h"
#include "DebugNotifications.h"
#include "DebugRequests.h"
#include "Interpreter.h"
#include "InterpreterHarness.h"
#include "LogRequests.h"
#include "TestFiles.h"
#include "Owner.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// Calls the executor's functions for requests and notifications directly on the test thread, whose
// interpreter is Main. Start opens script threads, each with an interpreter and a connector window
// of its own, through which a message from another thread reaches the executor. The active thread
// ID, shared by the whole process, picks the processor that most requests act on, so a typical
// test starts a loop, waits for its counter to move, halts it, names it active and then calls Ask
// or Notify. The loops run while the script global spin is 1; TearDown sets it to 0 so that they
// can end. Because script threads run at the same time, the helpers read globals and release
// values inside the interpreter's critical section.
const char kWindowClass[] = "ZelkDebugTestConnector";

// The connector window of a thread: the two carried messages, handed to
// the executor as the connector window does.
LRESULT CALLBACK ConnectorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A window's messages are handled on the thread that created it, so the owner is looked up on
  // the thread the message was carried to.
  Processor* own = dynamic_cast<Processor*>(GetOwner());
  if (message == WM_DEBUG_REQUEST) return HandleCarriedDebugRequest(own, wParam, lParam);
  if (message == WM_DEBUG_STEP) {
    ApplyStepCommand(own, (int32_t)lParam);
    return 1;
  }
  return ::DefWindowProcA(window, message, wParam, lParam);
}

// The processor's communicator: its window, and a count of the stop
// notices the thread sent (each halt sends one).
class TestCommunicator : public Communicator {
 public:
  // Each interpreter builds one of these, but a window class can be registered just once in a
  // process, hence the query first. The window belongs to the constructing thread, and messages
  // sent from other threads wait until that thread pumps.
  TestCommunicator() {
    WNDCLASSA info;
    if (!::GetClassInfoA(0, kWindowClass, &info)) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = ConnectorProc;
      wc.lpszClassName = kWindowClass;
      ::RegisterClassA(&wc);
    }
    Window = ::CreateWindowExA(0, kWindowClass, "Client", WS_POPUP, 0, 0, 100, 40, 0, 0, 0, nullptr);
  }
  ~TestCommunicator() override {
    // A window can be destroyed only by the thread that created it, so the communicator has to die
    // there too. A test that destroys the window itself sets the field to 0 first.
    if (Window) ::DestroyWindow(Window);
  }
  int Transmit(Variable&, int flag) override {
    // Halt watches this count to learn that a thread has stopped. Transmissions with another flag
    // are dropped but still reported as sent.
    if (flag == 0) Stops.Increment();
    return 1;
  }
  int CheckContact() override { return 1; }
  HANDLE GetConnectorWnd() override { return (HANDLE)Window; }

  HWND Window = 0;
  // Incremented on the script thread and read by the test thread.
  CrossThreadWord<int32_t> Stops;
};

class DebugInterpreter : public SinkInterpreter {
 public:
  DebugInterpreter(ZVConnect* registry, Sink* sink) : SinkInterpreter(registry, sink) { SetDebugCom(&Com); }
  // Runs before the member Com is destroyed, so the base class's destructor finds no pointer to a
  // dead communicator.
  ~DebugInterpreter() override { SetDebugCom(nullptr); }
  // Gives the processors of new script threads this same type, with a communicator of their own
  // and the shared sink. The cast in Start depends on it.
  Processor* CreateProcessor(int) override { return new DebugInterpreter(Owner::GetPVC(), Out); }
  int StopNotices() const { return Com.Stops; }

  TestCommunicator Com;
};

// Owns one registry and one main interpreter per test. Script threads use both, so they must have
// ended before either is deleted.
class DebugRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The active thread ID is process-wide and would otherwise carry over from an earlier test.
    SetActiveThreadID(kActiveThreadUnset);
    Registry = new ZVConnect;
    Main = new DebugInterpreter(Registry, &Out);
    Run("global spin = 1, n = 0, m = 0;");
  }
  void TearDown() override {
    // Puts back the limit that the carry-over test lowers.
    SetCarryOverLimit(30000);
    // The loops must see 0 before the halted threads are resumed; resumed first, they would go on
    // counting.
    Run("spin = 0;");
    Registry->ContinueAllThread();
    Registry->EndAllThreads();
    // Waits for the threads to be gone, since they still use the registry and the sink. The
    // deletions follow from the user to the used: Main first, the registry last.
    EXPECT_TRUE(Within(5000, [] { return Processor::GetRunningThreads() == 0; }));
    Registry->Clear();
    delete Main;
    Registry->ClearZelkList();
    delete Registry;
    SetActiveThreadID(kActiveThreadUnset);
  }

  void Run(const char* source) {
    VarRegister result;
    // Runs on the calling thread and returns when the script is done, so globals defined by the
    // text exist for the next statement of a test.
    Main->RunFunction(result, source, nullptr, 0);
    Main->EnterCriticalSection();
    result.Clear();
    Main->LeaveCriticalSection();
  }
  std::string Errors() {
    // Script threads write to the sink as well, so the text is copied while its lock is held.
    std::lock_guard<std::mutex> hold(Out.Lock);
    return Out.Errors;
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(Out.Lock);
    Out.Errors.clear();
  }
  int Global(const char* name) {
    Main->EnterCriticalSection();
    Variable* value = Main->GetGlobalVar(name);
    // A global that does not exist reads as -1. Several tests use this as proof that a script
    // never ran: its "global ran = 1" would have made the name.
    int n = value ? value->GetLong() : -1;
    Main->LeaveCriticalSection();
    return n;
  }
  // A script thread running the function text; its processor.
  DebugInterpreter* Start(const char* function) {
    // The text is a script that returns a function. Running it on Main yields the function value,
    // which OpenThread then runs on a new thread with an empty argument.
    VarRegister made;
    Main->RunFunction(made, function, nullptr, 0);
    Variable code = made.GetVar();
    Variable argument;
    uint32_t id = Main->OpenThread(code, argument, 0);
    Main->EnterCriticalSection();
    made.Clear();
    code.Clear();
    Main->LeaveCriticalSection();
    // Null when no thread was opened or its processor is not in the registry, so callers test the
    // pointer before anything else.
    return id ? dynamic_cast<DebugInterpreter*>(Registry->FindZelk(id)) : nullptr;
  }
  // Whether the loop that counts the global has begun.
  bool Running(const char* counter) {
    // Start can return before the new thread has reached its loop, so tests wait here before they
    // halt it or read its counter.
    return Within(3000, [&] { return Global(counter) > 0; });
  }
  // Halts the thread and waits until it sits in its halt.
  static bool Halt(DebugInterpreter* thread) {
    // The count is taken before Stop, so that a notice sent at once is not missed. Stop only asks;
    // the higher count shows that the thread has arrived in its halt.
    int before = thread->StopNotices();
    thread->Stop();
    return Within(3000, [&] { return thread->StopNotices() > before; });
  }
  // Tests the one bit, as the status word may carry others beside it.
  static bool Halted(Processor* thread) { return (thread->GetStatus() & kStatusStop) != 0; }

  // The request Vector [code, argument(, level)], the argument a text.
  static Variable Request(int32_t code, const char* text, int32_t level = -2) {
    // A level of -2 means that none was given and makes a Vector of two. It cannot be -1, because
    // tests send that as a real, out-of-range level.
    Variable request(ZV_VECTOR, level == -2 ? 2 : 3);
    Variable* items = request.GetArray();
    items[0] = code;
    // Without a text the argument is the number 0, which some callers then replace with a
    // function, a pointer or a Vector.
    if (text)
      items[1] = text;
    else
      items[1] = (int32_t)0;
    if (level != -2) items[2] = level;
    return request;
  }
  static Variable Notification(int32_t code, const Variable& argument) {
    Variable value(ZV_VECTOR, 2);
    value.GetArray()[0] = code;
    value.GetArray()[1] = argument;
    return value;
  }
  // The answer of the main thread's executor to a checked peer.
  Variable Ask(Variable request, DebugDisposition expected = kDebugAnswered, int checked = 1) {
    VarRegister answer;
    // The flag tells the executor whether the peer passed its check; with 0 a test plays a peer
    // that nobody checked.
    DebugPeer peer = {checked};
    EXPECT_EQ(expected, ExecuteDebugRequest(Main, request, peer, answer));
    Main->EnterCriticalSection();
    // The value is taken out before the register is cleared, and the request passed in is cleared
    // as well, all under one lock.
    Variable value = answer.GetVar();
    answer.Clear();
    request.Clear();
    Main->LeaveCriticalSection();
    return value;
  }
  void Notify(Variable value) {
    ApplyDebugNotification(Main, value);
    Main->EnterCriticalSection();
    value.Clear();
    Main->LeaveCriticalSection();
  }

  AbsentIniFile Ini;
  // Shared by Main and the interpreters of the script threads, hence the lock in Errors and Clear.
  // As a member it outlives them, since TearDown deletes Main and waits for the threads.
  Sink Out;
  ZVConnect* Registry = nullptr;
  DebugInterpreter* Main = nullptr;
};

// The local inner is there for requests on a stack level, which find it as 7 only in the right
// frame. The loop counts n; the second function counts m, so two threads can be told apart.
const char kLoop[] = "return <| new inner = 7; while (spin == 1) n += 1; |>;";
const char kSecondLoop[] = "return <| while (spin == 1) m += 1; |>;";

TEST_F(DebugRequestsTest, RunOnAHaltedThreadAnswersAndLeavesItHalted) {
  DebugInterpreter* thread = Start(kLoop);
  // The order counts: the pointer is tested first, then the loop must be running, and only then
  // can it be halted.
  ASSERT_TRUE(thread && Running("n") && Halt(thread));
  SetActiveThreadID(thread->GetThreadID());
  EXPECT_EQ(3, Ask(Request(kDebugRun, "return 1+2;")).GetLong()) << Out.Errors;
  // The function form: [text, arguments...].
  Variable call(ZV_VECTOR, 3);
  // The first element is the function's text and the rest are its parameters, so a is 6, b is 7
  // and the answer is 42.
  call.GetArray()[0] = "param a, b; return a * b;";
  call.GetArray()[1] = 6;
  call.GetArray()[2] = 7;
  Variable request(ZV_VECTOR, 2);
  request.GetArray()[0] = kDebugRunSys;
  request.GetArray()[1] = call;
  call.Clear();
  EXPECT_EQ(42, Ask(request).GetLong());
  EXPECT_TRUE(Halted(thread));
  EXPECT_EQ(0u, thread->GetErrorStatus());
}

TEST_F(DebugRequestsTest, TheScriptArgumentIsATextInAnyOfItsForms) {
  // Three globals for three forms: source is reached through a pointer and gives 4, function is
  // passed as a function value and gives 2 * 5 = 10, and result is what the last script points at.
  Run("global source = \"return 4;\", function = <| return 2 * 5; |>, result = \"six\";");
  Main->EnterCriticalSection();
  Variable function = *Main->GetGlobalVar("function");
  Variable pointer;
  // Assigns the address of the global, so the argument designates the variable instead of holding
  // its text.
  pointer = Main->GetGlobalVar("source");
  Main->LeaveCriticalSection();
  Variable request = Request(kDebugRun, nullptr);
  request.GetArray()[1] = function;
  EXPECT_EQ(10, Ask(request).GetLong());
  request = Request(kDebugRun, nullptr);
  request.GetArray()[1] = pointer;
  EXPECT_EQ(4, Ask(request).GetLong());
  // A result that designates a variable answers its value.
  Variable designated = Ask(Request(kDebugRun, "return &result;"));
  EXPECT_EQ(ZV_STRING, designated.GetType()) << Errors();
  EXPECT_STREQ("six", designated.GetData());
  Main->EnterCriticalSection();
  designated.Clear();
  Main->LeaveCriticalSection();
  Main->EnterCriticalSection();
  function.Clear();
  pointer.Clear();
  Main->LeaveCriticalSection();
}

TEST_F(DebugRequestsTest, LevelsOutsideTheStackEvaluateNothing) {
  DebugInterpreter* thread = Start(kLoop);
  ASSERT_TRUE(thread && Running("n") && Halt(thread));
  SetActiveThreadID(thread->GetThreadID());
  Main->EnterCriticalSection();
  const int32_t depth = thread->GetStackDepth();
  Main->LeaveCriticalSection();
  ASSERT_GT(depth, 0);
  struct Case {
    int32_t code;
    int32_t level;
    int32_t expected;  // -1: an empty answer
  };
  // The depth counts the thread's own function, so here it is 1, and level 0 and level depth - 1
  // both name that frame, where inner is 7. The levels depth and -1 lie just outside on either
  // side and must give an empty answer.
  const Case cases[] = {
      {kDebugRunOnLevel, 0, 7},
      {kDebugRunOnLevel, depth, -1},
      {kDebugRunOnLevel, -1, -1},
      {kDebugRunOnAbsLevel, depth - 1, 7},
      {kDebugRunOnAbsLevel, -1, -1},
      {kDebugRunOnAbsLevelSysSilent, depth - 1, 7},
      {kDebugRunOnLevelSysSafe, 0, 7},
  };
  for (const Case& c : cases) {
    Variable answer = Ask(Request(c.code, "return inner;", c.level));
    if (c.expected < 0)
      EXPECT_EQ(ZV_EMPTY, answer.GetType()) << c.code << " " << c.level;
    else
      EXPECT_EQ(c.expected, answer.GetLong()) << c.code << " " << c.level << Out.Errors;
  }
  EXPECT_TRUE(Halted(thread));
}

// A debugger that halts a thread in the middle of a deep recursion sees
// every frame of it: one level per call, each with its own arguments and
// locals, its line and its position, and the names of the stack list.
TEST_F(DebugRequestsTest, AHaltInADeepRecursionSeesEveryFrame) {
  // deep(299) calls itself down to d = 0, which makes 300 calls. The innermost has d = 0, so the
  // call at level k has d = k and here = 2 * k.
  const int32_t kCalls = 300;
  DebugInterpreter* thread = Start(
      "global deep = <| param d; new here = d * 2;\n"
      "if (d > 0) return deep(d - 1);\n"
      "while (spin == 1) n += 1; return 0; |>;\n"
      "return <| deep(299); |>;");
  ASSERT_TRUE(thread && Running("n") && Halt(thread)) << Out.Errors;
  SetActiveThreadID(thread->GetThreadID());

  // The lock is held over all the reads below, so names, lines, positions and sizes describe one
  // state of the stack.
  Main->EnterCriticalSection();
  const int32_t depth = thread->GetStackDepth();
  Variable list;
  thread->GetStackList(list);
  std::vector<std::string> names;
  for (int32_t i = 0; (list.GetType() & ZV_VECTOR) && i < list.GetDim(); i++) {
    const char* text = list.GetArray()[i].GetData();
    names.push_back(text ? text : "<none>");
  }
  list.Clear();
  // Position levels count from -1, the running call; 0 is its caller.
  std::vector<int> lines, positions, sizes;
  // Starts at -1, so index i holds level i - 1. Index 0 is the waiting call, and index 300 is
  // level 299, the thread's own function.
  for (int32_t level = -1; level < kCalls; level++) {
    lines.push_back(thread->GetCurLineOnLevel(level));
    positions.push_back(thread->GetIPOnLevel(level));
    sizes.push_back(thread->GetFrameSize(level));
  }
  Variable locals;
  // Asks for level 150, a frame in the middle of the recursion, whose names are the parameter and
  // the local of deep.
  thread->GetVarList(locals, kCalls / 2);
  std::vector<std::string> localNames;
  for (int32_t i = 0; (locals.GetType() & ZV_VECTOR) && i < locals.GetDim(); i++) {
    const char* text = locals.GetArray()[i].GetData();
    localNames.push_back(text ? text : "<none>");
  }
  locals.Clear();
  Main->LeaveCriticalSection();

  // The calls of deep and the thread's own function around them.
  ASSERT_EQ(kCalls + 1, depth);
  // Must hold before the names are indexed. The list has one entry per frame, and the last, at
  // index 300, is the thread's own function.
  ASSERT_EQ((size_t)depth, names.size());
  for (int32_t level = 0; level < kCalls; level++) EXPECT_EQ("deep", names[level]) << level;
  EXPECT_EQ((std::vector<std::string>{"d", "here"}), localNames);
  // The innermost call waits in its loop on the third line (lines count
  // from 0); every other one at the same place of its recursive call on the
  // second, with the same registers between it and its callee; the thread's
  // own function calls from its first.
  EXPECT_EQ(2, lines[0]);
  // No size is given for levels -1 and 0, so sizes are compared from index 2, which is level 1.
  EXPECT_EQ(-1, sizes[0]);
  EXPECT_EQ(-1, sizes[1]);
  for (int32_t i = 1; i < kCalls; i++) {
    EXPECT_EQ(1, lines[i]) << i;
    EXPECT_EQ(positions[1], positions[i]) << i;
    if (i > 1) EXPECT_EQ(sizes[2], sizes[i]) << i;
  }
  EXPECT_GE(sizes[2], 2);
  EXPECT_NE(positions[0], positions[1]);
  EXPECT_EQ(0, lines[kCalls]);
  // Each level's names reach its own frame.
  for (int32_t level : {0, 1, 2, 150, kCalls - 1}) {
    // Level 150, for example, has to answer d as 150 and here as 300; a request that reached a
    // neighbouring frame would be off by one.
    EXPECT_EQ(level, Ask(Request(kDebugRunOnLevel, "return d;", level)).GetLong()) << level << Out.Errors;
    EXPECT_EQ(2 * level, Ask(Request(kDebugRunOnLevel, "return here;", level)).GetLong()) << level;
  }
  EXPECT_TRUE(Halted(thread));
}

TEST_F(DebugRequestsTest, ActiveThreadRequestsRunOnTheReceivingThread) {
  // SetUp left the active thread unset, and the request then answers the main thread's ID.
  const uint32_t mainThread = Registry->GetMainThreadID();
  EXPECT_EQ(mainThread, (uint32_t)Ask(Request(kDebugGetActiveThread, nullptr)).GetLong());
  Variable bogus = Request(kDebugSetActiveThread, nullptr);
  // An ID that belongs to no thread: the request is answered empty, and the next line shows that
  // the active thread has not changed.
  bogus.GetArray()[1] = 0x7FFFFFF0;
  EXPECT_EQ(ZV_EMPTY, Ask(bogus).GetType());
  EXPECT_EQ(mainThread, (uint32_t)Ask(Request(kDebugGetActiveThread, nullptr)).GetLong());
  // 17 answers the receiving thread whichever thread is active.
  DebugInterpreter* thread = Start(kLoop);
  ASSERT_TRUE(thread);
  SetActiveThreadID(thread->GetThreadID());
  EXPECT_EQ(::GetCurrentThreadId(), (uint32_t)Ask(Request(kDebugGetDebugThread, nullptr)).GetLong());
}

TEST_F(DebugRequestsTest, MalformedForeignAndUncheckedRequests) {
  // A Vector without an argument and a value that is no Vector are both answered empty, not passed
  // on to the joined object.
  Variable one(ZV_VECTOR, 1);
  one.GetArray()[0] = kDebugGetStatus;
  EXPECT_EQ(ZV_EMPTY, Ask(one).GetType());
  Variable text;
  text = "return 1;";
  EXPECT_EQ(ZV_EMPTY, Ask(text).GetType());
  // The log codes and unknown ones belong to the joined object.
  for (int32_t code : {9, 12, 0, 24}) Ask(Request(code, nullptr), kDebugForJoinedObject);
  // Elements that are no numbers where numbers belong: nothing runs, and
  // reading them records no error.
  Variable level = Request(kDebugRunOnLevel, "global ran = 1;", 0);
  // The code and the text are valid here, so the level alone keeps the script from running.
  level.GetArray()[2] = "x";
  EXPECT_EQ(ZV_EMPTY, Ask(level).GetType());
  Variable named = Request(kDebugRun, "global ran = 1;");
  // A code given as a string is not converted to 1; the request goes to the joined object like an
  // unknown code.
  named.GetArray()[0] = "1";
  Ask(named, kDebugForJoinedObject);
  EXPECT_EQ(0u, Main->GetErrorStatus());
  // A peer that no one checked runs nothing.
  EXPECT_EQ(ZV_EMPTY, Ask(Request(kDebugRun, "global ran = 1; return 1;"), kDebugAnswered, 0).GetType());
  // Covers the malformed and the unchecked requests above at once, since each of their scripts
  // would have created ran.
  EXPECT_EQ(-1, Global("ran"));
  EXPECT_EQ(0, PortForDirectLink());
  // A carried-request message that this process did not hand out, as a
  // peer could forge it: nothing is read or written through its address.
  Variable bait = Request(kDebugRun, "global ran = 1;");
  EXPECT_EQ(0, HandleCarriedDebugRequest(Main, 1, (LPARAM)(uintptr_t)&bait));
  EXPECT_EQ(-1, Global("ran"));
  Main->EnterCriticalSection();
  bait.Clear();
  Main->LeaveCriticalSection();
}

TEST_F(DebugRequestsTest, RequestToABusyThreadRunsBetweenTwoInstructions) {
  DebugInterpreter* thread = Start(kLoop);
  // The thread is deliberately not halted, so the request has to be carried to it and run while
  // its loop goes on.
  ASSERT_TRUE(thread && Running("n"));
  SetActiveThreadID(thread->GetThreadID());
  // The request sees the loop's own state and leaves it running.
  EXPECT_EQ(5, Ask(Request(kDebugRun, "global seen = n; return 5;")).GetLong()) << Out.Errors;
  // The request copied n on the loop's own thread. A copy above 0 shows that it saw the loop's
  // count, and n passing it afterwards shows that the loop continued.
  int seen = Global("seen");
  EXPECT_GT(seen, 0);
  EXPECT_TRUE(Within(3000, [&] { return Global("n") > seen; }));
  EXPECT_FALSE(Halted(thread));
}

TEST_F(DebugRequestsTest, CarryOverWaitsAtMostItsLimit) {
  // A processor whose thread never pumps its window until told to.
  std::atomic<DebugInterpreter*> stuck{nullptr};
  std::atomic<int> release{0};
  std::thread owner([&] {
    // Built on this thread so that its window belongs here, and published only when complete,
    // since the test thread waits for the pointer.
    auto* processor = new DebugInterpreter(Registry, &Out);
    stuck = processor;
    while (!release) ::Sleep(5);
    // The late message finds its request withdrawn and runs nothing.
    for (int i = 0; i < 20; ++i) {
      // Twenty rounds with 5 ms between them give the late message time to be dispatched before
      // the processor is deleted.
      MSG message;
      while (::PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) ::DispatchMessageA(&message);
      ::Sleep(5);
    }
    // Deleted on the thread that made it, because its window can be destroyed only there.
    delete processor;
  });
  ASSERT_TRUE(Within(3000, [&] { return stuck.load() != nullptr; }));
  SetActiveThreadID(stuck.load()->GetThreadID());
  // Has to be set before Ask, which would otherwise wait for the longer limit that TearDown
  // restores.
  SetCarryOverLimit(200);
  DWORD start = ::GetTickCount();
  Variable answer = Ask(Request(kDebugRun, "global late = 1; return 1;"));
  DWORD waited = ::GetTickCount() - start;
  EXPECT_EQ(ZV_EMPTY, answer.GetType());
  // A little under 200, because the tick count moves in steps of several milliseconds and may show
  // a full wait as slightly shorter.
  EXPECT_GE(waited, 190u);
  EXPECT_LT(waited, 2000u);
  // The thread is released only after the wait was measured. Joining it first makes the check on
  // late final, as nothing can run there any more.
  release = 1;
  owner.join();
  EXPECT_EQ(-1, Global("late"));
}

TEST_F(DebugRequestsTest, ResumingAllAndResumingTheActiveThread) {
  DebugInterpreter* first = Start(kLoop);
  DebugInterpreter* second = Start(kSecondLoop);
  ASSERT_TRUE(first && second && Running("n") && Running("m"));
  ASSERT_TRUE(Halt(first) && Halt(second));
  SetActiveThreadID(first->GetThreadID());
  // The first thread is active, so it alone resumes. The second stays halted, which the unchanged
  // m confirms once n has moved on.
  Notify(Notification(kNotifyContinue, Variable((int32_t)0)));
  EXPECT_FALSE(Halted(first));
  EXPECT_TRUE(Halted(second));
  const int n = Global("n");
  const int m = Global("m");
  ASSERT_TRUE(Within(3000, [&] { return Global("n") > n; }));
  EXPECT_EQ(m, Global("m"));
  ASSERT_TRUE(Halt(first));
  // Neither loop's thread is active now, which shows that the notification for all threads does
  // not depend on the active one.
  SetActiveThreadID(Registry->GetMainThreadID());
  Notify(Notification(kNotifyContinueAll, Variable((int32_t)0)));
  EXPECT_FALSE(Halted(first));
  EXPECT_FALSE(Halted(second));
  EXPECT_TRUE(Within(3000, [&] { return Global("m") > m; }));
}

TEST_F(DebugRequestsTest, NotificationsOnTheActiveProcessor) {
  Variable on;
  on.SetTrue();
  Variable off;
  off.SetFalse();
  Notify(Notification(kNotifyStopOnError, on));
  EXPECT_EQ(1, Main->GetStopOnError());
  // The number 1 is no boolean: it records an error and switches stop-on-error off, although it
  // was on from the line before.
  Notify(Notification(kNotifyStopOnError, Variable((int32_t)1)));
  EXPECT_EQ(ERR_MUST_BE_BOOLEAN, Main->GetLastError());
  EXPECT_EQ(0, Main->GetStopOnError());
  // Both the status and the last error are cleared, so that the checks further down start clean.
  Main->ClearErrorStatus();
  Main->ClearLastError();
  // No active thread is set in this test, so the notifications act on Main, the processor that
  // receives them.
  Notify(Notification(kNotifyStop, off));
  EXPECT_TRUE(Halted(Main));
  Notify(Notification(kNotifyContinue, off));
  EXPECT_FALSE(Halted(Main));
  Main->SetError(1, 5);
  Notify(Notification(kNotifyClearError, off));
  EXPECT_EQ(0u, Main->GetErrorStatus());
  // One element: only the codes for every thread act on it.
  Variable single(ZV_VECTOR, 1);
  single.GetArray()[0] = kNotifyStop;
  Notify(single);
  EXPECT_FALSE(Halted(Main));
  single.GetArray()[0] = kNotifyStopAll;
  Notify(single);
  EXPECT_TRUE(Halted(Main));
  // Resumes Main, so that the last check can tell a dropped stop from one still in force.
  Main->Continue();
  // A thread that has gone: dropped, and the active thread stays.
  SetActiveThreadID(0x7FFFFFF0);
  Notify(Notification(kNotifyStop, off));
  EXPECT_FALSE(Halted(Main));
  EXPECT_EQ(0x7FFFFFF0u, PeekActiveThreadID());
}

TEST_F(DebugRequestsTest, FileAndStatusRequestsOnTheActiveThread) {
  TempFolder folder;
  folder.Write("module.zlk", "global from_module = 4;\n");
  const std::string module = folder / "module.zlk";
  const std::string missing = folder / "missing.zlk";
  Variable update = Request(kDebugUpdate, nullptr);
  Variable parts(ZV_VECTOR, 3);
  parts.GetArray()[0] = "edited.zlk";
  parts.GetArray()[1] = 5;
  parts.GetArray()[2] = "return 9;";
  // The argument is itself a Vector of three, and the answer is what its last element returns, 9.
  update.GetArray()[1] = parts;
  parts.Clear();
  EXPECT_EQ(9, Ask(update).GetLong());
  // This request answers a boolean, true for a file that was read and false for a missing one,
  // while the run-file request below answers the numbers 1 and 0.
  Variable read = Ask(Request(kDebugUpdateFile, module.c_str()));
  EXPECT_EQ(ZV_BOOLEAN, read.GetType());
  EXPECT_TRUE(read.IsTrue());
  // Shows that the module was executed and not merely read, since running it is what creates the
  // global.
  EXPECT_EQ(4, Global("from_module"));
  read = Ask(Request(kDebugUpdateFile, missing.c_str()));
  EXPECT_EQ(ZV_BOOLEAN, read.GetType());
  EXPECT_FALSE(read.IsTrue());
  EXPECT_EQ(1, Ask(Request(kDebugRunFile, module.c_str())).GetLong());
  EXPECT_EQ(0, Ask(Request(kDebugRunFile, missing.c_str())).GetLong());
  Main->SetError(1, 5);
  EXPECT_EQ(kStatusError, Ask(Request(kDebugGetStatus, nullptr)).GetLong());
  Main->ClearErrorStatus();
  Main->ClearLastError();
}

TEST_F(DebugRequestsTest, SwitchesTakeBooleansOnlyAndAreOffOtherwise) {
  Run("global traced = <| return 1; |>;");
  struct Case {
    int32_t code;
    std::function<bool()> on;
  };
  // Each case looks where its switch takes effect: in the processor, in the registry, or in the
  // printed trace of a call.
  const Case cases[] = {
      {kNotifyStopOnError, [&] { return Main->GetStopOnError() != 0; }},
      {kNotifyStopOnErrorAll, [&] { return Registry->GetStopOnError() != 0; }},
      {kNotifyCallTrace,
       [&] {
         // Empties the sink first, so that a trace line from an earlier call is not taken for a
         // new one.
         Clear();
         Run("traced();");
         return Errors().find("--> traced") != std::string::npos;
       }},
  };
  Variable on;
  on.SetTrue();
  for (const Case& c : cases) {
    Notify(Notification(c.code, on));
    EXPECT_TRUE(c.on()) << c.code;
    // The switch is still on from the step before, so finding it off afterwards shows that a
    // non-boolean turns it off and does not leave it alone.
    Notify(Notification(c.code, Variable((int32_t)1)));
    EXPECT_EQ(ERR_MUST_BE_BOOLEAN, Main->GetLastError()) << c.code;
    Main->ClearErrorStatus();
    Main->ClearLastError();
    EXPECT_FALSE(c.on()) << c.code;
  }
}

TEST_F(DebugRequestsTest, SysRequestsNeverHaltAndSilentOnesPrintNothing) {
  // With this on, an error in an ordinary script would halt Main; the later checks for 1 show that
  // the requests leave the setting as they found it.
  Main->SetStopOnError();
  EXPECT_EQ(ZV_EMPTY, Ask(Request(kDebugRunSys, "return missing_name;")).GetType());
  EXPECT_NE(std::string::npos, Errors().find("'missing_name'")) << Errors();
  EXPECT_EQ(1, Main->GetStopOnError());
  Clear();
  EXPECT_EQ(ZV_EMPTY, Ask(Request(kDebugRunSysSilent, "return missing_name;")).GetType());
  // Uses a second name so that the two errors can be told apart in one output: the silent request
  // must leave no trace, the safe one must print its error.
  EXPECT_EQ(ZV_EMPTY, Ask(Request(kDebugRunSysSafe, "return missing_name2;")).GetType());
  // The search includes the closing quote, so that missing_name2 does not match.
  EXPECT_EQ(std::string::npos, Errors().find("'missing_name'")) << Errors();
  EXPECT_NE(std::string::npos, Errors().find("missing_name2"));
  EXPECT_EQ(1, Main->GetStopOnError());
  EXPECT_EQ(0, Main->IsSilent());
  EXPECT_EQ(0u, Main->GetErrorStatus());
  Main->ResetStopOnError();
}

TEST_F(DebugRequestsTest, AStepCommandRunsOnTheActiveThread) {
  DebugInterpreter* thread = Start(kLoop);
  ASSERT_TRUE(thread && Running("n") && Halt(thread));
  SetActiveThreadID(thread->GetThreadID());
  // Taken before the step, because the thread is halted already and only a further notice proves
  // that it ran and stopped again.
  int before = thread->StopNotices();
  int n = Global("n");
  Notify(Notification(kNotifyIPStep, Variable((int32_t)0)));
  // One instruction on, halted again.
  EXPECT_TRUE(Within(3000, [&] { return thread->StopNotices() > before; }));
  EXPECT_TRUE(Halted(thread));
  // A single instruction can complete at most one increment, so n may have grown by 1 but no more.
  EXPECT_LE(Global("n"), n + 1);
}

TEST_F(DebugRequestsTest, LogRequests) {
  // The module name request answers the value of this script global.
  Run("global ExeName = \"zelkappl\";");
  VarRegister answer;
  Variable request = Request(kLogGetProcID, nullptr);
  EXPECT_EQ(kDebugAnswered, AnswerLogRequest(Main, request, answer));
  EXPECT_EQ((int32_t)::GetCurrentProcessId(), answer.GetVar().GetLong());
  // The same request is reused with a new code, and each call replaces the answer of the one
  // before.
  request.GetArray()[0] = kLogGetClock;
  AnswerLogRequest(Main, request, answer);
  EXPECT_EQ(ZV_DOUBLE, answer.GetVar().GetType());
  EXPECT_GE(answer.GetVar().GetDouble(), 0.0);
  request.GetArray()[0] = kLogGetModuleName;
  AnswerLogRequest(Main, request, answer);
  EXPECT_STREQ("zelkappl", answer.GetVar().GetData());
  Main->Stop();
  request.GetArray()[0] = kLogGetStatus;
  AnswerLogRequest(Main, request, answer);
  EXPECT_EQ(kStatusStop, answer.GetVar().GetLong());
  Main->Continue();
  // A debugger's code that is no log request: it is left to the joined object, and the status
  // still held from the call before is emptied from the answer.
  request.GetArray()[0] = 6;
  EXPECT_EQ(kDebugForJoinedObject, AnswerLogRequest(Main, request, answer));
  EXPECT_EQ(ZV_EMPTY, answer.GetVar().GetType());
  Main->EnterCriticalSection();
  answer.Clear();
  request.Clear();
  Main->LeaveCriticalSection();
}

TEST_F(DebugRequestsTest, LogNotificationsActOnTheCallingProcessorOnly) {
  Main->Stop();
  Variable value = Notification(kNotifyContinue, Variable((int32_t)0));
  ApplyLogNotification(Main, value);
  EXPECT_FALSE(Halted(Main));
  // The stop code has no effect here, unlike in a debugger's notification, so Main keeps running;
  // resuming and clearing an error do work.
  value.GetArray()[0] = kNotifyStop;
  ApplyLogNotification(Main, value);
  EXPECT_FALSE(Halted(Main));
  Main->SetError(1, 5);
  value.GetArray()[0] = kNotifyClearError;
  ApplyLogNotification(Main, value);
  EXPECT_EQ(0u, Main->GetErrorStatus());
}

TEST_F(DebugRequestsTest, OnePeerAtATime) {
  HWND own = Main->Com.Window;
  TestCommunicator first, second;
  HWND peer = 0;
  // Accepting answers the connector's own window and stores the peer in the slot. A second peer
  // gets 0, and the slot keeps the first.
  EXPECT_EQ(own, AcceptOnePeer(peer, first.Window, own));
  EXPECT_EQ((HWND)0, AcceptOnePeer(peer, second.Window, own));
  EXPECT_EQ(first.Window, peer);
  EXPECT_EQ(1, CheckWindowPeer(peer));
  // The peer's window goes without a disconnect: the next test frees the
  // slot, and the next debugger is accepted.
  ::DestroyWindow(first.Window);
  // Keeps the destructor from destroying the window a second time.
  first.Window = 0;
  EXPECT_EQ(0, CheckWindowPeer(peer));
  EXPECT_EQ((HWND)0, peer);
  EXPECT_EQ(own, AcceptOnePeer(peer, second.Window, own));
}

TEST_F(DebugRequestsTest, ADyingConnectorLeavesItsProcessorWithoutCommunicator) {
  ASSERT_EQ(&Main->Com, Main->GetCommunicator());
  // Acts on the processor of the thread that calls it, which is Main here, and takes away the
  // communicator its constructor had set.
  ForgetCommunicatorOfCallingThread();
  EXPECT_EQ(nullptr, Main->GetCommunicator());
}

}  // namespace
