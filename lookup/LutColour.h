// The colour tables' shared views and rules: a LUT3 image of n levels (red,
// green, blue tables and a sum table of 3n), a LUTC3 image of m entries in
// four parts where a non-zero gray part makes a gray entry, and the rule
// that brings a colour to a gray entry's level.
#pragma once

#include "LutFrame.h"

struct Lut3View {
  uint8_t* Red = nullptr;  // n entries each; all null when the image is
  uint8_t* Green = nullptr;
  uint8_t* Blue = nullptr;
  uint8_t* Sum = nullptr;  // 3n entries
  int32_t N = 0;
};
Lut3View Lut3Of(const Image& image);

struct LutC3View {
  uint8_t* Red = nullptr;  // M entries each; all null when the image is
  uint8_t* Green = nullptr;
  uint8_t* Blue = nullptr;
  uint8_t* Gray = nullptr;
  int32_t M = 0;

  bool IsGray(int32_t k) const { return Gray[k] != 0; }
  // Its gray part, or the truncated mean of its colour parts.
  uint8_t EffectiveGray(int32_t k) const {
    return Gray[k] ? Gray[k] : static_cast<uint8_t>((Red[k] + Green[k] + Blue[k]) / 3);
  }
};
LutC3View LutC3Of(const Image& image);

// The colour (c0, c1, c2) brought to gray level y at channel sum s of a
// table of m entries: 0 at s = 0, else q = (m - 1) y c / (255 s) per
// channel, all scaled down together when one exceeds 255.
void ToGrayLevel(int32_t m, int32_t y, int32_t s, const int32_t in[3], uint8_t out[3]);

// A new ColorRef in the result with clrf = blue << 16 | green << 8 | red.
void ReturnColour(VarRegister& result, void* context, uint8_t red, uint8_t green, uint8_t blue);
