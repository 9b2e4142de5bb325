// Coordinate transforms: composition order, inverses, scales, the rigid fit
// on exact pairs, rectangles, the N-dimensional form and the byte images.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <vector>

#include "NumTestSupport.h"
#include "pwTransform.h"

namespace {

// Builds small plane and space transforms step by step and compares what they do to points,
// scales, boxes and byte buffers with hand-worked or separately computed results. Each test makes
// its own transforms, so no order between tests is needed. A new transform changes nothing until a
// step is added. Comparison is exact where doubles hold the results exactly, and ExpectVec takes a
// tolerance where sines, roots or inverses round. Refused input goes through BadParametersText,
// and its text is compared with the one Invalid builds.
typedef pwTransformCoord2D T2;
typedef pwTransformCoord3D T3;
typedef pwTVec3<double> V3;

// With the default tolerance of 0 the check passes only on equal values.
void ExpectVec(const pwVec2& got, double x, double y, double tolerance = 0) {
  EXPECT_NEAR(got.x, x, tolerance);
  EXPECT_NEAR(got.y, y, tolerance);
}

void ExpectVec(const V3& got, double x, double y, double z, double tolerance) {
  EXPECT_NEAR(got.x, x, tolerance);
  EXPECT_NEAR(got.y, y, tolerance);
  EXPECT_NEAR(got.z, z, tolerance);
}

TEST(TransformTest, StepsApplyAfterWhatIsThere) {
  T2 a;
  a.AddShift(pwVec2(1, 2));
  a.AddScale(pwVec2(2, 3));
  // Shift first: (1, 1) becomes (2, 3), then the scale gives (4, 9). Below, the scale comes first
  // and gives (2, 3), then the shift (3, 5).
  EXPECT_EQ(a.Transform(pwVec2(1, 1)), pwVec2(4, 9));
  T2 b;
  b.AddScale(pwVec2(2, 3));
  b.AddShift(pwVec2(1, 2));
  EXPECT_EQ(b.Transform(pwVec2(1, 1)), pwVec2(3, 5));
  // TransformVec leaves the shift out: it returns (2, 3), not (3, 5).
  EXPECT_EQ(b.TransformVec(pwVec2(1, 1)), pwVec2(2, 3));
  T2 turn;
  turn.AddTurn(M_PI / 2);
  // M_PI / 2 is a rounded value whose cosine is about 6e-17, so x does not come out as an exact 0.
  ExpectVec(turn.Transform(pwVec2(1, 0)), 0, 1, 1e-16);
  T2 about;
  about.AddTurn(0.7, pwVec2(3, -2));
  ExpectVec(about.Transform(pwVec2(3, -2)), 3, -2, 1e-15);
  T2 scaled;
  scaled.AddScale(pwVec2(2, 3), pwVec2(1, 1));
  EXPECT_EQ(scaled.Transform(pwVec2(1, 1)), pwVec2(1, 1));
  // The scale acts on the offset from the centre: (2, 2) lies (1, 1) away from (1, 1), the offset
  // grows to (2, 3), and the image is (3, 4).
  EXPECT_EQ(scaled.Transform(pwVec2(2, 2)), pwVec2(3, 4));
}

TEST(TransformTest, CompositionAndInverse) {
  T2 a, b;
  a.AddTurn(0.3);
  a.AddShift(pwVec2(1, -2));
  // Unequal scales after a turn make the matrix no pure rotation, so a transpose would not pass
  // for its inverse.
  a.AddScale(pwVec2(2, 0.5));
  b.AddShift(pwVec2(-4, 1));
  b.AddTurn(-1.1, pwVec2(0.5, 0.5));
  pwVec2 points[] = {pwVec2(0, 0), pwVec2(1, 2), pwVec2(-3, 7.5)};
  for (const pwVec2& p : points) {
    // In a * b the right factor acts first.
    pwVec2 ab = (a * b).Transform(p), twice = a.Transform(b.Transform(p));
    ExpectVec(ab, twice.x, twice.y, 1e-12);
    pwVec2 back = (a * a.Inverse()).Transform(p);
    ExpectVec(back, p.x, p.y, 1e-12);
    back = a.Inverse().Transform(a.Transform(p));
    ExpectVec(back, p.x, p.y, 1e-12);
  }
  T2 flat;
  // The zero scale flattens y, so the determinant is 0. GetNewScale is refused with the same text
  // as Inverse, because it needs an invertible matrix too.
  flat.AddScale(pwVec2(1, 0));
  EXPECT_EQ(BadParametersText([&] { flat.Inverse(); }), Invalid("pwMatrix2x2::Inverse : det = 0 "));
  EXPECT_EQ(BadParametersText([&] { flat.GetNewScale(pwVec2(1, 1)); }),
            Invalid("pwMatrix2x2::Inverse : det = 0 "));
}

TEST(TransformTest, Scales) {
  T2 t;
  EXPECT_EQ(t.GetOldScale(pwVec2(2, 3)), pwVec2(2, 3));
  t.AddScale(pwVec2(2, 1));
  // The old scale is the new one multiplied by the stretch, (2 * 2, 3 * 1). GetNewScale goes the
  // other way and divides, (2 / 2, 3 / 1).
  EXPECT_EQ(t.GetOldScale(pwVec2(2, 3)), pwVec2(4, 3));
  EXPECT_EQ(t.GetNewScale(pwVec2(2, 3)), pwVec2(1, 3));
  T3 s;
  s.AddScale(V3(2, 1, 4));
  EXPECT_EQ(s.GetOldScale(V3(1, 2, 3)), V3(2, 2, 12));
  EXPECT_EQ(s.GetNewScale(V3(1, 2, 3)), V3(0.5, 2, 0.75));
}

TEST(TransformTest, RigidFitOnExactPairs) {
  struct Case {
    double angle, sx, sy;
  } cases[] = {{0.4, 1, -2}, {-2.5, 0, 0}, {M_PI, 3, 4}, {3.0, -1, 0.25}};
  for (const Case& c : cases) {
    T2 truth;
    truth.AddTurn(c.angle);
    truth.AddShift(pwVec2(c.sx, c.sy));
    pwSimpleArray<pwVec2> from(4), to(4);
    pwVec2 p[4] = {pwVec2(0, 0), pwVec2(2, 1), pwVec2(-1, 3), pwVec2(4, -2)};
    for (int i = 0; i < 4; ++i) {
      from[i] = p[i];
      to[i] = truth.Transform(p[i]);
    }
    T2 fit;
    // The fit must replace what the transform held; a factor of 5 left behind would show in the
    // matrix entries.
    fit.AddScale(pwVec2(5, 5));
    fit.MakeRotateShiftFromEquations(from, to);
    EXPECT_NEAR(fit.GetMatrix()(0, 0), cos(c.angle), 1e-12) << c.angle;
    EXPECT_NEAR(fit.GetMatrix()(1, 0), sin(c.angle), 1e-12) << c.angle;
    EXPECT_NEAR(fit.GetMatrix()(0, 1), -sin(c.angle), 1e-12) << c.angle;
    ExpectVec(fit.GetShift(), c.sx, c.sy, 1e-12);
  }
  T2 keep;
  keep.AddShift(pwVec2(1, 1));
  pwSimpleArray<pwVec2> three(3), two(2);
  EXPECT_EQ(BadParametersText([&] { keep.MakeRotateShiftFromEquations(three, two); }),
            Invalid("pwTransformCoord2D::MakeFromEquations: different number"));
  // The refused call came before any change, so the earlier shift is still there.
  EXPECT_EQ(keep.GetShift(), pwVec2(1, 1));
}

TEST(TransformTest, Rectangles) {
  T2 t;
  t.AddTurn(M_PI / 4);
  // The turned unit square has corners (0, 0), (r, r), (0, 2r) and (-r, r) with r = sqrt(0.5). The
  // result is the upright box around them.
  pwRect<pwVec2> r = t.TransformRect(pwRect<pwVec2>(pwVec2(0, 0), pwVec2(1, 1)));
  ExpectVec(r.minCorner, -sqrt(0.5), 0, 1e-12);
  ExpectVec(r.maxCorner, sqrt(0.5), sqrt(2.0), 1e-12);
  T2 shift;
  shift.AddShift(pwVec2(1, 2));
  // The corners are given in the wrong order. They move to (4, 5) and (1, 3), and the result is
  // sorted again by component.
  r = shift.TransformRect(pwRect<pwVec2>(pwVec2(3, 3), pwVec2(0, 1)));
  EXPECT_EQ(r.minCorner, pwVec2(1, 3));
  EXPECT_EQ(r.maxCorner, pwVec2(4, 5));
}

TEST(TransformTest, SpaceTurns) {
  T3 z;
  z.AddTurn(0, 0, M_PI / 2);
  ExpectVec(z.Transform(V3(1, 0, 0)), 0, 1, 0, 1e-16);
  T3 x;
  x.AddTurn(M_PI / 2, 0, 0);
  ExpectVec(x.Transform(V3(0, 1, 0)), 0, 0, 1, 1e-16);
  T3 axis;
  // Only the direction of the axis counts; its length of 2 changes nothing.
  axis.AddTurn(M_PI / 2, V3(0, 0, 2));
  ExpectVec(axis.Transform(V3(1, 0, 0)), 0, 1, 0, 1e-16);
  T3 onto;
  // The turn carries the direction of the first vector onto that of the second. Lengths are kept,
  // so the image is sqrt(2) long, not 3.
  onto.AddTurn(V3(1, 1, 0), V3(0, 0, 3));
  V3 image = onto.TransformVec(V3(1, 1, 0));
  ExpectVec(image, 0, 0, sqrt(2.0), 1e-15);
  T3 a, b;
  a.AddTurn(0.1, 0.2, 0.3, V3(1, 2, 3));
  a.AddScale(V3(2, 3, 4), V3(0, 1, 0));
  b.AddShift(V3(-1, 0.5, 2));
  b.AddTurn(1.0, V3(1, 1, 1));
  V3 p(0.5, -2, 3);
  V3 ab = (a * b).Transform(p), twice = a.Transform(b.Transform(p));
  ExpectVec(ab, twice.x, twice.y, twice.z, 1e-12);
  V3 back = (a * a.Inverse()).Transform(p);
  ExpectVec(back, p.x, p.y, p.z, 1e-12);
}

TEST(TransformTest, ByteImagesRoundTripBitForBit) {
  T2 a;
  a.AddTurn(0.3);
  a.AddShift(pwVec2(1.0 / 3, -2));
  // Six doubles: four of the matrix, then two of the shift. In space it is nine and three, 96
  // bytes, which is the size of the buffer.
  ASSERT_EQ(a.MemSize(), 48);
  ASSERT_EQ(pwMemSize(a), 48);
  unsigned char image[96];
  ASSERT_EQ(pwToMem(image, a), 48);
  double first;
  memcpy(&first, image, 8);
  EXPECT_EQ(first, cos(0.3));
  memcpy(&first, image + 32, 8);
  EXPECT_EQ(first, a.GetShift().x);
  T2 b;
  ASSERT_EQ(pwFromMem(image, b), 48);
  // Comparing bytes is stricter than ==, which would accept a zero with another sign.
  EXPECT_EQ(memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(BadParametersText([&] { b.FromMem(image, 47); }),
            Invalid("pwTransformCoord2D::FromMem : image exceeds the buffer"));
  T3 c;
  c.AddTurn(0.1, 0.2, 0.3);
  c.AddShift(V3(1, 2, 3));
  ASSERT_EQ(c.MemSize(), 96);
  ASSERT_EQ(c.ToMem(image), 96);
  memcpy(&first, image + 72, 8);
  EXPECT_EQ(first, c.GetShift().x + 0.0);
  T3 d;
  ASSERT_EQ(d.FromMem(image, 96), 96);
  EXPECT_EQ(memcmp(&c, &d, sizeof c), 0);
  T3 untouched;
  EXPECT_EQ(BadParametersText([&] { untouched.FromMem(image, 95); }),
            Invalid("pwTransformCoord3D::FromMem : image exceeds the buffer"));
  EXPECT_EQ(untouched.GetShift(), V3(0, 0, 0));
}

pwColumnVector<double> Column(std::vector<double> values) {
  // The list must not be empty, since the length constructor refuses 0.
  pwColumnVector<double> v(static_cast<int>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) v[static_cast<int>(i)] = values[i];
  return v;
}

TEST(TransformTest, NDimensionalForm) {
  EXPECT_EQ(BadParametersText([] { pwTransformCoord t(Column({1, 2, 3}), Column({0, 1}), 0); }),
            Invalid("pwTransformCoord : must be dimention equal two."));
  EXPECT_EQ(BadParametersText([] { pwTransformCoord t(Column({1, 2}), Column({0, 1, 0}), 0); }),
            Invalid("pwVec2: Dim must be equal 2 "));
  pwColumnVector<double> shift = Column({1, 2});
  // The last argument picks the matrix column that the direction (0, 1) fills. Column 0 gives a
  // quarter turn, column 1 the identity.
  pwTransformCoord x(shift, Column({0, 1}), 0), y(shift, Column({0, 1}), 1);
  const pwMatrix<double>& m = x.GetMatrix();
  EXPECT_EQ(m(0, 0), 0.0);
  EXPECT_EQ(m(0, 1), -1.0);
  EXPECT_EQ(m(1, 0), 1.0);
  EXPECT_EQ(m(1, 1), 0.0);
  EXPECT_EQ(y.GetMatrix()(0, 0), 1.0);
  EXPECT_EQ(y.GetMatrix()(0, 1), 0.0);
  // The turn takes (3, 4) to (-4, 3), and the shift (1, 2) makes it (-3, 5).
  pwColumnVector<double> p = x.GetCoord(Column({3, 4}));
  EXPECT_EQ(p[0], -3.0);
  EXPECT_EQ(p[1], 5.0);
  shift[0] = 10;
  EXPECT_EQ(x.GetShift()[0], 10.0) << "the shift shares the argument's storage";
  // The quarter turn swaps the two scales; the -1 in the matrix leaves no sign on them.
  pwColumnVector<double> scale = x.GetScale(Column({2, 3}));
  EXPECT_EQ(scale[0], 3.0);
  EXPECT_EQ(scale[1], 2.0);
  EXPECT_EQ(BadParametersText([&] { x.GetScale(Column({1, 2, 3})); }), Invalid("different length."));
  // A copy shares both blocks; assignment writes values into the storage
  // the target has, so the sharer sees them.
  pwTransformCoord copy(x);
  EXPECT_EQ(copy.GetMatrix().GetPointer(), x.GetMatrix().GetPointer());
  copy = y;
  EXPECT_EQ(copy.GetMatrix().GetPointer(), x.GetMatrix().GetPointer());
  // Only copy was assigned to, yet x now reads the identity matrix of y.
  EXPECT_EQ(x.GetMatrix()(0, 0), 1.0);
  EXPECT_NE(y.GetMatrix().GetPointer(), x.GetMatrix().GetPointer());
}

}  // namespace
