// The built-in class `Vector`: construction, length, element access,
// filling, copies and slices, linear search, insertion, replacement,
// removal, concatenation and appending, comparison and the Euclidean norm.
// Sorting and the searches in sorted vectors are in VECTSORT.cpp; the one
// binding table of the class, with both halves, is here.
//
// Every method works on the vector part of its object: a Vector value, or
// an instance of a class derived from `Vector` (reached through the heap
// object's virtual operations), the object being the last argument followed
// through pointers and references. The editing itself is the value model's
// (vInsert, vReplace, vRemove, ...), which already finds an argument again
// when it lies inside the array it grows.
//
// Copying an element may run a script copy constructor, and comparing or
// conjugating one a script operator, either of which may resize the very
// vector being walked: loops therefore fetch the array and the dimension
// afresh for every element instead of keeping a pointer into the array.
#include <math.h>
#include <stdint.h>

#include "Engine.h"
#include "LibArgs.h"
#include "Register.h"
#include "VarRegister.h"
#include "Variable.h"
#include "Vector.h"
#include "ZelkBind.h"
#include "ZelkError.h"

// The sorting and sorted-search handlers (VECTSORT.cpp).
namespace VectorSort {
void FindBy(VarRegister& result, VarRegister* args, int count, void* context);
void QSort(VarRegister& result, VarRegister* args, int count, void* context);
void QSortBy(VarRegister& result, VarRegister* args, int count, void* context);
void BFind(VarRegister& result, VarRegister* args, int count, void* context);
void BFindBy(VarRegister& result, VarRegister* args, int count, void* context);
void BInsert(VarRegister& result, VarRegister* args, int count, void* context);
void BInsertBy(VarRegister& result, VarRegister* args, int count, void* context);
void BFindInsertIndex(VarRegister& result, VarRegister* args, int count, void* context);
void BFindInsertIndexBy(VarRegister& result, VarRegister* args, int count, void* context);
}  // namespace VectorSort

namespace {

// ------------------------------------------------------------ argument reading

Variable& ObjectOf(VarRegister* args, int count) { return *MethodObject(args, count); }

int32_t LongArg(VarRegister& arg) { return ArgValue(arg).GetLongNumb(); }

// A count: false when it cannot be read, and with the wrong-parameters
// error when it is negative.
bool CountArg(VarRegister& arg, int32_t& n) {
  const ErrorMark mark;
  n = LongArg(arg);
  if (mark.Failed()) return false;
  if (n >= 0) return true;
  ZelkError(ERR_WRONG_PARAMETERS);
  return false;
}

// Whether an argument arrives as a temporary, a value that its register
// holds itself (an expression's result): such a value is moved into the
// vector, while a variable passed by reference is copied.
bool IsTemporary(VarRegister& arg) {
  return arg.GetType() == VarRegister::kOwnValue && !IsIndirectType(arg.GetVar().GetType());
}

// The value to insert or append: the register's own value when it is a
// temporary, else the variable it designates (pointers followed).
Variable& EditArg(VarRegister& arg) { return IsTemporary(arg) ? ArgValue(arg) : ArgTarget(arg); }

// Element i of a vector-like value when it exists now, else null.
Variable* ElementAt(Variable& vector, int32_t i) {
  Variable* a = vector.GetArray();
  return a && i >= 0 && i < vector.GetDim() ? a + i : nullptr;
}

// Whether a value lies inside the element array of a vector-like value.
bool InsideArray(Variable& vector, const Variable& value) {
  Variable* a = vector.GetArray();
  if (!a) return false;
  uintptr_t offset = (uintptr_t)&value - (uintptr_t)a;
  return offset < (uintptr_t)vector.GetDim() * sizeof(Variable);
}

// ---------------------------------------------------------------- result

// A new Vector value in the result register holding copies of the elements
// [first, first + n) of the source.
void AnswerSlice(VarRegister& result, Variable& source, int32_t first, int32_t n) {
  Variable& out = result.GetVar();
  out.Init(ZV_VECTOR, n);
  if (out.GetDim() != n) return;
  for (int32_t j = 0; j < n; ++j) {
    Variable* from = ElementAt(source, first + j);
    Variable* to = ElementAt(out, j);
    if (!from || !to) break;
    *to = *from;
  }
}

// The elements of the source become copies of the argument's: the
// dimension first, then each element, the arrays fetched afresh each time.
void CopyElements(Variable& object, Variable& argument) {
  if (&object == &argument) return;
  // An argument inside the object's own array would go when the array
  // changes, so the copy is made from a copy of it.
  Variable kept;
  Variable* source = &argument;
  if (InsideArray(object, argument)) {
    kept = argument;
    source = &kept;
  }
  int32_t n = source->GetDim();
  object.SetDim(n);
  for (int32_t i = 0; i < n; ++i) {
    Variable* from = ElementAt(*source, i);
    Variable* to = ElementAt(object, i);
    if (!from || !to) break;
    *to = *from;
  }
}

// Equality of an element and the key of Find: values of one simple type by
// their value, everything else by the value model's equality.
bool FindEqual(const Variable& element, const Variable& key) {
  if (element.GetType() == key.GetType()) {
    switch (key.GetType()) {
      case ZV_BOOLEAN:
      case ZV_INT: return element.GetLong() == key.GetLong();
      case ZV_CHAR: return element.GetChar() == key.GetChar();
      case ZV_FLOAT: return element.GetFloat() == key.GetFloat();
      case ZV_DOUBLE: return element.GetDouble() == key.GetDouble();
      default: break;
    }
  }
  return element.Equal(key) != 0;
}

// ---------------------------------------------------------- construction

// Vector(n, d1, d2, ...): n empty elements, then every innermost empty
// element a vector of d empty elements, level by level.
void VectorConstruct(VarRegister&, VarRegister* args, int count, void*) {
  Variable& object = ObjectOf(args, count);
  int32_t n;
  if (!CountArg(args[0], n)) return;
  object.SetDim(0);
  object.SetDim(n);
  for (int i = 1; i < count - 1; ++i) {
    int32_t d;
    if (!CountArg(args[i], d)) return;
    object.ExpandToVector(d);
  }
}

// Vector(refer object Vector) and the copy constructor.
void VectorCopyConstruct(VarRegister&, VarRegister* args, int count, void*) {
  Variable& object = ObjectOf(args, count);
  Variable& argument = ArgTarget(args[0]);
  if (!argument.IsVector()) return;
  CopyElements(object, argument);
}

void VectorCopyVector(VarRegister&, VarRegister* args, int count, void*) {
  Variable& object = ObjectOf(args, count);
  Variable& argument = ArgTarget(args[0]);
  if (!object.IsVector() || !argument.IsVector()) return;
  CopyElements(object, argument);
}

// ------------------------------------------------------ length and access

void VectorLen(VarRegister& result, VarRegister* args, int count, void*) {
  result = (int)ObjectOf(args, count).GetDim();
}

void VectorSetLen(VarRegister&, VarRegister* args, int count, void*) {
  Variable& object = ObjectOf(args, count);
  int32_t n;
  if (!CountArg(args[0], n)) return;
  if (object.IsVector()) object.SetDim(n);
}

void VectorSet(VarRegister&, VarRegister* args, int count, void*) {
  Variable& object = ObjectOf(args, count);
  if (!object.IsVector()) return;
  // A copy of the argument, since it may be one of the elements overwritten.
  Variable value = ArgValue(args[0]);
  for (int32_t i = 0; i < object.GetDim(); ++i) {
    Variable* to = ElementAt(object, i);
    if (!to) break;
    *to = value;
  }
}

void VectorLast(VarRegister& result, VarRegister* args, int count, void*) {
  Variable& object = ObjectOf(args, count);
  if (!object.IsVector()) {
    ZelkError(ERR_MUST_BE_VECTOR);
    return;
  }
  int32_t dim = object.GetDim();
  if (dim == 0) {
    ZelkError(ERR_OUT_OF_VECTOR);
    return;
  }
  result.PointTo(ElementAt(object, dim - 1));
}

// The element, or after error 8 the out-of-range element; an object
// without vector part answers its own indexing (error 77 or 31).
void VectorIndex(VarRegister& result, VarRegister* args, int count, void*) {
  Variable& object = ObjectOf(args, count);
  int32_t n = LongArg(args[0]);
  if (object.GetType() != ZV_VECTOR && object.GetType() != ZV_OBJECT) {
    ZelkError(ERR_MUST_BE_VECTOR);
    return;
  }
  result.PointTo(&object[n]);
}

// --------------------------------------------------------------- slices

// The copies of [first, first + n) when that range lies within the vector,
// else the wrong-parameters error. The bounds are reckoned in 64 bits so that
// no argument can wrap them round into range.
void AnswerRange(VarRegister& result, Variable& object, int64_t first, int64_t n) {
  if (n < 0 || first < 0 || first + n > object.GetDim()) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return;
  }
  AnswerSlice(result, object, (int32_t)first, (int32_t)n);
}

void VectorMid(VarRegister& result, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  Variable& object = ObjectOf(args, count);
  int32_t pos = LongArg(args[0]);
  int32_t n = LongArg(args[1]);
  if (mark.Failed()) return;
  AnswerRange(result, object, pos, n);
}

void VectorTail(VarRegister& result, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  Variable& object = ObjectOf(args, count);
  int32_t pos = LongArg(args[0]);
  if (mark.Failed()) return;
  AnswerRange(result, object, pos, (int64_t)object.GetDim() - pos);
}

void VectorLeft(VarRegister& result, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  Variable& object = ObjectOf(args, count);
  int32_t n = LongArg(args[0]);
  if (mark.Failed()) return;
  AnswerRange(result, object, 0, n);
}

void VectorRight(VarRegister& result, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  Variable& object = ObjectOf(args, count);
  int32_t n = LongArg(args[0]);
  if (mark.Failed()) return;
  AnswerRange(result, object, (int64_t)object.GetDim() - n, n);
}

// ---------------------------------------------------------- linear search

// Find(key) and Find(key, start). Positions below 0 lie outside the vector:
// error 8 is reported and the answer is -1, instead of comparing the key
// with the out-of-range element, which would answer a negative position that
// no element has.
void VectorFind(VarRegister& result, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  Variable& object = ObjectOf(args, count);
  int32_t start = count > 2 ? LongArg(args[1]) : 0;
  if (mark.Failed()) return;
  result = (int)-1;
  if (start < 0) {
    ZelkError(ERR_OUT_OF_VECTOR);
    return;
  }
  // A key inside the array is compared as it was when the search began.
  Variable kept;
  Variable* key = &ArgTarget(args[0]);
  if (InsideArray(object, *key)) {
    kept = *key;
    key = &kept;
  }
  for (int32_t i = start; i < object.GetDim(); ++i) {
    Variable* element = ElementAt(object, i);
    if (!element) break;
    bool equal = FindEqual(*element, *key);
    if (mark.Failed()) return;
    if (equal) {
      result = (int)i;
      return;
    }
  }
}

// ------------------------------------------------------------- editing

// Insert(value, pos), InsertElem(value, pos) and Replace(pos, value): the
// position read first, then the value moved in when it is a temporary, else
// copied.
template <int32_t (Variable::*Edit)(Variable&, int32_t, int), int kValueArg, int kPositionArg>
void VectorEditAt(VarRegister& result, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  Variable& object = ObjectOf(args, count);
  int32_t pos = LongArg(args[kPositionArg]);
  if (mark.Failed()) return;
  bool move = IsTemporary(args[kValueArg]);
  result = (int)(object.*Edit)(EditArg(args[kValueArg]), pos, move);
}

// Remove(pos, n) and Remove(pos), n = 1.
void VectorRemove(VarRegister& result, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  Variable& object = ObjectOf(args, count);
  int32_t pos = LongArg(args[0]);
  int32_t n = count > 2 ? LongArg(args[1]) : 1;
  if (mark.Failed()) return;
  result = (int)object.vRemove(pos, n);
}

// ------------------------------------------------ concatenation, appending

void VectorConcatNew(VarRegister& result, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  Variable& object = ObjectOf(args, count);
  Variable& out = result.GetVar();
  out = object;
  if (mark.Failed()) return;
  if (IsTemporary(args[0])) out.vMoveConcat(ArgValue(args[0]));
  else out.vConcat(ArgTarget(args[0]));
}

void VectorConcatAs(VarRegister& result, VarRegister* args, int count, void*) {
  Variable& object = ObjectOf(args, count);
  if (IsTemporary(args[0])) object.vMoveConcat(ArgValue(args[0]));
  else object.vConcat(ArgTarget(args[0]));
  result.PointTo(&object);
}

void VectorAppend(VarRegister& result, VarRegister* args, int count, void*) {
  Variable& object = ObjectOf(args, count);
  if (IsTemporary(args[0])) object.vMoveAppend(ArgValue(args[0]));
  else object.vAppend(ArgTarget(args[0]));
  result.PointTo(&object);
}

void VectorAppendByMove(VarRegister& result, VarRegister* args, int count, void*) {
  Variable& object = ObjectOf(args, count);
  object.vMoveAppend(EditArg(args[0]));
  result.PointTo(&object);
}

// ------------------------------------------------------------ comparison

void VectorCompare(VarRegister& result, VarRegister* args, int count, void*) {
  Vector* a = ObjectOf(args, count).GetVector();
  Vector* b = ArgTarget(args[0]).GetVector();
  if (!a || !b) return;
  result = a->Compare(*b);
}

// The relations and equalities: FALSE when either side has no vector part.
template <int (Vector::*Relation)(const Vector&) const>
void VectorRelation(VarRegister& result, VarRegister* args, int count, void*) {
  Vector* a = ObjectOf(args, count).GetVector();
  Vector* b = ArgTarget(args[0]).GetVector();
  result.SetBool(a && b ? (a->*Relation)(*b) != 0 : 0);
}

// --------------------------------------------------------------- norm

// The square root of the absolute value of the sum of e * conjugate(e):
// values of one simple type multiply and add in that type (so int products
// wrap), other pairs with the value model's promotion.
void VectorNorm(VarRegister& result, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  Variable& object = ObjectOf(args, count);
  Variable sum;
  bool first = true;
  for (int32_t i = 0; i < object.GetDim(); ++i) {
    Variable* element = ElementAt(object, i);
    if (!element) break;
    Variable conjugate = element->Conjugate();
    element = ElementAt(object, i);
    if (!element || mark.Failed()) break;
    Variable product = *element * conjugate;
    if (mark.Failed()) break;
    if (first) sum.Move(product);
    else sum += product;
    first = false;
  }
  double norm = 0.0;
  if (!first && !mark.Failed()) norm = sqrt(sum.Module().GetDoubleNumb());
  result = norm;
}

// ------------------------------------------------------------ binding table

const CFuncDef kVectorBindings[] = {
    {VectorConstruct, "Vector::Vector(number, ...)"},
    {VectorCopyConstruct, "Vector::Vector(refer object Vector)"},
    {VectorCopyConstruct, "Vector::Vector(copy)"},
    {VectorCopyVector, "Vector::CopyVector(refer object Vector)"},
    {VectorLen, "Vector::Len(void)"},
    {VectorSetLen, "Vector::SetLen(number)"},
    {VectorSet, "Vector::Set(any)"},
    {VectorLast, "Vector::Last(void)"},
    {VectorIndex, "Vector::[](number)"},
    {VectorMid, "Vector::Mid(number, number)"},
    {VectorTail, "Vector::Tail(number)"},
    {VectorLeft, "Vector::Left(number)"},
    {VectorRight, "Vector::Right(number)"},
    {VectorFind, "Vector::Find(refer any)"},
    {VectorFind, "Vector::Find(refer any, number)"},
    {VectorSort::FindBy, "Vector::Find(refer any, number, refer func)"},
    {VectorEditAt<&Variable::vInsert, 0, 1>, "Vector::Insert(refer any, number)"},
    {VectorEditAt<&Variable::vInsertElem, 0, 1>, "Vector::InsertElem(refer any, number)"},
    {VectorEditAt<&Variable::vReplace, 1, 0>, "Vector::Replace(number, refer object Vector)"},
    {VectorRemove, "Vector::Remove(int, int)"},
    {VectorRemove, "Vector::Remove(int)"},
    {VectorConcatNew, "Vector::@(refer object Vector)"},
    {VectorConcatAs, "Vector::@=(refer object Vector)"},
    {VectorAppend, "Vector::,=(refer any)"},
    {VectorAppendByMove, "Vector::AppendByMove(refer any)"},
    {VectorCompare, "Vector::<>(refer object Vector)"},
    {VectorRelation<(&Vector::operator<)>, "Vector::<(refer object Vector)"},
    {VectorRelation<(&Vector::operator<=)>, "Vector::<=(refer object Vector)"},
    {VectorRelation<(&Vector::operator>)>, "Vector::>(refer object Vector)"},
    {VectorRelation<(&Vector::operator>=)>, "Vector::>=(refer object Vector)"},
    {VectorRelation<&Vector::Equal>, "Vector::==(refer object Vector)"},
    {VectorRelation<&Vector::NotEqual>, "Vector::!=(refer object Vector)"},
    {VectorNorm, "Vector::Norm(void)"},
    {VectorNorm, "Vector::Module(void)"},
    {VectorSort::QSort, "Vector::QSort(void)"},
    {VectorSort::QSort, "Vector::QSort(boolean)"},
    {VectorSort::QSort, "Vector::QSort(int, int, boolean)"},
    {VectorSort::QSortBy, "Vector::QSort(refer func)"},
    {VectorSort::QSortBy, "Vector::QSort(int, int, refer func)"},
    {VectorSort::BFind, "Vector::BFind(refer any)"},
    {VectorSort::BFindBy, "Vector::BFind(refer any, refer func)"},
    {VectorSort::BInsert, "Vector::BInsert(refer any)"},
    {VectorSort::BInsertBy, "Vector::BInsert(refer any, refer func)"},
    {VectorSort::BFindInsertIndex, "Vector::BFindInsertIndex(refer any)"},
    {VectorSort::BFindInsertIndexBy, "Vector::BFindInsertIndex(refer any, refer func)"},
    {nullptr, nullptr},
};

}  // namespace

void RegisterVectorClass(Engine* engine) {
  for (const CFuncDef* record = kVectorBindings; record->Handler; ++record)
    engine->SetCFunction(record->Handler, record->Signature);
}
