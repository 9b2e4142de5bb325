// MVector: construction, element-wise operators, products with vectors and
// matrices, scaling, extremes, clamping, orientation and norms.
//
// The orientation (IsColumn) decides only what a product means: a row times
// a column is a value, a column times a row a Matrix, a row times a Matrix a
// row. The element-wise operators and the scalar product ignore it.
#include <math.h>

#include "MatrixHandlers.h"

namespace {

// Carries out the arithmetic of MVector values for the script handlers: most handlers resolve
// their object through ObjectOf and pass it to a shared helper, often with a pointer to the
// element operator to apply. Compound forms change the object itself, plain forms first copy it
// into the result and change the copy. Products branch on the operand: MVector, Matrix, or
// anything else as a scalar factor. Loops that run element operators take the arrays again through
// Fresh as they go and test the index against the present count. An ErrorMark set before the work
// lets many of them stop at the first failure.
typedef Variable& (Variable::*ElementOp)(const Variable&);

Variable& ObjectOf(VarRegister* args, int count) { return Followed(ObjectValue(args, count)); }

// The vector's elements taken afresh (an element operator of a script class
// may have resized it).
Elements Fresh(const Variable& v) { return ElementsOf(v); }

// An MVector operand is applied pair by pair, any other operand whole to every element: [1, 2] +=
// [10, 20] gives [11, 22], and [1, 2] += 10 gives [11, 12]. Unequal lengths are refused before
// anything changes, but a stop in mid-loop leaves the earlier elements changed.
void VectorOpAs(Variable& target, const Variable& operand, ElementOp op) {
  const ErrorMark mark;
  int32_t n = Fresh(target).Count;
  if (IsMVector(operand)) {
    if (Fresh(operand).Count != n) {
      MatrixError(WRONG_MVECTOR_DIMENSION);
      return;
    }
    for (int32_t i = 0; i < n; ++i) {
      if (Stopped(nullptr, mark)) return;
      Elements t = Fresh(target), v = Fresh(operand);
      if (i >= t.Count || i >= v.Count) return;
      (t.At[i].*op)(v.At[i]);
    }
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (Stopped(nullptr, mark)) return;
    Elements t = Fresh(target);
    if (i >= t.Count) return;
    (t.At[i].*op)(operand);
  }
}

void Compound(VarRegister& result, VarRegister* args, int count, ElementOp op) {
  Variable& object = ObjectOf(args, count);
  VectorOpAs(object, args[0].GetVar(), op);
  ReturnObject(result, object);
}

void Plain(VarRegister& result, VarRegister* args, int count, ElementOp op) {
  Variable& object = ObjectOf(args, count);
  Variable& copy = ResultTarget(result);
  copy = object;
  VectorOpAs(Followed(copy), args[0].GetVar(), op);
}

// conj(a0) * b0 + conj(a1) * b1 + ...; the int 0 for no elements.
Variable Inner(const Variable& a, const Variable& b, bool conjugate) {
  Elements ea = Fresh(a), eb = Fresh(b);
  if (!ea.Count || !eb.Count) return Variable(static_cast<int32_t>(0));
  // The first product starts the sum, so no zero of the element type is needed. With conjugation
  // an element 1+2i adds (1-2i)(1+2i) = 5, a real value.
  Variable sum = conjugate ? ea.At[0].Conjugate() * eb.At[0] : ea.At[0] * eb.At[0];
  for (int32_t i = 1;; ++i) {
    ea = Fresh(a);
    eb = Fresh(b);
    // The loop ends at the shorter vector without an error, so a caller that needs equal lengths
    // must compare them first.
    if (i >= ea.Count || i >= eb.Count) break;
    if (conjugate)
      sum += ea.At[i].Conjugate() * eb.At[i];
    else
      sum += ea.At[i] * eb.At[i];
  }
  return sum;
}

void VectorMulNumbAs(Variable& v, const Variable& x) {
  const ErrorMark mark;
  // The factor is copied because x may be an element of v itself. For v = [2, 3] times v[0] the
  // result must be [4, 6]; without the copy the second element would be multiplied by the new 4.
  Variable factor(x);
  for (int32_t i = 0;; ++i) {
    if (Stopped(nullptr, mark)) return;
    Elements e = Fresh(v);
    if (i >= e.Count) return;
    e.At[i] *= factor;
  }
}

void VectorMul(Variable& target, Variable& a, Variable& b, Processor* processor) {
  const ErrorMark mark;
  int32_t ca = IsColumnOf(a), cb = IsColumnOf(b);
  int32_t na = Fresh(a).Count, nb = Fresh(b).Count;
  // Elements are multiplied as they are, without conjugation, unlike in MVectorScalarMul.
  if (ca == 0 && cb == 1) {
    if (na != nb) {
      MatrixError(WRONG_MVECTOR_DIMENSION);
      return;
    }
    // Two empty vectors answer the int 0 here, since the sum below begins by reading element 0 of
    // each.
    if (!na) {
      target = static_cast<int>(0);
      return;
    }
    Variable sum = Fresh(a).At[0] * Fresh(b).At[0];
    for (int32_t i = 1; i < na && !mark.Failed(); ++i) {
      Elements ea = Fresh(a), eb = Fresh(b);
      if (i >= ea.Count || i >= eb.Count) break;
      sum += ea.At[i] * eb.At[i];
    }
    target.Move(sum);
    return;
  }
  if (ca == cb) {
    MatrixError(WRONG_MVECTOR_OP);
    return;
  }
  // The remaining case is a column times a row, where lengths may differ: column (1, 2) times row
  // (3, 4) gives [[3, 4], [6, 8]].
  if (!MakeMatrix(processor, target, na, nb)) return;
  for (int32_t i = 0; i < na; ++i) {
    if (Stopped(nullptr, mark)) return;
    for (int32_t j = 0; j < nb; ++j) {
      if (mark.Failed()) return;
      Elements ea = Fresh(a), eb = Fresh(b);
      Variable* row = RowOf(target, i, nb);
      if (i >= ea.Count || j >= eb.Count || !row) return;
      Variable p = ea.At[i] * eb.At[j];
      row[j].Move(p);
    }
  }
}

void VectorMulMatrix(Variable& target, Variable& v, Variable& m, Processor* processor) {
  const ErrorMark mark;
  MatrixShape s;
  if (!CheckMatrix(m, &s)) return;
  if (IsColumnOf(v) == 1) {
    MatrixError(WRONG_MVECTOR_OP);
    return;
  }
  // Each matrix row is weighted by one element of v, so the length must match the rows, not the
  // columns. Row (1, 2) times [[1, 2], [3, 4]] gives (1 + 6, 2 + 8) = (7, 10).
  if (Fresh(v).Count != s.R) {
    MatrixError(WRONG_MATRIX_DIMENSION);
    return;
  }
  if (!MakeMVector(processor, target, s.C)) return;
  // The product has to be a row, and the flip reaches that only as long as MakeMVector hands out
  // columns.
  SetIsColumn(target, IsColumnOf(target) ^ 1);
  for (int32_t j = 0; j < s.C; ++j) {
    if (Stopped(processor, mark)) return;
    Elements e = Fresh(v);
    Variable* m0 = RowOf(m, 0, s.C);
    if (e.Count < s.R || !m0) return;
    Variable sum = e.At[0] * m0[j];
    for (int32_t i = 1; i < s.R; ++i) {
      Variable* mi = RowOf(m, i, s.C);
      e = Fresh(v);
      if (!mi || e.Count < s.R) return;
      sum += e.At[i] * mi[j];
    }
    Elements to = Fresh(target);
    if (j >= to.Count) return;
    to.At[j].Move(sum);
  }
}

// Division of every element, from the last to the first, by d.
void DivideAll(Variable& v, double d) {
  Variable divisor(d);
  for (int32_t i = Fresh(v).Count - 1; i >= 0; --i) {
    Elements e = Fresh(v);
    // Counting down, an index past the end of a vector that has shrunk is skipped, not taken as
    // the end, because lower elements are still to be divided.
    if (i >= e.Count) continue;
    // A double is divided directly in its storage; other types go through their own division
    // operator with the divisor as a language value.
    if (e.At[i].GetType() == ZV_DOUBLE)
      *e.At[i].GetDoubleRef() /= d;
    else
      e.At[i] /= divisor;
  }
}

bool DivisorOf(VarRegister& reg, double& d) {
  d = reg.GetVar().GetDoubleNumb();
  // Written as two comparisons so that NaN, for which both are false, is refused together with
  // zero.
  if (d < 0.0 || d > 0.0) return true;
  ZelkError(ERR_DIVIDE_BY_ZERO);
  return false;
}

// Decides whether the candidate replaces the best so far, and with that also which of several
// equal elements wins.
typedef bool (*Takes)(const Variable& current, const Variable& candidate);

// Answers false when the object has no element array; `fromFirst` starts
// with element 0 instead of the empty value.
bool Search(Variable& v, Takes takes, bool fromFirst, Variable& best, int32_t& index) {
  index = 0;
  best.Clear();
  Elements e = Fresh(v);
  if (!e.At) return false;
  // With [4, 2, 3] and a test for smaller, best starts as 4, element 1 replaces it with 2, and 3
  // is refused: best 2, index 1. Without this start the first test is made against the empty
  // value.
  if (fromFirst) best = e.At[0];
  for (int32_t i = 0;; ++i) {
    e = Fresh(v);
    if (i >= e.Count) break;
    if (takes(best, e.At[i])) {
      best = e.At[i];
      index = i;
    }
  }
  return true;
}

}  // namespace

// ---- constructors

MATRIX_HANDLER(MVectorSized) {
  (void)result;
  (void)context;
  Variable& object = ObjectOf(args, count);
  int32_t n = args[0].GetVar().GetLongNumb();
  // Set before the size is checked, so that an object refused for a negative size is a column as
  // well.
  SetIsColumn(object, 1);
  if (n < 0) {
    MatrixError(WRONG_MVECTOR_DIMENSION);
    return;
  }
  object.SetDim(n);
  SetIsColumn(object, 1);
  Elements e = Fresh(object);
  // Runs over the count the object really has, not over n, so a SetDim that gave fewer elements
  // causes no write past the end.
  for (int32_t i = 0; i < e.Count; ++i) e.At[i] = 0.0;
}

namespace {

// Copies elements only and leaves the orientation to the caller. A copy onto itself returns at
// once, before SetDim can touch the source.
void CopyElements(Variable& object, Variable& source) {
  if (&object == &source) return;
  int32_t n = Fresh(source).Count;
  object.SetDim(n);
  for (int32_t i = 0; i < n; ++i) {
    Elements to = Fresh(object), from = Fresh(source);
    if (i >= to.Count || i >= from.Count) return;
    to.At[i] = from.At[i];
  }
}

}  // namespace

// Takes over the orientation of the source, whereas MVectorFromVector makes a column of whatever
// it is given.
MATRIX_HANDLER(MVectorCopied) {
  (void)result;
  (void)context;
  Variable& object = ObjectOf(args, count);
  Variable& source = Followed(args[0].GetVar());
  int32_t column = IsColumnOf(source);
  CopyElements(object, source);
  SetIsColumn(object, column);
}

MATRIX_HANDLER(MVectorFromVector) {
  (void)result;
  (void)context;
  Variable& object = ObjectOf(args, count);
  CopyElements(object, Followed(args[0].GetVar()));
  SetIsColumn(object, 1);
}

MATRIX_HANDLER(MVectorSet) {
  (void)result;
  (void)context;
  Variable& object = ObjectOf(args, count);
  const Variable& value = args[0].GetVar();
  for (int32_t i = 0;; ++i) {
    Elements e = Fresh(object);
    if (i >= e.Count) return;
    e.At[i] = value;
  }
}

// ---- element-wise operators

MATRIX_HANDLER(MVectorAddAs) { (void)context; Compound(result, args, count, &Variable::operator+=); }
// Plain receives the compound operator too, because it works on a copy: v + w is a copy of v
// followed by += w.
MATRIX_HANDLER(MVectorAdd) { (void)context; Plain(result, args, count, &Variable::operator+=); }
MATRIX_HANDLER(MVectorSubAs) { (void)context; Compound(result, args, count, &Variable::operator-=); }
MATRIX_HANDLER(MVectorSub) { (void)context; Plain(result, args, count, &Variable::operator-=); }
MATRIX_HANDLER(MVectorAndAs) { (void)context; Compound(result, args, count, &Variable::operator&=); }
MATRIX_HANDLER(MVectorAnd) { (void)context; Plain(result, args, count, &Variable::operator&=); }
MATRIX_HANDLER(MVectorOrAs) { (void)context; Compound(result, args, count, &Variable::operator|=); }
MATRIX_HANDLER(MVectorOr) { (void)context; Plain(result, args, count, &Variable::operator|=); }
MATRIX_HANDLER(MVectorXorAs) { (void)context; Compound(result, args, count, &Variable::operator^=); }
MATRIX_HANDLER(MVectorXor) { (void)context; Plain(result, args, count, &Variable::operator^=); }

// ---- products and scaling

MATRIX_HANDLER(MVectorMulAs) {
  const ErrorMark mark;
  Processor* processor = HandlerProcessor(context);
  Variable& object = ObjectOf(args, count);
  Variable& operand = Followed(args[0].GetVar());
  Variable& target = ResultTarget(result);
  if (IsMVector(operand)) {
    // The product is built in the result register, not in the object, because the object is an
    // operand that is read until the last element is done.
    VectorMul(target, object, operand, processor);
  } else if (IsMatrix(operand)) {
    if (IsColumnOf(object) == 1) {
      MatrixError(WRONG_MVECTOR_OP);
      return;
    }
    VectorMulMatrix(target, object, operand, processor);
  } else {
    VectorMulNumbAs(object, args[0].GetVar());
    return;
  }
  // No product (an error, also one a script handler has taken): the object
  // keeps its value.
  if (mark.Failed() || target.GetType() == ZV_EMPTY) return;
  // The object may change its kind here: a row times a column turns it into a single value, a
  // column times a row into a Matrix.
  object.Move(target);
  ReturnObject(result, object);
}

MATRIX_HANDLER(MVectorMul) {
  Processor* processor = HandlerProcessor(context);
  Variable& object = ObjectOf(args, count);
  Variable& operand = Followed(args[0].GetVar());
  Variable& target = ResultTarget(result);
  if (IsMVector(operand)) {
    VectorMul(target, object, operand, processor);
  } else if (IsMatrix(operand)) {
    VectorMulMatrix(target, object, operand, processor);
  } else {
    // The scalar case scales a copy, so the object keeps its elements.
    target = object;
    VectorMulNumbAs(Followed(target), args[0].GetVar());
  }
}

MATRIX_HANDLER(MVectorDivAs) {
  (void)result;
  (void)context;
  double d;
  // The divisor is tested before the object is touched, so a zero divisor leaves every element as
  // it was.
  if (!DivisorOf(args[0], d)) return;
  DivideAll(ObjectOf(args, count), d);
}

MATRIX_HANDLER(MVectorDiv) {
  (void)context;
  double d;
  if (!DivisorOf(args[0], d)) return;
  Variable& copy = ResultTarget(result);
  copy = ObjectOf(args, count);
  DivideAll(Followed(copy), d);
}

namespace {

// Pairs element i with element i whatever the orientation, and has no scalar form: [6, 8] divided
// by [2, 4] gives [3, 2]. The object is changed in place, and elements done before a stop keep
// their new values.
void ByItem(VarRegister* args, int count, void* context, ElementOp op) {
  const ErrorMark mark;
  Processor* processor = HandlerProcessor(context);
  Variable& object = ObjectOf(args, count);
  Variable& w = Followed(args[0].GetVar());
  int32_t n = Fresh(object).Count;
  if (Fresh(w).Count != n) {
    MatrixError(WRONG_MVECTOR_DIMENSION);
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (Stopped(processor, mark)) return;
    Elements v = Fresh(object), e = Fresh(w);
    if (i >= v.Count || i >= e.Count) return;
    (v.At[i].*op)(e.At[i]);
  }
}

}  // namespace

MATRIX_HANDLER(MVectorDivByItem) { (void)result; ByItem(args, count, context, &Variable::operator/=); }
MATRIX_HANDLER(MVectorMulByItem) { (void)result; ByItem(args, count, context, &Variable::operator*=); }

MATRIX_HANDLER(MVectorScalarMul) {
  (void)context;
  Variable& a = ObjectOf(args, count);
  Variable& b = Followed(args[0].GetVar());
  // This check is needed because Inner would silently drop the surplus elements of the longer
  // vector.
  if (Fresh(a).Count != Fresh(b).Count) {
    MatrixError(WRONG_MVECTOR_DIMENSION);
    return;
  }
  Variable sum = Inner(a, b, true);
  result.GetTemp().Move(sum);
}

// ---- extremes

MATRIX_HANDLER(MVectorMax) {
  (void)context;
  Variable best;
  int32_t index;
  if (Search(ObjectOf(args, count), TakesAsGreater, false, best, index)) result.GetTemp().Move(best);
}

MATRIX_HANDLER(MVectorMin) {
  (void)context;
  Variable best;
  int32_t index;
  // Starting from element 0 means the answer is an element of the vector even if the test never
  // takes a candidate.
  if (Search(ObjectOf(args, count), TakesAsSmaller, true, best, index)) result.GetTemp().Move(best);
}

namespace {

// A vector without an element array answers 0, the same as when the first element wins, so callers
// must check for emptiness themselves. An object that is no vector leaves the result unset.
void IndexOfExtreme(VarRegister& result, Variable& object, Takes takes, bool fromFirst) {
  Variable best;
  int32_t index;
  if (Search(object, takes, fromFirst, best, index))
    result = static_cast<int>(index);
  else if (IsVectorLike(object))
    result = 0;
}

}  // namespace

MATRIX_HANDLER(MVectorMaxIndex) {
  (void)context;
  IndexOfExtreme(result, ObjectOf(args, count), TakesAsGreater, false);
}

MATRIX_HANDLER(MVectorMinIndex) {
  (void)context;
  IndexOfExtreme(result, ObjectOf(args, count), TakesAsSmaller, true);
}

// ---- clamping

MATRIX_HANDLER(MVectorBind) {
  (void)context;
  Variable& v = ObjectOf(args, count);
  Variable& bounds = Followed(args[0].GetVar());
  if (!Fresh(v).At || !IsVectorLike(bounds) || !bounds.GetArray()) return;
  bool changed = false;
  for (int32_t i = 0;; ++i) {
    Elements e = Fresh(v);
    if (i >= e.Count) break;
    Variable& pair = ElementAt(bounds, i);
    Variable lower(ElementAt(pair, 0)), upper(ElementAt(pair, 1));
    e = Fresh(v);
    if (i >= e.Count) break;
    // The lower bound is tested first and only one bound is applied. With a reversed pair [5, 2],
    // 3 becomes 5 while 6 becomes 2.
    if (e.At[i] < lower) {
      e.At[i] = lower;
      changed = true;
    } else if (e.At[i] > upper) {
      e.At[i] = upper;
      changed = true;
    }
  }
  result.SetBool(changed ? 1 : 0);
}

// ---- orientation and conjugation

MATRIX_HANDLER(MVectorTranspose) {
  (void)context;
  Variable& object = ObjectOf(args, count);
  Variable& copy = ResultTarget(result);
  copy = object;
  SetIsColumn(copy, IsColumnOf(copy) ^ 1);
}

MATRIX_HANDLER(MVectorConjugate) {
  (void)context;
  Variable& object = ObjectOf(args, count);
  Variable& copy = ResultTarget(result);
  copy = object;
  Variable& c = Followed(copy);
  // With the orientation flipped as well, the conjugate of a column times that column is a row
  // times a column, so VectorMul gives the squared norm.
  SetIsColumn(c, IsColumnOf(c) == 0 ? 1 : 0);
  for (int32_t i = 0;; ++i) {
    Elements e = Fresh(c);
    if (i >= e.Count) break;
    // The conjugate is held in a local while the array is fetched again, so the move goes into the
    // vector as it stands after Conjugate has run.
    Variable conjugate = e.At[i].Conjugate();
    e = Fresh(c);
    if (i >= e.Count) break;
    e.At[i].Move(conjugate);
  }
}

// ---- norms

MATRIX_HANDLER(MVectorNorm) {
  (void)context;
  Variable& object = ObjectOf(args, count);
  // An empty vector answers the double 0.0 like other norms here, not the int 0 that Inner would
  // return.
  if (!Fresh(object).Count) {
    result = 0.0;
    return;
  }
  Variable sum = Inner(object, object, true);
  result = sqrt(sum.GetDoubleNumb());
}

// Hands on the sum as Inner built it, without conversion to double: [3, 4] gives 25, and an empty
// vector the int 0.
MATRIX_HANDLER(MVectorNorm2) {
  (void)context;
  Variable& object = ObjectOf(args, count);
  Variable sum = Inner(object, object, true);
  ResultTarget(result).Move(sum);
}
