// Polynomials, cubic, periodic and general splines, spline curves, and
// arrays of polynomials; reference values worked out by hand.
#include <gtest/gtest.h>
#include <math.h>

#include <initializer_list>
#include <vector>

#include "NumTestSupport.h"
#include "pwSpline.h"

namespace {

// Builds splines from a few nodes, runs one of the builders and compares values and derivatives
// with figures that can be worked out on paper. Through only sets the nodes; a builder then takes
// end condition codes and a matrix of end values and makes one polynomial for each interval.
// Polynomials are also tested alone, for their two coefficient forms and for when a coefficient
// block is shared or copied. The curve tests put a spline on each coordinate and check lengths and
// closure.
typedef pwPolynom<double> Poly;
typedef pwSpline<double> Spline;
typedef pwColumnVector<double> Col;

// The order matters: the first value belongs to the highest power, or to the highest derivative,
// depending on the form given to the polynomial.
Col Coefficients(std::initializer_list<double> values) {
  Col c(static_cast<int>(values.size()));
  int i = 0;
  for (double v : values) c[i++] = v;
  return c;
}

pwCurve2D Curve(std::initializer_list<pwVec2> points) {
  pwCurve2D c;
  c.Set(static_cast<int>(points.size()));
  int i = 0;
  for (const pwVec2& p : points) c[i++] = p;
  return c;
}

// The first code is for the slope and the second for the curvature. As used below, 0 gives no
// condition, 1 the left end, 2 the right end, 3 both ends and 4 periodicity.
pwSimpleArray<int> Codes(std::initializer_list<int> values) {
  pwSimpleArray<int> c(static_cast<int>(values.size()));
  int i = 0;
  for (int v : values) c[i++] = v;
  return c;
}

// Row 0 holds slopes and row 1 curvatures; column 0 is the left end and column 1 the right.
// Values(0.5, 0, 0, 1.5) thus means slope 0.5 on the left and curvature 1.5 on the right.
pwMatrix<double> Values(double a = 0, double b = 0, double c = 0, double d = 0) {
  pwMatrix<double> m(2, 2);
  m(0, 0) = a;
  m(0, 1) = b;
  m(1, 0) = c;
  m(1, 1) = d;
  return m;
}

// The result has nodes but no pieces built for them, so the tests run a builder before they
// evaluate it.
Spline Through(std::initializer_list<pwVec2> points) {
  Spline s;
  s.Set(Curve(points));
  return s;
}

TEST(SplineTest, PolynomialForms) {
  // This is (x - 2)^2: at 5 the value is 3 * 3 = 9, the slope 2 * 3 = 6 and the curvature 2.
  Poly power(Coefficients({1, 0, 0}), 2, Poly::POWER_KOEF);
  EXPECT_EQ(power(5), 9.0);
  EXPECT_EQ(power.Derivative(5, 1), 6.0);
  EXPECT_EQ(power.Derivative(5, 2), 2.0);
  EXPECT_EQ(power.Derivative(5, 3), 0.0);
  // Here the list is curvature 2, slope 6 and value 9 at x = 2, so at 5 the result is 9 + 6 * 3 +
  // 2 * 9 / 2 = 36.
  Poly deriv(Coefficients({2, 6, 9}), 2, Poly::DERIV_KOEF);
  EXPECT_EQ(deriv(2), 9.0);
  EXPECT_EQ(deriv.Derivative(2, 1), 6.0);
  EXPECT_EQ(deriv.Derivative(2, 2), 2.0);
  EXPECT_EQ(deriv(5), 36.0);
  // An unknown form is accepted on construction and refused on evaluation. A derivative of higher
  // order than two coefficients allow is 0 whatever the form.
  Poly wrong(Coefficients({1, 2}), 0, static_cast<Poly::KoefType>(2));
  EXPECT_EQ(BadParametersText([&] { wrong(1); }), Invalid("pwPolynom : wrong KoefType"));
  EXPECT_EQ(wrong.Derivative(1, 2), 0.0);
  EXPECT_EQ(BadParametersText([&] { power.Derivative(1, -1); }),
            Invalid("pwPolynom : negative order of derivative"));
  Col shared = Coefficients({1, 2});
  Poly view(shared, 0, Poly::POWER_KOEF);
  // The constructor shares the column's block, so the polynomial becomes 5x + 2 and gives 7 at 1.
  shared[0] = 5;
  EXPECT_EQ(view(1), 7.0);
  Poly assigned;
  assigned = view;
  // Assignment, unlike construction, copied the coefficients; the value stays 7 where a shared
  // block would give 8.
  shared[0] = 6;
  EXPECT_EQ(assigned(1), 7.0);
}

TEST(SplineTest, NaturalSplineThroughThreePoints) {
  Spline s = Through({pwVec2(0, 0), pwVec2(1, 1), pwVec2(2, 0)});
  // With zero curvature at both ends the middle equation is 2 M1 = -6, so M1 = -3. The first piece
  // then has the cubic coefficient -3 / 6 = -0.5 and the slope 1 + 0.5 = 1.5 at its start.
  s.MkSpline3(Codes({0, 3}), Values());
  const Poly& p0 = s.GetPolynom(0);
  ASSERT_EQ(p0.Len(), 4);
  EXPECT_EQ(p0[0], -0.5);
  EXPECT_EQ(p0[1], 0.0);
  EXPECT_EQ(p0[2], 1.5);
  EXPECT_EQ(p0[3], 0.0);
  // With two integers the arguments are the order and the node number. With a double first they
  // are the abscissa and the order, so writing 2 for 2.0 selects another overload.
  EXPECT_EQ(s.Derivative(2, 0), 0.0);
  EXPECT_EQ(s.Derivative(2, 1), -3.0);
  EXPECT_EQ(s.Derivative(2, 2), 0.0);
  EXPECT_EQ(s(0.5), 1.5 * 0.5 - 0.5 * 0.125);
  EXPECT_EQ(s.Check(), 1);
}

TEST(SplineTest, ClampedSplineSolvedByHand) {
  // Nodes (0,0), (1,1), (2,0) with y'(0) = 1, y'(2) = -1: equations
  // 2 M0 + M1 = 6 (1 - 1) = 0, M0/2 + 2 M1 + M2/2 = 3 (-1 - 1) = -6,
  // M1 + 2 M2 = 6 (-1 - (-1)) = 0: M1 = -4, M0 = M2 = 2.
  Spline s = Through({pwVec2(0, 0), pwVec2(1, 1), pwVec2(2, 0)});
  s.MkSpline3(Codes({3, 0}), Values(1, -1));
  EXPECT_NEAR(s.Derivative(2, 0), 2, 1e-14);
  EXPECT_NEAR(s.Derivative(2, 1), -4, 1e-14);
  EXPECT_NEAR(s.Derivative(2, 2), 2, 1e-14);
  EXPECT_NEAR(s.Derivative(1, 0), 1, 1e-14);
  EXPECT_NEAR(s.Derivative(1, 2), -1, 1e-14);
  // A straight line stays straight.
  Spline line = Through({pwVec2(0, 1), pwVec2(1, 3), pwVec2(3, 7), pwVec2(4, 9)});
  // The nodes lie on y = 2x + 1 with intervals of 1, 2 and 1, so unequal lengths enter the
  // equations while the curvature must stay 0.
  line.MkSpline3(Codes({0, 3}), Values());
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(line.Derivative(2, i), 0, 1e-14);
  EXPECT_EQ(line.Check(), 1);
}

TEST(SplineTest, PeriodicSplineSolvedByHand) {
  // Four intervals of length 1 and y = (0, 1, 0, -1, 0): the rows
  // M_{i-1}/2 + 2 M_i + M_{i+1}/2 = 3 (y_{i+1} - 2 y_i + y_{i-1}), with
  // M_0 = M_4 and y_5 = y_1, have the right sides (-6, 0, 6, 0), solved by
  // (M_1 ... M_4) = (-3, 0, 3, 0).
  Spline s = Through({pwVec2(0, 0), pwVec2(1, 1), pwVec2(2, 0), pwVec2(3, -1), pwVec2(4, 0)});
  s.MkPeriodSpline3();
  // The solution starts at M_1, so its last value, M_4 = 0, also stands first here as M_0.
  double want[5] = {0, -3, 0, 3, 0};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(s.Derivative(2, i), want[i], 1e-14) << i;
  EXPECT_NEAR(s.Derivative(1, 0), s.Derivative(1, 4), 1e-14);
  EXPECT_NEAR(s.Derivative(0.0, 2), s.Derivative(4.0, 2), 1e-14);
  EXPECT_EQ(BadParametersText([] { Through({pwVec2(0, 0), pwVec2(1, 1), pwVec2(2, 0)}).MkPeriodSpline3(); }),
            Invalid("different size."));
}

TEST(SplineTest, Refusals) {
  Spline s = Through({pwVec2(0, 0), pwVec2(1, 1), pwVec2(2, 0)});
  // The texts are gathered while the table is initialised. The spline has nodes 0 to 2 and
  // segments 0 and 1, so segment 2 and node 3 are out of range. A curve whose first and last
  // points coincide is closed and needs four points instead of three.
  struct Case {
    std::string got;
    const char* text;
  } cases[] = {
      {BadParametersText([&] { s.MkSpline3(Codes({1, 3}), Values()); }), "Invalid number of bound condition."},
      {BadParametersText([&] { s.MkSpline3(Codes({1, 1}), Values()); }), "Invalid number of bound condition."},
      {BadParametersText([&] { Spline().MkSpline3(Codes({0, 3}), Values()); }), "pwNewWithRef : n <= 0 "},
      {BadParametersText([&] { s.GetSegmentNum(-0.1); }), "pwSpline: Out of range."},
      {BadParametersText([&] { s.GetSegmentNum(2.1); }), "pwSpline: Out of range."},
      {BadParametersText([&] { s(0.5, 2); }), "pwSpline: Out of range."},
      {BadParametersText([&] { s.Derivative(1, 3); }), "pwSpline: Out of range."},
      {BadParametersText([&] { s.Set(Curve({pwVec2(0, 0), pwVec2(1, 1)})); }), "Spline: number of point must be >= 3"},
      {BadParametersText([] { Spline t(pwSimpleArray<Col>(1)); }), "pwNewWithRef : n <= 0 "},
      {BadParametersText([] { Spline t(pwSimpleArray<Col>(2)); }), "Spline: number of point must be >= 3"},
      {BadParametersText([] { pwSplineCurve2D c(Curve({pwVec2(0, 0), pwVec2(1, 1), pwVec2(2, 2)}), 3); }),
       "pwSplineCurve2D: Wrong type"},
      {BadParametersText([] { pwSplineCurve2D c(Curve({pwVec2(0, 0), pwVec2(1, 1)}), 2); }),
       "Spline must have 3 points at least"},
      {BadParametersText([] { pwSplineCurve2D c(Curve({pwVec2(0, 0), pwVec2(1, 1), pwVec2(0, 0)})); }),
       "Spline must have 4 points at least"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, Invalid(c.text));
}

TEST(SplineTest, RefusedBuildsLeaveTheSplineAsItWas) {
  Spline s = Through({pwVec2(0, 0), pwVec2(1, 1), pwVec2(2, 0)});
  s.MkSpline3(Codes({0, 3}), Values());
  // Abscissae that do not increase.
  Spline back = Through({pwVec2(0, 0), pwVec2(1, 1), pwVec2(3, 0), pwVec2(2, 1), pwVec2(4, 0)});
  // The unary plus turns each lambda into a plain function pointer; without it the three would
  // have different types and could not share one braced list.
  for (auto build : {+[](Spline& t) { t.MkSpline3(Codes({0, 3}), Values()); },
                     +[](Spline& t) { t.MkPeriodSpline3(); },
                     +[](Spline& t) { t.Make(3, Codes({0, 3}), Values()); }})
    EXPECT_EQ(BadParametersText([&] { build(back); }), Invalid("pwSpline: abscissae must increase."));
  // Huge end slopes: the pieces miss the self-check, and the spline keeps
  // its natural pieces.
  Spline steep = s;
  EXPECT_EQ(BadParametersText([&] { steep.MkSpline3(Codes({3, 0}), Values(1e300, -1e300)); }),
            Invalid("error in spline"));
  // The leading coefficient is still that of the natural spline, so the failed build did not
  // replace the pieces.
  EXPECT_EQ(steep.GetPolynom(0)[0], -0.5);
  EXPECT_EQ(steep.Check(), 1);
}

TEST(SplineTest, SegmentsAndDeepCopies) {
  Spline s = Through({pwVec2(0, 0), pwVec2(1, 1), pwVec2(2, 0), pwVec2(3, 1)});
  s.MkSpline3(Codes({0, 3}), Values());
  // An inner node belongs to the segment that starts there; the last node starts none and falls to
  // the last segment.
  EXPECT_EQ(s.GetSegmentNum(0), 0);
  EXPECT_EQ(s.GetSegmentNum(1), 1);
  EXPECT_EQ(s.GetSegmentNum(1.5), 1);
  EXPECT_EQ(s.GetSegmentNum(3), 2);
  // The left side is the slope at node 3; the right side asks for the same slope by abscissa,
  // order and segment.
  EXPECT_EQ(s.Derivative(1, 3), s.Derivative(3.0, 1, 2));
  Spline copy(s), assigned;
  assigned = s;
  EXPECT_NE(copy.GetPolynom(0).GetPointer(), s.GetPolynom(0).GetPointer());
  EXPECT_NE(assigned.GetPolynom(1).GetPointer(), s.GetPolynom(1).GetPointer());
  EXPECT_EQ(copy(2.5), s(2.5));
  EXPECT_EQ(assigned(2.5), s(2.5));
}

TEST(SplineTest, GeneralDegreeAgreesWithTheCubicBuilders) {
  Spline natural = Through({pwVec2(0, 0), pwVec2(1, 1), pwVec2(2.5, 0), pwVec2(3, 2)});
  Spline general = natural, clamped = natural, mixed = natural;
  natural.MkSpline3(Codes({0, 3}), Values());
  general.Make(3, Codes({0, 3}), Values());
  for (double x : {0.0, 0.3, 1.0, 1.7, 2.5, 2.9, 3.0}) {
    EXPECT_NEAR(general(x), natural(x), 1e-13) << x;
    EXPECT_NEAR(general.Derivative(x, 2), natural.Derivative(x, 2), 1e-12) << x;
  }
  // The general builder stores derivatives where the cubic one stores powers, so the two splines
  // are compared by value and not by coefficient.
  EXPECT_EQ(general.GetPolynom(0).GetKoefType(), Poly::DERIV_KOEF);
  EXPECT_EQ(general.GetPolynom(0).Len(), 4);
  // Code 1 for the slope at x_0 and code 2 for the curvature at the right
  // end, which is x_N.
  Spline cubic = clamped;
  cubic.MkSpline3(Codes({1, 2}), Values(0.5, 0, 0, 1.5));
  mixed.Make(3, Codes({1, 2}), Values(0.5, 0, 0, 1.5));
  for (double x : {0.0, 0.7, 2.0, 3.0}) EXPECT_NEAR(mixed(x), cubic(x), 1e-12) << x;
  EXPECT_NEAR(mixed.Derivative(3.0, 2), 1.5, 1e-12);
  // Both derivatives given at the left end: an initial value problem.
  clamped.Make(3, Codes({1, 1}), Values(2, 0, -1, 0));
  EXPECT_NEAR(clamped.Derivative(0.0, 1), 2, 1e-13);
  EXPECT_NEAR(clamped.Derivative(0.0, 2), -1, 1e-13);
  EXPECT_EQ(clamped.Check(), 1);
  // Periodic data: the same spline as the periodic builder.
  Spline ring = Through({pwVec2(0, 0), pwVec2(1, 1), pwVec2(2, 0), pwVec2(3, -1), pwVec2(4, 0)});
  Spline ring2 = ring;
  ring.MkPeriodSpline3();
  ring2.Make(3, Codes({4, 4}), Values());
  for (double x : {0.0, 0.5, 1.5, 3.2, 4.0}) EXPECT_NEAR(ring2(x), ring(x), 1e-13) << x;
  // A cubic needs two end conditions in total: codes 3 and 3 give four, codes 0 and 1 give one.
  for (auto codes : {Codes({3, 3}), Codes({0, 1})})
    EXPECT_EQ(BadParametersText([&] { ring2.Make(3, codes, Values()); }),
              Invalid("Invalid number of bound condition."));
}

TEST(SplineTest, SplineCurves) {
  pwSplineCurve2D line(Curve({pwVec2(0, 0), pwVec2(1, 1), pwVec2(2, 2)}), 2);
  EXPECT_NEAR(line.GetLengthOfCurve(), sqrt(8.0), 0.001);
  pwSplineCurve2D tangents(Curve({pwVec2(0, 0), pwVec2(1, 1), pwVec2(2, 2)}), 1);
  EXPECT_NEAR(tangents.GetLengthOfCurve(), sqrt(8.0), 1e-9);
  // A closed square: periodic in both coordinates.
  pwSplineCurve2D ring(Curve({pwVec2(0, 0), pwVec2(1, 0), pwVec2(1, 1), pwVec2(0, 1), pwVec2(0, 0)}));
  // The curve's parameter runs from 0 to 1, and both ends are the same corner, so the derivatives
  // must agree there.
  EXPECT_NEAR(ring.X().Derivative(0.0, 1), ring.X().Derivative(1.0, 1), 1e-13);
  EXPECT_NEAR(ring.Y().Derivative(0.0, 2), ring.Y().Derivative(1.0, 2), 1e-13);
  double length = ring.GetLengthOfCurve();
  // Rounder than the square, flatter than the circle through its corners.
  EXPECT_GT(length, 4.0);
  // That circle has the radius sqrt(2) / 2, hence the circumference pi * sqrt(2), about 4.44.
  EXPECT_LT(length, M_PI * sqrt(2.0));
  pwSplineCurve2D copy = ring;
  EXPECT_EQ(copy.GetLengthOfCurve(), length);
}

TEST(SplineTest, ArraysOfPolynomialsShareEachBlock) {
  Col k1 = Coefficients({1, 2, 3}), k2 = Coefficients({4, 5});
  pwSimpleArray<Poly> a(2);
  a[0] = Poly(k1, 0, Poly::POWER_KOEF);
  a[1] = Poly(k2, 1, Poly::DERIV_KOEF);
  {
    // Copy construction shares the block, so these two act as probes: GetNumOfRef counts the
    // holders besides the probe itself, here the array element.
    Poly keep0(a[0]), keep1(a[1]);
    EXPECT_EQ(keep0.GetNumOfRef(), 1);
    a.ReSet(3);
    // The kept elements are copies made in the new block, which share the
    // coefficients; the old elements have let go of theirs.
    EXPECT_EQ(a[0].GetPointer(), keep0.GetPointer());
    EXPECT_EQ(a[1].GetPointer(), keep1.GetPointer());
    EXPECT_EQ(keep0.GetNumOfRef(), 1);
    EXPECT_EQ(keep1.GetNumOfRef(), 1);
    EXPECT_EQ(a[1].GetX0(), 1.0);
    // The derivative form with x0 = 1 gives 5 + 4 * (3 - 1) = 13, so the kind and origin moved
    // along with the coefficients.
    EXPECT_EQ(a[1](3), 4 * 2 + 5.0);
    EXPECT_EQ(a[2].Len(), 0);
    // A copied array copies the values into polynomials of its own.
    pwSimpleArray<Poly> b(a);
    EXPECT_NE(b[0].GetPointer(), a[0].GetPointer());
    EXPECT_EQ(b[0](1), 6.0);
    EXPECT_EQ(keep0.GetNumOfRef(), 1);
    a.Clear();
    EXPECT_EQ(keep0.GetNumOfRef(), 0) << "destroying the elements releases their shares";
    EXPECT_EQ(keep1.GetNumOfRef(), 0);
  }
}

}  // namespace
