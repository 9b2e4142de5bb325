// The conversion of a transferred DIB into a TwainBlock's rows: top row
// first without padding, 12-bit samples in 16-bit pixels shifted unless the
// source keeps them, and nothing for bitmaps it does not serve or that lie
// about their sizes.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "TwainBitmap.h"
#include "platform/wingdi.h"

namespace {

// A DIB with `colours` table entries and the rows (bottom row first, padded)
// given as bytes.
std::vector<uint8_t> Dib(int32_t width, int32_t height, WORD bits, DWORD colours, const std::string& rows,
                         WORD planes = 1, DWORD compression = BI_RGB) {
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = planes;
  header.biBitCount = bits;
  header.biCompression = compression;
  header.biClrUsed = colours;
  std::vector<uint8_t> dib(sizeof header + 4 * colours, 0xEE);
  memcpy(dib.data(), &header, sizeof header);
  dib.insert(dib.end(), rows.begin(), rows.end());
  return dib;
}

std::string Convert(const std::vector<uint8_t>& dib, bool keep, TwainPixels* out = nullptr) {
  TwainPixels pixels;
  if (!ConvertTwainBitmap(dib.data(), dib.size(), keep, pixels)) return "refused";
  if (out) *out = pixels;
  return pixels.Data;
}

TEST(TwainBitmapTest, RowsComeTopRowFirstWithoutPadding) {
  struct Case {
    const char* what;
    std::vector<uint8_t> dib;
    bool keep;
    std::string data;
  };
  const Case cases[] = {
      // 3 x 2 grey after a 2-entry table: rows of 3 bytes padded to 4.
      {"8-bit", Dib(3, 2, 8, 2, std::string("\x04\x05\x06\0\x01\x02\x03\0", 8)), false, "\x01\x02\x03\x04\x05\x06"},
      // 24-bit pixels skip the table whatever the header counts.
      {"24-bit", Dib(1, 2, 24, 0, std::string("DEF\0ABC\0", 8)), false, "ABCDEF"},
      {"16-bit shifted", Dib(2, 1, 16, 0, std::string("\x00\x01\x11\x01", 4)), false, std::string("\x10\x00\x11\x00", 4)},
      {"16-bit kept", Dib(2, 1, 16, 0, std::string("\x00\x01\x11\x01", 4)), true, std::string("\x00\x01\x11\x01", 4)},
      // A negative height stores the top row first.
      {"top-down", Dib(1, -2, 8, 0, std::string("\x01\0\0\0\x02\0\0\0", 8)), false, "\x01\x02"},
  };
  for (const Case& c : cases) EXPECT_EQ(Convert(c.dib, c.keep), c.data) << c.what;

  TwainPixels pixels;
  Convert(cases[0].dib, false, &pixels);
  EXPECT_EQ(pixels.Width, 3);
  EXPECT_EQ(pixels.Height, 2);
  EXPECT_EQ(pixels.BitsPerPixel, 8);
}

TEST(TwainBitmapTest, BitmapsItDoesNotServeOrThatLieGiveNothing) {
  const std::string row(4, '\x7F');
  std::vector<uint8_t> headerOnly = Dib(1, 1, 8, 0, "");
  std::vector<uint8_t> shortHeader = Dib(1, 1, 8, 0, row);
  shortHeader.resize(39);
  std::vector<uint8_t> bigHeader = Dib(1, 1, 8, 0, row);
  reinterpret_cast<BITMAPINFOHEADER*>(bigHeader.data())->biSize = 1000;
  const struct {
    const char* what;
    std::vector<uint8_t> dib;
  } cases[] = {
      {"two planes", Dib(1, 1, 8, 0, row, 2)},
      {"compressed", Dib(1, 1, 8, 0, row, 1, BI_RLE8)},
      {"4 bits", Dib(1, 1, 4, 0, row)},
      {"32 bits", Dib(1, 1, 32, 0, row)},
      {"no width", Dib(0, 1, 8, 0, row)},
      {"no height", Dib(1, 0, 8, 0, row)},
      {"rows missing", headerOnly},
      {"last row short", Dib(2, 2, 8, 0, std::string(7, '\x01'))},
      {"table past the end", Dib(1, 1, 8, 0x40000000, row)},
      {"header cut", shortHeader},
      {"header size past the end", bigHeader},
      {"rows past 2 GB", Dib(0x10000, 0x10000, 24, 0, row)},
  };
  for (const auto& c : cases) EXPECT_EQ(Convert(c.dib, false), "refused") << c.what;
}

}  // namespace
