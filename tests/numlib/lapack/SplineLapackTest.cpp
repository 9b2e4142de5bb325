// The cubic spline's second derivatives at random knots against the dense
// system of the same equations solved by LAPACK's dgesv: natural ends and
// clamped ends, max |M - M_ref| / max |M_ref| <= 1e-11.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "LapackReference.h"
#include "pwSpline.h"

namespace {

using namespace lapackref;

// Fits splines through 3 to 300 random knots, once with natural and once with clamped ends, and
// checks them against an independent solution. The same knots feed both sides: pwSpline computes
// its own moments, while the test writes the equations out as a dense matrix for LAPACK. Row i of
// that system belongs to knot i, so the two results compare entry by entry.
TEST(SplineLapackTest, MomentsAgreeWithTheDenseSystem) {
  for (int n : {3, 4, 10, 50, 300}) {
    for (int clamped = 0; clamped < 2; ++clamped) {
      std::mt19937 g(n * 7 + clamped);
      // Steps of at least 0.1 keep the knots strictly increasing, so no h(i) used as a divisor
      // below is zero.
      std::uniform_real_distribution<double> step(0.1, 2.0), value(-5, 5);
      pwCurve2D c;
      c.Set(n);
      double x = value(g);
      for (int i = 0; i < n; ++i) {
        c[i] = pwVec2(x, value(g));
        x += step(g);
      }
      pwSpline<double> s;
      s.Set(c);
      pwSimpleArray<int> cond(2);
      cond[0] = clamped ? 3 : 0;
      cond[1] = clamped ? 0 : 3;
      pwMatrix<double> values(2, 2);
      values.Fill(0.0);
      values(0, 0) = 0.75;
      values(0, 1) = -1.25;
      s.MkSpline3(cond, values);

      int N = n - 1;
      Mat a(n, n);
      a.Fill(0.0);
      Col f(n);
      auto h = [&](int i) { return c[i + 1].x - c[i].x; };
      auto slope = [&](int i) { return (c[i + 1].y - c[i].y) / h(i); };
      // The first derivative must be continuous at each inner knot. The two off-diagonal weights
      // sum to 1 against a diagonal of 2; equal steps h give 0.5, 2, 0.5 and the right side 3 / h
      // times the change of slope.
      for (int i = 1; i < N; ++i) {
        a(i, i - 1) = h(i - 1) / (h(i - 1) + h(i));
        a(i, i) = 2;
        a(i, i + 1) = h(i) / (h(i - 1) + h(i));
        f[i] = 6 / (h(i - 1) + h(i)) * (slope(i) - slope(i - 1));
      }
      if (clamped) {
        a(0, 0) = 2;
        a(0, 1) = 1;
        f[0] = 6 / h(0) * (slope(0) - values(0, 0));
        a(N, N - 1) = 1;
        a(N, N) = 2;
        f[N] = 6 / h(N - 1) * (values(0, 1) - slope(N - 1));
      } else {
        a(0, 0) = 1;
        f[0] = 0;
        a(N, N) = 1;
        f[N] = 0;
      }
      std::vector<double> reference;
      ASSERT_EQ(Solve(a, f, reference), 0);
      std::vector<double> moments(n);
      for (int i = 0; i < n; ++i) moments[i] = s.Derivative(2, i);
      EXPECT_LE(RelativeDifference(moments, reference, n), 1e-11) << n << " " << clamped;
    }
  }
}

}  // namespace
