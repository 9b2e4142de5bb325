// The class library's CButton, CStatic and CScrollBar over the standard
// controls, made by Create or taken over from a window that exists.
#include <gtest/gtest.h>
#include <windows.h>

#include "ControlTestSupport.h"
#include "platform/afxctlbasic.h"

namespace {

using controltest::Command;
using controltest::Heard;
using controltest::Log;

// Tests the button, static and scroll bar objects against the standard controls, comparing what
// the members report with raw messages, parent notifications and painted pixels. Most tests hang
// the control on the fixture's plain parent window, wrapped by Parent() for the library's calls.
// The tests of reflection make their own library window as parent instead, since only such a
// parent can pass WM_DRAWITEM or WM_MEASUREITEM back to the control's object.
class CtlBasicTest : public controltest::ControlTest {
 protected:
  CWnd* Parent() { return CWnd::FromHandle(parent_); }
};

TEST_F(CtlBasicTest, AButtonIsMadeAsAChildAndDrivenThroughItsMessages) {
  CButton button;
  ASSERT_TRUE(button.Create("Go", WS_VISIBLE | BS_AUTOCHECKBOX, RECT{10, 10, 90, 30}, Parent(), 21));
  char name[16] = {};
  GetClassNameA(button, name, sizeof name);
  EXPECT_STREQ(name, "Button");
  EXPECT_NE(GetWindowLongA(button, GWL_STYLE) & WS_CHILD, 0);
  EXPECT_EQ(button.GetDlgCtrlID(), 21);
  EXPECT_EQ(button.GetButtonStyle(), (UINT)BS_AUTOCHECKBOX);
  button.SetCheck(BST_CHECKED);
  EXPECT_EQ(button.GetCheck(), BST_CHECKED);
  button.SetState(TRUE);
  // The state joins the check and the pushed highlight: BST_CHECKED (1) and BST_PUSHED (4) give 5.
  EXPECT_EQ(button.GetState(), (UINT)(BST_CHECKED | BST_PUSHED));
  button.SetButtonStyle(BS_AUTO3STATE);
  EXPECT_EQ(button.GetButtonStyle(), (UINT)BS_AUTO3STATE);
  HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
  // The setter returns the bitmap held before, which is none for a new button. The test made the
  // bitmap and deletes it itself once the button is gone.
  EXPECT_EQ(button.SetBitmap(bitmap), (HBITMAP)0);
  EXPECT_EQ(button.GetBitmap(), bitmap);
  button.DestroyWindow();
  DeleteObject(bitmap);
}

TEST_F(CtlBasicTest, ATemplateButtonTakenOverKeepsItsBehaviour) {
  HWND existing = Child("Button", "r", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 60, 20, 31);
  CButton button;
  // Finds the existing window by its id 31 under the parent and attaches the object to it; no
  // second window is made.
  ASSERT_TRUE(button.SubclassDlgItem(31, Parent()));
  SendMessageA(existing, BM_CLICK, 0, 0);
  EXPECT_EQ(button.GetCheck(), BST_CHECKED);
  // The comparison is with the whole log, so the click must send exactly one WM_COMMAND, carrying
  // the control's id and BN_CLICKED.
  EXPECT_EQ(CommandsAndScrolls(), std::vector<Heard>{Command(existing, BN_CLICKED)});
  // The window outlives this local object, since the fixture destroys it with the parent later, so
  // the object has to let go of it first.
  button.UnsubclassWindow();
}

// An owner-drawn CButton draws itself: the parent's WM_DRAWITEM comes back
// to it when the parent is a library window too.
class SelfDrawnButton : public CButton {
 public:
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    // The record is copied because the pointer is good only during the call. The blue fill differs
    // from the red that ParentProc paints, so the pixel read later shows which of the two drew.
    Items.push_back(*item);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(item->hDC, &item->rcItem, blue);
    DeleteObject(blue);
  }
  std::vector<DRAWITEMSTRUCT> Items;
};

TEST_F(CtlBasicTest, AnOwnerDrawnButtonDrawsItselfThroughReflection) {
  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, "ZkControlTestParent", "", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, 0, 0));
  SelfDrawnButton button;
  ASSERT_TRUE(button.Create("", WS_VISIBLE | BS_OWNERDRAW, RECT{10, 10, 50, 30}, &window, 51));
  UpdateWindow(window);
  ZkPumpMessages();
  // Painting may happen more than once, so the test asks for at least one record and looks at the
  // first.
  ASSERT_FALSE(button.Items.empty());
  EXPECT_EQ(button.Items.front().CtlType, (UINT)ODT_BUTTON);
  EXPECT_EQ(button.Items.front().CtlID, 51u);
  EXPECT_TRUE(controltest::Drawn().empty());  // the parent's own procedure never saw it
  uint32_t value = 0;
  RECT r{20, 20, 21, 21};
  zk::ReadSurfacePixels(window, r, &value, 1);
  // Pixels read as 0x00RRGGBB, so this is blue. The point (20, 20) lies inside the button, which
  // covers 10 to 50 across and 10 to 30 down.
  EXPECT_EQ(value, 0x0000FFu);
  button.DestroyWindow();
  window.DestroyWindow();
}

// A control that measures its items hears the parent's WM_MEASUREITEM,
// found by its id.
class Measured : public CStatic {
 public:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message != WM_MEASUREITEM) return CStatic::OnChildNotify(message, wParam, lParam, result);
    ((MEASUREITEMSTRUCT*)lParam)->itemHeight = 17;
    *result = TRUE;
    // Handled here, so the parent's sender receives the TRUE from result and the height 17 in the
    // structure.
    return TRUE;
  }
};

TEST_F(CtlBasicTest, MeasuringIsReflectedToTheControlWithTheId) {
  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, "ZkControlTestParent", "", WS_POPUP, 0, 0, 100, 100, 0, 0));
  Measured control;
  ASSERT_TRUE(control.Create("", SS_OWNERDRAW, RECT{0, 0, 10, 10}, &window, 61));
  // The type says list box although the control is a static: the id 61 alone decides who is asked.
  // The id 62 below belongs to no child, so its height stays 0.
  MEASUREITEMSTRUCT item = {ODT_LISTBOX, 61, 0, 0, 0, 0};
  EXPECT_EQ(::SendMessageA(window, WM_MEASUREITEM, 61, (LPARAM)&item), TRUE);
  EXPECT_EQ(item.itemHeight, 17u);
  MEASUREITEMSTRUCT other = {ODT_LISTBOX, 62, 0, 0, 0, 0};
  ::SendMessageA(window, WM_MEASUREITEM, 62, (LPARAM)&other);
  EXPECT_EQ(other.itemHeight, 0u);
  control.DestroyWindow();
  window.DestroyWindow();
}

TEST_F(CtlBasicTest, AStaticKeepsItsIconAndBitmap) {
  CStatic label;
  ASSERT_TRUE(label.Create("", WS_VISIBLE | SS_ICON, RECT{10, 10, 42, 42}, Parent()));
  // Create was given no id, and the default reads back as 0xFFFF.
  EXPECT_EQ(label.GetDlgCtrlID(), 0xFFFF);
  HICON icon = LoadIconA(0, IDI_APPLICATION);
  EXPECT_EQ(label.SetIcon(icon), (HICON)0);
  EXPECT_EQ(label.GetIcon(), icon);
  HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
  // The old bitmap is reported as none although an icon was set just before, so the two are kept
  // apart.
  EXPECT_EQ(label.SetBitmap(bitmap), (HBITMAP)0);
  EXPECT_EQ(label.GetBitmap(), bitmap);
  label.DestroyWindow();
  DeleteObject(bitmap);
}

TEST_F(CtlBasicTest, AScrollBarReachesItsLimitAtMaxLessThePage) {
  CScrollBar bar;
  ASSERT_TRUE(bar.Create(WS_VISIBLE | SBS_HORZ, RECT{10, 150, 110, 166}, Parent(), 41));
  bar.SetScrollRange(0, 99);
  int low = -1, high = -1;
  bar.GetScrollRange(&low, &high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 99);
  EXPECT_EQ(bar.GetScrollLimit(), 99);
  SCROLLINFO info = {};
  info.fMask = SIF_PAGE;
  info.nPage = 10;
  EXPECT_TRUE(bar.SetScrollInfo(&info));
  // The last reachable position is max - page + 1: 99 - 10 + 1 = 90. The mask names only the page,
  // so the range 0 to 99 stays.
  EXPECT_EQ(bar.GetScrollLimit(), 90);
  // The return value is the old position, 0. The requested 95 lies beyond the limit and is stored
  // as 90.
  EXPECT_EQ(bar.SetScrollPos(95), 0);
  EXPECT_EQ(bar.GetScrollPos(), 90);
  SCROLLINFO out = {};
  EXPECT_TRUE(bar.GetScrollInfo(&out, SIF_POS | SIF_PAGE));
  EXPECT_EQ(out.nPos, 90);
  EXPECT_EQ(out.nPage, 10u);
  EXPECT_EQ(SendMessageA(bar, SBM_GETPOS, 0, 0), 90);
}

}  // namespace
