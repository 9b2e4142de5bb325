// Banded systems for the tridiagonal solvers and their LAPACK counterparts,
// shared by the comparison tests and the solver benchmark.
//
// The systems are strictly diagonally dominant (every diagonal element
// exceeds the sum of the moduli of the others in its line by at least one),
// so every solver, with or without line exchanges, meets no small pivot and
// the solution is well conditioned at every size. Values come from the
// fixed-seed generator of LapackReference.h.
#pragma once

#include <math.h>

#include <random>
#include <vector>

#include "LapackReference.h"
#include "pwMatrix3Diag.h"

namespace lapackref {

typedef pwMatrix3Diag<double> Tri;
typedef pwVector<double> Band;

// A band system: the three central bands, the two outer ones (n - 2
// elements, zero for a tridiagonal system) and the six corners of the cyclic
// five-band form (c[0] ... c[5]: A(0, n-1), A(n-1, 0), A(0, n-2), A(1, n-1),
// A(n-2, 0), A(n-1, 1)).
struct BandSystem {
  Tri t;
  Band up2, down2;
  double c[6];
};

// outer: whether the outer bands are filled; corners: how many corners are
// filled (0, 2 for the cyclic sweep, 6). Each diagonal element gets a random
// sign and a modulus of one plus a random part plus the sum of its line.
inline BandSystem Dominant(int n, uint32_t seed, bool outer, int corners) {
  std::mt19937 g(seed);
  BandSystem s;
  s.t.Set(n);
  s.up2.Set(n - 2 > 0 ? n - 2 : 0);
  s.down2.Set(n - 2 > 0 ? n - 2 : 0);
  for (int i = 0; i < n - 1; ++i) {
    s.t.Up()[i] = Uniform(g);
    s.t.Down()[i] = Uniform(g);
  }
  for (int i = 0; i < n - 2; ++i) {
    s.up2[i] = outer ? Uniform(g) : 0.0;
    s.down2[i] = outer ? Uniform(g) : 0.0;
  }
  for (int k = 0; k < 6; ++k) s.c[k] = k < corners ? Uniform(g) : 0.0;
  std::vector<double> line(n, 0.0);
  for (int i = 0; i < n - 1; ++i) {
    line[i] += fabs(s.t.Up()[i]);
    line[i + 1] += fabs(s.t.Down()[i]);
  }
  for (int i = 0; i < n - 2; ++i) {
    line[i] += fabs(s.up2[i]);
    line[i + 2] += fabs(s.down2[i]);
  }
  int at[6][2] = {{0, n - 1}, {n - 1, 0}, {0, n - 2}, {1, n - 1}, {n - 2, 0}, {n - 1, 1}};
  for (int k = 0; k < 6; ++k) line[at[k][0]] += fabs(s.c[k]);
  for (int i = 0; i < n; ++i) {
    double modulus = 1.0 + fabs(Uniform(g)) + line[i];
    s.t.Diag()[i] = (g() & 1) ? modulus : -modulus;
  }
  return s;
}

// The dense matrix of a band system, corners included.
inline Mat Dense(const BandSystem& s) {
  int n = s.t.LineLen();
  Mat a = s.t.GetMatrix();
  for (int i = 0; i < n - 2; ++i) {
    a(i, i + 2) += s.up2[i];
    a(i + 2, i) += s.down2[i];
  }
  int at[6][2] = {{0, n - 1}, {n - 1, 0}, {0, n - 2}, {1, n - 1}, {n - 2, 0}, {n - 1, 1}};
  for (int k = 0; k < 6; ++k) a(at[k][0], at[k][1]) += s.c[k];
  return a;
}

// dgtsv on copies of the bands; b holds the right-hand sides column after
// column (n each) and receives the solutions. Returns INFO.
inline int Dgtsv(const Tri& t, std::vector<double>& b, int nrhs) {
  int n = t.LineLen(), info = 0;
  std::vector<double> dl(n - 1), d(n), du(n - 1);
  for (int i = 0; i < n; ++i) d[i] = t.Diag()[i];
  for (int i = 0; i < n - 1; ++i) {
    dl[i] = t.Down()[i];
    du[i] = t.Up()[i];
  }
  dgtsv_(&n, &nrhs, dl.data(), d.data(), du.data(), b.data(), &n, &info);
  return info;
}

// dgbsv with kl = ku = 2 on the five central bands.
inline int Dgbsv(const BandSystem& s, std::vector<double>& b, int nrhs) {
  int n = s.t.LineLen(), kl = 2, ku = 2, ldab = 2 * kl + ku + 1, info = 0;
  std::vector<double> ab(static_cast<size_t>(ldab) * n, 0.0);
  std::vector<int> pivots(n);
  Mat a = Dense(s);
  for (int j = 0; j < n; ++j)
    for (int i = j - ku; i <= j + kl; ++i)
      if (i >= 0 && i < n) ab[static_cast<size_t>(j) * ldab + kl + ku + i - j] = a(i, j);
  dgbsv_(&n, &kl, &ku, &nrhs, ab.data(), &ldab, pivots.data(), b.data(), &n, &info);
  return info;
}

}  // namespace lapackref
