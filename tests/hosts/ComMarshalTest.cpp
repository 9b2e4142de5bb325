// COM calls from other threads run on the thread of the task window, one
// record per message 0x465 and in the order they were queued; the window
// itself; and callers released at shut-down or after the wait limit
// instead of waiting forever.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ComMarshal.h"

namespace {

using zkhost::ComCallRecord;
using zkhost::QueueComCall;
using zkhost::TaskWindow;

struct Seen {
  std::vector<int> Order;  // Args[0] of each record run
  std::vector<DWORD> Threads;
};
Seen* gSeen = nullptr;
int32_t gCount = 0;

// Invoke answers Args[0] * 10; AddRef answers the count it reached; the
// rest is unknown to it.
bool TestHandler(ComCallRecord& record) {
  if (gSeen) {
    gSeen->Order.push_back((int)record.Args[0]);
    gSeen->Threads.push_back(GetCurrentThreadId());
  }
  switch (record.Kind) {
    case zkhost::kComCallInvoke:
      record.Result = (int32_t)record.Args[0] * 10;
      return true;
    case zkhost::kComCallAddRef:
      record.Result = ++gCount;
      return true;
    default:
      record.Result = 99;  // must not reach the caller
      return false;
  }
}

// Serves the thread's messages until the condition holds or 10 s passed.
template <class Condition>
bool PumpUntil(Condition done) {
  DWORD start = GetTickCount();
  while (!done()) {
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (GetTickCount() - start > 10000) return false;
    Sleep(1);
  }
  return true;
}

bool WaitForPending(int count) {
  DWORD start = GetTickCount();
  while (zkhost::PendingComCalls() != count) {
    if (GetTickCount() - start > 10000) return false;
    Sleep(1);
  }
  return true;
}

// A call queued from a thread of its own; its answer once it returned.
struct Caller {
  ComCallRecord Record;
  HRESULT Answer = E_FAIL;
  std::atomic<bool> Returned{false};
  std::thread Thread;

  Caller(int32_t kind, int arg) {
    Record.Kind = kind;
    Record.Args[0] = (uintptr_t)arg;
  }
  void Start() {
    Thread = std::thread([this] {
      Answer = QueueComCall(Record);
      Returned = true;
    });
  }
  ~Caller() {
    if (Thread.joinable()) Thread.join();
  }
};

class ComMarshalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zkhost::SetComCallHandler(TestHandler);
    zkhost::SetComCallWaitLimit(INFINITE);
    gSeen = &m_Seen;
    gCount = 0;
  }
  void TearDown() override {
    gSeen = nullptr;
    zkhost::SetComCallHandler(nullptr);
    zkhost::SetComCallWaitLimit(INFINITE);
  }
  Seen m_Seen;
};

TEST_F(ComMarshalTest, WindowIsHiddenRefusesToOpenAndIgnoresAnEmptyQueue) {
  TaskWindow window(GetModuleHandleA(nullptr), "Sales");
  ASSERT_NE(window.m_hWnd, 0u);
  EXPECT_EQ(zkhost::g_pTaskWindow, &window);
  EXPECT_STREQ(window.ClassName(), "ZELKTASKWNDSales");
  char text[80] = {};
  GetWindowTextA(window.m_hWnd, text, sizeof text);
  EXPECT_STREQ(text, "Sales");
  char className[100] = {};
  GetClassNameA(window.m_hWnd, className, sizeof className);
  EXPECT_STREQ(className, "ZELKTASKWNDSales");
  RECT rect;
  GetWindowRect(window.m_hWnd, &rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  // Asked for 100 wide; the window system widens a captioned window to its
  // minimum tracking width, as Win32 does.
  EXPECT_EQ(rect.right - rect.left, std::max(100, GetSystemMetrics(SM_CXMINTRACK)));
  EXPECT_EQ(rect.bottom - rect.top, 40);
  EXPECT_FALSE(IsWindowVisible(window.m_hWnd));
  EXPECT_EQ(SendMessageA(window.m_hWnd, WM_QUERYOPEN, 0, 0), 0);
  EXPECT_EQ(SendMessageA(window.m_hWnd, zkhost::kComCallMessage, 0, 0), 1);
  EXPECT_TRUE(m_Seen.Order.empty());
}

TEST_F(ComMarshalTest, LongApplicationNamesAreCutToTheFields) {
  std::string name(120, 'n');
  TaskWindow window(GetModuleHandleA(nullptr), name.c_str());
  EXPECT_EQ(std::string(window.Text()), std::string(79, 'n'));
  EXPECT_EQ(std::string(window.ClassName()), "ZELKTASKWND" + std::string(88, 'n'));
}

TEST_F(ComMarshalTest, CallsRunOnTheWindowThreadInQueueOrderOnePerMessage) {
  TaskWindow window(GetModuleHandleA(nullptr), "Sales");
  Caller first(zkhost::kComCallInvoke, 1), second(zkhost::kComCallInvoke, 2), third(zkhost::kComCallAddRef, 3);
  first.Start();
  ASSERT_TRUE(WaitForPending(1));
  second.Start();
  ASSERT_TRUE(WaitForPending(2));
  third.Start();
  ASSERT_TRUE(WaitForPending(3));

  // One message runs one record.
  EXPECT_EQ(SendMessageA(window.m_hWnd, zkhost::kComCallMessage, 0, 0), 1);
  EXPECT_EQ(zkhost::PendingComCalls(), 2);
  ASSERT_TRUE(PumpUntil([&] { return first.Returned && second.Returned && third.Returned; }));

  EXPECT_EQ(m_Seen.Order, (std::vector<int>{1, 2, 3}));
  for (DWORD thread : m_Seen.Threads) EXPECT_EQ(thread, GetCurrentThreadId());
  EXPECT_EQ(first.Answer, S_OK);
  EXPECT_EQ(first.Record.Result, 10);
  EXPECT_EQ(second.Answer, S_OK);
  EXPECT_EQ(second.Record.Result, 20);
  // The count the operation reached on the main thread.
  EXPECT_EQ(third.Answer, S_OK);
  EXPECT_EQ(third.Record.Result, 1);
}

TEST_F(ComMarshalTest, AnUnknownKindCompletesWithResultZero) {
  TaskWindow window(GetModuleHandleA(nullptr), "Sales");
  Caller caller(zkhost::kComCallUnadvise, 5);
  caller.Record.Result = 7;
  caller.Start();
  ASSERT_TRUE(PumpUntil([&] { return caller.Returned.load(); }));
  EXPECT_EQ(caller.Answer, S_OK);
  EXPECT_EQ(caller.Record.Result, 0);
  EXPECT_EQ(m_Seen.Order, (std::vector<int>{5}));
}

TEST_F(ComMarshalTest, TheMainThreadRunsItsOwnCallAtOnce) {
  TaskWindow window(GetModuleHandleA(nullptr), "Sales");
  ComCallRecord record;
  record.Kind = zkhost::kComCallInvoke;
  record.Args[0] = 4;
  EXPECT_TRUE(zkhost::IsComMainThread());
  EXPECT_EQ(QueueComCall(record), S_OK);
  EXPECT_EQ(record.Result, 40);
  EXPECT_EQ(zkhost::PendingComCalls(), 0);
}

// Callers waiting when the main thread stops serving messages, and callers
// that come later, are answered instead of waiting forever; none of their
// records runs.
TEST_F(ComMarshalTest, ShutDownReleasesWaitingAndLaterCallers) {
  struct Case {
    const char* name;
    bool deleteWindow;  // the window's end shuts the queue down
  };
  for (const Case& c : {Case{"shut down", false}, Case{"window deleted", true}}) {
    SCOPED_TRACE(c.name);
    m_Seen.Order.clear();
    auto* window = new TaskWindow(GetModuleHandleA(nullptr), "Sales");
    Caller waiting(zkhost::kComCallInvoke, 1);
    waiting.Start();
    ASSERT_TRUE(WaitForPending(1));
    if (c.deleteWindow) {
      delete window;
      window = nullptr;
    } else {
      zkhost::ShutDownComCalls();
    }
    waiting.Thread.join();
    EXPECT_EQ(waiting.Answer, zkhost::kComCallStopping);
    EXPECT_EQ(zkhost::PendingComCalls(), 0);

    Caller later(zkhost::kComCallInvoke, 2);
    later.Start();
    later.Thread.join();
    EXPECT_EQ(later.Answer, zkhost::kComCallStopping);
    if (window) {
      EXPECT_EQ(SendMessageA(window->m_hWnd, zkhost::kComCallMessage, 0, 0), 1);
      delete window;
    }
    EXPECT_TRUE(m_Seen.Order.empty());
    EXPECT_EQ(zkhost::g_pTaskWindow, nullptr);
  }
}

TEST_F(ComMarshalTest, ACallThatDoesNotStartWithinTheLimitIsTakenBack) {
  TaskWindow window(GetModuleHandleA(nullptr), "Sales");
  zkhost::SetComCallWaitLimit(50);
  Caller caller(zkhost::kComCallInvoke, 1);
  caller.Start();
  caller.Thread.join();  // no message is served meanwhile
  EXPECT_EQ(caller.Answer, zkhost::kComCallTimedOut);
  EXPECT_EQ(zkhost::PendingComCalls(), 0);
  EXPECT_EQ(SendMessageA(window.m_hWnd, zkhost::kComCallMessage, 0, 0), 1);
  EXPECT_TRUE(m_Seen.Order.empty());
}

}  // namespace
