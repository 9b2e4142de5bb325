// The "ScrollBar" class: its SB_CTL state through messages and calls,
// keys, presses and the painted bar.
#include <gtest/gtest.h>
#include <windows.h>

#include "ControlTestSupport.h"

namespace {

using controltest::Heard;
using controltest::Log;

class ScrollBarControlTest : public controltest::ControlTest {
 protected:
  // A vertical bar at (200, 10), 16 x 100: arrows 10-26 and 94-110, the
  // track 26-94.
  HWND Vertical(int id = 3) { return Child("ScrollBar", "", SBS_VERT, 200, 10, 16, 100, id); }
};

Heard Scroll(UINT message, WPARAM code, HWND bar) { return {message, code, (LPARAM)bar}; }

TEST_F(ScrollBarControlTest, MessagesAndCallsShareOneState) {
  HWND bar = Vertical();
  int low = -1, high = -1;
  SendMessageA(bar, SBM_GETRANGE, (WPARAM)&low, (LPARAM)&high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 0);  // a new control's range is empty
  struct Step {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT answer;
    int posAfter;
  } steps[] = {
      {SBM_SETRANGE, 0, 50, 0, 0},          {SBM_SETPOS, 20, TRUE, 0, 20},
      {SBM_SETPOS, 80, FALSE, 20, 50},      {SBM_GETPOS, 0, 0, 50, 50},
      {SBM_SETRANGEREDRAW, 0, 10, 50, 10},  {SBM_SETPOS, (WPARAM)-5, TRUE, 10, 0},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(SendMessageA(bar, s.message, s.wParam, s.lParam), s.answer) << std::hex << s.message;
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), s.posAfter) << std::hex << s.message;
  }
  SetScrollRange(bar, SB_CTL, 5, 25, TRUE);
  SetScrollPos(bar, SB_CTL, 9, TRUE);
  SendMessageA(bar, SBM_GETRANGE, (WPARAM)&low, (LPARAM)&high);
  EXPECT_EQ(low, 5);
  EXPECT_EQ(high, 25);
  EXPECT_EQ(SendMessageA(bar, SBM_GETPOS, 0, 0), 9);

  SCROLLINFO in = {sizeof in, SIF_PAGE | SIF_POS, 0, 0, 6, 30, 0};
  EXPECT_EQ(SendMessageA(bar, SBM_SETSCROLLINFO, TRUE, (LPARAM)&in), 20);  // clamped to max - (page - 1)
  SCROLLINFO out = {sizeof out, SIF_ALL, 0, 0, 0, 0, 0};
  EXPECT_TRUE(SendMessageA(bar, SBM_GETSCROLLINFO, 0, (LPARAM)&out));
  EXPECT_EQ(out.nMin, 5);
  EXPECT_EQ(out.nMax, 25);
  EXPECT_EQ(out.nPage, 6u);
  EXPECT_EQ(out.nPos, 20);
  EXPECT_EQ(SendMessageA(bar, WM_GETDLGCODE, 0, 0), (LRESULT)DLGC_WANTARROWS);
}

TEST_F(ScrollBarControlTest, KeysAreReportedToTheParentWithTheControl) {
  HWND vertical = Vertical();
  HWND horizontal = Child("ScrollBar", "", SBS_HORZ, 10, 150, 100, 16, 4);
  struct Case {
    WPARAM key;
    WPARAM code;
  } cases[] = {
      {VK_UP, SB_LINEUP},     {VK_LEFT, SB_LINEUP}, {VK_DOWN, SB_LINEDOWN}, {VK_RIGHT, SB_LINEDOWN},
      {VK_PRIOR, SB_PAGEUP},  {VK_NEXT, SB_PAGEDOWN}, {VK_HOME, SB_TOP},    {VK_END, SB_BOTTOM},
  };
  for (const Case& c : cases) {
    for (HWND bar : {vertical, horizontal}) {
      UINT message = bar == vertical ? WM_VSCROLL : WM_HSCROLL;
      Log().clear();
      SendMessageA(bar, WM_KEYDOWN, c.key, 0);
      std::vector<Heard> expected = {Scroll(message, c.code, bar), Scroll(message, SB_ENDSCROLL, bar)};
      EXPECT_EQ(CommandsAndScrolls(), expected) << "key " << c.key;
    }
  }
  Log().clear();
  SendMessageA(vertical, WM_KEYDOWN, 'A', 0);
  EXPECT_TRUE(CommandsAndScrolls().empty());
  // The control never moves itself: the parent does.
  EXPECT_EQ(GetScrollPos(vertical, SB_CTL), 0);
}

TEST_F(ScrollBarControlTest, PressesOnTheArrowsAndTheTrackAreReported) {
  HWND bar = Vertical();
  SetScrollRange(bar, SB_CTL, 0, 100, TRUE);
  struct Case {
    int y;  // parent client y of the press (x 208)
    WPARAM code;
  } cases[] = {{15, SB_LINEUP}, {100, SB_LINEDOWN}, {80, SB_PAGEDOWN}};
  for (const Case& c : cases) {
    Log().clear();
    Click(208, c.y);
    std::vector<Heard> expected = {Scroll(WM_VSCROLL, c.code, bar), Scroll(WM_VSCROLL, SB_ENDSCROLL, bar)};
    EXPECT_EQ(CommandsAndScrolls(), expected) << "y " << c.y;
  }
  EXPECT_EQ(GetCapture(), (HWND)0);
}

// The thumb of range 0-100 is 16 pixels at the track's top (26-42); the
// track is 68 pixels, so it travels 52 pixels over 100 positions.
TEST_F(ScrollBarControlTest, DraggingTheThumbReportsTrackAndPositionToTheParent) {
  HWND bar = Vertical();
  SetScrollRange(bar, SB_CTL, 0, 100, TRUE);
  ZkInjectMouseMove(308, 134);  // (208, 34) of the parent: on the thumb
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  ZkInjectMouseMove(308, 160);  // 26 pixels down: half the travel
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  ZkPumpMessages();
  std::vector<Heard> expected = {Scroll(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 50), bar),
                                 Scroll(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 50), bar),
                                 Scroll(WM_VSCROLL, SB_ENDSCROLL, bar)};
  EXPECT_EQ(CommandsAndScrolls(), expected);
  SCROLLINFO info = {sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
  GetScrollInfo(bar, SB_CTL, &info);
  EXPECT_EQ(info.nTrackPos, 50);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);  // the parent moves it, not the bar
}

TEST_F(ScrollBarControlTest, ADisabledOrEmptyBarReportsNothing) {
  HWND bar = Vertical();
  Click(208, 100);  // the range is empty
  SetScrollRange(bar, SB_CTL, 0, 100, TRUE);
  EnableWindow(bar, FALSE);
  Click(208, 100);
  EXPECT_TRUE(CommandsAndScrolls().empty());
}

// The thumb (16 pixels of COLOR_3DFACE with a raised edge) stands at the
// top of the track for position 0 and at its bottom for the last one; the
// rest of the track is the parent's brush.
TEST_F(ScrollBarControlTest, TheThumbFollowsThePositionOverTheParentsTrackBrush) {
  controltest::AnswerBrush() = CreateSolidBrush(RGB(0, 255, 0));
  HWND bar = Vertical();
  SetScrollRange(bar, SB_CTL, 0, 100, TRUE);
  EXPECT_EQ(Pixel(208, 34), Sys(COLOR_3DFACE));
  EXPECT_EQ(Pixel(208, 86), 0x00FF00u);
  EXPECT_EQ(Pixel(200, 10), Sys(COLOR_3DLIGHT));  // the up arrow's raised edge
  SetScrollPos(bar, SB_CTL, 100, TRUE);
  EXPECT_EQ(Pixel(208, 34), 0x00FF00u);
  EXPECT_EQ(Pixel(208, 86), Sys(COLOR_3DFACE));
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log().front(), (Heard{WM_CTLCOLORSCROLLBAR, 0, (LPARAM)bar}));
}

TEST_F(ScrollBarControlTest, WithoutAnAnswerTheTrackIsTheScrollBarColour) {
  Vertical();
  EXPECT_EQ(Pixel(208, 60), Sys(COLOR_SCROLLBAR));
}

}  // namespace
