// Matrix: the determinant, the inverse and the solution of a linear system,
// by Gaussian elimination with partial pivoting over language values.
//
// Each works on a private copy W of the matrix (and of the identity or the
// right-hand side), so the caller's values never change. The pivot search
// compares absolute values (the core's Module); a char or int pivot is
// replaced by its float before it is used, so a matrix of ints is
// eliminated in single precision while doubles stay doubles and objects with
// the number operators (big rationals) stay exact. Rows are exchanged by
// swapping their values in place, never by copying elements.
#include <stdexcept>
#include <vector>

#include "MatrixHandlers.h"

namespace {

// Element (i, j) of a private working matrix whose shape is known.
inline Variable& At(Variable& m, int32_t i, int32_t j) { return ElementsOf(ElementsOf(m).At[i]).At[j]; }

bool IsSquareOf(const Variable& m, int32_t n) { return HasShape(m, n, n); }

// Whether the current pivot's absolute value is the smaller one: the same
// number types directly (for float and double "not greater or equal", so an
// unordered pair exchanges), other pairs by the core's comparison.
bool PivotIsSmaller(const Variable& pivot, const Variable& candidate) {
  Variable p = pivot.Module(), c = candidate.Module();
  if (p.GetType() == c.GetType()) {
    switch (p.GetType()) {
      case ZV_CHAR: return p.GetChar() < c.GetChar();
      case ZV_INT: return p.GetLong() < c.GetLong();
      case ZV_FLOAT: return !(p.GetFloat() >= c.GetFloat());
      case ZV_DOUBLE: return !(p.GetDouble() >= c.GetDouble());
      default: break;
    }
  }
  return p.Low(c) != 0;
}

// Step k's pivot search over rows k+1 .. n-1; `exchange` also moves the
// companion rows or elements. Answers the number of exchanges.
template <class Exchange>
int SearchPivot(Variable& w, int32_t n, int32_t k, Exchange exchange) {
  int exchanges = 0;
  for (int32_t r = k + 1; r < n; ++r) {
    if (!PivotIsSmaller(At(w, k, k), At(w, r, k))) continue;
    Elements rows = ElementsOf(w);
    SwapValues(rows.At[k], rows.At[r]);
    exchange(k, r);
    ++exchanges;
  }
  return exchanges;
}

// The float rule: a pivot of a type below float becomes its float.
void FloatRule(Variable& pivot) {
  uint16_t t = pivot.GetType();
  if (t == ZV_CHAR || t == ZV_INT) pivot = pivot.GetFloatNumb();
}

// Row r of w minus row k times f, over all n columns; the factor is
// answered for the companion.
Variable Eliminate(Variable& w, int32_t n, int32_t k, int32_t r) {
  // w is private to the call, so its rows stay where they are while a row
  // is eliminated.
  Variable* pivotRow = ElementsOf(ElementsOf(w).At[k]).At;
  Variable* row = ElementsOf(ElementsOf(w).At[r]).At;
  Variable f = row[k] / pivotRow[k];
  for (int32_t j = 0; j < n; ++j) row[j] -= pivotRow[j] * f;
  return f;
}

struct NoCompanion {
  void operator()(int32_t, int32_t) const {}
};

}  // namespace

MATRIX_HANDLER(MatrixDet) {
  const ErrorMark mark;
  Processor* processor = HandlerProcessor(context);
  Variable& a = ObjectValue(args, count);
  // The zero of the element type, also the answer for a singular matrix; a
  // matrix without rows (or with empty rows) reports error 8 here, and the
  // shape check then leaves the result empty.
  Variable zero;
  Elements rows = ElementsOf(a);
  if (!rows.At) {
    ZelkError(IsVectorLike(a) || a.GetType() == ZV_OBJECT || IsIndirectType(a.GetType()) ? ERR_OUT_OF_VECTOR
                                                                                          : ERR_MUST_BE_VECTOR);
  } else {
    Elements row0 = ElementsOf(rows.At[0]);
    if (row0.At)
      zero = row0.At[0] - row0.At[0];
    else
      ZelkError(IsVectorLike(rows.At[0]) ? ERR_OUT_OF_VECTOR : ERR_MUST_BE_VECTOR);
  }
  MatrixShape s;
  if (!CheckMatrix(a, &s)) return;
  if (s.C != s.R) {
    MatrixError(NON_SQUARE_MATRIX);
    return;
  }
  int32_t n = s.R;
  Variable& answer = result.GetTemp();
  if (n == 2) {
    Variable* r0 = RowOf(a, 0, 2);
    Variable* r1 = RowOf(a, 1, 2);
    if (!r0 || !r1) return;
    Variable d = r0[0] * r1[1] - r0[1] * r1[0];
    answer.Move(d);
    return;
  }
  Variable w;
  w = a;
  if (!IsSquareOf(w, n)) return;
  int sign = 1;
  for (int32_t k = 0; k < n; ++k) {
    if (Stopped(processor, mark)) break;
    if (SearchPivot(w, n, k, NoCompanion()) % 2) sign = -sign;
    FloatRule(At(w, k, k));
    if (At(w, k, k).IsZero()) {
      answer.Move(zero);
      return;
    }
    for (int32_t r = k + 1; r < n; ++r) {
      IdleHook(processor);
      Eliminate(w, n, k, r);
    }
  }
  Variable d(At(w, 0, 0));
  for (int32_t i = 1; i < n && !mark.Failed(); ++i) d *= At(w, i, i);
  if (sign < 0) {
    Variable negated = -d;
    d.Move(negated);
  }
  answer.Move(d);
}

MATRIX_HANDLER(MatrixInverse) {
  const ErrorMark mark;
  Processor* processor = HandlerProcessor(context);
  Variable& a = ObjectValue(args, count);
  MatrixShape s;
  if (!CheckMatrix(a, &s)) return;
  if (s.C != s.R) {
    MatrixError(NON_SQUARE_MATRIX);
    return;
  }
  int32_t n = s.R;
  Variable& target = ResultTarget(result);
  Variable identity;
  if (!MakeMatrix(processor, target, n, n)) return;
  identity.Move(target);
  // The units of the element type, from the first element of row 0 that is
  // not zero.
  Variable* row0 = RowOf(a, 0, n);
  int32_t j0 = 0;
  while (row0 && j0 < n && row0[j0].Module().IsZero()) ++j0;
  if (!row0 || j0 == n) {
    ZelkError(ERR_DIVIDE_BY_ZERO);
    return;
  }
  Variable one = row0[j0] / row0[j0], zero = row0[j0] - row0[j0];
  for (int32_t i = 0; i < n && !mark.Failed(); ++i)
    for (int32_t j = 0; j < n; ++j) At(identity, i, j) = i == j ? one : zero;
  Variable w;
  w = a;
  if (!IsSquareOf(w, n) || !IsSquareOf(identity, n)) return;
  for (int32_t k = 0; k < n; ++k) {
    if (Stopped(processor, mark)) break;
    SearchPivot(w, n, k, [&](int32_t i, int32_t r) {
      Elements rows = ElementsOf(identity);
      SwapValues(rows.At[i], rows.At[r]);
    });
    FloatRule(At(w, k, k));
    for (int32_t r = k + 1; r < n; ++r) {
      IdleHook(processor);
      Variable f = Eliminate(w, n, k, r);
      Variable* from = ElementsOf(ElementsOf(identity).At[k]).At;
      Variable* to = ElementsOf(ElementsOf(identity).At[r]).At;
      for (int32_t j = 0; j < n; ++j) to[j] -= from[j] * f;
    }
  }
  // An elimination that failed (also by an error a handler took) answers
  // no matrix, as a first row of zeros does.
  if (mark.Failed()) return;
  if (!MakeMatrix(processor, target, n, n)) return;
  // The rows of the three matrices, read once: none of them is reachable by
  // scripts while the substitution runs.
  std::vector<Variable*> wr, ir, xr;
  try {
    wr.resize(n);
    ir.resize(n);
    xr.resize(n);
  } catch (const std::exception&) {
    ZelkError(ERR_OUT_OF_MEMORY, "Matrix::Inverse");
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    wr[i] = RowOf(w, i, n);
    ir[i] = RowOf(identity, i, n);
    xr[i] = RowOf(target, i, n);
    if (!wr[i] || !ir[i] || !xr[i]) return;
  }
  for (int32_t c = 0; c < n; ++c) {
    if (Stopped(processor, mark)) break;
    IdleHook(processor);
    for (int32_t i = n - 1; i >= 0; --i) {
      Variable sum(ir[i][c]);
      for (int32_t j = n - 1; j > i; --j) sum -= wr[i][j] * xr[j][c];
      Variable x = sum / wr[i][i];
      xr[i][c].Move(x);
    }
  }
  if (mark.Failed()) target.Clear();
}

MATRIX_HANDLER(MatrixSolveSystem) {
  const ErrorMark mark;
  Processor* processor = HandlerProcessor(context);
  Variable& a = ObjectValue(args, count);
  Variable& b = Followed(args[0].GetVar());
  MatrixShape s;
  if (!CheckMatrix(a, &s)) return;
  if (s.C != s.R) {
    MatrixError(NON_SQUARE_MATRIX);
    return;
  }
  int32_t n = s.R;
  if (ElementsOf(b).Count != n) {
    MatrixError(WRONG_MATRIX_DIMENSION);
    return;
  }
  if (IsColumnOf(b) != 1) {
    MatrixError(WRONG_MVECTOR_OP);
    return;
  }
  Variable y, w;
  y = b;
  w = a;
  if (!IsSquareOf(w, n) || ElementsOf(y).Count != n) return;
  for (int32_t k = 0; k < n; ++k) {
    if (Stopped(processor, mark)) break;
    SearchPivot(w, n, k, [&](int32_t i, int32_t r) {
      Elements e = ElementsOf(y);
      SwapValues(e.At[i], e.At[r]);
    });
    FloatRule(At(w, k, k));
    for (int32_t r = k + 1; r < n; ++r) {
      IdleHook(processor);
      Variable f = Eliminate(w, n, k, r);
      Elements e = ElementsOf(y);
      e.At[r] -= e.At[k] * f;
    }
  }
  Variable& target = ResultTarget(result);
  if (!MakeMVector(processor, target, n)) return;
  Variable* x = ElementsOf(target).At;
  Variable* rhs = ElementsOf(y).At;
  for (int32_t i = n - 1; i >= 0; --i) {
    if (Stopped(processor, mark)) break;
    Variable* row = ElementsOf(ElementsOf(w).At[i]).At;
    Variable sum(rhs[i]);
    for (int32_t j = n - 1; j > i; --j) sum -= row[j] * x[j];
    Variable q = sum / row[i];
    x[i].Move(q);
  }
}
