// Beta-splines: the blending function, open and closed interpolating curves,
// their tangents, lengths, crossings and resampling, and tubes.
#include <gtest/gtest.h>
#include <math.h>

#include <initializer_list>

#include "NumTestSupport.h"
#include "pwBeta.h"

namespace {

// Curves and tubes are built through given points and then evaluated at the parameters where those
// points must reappear. An open curve of n points meets point k at k / (n - 1), a closed one at k
// / n, since its last piece leads back to the start. A tube joins both: its first parameter runs
// around the closed direction, its second along the open one. The blending function is tested
// first, because its values are the weights with which control points are mixed.
typedef pwTVec3<double> V3;

pwColumnVector<V3> Points(std::initializer_list<V3> points) {
  pwColumnVector<V3> v(static_cast<int>(points.size()));
  int i = 0;
  for (const V3& p : points) v[i++] = p;
  return v;
}

// A tolerance of 0 asks for exactly equal components.
void ExpectNear(const V3& a, const V3& b, double tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(BetaTest, UniformBSplineBlending) {
  BetaSpline b;
  // Skew 1 and tension 0 give the uniform cubic B-spline, whose weights at the knots are 1/6, 2/3
  // and 1/6.
  b._SetSkewTension(1, 0);
  EXPECT_DOUBLE_EQ(b.BetaBlend(0), 2.0 / 3);
  EXPECT_DOUBLE_EQ(b.BetaBlend(1), 1.0 / 6);
  EXPECT_DOUBLE_EQ(b.BetaBlend(-1), 1.0 / 6);
  EXPECT_EQ(b.BetaBlend(2), 0.0);
  EXPECT_EQ(b.BetaBlend(-2), 0.0);
  // The formula below covers only the middle part, |x| <= 1; at x = 1 it gives 2/3 - 1 + 1/2 =
  // 1/6, as above.
  for (double x : {-1.0, -0.75, -0.3, 0.2, 0.6, 1.0})
    EXPECT_NEAR(b.BetaBlend(x), 2.0 / 3 - x * x + fabs(x) * fabs(x) * fabs(x) / 2, 1e-15) << x;
  EXPECT_EQ(BadParametersText([&] { b._SetSkewTension(0, 1); }), Invalid("BetaSpline : skew must not be zero"));
  // The refused call left the earlier skew in place.
  EXPECT_EQ(b.GetSkew(), 1.0);
}

TEST(BetaTest, PartitionOfUnityForEveryShape) {
  struct {
    double skew, tension;
  } shapes[] = {{1, 0}, {2, 0}, {0.5, 3}, {1.5, 10}, {-1.5, 2}};
  BetaSpline b;
  for (auto shape : shapes) {
    b._SetSkewTension(shape.skew, shape.tension);
    EXPECT_NEAR(b.BetaBlend(-1) + b.BetaBlend(0) + b.BetaBlend(1), 1, 1e-14);
    // The weights add up to a constant, so their derivatives must cancel.
    EXPECT_NEAR(b.BetaBlendDeriv(-1) + b.BetaBlendDeriv(0) + b.BetaBlendDeriv(1), 0, 1e-13);
    for (double s : {0.1, 0.5, 0.93}) {
      double sum = 0, deriv = 0;
      // Four weights reach any point between two knots: s = 0.5 takes the arguments 1.5, 0.5, -0.5
      // and -1.5. At a knot three are enough, as the blend is 0 at 2 and -2.
      for (int i = 0; i < 4; ++i) {
        sum += b.BetaBlend(s - i + 1);
        deriv += b.BetaBlendDeriv(s - i + 1);
      }
      EXPECT_NEAR(sum, 1, 1e-13);
      EXPECT_NEAR(deriv, 0, 1e-12);
    }
  }
}

TEST(BetaTest, OpenCurvePassesThroughItsPoints) {
  pwColumnVector<V3> p = Points({V3(0, 0, 0), V3(1, 2, 0), V3(3, 1, 1), V3(4, -1, 2), V3(6, 0, 0)});
  for (double skew : {1.0, 2.0}) {
    BetaCurve c(p, skew, 0.5);
    EXPECT_EQ(c.GetControlNumber(), 5);
    for (int k = 0; k < 5; ++k) ExpectNear(c(k / 4.0), p[k], 1e-12);
    // Parameters outside 0 to 1 give the nearer end point instead of extrapolating.
    ExpectNear(c(-3), p[0], 0);
    ExpectNear(c(7), p[4], 1e-12);
    ExpectNear(c.GetControl(0), p[0], 1e-12);
    V3 tangent = c.GetTangent(0.3);
    EXPECT_NEAR(tangent.Norm(), 1, 1e-14);
    V3 v(-1, -1, 5);
    c.SetControl(0, v);
    ExpectNear(c(0), v, 0);
    // Just after the start the curve must still be close to the moved end point, so no jump is
    // left behind.
    ExpectNear(c(1e-9), v, 1e-6);
  }
  pwColumnVector<V3> straight = Points({V3(0, 0, 0), V3(1, 0, 0), V3(2, 0, 0), V3(3, 0, 0)});
  BetaCurve line(straight);
  EXPECT_NEAR(line.GetLength(), 3, 1e-12);
  BetaCurve copy(line), assigned;
  // The copy constructor shares the control array, while assignment gives the target an array of
  // its own.
  EXPECT_EQ(copy.GetControls().GetPointer(), line.GetControls().GetPointer());
  assigned = line;
  EXPECT_NE(assigned.GetControls().GetPointer(), line.GetControls().GetPointer());
  EXPECT_NEAR(assigned.GetLength(), 3, 1e-12);
}

TEST(BetaTest, ClosedCurvePassesThroughItsPoints) {
  pwColumnVector<V3> p = Points({V3(1, 0, 0), V3(0, 1, 0), V3(-1, 0, 1), V3(0, -1, 0), V3(0.5, -0.5, 0)});
  BetaContour c(p, 1.5, 1.0);
  EXPECT_EQ(c.GetControlNumber(), 5);
  for (int r = 0; r < 5; ++r) ExpectNear(c(r / 5.0), p[r], 1e-12);
  ExpectNear(c(1.0), p[0], 1e-12);
  // The stored array has extra entries for closing the curve, so control 2 is found at index 4.
  ExpectNear(c.GetControl(2), c.GetControls()[4], 0);
  EXPECT_NEAR(c.GetTangent(0.7).Norm(), 1, 1e-14);
  // A parameter past 1 gives the tangent at 0; wrapping around would have given the one at 0.5.
  ExpectNear(c.GetTangent(1.5), c.GetTangent(0), 0);
  V3 v(2, 2, 2);
  c.SetControl(0, v);
  // The last stored entry repeats control 0, so setting the control must update both or the curve
  // would no longer close properly.
  ExpectNear(c.GetControls()[c.GetControls().Len() - 1], v, 0);
  EXPECT_EQ(BadParametersText([] {
              pwColumnVector<V3> three = Points({V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0)});
              BetaContour bad(three);
            }),
            Invalid("BetaContour : at least four points are needed"));
}

TEST(BetaTest, CrossingsAndResampling) {
  pwColumnVector<V3> zigzag = Points({V3(0, 0, 0), V3(1, 1, 0), V3(2, 0, 0), V3(3, 1, 0), V3(4, 0, 0)});
  BetaCurve c(zigzag);
  // The vertical line x = 2 crosses at t = 0.5, the curve's middle point.
  V3 up(0, 1, 0), at(2, 0, 0);
  EXPECT_NEAR(c.FindCrossection(up, at, 0.4), 0.5, 1e-6);
  V3 slanted(1, 0.01, 0), from(0, 0.5, 0);
  double t = c.FindCrossection(slanted, from, 0.1);
  // No crossing is reported as -1, and evaluating the curve there would only give its start point,
  // so the test stops here.
  ASSERT_GE(t, 0);
  V3 q = c(t);
  // Points on the slanted line satisfy y = 0.5 + 0.01 x, so the difference measures how far q lies
  // from it.
  EXPECT_NEAR(q.y - 0.01 * q.x - 0.5, 0, 1e-3);
  // A crossing at t = 0 is told apart from none.
  V3 vertical(0, 1, 0), origin(0, 0, 0), far(9, 0, 0), none(0, 0, 0);
  EXPECT_NEAR(c.FindCrossection(vertical, origin, 0.0), 0, 1e-6);
  EXPECT_EQ(c.FindCrossection(vertical, far, 0.5), -1.0);
  // A zero direction defines no line and is answered like a missing crossing.
  EXPECT_EQ(c.FindCrossection(none, origin, 0.5), -1.0);
  BetaCurve same = c;
  // Asking for fewer points than the present five leaves the control compared below unchanged.
  same.Rebuild(4);
  ExpectNear(same.GetControls()[2], c.GetControls()[2], 0);
  pwColumnVector<V3> uneven = Points({V3(0, 0, 0), V3(0.5, 0, 0), V3(3, 0, 0), V3(4, 0, 0)});
  BetaCurve line(uneven);
  line.Rebuild(8);
  EXPECT_EQ(line.GetControlNumber(), 8);
  // Samples k L / n of the old length L = 4, the last one short of the end.
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(line.GetControl(k).x, 4.0 * k / 8, 0.06) << k;
}

TEST(BetaTest, TubeThroughAGridAndThroughContours) {
  int R = 3, C = 6;
  // The check reads the points from original, so it does not depend on what the tube does with
  // grid.
  pwMatrix<V3> grid(R, C), original(R, C);
  for (int i = 0; i < R; ++i)
    for (int j = 0; j < C; ++j) {
      // Six points per ring, 60 degrees apart and without repeating the first; the rings have
      // radius 1, 1.5 and 2 at heights 0, 2 and 4.
      double a = 2 * M_PI * j / C, radius = 1 + 0.5 * i;
      grid(i, j) = original(i, j) = V3(radius * cos(a), radius * sin(a), 2.0 * i);
    }
  BetaTube tube(grid);
  for (int i = 0; i < R; ++i)
    for (int j = 0; j < C; ++j) ExpectNear(tube(static_cast<double>(j) / C, i / (R - 1.0)), original(i, j), 1e-12);

  pwSimpleArray<pwSimpleContour2D> stack(2);
  for (int k = 0; k < 2; ++k) {
    stack[k].Set(4);
    double s = 1 + k;
    stack[k][0] = pwVec2(s, 0);
    stack[k][1] = pwVec2(0, s);
    stack[k][2] = pwVec2(-s, 0);
    stack[k][3] = pwVec2(0, -s);
  }
  pwSimpleArray<double> z(2);
  z[0] = 0;
  z[1] = 5;
  BetaTube fromContours;
  fromContours.MakeInterpolation(stack, z);
  // A quarter of the way around is point 1, and 1 is the last contour: (0, 2) at height 5.
  ExpectNear(fromContours(0.25, 1), V3(0, 2, 5), 1e-12);
  ExpectNear(fromContours(0.5, 0), V3(-1, 0, 0), 1e-12);
  pwSimpleArray<double> short1(1);
  EXPECT_EQ(BadParametersText([&] { fromContours.MakeInterpolation(stack, short1); }),
            Invalid("BetaTube : one height per contour is needed"));
}

}  // namespace
