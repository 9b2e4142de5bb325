// The tridiagonal matrix: storage, arithmetic, solvers and byte image.
#include "pwMatrix3Diag.h"

#include <stdint.h>
#include <string.h>

#include "pwException.h"
#include "pwSimpleArray.h"

namespace {

// The free helpers below, and return types written before the class name, stand outside the class
// scope and need these names.
typedef pwMatrix3Diag<double>::Band Band;
typedef pwMatrix3Diag<double>::Column Column;

const char kDifferentSize[] = "different size.";
const char kDifferentLength[] = "different length.";
const char kSizeBelowThree[] = "invalid size : size < 3.";

// A strided run of doubles read and written without the vector's bookkeeping:
// the solvers' inner loops run over millions of elements.
struct Run {
  double* p;
  int s;
  // A Run holds no reference to the block, so the vector must keep its storage while the Run is in
  // use. The solvers therefore size x before they build a Run on it.
  explicit Run(const Band& v) : p(v.GetPointer()), s(v.Tab()) {}
  double& operator[](int i) const { return p[i * s]; }
};

// v becomes a window of n elements from p with the given stride that holds a
// reference to block (0 for memory nobody owns).
void View(Band& v, void* block, double* p, int n, int stride) {
  if (n <= 0) {
    v.Clear();
    return;
  }
  // The window is set first and the reference added afterwards. As in pwMatrix, SetDirectly stands
  // for memory without an owner, and SetMem changes the holder but not the window.
  v.SetDirectly(p, n, stride);
  v.SetMem(block);
}

// x sized for n unknowns: kept when it has n elements, else fresh storage.
void SizeSolution(Column& x, int n) {
  // Keeping the storage matters when x is a window, such as a column of a matrix: the solution
  // then lands in that matrix.
  if (x.Len() != n) x.Set(n);
}

// The sweep on raw runs; f is read completely before x is written, so the two
// may be the same memory. alpha and beta hold n - 1 doubles each.
void Sweep(Run up, Run diag, Run down, Run f, Run x, int n, double* alpha, double* beta) {
  alpha[0] = -up[0] / diag[0];
  beta[0] = f[0] / diag[0];
  for (int i = 1; i < n - 1; ++i) {
    // Putting x[i - 1] = alpha[i - 1] * x[i] + beta[i - 1] into line i leaves d as the factor of
    // x[i]. With 2 on the diagonal, -1 beside it and f = (1, 0, 1), alpha is (1/2, 2/3) and beta
    // (1/2, 1/3).
    double d = down[i - 1] * alpha[i - 1] + diag[i];
    alpha[i] = -up[i] / d;
    beta[i] = (f[i] - down[i - 1] * beta[i - 1]) / d;
  }
  // The last line has no upper neighbour, so its unknown comes out as a number; in the example
  // (4/3) / (4/3) = 1.
  double last = (f[n - 1] - down[n - 2] * beta[n - 2]) / (down[n - 2] * alpha[n - 2] + diag[n - 1]);
  x[n - 1] = last;
  // Going back needs nothing but alpha, beta and the value just found: 1 * 2/3 + 1/3 = 1, then 1 *
  // 1/2 + 1/2 = 1.
  for (int i = n - 2; i >= 0; --i) {
    last = last * alpha[i] + beta[i];
    x[i] = last;
  }
}

}  // namespace

// ---- construction

pwMatrix3Diag<double>::pwMatrix3Diag() {}

// UpBand[i] is element (i, i + 1) and DownBand[i] is element (i + 1, i), so both outer bands are
// one shorter than the diagonal.
pwMatrix3Diag<double>::pwMatrix3Diag(int n) : UpBand(n - 1), DiagBand(n), DownBand(n - 1) {}

// The lengths are not compared here; the other methods count on n - 1, n and n - 1 elements.
pwMatrix3Diag<double>::pwMatrix3Diag(const Band& up, const Band& diag, const Band& down)
    : UpBand(up), DiagBand(diag), DownBand(down) {}

pwMatrix3Diag<double>::pwMatrix3Diag(const pwMatrix3Diag& t)
    : UpBand(t.UpBand), DiagBand(t.DiagBand), DownBand(t.DownBand) {}

pwMatrix3Diag<double>::pwMatrix3Diag(const pwMatrix<double>& m) {
  int n = m.ColumnLen() < m.LineLen() ? m.ColumnLen() : m.LineLen();
  if (n <= 0) return;
  // One step along a diagonal goes one line down and one column on. In a dense 4 x 4 matrix the
  // stride is 1 + 4 = 5: the diagonal is at 0, 5, 10, 15, the upper band at 1, 6, 11 and the lower
  // at 4, 9, 14. The bands are windows, so writing to them changes m.
  int stride = m.TabInLine() + m.TabInColumn();
  void* block = m.GetMem();
  View(DiagBand, block, &m(0, 0), n, stride);
  // With n = 1 the elements (0, 1) and (1, 0) may lie outside m, so the outer bands stay empty.
  if (n > 1) {
    View(UpBand, block, &m(0, 1), n - 1, stride);
    View(DownBand, block, &m(1, 0), n - 1, stride);
  }
}

pwMatrix3Diag<double>::~pwMatrix3Diag() {}

// ---- storage

pwMatrix3Diag<double>& pwMatrix3Diag<double>::operator=(const pwMatrix3Diag& t) {
  UpBand = t.UpBand;
  DiagBand = t.DiagBand;
  DownBand = t.DownBand;
  return *this;
}

void pwMatrix3Diag<double>::Init(int n) {
  if (n != DiagBand.Len()) Set(n);
}

void pwMatrix3Diag<double>::Set(int n) {
  // Refused before a band is released, so a refused size leaves the matrix
  // whole.
  if (n <= 0) throw BadParameters("pwNewWithRef : n <= 0 ");
  UpBand.Set(n - 1);
  DiagBand.Set(n);
  DownBand.Set(n - 1);
}

void pwMatrix3Diag<double>::Set(const pwMatrix3Diag& t, int first, int n) {
  // Comparing n with the length minus first avoids the sum first + n, which could overflow.
  if (first < 0 || n < 0 || n > t.DiagBand.Len() - first)
    throw BadParameters("pwMatrix3Diag::Set : window outside the matrix");
  if (n == 0) {
    UpBand.Clear();
    DiagBand.Clear();
    DownBand.Clear();
    return;
  }
  // Views taken through copies, so that t may be this matrix.
  Band up(t.UpBand), diag(t.DiagBand), down(t.DownBand);
  if (n > 1) {
    // Elements that couple the window to lines outside it are left out. Window 1, 3 of a 5 x 5
    // matrix takes diagonal elements 1 to 3 and elements 1 and 2 of each outer band. The cyclic
    // solvers cut their inner block this way.
    UpBand.Set(up, first, n - 1);
    DownBand.Set(down, first, n - 1);
  } else {
    UpBand.Clear();
    DownBand.Clear();
  }
  DiagBand.Set(diag, first, n);
}

void pwMatrix3Diag<double>::Move(pwMatrix3Diag& t) {
  // Moving the bands onto themselves is avoided altogether, so a self-move leaves the matrix as it
  // is.
  if (&t == this) return;
  UpBand.Move(t.UpBand);
  DiagBand.Move(t.DiagBand);
  DownBand.Move(t.DownBand);
}

void pwMatrix3Diag<double>::Copy() {
  // Afterwards writes no longer reach a matrix or bands that these bands were windows on.
  UpBand.Copy();
  DiagBand.Copy();
  DownBand.Copy();
}

void pwMatrix3Diag<double>::Fill(const double& x) {
  // x may refer to an element of one of the bands, which the first Fill could change.
  double v = x;
  UpBand.Fill(v);
  DiagBand.Fill(v);
  DownBand.Fill(v);
}

// ---- access

double& pwMatrix3Diag<double>::operator()(int i, int j) const {
  // Elements off the three diagonals are zero in value but have no storage a reference could point
  // to, so asking for one throws. Each outer band is indexed by the smaller of i and j.
  if (i == j) return DiagBand[i];
  if (j == i + 1) return UpBand[i];
  if (i == j + 1) return DownBand[j];
  throw BadParameters("pwMatrix3Diag: out of range");
}

// Transposing exchanges elements (i, i + 1) and (i + 1, i), so swapping the outer bands is enough
// and no value is copied.
pwMatrix3Diag<double> pwMatrix3Diag<double>::T() const { return pwMatrix3Diag(DownBand, DiagBand, UpBand); }

pwMatrix<double> pwMatrix3Diag<double>::GetMatrix() const {
  int n = DiagBand.Len();
  pwMatrix<double> r(n, n);
  if (n == 0) return r;
  // Fresh matrix elements have no set values, and the loops below write only the three diagonals.
  r.Fill(0.0);
  for (int i = 0; i < n; ++i) r(i, i) = DiagBand[i];
  for (int i = 0; i < n - 1; ++i) {
    r(i, i + 1) = UpBand[i];
    r(i + 1, i) = DownBand[i];
  }
  return r;
}

// ---- arithmetic

void pwMatrix3Diag<double>::CheckBands(const pwMatrix3Diag& t) const {
  if (UpBand.Len() != t.UpBand.Len() || DiagBand.Len() != t.DiagBand.Len() || DownBand.Len() != t.DownBand.Len())
    throw BadParameters(kDifferentLength);
}

pwMatrix3Diag<double>& pwMatrix3Diag<double>::operator+=(const double& x) {
  double v = x;
  UpBand += v;
  DiagBand += v;
  DownBand += v;
  return *this;
}

pwMatrix3Diag<double>& pwMatrix3Diag<double>::operator-=(const double& x) {
  double v = x;
  UpBand -= v;
  DiagBand -= v;
  DownBand -= v;
  return *this;
}

pwMatrix3Diag<double>& pwMatrix3Diag<double>::operator*=(const double& x) {
  // Without the copy, scaling by an element of UpBand would go wrong: an element of 2 becomes 4 in
  // the first step, and the diagonal would then be multiplied by 4.
  double v = x;
  UpBand *= v;
  DiagBand *= v;
  DownBand *= v;
  return *this;
}

pwMatrix3Diag<double>& pwMatrix3Diag<double>::operator/=(const double& x) {
  double v = x;
  UpBand /= v;
  DiagBand /= v;
  DownBand /= v;
  return *this;
}

pwMatrix3Diag<double>& pwMatrix3Diag<double>::operator+=(const pwMatrix3Diag& t) {
  // Checked for all three bands at once, so a mismatch throws before the first band has changed.
  CheckBands(t);
  UpBand += t.UpBand;
  DiagBand += t.DiagBand;
  DownBand += t.DownBand;
  return *this;
}

pwMatrix3Diag<double>& pwMatrix3Diag<double>::operator-=(const pwMatrix3Diag& t) {
  CheckBands(t);
  UpBand -= t.UpBand;
  DiagBand -= t.DiagBand;
  DownBand -= t.DownBand;
  return *this;
}

namespace {

// A matrix with private copies of t's bands.
pwMatrix3Diag<double> PrivateCopy(const pwMatrix3Diag<double>& t) {
  // The copy constructor takes over the bands as shared storage, so without Copy the in-place
  // operators that follow would write into t.
  pwMatrix3Diag<double> r(t);
  r.Copy();
  return r;
}

}  // namespace

pwMatrix3Diag<double> pwMatrix3Diag<double>::operator+(const double& x) const {
  pwMatrix3Diag r = PrivateCopy(*this);
  r += x;
  return r;
}

pwMatrix3Diag<double> pwMatrix3Diag<double>::operator-(const double& x) const {
  pwMatrix3Diag r = PrivateCopy(*this);
  r -= x;
  return r;
}

pwMatrix3Diag<double> pwMatrix3Diag<double>::operator*(const double& x) const {
  pwMatrix3Diag r = PrivateCopy(*this);
  r *= x;
  return r;
}

pwMatrix3Diag<double> pwMatrix3Diag<double>::operator/(const double& x) const {
  pwMatrix3Diag r = PrivateCopy(*this);
  r /= x;
  return r;
}

pwMatrix3Diag<double> pwMatrix3Diag<double>::operator-() const {
  pwMatrix3Diag r = PrivateCopy(*this);
  r *= -1.0;
  return r;
}

pwMatrix3Diag<double> pwMatrix3Diag<double>::operator+(const pwMatrix3Diag& t) const {
  // += checks as well; testing here saves copying three bands for a sum that will be refused.
  CheckBands(t);
  pwMatrix3Diag r = PrivateCopy(*this);
  r += t;
  return r;
}

pwMatrix3Diag<double> pwMatrix3Diag<double>::operator-(const pwMatrix3Diag& t) const {
  CheckBands(t);
  pwMatrix3Diag r = PrivateCopy(*this);
  r -= t;
  return r;
}

pwMatrix<double> pwMatrix3Diag<double>::operator+(const pwMatrix<double>& m) const {
  int n = DiagBand.Len();
  if (m.ColumnLen() != n || m.LineLen() != n) throw BadParameters(kDifferentSize);
  pwMatrix<double> r(n, n);
  if (n == 0) return r;
  // The shapes agree, so assignment copies values into r's own storage. Building r from m by copy
  // construction would share the block, and the additions below would change m.
  r = m;
  for (int i = 0; i < n; ++i) r(i, i) += DiagBand[i];
  for (int i = 0; i < n - 1; ++i) {
    r(i, i + 1) += UpBand[i];
    r(i + 1, i) += DownBand[i];
  }
  return r;
}

pwMatrix<double> pwMatrix3Diag<double>::operator-(const pwMatrix<double>& m) const {
  int n = DiagBand.Len();
  if (m.ColumnLen() != n || m.LineLen() != n) throw BadParameters(kDifferentSize);
  pwMatrix<double> r(n, n);
  if (n == 0) return r;
  // r starts as -m, and adding the bands then gives this matrix minus m, with plain -m away from
  // the three diagonals.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) r(i, j) = -m(i, j);
  for (int i = 0; i < n; ++i) r(i, i) += DiagBand[i];
  for (int i = 0; i < n - 1; ++i) {
    r(i, i + 1) += UpBand[i];
    r(i + 1, i) += DownBand[i];
  }
  return r;
}

pwMatrix<double> pwMatrix3Diag<double>::operator*(const pwMatrix<double>& m) const {
  int n = DiagBand.Len();
  if (m.ColumnLen() != n) throw BadParameters(kDifferentSize);
  int columns = m.LineLen();
  pwMatrix<double> r(n, columns);
  if (n == 0 || columns == 0) return r;
  for (int j = 0; j < columns; ++j) {
    // A single line has no neighbours: m(1, j) and the outer bands do not exist.
    if (n == 1) {
      r(0, j) = m(0, j) * DiagBand[0];
      continue;
    }
    // The first and last lines have two terms, those between have three, so each element costs at
    // most three multiplications whatever n is.
    r(0, j) = m(1, j) * UpBand[0] + m(0, j) * DiagBand[0];
    for (int i = 1; i < n - 1; ++i)
      r(i, j) = m(i - 1, j) * DownBand[i - 1] + m(i + 1, j) * UpBand[i] + m(i, j) * DiagBand[i];
    r(n - 1, j) = m(n - 2, j) * DownBand[n - 2] + m(n - 1, j) * DiagBand[n - 1];
  }
  return r;
}

pwMatrix<double> pwMatrix3Diag<double>::operator*(const pwMatrix3Diag& t) const {
  int n = DiagBand.Len();
  if (t.DiagBand.Len() != n) throw BadParameters(kDifferentSize);
  // This factor is expanded to a full matrix and t stays in bands. The result is a full matrix
  // because the product of two tridiagonal matrices can reach two places from the diagonal: r(0,
  // 2) is g(0, 1) * t.UpBand[1].
  pwMatrix<double> g = GetMatrix();
  pwMatrix<double> r(n, n);
  if (n == 0) return r;
  for (int row = 0; row < n; ++row) {
    if (n == 1) {
      r(0, 0) = g(0, 0) * t.DiagBand[0];
      continue;
    }
    r(row, 0) = g(row, 1) * t.DownBand[0] + g(row, 0) * t.DiagBand[0];
    // Column c of t holds UpBand[c - 1], DiagBand[c] and DownBand[c], in lines c - 1, c and c + 1;
    // the first and last columns lack one of them.
    for (int c = 1; c < n - 1; ++c)
      r(row, c) = g(row, c - 1) * t.UpBand[c - 1] + g(row, c + 1) * t.DownBand[c] + g(row, c) * t.DiagBand[c];
    r(row, n - 1) = g(row, n - 2) * t.UpBand[n - 2] + g(row, n - 1) * t.DiagBand[n - 1];
  }
  return r;
}

Column pwMatrix3Diag<double>::operator*(const Column& v) const {
  int n = DiagBand.Len();
  if (v.Len() != n) throw BadParameters(kDifferentLength);
  Column y(n);
  if (n == 1) {
    y[0] = v[0] * DiagBand[0];
    return y;
  }
  y[0] = v[1] * UpBand[0] + v[0] * DiagBand[0];
  for (int i = 1; i < n - 1; ++i) y[i] = v[i - 1] * DownBand[i - 1] + v[i + 1] * UpBand[i] + v[i] * DiagBand[i];
  y[n - 1] = v[n - 2] * DownBand[n - 2] + v[n - 1] * DiagBand[n - 1];
  return y;
}

// ---- solvers

void pwMatrix3Diag<double>::SolveEquationChaserMethod(Column& x, const Column& f) const {
  int n = DiagBand.Len();
  if (f.Len() != n) throw BadParameters(kDifferentSize);
  pwSimpleArray<double> alpha(n - 1), beta(n - 1);
  // f may be x itself: the length check has passed, so x already has n elements and keeps its
  // storage. Sizing has to come before Run(x) takes the pointer.
  SizeSolution(x, n);
  Sweep(Run(UpBand), Run(DiagBand), Run(DownBand), Run(f), Run(x), n, &alpha[0], &beta[0]);
}

void pwMatrix3Diag<double>::SolveEquationChaserMethod(pwMatrix<double>& X, const pwMatrix<double>& F) const {
  if (X.ColumnLen() != F.ColumnLen() || X.LineLen() != F.LineLen()) X.Set(F.ColumnLen(), F.LineLen());
  if (F.ColumnLen() == 0 || F.LineLen() == 0) return;
  for (int c = 0; c < F.LineLen(); ++c) {
    // x is a window on column c of X with the right length, so the vector solver keeps its storage
    // and the solution goes straight into X. It also checks that F has as many lines as this
    // matrix.
    Column x, f;
    X.GetColumn(x, c);
    F.GetColumn(f, c);
    SolveEquationChaserMethod(x, f);
  }
}

// Solves a system with five diagonals, where up2[i] is element (i, i + 2) and down2[i] element (i
// + 2, i). It eliminates without exchanging lines, so each pivot d[i] must be nonzero. The changed
// diagonal and first upper band go to d and u, up2 stays valid as it is, and x carries the changed
// right-hand side.
void pwMatrix3Diag<double>::SolveEquationFactorizeMethod(const Band& up2, const Band& down2, Column& x,
                                                         const Column& f) const {
  int n = DiagBand.Len();
  if (f.Len() != n) throw BadParameters(kDifferentSize);
  if (n < 3) throw BadParameters(kSizeBelowThree);
  pwSimpleArray<double> dWork(n), uWork(n - 1);
  SizeSolution(x, n);
  double* d = &dWork[0];
  double* u = &uWork[0];
  Run up(UpBand), diag(DiagBand), down(DownBand), u2(up2), d2(down2), fr(f), xr(x);
  d[0] = diag[0];
  u[0] = up[0];
  xr[0] = fr[0];
  double l = down[0] / d[0];
  d[1] = diag[1] - l * u[0];
  u[1] = up[1] - l * u2[0];
  xr[1] = fr[1] - l * xr[0];
  for (int i = 2; i < n - 1; ++i) {
    // o clears element (i, i - 2) with line i - 2, which also changes element (i, i - 1) by o *
    // u[i - 2]. Only then can t clear that one with line i - 1, so o has to come first.
    double o = d2[i - 2] / d[i - 2];
    double t = (down[i - 1] - o * u[i - 2]) / d[i - 1];
    d[i] = diag[i] - t * u[i - 1] - o * u2[i - 2];
    u[i] = up[i] - t * u2[i - 1];
    xr[i] = fr[i] - t * xr[i - 1] - o * xr[i - 2];
  }
  // The last line is worked out apart because it has no upper element. In the example o is 1/2, t
  // is 1/3, and both d[2] and x[2] become 4/3.
  double o = d2[n - 3] / d[n - 3];
  double t = (down[n - 2] - o * u[n - 3]) / d[n - 2];
  d[n - 1] = diag[n - 1] - t * u[n - 2] - o * u2[n - 3];
  xr[n - 1] = fr[n - 1] - t * xr[n - 2] - o * xr[n - 3];
  // Back substitution: the last unknown stands alone, the one before depends on one later value
  // and the rest on two. The example ends with x = (1, 1, 1).
  xr[n - 1] = xr[n - 1] / d[n - 1];
  xr[n - 2] = (xr[n - 2] - xr[n - 1] * u[n - 2]) / d[n - 2];
  for (int j = n - 3; j >= 0; --j) xr[j] = (xr[j] - u[j] * xr[j + 1] - u2[j] * xr[j + 2]) / d[j];
}

// Solves a tridiagonal system with two extra corners, a at (0, n - 1) and b at (n - 1, 0). The
// last unknown is set apart: the first n - 1 lines are solved once for f and once for the last
// column, and the last line then fixes that unknown.
void pwMatrix3Diag<double>::SolveEquationCycleChaserMethod(Column& x, const Column& f, const double& a,
                                                           const double& b) const {
  int n = DiagBand.Len();
  if (n < 3 || f.Len() != n) throw BadParameters(kDifferentSize);
  // Read before x is written, since a, b or f may lie in x.
  double ca = a, cb = b, fLast = f[n - 1];
  pwMatrix3Diag block;
  block.Set(*this, 0, n - 1);
  SizeSolution(x, n);
  Column y, head;
  // y is a window on x, so the first solution is already in place when the correction at the end
  // subtracts from it.
  y.Set(x, 0, n - 1);
  head.Set(f, 0, n - 1);
  block.SolveEquationChaserMethod(y, head);
  Column g(n - 1), z;
  g.Fill(0.0);
  g[0] = ca;
  g[n - 2] = UpBand[n - 2];
  block.SolveEquationChaserMethod(z, g);
  // With x[i] = y[i] - z[i] * last put into the last line, only last is unknown. For 4 on the
  // diagonal, 1 elsewhere, n = 3 and f = (6, 6, 6), y is 1.2 and z is 0.2 throughout, so last is
  // 3.6 / 3.6 = 1.
  double last = (fLast - cb * y[0] - DownBand[n - 2] * y[n - 2]) /
                (DiagBand[n - 1] - DownBand[n - 2] * z[n - 2] - cb * z[0]);
  x[n - 1] = last;
  for (int i = 0; i < n - 1; ++i) x[i] = x[i] - z[i] * last;
}

void pwMatrix3Diag<double>::SolveEquationCycleFactorizeMethod(const Band& up2, const Band& down2, const double& c1,
                                                              const double& c2, const double& c3, const double& c4,
                                                              const double& c5, const double& c6, Column& x,
                                                              const Column& f) const {
  int n = DiagBand.Len();
  if (n < 3 || f.Len() != n) throw BadParameters(kDifferentSize);
  // The inner block has n - 2 lines and goes through SolveEquationFactorizeMethod, which needs at
  // least 3, hence n >= 5.
  if (n < 5) throw BadParameters(kSizeBelowThree);
  // The corners and the last two right-hand sides are read before x is
  // written: any of them may live in x.
  double k1 = c1, k2 = c2, k3 = c3, k4 = c4, k5 = c5, k6 = c6;
  double fPen = f[n - 2], fLast = f[n - 1];
  pwMatrix3Diag block;
  block.Set(*this, 0, n - 2);
  Band up2Head, down2Head;
  up2Head.Set(up2, 0, n - 4);
  down2Head.Set(down2, 0, n - 4);
  SizeSolution(x, n);
  Column y, head;
  y.Set(x, 0, n - 2);
  head.Set(f, 0, n - 2);
  block.SolveEquationFactorizeMethod(up2Head, down2Head, y, head);
  Column g(n - 2), z1, z2;
  g.Fill(0.0);
  // g is now column n - 1 within the first n - 2 lines; z1 becomes the response to the last
  // unknown.
  g[0] = k1;
  g[1] = k4;
  g[n - 3] = up2[n - 3];
  block.SolveEquationFactorizeMethod(up2Head, down2Head, z1, g);
  g[0] = k3;
  // This clears k4 from the column before and must precede the next assignment: for n = 5, g[n -
  // 4] is the same element g[1].
  g[1] = 0.0;
  g[n - 4] = up2[n - 4];
  g[n - 3] = UpBand[n - 3];
  block.SolveEquationFactorizeMethod(up2Head, down2Head, z2, g);
  pwMatrix<double> w(2, 2);
  Column q(2);
  // The first n - 2 unknowns, y - z2 * p - z1 * r, are put into the last two lines, which leaves
  // two equations for p = x[n - 2] and r = x[n - 1]. Both sides carry the opposite sign, which is
  // why the matrix elements and the right-hand sides are subtracted.
  w(0, 0) = DownBand[n - 3] * z2[n - 3] + down2[n - 4] * z2[n - 4] + k5 * z2[0] - DiagBand[n - 2];
  w(0, 1) = DownBand[n - 3] * z1[n - 3] + down2[n - 4] * z1[n - 4] + k5 * z1[0] - UpBand[n - 2];
  q[0] = DownBand[n - 3] * y[n - 3] + down2[n - 4] * y[n - 4] + k5 * y[0] - fPen;
  w(1, 0) = down2[n - 3] * z2[n - 3] + k6 * z2[1] + k2 * z2[0] - DownBand[n - 2];
  w(1, 1) = down2[n - 3] * z1[n - 3] + k6 * z1[1] + k2 * z1[0] - DiagBand[n - 1];
  q[1] = down2[n - 3] * y[n - 3] + k6 * y[1] + k2 * y[0] - fLast;
  Column tail;
  // tail already has two elements, so the Gauss solver writes through it into the end of x. It
  // also overwrites w and q, which are local and not needed again.
  tail.Set(x, n - 2, 2);
  w.SolveEquationGaussMethod(tail, q);
  double p = x[n - 2], r = x[n - 1];
  for (int i = 0; i < n - 2; ++i) x[i] = x[i] - z2[i] * p;
  for (int i = 0; i < n - 2; ++i) x[i] = x[i] - z1[i] * r;
}

// ---- byte image

int pwMatrix3Diag<double>::MemSize() const { return UpBand.MemSize() + DiagBand.MemSize() + DownBand.MemSize(); }

int pwMatrix3Diag<double>::ToMem(unsigned char* p) const {
  // The order upper, diagonal, lower is the one FromMem expects; each call returns the bytes it
  // wrote, which places the next band.
  int at = UpBand.ToMem(p);
  at += DiagBand.ToMem(p + at);
  at += DownBand.ToMem(p + at);
  return at;
}

int pwMatrix3Diag<double>::FromMem(unsigned char* p) {
  // The lengths are trusted: the image is as long as they say.
  int64_t at = 0, bytes = 0;
  for (int band = 0; band < 3; ++band) {
    int32_t n;
    memcpy(&n, p + at, 4);
    int64_t size = 4 + 8 * static_cast<int64_t>(n > 0 ? n : 0);
    bytes += size;
    at += size;
    // Behind a negative length no further band can be located. The overload called below meets the
    // same length and throws.
    if (n < 0) break;
  }
  // A total beyond an int is cut to the largest int, so the overload finds the image longer than
  // its buffer and refuses it.
  return FromMem(p, bytes > INT32_MAX ? INT32_MAX : static_cast<int>(bytes));
}

int pwMatrix3Diag<double>::FromMem(const unsigned char* p, int available) {
  // All three lengths are read and checked before a band changes.
  int32_t lengths[3];
  int64_t at = 0;
  for (int band = 0; band < 3; ++band) {
    if (available - at < 4) throw BadParameters("pwMatrix3Diag::FromMem : image exceeds the buffer");
    memcpy(&lengths[band], p + at, 4);
    if (lengths[band] < 0) throw BadParameters("pwNewWithRef : n <= 0 ");
    at += 4;
    // Compared in 64 bits, since 8 times a large length would overflow an int.
    if (8 * static_cast<int64_t>(lengths[band]) > available - at)
      throw BadParameters("pwMatrix3Diag::FromMem : image exceeds the buffer");
    at += 8 * static_cast<int64_t>(lengths[band]);
  }
  int n = lengths[1];
  // An empty matrix has three lengths of 0, not an outer length of -1. For n = 4 the lengths must
  // be 3, 4, 3, and the image takes 3 * 4 + 10 * 8 = 92 bytes.
  int outer = n > 0 ? n - 1 : 0;
  if (lengths[0] != outer || lengths[2] != outer)
    throw BadParameters("pwMatrix3Diag::FromMem : band lengths of no tridiagonal matrix");
  Band* bands[3] = {&UpBand, &DiagBand, &DownBand};
  int offset = 0;
  for (int band = 0; band < 3; ++band) {
    offset += 4;
    bands[band]->Set(lengths[band]);
    // The values are copied bytewise because they follow 4-byte lengths and need not be aligned
    // for a double.
    for (int i = 0; i < lengths[band]; ++i, offset += 8) memcpy(&(*bands[band])[i], p + offset, 8);
  }
  return offset;
}
