/*
 * Flattens a script's separate coordinate arrays into packed x, y, z floats for curve and surface
 * drawing; both functions return an empty vector for a count of zero or less.
 */
#include "NurbsNet.h"

#include <stddef.h>

namespace render3d {

std::vector<float> CurveControlPoints(const float* x, const float* y, const float* z, int32_t n) {
  std::vector<float> points;
  points.reserve(static_cast<size_t>(n > 0 ? n : 0) * 3);
  for (int32_t i = 0; i < n; ++i) {
    points.push_back(x[i]);
    points.push_back(y[i]);
    points.push_back(z ? z[i] : 0.0f);
  }
  return points;
}

std::vector<float> SurfaceControlNet(const float* x, int32_t ns, const float* y, int32_t nt,
                                     const float* heights) {
  std::vector<float> net;
  if (ns <= 0 || nt <= 0) return net;
  net.reserve(static_cast<size_t>(ns) * nt * 3);
  for (int32_t r = 0; r < nt; ++r) {
    // With nt = 3 the rows come out for j = 2, 1, 0, which reverses the t direction.
    const int32_t j = nt - 1 - r;
    for (int32_t i = 0; i < ns; ++i) {
      net.push_back(x[i]);
      net.push_back(heights[static_cast<size_t>(j) * ns + i]);
      net.push_back(y[j]);
    }
  }
  return net;
}

}  // namespace render3d
