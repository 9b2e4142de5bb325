// The caret on its window's pixels: inverted on and off with its blink on
// the virtual clock, removed before painting and while its window is not
// active, solid, grey and bitmap forms.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/testhooks.h"
#include "platform/wingdi.h"
#include "platform/zkwindowsurface.h"

namespace {

const uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000;

uint32_t PixelAt(HWND top, int x, int y) {
  uint32_t value = 0xDEADBEEF;
  RECT r{x, y, x + 1, y + 1};
  zk::ReadSurfacePixels(top, r, &value, 1);
  return value;
}

// Paints its client red (a popup without a frame: client = window).
LRESULT CALLBACK RedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // What the window paints over must be its own pixels: no caret.
    SetPropA(hwnd, "underCaret", (HANDLE)(uintptr_t)(PixelAt(hwnd, 20, 30) + 1));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &ps.rcPaint, red);
    DeleteObject(red);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class CaretTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "CARETWHITE";
    RegisterClassA(&wc);
    wc.lpfnWndProc = RedProc;
    wc.lpszClassName = "CARETRED";
    RegisterClassA(&wc);
  }
  void SetUp() override {
    ZkUseVirtualClock(TRUE);
    hwnd_ = CreateWindowExA(0, "CARETWHITE", "caret", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 0, nullptr);
    ASSERT_NE(0u, hwnd_);
    ZkPumpMessages();
    ASSERT_EQ(kWhite, PixelAt(hwnd_, 20, 30));
  }
  void TearDown() override {
    DestroyCaret();
    DestroyWindow(hwnd_);
    ZkPumpMessages();
    ZkUseVirtualClock(FALSE);
  }
  // The pixels at the caret's corners and just outside them.
  std::vector<uint32_t> Around(HWND hwnd, int x, int y, int width, int height) {
    return {PixelAt(hwnd, x, y), PixelAt(hwnd, x + width - 1, y + height - 1), PixelAt(hwnd, x + width, y),
            PixelAt(hwnd, x, y + height)};
  }
  HWND hwnd_ = 0;
};

TEST_F(CaretTest, TheCaretInvertsItsRectangleAndBlinksWithTheClock) {
  const std::vector<uint32_t> on = {kBlack, kBlack, kWhite, kWhite}, off = {kWhite, kWhite, kWhite, kWhite};
  ASSERT_TRUE(CreateCaret(hwnd_, 0, 2, 10));
  ASSERT_TRUE(SetCaretPos(20, 30));
  EXPECT_EQ(off, Around(hwnd_, 20, 30, 2, 10)) << "a new caret is hidden";
  ShowCaret(hwnd_);
  EXPECT_EQ(on, Around(hwnd_, 20, 30, 2, 10));
  struct Step {
    DWORD Advance;
    bool On;
  } steps[] = {{529, true}, {1, false}, {529, false}, {1, true}, {1060, true}, {530, false}};
  for (const Step& step : steps) {
    ZkAdvanceClock(step.Advance);
    EXPECT_EQ(step.On ? on : off, Around(hwnd_, 20, 30, 2, 10)) << step.Advance;
  }
  // Off in its blink: showing it again after hiding starts a shown half.
  HideCaret(hwnd_);
  EXPECT_EQ(off, Around(hwnd_, 20, 30, 2, 10));
  ShowCaret(hwnd_);
  EXPECT_EQ(on, Around(hwnd_, 20, 30, 2, 10));
  // A move takes the ink along; destroying it leaves the window's pixels.
  SetCaretPos(50, 60);
  EXPECT_EQ(off, Around(hwnd_, 20, 30, 2, 10));
  EXPECT_EQ(on, Around(hwnd_, 50, 60, 2, 10));
  DestroyCaret();
  EXPECT_EQ(off, Around(hwnd_, 50, 60, 2, 10));
}

TEST_F(CaretTest, PaintingHappensWithTheCaretOff) {
  HWND red = CreateWindowExA(0, "CARETRED", "red", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 0, nullptr);
  ZkPumpMessages();
  ASSERT_TRUE(CreateCaret(red, 0, 2, 10));
  SetCaretPos(20, 30);
  ShowCaret(red);
  EXPECT_EQ(kRed ^ kWhite, PixelAt(red, 20, 30));
  InvalidateRect(red, nullptr, FALSE);  // no erase: the old pixels stay under the paint
  UpdateWindow(red);
  EXPECT_EQ(kRed + 1, (uint32_t)(uintptr_t)GetPropA(red, "underCaret"));
  // Shown again over the new pixels when painting ends.
  EXPECT_EQ(kRed ^ kWhite, PixelAt(red, 20, 30));
  EXPECT_EQ(kRed, PixelAt(red, 22, 30));
  // Scrolling moves the window's pixels, not the caret's ink.
  ScrollWindowEx(red, 10, 0, nullptr, nullptr, 0, nullptr, 0);
  EXPECT_EQ(kRed ^ kWhite, PixelAt(red, 20, 30));
  EXPECT_EQ(kRed, PixelAt(red, 30, 30));
  DestroyCaret();
  RemovePropA(red, "underCaret");
  DestroyWindow(red);
}

TEST_F(CaretTest, GreyAndBitmapCaretsAndActivation) {
  // The grey caret inverts with 50% grey, whatever the window holds.
  ASSERT_TRUE(CreateCaret(hwnd_, (HBITMAP)1, 3, 5));
  SetCaretPos(10, 10);
  ShowCaret(hwnd_);
  EXPECT_EQ((std::vector<uint32_t>{0x7F7F7F, 0x7F7F7F, kWhite, kWhite}), Around(hwnd_, 10, 10, 3, 5));
  // Only the active window shows its caret.
  HWND other = CreateWindowExA(0, "CARETWHITE", "other", WS_POPUP | WS_VISIBLE, 300, 0, 50, 50, 0, 0, 0, nullptr);
  ZkPumpMessages();
  ASSERT_EQ(other, GetActiveWindow());
  EXPECT_EQ(kWhite, PixelAt(hwnd_, 10, 10));
  SetActiveWindow(hwnd_);
  EXPECT_EQ(0x7F7F7Fu, PixelAt(hwnd_, 10, 10));
  DestroyWindow(other);
  // A bitmap caret takes the bitmap's size and inverts with its pixels.
  const uint32_t green[4 * 3] = {0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00,
                                 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00};
  HBITMAP bitmap = CreateBitmap(4, 3, 1, 32, green);
  ASSERT_NE(0u, bitmap);
  ASSERT_TRUE(CreateCaret(hwnd_, bitmap, 1, 1));
  EXPECT_EQ(kWhite, PixelAt(hwnd_, 10, 10)) << "the old caret went";
  SetCaretPos(40, 40);
  ShowCaret(hwnd_);
  EXPECT_EQ((std::vector<uint32_t>{0xFF00FF, 0xFF00FF, kWhite, kWhite}), Around(hwnd_, 40, 40, 4, 3));
  DestroyCaret();
  EXPECT_EQ(kWhite, PixelAt(hwnd_, 40, 40));
  DeleteObject(bitmap);
}

TEST(CaretBlink, AWaitingThreadWakesToBlinkItsCaret) {
  // The real clock: a thread waiting in GetMessage with nothing to do still
  // turns its caret on and off.
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = "CARETBLINK";
  RegisterClassA(&wc);
  std::atomic<HWND> window{0};
  std::atomic<bool> ready{false};
  std::atomic<DWORD> threadID{0};
  std::thread owner([&] {
    HWND hwnd = CreateWindowExA(0, "CARETBLINK", "blink", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, nullptr);
    CreateCaret(hwnd, 0, 2, 10);
    ShowCaret(hwnd);
    threadID = GetCurrentThreadId();
    window = hwnd;
    ready = true;
    MSG msg;
    while (GetMessageA(&msg, 0, 0, 0) > 0) DispatchMessageA(&msg);
    DestroyCaret();
    DestroyWindow(hwnd);
  });
  while (!ready) Sleep(1);
  if (!window) {
    PostThreadMessageA(threadID, WM_QUIT, 0, 0);
    owner.join();
    FAIL() << "no window";
  }
  UINT blink = GetCaretBlinkTime();
  SetCaretBlinkTime(40);
  std::vector<uint32_t> seen;
  for (int i = 0; i < 200 && seen.size() < 3; ++i) {
    uint32_t pixel = PixelAt(window, 0, 0);
    if (seen.empty() || seen.back() != pixel) seen.push_back(pixel);
    Sleep(5);
  }
  SetCaretBlinkTime(blink);
  PostThreadMessageA(threadID, WM_QUIT, 0, 0);
  owner.join();
  ASSERT_EQ(3u, seen.size());
  EXPECT_EQ(seen[0], seen[2]);
  EXPECT_NE(seen[0], seen[1]);
}

}  // namespace
