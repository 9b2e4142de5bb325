// The class library's objects over the common controls: each member reaches
// its control, and a tip's notifications come back to its own object.
#include <gtest/gtest.h>

#include <string>

#include "../WindowTestSupport.h"
#include "ParentWindowSupport.h"
#include "platform/afxctlcommon.h"
#include "platform/testhooks.h"

namespace {

using controltest::Pump;

// Tests the library's header, tooltip, tree and date picker objects by creating each over a real
// child of one popup window, driving it through its members and reading the result back. The
// fixture makes that popup before a test and destroys it afterwards, and the control objects are
// locals of the test bodies. Notifications are tested too: a tip tells its owner that it is about
// to show, and the owner hands the message back to the tip object, where a subclass counts it.
// That test runs on a virtual clock, so the tip's delay passes without waiting.
class Owner : public CWnd {};

// Hears the TTN_SHOW its owner reflects back to it.
class ShowCountingTip : public CToolTipCtrl {
 public:
  int shows = 0;
  // Counts only the reflected TTN_SHOW and passes other messages to the base class. Returning TRUE
  // marks the message as handled, and the 0 in result lets the tip appear at its default place.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == WM_NOTIFY && ((NMHDR*)lParam)->code == TTN_SHOW) {
      ++shows;
      *result = 0;
      return TRUE;
    }
    return CToolTipCtrl::OnChildNotify(message, wParam, lParam, result);
  }
};

class CommonControlObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs before every test, but a window class can be registered only once under a name,
    // so the flag outlives the fixture object.
    static bool registered = false;
    if (!registered) {
      controltest::RegisterParentClass("CcObjectsWindow", DefWindowProcA, 0);
      registered = true;
    }
    ZkResetInput();
    ASSERT_TRUE(owner_.CreateEx(0, "CcObjectsWindow", "", WS_POPUP | WS_VISIBLE, 20, 20, 300, 200, 0, 0));
  }
  void TearDown() override {
    owner_.DestroyWindow();
    Pump();
    ZkResetInput();
  }
  Owner owner_;
};

TEST_F(CommonControlObjectsTest, HeaderMembersReachTheControl) {
  CHeaderCtrl header;
  ASSERT_TRUE(header.Create(HDS_BUTTONS | WS_VISIBLE, RECT{0, 0, 200, 20}, &owner_, 1));
  HDITEMA item = {};
  item.mask = HDI_TEXT | HDI_WIDTH;
  item.pszText = (LPSTR) "Name";
  item.cxy = 60;
  EXPECT_EQ(header.InsertItem(0, &item), 0);
  item.cxy = 40;
  EXPECT_EQ(header.InsertItem(1, &item), 1);
  EXPECT_EQ(header.GetItemCount(), 2);
  RECT r;
  ASSERT_TRUE(header.GetItemRect(1, &r));
  // Items lie side by side: the first is 60 wide, so the second starts at 60 and, being 40 wide,
  // ends at 100. The hit test at x = 70 below therefore finds index 1.
  EXPECT_EQ(r, (RECT{60, 0, 100, 20}));
  HDHITTESTINFO hit = {};
  hit.pt = {70, 5};
  EXPECT_EQ(header.HitTest(&hit), 1);
  EXPECT_TRUE(header.DeleteItem(0));
  EXPECT_EQ(header.GetItemCount(), 1);
}

TEST_F(CommonControlObjectsTest, ToolTipToolsByWindowAndByRectangle) {
  CToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(&owner_, TTS_ALWAYSTIP | TTS_NOPREFIX));
  EXPECT_EQ(tip.GetStyle() & (TTS_ALWAYSTIP | TTS_NOPREFIX), 3u);
  CWnd child;
  ASSERT_TRUE(child.CreateEx(0, "CcObjectsWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, owner_.m_hWnd, (HMENU)4));
  RECT area{100, 100, 150, 150};
  ASSERT_TRUE(tip.AddTool(&child, "for the child"));
  // A rectangle tool has no window of its own, so the owner and the id 12 together name it in each
  // later call.
  ASSERT_TRUE(tip.AddTool(&owner_, "for the area", &area, 12));
  EXPECT_EQ(tip.GetToolCount(), 2);

  TOOLINFOA ti;
  ASSERT_TRUE(tip.GetToolInfo(&ti, &child));
  EXPECT_EQ(ti.uFlags & TTF_IDISHWND, TTF_IDISHWND);
  EXPECT_EQ(ti.hwnd, owner_.m_hWnd) << "a window tool is registered under the window's parent";
  // For a window tool the id is the window handle itself, which is why looking up the child needs
  // no id.
  EXPECT_EQ(ti.uId, (UINT_PTR)child.m_hWnd);
  ASSERT_TRUE(tip.GetToolInfo(&ti, &owner_, 12));
  EXPECT_EQ(ti.rect, area);

  std::string text;
  tip.GetText(text, &child);
  EXPECT_EQ(text, "for the child");
  tip.UpdateTipText("changed", &owner_, 12);
  tip.GetText(text, &owner_, 12);
  EXPECT_EQ(text, "changed");
  RECT moved{0, 0, 5, 5};
  tip.SetToolRect(&owner_, 12, &moved);
  ASSERT_TRUE(tip.GetToolInfo(&ti, &owner_, 12));
  EXPECT_EQ(ti.rect, moved);
  TOOLINFOA found;
  // The point (2, 2) lies in the moved rectangle but outside the first one, which began at (100,
  // 100), so a hit also proves that the hit test uses the new rectangle.
  EXPECT_TRUE(tip.HitTest(&owner_, POINT{2, 2}, &found));
  EXPECT_EQ(found.uId, (UINT_PTR)12);

  tip.SetDelayTime(TTDT_INITIAL, 250);
  EXPECT_EQ(tip.GetDelayTime(TTDT_INITIAL), 250);
  // The form with one argument derives all the delays from one number. The time a tip stays up is
  // ten times it: 100 gives 1000.
  tip.SetDelayTime(100);
  EXPECT_EQ(tip.GetDelayTime(TTDT_AUTOPOP), 1000);
  // The setter answers with the previous width, and -1 means that no maximum was set.
  EXPECT_EQ(tip.SetMaxTipWidth(80), -1);
  EXPECT_EQ(tip.GetMaxTipWidth(), 80);

  tip.DelTool(&child);
  EXPECT_FALSE(tip.GetToolInfo(&ti, &child));
  EXPECT_EQ(tip.GetToolCount(), 1);
  child.DestroyWindow();
  tip.DestroyWindow();
}

TEST_F(CommonControlObjectsTest, ATipHearsItsOwnShowNotification) {
  // From here time moves only when the test advances it. The switch is global, so the test turns
  // it off again at its end.
  ZkUseVirtualClock(TRUE);
  ShowCountingTip tip;
  ASSERT_TRUE(tip.Create(&owner_, TTS_ALWAYSTIP));
  RECT area{0, 0, 100, 100};
  ASSERT_TRUE(tip.AddTool(&owner_, "tip", &area, 3));
  // The owner relays its mouse messages, as the GUI's hook does.
  POINT p{30, 30};
  ::ClientToScreen(owner_.m_hWnd, &p);
  ZkInjectMouseMove(p.x, p.y);
  MSG msg;
  // The queue is emptied by hand instead of through Pump, because each mouse move must be relayed
  // to the tip before it is dispatched.
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_MOUSEMOVE) tip.RelayEvent(&msg);
    DispatchMessageA(&msg);
  }
  // No delay was set on this tip, so 500 ms has to be enough for the default initial delay to run
  // out.
  ZkAdvanceClock(500);
  EXPECT_TRUE(tip.IsWindowVisible());
  EXPECT_EQ(tip.shows, 1);
  tip.Pop();
  EXPECT_FALSE(tip.IsWindowVisible());
  tip.DestroyWindow();
  ZkUseVirtualClock(FALSE);
}

TEST_F(CommonControlObjectsTest, TreeMembersReachTheControl) {
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES, RECT{0, 0, 200, 150},
                          &owner_, 2));
  HTREEITEM top = tree.InsertItem("Top");
  HTREEITEM child = tree.InsertItem("Child", top);
  // This overload takes the two image indexes and no parent, so the item goes to the root level
  // and becomes the next sibling of "Top".
  HTREEITEM second = tree.InsertItem("Second", 1, 2);
  ASSERT_TRUE(top && child && second);
  EXPECT_EQ(tree.GetCount(), 3u);
  EXPECT_EQ(tree.GetItemText(child), "Child");
  EXPECT_TRUE(tree.SetItemText(child, "Renamed"));
  EXPECT_EQ(tree.GetItemText(child), "Renamed");
  EXPECT_EQ(tree.GetChildItem(top), child);
  EXPECT_EQ(tree.GetParentItem(child), top);
  EXPECT_EQ(tree.GetNextSiblingItem(top), second);
  EXPECT_EQ(tree.GetRootItem(), top);
  EXPECT_TRUE(tree.ItemHasChildren(top));
  EXPECT_FALSE(tree.ItemHasChildren(second));
  int image = 0, selected = 0;
  ASSERT_TRUE(tree.GetItemImage(second, image, selected));
  EXPECT_EQ(image, 1);
  EXPECT_EQ(selected, 2);
  EXPECT_TRUE(tree.SetItemData(second, 99));
  EXPECT_EQ(tree.GetItemData(second), (DWORD_PTR)99);

  EXPECT_FALSE(tree.GetCheck(top));
  EXPECT_TRUE(tree.SetCheck(top));
  EXPECT_TRUE(tree.GetCheck(top));

  EXPECT_TRUE(tree.Expand(top, TVE_EXPAND));
  EXPECT_EQ(tree.GetItemState(top, TVIS_EXPANDED), (UINT)TVIS_EXPANDED);
  EXPECT_TRUE(tree.SelectItem(child));
  EXPECT_EQ(tree.GetSelectedItem(), child);
  RECT r;
  ASSERT_TRUE(tree.GetItemRect(second, &r, FALSE));
  // With "Top" expanded the visible rows are Top, Child and Second, so Second is row 2. Without
  // the Expand above, it would be row 1.
  EXPECT_EQ(r.top, 2 * tree.GetItemHeight());
  UINT flags = 0;
  EXPECT_EQ(tree.HitTest(POINT{5, r.top + 2}, &flags), second);
  // Second has no children and so no button, which makes x = 5 plain indentation.
  EXPECT_EQ(flags, (UINT)TVHT_ONITEMINDENT);
  EXPECT_TRUE(tree.DeleteAllItems());
  EXPECT_EQ(tree.GetCount(), 0u);
}

SYSTEMTIME Day(int y, int m, int d) {
  SYSTEMTIME t = {};
  t.wYear = (WORD)y;
  t.wMonth = (WORD)m;
  t.wDay = (WORD)d;
  t.wHour = 12;
  return t;
}

TEST_F(CommonControlObjectsTest, DateTimeMembersReachTheControl) {
  CDateTimeCtrl picker;
  ASSERT_TRUE(picker.Create(WS_VISIBLE, RECT{0, 0, 100, 20}, &owner_, 0));
  EXPECT_TRUE(picker.SetFormat("dd/MM/yyyy"));
  SYSTEMTIME day = Day(2001, 1, 1);
  EXPECT_TRUE(picker.SetTime(&day));
  char text[32];
  picker.GetWindowText(text, sizeof text);
  EXPECT_STREQ(text, "01/01/2001");
  EXPECT_FALSE(picker.SetTime(nullptr)) << "no DTS_SHOWNONE";
  SYSTEMTIME limit = Day(2000, 12, 24);
  // A null minimum leaves that side open, so GetRange reports only GDTR_MAX and low is not looked
  // at.
  EXPECT_TRUE(picker.SetRange(nullptr, &limit));
  SYSTEMTIME low, high, now;
  EXPECT_EQ(picker.GetRange(&low, &high), (DWORD)GDTR_MAX);
  EXPECT_EQ(high.wDay, 24);
  EXPECT_EQ(picker.GetTime(&now), (DWORD)GDT_VALID);
  // The picker held 1 January 2001, later than the new maximum. Setting the range alone pulled the
  // value down to 24 December 2000.
  EXPECT_EQ(now.wYear, 2000);
  EXPECT_EQ(now.wMonth, 12);
  EXPECT_EQ(now.wDay, 24);
}

}  // namespace
