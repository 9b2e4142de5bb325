// Matrix products: matrix by matrix (the general path over language values
// and the double fast path over the non-zero bands), matrix by column
// vector, and matrix by one value.
//
// The fast path converts both operands into native double tables once, and
// for each row i of A and column j of B multiplies only over the overlap of
// the row's and the column's band of non-zero elements, so banded and
// triangular matrices cost in proportion to their bands (the Householder
// decomposition relies on this for its block-diagonal factors). Its tables
// are C++ allocations: a refusal throws (bad_alloc, or length_error for a
// table beyond the address space), and the throw ends the product with
// ERR_OUT_OF_MEMORY instead of leaving the module.
#include <stdexcept>
#include <vector>

#include "MatrixHandlers.h"

namespace {

// The band {first, last} of non-zero positions of one row or column; -1
// for none.
struct Band {
  int32_t First = -1;
  int32_t Last = -1;
};

// A value is non-zero when it is less or greater than 0, so a NaN is zero.
inline bool NonZero(double d) { return d < 0.0 || d > 0.0; }

// Row-major doubles of a well-formed number matrix.
struct DoubleTable {
  int32_t R = 0, C = 0;
  std::vector<double> At;
  double& operator()(int32_t i, int32_t j) { return At[static_cast<size_t>(i) * C + j]; }
};

bool MatrixToDoubles(const Variable& m, int32_t R, int32_t C, DoubleTable& table) {
  table.R = R;
  table.C = C;
  table.At.assign(static_cast<size_t>(R) * C, 0.0);
  for (int32_t i = 0; i < R; ++i) {
    Variable* row = RowOf(m, i, C);
    if (!row) return false;
    double* to = &table.At[static_cast<size_t>(i) * C];
    for (int32_t j = 0; j < C; ++j) {
      const Variable& e = row[j];
      switch (e.GetType()) {
        case ZV_DOUBLE: to[j] = e.GetDouble(); break;
        case ZV_INT: to[j] = e.GetLong(); break;
        case ZV_FLOAT: to[j] = e.GetFloat(); break;
        default: to[j] = e.GetDoubleNumb(); break;
      }
    }
  }
  return true;
}

// Mode 1: each row's first and last non-zero column; mode 0: each column's
// first and last non-zero row.
std::vector<Band> NonZeroBands(DoubleTable& t, int mode) {
  std::vector<Band> bands(mode ? t.R : t.C);
  for (int32_t i = 0; i < t.R; ++i)
    for (int32_t j = 0; j < t.C; ++j) {
      if (!NonZero(t(i, j))) continue;
      Band& b = bands[mode ? i : j];
      int32_t at = mode ? j : i;
      if (b.First < 0) b.First = at;
      b.Last = at;
    }
  return bands;
}

}  // namespace

bool IsNumberMatrix(const Variable& m) {
  if (!IsMatrix(m)) return false;
  Elements rows = ElementsOf(m);
  if (!rows.At) return false;
  int32_t columns = ElementsOf(rows.At[0]).Count;
  for (int32_t i = 0; i < rows.Count; ++i) {
    Elements row = ElementsOf(rows.At[i]);
    if (!row.At || row.Count < columns) return false;
    for (int32_t j = 0; j < columns; ++j)
      if (!IsPlainNumber(row.At[j])) return false;
  }
  return true;
}

bool MulNumberMatrices(Variable& target, Variable& a, Variable& b, Processor* processor) {
  MatrixShape sa, sb;
  if (!CheckMatrix(a, &sa) || !CheckMatrix(b, &sb)) return true;
  if (sa.C != sb.R || sb.C < 1) {
    MatrixError(WRONG_MATRIX_DIMENSION);
    return true;
  }
  std::vector<double> product;
  try {
    DoubleTable ad, bd;
    if (!MatrixToDoubles(a, sa.R, sa.C, ad) || !MatrixToDoubles(b, sb.R, sb.C, bd)) return true;
    std::vector<Band> rows = NonZeroBands(ad, 1), columns = NonZeroBands(bd, 0);
    // R_A x C_B may pass 2^32 even when both operands fit in memory: the
    // count is formed in 64 bits, so that it cannot wrap to a small table.
    uint64_t cells = static_cast<uint64_t>(sa.R) * static_cast<uint64_t>(sb.C);
    if (cells > product.max_size()) throw std::length_error("Matrix product table");
    product.assign(static_cast<size_t>(cells), 0.0);
    // Column j of B read down its band; a transposed copy keeps that read
    // in one run of memory.
    std::vector<double> bt(static_cast<size_t>(sb.C) * sb.R);
    for (int32_t k = 0; k < sb.R; ++k)
      for (int32_t j = 0; j < sb.C; ++j) bt[static_cast<size_t>(j) * sb.R + k] = bd(k, j);
    for (int32_t i = 0; i < sa.R; ++i) {
      const Band& rb = rows[i];
      if (rb.First < 0) continue;
      const double* ai = &ad.At[static_cast<size_t>(i) * sa.C];
      double* pi = &product[static_cast<size_t>(i) * sb.C];
      for (int32_t j = 0; j < sb.C; ++j) {
        const Band& cb = columns[j];
        int32_t lo = rb.First > cb.First ? rb.First : cb.First;
        int32_t hi = rb.Last < cb.Last ? rb.Last : cb.Last;
        if (lo < 0 || hi < 0 || lo > hi) continue;
        const double* bj = &bt[static_cast<size_t>(j) * sb.R];
        double sum = pi[j];
        for (int32_t k = lo; k <= hi; ++k) sum = ai[k] * bj[k] + sum;
        pi[j] = sum;
      }
    }
  } catch (const std::exception&) {
    return false;
  }
  if (!MakeMatrix(processor, target, sa.R, sb.C)) return true;
  for (int32_t i = 0; i < sa.R; ++i) {
    Variable* to = RowOf(target, i, sb.C);
    if (!to) break;
    const double* from = &product[static_cast<size_t>(i) * sb.C];
    for (int32_t j = 0; j < sb.C; ++j) to[j] = from[j];
  }
  return true;
}

void MatrixMul(Variable& target, Variable& a, Variable& b, Processor* processor) {
  const ErrorMark mark;
  MatrixShape sa, sb;
  if (!CheckMatrix(b, &sb) || !CheckMatrix(a, &sa)) return;
  if (IsNumberMatrix(a) && IsNumberMatrix(b)) {
    if (!MulNumberMatrices(target, a, b, processor)) ZelkError(ERR_OUT_OF_MEMORY, "Matrix::*");
    return;
  }
  if (sa.C != sb.R || sb.C < 1) {
    MatrixError(WRONG_MATRIX_DIMENSION);
    return;
  }
  if (!MakeMatrix(processor, target, sa.R, sb.C)) return;
  for (int32_t i = 0; i < sa.R; ++i) {
    if (Stopped(processor, mark)) return;
    for (int32_t j = 0; j < sb.C; ++j) {
      Variable* ai = RowOf(a, i, sa.C);
      Variable* b0 = RowOf(b, 0, sb.C);
      Variable* to = RowOf(target, i, sb.C);
      if (!ai || !b0 || !to) return;
      Variable sum = ai[0] * b0[j];
      for (int32_t k = 1; k < sa.C; ++k) {
        Variable* bk = RowOf(b, k, sb.C);
        ai = RowOf(a, i, sa.C);
        if (!ai || !bk) return;
        sum += ai[k] * bk[j];
      }
      to = RowOf(target, i, sb.C);
      if (!to) return;
      to[j].Move(sum);
    }
  }
}

void MatrixMulVector(Variable& target, Variable& a, Variable& v, Processor* processor) {
  const ErrorMark mark;
  MatrixShape sa;
  if (!CheckMatrix(a, &sa)) return;
  if (!IsVectorLike(v)) {
    MatrixError(WRONG_MVECTOR_OP);
    return;
  }
  Elements e = ElementsOf(v);
  if (!e.At || IsColumnOf(v) != 1) {
    MatrixError(WRONG_MVECTOR_OP);
    return;
  }
  if (sa.C != e.Count) {
    MatrixError(WRONG_MATRIX_DIMENSION);
    return;
  }
  if (!MakeMVector(processor, target, sa.R)) return;
  for (int32_t i = 0; i < sa.R; ++i) {
    if (Stopped(processor, mark)) return;
    Variable* ai = RowOf(a, i, sa.C);
    e = ElementsOf(v);
    if (!ai || e.Count < sa.C) return;
    Variable sum = ai[0] * e.At[0];
    for (int32_t k = 1; k < sa.C; ++k) {
      // An element operator of a script class may change either operand.
      ai = RowOf(a, i, sa.C);
      e = ElementsOf(v);
      if (!ai || e.Count < sa.C) return;
      sum += ai[k] * e.At[k];
    }
    Elements to = ElementsOf(target);
    if (i >= to.Count) return;
    to.At[i].Move(sum);
  }
}

void MatrixMulNumbAs(Variable& m, const Variable& x) {
  const ErrorMark mark;
  Elements rows = ElementsOf(m);
  if (!rows.At) {
    MatrixError(WRONG_MATRIX_DIMENSION);
    return;
  }
  int32_t columns = ElementsOf(rows.At[0]).Count;
  Variable factor(x);
  for (int32_t i = 0; i < rows.Count; ++i) {
    if (Stopped(nullptr, mark)) return;
    rows = ElementsOf(m);
    if (i >= rows.Count) return;
    if (!IsVectorLike(rows.At[i])) continue;
    for (int32_t j = 0; j < columns; ++j) {
      rows = ElementsOf(m);
      if (i >= rows.Count) return;
      Elements row = ElementsOf(rows.At[i]);
      if (j >= row.Count) break;
      row.At[j] *= factor;
    }
  }
}

namespace {

void Product(VarRegister& result, VarRegister* args, int count, void* context, bool compound) {
  const ErrorMark mark;
  Processor* processor = HandlerProcessor(context);
  Variable& object = Followed(ObjectValue(args, count));
  Variable& operand = args[0].GetVar();
  if (!CheckMatrix(object)) return;
  bool matrix = IsMatrix(operand), vector = !matrix && IsMVector(operand);
  if (matrix || vector) {
    Variable& target = ResultTarget(result);
    if (matrix)
      MatrixMul(target, object, Followed(operand), processor);
    else
      MatrixMulVector(target, object, Followed(operand), processor);
    if (!compound) return;
    // No product (an error, also one a script handler has taken): the
    // object keeps its value.
    if (mark.Failed()) return;
    if (matrix ? !IsMatrix(target) : !IsMVector(target)) return;
    object.Move(target);
    ReturnObject(result, object);
    return;
  }
  if (compound) {
    MatrixMulNumbAs(object, operand);
    return;
  }
  Variable& copy = ResultTarget(result);
  copy = object;
  MatrixMulNumbAs(Followed(copy), operand);
}

}  // namespace

MATRIX_HANDLER(MatrixMulAs) { Product(result, args, count, context, true); }
MATRIX_HANDLER(MatrixMulOp) { Product(result, args, count, context, false); }
