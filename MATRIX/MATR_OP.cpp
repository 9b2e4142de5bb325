// Matrix: construction, sizing, element and row access, swaps, extremes,
// transposes and the element-wise operators.
#include "MatrixHandlers.h"

namespace {

// A pointer to one of Variable's compound operators, so that a single loop in InPlace serves all
// the element-wise handlers.
typedef Variable& (Variable::*ElementOp)(const Variable&);

// The element's value, a double 0.0.
void SetZero(Variable& v) { v = 0.0; }

// Every element (i, j) of a well-formed target gets op with one operand, or
// with the operand matrix's element (i, j); the stop check of the calling
// thread before each row.
void InPlace(Variable& target, const Variable& operand, ElementOp op) {
  const ErrorMark mark;
  MatrixShape t;
  if (!CheckMatrix(target, &t)) return;
  // Whatever is not a matrix, a vector included, is handed whole to the operator of each element.
  if (!IsMatrix(operand)) {
    for (int32_t i = 0; i < t.R; ++i) {
      if (Stopped(nullptr, mark)) return;
      for (int32_t j = 0; j < t.C; ++j) {
        // Read again for every element: the operator of a script class may
        // have changed the matrix.
        Variable* row = RowOf(target, i, t.C);
        // Stopping here or at the stop check does not undo anything: the elements already passed
        // keep their new values.
        if (!row) return;
        (row[j].*op)(operand);
      }
    }
    return;
  }
  MatrixShape v;
  if (!CheckMatrix(operand, &v)) return;
  // The shapes must agree exactly, and this is tested before the first element, so a mismatch
  // leaves the target unchanged.
  if (v.R != t.R || v.C != t.C) {
    ZelkError(ERR_CASTING_ERROR);
    return;
  }
  for (int32_t i = 0; i < t.R; ++i) {
    if (Stopped(nullptr, mark)) return;
    for (int32_t j = 0; j < t.C; ++j) {
      // Both rows are fetched for each element, as the operator may change either matrix. The
      // operand may be the target itself, because element (i, j) is computed from position (i, j)
      // alone.
      Variable* row = RowOf(target, i, t.C);
      Variable* other = RowOf(operand, i, t.C);
      if (!row || !other) return;
      (row[j].*op)(other[j]);
    }
  }
}

// Works on the object itself and returns it even when InPlace ended early, so after an error the
// object may be changed in part.
void Compound(VarRegister& result, VarRegister* args, int count, ElementOp op) {
  Variable& object = Followed(ObjectValue(args, count));
  InPlace(object, args[0].GetVar(), op);
  ReturnObject(result, object);
}

// Assigns the object to the result target and runs the compound operator there, so the plain and
// the compound form of an operator share one loop and the same shape rules.
void Plain(VarRegister& result, VarRegister* args, int count, ElementOp op) {
  Variable& object = Followed(ObjectValue(args, count));
  Variable& copy = ResultTarget(result);
  copy = object;
  InPlace(Followed(copy), args[0].GetVar(), op);
}

// A sizing argument: negative sizes are refused.
bool SizeArgument(VarRegister& reg, int32_t& size) {
  // Zero is accepted. `size` is written even when the answer is false, so callers must go by the
  // answer.
  size = reg.GetVar().GetLongNumb();
  if (size >= 0) return true;
  MatrixError(WRONG_MATRIX_DIMENSION);
  return false;
}

// The row vector i becomes `columns` doubles 0.0.
void MakeZeroRow(Variable& row, int32_t columns) {
  // The count is read back after Init instead of trusting `columns`, so a row that came out
  // shorter is not written past its end.
  row.Init(ZV_VECTOR, columns);
  Elements e = ElementsOf(row);
  for (int32_t j = 0; j < e.Count; ++j) SetZero(e.At[j]);
}

// The row count and the column count of row 0 of any value (0 for what is
// not vector-like).
int32_t RowCount(const Variable& m) { return ElementsOf(m).Count; }
// Row 0 speaks for the whole matrix here. Rows may differ in length, so callers that have not run
// CheckMatrix still compare with each row's own count.
int32_t ColumnCount(const Variable& m) {
  Elements rows = ElementsOf(m);
  return rows.Count ? ElementsOf(rows.At[0]).Count : 0;
}

// The range is half open: for n = 3 it accepts 0, 1 and 2, and for n = 0 nothing.
bool InRange(int32_t i, int32_t n) { return i >= 0 && i < n; }

// A two-int Vector [row, column] in the result's own value.
void ReturnIndex(VarRegister& result, int32_t row, int32_t column) {
  Variable& v = result.GetTemp();
  v.Init(ZV_VECTOR, 2);
  Elements e = ElementsOf(v);
  // Without exactly two places the indexes are not stored.
  if (e.Count != 2) return;
  e.At[0] = static_cast<int>(row);
  e.At[1] = static_cast<int>(column);
}

}  // namespace

// ---- construction

MATRIX_HANDLER(MatrixSized) {
  const ErrorMark mark;
  (void)result;
  (void)context;
  // Both sizes are checked before the object is touched, so a negative one leaves it as it was.
  // Sizes 2 and 3 give two rows of three 0.0 each.
  Variable& object = Followed(ObjectValue(args, count));
  int32_t rows, columns;
  if (!SizeArgument(args[0], rows) || !SizeArgument(args[1], columns)) return;
  object.SetDim(rows);
  Elements r = ElementsOf(object);
  // A refused row (out of memory) ends the construction.
  for (int32_t i = 0; i < r.Count && !mark.Failed(); ++i) MakeZeroRow(r.At[i], columns);
}

MATRIX_HANDLER(MatrixCopied) {
  (void)result;
  (void)context;
  Variable& object = Followed(ObjectValue(args, count));
  Variable& source = Followed(args[0].GetVar());
  // A matrix copied onto itself is already complete, and going on would resize the very value that
  // is being read.
  if (&source == &object) return;
  // The source is not checked for shape: its rows are taken as they are, and a value that is not
  // vector-like counts 0 rows and leaves the object with none.
  int32_t rows = RowCount(source);
  object.SetDim(rows);
  for (int32_t i = 0; i < rows; ++i) {
    Elements to = ElementsOf(object), from = ElementsOf(source);
    if (i >= to.Count || i >= from.Count) return;
    to.At[i] = from.At[i];
  }
}

MATRIX_HANDLER(MatrixFromVector) {
  (void)result;
  (void)context;
  Variable& object = Followed(ObjectValue(args, count));
  Variable& source = Followed(args[0].GetVar());
  // A value held by the argument register itself is not needed afterwards, so its rows are moved;
  // any other source is assigned from and keeps its rows.
  bool move = args[0].GetType() == VarRegister::kOwnValue;
  if (&source == &object) return;
  int32_t rows = RowCount(source);
  object.SetDim(rows);
  for (int32_t i = 0; i < rows; ++i) {
    Elements to = ElementsOf(object), from = ElementsOf(source);
    if (i >= to.Count || i >= from.Count) break;
    if (move)
      to.At[i].Move(from.At[i]);
    else
      to.At[i] = from.At[i];
  }
  // The shape is tested only once the rows are in place. Rows that do not form a matrix are
  // dropped, so the object does not stay malformed.
  if (!CheckMatrix(object)) object.Clear();
}

// ---- sizing and shape

MATRIX_HANDLER(MatrixSetDim) {
  (void)result;
  (void)context;
  Variable& object = Followed(ObjectValue(args, count));
  int32_t rows, columns;
  if (!SizeArgument(args[0], rows) || !SizeArgument(args[1], columns)) return;
  // The old sizes must be taken before SetDim, since they decide below which places are new.
  int32_t oldRows = RowCount(object);
  int32_t oldColumns = 0;
  // An object without rows reports the error but is still sized: oldRows is 0, so every row is
  // built new.
  if (oldRows == 0)
    ZelkError(ERR_OUT_OF_VECTOR);
  else
    oldColumns = ColumnCount(object);
  object.SetDim(rows);
  Elements r = ElementsOf(object);
  for (int32_t i = 0; i < r.Count; ++i) {
    Variable& row = ElementsOf(object).At[i];
    if (i >= oldRows) {
      MakeZeroRow(row, columns);
      continue;
    }
    // A kept row shorter than row 0 (a ragged matrix) gets 0.0 in its new
    // places too, not empty values.
    int32_t kept = ElementsOf(row).Count;
    row.SetDim(columns);
    Elements e = ElementsOf(row);
    // Zeroing starts at the smaller of the two old widths. From 2 x 2 to 3 x 4, rows 0 and 1 keep
    // columns 0 and 1 and get 0.0 in columns 2 and 3, while row 2 is new. A row that was longer
    // than row 0 also gets 0.0 beyond the old column count, so its surplus elements do not surface
    // as matrix content.
    int32_t from = kept < oldColumns ? kept : oldColumns;
    for (int32_t j = from; j < e.Count && j < columns; ++j) SetZero(e.At[j]);
  }
}

MATRIX_HANDLER(MatrixX) {
  (void)context;
  // X is the width, taken from row 0, and Y below is the number of rows; both are 0 for a value
  // that is not vector-like.
  result = static_cast<int>(ColumnCount(Followed(ObjectValue(args, count))));
}

MATRIX_HANDLER(MatrixY) {
  (void)context;
  result = static_cast<int>(RowCount(Followed(ObjectValue(args, count))));
}

// ---- whole-matrix stores

MATRIX_HANDLER(MatrixSet) {
  (void)result;
  (void)context;
  Variable& object = Followed(ObjectValue(args, count));
  const Variable& value = args[0].GetVar();
  MatrixShape s;
  // Only a well-formed matrix is filled; s.R and s.C then stay the limits of the whole store.
  if (!CheckMatrix(object, &s)) return;
  for (int32_t i = 0; i < s.R; ++i)
    for (int32_t j = 0; j < s.C; ++j) {
      Variable* row = RowOf(object, i, s.C);
      if (!row) return;
      row[j] = value;
    }
}

// Stores the value along one diagonal. A positive k lies below the main diagonal and a negative
// one above: in a 3 x 3 matrix k = 1 sets (1,0) and (2,1), and k = -1 sets (0,1) and (1,2). The
// number of places is the shorter side less the offset, so an offset as large as that side stores
// nothing and reports no error.
void FillDiagonal(Variable& m, int32_t k, const Variable& value) {
  MatrixShape s;
  if (!CheckMatrix(m, &s)) return;
  int32_t n = s.R < s.C ? s.R : s.C;
  if (k >= 0) {
    for (int32_t i = 0; i < n - k; ++i)
      if (Variable* row = RowOf(m, k + i, s.C)) row[i] = value;
  } else {
    for (int32_t i = 0; i < n + k; ++i)
      if (Variable* row = RowOf(m, i, s.C)) row[i - k] = value;
  }
}

MATRIX_HANDLER(MatrixSetDiagonal) {
  (void)result;
  (void)context;
  Variable& object = Followed(ObjectValue(args, count));
  // The count includes the object, so 2 means that only the value was given and the main diagonal
  // is meant; otherwise args[0] is the offset and args[1] the value.
  if (count == 2) {
    FillDiagonal(object, 0, args[0].GetVar());
    return;
  }
  int32_t k = args[0].GetVar().GetLongNumb();
  FillDiagonal(object, k, Followed(args[1].GetVar()));
}

// ---- swaps

MATRIX_HANDLER(MatrixSwapRow) {
  (void)result;
  (void)context;
  Variable& object = Followed(ObjectValue(args, count));
  int32_t i = args[0].GetVar().GetLongNumb(), j = args[1].GetVar().GetLongNumb();
  // Equal indexes return before the range test, so swapping row 9 with itself is no error even in
  // a matrix of three rows.
  if (i == j) return;
  Elements rows = ElementsOf(object);
  if (!InRange(i, rows.Count) || !InRange(j, rows.Count)) {
    ZelkError(ERR_OUT_OF_VECTOR);
    return;
  }
  // The two row values trade places as wholes, so the rows may differ in length.
  SwapValues(rows.At[i], rows.At[j]);
}

MATRIX_HANDLER(MatrixSwapColumn) {
  (void)result;
  (void)context;
  Variable& object = Followed(ObjectValue(args, count));
  int32_t i = args[0].GetVar().GetLongNumb(), j = args[1].GetVar().GetLongNumb();
  if (i == j) return;
  // The indexes are tested against row 0 only, which is why the loop tests them again for each
  // row.
  int32_t columns = ColumnCount(object);
  if (!InRange(i, columns) || !InRange(j, columns)) {
    ZelkError(ERR_OUT_OF_VECTOR);
    return;
  }
  Elements rows = ElementsOf(object);
  for (int32_t r = 0; r < rows.Count; ++r) {
    Elements row = ElementsOf(rows.At[r]);
    // A row too short for either column is skipped without an error and keeps its order.
    if (InRange(i, row.Count) && InRange(j, row.Count)) SwapValues(row.At[i], row.At[j]);
  }
}

// ---- extremes

namespace {

// Answers whether the candidate replaces the current best; Search leaves the whole ordering to it.
typedef bool (*Takes)(const Variable& current, const Variable& candidate);

// The search over every row's own elements. `fromFirst` starts with element
// (0, 0) (error 8 when the rows are empty) instead of the empty value.
// Answers false when nothing could be searched.
bool Search(Variable& m, Takes takes, bool fromFirst, Variable& best, int32_t& bestRow, int32_t& bestColumn) {
  MatrixShape s;
  if (!CheckMatrix(m, &s)) return false;
  // The position starts at (0, 0), so that is what a search reports when no candidate is taken.
  bestRow = bestColumn = 0;
  best.Clear();
  if (fromFirst) {
    // A width of 1 is enough here, since only element (0, 0) is read.
    Variable* row0 = RowOf(m, 0, 1);
    if (!row0) {
      ZelkError(ERR_OUT_OF_VECTOR);
      return false;
    }
    best = row0[0];
  }
  Elements rows = ElementsOf(m);
  for (int32_t i = 0; i < rows.Count; ++i) {
    Elements row = ElementsOf(rows.At[i]);
    for (int32_t j = 0; j < row.Count; ++j) {
      if (takes(best, row.At[j])) {
        best = row.At[j];
        bestRow = i;
        bestColumn = j;
      }
      // The comparison may have changed the matrix, so the rows are read again before the next
      // step. If row i is gone, the best found so far stands and the search still counts as done.
      rows = ElementsOf(m);
      if (i >= rows.Count) return true;
      row = ElementsOf(rows.At[i]);
    }
  }
  return true;
}

}  // namespace

MATRIX_HANDLER(MatrixMax) {
  (void)context;
  Variable best;
  int32_t r, c;
  // Cleared before the search, so a failed one leaves an empty result.
  result.GetTemp().Clear();
  if (Search(Followed(ObjectValue(args, count)), TakesAsGreater, false, best, r, c)) result.GetTemp().Move(best);
}

MATRIX_HANDLER(MatrixMin) {
  (void)context;
  Variable best;
  int32_t r, c;
  // The starting element must exist, so unlike the maximum a matrix with empty rows ends in an
  // error here and nothing is stored in the result.
  if (Search(Followed(ObjectValue(args, count)), TakesAsSmaller, true, best, r, c)) result.GetTemp().Move(best);
}

MATRIX_HANDLER(MatrixMaxItemIndex) {
  (void)context;
  Variable best;
  int32_t r, c;
  // The value found is dropped and only its place is returned; if no element was taken, that is
  // [0, 0].
  if (Search(Followed(ObjectValue(args, count)), TakesAsGreater, false, best, r, c)) ReturnIndex(result, r, c);
}

MATRIX_HANDLER(MatrixMinItemIndex) {
  (void)context;
  Variable best;
  int32_t r, c;
  if (Search(Followed(ObjectValue(args, count)), TakesAsSmaller, true, best, r, c)) ReturnIndex(result, r, c);
}

// ---- element-wise operators

void MatrixSubAs(Variable& m, const Variable& v) { InPlace(m, v, &Variable::operator-=); }

// Each operator comes as a pair: the form with As changes the object through Compound, the other
// works on the result through Plain. Both must name the same member operator, or a += b and a + b
// would differ.
MATRIX_HANDLER(MatrixAddAs) { (void)context; Compound(result, args, count, &Variable::operator+=); }
MATRIX_HANDLER(MatrixAdd) { (void)context; Plain(result, args, count, &Variable::operator+=); }
MATRIX_HANDLER(MatrixSubAsOp) { (void)context; Compound(result, args, count, &Variable::operator-=); }
MATRIX_HANDLER(MatrixSub) { (void)context; Plain(result, args, count, &Variable::operator-=); }
MATRIX_HANDLER(MatrixAndAs) { (void)context; Compound(result, args, count, &Variable::operator&=); }
MATRIX_HANDLER(MatrixAnd) { (void)context; Plain(result, args, count, &Variable::operator&=); }
MATRIX_HANDLER(MatrixOrAs) { (void)context; Compound(result, args, count, &Variable::operator|=); }
MATRIX_HANDLER(MatrixOr) { (void)context; Plain(result, args, count, &Variable::operator|=); }
MATRIX_HANDLER(MatrixXorAs) { (void)context; Compound(result, args, count, &Variable::operator^=); }
MATRIX_HANDLER(MatrixXor) { (void)context; Plain(result, args, count, &Variable::operator^=); }

// ---- rows, columns and sub-matrices

MATRIX_HANDLER(MatrixGetMinor) {
  Variable& object = Followed(ObjectValue(args, count));
  int32_t r = args[0].GetVar().GetLongNumb(), c = args[1].GetVar().GetLongNumb();
  MatrixShape s;
  if (!CheckMatrix(object, &s)) return;
  // Tested before the result target is made, so an index out of range builds nothing.
  if (!InRange(r, s.R) || !InRange(c, s.C)) {
    ZelkError(ERR_OUT_OF_VECTOR);
    return;
  }
  Variable& target = ResultTarget(result);
  if (!MakeMatrix(HandlerProcessor(context), target, s.R - 1, s.C - 1)) return;
  // ti and tj advance only for what is kept, which closes the gap. Removing row 1 and column 0 of
  // a 3 x 3 matrix sends rows 0 and 2 to 0 and 1, and columns 1 and 2 to 0 and 1.
  for (int32_t i = 0, ti = 0; i < s.R; ++i) {
    if (i == r) continue;
    Variable* from = RowOf(object, i, s.C);
    Variable* to = RowOf(target, ti++, s.C - 1);
    if (!from || !to) return;
    for (int32_t j = 0, tj = 0; j < s.C; ++j)
      if (j != c) to[tj++] = from[j];
  }
}

// Copies the block from row r1 to r2 and column c1 to c2, both ends included, into a new matrix in
// `target`. The target is made before m is read, so it must not be m itself.
void MakeSubMatrix(Processor* processor, Variable& target, Variable& m, int32_t r1, int32_t r2, int32_t c1,
                   int32_t c2) {
  MatrixShape s;
  if (!CheckMatrix(m, &s)) return;
  // The chained test also guarantees a block of at least one element and keeps the sizes below
  // from overflowing. Rows 1 to 2 give 2 rows, and columns 0 to 0 give 1 column.
  if (!(0 <= r1 && r1 <= r2 && r2 < s.R && 0 <= c1 && c1 <= c2 && c2 < s.C)) {
    ZelkError(ERR_OUT_OF_VECTOR);
    return;
  }
  int32_t rows = r2 - r1 + 1, columns = c2 - c1 + 1;
  if (!MakeMatrix(processor, target, rows, columns)) return;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) {
      Variable* from = RowOf(m, r1 + i, s.C);
      Variable* to = RowOf(target, i, columns);
      if (!from || !to) return;
      to[j] = from[c1 + j];
    }
}

MATRIX_HANDLER(MatrixGetSubMatrix) {
  Variable& object = Followed(ObjectValue(args, count));
  // The script passes both row bounds first, then both column bounds.
  MakeSubMatrix(HandlerProcessor(context), ResultTarget(result), object, args[0].GetVar().GetLongNumb(),
                args[1].GetVar().GetLongNumb(), args[2].GetVar().GetLongNumb(), args[3].GetVar().GetLongNumb());
}

// Writes s into m with its corner at (r, c). The block must fit entirely; it is not clipped.
void PutSubMatrix(Variable& m, Variable& s, int32_t r, int32_t c) {
  MatrixShape ms, ss;
  if (!CheckMatrix(m, &ms) || !CheckMatrix(s, &ss)) return;
  // Added in 64 bits, because r near the 32-bit limit would wrap to a negative end and pass the
  // test. A 2 x 2 block at row 1 of a 3-row matrix ends at 3 and fits; at row 2 it ends at 4 and
  // is refused.
  int64_t lastRow = static_cast<int64_t>(r) + ss.R, lastColumn = static_cast<int64_t>(c) + ss.C;
  if (r < 0 || lastRow > ms.R || c < 0 || lastColumn > ms.C) {
    ZelkError(ERR_OUT_OF_VECTOR);
    return;
  }
  for (int32_t i = 0; i < ss.R; ++i)
    for (int32_t j = 0; j < ss.C; ++j) {
      Variable* from = RowOf(s, i, ss.C);
      Variable* to = RowOf(m, r + i, ms.C);
      if (!from || !to) return;
      // A matrix put into itself can only fit at (0, 0), where each element already is its own
      // source, so the row is left alone.
      if (from == to && r == 0 && c == 0) break;
      to[c + j] = from[j];
    }
}

MATRIX_HANDLER(MatrixSetSubMatrix) {
  (void)result;
  (void)context;
  Variable& object = Followed(ObjectValue(args, count));
  PutSubMatrix(object, Followed(args[0].GetVar()), args[1].GetVar().GetLongNumb(), args[2].GetVar().GetLongNumb());
}

MATRIX_HANDLER(MatrixGetColumn) {
  Variable& object = Followed(ObjectValue(args, count));
  int32_t j = args[0].GetVar().GetLongNumb();
  // There is no shape check here, so rows of differing length are dealt with one by one in the
  // loop.
  int32_t rows = RowCount(object);
  if (!InRange(j, ColumnCount(object))) {
    ZelkError(ERR_OUT_OF_VECTOR);
    return;
  }
  Variable& target = ResultTarget(result);
  if (!MakeMVector(HandlerProcessor(context), target, rows)) return;
  // The mark makes the result usable as the right operand of MatrixMulVector, which refuses a
  // vector whose column mark is not 1.
  SetIsColumn(target, 1);
  for (int32_t i = 0; i < rows; ++i) {
    Elements to = ElementsOf(target), from = ElementsOf(ElementsOf(object).At[i]);
    if (i >= to.Count) return;
    // A row without column j reports an error, but the loop goes on with the remaining rows.
    if (j < from.Count)
      to.At[i] = from.At[j];
    else
      ZelkError(ERR_OUT_OF_VECTOR);
  }
}

MATRIX_HANDLER(MatrixSetColumnVector) {
  (void)result;
  (void)context;
  Variable& object = Followed(ObjectValue(args, count));
  Variable& v = Followed(args[0].GetVar());
  int32_t j = args[1].GetVar().GetLongNumb();
  int32_t rows = RowCount(object);
  // The vector must have exactly one element for each row; its row or column mark is not looked
  // at.
  if (!InRange(j, ColumnCount(object)) || ElementsOf(v).Count != rows) {
    ZelkError(ERR_OUT_OF_VECTOR);
    return;
  }
  for (int32_t i = 0; i < rows; ++i) {
    Elements all = ElementsOf(object), from = ElementsOf(v);
    if (i >= all.Count || i >= from.Count) return;
    Elements row = ElementsOf(all.At[i]);
    // A row that does not reach column j is passed over without an error.
    if (j < row.Count) row.At[j] = from.At[i];
  }
}

MATRIX_HANDLER(MatrixSetColumnValue) {
  (void)result;
  (void)context;
  Variable& object = Followed(ObjectValue(args, count));
  const Variable& x = args[0].GetVar();
  int32_t j = args[1].GetVar().GetLongNumb();
  if (!InRange(j, ColumnCount(object))) {
    ZelkError(ERR_OUT_OF_VECTOR);
    return;
  }
  // The row count is asked for again in each round, so the loop ends in time if the matrix gets
  // shorter during the stores.
  for (int32_t i = 0; i < RowCount(object); ++i) {
    Elements row = ElementsOf(ElementsOf(object).At[i]);
    if (j < row.Count) row.At[j] = x;
  }
}

MATRIX_HANDLER(MatrixGetRow) {
  Variable& object = Followed(ObjectValue(args, count));
  int32_t i = args[0].GetVar().GetLongNumb();
  Elements rows = ElementsOf(object);
  if (!InRange(i, rows.Count)) {
    ZelkError(ERR_OUT_OF_VECTOR);
    return;
  }
  Processor* processor = HandlerProcessor(context);
  if (!processor) return;
  // The register points at the row inside the matrix, so the matrix must not be resized before
  // MakeInstance has used it to build the MVector.
  VarRegister row(&rows.At[i]);
  processor->MakeInstance(ResultTarget(result), "MVector", &row, 1);
}

MATRIX_HANDLER(MatrixSetRow) {
  (void)result;
  (void)context;
  Variable& object = Followed(ObjectValue(args, count));
  Variable& v = Followed(args[0].GetVar());
  int32_t i = args[1].GetVar().GetLongNumb();
  int32_t columns = ColumnCount(object);
  if (!InRange(i, RowCount(object)) || ElementsOf(v).Count != columns) {
    ZelkError(ERR_OUT_OF_VECTOR);
    return;
  }
  // RowOf is asked for the full width of row 0, so a shorter row i is refused here before any
  // element is written.
  Variable* row = RowOf(object, i, columns);
  if (!row) {
    ZelkError(ERR_OUT_OF_VECTOR);
    return;
  }
  Elements from = ElementsOf(v);
  // The vector is this very row, so every element is already in place.
  if (from.At == row) return;
  for (int32_t j = 0; j < columns; ++j) row[j] = from.At[j];
}

// ---- transposes

namespace {

// Makes a target of s.C rows and s.R columns and sends element (i, j) to (j, i): a 2 x 3 matrix
// becomes 3 x 2, and (0, 2) lands at (2, 0). The target is made before m is read, so the two must
// be different values.
void Transposed(Processor* processor, Variable& target, Variable& m, bool conjugate) {
  MatrixShape s;
  if (!CheckMatrix(m, &s)) return;
  if (!MakeMatrix(processor, target, s.C, s.R)) return;
  for (int32_t i = 0; i < s.R; ++i) {
    for (int32_t j = 0; j < s.C; ++j) {
      Variable* from = RowOf(m, i, s.C);
      Variable* to = RowOf(target, j, s.R);
      if (!from || !to) return;
      if (conjugate) {
        // Conjugate yields a separate value, so it can be moved into place and the source element
        // is not changed by the move.
        Variable c = from[j].Conjugate();
        to[i].Move(c);
      } else {
        to[i] = from[j];
      }
    }
  }
}

}  // namespace

// Despite its name this also transposes: the result is the conjugate transpose, with rows and
// columns exchanged.
void MatrixConjugate(Processor* processor, Variable& target, Variable& m) { Transposed(processor, target, m, true); }

MATRIX_HANDLER(MatrixTranspose) {
  Transposed(HandlerProcessor(context), ResultTarget(result), Followed(ObjectValue(args, count)), false);
}

MATRIX_HANDLER(MatrixConjugateHandler) {
  MatrixConjugate(HandlerProcessor(context), ResultTarget(result), Followed(ObjectValue(args, count)));
}
