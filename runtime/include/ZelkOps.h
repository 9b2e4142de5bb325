// ZelkOps: the operator set of values, compiled into every deliverable.
//
// Hosts and extensions compute with values through these functions as much
// as the run time does, so they are the inner loop of native code: the
// common case, two operands of the same number type, is decided here,
// inline, without a call into the run time and without touching the heap
// except for a double result (which always gets a new block). Every other
// case goes out, with the same arguments, to the run time's exported
// functions (`_AddNumb`, `__AddNumb`, `_AddNumbAs`, `Greate`, ...), so
// that promotion, overloading by operator methods and error reporting
// happen in one place and every copy of this header behaves alike.
//
// The fast paths report nothing: a zero divisor leaves the fast path, and
// the run time reports it (error 10) with the fallback of the form. The
// smallest int divided by -1 wraps to itself (remainder 0) instead of
// trapping, as all int arithmetic wraps. An unordered floating-point pair
// (a NaN on either side) counts as both less and equal: `<`, `<=` and `==`
// answer 1, `>`, `>=` and `!=` answer 0.
//
// Variable.h includes this header at its end; include either one.
#pragma once

#include <stdint.h>

#include "Variable.h"

class Owner;

// ---- the run time's general cases (VAR_OP.cpp)
// By value: a new value (the int 0 when no operator applies).
Variable _AddNumb(const Variable& a, const Variable& b);
Variable _SubNumb(const Variable& a, const Variable& b);
Variable _MulNumb(const Variable& a, const Variable& b);
Variable _DivNumb(const Variable& a, const Variable& b);
Variable _RestNumb(const Variable& a, const Variable& b);
Variable _BitOrNumb(const Variable& a, const Variable& b);
Variable _BitAndNumb(const Variable& a, const Variable& b);
Variable _BitXorNumb(const Variable& a, const Variable& b);
// Into a result, which keeps its value when the operation fails.
void __AddNumb(Variable& result, const Variable& a, const Variable& b);
void __SubNumb(Variable& result, const Variable& a, const Variable& b);
void __MulNumb(Variable& result, const Variable& a, const Variable& b);
void __DivNumb(Variable& result, const Variable& a, const Variable& b);
void __RestNumb(Variable& result, const Variable& a, const Variable& b);
void _OrNumb(Variable& result, const Variable& a, const Variable& b);
void _AndNumb(Variable& result, const Variable& a, const Variable& b);
void _XorNumb(Variable& result, const Variable& a, const Variable& b);
// base ** exponent into the result: a float for a char, int or float base,
// a double for a double base, else the `**` method of the base's class.
void Power(Variable& result, const Variable& base, const Variable& exponent);

// The calling thread's processor, or null (ZVConnect.h).
Owner* GetOwner();

// Two number types combine into the larger type word (char < int < float <
// double); 0xFFFF when either is not a number type word.
inline ZVARTYPE TopType(ZVARTYPE a, ZVARTYPE b) {
  if (a < ZV_CHAR || a > ZV_DOUBLE || b < ZV_CHAR || b > ZV_DOUBLE) return static_cast<ZVARTYPE>(0xFFFF);
  return a > b ? a : b;
}

namespace ZelkFast {

// A float or double divisor is zero unless it compares unequal to 0, so a
// NaN divisor counts as zero.
inline bool IsFloatZero(double d) { return !(d < 0 || d > 0); }

// The operators on one number type: a char as its unsigned byte (wrapping
// modulo 256), an int in 32-bit two's complement (wrapping), float and
// double as the processor computes them. `Accepts` says whether the fast
// path may take the divisor; kAllNumbers is false for the operators that
// only chars and ints have here.
struct Plus {
  static constexpr bool kAllNumbers = true;
  template <class T> static bool Accepts(T) { return true; }
  unsigned char operator()(unsigned char a, unsigned char b) const { return (unsigned char)(a + b); }
  int32_t operator()(int32_t a, int32_t b) const { return (int32_t)((uint32_t)a + (uint32_t)b); }
  float operator()(float a, float b) const { return a + b; }
  double operator()(double a, double b) const { return a + b; }
};

struct Minus {
  static constexpr bool kAllNumbers = true;
  template <class T> static bool Accepts(T) { return true; }
  unsigned char operator()(unsigned char a, unsigned char b) const { return (unsigned char)(a - b); }
  int32_t operator()(int32_t a, int32_t b) const { return (int32_t)((uint32_t)a - (uint32_t)b); }
  float operator()(float a, float b) const { return a - b; }
  double operator()(double a, double b) const { return a - b; }
};

struct Times {
  static constexpr bool kAllNumbers = true;
  template <class T> static bool Accepts(T) { return true; }
  unsigned char operator()(unsigned char a, unsigned char b) const { return (unsigned char)(a * b); }
  int32_t operator()(int32_t a, int32_t b) const { return (int32_t)((uint32_t)a * (uint32_t)b); }
  float operator()(float a, float b) const { return a * b; }
  double operator()(double a, double b) const { return a * b; }
};

struct Quotient {
  static constexpr bool kAllNumbers = true;
  static bool Accepts(unsigned char d) { return d != 0; }
  static bool Accepts(int32_t d) { return d != 0; }
  static bool Accepts(float d) { return !IsFloatZero(d); }
  static bool Accepts(double d) { return !IsFloatZero(d); }
  unsigned char operator()(unsigned char a, unsigned char b) const { return (unsigned char)(a / b); }
  int32_t operator()(int32_t a, int32_t b) const { return b == -1 ? (int32_t)(0u - (uint32_t)a) : a / b; }
  float operator()(float a, float b) const { return a / b; }
  double operator()(double a, double b) const { return a / b; }
};

struct Remainder {
  static constexpr bool kAllNumbers = false;
  static bool Accepts(unsigned char d) { return d != 0; }
  static bool Accepts(int32_t d) { return d != 0; }
  unsigned char operator()(unsigned char a, unsigned char b) const { return (unsigned char)(a % b); }
  int32_t operator()(int32_t a, int32_t b) const { return b == -1 ? 0 : a % b; }
};

struct BitOr {
  static constexpr bool kAllNumbers = false;
  template <class T> static bool Accepts(T) { return true; }
  unsigned char operator()(unsigned char a, unsigned char b) const { return (unsigned char)(a | b); }
  int32_t operator()(int32_t a, int32_t b) const { return a | b; }
};

struct BitAnd {
  static constexpr bool kAllNumbers = false;
  template <class T> static bool Accepts(T) { return true; }
  unsigned char operator()(unsigned char a, unsigned char b) const { return (unsigned char)(a & b); }
  int32_t operator()(int32_t a, int32_t b) const { return a & b; }
};

struct BitXor {
  static constexpr bool kAllNumbers = false;
  template <class T> static bool Accepts(T) { return true; }
  unsigned char operator()(unsigned char a, unsigned char b) const { return (unsigned char)(a ^ b); }
  int32_t operator()(int32_t a, int32_t b) const { return a ^ b; }
};

// Whether the operator refuses the divisor on its fast path: a zero char or
// int, and for the operators on every number type a zero float or double.
template <class Op>
inline bool RefusesDivisor(const Variable& divisor) {
  switch (divisor.GetType()) {
    case ZV_CHAR: return !Op::Accepts(divisor.GetChar());
    case ZV_INT: return !Op::Accepts(divisor.GetLong());
    case ZV_FLOAT:
      if constexpr (Op::kAllNumbers) return !Op::Accepts(divisor.GetFloat());
      return false;
    case ZV_DOUBLE:
      if constexpr (Op::kAllNumbers) return !Op::Accepts(divisor.GetDouble());
      return false;
    default: return false;
  }
}

// a op b for two values of one number type the operator takes; false (and
// `result` untouched) for any other pair.
template <class Op>
inline bool ByValue(const Variable& a, const Variable& b, Op op, Variable& result) {
  if (a.GetType() != b.GetType()) return false;
  switch (a.GetType()) {
    case ZV_CHAR:
      if (!Op::Accepts(b.GetChar())) return false;
      result = op(a.GetChar(), b.GetChar());
      return true;
    case ZV_INT:
      if (!Op::Accepts(b.GetLong())) return false;
      result = (int)op(a.GetLong(), b.GetLong());
      return true;
    case ZV_FLOAT:
      if constexpr (Op::kAllNumbers) {
        if (!Op::Accepts(b.GetFloat())) return false;
        result = op(a.GetFloat(), b.GetFloat());
        return true;
      }
      return false;
    case ZV_DOUBLE:
      if constexpr (Op::kAllNumbers) {
        if (!Op::Accepts(b.GetDouble())) return false;
        result = op(a.GetDouble(), b.GetDouble());
        return true;
      }
      return false;
    default:
      return false;
  }
}

// value op= other in place for two values of one number type the operator
// takes; false (value untouched) for any other pair. A char changes only its
// low byte.
template <class Op>
inline bool InPlace(Variable& value, const Variable& other, Op op) {
  if (value.GetType() != other.GetType()) return false;
  switch (value.GetType()) {
    case ZV_CHAR:
      if (!Op::Accepts(other.GetChar())) return false;
      *value.GetCharRef() = (char)op(value.GetChar(), other.GetChar());
      return true;
    case ZV_INT:
      if (!Op::Accepts(other.GetLong())) return false;
      *value.GetLongRef() = op(value.GetLong(), other.GetLong());
      return true;
    case ZV_FLOAT:
      if constexpr (Op::kAllNumbers) {
        if (!Op::Accepts(other.GetFloat())) return false;
        *value.GetFloatRef() = op(value.GetFloat(), other.GetFloat());
        return true;
      }
      return false;
    case ZV_DOUBLE:
      if constexpr (Op::kAllNumbers) {
        if (!Op::Accepts(other.GetDouble())) return false;
        *value.GetDoubleRef() = op(value.GetDouble(), other.GetDouble());
        return true;
      }
      return false;
    default:
      return false;
  }
}

// The relations, with an unordered pair counting as both less and equal.
struct IsLess {
  template <class T> int operator()(T a, T b) const { return !(a >= b); }
};
struct IsLessEq {
  template <class T> int operator()(T a, T b) const { return !(a > b); }
};
struct IsGreater {
  template <class T> int operator()(T a, T b) const { return a > b; }
};
struct IsGreaterEq {
  template <class T> int operator()(T a, T b) const { return a >= b; }
};
struct IsEqual {
  template <class T> int operator()(T a, T b) const { return !(a < b || a > b); }
};
struct IsUnequal {
  template <class T> int operator()(T a, T b) const { return a < b || a > b; }
};

// A relation of two booleans or two values of one number type (booleans
// and ints by their signed payloads, chars by their bytes); false for any
// other pair.
template <class Test>
inline bool Relate(const Variable& a, const Variable& b, Test test, int& answer) {
  if (a.GetType() != b.GetType()) return false;
  switch (a.GetType()) {
    case ZV_BOOLEAN:
    case ZV_INT:
      answer = test(a.GetLong(), b.GetLong());
      return true;
    case ZV_CHAR:
      answer = test(a.GetChar(), b.GetChar());
      return true;
    case ZV_FLOAT:
      answer = test(a.GetFloat(), b.GetFloat());
      return true;
    case ZV_DOUBLE:
      answer = test(a.GetDouble(), b.GetDouble());
      return true;
    default:
      return false;
  }
}

// a op b by value: the fast path, else the run time's general case. One
// named result on every path, so that it is built in place and a double
// result costs one block.
template <class Op>
inline Variable Binary(const Variable& a, const Variable& b, Op op,
                       Variable (*general)(const Variable&, const Variable&)) {
  Variable result;
  if (!ByValue(a, b, op, result)) {
    Variable answer = general(a, b);
    result.Move(answer);
  }
  return result;
}

}  // namespace ZelkFast

// ---- the free operators: by value

inline Variable operator+(const Variable& a, const Variable& b) {
  return ZelkFast::Binary(a, b, ZelkFast::Plus(), &_AddNumb);
}

inline Variable operator-(const Variable& a, const Variable& b) {
  return ZelkFast::Binary(a, b, ZelkFast::Minus(), &_SubNumb);
}

inline Variable operator*(const Variable& a, const Variable& b) {
  return ZelkFast::Binary(a, b, ZelkFast::Times(), &_MulNumb);
}

inline Variable operator/(const Variable& a, const Variable& b) {
  return ZelkFast::Binary(a, b, ZelkFast::Quotient(), &_DivNumb);
}

inline Variable operator%(const Variable& a, const Variable& b) {
  return ZelkFast::Binary(a, b, ZelkFast::Remainder(), &_RestNumb);
}

inline Variable operator|(const Variable& a, const Variable& b) {
  return ZelkFast::Binary(a, b, ZelkFast::BitOr(), &_BitOrNumb);
}

inline Variable operator&(const Variable& a, const Variable& b) {
  return ZelkFast::Binary(a, b, ZelkFast::BitAnd(), &_BitAndNumb);
}

inline Variable operator^(const Variable& a, const Variable& b) {
  return ZelkFast::Binary(a, b, ZelkFast::BitXor(), &_BitXorNumb);
}

// ---- the free operators: into a result (its old value released when the
// operation succeeds; a double result whose block cannot be had is empty)

inline void Add(Variable& result, const Variable& a, const Variable& b) {
  if (!ZelkFast::ByValue(a, b, ZelkFast::Plus(), result)) __AddNumb(result, a, b);
}

inline void Sub(Variable& result, const Variable& a, const Variable& b) {
  if (!ZelkFast::ByValue(a, b, ZelkFast::Minus(), result)) __SubNumb(result, a, b);
}

inline void Mul(Variable& result, const Variable& a, const Variable& b) {
  if (!ZelkFast::ByValue(a, b, ZelkFast::Times(), result)) __MulNumb(result, a, b);
}

inline void Div(Variable& result, const Variable& a, const Variable& b) {
  if (!ZelkFast::ByValue(a, b, ZelkFast::Quotient(), result)) __DivNumb(result, a, b);
}

inline void Rest(Variable& result, const Variable& a, const Variable& b) {
  if (!ZelkFast::ByValue(a, b, ZelkFast::Remainder(), result)) __RestNumb(result, a, b);
}

inline void Or(Variable& result, const Variable& a, const Variable& b) {
  if (!ZelkFast::ByValue(a, b, ZelkFast::BitOr(), result)) _OrNumb(result, a, b);
}

inline void And(Variable& result, const Variable& a, const Variable& b) {
  if (!ZelkFast::ByValue(a, b, ZelkFast::BitAnd(), result)) _AndNumb(result, a, b);
}

inline void Xor(Variable& result, const Variable& a, const Variable& b) {
  if (!ZelkFast::ByValue(a, b, ZelkFast::BitXor(), result)) _XorNumb(result, a, b);
}

// ---- the inline members

inline Variable& Variable::operator+=(const Variable& other) {
  return ZelkFast::InPlace(*this, other, ZelkFast::Plus()) ? *this : _AddNumbAs(other);
}

inline Variable& Variable::operator-=(const Variable& other) {
  return ZelkFast::InPlace(*this, other, ZelkFast::Minus()) ? *this : _SubNumbAs(other);
}

inline Variable& Variable::operator*=(const Variable& other) {
  return ZelkFast::InPlace(*this, other, ZelkFast::Times()) ? *this : _MulNumbAs(other);
}

inline Variable& Variable::operator/=(const Variable& other) {
  return ZelkFast::InPlace(*this, other, ZelkFast::Quotient()) ? *this : _DivNumbAs(other);
}

inline Variable& Variable::operator%=(const Variable& other) {
  return ZelkFast::InPlace(*this, other, ZelkFast::Remainder()) ? *this : _RestNumbAs(other);
}

inline Variable& Variable::operator|=(const Variable& other) {
  return ZelkFast::InPlace(*this, other, ZelkFast::BitOr()) ? *this : _BitOrNumbAs(other);
}

inline Variable& Variable::operator&=(const Variable& other) {
  return ZelkFast::InPlace(*this, other, ZelkFast::BitAnd()) ? *this : _BitAndNumbAs(other);
}

inline Variable& Variable::operator^=(const Variable& other) {
  return ZelkFast::InPlace(*this, other, ZelkFast::BitXor()) ? *this : _BitXorNumbAs(other);
}

inline Variable& Variable::operator++() {
  switch (Type) {
    case ZV_CHAR: *GetCharRef() = (char)(GetChar() + 1); break;
    case ZV_INT: Payload.l = (int32_t)((uint32_t)Payload.l + 1u); break;
    case ZV_FLOAT: Payload.f += 1.0f; break;
    case ZV_DOUBLE: *Payload.d += 1.0; break;
    default: Increase(); break;
  }
  return *this;
}

inline Variable& Variable::operator--() {
  switch (Type) {
    case ZV_CHAR: *GetCharRef() = (char)(GetChar() - 1); break;
    case ZV_INT: Payload.l = (int32_t)((uint32_t)Payload.l - 1u); break;
    case ZV_FLOAT: Payload.f -= 1.0f; break;
    case ZV_DOUBLE: *Payload.d -= 1.0; break;
    default: Decrease(); break;
  }
  return *this;
}

// A char has no sign to change and stays the same char.
inline Variable Variable::operator-() const {
  switch (Type) {
    case ZV_CHAR: return Variable(GetChar());
    case ZV_INT: return Variable((int32_t)(0u - (uint32_t)Payload.l));
    case ZV_FLOAT: return Variable(-Payload.f);
    case ZV_DOUBLE: return Variable(-*Payload.d);
    default: return _UnaryMinus();
  }
}

inline int Variable::operator>(const Variable& other) const {
  int answer;
  return ZelkFast::Relate(*this, other, ZelkFast::IsGreater(), answer) ? answer : Greate(other);
}

inline int Variable::operator>=(const Variable& other) const {
  int answer;
  return ZelkFast::Relate(*this, other, ZelkFast::IsGreaterEq(), answer) ? answer : GreateEq(other);
}

inline int Variable::operator<(const Variable& other) const {
  int answer;
  return ZelkFast::Relate(*this, other, ZelkFast::IsLess(), answer) ? answer : Low(other);
}

inline int Variable::operator<=(const Variable& other) const {
  int answer;
  return ZelkFast::Relate(*this, other, ZelkFast::IsLessEq(), answer) ? answer : LowEq(other);
}

inline int Variable::operator==(const Variable& other) const {
  int answer;
  return ZelkFast::Relate(*this, other, ZelkFast::IsEqual(), answer) ? answer : Equal(other);
}

inline int Variable::operator!=(const Variable& other) const {
  int answer;
  return ZelkFast::Relate(*this, other, ZelkFast::IsUnequal(), answer) ? answer : NotEqual(other);
}
