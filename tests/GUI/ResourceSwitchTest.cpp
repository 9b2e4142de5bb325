// Switching the resource module while windows are open: the answers of
// LoadResourceDLL and FreeResourceDLL, menus and colours taken again from
// the new module, what a script set kept, classes no open window uses
// unregistered, and a failed load leaving the host's resources current.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "GUICORE.h"
#include "PrivateIni.h"
#include "ProcessorHarness.h"
#include "WND.h"
#include "WndClassNames.h"
#include "ZVConnect.h"
#include "platform/afxwin.h"
#include "platform/testhooks.h"

namespace {

class ResourceSwitchTest : public ProcessorFixture<>, public PrivateIni {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeIni("zkresswitch"));
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"basemod\"); Zelk->Load(\"Frm\");"), 0) << P->Err;
    ASSERT_EQ(Run("class W : GWnd {};\n"
                  "new W::W(object String) = <| param n; self->GWnd(n); |>;\n"
                  "global w = 0; global v = 0; global m = 0;\n"),
              0)
        << P->Err;
    P->ClearOutput();
  }
  void TearDown() override {
    P->ClearErrorStatus();
    Run("w = 0; v = 0; m = 0; Zelk->FreeResourceDLL();");
    ZkPumpMessages();
    ProcessorFixture::TearDown();
    RemoveIni();
    GUIForgetCachedFunctions();
  }
  int32_t Base() { return Eval("return ERR_WINDOW_MUST_BE_OPENED;"); }
  HWND Handle(const char* name = "w") { return static_cast<HWND>(Eval(std::string("return ") + name + "->GetID();")); }
  GWnd* Native(const char* name = "w") { return static_cast<GWnd*>(CWnd::FromHandlePermanent(Handle(name))); }
  std::string Traced(const std::string& source) {
    P->ClearOutput();
    EXPECT_EQ(Run(source.c_str()), 0) << source << "\n" << P->Err;
    return P->Out;
  }
  static std::string BarText(HWND hwnd) {
    char text[64] = "";
    HMENU bar = GetMenu(hwnd);
    if (bar) GetMenuStringA(bar, 0, text, sizeof text, MF_BYPOSITION);
    return text;
  }
  // Registered by the loaded GUI library, as its windows' classes are.
  static bool Registered(const char* className) {
    WNDCLASSA known{};
    return GetClassInfoA(GetModuleHandleA("winkit"), className, &known) != FALSE;
  }
  static bool Listed(const std::string& className) {
    Variable* list = GUIRegisteredClassNames();
    if (!list || !list->IsVector()) return false;
    for (int32_t i = 0; i < list->GetDim(); ++i) {
      string_t<char> text;
      const char* got = GetStrArg(text, (*list)[i]);
      if (got && className == got) return true;
    }
    return false;
  }
};

TEST_F(ResourceSwitchTest, AnswersWithoutAResourceDLLAndForAnEmptyName) {
  const HINSTANCE host = GetResInstance();
  EXPECT_EQ(Traced("trace Zelk->FreeResourceDLL();"), "0");
  EXPECT_EQ(GetResInstance(), host);
  EXPECT_EQ(Traced("trace Zelk->LoadResourceDLL(\"lang_a.dll\");"), "1");
  EXPECT_NE(GetResInstance(), host);
  // An empty name unloads what was loaded and loads nothing.
  EXPECT_EQ(Traced("trace Zelk->LoadResourceDLL(\"\");"), "0");
  EXPECT_EQ(GetResInstance(), host);
  EXPECT_EQ(Traced("trace Zelk->FreeResourceDLL();"), "0");
  EXPECT_EQ(Traced("Zelk->LoadResourceDLL(\"lang_a.dll\"); trace Zelk->FreeResourceDLL(), Zelk->FreeResourceDLL();"),
            "10");
}

TEST_F(ResourceSwitchTest, ADLLMadeCurrentBeforeTheLibraryWasLoadedAgainIsFreedAllTheSame) {
  ZVConnect* registry = GetConnector();
  ASSERT_NE(registry, nullptr);
  const HINSTANCE app = registry->GetAppInstance(), resources = registry->GetResInstance();
  registry->SetAppInstance(static_cast<HINSTANCE>(GetModuleHandleA(nullptr)));
  HMODULE earlier = LoadLibraryA("lang_b.dll");
  ASSERT_NE(earlier, HMODULE(0));
  registry->SetResInstance(static_cast<HINSTANCE>(earlier));
  EXPECT_EQ(Traced("trace Zelk->FreeResourceDLL();"), "1");
  EXPECT_EQ(GetResInstance(), static_cast<HINSTANCE>(GetModuleHandleA(nullptr)));
  // The host's own module is current now: nothing more to free.
  EXPECT_EQ(Traced("trace Zelk->FreeResourceDLL();"), "0");
  registry->SetAppInstance(app);
  registry->SetResInstance(resources);
}

TEST_F(ResourceSwitchTest, ASecondDLLReplacesTheFirstAndTheWindowsTakeItsMenusAndColours) {
  ASSERT_EQ(Run("Zelk->LoadResourceDLL(\"lang_a.dll\"); w = instance W(\"Lang\"); w->Open();"
                "v = instance W(\"Lang\"); v->Open(); v->SetBgColor(instance ColorRef(0x123456));"),
            0)
      << P->Err;
  HWND hwnd = Handle();
  ASSERT_EQ(BarText(hwnd), "File");
  RECT client;
  GetClientRect(hwnd, &client);
  EXPECT_EQ(Native()->BgColor(), RGB(0, 0, 255));
  EXPECT_TRUE(Native()->HasContextMenu());
  EXPECT_NE(Native()->AccelTable(), HACCEL(0));
  ASSERT_EQ(Run("m = instance GMenu(w);"), 0) << P->Err;

  EXPECT_EQ(Traced("trace Zelk->LoadResourceDLL(\"lang_b.dll\");"), "1");
  EXPECT_EQ(BarText(hwnd), "Fichier");
  EXPECT_EQ(Native()->BgColor(), RGB(0, 255, 0));
  // What the second module lacks falls back: no context menu, no table,
  // the arrow.
  EXPECT_FALSE(Native()->HasContextMenu());
  EXPECT_EQ(Native()->AccelTable(), HACCEL(0));
  EXPECT_EQ(Native()->Cursor(), LoadCursorA(0, IDC_ARROW));
  // The client area kept its size through the bar going and coming.
  RECT again;
  GetClientRect(hwnd, &again);
  EXPECT_EQ(again.right, client.right);
  EXPECT_EQ(again.bottom, client.bottom);
  // The colour the script set outlasts the switch.
  EXPECT_EQ(Native("v")->BgColor(), static_cast<COLORREF>(0x123456));
  // A menu object of the bar wraps the new bar.
  EXPECT_EQ(Traced("trace m->GetItemStr(0);"), "Fichier");

  EXPECT_EQ(Traced("trace Zelk->FreeResourceDLL();"), "1");
  EXPECT_EQ(GetMenu(hwnd), HMENU(0));
  EXPECT_EQ(Traced("trace w->HasMenu();"), "FALSE");
}

TEST_F(ResourceSwitchTest, ClassesOfOpenWindowsStayRegisteredTheOthersAreUnregistered) {
  ASSERT_EQ(Run("Zelk->LoadResourceDLL(\"lang_a.dll\"); w = instance W(\"Lang\"); w->Open();"
                "v = instance W(\"Other\"); v->Open(); v->Close();"),
            0)
      << P->Err;
  ZkPumpMessages();
  ASSERT_TRUE(Registered("ZELK_Lang"));
  ASSERT_TRUE(Registered("ZELK_Other"));
  ASSERT_EQ(Traced("trace Zelk->LoadResourceDLL(\"lang_b.dll\");"), "1");
  EXPECT_TRUE(Registered("ZELK_Lang"));
  EXPECT_FALSE(Registered("ZELK_Other"));
  EXPECT_FALSE(Listed("ZELK_Other"));
  // The class is registered afresh when a window of it opens again, with
  // the template of the new module.
  ASSERT_EQ(Run("v->Open();"), 0) << P->Err;
  EXPECT_TRUE(Registered("ZELK_Other"));
  EXPECT_TRUE(Listed("ZELK_Other"));
  char caption[32] = "";
  GetWindowTextA(Handle("v"), caption, sizeof caption);
  EXPECT_STREQ(caption, "Autre");
}

TEST_F(ResourceSwitchTest, AFailedLoadIsReportedAndLeavesTheHostsResourcesCurrent) {
  const HINSTANCE host = GetResInstance();
  ASSERT_EQ(Run("Zelk->LoadResourceDLL(\"lang_a.dll\"); w = instance W(\"Lang\"); w->Open();"
                "w->SetIcon(\"LangIcon\");"),
            0)
      << P->Err;
  EXPECT_NE(Native()->Icon(), LoadIconA(0, IDI_APPLICATION));
  P->ClearOutput();
  EXPECT_EQ(Traced("trace Zelk->LoadResourceDLL(\"no_such_lang.dll\");"), "0");
  EXPECT_NE(P->Err.find("Can't load resource file no_such_lang.dll\r\n"), std::string::npos) << P->Err;
  EXPECT_EQ(GetResInstance(), host);
  // The window keeps what the unloading left it.
  EXPECT_EQ(GetMenu(Handle()), HMENU(0));
  EXPECT_EQ(Native()->Icon(), LoadIconA(0, IDI_APPLICATION));
  EXPECT_FALSE(Native()->HasContextMenu());
  EXPECT_EQ(Run("w->SetIcon(\"LangIcon\");"), Base() + 7);
  EXPECT_NE(P->Err.find("LangIcon"), std::string::npos) << P->Err;
}

}  // namespace
