// The edit control: its styles and write-back from descriptions, the
// limit, the line breaks of script texts, overwrite typing, tab input and
// the change notifications the parent gets.
#include <gtest/gtest.h>

#include <stdio.h>

#include <set>
#include <string>

#include <windows.h>

#include "EDIT.h"
#include "FrmWND.h"
#include "GUICORE.h"
#include "GuiBindings.h"
#include "ScriptHostFixture.h"
#include "WND.h"
#include "WndItems.h"
#include "platform/afxwin.h"
#include "platform/ctledit.h"
#include "platform/testhooks.h"

namespace {

// Exercises GEdit through window descriptions, through native messages as if typed, and through
// the script class of the same name. OpenWith describes a window with one edit of id 5 and opens
// it as Wnd; Item, Edit, Style and Text then look the edit up by that id on each call, so they
// follow the window now open. Loops that open a window per case delete it, reset Wnd and pump the
// messages before the next one. The script tests join a GEdit object to the existing edit through
// h, the script object of the window.
class EditControlTest : public ScriptHostFixture {
 protected:
  // OpenWith fills the global d anew for each window. OnCommand traces into the same output the
  // tests read, so they clear it before a trace of their own.
  void SetUp() override {
    SetUpHost("zkedit", "Zelk->Load(\"Frm\"); Zelk->Load(\"wndtestres\");",
              "new Host::OnCommand(int, int) = <| param id, code; trace \"cmd \", id, \" \", code, \";\"; |>;\n"
              "global h = instance Host(); global d;");
  }
  void TearDown() override { TearDownHost(); }
  // A new window "EditsN" with one edit of id 5 of the class, its members set
  // by the script text `members` (the edit is `e`).
  void OpenWith(const char* cls, const char* members) {
    // The fixed text and the members together must stay below 2048 bytes, or snprintf cuts the
    // script short.
    char source[2048];
    // The members are set before e is appended to d, so they are part of the description the
    // window is built from. The counter is raised here and read again for the name below: the
    // first window of a test is Edits1.
    snprintf(source, sizeof source,
             "d = instance FrmWnd(); d.Name = \"Edits%d\"; d.Type = \"popup\";"
             " d.left = 0; d.top = 0; d.right = 300; d.bottom = 200;"
             " { new e = instance %s(); e.ID = 5; e.IsVisible = TRUE; e->SetRect(10, 10, 200, 100); %s d ,= e; }"
             " Frm().WndList ,= d;",
             ++Opened, cls, members);
    ASSERT_EQ(Run(source), 0) << P->Err;
    P->ClearOutput();
    char name[32];
    snprintf(name, sizeof name, "Edits%d", Opened);
    Wnd = OpenAs(name);
    // A failed assertion leaves only this helper and not the test, which is why the tests check
    // Edit() before they use it.
    ASSERT_TRUE(IsWindow(Wnd->m_hWnd)) << P->Err;
  }
  HWND Item() { return GetDlgItem(Wnd->m_hWnd, 5); }
  // Gives null when the window of id 5 belongs to an object of another class.
  GEdit* Edit() { return dynamic_cast<GEdit*>(CWnd::FromHandlePermanent(Item())); }
  uint32_t Style() { return static_cast<uint32_t>(GetWindowLongA(Item(), GWL_STYLE)); }
  std::string Text() { return Edit() ? Edit()->WindowText() : std::string("<none>"); }
  void Type(const char* keys) {
    // Goes through unsigned char so that a byte above 127 does not turn into a negative message
    // parameter.
    for (const char* at = keys; *at; ++at) SendMessageA(Item(), WM_CHAR, static_cast<unsigned char>(*at), 1);
  }
  void Select(int start, int end) { SendMessageA(Item(), EM_SETSEL, start, end); }

  int Opened = 0;  // windows described so far, each under a name of its own
};

TEST(EditLineBreaks, BareLineFeedsBecomeCarriageReturnAndLineFeed) {
  // Only a line feed without a carriage return before it is expanded, and a lone carriage return
  // stays. In the last row the first pair is kept, the next line feed follows another line feed
  // and so gets its own carriage return, and the final one does too.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"a\nb", "a\r\nb"},
      {"a\r\nb", "a\r\nb"},
      {"\n", "\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"a\rb", "a\rb"},
      {"x\r\n\ny\n", "x\r\n\r\ny\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(GEdit::NormaliseLineBreaks(c.in), c.out) << c.in;
}

TEST(EditRegistration, EditDescriptionsAndTemplateEditsMakeEdits) {
  // One maker serves both description classes; which kind of edit comes out depends on the style.
  EXPECT_EQ(FindItemMaker("FrmEdit"), &GEdit::Make);
  EXPECT_EQ(FindItemMaker("FrmMultiEdit"), &GEdit::Make);
  EXPECT_EQ(FindTemplateControlMaker("Edit", WS_CHILD | ES_MULTILINE), &GEdit::Make);
}

TEST_F(EditControlTest, DescriptionFieldsGiveTheStyles) {
  // Limits the comparison to the bits that the description's edit fields decide, leaving out
  // child, visible and the like.
  const uint32_t mask = ES_CENTER | ES_RIGHT | ES_READONLY | ES_LOWERCASE | ES_UPPERCASE | ES_AUTOHSCROLL |
                        ES_PASSWORD | ES_NOHIDESEL | ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL | WS_HSCROLL |
                        ES_AUTOVSCROLL;
  // The word "left" adds no bit, since left alignment is the zero style, and the border is an
  // extended style with a column of its own.
  const struct {
    const char* cls;
    const char* members;
    uint32_t style;
    uint32_t clientEdge;
  } cases[] = {
      {"FrmEdit", "", 0, 0},
      {"FrmEdit", "e.HasBorder = TRUE; e.TextAlign = \"left\";", 0, WS_EX_CLIENTEDGE},
      {"FrmEdit", "e.TextAlign = \"center\"; e.IsReadOnly = TRUE;", ES_CENTER | ES_READONLY, 0},
      {"FrmEdit", "e.TextAlign = \"right\"; e.ConvertToCase = \"lower\";", ES_RIGHT | ES_LOWERCASE, 0},
      {"FrmEdit", "e.ConvertToCase = \"upper\"; e.IsAutoHScroll = TRUE; e.IsPassword = TRUE;",
       ES_UPPERCASE | ES_AUTOHSCROLL | ES_PASSWORD, 0},
      {"FrmEdit", "e.ToKeepSel = TRUE;", ES_NOHIDESEL, 0},
      {"FrmMultiEdit", "", ES_MULTILINE, 0},
      {"FrmMultiEdit", "e.IsInputReturn = TRUE; e.HasVScroll = TRUE;", ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL, 0},
      {"FrmMultiEdit", "e.HasHScroll = TRUE; e.IsAutoVScroll = TRUE;", ES_MULTILINE | WS_HSCROLL | ES_AUTOVSCROLL, 0},
  };
  for (const auto& c : cases) {
    OpenWith(c.cls, c.members);
    ASSERT_NE(Edit(), nullptr) << c.members << P->Err;
    EXPECT_EQ(Error(), 0) << c.members << P->Err;
    // The edit hides the scroll bars its text does not need, style and all.
    const uint32_t bars = WS_VSCROLL | WS_HSCROLL;
    EXPECT_EQ(Style() & mask & ~bars, c.style & ~bars) << c.cls << " " << c.members;
    // The style computed from the description must contain the scroll bars, even though the live
    // window may have dropped them.
    EXPECT_EQ(Edit()->GetRscStyle(Wnd->Description()[0]) & mask, c.style) << c.cls << " " << c.members;
    EXPECT_EQ(static_cast<uint32_t>(GetWindowLongA(Item(), GWL_EXSTYLE)) & WS_EX_CLIENTEDGE, c.clientEdge)
        << c.members;
    EXPECT_STREQ(Edit()->GetFrmClassName(), c.cls);
    Wnd->DeleteFromScript();
    // The window object is finished with after DeleteFromScript, so the pointer is reset before
    // anything else can use it, and the pump clears the queue for the next window.
    Wnd = nullptr;
    ZkPumpMessages();
  }
}

TEST_F(EditControlTest, BadWordsOfADescriptionAreReported) {
  const struct {
    const char* members;
    uint16_t error;
  } cases[] = {
      {"e.TextAlign = \"justify\";", ERR_WRONG_PARAMETERS},
      {"e.ConvertToCase = \"title\";", ERR_WRONG_PARAMETERS},
      {"e.IsReadOnly = 1;", ERR_MUST_BE_BOOLEAN},
  };
  for (const auto& c : cases) {
    // OpenWith still expects the window itself to open; only the faulty item is missing from it.
    OpenWith("FrmEdit", c.members);
    EXPECT_EQ(Error(), c.error) << c.members << P->Err;
    // A pending error takes the control away again.
    EXPECT_FALSE(IsWindow(Item())) << c.members;
    P->ClearErrorStatus();
    Wnd->DeleteFromScript();
    Wnd = nullptr;
    ZkPumpMessages();
  }
}

TEST_F(EditControlTest, TheLimitOfTheDescriptionIsAtLeastOne) {
  // Zero and negative limits are raised to 1. EM_SETLIMITTEXT takes 0 as the largest possible
  // limit, so a 0 passed on as it is would lift the limit.
  const struct {
    const char* members;
    int32_t limit;
    const char* readBack;
  } cases[] = {
      {"", ZK_EDIT_NO_LIMIT, "EMPTY"},
      {"e.TextLimit = 7;", 7, "7"},
      {"e.TextLimit = 0;", 1, "1"},
      {"e.TextLimit = -5;", 1, "1"},
  };
  for (const auto& c : cases) {
    OpenWith("FrmEdit", c.members);
    ASSERT_NE(Edit(), nullptr) << P->Err;
    EXPECT_EQ(Edit()->DefaultLimit(), ZK_EDIT_NO_LIMIT);
    EXPECT_EQ(static_cast<int32_t>(SendMessageA(Item(), EM_GETLIMITTEXT, 0, 0)), c.limit) << c.members;
    ASSERT_EQ(Run("global out;"), 0);
    ASSERT_TRUE(GetItemDescription(*Wnd, *P->GetGlobalVar("out"), Edit())) << P->Err;
    P->ClearOutput();
    ASSERT_EQ(Run("trace out.TextLimit;"), 0) << P->Err;
    // An edit that still has the default limit writes the field back as EMPTY and not as a large
    // number; the raised limits come back as 1.
    EXPECT_EQ(P->Out, c.readBack) << c.members;
    Wnd->DeleteFromScript();
    Wnd = nullptr;
    ZkPumpMessages();
  }
}

TEST_F(EditControlTest, ADescriptionWrittenBackBuildsTheSameEdit) {
  // The text is in capitals already, so the conversion to upper case cannot blur the comparison of
  // the texts.
  OpenWith("FrmMultiEdit",
           "e.Text = \"ONE\\nTWO\"; e.HasBorder = TRUE; e.TextAlign = \"right\"; e.ConvertToCase = \"upper\";"
           " e.IsOverride = TRUE; e.IsInputTab = TRUE; e.HasVScroll = TRUE; e.TextLimit = 40;");
  ASSERT_NE(Edit(), nullptr) << P->Err;
  EXPECT_EQ(Text(), "ONE\r\nTWO");
  const uint32_t style = Style();
  ASSERT_EQ(Run("global out;"), 0);
  // The write-back goes into a global of its own, so everything read from it comes from the live
  // edit and not from the description that built it.
  ASSERT_TRUE(GetItemDescription(*Wnd, *P->GetGlobalVar("out"), Edit())) << P->Err;
  P->ClearOutput();
  ASSERT_EQ(Run("trace typeof(out), \"|\", out.HasBorder, \"|\", out.TextAlign, \"|\", out.ConvertToCase, \"|\","
                " out.IsOverride, \"|\", out.IsInputTab, \"|\", out.HasVScroll, \"|\", out.HasHScroll, \"|\","
                " out.TextLimit, \"|\", out.ToKeepSel, \"|\", out.IsReadOnly;"),
            0)
      << P->Err;
  EXPECT_EQ(P->Out, "FrmMultiEdit|TRUE|right|upper|TRUE|TRUE|TRUE|FALSE|40|FALSE|FALSE");
  // Built again from what was written back.
  ASSERT_EQ(Run("out.ID = 6; out.top = 120; out.bottom = 180;"), 0) << P->Err;
  // The copy gets id 6 and a place below the first edit, because both live in the same window from
  // here on.
  ASSERT_NE(CreateItem(*Wnd, *P->GetGlobalVar("out"), kAfterLastItem), nullptr) << P->Err;
  GEdit* again = dynamic_cast<GEdit*>(CWnd::FromHandlePermanent(GetDlgItem(Wnd->m_hWnd, 6)));
  ASSERT_NE(again, nullptr);
  // Apart from the group bit, the whole style must match, not just the edit's own bits.
  EXPECT_EQ(static_cast<uint32_t>(GetWindowLongA(again->m_hWnd, GWL_STYLE)) & ~WS_GROUP, style & ~WS_GROUP);
  EXPECT_EQ(again->WindowText(), "ONE\r\nTWO");
  EXPECT_EQ(again->IsOverride(), 1);
  EXPECT_EQ(again->IsInputTab(), 1);
  EXPECT_EQ(static_cast<int32_t>(SendMessageA(again->m_hWnd, EM_GETLIMITTEXT, 0, 0)), 40);
}

TEST_F(EditControlTest, AnEmptyInputTabAndKeepSelAreWrittenFalse) {
  OpenWith("FrmMultiEdit", "");
  ASSERT_NE(Edit(), nullptr) << P->Err;
  // In the window's own description, which built the edit.
  Variable& item = Wnd->Description()[0];
  // No write-back has been asked for: building the edit alone turns these two empty fields into
  // the boolean FALSE.
  for (const char* name : {"IsInputTab", "ToKeepSel"}) {
    Variable* field = GUIMember(item, name);
    ASSERT_NE(field, nullptr) << name;
    EXPECT_EQ(field->GetType(), ZV_BOOLEAN) << name;
    EXPECT_EQ(field->GetLong(), 0) << name;
  }
}

TEST_F(EditControlTest, ValueIsTheTextAndAVectorOfIdAndTextSetsIt) {
  OpenWith("FrmEdit", "e.Text = \"start\";");
  ASSERT_NE(Edit(), nullptr) << P->Err;
  ASSERT_EQ(Run("global v;"), 0);
  Variable& v = *P->GetGlobalVar("v");
  // Reading and writing are not symmetrical: GetValue gives the bare string, while SetValue wants
  // a vector of the id and the text.
  Edit()->GetValue(v);
  P->ClearOutput();
  ASSERT_EQ(Run("trace typeof(v), \" \", v; v = << 5, \"a\\nb\" >>;"), 0) << P->Err;
  EXPECT_EQ(P->Out, "String start");
  Edit()->SetValue(v);
  EXPECT_EQ(Error(), 0) << P->Err;
  EXPECT_EQ(Text(), "a\r\nb");
  // A bare text, a vector that is too short and one that is too long; each must be refused before
  // the edit is touched.
  const char* wrong[] = {"v = \"text\";", "v = << 5 >>;", "v = << 5, \"a\", 1 >>;"};
  for (const char* value : wrong) {
    ASSERT_EQ(Run(value), 0) << P->Err;
    Edit()->SetValue(v);
    EXPECT_EQ(Error(), ERR_WRONG_PARAMETERS) << value;
    P->ClearErrorStatus();
    EXPECT_EQ(Text(), "a\r\nb") << value;
  }
}

// A parent that counts the change notifications that reach it.
class CountingParent : public CWnd {
 public:
  BOOL OnCmdMsg(UINT id, int code) override {
    // An edit sends other codes as well, such as EN_UPDATE, and those must not count. Answering
    // TRUE marks every command as handled.
    if (id == 5 && code == EN_CHANGE) ++Changes;
    return TRUE;
  }
  int Changes = 0;
};

TEST_F(EditControlTest, ScriptTextsSendNoChangeNotificationTypingDoes) {
  CountingParent parent;
  ASSERT_TRUE(parent.CreateEx(0, GUIControlClassName(), "", WS_POPUP, 0, 0, 200, 100, 0, 0));
  // The test never deletes this object; it goes with its window in DestroyWindow below.
  GEdit* edit = new GEdit;
  // The id must be 5, the only one that CountingParent counts.
  ASSERT_TRUE(edit->CreateEx(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 150, 80, parent.m_hWnd,
                             static_cast<HMENU>(5)));
  ASSERT_EQ(Run("global t = \"new\\ntext\";"), 0);
  edit->SetScriptText(*P->GetGlobalVar("t"));
  edit->InsertScriptText(*P->GetGlobalVar("t"));
  edit->SetValue(*P->GetGlobalVar("t"));  // no vector: refused, nothing set
  P->ClearErrorStatus();
  ASSERT_EQ(Run("global v = << 5, \"b\" >>;"), 0);
  edit->SetValue(*P->GetGlobalVar("v"));
  // Works off anything queued first, so that a late notification could not escape the count.
  ZkPumpMessages();
  EXPECT_EQ(edit->WindowText(), "b");
  EXPECT_EQ(parent.Changes, 0);
  // The mark must be back at 0 after nested and refused calls alike; the typing below then has to
  // be reported.
  EXPECT_EQ(edit->SettingText(), 0);
  // Typing is reported; so is a text set from outside the extension.
  SendMessageA(edit->m_hWnd, WM_CHAR, 'x', 1);
  ZkPumpMessages();
  EXPECT_EQ(parent.Changes, 1);
  SetWindowTextA(edit->m_hWnd, "other");
  ZkPumpMessages();
  EXPECT_EQ(parent.Changes, 2);
  // Tab input and the overwrite step change the text as the extension:
  // only the typed character itself is reported.
  ASSERT_EQ(Run("global o = << 5, \"abc\" >>;"), 0);
  edit->SetValue(*P->GetGlobalVar("o"));
  edit->SetOverride(1);
  edit->SetSel(0, 0);
  // Preparing the text and the caret is over, so the count covers the single key alone.
  parent.Changes = 0;
  SendMessageA(edit->m_hWnd, WM_CHAR, 'Z', 1);
  // The Z takes the place of the a. Removing the old character and inserting the new one are two
  // changes to the text, but the parent hears of one.
  EXPECT_EQ(edit->WindowText(), "Zbc");
  EXPECT_EQ(parent.Changes, 1);
  edit->DestroyWindow();
  parent.DestroyWindow();
}

TEST_F(EditControlTest, OverwriteReplacesTheCharacterAfterTheCaret) {
  // In the first row X replaces b and moves the caret on, so that Y replaces c. With a selection,
  // X replaces just the selected "bc" and the d after it stays. Backspace arrives as a character
  // too but must not overwrite anything: it removes the b.
  const struct {
    int start, end;
    const char* keys;
    const char* text;
  } cases[] = {
      {1, 1, "XY", "aXYd"},        // over "bc"
      {4, 4, "XY", "abcdXY"},      // at the end: appended
      {1, 3, "X", "aXd"},          // a selection is replaced
      {2, 2, "\b", "acd"},         // Backspace deletes as usual
  };
  for (const auto& c : cases) {
    OpenWith("FrmEdit", "e.Text = \"abcd\"; e.IsOverride = TRUE;");
    ASSERT_NE(Edit(), nullptr) << P->Err;
    Select(c.start, c.end);
    Type(c.keys);
    EXPECT_EQ(Text(), c.text) << c.keys;
    Wnd->DeleteFromScript();
    Wnd = nullptr;
    ZkPumpMessages();
  }
}

TEST_F(EditControlTest, OverwriteAtTheTextLimitReplacesTheCharacterBeforeTheCaret) {
  OpenWith("FrmEdit", "e.Text = \"abc\"; e.IsOverride = TRUE; e.TextLimit = 3;");
  ASSERT_NE(Edit(), nullptr) << P->Err;
  // The text already fills its limit of 3 and the caret stands behind the c, with nothing after it
  // to replace. The Z therefore takes the place of the c instead of being refused.
  Select(3, 3);
  Type("Z");
  EXPECT_EQ(Text(), "abZ");
}

TEST_F(EditControlTest, OverwriteAtTheEndOfALineKeepsTheLineBreak) {
  OpenWith("FrmMultiEdit", "e.Text = \"ab\\ncd\"; e.IsOverride = TRUE;");
  ASSERT_NE(Edit(), nullptr) << P->Err;
  // The caret stands between the b and the line break. Were the carriage return treated as the
  // character to replace, the two lines would be damaged or joined.
  Select(2, 2);
  Type("X");
  EXPECT_EQ(Text(), "abX\r\ncd");
  EXPECT_EQ(SendMessageA(Item(), EM_GETLINECOUNT, 0, 0), 2);
}

TEST_F(EditControlTest, ReadOnlyOverwriteChangesNothing) {
  OpenWith("FrmEdit", "e.Text = \"abcd\"; e.IsOverride = TRUE; e.IsReadOnly = TRUE;");
  ASSERT_NE(Edit(), nullptr) << P->Err;
  // Overwriting takes a character away before the new one goes in, so a read-only edit must be
  // left alone in that step as well, or the b would be lost.
  Select(1, 1);
  Type("X");
  EXPECT_EQ(Text(), "abcd");
}

TEST_F(EditControlTest, TabInputAndTheDialogCodes) {
  // DLGC_WANTTAB keeps a dialog from using Tab to move the focus, and DLGC_WANTALLKEYS hands the
  // edit every key, Enter included. A multi-line edit claims all keys only when its description
  // asks for the return key.
  const struct {
    const char* cls;
    const char* members;
    LRESULT wantTab, wantAll;
  } cases[] = {
      {"FrmEdit", "", 0, 0},
      {"FrmMultiEdit", "", 0, 0},
      {"FrmMultiEdit", "e.IsInputReturn = TRUE;", 0, DLGC_WANTALLKEYS},
      {"FrmMultiEdit", "e.IsInputTab = TRUE;", DLGC_WANTTAB, 0},
  };
  for (const auto& c : cases) {
    OpenWith(c.cls, c.members);
    ASSERT_NE(Edit(), nullptr) << P->Err;
    const LRESULT code = SendMessageA(Item(), WM_GETDLGCODE, 0, 0);
    EXPECT_EQ(code & DLGC_WANTTAB, c.wantTab) << c.members;
    EXPECT_EQ(code & DLGC_WANTALLKEYS, c.wantAll) << c.members;
    EXPECT_EQ(code & DLGC_WANTCHARS, DLGC_WANTCHARS) << c.members;
    Wnd->DeleteFromScript();
    Wnd = nullptr;
    ZkPumpMessages();
  }
}

TEST_F(EditControlTest, WithTabInputTabIsACharacterAndKeepsTheFocus) {
  OpenWith("FrmMultiEdit", "e.Text = \"ab\"; e.IsInputTab = TRUE;");
  ASSERT_NE(Edit(), nullptr) << P->Err;
  SetFocus(Item());
  // Without this check the last expectation would prove nothing.
  ASSERT_EQ(GetFocus(), Item());
  Select(1, 1);
  P->ClearOutput();
  // The three messages of one key press are sent by hand, because SendMessage bypasses the
  // translation that normally makes the character out of the key. Only one tab may arrive in the
  // text, so the key and the character must not both insert it.
  SendMessageA(Item(), WM_KEYDOWN, VK_TAB, 1);
  SendMessageA(Item(), WM_CHAR, '\t', 1);
  SendMessageA(Item(), WM_KEYUP, VK_TAB, 1);
  ZkPumpMessages();
  EXPECT_EQ(Text(), "a\tb");
  EXPECT_EQ(GetFocus(), Item());
}

// ---------------------------------------------------------------- script class

// The control's parent is the script window: GetParent answers a pointer
// to the window's script object.
TEST_F(EditControlTest, TheControlsParentIsTheWindowsScriptObject) {
  OpenWith("FrmEdit", "");
  // The constructor makes no control; it looks for the item with id 5 in the window of h and joins
  // the new object to it.
  ASSERT_EQ(Run("global g = instance GEdit(5, h);"), 0) << P->Err;
  ASSERT_EQ(Run("new p = g->GetParent(); trace typeof(p), \" \", p->GetID() == h->GetID();"), 0) << P->Err;
  EXPECT_EQ(P->Out, "pointer TRUE");
}

TEST_F(EditControlTest, TheScriptClassReadsAndChangesTheEdit) {
  OpenWith("FrmMultiEdit", "e.Text = \"one\\ntwo\\nthree\";");
  ASSERT_NE(Edit(), nullptr) << P->Err;
  ASSERT_EQ(Run("global g = instance GEdit(5, h);"), 0) << P->Err;
  // The rows build on each other, as the text stays from one to the next. The first text counts 3
  // + 2 + 3 + 2 + 5 = 15 characters because each break takes two. In "a\r\nb" the second line
  // starts at 3, and position 4, the end of the text, still belongs to it. The inserted "x\r\ny"
  // has 4 characters, which puts the caret at 4.
  const struct {
    const char* source;
    const char* out;
  } cases[] = {
      {"trace g->GetText();", "one\r\ntwo\r\nthree"},
      {"trace typeof(g->GetText()), \" \", g->GetTextLength(), \" \", g->GetLineCount();", "String 15 3"},
      {"g->SetText(\"a\\nb\"); trace g->GetText(), \"|\", g->GetLineCount();", "a\r\nb|2"},
      {"trace g->GetLine(0), \"|\", g->GetLine(1), \"|\", g->GetLineLength(1);", "a|b|1"},
      {"trace g->LineToChar(1), \" \", g->CharToLine(3), \" \", g->CharToLine(4);", "3 1 1"},
      {"g->SetSel(1, 3); trace g->GetSel();", "<< 1, 3 >>"},
      {"g->SetSel(0, 0, TRUE); g->Insert(\"x\\ny\"); trace g->GetText(), \"|\", g->GetSel();", "x\r\nya\r\nb|<< 4, 4 >>"},
      {"g->SetModifyState(TRUE); trace g->GetModifyState(); g->SetModifyState(FALSE); trace \" \", g->GetModifyState();",
       "TRUE FALSE"},
      {"g->LimitText(3); trace g->GetVisLineIndex();", "0"},
  };
  for (const auto& c : cases) {
    P->ClearOutput();
    EXPECT_EQ(Run(c.source), 0) << c.source << P->Err;
    EXPECT_EQ(P->Out, c.out) << c.source;
  }
  // Set by the last row of the table.
  EXPECT_EQ(SendMessageA(Item(), EM_GETLIMITTEXT, 0, 0), 3);
  ASSERT_EQ(Run("g->SetOverrideState(TRUE); g->SetReadOnlyState(TRUE);"), 0) << P->Err;
  EXPECT_EQ(Edit()->IsOverride(), 1);
  EXPECT_NE(Style() & ES_READONLY, 0u);
}

TEST_F(EditControlTest, ScriptMethodsReportBadLinesAndArguments) {
  OpenWith("FrmMultiEdit", "e.Text = \"ab\\ncd\";");
  ASSERT_NE(Edit(), nullptr) << P->Err;
  ASSERT_EQ(Run("global g = instance GEdit(5, h); global r;"), 0) << P->Err;
  const struct {
    const char* source;
    int32_t error;  // GUI errors as base + n, core errors as they are
    bool gui;
    const char* result;  // for a call without error
  } cases[] = {
      {"r = g->GetLine(2);", 19, true, ""},
      {"r = g->GetLine(1);", 0, false, "cd"},
      {"g->SetSel(0, 0); r = g->GetLine(-1);", 0, false, "ab"},
      {"r = g->GetLineLength(2);", 19, true, ""},
      {"r = g->GetLineLength(-2);", ERR_WRONG_PARAMETERS, false, ""},
      {"r = g->LineToChar(2);", 19, true, ""},
      {"r = g->LineToChar(-2);", ERR_WRONG_PARAMETERS, false, ""},
      {"r = g->CharToLine(7);", 19, true, ""},
      {"r = g->CharToLine(6);", 0, false, "1"},
      {"r = g->SetSel(-2, 0);", ERR_WRONG_PARAMETERS, false, ""},
      {"r = g->SetTab(0);", ERR_WRONG_PARAMETERS, false, ""},
      {"r = g->SetTab(-3);", ERR_WRONG_PARAMETERS, false, ""},
      {"r = g->LimitText(-1);", ERR_WRONG_PARAMETERS, false, ""},
  };
  for (const auto& c : cases) {
    // GUI errors are counted from the fixture's base, so 19 becomes GuiBase + 19, while core
    // errors are compared as they stand.
    const int32_t expected = c.error == 0 ? 0 : (c.gui ? GuiBase + c.error : c.error);
    EXPECT_EQ(Run(c.source), expected) << c.source << P->Err;
    P->ClearErrorStatus();
    // After an error the content of r is not defined by the table, so it is not looked at.
    if (expected) continue;
    P->ClearOutput();
    ASSERT_EQ(Run("trace r;"), 0);
    EXPECT_EQ(P->Out, c.result) << c.source;
  }
}

TEST_F(EditControlTest, JoiningReportsMissingAndWrongItems) {
  OpenWith("FrmEdit", "");
  ASSERT_NE(Edit(), nullptr) << P->Err;
  // A control of another class: a text whose maker the test registers.
  struct Text : public CWnd, public GControl {
    // The control part is a base class beside CWnd, so it has to be told which window it belongs
    // to.
    Text() { SetWnd(this); }
    const char* GetWndClassName() override { return "Static"; }
    // The object deletes itself with its window, so the test must not delete it.
    void PostNcDestroy() override { delete this; }
  };
  CWnd* other = new Text;
  ASSERT_TRUE(other->CreateEx(0, "Static", "", WS_CHILD, 0, 150, 50, 20, Wnd->m_hWnd, static_cast<HMENU>(8)));
  // No item has the id 9, which is a different error from the one below, where id 8 exists but is
  // no edit.
  EXPECT_EQ(Run("global g = instance GEdit(9, h);"), GuiBase + 11) << P->Err;
  EXPECT_NE(P->Err.find("ID = 9"), std::string::npos) << P->Err;
  P->ClearErrorStatus();
  // The text is emptied as well as the status, so that the next search sees only the new message.
  P->Err.clear();
  EXPECT_EQ(Run("global g2 = instance GEdit(8, h);"), GuiBase + 12) << P->Err;
  EXPECT_NE(P->Err.find("ID = 8"), std::string::npos) << P->Err;
  P->ClearErrorStatus();
  // Copies are refused.
  ASSERT_EQ(Run("global g3 = instance GEdit(5, h);"), 0) << P->Err;
  EXPECT_EQ(Run("global g4 = g3;"), ERR_OBJECT_SEND_BY_VALUE) << P->Err;
  P->ClearErrorStatus();
  // A script window without its window object, and one not open.
  ASSERT_EQ(Run("global none = instance Host(); global closed = instance Host();"), 0) << P->Err;
  EXPECT_EQ(Run("global g5 = instance GEdit(5, none);"), ERR_ABSENT_ASSOCIATED_OBJECT) << P->Err;
  P->ClearErrorStatus();
  // Edits1 is the description OpenWith has just added. This second window object for it is joined
  // to its script object but never opened, which gives the first of the GUI errors.
  GWnd* closed = new GWnd("Edits1", nullptr, "", false);
  closed->JoinScript(*P->GetGlobalVar("closed"));
  EXPECT_EQ(Run("global g6 = instance GEdit(5, closed);"), GuiBase) << P->Err;
  P->ClearErrorStatus();
  // This window object is not the one kept in Wnd, so the test lets go of it itself.
  closed->DeleteFromScript();
}

TEST_F(EditControlTest, AnEditThatHasGoneIsReportedAndTheObjectFreedFromIt) {
  OpenWith("FrmEdit", "e.Text = \"x\";");
  ASSERT_NE(Edit(), nullptr) << P->Err;
  // Both objects are made for the same edit, u after g, so u holds it from here on.
  ASSERT_EQ(Run("global g = instance GEdit(5, h); global u = instance GEdit(5, h); global r;"), 0) << P->Err;
  // One script object at a time names the edit: the one joined before
  // lets go of it (so that none keeps naming it once it has gone).
  EXPECT_EQ(Run("r = g->GetText();"), ERR_ABSENT_ASSOCIATED_OBJECT) << P->Err;
  P->ClearErrorStatus();
  // The destructor detaches its object; the edit stays.
  ASSERT_EQ(Run("u = 0;"), 0) << P->Err;
  ASSERT_TRUE(IsWindow(Item()));
  // Calling Constr joins the existing object to the edit again, without a new one being made.
  ASSERT_EQ(Run("g->Constr(5, h);"), 0) << P->Err;
  P->ClearOutput();
  ASSERT_EQ(Run("trace g->GetText();"), 0) << P->Err;
  EXPECT_EQ(P->Out, "x");
  // The window closes and the edit goes with it.
  Wnd->Close();
  ZkPumpMessages();
  // The methods of GEdit report an edit that has gone with the same code as an id that was never
  // there.
  EXPECT_EQ(Run("r = g->GetText();"), GuiBase + 11) << P->Err;
  P->ClearErrorStatus();
  // The methods of every control find no control in it either.
  EXPECT_EQ(Run("r = g->GetID();"), ERR_ABSENT_ASSOCIATED_OBJECT) << P->Err;
  P->ClearErrorStatus();
  // Without a native object at all: core error 43.
  ASSERT_EQ(Run("class Loose : GEdit {}; new Loose::Loose(void) = <| |>; global l = instance Loose();"), 0) << P->Err;
  EXPECT_EQ(Run("r = l->GetText();"), ERR_ABSENT_ASSOCIATED_OBJECT) << P->Err;
  P->ClearErrorStatus();
}

TEST_F(EditControlTest, ATemplateEditIsTakenOverByItsStyle) {
  struct Frame : GFrmWnd {};
  Frame frame;
  ASSERT_TRUE(frame.CreateEx(0, GUIControlClassName(), "", WS_POPUP, 0, 0, 200, 200, 0, 0));
  const struct {
    DWORD style;
    const char* frmClass;
  } cases[] = {
      {WS_CHILD | ES_AUTOHSCROLL, "FrmEdit"},
      {WS_CHILD | ES_MULTILINE | ES_WANTRETURN, "FrmMultiEdit"},
  };
  for (const auto& c : cases) {
    // A plain window made without any C++ object, as a dialog template would leave it. Its style
    // decides below whether it is described as a single-line or a multi-line edit.
    HWND child = CreateWindowExA(0, "Edit", "a\r\nb", c.style, 0, 0, 100, 50, frame.m_hWnd, static_cast<HMENU>(7), 0, 0);
    ASSERT_TRUE(IsWindow(child));
    GControl* part = SubclassTemplateControl(frame, child);
    GEdit* edit = dynamic_cast<GEdit*>(part);
    ASSERT_NE(edit, nullptr) << c.frmClass;
    EXPECT_EQ(edit->m_hWnd, child);
    EXPECT_STREQ(edit->GetFrmClassName(), c.frmClass);
    // It keeps its text, and a value set by a script goes through the
    // edit's rules.
    EXPECT_EQ(edit->WindowText(), "a\r\nb");
    // The line break is expanded for the single-line edit too, as that rule does not depend on the
    // style.
    ASSERT_EQ(Run("global tv = << 7, \"x\\ny\" >>;"), 0);
    edit->SetValue(*P->GetGlobalVar("tv"));
    EXPECT_EQ(edit->WindowText(), "x\r\ny");
    // The object goes with its window.
    DestroyWindow(child);
    // The old handle serves only as a key here; the edit object must not be used any more.
    EXPECT_EQ(CWnd::FromHandlePermanent(child), nullptr);
  }
  frame.DestroyWindow();
}

TEST(EditBindings, TheGroupHasItsTwentySixRecordsOnce) {
  const ZkBindingGroup group = GEditBindings();
  // Adding or removing a script method of the class means changing this number.
  ASSERT_EQ(group.Count, 26);
  std::set<std::string> signatures;
  for (int i = 0; i < group.Count; ++i) {
    ASSERT_NE(group.Records[i].Handler, nullptr) << i;
    const std::string signature = group.Records[i].Signature;
    EXPECT_EQ(signature.compare(0, 7, "GEdit::"), 0) << signature;
    // The insertion reports false for a signature that is already in the set, which shows a record
    // entered twice.
    EXPECT_TRUE(signatures.insert(signature).second) << signature;
  }
  EXPECT_EQ(signatures.count("GEdit::SetSel(number, number, boolean)"), 1u);
  EXPECT_EQ(signatures.count("GEdit::~GEdit(void)"), 1u);
}

}  // namespace
