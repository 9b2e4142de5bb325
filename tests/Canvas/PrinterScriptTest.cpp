// The printer records of the script class Canvas run as script text: the
// print dialog owned by a window object (asked for its handle through
// GetID), a cancelled dialog, the settings dialog, and the list of printers
// as [name, is-default] pairs.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <windows.h>

#include <string>

#include "ProcessorHarness.h"
#include "TestFiles.h"
#include "platform/testhooks.h"

namespace {

// The default printer stands second, so a test can tell the marked default from the first entry.
const char kPrinters[] =
    "[Draft]\n"
    "papers=A5\n"
    "resolution=100\n"
    "[Office Laser]\n"
    "default=1\n"
    "papers=A5\n"
    "resolution=100\n";

class PrinterScriptTest : public ProcessorFixture<> {
 protected:
  // The folders, printers.ini and an empty answer queue are set up before the base fixture starts
  // and Canvas is loaded. The output is cleared last, so load messages do not reach a test.
  void SetUp() override {
    setenv("ZELK_WINDIR", Windows.Path().c_str(), 1);
    setenv("ZELK_SPOOL", Spool.Path().c_str(), 1);
    Windows.Write("printers.ini", kPrinters);
    ZkClearAnswers();
    ZkClearUiLog();
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"basemod\"); Zelk->Load(\"Canvas\");"), 0) << P->Err;
    P->ClearOutput();
  }
  // Clears the queue again so that an answer no dialog took cannot reach a later test.
  void TearDown() override {
    ProcessorFixture::TearDown();
    ZkClearAnswers();
    unsetenv("ZELK_WINDIR");
    unsetenv("ZELK_SPOOL");
  }
  // Returns only this script's output. A nonzero code is appended to it, so a failed run shows up
  // in the string comparison.
  std::string Script(const char* text) {
    P->ClearOutput();
    int code = Run(text);
    std::string out = P->Out;
    if (code) out += "code " + std::to_string(code);
    return out;
  }
  std::string UiLog() {
    char buffer[4096] = {};
    ZkGetUiLog(buffer, sizeof buffer);
    return buffer;
  }
  TempFolder Windows;
  TempFolder Spool;
};

TEST_F(PrinterScriptTest, DialogOwnedByAWindowObject) {
  // Dialogs take the answers in queue order: the first open is accepted, the second cancelled.
  // "asked" precedes each result because GetID runs during the call. After the cancel GetDCType is
  // 0, although the first open had left 3.
  ZkQueueBoxAnswer(IDOK);
  ZkQueueBoxAnswer(IDCANCEL);
  EXPECT_EQ("asked TRUE 3\nasked FALSE 0\n", Script(R"(
class GWnd { h; };
new GWnd::GetID(void) = <| trace "asked "; return .h; |>;
new w = instance GWnd();
w.h = 0;
new c = instance Canvas();
trace c->OpenPrinter(PR_LANDSCAPE, w), " ", c->GetDCType(), "\n";
trace c->OpenPrinter(PR_LANDSCAPE, w), " ", c->GetDCType(), "\n";
)"));
  const std::string log = UiLog();
  EXPECT_NE(std::string::npos, log.find("print style=")) << log;
}

TEST_F(PrinterScriptTest, DialogFlagAndSettingsDialog) {
  // The answers go to the first open and the two settings dialogs. The last open finds the queue
  // empty and answers FALSE, like a cancel.
  ZkQueueBoxAnswer(IDOK);
  ZkQueueBoxAnswer(IDOK);
  ZkQueueBoxAnswer(IDCANCEL);
  EXPECT_EQ("TRUE 1 TRUE FALSE\nFALSE\n", Script(R"(
new c = instance Canvas();
trace c->OpenPrinter(PR_DEFAULT, TRUE), " ", c->GetPageOrient(), " ", c->DlgPageSetup(), " ", c->DlgPageSetup(), "\n";
c->ClosePrinter();
trace c->OpenPrinter(PR_DEFAULT, TRUE), "\n";
)"));
}

TEST_F(PrinterScriptTest, PrintersAsPairs) {
  // The pairs come in the order of printers.ini, with the name at index 0 and the default mark at
  // index 1.
  EXPECT_EQ("2 [Draft FALSE] [Office Laser TRUE] Vector\n", Script(R"(
new c = instance Canvas();
new all = c->EnumPrinters();
trace all->Len();
for (new k = 0; k < all->Len(); k += 1) trace " [", all[k][0], " ", all[k][1], "]";
trace " ", typeof(all), "\n";
)"));
}

}  // namespace
