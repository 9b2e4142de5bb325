// The box faces and torus strips a scene draws from quads.
#include <gtest/gtest.h>

#include <math.h>

#include "SolidGeometry.h"

namespace {

using namespace render3d;

TEST(SolidGeometry, BoxFacesSpanTheSizesInDrawingOrder) {
  // a = 2 along x, b = 4 along z, c = 6 along y.
  std::array<BoxFace, 6> faces = CentredBoxFaces(2, 4, 6);
  const float normals[6][3] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (int f = 0; f < 6; ++f)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(normals[f][k], faces[f].Normal[k]) << "face " << f;
  const float first[4][3] = {{-1, -3, 2}, {1, -3, 2}, {1, 3, 2}, {-1, 3, 2}};
  const float last[4][3] = {{-1, -3, 2}, {-1, -3, -2}, {1, -3, -2}, {1, -3, 2}};
  for (int v = 0; v < 4; ++v)
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(first[v][k], faces[0].Corners[v][k]);
      EXPECT_EQ(last[v][k], faces[5].Corners[v][k]);
    }
  // Every corner lies on its face's plane: normal . corner = half size.
  const float half[3] = {1, 3, 2};
  for (const BoxFace& face : faces)
    for (const auto& corner : face.Corners) {
      float d = 0, h = 0;
      for (int k = 0; k < 3; ++k) {
        d += face.Normal[k] * corner[k];
        h += fabsf(face.Normal[k]) * half[k];
      }
      EXPECT_EQ(h, d);
    }
}

TEST(SolidGeometry, TorusStripCounts) {
  const struct {
    int32_t m, k;
    size_t strips, pairs;
  } cases[] = {
      {20, 10, 10, 21},
      {3, 1, 1, 4},
      {0, 10, 0, 0},   // no ring segments: nothing, never a division by zero
      {20, 0, 0, 0},
      {-2, 3, 3, 0},   // empty strips
  };
  for (const auto& c : cases) {
    auto strips = TorusStrips(10, c.m, 2, c.k);
    ASSERT_EQ(c.strips, strips.size()) << c.m << " " << c.k;
    for (const auto& strip : strips) EXPECT_EQ(c.pairs * 2, strip.size()) << c.m << " " << c.k;
  }
}

TEST(SolidGeometry, TorusVerticesLieOnTheTubeWithUnitNormals) {
  const double R = 10, r = 2, pi = 3.141592653589793;
  auto strips = TorusStrips(R, 4, r, 4);
  ASSERT_EQ(4u, strips.size());
  // Strip 0, first pair: h = 1 gives phi = 1.5 * 2pi/4, theta = 0.
  const TorusVertex& v = strips[0][0];
  const double phi = 1.5 * 2 * pi / 4;
  EXPECT_DOUBLE_EQ(R + r * cos(phi), v.Point[0]);
  EXPECT_DOUBLE_EQ(0, v.Point[1]);
  EXPECT_DOUBLE_EQ(r * sin(phi), v.Point[2]);
  EXPECT_DOUBLE_EQ(cos(phi), v.Normal[0]);
  EXPECT_DOUBLE_EQ(sin(phi), v.Normal[2]);
  // The last pair closes the ring on the first.
  const TorusVertex& closing = strips[0][strips[0].size() - 2];
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(v.Point[k], closing.Point[k]);
  for (const auto& strip : strips)
    for (const TorusVertex& t : strip) {
      const double len = sqrt(t.Normal[0] * t.Normal[0] + t.Normal[1] * t.Normal[1] + t.Normal[2] * t.Normal[2]);
      EXPECT_NEAR(1.0, len, 1e-12);
      // Distance from the ring circle is the tube radius.
      const double ring = sqrt(t.Point[0] * t.Point[0] + t.Point[1] * t.Point[1]) - R;
      EXPECT_NEAR(r, sqrt(ring * ring + t.Point[2] * t.Point[2]), 1e-12);
    }
}

}  // namespace
