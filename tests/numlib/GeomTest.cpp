// Plane and space rays, lines, segments and planes, and their intersections.
#include <gtest/gtest.h>
#include <math.h>

#include "pwGeom.h"

namespace {

using namespace pwGeom;
// Results that come from a division or a rotation are mostly compared within 1e-15, while stored
// values and small integer sums are compared with EXPECT_EQ.
typedef pwTVec3<double> V3;

// From (1, 1) to (4, 5) is (3, 4), of length 5, so the direction is (0.6, 0.8). With DIRECTION the
// second vector is itself the direction and the start point does not enter.
TEST(GeomTest, RaysAreMadeOfUnitDirection) {
  Ray2D two(pwVec2(1, 1), pwVec2(4, 5), Ray2D::TWO_POINTS);
  EXPECT_EQ(two.GetDir(), pwVec2(0.6, 0.8));
  EXPECT_EQ(two.GetPoint(), pwVec2(1, 1));
  Ray2D direction(pwVec2(1, 1), pwVec2(3, 4), Ray2D::DIRECTION);
  EXPECT_EQ(direction.GetDir(), pwVec2(0.6, 0.8));
  // A value outside the two named kinds is read as TWO_POINTS. Taken as a direction, (4, 5) would
  // give another unit vector.
  Ray2D other(pwVec2(1, 1), pwVec2(4, 5), static_cast<Ray2D::INIT_TYPE>(7));
  EXPECT_EQ(other.GetDir(), pwVec2(0.6, 0.8));
}

TEST(GeomTest, LinesAndTheirSides) {
  struct Case {
    // The normal and offset do not depend on the order of the two points, but side does: it is p2
    // - p1 turned clockwise, so swapping the points flips it. GetD is normal * probe - offset and
    // GetDist measures along side. In the first row 3 - 1 = 2, and side (0, -1) makes the distance
    // -2.
    pwVec2 p1, p2, normal;
    double offset;
    pwVec2 side, probe;
    double d, dist;
  } cases[] = {
      {pwVec2(0, 1), pwVec2(1, 1), pwVec2(0, 1), 1, pwVec2(0, -1), pwVec2(5, 3), 2, -2},
      {pwVec2(0, 1), pwVec2(1, 1), pwVec2(0, 1), 1, pwVec2(0, -1), pwVec2(5, -1), -2, 2},
      {pwVec2(1, 1), pwVec2(0, 1), pwVec2(0, 1), 1, pwVec2(0, 1), pwVec2(5, 3), 2, 2},
      {pwVec2(0, 0), pwVec2(0, 2), pwVec2(1, 0), 0, pwVec2(1, 0), pwVec2(-3, 1), -3, -3},
      {pwVec2(0, 1), pwVec2(1, 1), pwVec2(0, 1), 1, pwVec2(0, -1), pwVec2(7, 1), 0, 0},
  };
  for (const Case& c : cases) {
    StraightLine2D line(c.p1, c.p2);
    EXPECT_EQ(line.normal, c.normal);
    EXPECT_EQ(line.offset, c.offset);
    EXPECT_EQ(line.sideNormal, c.side);
    EXPECT_EQ(line.origin, c.p1);
    EXPECT_EQ(line.GetD(c.probe), c.d);
    EXPECT_EQ(line.GetDist(c.probe), c.dist);
  }
}

TEST(GeomTest, LineIntersections) {
  StraightLine2D x2(pwVec2(2, 0), pwVec2(2, 1)), y3(pwVec2(0, 3), pwVec2(1, 3)), y5(pwVec2(0, 5), pwVec2(4, 5));
  // The start value lies on none of the lines, so the last check proves that parallel and
  // coincident lines leave the output untouched.
  pwVec2 out(-7, -7);
  ASSERT_TRUE(IntersectLine2DLine2D(x2, y3, &out));
  EXPECT_NEAR(out.x, 2, 1e-15);
  EXPECT_NEAR(out.y, 3, 1e-15);
  // The output is optional: a null pointer asks only whether the lines meet.
  EXPECT_TRUE(IntersectLine2DLine2D(x2, y3, nullptr));
  out = pwVec2(-7, -7);
  EXPECT_FALSE(IntersectLine2DLine2D(y3, y5, &out));
  EXPECT_FALSE(IntersectLine2DLine2D(y3, y3, &out));
  EXPECT_EQ(out, pwVec2(-7, -7));
}

TEST(GeomTest, SegmentsIncludeTheirEndPoints) {
  Segment2D seg(pwVec2(0, 0), pwVec2(0, 2));
  EXPECT_EQ(seg.GetPoint2(), pwVec2(0, 2));
  struct Case {
    pwVec2 point, toward;
    bool hits;
    pwVec2 at;
  } rays[] = {
      {pwVec2(-1, 1), pwVec2(1, 1), true, pwVec2(0, 1)},
      {pwVec2(-1, 2), pwVec2(1, 2), true, pwVec2(0, 2)},    // an end point
      {pwVec2(0, 1), pwVec2(1, 1), true, pwVec2(0, 1)},     // starts on the segment
      {pwVec2(1, 1), pwVec2(2, 1), false, pwVec2(0, 0)},    // points away
      {pwVec2(-1, 3), pwVec2(1, 3), false, pwVec2(0, 0)},   // passes beyond
      {pwVec2(1, 0), pwVec2(1, 1), false, pwVec2(0, 0)},    // parallel
  };
  for (const Case& c : rays) {
    // Preset to a value no case expects, so a miss that wrote a point would show. The at column is
    // ignored for misses.
    pwVec2 out(-9, -9);
    bool hit = IntersectRay2DSegment2D(Ray2D(c.point, c.toward, Ray2D::TWO_POINTS), seg, &out);
    EXPECT_EQ(hit, c.hits) << c.point.x << "," << c.point.y;
    if (hit) {
      EXPECT_NEAR(out.x, c.at.x, 1e-15);
      EXPECT_NEAR(out.y, c.at.y, 1e-15);
    } else {
      EXPECT_EQ(out, pwVec2(-9, -9));
    }
  }
  pwVec2 out;
  // A line has no start, so it reaches the segment although both of its points lie to the right.
  EXPECT_TRUE(IntersectLine2DSegment2D(StraightLine2D(pwVec2(5, 2), pwVec2(6, 2)), seg, &out));
  EXPECT_NEAR(out.y, 2, 1e-15);
  EXPECT_FALSE(IntersectLine2DSegment2D(StraightLine2D(pwVec2(5, 2.5), pwVec2(6, 2.5)), seg, &out));
}

TEST(GeomTest, SpaceTypes) {
  Plane plane(V3(0, 0, 2), V3(0, 0, 1));
  // D is minus the normal times the point, here -(1 * 2), so points of the plane satisfy normal *
  // p + D = 0.
  EXPECT_EQ(plane.GetD(), -2.0);
  EXPECT_EQ(plane.GetNormal(), V3(0, 0, 1));
  Segment3D seg(V3(1, 2, 3), V3(4, 5, 6));
  EXPECT_EQ(seg.GetPoint1(), V3(1, 2, 3));
  EXPECT_EQ(seg.GetPoint2(), V3(4, 5, 6));
  // In space the second argument is a direction, kept at its given length 2, unlike the plane
  // ray's unit direction.
  StraightLine3D line(V3(1, 0, 0), V3(0, 2, 0));
  EXPECT_EQ(line.dir, V3(0, 2, 0));
  Ray3D ray(V3(1, 2, 3), V3(0, 2, 0));
  EXPECT_EQ(ray.GetDir(), V3(0, 2, 0));
  // The transform carries the ray's start to zero and its direction to +z without scaling: (1, 5,
  // 3) lies 3 ahead along y and lands on (0, 0, 3).
  pwTransformCoord3D t = ray.GetTransZ();
  V3 origin = t.Transform(V3(1, 2, 3)), ahead = t.Transform(V3(1, 5, 3));
  EXPECT_NEAR(origin.Norm(), 0, 1e-15);
  EXPECT_NEAR(ahead.x, 0, 1e-15);
  EXPECT_NEAR(ahead.y, 0, 1e-15);
  EXPECT_NEAR(ahead.z, 3, 1e-15);
}

}  // namespace
