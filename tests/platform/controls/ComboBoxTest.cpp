// The combo box: its three kinds and children, the CB_ messages, the
// dropped list, notifications and the colour requests of its children.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ParentWindowSupport.h"
#include "platform/ctlcombo.h"
#include "platform/ctllistbox.h"
#include "platform/testhooks.h"
#include "platform/zkwindowsurface.h"

namespace {

using controltest::PixelAt;

// One notification as the parent heard it.
struct Command {
  int id, code;
  std::string editText;  // the combo box's text when the notification came
};
std::vector<Command> g_commands;
std::vector<std::pair<UINT, HWND>> g_colorRequests;
// While null, colour requests take the default path; a test that sets it has the parent answer
// with it, and TearDown deletes it.
HBRUSH g_brush = 0;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      char text[64] = {};
      // The text is read while the notification is being handled, which lets a test tell whether
      // the edit was filled before or after it was sent.
      GetWindowTextA((HWND)lParam, text, sizeof text);
      // The code goes through short so that a negative notification code keeps its sign.
      g_commands.push_back({LOWORD(wParam), (int)(short)HIWORD(wParam), text});
      return 0;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      g_colorRequests.push_back({message, (HWND)lParam});
      if (g_brush) return (LRESULT)g_brush;
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Opens a fresh parent for each test and records what it hears. Commands are emptied by Make and
// colour requests by SetUp, so a test that makes a second combo box loses the commands of the
// first.
class ComboBoxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { controltest::RegisterParentClass("COMBOTESTPARENT", ParentProc); }
  void SetUp() override {
    // An assertion that fails inside a helper ends only the helper; this wrapper ends SetUp as
    // well.
    ASSERT_NO_FATAL_FAILURE(controltest::OpenActiveParent("COMBOTESTPARENT", &parent_));
    g_colorRequests.clear();
  }
  void TearDown() override {
    controltest::CloseActiveParent(parent_);
    // Comes after the parent is closed, so that no window still paints with the brush when it is
    // deleted.
    if (g_brush) DeleteObject(g_brush);
    g_brush = 0;
  }
  HWND Make(DWORD style, std::vector<const char*> texts = {"apple", "banana", "cherry"}) {
    HWND combo = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | style, 10, 10, 120, 100, parent_,
                                 (HMENU)5, 0, nullptr);
    EXPECT_NE(combo, (HWND)0);
    for (const char* t : texts) SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)t);
    // Forgets what creating and filling may have sent, so a test starts from an empty list.
    g_commands.clear();
    return combo;
  }
  static std::string Text(HWND hwnd) {
    char buffer[128] = {};
    GetWindowTextA(hwnd, buffer, sizeof buffer);
    return buffer;
  }
  static std::vector<int> Codes() {
    std::vector<int> codes;
    for (const Command& c : g_commands) codes.push_back(c.code);
    return codes;
  }
  HWND parent_ = 0;
};

// The simple kind keeps its full height of 100 and has its list as a child. The others shrink to
// 19, and GetDlgItem finds no list in them because the dropped list is not their child.
TEST_F(ComboBoxTest, EachKindHasItsChildrenAndHeight) {
  struct Case {
    DWORD style;
    bool edit, childList;
    int height;  // of the combo box's window
  } cases[] = {
      {CBS_SIMPLE, true, true, 100},
      {CBS_DROPDOWN, true, false, 19},
      {CBS_DROPDOWNLIST, false, false, 19},
  };
  for (const Case& c : cases) {
    HWND combo = Make(c.style);
    EXPECT_EQ(GetDlgItem(combo, ZK_COMBO_EDIT_ID) != 0, c.edit) << c.style;
    EXPECT_EQ(GetDlgItem(combo, ZK_COMBO_LIST_ID) != 0, c.childList) << c.style;
    RECT r;
    GetWindowRect(combo, &r);
    EXPECT_EQ(r.bottom - r.top, c.height) << c.style;
    // The dropped rectangle keeps the height the combo box was made with.
    RECT dropped = {};
    EXPECT_EQ(SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&dropped), TRUE);
    EXPECT_EQ(dropped.top, 10);
    // 10 + 100: the position plus the height asked for, even where the window itself is 19 high.
    EXPECT_EQ(dropped.bottom, 110) << c.style;
    DestroyWindow(combo);
  }
}

// The rows of the table run in order on one combo box. Sorting without regard to case gives Apple
// 0, fig 1, pear 2; kiwi then goes in at 1 despite CBS_SORT, and its deletion leaves 3 items with
// fig back at 1.
TEST_F(ComboBoxTest, ListMessagesReachTheListAndTheSelectionFillsTheEdit) {
  HWND combo = Make(CBS_DROPDOWN | CBS_SORT, {"pear", "Apple", "fig"});
  char buffer[32] = {};
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT expected;
  } cases[] = {
      {CB_GETCOUNT, 0, 0, 3},
      {CB_GETLBTEXTLEN, 0, 0, 5},
      {CB_GETLBTEXT, 2, (LPARAM)buffer, 4},
      {CB_FINDSTRING, (WPARAM)-1, (LPARAM)"F", 1},
      {CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)"APPLE", 0},
      {CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)"app", CB_ERR},
      {CB_INSERTSTRING, 1, (LPARAM)"kiwi", 1},
      {CB_DELETESTRING, 1, 0, 3},
      {CB_DELETESTRING, 7, 0, CB_ERR},
      {CB_GETCURSEL, 0, 0, CB_ERR},
      {CB_SETCURSEL, 1, 0, 1},
      {CB_GETCURSEL, 0, 0, 1},
      {CB_SETCURSEL, 9, 0, CB_ERR},
      {CB_GETDROPPEDSTATE, 0, 0, FALSE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessageA(combo, c.message, c.wParam, c.lParam), c.expected) << std::hex << c.message;
  // Filled by the CB_GETLBTEXT row in the loop; the 4 expected there is the length of this text.
  EXPECT_STREQ(buffer, "pear");
  SendMessageA(combo, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(Text(combo), "fig");
  EXPECT_EQ(Text(GetDlgItem(combo, ZK_COMBO_EDIT_ID)), "fig");
  // The answer is the index found, and the search from -1 covers the list from its start; pear at
  // 2 is the first text that begins with p.
  EXPECT_EQ(SendMessageA(combo, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)"p"), 2);
  EXPECT_EQ(Text(combo), "pear");
  EXPECT_EQ(SendMessageA(combo, CB_RESETCONTENT, 0, 0), CB_OKAY);  // the edit empties too
  EXPECT_EQ(Text(combo), "");
  EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0);
  EXPECT_TRUE(g_commands.empty());  // messages report nothing
}

TEST_F(ComboBoxTest, TheEditSelectionAndLimit) {
  HWND combo = Make(CBS_DROPDOWN | CBS_AUTOHSCROLL);
  SetWindowTextA(combo, "abcdef");
  EXPECT_EQ(SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(1, 4)), TRUE);
  DWORD start = 0, end = 0;
  // The selection comes back twice, through the two pointers and packed into the result, and both
  // must agree.
  EXPECT_EQ(SendMessageA(combo, CB_GETEDITSEL, (WPARAM)&start, (LPARAM)&end), MAKELRESULT(1, 4));
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(end, 4u);
  EXPECT_EQ(SendMessageA(combo, CB_LIMITTEXT, 3, 0), TRUE);
  // Read from the edit itself, which shows that the combo box passed the limit on.
  EXPECT_EQ(SendMessageA(GetDlgItem(combo, ZK_COMBO_EDIT_ID), EM_GETLIMITTEXT, 0, 0), 3);
  // A drop-down list has no edit.
  HWND list = Make(CBS_DROPDOWNLIST);
  EXPECT_EQ(SendMessageA(list, CB_GETEDITSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(list, CB_SETEDITSEL, 0, MAKELPARAM(0, 1)), CB_ERR);
  EXPECT_EQ(SendMessageA(list, CB_LIMITTEXT, 3, 0), CB_ERR);
}

TEST_F(ComboBoxTest, TypingNotifiesButSettingTheTextDoesNot) {
  HWND combo = Make(CBS_DROPDOWN | CBS_AUTOHSCROLL);
  SetWindowTextA(combo, "set");
  EXPECT_TRUE(g_commands.empty());
  HWND edit = GetDlgItem(combo, ZK_COMBO_EDIT_ID);
  // Puts the caret behind the third character, so that the x is appended and does not replace or
  // precede the text.
  SendMessageA(edit, EM_SETSEL, 3, 3);
  SendMessageA(edit, WM_CHAR, 'x', 1);
  EXPECT_EQ(Text(combo), "setx");
  // Two notifications for one character, the update first. The silent SetWindowTextA before it
  // added none.
  EXPECT_EQ(Codes(), (std::vector<int>{CBN_EDITUPDATE, CBN_EDITCHANGE}));
  // The id is the combo box's 5: the parent hears the combo box, not the edit inside it.
  EXPECT_EQ(g_commands[0].id, 5);
  // Characters sent to the combo box go to its edit.
  SendMessageA(combo, WM_CHAR, 'y', 1);
  EXPECT_EQ(Text(combo), "setxy");
}

// The mouse goes to screen y 29 + 1 + 13 + 5 = 48: past the list's border and the 13 pixels of
// item 0, 5 into item 1, so banana is chosen.
TEST_F(ComboBoxTest, ChoosingFromTheDroppedListFillsTheEditBeforeTheSelectionChange) {
  HWND combo = Make(CBS_DROPDOWN | CBS_AUTOHSCROLL);
  EXPECT_EQ(SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0), TRUE);
  EXPECT_EQ(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
  EXPECT_EQ(Codes(), (std::vector<int>{CBN_DROPDOWN}));
  // The list lies under the combo box: screen y 29 on, items of 13 pixels.
  ZkInjectMouseMove(40, 29 + 1 + 13 + 5);
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  ZkPumpMessages();
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
  // The list closes before the selection change is reported, so a parent that handles
  // CBN_SELCHANGE finds it already shut.
  EXPECT_EQ(Codes(), (std::vector<int>{CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
  EXPECT_EQ(g_commands.back().editText, "banana");
}

// Without an edit, setting the text selects the item that matches it whatever the case, and a text
// that matches none fails and leaves the selection alone.
TEST_F(ComboBoxTest, TheDropDownListKindSelectsByTextKeysAndCharacters) {
  HWND combo = Make(CBS_DROPDOWNLIST, {"apple", "avocado", "banana", "cherry"});
  EXPECT_EQ(SetWindowTextA(combo, "BANANA"), TRUE);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Text(combo), "banana");
  EXPECT_EQ(SendMessageA(combo, WM_SETTEXT, 0, (LPARAM)"grape"), CB_ERR);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_TRUE(g_commands.empty());
  SendMessageA(combo, WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(Text(combo), "cherry");
  // A character searches from the item after the selection and wraps round: from cherry at 3 the
  // first a finds apple at 0, the next one avocado at 1.
  SendMessageA(combo, WM_CHAR, 'a', 1);
  EXPECT_EQ(Text(combo), "apple");
  SendMessageA(combo, WM_CHAR, 'a', 1);
  EXPECT_EQ(Text(combo), "avocado");
  EXPECT_EQ(Codes(), (std::vector<int>{CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELCHANGE}));
  // F4 both opens and closes the list. It comes after the comparison of codes, which would
  // otherwise hold the drop-down notifications too.
  SendMessageA(combo, WM_KEYDOWN, VK_F4, 1);
  EXPECT_EQ(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
  SendMessageA(combo, WM_KEYDOWN, VK_F4, 1);
  EXPECT_EQ(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
}

TEST_F(ComboBoxTest, KeysInTheEditChooseAndDropTheList) {
  HWND combo = Make(CBS_DROPDOWN | CBS_AUTOHSCROLL);
  HWND edit = GetDlgItem(combo, ZK_COMBO_EDIT_ID);
  // The focus is given to the combo box but ends up on its edit, and the parent still hears a
  // single CBN_SETFOCUS.
  SetFocus(combo);
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(Codes(), (std::vector<int>{CBN_SETFOCUS}));
  g_commands.clear();
  // One key and the state expected after it. The steps build on each other: the first Down finds
  // nothing selected and takes item 0.
  struct Step {
    UINT message, key;
    // Bit 29 is set while Alt is held; with it Down arrives as WM_SYSKEYDOWN and opens the list
    // where a plain Down moves the selection.
    LPARAM flags;
    const char* text;
    int selected;
    BOOL dropped;
  } steps[] = {
      {WM_KEYDOWN, VK_DOWN, 1, "apple", 0, FALSE},
      {WM_KEYDOWN, VK_DOWN, 1, "banana", 1, FALSE},
      {WM_KEYDOWN, VK_UP, 1, "apple", 0, FALSE},
      {WM_KEYDOWN, VK_UP, 1, "apple", 0, FALSE},  // already the first: nothing
      {WM_KEYDOWN, VK_F4, 1, "apple", 0, TRUE},
      {WM_KEYDOWN, VK_ESCAPE, 1, "apple", 0, FALSE},
      {WM_SYSKEYDOWN, VK_DOWN, 1 | (1 << 29), "apple", 0, TRUE},
      {WM_KEYDOWN, VK_RETURN, 1, "apple", 0, FALSE},
  };
  for (const Step& step : steps) {
    SendMessageA(edit, step.message, step.key, step.flags);
    EXPECT_EQ(Text(combo), step.text) << step.key;
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), step.selected) << step.key;
    EXPECT_EQ(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0), step.dropped) << step.key;
  }
  // Three selection changes for the first three steps and none for the fourth. F4 then Escape
  // gives drop-down, cancel, close-up; Alt+Down then Enter gives drop-down, ok, close-up, with no
  // change since apple was selected already.
  EXPECT_EQ(Codes(), (std::vector<int>{CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELCHANGE, CBN_DROPDOWN, CBN_SELENDCANCEL,
                                       CBN_CLOSEUP, CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP}));
  g_commands.clear();
  SetFocus(parent_);
  EXPECT_EQ(Codes(), (std::vector<int>{CBN_KILLFOCUS}));
}

TEST_F(ComboBoxTest, ANewHeightOfADropDownKindIsItsDroppedHeight) {
  HWND combo = Make(CBS_DROPDOWNLIST);
  // SWP_NOMOVE makes the zero position ignored. The width applies to the window as it is, while
  // the 150 goes to the dropped rectangle and the window stays 19 high.
  SetWindowPos(combo, 0, 0, 0, 140, 150, SWP_NOMOVE | SWP_NOZORDER);
  RECT r, dropped;
  GetWindowRect(combo, &r);
  EXPECT_EQ(r.right - r.left, 140);
  EXPECT_EQ(r.bottom - r.top, 19);
  SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&dropped);
  EXPECT_EQ(dropped.bottom - dropped.top, 150);
  // The dropped list takes the rest under the combo box.
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  // y comes to 44, 15 pixels below the face's bottom at 29, and so well within the dropped list.
  POINT below = {20, 19 + 20 + 5};  // screen: the combo box starts at (10,10)
  HWND list = WindowFromPoint(below);
  ASSERT_NE(list, (HWND)0);
  GetWindowRect(list, &r);
  EXPECT_EQ(r.top, 29);
  // 150 less the face's 19 leaves 131 for the list, so it ends at 160, where the dropped rectangle
  // from 10 with height 150 ends too.
  EXPECT_EQ(r.bottom, 29 + 150 - 19);
}

TEST_F(ComboBoxTest, TheChildrensColourRequestsReachTheParentAndPaint) {
  // Set before the combo box is made, so that its first painting already gets the brush.
  g_brush = CreateSolidBrush(RGB(0, 255, 0));
  HWND combo = Make(CBS_SIMPLE);
  HWND edit = GetDlgItem(combo, ZK_COMBO_EDIT_ID), list = GetDlgItem(combo, ZK_COMBO_LIST_ID);
  ZkPumpMessages();
  bool editAsked = false, listAsked = false;
  for (auto [message, from] : g_colorRequests) {
    // The requests may come several times and in any order, so the loop gathers whether each child
    // asked at least once. The sender must be the child's own window, not the combo box.
    editAsked |= message == WM_CTLCOLOREDIT && from == edit;
    listAsked |= message == WM_CTLCOLORLISTBOX && from == list;
  }
  EXPECT_TRUE(editAsked);
  EXPECT_TRUE(listAsked);
  // The list's background below its items, and the edit's.
  EXPECT_EQ(PixelAt(parent_, 10 + 100, 10 + 90), 0x00FF00u);
  // The edit is empty, so this point shows its background and no text.
  EXPECT_EQ(PixelAt(parent_, 10 + 100, 10 + 10), 0x00FF00u);
}

}  // namespace
