/*
 * Turns OpenGL's variable-length hit records into structures, stopping at the buffer's end, and
 * computes pick window centres.
 */
#include "SelectionHits.h"

namespace render3d {

float SelectionDepth(uint32_t word) { return static_cast<float>(static_cast<double>(word) / 2147483648.0); }

std::vector<SelectionHit> ReadSelectionHits(const uint32_t* buffer, int32_t words, int32_t hits) {
  std::vector<SelectionHit> result;
  int64_t at = 0;
  for (int32_t h = 0; h < hits; ++h) {
    if (at + 3 > words) break;
    const uint32_t names = buffer[at];
    // The name count comes from the buffer, so it is widened to 64 bits before the sum and checked
    // before any name is read.
    if (at + 3 + static_cast<int64_t>(names) > words) break;
    SelectionHit hit;
    hit.MinDepth = SelectionDepth(buffer[at + 1]);
    hit.MaxDepth = SelectionDepth(buffer[at + 2]);
    for (uint32_t n = 0; n < names; ++n) hit.Names.push_back(static_cast<int32_t>(buffer[at + 3 + n]));
    at += 3 + names;
    result.push_back(hit);
  }
  return result;
}

// With x 100, y 40, w and h 5 and clientBottom 300, the centre is (98, 258).
void PickCentre(int32_t x, int32_t y, int32_t w, int32_t h, int32_t clientBottom, double* cx, double* cy) {
  *cx = static_cast<double>(x - w / 2);
  *cy = static_cast<double>(clientBottom - y - h / 2);
}

}  // namespace render3d
