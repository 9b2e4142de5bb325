// Curves and contours: measures, orientation, the parameter form, cutting,
// clipping, the crossing and inside tests, renumbering, the ray
// intersection, the refusals of empty curves and arrays of contours.
#include <gtest/gtest.h>
#include <string.h>

#include <initializer_list>
#include <vector>

#include "NumTestSupport.h"
#include "pwContour.h"

namespace {

// Checks the plane curves and the closed contours against small figures whose measures, cuts and
// hits can be worked out by hand. Make builds a figure from a list of points, the operation under
// test runs on it, and Points turns the outcome back into a vector for comparison. Calls that must
// be refused run inside BadParametersText, whose result is compared with the complete text built
// by Invalid. The tests share no figures, so they can run in any order.
typedef pwSimpleContour2D Contour;

// The length is set first because the points are then written by index. The class is a parameter
// so that the same lists can make a plain pwCurve2D as well as a contour.
template <class C = Contour>
C Make(std::initializer_list<pwVec2> points) {
  C c;
  c.Set(static_cast<int>(points.size()));
  int i = 0;
  for (const pwVec2& p : points) c[i++] = p;
  return c;
}

// A std::vector compares length and elements together, so one EXPECT_EQ covers both the number of
// points and their numbering.
std::vector<pwVec2> Points(const pwCurve2D& c) {
  std::vector<pwVec2> r;
  for (int i = 0; i < c.Len(); ++i) r.push_back(c[i]);
  return r;
}

// Numbered counter-clockwise from the origin with y upwards, which is orientation 0. Several tests
// below rely on this starting point and direction.
Contour Square() { return Make({pwVec2(0, 0), pwVec2(1, 0), pwVec2(1, 1), pwVec2(0, 1)}); }

TEST(ContourTest, UnitSquareMeasures) {
  Contour s = Square();
  EXPECT_STREQ(s.GetTypeString(), "pwSimpleContour2D");
  EXPECT_STREQ(pwCurve2D().GetTypeString(), "pwCurve2D");
  // The side from the last point back to the first is counted: the three listed steps alone would
  // give 3.
  EXPECT_EQ(s.GetLengthOfCurve(), 4.0);
  EXPECT_EQ(s.GetS(), 1.0);
  EXPECT_EQ(s.GetOrient(), 0);
  EXPECT_EQ(s.GetCenter(), pwVec2(0.5, 0.5));
  pwRect<pwVec2> r = s.GetRect();
  EXPECT_EQ(r.minCorner, pwVec2(0, 0));
  EXPECT_EQ(r.maxCorner, pwVec2(1, 1));
  // Changing the orientation reverses the whole numbering, so the former last point (0, 1) becomes
  // the first. The second call finds the wanted orientation already there and must not reverse
  // again.
  s.SetOrient(1);
  EXPECT_EQ(Points(s), (std::vector<pwVec2>{pwVec2(0, 1), pwVec2(1, 1), pwVec2(1, 0), pwVec2(0, 0)}));
  EXPECT_EQ(s.GetOrient(), 1);
  s.SetOrient(1);
  EXPECT_EQ(s[0], pwVec2(0, 1));
  // Points on one line enclose no area and are reported as orientation 1. Asking for 0 therefore
  // reverses them, yet the area stays 0 and the reported orientation stays 1.
  Contour line = Make({pwVec2(0, 0), pwVec2(1, 1), pwVec2(2, 2)});
  EXPECT_EQ(line.GetS(), 0.0);
  EXPECT_EQ(line.GetOrient(), 1);
  line.SetOrient(0);
  EXPECT_EQ(line[0], pwVec2(2, 2));
  EXPECT_EQ(line.GetOrient(), 1);
  // A 4-byte count followed by four points of two 8-byte doubles: 4 + 4 * 16 = 68.
  unsigned char image[68];
  ASSERT_EQ(Square().MemSize(), 68);
  ASSERT_EQ(Square().ToMem(image), 68);
  int32_t count;
  memcpy(&count, image, 4);
  EXPECT_EQ(count, 4);
}

TEST(ContourTest, ParameterFormIsPeriodic) {
  Contour s = Square();
  // One period of t is one round of the contour. With four sides of length 1, t = 0.9 is 3.6
  // along: three full sides, then 0.6 down from (0, 1), which is (0, 0.4). A negative t counts
  // back from the start, so -0.125 is the same place as 0.875.
  struct {
    double t;
    pwVec2 p;
  } cases[] = {{0, pwVec2(0, 0)},        {1, pwVec2(0, 0)},         {0.125, pwVec2(0.5, 0)},
               {0.9, pwVec2(0, 0.4)},    {1.125, pwVec2(0.5, 0)},   {-0.125, pwVec2(0, 0.5)},
               {-0.875, pwVec2(0.5, 0)}, {-1, pwVec2(0, 0)},        {0.5, pwVec2(1, 1)}};
  for (auto c : cases) {
    pwVec2 p = s(c.t);
    EXPECT_NEAR(p.x, c.p.x, 1e-15) << c.t;
    EXPECT_NEAR(p.y, c.p.y, 1e-15) << c.t;
  }
  // NaN has no place within a period, so it is refused rather than wrapped.
  EXPECT_EQ(BadParametersText([&] { s(NAN); }), Invalid("pwSimpleContour2D : parameter is not finite"));
}

TEST(ContourTest, EmptyCurvesAreRefusedByTheMeasuresThatNeedPoints) {
  Contour empty;
  pwCurve2D one = Make<pwCurve2D>({pwVec2(1, 1)});
  double d;
  int k;
  const std::string kNone = Invalid("pwCurve2D : the curve has no points");
  EXPECT_EQ(BadParametersText([&] { empty.GetCenter(); }), kNone);
  EXPECT_EQ(BadParametersText([&] { empty.GetRect(); }), kNone);
  EXPECT_EQ(BadParametersText([&] { empty.GetIndexOfMinDistance(d, pwVec2(0, 0)); }), kNone);
  EXPECT_EQ(BadParametersText([&] { empty.GetIndexOfMaxDistance(d, pwVec2(0, 0)); }), kNone);
  // Here the curve itself has a point and the argument is the empty one; that is refused with the
  // same text.
  EXPECT_EQ(BadParametersText([&] { one.GetIndexOfMaxDistance(k, empty); }), kNone);
  EXPECT_EQ(BadParametersText([&] { empty(0.5); }), kNone);
  // Length and area of nothing are 0, and a point is outside an empty contour, so these calls
  // answer instead of throwing.
  EXPECT_EQ(empty.GetLengthOfCurve(), 0.0);
  EXPECT_EQ(empty.GetS(), 0.0);
  EXPECT_EQ(empty.IsInsidePoint(pwVec2(0, 0)), -1);
  EXPECT_EQ(empty.IsIntersect(), 0);
}

TEST(ContourTest, InsideTable) {
  Contour s = Square();
  struct {
    pwVec2 p;
    // 1 is inside, 0 on the boundary, corners included, and -1 outside. The points (-1, 0) and
    // (-1, 1) are level with the horizontal sides, so a horizontal line through them runs along a
    // whole side and still must not count as inside.
    int inside;
  } cases[] = {{pwVec2(0.5, 0.5), 1}, {pwVec2(2, 0.5), -1}, {pwVec2(0.5, 0), 0}, {pwVec2(1, 1), 0},
               {pwVec2(1, 0.5), 0},   {pwVec2(-1, 0), -1},  {pwVec2(0, 0), 0},   {pwVec2(-1, 1), -1},
               {pwVec2(0.5, 1.5), -1}, {pwVec2(0, 0.3), 0}};
  for (auto c : cases) EXPECT_EQ(s.IsInsidePoint(c.p), c.inside) << c.p.x << "," << c.p.y;
  Contour triangle = Make({pwVec2(0, 0), pwVec2(4, 0), pwVec2(2, 4)});
  EXPECT_EQ(triangle.IsInsidePoint(pwVec2(2, 2)), 1);
  // The middle of the slanting side from (2, 4) to (0, 0); the point (0, 4) below is level with
  // the apex but outside.
  EXPECT_EQ(triangle.IsInsidePoint(pwVec2(1, 2)), 0);
  EXPECT_EQ(triangle.IsInsidePoint(pwVec2(2, 4)), 0);
  EXPECT_EQ(triangle.IsInsidePoint(pwVec2(0, 4)), -1);
}

TEST(ContourTest, CrossingSides) {
  EXPECT_EQ(Square().IsIntersect(), 0);
  // The sides (0, 0)-(1, 1) and (1, 0)-(0, 1) cross at (0.5, 0.5). Neighbouring sides of the plain
  // square share corners, and that does not count as crossing.
  EXPECT_EQ(Make({pwVec2(0, 0), pwVec2(1, 1), pwVec2(1, 0), pwVec2(0, 1)}).IsIntersect(), 1);
}

TEST(ContourTest, CutAndClip) {
  // The line runs through both given points. Going from the first to the second means going down x
  // = 0.5, and the part kept is the one on the right hand, x <= 0.5.
  pwGeom::StraightLine2D half(pwVec2(0.5, 1), pwVec2(0.5, 0));
  Contour cut = Square().CutByStraightLine(half);
  EXPECT_EQ(Points(cut), (std::vector<pwVec2>{pwVec2(0, 0), pwVec2(0.5, 0), pwVec2(0.5, 1), pwVec2(0, 1)}));
  EXPECT_EQ(BadParametersText([] { Make({pwVec2(0, 0), pwVec2(1, 1)}).CutByStraightLine(
                                       pwGeom::StraightLine2D(pwVec2(0, 0), pwVec2(1, 0))); }),
            Invalid("Contour2D must have larger two of point."));
  // Two sizes of 10, one for x and one for y. They stand for the indices 0 to 9, so the clipping
  // window reaches from (0, 0) to (9, 9) and its area is 81, not 100.
  pwArray<int> range(2, 10);
  Contour inside = Make({pwVec2(1, 1), pwVec2(8, 1), pwVec2(8, 8), pwVec2(1, 8)});
  EXPECT_EQ(Points(inside.pwPolyLineToRange(range)), Points(inside));
  Contour big = Make({pwVec2(-5, -5), pwVec2(20, -5), pwVec2(20, 20), pwVec2(-5, 20)});
  Contour clipped = big.pwPolyLineToRange(range);
  EXPECT_EQ(clipped.GetS(), 81.0);
  EXPECT_EQ(clipped.GetRect().minCorner, pwVec2(0, 0));
  EXPECT_EQ(clipped.GetRect().maxCorner, pwVec2(9, 9));
  // Wholly outside: nothing is left, and that is the answer.
  Contour outside = Make({pwVec2(20, 20), pwVec2(30, 20), pwVec2(30, 30)});
  EXPECT_EQ(outside.pwPolyLineToRange(range).Len(), 0);
  // The x values lie within the window and only y is out of it, so the answer depends on clipping
  // by the second axis.
  Contour below = Make({pwVec2(1, -20), pwVec2(5, -20), pwVec2(5, -10)});
  EXPECT_EQ(below.pwPolyLineToRange(range).Len(), 0);
  pwArray<int> three(3, 10);
  EXPECT_EQ(BadParametersText([&] { inside.pwPolyLineToRange(three); }),
            Invalid("Dimension must equal 2 in GetLine."));
}

TEST(ContourTest, NearestAndFarthest) {
  pwCurve2D c = Make<pwCurve2D>({pwVec2(1, 0), pwVec2(-1, 0), pwVec2(0, 3)});
  double d;
  // Points 0 and 1 are both at distance 1; on a tie the lower index is returned.
  EXPECT_EQ(c.GetIndexOfMinDistance(d, pwVec2(0, 0)), 0);
  EXPECT_EQ(d, 1.0);
  EXPECT_EQ(c.GetIndexOfMaxDistance(d, pwVec2(0, 0)), 2);
  EXPECT_EQ(d, 3.0);
  pwCurve2D other = Make<pwCurve2D>({pwVec2(1, 0.5), pwVec2(1, 4), pwVec2(-1, -0.5)});
  int index;
  // The two points farthest apart overall are c[1] and other[1], at sqrt(20), and they are not the
  // expected answer. Taken as other[1] and c[2], the result is the pair sqrt(2) apart, the largest
  // among the distances to the nearest point; the rest are 0.5.
  EXPECT_EQ(c.GetIndexOfMaxDistance(index, other), 1);
  EXPECT_EQ(index, 2);
}

TEST(ContourTest, RenumberingPairsThePoints) {
  Contour a = Square(), b = Square(), c = Square();
  // b numbered from (1, 1): both ways bring a into b's numbering.
  b = Make({pwVec2(1, 1), pwVec2(0, 1), pwVec2(0, 0), pwVec2(1, 0)});
  a.MakeCoherentS(b);
  EXPECT_EQ(Points(a), Points(b));
  // This numbering runs the other way round, so matching it takes a reversal and not only a new
  // starting point.
  Contour clockwise = Make({pwVec2(0, 1), pwVec2(1, 1), pwVec2(1, 0), pwVec2(0, 0)});
  c.MakeCoherentS(clockwise);
  EXPECT_EQ(Points(c), Points(clockwise));
  Contour shifted = Make({pwVec2(10, 10), pwVec2(11, 10), pwVec2(11, 11), pwVec2(10, 11)});
  // The same four places as in shifted, numbered from the opposite corner. Only the numbering has
  // to move, by two.
  Contour d = Make({pwVec2(11, 11), pwVec2(10, 11), pwVec2(10, 10), pwVec2(11, 10)});
  d.MakeCoherent(shifted);
  EXPECT_EQ(Points(d), Points(shifted));
  Contour three = Make({pwVec2(0, 0), pwVec2(1, 0), pwVec2(0, 1)});
  Contour before = Square();
  Contour e = Square();
  for (auto f : {&Contour::MakeCoherent, &Contour::MakeCoherentS}) {
    EXPECT_EQ(BadParametersText([&] { (e.*f)(three); }),
              Invalid("pwSimpleContour2D::MakeCoherent: both length Must be equal."));
    // The refusal comes before anything is renumbered, which also lets the second member be tried
    // on the same contour.
    EXPECT_EQ(Points(e), Points(before));
  }
}

TEST(ContourTest, RayAgainstAPolyline) {
  // Three vertical segments at x = 3, 1 and 1 again (the last one reached by
  // the curve going back); the ray from the origin along +x.
  pwCurve2D c = Make<pwCurve2D>({pwVec2(3, -1), pwVec2(3, 1), pwVec2(1, 1), pwVec2(1, -1)});
  pwGeom::Ray2D ray(pwVec2(0, 0), pwVec2(1, 0), pwGeom::Ray2D::DIRECTION);
  pwVec2 out(-1, -1);
  // A null pointer asks only whether there is a hit.
  EXPECT_TRUE(pwGeom::Intersect(ray, c, nullptr));
  ASSERT_TRUE(pwGeom::Intersect(ray, c, &out));
  // The first segment is hit at x = 3 and the last at x = 1. The hit nearest to the start of the
  // ray wins, not the first one found along the curve.
  EXPECT_EQ(out, pwVec2(1, 0));
  pwGeom::Ray2D away(pwVec2(0, 0), pwVec2(-1, 0), pwGeom::Ray2D::DIRECTION);
  out = pwVec2(-7, -7);
  EXPECT_FALSE(pwGeom::Intersect(away, c, &out));
  // A miss leaves the caller's point as it was.
  EXPECT_EQ(out, pwVec2(-7, -7));
  // One point makes no segment, so there is nothing to hit.
  EXPECT_FALSE(pwGeom::Intersect(ray, Make<pwCurve2D>({pwVec2(3, -1)}), &out));
  // Two hits at the same distance: the earlier segment's point.
  pwCurve2D twice = Make<pwCurve2D>({pwVec2(2, -1), pwVec2(2, 0), pwVec2(2, 1)});
  ASSERT_TRUE(pwGeom::Intersect(ray, twice, &out));
  EXPECT_EQ(out, pwVec2(2, 0));
}

TEST(ContourTest, ArraysOfContoursOwnTheirPoints) {
  pwSimpleArray<Contour> a(2);
  a[0] = Square();
  a[1] = Make({pwVec2(5, 5), pwVec2(6, 5), pwVec2(6, 6)});
  pwSimpleArray<Contour> b(a);
  // Copying the array copies the points of its contours too; with shared points, the write to b
  // below would show up in a.
  EXPECT_NE(&b[0][0], &a[0][0]);
  b[0][0] = pwVec2(9, 9);
  EXPECT_EQ(a[0][0], pwVec2(0, 0));
  EXPECT_EQ(b[1].Len(), 3);
  pwSimpleArray<Contour> c;
  c = a;
  c[1][2] = pwVec2(-1, -1);
  EXPECT_EQ(a[1][2], pwVec2(6, 6));
  // Growing keeps the contours already stored and adds an empty one at the end.
  a.ReSet(3);
  EXPECT_EQ(a[0].GetS(), 1.0);
  EXPECT_EQ(a[2].Len(), 0);
}

}  // namespace
