// Tool tips: the tool list, delays on the virtual clock, showing and hiding
// from relayed mouse input, callback texts, tracking and the tip's look.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "../WindowTestSupport.h"
#include "ParentWindowSupport.h"
#include "platform/testhooks.h"
#include "platform/zkwindowsurface.h"

namespace {

using controltest::PixelAt;
using controltest::Pump;

// Drives a tool-tip control with injected mouse input and a virtual clock, then checks its
// answers, notifications, position and pixels. Pointer moves reach OwnerProc, which relays them to
// g_tip; notifications from the tip come back to OwnerProc and are logged in g_heard. These
// variables are file-wide because a window procedure cannot reach the fixture, so SetUp fills
// g_tip and TearDown clears it before the window goes. Tests let time pass with ZkAdvanceClock,
// which allows exact limits such as 499 against 500 ms.
struct Heard {
  HWND to;
  UINT code;
  UINT_PTR id;
};

std::vector<Heard> g_heard;
// 0 while no tip control exists, which keeps OwnerProc from relaying.
HWND g_tip = 0;
// SetUp does not reset this one, so a test that changes it has to put it back.
const char* g_callbackText = "from the owner";
bool g_keepCallback = false;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The range covers pointer moves and the left, right and middle buttons. Relaying does not
  // consume the message: it still goes on to DefWindowProcA.
  if (message >= WM_MOUSEFIRST && message <= WM_MBUTTONDBLCLK && g_tip) {
    MSG msg = {};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendMessageA(g_tip, TTM_RELAYEVENT, 0, (LPARAM)&msg);
  }
  if (message == WM_NOTIFY) {
    auto* hdr = (NMHDR*)lParam;
    g_heard.push_back({hwnd, hdr->code, hdr->idFrom});
    if (hdr->code == TTN_GETDISPINFOA) {
      auto* info = (NMTTDISPINFOA*)lParam;
      info->lpszText = (LPSTR)g_callbackText;
      // Asks the tip to store the text in the tool, so that later requests are not sent to the
      // owner.
      if (g_keepCallback) info->uFlags |= TTF_DI_SETITEM;
    }
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

TOOLINFOA Info(HWND hwnd, UINT_PTR id, UINT flags = 0, const char* text = nullptr, RECT rect = {}) {
  TOOLINFOA ti = {};
  // The size tells the control which version of the structure it has been given.
  ti.cbSize = sizeof ti;
  ti.uFlags = flags;
  ti.hwnd = hwnd;
  ti.uId = id;
  ti.rect = rect;
  ti.lpszText = (LPSTR)text;
  return ti;
}

class ToolTipsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      controltest::RegisterParentClass("ToolTipOwner", OwnerProc);
      registered = true;
    }
    g_heard.clear();
    g_keepCallback = false;
    ZkResetInput();
    ZkUseVirtualClock(TRUE);
    // A popup without a border, so its client area starts at screen (100, 100): client (20, 20) is
    // screen (120, 120).
    owner_ = CreateWindowExA(0, "ToolTipOwner", "", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, 0, 0, 0, 0);
    // Uses the owner's class, so mouse input over the child is relayed too, with the child as the
    // message's window. It lies at screen (300, 200).
    child_ = CreateWindowExA(0, "ToolTipOwner", "", WS_CHILD | WS_VISIBLE, 200, 100, 50, 50, owner_, (HMENU)7, 0, 0);
    // TTS_ALWAYSTIP lets tips appear whether or not the owner is active, so the tests need not
    // activate it.
    g_tip = tip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                   0, 0, 0, 0, owner_, 0, 0, 0);
    ASSERT_NE(tip_, (HWND)0);
    Pump();
  }
  void TearDown() override {
    // Cleared first, so that mouse messages arriving during the teardown are not relayed to a
    // destroyed window.
    g_tip = 0;
    DestroyWindow(tip_);
    DestroyWindow(owner_);
    Pump();
    ZkUseVirtualClock(FALSE);
    ZkResetInput();
  }
  bool Add(TOOLINFOA ti) { return SendMessageA(tip_, TTM_ADDTOOLA, 0, (LPARAM)&ti) != 0; }
  std::string Text(HWND hwnd, UINT_PTR id, int size = 80) {
    // The initial text shows through when the control writes nothing, which is how an unknown tool
    // is recognised. A size above 300 would let the control write past this buffer.
    char buffer[300] = "unchanged";
    TOOLINFOA ti = Info(hwnd, id);
    ti.lpszText = buffer;
    SendMessageA(tip_, TTM_GETTEXTA, size, (LPARAM)&ti);
    return buffer;
  }
  // Moves the pointer to a client point of the owner.
  void MoveTo(int x, int y) {
    POINT p{x, y};
    ClientToScreen(owner_, &p);
    ZkInjectMouseMove(p.x, p.y);
    Pump();
  }
  bool Shown() { return IsWindowVisible(tip_) != FALSE; }
  int Count(UINT code) {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const Heard& h : g_heard) n += h.code == code;
    return n;
  }
  HWND owner_ = 0, child_ = 0, tip_ = 0;
};

TEST_F(ToolTipsTest, ToolsAreAddedFoundChangedAndDeleted) {
  EXPECT_TRUE(Add(Info(owner_, 1, 0, "first", {0, 0, 50, 50})));
  // The second tool has another text but the same window and id. It must be refused, and the text
  // read below must still be the first one.
  EXPECT_FALSE(Add(Info(owner_, 1, 0, "again"))) << "one tool per window and id";
  // With TTF_IDISHWND the id is itself a window handle, and the tool's area is that window instead
  // of a rectangle.
  EXPECT_TRUE(Add(Info(owner_, (UINT_PTR)child_, TTF_IDISHWND, "child")));
  EXPECT_EQ(SendMessageA(tip_, TTM_GETTOOLCOUNT, 0, 0), 2);
  EXPECT_EQ(Text(owner_, 1), "first");
  EXPECT_EQ(Text(owner_, 1, 3), "fi") << "the size counts the terminator";
  EXPECT_EQ(Text(owner_, 99), "unchanged");

  TOOLINFOA ti = Info(owner_, 1);
  ASSERT_TRUE(SendMessageA(tip_, TTM_GETTOOLINFOA, 0, (LPARAM)&ti));
  EXPECT_EQ(ti.rect, (RECT{0, 0, 50, 50}));
  ti.rect = RECT{5, 6, 7, 8};
  SendMessageA(tip_, TTM_NEWTOOLRECTA, 0, (LPARAM)&ti);
  // Emptied so that the next answer has to come from the control and not from what was left in the
  // structure.
  ti.rect = RECT{};
  ASSERT_TRUE(SendMessageA(tip_, TTM_GETTOOLINFOA, 0, (LPARAM)&ti));
  EXPECT_EQ(ti.rect, (RECT{5, 6, 7, 8}));

  ti.lpszText = (LPSTR)"second";
  SendMessageA(tip_, TTM_UPDATETIPTEXTA, 0, (LPARAM)&ti);
  EXPECT_EQ(Text(owner_, 1), "second");
  // All 300 characters must be accepted, yet a buffer of 300 holds only 299 of them and the
  // terminator.
  std::string longText(300, 'x');
  ti.lpszText = (LPSTR)longText.c_str();
  SendMessageA(tip_, TTM_UPDATETIPTEXTA, 0, (LPARAM)&ti);
  EXPECT_EQ(Text(owner_, 1, 300), longText.substr(0, 299));

  // The W forms find the same tools.
  TOOLINFOW wi = {};
  wi.cbSize = sizeof wi;
  wi.hwnd = owner_;
  wi.uId = (UINT_PTR)child_;
  WCHAR wide[16];
  wi.lpszText = wide;
  // The answer is the number of characters copied without the terminator, 5 for "child".
  EXPECT_EQ(SendMessageA(tip_, TTM_GETTEXTW, 16, (LPARAM)&wi), 5);
  EXPECT_EQ(std::u16string(wide), u"child");

  // A tool of the oldest size has no lParam; it is still accepted.
  TOOLINFOA old = Info(owner_, 3, 0, "old");
  old.cbSize = TTTOOLINFOA_V1_SIZE;
  EXPECT_TRUE(Add(old));

  TOOLINFOA gone = Info(owner_, 1);
  SendMessageA(tip_, TTM_DELTOOLA, 0, (LPARAM)&gone);
  EXPECT_FALSE(SendMessageA(tip_, TTM_GETTOOLINFOA, 0, (LPARAM)&gone));
  EXPECT_EQ(SendMessageA(tip_, TTM_GETTOOLCOUNT, 0, 0), 2);
  TOOLINFOA first = {};
  first.cbSize = sizeof first;
  // Enumeration is by position: with tool 1 gone, the child tool moves up to index 0. Two tools
  // remain, so index 2 is past the end.
  ASSERT_TRUE(SendMessageA(tip_, TTM_ENUMTOOLSA, 0, (LPARAM)&first));
  EXPECT_EQ(first.uId, (UINT_PTR)child_);
  EXPECT_FALSE(SendMessageA(tip_, TTM_ENUMTOOLSA, 2, (LPARAM)&first));
}

TEST_F(ToolTipsTest, DelaysFollowTheInitialOneUnlessSetApart) {
  // The rows run in order on one control, so each starts from the delays the one before it left.
  // Unless set apart, autopop is ten times the initial delay and reshow a fifth of it: 200 gives
  // 2000 and 40. An autopop of 900 survives the change of the initial delay to 300, and -1 brings
  // it back to 3000.
  struct Case {
    int which;
    int value;  // -1 back to the default
    int initial, autopop, reshow;
  } cases[] = {
      {TTDT_AUTOMATIC, -1, 500, 5000, 100}, {TTDT_AUTOMATIC, 200, 200, 2000, 40},
      {TTDT_AUTOPOP, 900, 200, 900, 40},    {TTDT_INITIAL, 300, 300, 900, 60},
      {TTDT_AUTOPOP, -1, 300, 3000, 60},    {TTDT_AUTOMATIC, -1, 500, 5000, 100},
  };
  for (const Case& c : cases) {
    // MAKELPARAM keeps 16 bits, so -1 travels as 0xFFFF and the control has to read the low word
    // as a signed number.
    SendMessageA(tip_, TTM_SETDELAYTIME, c.which, MAKELPARAM(c.value, 0));
    EXPECT_EQ(SendMessageA(tip_, TTM_GETDELAYTIME, TTDT_INITIAL, 0), c.initial) << c.which << " " << c.value;
    EXPECT_EQ(SendMessageA(tip_, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), c.autopop) << c.which << " " << c.value;
    EXPECT_EQ(SendMessageA(tip_, TTM_GETDELAYTIME, TTDT_RESHOW, 0), c.reshow) << c.which << " " << c.value;
  }
}

TEST_F(ToolTipsTest, ARestingPointerShowsTheTipAfterTheInitialDelayAndAutoPopHidesIt) {
  ASSERT_TRUE(Add(Info(owner_, 5, 0, "Rect tip", {10, 10, 110, 60})));
  MoveTo(20, 20);
  // One millisecond short of the initial delay; the next step reaches it exactly.
  ZkAdvanceClock(499);
  EXPECT_FALSE(Shown());
  ZkAdvanceClock(1);
  ASSERT_TRUE(Shown());
  ASSERT_EQ(Count(TTN_SHOW), 1);
  // TTN_SHOW is expected to be the last thing logged and to carry the tool's own window and id.
  EXPECT_EQ(g_heard.back().to, owner_);
  EXPECT_EQ(g_heard.back().id, (UINT_PTR)5);
  RECT r;
  GetWindowRect(tip_, &r);
  EXPECT_EQ(r.left, 120) << "at the pointer's x";
  EXPECT_EQ(r.top, 140) << "20 pixels below the pointer";
  // "Rect tip" is 8 cells of 6 pixels, plus the border and padding.
  EXPECT_EQ(r.right - r.left, 48 + 8);
  // One line of the 13-pixel font, with the same 8 pixels of border and padding as in the width.
  EXPECT_EQ(r.bottom - r.top, 13 + 8);
  TOOLINFOA current = {};
  current.cbSize = sizeof current;
  EXPECT_TRUE(SendMessageA(tip_, TTM_GETCURRENTTOOLA, 0, (LPARAM)&current));
  EXPECT_EQ(current.uId, (UINT_PTR)5);

  ZkAdvanceClock(4999);
  EXPECT_TRUE(Shown());
  ZkAdvanceClock(1);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(Count(TTN_POP), 1);

  // After an auto-pop the same tool stays quiet ...
  MoveTo(30, 30);
  // Twice the initial delay, so the tip stays hidden because the tool is quiet and not because
  // time is short.
  ZkAdvanceClock(1000);
  EXPECT_FALSE(Shown());
  // ... until the pointer has left it.
  MoveTo(200, 20);
  MoveTo(30, 30);
  ZkAdvanceClock(500);
  EXPECT_TRUE(Shown());
}

TEST_F(ToolTipsTest, AButtonOrAMoveOffTheToolHidesTheTip) {
  ASSERT_TRUE(Add(Info(owner_, 5, 0, "Rect tip", {10, 10, 110, 60})));
  MoveTo(20, 20);
  ZkAdvanceClock(500);
  ASSERT_TRUE(Shown());
  // The press alone must hide the tip, before the button is released.
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  Pump();
  EXPECT_FALSE(Shown());
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  Pump();
  ZkAdvanceClock(1000);
  EXPECT_FALSE(Shown()) << "a clicked tool stays quiet";

  // Leaving the tool ends its quiet state, so resting on it again shows the tip after the usual
  // delay.
  MoveTo(150, 150);
  MoveTo(20, 20);
  ZkAdvanceClock(500);
  ASSERT_TRUE(Shown());
  MoveTo(150, 150);
  EXPECT_FALSE(Shown());
  // One for the button press and one for the move off the tool.
  EXPECT_EQ(Count(TTN_POP), 2);
  // An inactive control shows nothing.
  SendMessageA(tip_, TTM_ACTIVATE, FALSE, 0);
  MoveTo(20, 20);
  ZkAdvanceClock(1000);
  EXPECT_FALSE(Shown());
}

TEST_F(ToolTipsTest, AWindowToolAsksItsWindowForACallbackText) {
  ASSERT_TRUE(Add(Info(owner_, (UINT_PTR)child_, TTF_IDISHWND, LPSTR_TEXTCALLBACKA)));
  // Reading the text is enough to make the control ask for it; no tip has to be shown.
  EXPECT_EQ(Text(owner_, (UINT_PTR)child_), "from the owner");
  ASSERT_EQ(g_heard.size(), 1u);
  EXPECT_EQ(g_heard[0].code, (UINT)TTN_GETDISPINFOA);
  // The request goes to the window given in the tool, the owner, and names the child through the
  // id.
  EXPECT_EQ(g_heard[0].to, owner_);
  EXPECT_EQ(g_heard[0].id, (UINT_PTR)child_);

  g_heard.clear();
  // Client (210, 110) of the owner is (10, 10) in the child.
  MoveTo(210, 110);  // over the child window
  ZkAdvanceClock(500);
  ASSERT_TRUE(Shown());
  EXPECT_EQ(Count(TTN_GETDISPINFOA), 1);
  EXPECT_EQ(Count(TTN_SHOW), 1);

  // With TTF_DI_SETITEM the answer is kept and not asked for again.
  g_keepCallback = true;
  g_callbackText = "kept";
  EXPECT_EQ(Text(owner_, (UINT_PTR)child_), "kept");
  // The owner would now answer differently, so "kept" can come only from the tool. This also
  // restores the shared text for other tests.
  g_callbackText = "from the owner";
  g_heard.clear();
  EXPECT_EQ(Text(owner_, (UINT_PTR)child_), "kept");
  EXPECT_TRUE(g_heard.empty());
}

TEST_F(ToolTipsTest, ATrackingToolShowsWhereItIsPutAndIgnoresThePointer) {
  ASSERT_TRUE(Add(Info(owner_, 9, TTF_TRACK | TTF_ABSOLUTE, "tracked")));
  // The position is set before the tip is activated, so it first appears there. TTF_ABSOLUTE makes
  // the control use the point as it is.
  SendMessageA(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(400, 300));
  TOOLINFOA ti = Info(owner_, 9);
  SendMessageA(tip_, TTM_TRACKACTIVATE, TRUE, (LPARAM)&ti);
  ASSERT_TRUE(Shown());
  RECT r;
  GetWindowRect(tip_, &r);
  EXPECT_EQ(r.left, 400);
  EXPECT_EQ(r.top, 300);
  // Moves the tip while it is shown, without a second activation.
  SendMessageA(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(410, 320));
  GetWindowRect(tip_, &r);
  EXPECT_EQ(r.left, 410);
  EXPECT_EQ(r.top, 320);
  MoveTo(20, 20);
  ZkAdvanceClock(10000);
  EXPECT_TRUE(Shown()) << "no auto-pop while tracking";
  SendMessageA(tip_, TTM_TRACKACTIVATE, FALSE, (LPARAM)&ti);
  EXPECT_FALSE(Shown());
  // Neither the new position nor the pointer's move may have caused another show.
  EXPECT_EQ(Count(TTN_SHOW), 1);
  EXPECT_EQ(Count(TTN_POP), 1);
}

TEST_F(ToolTipsTest, AMaximumWidthWrapsTheTextOntoLines) {
  // Answers the previous limit, where -1 stands for none.
  EXPECT_EQ(SendMessageA(tip_, TTM_SETMAXTIPWIDTH, 0, 60), -1);
  EXPECT_EQ(SendMessageA(tip_, TTM_GETMAXTIPWIDTH, 0, 0), 60);
  ASSERT_TRUE(Add(Info(owner_, 5, 0, "one two three four", {10, 10, 110, 60})));
  MoveTo(20, 20);
  ZkAdvanceClock(500);
  ASSERT_TRUE(Shown());
  RECT r;
  GetWindowRect(tip_, &r);
  // The limit of 60 holds ten 6-pixel cells. "one two three" would need 13, so the line breaks
  // after "two"; "three four" needs exactly ten. The 8 pixels of border and padding come on top.
  EXPECT_LE(r.right - r.left, 60 + 8);
  EXPECT_EQ(r.bottom - r.top, 2 * 13 + 8) << "\"one two\" and \"three four\"";
}

TEST_F(ToolTipsTest, TheTipIsDrawnInTheInfoColoursWithAFrame) {
  ASSERT_TRUE(Add(Info(owner_, 5, 0, "Rect tip", {10, 10, 110, 60})));
  MoveTo(20, 20);
  ZkAdvanceClock(500);
  ASSERT_TRUE(Shown());
  UpdateWindow(tip_);
  EXPECT_EQ(PixelAt(tip_, 0, 0), 0x000000u) << "frame";
  EXPECT_EQ(PixelAt(tip_, 1, 1), 0xFFFFE1u) << "face in the info background";
  int text = 0;
  // The text area inside 4 pixels of border and padding: 48 wide for eight cells and 13 high. The
  // black frame is left out of the count.
  for (int y = 4; y < 17; ++y)
    for (int x = 4; x < 52; ++x) text += PixelAt(tip_, x, y) == 0x000000u;
  EXPECT_GT(text, 20) << "the text in the info text colour";

  SendMessageA(tip_, TTM_SETTIPBKCOLOR, RGB(0, 0, 255), 0);
  EXPECT_EQ((COLORREF)SendMessageA(tip_, TTM_GETTIPBKCOLOR, 0, 0), RGB(0, 0, 255));
  // Paints only what has been invalidated, so the new colour shows up only if setting it marks the
  // tip for repainting.
  UpdateWindow(tip_);
  EXPECT_EQ(PixelAt(tip_, 1, 1), 0x0000FFu);
}

TEST_F(ToolTipsTest, ACentredTipSitsUnderItsToolAndStaysOnTheScreen) {
  // The child tool spans screen x 300-350, y 200-250.
  ASSERT_TRUE(Add(Info(owner_, (UINT_PTR)child_, TTF_IDISHWND | TTF_CENTERTIP, "centred")));
  MoveTo(210, 110);
  ZkAdvanceClock(500);
  ASSERT_TRUE(Shown());
  RECT r;
  GetWindowRect(tip_, &r);
  // Seven cells and the padding make 50, exactly the child's width, so the centred tip starts at
  // the child's left edge, 300.
  int width = 7 * 6 + 8;
  EXPECT_EQ(r.left, 300 + (50 - width) / 2);
  EXPECT_EQ(r.top, 250);
  SendMessageA(tip_, TTM_POP, 0, 0);
  EXPECT_FALSE(Shown());

  // Near the screen's right and bottom edges the tip moves inside.
  SetWindowPos(owner_, 0, 900, 700, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Covers the owner's whole client area; the point used next lies outside the child, so this tool
  // is the one that is hit.
  ASSERT_TRUE(Add(Info(owner_, 8, 0, "a rather long tip text", {0, 0, 300, 200})));
  MoveTo(100, 60);  // screen (1000, 760)
  ZkAdvanceClock(500);
  ASSERT_TRUE(Shown());
  GetWindowRect(tip_, &r);
  // 22 cells and the padding make 140, so a tip starting at x 1000 would end at 1140. It is moved
  // left to end at 1024.
  EXPECT_EQ(r.right, 1024);
  // Placed 20 pixels below the pointer, the tip would run from 780 to 801. It ends at the
  // pointer's y instead.
  EXPECT_EQ(r.bottom, 760) << "above the pointer when there is no room below";
}

}  // namespace
