// Turning and mirroring of 24-bit pixel blocks, the work behind the bitmap
// script class's Rotate and Flip.
//
// A block is rows of width * 3 bytes (blue, green, red) without padding, in
// whatever row order the caller keeps; the code never looks at the colours,
// only copies whole pixels. Every operation writes a new block, cleared
// first, so a target pixel that no source pixel reaches stays black.
//
// Positions are computed in double precision. Where a turned or mirrored
// coordinate should land on a whole number it can come out a rounding step
// below it (cos(pi/2) is not 0, 0.7071...^2 is not 0.5); a value within
// kSnap of a whole number is taken as that number before it is rounded or
// truncated, so that such cases land on the pixel the geometry means.
//
// Sizes that come from script numbers (a far-off centre makes a huge
// target) are checked against kMaxDibPixels: a block above it is refused
// rather than allocated.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#include <vector>

namespace drawlib {

// How close to a whole number a computed coordinate must be to count as it.
constexpr double kSnap = 1e-9;

// A block of 24-bit pixels with its size.
struct PixelBlock {
  std::vector<BYTE> bytes;  // width * height * 3 bytes, rows without padding
  int32_t width = 0;
  int32_t height = 0;
};

// Rounds half away from zero (2.5 -> 3, -2.5 -> -3).
int32_t RoundHalfAway(double value);

// Clears the target, then gives every target pixel (x, y) the source pixel
// at round(dx cos a - dy sin a) + sx, round(dx sin a + dy cos a) + sy, where
// dx = x - tx and dy = y - ty, when that lies inside the source.
void RotatePixels(BYTE* target, int32_t targetWidth, int32_t targetHeight, int32_t tx, int32_t ty,
                  const BYTE* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sx, int32_t sy,
                  int32_t bytesPerPixel, double angle);

// The target of a turn about (x, y) of a width x height picture: the four
// points (x - w, y - h), (w - x, y - h), (w - x, h - y), (x - w, h - y)
// turned by the angle; the target is the truncated width and height of
// their bounding box, its centre (trunc(-minX), trunc(-minY)). A centre in
// the middle gives the box of the whole turned picture.
struct TurnFrame {
  double width;    // trunc(maxX - minX), before any size check
  double height;   // trunc(maxY - minY)
  int32_t centreX;
  int32_t centreY;
};
TurnFrame TurnedFrame(int32_t width, int32_t height, int32_t x, int32_t y, double angle);

// The same size turned about its middle (width / 2, height / 2).
PixelBlock RotateInPlace(const BYTE* pixels, int32_t width, int32_t height, double angle);

// Turned about (x, y) into the frame of TurnedFrame. False, and `out`
// untouched, when that frame is empty or above kMaxDibPixels.
bool RotateAbout(const BYTE* pixels, int32_t width, int32_t height, int32_t x, int32_t y, double angle,
                 PixelBlock* out);

// Whether the rectangle is a non-empty part of a width x height picture.
bool RectInside(const RECT& rect, int32_t width, int32_t height);

// Rows top .. bottom - 1 and columns left .. right - 1 of the picture, the
// rectangle lying inside it (RectInside).
PixelBlock CutOut(const BYTE* pixels, int32_t width, const RECT& rect);

// The picture mirrored across the line through (x1, y1) and (x2, y2) into
// the bounding box of its mirrored corners. A target pixel takes the
// source pixel under the mirror of its centre. False when the two points
// are the same (there is no line).
bool FlipPixels(const BYTE* pixels, int32_t width, int32_t height, double x1, double y1, double x2, double y2,
                PixelBlock* out);

}  // namespace drawlib
