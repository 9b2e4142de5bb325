// The solvers of pwMatrix3Diag<double> against LAPACK on fixed-seed strictly
// diagonally dominant systems of n = 3 ... 2,000: the sweep against dgtsv
// (also with a matrix of right-hand sides), the five-band solver against
// dgbsv with kl = ku = 2, and both cyclic solvers against dgesv on their
// dense matrices. Agreement: max |x - x_ref| / max |x_ref| <= 1e-11; these
// systems are well conditioned, so both answers are accurate to a few
// hundred units in the last place and far inside that bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BandReference.h"

namespace {

using namespace lapackref;

const double kTolerance = 1e-11;

class BandLapackTest : public testing::TestWithParam<int> {};

std::string SizeName(const testing::TestParamInfo<int>& info) { return "n" + std::to_string(info.param); }

TEST_P(BandLapackTest, SweepAgreesWithDgtsv) {
  int n = GetParam();
  BandSystem s = Dominant(n, 1000u + n, false, 0);
  Col f = RandomColumn(n, 2000u + n), x;
  std::vector<double> reference(f.GetPointer(), f.GetPointer() + n);
  ASSERT_EQ(Dgtsv(s.t, reference, 1), 0);
  s.t.SolveEquationChaserMethod(x, f);
  EXPECT_LE(RelativeDifference(x, reference, n), kTolerance);
}

TEST_P(BandLapackTest, MatrixSweepAgreesWithDgtsv) {
  int n = GetParam(), nrhs = 3;
  BandSystem s = Dominant(n, 3000u + n, false, 0);
  Mat f(n, nrhs), x;
  std::vector<double> reference(static_cast<size_t>(n) * nrhs);
  for (int j = 0; j < nrhs; ++j) {
    Col c = RandomColumn(n, 4000u + 10 * n + j);
    for (int i = 0; i < n; ++i) reference[static_cast<size_t>(j) * n + i] = f(i, j) = c[i];
  }
  ASSERT_EQ(Dgtsv(s.t, reference, nrhs), 0);
  s.t.SolveEquationChaserMethod(x, f);
  ASSERT_EQ(x.ColumnLen(), n);
  ASSERT_EQ(x.LineLen(), nrhs);
  for (int j = 0; j < nrhs; ++j) {
    Col column;
    x.GetColumn(column, j);
    EXPECT_LE(RelativeDifference(column, &reference[static_cast<size_t>(j) * n], n), kTolerance) << j;
  }
}

TEST_P(BandLapackTest, FiveBandSolverAgreesWithDgbsv) {
  int n = GetParam();
  BandSystem s = Dominant(n, 5000u + n, true, 0);
  Col f = RandomColumn(n, 6000u + n), x;
  std::vector<double> reference(f.GetPointer(), f.GetPointer() + n);
  ASSERT_EQ(Dgbsv(s, reference, 1), 0);
  s.t.SolveEquationFactorizeMethod(s.up2, s.down2, x, f);
  EXPECT_LE(RelativeDifference(x, reference, n), kTolerance);
}

TEST_P(BandLapackTest, CyclicSweepAgreesWithDgesv) {
  int n = GetParam();
  BandSystem s = Dominant(n, 7000u + n, false, 2);
  Col f = RandomColumn(n, 8000u + n), x;
  std::vector<double> reference;
  ASSERT_EQ(Solve(Dense(s), f, reference), 0);
  s.t.SolveEquationCycleChaserMethod(x, f, s.c[0], s.c[1]);
  EXPECT_LE(RelativeDifference(x, reference, n), kTolerance);
}

TEST_P(BandLapackTest, CyclicFiveBandSolverAgreesWithDgesv) {
  int n = GetParam();
  if (n < 5) GTEST_SKIP() << "the cyclic five-band solver needs n >= 5";
  BandSystem s = Dominant(n, 9000u + n, true, 6);
  Col f = RandomColumn(n, 10000u + n), x;
  std::vector<double> reference;
  ASSERT_EQ(Solve(Dense(s), f, reference), 0);
  s.t.SolveEquationCycleFactorizeMethod(s.up2, s.down2, s.c[0], s.c[1], s.c[2], s.c[3], s.c[4], s.c[5], x, f);
  EXPECT_LE(RelativeDifference(x, reference, n), kTolerance);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BandLapackTest, testing::Values(3, 4, 5, 6, 7, 10, 33, 100, 500, 2000), SizeName);

}  // namespace
