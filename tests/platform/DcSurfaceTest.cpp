// The hand-off of a DC's pixels: rows, strides and depths as the bitmap
// keeps them, and the hold that keeps the bitmap alive.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(DcSurface, AMemoryDcHandsOutItsBitmapsRows) {
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(7, 5, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  ZkDcSurface s{};
  ASSERT_TRUE(ZkGetDcSurface(dc, &s));
  EXPECT_EQ(s.width, 7);
  EXPECT_EQ(s.height, 5);
  // 7 pixels of 4 bytes, with no padding.
  EXPECT_EQ(s.stride, 28);
  EXPECT_EQ(s.bitsPerPixel, 32);
  // Row 3, column 2: 3 * 28 + 2 * 4 = 92 bytes from the start.
  uint8_t* px = static_cast<uint8_t*>(s.pixels) + 3 * s.stride + 2 * 4;
  px[0] = 0x00;  // B
  px[1] = 0x80;  // G
  px[2] = 0xFF;  // R
  // Reading the colour back through the DC shows that the surface is the bitmap's own memory and
  // not a copy.
  EXPECT_EQ(GetPixel(dc, 2, 3), RGB(0xFF, 0x80, 0x00));
  EXPECT_TRUE(ZkReleaseDcSurface(&s));
  // The first release ends the hold, so a second one on the same structure reports failure.
  EXPECT_FALSE(ZkReleaseDcSurface(&s));
  // The bitmap is deselected before it is deleted, because GDI does not delete a bitmap that is
  // still selected into a DC.
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
}

// The surface starts at the top row whichever way the rows are stored, and adding the stride moves
// one row down. A positive height stores the bottom row first, which makes the stride negative.
TEST(DcSurface, DibSectionsKeepTheirOrder) {
  struct Case {
    int height;
    int bits;
    int stride;
    int topRow;  // stored row of the top row
  } cases[] = {
      {4, 24, -16, 3},  // bottom-up: 5 pixels of 3 bytes, padded to 16
      {-4, 24, 16, 0},
      {4, 32, -20, 3},
      {-4, 32, 20, 0},
  };
  for (const Case& c : cases) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 5;
    bi.bmiHeader.biHeight = c.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = WORD(c.bits);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(0, &bi, DIB_RGB_COLORS, &bits, 0, 0);
    ASSERT_NE(section, HBITMAP(0));
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, section);
    ZkDcSurface s{};
    ASSERT_TRUE(ZkGetDcSurface(dc, &s));
    EXPECT_EQ(s.stride, c.stride) << c.height << " " << c.bits;
    EXPECT_EQ(s.bitsPerPixel, c.bits);
    // For the bottom-up 24-bit case the top row is stored last, at 16 * 3 = 48 bytes into the
    // section.
    EXPECT_EQ(s.pixels, static_cast<uint8_t*>(bits) + std::abs(c.stride) * c.topRow);
    static_cast<uint8_t*>(s.pixels)[2] = 0xFF;  // the top-left pixel's red
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0xFF, 0, 0));
    ZkReleaseDcSurface(&s);
    SelectObject(dc, old);
    DeleteObject(section);
    DeleteDC(dc);
  }
}

TEST(DcSurface, OnlyDcsWithPixelsOfTheseDepths) {
  HDC dc = CreateCompatibleDC(0);  // its 1 x 1 monochrome bitmap
  ZkDcSurface s{};
  // Cleared so that the error checked next must come from this call.
  SetLastError(0);
  EXPECT_FALSE(ZkGetDcSurface(dc, &s));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
  HBITMAP eight = CreateBitmap(4, 4, 1, 8, nullptr);
  HGDIOBJ old = SelectObject(dc, eight);
  EXPECT_FALSE(ZkGetDcSurface(dc, &s));
  SelectObject(dc, old);
  DeleteObject(eight);
  DeleteDC(dc);
  HDC info = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  // A display DC has no bitmap of its own to hand out.
  EXPECT_FALSE(ZkGetDcSurface(info, &s));
  DeleteDC(info);
  EXPECT_FALSE(ZkGetDcSurface(HDC(0x7777), &s));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ZkGetDcSurface(info, nullptr));
}

// The hold outlives both the bitmap handle and the DC. The surface must be taken while the bitmap
// is still selected, and the pixels stay valid until the release.
TEST(DcSurface, TheHoldKeepsADeletedBitmapsPixels) {
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(16, 16, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  ZkDcSurface s{};
  ASSERT_TRUE(ZkGetDcSurface(dc, &s));
  SelectObject(dc, old);
  // The delete reports success although the pixels are still held.
  EXPECT_TRUE(DeleteObject(bm));
  DeleteDC(dc);
  // The renderer may still finish its frame.
  std::memset(s.pixels, 0x55, size_t(s.stride) * s.height);
  // The release works from the structure alone, as the DC and the bitmap handle are gone by now.
  EXPECT_TRUE(ZkReleaseDcSurface(&s));
}

}  // namespace
