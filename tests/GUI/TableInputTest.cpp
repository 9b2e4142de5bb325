// The table under the keyboard and the mouse: caret moves and their
// notifications, type-ahead, the selection methods, the in-place editor
// (what opens it, what ends it, what it stores and tells the window) and
// the tracking tool tip over cells and titles.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include <windows.h>

#include "GUICORE.h"
#include "GuiBindings.h"
#include "GuiHook.h"
#include "PrivateIni.h"
#include "ProcessorHarness.h"
#include "TABLE.h"
#include "WND.h"
#include "platform/afxwin.h"
#include "platform/testhooks.h"

namespace {

// Drives a live GTable with keys, clicks and focus changes and reads the outcome from two sides:
// the members of the control and a script trace of its notifications. Open makes a window with one
// table, joins the script object t to it, gives it the focus and clears the output, so a test on a
// live table starts there. The host's OnCommand traces notifications as code(line,column), and Out
// returns them in the order they came. Time is virtual and moves when a test moves it, which
// settles the type-ahead pause and the tool-tip delays. TableTipTest adds cursor movement to the
// same fixture.
const int kLineHeight = 18;   // the font's 13 rows + 5
// CellPoint turns cell numbers into pixels with these two values, so it fits only a table that is
// not scrolled and whose columns kept this width.
const int kColumnWidth = 20;  // what a new column gets

// Holds one window at a time in Wnd: Open deletes the former one before it makes the next, and
// TearDown deletes the last. On the script side h is the host object, t the table object and d the
// latest window description.
class TableInputTest : public ProcessorFixture<>, public PrivateIni {
 protected:
  void SetUp() override {
    // The ini file is made before the processor starts and removed after it has gone, so it exists
    // for the processor's whole life.
    ASSERT_TRUE(MakeIni("zktableinput"));
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"Frm\"); Zelk->Load(\"wndtestres\"); Zelk->Load(\"basemod\");\n"
                  "class Host : GWnd {};\n"
                  "new Host::Host(void) = <| |>;\n"
                  "global h = instance Host(); global d, t, v, closeOn = 0;\n"
                  "new Host::OnCommand(int, int) = <| param id, code;\n"
                  "  if (id != 5) return -1; if (code == closeOn) { self->Close(); return -1; } new p = t->GetNotifyPos(); trace code, \"(\", p[0], \",\", p[1], \") \"; return -1; |>;\n"
                  "event 273, Host::OnCommand;\n"
                  "class Answering : GTable {};\n"
                  "new Answering::Answering(void) = <| |>;\n"
                  "new Answering::IsItemReadOnly(int, int) = <| param l, c; if (l == 1) return FALSE; |>;\n"
                  "new Answering::OnComboBoxItems(int, int) = <| param l, c; if (l == 0) return << \"x\", \"y\" >>; |>;"),
              0)
        << P->Err;
    // The GUI_ codes are offsets. The script's ERR_WINDOW_MUST_BE_OPENED supplies the base, and
    // Gui adds the two for comparison with a code that Run returned.
    GuiBase = Eval("return ERR_WINDOW_MUST_BE_OPENED;");
    ZkUseVirtualClock(TRUE);
    P->ClearOutput();
  }
  // The window goes first, then the script variables that refer to it, then messages still
  // waiting, all while the processor is alive. Input state and the clock are not part of the
  // fixture, so they are put back here; otherwise a held key or the virtual time could reach the
  // next test.
  void TearDown() override {
    P->ClearErrorStatus();
    if (Wnd) Wnd->DeleteFromScript();
    Wnd = nullptr;
    Run("h = 0; t = 0; v = 0;");
    ZkPumpMessages();
    ZkResetInput();
    ZkUseVirtualClock(FALSE);
    P->ClearErrorStatus();
    ProcessorFixture::TearDown();
    RemoveIni();
    GUIForgetCachedFunctions();
  }
  // A window with one table of id 5 at (10, 10), lines x columns of
  // 20-pixel columns, its description `e` set further by `members`; `t` is
  // joined to it as an object of the class and the table has the focus,
  // with the output cleared. The window closes itself on the notification
  // whose code the script's closeOn holds.
  GTable* Open(int lines, int columns, const char* members = "", const char* cls = "GTable") {
    // snprintf cuts a longer script off at this size, so the members a test passes in must leave
    // room for the text around them.
    char source[4096];
    snprintf(source, sizeof source,
             "d = instance FrmWnd(); d.Name = \"Inputs%d\"; d.Type = \"popup\"; d.IsVisible = TRUE;"
             " d.left = 0; d.top = 0; d.right = 400; d.bottom = 300;"
             " { new e = instance FrmTable(); e.ID = 5; e.IsVisible = TRUE; e->SetRect(10, 10, 210, 130);"
             " e.LineCount = %d; e.ColumnCount = %d; %s d ,= e; }"
             " Frm().WndList ,= d;",
             ++Opened, lines, columns, members);
    if (Run(source) != 0) {
      ADD_FAILURE() << P->Err;
      return nullptr;
    }
    char name[32];
    snprintf(name, sizeof name, "Inputs%d", Opened);
    // The host object h serves every window in turn, so the former window is deleted before a new
    // one joins it.
    if (Wnd) Wnd->DeleteFromScript();
    Wnd = new GWnd(name, nullptr, "", false);
    Wnd->JoinScript(*P->GetGlobalVar("h"));
    Wnd->Open();
    if (!IsWindow(Wnd->m_hWnd)) {
      ADD_FAILURE() << P->Err;
      return nullptr;
    }
    // GTable's own constructor takes the id and the host. A derived script class is made with its
    // empty constructor and then joined by calling Constr with the same two arguments.
    if (strcmp(cls, "GTable") == 0)
      snprintf(source, sizeof source, "t = instance GTable(5, h);");
    else
      snprintf(source, sizeof source, "t = instance %s(); t->Constr(5, h);", cls);
    if (Run(source) != 0) ADD_FAILURE() << P->Err;
    // FromHandlePermanent finds only an object already attached to the handle and makes no
    // temporary wrapper. The result is null if the item is missing or no GTable.
    GTable* table = dynamic_cast<GTable*>(CWnd::FromHandlePermanent(GetDlgItem(Wnd->m_hWnd, 5)));
    if (table) {
      // Caret and anchor start at (0, 0) in every table. Taking the focus notifies the window as
      // well, so the messages are pumped and the output cleared afterwards, and a test sees only
      // what it causes itself.
      table->MoveCaret(0, 0);
      table->AnchorLine = table->AnchorColumn = 0;
      ::SetFocus(table->m_hWnd);
    }
    ZkPumpMessages();
    P->ClearOutput();
    return table;
  }
  // SendMessage calls the window procedure directly and returns when it is done, so the
  // notifications are already in the output and no pumping is needed. It does not change the state
  // of keys such as Shift, which have to be injected.
  void Key(GTable* table, UINT vk) { ::SendMessageA(table->m_hWnd, WM_KEYDOWN, vk, 1); }
  // The cast keeps characters above 127 positive: '\xE0' arrives as 224 and not as a negative
  // number.
  void Char(HWND window, char ch) { ::SendMessageA(window, WM_CHAR, static_cast<unsigned char>(ch), 1); }
  static LPARAM CellPoint(int line, int column) {
    return MAKELPARAM(column * kColumnWidth + kColumnWidth / 2, line * kLineHeight + kLineHeight / 2);
  }
  // A left press is completed by its release. Other messages are sent alone, so the right-button
  // test can send press and release one at a time.
  void Click(GTable* table, int line, int column, UINT message = WM_LBUTTONDOWN, WPARAM keys = MK_LBUTTON) {
    ::SendMessageA(table->m_hWnd, message, keys, CellPoint(line, column));
    if (message == WM_LBUTTONDOWN) ::SendMessageA(table->m_hWnd, WM_LBUTTONUP, 0, CellPoint(line, column));
  }
  // Returns the trace since the last call and clears it, so each expectation covers one step. The
  // codes, as the tests below provoke them: 1 a cell was chosen by key or click, 2 double click, 3
  // right button released, 4 focus gained, 5 focus lost, 6 title clicked, 8 editor opened, 9 edit
  // stored, 10 edit cancelled, and 12 then 11 for a character typed into the edit.
  std::string Out() {
    std::string out = P->Out;
    P->ClearOutput();
    return out;
  }
  // Whether the cell's Selected slot is on.
  static bool Selected(GTable* table, int line, int column) {
    return table->IsSelected(*table->Entry(line, column));
  }
  // For script that is meant to fail: gives the error code and clears the status, so that the next
  // Run starts without it.
  uint16_t Taken(const char* source) {
    P->ClearOutput();
    const uint16_t code = static_cast<uint16_t>(Run(source));
    P->ClearErrorStatus();
    return code;
  }
  uint16_t Gui(int32_t code) const { return static_cast<uint16_t>(GuiBase + code); }

  int32_t GuiBase = 0;
  // Numbers the window names, Inputs1, Inputs2 and so on, so that a test opening several windows
  // finds the newest description and not an earlier one.
  int Opened = 0;
  GWnd* Wnd = nullptr;
};

// ---------------------------------------------------------------- bindings

TEST(TableInputBindings, TheLastElevenRecordsStandInTheirPlaces) {
  const ZkBindingGroup group = GTableBindings();
  // Asserted before the table is indexed, since the places checked go up to 47.
  ASSERT_EQ(group.Count, 48);
  const struct {
    int at;
    const char* signature;
  } places[] = {
      {30, "GTable::GetSel(void)"},
      {31, "GTable::SetSel(number, number)"},
      {32, "GTable::SetSel(number, number, boolean)"},
      {33, "GTable::SetFgColor(number, number, any)"},
      {39, "GTable::GetCaretPos(void)"},
      {40, "GTable::SetCaretPos(number, number)"},
      {41, "GTable::BeginEdit(void)"},
      {42, "GTable::EndEdit(void)"},
      {43, "GTable::IsEdit(void)"},
      {44, "GTable::GetEditText(void)"},
      {45, "GTable::GetNotifyPos(void)"},
      {46, "GTable::GetClickPt(void)"},
      {47, "GTable::GetEntryRect(int, int)"},
  };
  // The full signature is compared because overloads share a name: SetSel with two arguments
  // stands at 31 and with three at 32.
  for (const auto& p : places) EXPECT_STREQ(group.Records[p.at].Signature, p.signature) << p.at;
}

// ---------------------------------------------------------------- keys

TEST_F(TableInputTest, KeysMoveTheCaretAndNotifyOne) {
  // Left and Right run through the table as one sequence and wrap at its ends, so Right from (2,2)
  // arrives at (0,0). Up on the first line does nothing, while Down in a table of one line
  // notifies although the caret stays. The flag 0x20 in the second column's Props makes it
  // inactive, so Right from column 0 lands on column 2.
  const struct {
    int lines, columns;
    const char* members;
    int line, column;
    UINT vk;
    const char* out;
    int toLine, toColumn;
  } cases[] = {
      {3, 3, "", 2, 2, VK_RIGHT, "1(0,0) ", 0, 0},
      {3, 3, "", 0, 0, VK_LEFT, "1(2,2) ", 2, 2},
      {3, 3, "", 1, 1, VK_HOME, "1(0,0) ", 0, 0},
      {3, 3, "", 1, 1, VK_END, "1(2,2) ", 2, 2},
      {3, 3, "", 0, 1, VK_UP, "", 0, 1},
      {1, 3, "", 0, 1, VK_DOWN, "1(0,1) ", 0, 1},
      {2, 3, "e.IsInputTab = TRUE;", 0, 2, VK_TAB, "1(1,0) ", 1, 0},
      {2, 3, "e.Props = << << \"\" >>, << \"\", 20, 0x20 >> >>;", 0, 0, VK_RIGHT, "1(0,2) ", 0, 2},
      {2, 3, "e.Props = << << \"\" >>, << \"\", 20, 0x20 >> >>;", 0, 2, VK_RIGHT, "1(1,0) ", 1, 0},
      {2, 3, "e.Props = << << \"\" >>, << \"\", 20, 0x20 >> >>;", 1, 0, VK_LEFT, "1(0,2) ", 0, 2},
  };
  for (const auto& c : cases) {
    GTable* table = Open(c.lines, c.columns, c.members);
    ASSERT_NE(table, nullptr);
    // The caret is placed through the members, without a key or click, so the output holds the
    // notification of the one key alone.
    table->CaretLine = c.line;
    table->CaretColumn = c.column;
    Key(table, c.vk);
    EXPECT_EQ(Out(), c.out) << c.vk << " from " << c.line << "," << c.column;
    EXPECT_EQ(table->CaretLine, c.toLine) << c.vk;
    EXPECT_EQ(table->CaretColumn, c.toColumn) << c.vk;
  }
}

TEST_F(TableInputTest, WithEveryColumnInactiveKeysOnlyScroll) {
  // Given as State, the flag 0x20 applies to both columns, so there is no cell for the caret to
  // move to.
  GTable* table = Open(3, 2, "e.State = 0x20;");
  ASSERT_NE(table, nullptr);
  Key(table, VK_RIGHT);
  Key(table, VK_DOWN);
  EXPECT_EQ(Out(), "");
  // Line and column are packed into one number, line * 10 + column. The result 0 means the caret
  // is still at (0,0).
  EXPECT_EQ(Eval("v = t->GetCaretPos(); return v[0] * 10 + v[1];"), 0);
}

TEST_F(TableInputTest, ShiftDownSelectsTheRectangleFromTheAnchor) {
  GTable* table = Open(4, 3, "e.IsMultiSelect = TRUE;");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(Run("t->SetCaretPos(1, 1);"), 0) << P->Err;
  Click(table, 1, 1);
  // Shift is injected and pumped first, so that it already counts as held when the arrow keys are
  // sent.
  ZkInjectKey(VK_SHIFT, TRUE);
  ZkPumpMessages();
  Key(table, VK_DOWN);
  Key(table, VK_RIGHT);
  ZkInjectKey(VK_SHIFT, FALSE);
  ZkPumpMessages();
  // Three notifications for the click and the two keys: SetCaretPos, called before them, sends
  // none.
  EXPECT_EQ(Out(), "1(1,1) 1(2,1) 1(2,2) ");
  for (int l = 0; l < 4; ++l)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(Selected(table, l, c), l >= 1 && l <= 2 && c >= 1) << l << "," << c;
  EXPECT_EQ(table->AnchorLine, 1);
  EXPECT_EQ(table->AnchorColumn, 1);
}

TEST_F(TableInputTest, TypingSearchesTheCaretColumn) {
  GTable* table = Open(6, 1);
  ASSERT_NE(table, nullptr);
  // The lines are 0 "apple", 1 "Bob", 2 "bold", 3 "beta" and two Cyrillic texts on 4 and 5. Case
  // is ignored, so 'b' finds "Bob" as well.
  ASSERT_EQ(Run("t->SetColumns(0, 0, << \"apple\", \"Bob\", \"bold\", \"beta\", \"\\xC0\\xE1\", \"\\xA8x\" >>);"), 0)
      << P->Err;
  // Repeating a letter steps through the lines it starts, from the line
  // after the caret; another letter refines the prefix from the caret.
  Char(table->m_hWnd, 'b');
  Char(table->m_hWnd, 'b');
  Char(table->m_hWnd, 'b');
  EXPECT_EQ(Out(), "1(1,0) 1(2,0) 1(3,0) ");
  ZkJumpClock(1001);
  Char(table->m_hWnd, 'b');
  Char(table->m_hWnd, 'o');
  EXPECT_EQ(Out(), "1(1,0) 1(1,0) ");
  // A character that matches nothing is dropped: "bo" + "l" still refines.
  Char(table->m_hWnd, 'z');
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(std::string(table->TypeAheadText.c_str()), "bo");
  Char(table->m_hWnd, 'l');
  EXPECT_EQ(Out(), "1(2,0) ");
  // The Cyrillic small letters find their capitals.
  const struct {
    char typed;
    int line;
  } folded[] = {{'\xE0', 4}, {'\xB8', 5}};
  for (const auto& f : folded) {
    // Without the pause each letter would be added to the prefix typed before it.
    ZkJumpClock(1001);
    Char(table->m_hWnd, f.typed);
    EXPECT_EQ(table->CaretLine, f.line) << static_cast<int>(static_cast<unsigned char>(f.typed));
  }
}

// ---------------------------------------------------------------- selection methods

TEST_F(TableInputTest, GetSelAnswersByTheSelectionKind) {
  // With single selection the answer is one pair, with multiple selection a list of pairs, and
  // with nothing selected it is empty. In a report table a line of -1 takes the selection away,
  // and a column of -1 comes back unchanged with its line.
  const struct {
    const char* members;
    const char* set;
    const char* check;
  } cases[] = {
      {"", "t->SetSel(2, 3);", "return v[0] == 2 && v[1] == 3;"},
      {"e.IsMultiSelect = TRUE;", "t->SetSel(2, 3);", "return v[0][0] == 2 && v[0][1] == 3 && typeof(v[0]) == typeof(v);"},
      {"", "", "return typeof(v) == \"empty\";"},
      {"e.IsReport = TRUE;", "t->SetSel(2, 3); t->SetSel(-1, 5);", "return typeof(v) == \"empty\";"},
      {"e.IsReport = TRUE;", "t->SetSel(1, -1);", "return v[0] == 1 && v[1] == -1;"},
  };
  for (const auto& c : cases) {
    ASSERT_NE(Open(4, 4, c.members), nullptr);
    ASSERT_EQ(Run(c.set), 0) << c.set << P->Err;
    EXPECT_EQ(Eval((std::string("v = t->GetSel(); ") + c.check).c_str()), 1) << c.members << c.set << P->Err;
  }
}

TEST_F(TableInputTest, SelectionMethodsReportTheirErrors) {
  ASSERT_NE(Open(3, 3), nullptr);
  // Lines and columns run from 0 to 2, so 3 is the first number outside.
  EXPECT_EQ(Taken("t->SetSel(3, 0);"), Gui(GUI_OUT_OF_TABLE));
  EXPECT_EQ(Taken("t->SetSel(0, 0, TRUE);"), Gui(GUI_TABLE_MUST_BE_MULTISEL));
  EXPECT_EQ(Taken("t->SetCaretPos(0, 3);"), Gui(GUI_OUT_OF_TABLE));
  ASSERT_NE(Open(3, 3, "e.IsMultiSelect = TRUE;"), nullptr);
  // A line of -1 is allowed here and means the whole column, but the column itself is still
  // checked.
  EXPECT_EQ(Taken("t->SetSel(-1, 3, TRUE);"), Gui(GUI_OUT_OF_TABLE));
}

TEST_F(TableInputTest, SetSelMovesTheCaretOfASingleSelectionTableOnly) {
  GTable* table = Open(4, 4);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(Run("t->SetSel(2, 1);"), 0) << P->Err;
  EXPECT_EQ(Eval("v = t->GetCaretPos(); return v[0] * 10 + v[1];"), 21);
  table = Open(4, 4, "e.IsMultiSelect = TRUE;");
  // The second call adds column 3 on all four lines and keeps the cell (2,1) selected.
  ASSERT_EQ(Run("t->SetSel(2, 1); t->SetSel(-1, 3, TRUE);"), 0) << P->Err;
  EXPECT_EQ(Eval("v = t->GetCaretPos(); return v[0] * 10 + v[1];"), 0);
  for (int l = 0; l < 4; ++l) EXPECT_TRUE(Selected(table, l, 3)) << l;
  EXPECT_TRUE(Selected(table, 2, 1));
  // Selecting from script sends the window no notification.
  EXPECT_EQ(Out(), "");
}

// ---------------------------------------------------------------- mouse

TEST_F(TableInputTest, AClickOnTheSelectedCellAndADoubleClickOpenTheEditor) {
  GTable* table = Open(3, 3);
  ASSERT_NE(table, nullptr);
  // The first click only selects the cell; the second, on the cell now selected, opens the editor.
  Click(table, 1, 2);
  EXPECT_EQ(Out(), "1(1,2) ");
  EXPECT_EQ(Eval("return t->IsEdit();"), 0);
  Click(table, 1, 2);
  EXPECT_EQ(Out(), "1(1,2) 8(1,2) ");
  EXPECT_EQ(Eval("return t->IsEdit();"), 1);
  ::SetFocus(table->m_hWnd);
  // Giving the focus back to the table ends the edit by storing it, hence 9 and not 10.
  EXPECT_EQ(Out(), "9(1,2) ");
  // The cell has to be another one than before, so that this click selects and the editor is left
  // for the double click to open.
  Click(table, 0, 0);
  ::SendMessageA(table->m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, CellPoint(0, 0));
  EXPECT_EQ(Out(), "1(0,0) 2(0,0) 8(0,0) ");
  // The click point counts from the window's outer corner.
  EXPECT_EQ(Eval("v = t->GetClickPt(); return v.x * 1000 + v.y;"), 10 * 1000 + 9);
}

TEST_F(TableInputTest, TheRightButtonNotifiesThreeWithTheCell) {
  GTable* table = Open(2, 2);
  ASSERT_NE(table, nullptr);
  Click(table, 1, 1, WM_RBUTTONDOWN, MK_RBUTTON);
  Click(table, 1, 1, WM_RBUTTONUP, 0);
  ::SendMessageA(table->m_hWnd, WM_RBUTTONUP, 0, MAKELPARAM(150, 100));
  // The press selects the cell (1), the release reports it (3). The second release, at (150,100),
  // lies beyond the 40 by 36 pixels that the cells cover and reports -1 for line and column.
  EXPECT_EQ(Out(), "1(1,1) 3(1,1) 3(-1,-1) ");
}

// ---------------------------------------------------------------- editing

TEST_F(TableInputTest, EscapeCancelsAndReturnStoresAString) {
  GTable* table = Open(2, 2);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(Run("t->SetEntry(0, 0, \"old\");"), 0) << P->Err;
  Key(table, VK_F2);
  EXPECT_EQ(Out(), "1(0,0) 8(0,0) ");
  HWND edit = ::GetFocus();
  // The same edit window serves the second session below, so this handle is used again after
  // Escape has ended the first.
  ASSERT_EQ(edit, table->Edit.m_hWnd);
  Char(edit, 'n');
  EXPECT_EQ(Out(), "12(0,0) 11(0,0) ");
  ::SendMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_EQ(Out(), "10(0,0) ");
  EXPECT_EQ(::GetFocus(), table->m_hWnd);
  EXPECT_EQ(Eval("return t->GetEntry(0, 0) == \"old\";"), 1);

  // Return on the table opens the editor just as F2 does. Typing then replaces the old content:
  // three characters give "new" and not "oldnew".
  Key(table, VK_RETURN);
  Char(edit, 'n');
  Char(edit, 'e');
  Char(edit, 'w');
  EXPECT_EQ(Eval("return t->GetEditText() == \"new\";"), 1);
  P->ClearOutput();
  ::SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(Out(), "9(0,0) ");
  EXPECT_EQ(Eval("v = t->GetEntry(0, 0); return v == \"new\" && typeof(v) == \"String\";"), 1);
  // Once the edit has ended there is no text to ask for, and the answer is empty.
  EXPECT_EQ(Eval("return typeof(t->GetEditText()) == \"empty\";"), 1);
}

TEST_F(TableInputTest, TabInTheEditStoresReopensAndMoves) {
  GTable* table = Open(2, 2, "e.IsInputTab = TRUE;");
  ASSERT_NE(table, nullptr);
  Key(table, VK_F2);
  P->ClearOutput();
  ::SendMessageA(table->Edit.m_hWnd, WM_KEYDOWN, VK_TAB, 1);
  // The old cell is stored before the editor opens on the next one, and the caret's own
  // notification comes last. With F2 it is the other way round: 1 comes before 8.
  EXPECT_EQ(Out(), "9(0,0) 8(0,1) 1(0,1) ");
  EXPECT_EQ(::GetFocus(), table->Edit.m_hWnd);
}

TEST_F(TableInputTest, FocusGoingElsewhereStoresAndNotifiesFive) {
  GTable* table = Open(2, 2);
  ASSERT_NE(table, nullptr);
  Key(table, VK_F2);
  P->ClearOutput();
  ::SetFocus(Wnd->m_hWnd);
  // Losing the focus first stores the open edit and then reports the loss. Focus notifications
  // belong to no cell and carry (-1,-1).
  EXPECT_EQ(Out(), "9(0,0) 5(-1,-1) ");
  ::SetFocus(table->m_hWnd);
  EXPECT_EQ(Out(), "4(-1,-1) ");
}

TEST_F(TableInputTest, ReadOnlyCellsOpenNothingUnlessTheScriptSaysOtherwise) {
  GTable* table = Open(2, 2, "e.State = 0x10;", "Answering");
  ASSERT_NE(table, nullptr);
  Key(table, VK_F2);
  ASSERT_EQ(Run("t->BeginEdit();"), 0) << P->Err;
  // The single 1 comes from F2; BeginEdit on a read-only cell adds nothing.
  EXPECT_EQ(Out(), "1(0,0) ");
  EXPECT_FALSE(::IsWindowVisible(table->Edit.m_hWnd));
  // Line 1's answer is FALSE: editable there.
  Key(table, VK_DOWN);
  Key(table, VK_F2);
  EXPECT_EQ(Out(), "1(1,0) 1(1,0) 8(1,0) ");
  EXPECT_EQ(::GetFocus(), table->Edit.m_hWnd);
}

TEST_F(TableInputTest, AComboColumnOpensTheItemsTheScriptGives) {
  GTable* table = Open(2, 2, "e.State = 0x40;", "Answering");
  ASSERT_NE(table, nullptr);
  Key(table, VK_F2);
  EXPECT_EQ(Out(), "1(0,0) 8(0,0) ");
  ASSERT_TRUE(::IsWindowVisible(table->Combo.m_hWnd));
  EXPECT_EQ(table->Combo.GetCount(), 2);
  EXPECT_EQ(Eval("return t->IsEdit();"), 1);
  // Line 1 has no items: the plain edit.
  ASSERT_EQ(Run("t->EndEdit();"), 0) << P->Err;
  EXPECT_EQ(Out(), "9(0,0) ");
  Key(table, VK_DOWN);
  Key(table, VK_F2);
  EXPECT_EQ(Out(), "1(1,0) 1(1,0) 8(1,0) ");
  EXPECT_EQ(::GetFocus(), table->Edit.m_hWnd);
  EXPECT_FALSE(::IsWindowVisible(table->Combo.m_hWnd));
}

// A plain table's object answers neither question: the editor opens as the
// column says (a combo column without items gets the plain edit, a
// read-only one nothing), with no warning.
TEST_F(TableInputTest, APlainTableOpensItsEditorsWithoutWarnings) {
  const struct {
    const char* state;
    bool edits;
  } cases[] = {{"e.State = 0;", true}, {"e.State = 0x40;", true}, {"e.State = 0x10;", false}};
  for (const auto& c : cases) {
    GTable* table = Open(2, 2, c.state);
    ASSERT_NE(table, nullptr) << c.state;
    // Cleared after the window is open, so that only a warning caused by opening the editor can
    // fail the next check.
    P->Err.clear();
    Key(table, VK_F2);
    EXPECT_EQ(P->Err, "") << c.state;
    EXPECT_EQ(::GetFocus() == table->Edit.m_hWnd, c.edits) << c.state;
    EXPECT_FALSE(::IsWindowVisible(table->Combo.m_hWnd)) << c.state;
    // Also run for the read-only column, where no editor is open, and it must succeed there too.
    ASSERT_EQ(Run("t->EndEdit();"), 0) << P->Err;
  }
}

TEST_F(TableInputTest, AReadOnlyComboColumnListsTheItemsOrOpensNothing) {
  // 0x50 joins the combo flag 0x40 with the read-only flag 0x10. The cell then takes only the
  // listed items, so the combo box has to be a drop-down list without a field to type in.
  GTable* table = Open(3, 1, "e.State = 0x50;", "Answering");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(Run("t->SetEntry(0, 0, \"y\");"), 0) << P->Err;
  Key(table, VK_F2);
  EXPECT_EQ(Out(), "1(0,0) 8(0,0) ");
  ASSERT_TRUE(table->Combo.IsDropDownList());
  EXPECT_EQ(table->Combo.GetCount(), 2);
  // The WM_COMMAND below names the combo box by this id. It is sent by hand because setting the
  // selection from code does not make a combo box send CBN_SELCHANGE.
  EXPECT_EQ(table->Combo.GetDlgCtrlID(), 3);
  // The cell held "y", so that item is already chosen when the list opens.
  EXPECT_EQ(Eval("return t->GetEditText() == \"y\";"), 1);
  // Choosing an item ends the edit and stores it.
  table->Combo.SetCurSel(0);
  ::SendMessageA(table->m_hWnd, WM_COMMAND, MAKEWPARAM(3, CBN_SELCHANGE),
                 static_cast<LPARAM>(table->Combo.m_hWnd));
  EXPECT_EQ(Out(), "9(0,0) ");
  EXPECT_EQ(Eval("return t->GetEntry(0, 0) == \"x\";"), 1);
  // Line 2 has neither items nor an answer: read-only, nothing opens.
  table->MoveCaret(2, 0);
  Key(table, VK_F2);
  EXPECT_EQ(Out(), "1(2,0) ");
  EXPECT_EQ(Eval("return t->IsEdit();"), 0);
}

TEST_F(TableInputTest, AClickOnATitleNotifiesSixWithItsColumn) {
  GTable* table = Open(1, 2, "e.HasHeader = TRUE;");
  ASSERT_NE(table, nullptr);
  // A point in the second column: x = 20 + 10 = 30. The notification carries -1 as its line
  // because a title stands on none.
  const LPARAM title = MAKELPARAM(kColumnWidth + kColumnWidth / 2, 5);
  ::SendMessageA(table->Header.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, title);
  ::SendMessageA(table->Header.m_hWnd, WM_LBUTTONUP, 0, title);
  EXPECT_EQ(Out(), "6(-1,1) ");
}

TEST_F(TableInputTest, AScriptClosingTheWindowAsTheEditEndsLeavesTheTableGone) {
  GTable* table = Open(2, 2);
  ASSERT_NE(table, nullptr);
  Key(table, VK_F2);
  // The window closes in the middle of EndEdit, when the notification 9 reaches the host. EndEdit
  // itself must still return without an error.
  ASSERT_EQ(Run("closeOn = 9; t->EndEdit();"), 0) << P->Err;
  ZkPumpMessages();
  // The script object t has outlived its control and has to answer with an error.
  EXPECT_EQ(Taken("t->IsEdit();"), Gui(GUI_UNDEFINED_ITEM));
}

TEST_F(TableInputTest, AnEditorScrolledOutOfViewStandsOutOfSight) {
  GTable* table = Open(20, 2);
  ASSERT_NE(table, nullptr);
  Key(table, VK_F2);
  table->SetTopLine(5);
  table->PlaceEditors();
  RECT r;
  ::GetWindowRect(table->Edit.m_hWnd, &r);
  POINT corner = {r.left, r.top};
  ::ScreenToClient(table->m_hWnd, &corner);
  // The editor is moved to a fixed point outside the client area instead of being closed, so the
  // edit goes on, as IsEdit confirms.
  EXPECT_EQ(corner.x, -10);
  EXPECT_EQ(corner.y, -10);
  EXPECT_EQ(Eval("return t->IsEdit();"), 1);
}

// ---------------------------------------------------------------- the message hook

TEST_F(TableInputTest, TheHookLeavesReturnAndTabToTheTableAsItsFlagsSay) {
  // By default the table keeps Return and leaves Tab; the second row turns both round.
  const struct {
    const char* members;
    bool keepsReturn, keepsTab;
  } cases[] = {
      {"", true, false},
      {"e.IsInputReturn = FALSE; e.IsInputTab = TRUE;", false, true},
  };
  for (const auto& c : cases) {
    GTable* table = Open(2, 2, c.members);
    ASSERT_NE(table, nullptr);
    // The hook's questions are asked directly with a window handle; no message has to pass through
    // it.
    EXPECT_EQ(KeepsKey(table->m_hWnd, VK_RETURN, nullptr), c.keepsReturn) << c.members;
    EXPECT_FALSE(KeepsKey(table->m_hWnd, VK_LEFT, nullptr)) << c.members;
    EXPECT_EQ(KeepsTab(table->m_hWnd), c.keepsTab) << c.members;
    // The in-place edit keeps Return whatever the table's flags.
    EXPECT_TRUE(KeepsKey(table->Edit.m_hWnd, VK_RETURN, nullptr)) << c.members;
    // The table gives Left away and its edit keeps it.
    EXPECT_TRUE(KeepsKey(table->Edit.m_hWnd, VK_LEFT, nullptr)) << c.members;
  }
}

// ---------------------------------------------------------------- tool tips

class TableTipTest : public TableInputTest {
 protected:
  // Rests the cursor at a client point of the table until the tip's
  // initial delay has passed.
  void Rest(GTable* table, int x, int y) {
    POINT at = {x, y};
    ::ClientToScreen(table->m_hWnd, &at);
    // Arrives in two steps, one pixel apart, so that the last one is a real movement even if the
    // cursor already stood there.
    ZkInjectMouseMove(at.x - 1, at.y);
    ZkPumpMessages();
    ZkInjectMouseMove(at.x, at.y);
    ZkPumpMessages();
    // The delay is read from the tip itself, and one millisecond more takes the clock past it.
    ZkAdvanceClock(static_cast<DWORD>(table->ToolTip.GetDelayTime(TTDT_INITIAL)) + 1);
    ZkPumpMessages();
  }
  static bool Shown(GTable* table) { return ::IsWindowVisible(table->ToolTip.m_hWnd) != 0; }
  // The text is asked for with the table as the tool, as the tip is registered for it.
  static std::string TipText(GTable* table) {
    std::string text;
    table->ToolTip.GetText(text, table);
    return text;
  }
  // The tip's left edge in client coordinates of the table, comparable with cell positions and
  // with the x given to Rest.
  static int TipLeft(GTable* table) {
    RECT r;
    ::GetWindowRect(table->ToolTip.m_hWnd, &r);
    POINT corner = {r.left, r.top};
    ::ScreenToClient(table->m_hWnd, &corner);
    return corner.x;
  }
};

TEST_F(TableTipTest, CellsShowTheirTipOrTheTextThatDoesNotFit) {
  GTable* table = Open(3, 2, "e.Props = << << \"\", 60 >>, << \"\", 60 >> >>;");
  ASSERT_NE(table, nullptr);
  // Both columns are 60 wide. "ab" fits and needs no tip, while the long text becomes its own tip
  // without one being set. A set tip opens at the cursor's x, and of a text with two lines only
  // the first is answered. A left of -1 leaves the position unchecked.
  const struct {
    const char* set;
    int x;
    bool shown;
    const char* text;
    int left;
  } cases[] = {
      {"t->SetEntry(0, 0, \"ab\");", 30, false, "", 0},
      {"t->SetEntry(0, 0, \"ab\"); t->SetToolTip(0, 0, \"help\");", 37, true, "help", 37},
      {"t->SetEntry(0, 0, \"ab\"); t->SetToolTip(0, 0, \"one\\r\\ntwo\");", 25, true, "one", 25},
      {"t->SetEntry(0, 0, \"a rather long text\");", 30, true, "a rather long text", -1},
  };
  for (const auto& c : cases) {
    // Line and column -1 stand for all cells, and an empty variable removes their tips, so no tip
    // of an earlier row is left.
    ASSERT_EQ(Run((std::string("{ new none; t->SetToolTip(-1, -1, none); } ") + c.set).c_str()), 0) << P->Err;
    // The y of 9 is the middle of the first line, which is 18 high.
    Rest(table, c.x, 9);
    EXPECT_EQ(Shown(table), c.shown) << c.set;
    if (!c.shown) continue;
    EXPECT_EQ(TipText(table), c.text) << c.set;
    if (c.left >= 0) {
      EXPECT_EQ(TipLeft(table), c.left) << c.set;
    }
    // The auto-pop delay hides it.
    ZkAdvanceClock(static_cast<DWORD>(table->ToolTip.GetDelayTime(TTDT_AUTOPOP)) + 1);
    EXPECT_FALSE(Shown(table)) << c.set;
  }
}

TEST_F(TableTipTest, ATitleWithAnImageIsMeasuredPastTheImage) {
  GTable* table = Open(1, 1, "e.HasHeader = TRUE; e.Props = << << \"Title long\" >> >>;");
  ASSERT_NE(table, nullptr);
  // A width the title fits by itself, but not 29 pixels further on.
  int fit = 1;
  while (fit < 400 && !table->TextFits(fit, "Title long")) ++fit;
  char set[64];
  // Ten pixels over the exact fit leaves the title room by itself, but not once 29 are taken away.
  // The two asserts below make sure of both before any tip is tried.
  snprintf(set, sizeof set, "t->SetColumnWidth(0, %d);", fit + 10);
  ASSERT_EQ(Run(set), 0) << P->Err;
  const RECT cell = table->GetCellRect(0, 0, 1, 1);
  ASSERT_TRUE(table->TextFits(cell.right - cell.left, "Title long"));
  ASSERT_FALSE(table->TextFits(cell.right - cell.left - 29, "Title long"));
  // Without an image the title fits, so resting on it shows nothing.
  Rest(table, 20, 5);
  EXPECT_FALSE(Shown(table));
  // Builds a small icon class in script with the members and methods an icon list entry needs
  // here, backed by the system's application icon. It becomes image 0 of the table and then the
  // image of the title of column 0.
  const std::string images =
      "class TIcon { Name; Locale; LibName; H; }; new TIcon::TIcon(void) = <| |>;"
      " new TIcon::GetIcon(void) = <| return self; |>; new TIcon::GetID(void) = <| return .H; |>;"
      " v = instance TIcon(); v.Name = \"Stripe\"; v.H = " +
      std::to_string(static_cast<int32_t>(::LoadIconA(0, IDI_APPLICATION))) +
      "; Frm().IconList ,= v; t->SetImageList(<< \"Stripe\" >>); t->SetColumnTitleImage(0, 0);";
  ASSERT_EQ(Run(images.c_str()), 0) << P->Err;
  // One pixel further than the first time, so the cursor rests on a new point.
  Rest(table, 21, 5);
  ASSERT_TRUE(Shown(table));
  EXPECT_EQ(TipText(table), "Title long");
  // The tip lies over the title's text, which begins 29 pixels into the cell, after the image.
  EXPECT_EQ(TipLeft(table), cell.left + 29);
}

TEST_F(TableTipTest, AClickOnTheTipSelectsTheCellAndEditorsHaveNoTips) {
  GTable* table = Open(3, 2);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(Run("t->SetToolTip(-1, -1, \"tip\");"), 0) << P->Err;
  Rest(table, 10, kLineHeight + 9);
  ASSERT_TRUE(Shown(table));
  // The button is injected as real input, not sent to the table, so it goes wherever input goes
  // while the tip is up. The cell beneath, (1,0), must be selected all the same.
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  ZkPumpMessages();
  EXPECT_FALSE(Shown(table));
  EXPECT_TRUE(Selected(table, 1, 0));
  EXPECT_EQ(Out(), "1(1,0) ");
  Key(table, VK_F2);
  ASSERT_EQ(::GetFocus(), table->Edit.m_hWnd);
  // Every cell has a tip, so only the open editor can be what keeps this one from showing.
  table->ShowTip(2, 0);
  EXPECT_FALSE(Shown(table));
}

TEST_F(TableTipTest, TheWindowHidesTheTipBeforeItTranslatesAnAcceleratorKey) {
  GTable* table = Open(2, 1);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(Run("t->SetToolTip(0, 0, \"tip\");"), 0) << P->Err;
  Rest(table, 10, 9);
  ASSERT_TRUE(Shown(table));
  // While it is up the tip holds the mouse capture, and hiding it has to release that too.
  ASSERT_EQ(::GetCapture(), table->ToolTip.m_hWnd);
  ACCEL keys[] = {{FVIRTKEY, VK_F5, 901}};
  HACCEL accel = ::CreateAcceleratorTableA(keys, 1);
  ASSERT_NE(accel, 0u);
  // The key is F6 while the only accelerator is F5: the tip must go even when the key matches no
  // command.
  MSG message = {table->m_hWnd, WM_KEYDOWN, VK_F6, 1, 0, {0, 0}};
  Wnd->TranslateWndAccel(accel, &message);
  EXPECT_FALSE(Shown(table));
  EXPECT_EQ(::GetCapture(), static_cast<HWND>(0));
  ::DestroyAcceleratorTable(accel);
}

}  // namespace
