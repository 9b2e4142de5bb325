// The 256-colour palette of a true-colour picture: 236 colours chosen by a
// median cut of the picture's pixels, then the 20 static colours.
//
// The pixels are the rows of a bottom-up 24-bit DIB (blue, green, red, rows
// padded to four bytes). The cut never copies pixels: three arrays hold the
// byte offset of every pixel once each, one array sorted by red, one by
// green, one by blue, and a box is the same range [start, start + count) of
// all three arrays, each range sorted by its own channel. Splitting a box
// halves its range along the channel of the greatest priority (spread of the
// channel's keys times count div 4 + 1, ties to blue) and re-sorts the two
// other channels of each half with a stable counting sort, so equal keys keep
// the pixels' storage order and the palette depends only on the pixel values
// and that order.
#pragma once

#include <stdint.h>

namespace drawlib {

// Number of colours chosen from the pixels; the static colours follow them.
constexpr int kMedianCutColours = 236;
constexpr int kStaticColours = 20;
constexpr int kMedianCutPaletteSize = kMedianCutColours + kStaticColours;

// The 236 chosen colours (0x00bbggrr), ascending as unsigned numbers, i.e.
// by blue << 16 | green << 8 | red. A picture without pixels (w or h 0 or
// less) has no colour to show: every entry is black. Answers false (and
// leaves `colours` black) only when the index arrays cannot be allocated or
// the picture is too large to index in 32 bits.
bool MedianCutColours(const uint8_t* pixels, int32_t width, int32_t height, uint32_t colours[kMedianCutColours]);

// The whole palette: the 236 chosen colours, then `statics` (20 colours,
// 0x00bbggrr) at entries 236-255.
bool MedianCutPalette(const uint8_t* pixels, int32_t width, int32_t height, const uint32_t statics[kStaticColours],
                      uint32_t palette[kMedianCutPaletteSize]);

}  // namespace drawlib
