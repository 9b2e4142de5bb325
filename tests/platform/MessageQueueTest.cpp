// Per-thread message queues: posting, sending across threads (with the
// waiting sender serving sends to itself), getting, peeking, filters, quit,
// timers and message-only windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// Numbers from WM_USER up are free for a window class's own use, so these cannot collide with
// system messages, and the test in TestProc for recording keeps system messages out of gSeen.
// kPing has no case there and falls through to DefWindowProcA.
const UINT kPing = WM_USER + 1;
const UINT kAsk = WM_USER + 2;
const UINT kBounce = WM_USER + 3;

// Atomic because TestProc reads it on whichever thread owns the window being called, while the
// test thread sets it.
std::atomic<HWND> gPeer{0};
// Null turns recording off. It points at a vector local to a test and has no lock, so set it only
// while the windows receiving messages belong to the test's own thread.
std::vector<UINT>* gSeen = nullptr;

// Runs on the thread that owns the window. The kAsk answer mixes both parameters, so a result such
// as 9 * 10 + 1 = 91 shows that each arrived in its place.
LRESULT CALLBACK TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (gSeen && msg >= WM_USER) gSeen->push_back(msg);
  switch (msg) {
    case kAsk:
      return (LRESULT)(wParam * 10 + lParam);
    // wParam counts down the sends still to make and lParam counts those made. Starting from 4 and
    // 10 the pairs run 3/11, 2/12, 1/13, 0/14, and the last lParam, 14, is handed back through all
    // the nested sends.
    case kBounce:
      // Sends back to the other thread's window while that thread waits in
      // its own send: it must serve this one.
      return wParam ? SendMessageA(gPeer, kBounce, wParam - 1, lParam + 1) : lParam;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

// Takes the next message within the time limit; false when none came.
bool GetWithin(MSG* msg, int milliseconds, HWND filter = 0, UINT low = 0, UINT high = 0) {
  // Polls instead of calling GetMessageA, which would block without a limit. The unsigned
  // difference stays right even when the tick count wraps to zero between the two readings.
  DWORD start = GetTickCount();
  while (GetTickCount() - start < (DWORD)milliseconds) {
    if (PeekMessageA(msg, filter, low, high, PM_REMOVE)) return true;
    Sleep(1);
  }
  return false;
}

class MessageQueueTest : public ::testing::Test {
 protected:
  // Runs once, before the first test, and the class stays registered. ClassRegistration depends on
  // that, since it expects a second registration to fail.
  static void SetUpTestSuite() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = TestProc;
    wc.hInstance = 0;
    wc.lpszClassName = "MQTESTCLASS";
    RegisterClassA(&wc);
  }
  // HWND_MESSAGE as parent makes a message-only window. It belongs to the calling thread, so its
  // posted messages land in that thread's queue.
  HWND MakeWindow() { return CreateWindowExA(0, "MQTESTCLASS", "w", 0, 0, 0, 1, 1, HWND_MESSAGE, 0, 0, nullptr); }
  // The tests share one thread and so one queue. Whatever a test leaves behind is removed here
  // without being dispatched, or the next test would find it first.
  void TearDown() override {
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    }
    gSeen = nullptr;
  }
};

TEST_F(MessageQueueTest, ClassRegistration) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = TestProc;
  wc.lpszClassName = "mqtestclass";  // names compare without case
  SetLastError(0);
  EXPECT_EQ(0, RegisterClassA(&wc));
  EXPECT_EQ(ERROR_CLASS_ALREADY_EXISTS, GetLastError());
  WNDCLASSA info = {};
  ASSERT_TRUE(GetClassInfoA(0, "MqTestClass", &info));
  EXPECT_EQ(TestProc, info.lpfnWndProc);
  EXPECT_FALSE(GetClassInfoA(0, "NOSUCHCLASS", &info));
  EXPECT_EQ(ERROR_CANNOT_FIND_WND_CLASS, GetLastError());
  EXPECT_EQ(0u, CreateWindowExA(0, "NOSUCHCLASS", "", 0, 0, 0, 1, 1, 0, 0, 0, nullptr));
  EXPECT_EQ(ERROR_CANNOT_FIND_WND_CLASS, GetLastError());
}

TEST_F(MessageQueueTest, WindowRecord) {
  HWND hwnd = MakeWindow();
  ASSERT_NE(0u, hwnd);
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(GetCurrentThreadId(), GetWindowThreadProcessId(hwnd, nullptr));
  char text[8];
  EXPECT_TRUE(SetWindowTextA(hwnd, "Timer-long"));
  // The buffer of 8 holds 7 characters and the terminator, so the ten-character title is cut, and
  // the return value counts what was copied.
  EXPECT_EQ(7, GetWindowTextA(hwnd, text, sizeof text));
  EXPECT_STREQ("Timer-l", text);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  ShowWindow(hwnd, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_FALSE(EnableWindow(hwnd, FALSE));  // was enabled
  EXPECT_FALSE(IsWindowEnabled(hwnd));
  EXPECT_TRUE(EnableWindow(hwnd, TRUE));  // was disabled
  // The setter returns the previous value, which is 0 for a new window.
  EXPECT_EQ(0, SetWindowLongPtrA(hwnd, GWLP_USERDATA, 1234));
  EXPECT_EQ(1234, GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(DestroyWindow(hwnd));
  EXPECT_EQ(ERROR_INVALID_WINDOW_HANDLE, GetLastError());
}

TEST_F(MessageQueueTest, PostedMessagesComeInOrderAndFilter) {
  HWND a = MakeWindow();
  HWND b = MakeWindow();
  // wParam numbers the four messages in posting order, so each later check can tell exactly which
  // one was taken.
  ASSERT_TRUE(PostMessageA(a, kPing, 1, 0));
  ASSERT_TRUE(PostMessageA(b, kAsk, 2, 0));
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), kPing, 3, 0));
  ASSERT_TRUE(PostMessageA(a, kAsk, 4, 0));
  MSG msg;
  // Peeking without removal leaves the message first in line.
  ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(1u, msg.wParam);
  // A window filter and a range filter pick past the others.
  ASSERT_TRUE(PeekMessageA(&msg, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(2u, msg.wParam);
  // The other kAsk, number 2, was removed by the window filter just before, so the first match is
  // now number 4.
  ASSERT_TRUE(PeekMessageA(&msg, 0, kAsk, kAsk, PM_REMOVE));
  EXPECT_EQ(4u, msg.wParam);
  ASSERT_TRUE(PeekMessageA(&msg, (HWND)-1, 0, 0, PM_REMOVE));  // thread messages only
  EXPECT_EQ(3u, msg.wParam);
  EXPECT_EQ(0u, msg.hwnd);
  // GetMessageA would block on an empty queue. Number 1 is still there, because it was only peeked
  // at.
  ASSERT_EQ(1, GetMessageA(&msg, 0, 0, 0));
  EXPECT_EQ(a, msg.hwnd);
  EXPECT_EQ(1u, msg.wParam);
  EXPECT_FALSE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
  // Dispatch runs the window procedure and hands back its answer.
  msg.hwnd = a;
  msg.message = kAsk;
  msg.wParam = 7;
  msg.lParam = 2;
  EXPECT_EQ(72, DispatchMessageA(&msg));
  // Only key messages are translated into characters, so kAsk yields FALSE.
  EXPECT_FALSE(TranslateMessage(&msg));
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST_F(MessageQueueTest, BadTargetsFail) {
  SetLastError(0);
  EXPECT_FALSE(PostMessageA(0x7FFFFFF0u, kPing, 0, 0));
  EXPECT_EQ(ERROR_INVALID_WINDOW_HANDLE, GetLastError());
  EXPECT_FALSE(PostThreadMessageA(0x7FFFFFF0u, kPing, 0, 0));
  EXPECT_EQ(ERROR_INVALID_THREAD_ID, GetLastError());
  // A send has no separate failure value. Had the procedure run, it would have answered 1 * 10 + 1
  // = 11, so 0 cannot be its result.
  EXPECT_EQ(0, SendMessageA(0x7FFFFFF0u, kAsk, 1, 1));
  EXPECT_EQ(ERROR_INVALID_WINDOW_HANDLE, GetLastError());
  MSG msg;
  // An error gives -1, which is not zero, so a loop that merely tests for nonzero would take it
  // for a message.
  EXPECT_EQ(-1, GetMessageA(&msg, 0x7FFFFFF0u, 0, 0));
}

TEST_F(MessageQueueTest, QuitEndsGetMessageAfterPostedOnes) {
  PostThreadMessageA(GetCurrentThreadId(), kPing, 0, 0);
  // Quitting sets a state of the queue that is reported once no posted message is left, hence the
  // ping comes out first. The exit code arrives in wParam.
  PostQuitMessage(42);
  MSG msg;
  EXPECT_EQ(1, GetMessageA(&msg, 0, 0, 0));
  EXPECT_EQ(kPing, msg.message);
  EXPECT_EQ(0, GetMessageA(&msg, 0, 0, 0));
  EXPECT_EQ((UINT)WM_QUIT, msg.message);
  EXPECT_EQ(42u, msg.wParam);
}

TEST_F(MessageQueueTest, SendOnOwnThreadCallsDirectly) {
  HWND hwnd = MakeWindow();
  std::vector<UINT> seen;
  gSeen = &seen;
  // On the same thread the procedure is called straight away, giving 3 * 10 + 5, and nothing
  // passes through the queue, as the peek below confirms.
  EXPECT_EQ(35, SendMessageA(hwnd, kAsk, 3, 5));
  EXPECT_EQ(std::vector<UINT>{kAsk}, seen);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
  DestroyWindow(hwnd);
}

// A thread with a window that pumps until told to quit.
class PumpThread {
 public:
  // The window must be created on the new thread to belong to it. Waiting for the promise
  // guarantees that Window and ThreadID are set when the constructor returns. The thread starts in
  // the body, after Quit has been initialised.
  PumpThread() {
    std::promise<HWND> made;
    std::future<HWND> window = made.get_future();
    Thread = std::thread([this, &made] {
      HWND hwnd = CreateWindowExA(0, "MQTESTCLASS", "", 0, 0, 0, 1, 1, HWND_MESSAGE, 0, 0, nullptr);
      ThreadID = GetCurrentThreadId();
      made.set_value(hwnd);
      MSG msg;
      // The limit of ten seconds ends the thread even if Quit is never set.
      DWORD start = GetTickCount();
      while (!Quit && GetTickCount() - start < 10000) {
        while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(1);
      }
      DestroyWindow(hwnd);
    });
    Window = window.get();
  }
  // The thread uses members through this, so it must finish before they go. Destroying a
  // std::thread that is still joinable would also end the process.
  ~PumpThread() {
    Quit = true;
    Thread.join();
  }
  HWND Window;
  DWORD ThreadID = 0;
  std::atomic<bool> Quit{false};
  std::thread Thread;
};

TEST_F(MessageQueueTest, SendToOtherThreadReturnsItsResult) {
  PumpThread peer;
  EXPECT_NE(GetCurrentThreadId(), GetWindowThreadProcessId(peer.Window, nullptr));
  EXPECT_EQ(91, SendMessageA(peer.Window, kAsk, 9, 1));
}

TEST_F(MessageQueueTest, WaitingSenderServesSendsToItself) {
  PumpThread peer;
  HWND own = MakeWindow();
  // Set before the send, because the peer's thread reads it as soon as it handles kBounce.
  gPeer = own;
  // own -> peer -> own -> peer -> own: each hop sends back while the other
  // thread is still waiting in its send.
  EXPECT_EQ(14, SendMessageA(peer.Window, kBounce, 4, 10));
  DestroyWindow(own);
  gPeer = 0;
}

TEST_F(MessageQueueTest, SenderIsReleasedWhenTargetThreadEnds) {
  std::promise<HWND> made;
  std::atomic<bool> go{false};
  std::thread silent([&] {
    made.set_value(CreateWindowExA(0, "MQTESTCLASS", "", 0, 0, 0, 1, 1, 0, 0, 0, nullptr));
    DWORD start = GetTickCount();
    while (!go && GetTickCount() - start < 5000) Sleep(1);
    // Ends without ever pumping its queue.
  });
  HWND hwnd = made.get_future().get();
  // The test thread is blocked in its send, so another thread has to set go. The 50 ms give the
  // send time to be waiting when the target thread ends.
  std::thread ender([&] {
    Sleep(50);
    go = true;
  });
  // 0 rather than 11 shows that the window procedure did not answer.
  EXPECT_EQ(0, SendMessageA(hwnd, kAsk, 1, 1));
  ender.join();
  silent.join();
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(MessageQueueTest, OnlyTheOwningThreadDestroysAWindow) {
  PumpThread peer;
  SetLastError(0);
  EXPECT_FALSE(DestroyWindow(peer.Window));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  EXPECT_TRUE(IsWindow(peer.Window));
}

TEST_F(MessageQueueTest, PostToOtherThreadWakesGetMessage) {
  std::promise<DWORD> started;
  std::atomic<WPARAM> got{0};
  std::thread waiter([&] {
    MSG msg;
    PeekMessageA(&msg, 0, 0, 0, PM_NOREMOVE);  // makes the queue
    // Reported only after the peek, so the post cannot arrive before the thread has a queue to
    // take it.
    started.set_value(GetCurrentThreadId());
    if (GetMessageA(&msg, 0, 0, 0) > 0) got = msg.wParam;
  });
  DWORD id = started.get_future().get();
  ASSERT_TRUE(PostThreadMessageA(id, kPing, 77, 0));
  waiter.join();
  EXPECT_EQ(77u, got.load());
}

TEST_F(MessageQueueTest, WindowTimerRepeatsUntilKilled) {
  HWND hwnd = MakeWindow();
  EXPECT_EQ(1u, SetTimer(hwnd, 10, 20, nullptr));
  MSG msg;
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(GetWithin(&msg, 1000));
    EXPECT_EQ((UINT)WM_TIMER, msg.message);
    EXPECT_EQ(hwnd, msg.hwnd);
    EXPECT_EQ(10u, msg.wParam);
  }
  EXPECT_TRUE(KillTimer(hwnd, 10));
  EXPECT_FALSE(KillTimer(hwnd, 10));
  // 60 ms spans three periods of 20, so a timer still alive would show up.
  EXPECT_FALSE(GetWithin(&msg, 60));
  // Destroying a window ends its timers too.
  SetTimer(hwnd, 11, 10, nullptr);
  DestroyWindow(hwnd);
  EXPECT_FALSE(GetWithin(&msg, 40));
}

std::atomic<int> gTicks{0};
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) { gTicks++; }

TEST_F(MessageQueueTest, ThreadTimerRunsItsProcedureOnDispatch) {
  gTicks = 0;
  // Without a window the system picks the identifier, and the returned one is needed to recognise
  // and kill the timer.
  UINT_PTR id = SetTimer(0, 0, 10, CountTick);
  ASSERT_NE(0u, id);
  MSG msg;
  ASSERT_TRUE(GetWithin(&msg, 1000));
  EXPECT_EQ((UINT)WM_TIMER, msg.message);
  EXPECT_EQ(id, msg.wParam);
  // Taking the message does not run CountTick. Dispatching does, since a WM_TIMER message carries
  // the procedure in lParam.
  DispatchMessageA(&msg);
  EXPECT_EQ(1, gTicks.load());
  EXPECT_TRUE(KillTimer(0, id));
}

TEST_F(MessageQueueTest, WaitMessageReturnsForPostsAndTimers) {
  PostThreadMessageA(GetCurrentThreadId(), kPing, 0, 0);
  EXPECT_TRUE(WaitMessage());
  MSG msg;
  // WaitMessage removes nothing, so the post is taken out here and the second wait is left to the
  // timer.
  ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
  HWND hwnd = MakeWindow();
  SetTimer(hwnd, 3, 15, nullptr);
  DWORD start = GetTickCount();
  EXPECT_TRUE(WaitMessage());
  EXPECT_LT(GetTickCount() - start, 1000u);
  DestroyWindow(hwnd);
}

}  // namespace
