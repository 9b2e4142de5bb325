// Gaussian elimination with partial pivoting for pwMatrix<TT>: the equation
// solver, the inverse and the determinant.
//
// The matrix is reached through an array of line pointers, so exchanging two
// lines exchanges two pointers and no element moves. Step k searches column k
// below the diagonal for a pivot of larger measure (pwElementOps), divides the
// pivot line right of the diagonal by the pivot, then divides every line below
// by its own leading element and subtracts the pivot line; the pivot itself
// and the leading elements are left as they were, since later steps never
// read them. Only an exactly zero pivot stops the elimination: there is no
// tolerance.
#include <utility>

#include "pwElementOps.h"
#include "pwMatrix.h"
#include "pwOverlap.h"

namespace {

// The texts of the two failures of a system, in the Windows Cyrillic code
// page as the library has always reported them: "the system is
// inconsistent" and "the system has no unique solution".
const char kInconsistent[] = "\xD1\xE8\xF1\xF2\xE5\xEC\xE0 \xED\xE5 \xF1\xEE\xE2\xEC\xE5\xF1\xF2\xED\xE0.";
const char kNotUnique[] =
    "\xD1\xE8\xF1\xF2\xE5\xEC\xE0 \xE8\xEC\xE5\xE5\xF2 \xED\xE5 "
    "\xE5\xE4\xE8\xED\xF1\xF2\xE2\xE5\xED\xED\xEE\xE5 \xF0\xE5\xF8\xE5\xED\xE8\xE5.";

// What follows the lines of the matrix through exchanges and row operations.

// Nothing (the determinant).
template <class TT>
struct NoSides {
  void Swap(int, int) {}
  void Scale(int, const TT&) {}
  void Combine(int, const TT&, int) {}
};

// One element per line (the solver's right-hand side).
template <class TT>
struct OneSide {
  TT** At;
  void Swap(int a, int b) { std::swap(At[a], At[b]); }
  void Scale(int k, const TT& q) { *At[k] = *At[k] * q; }
  void Combine(int v, const TT& t, int k) { *At[v] = t * *At[v] - *At[k]; }
};

// A whole line of `Count` contiguous elements per line (the identity that
// becomes the inverse).
template <class TT>
struct LineSides {
  TT** At;
  int Count;
  void Swap(int a, int b) { std::swap(At[a], At[b]); }
  void Scale(int k, const TT& q) {
    for (int c = 0; c < Count; ++c) At[k][c] = At[k][c] * q;
  }
  void Combine(int v, const TT& t, int k) {
    for (int c = 0; c < Count; ++c) At[v][c] = t * At[v][c] - At[k][c];
  }
};

// The matrix being eliminated, element (i, j) of the line that pointer i
// designates now.
template <class TT>
struct LineView {
  TT** At;
  int Step;  // TabInLine of the matrix
  TT& operator()(int i, int j) const { return At[i][j * Step]; }
};

// Step 1: moves the pivot of column k to line k; returns the number of
// exchanges. A candidate must beat the current pivot strictly, so among
// equal measures the first in the current order stays; for space vectors it
// must beat it in all three components.
template <class TT, class Sides>
int ChoosePivot(LineView<TT>& a, int n, int k, Sides& sides) {
  typedef pwElementOps<TT> Ops;
  int exchanges = 0;
  auto best = Ops::Measure(a(k, k));
  for (int v = k + 1; v < n; ++v) {
    auto candidate = Ops::Measure(a(v, k));
    if (candidate > best) {
      std::swap(a.At[k], a.At[v]);
      sides.Swap(k, v);
      best = candidate;
      ++exchanges;
    }
  }
  return exchanges;
}

// Steps 1 to 4 over the n lines and m columns; returns the number of steps
// completed (n, or the step that met a zero pivot).
template <class TT, class Sides>
int Eliminate(LineView<TT>& a, int n, int m, Sides& sides) {
  typedef pwElementOps<TT> Ops;
  for (int k = 0; k < n; ++k) {
    ChoosePivot(a, n, k, sides);
    const TT pivot = a(k, k);
    if (Ops::IsZero(pivot)) return k;
    const TT q = Ops::Unit() / pivot;
    for (int j = k + 1; j < m; ++j) a(k, j) = a(k, j) * q;
    sides.Scale(k, q);
    for (int v = k + 1; v < n; ++v) {
      const TT lead = a(v, k);
      if (Ops::IsZero(lead)) continue;
      const TT t = Ops::Unit() / lead;
      for (int j = k + 1; j < m; ++j) a(v, j) = t * a(v, j) - a(k, j);
      sides.Combine(v, t, k);
    }
  }
  return n;
}

}  // namespace

template <class TT>
void pwMatrix<TT>::SolveEquationGaussMethod(pwColumnVector<TT>& x, pwColumnVector<TT>& f) {
  typedef pwElementOps<TT> Ops;
  const int n = Lines, m = Columns;
  if (f.Len() != n) throw BadParameters("different size.");
  // Step k works on column k, which a system with more equations than
  // unknowns does not have for k >= m.
  if (n > m) throw BadParameters(kInconsistent);
  pwSimpleArray<TT*> lines(n), sides(n);  // n = 0 is refused here
  for (int i = 0; i < n; ++i) {
    lines[i] = Data + i * InColumnStep;
    sides[i] = f.GetPointer() + i * f.Tab();
  }
  LineView<TT> a = {lines.GetPointer(), InLineStep};
  OneSide<TT> rhs = {sides.GetPointer()};
  Eliminate(a, n, m, rhs);

  if (x.Len() != n) x.Set(n);
  // A solution written into the matrix or the right-hand side would change
  // what the back substitution still reads: it is then built aside.
  pwColumnVector<TT> aside;
  pwColumnVector<TT>* out = &x;
  const pwSpan xs = x.Span();
  if (xs.Overlaps(f.Span()) || xs.Overlaps(Span())) {
    aside.Set(n);
    out = &aside;
  }
  pwColumnVector<TT>& y = *out;
  for (int j = n - 1; j >= 0; --j) {
    TT value = *rhs.At[j];
    for (int k = n - 1; k > j; --k) value = value - a(j, k) * y[k];
    y[j] = value;
    if (Ops::IsZero(a(j, j))) throw BadParameters(kNotUnique);
  }
  if (out != &x) x = aside;
}

template <class TT>
pwMatrix<TT> pwMatrix<TT>::Inverse() const {
  typedef pwElementOps<TT> Ops;
  if (Lines != Columns) throw BadParameters("Matrix must be square.");
  const int n = Lines;
  pwSimpleArray<TT*> lines(n), unitLines(n);  // n = 0 is refused here
  pwMatrix work;
  work = *this;  // line after line
  pwMatrix unit(n, n);
  unit.SetE();
  for (int i = 0; i < n; ++i) {
    lines[i] = work.Data + i * n;
    unitLines[i] = unit.Data + i * n;
  }
  LineView<TT> a = {lines.GetPointer(), 1};
  LineSides<TT> sides = {unitLines.GetPointer(), n};
  Eliminate(a, n, n, sides);

  pwMatrix r(n, n);
  for (int j = n - 1; j >= 0; --j) {
    for (int c = 0; c < n; ++c) r(j, c) = sides.At[j][c];
    for (int k = n - 1; k > j; --k) {
      const TT factor = a(j, k);
      for (int c = 0; c < n; ++c) r(j, c) = r(j, c) - factor * r(k, c);
    }
    if (Ops::IsZero(a(j, j))) throw BadParameters(kNotUnique);
  }
  return r;
}

template <class TT>
TT pwMatrix<TT>::Det() const {
  typedef pwElementOps<TT> Ops;
  if (Lines != Columns) throw BadParameters("Det: Matrix must be square.");
  const int n = Lines;
  pwSimpleArray<TT*> lines(n);  // n = 0 is refused here
  pwMatrix work;
  work = *this;
  for (int i = 0; i < n; ++i) lines[i] = work.Data + i * n;
  LineView<TT> a = {lines.GetPointer(), 1};
  NoSides<TT> none;
  // As the elimination, but the lines below are not divided by their
  // leading elements, so the determinant is the product of the pivots.
  TT det = Ops::Unit();
  int exchanges = 0;
  for (int k = 0; k < n; ++k) {
    exchanges += ChoosePivot(a, n, k, none);
    const TT pivot = a(k, k);
    if (Ops::IsZero(pivot)) return Ops::Zero();
    const TT q = Ops::Unit() / pivot;
    for (int j = k + 1; j < n; ++j) a(k, j) = a(k, j) * q;
    det = k == 0 ? pivot : det * pivot;
    for (int v = k + 1; v < n; ++v) {
      const TT lead = a(v, k);
      if (Ops::IsZero(lead)) continue;
      for (int j = k + 1; j < n; ++j) a(v, j) = a(v, j) - lead * a(k, j);
    }
  }
  return exchanges % 2 ? -det : det;
}

// The solvers of the exported instances.
template void pwMatrix<double>::SolveEquationGaussMethod(pwColumnVector<double>&, pwColumnVector<double>&);
template void pwMatrix<pwComplex>::SolveEquationGaussMethod(pwColumnVector<pwComplex>&, pwColumnVector<pwComplex>&);
template void pwMatrix<pwTVec3<double> >::SolveEquationGaussMethod(pwColumnVector<pwTVec3<double> >&,
                                                                   pwColumnVector<pwTVec3<double> >&);
template pwMatrix<double> pwMatrix<double>::Inverse() const;
template pwMatrix<pwComplex> pwMatrix<pwComplex>::Inverse() const;
template pwMatrix<pwTVec3<double> > pwMatrix<pwTVec3<double> >::Inverse() const;
template double pwMatrix<double>::Det() const;
template pwComplex pwMatrix<pwComplex>::Det() const;
template pwTVec3<double> pwMatrix<pwTVec3<double> >::Det() const;
