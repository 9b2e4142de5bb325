/*
 * Computes box faces and torus strips as plain vertex data, with a normal for each face or vertex.
 * Both functions depend on their arguments alone and keep no state.
 */
#include "SolidGeometry.h"

#include <math.h>

namespace render3d {

std::array<BoxFace, 6> CentredBoxFaces(float a, float b, float c) {
  // Half sizes; b belongs to z and c to y, so hz comes from b.
  const float hx = a / 2, hz = b / 2, hy = c / 2;
  return {{
      {{0, 0, 1}, {{-hx, -hy, hz}, {hx, -hy, hz}, {hx, hy, hz}, {-hx, hy, hz}}},
      {{0, 0, -1}, {{-hx, -hy, -hz}, {-hx, hy, -hz}, {hx, hy, -hz}, {hx, -hy, -hz}}},
      {{-1, 0, 0}, {{-hx, -hy, hz}, {-hx, hy, hz}, {-hx, hy, -hz}, {-hx, -hy, -hz}}},
      {{1, 0, 0}, {{hx, -hy, hz}, {hx, -hy, -hz}, {hx, hy, -hz}, {hx, hy, hz}}},
      {{0, 1, 0}, {{-hx, hy, hz}, {hx, hy, hz}, {hx, hy, -hz}, {-hx, hy, -hz}}},
      {{0, -1, 0}, {{-hx, -hy, hz}, {-hx, -hy, -hz}, {hx, -hy, -hz}, {hx, -hy, hz}}},
  }};
}

std::vector<std::vector<TorusVertex>> TorusStrips(double R, int32_t m, double r, int32_t k) {
  const double pi = 3.141592653589793;
  std::vector<std::vector<TorusVertex>> strips;
  if (m == 0 || k <= 0) return strips;
  strips.resize(static_cast<size_t>(k));
  for (int32_t i = 0; i < k; ++i) {
    for (int32_t j = 0; j <= m; ++j) {
      // The modulo makes the last pair reuse angle 0 exactly, so the ring closes without a
      // rounding gap.
      const double theta = (j % m) * 2 * pi / m;
      for (int h = 1; h >= 0; --h) {
        // Strip i joins tube rings i + 1 and i, and the last strip wraps to ring 0. With k = 4,
        // ring 0 lies at pi / 4.
        const double phi = (((i + h) % k) + 0.5) * 2 * pi / k;
        TorusVertex v;
        v.Normal[0] = cos(theta) * cos(phi);
        v.Normal[1] = sin(theta) * cos(phi);
        v.Normal[2] = sin(phi);
        v.Point[0] = (R + r * cos(phi)) * cos(theta);
        v.Point[1] = (R + r * cos(phi)) * sin(theta);
        v.Point[2] = r * sin(phi);
        strips[static_cast<size_t>(i)].push_back(v);
      }
    }
  }
  return strips;
}

}  // namespace render3d
