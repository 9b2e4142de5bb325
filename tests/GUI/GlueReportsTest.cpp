// Glue operations as script windows report them, with the error base the
// loader gave winkit.
#include <gtest/gtest.h>

#include <windows.h>

#include "GUICORE.h"
#include "GlueReports.h"
#include "ProcessorHarness.h"
#include "platform/winmodule.h"

namespace {

// Runs the reporting wrappers around a GlueLayout and checks which error or warning reaches the
// processor. SetUp loads Frm, reads the error base from the script side, and gives the layout a
// popup window with one child. Instance, windows and layout must be ready before a test adds
// pairs, and TearDown puts the module instance back for the tests that follow.
class GlueReports : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"Frm\");"), 0) << P->Err;
    Base = Eval("return ERR_WINDOW_MUST_BE_OPENED;");
    ASSERT_GT(Base, 0);
    SetGUIInstance((HINSTANCE)GetModuleHandleA("winkit"));
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GlueReportsWindow";
    RegisterClassA(&wc);
    Window = CreateWindowExA(0, "GlueReportsWindow", "", WS_POPUP, 0, 0, 200, 100, 0, 0, 0, nullptr);
    // For a child window the menu argument is its id, so this item is number 4 in the glue calls.
    Item = CreateWindowExA(0, "GlueReportsWindow", "", WS_CHILD, 0, 0, 10, 10, Window, (HMENU)4, 0, nullptr);
    Layout.SetWindow(Window);
    // Drops what loading left behind, so a test sees only its own reports.
    P->ClearErrorStatus();
    P->ClearOutput();
  }
  void TearDown() override {
    // Destroying the parent destroys the child items with it.
    DestroyWindow(Window);
    // Back to the module itself, as the lazy lookup gives it: 0 would
    // leave the later tests of the program without their error base.
    SetGUIInstance((HINSTANCE)GetModuleHandleA("winkit"));
    ProcessorFixture::TearDown();
  }
  int32_t Base = 0;
  HWND Window = 0, Item = 0;
  gui::GlueLayout Layout;
};

TEST_F(GlueReports, EachFailureReportsItsOwnCode) {
  EXPECT_TRUE(gui::AddGluePairReported(Layout, 4, -1, 0x0A0A, false));
  EXPECT_EQ(Error(), 0);
  // No child has the id 9, so the pair is refused and the id appears in the message.
  EXPECT_FALSE(gui::AddGluePairReported(Layout, 9, -1, 0x0A0A, false));
  EXPECT_EQ(Error(), Base + GUI_CANT_ADD_GLUE_PAIR);
  EXPECT_NE(P->Err.find("ID = 9"), std::string::npos) << P->Err;
  P->ClearErrorStatus();
  EXPECT_TRUE(gui::RemoveGluePairReported(Layout, Item, 0));
  EXPECT_EQ(Error(), 0);
  // The pair went with the first removal, so the same call now fails.
  EXPECT_FALSE(gui::RemoveGluePairReported(Layout, Item, 0));
  EXPECT_EQ(Error(), Base + GUI_CANT_REMOVE_GLUE_PAIR);
}

TEST_F(GlueReports, AnUnsettledLayoutIsWarning10) {
  EXPECT_TRUE(gui::ReportGlueState(Layout));
  EXPECT_EQ(P->Err, "");
  HWND other = CreateWindowExA(0, "GlueReportsWindow", "", WS_CHILD, 0, 0, 10, 50, Window, (HMENU)5, 0, nullptr);
  MoveWindow(Item, 0, 0, 10, 100, FALSE);
  // The two pairs make items 4 and 5 depend on each other. After item 5 grows from 50 to 60, the
  // next size message finds no settled arrangement.
  ASSERT_TRUE(Layout.AddPair(4, 5, 0x0008, true));
  ASSERT_TRUE(Layout.AddPair(5, 4, 0x0008, false));
  MoveWindow(other, 0, 0, 10, 60, FALSE);
  Layout.OnSize(SIZE_RESTORED, 200, 100);
  ASSERT_EQ(Layout.State(), gui::kGlueUnsettled);
  EXPECT_FALSE(gui::ReportGlueState(Layout));
  EXPECT_NE(P->Err, "");
  EXPECT_EQ(Error(), 0);  // a warning, no error
}

}  // namespace
