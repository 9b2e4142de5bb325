// The Gauss solvers of the matrix template: the equation solver, the inverse
// and the determinant, for the three element types.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "LinearTestSupport.h"
#include "NumTestSupport.h"
#include "pwMatrix.h"

namespace {

typedef pwMatrix<double> Mat;
typedef pwColumnVector<double> Col;
typedef pwTVec3<double> Vec3;

// The two failures of a system, in the Windows Cyrillic code page: "the
// system is inconsistent" and "the system has no unique solution".
const char kInconsistent[] = "\xD1\xE8\xF1\xF2\xE5\xEC\xE0 \xED\xE5 \xF1\xEE\xE2\xEC\xE5\xF1\xF2\xED\xE0.";
const char kNotUnique[] =
    "\xD1\xE8\xF1\xF2\xE5\xEC\xE0 \xE8\xEC\xE5\xE5\xF2 \xED\xE5 "
    "\xE5\xE4\xE8\xED\xF1\xF2\xE2\xE5\xED\xED\xEE\xE5 \xF0\xE5\xF8\xE5\xED\xE8\xE5.";

std::vector<double> Values(const Mat& m) {
  std::vector<double> r;
  for (int i = 0; i < m.ColumnLen(); ++i)
    for (int j = 0; j < m.LineLen(); ++j) r.push_back(m(i, j));
  return r;
}

TEST(SolverTest, ExchangedLinesStayInPlace) {
  Mat a = Lines({{0, 1}, {1, 0}});
  double* line0 = &a(0, 0);
  Col f = Column({2, 3}), x;
  a.SolveEquationGaussMethod(x, f);
  EXPECT_EQ(Values(x), (std::vector<double>{3, 2}));
  EXPECT_EQ(&a(0, 0), line0);
  EXPECT_EQ(Values(a), (std::vector<double>{0, 1, 1, 0}));
}

TEST(SolverTest, DeterminantAndInverseOfARegularMatrix) {
  Mat a = Lines({{2, 1}, {4, 3}});
  EXPECT_EQ(a.Det(), 2.0);
  Mat inv = a.Inverse();
  EXPECT_EQ(Values(inv), (std::vector<double>{1.5, -0.5, -2, 1}));
  EXPECT_EQ(inv.TabInLine(), 1);
  EXPECT_EQ(inv.TabInColumn(), 2);
  EXPECT_EQ(Values(a), (std::vector<double>{2, 1, 4, 3}));  // worked out on copies
  Mat view = a.T();  // any layout: the copy is line after line
  EXPECT_EQ(view.Det(), 2.0);
  EXPECT_EQ(Values(view.Inverse()), (std::vector<double>{1.5, -2, -0.5, 1}));
}

TEST(SolverTest, TheFirstOfEqualPivotsWins) {
  // Column 0 holds 1, 2 and -2: line 1 becomes the pivot line, line 2 of the
  // same measure does not replace it. The pivot line keeps its pivot and is
  // divided by it; every line below is divided by its own leading element.
  Mat a = Lines({{1, 1, 1}, {2, 2, 0}, {-2, 4, 6}});
  Col f = Column({3, 4, 8}), x;
  a.SolveEquationGaussMethod(x, f);
  EXPECT_EQ(Values(x), (std::vector<double>{1, 1, 1}));
  EXPECT_EQ(Values(a), (std::vector<double>{1, 0, 1, 2, 1, 0, -2, -3, 1}));
  EXPECT_EQ(Values(f), (std::vector<double>{1, 2, 2}));
}

TEST(SolverTest, ExactlySingularMatrices) {
  Mat a = Lines({{1, 2}, {2, 4}});
  EXPECT_EQ(a.Det(), 0.0);
  EXPECT_EQ(BadParametersText([&] { a.Inverse(); }), Invalid(kNotUnique));
  EXPECT_EQ(Values(a), (std::vector<double>{1, 2, 2, 4}));
  Col f = Column({1, 1}), x;
  EXPECT_EQ(BadParametersText([&] { a.SolveEquationGaussMethod(x, f); }), Invalid(kNotUnique));
  EXPECT_EQ(x.Len(), 2);  // sized before the back substitution failed
}

TEST(SolverTest, TinyPivotsAreUsedAsTheyAre) {
  Mat a = Lines({{1e-300}});
  EXPECT_DOUBLE_EQ(a.Inverse()(0, 0), 1e300);
  EXPECT_EQ(a.Det(), 1e-300);
}

TEST(SolverTest, FewerEquationsThanUnknowns) {
  Mat a = Lines({{1, 1, 5}, {1, -1, 7}});
  Col f = Column({3, 1}), x = Column({9, 9, 9});
  a.SolveEquationGaussMethod(x, f);
  EXPECT_EQ(Values(x), (std::vector<double>{2, 1}));  // the third unknown taken as 0
}

TEST(SolverTest, MoreEquationsThanUnknownsAreRefused) {
  Mat a = Lines({{1, 0}, {0, 1}, {1, 1}});
  Col f = Column({1, 2, 3}), x = Column({9});
  EXPECT_EQ(BadParametersText([&] { a.SolveEquationGaussMethod(x, f); }), Invalid(kInconsistent));
  EXPECT_EQ(Values(a), (std::vector<double>{1, 0, 0, 1, 1, 1}));
  EXPECT_EQ(Values(f), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(Values(x), std::vector<double>{9});
}

TEST(SolverTest, RefusalsBeforeAnythingChanges) {
  Mat square = Lines({{1, 2}, {3, 4}});
  Mat wide = Lines({{1, 2, 3}, {4, 5, 6}});
  Mat empty;
  Col f3 = Column({1, 2, 3}), x;
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  } cases[] = {
      {"solve, f too long", BadParametersText([&] { square.SolveEquationGaussMethod(x, f3); }),
       Invalid("different size.")},
      {"inverse, 2 x 3", BadParametersText([&] { wide.Inverse(); }), Invalid("Matrix must be square.")},
      {"det, 2 x 3", BadParametersText([&] { wide.Det(); }), Invalid("Det: Matrix must be square.")},
      {"solve, no lines", BadParametersText([&] {
         Col none, y;
         empty.SolveEquationGaussMethod(y, none);
       }),
       Invalid("pwNewWithRef : n <= 0 ")},
      {"inverse, no lines", BadParametersText([&] { empty.Inverse(); }), Invalid("pwNewWithRef : n <= 0 ")},
      {"det, no lines", BadParametersText([&] { empty.Det(); }), Invalid("pwNewWithRef : n <= 0 ")},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.want) << c.name;
  EXPECT_EQ(Values(square), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(Values(f3), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(x.Len(), 0);
}

TEST(SolverTest, SolutionIsWrittenThroughTheStride) {
  Mat store(2, 2);
  store.Fill(7);
  Col x;
  store.GetColumn(x, 0);  // stride 2
  Mat a = Lines({{2, 0}, {0, 4}});
  Col f = Column({2, 8});
  a.SolveEquationGaussMethod(x, f);
  EXPECT_EQ(x.GetMem(), store.GetMem());
  EXPECT_EQ(Values(store), (std::vector<double>{1, 7, 2, 7}));
}

TEST(SolverTest, SolutionInTheRightHandSide) {
  // Written straight into f, the solution would overwrite right-hand sides
  // that the back substitution has still to read through exchanged lines.
  Mat a = Lines({{0, 1}, {1, 0}});
  Col f = Column({2, 3});
  a.SolveEquationGaussMethod(f, f);
  EXPECT_EQ(Values(f), (std::vector<double>{3, 2}));
}

TEST(SolverTest, InverseTimesMatrixIsTheIdentity) {
  Mat a = Lines({{4, -2, 1}, {3, 6, -4}, {2, 1, 8}});
  Mat one = a * a.Inverse();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(one(i, j), i == j ? 1.0 : 0.0, 1e-15) << i << ", " << j;
  EXPECT_NEAR(a.Det(), 263.0, 1e-12);
  Mat exchange = Lines({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}});
  EXPECT_EQ(exchange.Det(), -1.0);
}

TEST(SolverTest, ComplexPivotsCompareModuli) {
  typedef pwComplex C;
  pwMatrix<C> a = LinesOf<C>({{C(0, 1), C(1, 0)}, {C(1, 0), C(0, 0)}});
  pwColumnVector<C> f = ColumnOf<C>({C(1, 0), C(0, 1)}), x;
  a.SolveEquationGaussMethod(x, f);
  EXPECT_EQ(x[0], C(0, 1));
  EXPECT_EQ(x[1], C(2, 0));
  EXPECT_EQ(a(0, 1), C(0, -1));  // the first line stayed the pivot line: divided by i

  pwMatrix<C> b = LinesOf<C>({{C(0, 1), C(1, 0)}, {C(1, 0), C(0, 0)}});
  EXPECT_EQ(b.Det(), C(-1, 0));
  pwMatrix<C> inv = b.Inverse();
  EXPECT_EQ(inv(0, 0), C(0, 0));
  EXPECT_EQ(inv(0, 1), C(1, 0));
  EXPECT_EQ(inv(1, 0), C(1, 0));
  EXPECT_EQ(inv(1, 1), C(0, -1));
}

TEST(SolverTest, SpaceVectorPivotsMustWinInAllComponents) {
  // (3, 3, 1) beats (2, 2, 2) in two components only: no exchange.
  pwMatrix<Vec3> a = LinesOf<Vec3>({{Vec3(2, 2, 2), Vec3(4, 4, 4)}, {Vec3(3, 3, 1), Vec3(1, 1, 1)}});
  pwColumnVector<Vec3> f = ColumnOf<Vec3>({Vec3(6, 6, 6), Vec3(4, 4, 2)}), x;
  a.SolveEquationGaussMethod(x, f);
  EXPECT_EQ(a(0, 1), Vec3(2, 2, 2));  // line 0 was the pivot line
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(x[i].x, 1.0, 1e-15);
    EXPECT_NEAR(x[i].y, 1.0, 1e-15);
    EXPECT_NEAR(x[i].z, 1.0, 1e-15);
  }
  // Three determinants side by side: 2*1 - 4*3, and 2*1 - 4*1 for z.
  pwMatrix<Vec3> b = LinesOf<Vec3>({{Vec3(2, 2, 2), Vec3(4, 4, 4)}, {Vec3(3, 3, 1), Vec3(1, 1, 1)}});
  Vec3 det = b.Det();
  EXPECT_NEAR(det.x, -10.0, 1e-14);
  EXPECT_NEAR(det.y, -10.0, 1e-14);
  EXPECT_NEAR(det.z, -2.0, 1e-14);
  pwMatrix<Vec3> inv = b.Inverse();
  EXPECT_NEAR(inv(1, 0).z, 0.5, 1e-15);  // z: the inverse of (2, 4; 1, 1) has -1/(-2) there
  EXPECT_NEAR(inv(0, 1).x, 0.4, 1e-15);  // x: the inverse of (2, 4; 3, 1) has -4/(-10) there
}

}  // namespace
