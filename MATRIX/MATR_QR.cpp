// Matrix: the squared norms and the two QR decompositions (modified
// Gram-Schmidt and Householder reflections), both answering [Q, R] with
// Q x R = A.
//
// The norms named Norm2 are squared: sums of |x|^2 = Module(Conjugate(x) x)
// as doubles, with no square root. The Householder step reflects the column
// part x onto sigma alpha e1 with sigma = +1 only when x0 > 0, so R's
// diagonal carries that sign; the reflections are built as explicit
// matrices and multiplied with the matrix product, whose double fast path
// skips the zero bands of the block-diagonal factors.
#include <math.h>

#include "MatrixHandlers.h"

// Computes squared norms over a whole matrix, one column or one row, and factors a matrix in two
// ways into orthonormal columns and a triangular part. For an m x n matrix Gram-Schmidt gives an m
// x n Q and an n x n R, Householder an m x m Q and an m x n R. Both change only local matrices,
// reach them through the helpers for columns and single elements, and finally give them up to
// ReturnPair, which moves them into the result. Householder takes its lengths from MatrixNorm2 and
// a square root, Gram-Schmidt from VectorNorm.
double SquaredModulus(const Variable& x) {
  Variable product = x.Conjugate() * x;
  return product.Module().GetDoubleNumb();
}

// Row 0 sets the width: a longer row is read only that far, a shorter one ends early, and a row
// that is no vector adds nothing. For [[1, 2], [3, 4]] the sum is 1 + 4 + 9 + 16 = 30.
double MatrixNorm2(const Variable& m) {
  Elements rows = ElementsOf(m);
  if (!rows.At) {
    ZelkError(ERR_OUT_OF_VECTOR);
    return 0.0;
  }
  int32_t columns = ElementsOf(rows.At[0]).Count;
  double sum = 0.0;
  for (int32_t i = 0; i < rows.Count; ++i) {
    if (!IsVectorLike(rows.At[i])) continue;
    for (int32_t j = 0; j < columns; ++j) {
      Elements row = ElementsOf(ElementsOf(m).At[i]);
      if (j >= row.Count) break;
      sum += SquaredModulus(row.At[j]);
    }
  }
  return sum;
}

MATRIX_HANDLER(MatrixNorm2Handler) {
  (void)context;
  Variable& object = Followed(ObjectValue(args, count));
  if (!CheckMatrix(object)) return;
  result = MatrixNorm2(object);
}

namespace {

// The squared norm of column j (row i when `ofRow`), error 8 and 0.0 out of
// range.
double LineNorm2(Variable& m, int32_t index, bool ofRow) {
  MatrixShape s;
  if (!CheckMatrix(m, &s)) return 0.0;
  int32_t limit = ofRow ? s.R : s.C;
  if (index < 0 || index >= limit) {
    ZelkError(ERR_OUT_OF_VECTOR);
    return 0.0;
  }
  double sum = 0.0;
  int32_t length = ofRow ? s.C : s.R;
  for (int32_t k = 0; k < length; ++k) {
    Variable* row = RowOf(m, ofRow ? index : k, s.C);
    if (!row) break;
    sum += SquaredModulus(row[ofRow ? k : index]);
  }
  return sum;
}

void LineNorm2Handler(VarRegister& result, VarRegister* args, int count, bool ofRow) {
  Variable& object = Followed(ObjectValue(args, count));
  if (!CheckMatrix(object)) return;
  result = LineNorm2(object, args[0].GetVar().GetLongNumb(), ofRow);
}

}  // namespace

MATRIX_HANDLER(MatrixColumnNorm2Handler) {
  (void)context;
  LineNorm2Handler(result, args, count, false);
}

MATRIX_HANDLER(MatrixRowNorm2Handler) {
  (void)context;
  LineNorm2Handler(result, args, count, true);
}

namespace {

// sqrt(Module(sum of conj(v_i) v_i)) as a double; 0.0 without elements.
double VectorNorm(const Variable& v) {
  Elements e = ElementsOf(v);
  if (!e.At) return 0.0;
  Variable sum = e.At[0].Conjugate() * e.At[0];
  for (int32_t i = 1; i < e.Count; ++i) sum += e.At[i].Conjugate() * e.At[i];
  return sqrt(sum.Module().GetDoubleNumb());
}

void GetColumnInto(Variable& q, Variable& m, int32_t j) {
  Elements rows = ElementsOf(m);
  int32_t columns = rows.Count ? ElementsOf(rows.At[0]).Count : 0;
  if (j < 0 || j >= columns) {
    ZelkError(ERR_OUT_OF_VECTOR);
    return;
  }
  // The vector is built anew only when its type or length is wrong, so the loops of Gram-Schmidt
  // reuse one q and one w for all columns.
  if (ElementsOf(q).Count != rows.Count || q.GetType() != ZV_VECTOR) q.Init(ZV_VECTOR, rows.Count);
  Elements e = ElementsOf(q);
  for (int32_t i = 0; i < rows.Count && i < e.Count; ++i) {
    Variable* row = RowOf(m, i, j + 1);
    if (row) e.At[i] = row[j];
  }
}

void SetColumnFrom(Variable& m, const Variable& q, int32_t j) {
  Elements rows = ElementsOf(m), e = ElementsOf(q);
  int32_t columns = rows.Count ? ElementsOf(rows.At[0]).Count : 0;
  if (j < 0 || j >= columns || e.Count != rows.Count) {
    ZelkError(ERR_OUT_OF_VECTOR);
    return;
  }
  for (int32_t i = 0; i < rows.Count; ++i) {
    Variable* row = RowOf(m, i, j + 1);
    if (row) row[j] = e.At[i];
  }
}

// The result becomes the Vector [Q, R].
void ReturnPair(VarRegister& result, Variable& q, Variable& r) {
  Variable& v = ResultTarget(result);
  v.Init(ZV_VECTOR, 2);
  Elements e = ElementsOf(v);
  if (e.Count != 2) return;
  e.At[0].Move(q);
  e.At[1].Move(r);
}

// Checks neither index nor shape, so callers must have established both before they use the
// reference.
inline Variable& At(Variable& m, int32_t i, int32_t j) { return ElementsOf(ElementsOf(m).At[i]).At[j]; }

}  // namespace

MATRIX_HANDLER(MatrixGramSchmidt) {
  Processor* processor = HandlerProcessor(context);
  Variable& a = ObjectValue(args, count);
  MatrixShape s;
  if (!CheckMatrix(a, &s)) return;
  int32_t m = s.R, n = s.C;
  Variable r, q(ZV_VECTOR, m), w(ZV_VECTOR, m), qm, wm;
  if (!MakeMatrix(processor, r, n, n)) return;
  qm = a;
  wm = a;
  // Column k of wm, already freed of the earlier directions, gives R(k, k) and the unit column q;
  // each later column then loses its part along q. For [[3, 1], [4, 2]]: R(0, 0) = 5, q = (0.6,
  // 0.8), R(0, 1) = 0.6 + 1.6 = 2.2, and column 1 becomes (-0.32, 0.24), whose norm 0.4 is R(1,
  // 1).
  for (int32_t k = 0; k < n; ++k) {
    GetColumnInto(q, wm, k);
    Elements qe = ElementsOf(q);
    if (qe.Count != m) break;
    At(r, k, k) = VectorNorm(q);
    Variable d(At(r, k, k));
    for (int32_t i = 0; i < m; ++i) qe.At[i] /= d;
    SetColumnFrom(qm, q, k);
    for (int32_t j = k + 1; j < n; ++j) {
      GetColumnInto(w, wm, j);
      Elements we = ElementsOf(w);
      if (we.Count != m || !m) break;
      // The conjugate belongs on q, not on w: only then does subtracting sum * q leave w
      // orthogonal to q for complex elements.
      Variable sum = qe.At[0].Conjugate() * we.At[0];
      for (int32_t i = 1; i < m; ++i) sum += qe.At[i].Conjugate() * we.At[i];
      At(r, k, j) = sum;
      for (int32_t i = 0; i < m; ++i) {
        Variable t = we.At[i] - sum * qe.At[i];
        we.At[i].Move(t);
      }
      SetColumnFrom(wm, w, j);
    }
  }
  ReturnPair(result, qm, r);
}

MATRIX_HANDLER(MatrixHouseholder) {
  Processor* processor = HandlerProcessor(context);
  Variable& a = ObjectValue(args, count);
  MatrixShape s;
  if (!CheckMatrix(a, &s)) return;
  int32_t m = s.R, n = s.C;
  Variable r, q, f;
  r = a;
  if (!MakeMatrix(processor, q, m, m)) return;
  for (int32_t i = 0; i < m; ++i) At(q, i, i) = 1.0;
  f = q;
  const Variable one(1.0), two(2.0);
  for (int32_t k = 0; k < n; ++k) {
    int32_t t = m - k;
    Variable x;
    MakeSubMatrix(processor, x, r, k, m - 1, k, k);
    double alpha = sqrt(MatrixNorm2(x));
    // A column part that is already zero needs no reflection, and R and Q stay as they are for
    // this k.
    if (!(alpha != 0.0)) continue;
    Variable v;
    if (!MakeMatrix(processor, v, t, 1)) break;
    if (!HasShape(x, t, 1)) break;
    double sigma = At(x, 0, 0).GetDoubleNumb() > 0.0 ? 1.0 : -1.0;
    // v becomes sigma alpha e1 - x, the normal of the mirror. For x = (3, 4): alpha = 5, v = (2,
    // -4), and h = [[0.6, 0.8], [0.8, -0.6]] takes x to (5, 0).
    At(v, 0, 0) = sigma * alpha;
    MatrixSubAs(v, x);
    double beta = sqrt(MatrixNorm2(v));
    // When x already equals its target, as (5, 0) does, v is zero; skipping the division keeps it
    // zero and h ends as the identity.
    if (beta != 0.0) {
      Variable divisor(beta);
      for (int32_t i = 0; i < t; ++i) At(v, i, 0) /= divisor;
    }
    Variable h, uh, p;
    if (!MakeMatrix(processor, h, t, t)) break;
    FillDiagonal(h, 0, one);
    MatrixConjugate(processor, uh, v);
    MatrixMul(p, v, uh, processor);
    if (!HasShape(p, t, t) || !HasShape(h, t, t)) break;
    for (int32_t i = 0; i < t; ++i)
      for (int32_t j = 0; j < t; ++j) At(h, i, j) -= At(p, i, j) * two;
    Variable block, product;
    MakeSubMatrix(processor, block, r, k, m - 1, k, n - 1);
    MatrixMul(product, h, block, processor);
    if (!HasShape(product, t, n - k)) break;
    PutSubMatrix(r, product, k, k);
    // f is reset to the identity before h goes into its lower right corner, or entries of the
    // previous, larger reflection would remain.
    for (int32_t i = 0; i < m; ++i)
      for (int32_t j = 0; j < m; ++j) At(f, i, j) = i == j ? 1.0 : 0.0;
    PutSubMatrix(f, h, k, k);
    Variable next;
    // R collects the reflections from the left and Q from the right; each is its own inverse, so Q
    // x R stays equal to A.
    MatrixMul(next, q, f, processor);
    if (!HasShape(next, m, m) || !HasShape(f, m, m)) break;
    q.Move(next);
  }
  ReturnPair(result, q, r);
}
