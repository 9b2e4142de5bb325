// The list box and the list-control part: the horizontal-extent tracker,
// the styles and write-back of descriptions, the type-ahead search, the
// selection kinds and the errors of the script class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "CBOX.h"
#include "GuiBindings.h"
#include "LBOX.h"
#include "ListControlFixture.h"
#include "WndItems.h"
#include "platform/ctllistbox.h"

namespace {

// A parent window that counts the selection changes its list reports.
class CountingParent : public CWnd {
 public:
  // Only selection changes of the child with id 5 count, the id MakeBox gives its list. Returning
  // TRUE reports each command as handled, whether it was counted or not.
  BOOL OnCmdMsg(UINT id, int code) override {
    if (id == 5 && code == LBN_SELCHANGE) ++SelChanges;
    return TRUE;
  }
  int SelChanges = 0;
};

// The tests get a list in one of two ways. MakeBox creates Box directly under Parent, with no
// script window, for checks on the control's own state. OpenWith from the fixture opens a script
// window instead, whose list is reached through Joined or a script object; Box then stays null.
class ListBoxTest : public ListControlFixture {
 protected:
  // The order matters: the list goes before its parent, the font only after the window it was
  // selected into, and the base class last, since it shuts down the processor. Each step is
  // guarded because tests that use OpenWith create none of these.
  void TearDown() override {
    if (Box && Box->m_hWnd) Box->DestroyWindow();
    Box = nullptr;
    if (Parent.m_hWnd) Parent.DestroyWindow();
    if (Font) DeleteObject(Font);
    ListControlFixture::TearDown();
  }
  // A list box of its own in a parent of its own, in a font whose "W" is
  // 11 pixels wide, its tracker started.
  void MakeBox(DWORD styles) {
    ASSERT_TRUE(Parent.CreateEx(0, GUIControlClassName(), "", WS_POPUP, 0, 0, 300, 200, 0, 0));
    Box = new GListBox;
    // LBS_NOTIFY is needed for the parent to hear of selection changes at all, and the 5 passed as
    // the menu handle is the child id that CountingParent looks for.
    ASSERT_TRUE(Box->CreateEx(0, "ListBox", "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | styles, 0, 0, 200, 150,
                              Parent.m_hWnd, static_cast<HMENU>(5)));
    // The second argument asks for an average width of 11 pixels. The font is sent to the control
    // before AttachWnd, so the tracker works with this width and the tests can expect plain
    // multiples of 11.
    Font = CreateFontA(13, 11, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Fixed");
    SendMessageA(Box->m_hWnd, WM_SETFONT, static_cast<WPARAM>(Font), 0);
    Box->AttachWnd(Box);
  }
  void Add(const char* text) {
    Variable v;
    v = text;
    Box->Add(v);
    v.Clear();
  }
  void Insert(const char* text, int32_t index) {
    Variable v;
    v = text;
    Box->Insert(v, index);
    v.Clear();
  }
  // Asks the control itself, so a test sees what really reached the window and not only what
  // GListBox has recorded.
  int32_t Extent() { return static_cast<int32_t>(SendMessageA(Box->m_hWnd, LB_GETHORIZONTALEXTENT, 0, 0)); }
  // FromHandlePermanent returns only an object already attached to the handle, and the cast gives
  // null for another class. Tests therefore assert on the result before they use it.
  GListBox* Joined() { return dynamic_cast<GListBox*>(CWnd::FromHandlePermanent(Item())); }

  CountingParent Parent;
  GListBox* Box = nullptr;
  HFONT Font = 0;
};

// The description class and the template's window class both lead to the same maker, and a style
// bit such as LBS_SORT does not change the choice. The record count has to be adjusted whenever a
// binding is added or removed.
TEST(ListBoxRegistration, DescriptionsTemplatesAndRecords) {
  EXPECT_EQ(FindItemMaker("FrmListBox"), &GListBox::Make);
  EXPECT_EQ(FindTemplateControlMaker("ListBox", WS_CHILD | LBS_SORT), &GListBox::Make);
  EXPECT_EQ(GListBoxBindings().Count, 23);
}

// The steps work on one list and build on each other. After the third it holds "zz", the 12-letter
// text and "abc", giving 12 * 11 = 132 with the widest at 1. Removing index 1 leaves "zz" and
// "abc", so the extent falls to 3 * 11 = 33. An empty list has extent 0 and widest item -1.
TEST_F(ListBoxTest, TheExtentIsTheWidestItemsCharactersTimesTheWidthOfW) {
  MakeBox(0);
  EXPECT_EQ(Box->CharWidth(), 11);
  const struct {
    char op;  // a add, i insert, r remove, x reset
    const char* text;
    int32_t index;
    int32_t extent;
    int32_t widest;
  } steps[] = {
      {'a', "abcdefghijkl", 0, 132, 0},  // 12 characters, whatever their real width
      {'a', "abc", 0, 132, 0},
      {'i', "zz", 0, 132, 1},   // the widest moves up with the insert before it
      {'r', "", 1, 33, 1},      // the widest removed: found again among the rest
      {'a', "xyz", 0, 33, 1},   // a tie keeps the earlier one
      {'r', "", 2, 33, 1},      // removing the later of the two changes nothing
      {'a', "xyz", 0, 33, 1},
      {'r', "", 1, 33, 1},      // removing the earlier one: the later one is widest
      {'r', "", 1, 22, 0},
      {'r', "", 0, 0, -1},      // the last item gone
      {'i', "four", -1, 44, 0},
      {'x', "", 0, 0, -1},
  };
  for (const auto& s : steps) {
    if (s.op == 'a') Add(s.text);
    if (s.op == 'i') Insert(s.text, s.index);
    if (s.op == 'r') Box->Remove(s.index);
    if (s.op == 'x') Box->Reset();
    EXPECT_EQ(Error(), 0) << s.op << s.index;
    EXPECT_EQ(Extent(), s.extent) << s.op << " " << s.text << " " << s.index;
    EXPECT_EQ(Box->WidestItem(), s.widest) << s.op << " " << s.text << " " << s.index;
    // There must be one stored width for each item after every step; a missed insert or remove
    // would shift all later widths against their items.
    EXPECT_EQ(static_cast<int32_t>(Box->ItemWidths().size()), Box->GetCount());
  }
}

// The control picks the position, so a width has to be stored at the index it reports and not at
// the end. "ccc" starts at 0 and is pushed to 1 by "a" and to 2 by "b". Once it is removed, "a"
// and "b" tie at 11 and the earlier one, 0, is the widest.
TEST_F(ListBoxTest, ASortedListTracksTheItemsWhereTheControlPutsThem) {
  MakeBox(LBS_SORT);
  Add("ccc");
  Add("a");
  Add("b");
  EXPECT_EQ(Box->ItemWidths(), (std::vector<int32_t>{11, 11, 33}));
  EXPECT_EQ(Box->WidestItem(), 2);
  EXPECT_EQ(Extent(), 33);
  Box->Remove(2);
  EXPECT_EQ(Extent(), 11);
  EXPECT_EQ(Box->WidestItem(), 0);
}

// A search starts behind the selected item and wraps. With "bear" selected, "b" goes to "bee" at
// 1; a repeated "b" steps to "bird" at 2 and then round to "bear" at 0, although no item starts
// with "bb". Different letters add up instead: "b" then "i" finds "bird", and an "x" that matches
// nothing is dropped from the typed text.
TEST_F(ListBoxTest, TypeAheadSearchesWhatWasTypedWithinASecond) {
  MakeBox(0);
  for (const char* item : {"bear", "bee", "bird", "cat"}) Add(item);
  Box->SetSel(0);
  // With the virtual clock the pauses are exact, so the limit can be tested to the millisecond:
  // after 1000 the old search still goes on, after 1001 a new one starts.
  ZkUseVirtualClock(TRUE);
  const struct {
    DWORD pause;  // ms before the key
    char key;
    int32_t selected;
    const char* typed;
  } steps[] = {
      {0, 'b', 1, "b"},      {0, 'b', 2, "bb"},     {0, 'b', 0, "bbb"},  // the same key moves on
      {1001, 'b', 1, "b"},   {0, 'i', 2, "bi"},     {0, 'x', 2, "bi"},   // no item: nothing changes
      {1001, 'c', 3, "c"},   {0, 'b', 3, "c"},      {1000, 'b', 3, "c"},  // a second is no pause yet
      {1001, 'b', 0, "b"},
  };
  int moves = 0;
  for (const auto& s : steps) {
    if (s.pause) ZkJumpClock(s.pause);
    const LRESULT before = SendMessageA(Box->m_hWnd, LB_GETCURSEL, 0, 0);
    SendMessageA(Box->m_hWnd, WM_CHAR, static_cast<unsigned char>(s.key), 1);
    // Counts only the keys that changed the selection, seven of the ten here. A key that finds no
    // item must not add to this number.
    if (SendMessageA(Box->m_hWnd, LB_GETCURSEL, 0, 0) != before) ++moves;
    EXPECT_EQ(SendMessageA(Box->m_hWnd, LB_GETCURSEL, 0, 0), s.selected) << s.key << " after " << s.pause;
    EXPECT_EQ(Box->TypeAheadText(), s.typed) << s.key << " after " << s.pause;
  }
  // The parent must have been told once for each real move. The initial SetSel(0) is not in the
  // count either, so setting the selection from code sends no notification.
  EXPECT_EQ(Parent.SelChanges, moves);
  // The focus starts a new search.
  SetFocus(Box->m_hWnd);
  EXPECT_EQ(Box->TypeAheadText(), "");
  // Real time is switched back on here, so that later tests do not run on a clock that stands
  // still.
  ZkUseVirtualClock(FALSE);
}

// The caret goes from "bear" to "bee" at 1 just as the selection would in a single-selection list,
// but nothing becomes selected and so the parent hears nothing.
TEST_F(ListBoxTest, TypeAheadInAMultipleSelectionListOnlyMovesTheCaret) {
  MakeBox(LBS_MULTIPLESEL);
  for (const char* item : {"bear", "bee", "bird"}) Add(item);
  SendMessageA(Box->m_hWnd, WM_CHAR, 'b', 1);
  EXPECT_EQ(Box->GetCaretPos(), 1);
  EXPECT_EQ(SendMessageA(Box->m_hWnd, LB_GETSELCOUNT, 0, 0), 0);
  EXPECT_EQ(Parent.SelChanges, 0);
}

// A list that answers LB_ERRSPACE to every add and insert.
WNDPROC FullListNext = nullptr;
// Stands in front of the list's real window procedure, which is kept in the global FullListNext
// because a window procedure is handed no pointer of its own. All other messages are passed on, so
// the list otherwise behaves as usual.
LRESULT CALLBACK FullList(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == LB_ADDSTRING || message == LB_INSERTSTRING) return LB_ERRSPACE;
  return CallWindowProcA(FullListNext, hwnd, message, wParam, lParam);
}

TEST_F(ListBoxTest, AListWithoutSpaceIsOutOfMemory) {
  MakeBox(0);
  FullListNext = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(Box->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FullList)));
  Add("a");
  EXPECT_EQ(Error(), ERR_OUT_OF_MEMORY);
  // The error is cleared between the two calls, so the second check can only be met by an error
  // that Insert itself raised.
  P->ClearErrorStatus();
  Insert("a", 0);
  EXPECT_EQ(Error(), ERR_OUT_OF_MEMORY);
  P->ClearErrorStatus();
  // A text the control refused must leave no width behind, or the widths would no longer match the
  // items.
  EXPECT_TRUE(Box->ItemWidths().empty());
  // The original procedure is put back before TearDown destroys the window.
  SetWindowLongPtrA(Box->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FullListNext));
}

// The styles are worked out from the description alone, by a GListBox without a window. A flag
// that is not a boolean raises an error and counts as unset, yet the remaining flags are still
// read: with IsSorted = 1 the list is unsorted but keeps its vertical scroll bar.
TEST_F(ListBoxTest, DescriptionFlagsGiveTheStyles) {
  const uint32_t base = WS_CHILD | 0x800181;
  const struct {
    const char* members;
    uint32_t style;
    int error;
  } cases[] = {
      {"", base, 0},
      {"d.IsSorted = TRUE;", base | LBS_SORT, 0},
      {"d.IsMultiSelect = TRUE;", base | LBS_MULTIPLESEL, 0},
      {"d.IsMultiSelect = TRUE; d.IsExSelect = TRUE;", base | LBS_MULTIPLESEL | LBS_EXTENDEDSEL, 0},
      {"d.IsExSelect = TRUE;", base, 0},  // only with IsMultiSelect
      {"d.HasVScroll = TRUE; d.HasHScroll = TRUE;", base | WS_VSCROLL | WS_HSCROLL, 0},
      {"d.IsSorted = 1; d.HasVScroll = TRUE;", base | WS_VSCROLL, ERR_MUST_BE_BOOLEAN},
  };
  // Each round makes a new description, so no flag carries over from the case before, and clears
  // the error so that the next round starts without one.
  for (const auto& c : cases) {
    ASSERT_EQ(Run((std::string("d = instance FrmListBox(); ") + c.members).c_str()), 0) << P->Err;
    GListBox box;
    EXPECT_EQ(box.GetRscStyle(*P->GetGlobalVar("d")), c.style) << c.members;
    EXPECT_EQ(Error(), c.error) << c.members;
    P->ClearErrorStatus();
  }
  // Empty flags are written FALSE.
  EXPECT_EQ(Traced("d = instance FrmListBox(); d.IsSorted = TRUE; trace d.IsSorted, d.HasHScroll;"), "TRUEEMPTY");
  GListBox box;
  // Reading the styles also changes the description: the empty HasHScroll becomes FALSE.
  // IsExSelect stays EMPTY, since it is not looked at while IsMultiSelect is unset.
  box.GetRscStyle(*P->GetGlobalVar("d"));
  EXPECT_EQ(Traced("trace d.IsSorted, \" \", d.HasHScroll, \" \", d.IsExSelect;"), "TRUE FALSE EMPTY");
}

TEST_F(ListBoxTest, ADescriptionWrittenBackHoldsItemsAndFlags) {
  OpenWith("FrmListBox",
           "e.Items = << \"b\", \"a\", \"c\" >>; e.IsSorted = TRUE; e.IsMultiSelect = TRUE; e.HasVScroll = TRUE;");
  ASSERT_NE(Joined(), nullptr) << P->Err;
  EXPECT_EQ(Style() & (LBS_SORT | LBS_MULTIPLESEL | 0x181u), LBS_SORT | LBS_MULTIPLESEL | 0x181u);
  ASSERT_EQ(Run("r = instance FrmListBox();"), 0);
  // The new description is filled from the live control, so the items come back in the list's
  // sorted order a, b, c and not in the order b, a, c in which they were given. Flags that were
  // never set are written as FALSE.
  Joined()->GetRsc(*P->GetGlobalVar("r"));
  EXPECT_EQ(Traced("trace r.Items, \" \", r.IsSorted, r.IsMultiSelect, r.IsExSelect, r.HasVScroll, r.HasHScroll;"),
            "<< a, b, c >> TRUETRUEFALSETRUEFALSE");
}

// The cases share one list and run in order, so many of them check that the failing call before
// them changed nothing. SetSel(3, TRUE) gives 1018 and not the range error 1017, though 3 is out
// of range too: the two-argument form is refused first. Index -1 appends in Insert and clears in
// SetSel, but is an error in SetStr.
TEST_F(ListBoxTest, ScriptMethodsOfASingleSelectionList) {
  OpenWith("FrmListBox", "e.Items = << \"pear\", \"apple\", \"fig\" >>;");
  ASSERT_NE(Joined(), nullptr) << P->Err;
  ASSERT_EQ(Run("global g = instance GListBox(5, h);"), 0) << P->Err;
  const struct {
    const char* source;
    const char* out;
  } cases[] = {
      {"trace g->GetCount(), \" \", g->GetStr(1), \" \", g->Find(\"APPLE\"), \"|\", g->Find(\"app\"), \"|\";",
       "3 apple 1|EMPTY|"},
      {"trace g->GetSel(), \"|\", g->GetStrSel(), \"|\";", "EMPTY|EMPTY|"},
      {"g->SetSel(2); trace g->GetSel(), \" \", g->GetStrSel(), \" \", g->GetCaretPos();", "2 fig 2"},
      {"g->SetSel(3, TRUE);", "<error 1018>"},
      {"trace g->GetSel();", "2"},  // unchanged by the failing call
      {"g->SetSel(7);", "<error 1017>"},
      {"trace g->GetSel();", "2"},
      {"g->SetSel(-1); trace g->GetSel();", "EMPTY"},
      {"g->SetStr(\"kiwi\", -1);", "<error 1017>"},
      {"g->SetStr(\"kiwi\", 3);", "<error 1017>"},
      {"trace g->GetCount();", "3"},
      {"g->SetStrSel(\"FIG\"); g->SetStr(\"kiwi\", 2); trace g->GetStr(2), \" \", g->GetSel();", "kiwi 2"},
      {"g->GetStr(3);", "<error 1017>"},
      {"g->Remove(\"plum\");", "<error 1016>"},
      {"g->SetStrSel(\"plum\");", "<error 1016>"},
      {"g->Remove(\"Pear\"); trace g->GetStr(0), g->GetCount();", "apple2"},
      {"g->Insert(\"date\", 5);", "<error 1017>"},
      {"g->Insert(\"date\", 0); g->Insert(\"last\", -1); trace g->GetStr(0), g->GetStr(3);", "datelast"},
      {"g->Add(<< \"x\", 4, \"y\" >>);", "<error 3>"},
      {"trace g->GetCount(), \" \", g->GetStr(4);", "5 x"},  // the walk stops at the pending error
      {"g->SetCaretPos(9);", "<error 1017>"},
      {"g->SetCaretPos(1); trace g->GetSel(), g->GetVisIndex();", "10"},
      {"g->Reset(); trace g->GetCount();", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Traced(c.source), c.out) << c.source;
}

// With nothing selected the getters return empty, not a list without elements. SetSel with one
// argument replaces the whole selection, while the two-argument form changes a single item, or all
// of them for -1. Replacing the text of a selected item keeps it selected, and moving the caret
// selects nothing.
TEST_F(ListBoxTest, ScriptMethodsOfAMultipleSelectionList) {
  OpenWith("FrmListBox", "e.IsMultiSelect = TRUE; e.Items = << \"a\", \"b\", \"c\", \"d\" >>;");
  ASSERT_NE(Joined(), nullptr) << P->Err;
  ASSERT_EQ(Run("global g = instance GListBox(5, h);"), 0) << P->Err;
  const struct {
    const char* source;
    const char* out;
  } cases[] = {
      {"trace typeof(g->GetSel()), typeof(g->GetStrSel());", "emptyempty"},
      {"g->SetSel(3, TRUE); g->SetSel(1, TRUE); trace g->GetSel(), g->GetStrSel();", "<< 1, 3 >><< b, d >>"},
      {"g->SetSel(2); trace g->GetSel();", "<< 2 >>"},  // the only one selected
      {"g->SetSel(9);", "<error 1017>"},
      {"trace g->GetSel();", "<< 2 >>"},
      {"g->SetSel(-1, TRUE); trace g->GetSel();", "<< 0, 1, 2, 3 >>"},
      {"g->SetStrSel(\"C\", FALSE); trace g->GetSel();", "<< 0, 1, 3 >>"},
      {"g->SetStr(\"B2\", 1); trace g->GetStrSel();", "<< a, B2, d >>"},
      {"g->SetSel(-1); trace typeof(g->GetSel());", "empty"},
      {"g->SetCaretPos(2); trace g->GetCaretPos(), typeof(g->GetSel());", "2empty"},
  };
  for (const auto& c : cases) EXPECT_EQ(Traced(c.source), c.out) << c.source;
}

TEST_F(ListBoxTest, TextsAreWStringsInWideMode) {
  OpenWith("FrmListBox", "e.IsWString = TRUE; e.IsMultiSelect = TRUE; e.Items = << \"a\", \"b\" >>;");
  ASSERT_NE(Joined(), nullptr) << P->Err;
  ASSERT_EQ(Run("global g = instance GListBox(5, h); g->SetSel(1, TRUE);"), 0) << P->Err;
  // Find still takes an ordinary string in the wide mode, and still ignores case: "B" finds "b" at
  // 1.
  EXPECT_EQ(Traced("trace typeof(g->GetStr(0)), \" \", typeof(g->GetStrSel()[0]), \" \", g->Find(\"B\");"),
            "WString WString 1");
  ASSERT_EQ(Run("r = instance FrmListBox();"), 0);
  Joined()->GetRsc(*P->GetGlobalVar("r"));
  EXPECT_EQ(Traced("trace typeof(r.Items[1]);"), "WString");
}

// Behind the 5 comes either an index to select or a list of new items, which an index may follow.
// New items without an index leave nothing selected. The cases build on each other, so the two
// rejected values must still show "pq" with item 0 selected.
TEST_F(ListBoxTest, ValuesSetAndGetTheItemsAndSelection) {
  OpenWith("FrmListBox", "e.Items = << \"a\", \"b\" >>;");
  ASSERT_NE(Joined(), nullptr) << P->Err;
  const struct {
    const char* value;
    int error;
    const char* items;
    const char* sel;
  } cases[] = {
      {"<< 5, 1 >>", 0, "ab", "1"},
      {"<< 5, << \"x\", \"y\", \"z\" >> >>", 0, "xyz", ""},
      {"<< 5, << \"p\", \"q\" >>, 0 >>", 0, "pq", "0"},
      {"<< 5, \"p\" >>", ERR_WRONG_PARAMETERS, "pq", "0"},
      {"<< 5 >>", ERR_WRONG_PARAMETERS, "pq", "0"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run((std::string("r = ") + c.value + ";").c_str()), 0) << P->Err;
    Joined()->SetValue(*P->GetGlobalVar("r"));
    EXPECT_EQ(Error(), c.error) << c.value;
    P->ClearErrorStatus();
    std::string items;
    for (int32_t i = 0; i < Joined()->GetCount(); ++i) items += Joined()->ItemText(i);
    EXPECT_EQ(items, c.items) << c.value;
    Variable sel;
    Joined()->GetValue(sel);
    EXPECT_EQ(sel.GetType() == ZV_EMPTY ? std::string() : std::to_string(sel.GetLongNumb()), c.sel) << c.value;
    sel.Clear();
  }
}

// The codes separate two failures: 1011 when the window is open but has no such item, 1000 when
// the window itself is not open. A call on an object that has lost its list to another gives 43,
// which lies outside the GUI range.
TEST_F(ListBoxTest, JoiningReportsMissingAndWrongItemsAndAGoneList) {
  OpenWith("FrmListBox", "");
  ASSERT_EQ(Traced("r = instance GListBox(6, h);"), "<error 1011>");
  ASSERT_EQ(Run("d = instance FrmWnd(); d.Name = \"NotOpen\"; Frm().WndList ,= d;"
                "global w = instance GWnd(\"NotOpen\");"),
            0)
      << P->Err;
  EXPECT_EQ(Traced("r = instance GListBox(5, w);"), "<error 1000>");
  ASSERT_EQ(Run("global g = instance GListBox(5, h);"), 0) << P->Err;
  // A second object joined takes the list over; the first lets go of it.
  ASSERT_EQ(Run("global g2 = instance GListBox(5, h);"), 0) << P->Err;
  EXPECT_EQ(Traced("g->GetCount();"), "<error 43>");
  // The first object takes the list back by running its constructor again. Releasing g2 afterwards
  // must not disturb it, as the following GetCount shows.
  ASSERT_EQ(Run("g->Constr(5, h); g2 = 0;"), 0) << P->Err;
  EXPECT_EQ(Traced("trace g->GetCount();"), "0");
  Wnd->Close();
  ZkPumpMessages();
  EXPECT_EQ(Traced("g->GetCount();"), "<error 1011>");
  EXPECT_EQ(Traced("g = 0; r = instance GListBox(5, h);"), "<error 1000>");
}

// Opening the window attaches a GListBox to the template's control, but tracking waits for the
// first change made through that object. The item sent straight to the control is therefore
// untracked at first and has to be measured when tracking starts: "before" gives 6 * 6 = 36, "ab"
// gives 2 * 6 = 12.
TEST_F(ListBoxTest, TemplateListsAreSubclassedAndTrackFromTheirFirstChange) {
  ASSERT_EQ(Run("Zelk->Load(\"wndtestres\");"), 0) << P->Err;
  Wnd = new GWnd("Lists", nullptr, "wndtestres", false);
  Wnd->JoinScript(*P->GetGlobalVar("h"));
  Wnd->Open();
  ASSERT_TRUE(IsWindow(Wnd->m_hWnd)) << P->Err;
  GListBox* list = dynamic_cast<GListBox*>(CWnd::FromHandlePermanent(GetDlgItem(Wnd->m_hWnd, 201)));
  ASSERT_NE(list, nullptr);
  EXPECT_NE(dynamic_cast<GComboBox*>(CWnd::FromHandlePermanent(GetDlgItem(Wnd->m_hWnd, 202))), nullptr);
  EXPECT_FALSE(list->IsTracking());
  SendMessageA(list->m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("before"));
  ASSERT_EQ(Run("global g = instance GListBox(201, h); g->Add(\"ab\");"), 0) << P->Err;
  EXPECT_TRUE(list->IsTracking());
  EXPECT_EQ(list->CharWidth(), 6);  // the layer's font
  EXPECT_EQ(list->ItemWidths(), (std::vector<int32_t>{36, 12}));
  EXPECT_EQ(SendMessageA(list->m_hWnd, LB_GETHORIZONTALEXTENT, 0, 0), 36);
  // The item exists but is a list box, so joining it as a combo box gives 1012 and not the 1011 of
  // a missing item.
  EXPECT_EQ(Traced("r = instance GComboBox(201, h);"), "<error 1012>");
}

}  // namespace
