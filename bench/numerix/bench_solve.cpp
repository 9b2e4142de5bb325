// bench_solve: times pwMatrix<double>::SolveEquationGaussMethod against
// LAPACK's dgesv on the same dense systems (n = 100, 300, 1000), and the
// tridiagonal sweep pwMatrix3Diag<double>::SolveEquationChaserMethod against
// dgtsv (n = 10^3 ... 10^6), in one run, and prints the times and ratios.
//
// Each solver gets its own copy of the system before the clock starts (the
// library eliminates in place, LAPACK wants the matrix column by column), so
// only the solving is timed; the best of a few runs is kept, which is the
// least disturbed by the rest of the machine. The relative residual of both
// solutions is printed beside the times, so a fast wrong answer shows.
#include <float.h>
#include <stdio.h>

#include <chrono>
#include <vector>

#include "BandReference.h"
#include "LapackReference.h"

namespace {

using namespace lapackref;

struct Size {
  int n;
  int runs;
};

const Size kSizes[] = {{100, 50}, {300, 10}, {1000, 5}};

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The best time of `runs` library solutions; x receives the last one.
double TimeLibrary(const Mat& a, const Col& f, int runs, Col& x) {
  double best = 0;
  for (int r = 0; r < runs; ++r) {
    Mat work = Copy(a);
    Col rhs = Copy(f);
    auto start = std::chrono::steady_clock::now();
    work.SolveEquationGaussMethod(x, rhs);
    double ms = Milliseconds(std::chrono::steady_clock::now() - start);
    if (r == 0 || ms < best) best = ms;
  }
  return best;
}

// The same with dgesv; returns a negative time when LAPACK reports a zero
// pivot.
double TimeLapack(const Mat& a, const Col& f, int runs, std::vector<double>& x) {
  int n = a.ColumnLen(), one = 1, info = 0;
  std::vector<int> pivots(n);
  double best = 0;
  for (int r = 0; r < runs; ++r) {
    std::vector<double> lu = ColumnMajor(a);
    x.assign(n, 0.0);
    for (int i = 0; i < n; ++i) x[i] = f[i];
    auto start = std::chrono::steady_clock::now();
    dgesv_(&n, &one, lu.data(), &n, pivots.data(), x.data(), &n, &info);
    double ms = Milliseconds(std::chrono::steady_clock::now() - start);
    if (info != 0) return -1;
    if (r == 0 || ms < best) best = ms;
  }
  return best;
}

struct BandSize {
  int n;
  int runs;
};

const BandSize kBandSizes[] = {{1000, 2000}, {10000, 200}, {100000, 20}, {1000000, 5}};

// The best times of the sweep and of dgtsv (which overwrites its bands and
// right-hand side, so each run gets fresh copies before the clock starts).
void TimeSweep(const BandSize& s) {
  BandSystem system = Dominant(s.n, static_cast<uint32_t>(s.n), false, 0);
  Col f = RandomColumn(s.n, static_cast<uint32_t>(s.n)), x;
  int n = s.n, one = 1, info = 0;
  double library = 0, lapack = 0;
  std::vector<double> reference;
  for (int r = 0; r < s.runs; ++r) {
    auto start = std::chrono::steady_clock::now();
    system.t.SolveEquationChaserMethod(x, f);
    double ms = Milliseconds(std::chrono::steady_clock::now() - start);
    if (r == 0 || ms < library) library = ms;
    std::vector<double> dl(system.t.Down().GetPointer(), system.t.Down().GetPointer() + n - 1);
    std::vector<double> d(system.t.Diag().GetPointer(), system.t.Diag().GetPointer() + n);
    std::vector<double> du(system.t.Up().GetPointer(), system.t.Up().GetPointer() + n - 1);
    reference.assign(f.GetPointer(), f.GetPointer() + n);
    start = std::chrono::steady_clock::now();
    dgtsv_(&n, &one, dl.data(), d.data(), du.data(), reference.data(), &n, &info);
    ms = Milliseconds(std::chrono::steady_clock::now() - start);
    if (r == 0 || ms < lapack) lapack = ms;
  }
  printf("%8d %5d %14.3f %14.3f %8.2f %14.2e\n", s.n, s.runs, library, lapack, library / lapack,
         RelativeDifference(x, reference, n));
  fflush(stdout);
}

}  // namespace

int main() {
  printf("dense solve A x = f, best of several runs; residual = ||A x - f|| / (||A|| ||x|| + ||f||) / eps\n");
  printf("%6s %5s %14s %14s %8s %14s %14s\n", "n", "runs", "numerix ms", "LAPACK ms", "ratio", "numerix resid",
         "LAPACK resid");
  for (const Size& s : kSizes) {
    Mat a = WellConditioned(s.n, static_cast<uint32_t>(s.n));
    Col f = RandomColumn(s.n, static_cast<uint32_t>(s.n));
    Col x;
    std::vector<double> reference;
    double library = TimeLibrary(a, f, s.runs, x);
    double lapack = TimeLapack(a, f, s.runs, reference);
    if (lapack < 0) {
      printf("%6d: LAPACK found the system singular\n", s.n);
      return 1;
    }
    printf("%6d %5d %14.3f %14.3f %8.2f %14.1f %14.1f\n", s.n, s.runs, library, lapack, library / lapack,
           RelativeResidual(a, x, f) / DBL_EPSILON, RelativeResidual(a, reference, f) / DBL_EPSILON);
    fflush(stdout);
  }
  printf("\ntridiagonal sweep A x = f against dgtsv, best of several runs; diff = max |x - x_ref| / max |x_ref|\n");
  printf("%8s %5s %14s %14s %8s %14s\n", "n", "runs", "numerix ms", "LAPACK ms", "ratio", "diff");
  for (const BandSize& s : kBandSizes) TimeSweep(s);
  return 0;
}
