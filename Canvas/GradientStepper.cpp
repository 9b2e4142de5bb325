/*
 * Two coloured end points become a sign, a difference and an error term per dimension in the
 * constructor; Step then changes only position and error terms. Callers read the point before each
 * Step and stop at false.
 */
#include "GradientStepper.h"

namespace drawlib {

GradientStepper::GradientStepper(int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF c1, COLORREF c2) {
  const int32_t start[kDimensions] = {x1, y1, int32_t(c1 & 0xFF), int32_t((c1 >> 8) & 0xFF),
                                      int32_t((c1 >> 16) & 0xFF)};
  const int32_t end[kDimensions] = {x2, y2, int32_t(c2 & 0xFF), int32_t((c2 >> 8) & 0xFF),
                                    int32_t((c2 >> 16) & 0xFF)};
  dominant_ = kX;
  for (int d = 0; d < kDimensions; ++d) {
    current_[d] = start[d];
    end_[d] = end[d];
    // Coordinates are script numbers of 32 bits; the difference is taken in
    // 64 bits and clamped so that far-apart ends cannot overflow the terms.
    int64_t delta = int64_t(end[d]) - int64_t(start[d]);
    int64_t magnitude = delta < 0 ? -delta : delta;
    if (magnitude > 0x3FFFFFFF) magnitude = 0x3FFFFFFF;
    difference_[d] = int32_t(magnitude);
    doubled_[d] = 2 * difference_[d];
    step_[d] = delta > 0 ? 1 : delta < 0 ? -1 : 0;
    if (difference_[d] > difference_[dominant_]) dominant_ = Dimension(d);
  }
  // Needs the final dominant dimension, hence the second loop. From (0,0) to (4,2) in one colour,
  // y starts at 2 - 4 + 2 = 0, and the plotted points are (0,0), (1,1), (2,2), (3,2).
  for (int d = 0; d < kDimensions; ++d) error_[d] = difference_[d] - difference_[dominant_] + 2;
}

bool GradientStepper::Step() {
  current_[dominant_] += step_[dominant_];
  for (int d = 0; d < kDimensions; ++d) {
    if (d == dominant_) continue;
    error_[d] += doubled_[d];
    if (error_[d] >= 0) {
      error_[d] -= doubled_[dominant_];
      current_[d] += step_[d];
    }
  }
  // Tested for equality, so another call after false would walk past the end. Identical ends
  // answer false at once.
  return current_[dominant_] != end_[dominant_];
}

COLORREF GradientStepper::Color() const {
  return COLORREF(current_[kRed] & 0xFF) | (COLORREF(current_[kGreen] & 0xFF) << 8) |
         (COLORREF(current_[kBlue] & 0xFF) << 16);
}

}  // namespace drawlib
