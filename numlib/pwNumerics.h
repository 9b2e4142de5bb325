// Free-standing numerical tools: the fast cosine transform over power-of-two
// lengths (pwFCTT, and pwFCTTC bound to one length), a gradient search for an
// extremum (pwFindExtremum), Simpson integration, the integer logarithm and a
// small pseudo-random generator.
//
// The transform object keeps, per level i < n, the 2^i cosines
// cos((2t + 1) pi / (4 * 2^i)) (computed in extended precision) and their
// half-secants, and one work buffer of 2^n doubles that every pass alternates
// with the caller's array, so no pass copies and no call computes a cosine.
// Tables live in vectors: a copied transform owns tables of its own. A length
// above the tables is refused.
//
// The gradient search and the integrator keep their state in locals and
// always end: the search answers 1 (not converged) after its time limit on
// the monotonic clock, after an iteration cap when it runs without a limit,
// or when its step has shrunk to nothing; the integrator refuses a tolerance
// that is not positive and gives up after a fixed number of halvings.
//
// The generator's state is one process-wide word, 7531 at load, updated
// atomically so that concurrent callers each get a value of the sequence.
#pragma once

#include <stdint.h>

#include <vector>

#include "pwArray.h"
#include "pwExport.h"

class PW_EXPORT pwFCTT {
 public:
  // Tables for the lengths 2^0 ... 2^n; n < 0 or n > 30 is refused.
  explicit pwFCTT(int n);
  // In place, natural order: X[k] = (2/N) c(k) sum x[j] cos(pi (2j + 1) k / 2N),
  // c(0) = 1/sqrt 2, else 1. N must be 2^m with 0 <= m <= n.
  void FCT(double* x, int m, int N);
  // The inverse of FCT; N a power of two up to 2^n.
  void IFCT(double* y, int N);
  // The same on an N x N block stored line after line.
  void FCT2D(double* p, int m, int N);
  void IFCT2D(double* p, int N);
  int Levels() const { return LevelCount; }

 private:
  // m for a length N that the tables serve, else BadParameters.
  int CheckLength(int m, int N) const;

  int LevelCount;
  std::vector<double> Work;
  std::vector<std::vector<double> > HalfSecants;
  std::vector<std::vector<double> > Cosines;
};

class PW_EXPORT pwFCTTC {
 public:
  explicit pwFCTTC(int n) : Tables(n), N(1 << n), Levels(n) {}
  void FCT(double* x) { Tables.FCT(x, Levels, N); }
  void IFCT(double* y) { Tables.IFCT(y, N); }
  void FCT2D(double* p) { Tables.FCT2D(p, Levels, N); }
  void IFCT2D(double* p) { Tables.IFCT2D(p, N); }

 private:
  pwFCTT Tables;
  int32_t N;
  int32_t Levels;
};

class PW_EXPORT pwFindExtremum {
 public:
  // Iterations of a search without a time limit before it answers 1.
  static const int kMaxIterations = 100000;

  pwFindExtremum() : MaxTime(-1) {}
  // Whole seconds; -1 for none.
  void SetMaxTime(int32_t seconds) { MaxTime = seconds; }
  int32_t GetMaxTime() const { return MaxTime; }

  typedef double (*Function)(pwArray<double>&, void*);
  typedef void (*Gradient)(pwArray<double>& g, pwArray<double>& x, void*);
  typedef void (*Projection)(pwArray<double>& out, pwArray<double>& in);
  typedef double (*Function1)(double, void*);
  typedef void (*Gradient1)(double& g, double x, void*);

  // Minimises f for step >= 0, maximises it for step < 0, from x0; 0 when
  // |grad| |step| fell below eps, 1 when the search gave up. x holds the last
  // accepted point either way.
  int GradMethod(pwArray<double>& x, Function f, Gradient grad, pwArray<double>& x0, double step, double eps,
                 void* user);
  // Every trial point passes through project first.
  int GradMethod(pwArray<double>& x, Function f, Gradient grad, pwArray<double>& x0, double step, double eps,
                 Projection project, void* user);
  int GradMethod(double& x, Function1 f, Gradient1 grad, double x0, double step, double eps, void* user);

 private:
  int32_t MaxTime;
};

// The integral of f over [a, b] by Simpson's rule, halving the step until
// two estimates differ by less than eps. eps <= 0 or NaN throws
// BadParameters; estimates that still differ after kSimpsonHalvings throw too.
const int kSimpsonHalvings = 24;
PW_EXPORT double pwIntegrateSimpson(double a, double b, double (*f)(double, void*), double eps, void* user);

// floor(log2 n) for n > 0, -1 otherwise.
PW_EXPORT int pwIntLog2(int n);

// Uniform in (0, 1): the states 1 ... 12702 of s = 113 s mod 12703 from 7531.
PW_EXPORT double rnd();
PW_EXPORT double randab(double a, double b);
// Twelve uniform draws summed: approximately normal, mean m, deviation s.
PW_EXPORT double Normal(double m, double s);
// Exponential of rate l.
PW_EXPORT double NegExp(double l);
