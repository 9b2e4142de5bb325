// LAPACK as the reference for the Gauss solvers of pwMatrix<double>, shared
// by the comparison tests and the solver benchmark.
//
// LAPACK is Fortran: it is called through its Fortran symbols (trailing
// underscore, every argument by address, 32-bit INTEGER, and a hidden length
// after each CHARACTER argument), and it keeps matrices column by column
// while pwMatrix fresh storage is line after line, so every matrix is copied
// into a column-major array first. The systems come from a fixed-seed
// generator whose sequence is defined by the C++ standard (mt19937), so the
// same seed gives the same matrix on every machine. Nothing of numerix links
// LAPACK; only these test and benchmark programs do.
#pragma once

#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include <random>
#include <vector>

#include "pwMatrix.h"
#include "pwVector.h"

extern "C" {
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b, const int* ldb, int* info);
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work, const int* lwork, int* info);
double dlange_(const char* norm, const int* m, const int* n, const double* a, const int* lda, double* work,
               size_t normLength);
void dgecon_(const char* norm, const int* n, const double* a, const int* lda, const double* anorm, double* rcond,
             double* work, int* iwork, int* info, size_t normLength);
void dgtsv_(const int* n, const int* nrhs, double* dl, double* d, double* du, double* b, const int* ldb, int* info);
void dgbsv_(const int* n, const int* kl, const int* ku, const int* nrhs, double* ab, const int* ldab, int* ipiv,
            double* b, const int* ldb, int* info);
}

namespace lapackref {

typedef pwMatrix<double> Mat;
typedef pwColumnVector<double> Col;

// Uniform in [-1, 1), from the raw words of the generator.
inline double Uniform(std::mt19937& g) { return static_cast<double>(g()) / 2147483648.0 - 1.0; }

// R + 2 sqrt(n) P with R uniform in [-1, 1) and P a random permutation
// matrix. The spectral norm of R is about 1.2 sqrt(n), so the singular
// values stay within a small factor of 2 sqrt(n) and the condition number
// stays small at every size, while the large elements sit off the diagonal,
// so that the pivot search has lines to exchange.
inline Mat WellConditioned(int n, uint32_t seed) {
  std::mt19937 g(seed);
  Mat a(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a(i, j) = Uniform(g);
  std::vector<int> column(n);
  for (int i = 0; i < n; ++i) column[i] = i;
  for (int i = n - 1; i > 0; --i) std::swap(column[i], column[g() % (i + 1)]);
  for (int i = 0; i < n; ++i) a(i, column[i]) += 2.0 * sqrt(static_cast<double>(n));
  return a;
}

inline Col RandomColumn(int n, uint32_t seed) {
  std::mt19937 g(seed ^ 0x9e3779b9u);
  Col f(n);
  for (int i = 0; i < n; ++i) f[i] = Uniform(g);
  return f;
}

// The Hilbert matrix, 1 / (i + j + 1): its condition number grows about
// e^(3.5 n).
inline Mat Hilbert(int n) {
  Mat a(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a(i, j) = 1.0 / (i + j + 1);
  return a;
}

// A fresh matrix with the same values, line after line; the solver works in
// place and must not change the caller's system.
inline Mat Copy(const Mat& a) {
  Mat c;
  c = a;
  return c;
}

inline Col Copy(const Col& f) {
  Col c;
  c = f;
  return c;
}

inline std::vector<double> ColumnMajor(const Mat& a) {
  std::vector<double> c(static_cast<size_t>(a.ColumnLen()) * a.LineLen());
  for (int j = 0; j < a.LineLen(); ++j)
    for (int i = 0; i < a.ColumnLen(); ++i) c[static_cast<size_t>(j) * a.ColumnLen() + i] = a(i, j);
  return c;
}

// x with A x = f by dgesv; returns INFO (> 0: an exactly zero pivot).
inline int Solve(const Mat& a, const Col& f, std::vector<double>& x) {
  int n = a.ColumnLen(), one = 1, info = 0;
  std::vector<double> lu = ColumnMajor(a);
  std::vector<int> pivots(n);
  x.resize(n);
  for (int i = 0; i < n; ++i) x[i] = f[i];
  dgesv_(&n, &one, lu.data(), &n, pivots.data(), x.data(), &n, &info);
  return info;
}

// The LU factors by dgetrf, kept for Det and Inverse.
struct Factors {
  int n;
  std::vector<double> lu;  // column-major
  std::vector<int> pivots;
  int info;
};

inline Factors Factor(const Mat& a) {
  Factors f = {a.ColumnLen(), ColumnMajor(a), std::vector<int>(a.ColumnLen()), 0};
  dgetrf_(&f.n, &f.n, f.lu.data(), &f.n, f.pivots.data(), &f.info);
  return f;
}

// The product of U's diagonal, negated for every exchange.
inline double Det(const Factors& f) {
  double det = 1.0;
  for (int i = 0; i < f.n; ++i) {
    det *= f.lu[static_cast<size_t>(i) * f.n + i];
    if (f.pivots[i] != i + 1) det = -det;
  }
  return det;
}

// The inverse by dgetri, as a fresh matrix; returns INFO.
inline int Inverse(const Mat& a, Mat& inverse) {
  Factors f = Factor(a);
  if (f.info != 0) return f.info;
  int lwork = -1, info = 0;
  double size = 0;
  dgetri_(&f.n, f.lu.data(), &f.n, f.pivots.data(), &size, &lwork, &info);
  lwork = static_cast<int>(size);
  std::vector<double> work(lwork);
  dgetri_(&f.n, f.lu.data(), &f.n, f.pivots.data(), work.data(), &lwork, &info);
  inverse.Set(f.n, f.n);
  for (int i = 0; i < f.n; ++i)
    for (int j = 0; j < f.n; ++j) inverse(i, j) = f.lu[static_cast<size_t>(j) * f.n + i];
  return info;
}

// The estimate of the 1-norm condition number by dgecon.
inline double Condition(const Mat& a) {
  int n = a.ColumnLen(), info = 0;
  std::vector<double> work(4 * n);
  std::vector<int> iwork(n);
  std::vector<double> column = ColumnMajor(a);
  double norm = dlange_("1", &n, &n, column.data(), &n, work.data(), 1);
  Factors f = Factor(a);
  double rcond = 0;
  dgecon_("1", &n, f.lu.data(), &n, &norm, &rcond, work.data(), iwork.data(), &info, 1);
  return 1.0 / rcond;
}

// ---- measures of agreement, in the maximum norm

template <class V>
double MaxNorm(const V& v, int n) {
  double m = 0;
  for (int i = 0; i < n; ++i) m = fmax(m, fabs(v[i]));
  return m;
}

inline double MaxNorm(const Mat& a) {
  double m = 0;
  for (int i = 0; i < a.ColumnLen(); ++i) {
    double sum = 0;
    for (int j = 0; j < a.LineLen(); ++j) sum += fabs(a(i, j));
    m = fmax(m, sum);
  }
  return m;
}

// ||A x - f|| / (||A|| ||x|| + ||f||): of the order of n epsilon for a
// backward stable solver, whatever the condition.
template <class V>
double RelativeResidual(const Mat& a, const V& x, const Col& f) {
  int n = a.ColumnLen();
  double r = 0;
  for (int i = 0; i < n; ++i) {
    double sum = -f[i];
    for (int j = 0; j < n; ++j) sum += a(i, j) * x[j];
    r = fmax(r, fabs(sum));
  }
  return r / (MaxNorm(a) * MaxNorm(x, n) + MaxNorm(f, n));
}

// ||x - y|| / ||y||.
template <class V, class W>
double RelativeDifference(const V& x, const W& y, int n) {
  double d = 0;
  for (int i = 0; i < n; ++i) d = fmax(d, fabs(x[i] - y[i]));
  return d / MaxNorm(y, n);
}

inline double RelativeDifference(const Mat& x, const Mat& y) {
  double d = 0;
  for (int i = 0; i < y.ColumnLen(); ++i) {
    double line = 0;
    for (int j = 0; j < y.LineLen(); ++j) line += fabs(x(i, j) - y(i, j));
    d = fmax(d, line);
  }
  return d / MaxNorm(y);
}

// ||A X - I|| / (||A|| ||X||).
inline double InverseResidual(const Mat& a, const Mat& x) {
  int n = a.ColumnLen();
  double r = 0;
  for (int i = 0; i < n; ++i) {
    double line = 0;
    for (int j = 0; j < n; ++j) {
      double sum = i == j ? -1.0 : 0.0;
      for (int k = 0; k < n; ++k) sum += a(i, k) * x(k, j);
      line += fabs(sum);
    }
    r = fmax(r, line);
  }
  return r / (MaxNorm(a) * MaxNorm(x));
}

}  // namespace lapackref
