// GradientStepper: the walk of a line whose colour runs from one colour to
// another, one pixel per step, in integers only.
//
// The walk is a Bresenham stepper over five dimensions at once: x, y, red,
// green and blue. The dimension with the largest absolute difference (the
// first of them, in that order, on ties) is dominant and advances by one on
// every step; each other dimension keeps an error term and advances when the
// term reaches zero. The terms start at (difference - dominant difference +
// 2), not at the textbook (2 x difference - dominant difference): lines drawn
// by scripts of the old system have exactly these pixels, so the start is
// kept. The walk plots its first point and stops when the dominant dimension
// reaches its end, so the end point is not plotted; when a colour component
// dominates, a pixel may be plotted several times and the last colour stays.
//
// The dimensions are held as arrays indexed by kX..kBlue so that one loop
// serves every choice of dominant dimension.
#ifndef ZELK_CANVAS_GRADIENTSTEPPER_H
#define ZELK_CANVAS_GRADIENTSTEPPER_H

#include <windows.h>

#include <stdint.h>

namespace drawlib {

class GradientStepper {
 public:
  enum Dimension { kX = 0, kY, kRed, kGreen, kBlue, kDimensions };

  // From (x1, y1) in colour c1 to (x2, y2) in colour c2; the top byte of
  // each colour is dropped (red is bits 0-7, green 8-15, blue 16-23).
  GradientStepper(int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF c1, COLORREF c2);

  // One step; answers whether the dominant dimension still differs from its
  // end, i.e. whether the current point is to be plotted.
  bool Step();

  int32_t X() const { return current_[kX]; }
  int32_t Y() const { return current_[kY]; }
  // The current colour as a plain RGB value (no palette-relative bit).
  COLORREF Color() const;
  Dimension Dominant() const { return dominant_; }

 private:
  int32_t current_[kDimensions];     // where the walk stands now
  int32_t end_[kDimensions];         // where it ends
  int32_t difference_[kDimensions];  // |end - start|
  int32_t doubled_[kDimensions];     // 2 x difference
  int32_t step_[kDimensions];        // -1, 0 or +1: the sign of end - start
  int32_t error_[kDimensions];       // error terms; unused for the dominant one
  Dimension dominant_;               // the dimension that advances every step
};

// Walks the whole gradient line, calling plot(x, y, rgb) for each point
// drawn; a point at (-10000, -10000) is skipped, as the old system did to
// mark a pen-up position. Answers the number of plot calls.
template <class Plot>
int32_t WalkGradientLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF c1, COLORREF c2, Plot&& plot) {
  GradientStepper stepper(x1, y1, x2, y2, c1, c2);
  int32_t plotted = 0;
  do {
    if (stepper.X() != -10000 || stepper.Y() != -10000) {
      plot(stepper.X(), stepper.Y(), stepper.Color());
      ++plotted;
    }
  } while (stepper.Step());
  return plotted;
}

}  // namespace drawlib

#endif
