// Script windows answering their own frame messages: the glue layout on
// resizing and the tracking sizes, the sizing rectangle a script may
// change, the window's scroll bars reported to the script, the wait
// cursor's refusals, hidden sizing borders, clicks that bring a window
// forward, windows hidden with their minimised owner, palettes and the
// commands a control answers itself.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include <windows.h>

#include "Interpreter.h"
#include "Owner.h"
#include "GUICORE.h"
#include "PrivateIni.h"
#include "ProcessorHarness.h"
#include "WND.h"
#include "WaitCursor.h"
#include "ZVConnect.h"
#include "platform/testhooks.h"

namespace {

// Opens real windows from script descriptions and sends them frame messages, then compares the
// script's trace, the native window's state and the message's answer with what is expected. The
// fixture loads the script modules and defines a window class W whose handlers trace their
// arguments, so the output shows which handlers ran and in what order. A test opens its windows
// with OpenDescribed, reaches the C++ object through Native and usually clears the output just
// before the message it examines. TearDown empties the script variables while the processor still
// exists.
class WndFrameMessages : public ProcessorFixture<>, public PrivateIni {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeIni("zkframe"));
    ProcessorFixture::SetUp();
    // The hosts load the base module (RECT) before any script.
    ASSERT_EQ(Run("Zelk->Load(\"basemod\"); Zelk->Load(\"Frm\");"), 0) << P->Err;
    // Each trace ends in a space so that several calls can be compared as one string. The default
    // answer of -1 is what a test replaces with 0 when it wants the script's answer to stand.
    // Events 532, 273 and 277 are bound to handlers, but 276 is not, so a horizontal scroll shows
    // up through OnCommand alone.
    ASSERT_EQ(Run("class W : GWnd { answer; };\n"
                  "new W::W(object String) = <| param n; self->GWnd(n); .answer = -1; |>;\n"
                  "new W::W(object String, int) = <| param n, h; self->GWnd(n, h); .answer = -1; |>;\n"
                  "new W::CanClose(void) = <| trace \"CanClose \"; return TRUE; |>;\n"
                  "new W::OnPaletteChanged(boolean) = <| param own; trace \"palette \", own, \" \"; |>;\n"
                  "new W::OnCommand(int, int, int) = <| param id, code, pos; trace \"bar \", id, \" \", code, \" \", pos, \" \"; return -1; |>;\n"
                  "new W::OnSizing(refer object RECT, int) = <| param r, edge; trace \"sizing \", edge, \" \"; r.right = r.left + 321; return .answer; |>;\n"
                  "new W::OnCmd(int, int) = <| param id, code; trace \"cmd \", id, \" \", code, \" \"; return .answer; |>;\n"
                  "new W::OnScroll(int, int) = <| param code, pos; trace \"vscroll \", code, \" \", pos, \" \"; return -1; |>;\n"
                  "event 532, W::OnSizing; event 273, W::OnCmd; event 277, W::OnScroll;\n"),
              0)
        << P->Err;
  }
  void TearDown() override {
    // Ends a wait cursor that a failed test may have left on; the wait cursor test shows that an
    // end without a begin does no harm.
    zk::gui::EndWaitCursor();
    P->ClearErrorStatus();
    // Drops the script's windows while the processor can still run script, then pumps what is left
    // in the queue, so that neither reaches the base fixture's TearDown or the next test.
    Run("w = 0; v = 0;");
    ZkPumpMessages();
    ProcessorFixture::TearDown();
    RemoveIni();
    // The next test builds a processor of its own: its Frm::GetID is not this one.
    GUIForgetCachedFunctions();
  }
  // Opens w, a window of a popup description with the members given.
  HWND OpenDescribed(const char* name, const char* members, const char* var = "w") {
    // The members are pasted in as script, so they must be whole statements ending in a semicolon.
    // The description goes into the window list before the instance is made, because the instance
    // finds it by name. A second window in the same test needs another variable, or it would
    // replace the first in w.
    std::string script = std::string("global d = instance FrmWnd(); d.Name = \"") + name +
                         "\"; d.Type = \"popup\"; d.Caption = \"" + name + "\"; " + members +
                         " Frm().WndList ,= d; global " + var + " = instance W(\"" + name + "\"); " + var +
                         "->Open();";
    // EXPECT and not ASSERT, because gtest's ASSERT returns without a value and this function must
    // return a handle.
    EXPECT_EQ(Run(script.c_str()), 0) << P->Err;
    return static_cast<HWND>(Eval(std::string("return ") + var + "->GetID();"));
  }
  // Gives null for a handle without a permanent C++ object or with one of another class, so
  // callers check the result before using it.
  static GWnd* Native(HWND hwnd) { return dynamic_cast<GWnd*>(CWnd::FromHandlePermanent(hwnd)); }
  static RECT ItemRect(HWND item) {
    RECT r;
    GetWindowRect(item, &r);
    // Treats the rectangle as two points and turns screen into parent client coordinates.
    // Positions taken before and after a resize can then be compared wherever the window itself
    // stands.
    MapWindowPoints(0, GetParent(item), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // Whether a lies above b among the top-level windows.
  static bool IsAbove(HWND a, HWND b) {
    // GW_HWNDNEXT walks down the z-order, so finding b on the way means that a is above it. The
    // result is false when b is higher.
    for (HWND at = GetWindow(a, GW_HWNDNEXT); at; at = GetWindow(at, GW_HWNDNEXT))
      if (at == b) return true;
    return false;
  }
  // Measures with the frame included, the same size that SetWindowPos takes, so tests can add to
  // it and pass it back.
  static SIZE OuterSize(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
  }
};

const char kResizable[] = "d.HasBorder = TRUE; d.IsResizable = TRUE; d.HasSysMenu = TRUE; d.IsVisible = TRUE;"
                          " d.left = 10; d.top = 10; d.right = 250; d.bottom = 200;";

TEST_F(WndFrameMessages, GlueKeepsAControlAtTheBottomRightWhenTheWindowGrows) {
  HWND hwnd = OpenDescribed("Glued", kResizable);
  ASSERT_TRUE(IsWindow(hwnd));
  GWnd* wnd = Native(hwnd);
  ASSERT_NE(wnd, nullptr);
  RECT client;
  GetClientRect(hwnd, &client);
  // The button has the id 5, and that id, not the handle, is how the glue pair names it. It starts
  // 70 units from the right and 30 from the bottom of the client area.
  HWND button = CreateWindowExA(0, "Button", "ok", WS_CHILD | WS_VISIBLE, client.right - 70, client.bottom - 30, 60,
                                20, hwnd, static_cast<HMENU>(5), 0, nullptr);
  // The glue is given its window before the pair is added, since a pair names its control by an id
  // within that window.
  wnd->Glue().SetWindow(hwnd);
  ASSERT_TRUE(wnd->Glue().AddPair(5, -1, 0x0A0A, false));
  const RECT before = ItemRect(button);
  const SIZE outer = OuterSize(hwnd);
  // Grows the window by 30 and 20. The button must move by just these amounts and keep its size of
  // 60 by 20, which tells moving from stretching.
  SetWindowPos(hwnd, 0, 0, 0, outer.cx + 30, outer.cy + 20, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT after = ItemRect(button);
  EXPECT_EQ(after.left - before.left, 30);
  EXPECT_EQ(after.top - before.top, 20);
  EXPECT_EQ(after.right - after.left, 60);
  EXPECT_EQ(after.bottom - after.top, 20);
  EXPECT_EQ(wnd->Glue().State(), gui::kGlueSettled);
}

TEST_F(WndFrameMessages, TrackingSizesComeFromTheDesktopRuleAndTheGlueMinimum) {
  HWND hwnd = OpenDescribed("Tracked", kResizable);
  GWnd* wnd = Native(hwnd);
  ASSERT_NE(wnd, nullptr);
  // Without pairs the minimum is the window layer's own.
  MINMAXINFO plain{};
  // Odd values that the handler would hardly work out itself: finding 11 and 12 again shows that
  // the minimum was left alone.
  plain.ptMinTrackSize = POINT{11, 12};
  SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&plain));
  EXPECT_EQ(plain.ptMinTrackSize.x, 11);
  EXPECT_EQ(plain.ptMinTrackSize.y, 12);
  // The expected maximum of 3000 plus the frame on both sides holds for a screen narrower than
  // 3000, so the test stops on a wider one.
  ASSERT_LT(GetSystemMetrics(SM_CXSCREEN), 3000);
  EXPECT_EQ(plain.ptMaxTrackSize.x, 3000 + 2 * GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(plain.ptMaxTrackSize.y, 3000 + 2 * GetSystemMetrics(SM_CYFRAME));
  EXPECT_EQ(plain.ptMaxSize.x, GetSystemMetrics(SM_CXMAXIMIZED));
  EXPECT_EQ(plain.ptMaxSize.y, GetSystemMetrics(SM_CYMAXIMIZED));
  // A pair made at this client size makes it the minimum.
  RECT client;
  GetClientRect(hwnd, &client);
  CreateWindowExA(0, "Button", "b", WS_CHILD | WS_VISIBLE, 5, 5, 40, 20, hwnd, static_cast<HMENU>(6), 0, nullptr);
  wnd->Glue().SetWindow(hwnd);
  ASSERT_TRUE(wnd->Glue().AddPair(6, -1, 0x0A0A, false));
  const SIZE outer = OuterSize(hwnd);
  MINMAXINFO glued{};
  SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&glued));
  // The minimum is the client size at the time of pairing plus what the frame adds. The window has
  // not changed since, so the sum comes to the present outer size.
  EXPECT_EQ(glued.ptMinTrackSize.x, client.right + (outer.cx - client.right));
  EXPECT_EQ(glued.ptMinTrackSize.y, client.bottom + (outer.cy - client.bottom));
  // Sizing the window below it is refused by the window layer.
  SetWindowPos(hwnd, 0, 0, 0, 50, 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The 50 by 40 asked for is below the minimum, so the window must still have the outer size
  // measured before.
  const SIZE clamped = OuterSize(hwnd);
  EXPECT_EQ(clamped.cx, outer.cx);
  EXPECT_EQ(clamped.cy, outer.cy);
}

TEST_F(WndFrameMessages, AGlueThatNeverSettlesWarnsWithTheTemplateName) {
  HWND hwnd = OpenDescribed("Restless", kResizable);
  GWnd* wnd = Native(hwnd);
  ASSERT_NE(wnd, nullptr);
  CreateWindowExA(0, "Button", "b", WS_CHILD | WS_VISIBLE, 5, 5, 40, 20, hwnd, static_cast<HMENU>(7), 0, nullptr);
  wnd->Glue().SetWindow(hwnd);
  // Follows the right edge, then the left edge: each pass moves it twice.
  ASSERT_TRUE(wnd->Glue().AddPair(7, -1, 0x2000, false));
  // The second pair pulls the same control by its other edge, so the two undo one another and the
  // layout cannot come to rest.
  ASSERT_TRUE(wnd->Glue().AddPair(7, -1, 0x1000, false));
  P->ClearOutput();
  const SIZE outer = OuterSize(hwnd);
  // Changes the width alone, as both pairs concern the left and right edges.
  SetWindowPos(hwnd, 0, 0, 0, outer.cx + 40, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(wnd->Glue().State(), gui::kGlueUnsettled);
  // One warning for the one resize.
  const std::string warning = "WARNING: Can't adjust glue items: 'Restless'";
  const size_t at = P->Err.find(warning);
  EXPECT_NE(at, std::string::npos) << P->Err;
  // Searches on from just behind the first hit; a second find would mean the warning was repeated
  // for the passes of one resize.
  EXPECT_EQ(P->Err.find(warning, at + 1), std::string::npos) << P->Err;
}

TEST_F(WndFrameMessages, TheSizingRectangleTravelsThroughARectObjectAndBack) {
  HWND hwnd = OpenDescribed("Sizer", kResizable);
  RECT rect = {10, 20, 110, 120};
  // Not allowed: the rectangle stays.
  SendMessageA(hwnd, WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&rect));
  EXPECT_EQ(rect.right, 110);
  // Binding event 532 to a handler is not enough: until the window allows it, the message leaves
  // the rectangle and the trace untouched.
  ASSERT_EQ(Run("w->AllowEvent(532);"), 0);
  P->ClearOutput();
  SendMessageA(hwnd, WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&rect));
  EXPECT_EQ(P->Out, "sizing 2 ");
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  // The handler sets right to left + 321, so 10 gives 331. The other three sides come back from
  // the script object as they went in.
  EXPECT_EQ(rect.right, 331);
  EXPECT_EQ(rect.bottom, 120);
}

TEST_F(WndFrameMessages, TheWindowsOwnBarsReachTheScriptsCommandMap) {
  HWND hwnd = OpenDescribed("Bars", "d.HasBorder = TRUE; d.HasVScroll = TRUE; d.HasHScroll = TRUE; d.IsVisible = TRUE;"
                                    " d.left = 10; d.top = 10; d.right = 210; d.bottom = 160;");
  // The rows below build on one another: the vertical bar goes from 10 by a line to 11, by a page
  // of a tenth of 100 to 21, and by the thumb to 100, where it stays.
  SetScrollRange(hwnd, SB_VERT, 0, 100, FALSE);
  SetScrollPos(hwnd, SB_VERT, 10, FALSE);
  SetScrollRange(hwnd, SB_HORZ, 0, 50, FALSE);
  P->ClearOutput();
  struct Case {
    UINT Message;
    WPARAM WParam;
    const char* Out;
    int Bar, Position;
  } cases[] = {
      {WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), "vscroll 1 11 bar 65538 1 11 ", SB_VERT, 11},
      {WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), "vscroll 3 21 bar 65538 3 21 ", SB_VERT, 21},
      // A thumb track is passed on unclamped; the window layer keeps the
      // bar itself within its range.
      {WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 500), "vscroll 5 500 bar 65538 5 100 ", SB_VERT, 100},
      // A code that moves nothing is no event; the command map still hears it.
      {WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), "bar 65538 6 100 ", SB_VERT, 100},
      {WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), "bar 65537 1 1 ", SB_HORZ, 1},
  };
  // The event handler runs before the command map, as the order in the trace shows. For the thumb
  // track the handler gets the raw 500, but OnCommand gets 100, the position the bar really took.
  for (const Case& c : cases) {
    P->ClearOutput();
    SendMessageA(hwnd, c.Message, c.WParam, 0);
    EXPECT_EQ(P->Out, c.Out) << c.WParam;
    EXPECT_EQ(GetScrollPos(hwnd, c.Bar), c.Position) << c.WParam;
  }
}

TEST_F(WndFrameMessages, DisabledBarArrowsStopTheWheel) {
  HWND hwnd = OpenDescribed("Wheel", "d.HasBorder = TRUE; d.HasVScroll = TRUE; d.IsVisible = TRUE;"
                                     " d.left = 10; d.top = 10; d.right = 210; d.bottom = 160;");
  GWnd* wnd = Native(hwnd);
  ASSERT_NE(wnd, nullptr);
  SetScrollRange(hwnd, SB_VERT, 0, 100, FALSE);
  SetScrollPos(hwnd, SB_VERT, 50, FALSE);
  struct Case {
    int Bar;
    UINT Arrows;
    bool Vertical, Horizontal;
    LRESULT Answer;
  } cases[] = {
      {SB_VERT, ESB_DISABLE_BOTH, false, true, 0},
      {SB_BOTH, ESB_ENABLE_BOTH, true, true, 1},
      {SB_HORZ, ESB_DISABLE_UP, true, false, 1},
      {SB_BOTH, ESB_DISABLE_DOWN, false, false, 0},
  };
  for (const Case& c : cases) {
    // The settings carry over from row to row, so the first row leaves the horizontal bar enabled
    // and the last disables both. One disabled arrow is enough for a bar to count as disabled.
    wnd->SetScrollBarArrows(c.Bar, c.Arrows);
    EXPECT_EQ(wnd->IsScrollBarEnabled(SB_VERT), c.Vertical) << c.Bar << " " << c.Arrows;
    EXPECT_EQ(wnd->IsScrollBarEnabled(SB_HORZ), c.Horizontal) << c.Bar << " " << c.Arrows;
    // The delta of 120 sits in the high word. The answer follows the vertical bar: it is 1 with
    // the horizontal bar disabled and 0 once the vertical one is.
    EXPECT_EQ(SendMessageA(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0), c.Answer) << c.Bar << " " << c.Arrows;
  }
}

TEST_F(WndFrameMessages, TheWaitCursorRefusesHitsActivationAndShowsItself) {
  HWND hwnd = OpenDescribed("Busy", kResizable);
  RECT outer;
  GetWindowRect(hwnd, &outer);
  // Hit tests take screen coordinates, so the point is counted from the window's outer corner, far
  // enough in to clear the frame and caption. The next check confirms that it lies in the client
  // area.
  const LPARAM inside = MAKELPARAM(outer.left + 40, outer.top + 60);
  const LRESULT normal = SendMessageA(hwnd, WM_NCHITTEST, 0, inside);
  EXPECT_EQ(normal, HTCLIENT);
  zk::gui::BeginWaitCursor();
  zk::gui::BeginWaitCursor();
  EXPECT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, inside), HTERROR);
  EXPECT_EQ(SendMessageA(hwnd, WM_MOUSEACTIVATE, static_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
            MA_NOACTIVATEANDEAT);
  // Clears the cursor first, so that finding the wait cursor afterwards proves the message set it.
  SetCursor(0);
  EXPECT_EQ(SendMessageA(hwnd, WM_SETCURSOR, static_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 1);
  EXPECT_EQ(GetCursor(), LoadCursorA(0, IDC_WAIT));
  // Two begins need two ends.
  zk::gui::EndWaitCursor();
  EXPECT_TRUE(zk::gui::IsWaitCursorActive());
  zk::gui::EndWaitCursor();
  EXPECT_FALSE(zk::gui::IsWaitCursorActive());
  // One end too many must not push the count below zero, or a later begin would fail to turn the
  // cursor on.
  zk::gui::EndWaitCursor();
  EXPECT_FALSE(zk::gui::IsWaitCursorActive());
  EXPECT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, inside), HTCLIENT);
  // Over the client area the window shows its own cursor.
  EXPECT_EQ(SendMessageA(hwnd, WM_SETCURSOR, static_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 1);
  EXPECT_EQ(GetCursor(), LoadCursorA(0, IDC_ARROW));
}

TEST_F(WndFrameMessages, AFixedBorderShownAsAFrameAnswersBorderInsteadOfSizingEdges) {
  // A border without sizing: the window gets a sizing frame whose edges
  // do not size.
  HWND fixed = OpenDescribed("Fixed", "d.HasBorder = TRUE; d.IsVisible = TRUE; d.left = 10; d.top = 10;"
                                      " d.right = 210; d.bottom = 160;");
  HWND sizable = OpenDescribed("Sizable", kResizable, "v");
  for (HWND hwnd : {fixed, sizable}) {
    RECT outer;
    GetWindowRect(hwnd, &outer);
    // The middle of a side keeps the point away from the corners, which answer with codes of their
    // own.
    const int midY = (outer.top + outer.bottom) / 2, midX = (outer.left + outer.right) / 2;
    struct Case {
      POINT At;
      LRESULT Sizable;
    } cases[] = {
        {{outer.left + 1, midY}, HTLEFT},
        {{outer.right - 2, midY}, HTRIGHT},
        {{midX, outer.bottom - 2}, HTBOTTOM},
        {{outer.right - 2, outer.bottom - 2}, HTBOTTOMRIGHT},
    };
    for (const Case& c : cases) {
      // The fixed window answers HTBORDER at all four points, corner included, so that the window
      // layer starts no sizing there.
      const LRESULT expected = hwnd == fixed ? HTBORDER : c.Sizable;
      EXPECT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(c.At.x, c.At.y)), expected) << c.At.x << "," << c.At.y;
    }
  }
}

TEST_F(WndFrameMessages, AClickBringsTheWindowForwardAndMarksTheFocusInTheOthers) {
  HWND first = OpenDescribed("First", kResizable);
  HWND second = OpenDescribed("Second", kResizable, "v");
  GWnd* one = Native(first);
  GWnd* two = Native(second);
  ASSERT_TRUE(one && two);
  // Puts the second window in front with the focus. Neither window is marked yet, so the marks
  // checked below come from the clicks.
  SetFocus(second);
  EXPECT_TRUE(IsAbove(second, first));
  EXPECT_FALSE(one->IsFocusSet());
  EXPECT_FALSE(two->IsFocusSet());
  // The message is sent straight to the window, so nothing but its own handler can move the focus
  // and the z-order. The mark appears on the other window, not on the one clicked.
  SendMessageA(first, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(GetFocus(), first);
  EXPECT_TRUE(IsAbove(first, second));
  EXPECT_TRUE(two->IsFocusSet());
  EXPECT_FALSE(one->IsFocusSet());
  SendMessageA(second, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(GetFocus(), second);
  EXPECT_TRUE(IsAbove(second, first));
  EXPECT_TRUE(one->IsFocusSet());
}

TEST_F(WndFrameMessages, AWindowHiddenWithItsMinimisedOwnerComesBackMinimised) {
  HWND hwnd = OpenDescribed("Owned", kResizable);
  ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
  ASSERT_TRUE(IsIconic(hwnd));
  // SW_PARENTCLOSING tells the window that its owner is being minimised. The test sends this
  // itself and then hides the window, as there is no real owner to do it.
  SendMessageA(hwnd, WM_SHOWWINDOW, FALSE, SW_PARENTCLOSING);
  ShowWindow(hwnd, SW_HIDE);
  ASSERT_FALSE(IsWindowVisible(hwnd));
  // The opening message has to show the window by itself, and in its old state: a plain restore
  // would make it visible but no longer minimised.
  SendMessageA(hwnd, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_TRUE(IsIconic(hwnd));
}

TEST_F(WndFrameMessages, PaletteMessagesReachTheScriptUnlessTheWindowChangedItItself) {
  HWND hwnd = OpenDescribed("Colours", kResizable);
  HWND other = OpenDescribed("Other", kResizable, "v");
  HWND child = CreateWindowExA(0, "Button", "b", WS_CHILD | WS_VISIBLE, 5, 5, 40, 20, hwnd, static_cast<HMENU>(3),
                               0, nullptr);
  P->ClearOutput();
  EXPECT_EQ(SendMessageA(hwnd, WM_QUERYNEWPALETTE, 0, 0), 1);
  EXPECT_EQ(P->Out, "palette TRUE ");
  struct Case {
    HWND Changer;
    const char* Out;
  } cases[] = {{hwnd, ""}, {child, ""}, {other, "palette FALSE "}};
  // A change made by the window or by its child stays silent, while one made by another window
  // reaches the script with FALSE. Reacting to its own change could set off one palette change
  // after another.
  for (const Case& c : cases) {
    P->ClearOutput();
    SendMessageA(hwnd, WM_PALETTECHANGED, static_cast<WPARAM>(c.Changer), 0);
    EXPECT_EQ(P->Out, c.Out);
  }
}

// A child that answers the commands it sends itself.
class SelfAnsweringChild : public CWnd {
 public:
  // Returning TRUE says that the control has dealt with the message, and the value written to
  // result becomes the sender's answer. FALSE leaves other messages to their usual handling.
  BOOL OnChildNotify(UINT message, WPARAM, LPARAM, LRESULT* result) override {
    if (message != WM_COMMAND) return FALSE;
    *result = 77;
    return TRUE;
  }
};

TEST_F(WndFrameMessages, ACommandTheControlAnswersItselfIsNoEvent) {
  HWND hwnd = OpenDescribed("Reflect", kResizable);
  SelfAnsweringChild child;
  ASSERT_TRUE(child.CreateEx(0, "Static", "", WS_CHILD, 0, 0, 10, 10, hwnd, static_cast<HMENU>(9)));
  P->ClearOutput();
  // The 77 must come back through the parent's window procedure, and the empty output shows that
  // the script's handler was passed over.
  EXPECT_EQ(SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(9, 4), static_cast<LPARAM>(child.m_hWnd)), 77);
  EXPECT_EQ(P->Out, "");
  // A plain child's command is an event.
  HWND plain = CreateWindowExA(0, "Button", "b", WS_CHILD, 0, 0, 10, 10, hwnd, static_cast<HMENU>(10), 0, nullptr);
  // With 0 in place of -1 the script's answer counts as handled and is what SendMessage returns.
  ASSERT_EQ(Run("w.answer = 0;"), 0);
  EXPECT_EQ(SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(10, 4), static_cast<LPARAM>(plain)), 0);
  EXPECT_EQ(P->Out, "cmd 10 4 ");
  // The C++ object lives on the stack, so its window is destroyed while the object still exists.
  child.DestroyWindow();
}

TEST_F(WndFrameMessages, OkAndCancelOfAChildWindowReachTheParentToo) {
  HWND parent = OpenDescribed("Outer", kResizable);
  // The two-argument constructor passes the parent's handle. Both windows answer 0, so the second
  // trace for OK and Cancel does not depend on the child declining the command.
  ASSERT_EQ(Run("global d = instance FrmWnd(); d.Name = \"Inner\"; d.Type = \"child\"; d.IsVisible = TRUE;"
                " d.left = 0; d.top = 0; d.right = 50; d.bottom = 40; Frm().WndList ,= d;"
                " global v = instance W(\"Inner\", w->GetID()); v->Open(); w.answer = 0; v.answer = 0;"),
            0)
      << P->Err;
  HWND child = static_cast<HWND>(Eval("return v->GetID();"));
  ASSERT_EQ(GetParent(child), parent);
  struct Case {
    WPARAM Id;
    const char* Out;
  } cases[] = {{IDOK, "cmd 1 0 cmd 1 0 "}, {IDCANCEL, "cmd 2 0 cmd 2 0 "}, {7, "cmd 7 0 "}};
  // The trace does not name the window, so it is the number of entries that counts: OK and Cancel
  // appear twice, once for the child and once for the parent, and the plain id 7 once.
  for (const Case& c : cases) {
    P->ClearOutput();
    SendMessageA(child, WM_COMMAND, c.Id, 0);
    EXPECT_EQ(P->Out, c.Out) << c.Id;
  }
}

}  // namespace

namespace {

TEST_F(WndFrameMessages, AClickLeftOfTheWindowReachesItWhileItHoldsTheCapture) {
  HWND hwnd = OpenDescribed("Captor", kResizable);
  // The handler is added to W for this test alone. It takes x and y as signed numbers, so a
  // position left of the client area must arrive as -3 and not as 65533.
  ASSERT_EQ(Run("new W::OnDown(int, int) = <| param x, y; trace \"down \", x, \",\", y, \" \"; return 0; |>;"
                " event 513, W::OnDown; w->AllowEvent(513);"),
            0)
      << P->Err;
  ShowWindow(hwnd, SW_SHOW);
  ZkPumpMessages();
  struct Case {
    POINT At;
    bool Capture;
    const char* Out;
  } cases[] = {{{5, 7}, false, "down 5,7 "}, {{-3, 7}, true, "down -3,7 "}};
  for (const Case& c : cases) {
    ZkResetInput();
    // A press outside the window would normally go to whatever lies there; the capture directs it
    // here. The first row goes without, to show the ordinary case.
    if (c.Capture) SetCapture(hwnd);
    POINT at = c.At;
    ClientToScreen(hwnd, &at);
    P->ClearOutput();
    ZkInjectMouseMove(at.x, at.y);
    ZkInjectMouseButton(VK_LBUTTON, TRUE);
    // Releases the button again so that it is not still held when the next row presses it.
    ZkInjectMouseButton(VK_LBUTTON, FALSE);
    ZkPumpMessages();
    EXPECT_EQ(P->Out, c.Out);
    ReleaseCapture();
  }
  ZkResetInput();
}

}  // namespace

namespace {

// A host's loop step: the GUI's hook first, through winkit's export.
void PumpThroughHook() {
  HMODULE winkit = GetModuleHandleA("winkit");
  auto hook = reinterpret_cast<int (*)(MSG*)>(GetProcAddress(winkit, "GUI_PreTranslateMessage"));
  // A failed ASSERT leaves this helper but not the test that called it.
  ASSERT_NE(hook, nullptr);
  MSG msg;
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    // A message the hook has consumed must be neither translated nor dispatched, or it would be
    // handled twice.
    if (hook(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

TEST_F(WndFrameMessages, ARectangleToolOfTheWindowShowsWithTheWindowsFont) {
  HWND hwnd = OpenDescribed("Tipped", kResizable);
  GWnd* wnd = Native(hwnd);
  ASSERT_NE(wnd, nullptr);
  ASSERT_EQ(Run("global t = instance GWndToolTip(4, w); t->Create(\"Hello\"); trace t->IsExist(), \" \", t->GetText();"), 0)
      << P->Err;
  EXPECT_EQ(P->Out, "TRUE Hello");
  HWND tip = wnd->ToolTipControl().m_hWnd;
  ASSERT_TRUE(IsWindow(tip));
  EXPECT_EQ(GetWindow(tip, GW_OWNER), hwnd);
  EXPECT_FALSE(IsWindowVisible(tip));
  // The font must not be 0, or the comparison at the end would also hold for a tip that never
  // received a font.
  const LRESULT font = SendMessageA(hwnd, WM_GETFONT, 0, 0);
  ASSERT_NE(font, 0);
  // With the virtual clock the tip's delay passes through ZkAdvanceClock, without real waiting. It
  // is switched off again below, as later tests would otherwise run on stopped time.
  ZkUseVirtualClock(TRUE);
  ShowWindow(hwnd, SW_SHOW);
  PumpThroughHook();
  POINT at = {30, 30};
  ClientToScreen(hwnd, &at);
  // The mouse rests over the tool: the hook relays the moves, and after
  // the delay the tip shows, having taken the window's font.
  ZkInjectMouseMove(at.x, at.y);
  PumpThroughHook();
  ZkInjectMouseMove(at.x + 1, at.y);
  PumpThroughHook();
  ZkAdvanceClock(2000);
  PumpThroughHook();
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(SendMessageA(tip, WM_GETFONT, 0, 0), font);
  ZkUseVirtualClock(FALSE);
  ZkResetInput();
  // Lets go of the tool before the window is closed and opened again, so the next part starts with
  // a new one.
  Run("t = 0;");
  // Closing the window takes its tool-tip control with it; a reopened
  // window makes a new one with its first tool.
  ASSERT_EQ(Run("w->Close(); w->Open(); global t = instance GWndToolTip(4, w); trace \" \", t->IsExist(); t->Create(\"Again\");"
                " trace \" \", t->IsExist(), \" \", t->GetText(); t = 0;"),
            0)
      << P->Err;
  // The output was not cleared, so the first line's text is still in front. The two spaces after
  // CanClose are its own trailing one and the leading one of the next trace.
  EXPECT_EQ(P->Out, "TRUE HelloCanClose  FALSE TRUE Again");
}

}  // namespace

namespace {

TEST_F(WndFrameMessages, RecalcLayoutPutsGluedControlsBackAtTheCurrentSize) {
  HWND hwnd = OpenDescribed("Recalc", kResizable);
  GWnd* wnd = Native(hwnd);
  ASSERT_NE(wnd, nullptr);
  RECT client;
  GetClientRect(hwnd, &client);
  HWND button = CreateWindowExA(0, "Button", "ok", WS_CHILD | WS_VISIBLE, client.right - 70, client.bottom - 30, 60,
                                20, hwnd, static_cast<HMENU>(5), 0, nullptr);
  wnd->Glue().SetWindow(hwnd);
  ASSERT_TRUE(wnd->Glue().AddPair(5, -1, 0x0A0A, false));
  const RECT glued = ItemRect(button);
  // Moves the button out of place without resizing the window, so the glue has had no occasion to
  // correct it.
  MoveWindow(button, 3, 4, 60, 20, FALSE);
  // Minimised: nothing is laid out.
  ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
  wnd->RecalcLayout();
  EXPECT_EQ(ItemRect(button).left, 3);
  ShowWindow(hwnd, SW_RESTORE);
  // Restoring changes the window's size and may lay the controls out by itself. Moving the button
  // away again makes sure that it is RecalcLayout that brings it back.
  MoveWindow(button, 3, 4, 60, 20, FALSE);
  wnd->RecalcLayout();
  const RECT back = ItemRect(button);
  EXPECT_EQ(back.left, glued.left);
  EXPECT_EQ(back.top, glued.top);
  EXPECT_EQ(back.right, glued.right);
  EXPECT_EQ(back.bottom, glued.bottom);
}

TEST_F(WndFrameMessages, TheTaskbarCallbackComesBackAsItsNotification) {
  HWND hwnd = OpenDescribed("Tray", kResizable);
  ASSERT_EQ(Run("new W::OnTray(int) = <| param m; trace \"tray \", m, \" \"; return 0; |>; event 1036, W::OnTray;"), 0)
      << P->Err;
  P->ClearOutput();
  // The callback arrives as message 1037 with the mouse message in lParam, but the script knows it
  // as event 1036 with that mouse message as its argument.
  SendMessageA(hwnd, 1037, 0, WM_LBUTTONDOWN);
  ZkPumpMessages();
  // Not allowed: nothing.
  EXPECT_EQ(P->Out, "");
  ASSERT_EQ(Run("w->AllowEvent(1036);"), 0);
  SendMessageA(hwnd, 1037, 0, WM_LBUTTONDOWN);
  SendMessageA(hwnd, 1037, 0, WM_LBUTTONUP);
  // Nothing has been traced yet, because the notification is queued and not run inside
  // SendMessage; it appears after pumping, in the order of the two callbacks.
  EXPECT_EQ(P->Out, "");
  ZkPumpMessages();
  EXPECT_EQ(P->Out, "tray 513 tray 514 ");
}

}  // namespace

namespace {

TEST_F(WndFrameMessages, EveryScriptEventTakesItsOwnArguments) {
  OpenDescribed("Queue", kResizable);
  ASSERT_EQ(Run("new W::OnPosted(int) = <| param n; trace \"posted \", n, \" \"; return 0; |>;"
                "new W::OnSent(int) = <| param n; trace \"sent \", n, \" \"; return 0; |>;"
                "event 1200, W::OnPosted; event 1300, W::OnSent;"),
            0)
      << P->Err;
  // An event sent while a posted one still waits gets its own arguments.
  P->ClearOutput();
  // The posted event is still waiting when the sent one runs at once. If the two shared one place
  // for arguments, the sent event would see 1 instead of 9.
  ASSERT_EQ(Run("w->PostEvent(1200, 1); w->SendEvent(1300, 9);"), 0) << P->Err;
  EXPECT_EQ(P->Out, "sent 9 ");
  ZkPumpMessages();
  EXPECT_EQ(P->Out, "sent 9 posted 1 ");
  // The arguments of a posted event whose window closed before it arrived
  // go with the window: the next opening's events get their own.
  P->ClearOutput();
  // The first event's argument is discarded on closing. If it stayed behind, the event posted
  // after reopening would trace 1 and not 2.
  ASSERT_EQ(Run("w->PostEvent(1200, 1); w->Close(); w->Open(); w->PostEvent(1200, 2);"), 0) << P->Err;
  ZkPumpMessages();
  EXPECT_EQ(P->Out, "CanClose posted 2 ");
}

}  // namespace

namespace {

TEST_F(WndFrameMessages, TheDialogCodeFollowsTheInputFlags) {
  HWND hwnd = OpenDescribed("Keys", kResizable);
  struct Case {
    const char* Flags;
    LRESULT Code;
  } cases[] = {{"1", DLGC_WANTTAB}, {"0", 0}, {"3", DLGC_WANTTAB}, {"2", 0}};
  // The lowest bit alone decides: 1 and 3 ask for the Tab key, 0 and 2 do not. The flags are
  // replaced by each call, so no row depends on the one before.
  for (const Case& c : cases) {
    ASSERT_EQ(Run((std::string("w->WantInput(") + c.Flags + ");").c_str()), 0) << P->Err;
    EXPECT_EQ(SendMessageA(hwnd, WM_GETDLGCODE, 0, 0), c.Code) << c.Flags;
  }
}

TEST_F(WndFrameMessages, APressOnTheCaptionOrABorderCountsAsAClick) {
  HWND first = OpenDescribed("Front", kResizable);
  HWND second = OpenDescribed("Back", kResizable, "v");
  // Maximised, the window layer starts no move or size loop of its own
  // for the press.
  ShowWindow(first, SW_MAXIMIZE);
  struct Case {
    WPARAM Hit;
    bool Brings;
  } cases[] = {{HTCAPTION, true}, {HTLEFT, true}, {HTBOTTOMRIGHT, true}, {HTBORDER, true}, {HTVSCROLL, false},
               {HTNOWHERE, false}};
  for (const Case& c : cases) {
    // Puts the second window back on top with the focus for each row, since a row that brings the
    // first forward would otherwise decide the next one's result.
    SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetFocus(second);
    ASSERT_TRUE(IsAbove(second, first));
    SendMessageA(first, WM_NCLBUTTONDOWN, c.Hit, MAKELPARAM(0, 0));
    // Focus and z-order are checked together: a press on the scroll bar or nowhere must change
    // neither.
    EXPECT_EQ(GetFocus() == first, c.Brings) << c.Hit;
    EXPECT_EQ(IsAbove(first, second), c.Brings) << c.Hit;
  }
}

}  // namespace

namespace {

TEST_F(WndFrameMessages, WhatTheSizingHandlerLeftUnusableKeepsItsEdge) {
  // S overrides OnSizing and binds event 532 for itself. Mode 1 gives right a string but bottom a
  // valid number; mode 2 replaces the whole object with 0. OpenDescribed cannot be used here, as
  // it makes windows of class W.
  ASSERT_EQ(Run("class S : W { mode; };\n"
                "new S::S(object String) = <| param n; self->W(n); |>;\n"
                "new S::OnSizing(refer object RECT, int) = <|\n"
                "  param r, edge;\n"
                "  if (.mode == 1) { r.right = \"wide\"; r.bottom = r.bottom + 5; }\n"
                "  if (.mode == 2) r = 0;\n"
                "  return -1;\n"
                "|>;\n"
                "event 532, S::OnSizing;\n"
                "global d = instance FrmWnd(); d.Name = \"Odd\"; d.Type = \"popup\"; d.HasBorder = TRUE;"
                " d.IsResizable = TRUE; d.left = 10; d.top = 10; d.right = 250; d.bottom = 200; Frm().WndList ,= d;\n"
                "global w = instance S(\"Odd\"); w->Open(); w->AllowEvent(532);"),
            0)
      << P->Err;
  HWND hwnd = static_cast<HWND>(Eval("return w->GetID();"));
  struct Case {
    int Mode;
    RECT After;
  } cases[] = {{1, {10, 20, 110, 125}}, {2, {10, 20, 110, 120}}};
  for (const Case& c : cases) {
    ASSERT_EQ(Run(("w.mode = " + std::to_string(c.Mode) + ";").c_str()), 0);
    // A fresh rectangle for each row. In mode 1 right keeps its 110 while bottom becomes 120 + 5 =
    // 125, so one unusable side does not spoil the others; in mode 2 all four sides stay.
    RECT rect = {10, 20, 110, 120};
    SendMessageA(hwnd, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&rect));
    EXPECT_EQ(rect.left, c.After.left) << c.Mode;
    EXPECT_EQ(rect.top, c.After.top) << c.Mode;
    EXPECT_EQ(rect.right, c.After.right) << c.Mode;
    EXPECT_EQ(rect.bottom, c.After.bottom) << c.Mode;
  }
}

}  // namespace
