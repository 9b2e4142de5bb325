// ScriptHostFixture: a processor with the Frm library, a script window class
// `Host` and an ini file of the test's own, the ground of the tests of
// controls on script windows.
//
// Each test class gives the ini folder's prefix, the modules to load before
// Host is declared and the script after it (its globals, its handlers); the
// fixture opens windows of descriptions by name joined to a script object,
// and takes everything down in the order the run time needs: the test's own
// script objects first, then the window (which deletes itself), then the
// Host objects, the queued messages, the processor and the ini file.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>

#include "GUICORE.h"
#include "PrivateIni.h"
#include "ProcessorHarness.h"
#include "WND.h"
#include "platform/afxwin.h"
#include "platform/testhooks.h"

class ScriptHostFixture : public ProcessorFixture<>, public PrivateIni {
 protected:
  // `loads` runs first (Zelk->Load of "Frm" and whatever the test needs),
  // then the declaration of Host with its empty constructor, then `script`.
  void SetUpHost(const char* iniPrefix, const std::string& loads, const std::string& script) {
    ASSERT_TRUE(MakeIni(iniPrefix));
    ProcessorFixture::SetUp();
    GUIForgetCachedFunctions();
    const std::string source = loads + "\nclass Host : GWnd {};\nnew Host::Host(void) = <| |>;\n" + script;
    ASSERT_EQ(Run(source.c_str()), 0) << P->Err;
    GuiBase = Eval("return ERR_WINDOW_MUST_BE_OPENED;");
    P->ClearOutput();
  }
  // `release` runs before the window goes (the test's script objects on
  // it), `hosts` after it (the Host objects).
  void TearDownHost(const char* release = "", const char* hosts = "h = 0;") {
    P->ClearErrorStatus();
    if (*release) Run(release);
    if (Wnd) Wnd->DeleteFromScript();
    Wnd = nullptr;
    Run(hosts);
    ZkPumpMessages();
    P->ClearErrorStatus();
    ProcessorFixture::TearDown();
    RemoveIni();
    GUIForgetCachedFunctions();
  }

  // A window of the description `name` (of the library `lib`, or of
  // Frm().WndList), joined to the script object in the global `holder` and
  // opened.
  GWnd* OpenAs(const char* name, const char* holder = "h", const char* lib = "") {
    GWnd* wnd = new GWnd(name, nullptr, lib, false);
    wnd->JoinScript(Global(holder));
    wnd->Open();
    return wnd;
  }

  Variable& Global(const char* name) { return *P->GetGlobalVar(name); }
  // The error a native call left, cleared.
  uint16_t Taken() {
    const uint16_t code = Error();
    P->ClearErrorStatus();
    return code;
  }

  int32_t GuiBase = 0;  // the first GUI error number
  GWnd* Wnd = nullptr;  // the window TearDownHost deletes
};
