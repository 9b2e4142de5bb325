// The order of a queue (sent, posted, input, WM_QUIT, WM_PAINT, WM_TIMER),
// timers on the virtual clock, waits that include the queue, early
// replies, sends into a modal loop and sends whose target goes away.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/testhooks.h"

namespace {

std::vector<UINT_PTR> gTimers;
std::atomic<HWND> gTarget{0};

LRESULT CALLBACK QueueProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) gTimers.push_back(wParam);
  if (message == WM_USER + 1) {
    // Answers early, then keeps its thread busy for a while.
    ReplyMessage(5);
    Sleep(200);
    return 6;
  }
  if (message == WM_USER + 2) {
    // A modal loop of its own, ended by a posted message.
    MSG msg;
    while (GetMessageA(&msg, 0, 0, 0)) {
      if (msg.message == WM_USER + 3) break;
      DispatchMessageA(&msg);
    }
    return 1;
  }
  if (message == WM_USER + 4) return (LRESULT)(wParam + 1);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class QueueOrderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = QueueProc;
    wc.lpszClassName = "QOTEST";
    RegisterClassA(&wc);
  }
  void SetUp() override {
    gTimers.clear();
    ZkUseVirtualClock(TRUE);
    ZkResetInput();
    hwnd_ = CreateWindowExA(0, "QOTEST", "q", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, nullptr);
    ASSERT_NE(0u, hwnd_);
    // A window shown waits to be painted; the tests start from a painted one.
    ValidateRect(hwnd_, nullptr);
  }
  void TearDown() override {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    }
    ZkUseVirtualClock(FALSE);
  }
  HWND hwnd_ = 0;
};

TEST_F(QueueOrderTest, TimersComeInDueOrderWithTiesInTheOrderSet) {
  SetTimer(hwnd_, 'A', 100, nullptr);
  SetTimer(hwnd_, 'B', 30, nullptr);
  SetTimer(hwnd_, 'C', 30, nullptr);
  ZkAdvanceClock(100);
  EXPECT_EQ((std::vector<UINT_PTR>{'B', 'C', 'B', 'C', 'B', 'C', 'A'}), gTimers);
}

TEST_F(QueueOrderTest, ALateTimerGivesOneMessage) {
  SetTimer(hwnd_, 'A', 100, nullptr);
  SetTimer(hwnd_, 'B', 30, nullptr);
  SetTimer(hwnd_, 'C', 30, nullptr);
  ZkJumpClock(100);
  ZkPumpMessages();
  EXPECT_EQ((std::vector<UINT_PTR>{'B', 'C', 'A'}), gTimers);
  // Each is due a full period after it was taken.
  gTimers.clear();
  ZkAdvanceClock(29);
  EXPECT_TRUE(gTimers.empty());
  ZkAdvanceClock(1);
  EXPECT_EQ((std::vector<UINT_PTR>{'B', 'C'}), gTimers);
}

TEST_F(QueueOrderTest, PostedThenInputThenQuitThenPaintThenTimer) {
  SetTimer(hwnd_, 1, 10, nullptr);
  ZkJumpClock(10);
  PostQuitMessage(3);
  SetFocus(hwnd_);
  ZkInjectKey('Q', TRUE);
  PostMessageA(hwnd_, WM_USER + 7, 0, 0);
  InvalidateRect(hwnd_, nullptr, FALSE);
  std::vector<UINT> order;
  MSG msg;
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    order.push_back(msg.message);
    if (msg.message == WM_PAINT) DispatchMessageA(&msg);  // painting is what takes it away
    if (msg.message == WM_TIMER) break;
  }
  EXPECT_EQ((std::vector<UINT>{WM_USER + 7, WM_KEYDOWN, WM_QUIT, WM_PAINT, WM_TIMER}), order);
  ZkInjectKey('Q', FALSE);
}

TEST_F(QueueOrderTest, MsgWaitReturnsForObjectsMessagesAndTimeouts) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ((DWORD)WAIT_TIMEOUT, MsgWaitForMultipleObjects(1, &event, FALSE, 20, QS_ALLINPUT));
  DWORD self = GetCurrentThreadId();
  std::thread poster([self] {
    Sleep(30);
    PostThreadMessageA(self, WM_USER + 5, 0, 0);
  });
  EXPECT_EQ((DWORD)WAIT_OBJECT_0 + 1, MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_POSTMESSAGE));
  poster.join();
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE));
  std::thread setter([event] {
    Sleep(30);
    SetEvent(event);
  });
  EXPECT_EQ((DWORD)WAIT_OBJECT_0, MsgWaitForMultipleObjectsEx(1, &event, 5000, QS_ALLINPUT, 0));
  setter.join();
  // Only the kinds in the mask end the wait.
  ResetEvent(event);
  PostMessageA(hwnd_, WM_USER + 5, 0, 0);
  EXPECT_EQ((DWORD)WAIT_TIMEOUT, MsgWaitForMultipleObjects(1, &event, FALSE, 10, QS_KEY));
  // Without objects the answer for a message is WAIT_OBJECT_0 itself.
  EXPECT_EQ((DWORD)WAIT_OBJECT_0, MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_POSTMESSAGE));
  CloseHandle(event);
}

TEST_F(QueueOrderTest, ReplyMessageReleasesTheSenderEarly) {
  HWND target = hwnd_;
  std::atomic<LRESULT> answer{0};
  std::atomic<DWORD> took{0};
  ZkUseVirtualClock(FALSE);
  std::thread sender([&] {
    DWORD start = GetTickCount();
    answer = SendMessageA(target, WM_USER + 1, 0, 0);
    took = GetTickCount() - start;
  });
  MSG msg;
  while (!answer) {
    PeekMessageA(&msg, 0, 0, 0, PM_REMOVE);
    Sleep(1);
  }
  sender.join();
  EXPECT_EQ(5, answer.load());
  EXPECT_LT(took.load(), 150u);
}

TEST_F(QueueOrderTest, SendsReachAWindowInAModalLoop) {
  ZkUseVirtualClock(FALSE);
  HWND target = hwnd_;
  std::atomic<LRESULT> answer{0};
  DWORD self = GetCurrentThreadId();
  std::thread sender([&] {
    Sleep(20);
    answer = SendMessageA(target, WM_USER + 4, 41, 0);
    PostThreadMessageA(self, WM_USER + 3, 0, 0);
  });
  // The modal loop runs inside a send to the window itself.
  EXPECT_EQ(1, SendMessageA(hwnd_, WM_USER + 2, 0, 0));
  sender.join();
  EXPECT_EQ(42, answer.load());
}

TEST_F(QueueOrderTest, ASendWhoseTargetIsDestroyedAnswersZero) {
  ZkUseVirtualClock(FALSE);
  HWND target = hwnd_;
  std::atomic<bool> done{false};
  std::atomic<LRESULT> answer{-1};
  std::thread sender([&] {
    answer = SendMessageA(target, WM_USER + 4, 1, 0);
    done = true;
  });
  // The owner never pumps: it destroys the window while the send waits.
  Sleep(50);
  EXPECT_FALSE(done.load());
  DestroyWindow(hwnd_);
  sender.join();
  EXPECT_EQ(0, answer.load());
}

}  // namespace
