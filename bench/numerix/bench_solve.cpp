// bench_solve: times pwMatrix<double>::SolveEquationGaussMethod against
// LAPACK's dgesv on the same dense systems (n = 100, 300, 1000) in one run
// and prints both times and their ratio.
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
  return 0;
}
