// Script windows end to end: a script opens GWnd and GModalWnd windows
// from the library's default template, its hooks run in their order, it
// closes them, and events travel both ways between window and script.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "Interpreter.h"
#include "Owner.h"
#include "FreshProcess.h"
#include "GUICORE.h"
#include "PrivateIni.h"
#include "ProcessorHarness.h"
#include "WND.h"
#include "ZVConnect.h"
#include "platform/testhooks.h"

namespace {

class ScriptWindowTest : public ProcessorFixture<>, public PrivateIni {
 protected:
  void SetUp() override {
    // The windows' default font is kept in the run time's ini file: a
    // file of the test's own.
    ASSERT_TRUE(MakeIni("zkwnd"));
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"Frm\");"), 0) << P->Err;
    ASSERT_EQ(Run("class W : GWnd { log; };\n"
                  "new W::W(void) = <| self->GWnd(); |>;\n"
                  "new W::W(object String) = <| param n; self->GWnd(n); |>;\n"
                  "new W::W(object String, object String) = <| param n, l; self->GWnd(n, l); |>;\n"
                  "new W::W(object String, refer object GWnd) = <| param n, p; self->GWnd(n, p); |>;\n"
                  "new W::CanOpen(void) = <| trace \"CanOpen \"; return TRUE; |>;\n"
                  "new W::Setup(void) = <| trace \"Setup \"; |>;\n"
                  "new W::CanClose(void) = <| trace \"CanClose \"; return TRUE; |>;\n"
                  "new W::Cleanup(void) = <| trace \"Cleanup \"; |>;\n"
                  "new W::_LoadPlacement(int, boolean) = <| param m, s; trace \"Load \", m, \" \"; return TRUE; |>;\n"
                  "new W::_SavePlacement(int, boolean) = <| param m, s; trace \"Save \"; |>;\n"
                  "new W::OnUser(int) = <| param n; trace \"user \", n, \" \"; return 0; |>;\n"
                  "new W::OnOther(int) = <| param n; trace \"other \", n, \" \"; return 0; |>;\n"
                  "new W::OnClick(int, int) = <| param x, y; trace \"click \", x, \",\", y, \" \"; return 0; |>;\n"
                  "event 1200, W::OnUser; event 1201, W::OnOther; event 513, W::OnClick;\n"),
              0)
        << P->Err;
    P->ClearOutput();
  }
  void TearDown() override {
    P->ClearErrorStatus();
    Run("w = 0;");
    ZkPumpMessages();
    ProcessorFixture::TearDown();
    RemoveIni();
    // The next test builds a processor of its own: its Frm::GetID is not this one.
    GUIForgetCachedFunctions();
  }
  int32_t Base() { return Eval("return ERR_WINDOW_MUST_BE_OPENED;"); }
  HWND Handle() { return static_cast<HWND>(Eval("return w->GetID();")); }
};

TEST_F(ScriptWindowTest, AnEmptyTemplateNameOpensTheDefaultWindow) {
  ASSERT_EQ(Run("global w = instance GWnd(); w->Open(); trace w->IsOpen(), \" \", w.TemplateName, \"|\";"), 0)
      << P->Err;
  EXPECT_EQ(P->Out, "TRUE |");
  HWND hwnd = Handle();
  ASSERT_TRUE(IsWindow(hwnd));
  // The default template: a popup with caption and sizing frame, one
  // static text with id -1 off the window.
  EXPECT_EQ(static_cast<uint32_t>(GetWindowLongA(hwnd, GWL_STYLE)) & 0xFFFF0000u, 0x84CF0000u);
  HWND text = GetDlgItem(hwnd, 0xFFFF);
  ASSERT_TRUE(IsWindow(text));
  char className[32] = {};
  GetClassNameA(text, className, sizeof className);
  EXPECT_STREQ(className, "Static");
}

TEST_F(ScriptWindowTest, HooksRunInTheirOrderAndCloseAsksFirst) {
  ASSERT_EQ(Run("global w = instance W(); w->Open(); w->Close(); trace w->IsOpen();"), 0) << P->Err;
  EXPECT_EQ(P->Out, "CanOpen Setup CanClose Cleanup FALSE");
}

TEST_F(ScriptWindowTest, CanOpenFalseKeepsTheWindowClosed) {
  ASSERT_EQ(Run("class N : GWnd {}; new N::N(void) = <| self->GWnd(); |>; new N::CanOpen(void) = <| return FALSE; |>;\n"
                "global w = instance N();"),
            0);
  EXPECT_EQ(Run("w->Open();"), Base() + 2);
  EXPECT_NE(P->Err.find("Can't open window"), std::string::npos) << P->Err;
  EXPECT_EQ(Eval("return w->IsOpen();"), 0);
}

TEST_F(ScriptWindowTest, CanCloseFalseKeepsTheWindowAndIsAskedAgain) {
  ASSERT_EQ(Run("class K : W { answer; };\n"
                "new K::K(void) = <| self->W(); |>;\n"
                "new K::CanClose(void) = <| trace \"ask \"; return .answer; |>;\n"
                "global w = instance K(); w.answer = FALSE; w->Open(); w->Close(); trace w->IsOpen(), \" \";\n"
                "w->Close(); trace w->IsOpen(), \" \"; w.answer = TRUE; w->Close(); trace w->IsOpen();"),
            0)
      << P->Err;
  EXPECT_EQ(P->Out, "CanOpen Setup ask TRUE ask TRUE ask Cleanup FALSE");
}

TEST_F(ScriptWindowTest, MethodsOfAClosedWindowReportAndIsOpenAnswers) {
  ASSERT_EQ(Run("global w = instance W();"), 0);
  EXPECT_EQ(Run("w->GetID();"), Base());
  EXPECT_EQ(Run("trace w->IsOpen();"), 0);
  EXPECT_EQ(P->Out, "FALSE");
}

TEST_F(ScriptWindowTest, ModalWindowsEndWithTheirCode) {
  ASSERT_EQ(Run("class M : GModalWnd { code; };\n"
                "new M::M(void) = <| self->GModalWnd(); |>;\n"
                "new M::Setup(void) = <| trace \"Setup \"; self->Close(.code); |>;\n"
                "new M::_LoadPlacement(int, boolean) = <| param m, s; trace \"Load \"; return TRUE; |>;\n"
                "global w = instance M(); w.code = 7; trace w->Open(), \" \", w->IsOpen(), \" \";\n"
                "w.code = 1; trace w->Open();"),
            0)
      << P->Err;
  EXPECT_EQ(P->Out, "Setup Load 7 FALSE Setup Load 1");
}

TEST_F(ScriptWindowTest, PostedEventsArriveInOrderWithTheirArguments) {
  ASSERT_EQ(Run("global w = instance W(); w->Open(); trace w->PostEvent(1200, 1), \" \", w->PostEvent(1201, 2), \" \";"),
            0)
      << P->Err;
  ZkPumpMessages();
  EXPECT_EQ(P->Out, "CanOpen Setup TRUE TRUE user 1 other 2 ");
}

TEST_F(ScriptWindowTest, EventsTooBigOrOfTheWrongShapeAreRefused) {
  ASSERT_EQ(Run("global w = instance W(); w->Open();"), 0) << P->Err;
  P->ClearOutput();
  struct Case {
    const char* Script;
    int Code;
  } cases[] = {
      {"w->SendEvent(0x10000);", Base() + 5},
      {"w->PostEvent(0x10000);", Base() + 5},
      {"w->SendEvent(5, 1, 2);", 37},
      {"w->SendEvent(513, 1);", 37},
      {"w->AllowEvent(4);", Base() + 4},
      {"w->ForbidEvent(2);", Base() + 4},
      {"w->AllowEvent(1124); w->ForbidEvent(5000); w->AllowEvent(513); w->AllowEvent(513); w->ForbidEvent(512);", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.Script), c.Code) << c.Script;
}

TEST_F(ScriptWindowTest, AllowedMouseMessagesReachTheScriptWithClientPoints) {
  ASSERT_EQ(Run("global w = instance W(); w->Open();"), 0) << P->Err;
  HWND hwnd = Handle();
  ShowWindow(hwnd, SW_SHOW);
  ZkPumpMessages();
  P->ClearOutput();
  POINT at = {5, 7};
  ClientToScreen(hwnd, &at);
  // Not allowed yet: nothing reaches the script.
  ZkInjectMouseMove(at.x, at.y);
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  ZkPumpMessages();
  EXPECT_EQ(P->Out, "");
  ASSERT_EQ(Run("w->AllowEvent(513);"), 0);
  // A second press at once would be a double click.
  ZkResetInput();
  ZkInjectMouseMove(at.x, at.y);
  ZkInjectMouseButton(VK_LBUTTON, TRUE);
  ZkInjectMouseButton(VK_LBUTTON, FALSE);
  ZkPumpMessages();
  EXPECT_EQ(P->Out, "click 5,7 ");
  // A script sends the same event itself.
  P->ClearOutput();
  ASSERT_EQ(Run("w->SendEvent(513, -3, 7);"), 0);
  EXPECT_EQ(P->Out, "click -3,7 ");
  ZkResetInput();
}

// A window opened while its opener has an error word set: the word is
// set just before the window's own initialisation, and read just after it.
class OpenedInErrorState : public GWnd {
 public:
  OpenedInErrorState(Processor* processor, uint32_t word)
      : GWnd("", nullptr, "", false), m_processor(processor), m_word(word) {}
  BOOL OnInitDialog() override {
    m_processor->SetErrorStatus(m_word);
    const BOOL answer = GWnd::OnInitDialog();
    After = m_processor->GetErrorStatus();
    m_processor->ClearErrorStatus();
    return answer;
  }
  uint32_t After = 0;  // the error word when the initialisation was over

 private:
  Processor* m_processor;
  uint32_t m_word;
};

TEST_F(ScriptWindowTest, TheInitialisationRunsWithTheErrorWordSetAsideAndGivesItBack) {
  ASSERT_EQ(Run("class E : GWnd {};\n"
                "new E::E(void) = <| |>;\n"
                "new E::CanOpen(void) = <| return TRUE; |>;\n"
                "new E::Setup(void) = <| trace \"Setup \", self->GetCaption(), \" \"; |>;\n"
                "global e = instance E();"),
            0)
      << P->Err;
  // A pending error, the parser's recovery mark, and both.
  for (uint32_t word : {uint32_t(kErrorPending), uint32_t(kRecoveryMode), uint32_t(kErrorPending | kRecoveryMode)}) {
    P->ClearOutput();
    auto* wnd = new OpenedInErrorState(P, word);
    wnd->JoinScript(*P->GetGlobalVar("e"));
    // Called before the window is open, so run at its initialisation.
    ASSERT_EQ(Run("e->SetCaption(\"queued\");"), 0) << P->Err;
    wnd->Open();
    ZkPumpMessages();
    // The deferred call and Setup ran, and the window did not close
    // itself for an error of its opener.
    EXPECT_EQ(P->Out, "Setup queued ") << word;
    EXPECT_TRUE(wnd->m_hWnd && IsWindow(wnd->m_hWnd)) << word;
    EXPECT_EQ(wnd->After, word);
    P->ClearErrorStatus();
    wnd->DeleteFromScript();
    ZkPumpMessages();
  }
  Run("e = 0;");
}

TEST_F(ScriptWindowTest, ADestructorInsideItsOwnHandlerWaitsForTheHandler) {
  ASSERT_EQ(Run("class D : W {};\n"
                "new D::D(void) = <| self->W(); |>;\n"
                "new D::OnUser(int) = <| param n; w = 0; trace \"after \"; return 0; |>;\n"
                "new D::~D(void) = <| trace \"gone \"; |>;\n"
                "global w = instance D(); w->Open(); w->PostEvent(1200, 1);"),
            0)
      << P->Err;
  HWND hwnd = Handle();
  ASSERT_TRUE(IsWindow(hwnd));
  ZkPumpMessages();
  // The script object goes when its handler returns; the window, whose
  // message was still being handled then, goes after that message.
  EXPECT_EQ(P->Out, "CanOpen Setup after gone ");
  EXPECT_FALSE(IsWindow(hwnd));
}

// A description of the name in Frm's window list, with the members the
// text sets (the list keeps a copy of d).
std::string Describe(const char* name, const char* members) {
  return std::string("global d = instance FrmWnd(); d.Name = \"") + name + "\"; " + members +
         " Frm().WndList ,= d;";
}

TEST_F(ScriptWindowTest, ADescriptionBecomesTheWindowsTemplate) {
  // The window module reads the default font once per process and keeps
  // it: only the process's first template writes this test's ini file.
  if (!zktest::RunsInFreshProcess()) GTEST_SKIP() << "ran in a fresh copy of the program";
  ASSERT_EQ(Run(Describe("Pop", "d.Type = \"popup\"; d.HasBorder = TRUE; d.Caption = \"Hello\"; d.IsResizable = TRUE;"
                                " d.HasSysMenu = TRUE; d.left = 10; d.top = 20; d.right = 210; d.bottom = 120;")
                    .c_str()),
            0)
      << P->Err;
  ASSERT_EQ(Run("global w = instance W(\"Pop\"); w->Open(); new e = Frm().WndList[0]; trace e.IsWString, \" \", e.ToClipSiblings;"), 0) << P->Err;
  EXPECT_EQ(P->Out, "CanOpen Setup FALSE FALSE");
  HWND hwnd = Handle();
  ASSERT_TRUE(IsWindow(hwnd));
  char className[64] = {};
  GetClassNameA(hwnd, className, sizeof className);
  EXPECT_STREQ(className, "NOOWNDC_ZELK_Pop");
  const uint32_t style = static_cast<uint32_t>(GetWindowLongA(hwnd, GWL_STYLE));
  EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_CHILD | WS_VISIBLE),
            WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU);
  char text[32] = {};
  GetWindowTextA(hwnd, text, sizeof text);
  EXPECT_STREQ(text, "Hello");
  // The first template of the process wrote the default font into the run
  // time's own ini file.
  EXPECT_EQ(IniText(), "[DefaultFont]\nSize=8\nName=Microsoft Sans Serif\n");
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  ASSERT_TRUE(GetWindowPlacement(hwnd, &placement));
  EXPECT_EQ(placement.rcNormalPosition.left, 10);
  EXPECT_EQ(placement.rcNormalPosition.top, 20);
  EXPECT_EQ(placement.rcNormalPosition.right, 210);
  EXPECT_EQ(placement.rcNormalPosition.bottom, 120);
}

TEST_F(ScriptWindowTest, AChildDescriptionWithoutParentDoesNotOpen) {
  ASSERT_EQ(Run(Describe("Kid", "d.Type = \"child\";").c_str()), 0) << P->Err;
  ASSERT_EQ(Run("global w = instance W(\"Kid\");"), 0) << P->Err;
  P->ClearOutput();
  EXPECT_EQ(Run("w->Open();"), Base() + 2);
  EXPECT_NE(P->Err.find("child-style window without parent window"), std::string::npos) << P->Err;
  EXPECT_EQ(Eval("return w->IsOpen();"), 0);
}

TEST_F(ScriptWindowTest, BadDescriptionMembersAreReportedAndCountAsFalse) {
  // A Type that is neither child nor popup drops the description; without
  // a template resource of the name the window does not open.
  ASSERT_EQ(Run(Describe("Dlg", "d.Type = \"dialog\";").c_str()), 0) << P->Err;
  ASSERT_EQ(Run("global w = instance W(\"Dlg\");"), 0) << P->Err;
  P->ClearOutput();
  EXPECT_EQ(Run("w->Open();"), 3);
  EXPECT_EQ(Eval("return w->IsOpen();"), 0);
  // A flag that is no boolean: core error 73, and the window opens without it.
  ASSERT_EQ(Run(Describe("Num", "d.Type = \"popup\"; d.HasVScroll = 1;").c_str()), 0) << P->Err;
  P->ClearOutput();
  Run("global v = instance W(\"Num\"); v->Open();");
  EXPECT_NE(P->Err.find("Error #73"), std::string::npos) << P->Err;
  Run("v = 0;");
}

TEST_F(ScriptWindowTest, ABackgroundRecordOfTheTemplatesNameColoursTheClientArea) {
  ASSERT_EQ(Run("Zelk->Load(\"wndtestres\"); global w = instance W(\"Red\", \"wndtestres\"); w->Open();"), 0) << P->Err;
  // The template is visible, so the placement is loaded.
  EXPECT_EQ(P->Out, "CanOpen Load 0 Setup ");
  HWND hwnd = Handle();
  ASSERT_TRUE(IsWindowVisible(hwnd));
  ZkPumpMessages();
  RECT client;
  GetClientRect(hwnd, &client);
  HDC dc = GetDC(hwnd);
  const POINT points[] = {{0, 0}, {5, 7}, {client.right - 1, client.bottom - 1}};
  for (const POINT& p : points) EXPECT_EQ(GetPixel(dc, p.x, p.y), RGB(255, 0, 0)) << p.x << "," << p.y;
  ReleaseDC(hwnd, dc);
}

// The message loop of a host: the GUI's hook first, as the hosts call it
// through winkit's export.
void PumpThroughHook() {
  HMODULE winkit = GetModuleHandleA("winkit");
  auto hook = reinterpret_cast<int (*)(MSG*)>(GetProcAddress(winkit, "GUI_PreTranslateMessage"));
  ASSERT_NE(hook, nullptr);
  MSG msg;
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
    if (hook(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

TEST_F(ScriptWindowTest, TheWheelMovesTheVerticalBarByWholeStepsAndKeepsTheRest) {
  // Three lines a notch: 120 moves three positions, 20 none (kept), a
  // second 20 one more. Each turn reaches the script as a thumb track of
  // the window's bar (scroll code 5).
  ASSERT_EQ(Run(Describe("Scroller", "d.Type = \"popup\"; d.HasBorder = TRUE; d.Caption = \"S\"; d.HasVScroll = TRUE;"
                                     " d.IsVisible = TRUE; d.left = 10; d.top = 10; d.right = 210; d.bottom = 160;")
                    .c_str()),
            0)
      << P->Err;
  ASSERT_EQ(Run("new W::OnVScroll(int, int) = <| param code, pos; trace \"vscroll \", code, \" \", pos, \" \"; return -1; |>;\n"
                "event 277, W::OnVScroll; global w = instance W(\"Scroller\"); w->Open();"),
            0)
      << P->Err;
  HWND hwnd = Handle();
  UINT lines = 0;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  ASSERT_EQ(lines, 3u);
  SetFocus(hwnd);
  ZkPumpMessages();
  P->ClearOutput();
  for (int delta : {-120, -20, -20}) {
    ZkInjectMouseWheel(delta);
    ZkPumpMessages();
  }
  EXPECT_EQ(P->Out, "vscroll 5 3 vscroll 5 3 vscroll 5 4 ");
  EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 4);
  ZkResetInput();
}

// A derived window hands the parent it was given on to its base; the
// window keeps the parent object itself, never a copy (script windows
// refuse copies), and GetParent answers a pointer to it while it lives.
TEST_F(ScriptWindowTest, AParentPassedOnByADerivedWindowIsKeptAsItsObject) {
  ASSERT_EQ(Run("class A : GModalWnd { tag; };\n"
                "new A::A(refer object GWnd) = <| param p; self->GModalWnd(\"\", p); |>;\n"
                "global w = instance W(); w.log = \"main\"; w->Open();\n"
                "global a = instance A(w);"),
            0)
      << P->Err;
  P->ClearOutput();
  ASSERT_EQ(Run("new p = a->GetParent(); trace typeof(p), \" \", p.log;"), 0) << P->Err;
  EXPECT_EQ(P->Out, "pointer main");
  P->ClearOutput();
  ASSERT_EQ(Run("global g = instance GWnd(); new q = g->GetParent(); trace typeof(q), \"|\";"), 0) << P->Err;
  EXPECT_EQ(P->Out, "empty|");
}

TEST_F(ScriptWindowTest, AKeyReachesTheEnclosingWindowsInnermostFirst) {
  ASSERT_EQ(Run(Describe("Kid", "d.Type = \"child\"; d.IsVisible = TRUE; d.left = 0; d.top = 0; d.right = 50; d.bottom = 40;")
                    .c_str()),
            0)
      << P->Err;
  ASSERT_EQ(Run("class C : GWnd { answer; };\n"
                "new C::C(object String, int) = <| param n, h; self->GWnd(n, h); |>;\n"
                "new C::OnKey(int) = <| param k; trace \"child \", k, \" \"; return .answer; |>;\n"
                "new W::OnKey(int) = <| param k; trace \"parent \", k, \" \"; return 0; |>;\n"
                "event 256, C::OnKey; event 256, W::OnKey;\n"
                "global w = instance W(); w->Open(); w->AllowEvent(256);\n"
                "global c = instance C(\"Kid\", w->GetID()); c.answer = -1; c->Open(); c->AllowEvent(256);"),
            0)
      << P->Err;
  HWND parent = Handle();
  HWND child = static_cast<HWND>(Eval("return c->GetID();"));
  ASSERT_TRUE(IsWindow(child));
  EXPECT_EQ(GetParent(child), parent);
  ShowWindow(parent, SW_SHOW);
  // The focus is on a control of the child, as in a real window.
  HWND button = CreateWindowExA(0, "Button", "b", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 2, 2, 30, 16, child,
                                static_cast<HMENU>(7), 0, nullptr);
  ASSERT_TRUE(IsWindow(button));
  SetFocus(button);
  PumpThroughHook();
  P->ClearOutput();
  // The child declines (-1): the key goes on to the parent.
  ZkInjectKey('A', TRUE);
  ZkInjectKey('A', FALSE);
  PumpThroughHook();
  EXPECT_EQ(P->Out, "child 65 parent 65 ");
  // The child answers: the parent hears nothing.
  ASSERT_EQ(Run("c.answer = 0;"), 0);
  P->ClearOutput();
  ZkInjectKey('B', TRUE);
  ZkInjectKey('B', FALSE);
  PumpThroughHook();
  EXPECT_EQ(P->Out, "child 66 ");
  ZkResetInput();
  Run("c = 0;");
}

TEST_F(ScriptWindowTest, TabAtANestedWindowsLastStopMovesToTheOuterNextStop) {
  ASSERT_EQ(Run(Describe("Kid", "d.Type = \"child\"; d.IsVisible = TRUE; d.left = 0; d.top = 0; d.right = 50; d.bottom = 40;")
                    .c_str()),
            0)
      << P->Err;
  ASSERT_EQ(Run("class C : GWnd {}; new C::C(object String, int) = <| param n, h; self->GWnd(n, h); |>;\n"
                "global w = instance W(); w->Open(); global c = instance C(\"Kid\", w->GetID()); c->Open();"),
            0)
      << P->Err;
  HWND parent = Handle();
  HWND child = static_cast<HWND>(Eval("return c->GetID();"));
  ASSERT_TRUE(IsWindow(child));
  ShowWindow(parent, SW_SHOW);
  const DWORD stop = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  HWND inner = CreateWindowExA(0, "Button", "in", stop, 2, 2, 30, 16, child, static_cast<HMENU>(7), 0, nullptr);
  HWND outer = CreateWindowExA(0, "Button", "out", stop, 60, 2, 30, 16, parent, static_cast<HMENU>(8), 0, nullptr);
  ASSERT_TRUE(IsWindow(inner) && IsWindow(outer));
  SetFocus(inner);
  PumpThroughHook();
  ZkInjectKey(VK_TAB, TRUE);
  ZkInjectKey(VK_TAB, FALSE);
  PumpThroughHook();
  EXPECT_EQ(GetFocus(), outer);
  ZkResetInput();
  Run("c = 0;");
}

}  // namespace
