// The byte layouts a scene exchanges with scripts as Strings, and the
// tiling of a large bitmap into one small texture.
//
// A pixel string holds 24-bit pixels blue, green, red, rows of width x 3
// bytes without padding, the bottom row first. A one-bit bitmap holds rows
// of ceil(width / 8) bytes padded to a multiple of 4, the bottom row first,
// the most significant bit the leftmost pixel. Sizes are computed in 64
// bits and a negative dimension needs -1 bytes, so that no product wraps
// into a small positive count that a short string would pass.
#pragma once

#include <stdint.h>

#include <vector>

namespace render3d {

// The side of the one texture every bitmap is drawn through.
constexpr int32_t kTileSide = 256;

// Bytes of a width x height pixel string; -1 for a negative dimension.
int64_t PixelStringBytes(int32_t width, int32_t height);
// Bytes of a width x height one-bit bitmap; -1 for a negative dimension.
int64_t MonoBitmapBytes(int32_t width, int32_t height);

// Swaps the first and third byte of each of `pixels` 3-byte pixels in
// place (blue, green, red <-> red, green, blue).
void SwapRedBlue(uint8_t* bytes, int64_t pixels);

// One tile of a bitmap: its lower left pixel (Column, Row) in the bitmap
// and its size, at most kTileSide each way.
struct BitmapTile {
  int32_t Row;
  int32_t Column;
  int32_t Width;
  int32_t Height;
};

// The tiles of a width x height bitmap, row offsets outermost, each row of
// tiles from the left.
std::vector<BitmapTile> BitmapTiles(int32_t width, int32_t height);

// Copies the tile's rows out of a pixel string of `width` pixels a row into
// `packed` as rows of tile.Width x 3 bytes.
void CopyTilePixels(const uint8_t* pixels, int32_t width, const BitmapTile& tile, uint8_t* packed);

}  // namespace render3d
