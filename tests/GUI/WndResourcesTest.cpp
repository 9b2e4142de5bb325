// Background colour records and the names of the system cursors.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "WndResources.h"

namespace zk::gui {
namespace {

// A record is three 16-bit words of which only the low bytes count: bytes 1 to 6 in order give
// RGB(1, 3, 5). Fewer than six bytes are refused and the colour stays untouched; bytes after the
// sixth are ignored.
TEST(WndResources, BgColorRecordUsesTheLowBytesOfThreeWords) {
  struct Case {
    std::vector<uint8_t> Bytes;
    bool Read;
    COLORREF Colour;
  } cases[] = {
      {{255, 0, 0, 0, 0, 0}, true, RGB(255, 0, 0)},
      {{1, 2, 3, 4, 5, 6}, true, RGB(1, 3, 5)},
      {{0, 0, 0x80, 0, 0xFF, 0, 9, 9}, true, RGB(0, 0x80, 0xFF)},
      {{255, 0, 0, 0, 0}, false, 0},
      {{}, false, 0},
  };
  for (const Case& c : cases) {
    COLORREF colour = 0;
    EXPECT_EQ(ReadBgColorRecord(c.Bytes.data(), c.Bytes.size(), colour), c.Read) << c.Bytes.size();
    EXPECT_EQ(colour, c.Colour);
  }
}

// Case does not matter but the whole name must match: "arrow " with its trailing space finds
// nothing, and neither does the empty name.
TEST(WndResources, TenCursorNamesStandForSystemCursors) {
  struct Case {
    const char* Name;
    LPCSTR Cursor;
  } cases[] = {
      {"arrow", IDC_ARROW},           {"wait", IDC_WAIT},
      {"cross", IDC_CROSS},           {"ibeam", IDC_IBEAM},
      {"4arrows", IDC_SIZEALL},       {"2arrows_nesw", IDC_SIZENESW},
      {"2arrows_ns", IDC_SIZENS},     {"2arrows_nwse", IDC_SIZENWSE},
      {"2arrows_we", IDC_SIZEWE},     {"nocircle", IDC_NO},
      {"WAIT", IDC_WAIT},             {"Cross", IDC_CROSS},
      {"hand", nullptr},              {"", nullptr},
      {"arrow ", nullptr},
  };
  // The IDC_ values are integers dressed as pointers, so they are compared as pointers and must
  // not be read as text.
  for (const Case& c : cases) EXPECT_EQ(SystemCursorForName(c.Name), c.Cursor) << c.Name;
}

}  // namespace
}  // namespace zk::gui
