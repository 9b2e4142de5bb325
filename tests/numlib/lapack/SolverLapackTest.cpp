// The Gauss solvers of pwMatrix<double> (SolveEquationGaussMethod, Inverse,
// Det) against LAPACK (dgesv, dgetri, dgetrf) on fixed-seed systems.
//
// Tolerances, with n the size, eps the double epsilon and kappa the 1-norm
// condition estimate of dgecon:
// - solver: relative residual ||A x - f|| / (||A|| ||x|| + ||f||) <= 4 n^2 eps,
//   and relative difference from dgesv's solution <= 4 n^2 eps kappa;
// - inverse: ||A X - I|| / (||A|| ||X||) <= 4 n^2 eps, and relative
//   difference from dgetri's inverse <= 4 n^2 eps kappa;
// - determinant: relative difference from the product of dgetrf's pivots
//   <= 4 n^2 eps kappa.
// LAPACK's own residuals stay below n eps (checked too, as a check of this
// harness). The library's are larger: its elimination divides every line by
// its own leading element before the pivot search of the next column looks
// at it, so its pivots are not those of partial pivoting on A, and on these
// random systems its element growth, and with it the backward error, rises
// about in proportion to n. Only an exactly zero pivot is an error of the
// library's solvers; nearly singular systems are solved with the precision
// they allow, and no tolerance turns them into errors.
#include <float.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LapackReference.h"
#include "NumTestSupport.h"

namespace {

using namespace lapackref;

const double kEps = DBL_EPSILON;

// "The system has no unique solution", in the Windows Cyrillic code page.
const char kNotUnique[] =
    "\xD1\xE8\xF1\xF2\xE5\xEC\xE0 \xE8\xEC\xE5\xE5\xF2 \xED\xE5 "
    "\xE5\xE4\xE8\xED\xF1\xF2\xE2\xE5\xED\xED\xEE\xE5 \xF0\xE5\xF8\xE5\xED\xE8\xE5.";

double ResidualTolerance(int n) { return 4.0 * n * n * kEps; }
double DifferenceTolerance(int n, double kappa) { return ResidualTolerance(n) * kappa; }
// What LAPACK's own results meet; a transposition or a wrong leading
// dimension in the harness would miss it by far.
double ReferenceTolerance(int n) { return n * kEps; }

struct System {
  int n;
  uint32_t seed;
};

std::string SizeName(const testing::TestParamInfo<System>& info) { return "n" + std::to_string(info.param.n); }

// A random system of the given size whose condition the generator keeps
// small (checked here with dgecon).
class WellConditionedTest : public testing::TestWithParam<System> {
 protected:
  void SetUp() override {
    n = GetParam().n;
    a = WellConditioned(n, GetParam().seed);
    f = RandomColumn(n, GetParam().seed);
    kappa = Condition(a);
    ASSERT_LT(kappa, 100.0);
  }
  int n;
  Mat a;
  Col f;
  double kappa;
};

TEST_P(WellConditionedTest, SolutionAgreesWithDgesv) {
  std::vector<double> reference;
  ASSERT_EQ(Solve(a, f, reference), 0);
  ASSERT_LE(RelativeResidual(a, reference, f), ReferenceTolerance(n));
  Mat work = Copy(a);
  Col rhs = Copy(f), x;
  work.SolveEquationGaussMethod(x, rhs);
  ASSERT_EQ(x.Len(), n);
  EXPECT_LE(RelativeResidual(a, x, f), ResidualTolerance(n));
  EXPECT_LE(RelativeDifference(x, reference, n), DifferenceTolerance(n, kappa));
}

TEST_P(WellConditionedTest, InverseAgreesWithDgetri) {
  Mat reference;
  ASSERT_EQ(Inverse(a, reference), 0);
  ASSERT_LE(InverseResidual(a, reference), ReferenceTolerance(n));
  Mat x = a.Inverse();
  ASSERT_EQ(x.ColumnLen(), n);
  ASSERT_EQ(x.LineLen(), n);
  EXPECT_LE(InverseResidual(a, x), ResidualTolerance(n));
  EXPECT_LE(RelativeDifference(x, reference), DifferenceTolerance(n, kappa));
}

TEST_P(WellConditionedTest, DeterminantAgreesWithDgetrf) {
  Factors lu = Factor(a);
  ASSERT_EQ(lu.info, 0);
  double reference = Det(lu);
  EXPECT_LE(fabs(a.Det() - reference) / fabs(reference), DifferenceTolerance(n, kappa));
}

// 1 to 120 unknowns; the determinant of the largest is about 1e160, well
// inside the range of a double.
const System kSizes[] = {{1, 101}, {2, 102}, {3, 103}, {7, 107}, {16, 116}, {50, 150}, {120, 220}};
INSTANTIATE_TEST_SUITE_P(Sizes, WellConditionedTest, testing::ValuesIn(kSizes), SizeName);

// Systems whose condition is close to the limit of double precision. The
// library reports none of them: it solves them, with a residual as small as
// for any other system and a solution as close to LAPACK's as the condition
// allows.
struct IllConditioned {
  const char* name;
  Mat a;
};

// Line 1 becomes line 0 plus a random perturbation of the given size.
Mat NearlyEqualLines(int n, double size) {
  Mat a = WellConditioned(n, 300 + n);
  std::mt19937 g(7);
  for (int j = 0; j < n; ++j) a(1, j) = a(0, j) + size * Uniform(g);
  return a;
}

TEST(IllConditionedTest, SolvedWithoutErrorsAsPreciselyAsTheConditionAllows) {
  IllConditioned cases[] = {
      {"Hilbert 6", Hilbert(6)},
      {"Hilbert 9", Hilbert(9)},
      {"Hilbert 11", Hilbert(11)},
      {"lines 1e-8 apart", NearlyEqualLines(10, 1e-8)},
      {"lines 1e-13 apart", NearlyEqualLines(10, 1e-13)},
  };
  for (const IllConditioned& c : cases) {
    SCOPED_TRACE(c.name);
    const Mat& a = c.a;
    int n = a.ColumnLen();
    double kappa = Condition(a);
    ASSERT_GT(kappa, 1e7);
    Col f = RandomColumn(n, 5);
    std::vector<double> reference;
    ASSERT_EQ(Solve(a, f, reference), 0);
    Mat work = Copy(a), inverse, lapackInverse;
    Col rhs = Copy(f), x;
    EXPECT_EQ(BadParametersText([&] { work.SolveEquationGaussMethod(x, rhs); }), "<nothing thrown>");
    EXPECT_LE(RelativeResidual(a, x, f), ResidualTolerance(n));
    EXPECT_LE(RelativeDifference(x, reference, n), DifferenceTolerance(n, kappa));

    EXPECT_EQ(BadParametersText([&] { inverse = a.Inverse(); }), "<nothing thrown>");
    ASSERT_EQ(Inverse(a, lapackInverse), 0);
    EXPECT_LE(InverseResidual(a, inverse), ResidualTolerance(n));
    EXPECT_LE(RelativeDifference(inverse, lapackInverse), DifferenceTolerance(n, kappa));

    double referenceDet = Det(Factor(a));
    EXPECT_LE(fabs(a.Det() - referenceDet) / fabs(referenceDet), DifferenceTolerance(n, kappa));
  }
}

// Exactly singular matrices: a random well-conditioned matrix with one line
// or one column made zero. The elimination meets an exactly zero pivot, as
// dgetrf does (INFO > 0), in any arithmetic.
struct Singular {
  int n;
  bool column;  // a zero column rather than a zero line
  int index;
};

Mat MadeSingular(const Singular& c) {
  Mat a = WellConditioned(c.n, 400 + c.n);
  for (int k = 0; k < c.n; ++k) (c.column ? a(k, c.index) : a(c.index, k)) = 0.0;
  return a;
}

std::string Describe(const Singular& c) {
  return std::to_string(c.n) + " x " + std::to_string(c.n) + (c.column ? ", zero column " : ", zero line ") +
         std::to_string(c.index);
}

const Singular kSingular[] = {
    {2, false, 0}, {2, true, 1}, {5, false, 4}, {5, true, 0}, {12, false, 6}, {12, true, 11}, {40, true, 20},
};

TEST(SingularTest, NoUniqueSolutionAndAZeroDeterminant) {
  for (const Singular& c : kSingular) {
    SCOPED_TRACE(Describe(c));
    Mat a = MadeSingular(c);
    ASSERT_GT(Factor(a).info, 0);
    Col f = RandomColumn(c.n, 9);
    std::vector<double> reference;
    ASSERT_GT(Solve(a, f, reference), 0);

    Mat work = Copy(a);
    Col rhs = Copy(f), x;
    EXPECT_EQ(BadParametersText([&] { work.SolveEquationGaussMethod(x, rhs); }), Invalid(kNotUnique));
    EXPECT_EQ(BadParametersText([&] { a.Inverse(); }), Invalid(kNotUnique));
    EXPECT_EQ(a.Det(), 0.0);
  }
}

// Two equal lines: in double arithmetic the line below becomes exactly zero
// (the same products of the same values), so the solver and the inverse
// fail as for a zero line. That holds only when every intermediate value is
// rounded to double; x87 code keeps intermediates in 80-bit registers, the
// two sides of the subtraction are then rounded differently, and the
// matrix is solved as a nearly singular one.
TEST(SingularTest, EqualLinesHaveNoUniqueSolution) {
  if (FLT_EVAL_METHOD != 0) GTEST_SKIP() << "intermediates are not rounded to double (FLT_EVAL_METHOD "
                                         << FLT_EVAL_METHOD << ")";
  for (int n : {2, 5, 12, 40}) {
    SCOPED_TRACE(n);
    Mat a = WellConditioned(n, 500 + n);
    for (int k = 0; k < n; ++k) a(n - 1, k) = a(0, k);
    ASSERT_GT(Factor(a).info, 0);
    Mat work = Copy(a);
    Col rhs = RandomColumn(n, 9), x;
    EXPECT_EQ(BadParametersText([&] { work.SolveEquationGaussMethod(x, rhs); }), Invalid(kNotUnique));
    EXPECT_EQ(BadParametersText([&] { a.Inverse(); }), Invalid(kNotUnique));
  }
}

}  // namespace
