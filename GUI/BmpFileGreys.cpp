/*
 * Swaps the light greys of an uncompressed bitmap image for another colour, in place. The header
 * fields are read first and choose between the colour table and the 24-bit pixel rows. The chosen
 * range is checked against the byte count before the first write, so a refusal leaves the image as
 * it was.
 */
#include "BmpFileGreys.h"

#include "FrmWndBitmap.h"

namespace zk::gui {

namespace {

constexpr COLORREF kButtonGrey = 0xC0C0C0;
constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeaderMin = 40;

uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The bytes lie in the order blue, green, red. The fourth byte of a colour-table entry is left
// alone.
void Recolour(uint8_t* bgr, COLORREF colour) {
  if (!IsRecolouredGrey(bgr[2], bgr[1], bgr[0])) return;
  bgr[0] = GetBValue(colour);
  bgr[1] = GetGValue(colour);
  bgr[2] = GetRValue(colour);
}

}  // namespace

bool RecolourBmpFileGreys(uint8_t* file, size_t size, COLORREF colour) {
  if (!file || size < kFileHeader + kInfoHeaderMin) return false;
  uint8_t* info = file + kFileHeader;
  const uint64_t infoSize = Read32(info);
  if (infoSize < kInfoHeaderMin || infoSize > size - kFileHeader) return false;
  const int32_t width = static_cast<int32_t>(Read32(info + 4));
  const int32_t height = static_cast<int32_t>(Read32(info + 8));
  const uint16_t bits = Read16(info + 14);
  const uint32_t compression = Read32(info + 16);
  const uint64_t used = Read32(info + 32);
  if (compression != 0 || colour == kButtonGrey) return true;
  if (bits == 1 || bits == 4 || bits == 8 || bits == 16) {
    const uint64_t entries = used ? used : (bits <= 8 ? (1u << bits) : 0);
    const uint64_t start = kFileHeader + infoSize;
    // The header check above keeps start within size, so the subtraction cannot wrap.
    if (entries > (size - start) / 4) return false;
    for (uint64_t i = 0; i < entries; ++i) Recolour(file + start + i * 4, colour);
    return true;
  }
  if (bits != 24 || height <= 0) return true;
  if (width <= 0) return false;
  const uint64_t offset = Read32(file + 10);
  const uint64_t row = static_cast<uint64_t>(width) * 3;
  // Rows are padded to four bytes: a width of 5 gives 15 colour bytes and a stride of 16.
  const uint64_t stride = (row + 3) / 4 * 4;
  // Pixels are never sought inside the headers.
  if (offset < kFileHeader + infoSize || offset > size || stride * static_cast<uint64_t>(height) > size - offset)
    return false;
  for (uint64_t r = 0; r < static_cast<uint64_t>(height); ++r) {
    uint8_t* line = file + offset + r * stride;
    for (uint64_t x = 0; x < row; x += 3) Recolour(line + x, colour);
  }
  return true;
}

}  // namespace zk::gui
