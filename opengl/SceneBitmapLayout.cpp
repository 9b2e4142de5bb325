/*
 * Computes the sizes of script bitmaps, reorders their colour bytes and cuts them into tiles that
 * fit one texture. BitmapTiles lists the tiles, and CopyTilePixels then packs the rows of one tile
 * at a time. The functions share no state, and the caller provides buffers that are large enough.
 */
#include "SceneBitmapLayout.h"

#include <string.h>

namespace render3d {

int64_t PixelStringBytes(int32_t width, int32_t height) {
  if (width < 0 || height < 0) return -1;
  return static_cast<int64_t>(width) * height * 3;
}

int64_t MonoBitmapBytes(int32_t width, int32_t height) {
  if (width < 0 || height < 0) return -1;
  const int64_t rowBytes = (static_cast<int64_t>(width) + 7) / 8;
  // Rounds the row up to whole 4-byte units: width 33 needs 5 bytes, padded to 8.
  return (rowBytes + 3) / 4 * 4 * height;
}

void SwapRedBlue(uint8_t* bytes, int64_t pixels) {
  for (int64_t i = 0; i < pixels; ++i) {
    uint8_t* p = bytes + i * 3;
    const uint8_t first = p[0];
    p[0] = p[2];
    p[2] = first;
  }
}

std::vector<BitmapTile> BitmapTiles(int32_t width, int32_t height) {
  std::vector<BitmapTile> tiles;
  for (int32_t r = 0; r < height; r += kTileSide) {
    // The last tile takes the remainder: a height of 300 gives tiles of 256 and 44.
    const int32_t th = height - r < kTileSide ? height - r : kTileSide;
    for (int32_t c = 0; c < width; c += kTileSide) {
      const int32_t tw = width - c < kTileSide ? width - c : kTileSide;
      tiles.push_back({r, c, tw, th});
    }
  }
  return tiles;
}

void CopyTilePixels(const uint8_t* pixels, int32_t width, const BitmapTile& tile, uint8_t* packed) {
  const size_t rowBytes = static_cast<size_t>(tile.Width) * 3;
  for (int32_t row = 0; row < tile.Height; ++row) {
    const uint8_t* from = pixels + (static_cast<size_t>(tile.Row + row) * width + tile.Column) * 3;
    memcpy(packed + row * rowBytes, from, rowBytes);
  }
}

}  // namespace render3d
