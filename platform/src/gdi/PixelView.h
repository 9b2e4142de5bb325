// Layer-internal: a view of pixel rows in any of the formats the drawing
// layer stores, and the packing of colours into direct formats.
//
// A pixel value is the raw bits of one pixel: an index for 1, 4 and 8 bits,
// the masked channels for 16 and 32 bits, 0x00RRGGBB for 24 bits (bytes
// B, G, R in memory). Raster operations work on these raw values. Rows may
// lie top-down (pitch > 0) or bottom-up (pitch < 0, `top` pointing at the
// last row in memory), so a DIB section's own memory is viewed in place.
// Within a byte the leftmost pixel is in the most significant bits.
#ifndef ZELK_PLATFORM_SRC_GDI_PIXELVIEW_H
#define ZELK_PLATFORM_SRC_GDI_PIXELVIEW_H

#include <cstddef>
#include <cstdint>

namespace zk {
namespace gdi {

// Channel masks of a direct format (16 or 32 bits; 24 bits is fixed).
struct ChannelMasks {
  uint32_t red = 0x00FF0000u;
  uint32_t green = 0x0000FF00u;
  uint32_t blue = 0x000000FFu;
};

ChannelMasks DefaultMasks(int bitsPerPixel);
// Whether each mask is one run of bits and the masks do not overlap.
bool MasksAreUsable(const ChannelMasks& m);
// 0x00RRGGBB <-> a direct pixel value (16, 24 or 32 bits).
uint32_t PackRgb(uint32_t rgb, const ChannelMasks& m);
uint32_t UnpackRgb(uint32_t value, const ChannelMasks& m);

struct PixelView {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;  // 1, 4, 8, 16, 24 or 32
  uint8_t* top = nullptr;  // first byte of the top row
  ptrdiff_t pitch = 0;     // bytes from a row to the one below it

  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint8_t* RowAt(int y) const { return top + pitch * y; }
  // The bits a value of this format holds (the top byte of a 32-bit pixel is
  // never written by drawing).
  uint32_t ValueMask() const;
  uint32_t Get(int x, int y) const;
  void Put(int x, int y, uint32_t value) const;
};

// Bytes of one row of `width` pixels, padded to `alignBytes` (2 or 4).
size_t RowBytes(int width, int bitsPerPixel, int alignBytes);

}  // namespace gdi
}  // namespace zk

#endif
