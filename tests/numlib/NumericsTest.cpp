// The cosine transform against its O(N^2) definition in long double, the
// gradient search, Simpson integration, the integer logarithm and the
// random generator.
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "NumTestSupport.h"
#include "pwNumerics.h"

namespace {

// X[k] = (2/N) c(k) sum x[n] cos(pi (2n + 1) k / 2N), in long double.
std::vector<long double> Definition(const std::vector<double>& x) {
  int N = static_cast<int>(x.size());
  std::vector<long double> X(N);
  const long double pi = 3.141592653589793238462643383279502884L;
  for (int k = 0; k < N; ++k) {
    long double sum = 0;
    for (int n = 0; n < N; ++n) sum += x[n] * cosl(pi * (2 * n + 1) * k / (2.0L * N));
    // The first coefficient carries the extra factor 1 / sqrt(2), which makes a constant x come
    // out as sqrt(2) x at k = 0 and 0 elsewhere.
    X[k] = sum * 2.0L / N * (k == 0 ? 1.0L / sqrtl(2.0L) : 1.0L);
  }
  return X;
}

std::vector<double> RandomValues(int N, unsigned seed) {
  // A fixed seed repeats the same values at each run, so a length that fails can be run again.
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> x(N);
  for (double& v : x) v = u(g);
  return x;
}

double MaxAbs(const std::vector<double>& x) {
  double m = 0;
  for (double v : x) m = std::max(m, fabs(v));
  return m;
}

// The transform's error grows with the number of passes; c N eps max |x|
// with c = 4 holds with room at every length (the observed factor stays
// below 1).
const double kC = 4.0;

TEST(NumericsTest, FctExactCase) {
  // Three levels give tables for lengths up to 2^3 = 8, and shorter powers of two use the same
  // object. FCT takes the exponent and the length, which must agree.
  pwFCTT t(3);
  double x[4] = {1, 2, 3, 4};
  t.FCT(x, 2, 4);
  // The first value is (2 / 4) * 10 / sqrt(2) = 3.5355..., and the third vanishes because 1 - 2 -
  // 3 + 4 = 0.
  const double want[4] = {3.5355339059327, -1.5771610149495, 0, -0.1120853822920};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(x[k], want[k], 1e-13) << k;
  double c[8] = {2, 2, 2, 2, 2, 2, 2, 2};
  t.FCT(c, 3, 8);
  EXPECT_NEAR(c[0], 2 * sqrt(2.0), 1e-15);
  for (int k = 1; k < 8; ++k) EXPECT_NEAR(c[k], 0, 1e-15);
  t.IFCT(c, 8);
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(c[k], 2, 1e-15);
  pwFCTTC single(0);
  double one = 3;
  single.FCT(&one);
  // At length 1 the definition is (2 / 1) * 3 / sqrt(2) = 3 sqrt(2).
  EXPECT_EQ(one, 3 * sqrt(2.0));
  single.IFCT(&one);
  EXPECT_NEAR(one, 3, 1e-15);
}

TEST(NumericsTest, FctMatchesTheDefinitionAndInverts) {
  pwFCTT t(10);
  for (int m = 0; m <= 10; ++m) {
    int N = 1 << m;
    std::vector<double> x = RandomValues(N, 100 + m), y = x;
    std::vector<long double> want = Definition(x);
    t.FCT(y.data(), m, N);
    double tolerance = kC * N * DBL_EPSILON * MaxAbs(x);
    double worst = 0;
    for (int k = 0; k < N; ++k) worst = std::max(worst, static_cast<double>(fabsl(y[k] - want[k])));
    EXPECT_LE(worst, tolerance) << "N = " << N;
    // The inverse works on the computed y and not on the reference, so the errors of both
    // directions together have to stay within the tolerance of one.
    t.IFCT(y.data(), N);
    worst = 0;
    for (int k = 0; k < N; ++k) worst = std::max(worst, fabs(y[k] - x[k]));
    EXPECT_LE(worst, tolerance) << "N = " << N;
  }
}

TEST(NumericsTest, Fct2dMatchesTheDefinitionOnLinesAndColumns) {
  pwFCTT t(6);
  for (int m = 0; m <= 6; ++m) {
    int N = 1 << m;
    std::vector<double> p = RandomValues(N * N, 200 + m), q = p;
    // The definition on every line, then on every column.
    std::vector<long double> rows(N * N), want(N * N);
    // The two-dimensional transform separates: rows keeps the result of the line pass, and the
    // column pass below reads only from it, so no finished element is used as input again.
    for (int i = 0; i < N; ++i) {
      std::vector<long double> r = Definition(std::vector<double>(p.begin() + i * N, p.begin() + (i + 1) * N));
      for (int j = 0; j < N; ++j) rows[i * N + j] = r[j];
    }
    const long double pi = 3.141592653589793238462643383279502884L;
    for (int j = 0; j < N; ++j)
      for (int k = 0; k < N; ++k) {
        long double sum = 0;
        for (int n = 0; n < N; ++n) sum += rows[n * N + j] * cosl(pi * (2 * n + 1) * k / (2.0L * N));
        want[k * N + j] = sum * 2.0L / N * (k == 0 ? 1.0L / sqrtl(2.0L) : 1.0L);
      }
    t.FCT2D(q.data(), m, N);
    // Two passes add their errors, and the second works on values up to 2 max |x|, the bound that
    // (2 / N) times N terms gives. The two factors of 2 leave room for this.
    double tolerance = 2 * kC * N * DBL_EPSILON * MaxAbs(p) * 2;
    double worst = 0;
    for (int i = 0; i < N * N; ++i) worst = std::max(worst, static_cast<double>(fabsl(q[i] - want[i])));
    EXPECT_LE(worst, tolerance) << "N = " << N;
    t.IFCT2D(q.data(), N);
    worst = 0;
    for (int i = 0; i < N * N; ++i) worst = std::max(worst, fabs(q[i] - p[i]));
    EXPECT_LE(worst, tolerance) << "N = " << N;
  }
}

TEST(NumericsTest, FctRefusesLengthsBeyondItsTablesAndCopiesOwnTheirTables) {
  pwFCTT t(2);
  double x[8] = {0};
  // The tables reach length 4. The calls fail in different ways: level 3 is too high, length 3 is
  // not 2^2, and the inverse is given 8 directly.
  EXPECT_EQ(BadParametersText([&] { t.FCT(x, 3, 8); }), Invalid("pwFCTT : length out of the tables' range"));
  EXPECT_EQ(BadParametersText([&] { t.FCT(x, 2, 3); }), Invalid("pwFCTT : length out of the tables' range"));
  EXPECT_EQ(BadParametersText([&] { t.IFCT(x, 8); }), Invalid("pwFCTT : length out of the tables' range"));
  EXPECT_EQ(BadParametersText([&] { t.FCT2D(x, 3, 8); }), Invalid("pwFCTT : length out of the tables' range"));
  EXPECT_EQ(BadParametersText([] { pwFCTT bad(-1); }), Invalid("pwFCTT : number of levels out of range"));
  double y[4] = {1, 2, 3, 4};
  {
    // Both copies are destroyed at the end of this block, before t is used again; tables shared
    // with them would be gone by then.
    pwFCTT copy(t);
    pwFCTT assigned(1);
    // The target had tables for one level only, so the assignment has to replace them or the
    // inverse of length 4 would be refused.
    assigned = t;
    copy.FCT(y, 2, 4);
    // This undoes the transform made by copy, so y is back at 1, 2, 3, 4 for the last call.
    assigned.IFCT(y, 4);
  }
  t.FCT(y, 2, 4);  // the original's tables outlive its copies
  EXPECT_NEAR(y[0], 3.5355339059327, 1e-13);
}

double Quadratic(pwArray<double>& x, void*) { return (x[0] - 1) * (x[0] - 1) + 2 * (x[1] + 3) * (x[1] + 3); }
void QuadraticGradient(pwArray<double>& g, pwArray<double>& x, void*) {
  // The callback sizes the gradient itself and does not count on g arriving with two elements.
  g.Set(2);
  g[0] = 2 * (x[0] - 1);
  g[1] = 4 * (x[1] + 3);
}
double Hill(double x, void*) { return -(x - 2) * (x - 2); }
void HillGradient(double& g, double x, void*) { g = -2 * (x - 2); }
double Valley(double x, void*) { return (x - 2) * (x - 2); }
void ValleyGradient(double& g, double x, void*) { g = 2 * (x - 2); }

TEST(NumericsTest, GradMethodFindsMinimaAndMaxima) {
  pwFindExtremum search;
  EXPECT_EQ(search.GetMaxTime(), -1);
  pwArray<double> x, x0(2, 0.0);
  // The minimum is at (1, -3). A return of 0 means that the search met eps, 1 that it gave up.
  EXPECT_EQ(search.GradMethod(x, Quadratic, QuadraticGradient, x0, 0.1, 1e-9, nullptr), 0);
  EXPECT_NEAR(x[0], 1, 1e-6);
  EXPECT_NEAR(x[1], -3, 1e-6);
  double y = 0;
  // A negative step turns the descent into a climb, so the same method finds the maximum of Hill
  // at 2.
  EXPECT_EQ(search.GradMethod(y, Hill, HillGradient, 0.0, -0.1, 1e-9, nullptr), 0);
  EXPECT_NEAR(y, 2, 1e-6);
  EXPECT_EQ(search.GradMethod(y, Valley, ValleyGradient, 0.0, 0.1, 1e-9, nullptr), 0);
  EXPECT_NEAR(y, 2, 1e-6);
}

void ClampToBox(pwArray<double>& out, pwArray<double>& in) {
  out = in;
  // Both coordinates of the free minimum (1, -3) lie outside [-2, 0.5]. The two terms of Quadratic
  // are independent, so the best point inside is the corner (0.5, -2).
  for (int i = 0; i < out.size(); ++i) out[i] = std::min(std::max(out[i], -2.0), 0.5);
}

TEST(NumericsTest, GradMethodWithAProjectionStaysInside) {
  pwFindExtremum search;
  pwArray<double> x, x0(2, 0.0);
  search.GradMethod(x, Quadratic, QuadraticGradient, x0, 0.1, 1e-9, ClampToBox, nullptr);
  EXPECT_NEAR(x[0], 0.5, 1e-9);
  EXPECT_NEAR(x[1], -2, 1e-9);
}

// Better at every call, without end: the search can only give up.
double EverLower(double, void* user) { return -static_cast<double>(++*static_cast<long*>(user)); }
// The gradient never shrinks, so a search using it cannot end by reaching a flat point.
void UnitGradient(double& g, double, void*) { g = 1; }
void SlowUnitGradient(double& g, double, void*) {
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  g = 1;
}
double Flat(double, void*) { return 0; }
double NotANumber(double, void*) { return NAN; }

TEST(NumericsTest, GradMethodAlwaysEnds) {
  pwFindExtremum search;
  long calls = 0;
  double x = 0;
  EXPECT_EQ(search.GradMethod(x, EverLower, UnitGradient, 0.0, 0.1, 1e-9, &calls), 1);
  // The bound allows eleven evaluations for each iteration and one for the starting point.
  EXPECT_LE(calls, 11L * pwFindExtremum::kMaxIterations + 1);
  // eps 0 and a function that never improves: the step shrinks to nothing.
  EXPECT_EQ(search.GradMethod(x, Flat, UnitGradient, 0.0, 0.1, 0.0, nullptr), 1);
  // No comparison with a NaN eps is true, so the search cannot find its tolerance met and has to
  // stop some other way.
  EXPECT_EQ(search.GradMethod(x, NotANumber, UnitGradient, 0.0, 0.1, NAN, nullptr), 1);
  // With a usable eps the same function gives 0, although no value ever compares as better: 0 says
  // that the tolerance was met, not that a minimum was found.
  EXPECT_EQ(search.GradMethod(x, NotANumber, UnitGradient, 0.0, 0.1, 1e-9, nullptr), 0);
}

TEST(NumericsTest, GradMethodTimeLimitOnTheMonotonicClock) {
  pwFindExtremum search;
  // A limit of 0 still lets the search run for at least a second, as the lower bound below
  // demands. At 150 ms for each gradient that takes about seven of them.
  search.SetMaxTime(0);
  long calls = 0;
  double x = 0;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(search.GradMethod(x, EverLower, SlowUnitGradient, 0.0, 0.1, 1e-9, &calls), 1);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, 1.0);
  EXPECT_LT(seconds, 3.0);
}

double Cube(double x, void*) { return x * x * x; }
double Sine(double x, void*) { return sin(x); }
double Count(double x, void* user) {
  ++*static_cast<int*>(user);
  return exp(x);
}

TEST(NumericsTest, SimpsonIntegration) {
  // Simpson's rule is exact for cubics: (0 + 4 / 8 + 1) / 6 = 0.25, with no rounding in these
  // numbers, hence the test for equality.
  EXPECT_EQ(pwIntegrateSimpson(0, 1, Cube, 1e-12, nullptr), 0.25);
  EXPECT_NEAR(pwIntegrateSimpson(0, M_PI, Sine, 1e-8, nullptr), 2, 1e-8);
  // Exchanged limits change the sign of the integral.
  EXPECT_NEAR(pwIntegrateSimpson(M_PI, 0, Sine, 1e-8, nullptr), -2, 1e-8);
  int calls = 0;
  EXPECT_NEAR(pwIntegrateSimpson(0, 1, Count, 1e-6, &calls), exp(1.0) - 1, 1e-6);
  // 3 at the start, then 2, 4, 8 ... new midpoints: every value used again.
  int points = 3, added = 2;
  while (points < calls) points += added, added *= 2;
  // The totals run 3, 5, 9, 17 and so on. The loop stops at the first one not below calls, so a
  // point evaluated twice would make the two differ.
  EXPECT_EQ(points, calls);
}

TEST(NumericsTest, SimpsonRefusesToleranceItCannotMeet) {
  // NaN is neither positive nor <= 0, so it is refused only if the check asks for eps > 0 to hold.
  for (double eps : {0.0, -1.0, static_cast<double>(NAN)})
    EXPECT_EQ(BadParametersText([&] { pwIntegrateSimpson(0, 1, Sine, eps, nullptr); }),
              Invalid("pwIntegrateSimpson : eps must be positive"))
        << eps;
  // NaN estimates never come within eps of each other, so the refinement has to end by a limit of
  // its own and report it.
  EXPECT_EQ(BadParametersText([&] { pwIntegrateSimpson(0, 1, NotANumber, 1e-3, nullptr); }),
            Invalid("pwIntegrateSimpson : no convergence"));
}

TEST(NumericsTest, IntLog2) {
  // The result is rounded down, 1023 giving 9 and 1024 giving 10. 0 and negative numbers, which
  // have no logarithm, give -1.
  struct {
    int n, log;
  } cases[] = {{1, 0}, {2, 1}, {1023, 9}, {1024, 10}, {0, -1}, {-5, -1}, {0x7fffffff, 30}};
  for (auto c : cases) EXPECT_EQ(pwIntLog2(c.n), c.log) << c.n;
}

// The generator's state is process-wide, so everything about its sequence is
// checked in one test, in this order, from the state at load.
TEST(NumericsTest, RandomSequenceFromTheSeed) {
  // The values are states times the rounded reciprocal of 12703, which can differ in the last bit
  // from a true division. That is why the product is compared exactly and the quotient only with
  // EXPECT_DOUBLE_EQ.
  EXPECT_EQ(rnd(), 12605 * (1.0 / 12703));
  EXPECT_EQ(rnd(), 1629 * (1.0 / 12703));
  EXPECT_EQ(rnd(), 6235 * (1.0 / 12703));
  EXPECT_DOUBLE_EQ(12605 * (1.0 / 12703), 12605.0 / 12703);
  // Every state 1 ... 12702 once per period, from anywhere in it.
  std::set<long> states;
  // Multiplying by 12703 and rounding gives back the integer state, since the error of the product
  // is far below one half.
  long first = lround(rnd() * 12703);
  states.insert(first);
  // The loop starts at 1 because first is already in the set. 12702 different states between 1 and
  // 12702 leave none out, and the call after them must give first again.
  for (int i = 1; i < 12702; ++i) states.insert(lround(rnd() * 12703));
  EXPECT_EQ(states.size(), 12702u);
  EXPECT_EQ(*states.begin(), 1);
  EXPECT_EQ(*states.rbegin(), 12702);
  EXPECT_EQ(lround(rnd() * 12703), first);
  // Concurrent callers each take a value of the sequence: four threads see
  // one full period between them, every state once.
  std::vector<long> seen[4];
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&seen, t] {
      // Four threads with 6351 calls each make 25404, two periods of 12702, so each state must
      // turn up exactly twice. A step lost between two threads would upset these counts.
      for (int i = 0; i < 12702 / 2; ++i) seen[t].push_back(lround(rnd() * 12703));
    });
  // The vectors are read only after the joins; until then each belongs to its own thread.
  for (auto& th : threads) th.join();
  std::multiset<long> all;
  for (auto& s : seen) all.insert(s.begin(), s.end());
  for (long s = 1; s <= 12702; ++s) EXPECT_EQ(all.count(s), 2u) << s;
  double r = randab(2, 4);
  EXPECT_GT(r, 2);
  EXPECT_LT(r, 4);
  double sum = 0;
  for (int i = 0; i < 1000; ++i) sum += Normal(5, 1);
  // The mean of 1000 values with deviation 1 has a standard error of about 0.03, so 0.2 is a wide
  // margin. The number of values drawn before this point is fixed, so the outcome does not depend
  // on how the threads were scheduled.
  EXPECT_NEAR(sum / 1000, 5, 0.2);
  double e = 0;
  for (int i = 0; i < 1000; ++i) e += NegExp(2);
  // With rate 2 the mean is 1 / 2, and its standard error over 1000 values is about 0.016.
  EXPECT_NEAR(e / 1000, 0.5, 0.1);
}

}  // namespace
