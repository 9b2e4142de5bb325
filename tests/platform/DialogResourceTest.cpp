// Dialogs made from a module's resources: CreateDialogParam, DialogBoxParam
// and CDialog with the library's resource module, over a copy of the test
// container that carries the GUI library's default window template.
#include <windows.h>

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "WindowTestSupport.h"
#include "platform/afxwin.h"
#include "platform/winresource.h"
#include "res/ResourceTemplates.h"

namespace {

// Puts a dialog template into a loadable module and checks that the calls which look templates up
// by name build the expected dialog from it. SetUp serialises the template built here, writes it
// as a resource into a copy of zktestlib.so and loads that copy; the tests then pass Module and
// the resource name to the layer. The resource has to be written before LoadLibraryA, and the
// global resource handle is cleared before the module is freed.
std::vector<uint8_t> DefaultWindowTemplate() {
  zk::DialogTemplate tpl;
  tpl.Style = 0x84CF0040u;
  tpl.Width = 150;
  tpl.Height = 150;
  tpl.HasFont = true;
  tpl.PointSize = 8;
  tpl.FaceName = u"MS Sans Serif";
  zk::DialogItem label;
  label.Class = zk::NameOrOrdinal::Of((uint16_t)zk::kClassStatic);
  label.Title = zk::NameOrOrdinal::Of(std::u16string());
  label.ID = 0xFFFF;
  label.Style = WS_CHILD | WS_VISIBLE;
  label.X = -100;
  label.Y = -100;
  label.Width = 144;
  label.Height = 8;
  tpl.Items.push_back(label);
  return zk::BuildDialogTemplate(tpl);
}

class DialogResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The template's label is the layer's own "Static" control.
    const std::string image = ReadFile(ProgramFolder() + "zktestlib.so");
    // A fatal failure in SetUp keeps the test body from running, so a missing or cut-off library
    // shows up here and not as a failed lookup later.
    ASSERT_GT(image.size(), 1000u) << "zktestlib.so is built beside the tests";
    Folder.Write("dialogs.so", image);
    zk::ResourceItem item;
    item.TypeID = 5;  // RT_DIALOG
    item.Name = "GUI_DEFAULT_WINDOW";
    item.Language = 0x409;
    item.Data = DefaultWindowTemplate();
    const std::vector<uint8_t> section = zk::BuildResourceSection({item});
    const std::string path = Folder / "dialogs.so";
    ASSERT_TRUE(zk::WriteImageResources(path.c_str(), section.data(), section.size()));
    Module = LoadLibraryA(path.c_str());
    ASSERT_NE(Module, 0u);
  }
  void TearDown() override {
    // CDialog finds its template through this global handle, so it is cleared before the module it
    // may name is unloaded.
    AfxSetResourceHandle(0);
    if (Module) FreeLibrary(Module);
  }
  TempFolder Folder;
  HMODULE Module = 0;
};

TEST_F(DialogResourceTest, CreateDialogParamReadsTheModulesTemplate) {
  HWND dialog = CreateDialogParamA(Module, "GUI_DEFAULT_WINDOW", 0,
                                   [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_INITDIALOG; },
                                   0);
  ASSERT_NE(0u, dialog);
  RECT client;
  GetClientRect(dialog, &client);
  // With base units of 6 by 13 pixels: 150 * 6 / 4 = 225 across, and 150 * 13 / 8 = 243.75,
  // rounded to 244, down.
  EXPECT_EQ((RECT{0, 0, 225, 244}), client);
  EXPECT_NE(0u, GetWindow(dialog, GW_CHILD));
  EXPECT_NE(0u, SendMessageA(dialog, WM_GETFONT, 0, 0));
  DestroyWindow(dialog);
  // The W form names it in UTF-16; a missing name makes nothing.
  dialog = CreateDialogParamW(Module, (LPCWSTR)u"GUI_DEFAULT_WINDOW", 0,
                              [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(0u, dialog);
  DestroyWindow(dialog);
  // A failed lookup answers 0 from the modeless call but -1 from the modal one, where 0 could also
  // be a dialog's own result.
  EXPECT_EQ(0u, CreateDialogParamA(Module, "NO_SUCH", 0, nullptr, 0));
  EXPECT_EQ(-1, DialogBoxParamA(Module, "NO_SUCH", 0, nullptr, 0));
}

TEST_F(DialogResourceTest, DialogBoxParamAndCDialogRunIt) {
  INT_PTR result = DialogBoxParamA(Module, "GUI_DEFAULT_WINDOW", 0,
                                   [](HWND hwnd, UINT message, WPARAM, LPARAM lParam) -> INT_PTR {
                                     // The init parameter 42 comes back as the result, so one
                                     // number checks both that lParam arrives and that EndDialog's
                                     // value is returned.
                                     if (message == WM_INITDIALOG) EndDialog(hwnd, lParam);
                                     return FALSE;
                                   },
                                   42);
  EXPECT_EQ(42, result);
  struct Ending : CDialog {
    explicit Ending(LPCSTR name) : CDialog(name) {}
    BOOL OnInitDialog() override {
      RECT client;
      GetClientRect(&client);
      // Packs both sizes into one result: 225 * 1000 + 244 = 225244.
      EndDialog(client.right * 1000 + client.bottom);
      return TRUE;
    }
  } dialog("GUI_DEFAULT_WINDOW");
  AfxSetResourceHandle(Module);
  EXPECT_EQ(225244, dialog.DoModal());
}

}  // namespace
