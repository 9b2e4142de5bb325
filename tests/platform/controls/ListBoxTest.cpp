// The list box: searching and sorting without case, the LB_ messages, the
// selection kinds, notifications of user actions and its pixels.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ParentWindowSupport.h"
#include "controls/ListItems.h"
#include "platform/ctllistbox.h"
#include "platform/testhooks.h"
#include "platform/zkwindowsurface.h"

namespace {

using controltest::PixelAt;
using zk::controls::ListItems;

// Inserts at the end each time, so the items stay in the given order and the indexes expected
// below can be counted off the list.
ListItems Of(std::vector<std::string> texts) {
  ListItems items;
  for (const std::string& t : texts) items.Insert(items.Count(), t);
  return items;
}

// The search starts one after the given index and comes to the start item last. So "b" from 2 goes
// once round and finds item 2 again, and 99, past the end, begins at the top. An empty text is a
// beginning of any item, hence 0.
TEST(ListItems, FindLooksAfterTheStartWrapsAndIgnoresCase) {
  ListItems items = Of({"Apple", "apricot", "banana", "APPLE", "cherry"});
  struct Case {
    int start;
    const char* text;
    bool exact;
    int expected;
  } cases[] = {
      {-1, "ap", false, 0},  {0, "ap", false, 1},     {1, "AP", false, 3},   {3, "ap", false, 0},
      {-1, "b", false, 2},   {2, "b", false, 2},      {-1, "x", false, -1},  {99, "ch", false, 4},
      {-1, "", false, 0},    {-1, "apple", true, 0},  {0, "apple", true, 3}, {3, "APPLE", true, 0},
      {-1, "app", true, -1}, {-1, "cherry!", false, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(items.Find(c.start, c.text, c.exact), c.expected) << c.start << " " << c.text << " " << c.exact;
  EXPECT_EQ(ListItems().Find(-1, "a", false), -1);
}

// The place is behind the last item that is not greater: "ALPHA" equals "alpha" at 0 and goes to
// 1, so equal items keep their order of arrival. "D" is shorter than "delta" and goes before it,
// at 2.
TEST(ListItems, SortedPlacesFoldCaseAndFollowEqualItems) {
  ListItems items = Of({"alpha", "Beta", "delta"});
  struct Case {
    const char* text;
    int expected;
  } cases[] = {{"a", 0}, {"ALPHA", 1}, {"beta", 2}, {"Charlie", 2}, {"zulu", 3}, {"\xe9t\xe9", 3}, {"D", 2}};
  for (const Case& c : cases) EXPECT_EQ(items.SortedPosition(c.text), c.expected) << c.text;
  EXPECT_EQ(zk::controls::CompareFolded("\xc9", "\xe9"), 0);
  EXPECT_LT(zk::controls::CompareFolded("ab", "ABC"), 0);
}

// ---- The window -------------------------------------------------------------

struct Command {
  int id, code;
};
std::vector<Command> g_commands;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    // The notification code is the high word and can be negative, as LBN_ERRSPACE is, so it is cut
    // to a short before widening to keep its sign.
    g_commands.push_back({LOWORD(wParam), (int)(short)HIWORD(wParam)});
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class ListBoxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { controltest::RegisterParentClass("LISTTESTPARENT", ParentProc); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(controltest::OpenActiveParent("LISTTESTPARENT", &parent_));
  }
  void TearDown() override {
    controltest::CloseActiveParent(parent_);
  }
  // Makes a list whose 65 pixels hold five rows of 13, at 10,10 in the parent and with control id
  // 9. The texts go through LB_ADDSTRING, so LBS_SORT applies to them.
  HWND Make(DWORD style, std::vector<const char*> texts) {
    HWND list = CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | style, 10, 10, 100, 65, parent_,
                                (HMENU)9, 0, nullptr);
    EXPECT_NE(list, (HWND)0);
    for (const char* t : texts) SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)t);
    // Drops what the parent heard while the list was made, so that tests count only what they
    // cause themselves.
    g_commands.clear();
    return list;
  }
  static std::vector<std::string> Texts(HWND list) {
    std::vector<std::string> texts;
    int n = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
      char buffer[64] = {};
      EXPECT_EQ(SendMessageA(list, LB_GETTEXT, i, (LPARAM)buffer), SendMessageA(list, LB_GETTEXTLEN, i, 0));
      texts.push_back(buffer);
    }
    return texts;
  }
  static std::vector<int> Selected(HWND list) {
    int items[16] = {};
    int n = (int)SendMessageA(list, LB_GETSELITEMS, 16, (LPARAM)items);
    // A single-selection list answers LB_ERR, which is -1; raising it to 0 gives an empty vector
    // instead of a backward range.
    return std::vector<int>(items, items + std::max(n, 0));
  }
  void Click(HWND list, int item, UINT modifier = 0) {
    // Aims five pixels into the row, so item 3 is at y 44. This holds only while the list is
    // scrolled to the top.
    POINT p = {20, item * 13 + 5};
    ClientToScreen(list, &p);
    if (modifier) ZkInjectKey(modifier, TRUE);
    ZkInjectMouseMove(p.x, p.y);
    ZkInjectMouseButton(VK_LBUTTON, TRUE);
    ZkInjectMouseButton(VK_LBUTTON, FALSE);
    if (modifier) ZkInjectKey(modifier, FALSE);
    ZkPumpMessages();
    ZkJumpClock(1000);  // no double click with the next one
  }
  HWND parent_ = 0;
};

TEST_F(ListBoxTest, ItemsAreAddedInsertedAndDeletedWithTheirAnswers) {
  HWND list = Make(0, {});
  // The rows run in order on one list and build on each other: after the deletion of "one" the
  // list is zero, two, three, so index 3 is out of range and "three" at 2 has 5 characters.
  struct Case {
    UINT message;
    WPARAM wParam;
    const char* text;
    LRESULT expected;
  } cases[] = {
      {LB_ADDSTRING, 0, "one", 0},     {LB_ADDSTRING, 0, "two", 1},     {LB_INSERTSTRING, 0, "zero", 0},
      {LB_INSERTSTRING, (WPARAM)-1, "three", 3}, {LB_INSERTSTRING, 9, "nine", LB_ERR}, {LB_GETCOUNT, 0, nullptr, 4},
      {LB_DELETESTRING, 1, nullptr, 3}, {LB_DELETESTRING, 3, nullptr, LB_ERR}, {LB_GETTEXTLEN, 2, nullptr, 5},
      {LB_GETTEXTLEN, 3, nullptr, LB_ERR}, {LB_SETITEMDATA, 1, (const char*)77, TRUE}, {LB_GETITEMDATA, 1, nullptr, 77},
      {LB_GETITEMDATA, 5, nullptr, LB_ERR}, {LB_FINDSTRING, (WPARAM)-1, "T", 1}, {LB_FINDSTRINGEXACT, 1, "ZERO", 0},
      {LB_FINDSTRINGEXACT, (WPARAM)-1, "thr", LB_ERR}, {LB_GETITEMHEIGHT, 0, nullptr, 13}, {LB_GETTOPINDEX, 0, nullptr, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessageA(list, c.message, c.wParam, (LPARAM)c.text), c.expected) << std::hex << c.message;
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"zero", "two", "three"}));
  EXPECT_EQ(SendMessageA(list, LB_RESETCONTENT, 0, 0), 0);
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
  EXPECT_TRUE(g_commands.empty());  // messages report nothing
}

TEST_F(ListBoxTest, ASortedListOrdersWithoutCaseButInsertKeepsThePlace) {
  HWND list = Make(LBS_SORT, {"ccc", "a", "B", "b", "A"});
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "A", "B", "b", "ccc"}));
  // It sorts behind both b's and before "ccc", at 4.
  EXPECT_EQ(SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)"Bb"), 4);
  EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 0, (LPARAM)"zzz"), 0);
  EXPECT_EQ(Texts(list)[0], "zzz");
}

TEST_F(ListBoxTest, SingleSelectionFollowsInsertsAndDeletes) {
  HWND list = Make(0, {"a", "b", "c", "d"});
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(SendMessageA(list, LB_GETSEL, 2, 0), 1);
  EXPECT_EQ(SendMessageA(list, LB_GETCARETINDEX, 0, 0), 2);
  // "c" is selected at 2. An insertion before it makes that 3, a deletion before it 2 again, and
  // deleting the item itself leaves no selection instead of passing it to a neighbour.
  SendMessageA(list, LB_INSERTSTRING, 0, (LPARAM)"first");
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
  SendMessageA(list, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
  SendMessageA(list, LB_DELETESTRING, 2, 0);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
  // -1 clears and still answers LB_ERR; so does an index that is no item.
  SendMessageA(list, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, (WPARAM)-1, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 7, 0), LB_ERR);
  // The multiple-selection messages refuse a single-selection list.
  EXPECT_EQ(SendMessageA(list, LB_SETSEL, TRUE, 1), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_GETSELITEMS, 4, 0), LB_ERR);
  // The list is now a, b, d, and the search ignores case; a match is also selected.
  EXPECT_EQ(SendMessageA(list, LB_SELECTSTRING, (WPARAM)-1, (LPARAM)"D"), 2);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
}

TEST_F(ListBoxTest, MultipleSelectionSetsItemsOneByOneOrAll) {
  HWND list = Make(LBS_MULTIPLESEL, {"a", "b", "c", "d", "e"});
  EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 1, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_SETSEL, TRUE, 3), LB_OKAY);
  EXPECT_EQ(SendMessageA(list, LB_SETSEL, TRUE, 1), LB_OKAY);
  // The indexes come back ascending, though 3 was selected before 1.
  EXPECT_EQ(Selected(list), (std::vector<int>{1, 3}));
  EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageA(list, LB_SETSEL, TRUE, 9), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_SETSEL, TRUE, -1), LB_OKAY);
  EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 5);
  EXPECT_EQ(SendMessageA(list, LB_SETSEL, FALSE, -1), LB_OKAY);
  EXPECT_TRUE(Selected(list).empty());
  // The low word is the first item and the high word the last, both included.
  SendMessageA(list, LB_SELITEMRANGE, TRUE, MAKELPARAM(1, 3));
  EXPECT_EQ(Selected(list), (std::vector<int>{1, 2, 3}));
  SendMessageA(list, LB_SELITEMRANGEEX, 3, 2);  // last before first deselects
  EXPECT_EQ(Selected(list), (std::vector<int>{1}));
  int two[2] = {};
  SendMessageA(list, LB_SETSEL, TRUE, 4);
  EXPECT_EQ(SendMessageA(list, LB_GETSELITEMS, 1, (LPARAM)two), 1);  // only as many as asked
  EXPECT_EQ(two[0], 1);
  EXPECT_EQ(SendMessageA(list, LB_SETCARETINDEX, 4, FALSE), LB_OKAY);
  EXPECT_EQ(SendMessageA(list, LB_GETCARETINDEX, 0, 0), 4);
  EXPECT_EQ(SendMessageA(list, LB_SETCARETINDEX, 5, FALSE), LB_ERR);
}

TEST_F(ListBoxTest, ClicksSelectByKindAndNotifyOnlyWithLbsNotify) {
  // The third row toggles: item 1 goes on, 3 goes on, 1 goes off, so only 3 is left after three
  // changes. In the extended rows Shift selects from the last plain click to the new one, Ctrl
  // adds one item and a plain click drops the rest.
  struct Case {
    DWORD style;
    std::vector<std::pair<int, UINT>> clicks;  // item and a modifier key held
    std::vector<int> selected;
    int selChanges;
  } cases[] = {
      {LBS_NOTIFY, {{1, 0}, {3, 0}}, {3}, 2},
      {0, {{1, 0}, {3, 0}}, {3}, 0},
      {LBS_NOTIFY | LBS_MULTIPLESEL, {{1, 0}, {3, 0}, {1, 0}}, {3}, 3},
      {LBS_NOTIFY | LBS_MULTIPLESEL | LBS_EXTENDEDSEL, {{1, 0}, {3, VK_SHIFT}}, {1, 2, 3}, 2},
      {LBS_NOTIFY | LBS_MULTIPLESEL | LBS_EXTENDEDSEL, {{0, 0}, {2, VK_CONTROL}, {3, 0}}, {3}, 3},
      {LBS_NOTIFY | LBS_MULTIPLESEL | LBS_EXTENDEDSEL, {{0, 0}, {2, VK_CONTROL}}, {0, 2}, 2},
  };
  for (const Case& c : cases) {
    // A fresh list per row; Make also empties g_commands, and the list is destroyed at the end so
    // that the next one, at the same place, gets the clicks.
    HWND list = Make(c.style, {"a", "b", "c", "d"});
    for (auto [item, modifier] : c.clicks) Click(list, item, modifier);
    std::vector<int> selected;
    // LB_GETSELITEMS is refused by a single-selection list, so that kind is read through
    // LB_GETCURSEL.
    if (c.style & LBS_MULTIPLESEL) {
      selected = Selected(list);
    } else {
      selected.push_back((int)SendMessageA(list, LB_GETCURSEL, 0, 0));
    }
    EXPECT_EQ(selected, c.selected) << std::hex << c.style;
    int changes = 0;
    for (const Command& command : g_commands) changes += command.code == LBN_SELCHANGE && command.id == 9;
    EXPECT_EQ(changes, c.selChanges) << std::hex << c.style;
    DestroyWindow(list);
  }
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAndFocusIsReported) {
  HWND list = Make(LBS_NOTIFY, {"bear", "bee", "bird", "cat"});
  SetFocus(list);
  ASSERT_FALSE(g_commands.empty());
  EXPECT_EQ(g_commands.back().code, LBN_SETFOCUS);
  g_commands.clear();
  auto press = [](UINT vk) {
    ZkInjectKey(vk, TRUE);
    ZkInjectKey(vk, FALSE);
    ZkPumpMessages();
  };
  press(VK_DOWN);  // without a selection an arrow selects the caret's item
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
  press(VK_END);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
  press(VK_UP);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
  press('B');  // the next item after the selection that begins with b
  // From "bird" at 2 the search passes "cat", wraps and finds "bear"; the next press goes on to
  // "bee".
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
  press('B');
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
  // One command for each of the five presses: Down, End, Up and B twice.
  EXPECT_EQ(g_commands.size(), 5u);
  SendMessageA(list, WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(g_commands.back().code, LBN_DBLCLK);
  SetFocus(parent_);
  EXPECT_EQ(g_commands.back().code, LBN_KILLFOCUS);
}

TEST_F(ListBoxTest, KeysInAnExtendedSelectionExtendWithShiftAndMoveTheCaretWithCtrl) {
  HWND list = Make(LBS_NOTIFY | LBS_MULTIPLESEL | LBS_EXTENDEDSEL, {"a", "b", "c", "d", "e"});
  SetFocus(list);
  // Holds the keys in the given order and lets them go in reverse, so that a modifier listed first
  // covers the key after it.
  auto press = [](std::vector<UINT> keys) {
    for (UINT k : keys) ZkInjectKey(k, TRUE);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) ZkInjectKey(*it, FALSE);
    ZkPumpMessages();
  };
  // Each step starts from the selection and caret the one before left. Plain Down sets the anchor
  // at 1, the Shift steps stretch from it to 3, Ctrl with Down moves only the caret, and Ctrl with
  // Space then adds item 4. Home drops it all for item 0.
  struct Step {
    std::vector<UINT> keys;
    std::vector<int> selected;
    int caret;
  } steps[] = {
      {{VK_DOWN}, {1}, 1},
      {{VK_SHIFT, VK_DOWN}, {1, 2}, 2},
      {{VK_SHIFT, VK_DOWN}, {1, 2, 3}, 3},
      {{VK_CONTROL, VK_DOWN}, {1, 2, 3}, 4},  // the caret alone
      {{VK_CONTROL, VK_SPACE}, {1, 2, 3, 4}, 4},
      {{VK_HOME}, {0}, 0},
  };
  for (const Step& step : steps) {
    press(step.keys);
    EXPECT_EQ(Selected(list), step.selected) << step.keys.back();
    EXPECT_EQ(SendMessageA(list, LB_GETCARETINDEX, 0, 0), step.caret) << step.keys.back();
  }
}

TEST_F(ListBoxTest, ScrollingShowsTheItemsAndTheExtentIsKept) {
  HWND list = Make(WS_VSCROLL, {"0", "1", "2", "3", "4", "5", "6", "7"});
  // 65 pixels: five items of 13.
  SendMessageA(list, LB_SETCURSEL, 6, 0);
  // The list scrolls only as far as needed: item 6 becomes the last of five rows, so the top is 6
  // - 4 = 2.
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 2);
  EXPECT_EQ(SendMessageA(list, LB_SETTOPINDEX, 0, 0), LB_OKAY);
  RECT r = {};
  EXPECT_EQ(SendMessageA(list, LB_GETITEMRECT, 2, (LPARAM)&r), 1);
  EXPECT_EQ(r.top, 26);
  EXPECT_EQ(r.bottom, 39);
  // 30 / 13 gives row 2; the high word 0 says that the point is inside the list.
  EXPECT_EQ(SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 30)), MAKELRESULT(2, 0));
  SendMessageA(list, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 1);
  // With eight items and five rows the last page starts at 3, so a page down from 1 stops there.
  SendMessageA(list, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 3);  // no further than the last page
  SendMessageA(list, LB_SETHORIZONTALEXTENT, 132, 0);
  EXPECT_EQ(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), 132);
}


// A list made with a bar hides it while its items fit and shows it again
// when they no longer do (65 pixels: five items of 13).
TEST_F(ListBoxTest, TheBarComesBackWhenTheItemsStopFitting) {
  HWND list = Make(WS_VSCROLL, {"0"});
  EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
  for (const char* t : {"1", "2", "3", "4", "5"}) SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)t);
  // The sixth item is the first that does not fit.
  EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  EXPECT_FALSE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
  // A list made without one never gets one.
  HWND plain = Make(0, {"0", "1", "2", "3", "4", "5", "6"});
  EXPECT_FALSE(GetWindowLongA(plain, GWL_STYLE) & WS_VSCROLL);
}
TEST_F(ListBoxTest, SelectedItemsArePaintedInTheHighlightColour) {
  HWND list = Make(0, {"a", "b", "c"});
  SendMessageA(list, LB_SETCURSEL, 1, 0);
  // The list stands at 10,10, so row 1 covers y 23 to 36 in the parent; 29 is inside it.
  UpdateWindow(list);
  EXPECT_EQ(PixelAt(parent_, 10 + 90, 10 + 13 + 6), 0x000080u);   // item 1, right of its text
  EXPECT_EQ(PixelAt(parent_, 10 + 90, 10 + 6), 0xFFFFFFu);        // item 0
  EXPECT_EQ(PixelAt(parent_, 10 + 90, 10 + 2 * 13 + 6), 0xFFFFFFu);
}

}  // namespace
