// The expand edit: its two children and their layout, the border style,
// the value, the colours the window gives it, the dialog code, enabling,
// and the description it writes back, which builds the same control.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include <windows.h>

#include "BUTN.h"
#include "EDIT.h"
#include "EXZEDIT.h"
#include "FONTTAB.h"
#include "FrmWND.h"
#include "GUICORE.h"
#include "GuiHook.h"
#include "ScriptHostFixture.h"
#include "WND.h"
#include "WndItems.h"
#include "platform/afxwin.h"
#include "platform/ctledit.h"
#include "platform/testhooks.h"

namespace {

// Each test describes a window in script text, opens it through OpenWith and then looks at the
// live child windows. The script and the tests exchange values through the globals `d`, `v` and
// `out`, and what the script traces is read from P->Out.
class ExpandEditTest : public ScriptHostFixture {
 protected:
  void SetUp() override {
    // 273 is WM_COMMAND (0x111). The handler traces every command the window gets as "cmd id
    // code;", so a test can tell from the output which notifications arrived and with which id.
    SetUpHost("zkexpand", "Zelk->Load(\"Frm\");",
              "new Host::OnCommand(int, int) = <| param id, code; trace \"cmd \", id, \" \", code, \";\"; |>;\n"
              "event 273, Host::OnCommand;\n"
              "global h = instance Host(); global d; global out; global v;");
  }
  void TearDown() override { TearDownHost(); }
  // Does nothing when no window is open. Loops call it after each case so that the next OpenWith
  // starts without the old window, and the messages left by the deletion are pumped here rather
  // than in the next case.
  void Close() {
    if (Wnd) Wnd->DeleteFromScript();
    Wnd = nullptr;
    ZkPumpMessages();
  }
  // A new window with one expand edit of id 5 (`x`, 190 x 22), its members
  // set by the script text, and the items the other text appends to `d`.
  void OpenWith(const char* members, const char* more = "") {
    // The finished script has to fit in this buffer with both inserted texts, because snprintf
    // cuts off what is too long. Opened is raised first, so the first window is Expand1 and the
    // name built below finds the same one.
    char source[2048];
    snprintf(source, sizeof source,
             "d = instance FrmWnd(); d.Name = \"Expand%d\"; d.Type = \"popup\";"
             " d.left = 0; d.top = 0; d.right = 300; d.bottom = 200;"
             " { new x = instance %s(); x.ID = 5; x.IsVisible = TRUE; x->SetRect(10, 10, 200, 32);"
             " %s d ,= x; } %s"
             " Frm().WndList ,= d;",
             ++Opened, Cls, members, more);
    // A failing ASSERT leaves only this helper and not the calling test, which is one reason why
    // the tests check Expand() for null before they go on.
    ASSERT_EQ(Run(source), 0) << P->Err;
    P->ClearOutput();
    char name[32];
    snprintf(name, sizeof name, "Expand%d", Opened);
    Wnd = OpenAs(name);
    // Only the window itself is required here. A control that could not be made leaves its error
    // pending, and the tests of bad descriptions read it with Error() afterwards.
    ASSERT_TRUE(IsWindow(Wnd->m_hWnd)) << P->Err;
  }
  HWND Item(int id = 5) { return GetDlgItem(Wnd->m_hWnd, id); }
  // The result is null when the object behind the handle is not a GExpandEdit, so the tests also
  // use it to check the class of the control.
  GExpandEdit* Expand(int id = 5) { return dynamic_cast<GExpandEdit*>(CWnd::FromHandlePermanent(Item(id))); }
  HWND Inner(int id = 5) { return GetDlgItem(Item(id), GExpandEdit::kEditId); }
  HWND Arrow(int id = 5) { return GetDlgItem(Item(id), GExpandEdit::kButtonId); }
  // A child's rectangle in the control's client coordinates.
  RECT ChildRect(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    // A RECT is passed as two POINTs, hence the count of 2: both corners move from screen to
    // parent coordinates in one call.
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  int Opened = 0;
  const char* Cls = "FrmExpandEdit";  // the description class of `x`
};

TEST(ExpandEditRegistration, ExpandEditDescriptionsMakeExpandEdits) {
  EXPECT_EQ(FindItemMaker("FrmExpandEdit"), &GExpandEdit::Make);
  EXPECT_STREQ(ItemControlClass("FrmExpandEdit"), "GExpandEdit");
}

TEST_F(ExpandEditTest, AnEditAndAnArrowButtonShareTheWidth) {
  OpenWith("x.Text = \"start\";");
  ASSERT_NE(Expand(), nullptr) << P->Err;
  GEdit* edit = Expand()->InnerEdit();
  GButton* arrow = Expand()->Button();
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(edit->m_hWnd, Inner());
  EXPECT_EQ(arrow->m_hWnd, Arrow());
  EXPECT_EQ(edit->WindowText(), "start");
  // The arrow image of the extension, 4 x 7 pixels.
  EXPECT_EQ(arrow->GetImage().GetType(), ZV_OBJECT);
  EXPECT_STREQ(arrow->GetImage().GetClassName(), "MBmp");
  // The button keeps this width at every size and the edit takes the rest. With a scroll bar
  // metric of 17 the button is 18 wide, so a client width of 190 leaves 172 for the edit. The last
  // size below leaves it just 5 pixels.
  const int button = GetSystemMetrics(SM_CXHSCROLL) + 1;
  const struct {
    int cx, cy;
  } sizes[] = {{190, 22}, {100, 30}, {button + 5, 12}};
  for (const auto& size : sizes) {
    // Only the size changes, as the flags make the zero position and the zero order handle
    // ignored. The children must have been laid out again by the time the call returns.
    SetWindowPos(Item(), 0, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    RECT client;
    GetClientRect(Item(), &client);
    const RECT e = ChildRect(Inner()), b = ChildRect(Arrow());
    const int width = client.right - button;
    EXPECT_EQ(e.left, 0);
    EXPECT_EQ(e.top, 0);
    EXPECT_EQ(e.right, width) << size.cx;
    EXPECT_EQ(e.bottom, client.bottom) << size.cy;
    EXPECT_EQ(b.left, width) << size.cx;
    EXPECT_EQ(b.right - b.left, button);
    EXPECT_EQ(b.bottom, client.bottom) << size.cy;
  }
}

TEST_F(ExpandEditTest, HasBorderGivesTheClientEdge) {
  const struct {
    const char* members;
    uint16_t error;
    bool border;
  } cases[] = {
      {"", 0, false},
      {"x.HasBorder = FALSE;", 0, false},
      {"x.HasBorder = TRUE;", 0, true},
      {"x.HasBorder = 1;", ERR_MUST_BE_BOOLEAN, false},
  };
  for (const auto& c : cases) {
    OpenWith(c.members);
    EXPECT_EQ(Error(), c.error) << c.members;
    if (c.error) {
      // A pending error takes the control away; the slot answers no border.
      EXPECT_FALSE(IsWindow(Item())) << c.members;
      P->ClearErrorStatus();
      // The style slot is asked directly, on an object without a window, to show that it is the
      // one that raises the error: the status was cleared just before, and the same code must be
      // back after the call.
      GExpandEdit direct;
      EXPECT_EQ(direct.GetRscStyle(Wnd->Description()[0]) & WS_BORDER, 0u);
      EXPECT_EQ(Error(), c.error) << c.members;
      P->ClearErrorStatus();
    } else {
      ASSERT_NE(Expand(), nullptr) << c.members << P->Err;
      // The slot answers in terms of WS_BORDER, but on the finished window the border is looked
      // for as WS_EX_CLIENTEDGE in the extended style.
      const uint32_t edge = static_cast<uint32_t>(GetWindowLongA(Item(), GWL_EXSTYLE)) & WS_EX_CLIENTEDGE;
      EXPECT_EQ(edge != 0, c.border) << c.members;
    }
    Close();
  }
}

TEST_F(ExpandEditTest, ValueIsTheTextAndAVectorOfIdAndTextSetsItSilently) {
  OpenWith("x.Text = \"start\";");
  ASSERT_NE(Expand(), nullptr) << P->Err;
  // This refers to the script global itself. GetValue fills it for the script to trace, and what
  // the script then assigns to `v` is what SetValue reads.
  Variable& v = *P->GetGlobalVar("v");
  Expand()->GetValue(v);
  P->ClearOutput();
  ASSERT_EQ(Run("trace typeof(v), \" \", v; v = << 5, \"a\\nb\" >>;"), 0) << P->Err;
  EXPECT_EQ(P->Out, "String start");
  P->ClearOutput();
  // The newline of the script string must become a carriage return and line feed, so the three
  // characters a, \n, b give the length of 4 checked below.
  Expand()->SetValue(v);
  // Pumping first gives a posted notification the chance to show up in the output before it is
  // checked to be empty.
  ZkPumpMessages();
  EXPECT_EQ(Error(), 0) << P->Err;
  EXPECT_EQ(Expand()->InnerEdit()->WindowText(), "a\r\nb");
  // Set by the script: the window hears no change.
  EXPECT_EQ(P->Out, "");
  char text[32] = "";
  EXPECT_EQ(GetWindowTextA(Item(), text, sizeof text), 4);
  EXPECT_STREQ(text, "a\r\nb");
  EXPECT_EQ(GetWindowTextLengthA(Item()), 4);
  // The value must be a vector of exactly two elements. A bare string, one element and three
  // elements are each refused, and the text set before stays as it was.
  const char* wrong[] = {"v = \"text\";", "v = << 5 >>;", "v = << 5, \"a\", 1 >>;"};
  for (const char* value : wrong) {
    ASSERT_EQ(Run(value), 0) << P->Err;
    Expand()->SetValue(v);
    EXPECT_EQ(Error(), ERR_WRONG_PARAMETERS) << value;
    P->ClearErrorStatus();
    EXPECT_EQ(Expand()->InnerEdit()->WindowText(), "a\r\nb") << value;
  }
}

TEST_F(ExpandEditTest, TypingIsTheControlsOwnNotification) {
  OpenWith("");
  ASSERT_NE(Expand(), nullptr) << P->Err;
  P->ClearOutput();
  // The character goes straight to the inner edit, as a typed one would, so the notification
  // starts at the child and has to be passed on by the control.
  SendMessageA(Inner(), WM_CHAR, 'q', 1);
  ZkPumpMessages();
  // EN_UPDATE and EN_CHANGE, both with the control's id.
  EXPECT_NE(P->Out.find("cmd 5 768;"), std::string::npos) << P->Out;
  // The space after the 1 ends the id, so an id such as 10 would not match by mistake.
  EXPECT_EQ(P->Out.find("cmd 1 "), std::string::npos) << P->Out;
}

// The window's answer to the colour request of the control, as its inner
// edit makes it (forwarded by the control) and as the control itself.
TEST_F(ExpandEditTest, TheWindowColoursTheEditByItsReadOnlyStyle) {
  const struct {
    const char* members;
    bool readOnly;
    COLORREF back;
  } cases[] = {
      {"", false, GetSysColor(COLOR_WINDOW)},
      {"", true, GetSysColor(COLOR_BTNFACE)},
      {"x.BgColor = instance ColorRef(0x123456);", true, 0x123456},
  };
  for (const auto& c : cases) {
    OpenWith(c.members);
    ASSERT_NE(Expand(), nullptr) << c.members << P->Err;
    // The style changes after the window is open, so the colour must follow the style at the time
    // of the request and not the one at creation. The third case shows that a BgColor in the
    // description wins over the read-only colour.
    if (c.readOnly) SendMessageA(Inner(), EM_SETREADONLY, TRUE, 0);
    HDC dc = GetDC(Inner());
    // Handles can be compared here because GetSysColorBrush returns the system's own cached brush
    // and not a new one for each call.
    const HBRUSH expected =
        c.back == 0x123456 ? Expand()->GetBgBrush() : GetSysColorBrush(c.readOnly ? COLOR_BTNFACE : COLOR_WINDOW);
    // Windows sends the static request for a read-only or disabled edit and the edit request
    // otherwise. Both are sent in each case, to show that the style decides and not the message.
    for (UINT request : {WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC}) {
      // A colour that no case expects is set before each request. Without it the second request
      // could pass on the colour left by the first.
      SetBkColor(dc, 0x010101);
      const LRESULT brush =
          SendMessageA(Item(), request, static_cast<WPARAM>(dc), static_cast<LPARAM>(Inner()));
      EXPECT_EQ(static_cast<HBRUSH>(brush), expected) << c.members << " " << request;
      EXPECT_EQ(GetBkColor(dc), c.back) << c.members << " " << request;
    }
    ReleaseDC(Inner(), dc);
    Close();
  }
  // Another control is not the expand edit's business.
  GEdit other;
  HDC screen = GetDC(0);
  // The null brush says that the request was not handled.
  EXPECT_EQ(GExpandEdit::CtlColor(other, screen), HBRUSH(0));
  ReleaseDC(0, screen);
}

TEST_F(ExpandEditTest, DialogCodeWantsCharactersAndArrows) {
  OpenWith("");
  ASSERT_NE(Expand(), nullptr) << P->Err;
  EXPECT_EQ(SendMessageA(Item(), WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_WANTARROWS);
  // The style is added to the live edit, so the control must look at it on each WM_GETDLGCODE. An
  // edit that wants Return adds DLGC_WANTALLKEYS to the two codes above.
  SetWindowLongA(Inner(), GWL_STYLE, GetWindowLongA(Inner(), GWL_STYLE) | ES_WANTRETURN);
  EXPECT_EQ(SendMessageA(Item(), WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_WANTALLKEYS);
}

TEST_F(ExpandEditTest, EnablingReachesBothChildren) {
  OpenWith("");
  ASSERT_NE(Expand(), nullptr) << P->Err;
  // IsWindowEnabled tells only a window's own state, not that of its parent, so the children
  // report disabled only if the control passes the change on.
  EnableWindow(Item(), FALSE);
  EXPECT_FALSE(IsWindowEnabled(Inner()));
  EXPECT_FALSE(IsWindowEnabled(Arrow()));
  EnableWindow(Item(), TRUE);
  EXPECT_TRUE(IsWindowEnabled(Inner()));
  EXPECT_TRUE(IsWindowEnabled(Arrow()));
}

TEST_F(ExpandEditTest, TheFocusGoesToTheEditWithItsTextSelected) {
  OpenWith("x.Text = \"abc\";");
  ASSERT_NE(Expand(), nullptr) << P->Err;
  SetFocus(Item());
  EXPECT_EQ(GetFocus(), Inner());
  // Starting at 9 keeps an unanswered EM_GETSEL from looking like a selection that begins at 0.
  // The expected end of 3 is the length of "abc".
  DWORD start = 9, end = 9;
  SendMessageA(Inner(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 3u);
}

// The editing window shows the window's font unless its description names
// one.
TEST_F(ExpandEditTest, TheEditingWindowTakesTheWindowsFont) {
  OpenWith("", "d.Font = << \"Arial\", 10, 0 >>;");
  ASSERT_NE(Expand(), nullptr) << P->Err;
  // The third component is the description of the editing window. Its Font must equal the
  // description the font table holds for the window's own font.
  Variable* font = GUIMember(Expand()->Components()[2], "Font");
  ASSERT_NE(font, nullptr);
  Variable* known = GFontTable::FindFontDesc(Wnd->WndFont(), 0);
  ASSERT_NE(known, nullptr);
  *P->GetGlobalVar("v") = *font;
  *P->GetGlobalVar("out") = *known;
  P->ClearOutput();
  // The type is traced too, so that two equal values that are not font vectors do not pass.
  ASSERT_EQ(Run("trace typeof(v), \" \", v == out;"), 0) << P->Err;
  EXPECT_EQ(P->Out, "Vector TRUE");
}

// Parts that do not make an edit and a button: the error stays pending
// and the control is not made.
TEST_F(ExpandEditTest, PartsThatMakeNoEditOrButtonLeaveNoControl) {
  // The GUI errors are offsets from a base that the script knows as ERR_WINDOW_MUST_BE_OPENED, so
  // the expected codes are built from it at run time.
  const int32_t gui = Eval("return ERR_WINDOW_MUST_BE_OPENED;");
  // The first part must make an edit and the second a button with a text that is not empty. The
  // third may be missing, a number or an object of another class: the control is still made and no
  // error is left.
  const struct {
    const char* parts;
    int32_t error;
  } cases[] = {
      {"return << >>;", gui + GUI_WRONG_TYPE_OF_ITEM},
      {"return 7;", gui + GUI_WRONG_TYPE_OF_ITEM},
      {"new t = instance FrmText(); t->SetRect(0, 0, 0, 0); return << t, all[1], all[2] >>;",
       gui + GUI_WRONG_TYPE_OF_ITEM},
      {"new b = all[1]; b.Text = \"\"; return << all[0], b, all[2] >>;", ERR_WRONG_PARAMETERS},
      {"return << all[0], all[1] >>;", 0},
      {"return << all[0], all[1], 7 >>;", 0},
      {"return << all[0], all[1], instance FrmGluePair() >>;", 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    char source[512];
    // Each case gets a script class of its own, Parts0, Parts1 and so on, since all cases run in
    // one host. Its CreateComponents calls the inherited one and then returns a changed selection
    // of those parts.
    snprintf(source, sizeof source,
             "class Parts%d : FrmExpandEdit {}; new Parts%d::Parts%d(void) = <| |>;"
             " new Parts%d::CreateComponents(void) = <| new all = self->FrmExpandEdit::CreateComponents(); %s |>;",
             n, n, n, n, c.parts);
    ASSERT_EQ(Run(source), 0) << P->Err;
    char cls[16];
    // The number is raised only here, after the script above has used it. Cls then points into
    // this array, which lasts for one round of the loop, so the default name is put back after the
    // last case.
    snprintf(cls, sizeof cls, "Parts%d", n++);
    Cls = cls;
    OpenWith("");
    EXPECT_EQ(Error(), c.error) << c.parts << P->Err;
    EXPECT_EQ(IsWindow(Item()) != 0, c.error == 0) << c.parts;
    // The pending error must be gone before the next case runs its script and compares Error()
    // again.
    P->ClearErrorStatus();
    Close();
  }
  Cls = "FrmExpandEdit";
}

// The message hook hands the control the keys its edit does not keep; a
// Tab the control moved on is not moved again by the dialog manager.
TEST_F(ExpandEditTest, TheHookGivesTheControlTheKeysItsEditDoesNotKeep) {
  const struct {
    UINT key;
    int consumed;
    bool movedOn;
  } cases[] = {
      {VK_TAB, 1, true},
      {'A', 0, false},
      {VK_F5, 0, false},
      {VK_ESCAPE, 0, false},
  };
  // The plain edit with id 6 is a second tab stop, which gives Tab somewhere to go.
  OpenWith("x.IsTabStop = TRUE;",
           "{ new n = instance FrmEdit(); n.ID = 6; n.IsVisible = TRUE; n.IsTabStop = TRUE;"
           " n->SetRect(10, 50, 200, 72); d ,= n; }");
  ASSERT_NE(Expand(), nullptr) << P->Err;
  for (const auto& c : cases) {
    // Tab moves the focus away, so each case has to put it back into the inner edit.
    SetFocus(Inner());
    ASSERT_EQ(GetFocus(), Inner());
    MSG message = {};
    message.hwnd = Inner();
    message.message = WM_KEYDOWN;
    message.wParam = c.key;
    message.lParam = 1;
    // A result of 1 means that the key was used up here, and 0 that it goes on to normal handling.
    // For the keys other than Tab the focus must also stay in the inner edit.
    EXPECT_EQ(GUI_PreTranslateMessage(&message), c.consumed) << c.key;
    EXPECT_EQ(GetFocus(), c.movedOn ? Item(6) : Inner()) << c.key;
  }
}

TEST_F(ExpandEditTest, ADescriptionWrittenBackBuildsTheSameControl) {
  OpenWith("x.Text = \"start\"; x.HasBorder = TRUE; x.IsTabStop = TRUE; x.ExpandWidth = 240; x.ExpandHeight = 150;");
  ASSERT_NE(Expand(), nullptr) << P->Err;
  // The styles are taken from the first control before the second is built, to be compared with it
  // below.
  const uint32_t style = static_cast<uint32_t>(GetWindowLongA(Item(), GWL_STYLE));
  const uint32_t exStyle = static_cast<uint32_t>(GetWindowLongA(Item(), GWL_EXSTYLE));
  const char* fields =
      "trace typeof(out), \"|\", out.ID, \"|\", out.Text, \"|\", out.HasBorder, \"|\", out.ExpandWidth, \"|\","
      " out.ExpandHeight, \"|\", out.IsTabStop, \"|\", out.right - out.left, \"|\", out.bottom - out.top;";
  ASSERT_TRUE(GetItemDescription(*Wnd, *P->GetGlobalVar("out"), Expand())) << P->Err;
  P->ClearOutput();
  ASSERT_EQ(Run(fields), 0) << P->Err;
  // The size comes from the rectangle in OpenWith: 200 - 10 = 190 wide and 32 - 10 = 22 high.
  EXPECT_EQ(P->Out, "FrmExpandEdit|5|start|TRUE|240|150|TRUE|190|22");
  // Built again from what was written back, and written back again.
  ASSERT_EQ(Run("out.ID = 6; out.top = 50; out.bottom = 72;"), 0) << P->Err;
  ASSERT_NE(CreateItem(*Wnd, *P->GetGlobalVar("out"), kAfterLastItem), nullptr) << P->Err;
  GExpandEdit* again = Expand(6);
  ASSERT_NE(again, nullptr);
  // WS_GROUP is masked on both sides and may differ between the two controls. Every other style
  // bit has to match.
  EXPECT_EQ(static_cast<uint32_t>(GetWindowLongA(Item(6), GWL_STYLE)) & ~WS_GROUP, style & ~WS_GROUP);
  EXPECT_EQ(static_cast<uint32_t>(GetWindowLongA(Item(6), GWL_EXSTYLE)), exStyle);
  ASSERT_NE(again->InnerEdit(), nullptr);
  EXPECT_EQ(again->InnerEdit()->WindowText(), "start");
  // Clearing `out` makes sure that the fields traced next come from the second write-back and are
  // not left over from the first.
  ASSERT_EQ(Run("out = 0;"), 0);
  ASSERT_TRUE(GetItemDescription(*Wnd, *P->GetGlobalVar("out"), again)) << P->Err;
  P->ClearOutput();
  ASSERT_EQ(Run(fields), 0) << P->Err;
  EXPECT_EQ(P->Out, "FrmExpandEdit|6|start|TRUE|240|150|TRUE|190|22");
}

}  // namespace
