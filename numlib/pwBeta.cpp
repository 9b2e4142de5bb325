// Beta-spline blending, curves, contours and tubes.
#include "pwBeta.h"

#include <math.h>

#include <vector>

#include "pwException.h"

typedef pwTVec3<double> Vec3;

// ---- blending

void BetaSpline::_SetSkewTension(double s, double t) {
  // Tested before any member is written, so a throw leaves the spline as it was;
  // BetaCurve::SetControl later divides by the cube of the skew.
  if (s == 0) throw BadParameters("BetaSpline : skew must not be zero");
  double b1 = s, b2 = t, sq = b1 * b1, cu = sq * b1;
  // For s = 1 and t = 0 delta is 12, giving k1 = k4 = 1/6, a0 = b0 = 2/3, a1 = b1 = 0, a2 = b2 =
  // -1, a3 = -1/2 and b3 = 1/2: the uniform cubic B-spline.
  double delta = b2 + 2 * (cu + 1) + 4 * (b1 + sq);
  skew = b1;
  tension = b2;
  k1 = 2 / delta;
  a0 = b0 = (b2 + 4 * (b1 + sq)) / delta;
  a1 = -6 * (1 - sq) / delta;
  a2 = -3 * (b2 + 2 * (b1 + 1)) / delta;
  a3 = -2 * (sq + b2 + b1 + 1) / delta;
  // The locals b1 and b2 hide the members of the same name, hence this->; the formulas on the
  // right need the locals.
  this->b1 = -6 * (b1 - cu) / delta;
  this->b2 = -3 * (b2 + 2 * (sq + cu)) / delta;
  b3 = 2 * (sq + cu + b2 + b1) / delta;
  k4 = 2 * cu / delta;
}

// Weight of a control at signed distance x in parameter steps. It vanishes outside -2..2, so four
// neighbouring controls decide each point. With skew 1 and tension 0 the values at -1, 0 and 1 are
// 1/6, 2/3 and 1/6.
double BetaSpline::BetaBlend(double x) const {
  if (x <= -2) return 0;
  if (x <= -1) return k1 * (x + 2) * (x + 2) * (x + 2);
  if (x <= 0) return a0 + x * (a1 + x * (a2 + x * a3));
  if (x <= 1) return b0 + x * (b1 + x * (b2 + x * b3));
  if (x <= 2) return k4 * (2 - x) * (2 - x) * (2 - x);
  return 0;
}

// At a joint the piece on the lower side of x answers. This matters when the skew is not 1,
// because the slope then jumps there: at x = -1 it is 6 / delta from below and skew times that
// from above.
double BetaSpline::BetaBlendDeriv(double x) const {
  if (x <= -2) return 0;
  if (x <= -1) return 3 * k1 * (x + 2) * (x + 2);
  if (x <= 0) return a1 + 2 * a2 * x + 3 * a3 * x * x;
  if (x <= 1) return b1 + 2 * b2 * x + 3 * b3 * x * x;
  if (x <= 2) return -3 * k4 * (2 - x) * (2 - x);
  return 0;
}

namespace {

// The open system for p points: V_1 = P_0, the p rows of the curve through
// P_0 ... P_{p-1} at the integer parameters, V_p = P_{p-1}.
pwMatrix<Vec3> OpenSystem(const BetaSpline& b, int p) {
  int m = p + 2;
  pwMatrix<Vec3> a(m, m);
  a.Fill(Vec3(0, 0, 0));
  double w1 = b.BetaBlend(1), w0 = b.BetaBlend(0), wm = b.BetaBlend(-1);
  // Row 0 and row p + 1 pin the first and last real controls to the end points; together with rows
  // 1 and p they fix the two extra controls V_0 and V_{p+1}. Three points thus give five equations
  // for V_0 to V_4. Each weight is repeated for x, y and z.
  a(0, 1) = Vec3(1, 1, 1);
  for (int r = 1; r <= p; ++r) {
    a(r, r - 1) = Vec3(w1, w1, w1);
    a(r, r) = Vec3(w0, w0, w0);
    a(r, r + 1) = Vec3(wm, wm, wm);
  }
  a(p + 1, p) = Vec3(1, 1, 1);
  return a;
}

// The cyclic system for c points.
pwMatrix<Vec3> ClosedSystem(const BetaSpline& b, int c) {
  pwMatrix<Vec3> a(c, c);
  a.Fill(Vec3(0, 0, 0));
  double w1 = b.BetaBlend(1), w0 = b.BetaBlend(0), wm = b.BetaBlend(-1);
  for (int r = 0; r < c; ++r) {
    a(r, r) += Vec3(wm, wm, wm);
    // Adding c keeps the index from going negative: with c = 5, row 0 uses columns 0, 4 and 3.
    a(r, (r - 1 + c) % c) += Vec3(w0, w0, w0);
    a(r, (r - 2 + c) % c) += Vec3(w1, w1, w1);
  }
  return a;
}

// x with A x = f on fresh copies (the solver works in place).
void Solve(const pwMatrix<Vec3>& a, const pwColumnVector<Vec3>& f, pwColumnVector<Vec3>& x) {
  pwMatrix<Vec3> work;
  work = a;
  pwColumnVector<Vec3> rhs;
  rhs = f;
  work.SolveEquationGaussMethod(x, rhs);
}

// W_0 ... W_{c-1} of the closed curve through the points.
void ClosedControls(const BetaSpline& b, const pwVector<Vec3>& points, pwColumnVector<Vec3>& w) {
  int c = points.Len();
  if (c < 4) throw BadParameters("BetaContour : at least four points are needed");
  pwColumnVector<Vec3> f(c);
  for (int i = 0; i < c; ++i) f[i] = points[i];
  Solve(ClosedSystem(b, c), f, w);
}

}  // namespace

// ---- open curves

BetaCurve::BetaCurve(double s, double t) { _SetSkewTension(s, t); }

BetaCurve::BetaCurve(pwVector<Vec3>& points, double s, double t) { Init(points, s, t); }

BetaCurve::BetaCurve(pwVector<Vec3>& points) { Init(points, 1.0, 0.0); }

BetaCurve& BetaCurve::operator=(const BetaCurve& c) {
  BetaSpline::operator=(c);
  controls = c.controls;
  return *this;
}

void BetaCurve::Init(pwVector<Vec3>& points, double s, double t) {
  _SetSkewTension(s, t);
  MakeInterpolation(points);
}

// The right side repeats both end points to match the extra first and last rows of OpenSystem. The
// result is p + 2 controls, a length from which the other methods derive the number of segments, m
// - 3.
void BetaCurve::MakeInterpolation(pwVector<Vec3>& points) {
  int p = points.Len();
  if (p < 2) throw BadParameters("BetaCurve : at least two points are needed");
  pwColumnVector<Vec3> f(p + 2);
  f[0] = points[0];
  for (int r = 1; r <= p; ++r) f[r] = points[r - 1];
  f[p + 1] = points[p - 1];
  pwColumnVector<Vec3> v;
  Solve(OpenSystem(*this, p), f, v);
  controls = v;
}

// Needs k = floor(s) and k + 3 within the controls. For s = 2.25 and k = 2, controls 2 to 5 are
// weighted at distances 1.25, 0.25, -0.75 and -1.75.
Vec3 BetaCurve::Sum(double s, int k, bool derivative) const {
  Vec3 r(0, 0, 0);
  for (int i = k; i <= k + 3; ++i) {
    double w = derivative ? BetaBlendDeriv(s - i + 1) : BetaBlend(s - i + 1);
    r += controls[i] * w;
  }
  return r;
}

Vec3 BetaCurve::operator()(double t) {
  int m = controls.Len();
  // Written as a negation so that NaN also lands on the start. The ends are answered directly
  // because the end controls are the end points, and because t = 1 would make Sum read one control
  // too far.
  if (!(t > 0)) return controls[1];
  if (t >= 1) return controls[m - 2];
  double s = t * (m - 3);
  return Sum(s, static_cast<int>(s), false);
}

Vec3 BetaCurve::GetTangent(double t) {
  int m = controls.Len();
  // The derivative by s at the start, with controls[0] replaced by its value from the end
  // condition, leaves only a multiple of controls[2] - controls[1]. The next line does the same at
  // the far end.
  if (!(t > 0)) return (controls[2] - controls[1]) * (3 * (skew + 1) * k1);
  if (t >= 1) return (controls[m - 2] - controls[m - 3]) * (3 * (skew * skew * k1 + k4));
  double s = t * (m - 3);
  Vec3 d = Sum(s, static_cast<int>(s), true);
  return d / d.Norm();
}

Vec3 BetaCurve::GetControl(int i) { return controls[i + 1]; }

int BetaCurve::GetControlNumber() { return controls.Len() - 2; }

void BetaCurve::SetControl(int i, Vec3& v) {
  int m = controls.Len();
  controls[i + 1] = v;
  // Controls 0 and m - 1 are not the caller's to set. They are extrapolated from their two
  // neighbours so that the curve still meets controls[1] or controls[m - 2] at its end, the same
  // condition that OpenSystem solves for.
  double cube = skew * skew * skew;
  if (i == 0 || i == 1)
    controls[0] = controls[1] + (controls[1] - controls[2]) / cube;
  else if (i == m - 3 || i == m - 4)
    controls[m - 1] = controls[m - 2] + (controls[m - 2] - controls[m - 3]) * cube;
}

// Sums 50 chords at equal steps of t, so the result never exceeds the true length by more than
// rounding.
double BetaCurve::GetLength() {
  double length = 0;
  Vec3 last = (*this)(0.0);
  for (int i = 1; i <= 50; ++i) {
    Vec3 p = (*this)(i * 0.02);
    length += (p - last).Norm();
    last = p;
  }
  return length;
}

namespace {

// Newton's steps on F from t0 with a forward-difference slope; -1 when 100
// steps find nothing.
template <class F>
double Newton(F f, double t0, double tolerance) {
  double t = t0;
  for (int i = 0; i < 100; ++i) {
    double v = f(t), slope = (f(t + 0.001) - v) * 1000;
    // A flat stretch gives no direction, so t creeps on by 0.001. For f = 2t - 1 from t = 0, the
    // value -1 and slope 2 lead to 0.5, where the value is within tolerance.
    double next = slope != 0 ? t - v / slope : t + 0.001;
    if (fabs(v) <= tolerance || fabs(next - t) <= tolerance) return next;
    t = next;
  }
  return -1;
}

}  // namespace

// Writes the line as y = kappa * x + b and seeks the zero of the curve's offset from it; z plays
// no part. dir.x must not be 0, which FindCrossection sees to. Direction (1, 2) through (3, 4)
// gives kappa 2 and b -2.
double BetaCurve::FindCrosX(Vec3& dir, Vec3& point, double t0) {
  double kappa = dir.y / dir.x, b = point.y - kappa * point.x;
  return Newton(
      [&](double t) {
        Vec3 q = (*this)(t);
        return q.y - kappa * q.x - b;
      },
      t0, 0.0001);
}

double BetaCurve::FindCrosY(Vec3& dir, Vec3& point, double t0) {
  // A zero direction reaches this line through FindCrossection and gets -1, the same answer as a
  // failed search.
  if (dir.y == 0) return -1;
  double kappa = dir.x / dir.y, b = point.x - kappa * point.y;
  return Newton(
      [&](double t) {
        Vec3 q = (*this)(t);
        return q.x - kappa * q.y - b;
      },
      t0, 0.000001);
}

double BetaCurve::FindCrossection(Vec3& dir, Vec3& point, double t0) {
  return dir.x != 0 ? FindCrosX(dir, point, t0) : FindCrosY(dir, point, t0);
}

// Resamples the curve at nearly equal chord distances and interpolates the samples anew with the
// same skew and tension. For n of 4 or less the curve stays as it is.
void BetaCurve::Rebuild(int n) {
  if (n <= 4) return;
  double length = GetLength(), delta = length / n, dt = 1.0 / n;
  std::vector<Vec3> samples;
  samples.push_back((*this)(0.0));
  double t = dt, h = delta, lPrev = 0, tPrev = 0;
  // h is the wanted distance from the start and l the distance reached along the chords. h grows
  // by delta and not from l, so the error of one sample is not carried into the next target.
  for (int i = 1; t < 1 && i < n; ++i) {
    double sigma = dt, l = lPrev;
    int lastMove = 0;  // -1 backwards, +1 forwards
    Vec3 p;
    for (int guard = 0; guard < 200; ++guard) {
      p = (*this)(t);
      l = lPrev + (p - samples[i - 1]).Norm();
      if (fabs(l - h) * n < 0.1 || t == 1) break;
      if (l > h) {
        // The step is halved on the first move and at each change of direction, closing in on the
        // target; tPrev and 1 bound the search. With n = 10 the first correction is 0.05, and the
        // first one back the other way 0.025.
        if (lastMove != -1) sigma /= 2;
        t = fmax(t - sigma, tPrev);
        lastMove = -1;
      } else {
        if (lastMove != 1) sigma /= 2;
        t = fmin(t + sigma, 1.0);
        lastMove = 1;
      }
    }
    samples.push_back(p);
    lPrev = l;
    tPrev = t;
    h += delta;
    t = fmin(t + dt, 1.0);
  }
  // All samples are taken by now, which matters because Init replaces the controls they were
  // computed from.
  pwColumnVector<Vec3> points(static_cast<int>(samples.size()));
  for (size_t i = 0; i < samples.size(); ++i) points[static_cast<int>(i)] = samples[i];
  BetaCurve::Init(points, skew, tension);
}

// ---- closed curves

BetaContour::BetaContour(pwVector<Vec3>& points, double s, double t) { Init(points, s, t); }

BetaContour::BetaContour(pwVector<Vec3>& points) { Init(points, 1.0, 0.0); }

void BetaContour::Init(pwVector<Vec3>& points, double s, double t) {
  _SetSkewTension(s, t);
  MakeInterpolation(points);
}

void BetaContour::MakeInterpolation(pwVector<Vec3>& points) {
  pwColumnVector<Vec3> w;
  ClosedControls(*this, points, w);
  int c = w.Len();
  pwColumnVector<Vec3> v(c + 3);
  // The controls are wrapped so that Sum needs no modulo: for c = 4 the order is W2 W3 W0 W1 W2 W3
  // W0. At s = k the weights then fall on W_{k-2}, W_{k-1} and W_k, as in row k of ClosedSystem.
  v[0] = w[c - 2];
  v[1] = w[c - 1];
  for (int i = 0; i < c; ++i) v[i + 2] = w[i];
  v[c + 2] = w[0];
  controls = v;
}

Vec3 BetaContour::operator()(double t) {
  // Anything outside 0 <= t < 1, NaN included, becomes the start and is not wrapped: 1.25 gives
  // the point at 0, not at 0.25.
  if (!(t >= 0 && t < 1)) t = 0;
  double s = t * (controls.Len() - 3);
  return Sum(s, static_cast<int>(s), false);
}

Vec3 BetaContour::GetTangent(double t) {
  if (!(t >= 0 && t < 1)) t = 0;
  double s = t * (controls.Len() - 3);
  Vec3 d = Sum(s, static_cast<int>(s), true);
  return d / d.Norm();
}

Vec3 BetaContour::GetControl(int i) { return controls[i + 2]; }

int BetaContour::GetControlNumber() { return controls.Len() - 3; }

void BetaContour::SetControl(int i, Vec3& v) {
  int c = controls.Len() - 3;
  Vec3 value = v;
  controls[i + 2] = value;
  // The wrapped copies must follow the control they repeat, or the contour would come apart at its
  // seam.
  if (i == 0) controls[c + 2] = value;
  if (i == c - 1) controls[1] = value;
  if (i == c - 2) controls[0] = value;
}

// ---- tubes

BetaTube::BetaTube(double s, double t) { _SetSkewTension(s, t); }

BetaTube::BetaTube(pwMatrix<Vec3>& grid, double s, double t) { Init(grid, s, t); }

BetaTube::BetaTube(pwMatrix<Vec3>& grid) { Init(grid, 1.0, 0.0); }

BetaTube& BetaTube::operator=(const BetaTube& t) {
  BetaSpline::operator=(t);
  controls = t.controls;
  return *this;
}

void BetaTube::Init(pwMatrix<Vec3>& grid, double s, double t) {
  _SetSkewTension(s, t);
  MakeInterpolation(grid);
}

// Works in two passes: each line is solved as a closed curve, then each column of the resulting
// controls as an open one. The first pass writes into the caller's grid, which afterwards holds
// controls and no longer points.
void BetaTube::MakeInterpolation(pwMatrix<Vec3>& grid) {
  int R = grid.ColumnLen(), C = grid.LineLen();
  if (R < 2 || C < 4) throw BadParameters("BetaTube : the grid needs two lines and four columns");
  pwMatrix<Vec3> closed = ClosedSystem(*this, C);
  for (int i = 0; i < R; ++i) {
    pwColumnVector<Vec3> line(C), w;
    for (int j = 0; j < C; ++j) line[j] = grid(i, j);
    Solve(closed, line, w);
    for (int j = 0; j < C; ++j) grid(i, j) = w[j];
  }
  pwMatrix<Vec3> open = OpenSystem(*this, R);
  pwMatrix<Vec3> g(R + 2, C + 3);
  for (int j = 0; j < C; ++j) {
    pwColumnVector<Vec3> f(R + 2), v;
    f[0] = grid(0, j);
    for (int r = 1; r <= R; ++r) f[r] = grid(r - 1, j);
    f[R + 1] = grid(R - 1, j);
    Solve(open, f, v);
    for (int i = 0; i < R + 2; ++i) g(i, j + 2) = v[i];
  }
  for (int i = 0; i < R + 2; ++i) {
    // The same wrap as in a contour, applied to every row once columns 2 to C + 1 are filled.
    g(i, 0) = g(i, C);
    g(i, 1) = g(i, C + 1);
    g(i, C + 2) = g(i, 2);
  }
  controls = g;
}

void BetaTube::MakeInterpolation(pwSimpleArray<pwSimpleContour2D> contours, const pwSimpleArray<double>& z) {
  int K = contours.Len();
  if (z.Len() != K) throw BadParameters("BetaTube : one height per contour is needed");
  if (K < 2) throw BadParameters("BetaTube : the grid needs two lines and four columns");
  int m = 0;
  bool differ = false;
  for (int k = 0; k < K; ++k) {
    if (k > 0 && contours[k].Len() != contours[0].Len()) differ = true;
    if (contours[k].Len() > m) m = contours[k].Len();
  }
  // Lengths 120 and 90 bring every contour to 120 points; two of 300 are equal but exceed the
  // limit, so both are resampled to 200.
  if (m > 200) {
    m = 200;
    differ = true;
  }
  if (m < 4) throw BadParameters("BetaTube : the grid needs two lines and four columns");
  if (differ)
    for (int k = 0; k < K; ++k) {
      pwSimpleContour2D resampled;
      resampled.Set(m);
      for (int i = 0; i < m; ++i) resampled[i] = contours[k](static_cast<double>(i) / m);
      contours[k] = resampled;
    }
  // Runs upwards, so each contour is matched to a predecessor that has already been adjusted, and
  // only after all have the same length.
  for (int k = 1; k < K; ++k) contours[k].MakeCoherentS(contours[k - 1]);
  pwMatrix<Vec3> grid(K, m);
  for (int k = 0; k < K; ++k)
    for (int i = 0; i < m; ++i) grid(k, i) = Vec3(contours[k][i].x, contours[k][i].y, z[k]);
  MakeInterpolation(grid);
}

// Evaluates column j of the controls as an open curve in v, with the same end handling as
// BetaCurve.
Vec3 BetaTube::vSum(double v, int j) {
  int m = controls.ColumnLen();
  if (!(v > 0)) return controls(1, j);
  if (v >= 1) return controls(m - 2, j);
  double s = v * (m - 3);
  int k = static_cast<int>(s);
  Vec3 r(0, 0, 0);
  for (int i = k; i <= k + 3; ++i) r += controls(i, j) * BetaBlend(s - i + 1);
  return r;
}

// u runs round the tube and v along it: four column curves are evaluated at v, and their points
// serve as the controls of a closed curve in u.
Vec3 BetaTube::operator()(double u, double v) {
  if (!(u >= 0 && u < 1)) u = 0;
  int C = controls.LineLen() - 3;
  double s = u * C;
  int k = static_cast<int>(s);
  Vec3 r(0, 0, 0);
  for (int j = k; j <= k + 3; ++j) r += vSum(v, j) * BetaBlend(s - j + 1);
  return r;
}
