// The cosine transform, the gradient search, Simpson integration, the
// integer logarithm and the random generator.
#include "pwNumerics.h"

#include <math.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <utility>

#include "pwException.h"

// ---- cosine transform

pwFCTT::pwFCTT(int n) : LevelCount(n) {
  // The bound of 30 keeps 1 << n and the 2 * t + 1 of the table loop inside an int, and it is
  // tested before any table is sized.
  if (n < 0 || n > 30) throw BadParameters("pwFCTT : number of levels out of range");
  Work.assign(static_cast<size_t>(1) << n, 0.0);
  HalfSecants.resize(n);
  Cosines.resize(n);
  const double pi = 3.141592653589793;
  for (int i = 0; i < n; ++i) {
    int count = 1 << i;
    Cosines[i].resize(count);
    HalfSecants[i].resize(count);
    long double angle = static_cast<long double>(pi) / (4.0L * count);
    for (int t = 0; t < count; ++t) {
      double c = static_cast<double>(cosl((2 * t + 1) * angle));
      Cosines[i][t] = c;
      // The largest angle is (2 * count - 1) pi / (4 * count), just under pi/2, so c is never zero
      // and the quotient stays finite.
      HalfSecants[i][t] = 0.5 / c;
    }
  }
}

// m is tested before it is used as a shift count. A length that is no power of two fails as well:
// for N = 6 pwIntLog2 gives 2, and 1 << 2 is not 6.
int pwFCTT::CheckLength(int m, int N) const {
  if (m < 0 || m > LevelCount || N != (1 << m)) throw BadParameters("pwFCTT : length out of the tables' range");
  return m;
}

// Pass k splits each of the a interleaved sequences of length M into two of half the length, one
// for the even and one for the odd coefficients. For {3, 1} the single pass gives the mean 2 and 2
// cos(pi/4) = 1.414, and the last line scales the 2 to 2.828. Work is overwritten by each call, so
// concurrent calls need separate objects.
void pwFCTT::FCT(double* x, int m, int N) {
  CheckLength(m, N);
  if (N > 1) {
    double* src = x;
    double* dst = Work.data();
    for (int k = 0; k < m; ++k) {
      int a = 1 << k, M = N / a;
      const double* C = Cosines[m - 1 - k].data();
      for (int j = 0; j < a; ++j)
        for (int t = 0; t < M / 2; ++t) {
          double lo = src[j + t * a], hi = src[j + (M - 1 - t) * a];
          dst[j + 2 * t * a] = (hi + lo) * 0.5;
          dst[j + (2 * t + 1) * a] = (lo - hi) * C[t];
        }
      std::swap(src, dst);
    }
    // An odd number of passes leaves the result in Work.
    if (src != x) memcpy(x, src, sizeof(double) * N);
    // Each odd output still holds the sum of two neighbouring odd coefficients. The shortest
    // sequences go first and t rises, since each subtraction needs a corrected predecessor: for N
    // = 8, x[6] -= x[2] and x[7] -= x[3], then x[3] -= x[1], x[5] -= x[3], x[7] -= x[5].
    for (int k = m - 2; k >= 0; --k) {
      int a = 1 << k, M = N / a;
      for (int j = 0; j < a; ++j)
        for (int t = 1; t < M / 2; ++t) x[j + (2 * t + 1) * a] -= x[j + (2 * t - 1) * a];
    }
  }
  x[0] *= sqrt(2.0);
}

void pwFCTT::IFCT(double* y, int N) {
  int m = pwIntLog2(N);
  CheckLength(m, N);
  y[0] /= sqrt(2.0);
  if (N == 1) return;
  // Both loops run opposite to those in FCT: t falls, so the element added has not itself been
  // changed yet at this level.
  for (int k = 0; k <= m - 2; ++k) {
    int a = 1 << k, M = N / a;
    for (int j = 0; j < a; ++j)
      for (int t = M / 2 - 1; t >= 1; --t) y[j + (2 * t + 1) * a] += y[j + (2 * t - 1) * a];
  }
  double* src = y;
  double* dst = Work.data();
  for (int L = 0; L < m; ++L) {
    int h = N >> (L + 1), s = 2 * h, count = 1 << L;
    const double* H = HalfSecants[L].data();
    for (int j = 0; j < h; ++j)
      for (int t = 0; t < count; ++t) {
        // Pass L undoes pass m - 1 - L of FCT: u is the mean of a mirrored pair and v half its
        // difference, so u + v and u - v give back lo and hi.
        double u = src[j + t * s], v = H[t] * src[h + j + t * s];
        dst[j + t * h] = u + v;
        dst[N - h + j - t * h] = u - v;
      }
    std::swap(src, dst);
  }
  if (src != y) memcpy(y, src, sizeof(double) * N);
}

namespace {

void Transpose(double* p, int N) {
  for (int i = 0; i < N; ++i)
    for (int k = 0; k < i; ++k) std::swap(p[i * N + k], p[k * N + i]);
}

}  // namespace

void pwFCTT::FCT2D(double* p, int m, int N) {
  CheckLength(m, N);
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < N; ++i) FCT(p + i * N, m, N);
    Transpose(p, N);
  }
}

void pwFCTT::IFCT2D(double* p, int N) {
  CheckLength(pwIntLog2(N), N);
  for (int pass = 0; pass < 2; ++pass) {
    // A pass of FCT2D ends with the transpose, so its inverse has to begin with it.
    Transpose(p, N);
    for (int i = 0; i < N; ++i) IFCT(p + i * N, N);
  }
}

// ---- gradient search

namespace {

typedef std::chrono::steady_clock Clock;

// Whether the search has run out of time: more whole seconds than the limit
// since it started, on the monotonic clock.
bool OutOfTime(int32_t limit, Clock::time_point start) {
  if (limit == -1) return false;
  // The cast truncates: a limit of 2 ends the search once 3 full seconds have passed. A negative
  // limit other than -1 ends it at the first check.
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
  return seconds > limit;
}

// The search on a point type P, the shared part of the three forms. Trial
// computes the (projected) point x - step G into p and returns sigma f(p);
// GradientNorm computes G at x and returns |G|.
template <class P, class Trial, class GradientAt>
int Search(int32_t limit, P& x, double step, double eps, Trial trial, GradientAt gradientAt, double best) {
  Clock::time_point start = Clock::now();
  P remembered, candidate;
  for (int iteration = 0;; ++iteration) {
    if (OutOfTime(limit, start)) return 1;
    if (limit == -1 && iteration >= pwFindExtremum::kMaxIterations) return 1;
    double norm = gradientAt(x);
    bool improved = false;
    double rememberedValue = best;
    // Doubles the step while the value keeps falling, at most ten trials. With success at 1, 2 and
    // 4 and failure at 8, the halving below returns to 4, the step of the remembered point.
    for (int k = 0; k < 10; ++k) {
      double v = trial(x, step, candidate);
      if (!(v < rememberedValue)) break;
      remembered = candidate;
      rememberedValue = v;
      improved = true;
      step *= 2;
    }
    step /= 2;
    if (!improved) {
      for (;;) {
        double v = trial(x, step, candidate);
        // A value that is no improvement (also NaN) halves the step.
        if (!(v < best)) step /= 2;
        // Tested before the trial is accepted, so a step already this small ends the search at x
        // even when the trial was better.
        if (norm * fabs(step) < eps) return 0;
        if (v < best) {
          remembered = candidate;
          rememberedValue = v;
          break;
        }
        // Nothing left to try: the step has shrunk to zero (eps <= 0 or NaN)
        // or grown past the largest double.
        if (step == 0 || !isfinite(step)) return 1;
      }
    }
    // Reached only with an improvement, so remembered has been set in this iteration.
    x = remembered;
    best = rememberedValue;
    if (norm * fabs(step) < eps) return 0;
  }
}

}  // namespace

int pwFindExtremum::GradMethod(pwArray<double>& x, Function f, Gradient grad, pwArray<double>& x0, double step,
                               double eps, void* user) {
  return GradMethod(x, f, grad, x0, step, eps, nullptr, user);
}

int pwFindExtremum::GradMethod(pwArray<double>& x, Function f, Gradient grad, pwArray<double>& x0, double step,
                               double eps, Projection project, void* user) {
  // For a negative step, at - g * s climbs the gradient, and the sign turns the maximum of f into
  // a minimum for Search.
  double sigma = step >= 0 ? 1.0 : -1.0;
  x = x0;
  pwArray<double> g;
  auto trial = [&](pwArray<double>& at, double s, pwArray<double>& out) {
    if (project) {
      // Only trial points are projected; x0 is used as given. The norm is that of the unprojected
      // gradient, so at a constrained extremum the search stops through the shrinking step.
      pwArray<double> raw = at - g * s;
      project(out, raw);
    } else {
      out = at - g * s;
    }
    return sigma * f(out, user);
  };
  auto gradientAt = [&](pwArray<double>& at) {
    // Search calls this before the trials of each iteration; they read the g it leaves here.
    grad(g, at, user);
    return sqrt(g.ScalarMul(g));
  };
  return Search(MaxTime, x, step, eps, trial, gradientAt, sigma * f(x, user));
}

int pwFindExtremum::GradMethod(double& x, Function1 f, Gradient1 grad, double x0, double step, double eps,
                               void* user) {
  double sigma = step >= 0 ? 1.0 : -1.0;
  x = x0;
  double g = 0;
  auto trial = [&](double& at, double s, double& out) {
    out = at - g * s;
    return sigma * f(out, user);
  };
  auto gradientAt = [&](double& at) {
    grad(g, at, user);
    return fabs(g);
  };
  return Search(MaxTime, x, step, eps, trial, gradientAt, sigma * f(x, user));
}

// ---- integration

double pwIntegrateSimpson(double a, double b, double (*f)(double, void*), double eps, void* user) {
  if (!(eps > 0)) throw BadParameters("pwIntegrateSimpson : eps must be positive");
  // Six times the Simpson sums; every halving evaluates f at the new
  // midpoints only, counted rather than compared against b so that rounding
  // of the abscissae never adds or drops a point.
  double h = (b - a) / 2;
  double fa = f(a, user), fb = f(b, user);
  double T = 4 * f(a + h, user), S = 0;
  double I = 2 * h * (fa + fb + T);
  long midpoints = 1;
  for (int halving = 0; halving < kSimpsonHalvings; ++halving) {
    S += T / 2;
    double wide = h;
    h /= 2;
    midpoints *= 2;
    double sum = 0;
    for (long i = 0; i < midpoints; ++i) sum += f(a + (2 * i + 1) * h, user);
    T = 4 * sum;
    double next = wide * (S + T + fa + fb);
    // Both sums are six times the integral, hence 6 * eps. A NaN from f never passes this test and
    // ends in the throw below.
    if (fabs(next - I) < 6 * eps) return next / 6;
    I = next;
  }
  throw BadParameters("pwIntegrateSimpson : no convergence");
}

// ---- integer logarithm and random numbers

int pwIntLog2(int n) {
  int r = -1;
  for (unsigned v = n > 0 ? static_cast<unsigned>(n) : 0; v > 0; v >>= 1) ++r;
  return r;
}

namespace {

std::atomic<int32_t> seed(7531);

// Computes 113 s mod 12703 with s / 113 as an estimate of the quotient. The estimate may be one
// too low, never more, so one subtraction suffices: 225 gives 12722, then 19. From a state in 1
// ... 12702 the result is never 0.
int32_t Next(int32_t s) {
  s = 113 * s - 12703 * (s / 113);
  if (s > 12703) s -= 12703;
  return s;
}

}  // namespace

double rnd() {
  int32_t old = seed.load(std::memory_order_relaxed), next;
  do {
    // A failed exchange reloads old, so next is computed again from the state another thread
    // stored.
    next = Next(old);
  } while (!seed.compare_exchange_weak(old, next, std::memory_order_relaxed));
  return next * (1.0 / 12703);
}

double randab(double a, double b) { return a + rnd() * (b - a); }

double Normal(double m, double s) {
  double c = rnd();
  // Twelve draws have mean 6 and variance 12 * 1/12 = 1, so subtracting 6 standardises the sum.
  // The result stays within 6 s of m.
  for (int i = 0; i < 11; ++i) c = rnd() + c;
  return m + s * (c - 6);
}

// Inverts the distribution function. rnd() is never 0, so the logarithm is finite and, for
// positive l, the result stays below about 9.45 / l.
double NegExp(double l) { return -log(rnd()) / l; }
