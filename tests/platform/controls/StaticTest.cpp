// The "Static" class: kinds and their look, alignment of the text, the
// mouse (transparent unless SS_NOTIFY), notifications and images.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "ControlTestSupport.h"

namespace {

using controltest::Command;
using controltest::Heard;
using controltest::Log;

// Creates Static controls in the fixture's parent window and checks their answers, the
// notifications the parent logs, and the pixels or text that get drawn. Tests make their controls
// through the Static helper and read the result through Pixel, CountPixels or the text log. Pixel
// positions use the same parent coordinates as the control positions. Where a test looks at the
// text log, earlier painting has to be finished before the log is started, or entry 0 would belong
// to something else.
class StaticTest : public controltest::ControlTest {
 protected:
  // With the defaults the control covers x 10 to 109 and y 10 to 29 of the parent. Tests that need
  // a second control pass another position, and mostly another id too.
  HWND Static(DWORD style, const char* text = "", int x = 10, int y = 10, int w = 100, int h = 20, int id = 5) {
    return Child("Static", text, style, x, y, w, h, id);
  }
};

TEST_F(StaticTest, AnswersAsAStaticAndLetsTheMouseThroughUnlessItNotifies) {
  HWND quiet = Static(SS_LEFT, "quiet", 10, 10);
  HWND notify = Static(SS_LEFT | SS_NOTIFY, "notify", 10, 40, 100, 20, 6);
  EXPECT_EQ(SendMessageA(quiet, WM_GETDLGCODE, 0, 0), (LRESULT)DLGC_STATIC);
  // WM_NCHITTEST takes screen coordinates. With the parent's client area at (100, 100), the two
  // points are (15, 15) and (15, 45) in the parent, one inside each control.
  EXPECT_EQ(SendMessageA(quiet, WM_NCHITTEST, 0, MAKELPARAM(115, 115)), HTTRANSPARENT);
  EXPECT_EQ(SendMessageA(notify, WM_NCHITTEST, 0, MAKELPARAM(115, 145)), HTCLIENT);

  Click(20, 15);  // on the quiet one: nothing
  Click(20, 45);
  // Sent straight to the control, so the result does not depend on the timing of two injected
  // clicks.
  SendMessageA(notify, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3));
  EnableWindow(notify, FALSE);
  EnableWindow(notify, TRUE);
  EnableWindow(quiet, FALSE);
  // The list is compared whole and in order, so a notification from the quiet control, for its
  // click or for being disabled, would fail the test.
  std::vector<Heard> expected = {Command(notify, STN_CLICKED), Command(notify, STN_DBLCLK),
                                 Command(notify, STN_DISABLE), Command(notify, STN_ENABLE)};
  EXPECT_EQ(CommandsAndScrolls(), expected);
}

TEST_F(StaticTest, RectanglesAndFramesUseTheirSystemColours) {
  struct Case {
    DWORD kind;
    int colour;
    bool filled;
  } cases[] = {
      {SS_BLACKRECT, COLOR_3DDKSHADOW, true},   {SS_GRAYRECT, COLOR_BTNSHADOW, true},
      {SS_WHITERECT, COLOR_BTNHIGHLIGHT, true}, {SS_BLACKFRAME, COLOR_3DDKSHADOW, false},
      {SS_GRAYFRAME, COLOR_BTNSHADOW, false},   {SS_WHITEFRAME, COLOR_BTNHIGHLIGHT, false},
  };
  for (const Case& c : cases) {
    HWND control = Static(c.kind, "", 20, 20, 40, 30);
    EXPECT_EQ(Pixel(20, 20), Sys(c.colour)) << "kind " << c.kind;
    // The last pixel inside the control: 20 + 40 - 1 = 59 and 20 + 30 - 1 = 49. Together with (20,
    // 20) it pins both corners of the shape.
    EXPECT_EQ(Pixel(59, 49), Sys(c.colour)) << "kind " << c.kind;
    // Inside a frame the parent's background stays.
    EXPECT_EQ(Pixel(40, 35), c.filled ? Sys(c.colour) : Sys(COLOR_WINDOW)) << "kind " << c.kind;
    DestroyWindow(control);
  }
}

TEST_F(StaticTest, EtchedLinesAreShadowThenHighlight) {
  Static(SS_ETCHEDHORZ, "", 10, 10, 50, 2);
  Static(SS_ETCHEDVERT, "", 100, 10, 2, 50);
  // Both lines are two pixels thick: the horizontal one has shadow in row 10 and highlight in row
  // 11, the vertical one the same in columns 100 and 101.
  EXPECT_EQ(Pixel(30, 10), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(Pixel(30, 11), Sys(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(Pixel(100, 30), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(Pixel(101, 30), Sys(COLOR_BTNHIGHLIGHT));
}

TEST_F(StaticTest, TextIsAlignedByItsKind) {
  // The control starts at x 10 and is 100 wide, so the 12-pixel text starts at 10 + 44 = 54 when
  // centred and at 98 when right-aligned.
  struct Case {
    DWORD kind;
    int left;  // where "Hi" (12 pixels of the fixed font) starts
  } cases[] = {
      {SS_LEFT, 10}, {SS_CENTER, 10 + (100 - 12) / 2}, {SS_RIGHT, 10 + 100 - 12},
      {SS_SIMPLE, 10}, {SS_LEFTNOWORDWRAP, 10},
  };
  for (const Case& c : cases) {
    HWND control = Static(c.kind, "Hi", 10, 10, 100, 20);
    // Paints what is still pending before the log starts. After that only the control is
    // invalidated, so entry 0 is its own text.
    UpdateWindow(parent_);
    ZkTextLogReset(TRUE);
    InvalidateRect(control, nullptr, TRUE);
    UpdateWindow(control);
    ZkTextLogEntry entry = {};
    bool logged = ZkTextLogGet(0, &entry);
    // Comes before the assertion, because a failing ASSERT_TRUE returns from the test at once and
    // would skip it.
    ZkTextLogReset(FALSE);
    ASSERT_TRUE(logged) << "kind " << c.kind;
    EXPECT_EQ(std::u16string(entry.text), u"Hi");
    EXPECT_EQ(entry.box.left, c.left) << "kind " << c.kind;
    EXPECT_EQ(entry.box.right - entry.box.left, 12) << "kind " << c.kind;
    EXPECT_EQ(entry.box.top, 10) << "kind " << c.kind;
    DestroyWindow(control);
  }
}

TEST_F(StaticTest, TheParentsBrushFillsTheBackground) {
  controltest::AnswerBrush() = CreateSolidBrush(RGB(0, 0, 255));
  HWND control = Static(SS_LEFT, "x", 10, 10, 100, 20);
  // Pixel answers 0xRRGGBB while RGB() packs 0x00BBGGRR, so blue reads back as 0x0000FF. The point
  // lies well to the right of the single letter, where only background shows.
  EXPECT_EQ(Pixel(100, 25), 0x0000FFu);
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log().front(), (Heard{WM_CTLCOLORSTATIC, 0, (LPARAM)control}));
}

TEST_F(StaticTest, TheTextIsDrawnInTheColourTheParentSets) {
  controltest::AnswerTextColour() = RGB(255, 0, 0);
  HWND control = Static(SS_LEFT, "WWW", 10, 10, 100, 20);
  // Three 6-pixel cells, 13 pixels high: x 10 to 27. Asking for more than 10 pixels leaves the
  // exact glyph shapes open.
  EXPECT_GT(CountPixels(RECT{10, 10, 28, 23}, 0xFF0000u), 10);
  // From here the parent sets no colour, and the text must fall back to the window text colour.
  controltest::AnswerTextColour() = CLR_INVALID;
  InvalidateRect(control, nullptr, TRUE);
  EXPECT_EQ(CountPixels(RECT{10, 10, 28, 23}, 0xFF0000u), 0);
  EXPECT_GT(CountPixels(RECT{10, 10, 28, 23}, Sys(COLOR_WINDOWTEXT)), 10);
}

TEST_F(StaticTest, DisabledTextIsGrey) {
  HWND control = Static(SS_LEFT | WS_DISABLED, "WWW", 10, 10, 100, 20);
  EXPECT_GT(CountPixels(RECT{10, 10, 28, 23}, Sys(COLOR_GRAYTEXT)), 10);
  EnableWindow(control, TRUE);
  // No explicit invalidation is made here, so the grey disappears only if enabling the control
  // repaints it.
  EXPECT_EQ(CountPixels(RECT{10, 10, 28, 23}, Sys(COLOR_GRAYTEXT)), 0);
}

TEST_F(StaticTest, WithoutAnAnswerTheBackgroundIsTheButtonFace) {
  Static(SS_LEFT, "x", 10, 10, 100, 20);
  EXPECT_EQ(Pixel(100, 25), Sys(COLOR_BTNFACE));
}

TEST_F(StaticTest, ImagesAreSetAndAnsweredAndDrawnAtTheTopLeft) {
  HWND icon = Static(SS_ICON, "", 10, 10, 32, 32);
  HICON shared = LoadIconA(0, IDI_APPLICATION);
  // Setting an image answers the previous one, which is 0 for a new control.
  EXPECT_EQ(SendMessageA(icon, STM_SETICON, (WPARAM)shared, 0), 0);
  EXPECT_EQ(SendMessageA(icon, STM_GETICON, 0, 0), (LRESULT)shared);
  EXPECT_EQ(SendMessageA(icon, STM_GETIMAGE, IMAGE_ICON, 0), (LRESULT)shared);

  HWND picture = Static(SS_BITMAP, "", 60, 10, 20, 20, 6);
  Pixel(0, 0);  // the window is painted once as shown, before the image comes
  HDC screen = GetDC(0);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP red = CreateCompatibleBitmap(screen, 4, 4);
  HGDIOBJ old = SelectObject(memory, red);
  RECT all{0, 0, 4, 4};
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(memory, &all, brush);
  DeleteObject(brush);
  // A bitmap can be selected into only one device context at a time, so it is taken out before the
  // control gets to draw it.
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(0, screen);
  EXPECT_EQ(SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)red), 0);
  EXPECT_EQ(SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), (LRESULT)red);
  EXPECT_EQ(Pixel(60, 10), 0xFF0000u);
  // The last pixel of the 4 x 4 picture, while (70, 20) below is still inside the 20 x 20 control
  // but outside the picture.
  EXPECT_EQ(Pixel(63, 13), 0xFF0000u);
  EXPECT_EQ(Pixel(70, 20), Sys(COLOR_BTNFACE));
  // The control goes first, because it still refers to the bitmap that is deleted next.
  DestroyWindow(picture);
  DeleteObject(red);
}

TEST_F(StaticTest, AnOwnerDrawnStaticIsDrawnByItsParent) {
  HWND control = Static(SS_OWNERDRAW, "", 10, 10, 30, 20, 8);
  EXPECT_EQ(Pixel(20, 20), 0xFF0000u);
  ASSERT_FALSE(controltest::Drawn().empty());
  const DRAWITEMSTRUCT& item = controltest::Drawn().front();
  EXPECT_EQ(item.CtlType, (UINT)ODT_STATIC);
  EXPECT_EQ(item.CtlID, 8u);
  EXPECT_EQ(item.hwndItem, control);
  EXPECT_EQ(item.itemAction, (UINT)ODA_DRAWENTIRE);
  // The item rectangle is relative to the control, so its right and bottom equal the control's
  // width and height.
  EXPECT_EQ(item.rcItem.right, 30);
  EXPECT_EQ(item.rcItem.bottom, 20);
}

TEST_F(StaticTest, SunkenGivesAStaticEdge) {
  HWND sunken = Static(SS_LEFT | SS_SUNKEN, "s");
  HWND flat = Static(SS_LEFT, "f", 10, 40);
  EXPECT_NE(GetWindowLongA(sunken, GWL_EXSTYLE) & WS_EX_STATICEDGE, 0);
  EXPECT_EQ(GetWindowLongA(flat, GWL_EXSTYLE) & WS_EX_STATICEDGE, 0);
  RECT client;
  GetClientRect(sunken, &client);
  // The static edge takes one pixel on either side: 100 - 2 = 98.
  EXPECT_EQ(client.right, 98);
}

TEST_F(StaticTest, TextChangesAreShown) {
  HWND control = Static(SS_LEFT, "old");
  // Reading a pixel brings the painting up to date, so "old" is drawn before the log starts. The
  // second read below paints the new text.
  Pixel(0, 0);
  ZkTextLogReset(TRUE);
  SetWindowTextA(control, "new");
  Pixel(0, 0);
  ZkTextLogEntry entry = {};
  bool logged = ZkTextLogGet(0, &entry);
  ZkTextLogReset(FALSE);
  ASSERT_TRUE(logged);
  EXPECT_EQ(std::u16string(entry.text), u"new");
}

}  // namespace
