// Commands from the controls of a script window: after the window's own
// routing, every script object joined to the control hears 273 with the
// window's script object, the control id and the notification code; a
// window handler that answers other than -1 keeps them from it, and a
// permanent child without a control part is reported.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "CONTROL.h"
#include "GUICORE.h"
#include "Owner.h"
#include "PrivateIni.h"
#include "ProcessorHarness.h"
#include "WND.h"
#include "ZVConnect.h"
#include "guictrl.h"
#include "platform/testhooks.h"

namespace {

class CommandControl : public GUIControl {};

class WndCommandsTest : public ProcessorFixture<>, public PrivateIni {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeIni("zkcmd"));
    ProcessorFixture::SetUp();
    // The window's script object makes no window of the module: the test
    // joins one it made itself, with a control whose script object is c.
    // The hosts load the base module (RECT) before any script.
    ASSERT_EQ(Run("Zelk->Load(\"basemod\"); Zelk->Load(\"Frm\");\n"
                  "class Host : GWnd { answer; };\n"
                  "new Host::Host(void) = <| .answer = -1; |>;\n"
                  "new Host::OnCmd(int, int) = <| param id, code; trace \"window \", id, \" \", code, \" \"; return .answer; |>;\n"
                  "event 273, Host::OnCmd;\n"
                  "class K : GControl { name; };\n"
                  "new K::K(object String) = <| param n; .name = n; |>;\n"
                  "new K::OnCmd(any, int, int) = <| param w, id, code; trace .name, \" \", typeof(w), \" \", id, \" \", code, \" \"; return 5; |>;\n"
                  "event 273, K::OnCmd;\n"
                  "global h = instance Host(); global c = instance K(\"c\");"),
              0)
        << P->Err;
    GuiBase = Eval("return ERR_WINDOW_MUST_BE_OPENED;");
    Wnd = new GWnd("", nullptr, "", false);
    Wnd->JoinScript(*P->GetGlobalVar("h"));
    Wnd->Open();
    ASSERT_TRUE(IsWindow(Wnd->m_hWnd)) << P->Err;
    Control = new CommandControl;
    ASSERT_TRUE(Control->CreateEx(0, GUIControlClassName(), "", WS_CHILD | WS_VISIBLE, 5, 6, 35, 24, Wnd->m_hWnd,
                                  static_cast<HMENU>(42)));
    P->ClearOutput();
  }
  void TearDown() override {
    P->ClearErrorStatus();
    if (Control) {
      Control->BreakJoint();
      if (Control->m_hWnd) Control->DestroyWindow();
      delete Control;
    }
    if (Wnd) Wnd->DeleteFromScript();
    Run("h = 0; c = 0;");
    ZkPumpMessages();
    P->ClearErrorStatus();
    ProcessorFixture::TearDown();
    RemoveIni();
    // The next test builds a processor of its own: its Frm::GetID is not this one.
    GUIForgetCachedFunctions();
  }
  LRESULT Command(WORD id, WORD code, HWND from) {
    return SendMessageA(Wnd->m_hWnd, WM_COMMAND, MAKEWPARAM(id, code), static_cast<LPARAM>(from));
  }
  int32_t GuiBase = 0;
  GWnd* Wnd = nullptr;
  CommandControl* Control = nullptr;
};

TEST_F(WndCommandsTest, EveryScriptObjectOfTheControlHearsTheCommand) {
  // Without script objects only the window hears it.
  Command(42, 5, Control->m_hWnd);
  EXPECT_EQ(P->Out, "window 42 5 ");
  Control->JoinScriptObject(P->GetGlobalVar("c"));
  P->ClearOutput();
  Command(42, 5, Control->m_hWnd);
  EXPECT_EQ(P->Out, "window 42 5 c Host 42 5 ");
  EXPECT_EQ(P->Err, "");
}

TEST_F(WndCommandsTest, TheWindowsHandlerAnsweringKeepsTheControlsObjectsFromIt) {
  Control->JoinScriptObject(P->GetGlobalVar("c"));
  struct Case {
    const char* Answer;
    const char* Out;
  } cases[] = {{"0", "window 42 1 "}, {"3", "window 42 1 "}, {"-1", "window 42 1 c Host 42 1 "}};
  for (const Case& c : cases) {
    ASSERT_EQ(Run((std::string("h.answer = ") + c.Answer + ";").c_str()), 0);
    P->ClearOutput();
    Command(42, 1, Control->m_hWnd);
    EXPECT_EQ(P->Out, c.Out) << c.Answer;
  }
}

TEST_F(WndCommandsTest, APostedCommandIsHandledAsACommand) {
  Control->JoinScriptObject(P->GetGlobalVar("c"));
  struct Case {
    const char* Answer;
    LRESULT Result;
    const char* Out;
  } cases[] = {
      {"0", 0, "window 42 3 "},
      {"9", 9, "window 42 3 "},
      // Declined: the answer of the window's own command routing, which
      // knows no id 42.
      {"-1", 0, "window 42 3 c Host 42 3 "},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run((std::string("h.answer = ") + c.Answer + ";").c_str()), 0);
    P->ClearOutput();
    EXPECT_EQ(SendMessageA(Wnd->m_hWnd, 1034, MAKEWPARAM(42, 3), static_cast<LPARAM>(Control->m_hWnd)), c.Result)
        << c.Answer;
    EXPECT_EQ(P->Out, c.Out) << c.Answer;
  }
  // 1035 closes the window.
  SendMessageA(Wnd->m_hWnd, 1035, 0, 0);
  EXPECT_EQ(Wnd->m_hWnd, HWND(0));
  EXPECT_EQ(Control->m_hWnd, HWND(0));
}

TEST_F(WndCommandsTest, TheInPlaceEditOfATreeIsNoCommandOfTheWindow) {
  CommandControl tree;
  ASSERT_TRUE(tree.CreateEx(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE, 50, 6, 100, 80, Wnd->m_hWnd,
                            static_cast<HMENU>(43)));
  HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 2, 2, 60, 16, tree.m_hWnd, static_cast<HMENU>(1), 0,
                              nullptr);
  ASSERT_TRUE(IsWindow(edit));
  EXPECT_EQ(Command(1, EN_CHANGE, edit), 0);
  EXPECT_EQ(P->Out, "");
  // The same edit in the window itself reports as usual.
  HWND own = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 2, 2, 60, 16, Wnd->m_hWnd, static_cast<HMENU>(44), 0,
                             nullptr);
  Command(44, EN_CHANGE, own);
  EXPECT_EQ(P->Out, "window 44 " + std::to_string(EN_CHANGE) + " ");
  tree.DestroyWindow();
}

// Where the context-menu seam was asked to show a menu.
std::vector<std::pair<GWnd*, POINT>> gShown;
bool RecordShown(GWnd& window, POINT screen) {
  gShown.push_back({&window, screen});
  return true;
}

TEST_F(WndCommandsTest, ARightButtonReleaseShowsTheContextMenuOfAWindowThatHasOne) {
  ASSERT_EQ(Run("Zelk->Load(\"wndtestres\"); global p = instance Host();"), 0) << P->Err;
  GWnd* plain = new GWnd("Plain", nullptr, "wndtestres", false);
  plain->JoinScript(*P->GetGlobalVar("p"));
  plain->Open();
  ASSERT_TRUE(IsWindow(plain->m_hWnd)) << P->Err;
  ASSERT_TRUE(plain->HasContextMenu());
  ASSERT_FALSE(Wnd->HasContextMenu());
  GWnd::SetContextMenuShower(RecordShown);
  gShown.clear();
  SendMessageA(Wnd->m_hWnd, WM_RBUTTONUP, 0, MAKELPARAM(5, 7));
  EXPECT_TRUE(gShown.empty());
  SendMessageA(plain->m_hWnd, WM_RBUTTONUP, 0, MAKELPARAM(5, 7));
  ASSERT_EQ(gShown.size(), 1u);
  POINT expected = {5, 7};
  ClientToScreen(plain->m_hWnd, &expected);
  EXPECT_EQ(gShown[0].first, plain);
  EXPECT_EQ(gShown[0].second.x, expected.x);
  EXPECT_EQ(gShown[0].second.y, expected.y);
  GWnd::SetContextMenuShower(nullptr);
  plain->DeleteFromScript();
  Run("p = 0;");
}

TEST_F(WndCommandsTest, APermanentChildWithoutControlPartIsReported) {
  CWnd plain;
  ASSERT_TRUE(plain.CreateEx(0, "Static", "", WS_CHILD, 0, 0, 10, 10, Wnd->m_hWnd, static_cast<HMENU>(17)));
  P->ClearErrorStatus();
  Command(17, 0, plain.m_hWnd);
  EXPECT_EQ(P->Out, "window 17 0 ");
  ASSERT_TRUE(P->GetErrorStatus());
  EXPECT_EQ(P->GetLastError(), GuiBase + GUI_WRONG_TYPE_OF_ITEM);
  EXPECT_NE(P->Err.find("ID = 17"), std::string::npos) << P->Err;
  P->ClearErrorStatus();
  // A window the library has no object for is no item of the window: no report.
  HWND foreign = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 10, 10, Wnd->m_hWnd, static_cast<HMENU>(18), 0, nullptr);
  P->ClearOutput();
  Command(18, 0, foreign);
  EXPECT_EQ(P->Out, "window 18 0 ");
  EXPECT_FALSE(P->GetErrorStatus());
  plain.DestroyWindow();
}

}  // namespace
