// Glue pairs over real windows of the layer: a window whose procedure hands
// WM_SIZE and WM_GETMINMAXINFO to its layout, as the script windows do.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>

#include "GlueLayout.h"

namespace {

using gui::GlueLayout;

// Borrowed pointers, read by Glued at each message. An entry must go before its layout does, or a
// late message would reach a dead object.
std::map<HWND, GlueLayout*> gLayouts;

// A window without an entry gets plain default handling. That covers the messages sent while
// CreateWindowExA still runs, since the entry is made only afterwards.
LRESULT CALLBACK Glued(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto it = gLayouts.find(hwnd);
  GlueLayout* layout = it == gLayouts.end() ? nullptr : it->second;
  if (layout && message == WM_SIZE) {
    LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
    layout->OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
    return r;
  }
  if (layout && message == WM_GETMINMAXINFO) {
    // The defaults are filled in first, so whatever the layout writes into the structure stands.
    LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
    layout->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
    return r;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// For a child, rcNormalPosition is in the parent's client coordinates, the same ones Child takes,
// so expected strings compare directly. GetWindowRect would give screen coordinates.
std::string Rect(HWND child) {
  WINDOWPLACEMENT p = {};
  // GetWindowPlacement requires the length to be set beforehand.
  p.length = sizeof p;
  GetWindowPlacement(child, &p);
  const RECT& r = p.rcNormalPosition;
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

class Glue : public ::testing::Test {
 protected:
  // Runs before each test. When the tests share a process, later registrations fail because the
  // classes exist already; the first ones stay in use, so the results are not checked.
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Glued;
    wc.lpszClassName = "GlueTestWindow";
    RegisterClassA(&wc);
    WNDCLASSA item = {};
    item.lpfnWndProc = DefWindowProcA;
    item.lpszClassName = "GlueTestItem";
    RegisterClassA(&item);
    // A popup without frame: its client area is its window rectangle.
    Window = CreateWindowExA(0, "GlueTestWindow", "glue", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 0, nullptr);
    ASSERT_NE(Window, (HWND)0);
    Layout.SetWindow(Window);
    gLayouts[Window] = &Layout;
  }
  void TearDown() override {
    // Unhooked before destruction, so the messages DestroyWindow sends no longer reach the layout.
    // The children are destroyed along with the window.
    gLayouts.erase(Window);
    DestroyWindow(Window);
  }
  // Without a parent the child goes into the fixture's window. For a WS_CHILD window the menu
  // argument carries the id by which AddPair finds it.
  HWND Child(int id, int x, int y, int w, int h, HWND parent = 0) {
    return CreateWindowExA(0, "GlueTestItem", "", WS_CHILD | WS_VISIBLE, x, y, w, h, parent ? parent : Window,
                           (HMENU)(intptr_t)id, 0, nullptr);
  }
  // A changed size sends WM_SIZE through Glued before SetWindowPos returns, so the layout has
  // already run when a test looks at the result. An unchanged size sends none.
  void Resize(int w, int h) { SetWindowPos(Window, 0, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); }

  HWND Window = 0;
  GlueLayout Layout;
};

TEST_F(Glue, TheThreeKindsOfRuleFollowTheClientArea) {
  struct Case {
    const char* what;
    uint16_t relation;
    bool proportional;
    RECT start;
    int width, height;
    const char* expected;
  };
  // Each target is at least 200 x 100, because a top-level window below its minimum is not laid
  // out. In the last case only the height doubles: the middle goes from 50 to 100 and the 20
  // pixels of height stay, giving 90 to 110.
  const Case cases[] = {
      {"0x0A0A fixed: +30 x 20", 0x0A0A, false, {150, 70, 180, 90}, 230, 120, "180,90,210,110"},
      {"0x0909 proportional: doubled", 0x0909, true, {10, 20, 110, 80}, 400, 200, "10,20,220,160"},
      {"0x0070 proportional: 40-60 to 90-110", 0x0070, true, {5, 40, 25, 60}, 200, 200, "5,90,25,110"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Layout.RemoveAllPairs();
    // Back to the starting size before the pair is added, as the rules measure movement from the
    // rectangles of that moment.
    Resize(200, 100);
    HWND item = Child(101, c.start.left, c.start.top, c.start.right - c.start.left, c.start.bottom - c.start.top);
    ASSERT_TRUE(Layout.AddPair(101, -1, c.relation, c.proportional));
    Resize(c.width, c.height);
    EXPECT_EQ(Rect(item), c.expected);
    EXPECT_EQ(Layout.State(), gui::kGlueSettled);
    // Frees id 101 for the next case.
    DestroyWindow(item);
  }
}

TEST_F(Glue, PairsNeedExistingChildWindows) {
  HWND a = Child(1, 0, 0, 10, 10);
  HWND top = CreateWindowExA(0, "GlueTestItem", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  EXPECT_FALSE(Layout.AddPair(7, -1, 0x0A0A, false));      // no child 7
  EXPECT_FALSE(Layout.AddPair(1, 7, 0x0A0A, false));       // no child 7 as that
  EXPECT_FALSE(Layout.AddPairOfWindows(top, 0, 0x0A0A, false));  // not WS_CHILD
  EXPECT_FALSE(Layout.AddPairOfWindows(a, top, 0x0A0A, false));
  // A refused pair leaves nothing behind.
  EXPECT_EQ(Layout.PairCount(), 0u);
  EXPECT_TRUE(Layout.AddPair(1, 0xFFFF, 0x0A0A, false));   // 0xFFFF is -1 as a 16-bit id
  EXPECT_EQ(Layout.PairCount(), 1u);
  DestroyWindow(top);
}

TEST_F(Glue, ARelationBetweenTwoControlsFollowsTheOther) {
  HWND lead = Child(1, 0, 0, 200, 20);
  HWND follower = Child(2, 0, 30, 50, 70);
  HWND shortOne = Child(3, 60, 30, 50, 20);
  ASSERT_TRUE(Layout.AddPair(1, -1, 0x0008, false));  // lead's bottom to the client's bottom
  // Tops to the lead's bottom; the span bits (0x10) count only without edge rules.
  ASSERT_TRUE(Layout.AddPair(2, 1, 0x0012, false));
  ASSERT_TRUE(Layout.AddPair(3, 1, 0x0012, false));
  // The client grows by 40, so lead's bottom goes from 20 to 60 and both tops from 30 to 70. The
  // follower's bottom stays at 100; the short one's was at 50 and is pushed to 70.
  Resize(200, 140);
  EXPECT_EQ(Rect(lead), "0,0,200,60");
  EXPECT_EQ(Rect(follower), "0,70,50,100");
  EXPECT_EQ(Rect(shortOne), "60,70,110,70");  // its top passed its bottom: the height is made 0
}

TEST_F(Glue, ATopLevelWindowRestoredBelowTheMinimumIsNotLaidOut) {
  HWND item = Child(1, 150, 70, 30, 20);
  ASSERT_TRUE(Layout.AddPair(1, -1, 0x0A0A, false));
  // Adding the pair made the current client size, 200 x 100, the minimum.
  EXPECT_EQ(Layout.MinClientWidth(), 200);
  EXPECT_EQ(Layout.MinClientHeight(), 100);
  // One dimension too small is enough. Laid out, the item would have moved left by 10.
  Resize(190, 100);
  EXPECT_EQ(Layout.State(), gui::kGlueBelowMinimum);
  EXPECT_EQ(Rect(item), "150,70,180,90");
  // Removing pairs does not lower the minimum.
  Layout.RemoveAllPairs();
  EXPECT_EQ(Layout.MinClientWidth(), 200);
}

TEST_F(Glue, AChildWindowIsLaidOutAtAnySize) {
  HWND pane = CreateWindowExA(0, "GlueTestWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, Window, (HMENU)9, 0,
                              nullptr);
  GlueLayout inner(pane);
  gLayouts[pane] = &inner;
  HWND item = Child(1, 60, 60, 20, 20, pane);
  ASSERT_TRUE(inner.AddPair(1, -1, 0x0A0A, false));
  // Smaller than when the pair was added, yet a WS_CHILD window has no lower limit here: 50 less
  // in width and 20 less in height take the item from 60,60 to 10,40.
  SetWindowPos(pane, 0, 0, 0, 50, 80, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(inner.State(), gui::kGlueSettled);
  EXPECT_EQ(Rect(item), "10,40,30,60");
  // The pane lives on until TearDown destroys its parent, but inner ends with this scope.
  gLayouts.erase(pane);
}

// The lead's bottom scales with the follower's bottom, which moves as far as
// the lead's: with a ratio of 2 the two never settle.
TEST_F(Glue, ALayoutThatStillMovesInItsTenthPassEndsUnsettled) {
  HWND a = Child(1, 0, 0, 10, 100);
  HWND b = Child(2, 20, 0, 10, 50);
  ASSERT_TRUE(Layout.AddPair(1, 2, 0x0008, true));
  ASSERT_TRUE(Layout.AddPair(2, 1, 0x0008, false));
  // Applied in turn, the rules put a's bottom at 120, b's at 70, then 140 and 90: b's distance
  // from its starting 50 doubles each round. Moving a child sends the parent no WM_SIZE, hence the
  // direct call to Layout.
  MoveWindow(b, 20, 0, 10, 60, FALSE);
  EXPECT_EQ(Layout.Layout(), gui::kGlueUnsettled);
  // Larger than the minimum, so that the passes run and the state is not kGlueBelowMinimum.
  Resize(210, 110);
  EXPECT_EQ(Layout.State(), gui::kGlueUnsettled);
  // A settled pass is one that moves nothing.
  Layout.RemoveAllPairs();
  ASSERT_TRUE(Layout.AddPair(1, -1, 0x0A0A, false));
  EXPECT_EQ(Layout.Layout(), gui::kGlueSettled);
  (void)a;
}

TEST_F(Glue, RecordsOfAResourceAddPairsUpToTheFirstRelationZero) {
  Child(1, 150, 70, 30, 20);
  Child(2, 10, 10, 30, 20);
  // Six bytes a record, low byte first: this id, that id, relation. 0xFF, 0xFF reads as -1, the
  // client area.
  const uint8_t glue[] = {1, 0, 0xFF, 0xFF, 0x0A, 0x0A,  // 1 to the client's lower right
                          9, 0, 0xFF, 0xFF, 0x0A, 0x0A,  // no child 9: skipped
                          2, 0, 1, 0, 0, 0,              // relation 0 ends the list
                          2, 0, 0xFF, 0xFF, 0x0A, 0x0A,
                          2, 0};                         // a stray tail
  // The result counts pairs added, not records read: the one for child 9 was read too.
  EXPECT_EQ(Layout.AddRecords(glue, sizeof glue, false), 1);
  EXPECT_EQ(Layout.PairCount(), 1u);
}

TEST_F(Glue, PairsAreRemovedAndWindowsReplacedBySide) {
  HWND a = Child(1, 0, 0, 10, 10);
  HWND b = Child(2, 0, 20, 10, 10);
  HWND c = Child(3, 0, 40, 10, 10);
  ASSERT_TRUE(Layout.AddPair(1, 2, 0x0A0A, false));
  ASSERT_TRUE(Layout.AddPair(1, -1, 0x0A0A, false));
  EXPECT_FALSE(Layout.RemovePair(b, a));       // sides in the other order
  // A window of 0 as the second side stands for the client area.
  EXPECT_TRUE(Layout.RemovePair(a, 0));        // the client pair
  EXPECT_FALSE(Layout.RemovePair(a, 0));
  EXPECT_EQ(Layout.PairCount(), 1u);
  HWND stranger = CreateWindowExA(0, "GlueTestItem", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  // A replacement must be an existing child window; the popup and the made-up handle are both
  // refused and the pair stays as it was.
  EXPECT_FALSE(Layout.ReplaceWindow(b, stranger));
  EXPECT_FALSE(Layout.ReplaceWindow(b, (HWND)0x7777));
  // The pair (a, b) becomes (a, c), so removing it under its former name fails below.
  EXPECT_TRUE(Layout.ReplaceWindow(b, c));
  EXPECT_FALSE(Layout.RemovePair(a, b));
  EXPECT_TRUE(Layout.RemovePair(a, c));
  EXPECT_EQ(Layout.PairCount(), 0u);
  DestroyWindow(stranger);
}

TEST_F(Glue, PairsOfDestroyedWindowsAreSkipped) {
  HWND gone = Child(1, 10, 10, 10, 10);
  HWND kept = Child(2, 150, 70, 30, 20);
  ASSERT_TRUE(Layout.AddPair(1, -1, 0x0A0A, false));
  ASSERT_TRUE(Layout.AddPair(2, -1, 0x0A0A, false));
  // The pair still refers to the destroyed window. It must neither stop the pair after it nor keep
  // the layout from settling.
  DestroyWindow(gone);
  Resize(230, 120);
  EXPECT_EQ(Rect(kept), "180,90,210,110");
  EXPECT_EQ(Layout.State(), gui::kGlueSettled);
}

TEST_F(Glue, ADraggedFrameTakesItsNewPlaceAsItsBaseline) {
  HWND frame = Child(1, 100, 0, 4, 100);
  ASSERT_TRUE(Layout.AddPair(1, -1, 0x0A00, false));  // left and right to the client's right
  Layout.SetDraggedFrame(frame);
  MoveWindow(frame, 60, 0, 4, 100, FALSE);
  // Measured from its first place the frame would go to 120. While it is marked as dragged, 60 is
  // accepted and becomes its start for a client width of 220.
  Resize(220, 100);
  EXPECT_EQ(Rect(frame), "60,0,64,100");  // not moved back
  Layout.SetDraggedFrame(0);
  Resize(250, 100);
  EXPECT_EQ(Rect(frame), "90,0,94,100");  // from the new place, by 30
}

TEST_F(Glue, TheMinimumTrackingSizeAddsTheFrameToTheMinimumClientSize) {
  HWND framed = CreateWindowExA(0, "GlueTestWindow", "framed", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0, 0, nullptr);
  GlueLayout layout(framed);
  gLayouts[framed] = &layout;
  MINMAXINFO info = {};
  layout.OnGetMinMaxInfo(&info);
  // The structure was zeroed, so a 0 here shows that nothing was written.
  EXPECT_EQ(info.ptMinTrackSize.x, 0);  // no pairs: nothing changed
  Child(1, 10, 10, 10, 10, framed);
  ASSERT_TRUE(layout.AddPair(1, -1, 0x0A0A, false));
  RECT client, outer;
  GetClientRect(framed, &client);
  GetWindowRect(framed, &outer);
  layout.OnGetMinMaxInfo(&info);
  // The minimum client size dates from AddPair, when the window was 300 x 200 outside; adding the
  // frame back gives exactly that.
  EXPECT_EQ(info.ptMinTrackSize.x, 300);
  EXPECT_EQ(info.ptMinTrackSize.y, 200);
  EXPECT_EQ(layout.MinClientWidth(), client.right);
  // Moving through the clamp keeps the window at least that large.
  gui::MoveWindowClamped(framed, 5, 5, 50, 40, FALSE);
  GetWindowRect(framed, &outer);
  EXPECT_EQ(outer.right - outer.left, 300);
  EXPECT_EQ(outer.bottom - outer.top, 200);
  gui::MoveWindowClamped(framed, 5, 5, 320, 240, FALSE);
  GetWindowRect(framed, &outer);
  EXPECT_EQ(outer.right - outer.left, 320);
  gLayouts.erase(framed);
  DestroyWindow(framed);
}

TEST_F(Glue, ResourceBytesAreLoadedOnlyWhenTheResourceExists) {
  // Old content shows that a failed load empties the buffer instead of leaving it.
  std::string bytes = "old";
  EXPECT_FALSE(gui::LoadResourceBytes(0, nullptr, "GLUE", bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(gui::LoadResourceBytes(0, "NO_SUCH_WINDOW", "GLUE", bytes));
  EXPECT_FALSE(gui::LoadResourceBytes(0, "NO_SUCH_WINDOW", nullptr, bytes));
}

}  // namespace
