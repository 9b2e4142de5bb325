// The members of the fixed types that convert from and to the vector and
// matrix templates, and the determinant and inverse of the 3x3 matrix.
#include <gtest/gtest.h>

#include <string>

#include "NumTestSupport.h"
#include "pwConversions.h"

namespace {

// Checks the passage between the fixed 2- and 3-element types and the general vector and matrix
// templates, in both directions. Numbered fills a matrix with values that tell their own place,
// views with various steps are cut out of it, and the converted result shows which elements were
// read. The determinant and inverse of the 3x3 matrix are tested here as well, against exact
// results where the numbers permit and within a tolerance for turns. Rows builds the expected 3x3
// matrices and ExpectSame compares them without tolerance.
typedef pwMatrix<double> Mat;
typedef pwColumnVector<double> Col;
typedef pwTMatrix3x3<double> Mat3;

// The texts are compared whole, so the space at the end of this one and the next two is part of
// what must match.
const char kNotVec2[] = "pwVec2: Dim must be equal 2 ";
const char kNot2x2[] = "pwMatrix2x2::pwMatrix2x2( const pwMatrix<double> & m ) : Matrix m != 2x2 ";
const char kNot3x3[] = "pwTMatrix3x3<TT>::pwTMatrix3x3<TT>( const pwMatrix<TT> & m ) : Matrix m != 3x3 ";
// "The system has no unique solution", in the Windows Cyrillic code page.
const char kNotUnique[] =
    "\xD1\xE8\xF1\xF2\xE5\xEC\xE0 \xE8\xEC\xE5\xE5\xF2 \xED\xE5 "
    "\xE5\xE4\xE8\xED\xF1\xF2\xE2\xE5\xED\xED\xEE\xE5 \xF0\xE5\xF8\xE5\xED\xE8\xE5.";
const double kPi = 3.14159265358979323846;

// A fresh matrix whose element (i, j) is 10 i + j.
Mat Numbered(int lines, int columns) {
  Mat m(lines, columns);
  for (int i = 0; i < lines; ++i)
    for (int j = 0; j < columns; ++j) m(i, j) = 10 * i + j;
  return m;
}

Mat3 Rows(double a, double b, double c, double d, double e, double f, double g, double h, double i) {
  Mat3 m;
  double v[9] = {a, b, c, d, e, f, g, h, i};
  for (int k = 0; k < 9; ++k) m(k / 3, k % 3) = v[k];
  return m;
}

void ExpectSame(const Mat3& a, const Mat3& b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(a(i, j), b(i, j)) << "(" << i << ", " << j << ")";
}

TEST(ConversionsTest, Vec2ReadsAColumnThroughItsStride) {
  Mat m = Numbered(2, 4);  // four columns: step 4 between lines
  Col column;
  m.GetColumn(column, 3);
  // The elements of the column lie four doubles apart. Reading neighbours in memory instead would
  // give 3 and then 10, the start of the next line, rather than 3 and 13.
  ASSERT_EQ(column.Tab(), 4);
  pwVec2 v(column);
  EXPECT_EQ(v.x, 3.0);
  EXPECT_EQ(v.y, 13.0);
}

TEST(ConversionsTest, Vec2NeedsExactlyTwoElements) {
  // Too few and too many elements are both refused; a longer vector is not cut down to its first
  // two.
  for (int n : {0, 1, 3}) {
    Col c;
    c.Set(n);
    for (int i = 0; i < n; ++i) c[i] = i;
    EXPECT_EQ(BadParametersText([&] { pwVec2 v(c); }), Invalid(kNotVec2)) << n;
  }
}

TEST(ConversionsTest, Matrix2x2ReadsAViewThroughItsSteps) {
  Mat source = Numbered(4, 4);
  Mat part;
  part.Set(source, 1, 2, 2, 2);  // (1, 2) to (2, 3), step 4 between lines
  // The window holds 12 13 / 22 23, and transposing only exchanges the steps. Element (0, 1) must
  // therefore come out as 22; a reader that mixed up the two steps would return 13.
  Mat view = part.T();           // step 4 between columns, 1 between lines
  pwMatrix2x2 m(view);
  EXPECT_EQ(m(0, 0), 12.0);
  EXPECT_EQ(m(0, 1), 22.0);
  EXPECT_EQ(m(1, 0), 13.0);
  EXPECT_EQ(m(1, 1), 23.0);
}

TEST(ConversionsTest, Matrix3x3ReadsViewsThroughTheirSteps) {
  Mat source = Numbered(4, 4);
  Mat part, flipped;
  part.Set(source, 1, 1, 3, 3);
  // The view starts at the last element of source and walks backwards, so its element (i, j) is
  // source(3 - i, 3 - j): (1, 0) is 23. It points into source, which has to outlive it.
  flipped.SetDirectly(&source(3, 3), 3, 3, -4, -1);  // both steps negative
  struct Case {
    const char* name;
    Mat view;
    Mat3 want;
  } cases[] = {
      {"window", part, Rows(11, 12, 13, 21, 22, 23, 31, 32, 33)},
      {"transposed window", part.T(), Rows(11, 21, 31, 12, 22, 32, 13, 23, 33)},
      {"reversed", flipped, Rows(33, 32, 31, 23, 22, 21, 13, 12, 11)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSame(Mat3(c.view), c.want);
  }
}

TEST(ConversionsTest, OnlyTheLineAndColumnCountsAreTested) {
  struct Case {
    // The list contains shapes with only one wrong count, such as 2 x 3 and 3 x 2, so testing just
    // the lines or just the columns would let one of them through. Both constructors are tried on
    // every shape, and the 3 x 3 matrix must be refused by the 2x2 type and the other way round.
    int lines, columns;
  } cases[] = {{0, 0}, {1, 2}, {2, 3}, {3, 2}, {3, 3}, {2, 2}, {3, 4}};
  for (const Case& c : cases) {
    Mat m = Numbered(c.lines, c.columns);
    std::string shape = std::to_string(c.lines) + " x " + std::to_string(c.columns);
    bool is2x2 = c.lines == 2 && c.columns == 2, is3x3 = c.lines == 3 && c.columns == 3;
    EXPECT_EQ(BadParametersText([&] { pwMatrix2x2 r(m); }), is2x2 ? "<nothing thrown>" : Invalid(kNot2x2)) << shape;
    EXPECT_EQ(BadParametersText([&] { Mat3 r(m); }), is3x3 ? "<nothing thrown>" : Invalid(kNot3x3)) << shape;
  }
}

TEST(ConversionsTest, Matrix2x2ToATemplateAndBack) {
  pwMatrix2x2 m;
  m(0, 0) = 1.5;
  m(0, 1) = -2;
  // A very small value next to ordinary ones: the conversion must carry the doubles over
  // unchanged, hence the exact comparisons below.
  m(1, 0) = 1e-300;
  m(1, 1) = 7;
  Mat r = m;
  ASSERT_EQ(r.ColumnLen(), 2);
  ASSERT_EQ(r.LineLen(), 2);
  // The result is dense: neighbours in a line are one double apart and lines two, with no gap
  // between them.
  EXPECT_EQ(r.TabInLine(), 1);
  EXPECT_EQ(r.TabInColumn(), 2);
  ASSERT_NE(r.GetMem(), nullptr);  // a block of its own, held by nobody else
  EXPECT_EQ(r.GetNumOfRef(), 0);
  // The elements begin at the very start of the block, so the result is not a window into
  // something larger.
  EXPECT_EQ(r.GetPointer(), static_cast<double*>(r.GetMem()));
  pwMatrix2x2 back = r;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      EXPECT_EQ(r(i, j), m(i, j));
      EXPECT_EQ(back(i, j), m(i, j));
    }
}

TEST(ConversionsTest, Matrix3x3ToATemplateAndBack) {
  Mat3 m = Rows(1, 2, 3, 4, 5, 6, 7, 8, -9.25);
  Mat r = m;
  ASSERT_EQ(r.ColumnLen(), 3);
  ASSERT_EQ(r.LineLen(), 3);
  EXPECT_EQ(r.TabInLine(), 1);
  EXPECT_EQ(r.TabInColumn(), 3);
  ASSERT_NE(r.GetMem(), nullptr);
  EXPECT_EQ(r.GetNumOfRef(), 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(r(i, j), m(i, j));
  // Back through the 3x3 constructor, which has to restore the matrix it came from.
  ExpectSame(Mat3(r), m);
}

TEST(ConversionsTest, DeterminantOf3x3Matrices) {
  // With two lines exchanged the first element is 0, so elimination cannot divide by it and has to
  // take another line first. That exchange turns the sign, which gives -1. Dependent lines must
  // give exactly 0 and not a small remainder.
  struct Case {
    const char* name;
    Mat3 m;
    double det;
  } cases[] = {
      {"identity", Rows(1, 0, 0, 0, 1, 0, 0, 0, 1), 1.0},
      {"two lines exchanged", Rows(0, 1, 0, 1, 0, 0, 0, 0, 1), -1.0},
      {"diagonal", Rows(2, 0, 0, 0, 3, 0, 0, 0, 4), 24.0},
      {"a line twice another", Rows(1, 2, 3, 2, 4, 6, 0, 1, 1), 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Elimination overwrites its working matrix, so it must run on a copy; the comparison after
    // the call proves that the operand kept its values.
    Mat3 before = c.m;
    EXPECT_EQ(c.m.Det(), c.det);
    ExpectSame(c.m, before);
  }
}

TEST(ConversionsTest, DeterminantIsTheGeneralSolversOne) {
  Mat3 m = Rows(2, 1, 1, 4, 3, 3, 8, 7, 9);
  EXPECT_EQ(m.Det(), Mat(m).Det());  // the same elimination, bit for bit
  // By hand: 2 * (27 - 21) - 1 * (36 - 24) + 1 * (28 - 24) = 4. The divisions in the elimination
  // may round, so this value has a tolerance while the comparison of the two routes has none.
  EXPECT_NEAR(m.Det(), 4.0, 1e-14);
}

TEST(ConversionsTest, InverseOf3x3Matrices) {
  // Powers of two have exact reciprocals, and the inverse of a permutation is its transpose, so
  // both results can be compared exactly. The permutation has zeros along its diagonal and needs
  // lines exchanged.
  struct Case {
    const char* name;
    Mat3 m;
    Mat3 inverse;
  } cases[] = {
      {"diagonal", Rows(2, 0, 0, 0, 4, 0, 0, 0, 8), Rows(0.5, 0, 0, 0, 0.25, 0, 0, 0, 0.125)},
      {"permutation", Rows(0, 1, 0, 0, 0, 1, 1, 0, 0), Rows(0, 0, 1, 1, 0, 0, 0, 1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mat3 before = c.m;
    ExpectSame(c.m.Inverse(), c.inverse);
    ExpectSame(c.m, before);
  }
}

TEST(ConversionsTest, InverseOfATurnIsItsTranspose) {
  Mat3 turn;
  turn.SetTurn(0.3, -1.1, 2.0);
  Mat3 inverse = turn.Inverse();
  // A turn keeps lengths and angles, so its transpose undoes it. The indices are swapped on the
  // right-hand side for this reason.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(inverse(i, j), turn(j, i), 1e-15) << "(" << i << ", " << j << ")";
  Mat3 quarter;
  quarter.SetTurn(kPi / 2, pwTVec3<double>(0, 0, 1));
  // The quarter turn about z has -1 at (0, 1); the inverse turns back and has +1 there.
  EXPECT_NEAR(quarter.Inverse()(0, 1), 1.0, 1e-15);
}

TEST(ConversionsTest, SingularMatrixHasNoInverse) {
  // The second line is twice the first, so the determinant is 0. The call must throw the solver's
  // text and leave the matrix as it was.
  Mat3 m = Rows(1, 2, 3, 2, 4, 6, 0, 1, 1);
  Mat3 before = m;
  EXPECT_EQ(BadParametersText([&] { m.Inverse(); }), Invalid(kNotUnique));
  ExpectSame(m, before);
}

}  // namespace
