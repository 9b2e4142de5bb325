// The placement methods of GWnd as a script calls them: sizes raised to
// the glue minimum, client sizes, restored rectangles of hidden windows,
// the z-order's special places, the placement loaded before a queued Show,
// the item that holds the focus, points converted and glue pairs.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "GUICORE.h"
#include "PrivateIni.h"
#include "ProcessorHarness.h"
#include "WND.h"
#include "platform/afxwin.h"
#include "platform/testhooks.h"

namespace {

// Runs short scripts against a real window and compares what the script getters answer with what
// the Win32 calls report for the same window. The fixture compiles a script class Host over GWnd;
// Describe adds a window description under a name, OpenHost opens one as the script global h and
// keeps its native handle, and Trace turns a script expression into text to compare. A description
// has to exist before a Host of that name is opened. Windows live in the script globals h and k,
// so tearing down means releasing those globals while the processor still runs.
class WndScriptPlacementTest : public ProcessorFixture<>, public PrivateIni {
 protected:
  // The ini is made before the processor starts and removed after it has ended, so it is there for
  // the processor's whole life. Host's _LoadPlacement and _Center only trace, which makes the
  // moment they are called visible in the output; the 12 from _Center is a value a test can
  // recognise as its answer.
  void SetUp() override {
    ASSERT_TRUE(MakeIni("zkwndplace"));
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"Frm\"); Zelk->Load(\"basemod\");\n"
                  "class Host : GWnd {};\n"
                  "new Host::Host(object String) = <| param n; self->GWnd(n); |>;\n"
                  "new Host::Host(object String, int) = <| param n, p; self->GWnd(n, p); |>;\n"
                  "new Host::_LoadPlacement(int, boolean) = <|\n"
                  "  param m, s; trace \"load \", m, \" \", s, \" \", self->IsVisible(), \" \"; return TRUE; |>;\n"
                  "new Host::_Center(void) = <| trace \"centre \"; return 12; |>;\n"
                  "global h; global k; global p; global q;"),
              0)
        << P->Err;
    // The constant is the first GUI error itself, so the other GUI errors are written as this base
    // plus an offset, such as GuiBase + 11.
    GuiBase = Eval("return ERR_WINDOW_MUST_BE_OPENED;");
  }
  // A test may end on an expected failure, so the error status is cleared before the script that
  // releases the windows. k goes before h because in some tests it is a child window of h. The
  // messages are pumped while the processor still exists, and the status is cleared again in case
  // the release set it.
  void TearDown() override {
    P->ClearErrorStatus();
    Run("k = 0; h = 0;");
    ZkPumpMessages();
    P->ClearErrorStatus();
    ProcessorFixture::TearDown();
    RemoveIni();
    GUIForgetCachedFunctions();
  }

  // Describes a window of the name: `members` are further statements on
  // the description d; the texts 5 and 6 are its items.
  void Describe(const char* name, const char* members) {
    // `members` comes after the defaults, so a statement in it such as d.Type = "child" replaces
    // the value set here. The window is 200 by 100 (210 - 10, 120 - 20) and both items are 80 by
    // 20; the expected values of the tests rest on these numbers.
    const std::string script = std::string("{ new d = instance FrmWnd(); d.Name = \"") + name +
                               "\"; d.Type = \"popup\"; d.left = 10; d.top = 20; d.right = 210; d.bottom = 120; " +
                               members +
                               " { new t = instance FrmText(); t.ID = 5; t.Text = \"a\"; t.IsVisible = TRUE;"
                               "   t->SetRect(10, 10, 90, 30); d ,= t; }"
                               " { new t = instance FrmText(); t.ID = 6; t.Text = \"b\"; t.IsVisible = TRUE;"
                               "   t->SetRect(10, 40, 90, 60); d ,= t; }"
                               " Frm().WndList ,= d; }";
    ASSERT_EQ(Run(script.c_str()), 0) << P->Err;
  }
  void OpenHost(const char* members = "") {
    Describe("Place", members);
    ASSERT_EQ(Run("h = instance Host(\"Place\"); h->Open();"), 0) << P->Err;
    Window = static_cast<HWND>(Eval("return h->GetID();"));
    ASSERT_TRUE(IsWindow(Window));
    // Drops whatever opening the window traced, so a test starts with empty output.
    P->ClearOutput();
  }
  // Clears the output first, so the answer holds nothing but this expression. Values separated by
  // commas are printed without a gap, which is why callers put " " between them.
  std::string Trace(const char* expression) {
    P->ClearOutput();
    EXPECT_EQ(Run((std::string("trace ") + expression + ";").c_str()), 0) << expression << P->Err;
    return P->Out;
  }

  int32_t GuiBase = 0;
  // The native handle of h, set by OpenHost; it stays 0 in tests that open their window
  // themselves.
  HWND Window = 0;
};

TEST_F(WndScriptPlacementTest, TheOwnMoveRaisesTheSizeToTheGlueMinimum) {
  // The glue pair of item 6 gives the window a minimum, here equal to the described size of 200 by
  // 100.
  OpenHost("d.GluePairs = << instance FrmGluePair(6, -1, 0x0A00, FALSE) >>;");
  ASSERT_EQ(Trace("h->GetSize()"), "<< 200, 100 >>");
  // Width and height are raised separately: 300 by 50 becomes 300 by 100. The rectangle asks for
  // only 10 by 10 at (5, 6) and gets the full minimum.
  const struct {
    const char* call;
    const char* size;
  } cases[] = {
      {"h->SetSize(1, 1);", "<< 200, 100 >>"},
      {"h->SetSize(300, 50);", "<< 300, 100 >>"},
      {"h->SetSize(250, 140);", "<< 250, 140 >>"},
      {"{ new r = instance RECT(); r.left = 5; r.top = 6; r.right = 15; r.bottom = 16; h->SetRect(r); }",
       "<< 200, 100 >>"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run(c.call), 0) << c.call << P->Err;
    EXPECT_EQ(Trace("h->GetSize()"), c.size) << c.call;
  }
  // Raising the size of the last rectangle left its top left corner where it was asked for.
  EXPECT_EQ(Trace("h->GetPos()"), "<< 5, 6 >>");
}

TEST_F(WndScriptPlacementTest, ClientSizesAndPositionsFollowTheFrame) {
  OpenHost();
  ASSERT_EQ(Run("h->SetClientSize(150, 80); h->SetClientPos(100, 100);"), 0) << P->Err;
  EXPECT_EQ(Trace("h->GetClientSize()"), "<< 150, 80 >>");
  EXPECT_EQ(Trace("h->GetClientPos()"), "<< 100, 100 >>");
  RECT outer, client;
  GetWindowRect(Window, &outer);
  GetClientRect(Window, &client);
  // The client origin is converted natively, so the script's GetClientPos is not checked against
  // itself alone.
  POINT origin = {0, 0};
  ClientToScreen(Window, &origin);
  EXPECT_EQ(origin.x, 100);
  EXPECT_EQ(origin.y, 100);
  EXPECT_EQ(client.right, 150);
  EXPECT_EQ(client.bottom, 80);
  // The point given is not changed.
  ASSERT_EQ(Run("p = instance POINT(); p.x = 3; p.y = 4; q = h->ClientToScreen(p);"), 0) << P->Err;
  EXPECT_EQ(Trace("p.x, \" \", p.y, \" \", q.x, \" \", q.y, \" \", h->ScreenToClient(q).x, \" \", h->ScreenToClient(q).y"),
            "3 4 103 104 3 4");
}

// A size handler that shows the horizontal bar at the first sizing (the
// bar's own size message is the second) changes the client height: the
// second sizing (the third message) makes up for it. Toggling, the handler
// hides the bar again then, and no third sizing follows.
TEST_F(WndScriptPlacementTest, SetClientSizeSizesASecondTimeAndNoMore) {
  ASSERT_EQ(Run("class Bar : Host { toggle; sizes; };\n"
                "new Bar::Bar(object String) = <| param n; self->Host(n); .sizes = 0; |>;\n"
                "new Bar::OnSize(int, int, int) = <| param t, x, y; .sizes = .sizes + 1;\n"
                "  if (.sizes == 1) self->ShowItem(65537); if (.sizes == 3 && .toggle) self->HideItem(65537);\n"
                "  return -1; |>;\n"
                "event 5, Bar::OnSize;"),
            0)
      << P->Err;
  Describe("Barred", "");
  // The messages count up in h.sizes. Without toggling there are three and the height ends at the
  // 80 asked for. With toggling the bar is hidden during the third, its own size message is the
  // fourth, and the client area keeps the 16 pixels the bar gave back: 80 + 16 = 96.
  const struct {
    const char* toggle;
    const char* client;
  } cases[] = {{"FALSE", "<< 150, 80 >> 3"}, {"TRUE", "<< 150, 96 >> 4"}};
  for (const auto& c : cases) {
    // toggle is set before Open, but sizes is zeroed after it, so size messages from opening the
    // window are not counted.
    ASSERT_EQ(Run((std::string("h = instance Bar(\"Barred\"); h.toggle = ") + c.toggle +
                   "; h->Open(); h->AllowEvent(5); h.sizes = 0; h->SetClientSize(150, 80);")
                      .c_str()),
              0)
        << P->Err;
    EXPECT_EQ(Trace("h->GetClientSize(), \" \", h.sizes"), c.client) << c.toggle;
    // The window of this case is released and its messages handled before the next case opens the
    // same description.
    Run("h = 0;");
    ZkPumpMessages();
  }
}

TEST_F(WndScriptPlacementTest, TheCursorIsPlacedInClientCoordinatesAndTheCaptureAnswersItsHolder) {
  OpenHost();
  Describe("Other", "");
  ASSERT_EQ(Run("k = instance Host(\"Other\"); k->Open(); h->SetCursorPos(5, 6);"), 0) << P->Err;
  POINT screen;
  GetCursorPos(&screen);
  POINT origin = {0, 0};
  ClientToScreen(Window, &origin);
  EXPECT_EQ(screen.x, origin.x + 5);
  EXPECT_EQ(screen.y, origin.y + 6);
  EXPECT_EQ(Trace("h->GetCursorPos()"), "<< 5, 6 >>");
  // CaptureInput answers the window that held the capture before the call: nobody at first, then h
  // when k takes it over.
  EXPECT_EQ(Trace("h->CaptureInput()"), "EMPTY");
  EXPECT_EQ(Trace("k->CaptureInput() == &h"), "TRUE");
  EXPECT_EQ(GetCapture(), static_cast<HWND>(Eval("return k->GetID();")));
  // By now k holds the capture, yet the call on h ends it.
  ASSERT_EQ(Run("h->ReleaseInput();"), 0) << P->Err;
  EXPECT_EQ(GetCapture(), HWND(0));
}

TEST_F(WndScriptPlacementTest, ItemsMoveAndSizeKeepingWhatTheCallDoesNotName) {
  OpenHost();
  // The rows build on each other. Moving to (20, 25) keeps 80 by 20, so the right bottom corner is
  // (100, 45); sizing to 30 by 10 then keeps the position and gives (50, 35). The last row reuses
  // p, so its top 2 and bottom 12 still hold.
  const struct {
    const char* call;
    const char* place;  // GetItemPos, GetItemSize and GetItemRect's right and bottom of item 5
  } cases[] = {
      {"", "<< 10, 10 >> << 80, 20 >> 90 30"},
      {"h->SetItemPos(5, 20, 25);", "<< 20, 25 >> << 80, 20 >> 100 45"},
      {"h->SetItemSize(5, 30, 10);", "<< 20, 25 >> << 30, 10 >> 50 35"},
      {"p = instance RECT(); p.left = 1; p.top = 2; p.right = 41; p.bottom = 12; h->SetItemRect(5, p);",
       "<< 1, 2 >> << 40, 10 >> 41 12"},
      // Inside out: an empty item, not one of a negative size.
      {"p.left = 50; p.right = 40; h->SetItemRect(5, p);", "<< 50, 2 >> << 0, 10 >> 50 12"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run(c.call), 0) << c.call << P->Err;
    EXPECT_EQ(Trace("h->GetItemPos(5), \" \", h->GetItemSize(5), \" \", h->GetItemRect(5).right, \" \", "
                    "h->GetItemRect(5).bottom"),
              c.place)
        << c.call;
  }
  // No item has the ID 99, which is GUI error 11.
  EXPECT_EQ(Run("h->GetItemPos(99);"), GuiBase + 11);
}

TEST_F(WndScriptPlacementTest, AChildWindowsPositionIsInItsParentsClientArea) {
  OpenHost();
  Describe("Kid", "d.Type = \"child\"; d.IsVisible = TRUE;");
  ASSERT_EQ(Run("k = instance Host(\"Kid\", h->GetID()); k->Open(); k->SetPos(7, 8);"), 0) << P->Err;
  // The described height of 100 is kept by the move, so the bottom is 8 + 100 = 108 in the
  // parent's client area.
  EXPECT_EQ(Trace("k->GetPos(), \" \", k->GetRect().left, \" \", k->GetRect().bottom"), "<< 7, 8 >> 7 108");
  RECT screen;
  GetWindowRect(static_cast<HWND>(Eval("return k->GetID();")), &screen);
  POINT origin = {0, 0};
  ClientToScreen(Window, &origin);
  EXPECT_EQ(screen.left, origin.x + 7);
  EXPECT_EQ(Trace("h->GetPos()"), "<< 10, 20 >>");
}

TEST_F(WndScriptPlacementTest, TheRestoredRectangleOfAHiddenWindowMovesAndTheWindowStaysHidden) {
  OpenHost();
  // Maximising before hiding makes the restored rectangle differ from the one the window currently
  // fills, so the two cannot be mixed up.
  ShowWindow(Window, SW_SHOWMAXIMIZED);
  ShowWindow(Window, SW_HIDE);
  ASSERT_EQ(Run("h->SetRestorePos(30, 40); h->SetRestoreSize(120, 90);"), 0) << P->Err;
  EXPECT_EQ(Trace("h->GetRestorePos(), \" \", h->GetRestoreSize(), \" \", h->IsVisible()"),
            "<< 30, 40 >> << 120, 90 >> FALSE");
  EXPECT_FALSE(IsWindowVisible(Window));
}

TEST_F(WndScriptPlacementTest, SetZPosTakesTheFourPlacesAndWindows) {
  OpenHost();
  Describe("Other", "");
  ASSERT_EQ(Run("k = instance Host(\"Other\"); k->Open();"), 0) << P->Err;
  HWND other = static_cast<HWND>(Eval("return k->GetID();"));
  auto topMost = [&] { return (GetWindowLongA(Window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
  // Walks the z-order from the top and stops at whichever of the two windows comes first.
  auto above = [&] {
    for (HWND at = GetWindow(Window, GW_HWNDFIRST); at; at = GetWindow(at, GW_HWNDNEXT)) {
      if (at == Window) return true;
      if (at == other) return false;
    }
    return false;
  };
  // Each row starts from the order the row before left. 1 is the bottom, 0 the top, -1 topmost and
  // -2 not topmost, which still leaves h above k. Another number is a window handle, and the
  // window goes behind it: k behind h, then h behind k.
  const struct {
    std::string call;
    bool topMost;
    bool above;
  } cases[] = {
      {"h->SetZPos(1);", false, false},
      {"h->SetZPos(0);", false, true},
      {"h->SetZPos(-1);", true, true},
      {"h->SetZPos(-1);", true, true},
      {"h->SetZPos(-2);", false, true},
      {"h->SetZPos(1);", false, false},
      {"k->SetZPos(1);", false, true},
      {"k->SetZPos(" + std::to_string(static_cast<int>(Window)) + ");", false, true},
      {"h->SetZPos(" + std::to_string(static_cast<int>(other)) + ");", false, false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run(c.call.c_str()), 0) << c.call << P->Err;
    EXPECT_EQ(topMost(), c.topMost) << c.call;
    EXPECT_EQ(above(), c.above) << c.call;
  }
  // 77 is neither one of the four places nor an open window, so the error is the base itself.
  EXPECT_EQ(Run("h->SetZPos(77);"), GuiBase);
}

TEST_F(WndScriptPlacementTest, AQueuedShowLoadsThePlacementBeforeShowing) {
  Describe("Later", "");
  // Show and Center come before Open, so they wait: nothing is traced ahead of "open ". Opening
  // then loads the placement with the window still invisible ("load 0 TRUE FALSE"), and only
  // afterwards centres it; the next TRUE is IsVisible.
  ASSERT_EQ(Run("h = instance Host(\"Later\"); h->Show(); h->Center(); trace \"open \"; h->Open();"
                " trace h->IsVisible(), \" \"; h->Minimize(); trace h->IsMinimized(), \" \";"
                " h->Restore(); trace h->IsMinimized(), h->IsMaximized(), \" \";"
                " h->Hide(); h->Maximize(); trace h->IsMaximized();"),
            0)
      << P->Err;
  // Loaded once: the later calls show at once.
  EXPECT_EQ(P->Out, "open load 0 TRUE FALSE centre TRUE TRUE FALSEFALSE TRUE");
  P->ClearOutput();
  // Open and loaded: the centring is run at once and answers.
  EXPECT_EQ(Trace("h->Center()"), "centre 12");
}

TEST_F(WndScriptPlacementTest, GetItemFocusGivesTheDirectChildOfThisWindow) {
  OpenHost();
  ShowWindow(Window, SW_SHOW);
  HWND five = GetDlgItem(Window, 5);
  // An edit inside item 5 puts the focus two levels below the window, so GetItemFocus has to climb
  // to the direct child to answer 5.
  HWND nested = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 1, 1, 20, 10, five, static_cast<HMENU>(50), 0,
                                nullptr);
  Describe("Kid", "d.Type = \"child\"; d.IsVisible = TRUE;");
  ASSERT_EQ(Run("k = instance Host(\"Kid\", h->GetID()); k->Open();"), 0) << P->Err;
  HWND kid = static_cast<HWND>(Eval("return k->GetID();"));
  GWnd* outer = dynamic_cast<GWnd*>(CWnd::FromHandlePermanent(Window));
  GWnd* inner = dynamic_cast<GWnd*>(CWnd::FromHandlePermanent(kid));
  ASSERT_TRUE(outer && inner);
  // SetFocus marks the other script windows; SetItemFocus this one too.
  ASSERT_EQ(Run("h->SetFocus();"), 0) << P->Err;
  EXPECT_EQ(GetFocus(), Window);
  EXPECT_FALSE(outer->IsFocusSet());
  EXPECT_TRUE(inner->IsFocusSet());
  // The third row focuses an item that also has the ID 5 but belongs to k. Although k is a child
  // of h, it is a script window of its own, so h has no focused item and GetFocus gives k.
  const struct {
    HWND focus;
    const char* item;
    const char* window;  // what GetFocus points to
  } cases[] = {
      {GetDlgItem(Window, 6), "6", "h"},
      {nested, "5", "h"},
      {GetDlgItem(kid, 5), "EMPTY", "k"},
      {Window, "EMPTY", "h"},
  };
  for (const auto& c : cases) {
    SetFocus(c.focus);
    EXPECT_EQ(Trace("h->GetItemFocus()"), c.item) << c.item;
    EXPECT_EQ(Trace((std::string("h->GetFocus() == &") + c.window).c_str()), "TRUE") << c.window;
  }
  ASSERT_EQ(Run("h->SetItemFocus(6);"), 0) << P->Err;
  EXPECT_EQ(GetFocus(), GetDlgItem(Window, 6));
  EXPECT_TRUE(outer->IsFocusSet());
  EXPECT_EQ(Run("h->SetItemFocus(99);"), GuiBase + 11);
}

TEST_F(WndScriptPlacementTest, GluePairsThatCannotBeAddedOrRemovedAreReported) {
  OpenHost();
  // Error 8 stands for a missing item and 9 for a missing pair. The rows share one window: the
  // pair (5, 6) exists when (6, 5) is to be removed, so the order of the two items counts, and
  // removing (6, -1) works once only.
  const struct {
    const char* call;
    int error;  // GUI error above the base, -1 for none
  } cases[] = {
      {"h->AddGluePair(99, -1, 0x0A00);", 8},
      {"h->AddGluePair(6, -1, 0x0A00, TRUE);", -1},
      {"h->AddGluePair(5, 6, 0x0A00);", -1},
      {"h->RemoveGluePair(6, 5);", 9},
      {"h->RemoveGluePair(6, -1);", -1},
      {"h->RemoveGluePair(6, -1);", 9},
      {"h->RemoveGluePairs(); h->RemoveGluePair(5, 6);", 9},
  };
  for (const auto& c : cases) {
    // The error status of the row before must not carry over into this one.
    P->ClearErrorStatus();
    EXPECT_EQ(Run(c.call), c.error < 0 ? 0 : GuiBase + c.error) << c.call << P->Err;
  }
  // The fourth argument is the integer 1 where the accepted call above passes TRUE; the error is a
  // plain 73, not one counted from the GUI base.
  EXPECT_EQ(Run("h->AddGluePair(6, -1, 0x0A00, 1);"), 73);
}

}  // namespace
