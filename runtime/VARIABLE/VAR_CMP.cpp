// Comparison of values: the natural order and equality of the built-in kinds.
//
// Every function decides by the kind of the left value through one small
// table per question. The kinds that script classes can overload (strings
// against other kinds, instances, pointers, numbers against non-numbers) end
// in the "no method" answer of each question: no order (error 31 for `<>`,
// counted as equal), unequal, or the relation's 0.
#include "Variable.h"

#include "Func.h"
#include "Object.h"
#include "String.h"
#include "Vector.h"
#include "ZelkError.h"

namespace {

// Fixed name IDs of the comparison operators, for the reports.
enum : uint16_t {
  kOpCompare = 17,  // <>
  kOpLow = 25,      // <
  kOpGreate = 26,   // >
};

// Positions of the internal error for a type word outside the table.
const char kComparePosition[] = "\\VARIABLE\\VAR_OP";
enum : int32_t {
  kEqualLine = 999,
  kNotEqualLine = 918,
};

// The kinds of values as the comparisons see them.
enum Kind { kEmpty, kBoolean, kNumber, kString, kScript, kCFunc, kVector, kInstance, kPointer, kForeign };

Kind KindOf(uint16_t type) {
  switch (type) {
    case ZV_EMPTY: return kEmpty;
    case ZV_BOOLEAN: return kBoolean;
    case ZV_CHAR:
    case ZV_INT:
    case ZV_FLOAT:
    case ZV_DOUBLE: return kNumber;
    case ZV_SFUNC:
    case ZV_RFUNC: return kScript;
    case ZV_STRING: return kString;
    case ZV_CFUNC: return kCFunc;
    case ZV_VECTOR: return kVector;
    case ZV_OBJECT: return kInstance;
    case ZV_POINTER: return kPointer;
    default: return kForeign;
  }
}

template <class T>
int Sign(T a, T b) {
  return (a > b) - (a < b);
}

// A reference compares as the value it designates.
const Variable& Followed(const Variable& value) {
  const Variable* v = &value;
  while (v->GetType() == ZV_REFER) {
    const Variable* self = v->GetObject() ? v->GetObject()->GetSelf() : nullptr;
    if (!self || self == v) break;
    v = self;
  }
  return *v;
}

// Numbers compare by value: integers exactly, anything with a float or a
// double in extended precision (which holds every int and double exactly).
// A NaN is unordered and answers 0.
long double NumberValue(const Variable& v) {
  switch (v.GetType()) {
    case ZV_CHAR: return v.GetChar();
    case ZV_INT: return v.GetLong();
    case ZV_FLOAT: return v.GetFloat();
    default: return v.GetDouble();
  }
}

int NumberOrder(const Variable& a, const Variable& b) {
  if (IsIntegerType(a.GetType()) && IsIntegerType(b.GetType())) {
    int32_t x = a.GetType() == ZV_CHAR ? a.GetChar() : a.GetLong();
    int32_t y = b.GetType() == ZV_CHAR ? b.GetChar() : b.GetLong();
    return Sign(x, y);
  }
  return Sign(NumberValue(a), NumberValue(b));
}

// Texts of the text-bodied kinds (String, sfunc, rfunc).
int TextOrder(const Variable& a, const Variable& b) {
  const _VString* x = static_cast<const _VString*>(a.GetObject());
  const _VString* y = static_cast<const _VString*>(b.GetObject());
  return Sign(x->GetText().Compare(y->GetText()), 0);
}

// Native handlers: parameter words, comments, then the handlers.
int HandlerOrder(const Variable& a, const Variable& b) {
  const CFunc* x = static_cast<const CFunc*>(a.GetObject());
  const CFunc* y = static_cast<const CFunc*>(b.GetObject());
  return Sign(x->Compare(*y), 0);
}

// Script functions are the same function when text and comment agree.
bool SameScript(const Variable& a, const Variable& b) {
  const GFunc* x = static_cast<const GFunc*>(a.GetObject());
  const GFunc* y = static_cast<const GFunc*>(b.GetObject());
  return x->Compare(*y) == 0;
}

Vector& VectorOf(const Variable& v) { return static_cast<VVector*>(v.GetObject())->GetVector(); }

// The natural order of a (this value) against b, both followed through
// references; false when the pair has no order without script methods.
bool NaturalOrder(const Variable& a, const Variable& b, int& order) {
  Kind left = KindOf(a.GetType());
  Kind right = KindOf(b.GetType());
  if (left == kEmpty) {
    order = right == kEmpty ? 0 : -1;
    return true;
  }
  // Against empty every ordered kind is above; instances and pointers have
  // no order of their own at all.
  if (right == kEmpty && left != kInstance && left != kPointer && left != kForeign) {
    order = 1;
    return true;
  }
  switch (left) {
    case kBoolean:
      if (right != kBoolean) return false;
      order = Sign(a.GetLong() != 0, b.GetLong() != 0);
      return true;
    case kNumber:
      if (right != kNumber) return false;
      order = NumberOrder(a, b);
      return true;
    case kString:
    case kScript:
      if (a.GetType() != b.GetType()) return false;
      order = TextOrder(a, b);
      return true;
    case kCFunc:
      if (right != kCFunc) return false;
      order = HandlerOrder(a, b);
      return true;
    case kVector:
      if (right != kVector) return false;
      order = VectorOf(a).Compare(VectorOf(b));
      return true;
    default:
      return false;
  }
}

// The three-way comparison with the report of a pair without order.
int CompareOrReport(const Variable& a, const Variable& b) {
  int order;
  if (NaturalOrder(a, b, order)) return order;
  OperatorNotFound(kOpCompare, &a, &b);
  return 0;
}

// Equality of a (this value) and b, both followed through references. Values
// of different kinds are simply unequal. `line` places the internal error of
// a type word outside the table; such a value counts as unequal to anything.
int Same(const Variable& a, const Variable& b, int32_t line) {
  switch (KindOf(a.GetType())) {
    case kEmpty: return b.GetType() == ZV_EMPTY;
    case kBoolean: return b.GetType() == ZV_BOOLEAN && (a.GetLong() != 0) == (b.GetLong() != 0);
    case kNumber: return b.IsNumber() && NumberOrder(a, b) == 0;
    case kString: return b.GetType() == ZV_STRING && TextOrder(a, b) == 0;
    case kScript: return a.GetType() == b.GetType() && SameScript(a, b);
    case kCFunc: return b.GetType() == ZV_CFUNC && HandlerOrder(a, b) == 0;
    case kVector: return b.GetType() == ZV_VECTOR && VectorOf(a).Equal(VectorOf(b));
    // Without the script object's own comparison an instance is equal to
    // itself only.
    case kInstance:
    case kPointer: return b.GetType() == a.GetType() && a.GetObject() == b.GetObject();
    default:
      ZelkError(ERR_INNER_ERROR, line, kComparePosition, nullptr);
      return 0;
  }
}

// The two orderings of values: their operator name, their vector relation
// and what a three-way answer means for them.
struct Relation {
  uint16_t NameID;
  int (Vector::*OnVectors)(const Vector&) const;
  int Sign;  // the three-way answer that makes the relation hold
};

const Relation kLowRelation = {kOpLow, &Vector::operator<, -1};
const Relation kGreateRelation = {kOpGreate, &Vector::operator>, 1};

int Holds(const Relation& r, const Variable& self, const Variable& other) {
  const Variable& a = Followed(self);
  const Variable& b = Followed(other);
  if (a.GetType() == ZV_VECTOR && b.GetType() == ZV_VECTOR) return (VectorOf(a).*r.OnVectors)(VectorOf(b));
  // An instance or pointer orders only through its class's method.
  if (a.GetType() == ZV_OBJECT || a.GetType() == ZV_POINTER) {
    OperatorNotFound(r.NameID, &a, &b);
    return 0;
  }
  return CompareOrReport(a, b) == r.Sign;
}

}  // namespace

int Variable::Compare(const Variable& other) const { return CompareOrReport(Followed(*this), Followed(other)); }

int Variable::Equal(const Variable& other) const { return Same(Followed(*this), Followed(other), kEqualLine); }

int Variable::NotEqual(const Variable& other) const {
  return !Same(Followed(*this), Followed(other), kNotEqualLine);
}

int Variable::Low(const Variable& other) const { return Holds(kLowRelation, *this, other); }

int Variable::Greate(const Variable& other) const { return Holds(kGreateRelation, *this, other); }
