// A window's scroll bar held with the mouse: arrows and the track repeat on
// the virtual clock while held, the thumb is dragged (SB_THUMBTRACK) and
// dropped (SB_THUMBPOSITION).
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/testhooks.h"

namespace {

std::mutex gLock;
std::vector<WPARAM> gCodes;
std::vector<int> gTrackPos;  // SIF_TRACKPOS as each SB_THUMBTRACK arrived

std::vector<WPARAM> Codes() {
  std::lock_guard<std::mutex> hold(gLock);
  return gCodes;
}

// Records every WM_VSCROLL and scrolls by pages as an application does.
LRESULT CALLBACK ScrollingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_VSCROLL) {
    std::lock_guard<std::mutex> hold(gLock);
    gCodes.push_back(wParam);
    if (LOWORD(wParam) == SB_PAGEDOWN) SetScrollPos(hwnd, SB_VERT, GetScrollPos(hwnd, SB_VERT) + 10, TRUE);
    if (LOWORD(wParam) == SB_THUMBTRACK) {
      SCROLLINFO si = {sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      GetScrollInfo(hwnd, SB_VERT, &si);
      gTrackPos.push_back(si.nTrackPos);
    }
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A popup at (200,200), 100 x 100, with a vertical bar of range 0-99 and
// page 10: the bar is x 284-300, arrows y 200-216 and 284-300, the track
// 216-284 with a thumb of 8 pixels (at 216 for position 0).
HWND MakeScrolled() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = ScrollingProc;
  wc.lpszClassName = "SBTRACK";
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowExA(0, "SBTRACK", "", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 200, 200, 100, 100, 0, 0, 0,
                              nullptr);
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  return hwnd;
}

// The window lives on a thread of its own, so that the test can hold the
// button and move the virtual clock while that thread tracks the bar.
class HeldScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZkResetInput();
    ZkUseVirtualClock(TRUE);
    {
      std::lock_guard<std::mutex> hold(gLock);
      gCodes.clear();
      gTrackPos.clear();
    }
    owner_ = std::thread([this] {
      HWND hwnd = MakeScrolled();
      threadID_ = GetCurrentThreadId();
      window_ = hwnd;
      MSG msg;
      while (GetMessageA(&msg, 0, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      DestroyWindow(hwnd);
    });
    while (!window_) Sleep(1);
  }
  void TearDown() override {
    PostThreadMessageA(threadID_, WM_QUIT, 0, 0);
    owner_.join();
    ZkUseVirtualClock(FALSE);
    ZkResetInput();
  }
  // Waits until the owner's thread has taken everything due: a message it
  // is sent runs before the queue's timers, so the second send returns
  // only after what the first one overtook.
  void Settle() {
    SendMessageA(window_, WM_NULL, 0, 0);
    SendMessageA(window_, WM_NULL, 0, 0);
  }
  void WaitForCodes(size_t n) {
    for (int i = 0; i < 2000 && Codes().size() < n; ++i) Sleep(1);
  }
  std::thread owner_;
  std::atomic<HWND> window_{0};
  std::atomic<DWORD> threadID_{0};
};

TEST_F(HeldScrollTest, AHeldArrowRepeatsWhileTheCursorStaysOnIt) {
  ZkInjectMouseMove(292, 295);
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  WaitForCodes(1);
  struct Step {
    DWORD Jump;
    size_t Count;  // SB_LINEDOWN messages so far
  } steps[] = {{199, 1}, {1, 2}, {49, 2}, {1, 3}, {50, 4}, {500, 5}};
  for (const Step& step : steps) {
    ZkJumpClock(step.Jump);
    Settle();
    EXPECT_EQ(step.Count, Codes().size()) << step.Jump;
  }
  // Off the arrow it stops; back on it goes on.
  ZkInjectMouseMove(292, 250);
  Settle();
  ZkJumpClock(50);
  Settle();
  EXPECT_EQ(5u, Codes().size());
  ZkInjectMouseMove(292, 295);
  Settle();
  ZkJumpClock(50);
  Settle();
  EXPECT_EQ(6u, Codes().size());
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  WaitForCodes(7);
  std::vector<WPARAM> expected(6, SB_LINEDOWN);
  expected.push_back(SB_ENDSCROLL);
  EXPECT_EQ(expected, Codes());
}

TEST_F(HeldScrollTest, AHeldTrackPagesUntilTheThumbReachesTheCursor) {
  // The cursor 44 pixels into the track. Each page moves the thumb down by
  // 10 * 60 / 90 pixels; from position 60 on (thumb at 40-48) it is under
  // the cursor: the press and five repeats.
  ZkInjectMouseMove(292, 260);
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  WaitForCodes(1);
  ZkJumpClock(200);
  Settle();
  for (int i = 0; i < 8; ++i) {
    ZkJumpClock(50);
    Settle();
  }
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  WaitForCodes(7);
  std::vector<WPARAM> expected(6, SB_PAGEDOWN);
  expected.push_back(SB_ENDSCROLL);
  EXPECT_EQ(expected, Codes());
  EXPECT_EQ(60, GetScrollPos(window_, SB_VERT));
}

TEST_F(HeldScrollTest, TheThumbIsDraggedAndDropped) {
  // Taken 4 pixels below its top; moved so that its top stands 34 of the
  // 60 pixels it can travel down (position 34 * 90 / 60 = 51), past the
  // bar's end (90) and above its start (0), then let go there. Moves that
  // change nothing send nothing.
  ZkInjectMouseMove(292, 220);
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  for (POINT to : {POINT{292, 254}, POINT{280, 254}, POINT{250, 400}, POINT{292, 100}}) {
    Settle();
    ZkInjectMouseMove(to.x, to.y);
  }
  Settle();
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  WaitForCodes(5);
  EXPECT_EQ((std::vector<WPARAM>{MAKEWPARAM(SB_THUMBTRACK, 51), MAKEWPARAM(SB_THUMBTRACK, 90),
                                 MAKEWPARAM(SB_THUMBTRACK, 0), MAKEWPARAM(SB_THUMBPOSITION, 0), SB_ENDSCROLL}),
            Codes());
  std::lock_guard<std::mutex> hold(gLock);
  EXPECT_EQ((std::vector<int>{51, 90, 0}), gTrackPos);
}

TEST_F(HeldScrollTest, TheThumbDroppedWhereItWasDraggedTo) {
  ZkInjectMouseMove(292, 220);
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  Settle();
  ZkInjectMouseMove(292, 254);
  Settle();
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  WaitForCodes(3);
  EXPECT_EQ((std::vector<WPARAM>{MAKEWPARAM(SB_THUMBTRACK, 51), MAKEWPARAM(SB_THUMBPOSITION, 51), SB_ENDSCROLL}),
            Codes());
  EXPECT_EQ(0, GetScrollPos(window_, SB_VERT)) << "the application sets the position, not the drag";
}

}  // namespace
