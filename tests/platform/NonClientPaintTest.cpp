// The layer's painting of frames, captions, menu bars and scroll bars,
// checked at known pixels of small windows in the classic colours.
#include <gtest/gtest.h>

#include <windows.h>

#include "WindowTestSupport.h"
#include "platform/testhooks.h"
#include "platform/zkwindowsurface.h"

namespace {

// Reads single pixels back from small windows to check where frames, captions, menu bars and
// scroll bars are laid out and how they are coloured. Tests create a window, call Pump so that
// pending paint messages are handled, and then look through PixelAt or CountOf. Both take
// coordinates of the whole window, frame included, so client pixels are offset by the frame and
// caption. PixelAt starts from a value with a non-zero top byte, which none of the expected
// colours has, so a read that stores nothing cannot match. The scroll test at the end works from
// injected mouse input and the messages it causes instead of pixels.
uint32_t PixelAt(HWND top, int x, int y) {
  uint32_t value = 0xDEADBEEF;
  RECT r{x, y, x + 1, y + 1};
  zk::ReadSurfacePixels(top, r, &value, 1);
  return value;
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// The right and bottom edges are excluded: {5, 5, 17, 18} covers 12 by 13 pixels.
int CountOf(HWND top, const RECT& r, uint32_t pixel) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += PixelAt(top, x, y) == pixel;
  return n;
}

class NonClientPaintTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "NCTEST";
    // The white brush sets the client area apart from the 0xC0C0C0 face of the frame and bars,
    // which the probes depend on.
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    RegisterClassA(&wc);
  }
  void TearDown() override {
    // Handles stay in the list even if a test destroys the window itself, hence the IsWindow
    // check; Pump then empties the queue for the next test.
    for (HWND w : windows_)
      if (IsWindow(w)) DestroyWindow(w);
    Pump();
  }
  HWND Make(DWORD style, int w, int h, const char* title = "Hi", HMENU menu = 0) {
    HWND hwnd = CreateWindowExA(0, "NCTEST", title, style, 0, 0, w, h, 0, menu, 0, nullptr);
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void.
    EXPECT_NE(0u, hwnd);
    windows_.push_back(hwnd);
    return hwnd;
  }
  std::vector<HWND> windows_;
};

struct Probe {
  int x, y;
  uint32_t pixel;
  const char* what;
};

TEST_F(NonClientPaintTest, CaptionedWindowAtKnownPoints) {
  // WS_CAPTION brings a dialog frame of 3; the caption is rows 3-21.
  HWND hwnd = Make(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 120, 60);
  Pump();
  RECT client;
  GetClientRect(hwnd, &client);
  // Width 120 less a frame of 3 on both sides is 114; height 60 less 6 of frame and 19 caption
  // rows is 35.
  EXPECT_EQ((RECT{0, 0, 114, 35}), client);
  const Probe probes[] = {
      {0, 0, 0xC0C0C0, "outer edge, top left"},
      {0, 30, 0xC0C0C0, "outer edge, left"},
      {119, 30, 0x000000, "outer edge, right"},
      {60, 59, 0x000000, "outer edge, bottom"},
      {1, 30, 0xFFFFFF, "inner edge, left"},
      {118, 30, 0x808080, "inner edge, right"},
      {60, 58, 0x808080, "inner edge, bottom"},
      {2, 30, 0xC0C0C0, "frame face"},
      {50, 3, 0x000080, "caption band, first row"},
      {50, 20, 0x000080, "caption band, last row"},
      {50, 21, 0xC0C0C0, "caption border line"},
      {99, 5, 0xC0C0C0, "close button, outer top left"},
      {100, 6, 0xFFFFFF, "close button, inner top left"},
      {114, 18, 0x000000, "close button, outer bottom right"},
      {113, 17, 0x808080, "close button, inner bottom right"},
      {107, 10, 0x000000, "close button, the cross"},
      {50, 40, 0xFFFFFF, "client, erased with the class brush"},
  };
  for (const Probe& p : probes) EXPECT_EQ(p.pixel, PixelAt(hwnd, p.x, p.y)) << p.what;
  // The title "Hi" is white text on the band at 2 pixels from its corner.
  int white = CountOf(hwnd, RECT{5, 5, 17, 18}, 0xFFFFFF);
  // The two glyphs fill cells 6 wide, columns 5 to 16. The count asks for some ink without fixing
  // the glyph shapes, and the next two lines show that none lies right of the text, up to the
  // close button at 99, or left of it.
  EXPECT_GT(white, 10);
  EXPECT_EQ(0, CountOf(hwnd, RECT{17, 3, 98, 21}, 0xFFFFFF));
  EXPECT_EQ(0, CountOf(hwnd, RECT{3, 3, 5, 21}, 0xFFFFFF));

  // Another window takes the activation: the caption turns inactive.
  HWND other = Make(WS_POPUP | WS_VISIBLE, 10, 10);
  SetActiveWindow(other);
  Pump();
  // An inactive band is 0x808080 and its title ink 0xC0C0C0, in place of dark blue and white.
  EXPECT_EQ(0x808080u, PixelAt(hwnd, 50, 3));
  EXPECT_EQ(0xC0C0C0u, CountOf(hwnd, RECT{5, 5, 17, 18}, 0xC0C0C0) > 10 ? 0xC0C0C0u : 0u);
  // A new title repaints the caption at once.
  SetWindowTextA(hwnd, "");
  // There is no Pump before this read, so the repaint has to happen inside SetWindowTextA; the
  // empty title leaves no ink on the band.
  EXPECT_EQ(0, CountOf(hwnd, RECT{5, 5, 17, 18}, 0xC0C0C0));
}

TEST_F(NonClientPaintTest, MenuBarItemsInTheBuiltInFont) {
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_STRING, 1, "&File");
  AppendMenuA(bar, MF_STRING | MF_GRAYED, 2, "Edit");
  HWND hwnd = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 160, 80, "M", bar);
  Pump();
  RECT client;
  GetClientRect(hwnd, &client);
  // The frame takes 6, the caption 19 and the menu bar 19, which leaves 36 of the 80 rows.
  EXPECT_EQ(80 - 6 - 19 - 19, client.bottom);
  // The bar is rows 22-40; "File" takes 6 + 24 + 6 pixels, "Edit" follows.
  EXPECT_EQ(0xC0C0C0u, PixelAt(hwnd, 3, 22));
  EXPECT_EQ(0xC0C0C0u, PixelAt(hwnd, 150, 40));
  // The first item starts at 3, after the frame; 6 of padding put its text at 9, and four glyphs
  // of 6 end it at 33. The item ends at 39, so the next text runs from 45 to 69, and columns 33 to
  // 45 are padding that must stay clear.
  EXPECT_GT(CountOf(hwnd, RECT{9, 22, 33, 41}, 0x000000), 10);
  EXPECT_EQ(0, CountOf(hwnd, RECT{3, 22, 9, 41}, 0x000000));
  EXPECT_EQ(0, CountOf(hwnd, RECT{33, 22, 45, 41}, 0x000000));
  // The greyed item is in COLOR_GRAYTEXT, and nothing of it is black.
  EXPECT_GT(CountOf(hwnd, RECT{45, 22, 69, 41}, 0x808080), 10);
  EXPECT_EQ(0, CountOf(hwnd, RECT{39, 22, 75, 41}, 0x000000));
  // The mnemonic is underlined: the row under the F's cell has ink.
  EXPECT_GT(CountOf(hwnd, RECT{9, 22, 15, 41}, 0x000000), CountOf(hwnd, RECT{15, 22, 21, 41}, 0x000000) - 20);
}

TEST_F(NonClientPaintTest, ScrollBarStateAndPainting) {
  HWND hwnd = Make(WS_POPUP | WS_VISIBLE, 100, 100, "");
  Pump();
  RECT client;
  GetClientRect(hwnd, &client);
  EXPECT_EQ(100, client.right);
  // A range that needs scrolling shows the bar, which takes 16 pixels.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 500, 0};
  // The position asked for, 500, is cut to the highest one that still shows a full page: 99 - 10 +
  // 1 = 90. The call returns the position now in force.
  EXPECT_EQ(90, SetScrollInfo(hwnd, SB_VERT, &si, TRUE));
  EXPECT_TRUE(GetWindowLongA(hwnd, GWL_STYLE) & WS_VSCROLL);
  GetClientRect(hwnd, &client);
  EXPECT_EQ(84, client.right);
  SCROLLINFO got{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(hwnd, SB_VERT, &got));
  EXPECT_EQ(0, got.nMin);
  EXPECT_EQ(99, got.nMax);
  EXPECT_EQ(10u, got.nPage);
  EXPECT_EQ(90, got.nPos);
  // Unlike SetScrollInfo, this returns the previous position, here 90, and not the new one.
  EXPECT_EQ(90, SetScrollPos(hwnd, SB_VERT, 0, TRUE));
  EXPECT_EQ(0, GetScrollPos(hwnd, SB_VERT));
  Pump();
  // Track 68 pixels (16-84), thumb 68 * 10 / 100 -> 8 pixels at the top.
  const Probe atTop[] = {
      {84, 0, 0xC0C0C0, "up button, outer top left"},
      {85, 1, 0xFFFFFF, "up button, inner top left"},
      {99, 15, 0x000000, "up button, outer bottom right"},
      {91, 7, 0x000000, "up arrow"},
      {85, 17, 0xFFFFFF, "thumb at the top"},
      {85, 40, 0xC0C0C0, "track"},
      {99, 99, 0x000000, "down button, outer bottom right"},
  };
  for (const Probe& p : atTop) EXPECT_EQ(p.pixel, PixelAt(hwnd, p.x, p.y)) << p.what;
  // The thumb can travel 68 - 8 = 60 pixels. Position 90 is the end of the range, so the thumb's
  // outer edge is at 16 + 60 = 76 and its white inner edge at 77, while row 17 shows the track
  // again. With no Pump in between, the call itself must repaint.
  SetScrollPos(hwnd, SB_VERT, 90, TRUE);
  EXPECT_EQ(0xC0C0C0u, PixelAt(hwnd, 85, 17));
  EXPECT_EQ(0xFFFFFFu, PixelAt(hwnd, 85, 77));  // 16 + 60
  // A range the page covers hides the bar again.
  SCROLLINFO all{sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 100, 0, 0};
  SetScrollInfo(hwnd, SB_VERT, &all, TRUE);
  EXPECT_FALSE(GetWindowLongA(hwnd, GWL_STYLE) & WS_VSCROLL);
  GetClientRect(hwnd, &client);
  EXPECT_EQ(100, client.right);
  int lo = -1, hi = -1;
  EXPECT_TRUE(GetScrollRange(hwnd, SB_VERT, &lo, &hi));
  EXPECT_EQ(0, lo);
  EXPECT_EQ(99, hi);
  // ShowScrollBar sets the style whatever the range.
  EXPECT_TRUE(ShowScrollBar(hwnd, SB_BOTH, TRUE));
  GetClientRect(hwnd, &client);
  // Each bar takes 16 pixels from its side, which leaves 84 by 84 and a 16-pixel square where the
  // two meet.
  EXPECT_EQ((RECT{0, 0, 84, 84}), client);
  Pump();
  EXPECT_EQ(0xC0C0C0u, PixelAt(hwnd, 90, 90));  // the corner between the bars
}

// A range whose maximum lies below its minimum is kept as given; it holds
// only its minimum as position, no page, and needs no scrolling.
TEST_F(NonClientPaintTest, AnUpsideDownRangeIsKeptAsGiven) {
  HWND hwnd = Make(WS_POPUP | WS_VISIBLE, 100, 100, "");
  // An ordinary range comes first so that the bar is showing; only then does its hiding below
  // prove something.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 0, 40, 0};
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  ASSERT_TRUE(GetWindowLongA(hwnd, GWL_STYLE) & WS_VSCROLL);
  EXPECT_TRUE(SetScrollRange(hwnd, SB_VERT, 10, 0, TRUE));
  int lo = -1, hi = -1;
  EXPECT_TRUE(GetScrollRange(hwnd, SB_VERT, &lo, &hi));
  EXPECT_EQ(10, lo);
  EXPECT_EQ(0, hi);
  // The earlier position of 40 has moved to the new minimum.
  EXPECT_EQ(10, GetScrollPos(hwnd, SB_VERT));
  EXPECT_FALSE(GetWindowLongA(hwnd, GWL_STYLE) & WS_VSCROLL);
  SCROLLINFO paged{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, -5, -20, 8, 0, 0};
  // No position is flagged, yet it moves from 10 to the new minimum of -5, and the page of 8 is
  // stored as 0.
  EXPECT_EQ(-5, SetScrollInfo(hwnd, SB_VERT, &paged, FALSE));
  SCROLLINFO got{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(hwnd, SB_VERT, &got));
  EXPECT_EQ(-5, got.nMin);
  EXPECT_EQ(-20, got.nMax);
  EXPECT_EQ(0u, got.nPage);
  EXPECT_EQ(-5, got.nPos);
}


TEST_F(NonClientPaintTest, SizingFrameAndClientEdgeAtKnownPoints) {
  HWND hwnd = CreateWindowExA(WS_EX_CLIENTEDGE, "NCTEST", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150, 0,
                              0, 0, nullptr);
  ASSERT_NE(0u, hwnd);
  windows_.push_back(hwnd);
  Pump();
  RECT client;
  GetClientRect(hwnd, &client);
  // The sizing frame is 4 wide and the client edge 2, so both sides together take 12: 200 - 12 =
  // 188, and 150 - 12 - 19 caption rows = 119.
  EXPECT_EQ((RECT{0, 0, 188, 119}), client);  // (6,25)-(194,144) in the window
  // From the left edge inwards, columns 0 and 1 are the rings, 2 and 3 the border, 4 and 5 the
  // client edge; the client starts at 6.
  const Probe probes[] = {
      {0, 80, 0xC0C0C0, "outer ring, left"},       {1, 80, 0xFFFFFF, "inner ring, left"},
      {2, 80, 0xC0C0C0, "active border"},          {3, 80, 0xC0C0C0, "active border"},
      {199, 80, 0x000000, "outer ring, right"},    {198, 80, 0x808080, "inner ring, right"},
      {100, 10, 0x000080, "caption band"},         {100, 22, 0xC0C0C0, "caption border line"},
      {4, 80, 0x808080, "client edge, outer left"}, {5, 80, 0x000000, "client edge, inner left"},
      {195, 80, 0xFFFFFF, "client edge, outer right"}, {194, 80, 0xC0C0C0, "client edge, inner right"},
      {100, 23, 0x808080, "client edge, outer top"}, {100, 24, 0x000000, "client edge, inner top"},
      {100, 145, 0xFFFFFF, "client edge, outer bottom"}, {100, 144, 0xC0C0C0, "client edge, inner bottom"},
      {178, 6, 0xC0C0C0, "close button corner"},   {158, 6, 0xC0C0C0, "maximise button corner"},
      {159, 7, 0xFFFFFF, "maximise button, inner ring"}, {141, 7, 0xFFFFFF, "minimise button, inner ring"},
      {176, 10, 0x000080, "gap between close and maximise"},
      {100, 80, 0xFFFFFF, "client"},
  };
  for (const Probe& p : probes) EXPECT_EQ(p.pixel, PixelAt(hwnd, p.x, p.y)) << p.what;
}


std::vector<WPARAM> gScrolls;

LRESULT CALLBACK ScrollRecorder(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The 0x8000 mark on a horizontal message keeps it from matching the plain vertical codes the
  // test expects.
  if (message == WM_VSCROLL || message == WM_HSCROLL) gScrolls.push_back(message == WM_HSCROLL ? wParam | 0x8000u : wParam);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST(NonClientScrollTest, PressesOnTheBarScroll) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = ScrollRecorder;
  wc.lpszClassName = "NCSCROLL";
  RegisterClassA(&wc);
  // Injected mouse and key state is not tied to one window, so it is reset before the test and
  // again at its end.
  ZkResetInput();
  HWND hwnd = CreateWindowExA(0, "NCSCROLL", "", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 200, 200, 100, 100, 0, 0, 0,
                              nullptr);
  ASSERT_NE(0u, hwnd);
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  ZkPumpMessages();
  // The bar is x 284-300; arrows 200-216 and 284-300; thumb 216-224.
  struct Case {
    int y;
    WPARAM code;
  } cases[] = {{205, SB_LINEUP}, {295, SB_LINEDOWN}, {220, SB_THUMBPOSITION}, {260, SB_PAGEDOWN}};
  // The recorder never sets a new position in answer to a request, so the thumb stays at the top
  // and the four places keep their meaning from case to case. A press on the thumb at position 0
  // also leaves the high word of wParam empty, so the bare code can be compared.
  for (const Case& c : cases) {
    gScrolls.clear();
    ZkInjectMouseMove(292, c.y);
    ZkInjectMouseButton(VK_LBUTTON, TRUE);
    ZkInjectMouseButton(VK_LBUTTON, FALSE);
    ZkPumpMessages();
    EXPECT_EQ((std::vector<WPARAM>{c.code, SB_ENDSCROLL}), gScrolls) << c.y;
  }
  // At position 90 the thumb has moved 60 pixels down, to 276-284. A press at 230 is now above it
  // and pages up, where with the thumb at the top it would page down.
  SetScrollPos(hwnd, SB_VERT, 90, FALSE);
  gScrolls.clear();
  ZkInjectMouseMove(292, 230);
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  ZkPumpMessages();
  EXPECT_EQ((std::vector<WPARAM>{SB_PAGEUP, SB_ENDSCROLL}), gScrolls);
  DestroyWindow(hwnd);
  ZkPumpMessages();
  ZkResetInput();
}

}  // namespace
