/*
 * Computes palette entries and scaled colours as packed words. Both ramps share one accumulating
 * loop and differ only in their step, while the filter reduces each component by itself before
 * packing, so none spills into its neighbour.
 */
#include "ColorMath.h"

#include <math.h>

namespace drawlib {
namespace {

void Ramp(int32_t n, float step, uint32_t* out) {
  float running = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    out[i] = GreyColour(static_cast<uint32_t>(static_cast<int32_t>(running)) & 255u);
    running += step;
  }
}

// Integer part modulo 256, for any float (the product may pass 32 bits).
uint32_t Wrap(double product) {
  if (!(product == product)) return 0;
  double whole = trunc(product);
  double rest = fmod(whole, 256.0);
  // fmod keeps the sign of the dividend, so a negative remainder is moved into range: -10 becomes
  // 246.
  if (rest < 0) rest += 256.0;
  return static_cast<uint32_t>(rest);
}

}  // namespace

void MPaletteGreyRamp(int32_t n, uint32_t* out) {
  if (n <= 0) return;
  Ramp(n, 256.0f / static_cast<float>(n), out);
}

void PaletteGreyRamp(int32_t n, uint32_t* out) {
  // This also keeps the divisor n - 1 from being zero.
  if (n < 2) return;
  Ramp(n, 255.0f / static_cast<float>(n - 1), out);
}

uint32_t ScreenCubeColour(int32_t i) {
  return PackRgb(32u * (i % 8), 32u * ((i / 8) % 8), 64u * ((i / 64) % 4));
}

void ScreenPaletteColours(int32_t count, const uint32_t statics[20], uint32_t* out) {
  for (int32_t i = 0; i < count; ++i) out[i] = ScreenCubeColour(i);
  if (count == 256) {
    // The static colours overwrite the last 20 cube entries written above.
    for (int i = 0; i < 20; ++i) out[236 + i] = statics[i];
  } else if (count > 0) {
    out[count - 1] = 0x00FFFFFFu;
  }
}

uint32_t FilterColour(uint32_t colour, float fr, float fg, float fb) {
  uint32_t red = Wrap(static_cast<float>(colour & 255u) * fr);
  uint32_t green = Wrap(static_cast<float>(colour >> 8 & 255u) * fg);
  uint32_t blue = Wrap(static_cast<float>(colour >> 16 & 255u) * fb);
  return PackRgb(red, green, blue);
}

}  // namespace drawlib
