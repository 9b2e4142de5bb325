// Comparison and logic of values: the natural order of the built-in kinds,
// equality, the relations, the test for zero, the comparison with a C
// string and the logical operators.
//
// Numbers compare by value across their types, texts by their bytes,
// vectors element by element; script objects (and the kinds that scripts
// may give an order to) answer through the operator methods of their class,
// found as for arithmetic (VAR_OP.cpp). Values without an order between
// them are error 31 for `<>` and count as equal, so `>=` and `<=` hold for
// them and `>` and `<` do not. Values of different kinds are simply
// unequal. Methods of the relations, of equality and of the logical
// operators must give a boolean (error 73 and 0 otherwise); a `<>` method
// gives a number.
//
// A NaN is equal to every number and unequal to none: equality treats an
// unordered pair as equal, and scripts rely on that rule. In the three-way
// comparison an unordered pair answers 0 as well.
#include <string.h>

#include "Func.h"
#include "Object.h"
#include "String.h"
#include "VarRegister.h"
#include "Variable.h"
#include "Vector.h"
#include "ZObject.h"
#include "ZelkError.h"

namespace {

// Fixed name IDs of the comparison and logical operator methods.
enum : uint16_t {
  kOpCompare = 17,  // <>
  kOpNot = 19,      // !
  kOpLow = 25,      // <
  kOpGreate = 26,   // >
  kOpLowEq = 27,    // <=
  kOpGreateEq = 28, // >=
  kOpEqual = 29,    // ==
  kOpNotEqual = 30, // !=
  kOpOr = 37,       // ||
  kOpAnd = 38,      // &&
  kOpXor = 39,      // ^^
  kOpIsZero = 47,
};

// Positions of the internal error for a type word outside the kinds.
const char kComparePosition[] = "\\VARIABLE\\VAR_OP";
enum : int32_t {
  kEqualLine = 999,
  kNotEqualLine = 918,
};

// The kinds of values as the comparisons see them.
enum Kind { kEmpty, kBoolean, kNumber, kString, kScript, kCFunc, kVector, kInstance, kPointer, kReference, kForeign };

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
    case ZV_REFER: return kReference;
    default: return kForeign;
  }
}

template <class T>
int Sign(T a, T b) {
  return (a > b) - (a < b);
}

// A reference compares as the value it designates (through chains).
const Variable& Followed(const Variable& value) { return *value.FollowRefs(); }

// Numbers compare by value: every char, int, float and double is exact in
// extended precision, so one comparison there is exact for every pair.
long double NumberValue(const Variable& v) {
  switch (v.GetType()) {
    case ZV_CHAR: return v.GetChar();
    case ZV_INT: return v.GetLong();
    case ZV_FLOAT: return v.GetFloat();
    default: return v.GetDouble();
  }
}

// An unordered pair (a NaN) is equal.
bool SameNumber(long double a, long double b) { return !(a < b || a > b); }

int TextOrder(const Variable& a, const Variable& b) {
  const _VString* x = static_cast<const _VString*>(a.GetObject());
  const _VString* y = static_cast<const _VString*>(b.GetObject());
  return Sign(x->GetText().Compare(y->GetText()), 0);
}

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
ZObject& InstanceOf(const Variable& v) { return *static_cast<ZObject*>(v.GetObject()); }

// What a method of a relation, of equality or of a logical operator gave.
int BooleanReply(VarRegister& reply) {
  const Variable& value = reply.GetVar();
  int answer = 0;
  if (value.GetType() == ZV_BOOLEAN) answer = value.GetLong() != 0;
  else ZelkError(ERR_MUST_BE_BOOLEAN);
  reply.Clear();
  return answer;
}

// What a `<>` method gave, as a three-way answer.
int OrderReply(VarRegister& reply) {
  int32_t order = reply.GetVar().GetLongNumb();
  reply.Clear();
  return Sign(order, 0);
}

// The four orderings: their vector relation and the three-way answers that
// make them hold.
struct RelationRule {
  uint16_t NameID;
  int (Vector::*OnVectors)(const Vector&) const;
  int (*Holds)(int order);
};

const RelationRule kRelations[] = {
    // name        vectors               holds for
    {kOpLow,       &Vector::operator<,   [](int order) { return (int)(order < 0); }},
    {kOpLowEq,     &Vector::operator<=,  [](int order) { return (int)(order <= 0); }},
    {kOpGreate,    &Vector::operator>,   [](int order) { return (int)(order > 0); }},
    {kOpGreateEq,  &Vector::operator>=,  [](int order) { return (int)(order >= 0); }},
};

const RelationRule& RuleOf(uint16_t nameID) {
  for (const RelationRule& rule : kRelations)
    if (rule.NameID == nameID) return rule;
  return kRelations[0];
}

// The logical operators on booleans; an operand of another kind is error
// 73 and counts as false.
int Truth(const Variable& value) {
  if (value.GetType() == ZV_BOOLEAN) return value.GetLong() != 0;
  ZelkError(ERR_MUST_BE_BOOLEAN);
  return 0;
}

int BooleanOr(const Variable& a, const Variable& b) {
  if (Truth(a)) return 1;
  return Truth(b);
}

int BooleanAnd(const Variable& a, const Variable& b) {
  if (!Truth(a)) return 0;
  return Truth(b);
}

int BooleanXor(const Variable& a, const Variable& b) {
  int left = Truth(a);
  return left != Truth(b);
}

}  // namespace

// ---------------------------------------------------------------- number helpers

int Variable::charCompare(unsigned char c) const {
  if (IsNumber()) return Sign((long double)c, NumberValue(*this));
  if (Type == ZV_EMPTY) return 1;
  Variable left(c);
  OperatorNotFound(kOpCompare, &left, this);
  return 0;
}

int Variable::boolCompare(int b) const {
  if (Type == ZV_BOOLEAN) return Sign(b != 0, Payload.l != 0);
  if (Type == ZV_EMPTY) return 1;
  Variable left;
  left.SetBool(b);
  OperatorNotFound(kOpCompare, &left, this);
  return 0;
}

int Variable::longCompare(int32_t n) const {
  if (IsNumber()) return Sign((long double)n, NumberValue(*this));
  if (Type == ZV_EMPTY) return 1;
  Variable left(n);
  OperatorNotFound(kOpCompare, &left, this);
  return 0;
}

int Variable::floatCompare(float f) const {
  if (IsNumber()) return Sign((long double)f, NumberValue(*this));
  if (Type == ZV_EMPTY) return 1;
  Variable left(f);
  OperatorNotFound(kOpCompare, &left, this);
  return 0;
}

int Variable::doubleCompare(double d) const {
  if (IsNumber()) return Sign((long double)d, NumberValue(*this));
  if (Type == ZV_EMPTY) return 1;
  Variable left(d);
  OperatorNotFound(kOpCompare, &left, this);
  return 0;
}

int Variable::charEqual(unsigned char c) const { return IsNumber() && SameNumber(c, NumberValue(*this)); }
int Variable::longEqual(int32_t n) const { return IsNumber() && SameNumber(n, NumberValue(*this)); }
int Variable::floatEqual(float f) const { return IsNumber() && SameNumber(f, NumberValue(*this)); }
int Variable::doubleEqual(double d) const { return IsNumber() && SameNumber(d, NumberValue(*this)); }

// ---------------------------------------------------------------- three-way

int Variable::_Compare(const Variable& other) const {
  const Variable& a = Followed(*this);
  const Variable& b = Followed(other);
  switch (KindOf(a.Type)) {
    case kEmpty:
      return b.Type == ZV_EMPTY ? 0 : -1;
    case kBoolean:
      return b.boolCompare(a.Payload.l);
    case kNumber:
      switch (a.Type) {
        case ZV_CHAR: return b.charCompare(a.GetChar());
        case ZV_INT: return b.longCompare(a.Payload.l);
        case ZV_FLOAT: return b.floatCompare(a.Payload.f);
        default: return b.doubleCompare(*a.Payload.d);
      }
    case kString:
    case kScript: {
      if (b.Type == a.Type) return TextOrder(a, b);
      if (b.Type == ZV_EMPTY) return 1;
      // Without a method the look-up has reported it: once is enough.
      VarRegister reply;
      if (a._OverloadBOperator(kOpCompare, reply, b)) return OrderReply(reply);
      reply.Clear();
      return 0;
    }
    case kCFunc:
      if (b.Type == ZV_CFUNC) return HandlerOrder(a, b);
      if (b.Type == ZV_EMPTY) return 1;
      break;
    case kVector:
      if (b.Type == ZV_VECTOR) return VectorOf(a).Compare(VectorOf(b));
      if (b.Type == ZV_EMPTY) return 1;
      break;
    default:
      break;
  }
  OperatorNotFound(kOpCompare, &a, &b);
  return 0;
}

int Variable::Compare(const Variable& other) const {
  const Variable& b = Followed(other);
  if (IsNumber() && !b.IsNumber()) {
    VarRegister reply;
    if (OverloadBNumberOperator(kOpCompare, reply, b)) return OrderReply(reply);
    reply.Clear();
  }
  const Variable& a = Followed(*this);
  if (a.Type == ZV_OBJECT || a.Type == ZV_POINTER) {
    VarRegister reply;
    if (a._OverloadBOperator(kOpCompare, reply, b)) return OrderReply(reply);
    reply.Clear();
    return 0;
  }
  return a._Compare(b);
}

int Variable::Compare(const char* text) const {
  if (Type == ZV_EMPTY) return -1;
  if (!IsTextType(Type)) {
    ZelkError(ERR_MUST_BE_STRING);
    return 0;
  }
  const String& mine = static_cast<const _VString*>(Payload.o)->GetText();
  const unsigned char* x = reinterpret_cast<const unsigned char*>(mine.GetData());
  const unsigned char* y = reinterpret_cast<const unsigned char*>(text ? text : "");
  int32_t n = x ? mine.GetLen() : 0;
  int32_t m = (int32_t)strlen(reinterpret_cast<const char*>(y));
  int32_t common = n < m ? n : m;
  for (int32_t i = 0; i < common; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return Sign(n, m);
}

// ---------------------------------------------------------------- relations

int Variable::Relation(uint16_t nameID, const Variable& other) const {
  const RelationRule& rule = RuleOf(nameID);
  const Variable& b = Followed(other);
  const Variable* a = this;
  for (;;) {
    if (a->IsNumber() && !b.IsNumber()) {
      VarRegister reply;
      if (a->OverloadBNumberOperator(nameID, reply, b)) return BooleanReply(reply);
      reply.Clear();
      break;
    }
    if (a->Type == ZV_VECTOR && b.Type == ZV_VECTOR) return (VectorOf(*a).*rule.OnVectors)(VectorOf(b));
    if (a->Type == ZV_OBJECT || a->Type == ZV_POINTER) {
      VarRegister reply;
      if (a->_OverloadBOperator(nameID, reply, b)) return BooleanReply(reply);
      reply.Clear();
      return 0;
    }
    if (a->Type == ZV_REFER) {
      const Variable* next = a->Payload.o->GetSelf();
      if (!next || next == a) break;
      a = next;
      continue;
    }
    if (a->Type == ZV_STRING && b.Type != ZV_STRING && b.Type != ZV_EMPTY) {
      VarRegister reply;
      if (a->_OverloadBOperator(nameID, reply, b)) return BooleanReply(reply);
      reply.Clear();
    }
    break;
  }
  return rule.Holds(a->_Compare(b));
}

int Variable::Greate(const Variable& other) const { return Relation(kOpGreate, other); }
int Variable::GreateEq(const Variable& other) const { return Relation(kOpGreateEq, other); }
int Variable::Low(const Variable& other) const { return Relation(kOpLow, other); }
int Variable::LowEq(const Variable& other) const { return Relation(kOpLowEq, other); }

// ---------------------------------------------------------------- equality

int Variable::Equality(uint16_t nameID, const Variable& other) const {
  const bool unequal = nameID == kOpNotEqual;
  const Variable& b = Followed(other);
  const Variable* a = this;
  for (;;) {
    if (a->Type == ZV_OBJECT || (a->IsNumber() && !b.IsNumber())) {
      VarRegister reply;
      int ran = a->Type == ZV_OBJECT ? a->OverloadBOperator(nameID, reply, b)
                                     : a->OverloadBNumberOperator(nameID, reply, b);
      if (ran) return BooleanReply(reply);
      reply.Clear();
    }
    int same = 0;
    switch (KindOf(a->Type)) {
      case kEmpty:
        same = b.Type == ZV_EMPTY;
        break;
      case kBoolean:
        same = b.Type == ZV_BOOLEAN && (a->Payload.l != 0) == (b.Payload.l != 0);
        break;
      case kNumber:
        switch (a->Type) {
          case ZV_CHAR: same = b.charEqual(a->GetChar()); break;
          case ZV_INT: same = b.longEqual(a->Payload.l); break;
          case ZV_FLOAT: same = b.floatEqual(a->Payload.f); break;
          default: same = b.doubleEqual(*a->Payload.d); break;
        }
        break;
      case kScript:
        same = a->Type == b.Type && SameScript(*a, b);
        break;
      case kCFunc:
        same = b.Type == ZV_CFUNC && HandlerOrder(*a, b) == 0;
        break;
      case kString:
        if (b.Type == ZV_STRING) {
          same = TextOrder(*a, b) == 0;
        } else {
          VarRegister reply;
          if (a->OverloadBOperator(nameID, reply, b)) return BooleanReply(reply);
          reply.Clear();
        }
        break;
      case kVector:
        if (b.Type == ZV_VECTOR) {
          return unequal ? VectorOf(*a).NotEqual(VectorOf(b)) : VectorOf(*a).Equal(VectorOf(b));
        }
        break;
      case kInstance:
        if (b.Type == ZV_OBJECT) {
          return unequal ? InstanceOf(*a).NotEqual(InstanceOf(b)) : InstanceOf(*a).Equal(InstanceOf(b));
        }
        break;
      case kPointer:
        same = b.Type == ZV_POINTER && a->Payload.o == b.Payload.o;
        break;
      case kReference: {
        const Variable* next = a->Payload.o->GetSelf();
        if (next && next != a) {
          a = next;
          continue;
        }
      }
        [[fallthrough]];
      default:
        ZelkError(ERR_INNER_ERROR, unequal ? kNotEqualLine : kEqualLine, kComparePosition, nullptr);
        return unequal;
    }
    return unequal ? !same : same;
  }
}

int Variable::Equal(const Variable& other) const { return Equality(kOpEqual, other); }
int Variable::NotEqual(const Variable& other) const { return Equality(kOpNotEqual, other); }

// ---------------------------------------------------------------- zero

int Variable::IsZero() const {
  switch (Type) {
    case ZV_CHAR: return GetChar() == 0;
    case ZV_INT: return Payload.l == 0;
    case ZV_FLOAT: return ZelkFast::IsFloatZero(Payload.f);
    case ZV_DOUBLE: return ZelkFast::IsFloatZero(*Payload.d);
    default: break;
  }
  if (!IsDispatchType(Type)) return 0;
  VarRegister reply;
  int zero = 0;
  if (_OverloadUOperator(kOpIsZero, reply)) zero = reply.GetVar().GetLongNumb() != 0;
  reply.Clear();
  return zero;
}

// ---------------------------------------------------------------- logic

int Variable::operator!() const {
  if (IsDispatchType(Type)) return oLogNOT();
  if (Type == ZV_BOOLEAN) return !Payload.l;
  ZelkError(ERR_MUST_BE_BOOLEAN);
  return 1;
}

int Variable::operator||(const Variable& other) const {
  return IsDispatchType(Type) ? oLogOR(other) : BooleanOr(*this, other);
}

int Variable::operator&&(const Variable& other) const {
  return IsDispatchType(Type) ? oLogAND(other) : BooleanAnd(*this, other);
}

int Variable::oLogNOT() const {
  VarRegister reply;
  if (_OverloadUOperator(kOpNot, reply)) return BooleanReply(reply);
  reply.Clear();
  return 0;
}

int Variable::oLogOR(const Variable& other) const {
  VarRegister reply;
  if (_OverloadBOperator(kOpOr, reply, other)) return BooleanReply(reply);
  reply.Clear();
  return BooleanOr(*this, other);
}

int Variable::oLogAND(const Variable& other) const {
  VarRegister reply;
  if (_OverloadBOperator(kOpAnd, reply, other)) return BooleanReply(reply);
  reply.Clear();
  return BooleanAnd(*this, other);
}

// Like the other logical operators, only a pointer, reference or instance
// asks its class: a boolean on the left has no method to miss.
int Variable::oLogXOR(const Variable& other) const {
  if (!IsDispatchType(Type)) return BooleanXor(*this, other);
  VarRegister reply;
  if (_OverloadBOperator(kOpXor, reply, other)) return BooleanReply(reply);
  reply.Clear();
  return BooleanXor(*this, other);
}
