// A bitmap static control made for a module names its bitmap by the window
// text: a resource of that module, by name or by "#number".
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "TestFiles.h"
#include "platform/winresource.h"
#include "res/ResourceTemplates.h"

namespace {

// A 2 x 2 picture at 24 bits, every pixel red: rows of 6 bytes padded to 8.
std::vector<uint8_t> RedSquare() {
  std::vector<uint8_t> b(40, 0);
  auto put32 = [&b](size_t at, uint32_t v) { memcpy(&b[at], &v, 4); };
  put32(0, 40);
  put32(4, 2);
  put32(8, 2);
  b[12] = 1;   // planes
  b[14] = 24;  // bits per pixel
  for (int row = 0; row < 2; ++row) b.insert(b.end(), {0, 0, 0xFF, 0, 0, 0xFF, 0, 0});
  return b;
}

zk::ResourceItem Bitmap(uint32_t id, const std::string& name) {
  zk::ResourceItem item;
  item.TypeID = 2;  // RT_BITMAP
  item.NameID = id;
  item.Name = name;
  item.Language = 0x409;
  item.Data = RedSquare();
  return item;
}

class StaticResourceTest : public controltest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    const std::string image = ReadFile(ProgramFolder() + "zktestlib.so");
    ASSERT_GT(image.size(), 1000u) << "zktestlib.so is built beside the tests";
    Folder.Write("pictures.so", image);
    const std::vector<uint8_t> section = zk::BuildResourceSection({Bitmap(0, "RED"), Bitmap(9, "")});
    const std::string path = Folder / "pictures.so";
    ASSERT_TRUE(zk::WriteImageResources(path.c_str(), section.data(), section.size()));
    Module = LoadLibraryA(path.c_str());
    ASSERT_NE(Module, 0u);
  }
  void TearDown() override {
    ControlTest::TearDown();
    if (Module) FreeLibrary(Module);
  }
  HWND Picture(const char* name, int x) {
    return CreateWindowExA(0, "Static", name, WS_CHILD | WS_VISIBLE | SS_BITMAP, x, 10, 10, 10, parent_, 0, Module,
                           nullptr);
  }
  TempFolder Folder;
  HMODULE Module = 0;
};

TEST_F(StaticResourceTest, TheWindowTextNamesTheBitmap) {
  struct Case {
    const char* name;
    uint32_t shown;  // at the control's corner
  } cases[] = {{"red", 0xFF0000u}, {"#9", 0xFF0000u}, {"MISSING", Sys(COLOR_BTNFACE)}, {"", Sys(COLOR_BTNFACE)}};
  int x = 10;
  for (const Case& c : cases) {
    HWND control = Picture(c.name, x);
    ASSERT_NE(control, (HWND)0);
    EXPECT_EQ(Pixel(x, 10), c.shown) << c.name;
    EXPECT_EQ(Pixel(x + 1, 11), c.shown) << c.name;
    EXPECT_EQ(Pixel(x + 5, 15), Sys(COLOR_BTNFACE)) << c.name;  // beyond the 2 x 2 picture
    EXPECT_EQ(SendMessageA(control, STM_GETIMAGE, IMAGE_BITMAP, 0) != 0, c.shown == 0xFF0000u) << c.name;
    DestroyWindow(control);
    x += 20;
  }
}

}  // namespace
