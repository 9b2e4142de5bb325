// CEdit, CListBox and CComboBox: their members reach their controls, and a
// derived control sees its own notifications reflected from the parent.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/afxctledit.h"
#include "platform/afxwin.h"

namespace {

// An edit that takes its own change notifications.
class ReflectingEdit : public CEdit {
 public:
  // Notification codes in order of arrival, compared as a whole at the end of the edit test.
  std::vector<int> Codes;
  // The high word of a WM_COMMAND's wParam is the notification code. The message still goes on to
  // CEdit, so recording does not change how it is handled.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == WM_COMMAND) Codes.push_back(HIWORD(wParam));
    return CEdit::OnChildNotify(message, wParam, lParam, result);
  }
};

class AfxControls : public ::testing::Test {
 protected:
  void SetUp() override {
    LPCSTR cls = AfxRegisterWndClass(0, 0, 0, 0);
    ASSERT_TRUE(parent_.CreateEx(0, cls, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, 0, 0));
  }
  // Each test destroys its own control, because the local control objects are already gone when
  // this runs.
  void TearDown() override { parent_.DestroyWindow(); }
  CWnd parent_;
};

TEST_F(AfxControls, CEditMembersAreTheEditMessages) {
  ReflectingEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL, RECT{5, 5, 150, 60}, &parent_, 21));
  EXPECT_EQ(edit.GetDlgCtrlID(), 21);
  edit.SetWindowText("first\r\nsecond");
  EXPECT_EQ(edit.GetLineCount(), 2);
  // "first" takes 5 characters and the line break 2, so the second line starts at 7. LineLength
  // below takes a character index, not a line number.
  EXPECT_EQ(edit.LineIndex(1), 7);
  EXPECT_EQ(edit.LineLength(7), 6);
  EXPECT_EQ(edit.LineFromChar(8), 1);
  EXPECT_EQ(edit.GetLine(1), "second");
  char buffer[4] = {};
  // The copy stops at 3 characters, and the check builds its string with an explicit length
  // instead of relying on a terminator.
  EXPECT_EQ(edit.GetLine(0, buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "fir");
  EXPECT_EQ(edit.GetLine(5), "");
  edit.SetSel(7, 13);
  int start = 0, end = 0;
  edit.GetSel(start, end);
  EXPECT_EQ(start, 7);
  EXPECT_EQ(end, 13);
  // Packs the start into the low word and the end into the high word.
  EXPECT_EQ(edit.GetSel(), (DWORD)MAKELONG(7, 13));
  // TRUE makes the replacement undoable, which the Undo below depends on.
  edit.ReplaceSel("2nd", TRUE);
  EXPECT_TRUE(edit.GetModify());
  EXPECT_TRUE(edit.CanUndo());
  char text[32] = {};
  edit.GetWindowText(text, sizeof text);
  EXPECT_STREQ(text, "first\r\n2nd");
  EXPECT_TRUE(edit.Undo());
  edit.GetWindowText(text, sizeof text);
  EXPECT_STREQ(text, "first\r\nsecond");
  edit.LimitText(9);
  EXPECT_EQ(edit.GetLimitText(), 9u);
  EXPECT_TRUE(edit.SetReadOnly(TRUE));
  EXPECT_TRUE(edit.GetStyle() & ES_READONLY);
  edit.SetMargins(4, 2);
  EXPECT_EQ(edit.GetMargins(), (DWORD)MAKELONG(4, 2));
  EXPECT_EQ(edit.PosFromChar(1).x, 4 + 6);
  EXPECT_EQ(edit.CharFromPos(POINT{4 + 6 + 1, 14}), MAKELONG(8, 1));
  // Set text, replace, undo: each changed the text once.
  EXPECT_EQ(edit.Codes, (std::vector<int>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
  edit.DestroyWindow();
}

TEST_F(AfxControls, CListBoxMembersAreTheListMessages) {
  CListBox list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_SORT | LBS_MULTIPLESEL, RECT{5, 5, 150, 100}, &parent_, 22));
  EXPECT_EQ(list.AddString("pear"), 0);
  // LBS_SORT puts "Apple" before "pear". InsertString with -1 appends without sorting, so "zz"
  // lands at 2.
  EXPECT_EQ(list.AddString("Apple"), 0);
  EXPECT_EQ(list.InsertString(-1, "zz"), 2);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetText(1), "pear");
  EXPECT_EQ(list.GetText(7), "");
  EXPECT_EQ(list.GetTextLen(0), 5);
  // Starting after -1 searches from the top. Matching ignores case, and FindString needs only a
  // prefix.
  EXPECT_EQ(list.FindString(-1, "P"), 1);
  EXPECT_EQ(list.FindStringExact(-1, "APPLE"), 0);
  EXPECT_EQ(list.SetItemData(2, 99), TRUE);
  EXPECT_EQ(list.GetItemData(2), (DWORD_PTR)99);
  EXPECT_EQ(list.SetSel(0), LB_OKAY);
  EXPECT_EQ(list.SelItemRange(TRUE, 1, 2), LB_OKAY);
  int selected[4] = {};
  // Item 0 plus the range 1 to 2.
  EXPECT_EQ(list.GetSelCount(), 3);
  EXPECT_EQ(list.GetSelItems(4, selected), 3);
  EXPECT_EQ(list.SetCaretIndex(2), LB_OKAY);
  EXPECT_EQ(list.GetCaretIndex(), 2);
  BOOL outside = TRUE;
  EXPECT_EQ(list.ItemFromPoint(POINT{5, 15}, outside), 1u);
  EXPECT_FALSE(outside);
  // The return value is the number of items left.
  EXPECT_EQ(list.DeleteString(0), 2);
  list.ResetContent();
  EXPECT_EQ(list.GetCount(), 0);
  list.DestroyWindow();
}

TEST_F(AfxControls, CComboBoxMembersAreTheComboMessages) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWN | CBS_AUTOHSCROLL, RECT{5, 5, 150, 120}, &parent_, 23));
  EXPECT_EQ(combo.AddString("one"), 0);
  EXPECT_EQ(combo.AddString("two"), 1);
  // Moves "one" to 1 and "two" to 2, the positions used from here on.
  EXPECT_EQ(combo.InsertString(0, "zero"), 0);
  EXPECT_EQ(combo.GetCount(), 3);
  EXPECT_EQ(combo.GetLBText(2), "two");
  EXPECT_EQ(combo.GetLBTextLen(0), 4);
  EXPECT_EQ(combo.SetCurSel(1), 1);
  EXPECT_EQ(combo.GetCurSel(), 1);
  char text[16] = {};
  combo.GetWindowText(text, sizeof text);
  EXPECT_STREQ(text, "one");
  EXPECT_TRUE(combo.SetEditSel(1, 2));
  EXPECT_EQ(combo.GetEditSel(), (DWORD)MAKELONG(1, 2));
  EXPECT_TRUE(combo.LimitText(5));
  combo.ShowDropDown();
  EXPECT_TRUE(combo.GetDroppedState());
  combo.ShowDropDown(FALSE);
  EXPECT_FALSE(combo.GetDroppedState());
  RECT dropped = {};
  combo.GetDroppedControlRect(&dropped);
  // The creation rectangle runs from 5 to 120, and its height of 115 includes the dropped list.
  EXPECT_EQ(dropped.bottom - dropped.top, 115);
  // Selecting "two" also puts it in the edit, where the clipboard steps below pick it up.
  EXPECT_EQ(combo.SelectString(-1, "T"), 2);
  EXPECT_EQ(combo.FindStringExact(-1, "ZERO"), 0);
  // The clipboard members act on the edit.
  combo.SetEditSel(0, -1);
  combo.Copy();
  combo.SetEditSel(3, 3);
  combo.Paste();
  combo.GetWindowText(text, sizeof text);
  EXPECT_STREQ(text, "twotw");  // the limit of 5 cut the paste
  combo.DestroyWindow();
}

}  // namespace
