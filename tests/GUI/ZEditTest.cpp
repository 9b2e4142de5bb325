// The programmer's edit: its word breaks, block indentation, Enter, the
// keys of its own, what the script is told, its colours and font, how it
// takes over an edit item and when it is deleted, and its script class.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <set>
#include <string>

#include <windows.h>

#include "EDIT.h"
#include "GUICORE.h"
#include "GuiBindings.h"
#include "ScriptHostFixture.h"
#include "WND.h"
#include "ZEDIT.h"
#include "platform/afxwin.h"
#include "platform/ctledit.h"
#include "platform/testhooks.h"

namespace {

class ZEditTest : public ScriptHostFixture {
 protected:
  void SetUp() override {
    ZEdit::ResetWordBreakOffset();
    // The hosts load the base module (RECT) before any script.
    SetUpHost("zkzedit", "Zelk->Load(\"basemod\"); Zelk->Load(\"Frm\");",
              "new Host::OnCmd(int, int) = <| param id, code; trace \"cmd \", id, \" \", code, \";\"; return 0; |>;\n"
              "event 273, Host::OnCmd;\n"
              "class Notes : ZEdit { gone; };\n"
              "new Notes::Notes(int, refer object GWnd) = <| param id, w; self->ZEdit(id, w); .gone = 0; |>;\n"
              "new Notes::OnChar(int, int) = <| trace \"char;\"; |>;\n"
              "new Notes::OnEscape(int, int) = <| trace \"escape;\"; |>;\n"
              "new Notes::OnCaret(void) = <| trace \"caret;\"; |>;\n"
              "new Notes::OnCaret(int, int) = <| trace \"caret2;\";\n"
              "  if (.gone >= 1) { z = 0; } if (.gone == 2) { h->Close(); } |>;\n"
              "new Notes::OnPaint(int, int) = <| trace \"paint;\"; |>;\n"
              "event 0x10033, Notes::OnChar; event 0x10034, Notes::OnEscape;\n"
              "event 0x10035, Notes::OnCaret; event 0x10036, Notes::OnPaint;\n"
              "global h = instance Host(); global d; global z; global g; global r;");
  }
  void TearDown() override { TearDownHost("z = 0; g = 0;"); }
  // A new window "ZEditsN" with a multi-line edit of id 5 holding the text
  // (a script literal), and a label of id 6.
  void Open(const char* text, const char* members = "") {
    char source[2048];
    snprintf(source, sizeof source,
             "d = instance FrmWnd(); d.Name = \"ZEdits%d\"; d.Type = \"popup\"; d.IsVisible = TRUE;"
             " d.left = 0; d.top = 0; d.right = 300; d.bottom = 200;"
             " { new e = instance FrmMultiEdit(); e.ID = 5; e.IsVisible = TRUE; e.Text = %s;"
             " e->SetRect(10, 10, 280, 150); %s d ,= e; }"
             " { new t = instance FrmText(); t.ID = 6; t.Text = \"label\"; t->SetRect(10, 160, 100, 180); d ,= t; }"
             " Frm().WndList ,= d;",
             ++Opened, text, members);
    ASSERT_EQ(Run(source), 0) << P->Err;
    P->ClearOutput();
    char name[32];
    snprintf(name, sizeof name, "ZEdits%d", Opened);
    Wnd = OpenAs(name);
    ASSERT_TRUE(IsWindow(Wnd->m_hWnd)) << P->Err;
  }
  // Opens the window and builds the editor of the script class `cls` on
  // the edit (the object is `z`).
  void OpenEditor(const char* text, const char* cls = "ZEdit") {
    Open(text);
    char source[128];
    snprintf(source, sizeof source, "z = instance %s(5, h);", cls);
    ASSERT_EQ(Run(source), 0) << P->Err;
    ASSERT_NE(Editor(), nullptr);
    ZkPumpMessages();
    P->ClearOutput();
  }
  HWND Item() { return GetDlgItem(Wnd->m_hWnd, 5); }
  ZEdit* Editor() { return dynamic_cast<ZEdit*>(CWnd::FromHandlePermanent(Item())); }
  std::string Text() { return Editor() ? Editor()->WindowText() : std::string("<none>"); }
  void Select(int start, int end) { SendMessageA(Item(), EM_SETSEL, start, end); }
  std::pair<int, int> Selection() {
    DWORD start = 0, end = 0;
    SendMessageA(Item(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end)};
  }
  // A key pressed and released through the input queue, Shift held when
  // asked, with the edit focused.
  void Press(UINT vk, bool shift = false) {
    SetFocus(Item());
    if (shift) ZkInjectKey(VK_SHIFT, TRUE);
    ZkInjectKey(vk, TRUE);
    ZkInjectKey(vk, FALSE);
    if (shift) ZkInjectKey(VK_SHIFT, FALSE);
    ZkPumpMessages();
  }
  void Char(UINT c) { SendMessageA(Item(), WM_CHAR, c, 1); }
  // The script's output without the change notifications of typing.
  std::string Told() {
    std::string out = P->Out;
    for (const char* typing : {"cmd 5 768;", "cmd 5 1024;"})
      for (size_t at; (at = out.find(typing)) != std::string::npos;) out.erase(at, strlen(typing));
    return out;
  }

  int Opened = 0;
};

// ---------------------------------------------------------------- word breaks

TEST(ZEditWordBreak, RunsOfWordAndOtherCharacters) {
  ZEdit::ResetWordBreakOffset();
  char text[] = "x = a_1+\xe9t";
  const int n = static_cast<int>(strlen(text));
  const struct {
    int code;
    int current;
    int answer;
  } cases[] = {
      // Left from the character before the position to the run's start.
      {WB_LEFT, 7, 4},   // "a_1" ends at 7
      {WB_LEFT, 5, 4},
      {WB_LEFT, 4, 1},   // the blanks and "=" before "a_1"
      {WB_LEFT, 1, 0},
      {WB_LEFT, 0, 0},   // nothing before the start
      // Right from the character before the position to the next run.
      {WB_RIGHT, 5, 7},
      {WB_RIGHT, 8, 8},  // "+" is a run of its own
      {WB_RIGHT, 9, n},  // a high character is a word character, to the end
      {WB_RIGHT, 0, 1},
      {WB_ISDELIMITER, 4, FALSE},
      {WB_ISDELIMITER, 5, FALSE},
      {WB_ISDELIMITER, 7, TRUE},
      {WB_ISDELIMITER, 3, TRUE},
      {WB_ISDELIMITER, n, TRUE},
  };
  for (const auto& c : cases) {
    ZEdit::ResetWordBreakOffset();
    EXPECT_EQ(ZEdit::WordBreak(text, c.current, n, c.code), c.answer) << c.code << " at " << c.current;
  }
  char empty[] = "";
  EXPECT_EQ(ZEdit::WordBreak(empty, 0, 0, WB_RIGHT), 0);
  EXPECT_EQ(ZEdit::WordBreak(empty, 0, 0, WB_LEFT), 0);
}

TEST(ZEditWordBreak, AnIsDelimiterRequestMakesTheNextLeftMoveStartAtThePosition) {
  ZEdit::ResetWordBreakOffset();
  char text[] = "ab  cd";
  // Offset 1: the run before position 4 is the blanks.
  EXPECT_EQ(ZEdit::WordBreak(text, 4, 6, WB_LEFT), 2);
  EXPECT_EQ(ZEdit::WordBreak(text, 4, 6, WB_ISDELIMITER), FALSE);
  // Offset 0: the run at position 4 is "cd".
  EXPECT_EQ(ZEdit::WordBreak(text, 4, 6, WB_LEFT), 4);
  // The move set it back to 1.
  EXPECT_EQ(ZEdit::WordBreak(text, 4, 6, WB_LEFT), 2);
  ZEdit::ResetWordBreakOffset();
}

TEST_F(ZEditTest, ADoubleClickSelectsAnIdentifierAsOneWord) {
  OpenEditor("\"x = a_1+2\"");
  // The edit has the editor's procedure.
  auto procedure = reinterpret_cast<EDITWORDBREAKPROCA>(SendMessageA(Item(), EM_GETWORDBREAKPROC, 0, 0));
  ASSERT_NE(procedure, nullptr);
  char probe[] = "a_1 b";
  EXPECT_EQ(procedure(probe, 1, 5, WB_RIGHT), 3);
  for (int at : {4, 5, 6}) {
    const LRESULT point = SendMessageA(Item(), EM_POSFROMCHAR, at, 0);
    SendMessageA(Item(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(LOWORD(point) + 1, HIWORD(point) + 1));
    EXPECT_EQ(Selection(), std::make_pair(4, 7)) << at;
  }
}

// ---------------------------------------------------------------- Tab

TEST_F(ZEditTest, TabIndentsAndShiftTabOutdentsWholeLines) {
  const struct {
    const char* text;  // script literal
    int start, end;
    bool shift;
    const char* after;
    std::pair<int, int> selection;
  } cases[] = {
      // Three whole lines, the next line's start ending the selection.
      {"\"one\\ntwo\\nthree\\nfour\"", 0, 17, false, "\tone\r\n\ttwo\r\n\tthree\r\nfour", {0, 20}},
      {"\"one\\ntwo\\nthree\\nfour\"", 0, 15, false, "\tone\r\n\ttwo\r\n\tthree\r\nfour", {0, 20}},
      // Part of the first and the last line count as whole lines.
      {"\"one\\ntwo\\nthree\\nfour\"", 1, 12, false, "\tone\r\n\ttwo\r\n\tthree\r\nfour", {0, 20}},
      // Outdent takes one tab or space, and leaves a line without blanks.
      {"\"\\t\\ta\\n  b\\nc\\nd\"", 0, 11, true, "\ta\r\n b\r\nc\r\nd", {0, 11}},
      // A block ending at the last line is selected to the end of the text.
      {"\"a\\nb\"", 0, 4, false, "\ta\r\n\tb", {0, 6}},
      {"\"a\\nb\"", 3, 4, false, "a\r\n\tb", {3, 5}},
      // Inside one line: the selection becomes a tab.
      {"\"abc def\"", 1, 3, false, "a\t def", {2, 2}},
      {"\"abc def\"", 1, 3, true, "a\t def", {2, 2}},
      // No selection: a tab is typed.
      {"\"ab\"", 1, 1, false, "a\tb", {2, 2}},
      // A whole single line with its line break.
      {"\"ab\\ncd\"", 0, 4, false, "\tab\r\ncd", {0, 5}},
  };
  for (const auto& c : cases) {
    OpenEditor(c.text);
    SetFocus(Item());
    Select(c.start, c.end);
    P->ClearOutput();
    Press(VK_TAB, c.shift);
    EXPECT_EQ(Text(), c.after) << c.text << " " << c.start << "-" << c.end;
    EXPECT_EQ(Selection(), c.selection) << c.text << " " << c.start << "-" << c.end;
    // One change notification, after the whole block.
    EXPECT_EQ(P->Out, "cmd 5 768;") << c.text;
    Run("z = 0;");
    Wnd->DeleteFromScript();
    Wnd = nullptr;
  }
}

TEST_F(ZEditTest, ABlockIndentedTwiceAndOutdentedTwiceIsAsBefore) {
  for (const char* text : {"\"one\\ntwo\\nthree\\nfour\"", "\"one\\ntwo\\nthree\""}) {
    OpenEditor(text);
    const std::string before = Text();
    Select(0, static_cast<int>(before.size()));
    Press(VK_TAB);
    Press(VK_TAB);
    EXPECT_EQ(Text().compare(0, 7, "\t\tone\r\n"), 0) << Text();
    Press(VK_TAB, true);
    Press(VK_TAB, true);
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(Selection(), std::make_pair(0, static_cast<int>(before.size())));
    Run("z = 0;");
    Wnd->DeleteFromScript();
    Wnd = nullptr;
  }
}

// ---------------------------------------------------------------- Enter and keys

TEST_F(ZEditTest, EnterTrimsTheFinishedLineAndCopiesItsIndentation) {
  const struct {
    const char* text;
    int caret;
    const char* after;
    int caretAfter;
  } cases[] = {
      {"    x   ", 8, "    x\r\n    ", 11},
      {"\tif\t ", 5, "\tif\r\n\t", 6},
      {"x", 1, "x\r\n", 3},
      // The blanks and characters 26 at the start of the new line go.
      {"  a   \x1a z", 3, "  a\r\n  z", 7},
      // Trailing blanks before the caret go, those after it stay for the
      // new line's start, where the indentation replaces them.
      {"  a  b", 4, "  a\r\n  b", 7},
      // The indentation of the line before is a mix of tabs and spaces.
      {"a\r\n \t b", 7, "a\r\n \t b\r\n \t ", 12},
  };
  for (const auto& c : cases) {
    OpenEditor("\"\"");
    SetWindowTextA(Item(), c.text);
    Select(c.caret, c.caret);
    Press(VK_RETURN);
    EXPECT_EQ(Text(), c.after) << c.text;
    EXPECT_EQ(Selection(), std::make_pair(c.caretAfter, c.caretAfter)) << c.text;
    Run("z = 0;");
    Wnd->DeleteFromScript();
    Wnd = nullptr;
  }
}

TEST_F(ZEditTest, CtrlYDeletesTheCaretsLineAndAltBackspaceUndoes) {
  OpenEditor("\"one\\ntwo\\nthree\"");
  Select(5, 5);
  P->ClearOutput();
  Char(25);
  EXPECT_EQ(Text(), "one\r\nthree");
  EXPECT_EQ(P->Out, "cmd 5 768;");
  EXPECT_EQ(SendMessageA(Item(), WM_SYSKEYDOWN, VK_BACK, 1 << 29), 1);
  EXPECT_EQ(Text(), "one\r\ntwo\r\nthree");
  // Other keys with Alt are answered without the default processing.
  EXPECT_EQ(SendMessageA(Item(), WM_SYSKEYDOWN, 'A', 1 << 29), 1);
  EXPECT_EQ(Text(), "one\r\ntwo\r\nthree");
  // The last line goes without the line break before it.
  Select(12, 12);
  Char(25);
  EXPECT_EQ(Text(), "one\r\ntwo\r\n");
}

TEST_F(ZEditTest, TheEditWantsEveryKey) {
  OpenEditor("\"\"");
  EXPECT_EQ(SendMessageA(Item(), WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
}

// ---------------------------------------------------------------- the script is told

TEST_F(ZEditTest, TheScriptIsToldOfTypingEscapeReleasesAndPainting) {
  OpenEditor("\"ab\"", "Notes");
  const struct {
    UINT message;
    WPARAM wParam;
    const char* out;
  } cases[] = {
      {WM_CHAR, 'x', "char;"},
      {WM_CHAR, 27, "escape;"},
      {WM_CHAR, '\r', "caret;char;"},
      {WM_KEYUP, 'X', "caret2;"},
      {WM_LBUTTONUP, 0, "caret2;"},
      {WM_RBUTTONUP, 0, ""},
  };
  for (const auto& c : cases) {
    P->ClearOutput();
    SendMessageA(Item(), c.message, c.wParam, 1);
    EXPECT_EQ(Told(), c.out) << c.message;
  }
  P->ClearOutput();
  InvalidateRect(Item(), nullptr, TRUE);
  ZkPumpMessages();
  EXPECT_EQ(Told(), "paint;");
  // Switched off, nothing is told.
  ASSERT_EQ(Run("z->SetCaretNotify(FALSE);"), 0) << P->Err;
  P->ClearOutput();
  Char('y');
  SendMessageA(Item(), WM_KEYUP, 'Y', 1);
  EXPECT_EQ(P->Out.find("char;"), std::string::npos) << P->Out;
  EXPECT_EQ(P->Out.find("caret"), std::string::npos) << P->Out;
}

TEST_F(ZEditTest, MouseAndKeyReleasesArePostedToTheParent) {
  OpenEditor("\"ab\"");
  ZkPumpMessages();
  const UINT posted[] = {WM_KEYUP, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK};
  for (UINT message : posted) {
    SendMessageA(Item(), message, 7, MAKELPARAM(3, 4));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, Wnd->m_hWnd, message, message, PM_REMOVE)) << message;
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(msg.lParam, MAKELPARAM(3, 4));
  }
  SendMessageA(Item(), WM_LBUTTONDOWN, 0, MAKELPARAM(3, 4));
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, Wnd->m_hWnd, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
}

TEST_F(ZEditTest, DeletingTheObjectDuringACaretNotificationWaitsForTheWindow) {
  OpenEditor("\"ab\"", "Notes");
  Select(0, 0);
  ASSERT_EQ(Run("z.gone = 1;"), 0) << P->Err;
  SendMessageA(Item(), WM_KEYUP, 'X', 1);
  ASSERT_EQ(Run("trace typeof(z);"), 0) << P->Err;
  // The object lives on with its window, told nothing any more.
  ZEdit* editor = Editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->DeletePending());
  EXPECT_EQ(editor->GetZelkObject(), nullptr);
  P->ClearOutput();
  Char('q');
  EXPECT_EQ(P->Out.find("char;"), std::string::npos) << P->Out;
  EXPECT_EQ(Text(), "qab");
  // It goes with its window (the sanitizer build finds a leak otherwise).
  Wnd->Close();
  ZkPumpMessages();
  EXPECT_EQ(Error(), 0) << P->Err;
}

TEST_F(ZEditTest, DeletingTheObjectOutsideItsProcessingRestoresTheEdit) {
  Open("\"ab\"");
  const HFONT shown = static_cast<HFONT>(SendMessageA(Item(), WM_GETFONT, 0, 0));
  ASSERT_EQ(Run("z = instance ZEdit(5, h); z->SetFont(\"Mono\", 20, 1);"), 0) << P->Err;
  EXPECT_NE(static_cast<HFONT>(SendMessageA(Item(), WM_GETFONT, 0, 0)), shown);
  ASSERT_EQ(Run("z = 0;"), 0) << P->Err;
  EXPECT_EQ(CWnd::FromHandlePermanent(Item()), nullptr);
  // The edit goes on as a plain edit.
  SendMessageA(Item(), EM_SETSEL, 0, 0);
  SendMessageA(Item(), WM_CHAR, '\t', 1);
  char text[16] = {0};
  GetWindowTextA(Item(), text, sizeof text);
  EXPECT_STREQ(text, "\tab");
  EXPECT_EQ(static_cast<HFONT>(SendMessageA(Item(), WM_GETFONT, 0, 0)), shown);
  EXPECT_EQ(Wnd->ListedCustomControl(5), nullptr);
}

TEST_F(ZEditTest, AWindowClosedInsideTheNotificationThatDeletedTheObjectIsSafe) {
  OpenEditor("\"ab\"", "Notes");
  ASSERT_EQ(Run("z.gone = 2;"), 0) << P->Err;
  HWND item = Item();
  // The object is let go of and its window destroyed while the edit is
  // inside its own key-up processing: it is deleted when that ends (the
  // sanitizer build finds a use after free or a leak otherwise).
  SendMessageA(item, WM_KEYUP, 'X', 1);
  EXPECT_FALSE(IsWindow(item));
  EXPECT_FALSE(IsWindow(Wnd->m_hWnd));
  EXPECT_EQ(Error(), 0) << P->Err;
  ZkPumpMessages();
}

TEST_F(ZEditTest, AnEditorWhoseObjectLetGoGoesWithItsWindow) {
  OpenEditor("\"ab\"");
  // A GEdit object joined to the editor takes the join from the editor's
  // own object, whose destructor then finds nothing to delete.
  ASSERT_EQ(Run("g = instance GEdit(5, h); z = 0;"), 0) << P->Err;
  ASSERT_NE(Editor(), nullptr);
  P->ClearOutput();
  ASSERT_EQ(Run("trace g->GetText();"), 0) << P->Err;
  EXPECT_EQ(P->Out, "ab");
  // The window goes, and the editor with it (the sanitizer build finds a
  // leak otherwise); the GEdit object finds its edit gone.
  Wnd->Close();
  ZkPumpMessages();
  EXPECT_EQ(Run("r = g->GetText();"), GuiBase + 11) << P->Err;
  P->ClearErrorStatus();
}

TEST_F(ZEditTest, AReadOnlyEditTakesNoEditingKeys) {
  OpenEditor("\"one\ntwo\"");
  ASSERT_EQ(Run("z->SetReadOnlyState(TRUE);"), 0) << P->Err;
  const struct {
    int start, end;
    UINT character;
  } cases[] = {{0, 8, '\t'}, {1, 1, '\t'}, {2, 2, '\r'}, {5, 5, 25}, {1, 2, 'x'}};
  for (const auto& c : cases) {
    Select(c.start, c.end);
    Char(c.character);
    EXPECT_EQ(Text(), "one\r\ntwo") << c.character;
  }
}

// ---------------------------------------------------------------- taking the edit over

TEST_F(ZEditTest, ASecondEditorTakesTheEditFromTheFirst) {
  OpenEditor("\"ab\"");
  const HFONT original = static_cast<HFONT>(SendMessageA(Wnd->m_hWnd, WM_GETFONT, 0, 0));
  ASSERT_EQ(Run("z->SetFont(\"Mono\", 14, 1); g = instance ZEdit(5, h);"), 0) << P->Err;
  ZEdit* second = Editor();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Wnd->ListedCustomControl(5), second);
  // The font of the first is taken over as a font of the second's own.
  LOGFONTA logical{};
  ASSERT_EQ(GetObjectA(static_cast<HFONT>(SendMessageA(Item(), WM_GETFONT, 0, 0)), sizeof logical, &logical),
            static_cast<int>(sizeof logical));
  EXPECT_EQ(logical.lfWeight, FW_BOLD);
  EXPECT_STREQ(logical.lfFaceName, "Mono");
  // The first object finds its editor gone.
  P->ClearOutput();
  ASSERT_EQ(Run("trace z->IsValid();"), 0) << P->Err;
  EXPECT_EQ(P->Out, "FALSE");
  EXPECT_EQ(Run("r = z->GetSubText(0, 1);"), GuiBase + 11) << P->Err;
  P->ClearErrorStatus();
  ASSERT_EQ(Run("z = 0;"), 0) << P->Err;
  EXPECT_EQ(Editor(), second);
  // The second puts back the font the edit had before the first.
  ASSERT_EQ(Run("g = 0;"), 0) << P->Err;
  EXPECT_EQ(CWnd::FromHandlePermanent(Item()), nullptr);
  EXPECT_EQ(static_cast<HFONT>(SendMessageA(Item(), WM_GETFONT, 0, 0)), original);
}



TEST_F(ZEditTest, TheEditItemIsTakenOverFromItsControlObject) {
  Open("\"ab\"", "e.IsWString = TRUE;");
  ASSERT_EQ(Run("g = instance GEdit(5, h);"), 0) << P->Err;
  ASSERT_NE(dynamic_cast<GEdit*>(CWnd::FromHandlePermanent(Item())), nullptr);
  ASSERT_EQ(Run("z = instance ZEdit(5, h);"), 0) << P->Err;
  ZEdit* editor = Editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetWideMode(), 1);
  EXPECT_EQ(Wnd->ListedCustomControl(5), editor);
  EXPECT_EQ(SendMessageA(Item(), EM_GETLIMITTEXT, 0, 0), editor->DefaultLimit());
  EXPECT_GT(editor->LineHeight(), 1);
  // The GEdit object went: its script object finds its edit gone.
  EXPECT_EQ(Run("r = g->GetText();"), GuiBase + 11) << P->Err;
  P->ClearErrorStatus();
  // The ZEdit object serves the GEdit methods, texts as WString.
  P->ClearOutput();
  ASSERT_EQ(Run("trace typeof(z->GetText()), \" \", typeof(z->GetSubText(0, 1)), \" \", z->IsValid();"), 0) << P->Err;
  EXPECT_EQ(P->Out, "WString WString TRUE");
}

// The description's settings go with the edit to the editor, so that the
// description written back from the editor says what it said: the
// overwrite mode, the Tab rule and a bar the layer hides while the text
// needs none.
TEST_F(ZEditTest, TheEditorWritesBackTheSettingsOfTheEditItTookOver) {
  Open("\"abcd\"", "e.IsOverride = TRUE; e.IsInputTab = TRUE; e.HasVScroll = TRUE;");
  ASSERT_EQ(Run("z = instance ZEdit(5, h);"), 0) << P->Err;
  ZEdit* editor = Editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->IsOverride(), 1);
  EXPECT_EQ(editor->IsInputTab(), 1);
  ASSERT_EQ(Run("r = instance FrmMultiEdit();"), 0) << P->Err;
  editor->GetRsc(Global("r"));
  P->ClearOutput();
  ASSERT_EQ(Run("trace r.IsOverride, \" \", r.IsInputTab, \" \", r.HasVScroll;"), 0) << P->Err;
  EXPECT_EQ(P->Out, "TRUE TRUE TRUE");
}

TEST_F(ZEditTest, ConstructionErrors) {
  Open("\"ab\"");
  const struct {
    const char* source;
    int32_t error;
    bool gui;
    const char* text;
  } cases[] = {
      {"r = instance ZEdit(9, h);", 11, true, "ID = 9"},
      {"r = instance ZEdit(6, h);", 12, true, "ID = 6"},
      {"global closed = instance Host(); r = instance ZEdit(5, closed);", ERR_ABSENT_ASSOCIATED_OBJECT, false, ""},
  };
  for (const auto& c : cases) {
    P->Err.clear();
    EXPECT_EQ(Run(c.source), c.gui ? GuiBase + c.error : c.error) << c.source << P->Err;
    EXPECT_NE(P->Err.find(c.text), std::string::npos) << P->Err;
    P->ClearErrorStatus();
  }
  // A script window that is not open.
  GWnd* closed = new GWnd("ZEdits1", nullptr, "", false);
  closed->JoinScript(*P->GetGlobalVar("closed"));
  EXPECT_EQ(Run("r = instance ZEdit(5, closed);"), GuiBase) << P->Err;
  P->ClearErrorStatus();
  closed->DeleteFromScript();
  // An edit whose window object is none of the extension's controls is
  // not taken over (that object would be deleted).
  CWnd plain;
  HWND foreign = CreateWindowExA(0, "Edit", "", WS_CHILD | ES_MULTILINE, 0, 0, 50, 20, Wnd->m_hWnd,
                                 static_cast<HMENU>(8), 0, 0);
  ASSERT_TRUE(plain.SubclassWindow(foreign));
  P->Err.clear();
  EXPECT_EQ(Run("r = instance ZEdit(8, h);"), GuiBase + 12) << P->Err;
  EXPECT_NE(P->Err.find("ID = 8"), std::string::npos) << P->Err;
  P->ClearErrorStatus();
  EXPECT_EQ(CWnd::FromHandlePermanent(foreign), &plain);
  plain.UnsubclassWindow();
  DestroyWindow(foreign);
  // None of them touched the edit.
  EXPECT_NE(dynamic_cast<GEdit*>(CWnd::FromHandlePermanent(Item())), nullptr);
  EXPECT_EQ(Editor(), nullptr);
}

// ---------------------------------------------------------------- colours and font

TEST_F(ZEditTest, TheWindowAnswersTheEditsColourRequests) {
  OpenEditor("\"ab\"");
  HDC dc = GetDC(Item());
  const struct {
    const char* source;
    COLORREF text, back;
  } cases[] = {
      {"", GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW)},
      {"new c = instance ColorRef(); c.clrf = 0x203040; z->SetBgColor(c);", GetSysColor(COLOR_WINDOWTEXT), 0x203040},
      {"new c = instance ColorRef(); c.clrf = 0x0000FF; z->SetFont(\"Mono\", 10, 0, c);", 0x0000FF, 0x203040},
      {"z->SetFont(\"Mono\", 10, 0);", 0, 0x203040},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run(c.source), 0) << c.source << P->Err;
    for (UINT message : {WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC}) {
      SetTextColor(dc, 0x010101);
      SetBkColor(dc, 0x020202);
      HBRUSH brush = static_cast<HBRUSH>(
          SendMessageA(Wnd->m_hWnd, message, static_cast<WPARAM>(dc), static_cast<LPARAM>(Item())));
      LOGBRUSH logical{};
      ASSERT_EQ(GetObjectA(brush, sizeof logical, &logical), static_cast<int>(sizeof logical)) << c.source;
      EXPECT_EQ(logical.lbColor, c.back) << c.source;
      EXPECT_EQ(GetTextColor(dc), c.text) << c.source;
      EXPECT_EQ(GetBkColor(dc), c.back) << c.source;
    }
  }
  ReleaseDC(Item(), dc);
}

TEST_F(ZEditTest, SetFontMakesTheLogicalFontAndMeasuresTheLineHeight) {
  OpenEditor("\"ab\"");
  HDC dc = GetDC(Item());
  const int perInch = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(Item(), dc);
  const struct {
    const char* source;
    int height;
    int weight;
    int italic, underline, strike, charSet;
    const char* face;
  } cases[] = {
      {"r = z->SetFont(\"Mono\", 12, 0);", -MulDiv(12, perInch, 72), FW_DONTCARE, 0, 0, 0, 0, "Mono"},
      {"new c = instance ColorRef(); r = z->SetFont(\"Sans\", 9, 15, c, 2);", -MulDiv(9, perInch, 72), FW_BOLD, 1, 1,
       1, 2, "Sans"},
      {"r = z->SetFont(\"A face name that is longer than thirty-one\", 8, 2);", -MulDiv(8, perInch, 72),
       FW_DONTCARE, 1, 0, 0, 0, "A face name that is longer than"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run(c.source), 0) << c.source << P->Err;
    P->ClearOutput();
    Run("trace r;");
    EXPECT_EQ(P->Out, "TRUE");
    HFONT font = static_cast<HFONT>(SendMessageA(Item(), WM_GETFONT, 0, 0));
    LOGFONTA logical{};
    ASSERT_EQ(GetObjectA(font, sizeof logical, &logical), static_cast<int>(sizeof logical));
    EXPECT_EQ(logical.lfHeight, c.height) << c.source;
    EXPECT_EQ(logical.lfWeight, c.weight) << c.source;
    EXPECT_EQ(logical.lfItalic, c.italic) << c.source;
    EXPECT_EQ(logical.lfUnderline, c.underline) << c.source;
    EXPECT_EQ(logical.lfStrikeOut, c.strike) << c.source;
    EXPECT_EQ(logical.lfCharSet, c.charSet) << c.source;
    EXPECT_STREQ(logical.lfFaceName, c.face) << c.source;
    // The line height is the height of "W" in the font.
    HDC measure = GetDC(Item());
    HGDIOBJ before = SelectObject(measure, font);
    SIZE size{};
    GetTextExtentPoint32A(measure, "W", 1, &size);
    SelectObject(measure, before);
    ReleaseDC(Item(), measure);
    EXPECT_EQ(Editor()->LineHeight(), size.cy) << c.source;
  }
  // A WM_SETFONT without a font is ignored.
  const int height = Editor()->LineHeight();
  HFONT shown = static_cast<HFONT>(SendMessageA(Item(), WM_GETFONT, 0, 0));
  EXPECT_EQ(SendMessageA(Item(), WM_SETFONT, 0, 0), 1);
  EXPECT_EQ(static_cast<HFONT>(SendMessageA(Item(), WM_GETFONT, 0, 0)), shown);
  EXPECT_EQ(Editor()->LineHeight(), height);
}

// ---------------------------------------------------------------- the script class

TEST_F(ZEditTest, TheScriptClassEditsTheText) {
  OpenEditor("\"one\\ntwo\\nthree\"");
  const struct {
    const char* source;
    const char* out;
  } cases[] = {
      {"trace z->GetSubText(5, 8), \"|\", z->GetSubText(2, 6), \"|\", z->GetSubText(8, 100);", "two|e\r\nt|\r\nthree"},
      // An end before the start answers nothing.
      {"r = \"kept\"; r = z->GetSubText(6, 5); trace r;", "EMPTY"},
      {"trace z->DeleteLine(1), \"|\", z->GetText();", "TRUE|one\r\nthree"},
      {"trace z->DeleteLine(5), \"|\", z->GetText();", "FALSE|one\r\nthree"},
      {"trace z->DeleteSubText(1, 3), \"|\", z->GetText();", "TRUE|o\r\nthree"},
      {"z->SetSel(1, 1); trace z->DeleteSelection(), \"|\", z->GetText();", "FALSE|o\r\nthree"},
      {"z->SetSel(0, 3); trace z->DeleteSelection(), \"|\", z->GetText();", "TRUE|three"},
      // Undoing is the edit's own change, notified as such.
      {"trace z->Undo(), \"|\", z->GetText();", "cmd 5 1024;cmd 5 768;TRUE|o\r\nthree"},
      {"z->SetSel(0, 0); trace z->DeleteLine(-1), \"|\", z->GetText();", "TRUE|three"},
      {"trace z->DeleteLine(0), \"|\", z->GetText(), \"|\", z->GetTextLength();", "TRUE||0"},
      {"trace z->IsValid();", "TRUE"},
  };
  for (const auto& c : cases) {
    P->ClearOutput();
    EXPECT_EQ(Run(c.source), 0) << c.source << P->Err;
    EXPECT_EQ(P->Out, c.out) << c.source;
  }
  // Script changes are not reported to the parent as typing.
  EXPECT_EQ(P->Out.find("cmd"), std::string::npos);
}

TEST_F(ZEditTest, TheRectangleOfAVisibleLine) {
  OpenEditor("\"a\\nb\\nc\"");
  RECT format{};
  SendMessageA(Item(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  const int height = Editor()->LineHeight();
  ASSERT_GT(height, 1);
  for (int line : {0, 2}) {
    char source[96];
    snprintf(source, sizeof source, "r = z->GetRectOfLine(%d); trace r.left, \" \", r.top, \" \", r.right, \" \", r.bottom;",
             line);
    P->ClearOutput();
    ASSERT_EQ(Run(source), 0) << P->Err;
    char expected[96];
    snprintf(expected, sizeof expected, "%d %d %d %d", static_cast<int>(format.left),
             static_cast<int>(format.top + line * height), static_cast<int>(format.right),
             static_cast<int>(format.top + (line + 1) * height));
    EXPECT_EQ(P->Out, expected) << line;
  }
  P->ClearOutput();
  ASSERT_EQ(Run("r = z->GetRectOfLine(3); trace r.left, r.top, r.right, r.bottom;"), 0) << P->Err;
  EXPECT_EQ(P->Out, "0000");
}

TEST_F(ZEditTest, TheScriptClassReportsItsErrors) {
  OpenEditor("\"ab\"");
  EXPECT_EQ(Run("z->Invalidate(TRUE); z->Invalidate(FALSE);"), 0) << P->Err;
  // Without a native object.
  ASSERT_EQ(Run("class Loose : ZEdit {}; new Loose::Loose(void) = <| |>; global l = instance Loose();"), 0) << P->Err;
  for (const char* source : {"r = l->IsValid();", "r = l->DeleteLine(0);", "r = l->GetSubText(0, 1);"}) {
    EXPECT_EQ(Run(source), ERR_ABSENT_ASSOCIATED_OBJECT) << source << P->Err;
    P->ClearErrorStatus();
  }
  // Once the window has closed: not valid, and the edit is gone.
  Wnd->Close();
  ZkPumpMessages();
  P->ClearOutput();
  ASSERT_EQ(Run("trace z->IsValid();"), 0) << P->Err;
  EXPECT_EQ(P->Out, "FALSE");
  for (const char* source : {"r = z->DeleteLine(0);", "r = z->GetText();", "z->Copy();"}) {
    EXPECT_EQ(Run(source), GuiBase + 11) << source << P->Err;
    P->ClearErrorStatus();
  }
  // The object is deleted with its script object.
  ASSERT_EQ(Run("z = 0;"), 0) << P->Err;
}

TEST(ZEditBindings, TheGroupHasItsNineteenRecordsOnce) {
  const ZkBindingGroup group = ZEditBindings();
  ASSERT_EQ(group.Count, 19);
  std::set<std::string> signatures;
  for (int i = 0; i < group.Count; ++i) {
    ASSERT_NE(group.Records[i].Handler, nullptr) << i;
    const std::string signature = group.Records[i].Signature;
    EXPECT_EQ(signature.compare(0, 7, "ZEdit::"), 0) << signature;
    EXPECT_TRUE(signatures.insert(signature).second) << signature;
  }
  EXPECT_EQ(signatures.count("ZEdit::ZEdit(int, refer object GWnd)"), 1u);
  EXPECT_EQ(signatures.count("ZEdit::SetFont(object String, number, int, refer object ColorRef, int)"), 1u);
}

}  // namespace
