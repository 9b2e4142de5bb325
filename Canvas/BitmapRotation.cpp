/*
 * Turns and mirrors pictures by walking over the target and working out, for each of its pixels,
 * which source pixel it takes; going this way round leaves no holes between copied pixels.
 * RotateInPlace and RotateAbout get a cleared block from NewBlock and let RotatePixels fill it,
 * the latter after TurnedFrame has given the size and centre. FlipPixels finds its own bounding
 * box and copies with its own mapping. CutOut relies on a rectangle that RectInside has accepted.
 */
#include "BitmapRotation.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "PackedDib.h"

namespace drawlib {

namespace {

constexpr int32_t kPixel = 3;

// The value, or the whole number it lies within kSnap of.
double Snapped(double value) {
  // With kSnap at 1e-9, 2.9999999999 becomes 3 while 2.9999 stays as it is.
  double whole = nearbyint(value);
  return fabs(value - whole) < kSnap ? whole : value;
}

// Snapping comes first: a width computed as 99.9999999999 would otherwise be cut to 99 and lose a
// column.
double Truncated(double value) { return trunc(Snapped(value)); }

// A block of the size, cleared; false when the size is empty or too big.
bool NewBlock(double width, double height, PixelBlock* block) {
  // Written as a negated test so that a NaN size is refused too. The sizes are compared as
  // doubles, before the conversion below, because converting a double outside the 32-bit range is
  // undefined.
  if (!(width >= 1 && height >= 1) || width * height > double(kMaxDibPixels)) return false;
  block->width = int32_t(width);
  block->height = int32_t(height);
  block->bytes.assign(size_t(block->width) * size_t(block->height) * kPixel, 0);
  return true;
}

}  // namespace

int32_t RoundHalfAway(double value) {
  double r = Snapped(value);
  // floor is applied to the magnitude, so halves move away from zero on both sides: -2.5 gives
  // -floor(3.0) = -3, where floor(-2.5 + 0.5) would give -2.
  r = r < 0 ? -floor(-r + 0.5) : floor(r + 0.5);
  // Far outside any picture either way; kept inside the 32-bit range.
  if (r > 2147483647.0) return INT32_MAX;
  if (r < -2147483648.0) return INT32_MIN;
  return int32_t(r);
}

void RotatePixels(BYTE* target, int32_t targetWidth, int32_t targetHeight, int32_t tx, int32_t ty,
                  const BYTE* source, int32_t sourceWidth, int32_t sourceHeight, int32_t sx, int32_t sy,
                  int32_t bytesPerPixel, double angle) {
  if (targetWidth <= 0 || targetHeight <= 0) return;
  const size_t targetRow = size_t(targetWidth) * bytesPerPixel;
  const size_t sourceRow = size_t(sourceWidth) * bytesPerPixel;
  memset(target, 0, targetRow * size_t(targetHeight));
  const double c = cos(angle), s = sin(angle);
  for (int32_t y = 0; y < targetHeight; ++y) {
    const double dy = double(y) - ty;
    BYTE* out = target + size_t(y) * targetRow;
    for (int32_t x = 0; x < targetWidth; ++x, out += bytesPerPixel) {
      const double dx = double(x) - tx;
      // The sum is made in 64 bits, since RoundHalfAway can answer INT32_MAX and adding sx to that
      // would overflow. For a quarter turn the target pixel at dx = 1, dy = 0 takes the source
      // pixel at column sx, row sy + 1.
      const int64_t column = int64_t(RoundHalfAway(dx * c - dy * s)) + sx;
      const int64_t row = int64_t(RoundHalfAway(dx * s + dy * c)) + sy;
      // Skipping leaves the pixel cleared; out still advances, because its step is in the loop
      // header.
      if (column < 0 || column >= sourceWidth || row < 0 || row >= sourceHeight) continue;
      memcpy(out, source + size_t(row) * sourceRow + size_t(column) * bytesPerPixel, size_t(bytesPerPixel));
    }
  }
}

TurnFrame TurnedFrame(int32_t width, int32_t height, int32_t x, int32_t y, double angle) {
  const double w = width, h = height, cx = x, cy = y;
  const double corners[4][2] = {{cx - w, cy - h}, {w - cx, cy - h}, {w - cx, h - cy}, {cx - w, h - cy}};
  const double c = cos(angle), s = sin(angle);
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    const double px = corners[i][0], py = corners[i][1];
    // The opposite turn to the one in RotatePixels: there target offsets are taken back to the
    // source, here source corners are taken forward to the target. A 4 x 2 picture about (2, 1)
    // turned by a quarter gives a 2 x 4 frame with its centre at (1, 2).
    const double X = px * c + py * s, Y = -px * s + py * c;
    // The first corner sets all four bounds; starting from the zeros would force the origin into
    // the box.
    if (i == 0 || X < minX) minX = X;
    if (i == 0 || X > maxX) maxX = X;
    if (i == 0 || Y < minY) minY = Y;
    if (i == 0 || Y > maxY) maxY = Y;
  }
  TurnFrame frame;
  frame.width = Truncated(maxX - minX);
  frame.height = Truncated(maxY - minY);
  const double tx = Truncated(-minX), ty = Truncated(-minY);
  // Clamped while still a double, as an out-of-range conversion to int32_t is undefined.
  frame.centreX = tx > INT32_MAX ? INT32_MAX : tx < INT32_MIN ? INT32_MIN : int32_t(tx);
  frame.centreY = ty > INT32_MAX ? INT32_MAX : ty < INT32_MIN ? INT32_MIN : int32_t(ty);
  return frame;
}

PixelBlock RotateInPlace(const BYTE* pixels, int32_t width, int32_t height, double angle) {
  PixelBlock block;
  // An empty or too large picture comes back as a block with no bytes and size 0 x 0.
  if (!NewBlock(width, height, &block)) return block;
  RotatePixels(block.bytes.data(), width, height, width / 2, height / 2, pixels, width, height, width / 2,
               height / 2, kPixel, angle);
  return block;
}

bool RotateAbout(const BYTE* pixels, int32_t width, int32_t height, int32_t x, int32_t y, double angle,
                 PixelBlock* out) {
  const TurnFrame frame = TurnedFrame(width, height, x, y, angle);
  PixelBlock block;
  if (!NewBlock(frame.width, frame.height, &block)) return false;
  RotatePixels(block.bytes.data(), block.width, block.height, frame.centreX, frame.centreY, pixels, width, height,
               x, y, kPixel, angle);
  *out = std::move(block);
  return true;
}

bool RectInside(const RECT& rect, int32_t width, int32_t height) {
  // Right and bottom are exclusive, so a right edge of 10 is accepted in a picture 10 wide.
  return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
         rect.right <= width && rect.bottom <= height;
}

PixelBlock CutOut(const BYTE* pixels, int32_t width, const RECT& rect) {
  PixelBlock block;
  block.width = rect.right - rect.left;
  block.height = rect.bottom - rect.top;
  const size_t row = size_t(block.width) * kPixel;
  block.bytes.resize(row * size_t(block.height));
  for (int32_t y = 0; y < block.height; ++y)
    memcpy(block.bytes.data() + size_t(y) * row,
           pixels + (size_t(rect.top + y) * size_t(width) + size_t(rect.left)) * kPixel, row);
  return block;
}

bool FlipPixels(const BYTE* pixels, int32_t width, int32_t height, double x1, double y1, double x2, double y2,
                PixelBlock* out) {
  const double length = sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
  // Also true for a NaN length, so the divisions below have a positive divisor.
  if (!(length > 0)) return false;
  const double c = (x2 - x1) / length, s = (y2 - y1) / length;
  // Reflects a point by doubling its projection on the line and subtracting its offset. Across the
  // vertical line x = 5, given as (5, 0) and (5, 1), the point (2, 3) has offset (-3, 3) and along
  // = 6, and lands on (8, 3). A mirror is its own inverse, so the same function serves the corners
  // and the way back from target to source.
  auto mirror = [&](double px, double py, double* mx, double* my) {
    const double rx = px - x1, ry = py - y1;
    const double along = 2 * (rx * c + ry * s);
    *mx = x1 + along * c - rx;
    *my = y1 + along * s - ry;
  };
  const double corners[4][2] = {{0, 0}, {0, double(height)}, {double(width), double(height)}, {double(width), 0}};
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    double mx, my;
    mirror(corners[i][0], corners[i][1], &mx, &my);
    if (i == 0 || mx < minX) minX = mx;
    if (i == 0 || mx > maxX) maxX = mx;
    if (i == 0 || my < minY) minY = my;
    if (i == 0 || my > maxY) maxY = my;
  }
  PixelBlock block;
  // A box that NewBlock refuses still answers true, with an empty block in out.
  if (NewBlock(Truncated(maxX - minX), Truncated(maxY - minY), &block)) {
    const size_t sourceRow = size_t(width) * kPixel;
    BYTE* at = block.bytes.data();
    for (int32_t j = 0; j < block.height; ++j) {
      for (int32_t i = 0; i < block.width; ++i, at += kPixel) {
        double mx, my;
        // The pixel's centre is mirrored and floor then names the pixel it falls in: in a picture
        // 4 wide mirrored at x = 2, target column 0 has centre 0.5, which goes to 3.5 and so to
        // column 3.
        mirror(i + 0.5 + minX, j + 0.5 + minY, &mx, &my);
        const double column = floor(Snapped(mx)), row = floor(Snapped(my));
        if (column < 0 || column >= width || row < 0 || row >= height) continue;
        memcpy(at, pixels + size_t(row) * sourceRow + size_t(column) * kPixel, kPixel);
      }
    }
  }
  *out = std::move(block);
  return true;
}

}  // namespace drawlib
