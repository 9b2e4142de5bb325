// Grey ramps, the screen palette's cube and the scaling of colours.
#include <gtest/gtest.h>

#include <vector>

#include "ColorMath.h"

namespace {

using namespace drawlib;

// Compares the colour arithmetic with values worked out by hand; no window, context or palette
// handle is involved. Greys runs either ramp through a function pointer, checks that what it wrote
// is grey and reduces it to one byte per entry. The other tests call the cube, palette and filter
// functions directly with small tables of cases.
std::vector<uint32_t> Greys(void (*ramp)(int32_t, uint32_t*), int32_t n) {
  // At least one element is allocated so the ramp gets a usable pointer for n = 0. An entry the
  // ramp leaves unwritten keeps 0xDEADBEEF, which fails the grey check.
  std::vector<uint32_t> out(n > 0 ? n : 1, 0xDEADBEEF);
  ramp(n, out.data());
  std::vector<uint32_t> greys;
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(out[i], GreyColour(out[i] & 255)) << "entry " << i << " is not grey";
    greys.push_back(out[i] & 255);
  }
  return greys;
}

TEST(ColorMathTest, GreyRampsOfTheTwoPaletteClasses) {
  // The first ramp steps by 256 / n and stops short of white: 4 entries give 0, 64, 128, 192. The
  // second steps by 255 / (n - 1) and ends at 255, with 127.5 cut to 127 for 3 entries. At 256
  // entries both give i itself.
  struct Case {
    void (*ramp)(int32_t, uint32_t*);
    int32_t n;
    std::vector<uint32_t> greys;
  } cases[] = {
      {MPaletteGreyRamp, 4, {0, 64, 128, 192}},
      {MPaletteGreyRamp, 1, {0}},
      {MPaletteGreyRamp, 3, {0, 85, 170}},
      {MPaletteGreyRamp, 0, {}},
      {PaletteGreyRamp, 4, {0, 85, 170, 255}},
      {PaletteGreyRamp, 2, {0, 255}},
      {PaletteGreyRamp, 3, {0, 127, 255}},
  };
  for (const Case& c : cases) EXPECT_EQ(Greys(c.ramp, c.n), c.greys) << c.n;
  std::vector<uint32_t> full = Greys(MPaletteGreyRamp, 256);
  for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(full[i], i);
  std::vector<uint32_t> plain = Greys(PaletteGreyRamp, 256);
  for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(plain[i], i);
}

TEST(ColorMathTest, ScreenCubeVariesRedFastest) {
  // The low three bits of the index are red, the next three green and the top two blue, in steps
  // of 0x20, 0x20 and 0x40. So 235 = 3 + 5 x 8 + 3 x 64 gives red 0x60, green 0xA0 and blue 0xC0.
  struct Case {
    int32_t i;
    uint32_t colour;
  } cases[] = {{0, 0x000000}, {1, 0x000020}, {7, 0x0000E0}, {8, 0x002000}, {63, 0x00E0E0},
               {64, 0x400000}, {235, 0xC0A060}, {255, 0xC0E0E0}};
  for (const Case& c : cases) EXPECT_EQ(ScreenCubeColour(c.i), c.colour) << c.i;
}

TEST(ColorMathTest, ScreenPaletteEndsInTheStaticsOrInWhite) {
  uint32_t statics[20];
  // Made-up values that the cube cannot produce, so a wrongly placed entry shows.
  for (int i = 0; i < 20; ++i) statics[i] = 0x00ABCD00u + i;
  std::vector<uint32_t> full(256);
  ScreenPaletteColours(256, statics, full.data());
  // With 256 entries the cube fills 0 to 235 and the 20 statics follow from 236. With 16 entries,
  // 0 to 14 come from the cube and the last is white.
  EXPECT_EQ(full[235], ScreenCubeColour(235));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(full[236 + i], statics[i]);
  std::vector<uint32_t> sixteen(16);
  ScreenPaletteColours(16, statics, sixteen.data());
  EXPECT_EQ(sixteen[14], ScreenCubeColour(14));
  EXPECT_EQ(sixteen[15], 0x00FFFFFFu);
}

TEST(ColorMathTest, FilterWrapsModulo256) {
  struct Case {
    uint32_t colour;
    float fr, fg, fb;
    uint32_t want;
  } cases[] = {
      {0x000000C8, 1.5f, 1, 1, 0x0000002C},         // 200 x 1.5 = 300 -> 44
      {0xFF102030, 1, 1, 1, 0x00102030},            // the top byte goes
      {0x00808080, 0.5f, 2, 0.25f, 0x00200040},     // 64, 256 -> 0, 32
      {0x00000064, -1.5f, 0, 0, 0x0000006A},        // -150 -> 106
      {0x000000FF, 0.999f, 0, 0, 0x000000FE},       // truncated, not rounded
      {0x000000FF, 1e30f, 1, 1, 0x00000000},        // far past 32 bits: still modulo 256
  };
  for (const Case& c : cases)
    EXPECT_EQ(FilterColour(c.colour, c.fr, c.fg, c.fb), c.want) << std::hex << c.colour << " " << c.fr;
}

}  // namespace
