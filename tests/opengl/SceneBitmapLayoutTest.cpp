// Byte counts of the pixel strings, the red-blue swap and the tiling of a
// bitmap into the one 256 x 256 texture.
#include <gtest/gtest.h>

#include "SceneBitmapLayout.h"

namespace {

using namespace render3d;

TEST(SceneBitmapLayout, ByteCounts) {
  const struct {
    int32_t w, h;
    int64_t pixels, mono;
  } cases[] = {
      {1, 2, 6, 8},
      {8, 2, 48, 8},      // two rows of one byte, each padded to 4
      {33, 1, 99, 8},     // 5 bytes a row, padded to 8
      {0, 5, 0, 0},
      {-1, 2, -1, -1},
      {2, -1, -1, -1},
      {65536, 65536, 65536LL * 65536 * 3, 8192LL * 65536},  // no 32-bit wrap
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.pixels, PixelStringBytes(c.w, c.h)) << c.w << " x " << c.h;
    EXPECT_EQ(c.mono, MonoBitmapBytes(c.w, c.h)) << c.w << " x " << c.h;
  }
}

TEST(SceneBitmapLayout, SwapRedBlueInPlace) {
  uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7};
  SwapRedBlue(bytes, 2);
  const uint8_t expected[] = {3, 2, 1, 6, 5, 4, 7};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(expected[i], bytes[i]) << i;
}

TEST(SceneBitmapLayout, TilesOfA300By200Bitmap) {
  std::vector<BitmapTile> tiles = BitmapTiles(300, 200);
  ASSERT_EQ(2u, tiles.size());
  EXPECT_EQ(0, tiles[0].Row);
  EXPECT_EQ(0, tiles[0].Column);
  EXPECT_EQ(256, tiles[0].Width);
  EXPECT_EQ(200, tiles[0].Height);
  EXPECT_EQ(0, tiles[1].Row);
  EXPECT_EQ(256, tiles[1].Column);
  EXPECT_EQ(44, tiles[1].Width);
  EXPECT_EQ(200, tiles[1].Height);

  tiles = BitmapTiles(256, 513);
  ASSERT_EQ(3u, tiles.size());
  EXPECT_EQ(512, tiles[2].Row);
  EXPECT_EQ(1, tiles[2].Height);
  EXPECT_TRUE(BitmapTiles(0, 10).empty());
  EXPECT_TRUE(BitmapTiles(-5, 10).empty());
}

TEST(SceneBitmapLayout, TileCopyPacksItsRows) {
  // A 3 x 2 bitmap; the tile of columns 1..2 in both rows.
  uint8_t pixels[18];
  for (int i = 0; i < 18; ++i) pixels[i] = static_cast<uint8_t>(i);
  uint8_t packed[12] = {};
  CopyTilePixels(pixels, 3, {0, 1, 2, 2}, packed);
  const uint8_t expected[] = {3, 4, 5, 6, 7, 8, 12, 13, 14, 15, 16, 17};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(expected[i], packed[i]) << i;
}

}  // namespace
