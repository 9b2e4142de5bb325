// Reading and writing pixel values of every stored format.
#include "PixelView.h"

#include <initializer_list>

namespace zk {
namespace gdi {
namespace {

// Converts between 0x00RRGGBB colours and raw pixel values, and moves raw values in and out of
// packed rows. PackRgb and UnpackRgb split a colour into channels, which the mask helpers rescale
// and shift into place. PixelView's Get and Put work below that, on raw bits only, so a caller
// with a direct format packs before Put and unpacks after Get. Neither checks coordinates; x and y
// must already lie inside the view.
int LowestBit(uint32_t m) {
  int n = 0;
  while (m && !(m & 1u)) {
    m >>= 1;
    ++n;
  }
  return n;
}
int BitCount(uint32_t m) {
  int n = 0;
  for (; m; m &= m - 1) ++n;
  return n;
}

// A channel of `bits` bits (value v) scaled to 8 bits, and back.
uint32_t Widen(uint32_t v, int bits) {
  if (bits == 0) return 0;
  if (bits >= 8) return v >> (bits - 8);
  uint32_t max = (1u << bits) - 1;
  // Adding half the divisor rounds to nearest, so full scale maps to 255 and a 5-bit 16 becomes
  // 4095 / 31 = 132, which Narrow turns back into 16.
  return (v * 255u + max / 2) / max;
}
uint32_t Narrow(uint32_t c8, int bits) {
  if (bits == 0) return 0;
  if (bits >= 8) return c8 << (bits - 8);
  uint32_t max = (1u << bits) - 1;
  return (c8 * max + 127u) / 255u;
}

uint32_t PutChannel(uint32_t c8, uint32_t mask) {
  if (!mask) return 0;
  int shift = LowestBit(mask);
  return (Narrow(c8, BitCount(mask)) << shift) & mask;
}
uint32_t GetChannel(uint32_t value, uint32_t mask) {
  if (!mask) return 0;
  int shift = LowestBit(mask);
  return Widen((value & mask) >> shift, BitCount(mask));
}

}  // namespace

ChannelMasks DefaultMasks(int bitsPerPixel) {
  ChannelMasks m;
  // Other depths keep the 8-8-8 masks that ChannelMasks starts with.
  if (bitsPerPixel == 16) {
    m.red = 0x7C00u;
    m.green = 0x03E0u;
    m.blue = 0x001Fu;
  }
  return m;
}

bool MasksAreUsable(const ChannelMasks& m) {
  for (uint32_t mask : {m.red, m.green, m.blue}) {
    // An absent channel is allowed; it packs to nothing and unpacks as 0.
    if (!mask) continue;
    // Adding 1 to an unbroken run carries past it: 0x7C00 shifts down to 0x1F, and 0x1F & 0x20 is
    // 0. A gap leaves a common bit, as in 5 & 6 = 4.
    uint32_t run = mask >> LowestBit(mask);
    if (run & (run + 1)) return false;  // not one run of ones
  }
  return !(m.red & m.green) && !(m.red & m.blue) && !(m.green & m.blue);
}

uint32_t PackRgb(uint32_t rgb, const ChannelMasks& m) {
  return PutChannel((rgb >> 16) & 0xFF, m.red) | PutChannel((rgb >> 8) & 0xFF, m.green) |
         PutChannel(rgb & 0xFF, m.blue);
}

uint32_t UnpackRgb(uint32_t value, const ChannelMasks& m) {
  return (GetChannel(value, m.red) << 16) | (GetChannel(value, m.green) << 8) |
         GetChannel(value, m.blue);
}

uint32_t PixelView::ValueMask() const {
  switch (bitsPerPixel) {
    case 1: return 0x1u;
    case 4: return 0xFu;
    case 8: return 0xFFu;
    case 16: return 0xFFFFu;
    default: return 0x00FFFFFFu;
  }
}

uint32_t PixelView::Get(int x, int y) const {
  const uint8_t* row = RowAt(y);
  switch (bitsPerPixel) {
    // Pixel 10 is in byte 1, shifted down by 5; Put reaches the same bit with 0x80 >> 2.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu;
    case 8: return row[x];
    case 16: return row[2 * x] | (row[2 * x + 1] << 8);
    case 24: return row[3 * x] | (row[3 * x + 1] << 8) | (uint32_t(row[3 * x + 2]) << 16);
    default: {
      const uint8_t* p = row + 4 * x;
      return p[0] | (p[1] << 8) | (uint32_t(p[2]) << 16);
    }
  }
}

void PixelView::Put(int x, int y, uint32_t value) const {
  uint8_t* row = RowAt(y);
  switch (bitsPerPixel) {
    case 1: {
      uint8_t bit = uint8_t(0x80u >> (x & 7));
      if (value & 1u) row[x >> 3] |= bit; else row[x >> 3] &= uint8_t(~bit);
      break;
    }
    case 4: {
      // Two pixels share this byte, so the other one's nibble is kept.
      uint8_t& b = row[x >> 1];
      if (x & 1) b = uint8_t((b & 0xF0) | (value & 0xF));
      else b = uint8_t((b & 0x0F) | ((value & 0xF) << 4));
      break;
    }
    case 8: row[x] = uint8_t(value); break;
    case 16:
      row[2 * x] = uint8_t(value);
      row[2 * x + 1] = uint8_t(value >> 8);
      break;
    case 24:
      row[3 * x] = uint8_t(value);
      row[3 * x + 1] = uint8_t(value >> 8);
      row[3 * x + 2] = uint8_t(value >> 16);
      break;
    default: {
      // The fourth byte is left as it was, matching ValueMask.
      uint8_t* p = row + 4 * x;
      p[0] = uint8_t(value);
      p[1] = uint8_t(value >> 8);
      p[2] = uint8_t(value >> 16);
      break;
    }
  }
}

size_t RowBytes(int width, int bitsPerPixel, int alignBytes) {
  size_t bits = size_t(width) * size_t(bitsPerPixel);
  size_t alignBits = size_t(alignBytes) * 8;
  // Rounds up to whole alignment units: 3 pixels of 24 bits are 72 bits, hence 3 units of 32 bits,
  // or 12 bytes.
  return (bits + alignBits - 1) / alignBits * alignBytes;
}

}  // namespace gdi
}  // namespace zk
