// Tool tips of script windows: the native tools over the layer's tool-tip
// control, with a stand-in script window that owns the control, and the
// script classes as the Frm module declares them.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "GUICORE.h"
#include "ProcessorHarness.h"
#include "Tooltip.h"

namespace {

// A plain window procedure has no object to read from, so the fonts are globals. They outlive a
// test, and one that sets them puts them back to 0.
HFONT gItemFont = 0;   // what the item windows answer to WM_GETFONT
HFONT gHostFont = 0;   // what the stand-in script window answers

// DefWindowProcA keeps no font, so WM_GETFONT is answered here; the item windows need no other
// handling.
LRESULT CALLBACK ItemProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETFONT) return (LRESULT)(uintptr_t)gItemFont;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The tools reach the one tool-tip control through ToolTipControl(), so tools made on the same
// host share Tips. Tips starts without a window; the first tool's Create makes it.
class HostStandIn : public CWnd, public GuiToolTipHost {
 public:
  GToolTipCtrl& ToolTipControl() override { return Tips; }
  bool UsesWideStrings() const override { return false; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_GETFONT) return (LRESULT)(uintptr_t)gHostFont;
    return CWnd::WindowProc(message, wParam, lParam);
  }
  GToolTipCtrl Tips;
};

class ToolTips : public ::testing::Test {
 protected:
  // Runs before each test. The classes stay registered for the process, so later registrations
  // fail harmlessly and their results are not checked.
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ToolTipTestHost";
    RegisterClassA(&wc);
    WNDCLASSA item = {};
    item.lpfnWndProc = ItemProc;
    item.lpszClassName = "ToolTipTestItem";
    RegisterClassA(&item);
    // A popup without border or caption has a client area equal to its window: 300 by 200, with
    // its origin at screen point (20, 20). The rectangle and point tests count on these numbers.
    ASSERT_TRUE(Host.CreateEx(0, "ToolTipTestHost", "host", WS_POPUP | WS_VISIBLE, 20, 20, 300, 200, 0, 0));
    // The child id 7 is what GControlToolTip(Host, 7) looks up.
    Control = CreateWindowExA(0, "ToolTipTestItem", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 30, Host, (HMENU)7, 0,
                              nullptr);
    // A child inside the control, covering 2 to 22 in both directions, to show that a control tool
    // reaches nested windows.
    Part = CreateWindowExA(0, "ToolTipTestItem", "", WS_CHILD | WS_VISIBLE, 2, 2, 20, 20, Control, (HMENU)1, 0,
                           nullptr);
  }
  // Destroying the host also destroys its child windows and the tool-tip window it owns.
  void TearDown() override { Host.DestroyWindow(); }
  // Gives 0 while the control has not been made, so a test may ask at any time.
  int ToolCount() {
    return Host.Tips.IsCreated() ? (int)SendMessageA(Host.Tips.m_hWnd, TTM_GETTOOLCOUNT, 0, 0) : 0;
  }
  HostStandIn Host;
  HWND Control = 0;
  HWND Part = 0;
};

TEST_F(ToolTips, TheControlIsMadeWithTheFirstToolOwnedByTheScriptWindow) {
  GWndToolTip area(Host, 5);
  EXPECT_FALSE(area.IsExist());
  EXPECT_FALSE(Host.Tips.IsCreated());
  ASSERT_TRUE(area.Create("Area"));
  ASSERT_TRUE(Host.Tips.IsCreated());
  // The low byte holds the tool-tip control's own styles; the mask drops general window styles
  // such as WS_POPUP.
  EXPECT_EQ(GetWindowLongA(Host.Tips.m_hWnd, GWL_STYLE) & 0xFF, (LONG)(TTS_ALWAYSTIP | TTS_NOPREFIX));
  EXPECT_EQ(GetWindow(Host.Tips.m_hWnd, GW_OWNER), (HWND)Host.m_hWnd);
  EXPECT_TRUE(area.IsExist());
  EXPECT_EQ(area.Text(), "Area");
}

TEST_F(ToolTips, CreateTwiceLeavesOneToolWithTheSecondText) {
  GWndToolTip area(Host, 5);
  ASSERT_TRUE(area.Create("first"));
  ASSERT_TRUE(area.Create("second"));
  EXPECT_EQ(ToolCount(), 1);
  EXPECT_EQ(area.Text(), "second");
}

TEST_F(ToolTips, SetTextKeepsTheFirst255Characters) {
  GWndToolTip area(Host, 5);
  ASSERT_TRUE(area.Create("short"));
  // 300 characters go in and 255 come back. The short text set afterwards must leave no remainder
  // of the long one.
  const std::string long300(300, 'x');
  area.SetText(long300.c_str());
  EXPECT_EQ(area.Text(), std::string(255, 'x'));
  area.SetText("again");
  EXPECT_EQ(area.Text(), "again");
}

TEST_F(ToolTips, ARectangleToolStartsAtTheClientRectangleOfItsCreation) {
  GWndToolTip area(Host, 5);
  ASSERT_TRUE(area.Create("Area"));
  // The resize comes after Create, so the rectangle must still read 300 by 200: it is fixed at
  // creation and does not follow the window.
  SetWindowPos(Host, 0, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
  RECT r = {};
  ASSERT_TRUE(area.GetRect(r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 300);
  EXPECT_EQ(r.bottom, 200);
  area.SetRect({10, 20, 30, 40});
  ASSERT_TRUE(area.GetRect(r));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 40);
  // Two ids are two tools of the one control.
  GWndToolTip other(Host, 6);
  ASSERT_TRUE(other.Create("Other"));
  EXPECT_EQ(ToolCount(), 2);
  EXPECT_EQ(area.Text(), "Area");
}

TEST_F(ToolTips, AControlToolCoversTheControlsChildWindows) {
  GControlToolTip tool(Host, 7);
  EXPECT_EQ(tool.ToolWnd, Control);
  ASSERT_TRUE(tool.Create("Control tip"));
  // One tool for the control and one for its child Part. SetText and Delete on the control's tool
  // must therefore act on both.
  EXPECT_EQ(ToolCount(), 2);
  GToolTip part(Part, 0);
  EXPECT_TRUE(part.IsExist());
  EXPECT_EQ(part.Text(), "Control tip");
  tool.SetText("Changed");
  EXPECT_EQ(tool.Text(), "Changed");
  EXPECT_EQ(part.Text(), "Changed");
  tool.Delete();
  EXPECT_EQ(ToolCount(), 0);
  EXPECT_FALSE(part.IsExist());
}

TEST_F(ToolTips, AToolOutlivesTheObjectThatMadeIt) {
  {
    // The object is only a handle to a tool kept in the control. Its destructor removes nothing,
    // and a new object with the same window and id finds the tool again.
    GWndToolTip area(Host, 5);
    ASSERT_TRUE(area.Create("kept"));
  }
  GWndToolTip again(Host, 5);
  EXPECT_TRUE(again.IsExist());
  EXPECT_EQ(again.Text(), "kept");
}

TEST_F(ToolTips, TheTipTakesTheFontOfTheToolsWindowOrOfTheScriptWindow) {
  gItemFont = (HFONT)GetStockObject(SYSTEM_FIXED_FONT);
  gHostFont = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
  // With equal fonts the two cases below could not be told apart.
  ASSERT_NE(gItemFont, gHostFont);
  GControlToolTip tool(Host, 7);
  ASSERT_TRUE(tool.Create("tip"));
  struct Case {
    UINT_PTR id;
    HFONT font;
  };
  // A control tool is identified by its window handle, a rectangle tool by its number. The second
  // case also shows that the font is chosen anew at each show, not left from the first.
  const Case cases[] = {{(UINT_PTR)(uintptr_t)Control, gItemFont}, {5, gHostFont}};
  for (const Case& c : cases) {
    // The notification is sent by hand, so the test needs no mouse movement or visible tip. The
    // answer 0 leaves placing the tip to the control.
    NMHDR header = {Host.Tips.m_hWnd, c.id, TTN_SHOW};
    EXPECT_EQ(SendMessageA(Host, WM_NOTIFY, c.id, (LPARAM)&header), 0);
    EXPECT_EQ((HFONT)SendMessageA(Host.Tips.m_hWnd, WM_GETFONT, 0, 0), c.font) << c.id;
  }
  gItemFont = gHostFont = 0;
}

TEST_F(ToolTips, TheControlFindsTheWindowUnderAPointOnTheScreen) {
  GWndToolTip area(Host, 5);
  ASSERT_TRUE(area.Create("Area"));
  // The sum is screen point (80, 55), which is (50, 25) inside the control and so clear of Part.
  POINT point = {20 + 10 + 50, 20 + 10 + 25};  // the middle of the control (no child there)
  EXPECT_EQ((HWND)SendMessageA(Host.Tips.m_hWnd, TTM_WINDOWFROMPOINT, 0, (LPARAM)&point), Control);
}

TEST_F(ToolTips, AToolOfAGoneWindowIsNoTool) {
  GControlToolTip tool(Host, 7);
  ASSERT_TRUE(tool.Create("tip"));
  // The tool object still holds the old handle, so IsExist must notice that the window is gone.
  DestroyWindow(Control);
  EXPECT_FALSE(tool.IsExist());
  EXPECT_FALSE(GControlToolTip(Host, 8).IsExist());  // no such control
}

// The script classes through the binding table, with the error base the
// loader gave winkit.
class ToolTipScripts : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"Frm\");"), 0) << P->Err;
    // Script errors are numbered from a base fixed at loading, so the expected codes are built as
    // Base plus the local GUI error.
    Base = Eval("return ERR_WINDOW_MUST_BE_OPENED;");
    ASSERT_GT(Base, 0);
  }
  int32_t Base = 0;
};

TEST_F(ToolTipScripts, ToolsOfAWindowThatIsNotOpenReportItsIdAsClosed) {
  struct Case {
    const char* call;
    int32_t local;  // GUI error, -1 for none
    const char* text;
  };
  const Case cases[] = {
      {"return t->IsExist() == FALSE;", -1, ""},
      {"t->Create(\"tip\");", GUI_TOOLTIP_WND_CLOSED, "ID = 5"},
      {"t->Delete();", GUI_TOOLTIP_WND_CLOSED, "ID = 5"},
      {"t->GetText();", GUI_TOOLTIP_WND_CLOSED, "ID = 5"},
      {"t->SetText(\"x\");", GUI_TOOLTIP_WND_CLOSED, "ID = 5"},
      {"t->GetRect();", GUI_TOOLTIP_WND_CLOSED, "ID = 5"},
      {"c->Create(\"tip\");", GUI_TOOLTIP_WND_CLOSED, "ID = 12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Clears the previous case's message, which could otherwise satisfy the text search below.
    P->ClearOutput();
    // The GWnd is created but never opened. Each case builds both tools, and the id in the
    // message, 5 for t or 12 for c, shows which one reported the error.
    std::string body = std::string("global w = instance GWnd(); global t = instance GWndToolTip(5, w); "
                                   "global c = instance GControlToolTip(12, w); ") + c.call;
    const int code = Run(body.c_str());
    // Asking whether a tool exists is no error on a closed window, unlike the other calls.
    if (c.local < 0) {
      EXPECT_EQ(code, 0) << P->Err;
      continue;
    }
    EXPECT_EQ(code, Base + c.local) << P->Err;
    EXPECT_NE(P->Err.find(c.text), std::string::npos) << P->Err;
  }
}

}  // namespace
