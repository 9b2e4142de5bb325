// The packed-DIB vocabulary of the bitmaps: which blocks the reader takes,
// where their pixels start, and the headers and row flips it builds.
#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>

#include <vector>

#include "PackedDib.h"

using namespace drawlib;

namespace {

// A block with an info header of `headerSize` bytes (40, 108, 124 or any
// other), `tableEntries` RGBQUADs and `bitsBytes` bytes of pixels.
std::vector<BYTE> InfoDib(uint32_t headerSize, int32_t width, int32_t height, WORD bits,
                          uint32_t clrUsed, uint32_t tableEntries, size_t bitsBytes,
                          DWORD compression = BI_RGB) {
  // The table space comes from tableEntries and not from clrUsed, so a case can claim one number
  // of colours in the header and store another.
  std::vector<BYTE> block(headerSize + tableEntries * 4 + bitsBytes, 0);
  // Fields not set below stay 0. That includes biSizeImage, which the case of an RLE block without
  // its size depends on.
  BITMAPINFOHEADER h = {};
  h.biSize = headerSize;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biCompression = compression;
  h.biClrUsed = clrUsed;
  // Copies the smaller of the two sizes. A 16-byte header takes only the first 16 bytes, so the
  // copy never runs past a short block; a 108- or 124-byte header gets its first 40 bytes and
  // zeros behind them.
  memcpy(block.data(), &h, sizeof h < headerSize ? sizeof h : headerSize);
  return block;
}

// A core header is 12 bytes with 16-bit width and height, and its table entries take 3 bytes
// instead of 4. A full 8-bit table is therefore 256 * 3 = 768 bytes.
std::vector<BYTE> CoreDib(WORD width, WORD height, WORD bits, size_t tableEntries, size_t bitsBytes) {
  std::vector<BYTE> block(12 + tableEntries * 3 + bitsBytes, 0);
  BITMAPCOREHEADER h = {12, width, height, 1, bits};
  memcpy(block.data(), &h, sizeof h);
  return block;
}

}  // namespace

// Rows are padded to 4 bytes: 33 pixels of 1 bit need 5 bytes and take 8. A height of -2 still
// counts as two rows, 2 * 8 = 16 bytes. The bit-field block has no colours, yet 12 bytes of masks
// stand before its pixels, which puts them at 40 + 12 = 52.
TEST(PackedDib, ShapesOfTheHeadersTaken) {
  const struct {
    const char* what;
    std::vector<BYTE> block;
    uint32_t headerSize, colors, tableBytes, rowBytes, imageBytes, bitsOffset;
  } cases[] = {
      {"core 8 bit", CoreDib(3, 2, 8, 256, 8), 12, 256, 768, 4, 8, 780},
      {"core 24 bit", CoreDib(5, 1, 24, 0, 16), 12, 0, 0, 16, 16, 12},
      {"40 bytes 1 bit", InfoDib(40, 33, 2, 1, 0, 2, 16), 40, 2, 8, 8, 16, 48},
      {"40 bytes 4 bit, 3 colours", InfoDib(40, 9, 3, 4, 3, 3, 24), 40, 3, 12, 8, 24, 52},
      {"40 bytes 24 bit top-down", InfoDib(40, 2, -2, 24, 0, 0, 16), 40, 0, 0, 8, 16, 40},
      {"108 bytes 8 bit", InfoDib(108, 4, 1, 8, 0, 256, 4), 108, 256, 1024, 4, 4, 1132},
      {"124 bytes 32 bit", InfoDib(124, 1, 1, 32, 0, 0, 4), 124, 0, 0, 4, 4, 124},
      {"40 bytes bit fields", InfoDib(40, 1, 1, 16, 0, 3, 4, BI_BITFIELDS), 40, 0, 12, 4, 4, 52},
  };
  for (const auto& c : cases) {
    DibShape s;
    // An assertion, because the fields of s are read next and s has no initial values.
    ASSERT_TRUE(ReadDibShape(c.block.data(), c.block.size(), &s)) << c.what;
    EXPECT_EQ(s.headerSize, c.headerSize) << c.what;
    EXPECT_EQ(s.colors, c.colors) << c.what;
    EXPECT_EQ(s.tableBytes, c.tableBytes) << c.what;
    EXPECT_EQ(s.rowBytes, c.rowBytes) << c.what;
    EXPECT_EQ(s.imageBytes, c.imageBytes) << c.what;
    EXPECT_EQ(s.bitsOffset, c.bitsOffset) << c.what;
    // FindDibBits gets no block size, only the header, and must still arrive at the same offset as
    // the reader.
    EXPECT_EQ(FindDibBits(c.block.data()) - c.block.data(), ptrdiff_t(c.bitsOffset)) << c.what;
    // One byte less is a cut block.
    EXPECT_FALSE(ReadDibShape(c.block.data(), c.block.size() - 1, &s)) << c.what;
  }
}

TEST(PackedDib, LongerHeadersAreReadByTheirLeading40Bytes) {
  // A 124-byte header of a 4-bit picture with 5 colours: the table starts
  // behind the whole header, its count comes from the 40-byte part.
  auto block = InfoDib(124, 3, 2, 4, 5, 5, 8);
  // The 5 colours take 5 * 4 = 20 bytes, so the pixels start at 124 + 20 = 144.
  EXPECT_TRUE(IsInfoHeader(block.data()));
  EXPECT_EQ(DibNumColors(block.data()), 5u);
  EXPECT_EQ(DibPaletteSize(block.data()), 20u);
  EXPECT_EQ(FindDibBits(block.data()) - block.data(), 144);
}

TEST(PackedDib, BlocksThatDescribeNoPictureAreRefused) {
  // The cut blocks have headers that promise more than is stored: the cut header has 6 of its 40
  // bytes, and the cut table holds 200 entries where an 8-bit picture with clrUsed 0 needs 256.
  // With 4 bits, 17 colours is one above the limit of 16.
  const struct {
    const char* what;
    std::vector<BYTE> block;
  } cases[] = {
      {"64-byte header", InfoDib(64, 1, 1, 24, 0, 0, 4)},
      {"16-byte header", InfoDib(16, 1, 1, 24, 0, 0, 4)},
      {"width 0", InfoDib(40, 0, 1, 24, 0, 0, 4)},
      {"negative width", InfoDib(40, -1, 1, 24, 0, 0, 4)},
      {"height 0", InfoDib(40, 1, 0, 24, 0, 0, 4)},
      {"depth 7", InfoDib(40, 1, 1, 7, 0, 0, 4)},
      {"more colours than 4 bits allow", InfoDib(40, 1, 1, 4, 17, 17, 4)},
      {"257 colours at 24 bits", InfoDib(40, 1, 1, 24, 257, 257, 4)},
      {"RLE8 at 4 bits", InfoDib(40, 1, 1, 4, 0, 16, 4, BI_RLE8)},
      {"RLE without its size", InfoDib(40, 1, 1, 8, 0, 256, 4, BI_RLE8)},
      {"JPEG", InfoDib(40, 1, 1, 24, 0, 0, 4, BI_JPEG)},
      {"too many pixels", InfoDib(40, 1 << 14, (1 << 12) + 1, 1, 0, 2, 4)},
      {"core at 16 bits", CoreDib(1, 1, 16, 0, 4)},
      {"cut header", std::vector<BYTE>{40, 0, 0, 0, 1, 0}},
      {"cut table", InfoDib(40, 1, 1, 8, 0, 200, 0)},
  };
  for (const auto& c : cases) {
    DibShape s;
    EXPECT_FALSE(ReadDibShape(c.block.data(), c.block.size(), &s)) << c.what;
  }
  DibShape s;
  // The length of 100 would be enough for a header, so the refusal has to come from the null
  // pointer.
  EXPECT_FALSE(ReadDibShape(nullptr, 100, &s));
}

TEST(PackedDib, InitBitmapInfoHeader) {
  // Depths are rounded up to 1, 4, 8 or 24: 2 becomes 4, 5 becomes 8, and 16 and 32 both become
  // 24. The image size follows the new depth: 7 x 2 forced to 24 bits has rows of 21 bytes padded
  // to 24, so 48 in all.
  const struct {
    int32_t width, height;
    int bits;
    bool force24;
    WORD bitCount;
    DWORD sizeImage;
  } cases[] = {
      {1, 1, 1, false, 1, 4},     {33, 2, 1, false, 1, 16},   {3, 2, 2, false, 4, 8},
      {9, 3, 4, false, 4, 24},    {5, 2, 5, false, 8, 16},    {5, 2, 8, false, 8, 16},
      {3, 3, 16, false, 24, 36},  {3, 3, 32, false, 24, 36},  {7, 2, 8, true, 24, 48},
      {10, 1, 24, false, 24, 32},
  };
  for (const auto& c : cases) {
    BITMAPINFOHEADER h;
    // Filled with a non-zero pattern first, so a field the function forgets to write cannot pass
    // as 0.
    memset(&h, 0xAB, sizeof h);
    InitBitmapInfoHeader(&h, c.width, c.height, c.bits, c.force24);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, c.width);
    EXPECT_EQ(h.biHeight, c.height);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, c.bitCount) << c.width << "x" << c.height << " " << c.bits;
    EXPECT_EQ(h.biCompression, BI_RGB);
    EXPECT_EQ(h.biSizeImage, c.sizeImage) << c.width << "x" << c.height << " " << c.bits;
    EXPECT_EQ(h.biXPelsPerMeter, 0);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(h.biClrImportant, 0u);
  }
}

TEST(PackedDib, FlipDibRows) {
  // 3 rows of a 5-pixel 8-bit picture: rows of 8 bytes; the middle one stays.
  std::vector<BYTE> pixels(24);
  // Each byte holds its own offset, so after the flip its value tells which row it came from: 16
  // to 23 must now be in the first row.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = BYTE(i);
  EXPECT_EQ(FlipDibRows(pixels.data(), 5, 3, 8), 8);
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(pixels[x], 16 + x);
    EXPECT_EQ(pixels[8 + x], 8 + x);
    EXPECT_EQ(pixels[16 + x], x);
  }
  // One row leaves nothing to swap, so only the answer is tested. Up to 24 bits it is the padded
  // row length in bytes, such as 9 pixels of 4 bits giving 8; for 16 and 32 bits the expected
  // answer is the width itself, 5.
  const struct {
    int32_t width;
    int bits;
    int32_t answer;
  } lengths[] = {{9, 1, 4}, {33, 1, 8}, {9, 4, 8}, {3, 24, 12}, {4, 24, 12}, {5, 16, 5}, {5, 32, 5}};
  for (const auto& c : lengths) {
    std::vector<BYTE> rows(2 * 16, 0);
    EXPECT_EQ(FlipDibRows(rows.data(), c.width, 1, c.bits), c.answer) << c.width << " " << c.bits;
  }
}
