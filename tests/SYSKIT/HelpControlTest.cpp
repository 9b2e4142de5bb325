// How HtmlHelpFile finds the help control, on a processor of the test's own
// with a Windows folder of its own: through the library its class key
// names, and never again after one failed load. The module remembers a load
// for the process, so each case runs in a process of its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "FreshProcess.h"
#include "ProcessorHarness.h"
#include "platform/winreg.h"

namespace {

const char kClassKey[] = "CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32";
const char kAsk[] =
    "global onError = <| param code, text; trace code, \" \", text, \"|\"; |>; handler ERR_FILE_OPEN_ERROR, onError;"
    "new h = instance HtmlHelpFile(); h.Name = \"guide.chm\"; h->DisplayTopic(\"intro.htm\"); trace \"done\";";

class HelpControlTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    if (!zktest::RunsInFreshProcess()) GTEST_SKIP() << "ran in a fresh copy of the program";
    char folder[] = "/tmp/systools_help_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    Folder = folder;
    setenv("ZELK_WINDIR", folder, 1);
    ProcessorFixture<>::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"SysKit\");"), 0) << P->Err;
  }
  void TearDown() override {
    ProcessorFixture<>::TearDown();
    if (Folder.empty()) return;
    std::filesystem::remove_all(Folder);
    unsetenv("ZELK_WINDIR");
  }
  std::string Requests() const {
    std::ifstream log(Folder + "/help.log");
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
  }
  std::string Folder;
};

TEST_F(HelpControlTest, TheClassKeyNamesTheControlsLibrary) {
  const std::string control = Folder + "/viewer/help-control.so";
  std::filesystem::create_directories(Folder + "/viewer");
  std::filesystem::copy_file(SYSTOOLS_HELP_CONTROL, control);
  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, kClassKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(control.c_str()),
                           static_cast<DWORD>(control.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(Run(kAsk), 0) << P->Err;
  EXPECT_EQ(P->Out, "done");
  EXPECT_EQ(Requests(), "html 0 owner=none file=guide.chm::intro.htm\n");
}

TEST_F(HelpControlTest, AControlThatFailedToLoadIsNotTriedAgain) {
  Run(kAsk);
  EXPECT_EQ(P->Out, "65 guide.chm::intro.htm|done");
  std::filesystem::copy_file(SYSTOOLS_HELP_CONTROL, Folder + "/hhctrl.ocx");
  P->ClearOutput();
  Run(kAsk);
  EXPECT_EQ(P->Out, "65 guide.chm::intro.htm|done");
  EXPECT_EQ(Requests(), "");
}

}  // namespace
