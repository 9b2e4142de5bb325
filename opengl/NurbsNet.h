// The control points and count rules of the cubic NURBS a scene draws.
//
// Every curve and surface is of order 4, so a knot vector holds 4 more
// knots than its direction has control points. A surface's control net is
// stored row by row with the s index fastest; the first row belongs to the
// script's last y value, and the script's heights become OpenGL's y and its
// y values OpenGL's z.
#pragma once

#include <stdint.h>

#include <vector>

namespace render3d {

constexpr int32_t kNurbsOrder = 4;

// Whether a knot count fits n control points.
inline bool KnotsFit(int32_t knots, int32_t points) { return knots == points + kNurbsOrder; }

// Control points of a curve: (x(i), y(i), z(i)), z null for the plane
// curve (0 for every point).
std::vector<float> CurveControlPoints(const float* x, const float* y, const float* z, int32_t n);

// The control net of a surface over ns x values and nt y values; heights
// holds nt rows of ns numbers in the script's order (row j for y value j).
std::vector<float> SurfaceControlNet(const float* x, int32_t ns, const float* y, int32_t nt,
                                     const float* heights);

}  // namespace render3d
