// Radio groups: the members of a dialog group (radios only, up to the next
// group start), the checked one, checking one, and the errors of a group
// that was built on a wrong item or whose window has gone.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "GUICORE.h"
#include "ScriptHostFixture.h"
#include "WND.h"
#include "platform/afxwin.h"
#include "platform/testhooks.h"

namespace {

// A check box item, a radio or not, starting a group or not.
std::string Check(int id, bool radio, bool groupStart) {
  const std::string n = std::to_string(id);
  return " { new c = instance FrmCheck(); c.ID = " + n + "; c.Text = \"r\"; c.IsRadio = " +
         (radio ? "TRUE" : "FALSE") + "; c.IsGroupStart = " + (groupStart ? "TRUE" : "FALSE") +
         "; c.left = 5; c.top = " + n + "0; c.right = 60; c.bottom = " + n + "9; d ,= c; }";
}

class RadioGroupTest : public ScriptHostFixture {
 protected:
  void SetUp() override {
    // 10 a push button starting the group, 11-13 radios, 14 a check box,
    // 15 a radio starting the next group, 16 a label.
    const std::string script = std::string("global h = instance Host(); global g, out;\n") +
                  "global d = instance FrmWnd(); d.Name = \"Radios\"; d.Type = \"popup\";"
                  " d.left = 0; d.top = 0; d.right = 200; d.bottom = 200;"
                  " { new b = instance FrmButton(); b.ID = 10; b.Text = \"push\"; b.IsGroupStart = TRUE;"
                  "   b.left = 5; b.top = 5; b.right = 60; b.bottom = 20; d ,= b; }"
                  + Check(11, true, false) + Check(12, true, false) + Check(13, true, false) +
                  Check(14, false, false) + Check(15, true, true) +
                  " { new t = instance FrmText(); t.ID = 16; t.Text = \"t\";"
                  "   t.left = 5; t.top = 170; t.right = 60; t.bottom = 180; d ,= t; }"
                  " Frm().WndList ,= d;";
    SetUpHost("zkradio", "Zelk->Load(\"Frm\");", script);
    if (HasFatalFailure()) return;
    Wnd = OpenAs("Radios");
    ASSERT_TRUE(IsWindow(Wnd->m_hWnd)) << P->Err;
    ASSERT_TRUE(IsWindow(GetDlgItem(Wnd->m_hWnd, 16))) << P->Err;
    P->ClearOutput();
  }
  void TearDown() override { TearDownHost("g = 0;"); }
  // Runs the script and answers its trace output, or "error " and the text
  // of the error it reported.
  std::string Trace(const std::string& source) {
    P->ClearOutput();
    P->ClearErrorStatus();
    Run(source.c_str());
    P->ClearErrorStatus();
    if (P->Err.empty()) return P->Out;
    // The error's own text: "ERROR: <text>  Zelk Function: ...".
    const size_t start = P->Err.find("ERROR: ");
    const size_t end = P->Err.find("  Zelk Function");
    if (start == std::string::npos || end == std::string::npos || end < start) return P->Err;
    return "error " + P->Err.substr(start + 7, end - start - 7);
  }
  int Checked(int id) { return static_cast<int>(SendMessageA(GetDlgItem(Wnd->m_hWnd, id), BM_GETCHECK, 0, 0)); }
};

TEST_F(RadioGroupTest, TheMembersAreTheRadiosOfTheGroup) {
  const struct {
    const char* source;
    const char* out;
  } cases[] = {
      {"g = instance GRadioGroup(10, h); trace g->GetCount();", "3"},
      {"out = g->GetIDs(); trace out[0], \" \", out[1], \" \", out[2];", "11 12 13"},
      {"trace typeof(g->GetSel());", "empty"},
      {"g->SetSel(1); trace g->GetSel();", "1"},
      // An index out of the group changes nothing.
      {"g->SetSel(3);", "error Out of group"},
      {"trace g->GetSel();", "1"},
      {"g->SetSel(-2);", "error Out of group"},
      {"trace g->GetSel();", "1"},
      {"g->SetSel(-1); trace typeof(g->GetSel());", "empty"},
      {"g->SetSel(-1); trace typeof(g->GetSel());", "empty"},
      // A group starting with a radio: only itself up to the label.
      {"g->Constr(15, h); trace g->GetCount(), \" \", g->GetIDs()[0];", "1 15"},
  };
  for (const auto& c : cases) EXPECT_EQ(Trace(c.source), c.out) << c.source;
}

TEST_F(RadioGroupTest, ACheckOutOfRangeLeavesTheCheckedMember) {
  ASSERT_EQ(Trace("g = instance GRadioGroup(10, h); g->SetSel(2);"), "");
  EXPECT_EQ(Checked(13), BST_CHECKED);
  EXPECT_EQ(Trace("g->SetSel(3);"), "error Out of group");
  EXPECT_EQ(Checked(11), BST_UNCHECKED);
  EXPECT_EQ(Checked(12), BST_UNCHECKED);
  EXPECT_EQ(Checked(13), BST_CHECKED);
  // Checking one unchecks the others; with two checked the first counts.
  EXPECT_EQ(Trace("g->SetSel(0);"), "");
  EXPECT_EQ(Checked(11), BST_CHECKED);
  EXPECT_EQ(Checked(13), BST_UNCHECKED);
  SendMessageA(GetDlgItem(Wnd->m_hWnd, 12), BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(GetDlgItem(Wnd->m_hWnd, 11), BM_SETCHECK, BST_UNCHECKED, 0);
  SendMessageA(GetDlgItem(Wnd->m_hWnd, 13), BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(Trace("trace g->GetSel();"), "1");
  // The check box outside the radios is never touched.
  SendMessageA(GetDlgItem(Wnd->m_hWnd, 14), BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(Trace("g->SetSel(-1);"), "");
  EXPECT_EQ(Checked(14), BST_CHECKED);
  EXPECT_EQ(Checked(12), BST_UNCHECKED);
}

TEST_F(RadioGroupTest, AGroupOnAWrongItemIsStillBuiltAndReports) {
  ASSERT_EQ(Trace("g = instance GRadioGroup(10, h);"), "");
  const struct {
    const char* build;
    const char* error;
  } cases[] = {
      {"g->Constr(99, h);", "error Undefined window item: 'ID = 99'"},
      {"g->Constr(12, h);", "error Window item must be group start: 'ID = 12'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trace(c.build), c.error) << c.build;
    // Built and joined, with no first item.
    EXPECT_EQ(Trace("trace typeof(g);"), "GRadioGroup") << c.build;
    EXPECT_EQ(Trace("trace g->GetCount();"), "error Undefined window item") << c.build;
    EXPECT_EQ(Trace("g->SetSel(0);"), "error Undefined window item") << c.build;
    // Built again on a group start, it works.
    EXPECT_EQ(Trace("g->Constr(10, h); trace g->GetCount();"), "3") << c.build;
  }
}

TEST_F(RadioGroupTest, AfterTheWindowIsClosedEveryMethodReports) {
  ASSERT_EQ(Trace("g = instance GRadioGroup(10, h); trace g->GetCount();"), "3");
  Wnd->DestroyWindow();
  ZkPumpMessages();
  const char* calls[] = {"g->GetCount();", "g->GetIDs();", "g->GetSel();", "g->SetSel(0);", "g->SetSel(-1);"};
  for (const char* call : calls) EXPECT_EQ(Trace(call), "error Undefined window item") << call;
}

}  // namespace
