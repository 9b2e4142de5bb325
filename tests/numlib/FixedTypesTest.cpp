// The small fixed value types: complex numbers, plane and space vectors, the
// 2x2 and 3x3 matrices with their turns, and their byte images.
#include <gtest/gtest.h>
#include <string.h>

#include "NumTestSupport.h"
#include "pwComplex.h"
#include "pwFixed2.h"
#include "pwFixed3.h"

namespace {

// Checks the small value types: complex numbers, vectors of two and three components, the 2x2 and
// 3x3 matrices, and the byte images of some of them. Most operands are small whole numbers, so
// results are exact and compared with EXPECT_EQ; turns go through sines and cosines and get a
// tolerance of 1e-15. Further tests fix the conventions a caller depends on, namely the direction
// of turns, the meaning of the relations and the order of elements in an image. Invalid arguments
// either throw BadParameters or yield values that are not finite, depending on the operation.
typedef pwTVec3<double> Vec3;
typedef pwTMatrix3x3<double> Mat3;

const double kPi = 3.14159265358979323846;

void ExpectComplex(const pwComplex& c, double re, double im) {
  EXPECT_EQ(c.re, re);
  EXPECT_EQ(c.im, im);
}

// The tolerance is needed because kPi is rounded: the cosine of kPi / 2 comes out near 6e-17 and
// not 0.
void ExpectNear(const Vec3& v, double x, double y, double z) {
  EXPECT_NEAR(v.x, x, 1e-15);
  EXPECT_NEAR(v.y, y, 1e-15);
  EXPECT_NEAR(v.z, z, 1e-15);
}

Mat3 Rows(double a, double b, double c, double d, double e, double f, double g, double h, double i) {
  Mat3 m;
  double v[9] = {a, b, c, d, e, f, g, h, i};
  for (int k = 0; k < 9; ++k) m(k / 3, k % 3) = v[k];
  return m;
}

void ExpectMat3Near(const Mat3& m, const Mat3& want) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(m(i, j), want(i, j), 1e-15) << "(" << i << ", " << j << ")";
}

TEST(ComplexTest, ProductAndQuotientAreExact) {
  // (1 + 2i)(3 + 4i) = (3 - 8) + (4 + 6)i = -5 + 10i. Dividing that by b multiplies by 3 - 4i to
  // get 25 + 50i and divides by 25, which leads back to 1 + 2i without rounding.
  pwComplex a(1, 2), b(3, 4);
  ExpectComplex(a * b, -5, 10);
  ExpectComplex(pwComplex(-5, 10) / b, 1, 2);
  ExpectComplex(a + b, 4, 6);
  ExpectComplex(a - b, -2, -2);
  ExpectComplex(-a, -1, -2);
  pwComplex c = a;
  c *= b;
  EXPECT_EQ(c, a * b);
  c /= b;
  EXPECT_EQ(c, pwComplex(-5, 10) / b);
  ExpectComplex(pwComplex(7), 7, 0);
}

TEST(ComplexTest, CompoundOperatorsWithThemselves) {
  pwComplex a(1, 2);
  // The operand is also the target. If re were stored before im is computed, im would come out as
  // -3 * 2 + 2 * -3 = -12 instead of 4.
  a *= a;  // (1 + 2i)^2
  ExpectComplex(a, -3, 4);
  a /= a;
  ExpectComplex(a, 1, 0);
}

TEST(ComplexTest, DivisionByZeroIsIeeeArithmetic) {
  // Dividing by zero does not throw. The test leaves open whether the real part is infinite or
  // NaN, but the imaginary part must be NaN.
  pwComplex q = pwComplex(1, 0) / pwComplex(0, 0);
  EXPECT_TRUE(isinf(q.re) || isnan(q.re));
  EXPECT_TRUE(isnan(q.im));
}

TEST(ComplexTest, OrderIsByModulusEqualityByParts) {
  // Both moduli are 5, so neither number is less and both <= and >= hold, yet the numbers differ.
  // Two values that are not ordered against one another are therefore not necessarily equal.
  pwComplex a(3, 4), b(5, 0);
  EXPECT_EQ(pwAbs(a), 5.0);
  EXPECT_FALSE(a < b);
  EXPECT_FALSE(a > b);
  EXPECT_TRUE(a <= b);
  EXPECT_TRUE(a >= b);
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(pwComplex(0, 1) < pwComplex(-2, 0));
  EXPECT_TRUE(pwComplex(-2, 0) > pwComplex(0, 1));
}

TEST(ComplexTest, ImageIsTwoLittleEndianDoubles) {
  unsigned char image[16], want[16];
  double re = 1.0, im = 2.0;
  memcpy(want, &re, 8);
  memcpy(want + 8, &im, 8);
  // The return value is the number of bytes written, here and in the images further down; reading
  // reports the same number.
  EXPECT_EQ(pwToMem(image, pwComplex(1, 2)), 16);
  EXPECT_EQ(memcmp(image, want, 16), 0);
  EXPECT_EQ(image[7], 0x3f);  // the high byte of 1.0 comes last
  pwComplex back(0, 0);
  EXPECT_EQ(pwFromMem(image, back), 16);
  ExpectComplex(back, 1, 2);
}

TEST(Vec2Test, RelationsHoldOnlyForBothComponents) {
  struct Case {
    pwVec2 a, b;
    // The relations form only a partial order: (1, 3) and (2, 2) satisfy none of them, so the
    // negation of < does not mean >=. And (1, 2) <= (1, 3) holds although the two are neither less
    // nor equal, because the x parts are the same.
    bool lt, gt, le, ge, eq;
  } cases[] = {
      {{1, 3}, {2, 2}, false, false, false, false, false},
      {{1, 1}, {2, 2}, true, false, true, false, false},
      {{2, 2}, {1, 1}, false, true, false, true, false},
      {{1, 2}, {1, 3}, false, false, true, false, false},
      {{1, 2}, {1, 2}, false, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.a.x << ", " << c.a.y << ") vs (" << c.b.x << ", " << c.b.y << ")");
    EXPECT_EQ(c.a < c.b, c.lt);
    EXPECT_EQ(c.a > c.b, c.gt);
    EXPECT_EQ(c.a <= c.b, c.le);
    EXPECT_EQ(c.a >= c.b, c.ge);
    EXPECT_EQ(c.a == c.b, c.eq);
    EXPECT_EQ(c.a != c.b, !c.eq);
  }
}

TEST(Vec2Test, ArithmeticIsComponentByComponent) {
  pwVec2 a(6, 8), b(2, 4);
  EXPECT_EQ(a + b, pwVec2(8, 12));
  EXPECT_EQ(a - b, pwVec2(4, 4));
  // The star multiplies component by component; the scalar product is ScalarMul, 6 * 2 + 8 * 4 =
  // 44. Without an argument ScalarMul takes the vector with itself: 36 + 64 = 100, the square of
  // the norm.
  EXPECT_EQ(a * b, pwVec2(12, 32));
  EXPECT_EQ(a / b, pwVec2(3, 2));
  EXPECT_EQ(a + 1.0, pwVec2(7, 9));
  EXPECT_EQ(a - 1.0, pwVec2(5, 7));
  EXPECT_EQ(a * 0.5, pwVec2(3, 4));
  EXPECT_EQ(a / 2.0, pwVec2(3, 4));
  EXPECT_EQ(-a, pwVec2(-6, -8));
  pwVec2 c = a;
  // (6, 8) times (2, 4) is (12, 32), and a quarter of that is (3, 8).
  c *= b;
  c /= 4.0;
  EXPECT_EQ(c, pwVec2(3, 8));
  c.Fill(1.5);
  EXPECT_EQ(c, pwVec2(1.5, 1.5));
  EXPECT_EQ(a.Norm(), 10.0);
  EXPECT_EQ(a.ScalarMul(b), 44.0);
  EXPECT_EQ(a.ScalarMul(), 100.0);
  EXPECT_EQ(pwVec2(1, 5).Max(pwVec2(3, 2)), pwVec2(3, 5));
  EXPECT_EQ(pwVec2(1, 5).Min(pwVec2(3, 2)), pwVec2(1, 2));
  // Indexing, the named accessor and the pointer all lead to the vector's own storage, not to
  // copies.
  EXPECT_EQ(&a[1], &a.Y());
  EXPECT_EQ(a.GetVec(), &a.x);
}

TEST(Vec2Test, SignOfEachComponent) {
  struct Case {
    // There is no threshold: -1e-300 still counts as negative. Negative zero counts as zero.
    pwVec2 v, sign;
  } cases[] = {{{-0.5, 0}, {-1, 0}}, {{3, -1e-300}, {1, -1}}, {{-0.0, 0.25}, {0, 1}}};
  for (const Case& c : cases) EXPECT_EQ(pwSgn(c.v), c.sign) << c.v.x << ", " << c.v.y;
}

TEST(Vec2Test, ProductsWithMatrices) {
  pwMatrix2x2 m;
  m(0, 0) = 1;
  m(0, 1) = 2;
  m(1, 0) = 3;
  m(1, 1) = 4;
  pwVec2 v(5, 6);
  // As a column: (1 * 5 + 2 * 6, 3 * 5 + 4 * 6) = (17, 39). As a line: (5 * 1 + 6 * 3, 5 * 2 + 6 *
  // 4) = (23, 34). The side on which the vector stands decides, so the two must not be exchanged.
  EXPECT_EQ(m * v, pwVec2(17, 39));  // column vector
  EXPECT_EQ(v * m, pwVec2(23, 34));  // line vector
  // Column times line: element (i, j) is the i-th component of the first vector times the j-th of
  // the second, so (1, 0) is 2 * 3 = 6.
  pwMatrix2x2 outer = pwVec2(1, 2).MulCL(pwVec2(3, 4));
  EXPECT_EQ(outer(0, 0), 3);
  EXPECT_EQ(outer(0, 1), 4);
  EXPECT_EQ(outer(1, 0), 6);
  EXPECT_EQ(outer(1, 1), 8);
}

TEST(Vec2Test, ImageIsXThenY) {
  unsigned char image[16];
  double x = -1.25, y = 3.5;
  EXPECT_EQ(pwMemSize(pwVec2(0, 0)), 16);
  EXPECT_EQ(pwToMem(image, pwVec2(x, y)), 16);
  EXPECT_EQ(memcmp(image, &x, 8), 0);
  EXPECT_EQ(memcmp(image + 8, &y, 8), 0);
  pwVec2 back(0, 0);
  EXPECT_EQ(pwFromMem(image, back), 16);
  EXPECT_EQ(back, pwVec2(x, y));
}

TEST(Matrix2x2Test, TurnsColumnVectorsCounterClockwise) {
  pwMatrix2x2 byAngle, byVectors, byAxis;
  byAngle.SetTurn(kPi / 2);
  // The turn carries the direction of the first vector onto that of the second; the length 2 has
  // no influence. The next form takes the number of an axis, 0 for x, in place of the first
  // vector.
  byVectors.SetTurn(pwVec2(1, 0), pwVec2(0, 2));
  byAxis.SetTurn(pwVec2(0, 2), 0);
  pwVec2 turned = byAngle * pwVec2(1, 0);
  EXPECT_NEAR(turned.x, 0, 1e-15);
  EXPECT_NEAR(turned.y, 1, 1e-15);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      // The form with an angle is only close to the others because of the rounded kPi, while the
      // two forms with vectors must agree exactly.
      EXPECT_NEAR(byVectors(i, j), byAngle(i, j), 1e-15);
      EXPECT_EQ(byAxis(i, j), byVectors(i, j));
    }
  // From the y axis onto (-1, 0) is a quarter turn too; a line vector times
  // the matrix turns the other way.
  pwMatrix2x2 fromY;
  fromY.SetTurn(pwVec2(-1, 0), 1);
  EXPECT_EQ(fromY(1, 0), 1.0);
  EXPECT_EQ(pwVec2(1, 0) * fromY, pwVec2(0, -1));
}

TEST(Matrix2x2Test, TurnFromAZeroVectorIsNotFinite) {
  pwMatrix2x2 m;
  // A zero vector has no direction, and scaling it to length 1 divides 0 by 0. The result is NaN
  // and no exception, unlike Inverse below.
  m.SetTurn(pwVec2(0, 0), pwVec2(1, 0));
  EXPECT_TRUE(isnan(m(0, 0)));
}

TEST(Matrix2x2Test, InverseRefusesDeterminantsBelowTheThreshold) {
  struct Case {
    double det;
    // The limit applies to the magnitude and lies between 1e-61 and 1e-59. NaN must be refused
    // too, although it compares false with any limit, so a bare test for "smaller than the limit"
    // would let it pass.
    bool refused;
  } cases[] = {{1e-61, true}, {-1e-61, true}, {0.0, true}, {NAN, true}, {1e-59, false}, {-1e-59, false}};
  for (const Case& c : cases) {
    pwMatrix2x2 m;
    m.MakeE();
    // In an identity matrix with this one element replaced, the determinant is det * 1 - 0 * 0,
    // the element itself.
    m(0, 0) = c.det;  // the determinant
    std::string text = BadParametersText([&] { m.Inverse(); });
    if (c.refused)
      EXPECT_EQ(text, Invalid("pwMatrix2x2::Inverse : det = 0 ")) << c.det;
    else
      EXPECT_EQ(text, "<nothing thrown>") << c.det;
    EXPECT_EQ(m(1, 1), 1.0);  // unchanged
  }
}

TEST(Matrix2x2Test, InverseProductAndSums) {
  pwMatrix2x2 m;
  m(0, 0) = 2;
  m(0, 1) = 1;
  m(1, 0) = 4;
  m(1, 1) = 3;
  EXPECT_EQ(m.Det(), 2.0);
  // The determinant is 2 * 3 - 1 * 4 = 2, so the inverse is 3 -1 / -4 2 divided by 2. Halves are
  // exact, and the product with m is exactly the identity.
  pwMatrix2x2 inv = m.Inverse();
  EXPECT_EQ(inv(0, 0), 1.5);
  EXPECT_EQ(inv(0, 1), -0.5);
  EXPECT_EQ(inv(1, 0), -2.0);
  EXPECT_EQ(inv(1, 1), 1.0);
  pwMatrix2x2 one = m * inv;
  EXPECT_EQ(one(0, 0), 1.0);
  EXPECT_EQ(one(0, 1), 0.0);
  EXPECT_EQ(one(1, 0), 0.0);
  EXPECT_EQ(one(1, 1), 1.0);
  // Starting from 2m and from the null matrix, one subtraction and one addition must both arrive
  // at m again.
  pwMatrix2x2 twice = m + m, none = m - m;
  twice -= m;
  none += m;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      EXPECT_EQ(twice(i, j), m(i, j));
      EXPECT_EQ(none(i, j), m(i, j));
    }
  pwMatrix2x2 zero;
  zero.MakeNull();
  EXPECT_EQ(zero(1, 0), 0.0);
}

TEST(Matrix2x2Test, ImageIsRowByRow) {
  pwMatrix2x2 m;
  m(0, 0) = 1;
  m(0, 1) = 2;
  m(1, 0) = 3;
  m(1, 1) = 4;
  unsigned char image[32];
  EXPECT_EQ(pwMemSize(m), 32);
  EXPECT_EQ(pwToMem(image, m), 32);
  double third;
  // Byte 16 is where the third double starts. It holds element (1, 0), which shows that lines and
  // not columns follow one another.
  memcpy(&third, image + 16, 8);
  EXPECT_EQ(third, 3.0);
  pwMatrix2x2 back;
  back.MakeNull();
  EXPECT_EQ(pwFromMem(image, back), 32);
  EXPECT_EQ(back(1, 1), 4.0);
  EXPECT_EQ(back(0, 1), 2.0);
}

TEST(Vec3Test, ComponentOperations) {
  Vec3 a(1, 2, 3), b(4, 5, 6);
  EXPECT_NEAR(a.E(), 2.0, 1e-15);
  EXPECT_EQ(a.Sum(), 6.0);
  EXPECT_EQ(Vec3(3, -1, 2).Min(), -1.0);
  EXPECT_EQ(Vec3(3, -1, 2).Max(), 3.0);
  // (2 * 6 - 3 * 5, 3 * 4 - 1 * 6, 1 * 5 - 2 * 4) = (-3, 6, -3). The next line fixes the
  // handedness: x times y gives z.
  EXPECT_EQ(a.VectorMul(b), Vec3(-3, 6, -3));
  EXPECT_EQ(Vec3(1, 0, 0).VectorMul(Vec3(0, 1, 0)), Vec3(0, 0, 1));
  EXPECT_EQ(a.ScalarMul(b), 32.0);
  EXPECT_EQ(a.ScalarMul(), 14.0);
  EXPECT_EQ(Vec3(2, 3, 6).Norm(), 7.0);
  EXPECT_EQ(a * b, Vec3(4, 10, 18));
  EXPECT_EQ(b / a, Vec3(4, 2.5, 2));
  EXPECT_EQ(a + 1.0, Vec3(2, 3, 4));
  EXPECT_EQ(a * 2.0, Vec3(2, 4, 6));
  // The steps in turn: (2, 3, 4), then (-2, -2, -2), then (-4, -4, -4), and after the division by
  // components (-4, -2, -1).
  Vec3 c(a);
  c += 1.0;
  c -= b;
  c *= 2.0;
  c /= Vec3(1, 2, 4);
  EXPECT_EQ(c, Vec3(-4, -2, -1));
  EXPECT_EQ(&a[2], &a.Z());
  EXPECT_EQ(a.GetVec()[1], 2.0);
}

TEST(Vec3Test, RelationsHoldOnlyForAllComponents) {
  EXPECT_TRUE(Vec3(1, 1, 1) < Vec3(2, 2, 2));
  // One component larger and two smaller: neither < nor > holds, as with the plane vectors.
  EXPECT_FALSE(Vec3(1, 1, 3) < Vec3(2, 2, 2));
  EXPECT_FALSE(Vec3(1, 1, 3) > Vec3(2, 2, 2));
  EXPECT_TRUE(Vec3(2, 2, 2) >= Vec3(2, 1, 0));
  EXPECT_FALSE(Vec3(2, 2, 2) <= Vec3(2, 1, 3));
}

TEST(Vec3Test, ProductsWithMatrices) {
  Mat3 m = Rows(1, 2, 3, 4, 5, 6, 7, 8, 9);
  Vec3 v(1, 0, -1);
  // From the left every line gives its first minus its last element, 1 - 3 = -2. From the right
  // every column does the same, 1 - 7 = -6.
  EXPECT_EQ(m * v, Vec3(-2, -2, -2));
  EXPECT_EQ(v * m, Vec3(-6, -6, -6));
  Mat3 outer = Vec3(1, 2, 3).MulCL(Vec3(4, 5, 6));
  EXPECT_EQ(outer(2, 0), 12.0);
  EXPECT_EQ(outer(0, 2), 6.0);
  Mat3 p = m * Rows(1, 0, 0, 0, 0, 1, 0, 1, 0);  // exchanges the last two columns
  EXPECT_EQ(p(1, 1), 6.0);
  EXPECT_EQ(p(1, 2), 5.0);
  // A number given to the constructor fills all nine elements and does not make a multiple of the
  // identity. Element (2, 2) is 1 + 9 - (-9) = 19.
  Mat3 s = Mat3(1.0) + m - (-m);
  EXPECT_EQ(s(2, 2), 19.0);
}

TEST(Matrix3x3Test, TurnsAgreeOnTheQuarterTurnAboutZ) {
  // Three ways to the same turn: angles about the three axes, an angle with an axis, and a pair of
  // directions. The length 3 of the target vector must not matter.
  Mat3 byAngles, byAxis, byVectors;
  byAngles.SetTurn(0.0, 0.0, kPi / 2);
  byAxis.SetTurn(kPi / 2, Vec3(0, 0, 1));
  byVectors.SetTurn(Vec3(1, 0, 0), Vec3(0, 3, 0));
  ExpectNear(byAngles * Vec3(1, 0, 0), 0, 1, 0);
  ExpectMat3Near(byAxis, byAngles);
  ExpectMat3Near(byVectors, byAngles);
}

TEST(Matrix3x3Test, AnglesTurnAboutXThenYThenZ) {
  Mat3 m;
  // The order shows in the result: turning about y first would leave the y axis in place, and the
  // turn about x would then take it to z instead of x.
  m.SetTurn(kPi / 2, kPi / 2, 0.0);
  // y goes to z about x, then z to x about y.
  ExpectNear(m * Vec3(0, 1, 0), 1, 0, 0);
  Mat3 aboutX;
  // This form takes the cosine and the sine in place of the angle, so 0 and 1 mean a quarter turn.
  // The axis has length 5 and must not scale the result.
  aboutX.SetTurn(0.0, 1.0, Vec3(5, 0, 0));  // the axis is normalised
  ExpectMat3Near(aboutX, Rows(1, 0, 0, 0, 0, -1, 0, 1, 0));
}

TEST(Matrix3x3Test, ParallelDirectionsGiveTheIdentityOrItsNegation) {
  struct Case {
    // Parallel directions have a zero vector product, so no axis can be derived from them. Equal
    // directions give exactly the identity whatever the lengths; opposite ones give its negation,
    // which reverses every vector.
    Vec3 u, v;
    double diagonal;
  } cases[] = {{{1, 0, 0}, {-2, 0, 0}, -1.0}, {{1, 2, 3}, {1, 2, 3}, 1.0}, {{0, 0, 2}, {0, 0, 7}, 1.0}};
  for (const Case& c : cases) {
    Mat3 m;
    m.SetTurn(c.u, c.v);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(m(i, j), i == j ? c.diagonal : 0.0) << "(" << i << ", " << j << ")";
  }
}

TEST(Matrix3x3Test, CopyEmbedsTheBlockLeavingOutOneAxis) {
  pwMatrix2x2 b;
  b(0, 0) = 1;
  b(0, 1) = 2;
  b(1, 0) = 3;
  b(1, 1) = 4;
  struct Case {
    // The number names the line and column that are left alone. For 1 the block goes to lines and
    // columns 0 and 2, so b(0, 1) = 2 lands at (0, 2) and the 9s stay in the middle cross.
    int axis;
    Mat3 want;
  } cases[] = {{0, Rows(9, 9, 9, 9, 1, 2, 9, 3, 4)}, {1, Rows(1, 9, 2, 9, 9, 9, 3, 9, 4)},
               {2, Rows(1, 2, 9, 3, 4, 9, 9, 9, 9)}};
  for (const Case& c : cases) {
    Mat3 m(9.0);
    m.Copy(b, c.axis);
    ExpectMat3Near(m, c.want);
  }
  // Numbers on both sides of the range are refused before any element is written, so the matrix
  // still holds only 9s.
  for (int axis : {3, -1}) {
    Mat3 m(9.0);
    EXPECT_EQ(BadParametersText([&] { m.Copy(b, axis); }), Invalid("pwTMatrix3x3<TT>::Copy: n != {0,1,2}.")) << axis;
    ExpectMat3Near(m, Mat3(9.0));
  }
}

TEST(Matrix3x3Test, IdentityAndNull) {
  // Starts from 5 everywhere, so an element that MakeE failed to write would stand out.
  Mat3 m(5.0);
  m.MakeE();
  ExpectMat3Near(m, Rows(1, 0, 0, 0, 1, 0, 0, 0, 1));
  m.MakeNull();
  ExpectMat3Near(m, Mat3(0.0));
}

}  // namespace
