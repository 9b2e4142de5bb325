// Arithmetic of values: type promotion, the in-place, by-value and
// into-a-result forms of the binary operators, power, the unary operators,
// concatenation, and the dispatch of every operator that the number types
// cannot serve to a method of a script class.
//
// Each binary operator is one row of kOperators: its method names and what
// it does on each number type. The families of functions (_Add, __Add,
// _AddNumbAs, _AddNumb, __AddNumb, ...) are the same few algorithms applied
// to a row, so the rules of promotion, zero divisors and overloading are
// written once. The arithmetic of one number type is that of the operator
// set's fast paths (ZelkOps.h), so the run time and every deliverable agree
// bit for bit.
//
// Operator methods run on the calling thread's engine through
// ValueServices; this module decides when an operator goes to a method and
// reports a missing one (error 31, with the operands printed).
#include <math.h>

#include "Object.h"
#include "Owner.h"
#include "ReportedLookup.h"
#include "ValueServices.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkError.h"

namespace {

// Fixed name IDs of the operator methods.
enum : uint16_t {
  kOpPlus = 3,
  kOpPlusAs = 4,
  kOpMinus = 5,
  kOpMinusAs = 6,
  kOpTimes = 7,
  kOpTimesAs = 8,
  kOpDivide = 9,
  kOpDivideAs = 10,
  kOpRest = 11,
  kOpRestAs = 12,
  kOpPower = 13,
  kOpIncrease = 14,
  kOpDecrease = 15,
  kOpNorm = 16,
  kOpComplement = 18,
  kOpIndex = 20,
  kOpConcatAs = 23,
  kOpBitAnd = 31,
  kOpBitAndAs = 32,
  kOpBitOr = 33,
  kOpBitOrAs = 34,
  kOpBitXor = 35,
  kOpBitXorAs = 36,
  kOpConjugate = 63,
};

template <class Op> unsigned char OnChar(unsigned char a, unsigned char b) { return Op()(a, b); }
template <class Op> int32_t OnInt(int32_t a, int32_t b) { return Op()(a, b); }
template <class Op> float OnFloat(float a, float b) { return Op()(a, b); }
template <class Op> double OnDouble(double a, double b) { return Op()(a, b); }

// One binary operator on numbers. Divides: a zero divisor (NaN included) is
// refused with error 10. An operator without float and double members is
// defined on chars and ints only.
struct NumberOperator {
  uint16_t NameID;      // the operator method, e.g. `+`
  uint16_t CompoundID;  // the compound assignment method, e.g. `+=`
  bool Divides;
  unsigned char (*Char)(unsigned char, unsigned char);
  int32_t (*Int)(int32_t, int32_t);
  float (*Float)(float, float);     // null: not defined on float
  double (*Double)(double, double);  // null: not defined on double
};

using namespace ZelkFast;

enum OperatorIndex { kAdd, kSub, kMul, kDiv, kRem, kOr, kAnd, kXor };

const NumberOperator kOperators[] = {
    // name      compound     divides  char               int               float               double
    {kOpPlus,    kOpPlusAs,   false,   OnChar<Plus>,      OnInt<Plus>,      OnFloat<Plus>,      OnDouble<Plus>},
    {kOpMinus,   kOpMinusAs,  false,   OnChar<Minus>,     OnInt<Minus>,     OnFloat<Minus>,     OnDouble<Minus>},
    {kOpTimes,   kOpTimesAs,  false,   OnChar<Times>,     OnInt<Times>,     OnFloat<Times>,     OnDouble<Times>},
    {kOpDivide,  kOpDivideAs, true,    OnChar<Quotient>,  OnInt<Quotient>,  OnFloat<Quotient>,  OnDouble<Quotient>},
    {kOpRest,    kOpRestAs,   true,    OnChar<Remainder>, OnInt<Remainder>, nullptr,            nullptr},
    {kOpBitOr,   kOpBitOrAs,  false,   OnChar<BitOr>,     OnInt<BitOr>,     nullptr,            nullptr},
    {kOpBitAnd,  kOpBitAndAs, false,   OnChar<BitAnd>,    OnInt<BitAnd>,    nullptr,            nullptr},
    {kOpBitXor,  kOpBitXorAs, false,   OnChar<BitXor>,    OnInt<BitXor>,    nullptr,            nullptr},
};

const NumberOperator& Op(OperatorIndex index) { return kOperators[index]; }

// What an operator made of two numbers read as one type.
enum Outcome {
  kDone,
  kZeroDivisor,
  kUndefined,  // the operator has no meaning for the type (remainder, bits of float or double)
};

ZVARTYPE TopOf(const Variable& a, const Variable& b) {
  return TopType(static_cast<ZVARTYPE>(a.GetType()), static_cast<ZVARTYPE>(b.GetType()));
}

// result = a op b, both read as type t; the result is assigned only when
// the operation is done, after both operands were read (it may be one of
// them).
Outcome Combine(const NumberOperator& op, ZVARTYPE t, const Variable& a, const Variable& b, Variable& result) {
  if (op.Divides && b.IsZero()) return kZeroDivisor;
  switch (t) {
    case ZV_CHAR:
      result = op.Char(a.GetCharNumb(), b.GetCharNumb());
      return kDone;
    case ZV_INT:
      result = (int)op.Int(a.GetLongNumb(), b.GetLongNumb());
      return kDone;
    case ZV_FLOAT:
      if (!op.Float) return kUndefined;
      result = op.Float(a.GetFloatNumb(), b.GetFloatNumb());
      return kDone;
    case ZV_DOUBLE:
      if (!op.Double) return kUndefined;
      result = op.Double(a.GetDoubleNumb(), b.GetDoubleNumb());
      return kDone;
    default:
      return kUndefined;
  }
}

// The value an operator method gave, as a new value. An l-value result (a
// register that designates a variable) is copied: the variable keeps its
// value.
void TakeReply(Variable& result, VarRegister& reply) {
  if (reply.GetType() == VarRegister::kOwnValue) result.Move(reply.GetTemp());
  else result = reply.GetVar();
}

// An operator method run, with the report of a missing one: a script
// handler that takes the report earns one more attempt.
template <class Run>
int RunReported(Run run, uint16_t nameID, const Variable* left, const Variable* right) {
  return FindReportedOnce(run, [&] { OperatorNotFound(nameID, left, right); }) ? 1 : 0;
}

// The method of the value's class (the designated object's for a pointer
// or reference), run once.
int RunOn(const Variable& value, uint16_t nameID, VarRegister* args, int count, VarRegister& reply) {
  Object* object = value.GetObject();
  if (!object || !IsOverloadableType(value.GetType())) return 0;
  return Services().RunOperator(nameID, object, args, count, reply);
}

// A register that points at an operand, as operands are passed to operator
// methods.
VarRegister PointingAt(const Variable& operand) { return VarRegister(const_cast<Variable*>(&operand)); }

}  // namespace

// The algorithms of the operator families over one row of kOperators.
class VarArithmetic {
 public:
  // this op= other, both of this value's number type.
  static void SameType(const NumberOperator& op, Variable& self, const Variable& other) {
    if (op.Divides && other.IsZero()) {
      ZelkError(ERR_DIVIDE_BY_ZERO);
      return;
    }
    switch (self.Type) {
      case ZV_CHAR:
        *self.GetCharRef() = (char)op.Char(self.GetChar(), other.GetChar());
        break;
      case ZV_INT:
        self.Payload.l = op.Int(self.Payload.l, other.Payload.l);
        break;
      case ZV_FLOAT:
        if (op.Float) self.Payload.f = op.Float(self.Payload.f, other.Payload.f);
        else if (op.Divides) ZelkError(ERR_DIVIDE_BY_ZERO);  // no remainder of floats
        break;
      case ZV_DOUBLE:
        if (op.Double) *self.Payload.d = op.Double(*self.Payload.d, *other.Payload.d);
        else if (op.Divides) ZelkError(ERR_DIVIDE_BY_ZERO);
        break;
      default:
        break;
    }
  }

  // this op= other read as this value's number type; an operator that is
  // not defined on this type leaves it unchanged without a report.
  static void Mixed(const NumberOperator& op, Variable& self, const Variable& other) {
    if (op.Divides && other.IsZero()) {
      ZelkError(ERR_DIVIDE_BY_ZERO);
      return;
    }
    switch (self.Type) {
      case ZV_CHAR:
        *self.GetCharRef() = (char)op.Char(self.GetChar(), other.GetCharNumb());
        break;
      case ZV_INT:
        self.Payload.l = op.Int(self.Payload.l, other.GetLongNumb());
        break;
      case ZV_FLOAT:
        if (op.Float) self.Payload.f = op.Float(self.Payload.f, other.GetFloatNumb());
        break;
      case ZV_DOUBLE:
        if (op.Double) *self.Payload.d = op.Double(*self.Payload.d, other.GetDoubleNumb());
        break;
      default:
        break;
    }
  }

  // this op= other with promotion: this value becomes the larger type.
  static Variable& Compound(const NumberOperator& op, Variable& self, const Variable& other) {
    if (!self.IsNumber()) {
      self.OverloadOperator(op.CompoundID, other);
      return self;
    }
    if (!other.IsNumber()) {
      if (!self.OverloadNumberOperator(op.CompoundID, other)) ZelkError(ERR_MUST_BE_NUMBER);
      return self;
    }
    ZVARTYPE t = TopOf(self, other);
    if (self.Type != t && self.CastTo(t) != t) return self;
    if (other.Type == t) SameType(op, self, other);
    else Mixed(op, self, other);
    return self;
  }

  // a op b as a new value.
  static Variable ByValue(const NumberOperator& op, const Variable& a, const Variable& b) {
    Variable result;
    if (a.IsNumber() && b.IsNumber()) {
      switch (Combine(op, TopOf(a, b), a, b, result)) {
        case kDone:
          return result;
        case kZeroDivisor:
          ZelkError(ERR_DIVIDE_BY_ZERO);
          result = 0;
          return result;
        case kUndefined:
          // The bitwise operators report before a global operator may still
          // serve the pair; the remainder reports only when none does.
          if (!op.Divides) OperatorNotFound(op.NameID, &a, &b);
          break;
      }
    }
    VarRegister reply;
    if (a._OverloadBOperator(op.NameID, reply, b)) {
      TakeReply(result, reply);
    } else {
      // A remainder of a float or double that no operator serves must not
      // pass as a silent 0.
      if (op.Divides && a.IsNumber() && b.IsNumber()) OperatorNotFound(op.NameID, &a, &b);
      result = 0;
    }
    reply.Clear();
    return result;
  }

  // result = a op b; the result keeps its value when the operation fails.
  static void IntoResult(const NumberOperator& op, Variable& result, const Variable& a, const Variable& b) {
    if (a.IsNumber() && b.IsNumber()) {
      switch (Combine(op, TopOf(a, b), a, b, result)) {
        case kDone:
          break;
        case kZeroDivisor:
          ZelkError(ERR_DIVIDE_BY_ZERO);
          break;
        case kUndefined:
          OperatorNotFound(op.NameID, &a, &b);
          break;
      }
      return;
    }
    VarRegister reply;
    if (a._OverloadBOperator(op.NameID, reply, b)) TakeReply(result, reply);
    reply.Clear();
  }

  static void Power(Variable& result, const Variable& base, const Variable& exponent) {
    if (exponent.IsNumber() && base.IsNumber()) {
      double power = pow(base.GetDoubleNumb(), exponent.GetDoubleNumb());
      if (base.Type == ZV_DOUBLE) result = power;
      else result = (float)power;
      return;
    }
    VarRegister reply;
    if (base._OverloadBOperator(kOpPower, reply, exponent)) TakeReply(result, reply);
    reply.Clear();
  }

  // The unary method of a value that is not a number, its result copied;
  // none: the int 0.
  static Variable ByMethod(const Variable& self, uint16_t nameID) {
    Variable result;
    VarRegister reply;
    if (self._OverloadUOperator(nameID, reply)) TakeReply(result, reply);
    else result = 0;
    reply.Clear();
    return result;
  }

  // Whether a text-bodied value appends the other's text itself.
  static bool AppendsText(const Variable& other) {
    uint16_t type = other.Type;
    if (type == ZV_CHAR || type == ZV_INT || IsTextType(type)) return true;
    if (type == ZV_OBJECT || type == ZV_CFUNC || type == ZV_REFER) return other.IsInheritFrom(CID_STRING) != 0;
    return false;
  }

  static int32_t Concat(Variable& self, Variable& other, bool move) {
    bool text = IsTextType(self.Type);
    if (text && AppendsText(other)) {
      int32_t before = self.GetLen();
      int32_t length = self.sConcat(other);
      if (move && length > before) other.Clear();
      return length;
    }
    if (self.Type == ZV_VECTOR) return move ? self.vMoveConcat(other) : self.vConcat(other);
    int ran = self.OverloadOperator(kOpConcatAs, other);
    if (move && (text || ran)) other.Clear();
    if (!ran && !text) return 0;
    if (self.Type == ZV_VECTOR) return self.GetDim();
    if (IsDispatchType(self.Type)) return self.Payload.o->GetDim();
    return 0;
  }
};

// ---------------------------------------------------------------- in place

void Variable::_Add(const Variable& other) { VarArithmetic::SameType(Op(kAdd), *this, other); }
void Variable::_Sub(const Variable& other) { VarArithmetic::SameType(Op(kSub), *this, other); }
void Variable::_Multiply(const Variable& other) { VarArithmetic::SameType(Op(kMul), *this, other); }
void Variable::_Divide(const Variable& other) { VarArithmetic::SameType(Op(kDiv), *this, other); }
void Variable::_Rest(const Variable& other) { VarArithmetic::SameType(Op(kRem), *this, other); }
void Variable::_BitOr(const Variable& other) { VarArithmetic::SameType(Op(kOr), *this, other); }
void Variable::_BitAnd(const Variable& other) { VarArithmetic::SameType(Op(kAnd), *this, other); }
void Variable::_BitXor(const Variable& other) { VarArithmetic::SameType(Op(kXor), *this, other); }

void Variable::__Add(const Variable& other) { VarArithmetic::Mixed(Op(kAdd), *this, other); }
void Variable::__Sub(const Variable& other) { VarArithmetic::Mixed(Op(kSub), *this, other); }
void Variable::__Multiply(const Variable& other) { VarArithmetic::Mixed(Op(kMul), *this, other); }
void Variable::__Divide(const Variable& other) { VarArithmetic::Mixed(Op(kDiv), *this, other); }
void Variable::__Rest(const Variable& other) { VarArithmetic::Mixed(Op(kRem), *this, other); }
void Variable::__BitOr(const Variable& other) { VarArithmetic::Mixed(Op(kOr), *this, other); }
void Variable::__BitAnd(const Variable& other) { VarArithmetic::Mixed(Op(kAnd), *this, other); }
void Variable::__BitXor(const Variable& other) { VarArithmetic::Mixed(Op(kXor), *this, other); }

Variable& Variable::_AddNumbAs(const Variable& other) { return VarArithmetic::Compound(Op(kAdd), *this, other); }
Variable& Variable::_SubNumbAs(const Variable& other) { return VarArithmetic::Compound(Op(kSub), *this, other); }
Variable& Variable::_MulNumbAs(const Variable& other) { return VarArithmetic::Compound(Op(kMul), *this, other); }
Variable& Variable::_DivNumbAs(const Variable& other) { return VarArithmetic::Compound(Op(kDiv), *this, other); }
Variable& Variable::_RestNumbAs(const Variable& other) { return VarArithmetic::Compound(Op(kRem), *this, other); }
Variable& Variable::_BitOrNumbAs(const Variable& other) { return VarArithmetic::Compound(Op(kOr), *this, other); }
Variable& Variable::_BitAndNumbAs(const Variable& other) { return VarArithmetic::Compound(Op(kAnd), *this, other); }
Variable& Variable::_BitXorNumbAs(const Variable& other) { return VarArithmetic::Compound(Op(kXor), *this, other); }

// ---------------------------------------------------------------- by value

Variable _AddNumb(const Variable& a, const Variable& b) { return VarArithmetic::ByValue(Op(kAdd), a, b); }
Variable _SubNumb(const Variable& a, const Variable& b) { return VarArithmetic::ByValue(Op(kSub), a, b); }
Variable _MulNumb(const Variable& a, const Variable& b) { return VarArithmetic::ByValue(Op(kMul), a, b); }
Variable _DivNumb(const Variable& a, const Variable& b) { return VarArithmetic::ByValue(Op(kDiv), a, b); }
Variable _RestNumb(const Variable& a, const Variable& b) { return VarArithmetic::ByValue(Op(kRem), a, b); }
Variable _BitOrNumb(const Variable& a, const Variable& b) { return VarArithmetic::ByValue(Op(kOr), a, b); }
Variable _BitAndNumb(const Variable& a, const Variable& b) { return VarArithmetic::ByValue(Op(kAnd), a, b); }
Variable _BitXorNumb(const Variable& a, const Variable& b) { return VarArithmetic::ByValue(Op(kXor), a, b); }

// ---------------------------------------------------------------- into a result

void __AddNumb(Variable& result, const Variable& a, const Variable& b) {
  VarArithmetic::IntoResult(Op(kAdd), result, a, b);
}
void __SubNumb(Variable& result, const Variable& a, const Variable& b) {
  VarArithmetic::IntoResult(Op(kSub), result, a, b);
}
void __MulNumb(Variable& result, const Variable& a, const Variable& b) {
  VarArithmetic::IntoResult(Op(kMul), result, a, b);
}
void __DivNumb(Variable& result, const Variable& a, const Variable& b) {
  VarArithmetic::IntoResult(Op(kDiv), result, a, b);
}
void __RestNumb(Variable& result, const Variable& a, const Variable& b) {
  VarArithmetic::IntoResult(Op(kRem), result, a, b);
}
void _OrNumb(Variable& result, const Variable& a, const Variable& b) {
  VarArithmetic::IntoResult(Op(kOr), result, a, b);
}
void _AndNumb(Variable& result, const Variable& a, const Variable& b) {
  VarArithmetic::IntoResult(Op(kAnd), result, a, b);
}
void _XorNumb(Variable& result, const Variable& a, const Variable& b) {
  VarArithmetic::IntoResult(Op(kXor), result, a, b);
}

void Power(Variable& result, const Variable& base, const Variable& exponent) {
  VarArithmetic::Power(result, base, exponent);
}

// ---------------------------------------------------------------- unary

Variable Variable::Module() const {
  switch (Type) {
    case ZV_CHAR: return Variable(GetChar());
    case ZV_INT: return Variable(Payload.l < 0 ? (int32_t)(0u - (uint32_t)Payload.l) : Payload.l);
    // A value that is not greater than 0 is negated, so -0 and NaN are too.
    case ZV_FLOAT: return Variable(Payload.f > 0 ? Payload.f : -Payload.f);
    case ZV_DOUBLE: return Variable(*Payload.d > 0 ? *Payload.d : -*Payload.d);
    default: return VarArithmetic::ByMethod(*this, kOpNorm);
  }
}

Variable Variable::Conjugate() const {
  if (IsNumber()) return Variable(*this);
  return VarArithmetic::ByMethod(*this, kOpConjugate);
}

Variable Variable::_UnaryMinus() const { return VarArithmetic::ByMethod(*this, kOpMinus); }

Variable Variable::operator~() const {
  switch (Type) {
    case ZV_CHAR: return Variable((unsigned char)~GetChar());
    case ZV_INT: return Variable((int32_t)~Payload.l);
    default: return VarArithmetic::ByMethod(*this, kOpComplement);
  }
}

void Variable::Increase() {
  VarRegister reply;
  _OverloadUOperator(kOpIncrease, reply);
  reply.Clear();
}

void Variable::Decrease() {
  VarRegister reply;
  _OverloadUOperator(kOpDecrease, reply);
  reply.Clear();
}

// ---------------------------------------------------------------- concatenation

int32_t Variable::Concat(Variable& other) { return VarArithmetic::Concat(*this, other, false); }

int32_t Variable::MoveConcat(Variable& other) { return VarArithmetic::Concat(*this, other, true); }

// ---------------------------------------------------------------- dispatch

int Variable::OverloadUOperator(uint16_t nameID, VarRegister& result) const {
  return RunOn(*this, nameID, nullptr, 0, result);
}

int Variable::_OverloadUOperator(uint16_t nameID, VarRegister& result) const {
  return RunReported([&] { return OverloadUOperator(nameID, result); }, nameID, nullptr, this);
}

int Variable::OverloadOperator(uint16_t nameID, const Variable& other) {
  if (IsOverloadableType(Type)) {
    VarRegister argument = PointingAt(other);
    VarRegister reply;
    int ran = RunReported([&] { return RunOn(*this, nameID, &argument, 1, reply); }, nameID, this, &other);
    reply.Clear();
    return ran;
  }
  if (IsNumberType(Type)) return OverloadNumberOperator(nameID, other);
  if (Type == ZV_EMPTY || Type == ZV_BOOLEAN) OperatorNotFound(nameID, this, &other);
  return 0;
}

int Variable::OverloadBOperator(uint16_t nameID, VarRegister& result, const Variable& other) const {
  if (IsOverloadableType(Type)) {
    VarRegister argument = PointingAt(other);
    int ran = RunOn(*this, nameID, &argument, 1, result);
    if (ran) argument.Clear();
    return ran;
  }
  if (IsNumberType(Type)) {
    if (other.Type != ZV_EMPTY) return OverloadBNumberOperator(nameID, result, other);
    OperatorNotFound(nameID, this, &other);
    return 0;
  }
  if (Type == ZV_EMPTY || Type == ZV_BOOLEAN) OperatorNotFound(nameID, this, &other);
  return 0;
}

int Variable::_OverloadBOperator(uint16_t nameID, VarRegister& result, const Variable& other) const {
  // Vectors index natively; their `[]` is never looked for.
  if (Type == ZV_VECTOR && nameID == kOpIndex) return 0;
  if (!IsOverloadableType(Type)) return OverloadBOperator(nameID, result, other);
  VarRegister argument = PointingAt(other);
  int ran = RunReported([&] { return RunOn(*this, nameID, &argument, 1, result); }, nameID, this, &other);
  if (ran) argument.Clear();
  return ran;
}

int Variable::OverloadNumberOperator(uint16_t nameID, const Variable& other) {
  VarRegister reply;
  int ran = OverloadBNumberOperator(nameID, reply, other);
  reply.Clear();
  return ran;
}

int Variable::OverloadBNumberOperator(uint16_t nameID, VarRegister& result, const Variable& other) const {
  VarRegister operands[2] = {PointingAt(*this), PointingAt(other)};
  return Services().RunGlobalOperator(nameID, operands, 2, result);
}
