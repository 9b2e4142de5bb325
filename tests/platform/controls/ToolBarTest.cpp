// The tool bar: button geometry and the bar's own size, clicks on push,
// check, check-group and drop-down buttons, state messages, the tips' text
// requests handed to the parent, and the painted buttons at known pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../WindowTestSupport.h"
#include "ParentWindowSupport.h"
#include "platform/afxctltoolbar.h"
#include "platform/testhooks.h"

namespace {

using controltest::PixelAt;
using controltest::Pump;

// Builds a three-button tool bar in a parent window, drives it with messages and injected mouse
// input, and checks geometry, button states, notifications and pixels. ParentProc records what the
// bar sends in g_heard and answers drop-down notifications with g_dropDownAnswer. Both are
// file-wide because a window procedure cannot reach the fixture, so SetUp resets them. A test
// calls MakeBar before Click, MoveTo or Rect, which work on bar_. MakeBar places commands 105, 225
// and 226 at x 0, 23 and 46, and many expected numbers follow from that.
struct Heard {
  UINT message;  // WM_COMMAND or the WM_NOTIFY code
  UINT id;       // the command id, or the notification's iItem / idFrom
  RECT rect;     // TBN_DROPDOWN's button
};

std::vector<Heard> g_heard;
// Tests change this to choose whether a click on a drop-down arrow also counts as a press of the
// button.
LRESULT g_dropDownAnswer = TBDDRET_DEFAULT;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    g_heard.push_back({WM_COMMAND, LOWORD(wParam), {}});
    return 0;
  }
  if (message == WM_NOTIFY) {
    auto* hdr = (NMHDR*)lParam;
    if (hdr->code == TBN_DROPDOWN) {
      auto* nm = (NMTOOLBARA*)lParam;
      g_heard.push_back({TBN_DROPDOWN, (UINT)nm->iItem, nm->rcButton});
      // The bar acts on this result: TBDDRET_TREATPRESSED makes a command follow, TBDDRET_DEFAULT
      // does not.
      return g_dropDownAnswer;
    }
    if (hdr->code == TTN_GETDISPINFOA) {
      auto* info = (NMTTDISPINFOA*)lParam;
      g_heard.push_back({TTN_GETDISPINFOA, (UINT)hdr->idFrom, {}});
      // String literals outlive the message, so the pointer is still valid when the bar or its
      // tips read the text after this returns.
      info->lpszText = (LPSTR)(hdr->idFrom == 105 ? "Up One Level" : "Other");
    }
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

TBBUTTON Button(int image, int command, BYTE style, BYTE state = TBSTATE_ENABLED) {
  TBBUTTON b = {};
  b.iBitmap = image;
  b.idCommand = command;
  b.fsState = state;
  b.fsStyle = style;
  return b;
}

// Three 16 x 15 images on tool-bar grey: a red, a green and a blue 8 x 8
// square in the middle of each.
HBITMAP ThreeImages() {
  HDC screen = GetDC(0);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 48, 15);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 48, 15};
  HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
  FillRect(dc, &all, grey);
  DeleteObject(grey);
  const COLORREF colours[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
  for (int i = 0; i < 3; ++i) {
    // The strip is cut into 16-pixel images, so the square of image 1 covers x 20 to 27, which is
    // 4 to 11 within that image.
    RECT square{16 * i + 4, 4, 16 * i + 12, 12};
    HBRUSH b = CreateSolidBrush(colours[i]);
    FillRect(dc, &square, b);
    DeleteObject(b);
  }
  // Taken out of the device context before that is deleted, so that the returned bitmap is free
  // for the bar to use. The caller owns it; the fixture deletes it in TearDown.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(0, screen);
  return bitmap;
}

class ToolBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A window class can be registered only once under a name in a process, while SetUp runs again
    // for each test.
    static bool registered = false;
    if (!registered) {
      controltest::RegisterParentClass("ToolBarTestParent", ParentProc);
      registered = true;
    }
    g_heard.clear();
    g_dropDownAnswer = TBDDRET_DEFAULT;
    ZkResetInput();
    parent_ = CreateWindowExA(0, "ToolBarTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, 0, 0, 0, 0);
    ASSERT_NE(parent_, (HWND)0);
  }
  void TearDown() override {
    // Destroying the parent takes the bar with it, so the bitmap is deleted only once no bar
    // refers to it.
    DestroyWindow(parent_);
    if (images_) DeleteObject(images_);
    Pump();
    ZkResetInput();
  }
  // The folder view's bar: flat, tips, no parent alignment, bit 0x10.
  void MakeBar(DWORD style = 0x50000918u) {
    // The width of 75 does not last: the bar fits itself to its buttons, which makes it 69 wide.
    bar_ = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", style, 0, 0, 75, 22, parent_, (HMENU)122, 0, 0);
    ASSERT_NE(bar_, (HWND)0);
    // Tells the bar which TBBUTTON layout the caller uses, so it has to come before buttons are
    // added.
    SendMessageA(bar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    images_ = ThreeImages();
    TBADDBITMAP add{0, (UINT_PTR)images_};
    // Answers the index of the first image added, which is 0 on a new bar. The buttons below count
    // their images from there.
    ASSERT_EQ(SendMessageA(bar_, TB_ADDBITMAP, 3, (LPARAM)&add), 0);
    // A mask of 0 in wParam means that the whole of lParam is applied. With the arrows on, a
    // drop-down button has a separate arrow part.
    SendMessageA(bar_, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    TBBUTTON buttons[3] = {Button(0, 105, BTNS_BUTTON), Button(1, 225, BTNS_BUTTON), Button(2, 226, BTNS_CHECK)};
    for (TBBUTTON& b : buttons) ASSERT_TRUE(SendMessageA(bar_, TB_ADDBUTTONSA, 1, (LPARAM)&b));
  }
  void MoveTo(int x, int y) {
    // Injected input is in screen coordinates, whereas the tests think in the bar's client
    // coordinates.
    POINT p{x, y};
    ClientToScreen(bar_, &p);
    ZkInjectMouseMove(p.x, p.y);
    Pump();
  }
  // Presses at x and releases at releaseX if that is 0 or more; the default of -1 releases where
  // the button was pressed. The pump after each step lets the bar handle the input before the next
  // one arrives.
  void Click(int x, int y, int releaseX = -1) {
    MoveTo(x, y);
    ZkInjectMouseButton(VK_LBUTTON, TRUE);
    Pump();
    if (releaseX >= 0) MoveTo(releaseX, y);
    ZkInjectMouseButton(VK_LBUTTON, FALSE);
    Pump();
  }
  RECT Rect(int command) {
    // Starts with an impossible rectangle, so that an answer that was never filled in cannot pass
    // for a button at the origin.
    RECT r{-1, -1, -1, -1};
    SendMessageA(bar_, TB_GETRECT, command, (LPARAM)&r);
    return r;
  }
  HWND parent_ = 0;
  HWND bar_ = 0;
  HBITMAP images_ = 0;
};

TEST_F(ToolBarTest, ButtonsLieSideBySideAndTheBarFitsThemWithoutParentAlignment) {
  MakeBar();
  EXPECT_EQ(SendMessageA(bar_, TB_BUTTONCOUNT, 0, 0), 3);
  // A 16 x 15 image plus 7 pixels each way gives 23 x 22; three such buttons make the width of 69
  // checked below.
  EXPECT_EQ(SendMessageA(bar_, TB_GETBUTTONSIZE, 0, 0), MAKELONG(23, 22));
  EXPECT_EQ(Rect(105), (RECT{0, 0, 23, 22}));
  EXPECT_EQ(Rect(226), (RECT{46, 0, 69, 22}));
  RECT window;
  GetWindowRect(bar_, &window);
  EXPECT_EQ(window, (RECT{0, 0, 69, 22}));

  // A separator of the default width and a drop-down button with its arrow.
  TBBUTTON more[2] = {Button(0, 0, BTNS_SEP), Button(1, 300, BTNS_DROPDOWN)};
  ASSERT_TRUE(SendMessageA(bar_, TB_ADDBUTTONSA, 2, (LPARAM)more));
  // The separator is 8 wide, so the button starts at 69 + 8 = 77. Its face of 23 and arrow of 14
  // take it to 114.
  EXPECT_EQ(Rect(300), (RECT{77, 0, 114, 22}));
  // Hiding a button closes the gap.
  ASSERT_TRUE(SendMessageA(bar_, TB_HIDEBUTTON, 225, MAKELPARAM(TRUE, 0)));
  EXPECT_EQ(Rect(226), (RECT{23, 0, 46, 22}));
  GetWindowRect(bar_, &window);
  // The bar shrinks as well: 114 less the hidden button's 23 is 91.
  EXPECT_EQ(window.right - window.left, 91);

  // Without CCS_NOPARENTALIGN the bar spans the parent's top.
  HWND top = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 5, 5, 10, 10, parent_, 0, 0, 0);
  TBBUTTON one = Button(0, 1, BTNS_BUTTON);
  SendMessageA(top, TB_ADDBUTTONSA, 1, (LPARAM)&one);
  GetWindowRect(top, &window);
  // The position and size asked for, 5, 5, 10 and 10, are all replaced: the width becomes the
  // parent's 300 and the height that of a button.
  EXPECT_EQ(window, (RECT{0, 0, 300, 22}));
  // With CCS_NORESIZE it keeps what it was given.
  HWND fixed = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | CCS_NORESIZE, 5, 5, 10, 10, parent_, 0, 0, 0);
  SendMessageA(fixed, TB_ADDBUTTONSA, 1, (LPARAM)&one);
  GetWindowRect(fixed, &window);
  EXPECT_EQ(window, (RECT{5, 5, 15, 15}));
}

TEST_F(ToolBarTest, ClicksSendCommandsAndCheckButtonsToggle) {
  MakeBar();
  Click(10, 10);
  // x 56 is 10 pixels into the check button 226, which starts at 46. The first click checks it and
  // the second clears it, and both send a command.
  Click(56, 10);
  EXPECT_TRUE(SendMessageA(bar_, TB_ISBUTTONCHECKED, 226, 0));
  Click(56, 10);
  EXPECT_FALSE(SendMessageA(bar_, TB_ISBUTTONCHECKED, 226, 0));
  ASSERT_EQ(g_heard.size(), 3u);
  EXPECT_EQ(g_heard[0].id, 105u);
  EXPECT_EQ(g_heard[1].id, 226u);
  EXPECT_EQ(g_heard[2].id, 226u);

  // Released elsewhere, or disabled: nothing.
  g_heard.clear();
  // Pressed on 105 but released at x 35, over 225. Neither button may send a command, and 105 may
  // not stay pressed.
  Click(10, 10, 35);
  EXPECT_FALSE(SendMessageA(bar_, TB_ISBUTTONPRESSED, 105, 0));
  ASSERT_TRUE(SendMessageA(bar_, TB_ENABLEBUTTON, 105, MAKELPARAM(FALSE, 0)));
  EXPECT_EQ(SendMessageA(bar_, TB_ISBUTTONENABLED, 105, 0), FALSE);
  Click(10, 10);
  EXPECT_TRUE(g_heard.empty());
  // An unknown command answers -1 (and the class wrapper says no).
  EXPECT_EQ(SendMessageA(bar_, TB_ISBUTTONENABLED, 999, 0), -1);
  CToolBarCtrl bar;
  bar.Attach(bar_);
  // The raw answer of -1 is not zero, so a plain test for truth would take an unknown button for
  // an enabled one.
  EXPECT_FALSE(bar.IsButtonEnabled(999));
  EXPECT_TRUE(bar.EnableButton(105, TRUE));
  EXPECT_TRUE(bar.IsButtonEnabled(105));
  // Lets go of the window before the wrapper is destroyed, since the fixture still owns the bar.
  bar.Detach();
}

TEST_F(ToolBarTest, CheckGroupButtonsCheckOneAtATime) {
  MakeBar();
  TBBUTTON group[3] = {Button(0, 401, BTNS_CHECKGROUP), Button(1, 402, BTNS_CHECKGROUP),
                       Button(2, 403, BTNS_CHECKGROUP)};
  ASSERT_TRUE(SendMessageA(bar_, TB_ADDBUTTONSA, 3, (LPARAM)group));
  // The group follows the first three buttons, so its positions are asked for rather than written
  // out.
  RECT r401 = Rect(401), r403 = Rect(403);
  Click(r401.left + 5, 5);
  Click(r403.left + 5, 5);
  Click(r403.left + 5, 5);  // stays checked
  EXPECT_FALSE(SendMessageA(bar_, TB_ISBUTTONCHECKED, 401, 0));
  EXPECT_TRUE(SendMessageA(bar_, TB_ISBUTTONCHECKED, 403, 0));
  // Checking by message must clear the rest of the group just as a click does.
  ASSERT_TRUE(SendMessageA(bar_, TB_CHECKBUTTON, 402, MAKELPARAM(TRUE, 0)));
  EXPECT_FALSE(SendMessageA(bar_, TB_ISBUTTONCHECKED, 403, 0));
  // The plain check button beside the group is not part of it.
  SendMessageA(bar_, TB_CHECKBUTTON, 226, MAKELPARAM(TRUE, 0));
  EXPECT_TRUE(SendMessageA(bar_, TB_ISBUTTONCHECKED, 402, 0));
}

TEST_F(ToolBarTest, DropDownButtonsAskTheParentOnTheirArrow) {
  MakeBar();
  TBBUTTON drop = Button(1, 300, BTNS_DROPDOWN);
  ASSERT_TRUE(SendMessageA(bar_, TB_ADDBUTTONSA, 1, (LPARAM)&drop));
  RECT r = Rect(300);  // 69..106: face 23, arrow 14
  // The button spans 69 to 106 with its arrow from 92, so r.right - 5 = 101 hits the arrow and
  // r.left + 5 = 74 hits the face.
  struct Case {
    int x;
    LRESULT answer;
    std::vector<UINT> heard;
  } cases[] = {
      {r.right - 5, TBDDRET_DEFAULT, {TBN_DROPDOWN}},
      {r.right - 5, TBDDRET_TREATPRESSED, {TBN_DROPDOWN, WM_COMMAND}},
      {r.left + 5, TBDDRET_DEFAULT, {WM_COMMAND}},
  };
  for (const Case& c : cases) {
    g_heard.clear();
    g_dropDownAnswer = c.answer;
    Click(c.x, 10);
    std::vector<UINT> heard;
    for (const Heard& h : g_heard) heard.push_back(h.message);
    EXPECT_EQ(heard, c.heard) << c.x << " " << c.answer;
    if (!g_heard.empty() && g_heard[0].message == TBN_DROPDOWN) {
      EXPECT_EQ(g_heard[0].id, 300u);
      EXPECT_EQ(g_heard[0].rect, r);
    }
    // Whatever the parent answered, the button must be up again once the click is over.
    EXPECT_FALSE(SendMessageA(bar_, TB_ISBUTTONPRESSED, 300, 0));
  }
  // Without the arrows drawn, the whole button drops down.
  SendMessageA(bar_, TB_SETEXTENDEDSTYLE, 0, 0);
  EXPECT_EQ(Rect(300), (RECT{69, 0, 92, 22}));
  g_heard.clear();
  g_dropDownAnswer = TBDDRET_DEFAULT;
  // This point is on the face, where a click sent a command while the arrows were drawn.
  Click(75, 10);
  ASSERT_EQ(g_heard.size(), 1u);
  EXPECT_EQ(g_heard[0].message, TBN_DROPDOWN);
}

TEST_F(ToolBarTest, TipTextsAreAskedOfTheParentByCommand) {
  ZkUseVirtualClock(TRUE);
  // Tips without TTS_ALWAYSTIP appear only while their owner is active, so the parent is activated
  // before the pointer rests.
  SetActiveWindow(parent_);
  MakeBar();
  HWND tips = (HWND)SendMessageA(bar_, TB_GETTOOLTIPS, 0, 0);
  ASSERT_NE(tips, (HWND)0);
  EXPECT_EQ(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), 3);
  MoveTo(5, 5);
  MoveTo(6, 6);
  // Longer than the default initial delay of 500 ms, so the tip is due and needs its text.
  ZkAdvanceClock(600);
  bool asked = false;
  // Searches the log, because other notifications may be recorded around the request.
  for (const Heard& h : g_heard) asked |= h.message == TTN_GETDISPINFOA && h.id == 105;
  EXPECT_TRUE(asked);
  char text[40] = {};
  TOOLINFOA ti = {};
  ti.cbSize = sizeof ti;
  ti.hwnd = bar_;
  // The bar registers its tools under the buttons' command ids, with itself as the window.
  ti.uId = 105;
  ti.lpszText = text;
  SendMessageA(tips, TTM_GETTEXTA, sizeof text, (LPARAM)&ti);
  EXPECT_STREQ(text, "Up One Level");
  DestroyWindow(bar_);
  // The tip control belongs to the bar and has to go with it.
  EXPECT_FALSE(IsWindow(tips));
  ZkUseVirtualClock(FALSE);
}

TEST_F(ToolBarTest, ImagesShowOnTheFaceAndDisabledOnesInTheShadowColour) {
  MakeBar();
  SendMessageA(bar_, TB_ENABLEBUTTON, 225, MAKELPARAM(FALSE, 0));
  SendMessageA(bar_, TB_CHECKBUTTON, 226, MAKELPARAM(TRUE, 0));
  UpdateWindow(parent_);
  Pump();
  // GetSysColor answers 0x00BBGGRR and PixelAt 0xRRGGBB, so the red and blue bytes are swapped
  // before comparing.
  auto rgb = [](COLORREF c) { return (uint32_t)((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c)); };
  uint32_t face = rgb(GetSysColor(COLOR_BTNFACE));
  // Images sit at (3, 3) of a 23 x 22 button; the squares 4 pixels in.
  EXPECT_EQ(PixelAt(parent_, 3 + 6, 3 + 6), 0xFF0000u);
  EXPECT_EQ(PixelAt(parent_, 3 + 1, 3 + 1), face);  // the bitmap's grey is transparent
  // The same spot in the second button, which starts at x 23. Its green square is drawn in the
  // shadow colour because 225 is disabled.
  EXPECT_EQ(PixelAt(parent_, 23 + 3 + 6, 3 + 6), rgb(GetSysColor(COLOR_BTNSHADOW)));
  EXPECT_EQ(PixelAt(parent_, 23 + 3 + 1, 3 + 1), face);
  // A checked button is sunken with its image a pixel down and right.
  EXPECT_EQ(PixelAt(parent_, 46, 0), rgb(GetSysColor(COLOR_BTNSHADOW)));
  // Unshifted, the square would start at 46 + 3 + 4 = 53. Moved by one pixel it starts at 54, so
  // 53 still shows the face and 54 is blue.
  EXPECT_EQ(PixelAt(parent_, 46 + 3 + 4, 3 + 4), face);
  EXPECT_EQ(PixelAt(parent_, 46 + 3 + 5, 3 + 5), 0x0000FFu);
}

}  // namespace
