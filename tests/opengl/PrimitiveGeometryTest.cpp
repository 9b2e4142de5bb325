// The count rules, computed normals, packed colours and indexed-triangle
// plans of the vector primitives, checked as plain numbers.
#include <gtest/gtest.h>

#include "PrimitiveGeometry.h"

namespace {

using namespace render3d;

// One row of the count-rule table. The rule is a plain function pointer taking all three counts,
// so rules with and without normals or colours can run through the same loop.
struct CountCase {
  const char* what;
  bool (*rule)(int32_t, int32_t, int32_t);
  int32_t points, normals, colours;
  bool ok;
};

// These adapters drop the counts a rule does not take, giving it the signature that
// CountCase::rule needs. The colour rules already take three counts and go into the table
// directly.
bool Triangles(int32_t p, int32_t n, int32_t) { return TrianglesCountsOk(p, n); }
bool TrianglesComputed(int32_t p, int32_t, int32_t) { return ComputedTrianglesCountOk(p); }
bool Strip(int32_t p, int32_t n, int32_t) { return TriangleStripCountsOk(p, n); }
bool StripComputed(int32_t p, int32_t, int32_t) { return ComputedTriangleStripCountOk(p); }
bool QuadStrip(int32_t p, int32_t n, int32_t) { return QuadStripCountsOk(p, n); }
bool Quads(int32_t p, int32_t n, int32_t) { return QuadsCountsOk(p, n); }
bool Polygon(int32_t p, int32_t n, int32_t) { return PolygonCountsOk(p, n); }

TEST(PrimitiveGeometry, CountRules) {
  const CountCase cases[] = {
      {"triangles 3 points computed", TrianglesComputed, 3, 0, 0, true},
      {"triangles 2 points (7 numbers)", TrianglesComputed, 2, 0, 0, false},
      {"triangles no points", TrianglesComputed, 0, 0, 0, false},
      {"triangles 6 points 2 normals", Triangles, 6, 2, 0, true},
      {"triangles 6 points 6 normals", Triangles, 6, 6, 0, true},
      {"triangles 6 points 3 normals", Triangles, 6, 3, 0, false},
      {"colour triangles 6/2/6", ColorTrianglesCountsOk, 6, 2, 6, true},
      {"colour triangles 6/2/5", ColorTrianglesCountsOk, 6, 2, 5, false},
      {"strip 3 points", Strip, 3, 3, 0, true},
      {"strip 2 points", Strip, 2, 2, 0, false},
      {"strip normals short", Strip, 4, 3, 0, false},
      {"strip computed 3", StripComputed, 3, 0, 0, true},
      {"strip computed 2", StripComputed, 2, 0, 0, false},
      {"quad strip 4", QuadStrip, 4, 4, 0, true},
      {"quad strip 3", QuadStrip, 3, 3, 0, false},
      {"quads 8", Quads, 8, 8, 0, true},
      {"quads 6", Quads, 6, 6, 0, false},
      {"colour quads 4/4/3", ColorQuadsCountsOk, 4, 4, 3, false},
      {"polygon 5", Polygon, 5, 5, 0, false},
      {"polygon 8", Polygon, 8, 8, 0, true},
      {"polygon 0", Polygon, 0, 0, 0, false},
      {"colour polygon 8/8/8", ColorPolygonCountsOk, 8, 8, 8, true},
      {"colour polygon 8/8/7", ColorPolygonCountsOk, 8, 8, 7, false},
  };
  // Every row fails at this same line, so the row's text is streamed out to tell which case broke.
  for (const CountCase& c : cases) EXPECT_EQ(c.ok, c.rule(c.points, c.normals, c.colours)) << c.what;
}

TEST(PrimitiveGeometry, TriangleNormalIsTheUnnormalisedCrossProduct) {
  const float p0[3] = {0, 0, 0}, p1[3] = {2, 0, 0}, p2[3] = {0, 3, 0};
  float n[3];
  // (p2 - p1) x (p0 - p1) = (-2, 3, 0) x (-2, 0, 0) = (0, 0, 6)
  TriangleNormal(p0, p1, p2, n);
  // Small whole numbers are exact in float, so exact comparison holds. The length 6 is twice the
  // triangle's area of 3; a normalised result would give 1 here.
  EXPECT_EQ(0.0f, n[0]);
  EXPECT_EQ(0.0f, n[1]);
  EXPECT_EQ(6.0f, n[2]);
}

TEST(PrimitiveGeometry, StripNormalsAlternateSoEveryTriangleFacesOneSide) {
  // A flat strip in z = 0: every normal must point the same way.
  const float points[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 2, 0};
  // Five points make three triangles. Taken in plain list order the second one, (1,0,0), (0,1,0),
  // (1,1,0), winds the other way and would give (0, 0, -1), so its sign has to be flipped.
  std::vector<float> n = StripNormals(points, 5);
  // One normal of three floats per vertex, 5 * 3 = 15. This must stop the test on failure, because
  // the loop below reads n up to index 14.
  ASSERT_EQ(15u, n.size());
  const float expected[5][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  // (p2 - p1) x (p0 - p1) for the first triangle: (-1, 1, 0) x (-1, 0, 0) = (0, 0, 1).
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(expected[i][k], n[i * 3 + k]) << "vertex " << i << " axis " << k;
  EXPECT_TRUE(StripNormals(points, 2).empty());
}

TEST(PrimitiveGeometry, PackedColoursAreRedInTheLowByte) {
  // The 0xFF000000 row shows that the top byte does not reach the colour. In 0x00336699 the low
  // byte 0x99 is red, 153 / 255 = 0.6.
  const struct {
    uint32_t packed;
    float r, g, b;
  } cases[] = {
      {255, 1, 0, 0},
      {0xFF00, 0, 1, 0},
      {0xFF0000, 0, 0, 1},
      {0xFF000000u, 0, 0, 0},
      {0x00336699, 0x99 / 255.0f, 0x66 / 255.0f, 0x33 / 255.0f},
  };
  for (const auto& c : cases) {
    float rgb[3];
    UnpackColor(c.packed, rgb);
    EXPECT_EQ(c.r, rgb[0]) << std::hex << c.packed;
    EXPECT_EQ(c.g, rgb[1]) << std::hex << c.packed;
    EXPECT_EQ(c.b, rgb[2]) << std::hex << c.packed;
  }
}

TEST(PrimitiveGeometry, IndexedTrianglesRunByGroup) {
  // Groups of 6 and 3 vertices: triangles 0, 1 in group 0, triangle 2 in group 1.
  std::vector<TriangleRun> runs;
  // The order of the indices is kept: triangle 2 sits between two triangles of group 0, so group 0
  // gets two separate runs. Triangle 2 starts at vertex 6 overall, which is vertex 0 of group 1;
  // triangle 1 starts at vertex 3 of group 0.
  const int32_t indices[] = {0, 2, 1};
  ASSERT_TRUE(PlanTriangleRuns({6, 3}, indices, 3, &runs));
  ASSERT_EQ(3u, runs.size());
  EXPECT_EQ(0, runs[0].Group);
  EXPECT_EQ(std::vector<int32_t>{0}, runs[0].FirstVertex);
  EXPECT_EQ(1, runs[1].Group);
  EXPECT_EQ(std::vector<int32_t>{0}, runs[1].FirstVertex);
  EXPECT_EQ(0, runs[2].Group);
  EXPECT_EQ(std::vector<int32_t>{3}, runs[2].FirstVertex);

  // Neighbouring triangles of the same group share one run. The vector still holds the three
  // earlier runs, so a count of two also shows that a call replaces old contents.
  const int32_t sorted[] = {0, 1, 2};
  ASSERT_TRUE(PlanTriangleRuns({6, 3}, sorted, 3, &runs));
  ASSERT_EQ(2u, runs.size());
  EXPECT_EQ((std::vector<int32_t>{0, 3}), runs[0].FirstVertex);
}

TEST(PrimitiveGeometry, IndicesOutsideTheTrianglesAreRefused) {
  // Nine vertices make triangles 0 to 2, so 3 is the first index past the end. 1000000000 * 3 does
  // not fit in 32 bits, so a range check made after multiplying could be fooled.
  const int32_t cases[] = {-1, 3, 4, 1000000000, INT32_MIN};
  for (int32_t bad : cases) {
    std::vector<TriangleRun> runs;
    // The valid index comes first, so the empty result shows that a refused call leaves no partial
    // plan behind.
    const int32_t indices[] = {0, bad};
    EXPECT_FALSE(PlanTriangleRuns({6, 3}, indices, 2, &runs)) << bad;
    EXPECT_TRUE(runs.empty()) << bad;
  }
  std::vector<TriangleRun> runs;
  const int32_t one[] = {0};
  // With no groups even index 0 is out of range, while an empty index list succeeds.
  EXPECT_FALSE(PlanTriangleRuns({}, one, 1, &runs));
  EXPECT_TRUE(PlanTriangleRuns({}, one, 0, &runs));
}

}  // namespace
