// The palette chosen from 24-bit pixels: the median cut's splits, its order
// and the pictures without pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "MedianCut.h"

namespace {

using drawlib::kMedianCutColours;
using drawlib::MedianCutColours;
using drawlib::MedianCutPalette;

// A bottom-up 24-bit DIB's bits with every pad byte 0xEE, so that a read of
// a pad byte shows in the colours.
struct Picture {
  int32_t width, height;
  std::vector<uint8_t> bits;
  Picture(int32_t w, int32_t h) : width(w), height(h), bits(((3 * w + 3) & ~3) * h, 0xEE) {}
  void Set(int32_t x, int32_t y, uint32_t colour) {
    uint8_t* p = &bits[y * ((3 * width + 3) & ~3) + 3 * x];
    p[0] = colour >> 16 & 255;  // blue
    p[1] = colour >> 8 & 255;
    p[2] = colour & 255;  // red
  }
};

std::vector<uint32_t> Colours(const Picture& pic) {
  std::vector<uint32_t> out(kMedianCutColours, 0xDEADBEEF);
  EXPECT_TRUE(MedianCutColours(pic.bits.data(), pic.width, pic.height, out.data()));
  return out;
}

size_t CountOf(const std::vector<uint32_t>& v, uint32_t c) { return std::count(v.begin(), v.end(), c); }

TEST(MedianCutTest, OneColourFillsEveryBoxAndTheStaticsFollow) {
  Picture pic(5, 3);  // 15 bytes a row, one pad byte
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) pic.Set(x, y, 0x00123456);
  uint32_t statics[20];
  for (int i = 0; i < 20; ++i) statics[i] = 0x00010000u * i + 7;
  uint32_t palette[256];
  ASSERT_TRUE(MedianCutPalette(pic.bits.data(), 5, 3, statics, palette));
  for (int i = 0; i < 236; ++i) EXPECT_EQ(palette[i], 0x00123456u) << i;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(palette[236 + i], statics[i]) << i;
}

// Two pixels, pure red and pure blue: red and blue have the same spread, so
// the first split is on blue; box 0 keeps the red pixel, box 1 the blue one.
// Every later split is of box 0 (all priorities are 0), which then lends its
// red pixel to the empty boxes: 235 reds, one blue. A split on red would
// give the opposite counts.
TEST(MedianCutTest, TiedPrioritiesSplitOnBlue) {
  Picture pic(2, 1);
  pic.Set(0, 0, 0x000000FF);
  pic.Set(1, 0, 0x00FF0000);
  std::vector<uint32_t> c = Colours(pic);
  EXPECT_EQ(CountOf(c, 0x000000FFu), 235u);
  EXPECT_EQ(CountOf(c, 0x00FF0000u), 1u);
  EXPECT_EQ(c.front(), 0x000000FFu);
  EXPECT_EQ(c.back(), 0x00FF0000u);
}

// Green spread wins over blue: green is split first and box 0 keeps the
// pixel of the lower green.
TEST(MedianCutTest, LargestPriorityChoosesTheChannel) {
  Picture pic(2, 1);
  pic.Set(0, 0, 0x00100010);  // green 0, blue 0x10
  pic.Set(1, 0, 0x0000F000);  // green 0xF0, blue 0
  std::vector<uint32_t> c = Colours(pic);
  EXPECT_EQ(CountOf(c, 0x00100010u), 235u);
  EXPECT_EQ(CountOf(c, 0x0000F000u), 1u);
}

TEST(MedianCutTest, HalfAndHalfKeepsOnlyTheTwoColoursInAscendingOrder) {
  Picture pic(4, 4);
  for (int i = 0; i < 16; ++i) pic.Set(i % 4, i / 4, (i * 7) % 2 ? 0x00204060 : 0x00A0C0E0);
  std::vector<uint32_t> c = Colours(pic);
  EXPECT_EQ(CountOf(c, 0x00204060u) + CountOf(c, 0x00A0C0E0u), 236u);
  EXPECT_GT(CountOf(c, 0x00204060u), 0u);
  EXPECT_GT(CountOf(c, 0x00A0C0E0u), 0u);
  EXPECT_TRUE(std::is_sorted(c.begin(), c.end()));
}

TEST(MedianCutTest, ManyColoursAreMeansAscendingByBlueGreenRed) {
  Picture pic(37, 23);  // odd widths: the pad bytes must never be read
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) pic.Set(x, y, (x * 7) | (y * 11) << 8 | ((x + y) * 3) << 16);
  std::vector<uint32_t> c = Colours(pic);
  EXPECT_TRUE(std::is_sorted(c.begin(), c.end()));
  for (uint32_t colour : c) {
    EXPECT_EQ(colour >> 24, 0u);
    EXPECT_LE((colour & 255), 36u * 7);  // no red above the largest one in the picture
  }
  EXPECT_EQ(c, Colours(pic));  // the same pixels in the same order give the same palette
}

// A picture without pixels has none for the boxes to show: black, and no
// read of the pixel data at all.
TEST(MedianCutTest, NoPixelsGivesBlackBoxes) {
  struct Case {
    int32_t w, h;
  } cases[] = {{0, 5}, {5, 0}, {0, 0}, {-3, 4}, {4, -3}};
  for (const Case& k : cases) {
    std::vector<uint32_t> out(kMedianCutColours, 0xDEADBEEF);
    EXPECT_TRUE(MedianCutColours(nullptr, k.w, k.h, out.data())) << k.w << "x" << k.h;
    EXPECT_EQ(CountOf(out, 0u), 236u) << k.w << "x" << k.h;
  }
}

TEST(MedianCutTest, PictureTooLargeToIndexIsRefused) {
  uint8_t pixel[4] = {};
  std::vector<uint32_t> out(kMedianCutColours, 0xDEADBEEF);
  EXPECT_FALSE(MedianCutColours(pixel, 0x10000, 0x10000, out.data()));
  EXPECT_EQ(CountOf(out, 0u), 236u);
}

}  // namespace
