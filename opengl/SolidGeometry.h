// The solids a scene builds from quads itself, as data: the six faces of a
// box and the quad strips of a torus. The drawing handlers send these to
// OpenGL as they come, so the numbers here are exactly what is drawn.
#pragma once

#include <stdint.h>

#include <array>
#include <vector>

namespace render3d {

// One face of a box: its outward normal, then its four corners in drawing
// order (counter-clockwise seen from outside).
struct BoxFace {
  float Normal[3];
  float Corners[4][3];
};

// The faces of a box centred on the origin with size a along x, b along z
// and c along y, in drawing order: +z, -z, -x, +x, +y, -y.
std::array<BoxFace, 6> CentredBoxFaces(float a, float b, float c);

// One vertex of a torus strip: the unit normal of the tube surface, then
// the point, both in double precision.
struct TorusVertex {
  double Normal[3];
  double Point[3];
};

// The strips of a torus centred on the origin with its axis along z: ring
// radius R with m segments around the ring, tube radius r with k segments
// around the tube. Strip i (0 .. k - 1) holds m + 1 pairs, the last pair
// closing the ring; the tube's vertex rings lie half a step off the angles
// 0, 2 pi / k, .... A ring of no segments (m = 0) has no angle step, so it
// gives no strips at all; k <= 0 gives none and a negative m empty strips.
std::vector<std::vector<TorusVertex>> TorusStrips(double R, int32_t m, double r, int32_t k);

}  // namespace render3d
