// Scroll-bar controls as window items: the direction a FrmScrollBar gives,
// the system thickness kept, range and position from the description and
// written back, and the value forms.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "GUICORE.h"
#include "ScriptHostFixture.h"
#include "SBAR.h"
#include "WND.h"
#include "WndItems.h"
#include "ZelkError.h"
#include "platform/afxwin.h"
#include "platform/testhooks.h"

namespace {

// Drives scroll-bar controls from script and checks them against what Win32 reports for the same
// handles. SetUp declares the script globals that the tests share. OpenBars queues a window
// description, opens it into Wnd and must run before Bar, which looks its control up in Wnd. A
// test then fills v in script, hands it to SetValue, reads the error code with Taken and compares
// range and position on the window itself. The last test does the same for a window's own bars,
// which have no child handle and are reached through GWndScrollBar.
class ScrollBarTest : public ScriptHostFixture {
 protected:
  void SetUp() override {
    // Later Run calls refer to these globals by name: s holds the description under test, v the
    // value handed to SetValue, out whatever a control writes back.
    SetUpHost("zkscroll", "Zelk->Load(\"Frm\");",
              "global h = instance Host(); global s = instance FrmScrollBar(); global v, out;");
  }
  void TearDown() override { TearDownHost(); }
  // A window "Bars" with the bar 3: vertical, 40 wide, range 0..100 at 30,
  // keeping the system's thickness.
  void OpenBars() {
    // The two bars are opposites. Bar 3 is described 40 wide (10 to 50) with IsDefSize on, so the
    // system's thickness has to replace that width. Bar 4 is 30 high (10 to 40) without IsDefSize
    // and gives no Pos.
    ASSERT_EQ(Run("global d = instance FrmWnd(); d.Name = \"Bars\"; d.Type = \"popup\";"
                  " d.left = 0; d.top = 0; d.right = 200; d.bottom = 150;"
                  " { new b = instance FrmScrollBar(); b.ID = 3; b.IsVisible = TRUE; b.Type = \"vert\";"
                  "   b.IsDefSize = TRUE; b.Min = 0; b.Max = 100; b.Pos = 30;"
                  "   b.left = 10; b.top = 10; b.right = 50; b.bottom = 110; d ,= b; }"
                  " { new b = instance FrmScrollBar(); b.ID = 4; b.IsVisible = TRUE; b.Type = \"horz\";"
                  "   b.Min = 0; b.Max = 10; b.left = 60; b.top = 10; b.right = 160; b.bottom = 40; d ,= b; }"
                  " Frm().WndList ,= d;"),
              0)
        << P->Err;
    Wnd = OpenAs("Bars");
    ASSERT_TRUE(IsWindow(Wnd->m_hWnd)) << P->Err;
  }
  // Goes from the id to the child handle, to its CWnd, to the control object kept for it. The cast
  // gives null when that object is of another class, so callers check the pointer first.
  GScrollBar* Bar(int id) {
    return dynamic_cast<GScrollBar*>(GetControlPart(*Wnd, CWnd::FromHandle(GetDlgItem(Wnd->m_hWnd, id))));
  }
};

TEST_F(ScrollBarTest, TheTypeGivesTheDirection) {
  // SBS_HORZ is 0, so the horizontal rows really check that the SBS_VERT bit is absent. A wrong
  // Type does not stop the rest of the style: the last row reports its error and still has
  // WS_VISIBLE.
  const struct {
    const char* set;
    DWORD style;
    uint16_t error;
  } cases[] = {
      {"s.Type = \"vert\";", WS_CHILD | SBS_VERT, 0},
      {"s.Type = \"horz\";", WS_CHILD | SBS_HORZ, 0},
      {"", WS_CHILD | SBS_HORZ, 0},
      // Another word: error 3, horizontal.
      {"s.Type = \"diagonal\";", WS_CHILD | SBS_HORZ, ERR_WRONG_PARAMETERS},
      {"s.Type = \"Vert\";", WS_CHILD | SBS_HORZ, ERR_WRONG_PARAMETERS},
      {"s.Type = 1; s.IsVisible = TRUE;", WS_CHILD | WS_VISIBLE | SBS_HORZ, ERR_WRONG_PARAMETERS},
  };
  for (const auto& c : cases) {
    // A new description for each row keeps a Type or IsVisible set by one row from reaching the
    // next.
    ASSERT_EQ(Run((std::string("s = instance FrmScrollBar(); ") + c.set).c_str()), 0) << c.set << P->Err;
    GCtlScrollBar bar;
    EXPECT_EQ(bar.GetRscStyle(Global("s")), c.style) << c.set;
    EXPECT_EQ(Taken(), c.error) << c.set;
  }
  // IsDefSize must be a boolean.
  ASSERT_EQ(Run("s = instance FrmScrollBar(); s.IsDefSize = 1;"), 0);
  GCtlScrollBar bar;
  // The number 1 is not taken for TRUE. This check is made by SetRsc, while the Type errors above
  // come out of GetRscStyle.
  bar.SetRsc(Global("s"));
  EXPECT_EQ(Taken(), ERR_MUST_BE_BOOLEAN);
}

TEST_F(ScrollBarTest, ABarIsMadeWithItsRangeAndWrittenBack) {
  OpenBars();
  HWND item = GetDlgItem(Wnd->m_hWnd, 3);
  ASSERT_TRUE(IsWindow(item));
  char className[16] = {};
  GetClassNameA(item, className, sizeof className);
  EXPECT_STREQ(className, "ScrollBar");
  // The system's thickness, the length and place of the description.
  RECT r;
  GetWindowRect(item, &r);
  // GetWindowRect answers in screen coordinates. Mapping from window 0 with a count of 2 treats
  // the rectangle as two corner points and turns both into client coordinates of Wnd, the ones the
  // description uses.
  MapWindowPoints(0, Wnd->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(r.bottom, 110);
  // A bar without IsDefSize keeps its size.
  RECT h;
  GetWindowRect(GetDlgItem(Wnd->m_hWnd, 4), &h);
  EXPECT_EQ(h.bottom - h.top, 30);
  // Neither bound is expected to be -1, so a call that leaves the variables alone fails the checks
  // below.
  int min = -1, max = -1;
  GetScrollRange(item, SB_CTL, &min, &max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 100);
  EXPECT_EQ(GetScrollPos(item, SB_CTL), 30);
  ASSERT_TRUE(GetItemDescription(*Wnd, Global("out"), CWnd::FromHandle(item))) << P->Err;
  P->ClearOutput();
  // The type of out.Text is traced too: a bar has no text to write back, so that member stays
  // empty.
  ASSERT_EQ(Run("trace typeof(out), \" \", out.Type, \" \", out.IsDefSize, \" \", out.Min, \" \", out.Max, \" \", out.Pos,"
                " \" \", typeof(out.Text);"),
            0)
      << P->Err;
  EXPECT_EQ(P->Out, "FrmScrollBar vert TRUE 0 100 30 empty");
  ASSERT_TRUE(GetItemDescription(*Wnd, Global("out"), CWnd::FromHandle(GetDlgItem(Wnd->m_hWnd, 4)))) << P->Err;
  P->ClearOutput();
  ASSERT_EQ(Run("trace out.Type, \" \", out.IsDefSize, \" \", out.Max, \" \", out.Pos;"), 0) << P->Err;
  // Pos was not given for this bar, so its position reads 0.
  EXPECT_EQ(P->Out, "horz FALSE 10 0");
}

TEST_F(ScrollBarTest, TheValueFormsSetPositionAndRange) {
  OpenBars();
  HWND item = GetDlgItem(Wnd->m_hWnd, 4);
  GScrollBar* bar = Bar(4);
  ASSERT_NE(bar, nullptr);
  // The first element is the bar's id and the number of values after it picks the meaning: one is
  // a position, two a range, three a range and a position. The rows run in order on one bar, each
  // starting from what the last one left: position 5 survives the new range 0..50, and 0..40 with
  // 7 survives every refused value.
  const struct {
    const char* value;
    uint16_t error;
    int min, max, pos;  // afterwards
  } cases[] = {
      {"<< 4, 5 >>", 0, 0, 10, 5},
      {"<< 4, 0, 50 >>", 0, 0, 50, 5},
      {"<< 4, 0, 40, 20 >>", 0, 0, 40, 20},
      {"<< 4, 7.0 >>", 0, 0, 40, 7},
      // Anything else: error 3, nothing changes.
      {"<< 4 >>", ERR_WRONG_PARAMETERS, 0, 40, 7},
      {"<< 4, \"5\" >>", ERR_WRONG_PARAMETERS, 0, 40, 7},
      {"<< 4, 1, \"2\" >>", ERR_WRONG_PARAMETERS, 0, 40, 7},
      {"<< 4, 1, 2, 3, 4 >>", ERR_WRONG_PARAMETERS, 0, 40, 7},
      {"4", ERR_WRONG_PARAMETERS, 0, 40, 7},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run((std::string("v = ") + c.value + ";").c_str()), 0) << c.value << P->Err;
    bar->SetValue(Global("v"));
    EXPECT_EQ(Taken(), c.error) << c.value;
    int min = -1, max = -1;
    GetScrollRange(item, SB_CTL, &min, &max);
    EXPECT_EQ(min, c.min) << c.value;
    EXPECT_EQ(max, c.max) << c.value;
    if (c.pos >= 0) {
      EXPECT_EQ(GetScrollPos(item, SB_CTL), c.pos) << c.value;
      bar->GetValue(Global("out"));
      EXPECT_EQ(Taken(), 0);
      // The object must answer the same position as the window handle.
      EXPECT_EQ(Global("out").GetLongNumb(), c.pos) << c.value;
    }
  }
  // A range from 10 down to 0 reaches the bar unchanged, and the bar keeps
  // it as given, as the same range given to another bar directly.
  HWND other = GetDlgItem(Wnd->m_hWnd, 3);
  SetScrollRange(other, SB_CTL, 10, 0, TRUE);
  int otherMin = -1, otherMax = -1;
  GetScrollRange(other, SB_CTL, &otherMin, &otherMax);
  EXPECT_EQ(otherMin, 10);
  EXPECT_EQ(otherMax, 0);
  ASSERT_EQ(Run("v = << 4, 10, 0 >>;"), 0);
  bar->SetValue(Global("v"));
  EXPECT_EQ(Taken(), 0);
  {
    int min = -1, max = -1;
    GetScrollRange(item, SB_CTL, &min, &max);
    EXPECT_EQ(min, 10);
    EXPECT_EQ(max, 0);
    // The position stood at 7 and now reads 10, the first bound of the reversed range.
    EXPECT_EQ(GetScrollPos(item, SB_CTL), 10);
  }
  // A disabled bar stays disabled when its range is set.
  EnableWindow(item, FALSE);
  ASSERT_EQ(Run("v = << 4, 0, 60 >>;"), 0);
  bar->SetValue(Global("v"));
  EXPECT_EQ(Taken(), 0);
  EXPECT_FALSE(IsWindowEnabled(item));
  EXPECT_FALSE(bar->IsEnabled());
  int min = -1, max = -1;
  GetScrollRange(item, SB_CTL, &min, &max);
  // The new maximum shows that the range was really set while the bar was disabled.
  EXPECT_EQ(max, 60);
}

TEST_F(ScrollBarTest, AWindowsOwnBarsStandAsItems) {
  ASSERT_EQ(Run("global d = instance FrmWnd(); d.Name = \"Scrolled\"; d.Type = \"popup\"; d.HasVScroll = TRUE;"
                " d.left = 0; d.top = 0; d.right = 200; d.bottom = 150; Frm().WndList ,= d;"),
            0)
      << P->Err;
  Wnd = OpenAs("Scrolled");
  ASSERT_TRUE(IsWindow(Wnd->m_hWnd)) << P->Err;
  // The description asks for a vertical bar only, so the horizontal object stands for a bar the
  // window lacks.
  GWndScrollBar vertical(*Wnd, SB_VERT), horizontal(*Wnd, SB_HORZ);
  // A range that is not above its minimum is raised to min + 1.
  ASSERT_EQ(Run("v = << 65538, 0, 0 >>;"), 0);
  vertical.SetValue(Global("v"));
  EXPECT_EQ(Taken(), 0);
  int min = -1, max = -1;
  GetScrollRange(Wnd->m_hWnd, SB_VERT, &min, &max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 1);
  // The range 5..40 and position 12 set here come back in the expected description below.
  ASSERT_EQ(Run("v = << 65538, 5, 40, 12 >>;"), 0);
  vertical.SetValue(Global("v"));
  EXPECT_EQ(Taken(), 0);
  EXPECT_EQ(GetScrollPos(Wnd->m_hWnd, SB_VERT), 12);
  // The descriptions: the vertical bar beside the client area, the missing
  // horizontal one empty and hidden.
  RECT client;
  GetClientRect(Wnd->m_hWnd, &client);
  // The expected place is built at run time, because it depends on the client size and the
  // system's bar width: left is the client's right edge, and right is that edge plus SM_CXVSCROLL.
  const struct {
    GWndScrollBar* bar;
    std::string expected;
  } cases[] = {
      {&vertical, "65538 vert " + std::to_string(client.right) + " 0 " +
                      std::to_string(client.right + GetSystemMetrics(SM_CXVSCROLL)) + " " +
                      std::to_string(client.bottom) + " TRUE FALSE FALSE TRUE 5 40 12"},
      // A window bar never set has the range 0..100.
      {&horizontal, "65537 horz 0 0 0 0 FALSE FALSE FALSE TRUE 0 100 0"},
  };
  for (const auto& c : cases) {
    // A new object for each bar, so that nothing the vertical bar wrote can pass for the
    // horizontal bar's answer.
    ASSERT_EQ(Run("out = instance FrmScrollBar();"), 0);
    c.bar->GetRsc(Global("out"));
    P->ClearOutput();
    ASSERT_EQ(Run("trace out.ID, \" \", out.Type, \" \", out.left, \" \", out.top, \" \", out.right, \" \", out.bottom,"
                  " \" \", out.IsVisible, \" \", out.IsDisabled, \" \", out.IsTabStop, \" \", out.IsDefSize,"
                  " \" \", out.Min, \" \", out.Max, \" \", out.Pos;"),
              0)
        << P->Err;
    EXPECT_EQ(P->Out, c.expected);
  }
  // A disabled bar stays disabled when its range is set.
  vertical.Enable(false);
  ASSERT_EQ(Run("v = << 65538, 0, 20 >>;"), 0);
  vertical.SetValue(Global("v"));
  EXPECT_EQ(Taken(), 0);
  EXPECT_FALSE(vertical.IsEnabled());
  // The window must agree with the object that the bar is disabled.
  EXPECT_FALSE(Wnd->IsScrollBarEnabled(SB_VERT));
  GetScrollRange(Wnd->m_hWnd, SB_VERT, &min, &max);
  EXPECT_EQ(max, 20);
  vertical.Enable(true);
  EXPECT_TRUE(vertical.IsEnabled());
}

}  // namespace
