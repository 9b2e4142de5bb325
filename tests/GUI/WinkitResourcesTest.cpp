// The resources winkit carries in its own image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "FrmWndBitmap.h"
#include "FrmWndTemplate.h"

namespace zk::gui {
namespace {

// Loads the module afresh for each test. When the load fails, the fatal assertion in SetUp skips
// the test body, but TearDown still runs, hence its check for a null handle.
class WinkitResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module = LoadLibraryA("winkit.dll");
    ASSERT_NE(Module, static_cast<HMODULE>(0));
  }
  void TearDown() override {
    if (Module) FreeLibrary(Module);
  }
  HMODULE Module = 0;
};

TEST_F(WinkitResourcesTest, TheDefaultWindowTemplate) {
  HRSRC found = FindResourceA(Module, "GUI_DEFAULT_WINDOW", RT_DIALOG);
  ASSERT_NE(found, static_cast<HRSRC>(0));
  // The bytes belong to the loaded module: they need no freeing and stay valid only until TearDown
  // unloads it.
  const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(Module, found)));
  const WndTemplateFields fields = ReadWndTemplateFields(bytes, SizeofResource(Module, found));
  ASSERT_TRUE(fields.Readable);
  EXPECT_EQ(fields.Style, 0x84CF0040u);
  EXPECT_EQ(fields.X, 0);
  EXPECT_EQ(fields.Y, 0);
  EXPECT_EQ(WndMenuName(fields, "GUI_DEFAULT_WINDOW"), "GUI_DEFAULT_WINDOW");
  // One item; the header's count word, then the size.
  EXPECT_EQ(bytes[8] | (bytes[9] << 8), 1);
  EXPECT_EQ(bytes[14] | (bytes[15] << 8), 150);
  EXPECT_EQ(bytes[16] | (bytes[17] << 8), 150);
}

TEST_F(WinkitResourcesTest, TheEmptyMenuHoldsOneDummyItem) {
  HMENU menu = LoadMenuA(Module, "EMPTY_MENU");
  ASSERT_NE(menu, static_cast<HMENU>(0));
  EXPECT_EQ(GetMenuItemCount(menu), 1);
  // GetMenuItemID gives 0xFFFFFFFF for a missing item or a submenu, so 65535 is a genuine 16-bit
  // id.
  EXPECT_EQ(GetMenuItemID(menu, 0), 65535u);
  char text[16] = {};
  GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "Dummy");
  // A loaded menu that no window owns must be destroyed by its loader.
  DestroyMenu(menu);
}

// The rows of a one-bit bitmap, top first, as the bits of each row
// (1 = white).
std::vector<int> MonoRows(HMODULE module, const char* name) {
  std::string rows;
  int width = 0, height = 0;
  std::vector<int> out;
  // A failed load or a size other than 8 x 8 gives an empty vector, which cannot equal the eight
  // rows expected.
  if (!LoadBitmapRows(module, name, 0xC0C0C0, rows, width, height) || width != 8 || height != 8) return out;
  // Rows are stored bottom first, so counting down yields the top row first.
  for (int r = height - 1; r >= 0; --r) {
    int bits = 0;
    // The leftmost pixel ends in bit 7: black, white, repeated across the row, gives 0x55. Only
    // the first of a pixel's three bytes is tested.
    for (int x = 0; x < 8; ++x) bits = (bits << 1) | (static_cast<uint8_t>(rows[(r * 8 + x) * 3]) == 255 ? 1 : 0);
    out.push_back(bits);
  }
  return out;
}

TEST_F(WinkitResourcesTest, TheTwoDitherPatterns) {
  EXPECT_EQ(MonoRows(Module, "HATCH"), (std::vector<int>{0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}));
  EXPECT_EQ(MonoRows(Module, "HATCH2"), (std::vector<int>{0xAA, 0xDD, 0xAA, 0x77, 0xAA, 0xDD, 0xAA, 0x77}));
}

TEST_F(WinkitResourcesTest, TheExpandButtonTakesTheBackgroundForItsGrey) {
  std::string rows;
  int width = 0, height = 0;
  ASSERT_TRUE(LoadBitmapRows(Module, "EXPAND_EDIT_BUTTON", RGB(255, 0, 0), rows, width, height));
  ASSERT_EQ(width, 4);
  ASSERT_EQ(height, 7);
  ASSERT_EQ(rows.size(), 84u) << "4 x 3 bytes a row, no padding";
  // Top row first: one black pixel, then grey turned red.
  const int counts[7] = {1, 2, 3, 4, 3, 2, 1};
  for (int top = 0; top < 7; ++top) {
    // Top row 0 is stored row 6, so its pixel 1 starts at byte (6 * 4 + 1) * 3 = 75.
    const int r = 6 - top;
    for (int x = 0; x < 4; ++x) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(rows.data()) + (r * 4 + x) * 3;
      if (x < counts[top]) {
        EXPECT_EQ(p[0] | p[1] | p[2], 0) << top << "," << x;
      } else {
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[1], 0);
        // Red is the third byte of a pixel, so the order is blue, green, red.
        EXPECT_EQ(p[2], 255) << top << "," << x;
      }
    }
  }
}

}  // namespace
}  // namespace zk::gui
