/*
 * Reads script values as element arrays, a matrix being an array of such arrays, and builds new
 * Matrix and MVector objects for results. ElementsOf is the base: CheckMatrix, HasShape and RowOf
 * call it for the outer vector and again for a row, so each call sees the arrays as they are now.
 * MakeMatrix and MakeMVector let the script class construct the object, then test the class and
 * size of what came out. Only the module handle and the two class ids are kept between calls,
 * looked up on first use.
 */
#include "MatrixFrame.h"

#include "Owner.h"
#include "Token.h"
#include "ZVConnect.h"
#include "ZelkExtension.h"

namespace {

// The handle the loader gave this library, looked up by the library's file
// name once the loader has it (there is no process-attach call here).
HMODULE ModuleHandle = 0;

}  // namespace

HMODULE MatrixModule() {
  // A failed lookup leaves the handle null, so the next call tries again.
  if (!ModuleHandle) ModuleHandle = GetModuleHandleA("linalg");
  return ModuleHandle;
}

void MatrixError(int code) {
  if (const uint16_t base = ZkErrorBase(MatrixModule())) ZelkError(base + code);
}

Elements ElementsOf(const Variable& v) {
  Elements e;
  if (!IsVectorLike(v)) return e;
  e.At = v.GetArray();
  e.Count = e.At ? v.GetDim() : 0;
  // A dimension of zero or less drops the pointer too, so a non-null At means at least one
  // element; CheckMatrix relies on this when it reads row 0.
  if (e.Count <= 0) {
    e.At = nullptr;
    e.Count = 0;
  }
  return e;
}

Variable& ElementAt(Variable& v, int32_t i) { return v[i]; }

bool CheckMatrix(const Variable& m, MatrixShape* shape) {
  if (!IsVectorLike(m)) {
    MatrixError(MATRIX_CORRUPTED);
    return false;
  }
  Elements rows = ElementsOf(m);
  if (!rows.At) {
    MatrixError(WRONG_MATRIX_DIMENSION);
    return false;
  }
  // Row 0 sets the width: lengths 3, 3, 2 fail at i = 2. An element that is not vector-like has
  // length 0, so a vector of three plain numbers passes as 3 x 0.
  int32_t columns = ElementsOf(rows.At[0]).Count;
  for (int32_t i = 1; i < rows.Count; ++i) {
    if (ElementsOf(rows.At[i]).Count != columns) {
      MatrixError(MATRIX_CORRUPTED);
      return false;
    }
  }
  if (shape) {
    shape->R = rows.Count;
    shape->C = columns;
  }
  return true;
}

bool HasShape(const Variable& m, int32_t R, int32_t C) {
  Elements rows = ElementsOf(m);
  if (rows.Count != R) return false;
  for (int32_t i = 0; i < R; ++i)
    if (ElementsOf(rows.At[i]).Count != C) return false;
  return true;
}

Variable* RowOf(const Variable& m, int32_t i, int32_t columns) {
  Elements rows = ElementsOf(m);
  if (i < 0 || i >= rows.Count) return nullptr;
  Elements row = ElementsOf(rows.At[i]);
  // A longer row is accepted. With columns 0, an empty row still yields null.
  if (row.Count < columns) return nullptr;
  return row.At;
}

uint16_t MatrixClassID() {
  static uint16_t id = Token::GetNameID("Matrix");
  return id;
}

uint16_t MVectorClassID() {
  static uint16_t id = Token::GetNameID("MVector");
  return id;
}

namespace {

bool IsOfClass(const Variable& v, uint16_t id) {
  if (IsNumberType(v.GetType())) return false;
  return v.GetClassID() == id || v.IsInheritFrom(id);
}

}  // namespace

bool IsMatrix(const Variable& v) { return IsOfClass(v, MatrixClassID()); }
bool IsMVector(const Variable& v) { return IsOfClass(v, MVectorClassID()); }

Processor* HandlerProcessor(void* context) {
  // A void pointer may only be cast back to the type it came from, so it becomes an Engine before
  // dynamic_cast looks for the Processor.
  Processor* p = context ? dynamic_cast<Processor*>(static_cast<Engine*>(context)) : nullptr;
  if (!p) p = dynamic_cast<Processor*>(GetOwner());
  return p;
}

// Needs count of at least 1.
Variable& ObjectValue(VarRegister* args, int count) { return args[count - 1].GetVar(); }

Variable& Followed(Variable& v) {
  // Follows one level only.
  if (IsIndirectType(v.GetType())) return *v.GetPointer();
  return v;
}

Variable& ResultTarget(VarRegister& result) { return Followed(result.GetVar()); }

void ReturnObject(VarRegister& result, Variable& object) { result.PointTo(&Followed(object)); }

bool MakeMatrix(Processor* processor, Variable& target, int32_t R, int32_t C) {
  if (!processor || R < 0 || C < 0) return false;
  VarRegister size[2];
  size[0] = static_cast<int>(R);
  size[1] = static_cast<int>(C);
  processor->MakeInstance(target, "Matrix", size, 2);
  size[0].Clear();
  size[1].Clear();
  // The instance call's outcome is judged by its product: for 2 x 3, target must be a Matrix with
  // two rows of three.
  return IsMatrix(target) && HasShape(target, R, C);
}

bool MakeMVector(Processor* processor, Variable& target, int32_t n) {
  if (!processor || n < 0) return false;
  VarRegister size;
  size = static_cast<int>(n);
  processor->MakeInstance(target, "MVector", &size, 1);
  size.Clear();
  return IsMVector(target) && ElementsOf(target).Count == n;
}

int32_t IsColumnOf(Variable& v) {
  Variable& object = Followed(v);
  if (object.GetType() != ZV_OBJECT) return 0;
  return object("IsColumn").GetLongNumb();
}

void SetIsColumn(Variable& v, int32_t value) {
  Variable& object = Followed(v);
  if (object.GetType() != ZV_OBJECT) return;
  object("IsColumn") = static_cast<int>(value);
}

bool Stopped(Processor* processor, const ErrorMark& mark) {
  if (mark.Failed()) return true;
  return (processor ? processor->GetBreakStatus() : GetBreakStatus()) != 0;
}

void IdleHook(Processor* processor) {
  if (processor && processor->HasIdle()) processor->Idle();
}

bool TakesAsGreater(const Variable& current, const Variable& candidate) {
  uint16_t a = current.GetType(), b = candidate.GetType();
  if (a == ZV_EMPTY) return b != ZV_EMPTY;
  if (b == ZV_EMPTY) return false;
  if (a == b) {
    switch (a) {
      case ZV_BOOLEAN:
      case ZV_INT: return current.GetLong() < candidate.GetLong();
      case ZV_CHAR: return current.GetChar() < candidate.GetChar();
      // The negated test also holds when either side is NaN, so a NaN candidate is taken and a NaN
      // current value is replaced.
      case ZV_FLOAT: return !(current.GetFloat() >= candidate.GetFloat());
      case ZV_DOUBLE: return !(current.GetDouble() >= candidate.GetDouble());
      default: break;
    }
  }
  return current.Low(candidate) != 0;
}

bool TakesAsSmaller(const Variable& current, const Variable& candidate) {
  uint16_t a = current.GetType(), b = candidate.GetType();
  if (b == ZV_EMPTY) return a != ZV_EMPTY;
  if (a == ZV_EMPTY) return false;
  if (a == b) {
    switch (a) {
      case ZV_BOOLEAN:
      case ZV_INT: return current.GetLong() > candidate.GetLong();
      case ZV_CHAR: return current.GetChar() > candidate.GetChar();
      // A plain test is false for NaN, so here a NaN candidate is passed over and a NaN current
      // value stays.
      case ZV_FLOAT: return current.GetFloat() > candidate.GetFloat();
      case ZV_DOUBLE: return current.GetDouble() > candidate.GetDouble();
      default: break;
    }
  }
  return current.Greate(candidate) != 0;
}

void SwapValues(Variable& a, Variable& b) { a.Swap(b); }
