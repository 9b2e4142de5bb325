// pwMatrix3Diag<double>: storage, views, arithmetic, the four solvers on
// small systems with exact solutions, their refusals, and the byte image.
#include <gtest/gtest.h>
#include <string.h>

#include <initializer_list>
#include <vector>

#include "NumTestSupport.h"
#include "pwMatrix3Diag.h"

namespace {

typedef pwMatrix3Diag<double> Tri;
typedef pwColumnVector<double> Col;
typedef pwVector<double> Vec;
typedef pwMatrix<double> Mat;

// The vector is sized first and then filled by index; V may be any vector type that has a length
// constructor.
template <class V>
V Make(std::initializer_list<double> values) {
  V v(static_cast<int>(values.size()));
  int i = 0;
  for (double x : values) v[i++] = x;
  return v;
}

// The solvers divide by the eliminated diagonal, so a solution that is
// exactly one in theory comes out within a few units in the last place.
template <class V>
void ExpectNear(const V& v, std::vector<double> want) {
  // A failed ASSERT leaves this helper at once, so the loop cannot read past the end of want. It
  // needs a function returning void.
  ASSERT_EQ(v.Len(), static_cast<int>(want.size()));
  for (int i = 0; i < v.Len(); ++i) EXPECT_NEAR(v[i], want[i], 4e-16) << i;
}

// Elements are read through the index operator, so a band viewed inside a matrix is read with its
// own step.
template <class V>
std::vector<double> Values(const V& v) {
  std::vector<double> r;
  for (int i = 0; i < v.Len(); ++i) r.push_back(v[i]);
  return r;
}

// Builds a 3 by 3 matrix with one value along the diagonal; up and down must hold two values each.
// The bands are passed in the order upper, diagonal, lower.
Tri Example(double diag, std::initializer_list<double> up, std::initializer_list<double> down) {
  Vec d(3);
  d.Fill(diag);
  return Tri(Make<Vec>(up), d, Make<Vec>(down));
}

TEST(Matrix3DiagTest, SweepSolvesTheSmallSystemAlsoIntoF) {
  // The right-hand sides are the row sums 2 + 1, 1 + 2 + 1 and 1 + 2, so every unknown is 1.
  Tri t = Example(2, {1, 1}, {1, 1});
  Col f = Make<Col>({3, 4, 3}), x;
  t.SolveEquationChaserMethod(x, f);
  ExpectNear(x, {1, 1, 1});
  // The solution may overwrite the right-hand side: the sweep must not need an element of f after
  // storing x there.
  t.SolveEquationChaserMethod(f, f);
  ExpectNear(f, {1, 1, 1});
}

TEST(Matrix3DiagTest, CyclicSweepAndFiveBandSolversOnTheSmallSystems) {
  Tri t = Example(4, {1, 1}, {1, 1});
  Col f = Make<Col>({6, 6, 6}), x;
  // The last two arguments are the corner elements. With them every row holds 1, 4 and 1, which
  // add up to 6, so the solution is all ones.
  t.SolveEquationCycleChaserMethod(x, f, 1.0, 1.0);
  for (double v : Values(x)) EXPECT_NEAR(v, 1.0, 1e-15);
  // The leading block's answers y and z that the last unknown is built from.
  Tri block;
  // Start 0 and size 2 pick the leading block. There y = 6 / 5 and z = 1 / 5, so the last unknown
  // is (6 - 2.4) / (4 - 0.4) = 1 and the first is 1.2 - 0.2 * 1 = 1.
  block.Set(t, 0, 2);
  Col y, z;
  block.SolveEquationChaserMethod(y, Make<Col>({6, 6}));
  block.SolveEquationChaserMethod(z, Make<Col>({1, 1}));
  EXPECT_NEAR(y[0], 1.2, 1e-15);
  EXPECT_NEAR(y[1], 1.2, 1e-15);
  EXPECT_NEAR(z[0], 0.2, 1e-15);
  EXPECT_NEAR(z[1], 0.2, 1e-15);
  Col x5;
  // At n = 3 the second bands have a single element each, at (0, 2) and (2, 0). These are the
  // corners of the cyclic system, so the same f gives the same answer.
  t.SolveEquationFactorizeMethod(Make<Vec>({1}), Make<Vec>({1}), x5, f);
  ExpectNear(x5, {1, 1, 1});
}

TEST(Matrix3DiagTest, CyclicFiveBandSolverOnASystemWithAKnownSolution) {
  // n = 6 with every corner set; f = A * (1 ... 6).
  int n = 6;
  Tri t(n);
  for (int i = 0; i < n; ++i) t.Diag()[i] = 10 + i;
  for (int i = 0; i < n - 1; ++i) {
    t.Up()[i] = 1 + 0.5 * i;
    t.Down()[i] = 2 - 0.25 * i;
  }
  Vec up2(n - 2), down2(n - 2);
  for (int i = 0; i < n - 2; ++i) {
    up2[i] = 0.5 + i;
    down2[i] = 1.5 - 0.125 * i;
  }
  double c[6] = {0.75, 1.25, -0.5, 0.25, 1.0, -1.5};
  // The full matrix is built beside the bands so that f comes from an ordinary product and not
  // from the solver's own code. It also shows where each of the six corner arguments belongs.
  Mat a = t.GetMatrix();
  for (int i = 0; i < n - 2; ++i) {
    a(i, i + 2) = up2[i];
    a(i + 2, i) = down2[i];
  }
  a(0, n - 1) = c[0];
  a(n - 1, 0) = c[1];
  a(0, n - 2) = c[2];
  a(1, n - 1) = c[3];
  a(n - 2, 0) = c[4];
  a(n - 1, 1) = c[5];
  Col want(n);
  for (int i = 0; i < n; ++i) want[i] = i + 1;
  // The first element, for example, is 10 * 1 + 1 * 2 + 0.5 * 3 - 0.5 * 5 + 0.75 * 6 = 15.5.
  Col f = a * want, x;
  t.SolveEquationCycleFactorizeMethod(up2, down2, c[0], c[1], c[2], c[3], c[4], c[5], x, f);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], i + 1, 1e-13) << i;
}

TEST(Matrix3DiagTest, SizeRefusals) {
  Col x, f1 = Make<Col>({1}), f2 = Make<Col>({1, 1}), f4 = Make<Col>({1, 1, 1, 1});
  Tri one(Vec(), Make<Vec>({2}), Vec());
  Tri two = Tri(2), four = Tri(4);
  two.Fill(1);
  four.Fill(1);
  // Two elements are the right length for the second bands at n = 4, so that case is refused for
  // its size alone.
  Vec band = Make<Vec>({1, 1});
  // The calls run while the table is being filled, so the loop below only compares texts already
  // caught.
  struct Case {
    const char* what;
    std::string got;
    const char* text;
  } cases[] = {
      {"sweep n = 1", BadParametersText([&] { one.SolveEquationChaserMethod(x, f1); }), "pwNewWithRef : n <= 0 "},
      {"sweep f", BadParametersText([&] { two.SolveEquationChaserMethod(x, f1); }), "different size."},
      {"five-band n = 2",
       BadParametersText([&] { two.SolveEquationFactorizeMethod(band, band, x, f2); }), "invalid size : size < 3."},
      {"cyclic sweep n = 2", BadParametersText([&] { two.SolveEquationCycleChaserMethod(x, f2, 1, 1); }),
       "different size."},
      {"cyclic five-band n = 4",
       BadParametersText([&] { four.SolveEquationCycleFactorizeMethod(band, band, 1, 1, 1, 1, 1, 1, x, f4); }),
       "invalid size : size < 3."},
      {"size 1", BadParametersText([] { Tri t(1); }), "pwNewWithRef : n <= 0 "},
      {"element (0, 2)", BadParametersText([&] { four(0, 2); }), "pwMatrix3Diag: out of range"},
      {"product with a vector", BadParametersText([&] { four * f2; }), "different length."},
      {"product with a matrix", BadParametersText([&] { four * Mat(3, 4); }), "different size."},
      {"sum with a matrix", BadParametersText([&] { four + Mat(4, 3); }), "different size."},
      {"sum of two", BadParametersText([&] { four + two; }), "different length."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, Invalid(c.text)) << c.what;
  // Every solver case above shares this x, so one check covers them all.
  EXPECT_EQ(x.Len(), 0) << "a refused solve leaves x alone";
}

TEST(Matrix3DiagTest, MatrixRightHandSides) {
  Tri t = Example(2, {1, 1}, {1, 1});
  Mat f(3, 2), x;
  // Each column is a system of its own. The second has the solution (1, 0, -1): 2 * 1 + 0 = 2, 1 +
  // 0 - 1 = 0 and 0 - 2 = -2.
  double values[3][2] = {{3, 2}, {4, 0}, {3, -2}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) f(i, j) = values[i][j];
  t.SolveEquationChaserMethod(x, f);
  ASSERT_EQ(x.ColumnLen(), 3);
  ASSERT_EQ(x.LineLen(), 2);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(x(i, 0), 1.0, 4e-16);
  EXPECT_NEAR(x(0, 1), 1.0, 4e-16);
  EXPECT_NEAR(x(1, 1), 0.0, 4e-16);
  EXPECT_NEAR(x(2, 1), -1.0, 4e-16);
  Mat small(2, 2), y;
  small.Fill(1);
  // The solution takes the shape of the right-hand side before the sizes are compared, so y ends
  // up 2 by 2 although the solve is refused.
  EXPECT_EQ(BadParametersText([&] { t.SolveEquationChaserMethod(y, small); }), Invalid("different size."));
  EXPECT_EQ(y.ColumnLen(), 2);
  EXPECT_EQ(y.LineLen(), 2);
}

TEST(Matrix3DiagTest, ElementsTransposeAndViewsOfAMatrix) {
  Tri t = Example(2, {1, 2}, {3, 4});
  EXPECT_EQ(t(2, 1), 4.0);
  EXPECT_EQ(t(0, 1), 1.0);
  // The transpose exchanges the two outer bands but copies nothing: writing to its upper band
  // changes the lower band of t.
  Tri tt = t.T();
  EXPECT_EQ(Values(tt.Up()), (std::vector<double>{3, 4}));
  EXPECT_EQ(Values(tt.Down()), (std::vector<double>{1, 2}));
  tt.Up()[0] = 9;
  EXPECT_EQ(t.Down()[0], 9.0);

  Mat m(3, 4);
  m.Fill(0);
  // The view covers the leading 3 by 3 part, so element (2, 3) is not in the upper band. One step
  // down the diagonal is a line of 4 plus 1, hence 5.
  Tri v(m);
  EXPECT_EQ(v.LineLen(), 3);
  EXPECT_EQ(v.Up().Len(), 2);
  EXPECT_EQ(v.Diag().Tab(), 5);
  v.Diag()[2] = 7;
  v.Up()[1] = 8;
  v.Down()[0] = 6;
  EXPECT_EQ(m(2, 2), 7.0);
  EXPECT_EQ(m(1, 2), 8.0);
  EXPECT_EQ(m(1, 0), 6.0);
  // A transposed matrix: the steps are exchanged, the diagonals found alike.
  Tri vt(m.T());
  EXPECT_EQ(vt.Diag()[2], 7.0);
  // Element (1, 2) of m is (2, 1) of its transpose, so the 8 written through the upper band now
  // appears in the lower one.
  EXPECT_EQ(vt.Down()[1], 8.0);
}

TEST(Matrix3DiagTest, MatricesWithoutElementsGiveEmptyBands) {
  // A matrix lacking either lines or columns counts as empty and is accepted, not refused.
  for (Mat m : {Mat(), Mat(0, 3), Mat(3, 0)}) {
    Tri t(m);
    EXPECT_EQ(t.LineLen(), 0);
    EXPECT_EQ(t.Up().Len(), 0);
    EXPECT_EQ(t.Down().Len(), 0);
  }
  Mat one(1, 1);
  one(0, 0) = 5;
  // A view of a single element is allowed, although constructing a matrix of size 1 is refused.
  Tri t(one);
  EXPECT_EQ(t.LineLen(), 1);
  EXPECT_EQ(t.Up().Len(), 0);
  EXPECT_EQ(t.Diag()[0], 5.0);
}

TEST(Matrix3DiagTest, FullMatrixAndProducts) {
  Tri t = Example(2, {1, 1}, {1, 1});
  Mat g = t.GetMatrix();
  double want[3][3] = {{2, 1, 0}, {1, 2, 1}, {0, 1, 2}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(g(i, j), want[i][j]);
  // Multiplying by ones gives the row sums; the end rows have one neighbour fewer.
  EXPECT_EQ(Values(t * Make<Col>({1, 1, 1})), (std::vector<double>{3, 4, 3}));
  Mat m(3, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m(i, j) = 10 * i + j;
  Mat sum = t + m, diff = t - m, product = t * m, square = t * t;
  // Ordinary matrix products serve as the reference. All values are small whole numbers, so exact
  // comparison is sound.
  Mat gm = g * m, gg = g * g;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(sum(i, j), m(i, j) + want[i][j]);
      EXPECT_EQ(diff(i, j), want[i][j] - m(i, j));
      EXPECT_EQ(product(i, j), gm(i, j));
      EXPECT_EQ(square(i, j), gg(i, j));
    }
  // With one line, the first and the last row are the same and there is no neighbour to add, so
  // the product only scales by 2.
  Tri single(Vec(), Make<Vec>({2}), Vec());
  Mat line(1, 3);
  for (int j = 0; j < 3; ++j) line(0, j) = j + 1;
  Mat r = single * line;
  EXPECT_EQ(r(0, 0), 2.0);
  EXPECT_EQ(r(0, 1), 4.0);
  EXPECT_EQ(r(0, 2), 6.0);
}

TEST(Matrix3DiagTest, ArithmeticKeepsOperandsAndChecksBeforeChanging) {
  Tri t = Example(2, {1, 1}, {1, 1});
  Tri s = t * 3.0;
  EXPECT_EQ(Values(s.Diag()), (std::vector<double>{6, 6, 6}));
  EXPECT_EQ(Values(t.Diag()), (std::vector<double>{2, 2, 2}));
  Tri neg = -t;
  EXPECT_EQ(neg(1, 0), -1.0);
  // The upper band becomes 1 + 3 = 4 and the diagonal 2 + 6 = 8.
  t += s;
  EXPECT_EQ(Values(t.Up()), (std::vector<double>{4, 4}));
  // A mismatch in the lower band: no band may have changed.
  Tri odd(Make<Vec>({1, 1}), Make<Vec>({1, 1, 1}), Make<Vec>({1}));
  // The upper band and diagonal of odd fit t and would be added first, so all three lengths must
  // be checked before any change.
  EXPECT_EQ(BadParametersText([&] { t += odd; }), Invalid("different length."));
  EXPECT_EQ(BadParametersText([&] { t -= odd; }), Invalid("different length."));
  EXPECT_EQ(Values(t.Up()), (std::vector<double>{4, 4}));
  EXPECT_EQ(Values(t.Diag()), (std::vector<double>{8, 8, 8}));
}

TEST(Matrix3DiagTest, StorageInitSetMoveAndAssignment) {
  Mat m(3, 3);
  m.Fill(1);
  Tri v(m);
  // After this call v still writes into m; the later Set cuts that tie, and the step falls from 4
  // to 1.
  v.Init(3);
  v.Diag()[0] = 4;
  EXPECT_EQ(m(0, 0), 4.0) << "Init of the same size keeps the views";
  v.Set(3);
  v.Diag()[0] = 5;
  EXPECT_EQ(m(0, 0), 4.0) << "Set gives fresh storage";
  EXPECT_EQ(v.Diag().Tab(), 1);
  EXPECT_EQ(BadParametersText([&] { v.Set(0); }), Invalid("pwNewWithRef : n <= 0 "));
  EXPECT_EQ(v.Up().Len(), 2) << "a refused size leaves the matrix whole";
  // Set accepts size 1, which the size constructor refuses; the outer bands are then empty.
  v.Set(1);
  EXPECT_EQ(v.Up().Len(), 0);
  EXPECT_EQ(v.Diag().Len(), 1);
  Tri a = Example(2, {1, 1}, {1, 1}), b;
  // Assignment copies the elements, so changing b leaves a as it was.
  b = a;
  b.Diag()[0] = 9;
  EXPECT_EQ(a.Diag()[0], 2.0);
  Tri c;
  // Move hands the storage over: c gets the elements and b is left empty, with a null pointer.
  c.Move(b);
  EXPECT_EQ(c.Diag()[0], 9.0);
  EXPECT_EQ(b.Diag().Len(), 0);
  EXPECT_EQ(b.Diag().GetPointer(), nullptr);
  // Start 2 plus size 2 reaches 4 in a matrix of 3. The refusal comes before c gives up its old
  // bands.
  EXPECT_EQ(BadParametersText([&] { c.Set(a, 2, 2); }), Invalid("pwMatrix3Diag::Set : window outside the matrix"));
  EXPECT_EQ(c.Diag()[0], 9.0);
}

TEST(Matrix3DiagTest, ByteImage) {
  Tri t = Example(2, {1, 1}, {3, 4});
  // Each band is a 4-byte length followed by 8-byte elements: 4 + 16 for the upper, 4 + 24 for the
  // diagonal and 4 + 16 for the lower, 68 in all. The lengths therefore stand at 0, 20 and 48.
  ASSERT_EQ(t.MemSize(), 68);
  unsigned char image[68];
  ASSERT_EQ(t.ToMem(image), 68);
  int32_t lengths[3];
  memcpy(&lengths[0], image, 4);
  memcpy(&lengths[1], image + 20, 4);
  memcpy(&lengths[2], image + 48, 4);
  EXPECT_EQ(lengths[0], 2);
  EXPECT_EQ(lengths[1], 3);
  EXPECT_EQ(lengths[2], 2);
  double last;
  // The second element of the lower band starts at 48 + 4 + 8 = 60. It is copied out with memcpy
  // because the image does not align its doubles.
  memcpy(&last, image + 60, 8);
  EXPECT_EQ(last, 4.0);
  Tri r;
  EXPECT_EQ(r.FromMem(image), 68);
  EXPECT_EQ(Values(r.Down()), (std::vector<double>{3, 4}));
  // Reading gives fresh storage with step 1.
  EXPECT_EQ(r.Diag().Tab(), 1);
  Tri s;
  EXPECT_EQ(s.FromMem(image, 68), 68);
  EXPECT_EQ(Values(s.Diag()), (std::vector<double>{2, 2, 2}));
}

TEST(Matrix3DiagTest, DamagedImagesAreRefusedBeforeAnythingChanges) {
  Tri t = Example(2, {1, 1}, {3, 4});
  unsigned char image[68];
  t.ToMem(image);
  // Returns a changed copy, so the cases do not affect each other. Offset 0 is the upper band's
  // length and offset 20 the diagonal's; writing 2 at offset 0 changes nothing, which leaves only
  // the buffer size at fault.
  auto with = [&](int offset, int32_t n) {
    std::vector<unsigned char> copy(image, image + 68);
    memcpy(copy.data() + offset, &n, 4);
    return copy;
  };
  const char* kShort = "pwMatrix3Diag::FromMem : image exceeds the buffer";
  const char* kBands = "pwMatrix3Diag::FromMem : band lengths of no tridiagonal matrix";
  struct Case {
    std::vector<unsigned char> bytes;
    // 67 is one byte short of the whole image and 19 one short of the upper band alone. A length
    // of 0x10000000 would need 2^31 bytes, more than a 32-bit int can hold, so a byte count
    // computed in int would overflow.
    int available;
    const char* text;
  } cases[] = {
      {with(0, 2), 0, kShort},
      {with(0, 2), 67, kShort},
      {with(0, 2), 19, kShort},
      {with(0, 0x10000000), 68, kShort},
      {with(20, -1), 68, "pwNewWithRef : n <= 0 "},
  };
  // This image is complete and each length is valid by itself, but 2, 3 and 1 do not fit together:
  // the lower band would need 2 elements as well.
  Tri odd(Make<Vec>({1, 1}), Make<Vec>({1, 1, 1}), Make<Vec>({1}));
  std::vector<unsigned char> oddImage(odd.MemSize());
  odd.ToMem(oddImage.data());
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({oddImage, static_cast<int>(oddImage.size()), kBands});
  // One target serves all cases, so a refused image that altered its diagonal would also show in
  // those that follow.
  Tri target = Example(5, {6, 6}, {7, 7});
  for (const Case& c : all) {
    EXPECT_EQ(BadParametersText([&] { target.FromMem(c.bytes.data(), c.available); }), Invalid(c.text))
        << c.available;
    EXPECT_EQ(Values(target.Diag()), (std::vector<double>{5, 5, 5}));
  }
}

}  // namespace
