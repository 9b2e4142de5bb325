// Text labels: the style a FrmText description gives, the description a
// label writes back (and builds again), the text as the item value, and
// the "Static" controls a template window takes over.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "GUICORE.h"
#include "ZelkError.h"
#include "ScriptHostFixture.h"
#include "STATIC.h"
#include "WND.h"
#include "WndItems.h"
#include "platform/afxwin.h"
#include "platform/testhooks.h"

namespace {

// Feeds FrmText descriptions to label controls and compares the result with what Win32 reports for
// the window. A test queues a window description in script, or names a template in a library,
// opens it by name and fetches the label's GStatic from the window. From there it reads styles,
// exchanges values through v and out, or has the description written back. There are two host
// objects because the round-trip test keeps two windows open at once, Wnd on h and Again on h2.
class StaticTest : public ScriptHostFixture {
 protected:
  void SetUp() override {
    // Frm().Texts gives the value test its lookups: id 7 is "seven" and the key TITLE is "The
    // title". No entry has id 8, and one row relies on that.
    SetUpHost("zkstatic", "Zelk->Load(\"Frm\"); Zelk->Load(\"wndtestres\");",
              "global h = instance Host(); global h2 = instance Host();\n"
              "global t = instance FrmText(); global v, out;\n"
              "Frm().Texts = << << 7, \"seven\" >>, << \"TITLE\", \"The title\" >> >>;");
  }
  // Again is kept by this class, so it is deleted and set to null here, before TearDownHost gets
  // the script that lets both hosts go.
  void TearDown() override {
    P->ClearErrorStatus();
    if (Again) Again->DeleteFromScript();
    Again = nullptr;
    TearDownHost("", "h = 0; h2 = 0;");
  }
  GWnd* Open(const char* name, const char* host, const char* lib = "") { return OpenAs(name, host, lib); }
  // Holds at most 63 characters and the closing zero; GetWindowTextA cuts off anything longer, so
  // the labels compared here must stay shorter.
  static std::string Text(HWND hwnd) {
    char text[64] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
  }
  // GetWindowLongA returns a signed value. The cast lets the bits be masked and compared as
  // unsigned flags.
  static uint32_t Style(HWND hwnd) { return static_cast<uint32_t>(GetWindowLongA(hwnd, GWL_STYLE)); }
  static uint32_t ExStyle(HWND hwnd) { return static_cast<uint32_t>(GetWindowLongA(hwnd, GWL_EXSTYLE)); }

  // The window built from the descriptions that the first one wrote back. It is null except in the
  // round-trip test.
  GWnd* Again = nullptr;
};

// A description "Labels" with three labels: 5 plain, 6 centred with a
// border, 7 right-aligned.
const char kLabels[] =
    "global d = instance FrmWnd(); d.Name = \"Labels\"; d.Type = \"popup\";"
    " d.left = 0; d.top = 0; d.right = 200; d.bottom = 150;"
    " { new a = instance FrmText(); a.ID = 5; a.Text = \"plain\"; a.IsVisible = TRUE;"
    "   a.left = 10; a.top = 10; a.right = 90; a.bottom = 30; d ,= a; }"
    " { new a = instance FrmText(); a.ID = 6; a.Text = \"middle\"; a.IsVisible = TRUE; a.HasBorder = TRUE;"
    "   a.TextAlign = \"center\"; a.left = 10; a.top = 40; a.right = 90; a.bottom = 60; d ,= a; }"
    " { new a = instance FrmText(); a.ID = 7; a.Text = \"end\"; a.IsVisible = TRUE; a.TextAlign = \"right\";"
    "   a.left = 10; a.top = 70; a.right = 90; a.bottom = 90; d ,= a; }"
    " Frm().WndList ,= d;";

TEST_F(StaticTest, StyleFromBorderAndAlignment) {
  // SS_LEFT is 0, so a row expecting plain WS_CHILD also states that the text is left-aligned.
  // Border and alignment are judged apart: a wrong word still leaves the border on, and a wrong
  // border still leaves the text centred. A border appears here as WS_BORDER, unlike on the
  // finished window in the next test.
  const struct {
    const char* set;
    DWORD style;
    uint16_t error;
  } cases[] = {
      {"", WS_CHILD, 0},
      {"t.TextAlign = \"left\";", WS_CHILD | SS_LEFT, 0},
      {"t.TextAlign = \"center\";", WS_CHILD | SS_CENTER, 0},
      {"t.TextAlign = \"right\";", WS_CHILD | SS_RIGHT, 0},
      {"t.HasBorder = TRUE;", WS_CHILD | WS_BORDER, 0},
      {"t.HasBorder = FALSE; t.TextAlign = \"right\"; t.IsVisible = TRUE;", WS_CHILD | WS_VISIBLE | SS_RIGHT, 0},
      // Another word, another case of a word, or no text: error 3 and the
      // text stays left-aligned.
      {"t.TextAlign = \"justify\";", WS_CHILD, ERR_WRONG_PARAMETERS},
      {"t.TextAlign = \"Center\";", WS_CHILD, ERR_WRONG_PARAMETERS},
      {"t.TextAlign = 1;", WS_CHILD, ERR_WRONG_PARAMETERS},
      {"t.TextAlign = \"justify\"; t.HasBorder = TRUE;", WS_CHILD | WS_BORDER, ERR_WRONG_PARAMETERS},
      // A border that is no boolean: error 73, none drawn.
      {"t.HasBorder = 1; t.TextAlign = \"center\";", WS_CHILD | SS_CENTER, ERR_MUST_BE_BOOLEAN},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run((std::string("t = instance FrmText(); ") + c.set).c_str()), 0) << c.set << P->Err;
    // No window is made; the style is worked out from the description alone.
    GStatic label;
    EXPECT_EQ(label.GetRscStyle(Global("t")), c.style) << c.set;
    EXPECT_EQ(Taken(), c.error) << c.set;
  }
}

TEST_F(StaticTest, LabelsAreMadeWrittenBackAndBuiltAgain) {
  ASSERT_EQ(Run(kLabels), 0) << P->Err;
  Wnd = Open("Labels", "h");
  ASSERT_TRUE(IsWindow(Wnd->m_hWnd)) << P->Err;
  EXPECT_EQ(P->Err, "");
  // The middle label is described with HasBorder, and on the real window that becomes the extended
  // style WS_EX_CLIENTEDGE. Reading back must turn this edge into HasBorder TRUE again.
  const struct {
    int id;
    const char* text;
    uint32_t align;
    uint32_t clientEdge;
    const char* readBack;  // HasBorder, TextAlign and Text written back
  } cases[] = {
      {5, "plain", SS_LEFT, 0, "FrmText FALSE left plain"},
      {6, "middle", SS_CENTER, WS_EX_CLIENTEDGE, "FrmText TRUE center middle"},
      {7, "end", SS_RIGHT, 0, "FrmText FALSE right end"},
  };
  // The second window starts without labels. Each pass of the loop below adds one description read
  // back from the first window.
  ASSERT_EQ(Run("global d2 = instance FrmWnd(); d2.Name = \"Again\"; d2.Type = \"popup\";"
                " d2.left = 0; d2.top = 0; d2.right = 200; d2.bottom = 150;"),
            0);
  for (const auto& c : cases) {
    HWND item = GetDlgItem(Wnd->m_hWnd, c.id);
    ASSERT_TRUE(IsWindow(item)) << c.id;
    GControl* part = GetControlPart(*Wnd, CWnd::FromHandle(item));
    ASSERT_NE(dynamic_cast<GStatic*>(part), nullptr) << c.id;
    char className[16] = {};
    GetClassNameA(item, className, sizeof className);
    EXPECT_STREQ(className, "Static");
    EXPECT_EQ(Text(item), c.text);
    // WS_BORDER is in the mask so that it must be absent even on the bordered label. The remaining
    // bits are 0, SS_CENTER or SS_RIGHT.
    EXPECT_EQ(Style(item) & (SS_CENTER | SS_RIGHT | WS_BORDER), c.align) << c.id;
    EXPECT_EQ(ExStyle(item) & WS_EX_CLIENTEDGE, c.clientEdge) << c.id;
    ASSERT_TRUE(GetItemDescription(*Wnd, Global("out"), CWnd::FromHandle(item))) << P->Err;
    P->ClearOutput();
    // The trailing d2 ,= out is the step that carries the label over to the second window.
    ASSERT_EQ(Run("trace typeof(out), \" \", out.HasBorder, \" \", out.TextAlign, \" \", out.Text; d2 ,= out;"), 0)
        << P->Err;
    EXPECT_EQ(P->Out, c.readBack) << c.id;
  }
  // The descriptions written back build the same labels again.
  ASSERT_EQ(Run("Frm().WndList ,= d2;"), 0) << P->Err;
  // Opened on h2, since h already belongs to the first window, which stays open for the
  // comparison.
  Again = Open("Again", "h2");
  ASSERT_TRUE(IsWindow(Again->m_hWnd)) << P->Err;
  for (const auto& c : cases) {
    HWND first = GetDlgItem(Wnd->m_hWnd, c.id), second = GetDlgItem(Again->m_hWnd, c.id);
    ASSERT_TRUE(IsWindow(second)) << c.id;
    // Whole style words are compared, not masked ones, so a bit lost or gained on the way through
    // the description shows up.
    EXPECT_EQ(Style(second), Style(first)) << c.id;
    EXPECT_EQ(ExStyle(second), ExStyle(first)) << c.id;
    EXPECT_EQ(Text(second), c.text);
    RECT a, b;
    GetWindowRect(first, &a);
    GetWindowRect(second, &b);
    // The rectangles are in screen coordinates, so only widths and heights are compared.
    EXPECT_EQ(b.right - b.left, a.right - a.left);
    EXPECT_EQ(b.bottom - b.top, a.bottom - a.top);
  }
}

TEST_F(StaticTest, TheTextIsTheValue) {
  ASSERT_EQ(Run(kLabels), 0) << P->Err;
  Wnd = Open("Labels", "h");
  ASSERT_TRUE(IsWindow(Wnd->m_hWnd)) << P->Err;
  HWND item = GetDlgItem(Wnd->m_hWnd, 5);
  GControl* part = GetControlPart(*Wnd, CWnd::FromHandle(item));
  ASSERT_NE(part, nullptr);
  // The rows run in order on one label. The empty text is a valid value, and the row after it puts
  // "again" there so that the refused values have something to leave untouched. An id without a
  // text, 8, is refused like a value of the wrong form.
  const struct {
    const char* value;
    const char* shown;  // the window text afterwards
    uint16_t error;
  } cases[] = {
      {"<< 5, \"new\" >>", "new", 0},
      // A number is a text id, a key a named text.
      {"<< 5, 7 >>", "seven", 0},
      {"<< 5, instance FrmKey(\"TITLE\") >>", "The title", 0},
      {"<< 5, \"\" >>", "", 0},
      {"<< 5, \"again\" >>", "again", 0},
      // Anything else is error 3 and the text stays.
      {"<< 5 >>", "again", ERR_WRONG_PARAMETERS},
      {"<< 5, \"a\", \"b\" >>", "again", ERR_WRONG_PARAMETERS},
      {"<< 5, << \"a\" >> >>", "again", ERR_WRONG_PARAMETERS},
      {"\"text\"", "again", ERR_WRONG_PARAMETERS},
      {"<< 5, 8 >>", "again", ERR_WRONG_PARAMETERS},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run((std::string("v = ") + c.value + ";").c_str()), 0) << c.value << P->Err;
    part->SetValue(Global("v"));
    EXPECT_EQ(Taken(), c.error) << c.value;
    EXPECT_EQ(Text(item), c.shown) << c.value;
    // Asked after refused values as well: reading must succeed and give the text still shown.
    part->GetValue(Global("out"));
    EXPECT_EQ(Taken(), 0);
    P->ClearOutput();
    ASSERT_EQ(Run("trace typeof(out), \":\", out;"), 0) << P->Err;
    // The type is traced in front of the text, so an empty label is seen to answer an empty String
    // and not an empty variable.
    EXPECT_EQ(P->Out, std::string("String:") + c.shown) << c.value;
  }
  // A label given a text id writes the looked-up text back.
  ASSERT_EQ(Run("v = << 5, 7 >>;"), 0);
  // The label keeps no trace of the id 7 in its description, only the text "seven" that it stood
  // for.
  part->SetValue(Global("v"));
  ASSERT_TRUE(GetItemDescription(*Wnd, Global("out"), CWnd::FromHandle(item))) << P->Err;
  P->ClearOutput();
  ASSERT_EQ(Run("trace out.Text;"), 0) << P->Err;
  EXPECT_EQ(P->Out, "seven");
}

TEST_F(StaticTest, AWideLabelAnswersAWString) {
  ASSERT_EQ(Run("global d = instance FrmWnd(); d.Name = \"Wide\"; d.Type = \"popup\";"
                " d.left = 0; d.top = 0; d.right = 200; d.bottom = 150;"
                " { new a = instance FrmText(); a.ID = 5; a.Text = \"wide\"; a.IsWString = TRUE;"
                "   a.left = 10; a.top = 10; a.right = 90; a.bottom = 30; d ,= a; }"
                " Frm().WndList ,= d;"),
            0)
      << P->Err;
  Wnd = Open("Wide", "h");
  ASSERT_TRUE(IsWindow(Wnd->m_hWnd)) << P->Err;
  GControl* part = GetControlPart(*Wnd, CWnd::FromHandle(GetDlgItem(Wnd->m_hWnd, 5)));
  ASSERT_NE(part, nullptr);
  // IsWString in the description changes the type that GetValue answers; Data then shows the bytes
  // of the text.
  part->GetValue(Global("out"));
  P->ClearOutput();
  ASSERT_EQ(Run("trace typeof(out), \":\", out.Data;"), 0) << P->Err;
  // The text in 16-bit characters, with its closing zero.
  EXPECT_EQ(P->Out, "WString:w\\0x00i\\0x00d\\0x00e\\0x00\\0x00");
}

TEST_F(StaticTest, ATemplateTakesOverItsTexts) {
  // This window comes from a template in the wndtestres library, so no description is queued
  // first. Its control 103 must still get a GStatic.
  Wnd = Open("Boxes", "h", "wndtestres");
  ASSERT_TRUE(IsWindow(Wnd->m_hWnd)) << P->Err;
  HWND item = GetDlgItem(Wnd->m_hWnd, 103);
  GControl* part = GetControlPart(*Wnd, CWnd::FromHandle(item));
  ASSERT_NE(dynamic_cast<GStatic*>(part), nullptr);
  // The group box is no text.
  EXPECT_EQ(GetControlPart(*Wnd, CWnd::FromHandle(GetDlgItem(Wnd->m_hWnd, 101))), nullptr);
  part->GetValue(Global("out"));
  // The value goes to out and the description to v, so that one trace can show both.
  ASSERT_TRUE(GetItemDescription(*Wnd, Global("v"), CWnd::FromHandle(item))) << P->Err;
  P->ClearOutput();
  ASSERT_EQ(Run("trace out, \" \", typeof(v), \" \", v.ID, \" \", v.TextAlign, \" \", v.HasBorder;"), 0) << P->Err;
  EXPECT_EQ(P->Out, "Plain FrmText 103 left FALSE");
}

}  // namespace
