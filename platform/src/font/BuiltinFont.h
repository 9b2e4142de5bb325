// Layer-internal: the one built-in bitmap font of the window and drawing
// layers.
//
// Every Windows-1252 character from 0x20 to 0xFF has a cell of 6 columns by
// 13 rows, stored as 13 bytes, row 0 at the top, bit 5 the leftmost column
// (bits 6 and 7 always clear). Rows 0-9 lie above the baseline (ascent 10),
// rows 10-12 below it (descent 3); capitals and digits stand on rows 3-9,
// small letters on rows 5-9, and column 5 stays blank to separate
// characters. Code points Windows-1252 leaves undefined (0x7F, 0x81, 0x8D,
// 0x8F, 0x90, 0x9D) and control characters draw a box. The table lives in
// the source, so nothing is ever read from the system: every machine draws
// the same pixels, and the dialog base units are always 6 x 13.
#ifndef ZELK_PLATFORM_SRC_FONT_BUILTINFONT_H
#define ZELK_PLATFORM_SRC_FONT_BUILTINFONT_H

#include <windows.h>

#include <cstdint>

namespace zk {
namespace font {

constexpr int kCellWidth = 6;
constexpr int kCellHeight = 13;
constexpr int kAscent = 10;
constexpr int kDescent = kCellHeight - kAscent;
constexpr int kFirstChar = 0x20;
constexpr int kLastChar = 0xFF;
constexpr int kCellCount = kLastChar - kFirstChar + 1;
constexpr unsigned char kBoxChar = 0x7F;  // undefined: draws the box

// The 13 rows of the cell of a Windows-1252 byte; control bytes give the box.
const uint8_t* GlyphRows(unsigned char c);
// Whether column x (0..5) of row y (0..12) of byte c's cell is set.
inline bool GlyphBit(unsigned char c, int x, int y) {
  return (GlyphRows(c)[y] >> (kCellWidth - 1 - x)) & 1;
}
// The Windows-1252 byte showing a UTF-16 unit; characters outside the code
// page show the box.
unsigned char ToCp1252(WCHAR c);
// The UTF-16 unit of a Windows-1252 byte (undefined bytes keep their value,
// as the code-page conversions do).
WCHAR FromCp1252(unsigned char c);

}  // namespace font
}  // namespace zk

#endif
