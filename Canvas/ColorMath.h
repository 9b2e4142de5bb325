// The arithmetic of colours and palettes, apart from any GDI object: the
// grey ramps of the two palette classes, the screen palette's colour cube,
// the scaling of a colour by three factors and the packing of colours.
//
// A colour is a COLORREF word 0x00bbggrr (red in the low byte). The ramps
// step in single precision, as their callers always have, so that the greys
// they answer (e.g. 0, 64, 128, 192 for four entries of the screen-palette
// ramp, 0, 85, 170, 255 for the plain palette's) stay the same.
#pragma once

#include <stdint.h>

namespace drawlib {

// Largest number of entries a palette made with a count may have.
constexpr int32_t kMaxPaletteEntries = 256;

inline uint32_t PackRgb(uint32_t red, uint32_t green, uint32_t blue) { return red | green << 8 | blue << 16; }
inline uint32_t GreyColour(uint32_t g) { return PackRgb(g, g, g); }

// Grey ramp of the native palette: step 256 / n, grey = integer part & 255;
// entry i is written to out[i] for i < n (nothing for n <= 0).
void MPaletteGreyRamp(int32_t n, uint32_t* out);

// Grey ramp of the script palette: step 255 / (n - 1), otherwise the same;
// n must be at least 2.
void PaletteGreyRamp(int32_t n, uint32_t* out);

// The screen palette's cube entry i: red 32 x (i mod 8), green 32 x
// (i div 8 mod 8), blue 64 x (i div 64 mod 4), red varying fastest.
uint32_t ScreenCubeColour(int32_t i);

// The screen palette of `count` entries (1..256): the cube, then for 256
// entries the 20 static colours at 236-255, for any other count white as
// the last entry.
void ScreenPaletteColours(int32_t count, const uint32_t statics[20], uint32_t* out);

// Each component times its factor, truncated toward zero and taken modulo
// 256 (200 x 1.5 gives 44); the top byte of the answer is 0. A product that
// is not a number gives 0 for its component.
uint32_t FilterColour(uint32_t colour, float fr, float fg, float fb);

}  // namespace drawlib
