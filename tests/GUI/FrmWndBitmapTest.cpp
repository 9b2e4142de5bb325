// Greys of bitmap resources recoloured, 24-bit rows without padding.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include <windows.h>

#include "FrmWndBitmap.h"

namespace zk::gui {
namespace {

TEST(FrmWndBitmap, GreyIsWithinSevenOf192InEveryComponent) {
  struct Case {
    uint8_t R, G, B;
    bool Grey;
  } cases[] = {
      {196, 190, 199, true}, {200, 192, 192, false}, {185, 192, 192, true}, {184, 192, 192, false},
      {192, 192, 192, true}, {192, 199, 192, true},  {192, 192, 200, false}, {0, 0, 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRecolouredGrey(c.R, c.G, c.B), c.Grey) << int(c.R) << "," << int(c.G) << "," << int(c.B);
}

TEST(FrmWndBitmap, PixelsTakeTheBackgroundUnlessItIsTheButtonGrey) {
  // blue, green, red: the first two pixels are greys, the third is not.
  const std::vector<uint8_t> original = {199, 190, 196, 192, 192, 192, 192, 192, 200};
  std::vector<uint8_t> pixels = original;
  RecolourGreys24(pixels.data(), pixels.size(), RGB(255, 0, 0));
  EXPECT_EQ(pixels, (std::vector<uint8_t>{0, 0, 255, 0, 0, 255, 192, 192, 200}));
  pixels = original;
  RecolourGreys24(pixels.data(), pixels.size(), 0xC0C0C0);
  EXPECT_EQ(pixels, original);
}

TEST(FrmWndBitmap, RowsOfWidthThreeLoseTheirPadding) {
  // Two rows of 3 pixels: 9 bytes each, padded to 12.
  std::vector<uint8_t> bits(24);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i);
  std::string rows;
  ASSERT_TRUE(UnpadRows24(bits.data(), bits.size(), 3, 2, rows));
  ASSERT_EQ(rows.size(), 18u);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(static_cast<uint8_t>(rows[i]), i);
    EXPECT_EQ(static_cast<uint8_t>(rows[9 + i]), 12 + i);
  }
  EXPECT_FALSE(UnpadRows24(bits.data(), 23, 3, 2, rows)) << "short by one byte";
  EXPECT_FALSE(UnpadRows24(bits.data(), bits.size(), 0, 2, rows));
  EXPECT_FALSE(UnpadRows24(bits.data(), bits.size(), 3, -1, rows));
  EXPECT_FALSE(UnpadRows24(bits.data(), bits.size(), 0x40000000, 0x40000000, rows)) << "sizes overflow";
}

// A packed bitmap: header, `entries` colour-table entries, then `pixels`.
std::vector<uint8_t> Dib(int width, int height, int bits, uint32_t compression, uint32_t used,
                         const std::vector<uint8_t>& table, const std::vector<uint8_t>& pixels) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biCompression = compression;
  h.biClrUsed = used;
  std::vector<uint8_t> out(sizeof h);
  memcpy(out.data(), &h, sizeof h);
  out.insert(out.end(), table.begin(), table.end());
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

TEST(FrmWndBitmap, ColourTablesAndPixelsOfPackedBitmaps) {
  const COLORREF red = RGB(255, 0, 0);
  // A 1-bit image with its two entries stated: the grey one is replaced.
  std::vector<uint8_t> mono = Dib(8, 1, 1, BI_RGB, 2, {0, 0, 0, 0, 195, 189, 190, 0}, {0xAA, 0, 0, 0});
  ASSERT_TRUE(RecolourDibGreys(mono.data(), mono.size(), red));
  EXPECT_EQ(std::vector<uint8_t>(mono.begin() + 40, mono.begin() + 48),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 255, 0}));
  // A 4-bit image with count 0 has 16 entries; 15 bytes of table are short.
  std::vector<uint8_t> shortTable = Dib(1, 1, 4, BI_RGB, 0, std::vector<uint8_t>(60, 192), {});
  const std::vector<uint8_t> before = shortTable;
  EXPECT_FALSE(RecolourDibGreys(shortTable.data(), shortTable.size(), red));
  EXPECT_EQ(shortTable, before);
  // 24-bit pixels, one padded row of one pixel.
  std::vector<uint8_t> deep = Dib(1, 1, 24, BI_RGB, 0, {}, {192, 192, 192, 0xEE});
  ASSERT_TRUE(RecolourDibGreys(deep.data(), deep.size(), red));
  EXPECT_EQ(std::vector<uint8_t>(deep.begin() + 40, deep.end()), (std::vector<uint8_t>{0, 0, 255, 0xEE}));
  std::vector<uint8_t> deepShort = Dib(2, 1, 24, BI_RGB, 0, {}, {192, 192, 192});
  EXPECT_FALSE(RecolourDibGreys(deepShort.data(), deepShort.size(), red));
  // Compressed images are left alone.
  std::vector<uint8_t> rle = Dib(2, 1, 8, BI_RLE8, 1, {192, 192, 192, 0}, {0, 0});
  const std::vector<uint8_t> rleBefore = rle;
  EXPECT_TRUE(RecolourDibGreys(rle.data(), rle.size(), red));
  EXPECT_EQ(rle, rleBefore);
  EXPECT_FALSE(RecolourDibGreys(rle.data(), 39, red)) << "no room for the header";
}

}  // namespace
}  // namespace zk::gui
