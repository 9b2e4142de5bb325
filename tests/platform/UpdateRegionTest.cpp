// Update regions: who invalidation reaches, what showing, hiding and sizing
// invalidate, and the clip choices of GetDCEx, GetWindowDC and CS_PARENTDC.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "WindowTestSupport.h"
#include "platform/zkwindowsurface.h"

namespace {

// Invalidates, validates, shows, sizes and scrolls small windows, then compares the update region,
// the queue's paint state or the pixels on the window surface with fixed expectations. The fixture
// registers three classes that differ in style and records the windows its tests create, so that
// they can be destroyed afterwards. Most tests run the message loop right after creating a window:
// this paints it white and empties its update region, so what is found later comes from the call
// under test. Pixels are read back as 0xRRGGBB in coordinates of the top-level window.
uint32_t PixelAt(HWND top, int x, int y) {
  // If the read stores nothing, this seed remains, and it equals none of the colours the tests
  // expect.
  uint32_t value = 0xDEADBEEF;
  RECT r{x, y, x + 1, y + 1};
  zk::ReadSurfacePixels(top, r, &value, 1);
  return value;
}

// Dispatches until the queue is empty. WM_PAINT keeps coming while a window has an update region,
// so the loop ends because DefWindowProcA validates the window when it handles the message.
void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

class UpdateRegionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const struct {
      const char* name;
      UINT style;
    } classes[] = {{"URPLAIN", 0}, {"URREDRAW", CS_HREDRAW | CS_VREDRAW}, {"URPARENTDC", CS_PARENTDC}};
    for (const auto& c : classes) {
      WNDCLASSA wc = {};
      wc.style = c.style;
      wc.lpfnWndProc = DefWindowProcA;
      wc.lpszClassName = c.name;
      // The white brush is what makes erased areas read 0xFFFFFF in the pixel checks.
      wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
      RegisterClassA(&wc);
    }
  }
  void TearDown() override {
    // Some windows are gone by now, destroyed by the test or along with their parent, so each
    // handle is checked first.
    for (HWND w : windows_)
      if (IsWindow(w)) DestroyWindow(w);
    // Messages left over would otherwise reach the next test, and several tests check the queue
    // for paint messages.
    Pump();
  }
  HWND Make(const char* cls, DWORD style, int x, int y, int w, int h, HWND parent = 0) {
    HWND hwnd = CreateWindowExA(0, cls, "", style, x, y, w, h, parent, 0, 0, nullptr);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_NE(0u, hwnd);
    windows_.push_back(hwnd);
    return hwnd;
  }
  std::vector<HWND> windows_;
};

TEST_F(UpdateRegionTest, InvalidationReachesChildrenUnlessClipped) {
  struct Case {
    DWORD parentStyle;
    int call;  // 0 InvalidateRect, 1 RDW_ALLCHILDREN, 2 RDW_NOCHILDREN
    bool childInvalid;
  } cases[] = {
      {0, 0, true}, {WS_CLIPCHILDREN, 0, false}, {WS_CLIPCHILDREN, 1, true}, {0, 2, false},
  };
  for (const Case& c : cases) {
    HWND parent = Make("URPLAIN", WS_POPUP | WS_VISIBLE | c.parentStyle, 0, 0, 100, 100);
    HWND child = Make("URPLAIN", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, parent);
    Pump();
    ASSERT_FALSE(GetUpdateRect(child, nullptr, FALSE));
    // Covers the child entirely: it lies at (10,10) to (30,30) in the parent.
    RECT part{0, 0, 50, 50};
    if (c.call == 0) InvalidateRect(parent, &part, TRUE);
    if (c.call == 1) RedrawWindow(parent, &part, 0, RDW_INVALIDATE | RDW_ALLCHILDREN);
    if (c.call == 2) RedrawWindow(parent, &part, 0, RDW_INVALIDATE | RDW_NOCHILDREN);
    RECT update{};
    EXPECT_EQ(c.childInvalid, GetUpdateRect(child, &update, FALSE) != FALSE) << c.parentStyle << " " << c.call;
    // In the child's coordinates `part` is (-10,-10,40,40); cut to the 20 x 20 client area it
    // becomes the whole child.
    if (c.childInvalid) EXPECT_EQ((RECT{0, 0, 20, 20}), update);
    EXPECT_TRUE(GetUpdateRect(parent, &update, FALSE));
    // GetUpdateRect gives the bounding box, so a hole where a clipped child lies would not show
    // here.
    EXPECT_EQ(part, update);
    DestroyWindow(parent);
  }
}

TEST_F(UpdateRegionTest, ValidateTakesWhatIsNamed) {
  HWND hwnd = Make("URPLAIN", WS_POPUP | WS_VISIBLE, 0, 0, 60, 60);
  Pump();
  InvalidateRect(hwnd, nullptr, FALSE);
  RECT left{0, 0, 30, 60};
  ValidateRect(hwnd, &left);
  RECT update{};
  EXPECT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
  // Taking the left 30 columns from the 60 x 60 client area leaves the right half.
  EXPECT_EQ((RECT{30, 0, 60, 60}), update);
  HRGN top = CreateRectRgn(0, 0, 60, 20);
  ValidateRgn(hwnd, top);
  // GetUpdateRgn writes into an existing region, so an empty one is made to receive the result.
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  // Without the top 20 rows the right half is still one rectangle, (30,20) to (60,60), hence
  // SIMPLEREGION.
  EXPECT_EQ(SIMPLEREGION, GetUpdateRgn(hwnd, got, FALSE));
  HRGN want = CreateRectRgn(30, 20, 60, 60);
  EXPECT_TRUE(EqualRgn(got, want));
  ValidateRect(hwnd, nullptr);
  EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
  // The high word tells which kinds of message are waiting now, the low word which have arrived
  // since the last call.
  EXPECT_EQ(0u, HIWORD(GetQueueStatus(QS_PAINT)) & QS_PAINT);
  // Internal paint: a WM_PAINT with nothing to paint.
  RedrawWindow(hwnd, nullptr, 0, RDW_INTERNALPAINT);
  EXPECT_NE(0u, GetQueueStatus(QS_PAINT) & QS_PAINT);
  EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
  RedrawWindow(hwnd, nullptr, 0, RDW_VALIDATE | RDW_NOINTERNALPAINT);
  EXPECT_EQ(0u, GetQueueStatus(QS_PAINT) & QS_PAINT);
  // Bad handles are refused.
  EXPECT_FALSE(InvalidateRect((HWND)0x1234, nullptr, FALSE));
  EXPECT_EQ((DWORD)ERROR_INVALID_WINDOW_HANDLE, GetLastError());
  EXPECT_EQ(ERROR, GetUpdateRgn(hwnd, (HRGN)0x1234, FALSE));
  DeleteObject(top);
  DeleteObject(got);
  DeleteObject(want);
}

TEST_F(UpdateRegionTest, HiddenWindowsWaitForTheirShowing) {
  HWND hwnd = Make("URPLAIN", WS_POPUP, 0, 0, 40, 30);
  InvalidateRect(hwnd, nullptr, TRUE);
  // Invalidating a hidden window leaves no update region behind; the region found later comes from
  // showing it.
  EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
  EXPECT_EQ(0u, GetQueueStatus(QS_PAINT) & QS_PAINT);
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  RECT update{};
  EXPECT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
  EXPECT_EQ((RECT{0, 0, 40, 30}), update);
  ShowWindow(hwnd, SW_HIDE);
  // Hiding drops the region that was still unpainted, and the pending WM_PAINT with it.
  EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
  EXPECT_EQ(0u, GetQueueStatus(QS_PAINT) & QS_PAINT);
}

TEST_F(UpdateRegionTest, SizingInvalidatesByClassStyle) {
  struct Case {
    const char* cls;
    int shape;
  } cases[] = {{"URREDRAW", SIMPLEREGION}, {"URPLAIN", COMPLEXREGION}};
  for (const Case& c : cases) {
    HWND hwnd = Make(c.cls, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    Pump();
    // Grows the window from 50 x 50 to 80 x 60. With CS_HREDRAW and CS_VREDRAW the whole client
    // area becomes invalid, otherwise just the newly uncovered part.
    SetWindowPos(hwnd, 0, 0, 0, 80, 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    HRGN got = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(c.shape, GetUpdateRgn(hwnd, got, FALSE)) << c.cls;
    HRGN want = CreateRectRgn(0, 0, 80, 60);
    if (c.shape == COMPLEXREGION) {
      HRGN old = CreateRectRgn(0, 0, 50, 50);
      // The new area minus the old one is an L: 30 columns on the right and 10 rows below. It
      // takes more than one rectangle, hence COMPLEXREGION.
      CombineRgn(want, want, old, RGN_DIFF);
      DeleteObject(old);
    }
    EXPECT_TRUE(EqualRgn(got, want)) << c.cls;
    DeleteObject(got);
    DeleteObject(want);
    DestroyWindow(hwnd);
  }
}

TEST_F(UpdateRegionTest, DcClipChoices) {
  HWND hwnd = Make("URPLAIN", WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 40, 40);
  Pump();
  // Larger than the window on each side, so the clipping alone decides which pixels a fill
  // reaches.
  RECT all{-5, -5, 45, 45};
  HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
  HRGN corner = CreateRectRgn(0, 0, 10, 10);
  HDC dc = GetDCEx(hwnd, corner, DCX_INTERSECTRGN);
  FillRect(dc, &all, black);
  ReleaseDC(hwnd, dc);
  EXPECT_EQ(0u, PixelAt(hwnd, 5, 5));        // client (4,4)
  EXPECT_EQ(0xFFFFFFu, PixelAt(hwnd, 15, 15));
  dc = GetDCEx(hwnd, corner, DCX_EXCLUDERGN);
  HBRUSH gray = (HBRUSH)GetStockObject(GRAY_BRUSH);
  FillRect(dc, &all, gray);
  ReleaseDC(hwnd, dc);
  // Still black from the first fill: the excluded corner kept the gray out.
  EXPECT_EQ(0u, PixelAt(hwnd, 5, 5));
  EXPECT_EQ(0x808080u, PixelAt(hwnd, 15, 15));
  EXPECT_EQ(0x000000u, PixelAt(hwnd, 0, 0));  // the border: not the client's
  // The window DC starts at the window corner and reaches the frame.
  dc = GetWindowDC(hwnd);
  SetPixel(dc, 0, 0, RGB(255, 0, 0));
  ReleaseDC(hwnd, dc);
  // RGB() puts red in the low byte, while the surface reads back as 0xRRGGBB, so pure red appears
  // as 0xFF0000.
  EXPECT_EQ(0xFF0000u, PixelAt(hwnd, 0, 0));
  EXPECT_EQ(0u, WindowFromDC(dc));  // the DC went back
  DeleteObject(corner);

  // CS_PARENTDC: the child's DC reaches all of the parent's client area,
  // unless the parent clips its children: then the child draws on itself
  // only, as any other child.
  struct Case {
    const char* cls;
    DWORD parentStyle;
    uint32_t outside;
  } cases[] = {{"URPARENTDC", 0, 0x000000},
               {"URPLAIN", 0, 0xFFFFFF},
               {"URPARENTDC", WS_CLIPCHILDREN, 0xFFFFFF}};
  for (const Case& c : cases) {
    HWND parent = Make("URPLAIN", WS_POPUP | WS_VISIBLE | c.parentStyle, 100, 0, 100, 100);
    HWND child = Make(c.cls, WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, parent);
    Pump();
    dc = GetDC(child);
    EXPECT_EQ(child, WindowFromDC(dc));
    // In the child's coordinates; with the child at (10,10) this is (0,0) to (100,100) in the
    // parent, its whole client area.
    RECT wide{-10, -10, 90, 90};
    FillRect(dc, &wide, black);
    ReleaseDC(child, dc);
    // (5,5) lies outside the child, so it turns black just in the case where the DC reaches the
    // parent's area.
    EXPECT_EQ(c.outside, PixelAt(parent, 5, 5)) << c.cls << " " << c.parentStyle;
    EXPECT_EQ(0u, PixelAt(parent, 15, 15)) << c.cls << " " << c.parentStyle;
    DestroyWindow(parent);
  }
}


TEST_F(UpdateRegionTest, GetUpdateRectCanEraseFirst) {
  HWND hwnd = Make("URPLAIN", WS_POPUP | WS_VISIBLE, 0, 0, 30, 30);
  Pump();
  HDC dc = GetDC(hwnd);
  RECT all{0, 0, 30, 30};
  // Black makes a later erase to white visible.
  FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  ReleaseDC(hwnd, dc);
  RECT part{0, 0, 10, 10};
  InvalidateRect(hwnd, &part, TRUE);
  RECT update{};
  EXPECT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
  EXPECT_EQ(0u, PixelAt(hwnd, 5, 5));  // not erased yet
  EXPECT_TRUE(GetUpdateRect(hwnd, &update, TRUE));
  EXPECT_EQ(part, update);
  EXPECT_EQ(0xFFFFFFu, PixelAt(hwnd, 5, 5));  // erased with the class brush, only there
  EXPECT_EQ(0u, PixelAt(hwnd, 15, 15));
  EXPECT_TRUE(GetUpdateRect(hwnd, nullptr, FALSE));  // still to be painted
}

TEST_F(UpdateRegionTest, ScrollingChildrenMovesThem) {
  HWND parent = Make("URPLAIN", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND child = Make("URPLAIN", WS_CHILD | WS_VISIBLE, 10, 20, 30, 30, parent);
  Pump();
  // The child moves with the scroll: (10,20) plus (5,-15) gives (15,5), and its 30 x 30 size is
  // kept.
  ScrollWindowEx(parent, 5, -15, nullptr, nullptr, 0, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE);
  RECT r;
  GetWindowRect(child, &r);
  EXPECT_EQ((RECT{15, 5, 45, 35}), r);
  // A rectangle that misses the child leaves it in place.
  RECT away{60, 60, 100, 100};
  ScrollWindowEx(parent, 0, 10, &away, nullptr, 0, nullptr, SW_SCROLLCHILDREN);
  GetWindowRect(child, &r);
  EXPECT_EQ((RECT{15, 5, 45, 35}), r);
}

TEST_F(UpdateRegionTest, DisableNoScrollKeepsTheBar) {
  HWND hwnd = Make("URPLAIN", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 60, 60);
  Pump();
  // A page of 20 covers the whole range 0 to 9, which would normally hide the bar;
  // SIF_DISABLENOSCROLL keeps it visible but disabled.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 9, 20, 0, 0};
  EXPECT_EQ(0, SetScrollInfo(hwnd, SB_VERT, &si, TRUE));
  EXPECT_TRUE(GetWindowLongA(hwnd, GWL_STYLE) & WS_VSCROLL);
  SCROLLINFO got{sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 0, 0, 0};
  GetScrollInfo(hwnd, SB_VERT, &got);
  // The range 0 to 9 has 9 - 0 + 1 = 10 positions, so the page of 20 is cut to 10.
  EXPECT_EQ(10u, got.nPage);  // clamped to the range's size
  // The disabled bar's arrows are grey and it has no thumb.
  EXPECT_EQ(0x808080u, PixelAt(hwnd, 51, 7));
  EXPECT_EQ(0xC0C0C0u, PixelAt(hwnd, 45, 17));
  EXPECT_TRUE(EnableScrollBar(hwnd, SB_VERT, ESB_DISABLE_BOTH));
  EXPECT_FALSE(SetScrollInfo((HWND)0x1234, SB_VERT, &si, FALSE));
  // A cbSize of 0 matches no known layout of the structure, so the call must refuse it.
  SCROLLINFO bad{0, SIF_ALL, 0, 0, 0, 0, 0};
  EXPECT_FALSE(GetScrollInfo(hwnd, SB_VERT, &bad));
  EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
}

}  // namespace
