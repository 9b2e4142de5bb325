// Input: key messages with their lParam bits and characters, system keys,
// the mouse by hit test and capture, double clicks, the move and size
// loops, caption buttons, activation, focus, the wheel, cursors and the
// caret.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "WindowTestSupport.h"
#include "platform/testhooks.h"

namespace {

// One message as a window procedure received it. Equality compares all four fields, so an expected
// list checks the target and parameters along with the order.
struct Seen {
  HWND Window;
  UINT Message;
  WPARAM WParam;
  LPARAM LParam;
  bool operator==(const Seen& o) const {
    return Window == o.Window && Message == o.Message && WParam == o.WParam && LParam == o.LParam;
  }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Seen. It
// makes failed comparisons readable in hex, like the constants in the tests.
void PrintTo(const Seen& s, std::ostream* out) {
  *out << std::hex << "{" << s.Window << " msg 0x" << s.Message << " w 0x" << s.WParam << " l 0x" << s.LParam << "}";
}

// The log keeps messages in order of arrival, but just those listed in gWatched. A test sets the
// watch list after making its windows, so that creation messages stay out.
std::vector<Seen> gLog;
std::vector<UINT> gWatched;
bool gCaptureOnPress = false;

// A message is logged before DefWindowProcA handles it, so whatever that call sends in turn
// appears later in the log. The Alt+F4 and wheel tests rely on this order.
LRESULT CALLBACK InputProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  for (UINT watched : gWatched)
    if (watched == message) gLog.push_back(Seen{hwnd, message, wParam, lParam});
  if (message == WM_LBUTTONDOWN && gCaptureOnPress) SetCapture(hwnd);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class InputTest : public ::testing::Test {
 protected:
  // The classes are registered once for the whole suite. They differ just in CS_DBLCLKS, so a
  // difference in double clicks can come from nothing else. The I-beam is the class cursor that
  // the cursor test looks for.
  static void SetUpTestSuite() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = InputProc;
    wc.lpszClassName = "ITPLAIN";
    wc.hCursor = LoadCursorA(0, IDC_IBEAM);
    RegisterClassA(&wc);
    wc.lpszClassName = "ITDOUBLE";
    wc.style = CS_DBLCLKS;
    RegisterClassA(&wc);
  }
  // Under the virtual clock, time moves when a test says so, which makes double-click limits and
  // caret blinking exact. Key, mouse and log state are cleared so that no test sees what an
  // earlier one left.
  void SetUp() override {
    ZkUseVirtualClock(TRUE);
    ZkResetInput();
    gLog.clear();
    gWatched.clear();
    gCaptureOnPress = false;
  }
  void TearDown() override {
    // Watching stops first, so that destroying the windows adds nothing to the log.
    gWatched.clear();
    // A test may have closed a window itself, and destroying a parent takes its children along, so
    // each handle is checked before use.
    for (HWND hwnd : made_)
      if (IsWindow(hwnd)) DestroyWindow(hwnd);
    ReleaseCapture();
    ZkResetInput();
    // Pumping after the reset drains messages still queued, before the next test begins.
    ZkPumpMessages();
    ZkUseVirtualClock(FALSE);
  }
  // Windows made here are destroyed by TearDown. A parent of 0 gives a top-level window, whose x
  // and y are screen coordinates; those of a child count from the parent's client area.
  HWND Make(const char* cls, DWORD style, int x, int y, int w, int h, HWND parent = 0) {
    HWND hwnd = CreateWindowExA(0, cls, "in", style, x, y, w, h, parent, 0, 0, nullptr);
    made_.push_back(hwnd);
    return hwnd;
  }
  void Key(UINT vk, bool down) { ZkInjectKey(vk, down ? TRUE : FALSE); }
  // This just queues input at a screen point. The window procedures see it once the test calls
  // ZkPumpMessages.
  void Click(int x, int y) {
    ZkInjectMouseMove(x, y);
    ZkInjectMouseButton(VK_LBUTTON, TRUE);
    ZkInjectMouseButton(VK_LBUTTON, FALSE);
  }
  std::vector<HWND> made_;
};

TEST_F(InputTest, ShiftAGivesTheKeyBitsAndACapital) {
  HWND hwnd = Make("ITPLAIN", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 150);
  // Keys go to the window with the focus, so without it the log would stay empty.
  ASSERT_EQ(hwnd, GetFocus());
  gWatched = {WM_KEYDOWN, WM_KEYUP, WM_CHAR};
  Key(VK_SHIFT, true);
  Key('A', true);
  Key('A', false);
  Key(VK_SHIFT, false);
  ZkPumpMessages();
  // The low word is the repeat count, 1, and the next byte the scan code: 0x2A for Shift, 0x1E for
  // A. A release also sets bits 30 and 31, which gives 0xC0 on top. WM_CHAR carries the lParam of
  // the key press it came from.
  std::vector<Seen> expected = {{hwnd, WM_KEYDOWN, VK_SHIFT, 0x002A0001}, {hwnd, WM_KEYDOWN, 'A', 0x001E0001},
                                {hwnd, WM_CHAR, 'A', 0x001E0001},         {hwnd, WM_KEYUP, 'A', (LPARAM)0xC01E0001},
                                {hwnd, WM_KEYUP, VK_SHIFT, (LPARAM)0xC02A0001}};
  EXPECT_EQ(expected, gLog);
  // The high bit means the key is down, so it must be clear after the release.
  EXPECT_EQ(0, GetKeyState(VK_SHIFT) & 0x8000);
}

TEST_F(InputTest, CharactersFollowTheUsLayout) {
  HWND hwnd = Make("ITPLAIN", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 150);
  gWatched = {WM_CHAR};
  // Ctrl with a letter gives its control code: 'C' is 0x43, and its low five bits are 3. The other
  // cases cover shifted and plain keys of the US layout, Return, and the number pad.
  struct Case {
    UINT Vk;
    bool Shift;
    bool Ctrl;
    WPARAM Char;
  } cases[] = {{'A', false, false, 'a'}, {'1', true, false, '!'},     {VK_OEM_2, true, false, '?'},
               {VK_OEM_7, false, false, '\''}, {'C', false, true, 3}, {VK_RETURN, false, false, '\r'},
               {VK_SPACE, true, false, ' '}, {VK_NUMPAD7, false, false, '7'}};
  for (const Case& c : cases) {
    gLog.clear();
    if (c.Shift) Key(VK_SHIFT, true);
    if (c.Ctrl) Key(VK_CONTROL, true);
    Key(c.Vk, true);
    Key(c.Vk, false);
    if (c.Ctrl) Key(VK_CONTROL, false);
    if (c.Shift) Key(VK_SHIFT, false);
    ZkPumpMessages();
    // Shift, Control and the releases produce no WM_CHAR, so each case logs exactly one.
    ASSERT_EQ(1u, gLog.size()) << c.Vk;
    EXPECT_EQ(c.Char, gLog[0].WParam) << c.Vk;
  }
  // Keys of the presenter bring their own character.
  gLog.clear();
  // The character is given with the press, and the release passes 0, so one WM_CHAR is expected
  // and not two.
  ZkInjectKeyChar('E', TRUE, 0x00E9);
  ZkInjectKeyChar('E', FALSE, 0);
  ZkPumpMessages();
  ASSERT_EQ(1u, gLog.size());
  EXPECT_EQ(0xE9u, gLog[0].WParam);  // Windows-1252 for an ANSI window
  (void)hwnd;
}

TEST_F(InputTest, AltF4IsASystemKeyAndClosesTheWindow) {
  HWND hwnd = Make("ITPLAIN", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 150);
  gWatched = {WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY};
  Key(VK_MENU, true);
  Key(VK_F4, true);
  ZkPumpMessages();
  // Bit 29, the 0x20 on top, says Alt is held; 0x38 and 0x3E are the scan codes of Alt and F4. The
  // rest is the default handling step by step: F4 becomes SC_CLOSE, that sends WM_CLOSE, and that
  // destroys the window.
  std::vector<Seen> expected = {{hwnd, WM_SYSKEYDOWN, VK_MENU, 0x20380001},
                                {hwnd, WM_SYSKEYDOWN, VK_F4, 0x203E0001},
                                {hwnd, WM_SYSCOMMAND, SC_CLOSE, 0},
                                {hwnd, WM_CLOSE, 0, 0},
                                {hwnd, WM_DESTROY, 0, 0}};
  EXPECT_EQ(expected, gLog);
  EXPECT_FALSE(IsWindow(hwnd));
  Key(VK_F4, false);
  Key(VK_MENU, false);
}

TEST_F(InputTest, ACapturedDragReportsClientPointsOutsideTheWindow) {
  // A popup without frame: its client origin is its corner.
  HWND hwnd = Make("ITPLAIN", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
  // InputProc takes the capture on the press; without it, the move to a point outside would not
  // reach this window.
  gCaptureOnPress = true;
  gWatched = {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP};
  ZkInjectMouseMove(110, 120);
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  ZkPumpMessages();
  EXPECT_EQ(hwnd, GetCapture());
  // The press and the move that led to it are dropped, so that the list below holds just the drag.
  gLog.clear();
  ZkInjectMouseMove(97, 107);
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  ZkPumpMessages();
  // Client coordinates are signed: 97 - 100 is -3, or 0xFFFD in the low word, and 107 - 100 is 7
  // in the high word. The release has a wParam of 0 because the button no longer counts as down.
  std::vector<Seen> expected = {{hwnd, WM_MOUSEMOVE, MK_LBUTTON, 0x0007FFFD}, {hwnd, WM_LBUTTONUP, 0, 0x0007FFFD}};
  EXPECT_EQ(expected, gLog);
}

// A window answering HTTRANSPARENT hands the click to what lies under it:
// a sibling further down the z-order, or else the parent.
LRESULT CALLBACK TransparentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Other messages still go to InputProc, so a click wrongly given to this window would show up in
  // the log.
  if (message == WM_NCHITTEST) return HTTRANSPARENT;
  return InputProc(hwnd, message, wParam, lParam);
}

TEST_F(InputTest, ATransparentWindowPassesTheMouseToTheWindowUnderIt) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = TransparentProc;
  wc.lpszClassName = "ITGLASS";
  RegisterClassA(&wc);
  HWND parent = Make("ITPLAIN", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
  // The glass is first in the z-order, above the sibling it overlaps.
  HWND glass = Make("ITGLASS", WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, parent);
  HWND below = Make("ITPLAIN", WS_CHILD | WS_VISIBLE, 50, 50, 100, 50, parent);
  // Just the z-order changes here; the two flags make the zero position and size be ignored.
  SetWindowPos(glass, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  gWatched = {WM_LBUTTONDOWN};
  // The sibling starts at 150, 150 on the screen and the glass covers 110 to 209 both ways. So 170
  // - 150 gives 20 in the sibling, 120 - 100 gives 20 in the parent, and 220 lies right of the
  // glass, at 70 in the sibling.
  const struct {
    int x, y;  // on the screen
    HWND target;
    LPARAM point;  // in the target's client area
  } cases[] = {
      {170, 170, below, MAKELPARAM(20, 20)},   // glass over the sibling
      {120, 120, parent, MAKELPARAM(20, 20)},  // glass over the parent only
      {220, 170, below, MAKELPARAM(70, 20)},   // the sibling alone
  };
  for (const auto& c : cases) {
    gLog.clear();
    Click(c.x, c.y);
    ZkPumpMessages();
    ZkAdvanceClock(1000);  // no double clicks
    std::vector<Seen> expected = {{c.target, WM_LBUTTONDOWN, MK_LBUTTON, c.point}};
    EXPECT_EQ(expected, gLog) << c.x << "," << c.y;
  }
}

TEST_F(InputTest, DoubleClicksNeedTheClassStyleTimeAndDistance) {
  HWND plain = Make("ITPLAIN", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND dbl = Make("ITDOUBLE", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
  gWatched = {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK};
  // Dx is the distance between the clicks in pixels and Wait the time in milliseconds. The cases
  // sit on both sides of each limit: 4 pixels and 500 ms still count, 5 pixels or 501 ms do not.
  // The plain class gets a second ordinary press however quick it is.
  struct Case {
    HWND Window;
    int Dx;
    DWORD Wait;
    UINT Second;
  } cases[] = {{dbl, 2, 100, WM_LBUTTONDBLCLK},   {dbl, 4, 500, WM_LBUTTONDBLCLK},
               {dbl, 5, 100, WM_LBUTTONDOWN},     {dbl, 0, 501, WM_LBUTTONDOWN},
               {plain, 0, 100, WM_LBUTTONDOWN}};
  for (const Case& c : cases) {
    gLog.clear();
    RECT rect;
    GetWindowRect(c.Window, &rect);
    Click(rect.left + 10, 10);
    ZkPumpMessages();
    ZkAdvanceClock(c.Wait);
    Click(rect.left + 10 + c.Dx, 10);
    ZkPumpMessages();
    ASSERT_EQ(2u, gLog.size());
    EXPECT_EQ((UINT)WM_LBUTTONDOWN, gLog[0].Message);
    EXPECT_EQ(c.Second, gLog[1].Message) << c.Dx << " " << c.Wait;
    // The wait keeps the first click of the next case from pairing with the last click of this
    // one.
    ZkAdvanceClock(1000);
  }
}

TEST_F(InputTest, ClickingActivatesAndHitTestsTheFrame) {
  HWND back = Make("ITPLAIN", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150);
  HWND front = Make("ITPLAIN", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 0, 200, 150);
  ASSERT_EQ(front, GetActiveWindow());
  gWatched = {WM_MOUSEACTIVATE, WM_ACTIVATE, WM_NCLBUTTONDOWN, WM_LBUTTONDOWN};
  // The point lies in the client area of the window behind, which has to come to the front before
  // it gets the press.
  Click(50, 60);
  ZkPumpMessages();
  EXPECT_EQ(back, GetActiveWindow());
  EXPECT_EQ(back, GetFocus());
  EXPECT_EQ(back, GetTopWindow(0));
  // WM_NCLBUTTONDOWN is watched too, so a count of four also shows that the click was not taken
  // for one on the frame.
  ASSERT_EQ(4u, gLog.size());
  EXPECT_EQ((UINT)WM_MOUSEACTIVATE, gLog[0].Message);
  EXPECT_EQ((Seen{front, WM_ACTIVATE, WA_INACTIVE, (LPARAM)back}), gLog[1]);
  EXPECT_EQ((Seen{back, WM_ACTIVATE, WA_CLICKACTIVE, (LPARAM)front}), gLog[2]);
  // The client area starts at 4, 23 inside the window, so the screen point 50, 60 becomes 46, 37.
  EXPECT_EQ((Seen{back, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(46, 37)}), gLog[3]);
  // The window covers 0 to 199 across and 0 to 149 down, so 198 and 148 fall on the right and
  // bottom frame, and 300 is outside it altogether.
  struct Case {
    int X, Y, Hit;
  } cases[] = {{1, 60, HTLEFT},       {198, 60, HTRIGHT},       {100, 1, HTTOP},      {100, 148, HTBOTTOM},
               {2, 2, HTTOPLEFT},     {198, 148, HTBOTTOMRIGHT}, {100, 10, HTCAPTION}, {190, 10, HTCLOSE},
               {170, 10, HTMAXBUTTON}, {150, 10, HTMINBUTTON},  {8, 10, HTSYSMENU},   {100, 100, HTCLIENT},
               {300, 60, HTNOWHERE}};
  for (const Case& c : cases)
    EXPECT_EQ(c.Hit, (int)SendMessageA(back, WM_NCHITTEST, 0, MAKELPARAM(c.X, c.Y))) << c.X << "," << c.Y;
}

TEST_F(InputTest, DraggingTheFrameSizesWithSizingAndTheCaptionMoves) {
  HWND hwnd = Make("ITPLAIN", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 150);
  gWatched = {WM_ENTERSIZEMOVE, WM_SIZING, WM_EXITSIZEMOVE};
  // The rectangle ends at 300, 250 exclusive, so this is its last pixel.
  ZkInjectMouseMove(299, 249);  // the lower right corner of the frame
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  ZkInjectMouseMove(319, 269);
  // The whole drag is queued before pumping, because the size loop runs inside the handling of the
  // press and needs the release to end.
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  ZkPumpMessages();
  // The number of WM_SIZING messages is left open; what counts is that they lie between the enter
  // and exit messages.
  ASSERT_GE(gLog.size(), 3u);
  EXPECT_EQ((UINT)WM_ENTERSIZEMOVE, gLog.front().Message);
  EXPECT_EQ((UINT)WM_SIZING, gLog[1].Message);
  EXPECT_EQ((WPARAM)WMSZ_BOTTOMRIGHT, gLog[1].WParam);
  EXPECT_EQ((UINT)WM_EXITSIZEMOVE, gLog.back().Message);
  RECT rect;
  GetWindowRect(hwnd, &rect);
  // The corner follows the mouse by 20 each way while the upper left stays put.
  EXPECT_EQ((RECT{100, 100, 320, 270}), rect);
  // The loop holds the capture while it runs and must give it back.
  EXPECT_EQ(0u, GetCapture());
  // The caption moves the window; Esc would put it back.
  ZkInjectMouseMove(150, 110);
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  ZkInjectMouseMove(170, 140);
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  ZkPumpMessages();
  GetWindowRect(hwnd, &rect);
  // The mouse went 20 right and 30 down, so all four edges shift by that much and the size stays
  // 220 x 170.
  EXPECT_EQ((RECT{120, 130, 340, 300}), rect);
  // A frame smaller than the smallest track size stops there.
  ZkInjectMouseMove(339, 299);
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  ZkInjectMouseMove(0, 0);
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  ZkPumpMessages();
  GetWindowRect(hwnd, &rect);
  // The drag to 0, 0 asks for a negative size. The window stops at 112 x 27, with its upper left
  // corner fixed.
  EXPECT_EQ((RECT{120, 130, 120 + 112, 130 + 27}), rect);
}

TEST_F(InputTest, TheCloseBoxClosesOnRelease) {
  HWND hwnd = Make("ITPLAIN", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 150);
  // This is 190, 10 within the window, the spot that answers HTCLOSE in the hit test above.
  ZkInjectMouseMove(290, 110);
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  ZkInjectMouseMove(200, 200);  // away: nothing happens
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  ZkPumpMessages();
  EXPECT_TRUE(IsWindow(hwnd));
  Click(290, 110);
  ZkPumpMessages();
  EXPECT_FALSE(IsWindow(hwnd));
}

// The wheel goes to the focus window, and DefWindowProcA hands it on to the parent. InputProc logs
// both stops, hence two entries for one turn.
TEST_F(InputTest, WheelGoesToTheFocusAndUpToTheParent) {
  HWND parent = Make("ITPLAIN", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  HWND child = Make("ITPLAIN", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent);
  SetFocus(child);
  gWatched = {WM_MOUSEWHEEL};
  ZkInjectMouseMove(20, 40);
  ZkInjectMouseWheel(-WHEEL_DELTA);
  ZkPumpMessages();
  ASSERT_EQ(2u, gLog.size());
  EXPECT_EQ(child, gLog[0].Window);
  EXPECT_EQ(parent, gLog[1].Window);
  EXPECT_EQ(-WHEEL_DELTA, GET_WHEEL_DELTA_WPARAM(gLog[0].WParam));
  // Unlike button messages, the wheel carries screen coordinates, so the injected point comes back
  // unchanged.
  EXPECT_EQ(MAKELPARAM(20, 40), gLog[0].LParam);
}

TEST_F(InputTest, FocusMovesWithKillAndSetFocus) {
  HWND parent = Make("ITPLAIN", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  HWND child = Make("ITPLAIN", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent);
  gWatched = {WM_KILLFOCUS, WM_SETFOCUS};
  // SetFocus returns the window that had the focus. Its messages are sent directly, so the log is
  // complete without pumping; each one names the other window in wParam.
  EXPECT_EQ(parent, SetFocus(child));
  std::vector<Seen> expected = {{parent, WM_KILLFOCUS, child, 0}, {child, WM_SETFOCUS, parent, 0}};
  EXPECT_EQ(expected, gLog);
  // A disabled window loses the focus.
  EnableWindow(child, FALSE);
  EXPECT_EQ(0u, GetFocus());
  EnableWindow(child, TRUE);
}

TEST_F(InputTest, SharedCursorsAndTheClassCursor) {
  HCURSOR arrow = LoadCursorA(0, IDC_ARROW);
  ASSERT_NE(0u, arrow);
  // System cursors are shared: loading one again gives the same handle. An unknown number, such as
  // 5 below, gives 0.
  EXPECT_EQ(arrow, LoadCursorA(0, IDC_ARROW));
  EXPECT_NE(arrow, LoadCursorA(0, IDC_IBEAM));
  EXPECT_EQ(0u, LoadCursorA(0, MAKEINTRESOURCEA(5)));
  EXPECT_NE(0u, LoadIconA(0, IDI_APPLICATION));
  Make("ITPLAIN", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  ZkInjectMouseMove(50, 50);
  ZkPumpMessages();
  // The mouse move makes the default handling set the cursor of the class, the I-beam from
  // SetUpTestSuite.
  EXPECT_EQ(LoadCursorA(0, IDC_IBEAM), GetCursor());
}

TEST_F(InputTest, TheCaretBlinksWithTheClock) {
  HWND hwnd = Make("ITPLAIN", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  ASSERT_TRUE(CreateCaret(hwnd, 0, 2, 14));
  EXPECT_FALSE(ZkCaretShown());  // a new caret is hidden
  ShowCaret(hwnd);
  EXPECT_TRUE(ZkCaretShown());
  // One blink time switches the caret off and the next switches it on again, so two jumps return
  // to the start.
  ZkJumpClock(GetCaretBlinkTime());
  EXPECT_FALSE(ZkCaretShown());
  ZkJumpClock(GetCaretBlinkTime());
  EXPECT_TRUE(ZkCaretShown());
  SetCaretPos(5, 6);
  POINT pt;
  GetCaretPos(&pt);
  EXPECT_EQ(5, pt.x);
  // The caret was last seen in its visible phase, so it is this call that hides it, not the
  // blinking.
  HideCaret(hwnd);
  EXPECT_FALSE(ZkCaretShown());
  DestroyCaret();
}

}  // namespace
