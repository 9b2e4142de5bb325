// ListControlFixture: a processor with the Frm module and a script window
// "ListsN" holding one item of id 5, for the list-box and combo-box tests.
#pragma once

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include <windows.h>

#include "FrmWND.h"
#include "GUICORE.h"
#include "PrivateIni.h"
#include "ProcessorHarness.h"
#include "WND.h"
#include "platform/afxwin.h"
#include "platform/testhooks.h"

class ListControlFixture : public ProcessorFixture<>, public PrivateIni {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeIni("zklists"));
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"Frm\");\n"
                  "class Host : GWnd {};\n"
                  "new Host::Host(void) = <| |>;\n"
                  "global h = instance Host(); global d; global r;"),
              0)
        << P->Err;
    GuiBase = Eval("return ERR_WINDOW_MUST_BE_OPENED;");
    P->ClearOutput();
  }
  void TearDown() override {
    P->ClearErrorStatus();
    if (Wnd) Wnd->DeleteFromScript();
    Wnd = nullptr;
    Run("h = 0; r = 0;");
    ZkPumpMessages();
    P->ClearErrorStatus();
    ProcessorFixture::TearDown();
    RemoveIni();
    GUIForgetCachedFunctions();
  }
  // A new window with one item of id 5 of the class, its members set by
  // the script text `members` (the item is `e`), placed at 10,10-200,150.
  void OpenWith(const char* cls, const char* members) {
    char source[2048];
    snprintf(source, sizeof source,
             "d = instance FrmWnd(); d.Name = \"Lists%d\"; d.Type = \"popup\";"
             " d.left = 0; d.top = 0; d.right = 300; d.bottom = 200;"
             " { new e = instance %s(); e.ID = 5; e.IsVisible = TRUE; e->SetRect(10, 10, 200, 150); %s d ,= e; }"
             " Frm().WndList ,= d;",
             ++Opened, cls, members);
    ASSERT_EQ(Run(source), 0) << P->Err;
    P->ClearOutput();
    char name[32];
    snprintf(name, sizeof name, "Lists%d", Opened);
    Wnd = new GWnd(name, nullptr, "", false);
    Wnd->JoinScript(*P->GetGlobalVar("h"));
    Wnd->Open();
    ASSERT_TRUE(IsWindow(Wnd->m_hWnd)) << P->Err;
  }
  HWND Item() { return GetDlgItem(Wnd->m_hWnd, 5); }
  uint32_t Style() { return static_cast<uint32_t>(GetWindowLongA(Item(), GWL_STYLE)); }
  // The trace output of a script text; "<error N>" (GUI errors as N + 1000)
  // when it fails.
  std::string Traced(const char* source) {
    P->ClearOutput();
    const int code = Run(source);
    P->ClearErrorStatus();
    if (code == 0) return P->Out;
    const int shown = code >= GuiBase && code < GuiBase + GUI_ERROR_COUNT ? code - GuiBase + 1000 : code;
    return "<error " + std::to_string(shown) + ">";
  }

  int32_t GuiBase = 0;
  int Opened = 0;
  GWnd* Wnd = nullptr;
};
