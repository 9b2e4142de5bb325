// bench_linalg: times the matrix extension as scripts use it against the
// reference BLAS and LAPACK on the same data, in one run, and prints the
// times and ratios:
//
//   a * b          n = 100, 300, 1000   vs dgemm (the double fast path,
//                                        the conversions to and from
//                                        language values included)
//   a->Det()       n = 100, 300         vs dgetrf (relative difference)
//   a->Inverse()   n = 100, 300         vs dgetrf + dgetri
//   a->SolveSystem(b)  n = 100, 300     vs dgesv
//
// Each script call is a function run by the processor with the matrices as
// its arguments, so the time is what a script pays. The matrices are the
// fixed-seed well-conditioned ones of the LAPACK comparison tests; the best
// of a few runs is kept, and the largest difference between the two answers
// is printed beside the times, so a fast wrong answer shows.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <vector>

#include "LapackReference.h"
#include "ProcessorHarness.h"

extern "C" void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
                       const double* alpha, const double* a, const int* lda, const double* b, const int* ldb,
                       const double* beta, double* c, const int* ldc, size_t, size_t);

namespace {

using lapackref::Mat;

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Best(int runs, const std::function<void()>& work) {
  double best = 0;
  for (int r = 0; r < runs; ++r) {
    auto start = std::chrono::steady_clock::now();
    work();
    double ms = Milliseconds(std::chrono::steady_clock::now() - start);
    if (r == 0 || ms < best) best = ms;
  }
  return best;
}

class Bench {
 public:
  Bench() : Registry(new ZVConnect), P(new ScriptProcessor(Registry)) {
    if (P->Run("Zelk->Load(\"matrices\");") != 0) {
      fprintf(stderr, "cannot load the matrix classes: %s\n", P->Err.c_str());
      exit(1);
    }
  }
  ~Bench() {
    delete P;
    delete Registry;
  }

  void MakeMatrix(const Mat& a, Variable& m) {
    VarRegister size[2];
    size[0] = a.ColumnLen();
    size[1] = a.LineLen();
    P->MakeInstance(m, "Matrix", size, 2);
    for (int i = 0; i < a.ColumnLen(); ++i)
      for (int j = 0; j < a.LineLen(); ++j) m.GetArray()[i].GetArray()[j] = a(i, j);
  }
  void MakeColumn(const lapackref::Col& f, int n, Variable& v) {
    VarRegister size;
    size = n;
    P->MakeInstance(v, "MVector", &size, 1);
    for (int i = 0; i < n; ++i) v.GetArray()[i] = f[i];
  }
  // Runs the source as a function of the arguments; the result in `out`.
  void Call(const char* source, Variable* a, Variable* b, Variable& out) {
    VarRegister args[2];
    int count = 0;
    args[count++].PointTo(a);
    if (b) args[count++].PointTo(b);
    VarRegister result;
    if (P->RunFunction(result, source, args, count) != 0) {
      fprintf(stderr, "%s failed: %s\n", source, P->Err.c_str());
      exit(1);
    }
    out.Clear();
    out.Move(result.GetVar());
  }
  static double At(Variable& m, int i, int j) { return m.GetArray()[i].GetArray()[j].GetDoubleNumb(); }

  AbsentIniFile Ini;
  ZVConnect* Registry;
  ScriptProcessor* P;
};

void Row(const char* what, int n, double script, double reference, double difference) {
  printf("| %s | %d | %.2f | %.3f | %.1f | %.1e |\n", what, n, script, reference, script / reference, difference);
}

}  // namespace

int main() {
  Bench bench;
  printf("| operation | n | script ms | reference ms | script / reference | max difference |\n");
  printf("|---|---:|---:|---:|---:|---:|\n");
  const struct {
    int n, runs;
  } products[] = {{100, 5}, {300, 3}, {1000, 1}};
  for (const auto& s : products) {
    int n = s.n;
    Mat a = lapackref::WellConditioned(n, 11 + n), b = lapackref::WellConditioned(n, 12 + n);
    Variable ma, mb, product;
    bench.MakeMatrix(a, ma);
    bench.MakeMatrix(b, mb);
    double script = Best(s.runs, [&] { bench.Call("param a, b; return a * b;", &ma, &mb, product); });
    std::vector<double> ca = lapackref::ColumnMajor(a), cb = lapackref::ColumnMajor(b), cc(ca.size());
    const double one = 1.0, zero = 0.0;
    double reference = Best(s.runs, [&] {
      dgemm_("N", "N", &n, &n, &n, &one, ca.data(), &n, cb.data(), &n, &zero, cc.data(), &n, 1, 1);
    });
    double difference = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        difference = fmax(difference, fabs(Bench::At(product, i, j) - cc[static_cast<size_t>(j) * n + i]));
    Row("a * b", n, script, reference, difference);
  }
  const struct {
    int n, runs;
  } solvers[] = {{100, 3}, {300, 1}};
  for (const auto& s : solvers) {
    int n = s.n;
    Mat a = lapackref::WellConditioned(n, 21 + n);
    lapackref::Col f = lapackref::RandomColumn(n, 21 + n);
    Variable ma, vb, out;
    bench.MakeMatrix(a, ma);
    bench.MakeColumn(f, n, vb);

    // The determinant of a scaled copy, whose singular values lie near 1, so
    // that it neither overflows nor underflows a double at n = 300.
    Mat scaled = lapackref::Copy(a);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) scaled(i, j) /= 2.0 * sqrt(static_cast<double>(n));
    Variable ms;
    bench.MakeMatrix(scaled, ms);
    double script = Best(s.runs, [&] { bench.Call("param a; return a->Det();", &ms, nullptr, out); });
    double det = out.GetDoubleNumb(), expected = 0;
    double reference = Best(s.runs, [&] { expected = lapackref::Det(lapackref::Factor(scaled)); });
    Row("a->Det()", n, script, reference, fabs(det / expected - 1.0));

    script = Best(s.runs, [&] { bench.Call("param a; return a->Inverse();", &ma, nullptr, out); });
    Mat inverse;
    reference = Best(s.runs, [&] { lapackref::Inverse(a, inverse); });
    double difference = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) difference = fmax(difference, fabs(Bench::At(out, i, j) - inverse(i, j)));
    Row("a->Inverse()", n, script, reference, difference);

    script = Best(s.runs, [&] { bench.Call("param a, b; return a->SolveSystem(b);", &ma, &vb, out); });
    std::vector<double> x;
    reference = Best(s.runs, [&] { lapackref::Solve(a, f, x); });
    difference = 0;
    for (int i = 0; i < n; ++i) difference = fmax(difference, fabs(out.GetArray()[i].GetDoubleNumb() - x[i]));
    Row("a->SolveSystem(b)", n, script, reference, difference);
  }
  return 0;
}
