// Owner-drawn drop-down lists: the parent sizes the face and the rows,
// draws the face (ODS_COMBOBOXEDIT) and the dropped rows, and the dropped
// list is at least CB_SETDROPPEDWIDTH wide.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "../WindowTestSupport.h"
#include "ParentWindowSupport.h"
#include "platform/ctlcombo.h"
#include "platform/ctllistbox.h"
#include "platform/testhooks.h"

namespace {

using controltest::PixelAt;
using controltest::Pump;

// Holds each request as it arrived, copied before the parent writes its height. SetUp empties it
// before creating the combo box, because the requests come during creation.
std::vector<MEASUREITEMSTRUCT> g_measured;
// Copies of the requests. The fields that describe the item remain good for checking, but the hDC
// in them is of use only while the message is being handled.
std::vector<DRAWITEMSTRUCT> g_drawn;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MEASUREITEM) {
    auto* m = (MEASUREITEMSTRUCT*)lParam;
    g_measured.push_back(*m);
    // itemID is unsigned, so the -1 that stands for the face is compared after a cast. The face
    // and the rows get different heights, so that a mix-up of the two would show.
    m->itemHeight = (int)m->itemID == -1 ? 18 : 16;
    return TRUE;
  }
  if (message == WM_DRAWITEM) {
    auto* d = (DRAWITEMSTRUCT*)lParam;
    g_drawn.push_back(*d);
    // Each item in the colour its data holds.
    HBRUSH b = CreateSolidBrush((COLORREF)d->itemData);
    FillRect(d->hDC, &d->rcItem, b);
    DeleteObject(b);
    return TRUE;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Makes an owner-drawn list of three rows, each with its own colour as item data. The parent fills
// with that colour, so a pixel tells which item was drawn.
class ComboBoxOwnerDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs for each test, but the window class needs registering just once in the process.
    static bool registered = false;
    if (!registered) {
      controltest::RegisterParentClass("ComboOwnerDrawParent", ParentProc);
      registered = true;
    }
    g_measured.clear();
    g_drawn.clear();
    controltest::OpenActiveParent("ComboOwnerDrawParent", &parent_);
    // At (0, 0) the combo box's coordinates are also the parent's, so pixels can be read through
    // parent_ without an offset. The height of 150 is the dropped one; the face gets its own from
    // the parent.
    combo_ = CreateWindowExA(0, "ComboBox", "",
                             WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                             0, 0, 200, 150, parent_, (HMENU)215, 0, 0);
    ASSERT_NE(combo_, (HWND)0);
    const COLORREF colours[3] = {RGB(255, 0, 0), RGB(0, 128, 0), RGB(0, 0, 255)};
    const char* texts[3] = {"C:\\", "C:\\work\\", "D:\\"};
    for (int i = 0; i < 3; ++i) {
      int at = (int)SendMessageA(combo_, CB_ADDSTRING, 0, (LPARAM)texts[i]);
      // Uses the index that CB_ADDSTRING answered, so the colour stays with its text wherever the
      // row was put.
      SendMessageA(combo_, CB_SETITEMDATA, at, (LPARAM)colours[i]);
    }
  }
  void TearDown() override { controltest::CloseActiveParent(parent_); }
  HWND parent_ = 0;
  HWND combo_ = 0;
};

TEST_F(ComboBoxOwnerDrawTest, TheParentSizesTheFaceAndTheRows) {
  // One request for the face and one for the rows, both made at creation: with CBS_OWNERDRAWFIXED
  // the three strings added later ask for no more.
  ASSERT_EQ(g_measured.size(), 2u);
  EXPECT_EQ((int)g_measured[0].itemID, -1);
  EXPECT_EQ(g_measured[1].itemID, 0u);
  for (const MEASUREITEMSTRUCT& m : g_measured) {
    EXPECT_EQ(m.CtlType, (UINT)ODT_COMBOBOX);
    EXPECT_EQ(m.CtlID, 215u);
  }
  RECT r;
  GetWindowRect(combo_, &r);
  EXPECT_EQ(r.bottom - r.top, 24);  // the face's 18 and the frame
  EXPECT_EQ(SendMessageA(combo_, CB_GETITEMHEIGHT, (WPARAM)-1, 0), 18);
  EXPECT_EQ(SendMessageA(combo_, CB_GETITEMHEIGHT, 0, 0), 16);
}

TEST_F(ComboBoxOwnerDrawTest, TheParentDrawsTheFaceAndTheDroppedRows) {
  Pump();  // the parent's own first painting
  SendMessageA(combo_, CB_SETCURSEL, 1, 0);
  // Drops what was drawn up to here, so that UpdateWindow leaves exactly one request: the face
  // with the new selection.
  g_drawn.clear();
  UpdateWindow(combo_);
  ASSERT_EQ(g_drawn.size(), 1u);
  // Refers into g_drawn, so it must not be used after the clear further down.
  const DRAWITEMSTRUCT& face = g_drawn[0];
  EXPECT_EQ(face.CtlType, (UINT)ODT_COMBOBOX);
  EXPECT_EQ(face.CtlID, 215u);
  EXPECT_EQ(face.itemID, 1u);
  EXPECT_TRUE(face.itemState & ODS_COMBOBOXEDIT);
  EXPECT_EQ(face.hwndItem, combo_);
  // The 16 pixel button and the 2 pixel edge come off the right, 200 - 16 - 2 = 182; the bottom is
  // the window's 24 less 2.
  EXPECT_EQ(face.rcItem, (RECT{2, 2, 200 - 16 - 2, 22}));
  EXPECT_EQ(PixelAt(parent_, 10, 10), 0x008000u);
  char text[32] = {};
  GetWindowTextA(combo_, text, sizeof text);
  EXPECT_STREQ(text, "C:\\work\\");

  g_drawn.clear();
  SendMessageA(combo_, CB_SHOWDROPDOWN, TRUE, 0);
  Pump();
  std::vector<UINT> rows;
  for (const DRAWITEMSTRUCT& d : g_drawn) {
    // Dropping the list can redraw the face too; those requests are left out so that rows holds
    // list rows alone.
    if (d.itemState & ODS_COMBOBOXEDIT) continue;
    rows.push_back(d.itemID);
    EXPECT_EQ(d.CtlType, (UINT)ODT_COMBOBOX);
    EXPECT_EQ(d.hwndItem, combo_);
    // Rows lie in the list's own coordinates, 16 pixels apart: row 2 runs from 32 to 48.
    EXPECT_EQ(d.rcItem.top, (LONG)(16 * d.itemID));
    EXPECT_EQ(d.rcItem.bottom - d.rcItem.top, 16);
    EXPECT_EQ((d.itemState & ODS_SELECTED) != 0, d.itemID == 1) << d.itemID;
  }
  EXPECT_EQ(rows, (std::vector<UINT>{0, 1, 2}));
}

// A scroll-bar style is the dropped list's: the combo box keeps it and its
// width, and shows no bar of its own, so the drop-down button ends the
// face at the right edge; the list scrolls.
TEST_F(ComboBoxOwnerDrawTest, AScrollBarStyleGoesToTheListNotBesideTheButton) {
  // A plain list and an owner-drawn one, since both must treat the scroll-bar style alike.
  const DWORD kinds[] = {CBS_DROPDOWNLIST, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS};
  for (DWORD kind : kinds) {
    HWND scrolled = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | kind, 0, 50, 200, 150,
                                    parent_, (HMENU)216, 0, 0);
    // Twenty rows are far more than the dropped height of 150 can show, so the list has something
    // to scroll.
    for (int i = 0; i < 20; ++i) SendMessageA(scrolled, CB_ADDSTRING, 0, (LPARAM) "entry");
    Pump();
    RECT r, client;
    GetWindowRect(scrolled, &r);
    GetClientRect(scrolled, &client);
    EXPECT_EQ(r.right - r.left, 200) << kind;
    EXPECT_TRUE(GetWindowLongA(scrolled, GWL_STYLE) & WS_VSCROLL) << kind;
    // A bar of the combo box's own would take its width out of the client area; 200 here means
    // that there is none.
    EXPECT_EQ(client.right, 200) << kind;
    // Row 3 of the button: its light left edge, its face, its dark right
    // edge on the combo box's last column.
    EXPECT_EQ(PixelAt(parent_, 184, 53), 0xFFFFFFu) << kind;
    EXPECT_EQ(PixelAt(parent_, 188, 53), 0xC0C0C0u) << kind;
    EXPECT_EQ(PixelAt(parent_, 199, 53), 0x808080u) << kind;
    POINT edge{199, 53};
    // WM_NCHITTEST wants screen coordinates. HTCLIENT on the last column rules out a scroll bar
    // there.
    MapWindowPoints(parent_, 0, &edge, 1);
    EXPECT_EQ(SendMessageA(scrolled, WM_NCHITTEST, 0, MAKELPARAM(edge.x, edge.y)), HTCLIENT) << kind;
    SendMessageA(scrolled, CB_SHOWDROPDOWN, TRUE, 0);
    RECT dropped;
    SendMessageA(scrolled, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&dropped);
    // The list is a window of its own, found here by a point 5 pixels inside the lower left corner
    // of the dropped rectangle.
    HWND list = WindowFromPoint(POINT{dropped.left + 5, dropped.bottom - 5});
    ASSERT_NE(list, scrolled) << kind;
    EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL) << kind;
    SendMessageA(scrolled, CB_SHOWDROPDOWN, FALSE, 0);
    DestroyWindow(scrolled);
  }
}

TEST_F(ComboBoxOwnerDrawTest, TheDroppedListIsAtLeastTheDroppedWidth) {
  // The answer is the larger of the width asked for and the combo box's own 200: 300 stays, while
  // 120 and 0 both give 200.
  const struct {
    int asked;
    LRESULT answer;
  } cases[] = {{300, 300}, {120, 200}, {0, 200}};
  for (const auto& c : cases) {
    EXPECT_EQ(SendMessageA(combo_, CB_SETDROPPEDWIDTH, c.asked, 0), c.answer) << c.asked;
    EXPECT_EQ(SendMessageA(combo_, CB_GETDROPPEDWIDTH, 0, 0), c.answer) << c.asked;
  }
  SendMessageA(combo_, CB_SETDROPPEDWIDTH, 300, 0);
  SendMessageA(combo_, CB_SHOWDROPDOWN, TRUE, 0);
  // The list drops below the face, past the combo box's right edge.
  HWND list = WindowFromPoint(POINT{250, 40});
  ASSERT_NE(list, parent_);
  RECT r;
  GetWindowRect(list, &r);
  // It begins under the 24 pixel face and ends at 150, so the height given at creation covers the
  // face and the list together.
  EXPECT_EQ(r, (RECT{0, 24, 300, 150}));
  SendMessageA(combo_, CB_SHOWDROPDOWN, FALSE, 0);
}

}  // namespace
