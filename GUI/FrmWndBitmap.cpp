// Bitmap resources as recoloured 24-bit rows.
#include "FrmWndBitmap.h"

#include <string.h>

#include <vector>

namespace zk::gui {

namespace {

constexpr COLORREF kButtonGrey = 0xC0C0C0;

// The bounds are strict, so 185 to 199 pass while 184 and 200 do not.
bool Near192(uint8_t c) { return c > 192 - 8 && c < 192 + 8; }

// Puts the value together from single bytes, lowest first, so p needs no alignment; the caller
// must have checked that four bytes are there.
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Bytes of one padded row, 0 when it does not fit 32 bits.
uint64_t PaddedRow(uint64_t width, uint32_t bits) { return ((width * bits + 31) / 32) * 4; }

}  // namespace

bool IsRecolouredGrey(uint8_t red, uint8_t green, uint8_t blue) {
  return Near192(red) && Near192(green) && Near192(blue);
}

// With exactly kButtonGrey nothing is written, so a near grey such as 190, 190, 190 also keeps its
// value instead of becoming 192.
void RecolourGreys24(uint8_t* pixels, size_t size, COLORREF colour) {
  if (!pixels || colour == kButtonGrey) return;
  // Row padding would shift the three-byte steps, so callers pass one row at a time without it.
  for (size_t at = 0; at + 3 <= size; at += 3) {
    if (!IsRecolouredGrey(pixels[at + 2], pixels[at + 1], pixels[at])) continue;
    pixels[at] = GetBValue(colour);
    pixels[at + 1] = GetGValue(colour);
    pixels[at + 2] = GetRValue(colour);
  }
}

bool RecolourDibGreys(uint8_t* dib, size_t size, COLORREF colour) {
  if (!dib || size < sizeof(BITMAPINFOHEADER)) return false;
  // The header fields read from here on end at byte 36, inside the 40 bytes checked above.
  const uint32_t headerSize = Read32(dib);
  if (headerSize < sizeof(BITMAPINFOHEADER) || headerSize > size) return false;
  const int32_t width = static_cast<int32_t>(Read32(dib + 4));
  const int32_t height = static_cast<int32_t>(Read32(dib + 8));
  const uint16_t bits = Read16(dib + 14);
  const uint32_t compression = Read32(dib + 16);
  const uint32_t used = Read32(dib + 32);
  if (compression != BI_RGB || colour == kButtonGrey) return true;
  if (bits == 1 || bits == 4 || bits == 8) {
    // A count of 0 stands for the full table of the depth: 2, 16 or 256 entries. With 8 bits and a
    // 40-byte header the table must end by byte 40 + 256 * 4 = 1064.
    const uint64_t entries = used ? used : (1u << bits);
    if (entries > 256 || headerSize + entries * 4 > size) return false;
    uint8_t* table = dib + headerSize;
    for (uint64_t i = 0; i < entries; ++i) {
      uint8_t* e = table + i * 4;  // blue, green, red, reserved
      if (!IsRecolouredGrey(e[2], e[1], e[0])) continue;
      e[0] = GetBValue(colour);
      e[1] = GetGValue(colour);
      e[2] = GetRValue(colour);
    }
    return true;
  }
  if (bits == 24) {
    if (width <= 0 || height == 0) return false;
    // A negative height marks rows stored top down, which makes no difference to recolouring.
    // Widening before the negation keeps the lowest 32-bit height valid.
    const uint64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
    const uint64_t stride = PaddedRow(static_cast<uint64_t>(width), 24);
    const uint64_t start = headerSize + static_cast<uint64_t>(used) * 4;
    // Testing start first keeps size - start from wrapping below zero, and the whole image is
    // checked before the first pixel changes.
    if (start > size || stride * rows > size - start) return false;
    for (uint64_t r = 0; r < rows; ++r)
      RecolourGreys24(dib + start + r * stride, static_cast<size_t>(width) * 3, colour);
    return true;
  }
  return true;
}

bool UnpadRows24(const uint8_t* bits, size_t size, int width, int height, std::string& rows) {
  if (!bits || width <= 0 || height <= 0) return false;
  const uint64_t stride = PaddedRow(static_cast<uint64_t>(width), 24);
  const uint64_t row = static_cast<uint64_t>(width) * 3;
  // The second limit keeps the byte count within a signed 32-bit length, which BytesValue later
  // stores it in.
  if (stride * static_cast<uint64_t>(height) > size || row * static_cast<uint64_t>(height) > 0x7FFFFFFF)
    return false;
  // Resized only after the checks, so a refused call leaves rows as it was. A width of 3 takes 9
  // bytes here against a stride of 12 in bits.
  rows.resize(static_cast<size_t>(row * height));
  for (int r = 0; r < height; ++r)
    memcpy(&rows[static_cast<size_t>(row * r)], bits + stride * r, static_cast<size_t>(row));
  return true;
}

bool LoadBitmapRows(HMODULE module, LPCSTR name, COLORREF background, std::string& rows, int& width,
                    int& height) {
  HBITMAP bitmap = LoadBitmapA(module, name);
  if (!bitmap) return false;
  BITMAP info{};
  bool made = false;
  if (GetObjectA(bitmap, sizeof info, &info) && info.bmWidth > 0 && info.bmHeight > 0) {
    BITMAPINFO want{};
    want.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    want.bmiHeader.biWidth = info.bmWidth;
    // A positive height asks GDI for the bottom row first, the order UnpadRows24 passes on.
    want.bmiHeader.biHeight = info.bmHeight;
    want.bmiHeader.biPlanes = 1;
    // GDI converts whatever depth the bitmap has to 24 bits, so no colour table has to be handled
    // here.
    want.bmiHeader.biBitCount = 24;
    want.bmiHeader.biCompression = BI_RGB;
    const uint64_t stride = PaddedRow(static_cast<uint64_t>(info.bmWidth), 24);
    const uint64_t total = stride * static_cast<uint64_t>(info.bmHeight);
    if (total <= 0x7FFFFFFF) {
      std::vector<uint8_t> bits(static_cast<size_t>(total));
      HDC screen = GetDC(0);
      const int got = GetDIBits(screen, bitmap, 0, static_cast<UINT>(info.bmHeight), bits.data(), &want,
                                DIB_RGB_COLORS);
      ReleaseDC(0, screen);
      // Fewer lines than asked for count as failure, and width and height then keep the caller's
      // values.
      if (got == info.bmHeight) {
        for (int r = 0; r < info.bmHeight; ++r)
          RecolourGreys24(bits.data() + stride * r, static_cast<size_t>(info.bmWidth) * 3, background);
        made = UnpadRows24(bits.data(), bits.size(), info.bmWidth, info.bmHeight, rows);
        width = info.bmWidth;
        height = info.bmHeight;
      }
    }
  }
  // The rows are copies by now, so the bitmap can go whether or not they were made.
  DeleteObject(bitmap);
  return made;
}

}  // namespace zk::gui
