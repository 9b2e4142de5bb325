// The combo box: kinds and write-back from descriptions, overwrite typing
// through the message hook, the chosen item's text in the edit field when
// the parent hears of the change, colour requests, finding and setting
// texts, and the script class.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include <windows.h>

#include "CBOX.h"
#include "GuiBindings.h"
#include "GuiHook.h"
#include "ListControlFixture.h"
#include "WndItems.h"
#include "platform/ctlcombo.h"

namespace {

// A parent that notes the combo box's window text when it hears of a
// selection change.
class NotedParent : public CWnd {
 public:
  // The text is read while the notification is being handled, so Noted holds what a parent sees at
  // that moment. A change reported twice would show as "two;two;".
  BOOL OnCmdMsg(UINT id, int code) override {
    if (id == 5 && code == CBN_SELCHANGE) {
      char text[64] = "";
      GetWindowTextA(::GetDlgItem(m_hWnd, 5), text, sizeof text);
      Noted += std::string(text) + ";";
    }
    return TRUE;
  }
  std::string Noted;
};

// Walks the direct children in Z order and gives the first whose class matches, ignoring case, or
// 0 if there is none. Grandchildren are not looked at.
HWND ChildOfClass(HWND parent, const char* cls) {
  for (HWND at = GetWindow(parent, GW_CHILD); at; at = GetWindow(at, GW_HWNDNEXT)) {
    char name[32] = "";
    GetClassNameA(at, name, sizeof name);
    if (strcasecmp(name, cls) == 0) return at;
  }
  return 0;
}

class ComboBoxTest : public ListControlFixture {
 protected:
  // Looked up afresh on each call; null when no window object is registered for the item or it is
  // of another class. The tests therefore assert on it after OpenWith before using the pointer.
  GComboBox* Combo() { return dynamic_cast<GComboBox*>(CWnd::FromHandlePermanent(Item())); }
  std::string Text() { return Combo() ? Combo()->WindowText() : std::string("<none>"); }
  // A character typed into the edit field, as the host's loop hands it on.
  void Type(HWND edit, UINT character) {
    MSG m = {};
    m.hwnd = edit;
    m.message = WM_CHAR;
    m.wParam = character;
    m.lParam = 1;
    // The hook sees the character first, and only what it leaves alone is dispatched. Dispatching
    // a character the hook has already handled would type it a second time.
    if (!GUI_PreTranslateMessage(&m)) DispatchMessageA(&m);
  }
  void Add(GComboBox& box, const char* text) {
    Variable v;
    v = text;
    box.Add(v);
    v.Clear();
  }
};

TEST(ComboBoxRegistration, DescriptionsTemplatesAndRecords) {
  EXPECT_EQ(FindItemMaker("FrmComboBox"), &GComboBox::Make);
  EXPECT_EQ(FindTemplateControlMaker("ComboBox", WS_CHILD | CBS_DROPDOWNLIST), &GComboBox::Make);
  EXPECT_EQ(GComboBoxBindings().Count, 25);
}

TEST_F(ComboBoxTest, DescriptionFlagsGiveTheKindAndStyles) {
  const uint32_t base = WS_CHILD | CBS_NOINTEGRALHEIGHT;
  // Styles are compared whole, so a stray bit fails as well as a missing one. IsReadOnly matters
  // only together with IsDropDown. A flag that is not a boolean raises an error but still yields a
  // style: IsDropDown = 2 falls back to the simple kind, while a bad IsReadOnly leaves the plain
  // drop-down.
  const struct {
    const char* members;
    uint32_t style;
    int error;
  } cases[] = {
      {"", base | CBS_SIMPLE, 0},
      {"d.IsReadOnly = TRUE;", base | CBS_SIMPLE, 0},
      {"d.IsDropDown = TRUE;", base | CBS_DROPDOWN, 0},
      {"d.IsDropDown = TRUE; d.IsReadOnly = TRUE;", base | CBS_DROPDOWNLIST, 0},
      {"d.IsDropDown = 2;", base | CBS_SIMPLE, ERR_MUST_BE_BOOLEAN},
      {"d.IsDropDown = TRUE; d.IsReadOnly = \"yes\";", base | CBS_DROPDOWN, ERR_MUST_BE_BOOLEAN},
      {"d.IsAutoHScroll = TRUE; d.IsSorted = TRUE;", base | CBS_SIMPLE | CBS_AUTOHSCROLL | CBS_SORT, 0},
      {"d.HasVScroll = TRUE; d.HasHScroll = TRUE;", base | CBS_SIMPLE | WS_VSCROLL | WS_HSCROLL, 0},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run((std::string("d = instance FrmComboBox(); ") + c.members).c_str()), 0) << P->Err;
    GComboBox box;
    EXPECT_EQ(box.GetRscStyle(*P->GetGlobalVar("d")), c.style) << c.members;
    EXPECT_EQ(Error(), c.error) << c.members;
    P->ClearErrorStatus();
  }
}

TEST_F(ComboBoxTest, OverwriteTypingThroughTheMessageHook) {
  OpenWith("FrmComboBox", "e.IsDropDown = TRUE; e.IsOverride = TRUE;");
  ASSERT_NE(Combo(), nullptr) << P->Err;
  EXPECT_EQ(Combo()->IsOverride(), 1);
  HWND edit = ChildOfClass(Item(), "Edit");
  ASSERT_NE(edit, HWND(0));
  // Every row starts from "abcd". With overwrite on and the caret at 2, x takes the place of c,
  // giving "abxd" with the caret at 3; with it off, x is inserted and gives "abxcd". A limit of 0
  // means no limit, so typing at the end still appends. Backspace also arrives as a character and
  // must delete b, not overwrite c.
  const struct {
    int overwrite;
    int32_t limit;
    int start, end;
    UINT key;
    const char* text;
    int caret;
  } cases[] = {
      {1, 0, 2, 2, 'x', "abxd", 3},
      {1, 0, 4, 4, 'x', "abcdx", 5},  // at the end: appended
      {1, 4, 4, 4, 'x', "abcx", 4},   // full: the last character replaced
      {1, 0, 1, 3, 'x', "axd", 2},    // a selection is replaced as usual
      {1, 0, 2, 2, VK_BACK, "acd", 1},
      {0, 0, 2, 2, 'x', "abxcd", 3},
  };
  for (const auto& c : cases) {
    Combo()->SetOverrideState(c.overwrite != 0);
    Combo()->LimitText(c.limit);
    EXPECT_EQ(Combo()->TextLimit(), c.limit);
    SetWindowTextA(Item(), "abcd");
    // Setting the text resets the selection, so the selection has to come after it.
    SendMessageA(Item(), CB_SETEDITSEL, 0, MAKELPARAM(c.start, c.end));
    Type(edit, c.key);
    EXPECT_EQ(Text(), c.text) << c.start << " " << c.key;
    const LRESULT sel = SendMessageA(Item(), CB_GETEDITSEL, 0, 0);
    // The low word is the start and the high word the end; both equal to the caret means nothing
    // stays selected.
    EXPECT_EQ(LOWORD(sel), c.caret) << c.start << " " << c.key;
    EXPECT_EQ(HIWORD(sel), c.caret) << c.start << " " << c.key;
  }
}

TEST_F(ComboBoxTest, TheEditHoldsTheChosenTextWhenTheParentHearsOfIt) {
  NotedParent parent;
  ASSERT_TRUE(parent.CreateEx(0, GUIControlClassName(), "", WS_POPUP, 0, 0, 300, 200, 0, 0));
  for (DWORD kind : {CBS_SIMPLE, CBS_DROPDOWN}) {
    GComboBox* box = new GComboBox;
    ASSERT_TRUE(box->CreateEx(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | kind, 0, 0, 200, 150, parent.m_hWnd,
                              static_cast<HMENU>(5)));
    box->AttachWnd(box);
    Add(*box, "one");
    Add(*box, "two");
    // The list's choice and the edit text are made to differ: item 1 is "two" while the field says
    // "typed". The system sends CBN_SELCHANGE before it updates the edit field, so the box itself
    // must put the chosen text there before the parent is told.
    SendMessageA(box->m_hWnd, CB_SETCURSEL, 1, 0);
    SetWindowTextA(box->m_hWnd, "typed");
    // One parent serves both rounds; without this the second would read "two;two;".
    parent.Noted.clear();
    // CB_SETCURSEL raises no notification, so it is sent by hand, with the control id in the low
    // word and the code in the high word.
    SendMessageA(parent.m_hWnd, WM_COMMAND, MAKEWPARAM(5, CBN_SELCHANGE), static_cast<LPARAM>(box->m_hWnd));
    EXPECT_EQ(parent.Noted, "two;") << kind;
    box->DestroyWindow();
  }
  parent.DestroyWindow();
}

TEST_F(ComboBoxTest, ColourRequestsOfTheInnerWindowsAskForTheComboBoxsColours) {
  // Without IsDropDown the box is of the simple kind, and its list is looked up as a child window
  // just like the edit field.
  OpenWith("FrmComboBox", "e.BgColor = instance ColorRef(0x00FF00);");
  ASSERT_NE(Combo(), nullptr) << P->Err;
  HWND edit = ChildOfClass(Item(), "Edit");
  HWND list = ChildOfClass(Item(), "ListBox");
  ASSERT_NE(edit, HWND(0));
  ASSERT_NE(list, HWND(0));
  HDC dc = GetDC(edit);
  for (auto request : {std::make_pair(WM_CTLCOLOREDIT, edit), std::make_pair(WM_CTLCOLORLISTBOX, list)}) {
    const LRESULT brush = SendMessageA(Item(), request.first, static_cast<WPARAM>(dc),
                                       static_cast<LPARAM>(request.second));
    EXPECT_EQ(static_cast<HBRUSH>(brush), Combo()->GetBgBrush()) << request.first;
    EXPECT_EQ(GetBkColor(dc), 0x00FF00u) << request.first;
  }
  ReleaseDC(edit, dc);
}

TEST_F(ComboBoxTest, FindAndSetTextOfADropDownList) {
  OpenWith("FrmComboBox",
           "e.IsDropDown = TRUE; e.IsReadOnly = TRUE; e.Items = << \"pear\", \"\", \"apple\", \"\" >>;"
           " e.Text = \"APPLE\";");
  ASSERT_NE(Combo(), nullptr) << P->Err;
  EXPECT_EQ(Combo()->Kind(), 3);
  ASSERT_EQ(Run("global g = instance GComboBox(5, h);"), 0) << P->Err;
  // The rows share one box and build on each other. Find compares whole texts without regard to
  // case, so "app" finds nothing and "" gives 1, the first of two empty items. Setting the text to
  // "" clears the selection rather than choosing an empty item. Removing "" takes only the first:
  // from fig, "", apple, "" three items are left, the empty one at 2, hence "32".
  const struct {
    const char* source;
    const char* out;
  } cases[] = {
      {"trace g->GetSel(), \" \", g->GetText(), \" \", g->GetStrSel();", "2 apple apple"},  // Text chose it
      {"trace g->Find(\"APPLE\"), \"|\", g->Find(\"app\"), \"|\", g->Find(\"\");", "2|EMPTY|1"},
      {"trace typeof(g->GetTextSel());", "empty"},  // no edit field
      {"g->SetText(\"\"); trace typeof(g->GetSel());", "empty"},
      {"g->SetText(\"plum\");", "<error 1016>"},
      {"g->SetText(\"Pear\"); trace g->GetSel(), g->GetText();", "0pear"},
      {"g->SetSel(4);", "<error 1017>"},
      {"trace g->GetSel();", "0"},
      {"g->SetStr(\"fig\", 0); trace g->GetSel(), g->GetStr(0);", "0fig"},  // still selected
      {"g->SetStr(\"fig\", 4);", "<error 1017>"},
      {"g->Remove(\"\"); trace g->GetCount(), g->Find(\"\");", "32"},
      {"g->Remove(\"plum\");", "<error 1016>"},
      {"g->Reset(); trace g->GetCount(), typeof(g->Find(\"\"));", "0empty"},
  };
  for (const auto& c : cases) EXPECT_EQ(Traced(c.source), c.out) << c.source;
}

TEST_F(ComboBoxTest, ScriptMethodsOfADropDown) {
  OpenWith("FrmComboBox", "e.IsDropDown = TRUE; e.Items = << \"one\", \"two\" >>; e.Text = \"start\";");
  ASSERT_NE(Combo(), nullptr) << P->Err;
  ASSERT_EQ(Run("global g = instance GComboBox(5, h);"), 0) << P->Err;
  // These rows build on each other too. Unlike a drop-down list, this kind accepts a text that is
  // no item, and then has no selection. By the error rows there are four items, so index 9 is out
  // of range.
  const struct {
    const char* source;
    const char* out;
  } cases[] = {
      {"trace g->GetText(), \" \", typeof(g->GetSel()), \" \", g->GetCount();", "start empty 2"},
      {"g->SetText(\"other\"); g->SetTextSel(1, 3); trace g->GetText(), g->GetTextSel();", "other<< 1, 3 >>"},
      {"g->SetStrSel(\"TWO\"); trace g->GetSel(), g->GetText();", "1two"},
      {"g->Insert(\"zero\", 0); g->Add(<< \"three\" >>); trace g->GetStr(0), g->GetStr(3);", "zerothree"},
      {"g->Insert(\"x\", 9);", "<error 1017>"},
      {"g->Remove(9);", "<error 1017>"},
      {"g->GetStr(-1);", "<error 1017>"},
      {"g->SetOverrideState(TRUE); g->LimitText(5);", ""},
      {"g->DropDown(TRUE); g->DropDown(FALSE);", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Traced(c.source), c.out) << c.source;
  // Both values were set by the script row that turns overwrite on and limits the text to 5.
  EXPECT_EQ(Combo()->IsOverride(), 1);
  EXPECT_EQ(Combo()->TextLimit(), 5);
}

TEST_F(ComboBoxTest, AWriteBackKeepsTheBottomOfTheDroppedList) {
  OpenWith("FrmComboBox",
           "e.IsDropDown = TRUE; e.IsOverride = TRUE; e.IsSorted = TRUE; e.Items = << \"b\", \"a\" >>;"
           " e.Text = \"typed\";");
  ASSERT_NE(Combo(), nullptr) << P->Err;
  RECT shown;
  GetWindowRect(Item(), &shown);
  // The described height is 150 - 10 = 140, but the closed box is lower. The bottom written back
  // therefore cannot be taken from this rectangle, or 150 would be lost.
  EXPECT_LT(shown.bottom - shown.top, 140);  // the edit field's line only
  ASSERT_EQ(Run("r = instance FrmComboBox();"), 0);
  Combo()->GetRsc(*P->GetGlobalVar("r"));
  EXPECT_EQ(Error(), 0) << P->Err;
  EXPECT_EQ(Traced("trace r.top, \" \", r.bottom, \" \", r.Text, \" \", r.Items, \" \", r.IsDropDown, r.IsReadOnly,"
                   " r.IsOverride, r.IsSorted, r.IsAutoHScroll;"),
            "10 150 typed << a, b >> TRUEFALSETRUETRUEFALSE");
  // A style without a kind cannot be described.
  SetWindowLongA(Item(), GWL_STYLE, static_cast<LONG>(Style() & ~0xFu));
  Combo()->GetRsc(*P->GetGlobalVar("r"));
  // The kind sits in the low four bits that were just cleared: simple is 1, drop-down 2 and
  // drop-down list 3, so 0 matches none of them.
  EXPECT_EQ(Error(), ERR_INNER_ERROR);
}

TEST_F(ComboBoxTest, ValuesSetTheItemsSelectionAndText) {
  OpenWith("FrmComboBox", "e.IsDropDown = TRUE; e.Items = << \"a\", \"b\" >>;");
  ASSERT_NE(Combo(), nullptr) << P->Err;
  // Each row starts from what the one before left. A number selects an item, a string sets the
  // text and a list replaces the items, optionally followed by a selection or text. In the last
  // row the third part is a list, which is refused; "new" survives although replacing the items
  // would have emptied the text.
  const struct {
    const char* value;
    int error;
    const char* text;
    int32_t count;
  } cases[] = {
      {"<< 5, 1 >>", 0, "b", 2},
      {"<< 5, \"free\" >>", 0, "free", 2},
      {"<< 5, << \"x\", \"y\", \"z\" >> >>", 0, "", 3},  // emptied with the items
      {"<< 5, << \"p\", \"q\" >>, 1 >>", 0, "q", 2},
      {"<< 5, << \"p\" >>, \"new\" >>", 0, "new", 1},
      {"<< 5, << \"p\" >>, << 1 >> >>", ERR_WRONG_PARAMETERS, "new", 1},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run((std::string("r = ") + c.value + ";").c_str()), 0) << P->Err;
    Combo()->SetValue(*P->GetGlobalVar("r"));
    EXPECT_EQ(Error(), c.error) << c.value;
    P->ClearErrorStatus();
    EXPECT_EQ(Text(), c.text) << c.value;
    EXPECT_EQ(Combo()->GetCount(), c.count) << c.value;
  }
}

}  // namespace
