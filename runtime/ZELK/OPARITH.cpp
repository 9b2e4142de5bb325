// Instruction handlers that compute values: the binary operators on the two
// top registers, the unary operators and conversions of the accumulator, and
// the operators that make pointers and references.
//
// Two operands of one simple number type are computed here, in place, with
// the operator set's arithmetic (ZelkOps.h), so that the engine, the value
// library and native code agree bit for bit: chars wrap modulo 256 and
// divide unsigned, ints wrap modulo 2^32, and the smallest int divided by -1
// gives itself with remainder 0 instead of trapping. Everything else, doubles
// included, goes to the value library, which promotes, runs operator methods
// and reports errors. A binary operator always pops both operands, after an
// error too, so the value stack stays balanced for the unwinding.
#include <string.h>

#include <string>
#include <vector>

#include "Engine.h"
#include "Object.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

namespace {

// Name IDs of the operator methods these handlers offer.
enum : uint16_t {
  kOpUnaryPlus = 3,   // "+"
  kOpUnaryMinus = 5,  // "-"
  kOpIncrease = 14,   // "++"
  kOpDecrease = 15,   // "--"
  kOpComplement = 18, // "~"
  kOpNot = 19,        // "!"
  kOpConcat = 22,     // "@"
  kOpAddress = 31,    // "&"
};

// The class of the script strings of UTF-16 text.
const uint16_t kWStringClassID = 62;

typedef void (*IntoResult)(Variable& result, const Variable& left, const Variable& right);

// Whether the pair is one the direct path serves: equal types, char or int,
// and float for the operators defined on it. Doubles live on the heap and
// always go to the value library.
template <class Op>
bool DirectPair(const Variable& left, const Variable& right) {
  uint16_t type = left.GetType();
  if (type != right.GetType()) return false;
  if (type == ZV_CHAR || type == ZV_INT) return true;
  if constexpr (Op::kAllNumbers) return type == ZV_FLOAT;
  return false;
}

// The number of an int or a double operand, for the pairs that mix them.
inline bool IntOrDouble(const Variable& value, double& number) {
  uint16_t type = value.GetType();
  if (type == ZV_DOUBLE) {
    number = value.GetDouble();
    return true;
  }
  if (type == ZV_INT) {
    number = (double)value.GetLong();
    return true;
  }
  return false;
}

// double op double, int op double and double op int, computed as the value
// library computes them (both operands as doubles) but without its type
// dispatch; the result goes into the result's block when it holds a double
// already. False for every other pair and for a divisor the operator
// refuses, which the general path reports.
template <class Op>
inline bool DoubleArithmetic(Variable& result, const Variable& left, const Variable& right, Op op) {
  if constexpr (!Op::kAllNumbers) {
    return false;
  } else {
    if (((left.GetType() | right.GetType()) & ZV_DOUBLE) == 0) return false;
    double a, b;
    if (!IntOrDouble(left, a) || !IntOrDouble(right, b) || !Op::Accepts(b)) return false;
    result = op(a, b);
    return true;
  }
}

// result = left op right. A zero divisor is error 10 and leaves the left
// operand's value as the result. The result may hold a double on entry, so
// that a double result can reuse its block; every other path starts from
// an empty result.
template <class Op>
inline void Arithmetic(Owner& processor, Variable& result, const Variable& left, const Variable& right, Op op,
                       IntoResult general) {
  if (DirectPair<Op>(left, right)) {
    result.Clear();
    if (ZelkFast::RefusesDivisor<Op>(right)) {
      processor.ZelkError(ERR_DIVIDE_BY_ZERO);
      result = left;
      return;
    }
    ZelkFast::ByValue(left, right, op, result);
    return;
  }
  if (DoubleArithmetic(result, left, right, op)) return;
  result.Clear();
  general(result, left, right);
}

typedef int (Variable::*Relation)(const Variable& other) const;

// A relation: directly for one simple type or two doubles (a NaN counts as
// both less and equal, as everywhere in the language), else the value
// library's relation. Any nonzero answer is true.
template <class Test>
int Relate(const Variable& left, const Variable& right, Test test, Relation general) {
  int answer;
  if (ZelkFast::Relate(left, right, test, answer)) return answer;
  // An int against a double: both are exact as doubles, so one comparison
  // of doubles answers as the value library's would. A NaN goes there.
  double a, b;
  if (((left.GetType() | right.GetType()) & ZV_DOUBLE) != 0 && IntOrDouble(left, a) && IntOrDouble(right, b) &&
      a == a && b == b)
    return test(a, b);
  return (left.*general)(right) != 0;
}

bool IsBoolean(const Variable& value) { return value.GetType() == ZV_BOOLEAN; }

// The text of a WString instance (its Data field of UTF-16 units) in the
// ANSI code page; empty when there is no such text.
std::string WStringText(Variable& value) {
  Variable& data = value("Data");
  if (!IsTextType(data.GetType()) || !data.GetData()) return std::string();
  int32_t units = data.GetLen() / 2;
  std::vector<unsigned short> wide(units + 1, 0);
  memcpy(wide.data(), data.GetData(), units * sizeof(unsigned short));
  std::vector<char> narrow(2 * units + 1, 0);
  _U2B(wide.data(), narrow.data());
  return std::string(narrow.data());
}

bool IsWString(const Variable& value) {
  return value.GetType() == ZV_OBJECT && value.GetClassID() == kWStringClassID;
}

// The number a text value (or a WString) stands for.
void NumberOfText(Variable& number, Variable& value) {
  if (IsWString(value)) {
    Variable text(ZV_STRING, WStringText(value).c_str());
    number.ToNumber(text);
  } else {
    number.ToNumber(value);
  }
}

}  // namespace

// ---------------------------------------------------------------- arithmetic

void Engine::Add() {
  Arithmetic(*this, AccNumberResult(), ValueOf(Top[-1]), ValueOf(*Top), ZelkFast::Plus(), &__AddNumb);
  DropTop();
  DropTop();
}

void Engine::Sub() {
  Arithmetic(*this, AccNumberResult(), ValueOf(Top[-1]), ValueOf(*Top), ZelkFast::Minus(), &__SubNumb);
  DropTop();
  DropTop();
}

void Engine::Mul() {
  Arithmetic(*this, AccNumberResult(), ValueOf(Top[-1]), ValueOf(*Top), ZelkFast::Times(), &__MulNumb);
  DropTop();
  DropTop();
}

void Engine::Div() {
  Arithmetic(*this, AccNumberResult(), ValueOf(Top[-1]), ValueOf(*Top), ZelkFast::Quotient(), &__DivNumb);
  DropTop();
  DropTop();
}

void Engine::Rest() {
  Arithmetic(*this, AccNumberResult(), ValueOf(Top[-1]), ValueOf(*Top), ZelkFast::Remainder(), &__RestNumb);
  DropTop();
  DropTop();
}

void Engine::CSPower() {
  ::Power(AccResult(), ValueOf(Top[-1]), ValueOf(*Top));
  DropTop();
  DropTop();
}

void Engine::BAnd() {
  Arithmetic(*this, AccNumberResult(), ValueOf(Top[-1]), ValueOf(*Top), ZelkFast::BitAnd(), &_AndNumb);
  DropTop();
  DropTop();
}

void Engine::BOr() {
  Arithmetic(*this, AccNumberResult(), ValueOf(Top[-1]), ValueOf(*Top), ZelkFast::BitOr(), &_OrNumb);
  DropTop();
  DropTop();
}

void Engine::BXor() {
  Arithmetic(*this, AccNumberResult(), ValueOf(Top[-1]), ValueOf(*Top), ZelkFast::BitXor(), &_XorNumb);
  DropTop();
  DropTop();
}

// ---------------------------------------------------------------- logic

// Both operands were evaluated before; the first error of the thread wins,
// so a second error 73 here is dropped by the error state itself.
void Engine::LAnd() {
  Variable& left = ValueOf(Top[-1]);
  Variable& right = ValueOf(*Top);
  int answer = 0;
  if (!IsBoolean(left)) {
    ZelkError(ERR_MUST_BE_BOOLEAN);
  } else if (left.GetLong()) {
    if (IsBoolean(right)) answer = right.GetLong();
    else ZelkError(ERR_MUST_BE_BOOLEAN);
  }
  AccResult().SetBool(answer);
  DropTop();
  DropTop();
}

void Engine::LOr() {
  Variable& left = ValueOf(Top[-1]);
  Variable& right = ValueOf(*Top);
  int answer = 0;
  if (!IsBoolean(left)) ZelkError(ERR_MUST_BE_BOOLEAN);
  if (IsBoolean(left) && left.GetLong()) {
    answer = 1;
  } else if (IsBoolean(right)) {
    answer = right.GetLong();
  } else {
    ZelkError(ERR_MUST_BE_BOOLEAN);
  }
  AccResult().SetBool(answer);
  DropTop();
  DropTop();
}

void Engine::LXor() {
  Variable& left = ValueOf(Top[-1]);
  Variable& right = ValueOf(*Top);
  int32_t a = 0, b = 0;
  if (IsBoolean(left)) a = left.GetLong();
  else ZelkError(ERR_MUST_BE_BOOLEAN);
  if (IsBoolean(right)) b = right.GetLong();
  else ZelkError(ERR_MUST_BE_BOOLEAN);
  AccResult().SetBool(a != b);
  DropTop();
  DropTop();
}

// ---------------------------------------------------------------- comparisons

void Engine::Lw() {
  int answer = Relate(ValueOf(Top[-1]), ValueOf(*Top), ZelkFast::IsLess(), &Variable::Low);
  AccResult().SetBool(answer);
  DropTop();
  DropTop();
}

void Engine::Gr() {
  int answer = Relate(ValueOf(Top[-1]), ValueOf(*Top), ZelkFast::IsGreater(), &Variable::Greate);
  AccResult().SetBool(answer);
  DropTop();
  DropTop();
}

void Engine::Lweq() {
  int answer = Relate(ValueOf(Top[-1]), ValueOf(*Top), ZelkFast::IsLessEq(), &Variable::LowEq);
  AccResult().SetBool(answer);
  DropTop();
  DropTop();
}

void Engine::Greq() {
  int answer = Relate(ValueOf(Top[-1]), ValueOf(*Top), ZelkFast::IsGreaterEq(), &Variable::GreateEq);
  AccResult().SetBool(answer);
  DropTop();
  DropTop();
}

void Engine::Eq() {
  int answer = Relate(ValueOf(Top[-1]), ValueOf(*Top), ZelkFast::IsEqual(), &Variable::Equal);
  AccResult().SetBool(answer);
  DropTop();
  DropTop();
}

void Engine::Neq() {
  int answer = Relate(ValueOf(Top[-1]), ValueOf(*Top), ZelkFast::IsUnequal(), &Variable::NotEqual);
  AccResult().SetBool(answer);
  DropTop();
  DropTop();
}

void Engine::Cmp() {
  Variable& left = ValueOf(Top[-1]);
  Variable& right = ValueOf(*Top);
  int greater, equal;
  int32_t answer;
  if (ZelkFast::Relate(left, right, ZelkFast::IsGreater(), greater) &&
      ZelkFast::Relate(left, right, ZelkFast::IsEqual(), equal)) {
    answer = greater ? 1 : (equal ? 0 : -1);
  } else {
    answer = left.Compare(right);
  }
  AccResult() = (int)answer;
  DropTop();
  DropTop();
}

// ---------------------------------------------------------------- concatenation

// An object on the left may define `@` itself. Otherwise the left value is
// copied into the accumulator and the right one appended to it (taken over
// when it is a temporary).
void Engine::Concat() {
  Variable* left = &ValueOf(Top[-1]);
  Variable& right = ValueOf(*Top);
  bool done = false;
  if (IsDispatchType(left->GetType())) {
    done = OverloadBOperator(kOpConcat, left) != 0;
    if (!done && IsIndirectType(left->GetType())) {
      Variable* target = left->GetPointer();
      if (target) left = target;
    }
  }
  // A text cannot take a WString's UTF-16 text: the "@" method serves it.
  if (!done && IsTextType(left->GetType()) && IsWString(right)) {
    OverloadBOperator(kOpConcat, left);
    done = true;
  }
  if (!done) {
    Variable& result = AccResult();
    result = *left;
    int32_t appended = Top->GetType() == VarRegister::kOwnValue ? result.MoveConcat(right) : result.Concat(right);
    if (!appended) OverloadBOperator(kOpConcat, left);
  }
  DropTop();
  DropTop();
}

// ---------------------------------------------------------------- unary operators

// A constant is never changed in place: the accumulator takes its own copy
// first, so the literal keeps its value for the next use of the code.
void Engine::Inc() {
  if (Accumulator.GetType() == VarRegister::kConstant) Accumulator.ToTemp();
  Variable& value = ValueOf(Accumulator);
  if (IsNumberType(value.GetType())) ++value;
  else if (IsDispatchType(value.GetType())) _OverloadUOperator(kOpIncrease);
  else OperatorNotFound(kOpIncrease, nullptr, &value);
}

void Engine::Dec() {
  if (Accumulator.GetType() == VarRegister::kConstant) Accumulator.ToTemp();
  Variable& value = ValueOf(Accumulator);
  if (IsNumberType(value.GetType())) --value;
  else if (IsDispatchType(value.GetType())) _OverloadUOperator(kOpDecrease);
  else OperatorNotFound(kOpDecrease, nullptr, &value);
}

// The negation becomes the accumulator's own value; a designated variable
// keeps its value. A char has no sign and stays as it is.
void Engine::Minus() {
  Variable& value = ValueOf(Accumulator);
  switch (value.GetType()) {
    case ZV_CHAR:
      break;
    case ZV_INT: {
      int32_t negated = (int32_t)(0u - (uint32_t)value.GetLong());
      AccResult() = (int)negated;
      break;
    }
    case ZV_FLOAT: {
      float negated = -value.GetFloat();
      AccResult() = negated;
      break;
    }
    case ZV_DOUBLE: {
      double negated = -value.GetDouble();
      if (Accumulator.GetType() == VarRegister::kOwnValue) *value.GetDoubleRef() = negated;
      else AccResult() = negated;
      break;
    }
    default:
      if (IsDispatchType(value.GetType())) _OverloadUOperator(kOpUnaryMinus);
      else OperatorNotFound(kOpUnaryMinus, nullptr, &value);
      break;
  }
}

void Engine::Plus() {
  Variable& value = ValueOf(Accumulator);
  if (!IsNumberType(value.GetType()) && IsDispatchType(value.GetType())) _OverloadUOperator(kOpUnaryPlus);
}

void Engine::Not() {
  Variable& value = ValueOf(Accumulator);
  if (IsBoolean(value)) {
    int answer = value.GetLong() != 1;
    AccResult().SetBool(answer);
    return;
  }
  // For an object without `!` the report of the missing method came first
  // and wins; error 73 then changes nothing.
  if (IsDispatchType(value.GetType()) && _OverloadUOperator(kOpNot)) return;
  ZelkError(ERR_MUST_BE_BOOLEAN);
}

void Engine::Revers() {
  Variable& value = ValueOf(Accumulator);
  switch (value.GetType()) {
    case ZV_CHAR: {
      unsigned char complement = (unsigned char)~value.GetChar();
      AccResult() = complement;
      break;
    }
    case ZV_INT: {
      int32_t complement = ~value.GetLong();
      AccResult() = (int)complement;
      break;
    }
    default:
      if (IsDispatchType(value.GetType())) _OverloadUOperator(kOpComplement);
      else OperatorNotFound(kOpComplement, nullptr, &value);
      break;
  }
}

// The name is copied out first: the value may be the accumulator's own and
// is released before the String is made.
void Engine::TypeOf() {
  const char* name = ValueOf(Accumulator).GetClassName();
  std::string kept = name ? name : "";
  AccResult() = kept.c_str();
}

// ---------------------------------------------------------------- pointers and references

void Engine::ByAddr() {
  Variable& value = ValueOf(Accumulator);
  if (value.GetType() != ZV_POINTER) {
    _ByAddr(&value);
    return;
  }
  Variable* target = value.GetObject()->GetSelf();
  if (!target) {
    ZelkError(ERR_MUST_BE_POINTER);
    return;
  }
  // Loading the place releases a pointer that was the accumulator's own.
  LoadPlace(target);
}

// The address of a temporary is refused, as an assignment to one is, unless
// the temporary already is a pointer or a reference; those stay as they are.
void Engine::TakeAddr() {
  if (Accumulator.GetType() == VarRegister::kOwnValue) {
    if (!IsIndirectType(ValueOf(Accumulator).GetType())) ZelkError(ERR_MUST_BE_LVALUE);
    return;
  }
  Variable* value = &ValueOf(Accumulator);
  uint16_t type = value->GetType();
  if (IsDispatchType(type) && OverloadUOperator(kOpAddress)) return;
  if (!IsObjRefType(type)) {
    Buffer text(128);
    PrintParamItem(text, *value);
    ZelkError(ERR_IMPOSSIBLE_POINTER, text.GetData());
    return;
  }
  Variable pointer(value);
  AccResult().Move(pointer);
}

void Engine::TakeMPointer() {
  if (Accumulator.GetType() == VarRegister::kOwnValue) {
    if (!IsIndirectType(ValueOf(Accumulator).GetType())) ZelkError(ERR_MUST_BE_LVALUE);
    return;
  }
  Variable* value = &ValueOf(Accumulator);
  uint16_t type = value->GetType();
  if (IsDispatchType(type) && OverloadUOperator(kOpConcat)) return;
  if (!IsObjRefType(type)) {
    Buffer text(128);
    PrintParamItem(text, *value);
    ZelkError(ERR_IMPOSSIBLE_POINTER, text.GetData());
    return;
  }
  Variable reference;
  reference.Init(ZV_REFER, value->GetObject());
  AccResult().Move(reference);
}

void Engine::TakeRef() {
  if (Accumulator.GetType() == VarRegister::kPlace) Accumulator.SetRef();
}

// ---------------------------------------------------------------- conversions

// Each conversion computes the new value before it writes the accumulator's
// own value, so a designated variable is never changed and an own double's
// block is released when the value stops being a double. Floating values
// outside the int range convert to 0x80000000, as the value library does.

void Engine::ToChar() {
  Variable& value = ValueOf(Accumulator);
  if (!IsNumberType(value.GetType())) {
    _ToChar(&value);
    return;
  }
  unsigned char byte = (unsigned char)(value.GetLongNumb() & 0xff);
  AccResult() = byte;
}

void Engine::ToLong() {
  Variable& value = ValueOf(Accumulator);
  if (!IsNumberType(value.GetType()) && !IsBoolean(value)) {
    _ToLong(&value);
    return;
  }
  int32_t number = value.GetLongNumb();
  AccResult() = (int)number;
}

void Engine::ToFloat() {
  Variable& value = ValueOf(Accumulator);
  if (!IsNumberType(value.GetType())) {
    _ToFloat(&value);
    return;
  }
  float number = value.GetFloatNumb();
  AccResult() = number;
}

void Engine::ToDouble() {
  Variable& value = ValueOf(Accumulator);
  double number;
  if (IsTextType(value.GetType()) || (value.GetType() == ZV_OBJECT && value.IsString()) || IsWString(value)) {
    Variable parsed;
    NumberOfText(parsed, value);
    number = parsed.IsNumber() ? parsed.GetDoubleNumb() : 0.0;
  } else {
    number = value.GetDoubleNumb();
  }
  AccResult() = number;
}

void Engine::ToNumber() {
  Variable& value = ValueOf(Accumulator);
  uint16_t type = value.GetType();
  if (IsNumberType(type)) {
    Accumulator.ToTemp();
    return;
  }
  Variable converted;
  if (type == ZV_STRING || IsWString(value)) {
    NumberOfText(converted, value);
  } else if (type == ZV_BOOLEAN) {
    converted = (int)value.GetLong();
  } else {
    ZelkCastingError(value, ZV_NUMBER);
    return;
  }
  AccResult().Move(converted);
}

void Engine::ToBoolean() {
  Variable& value = ValueOf(Accumulator);
  uint16_t type = value.GetType();
  if (type == ZV_BOOLEAN) {
    Accumulator.ToTemp();
    return;
  }
  if (!IsNumberType(type) && type != ZV_STRING) {
    ZelkCastingError(value, ZV_BOOLEAN);
    return;
  }
  Variable converted;
  converted.ToBoolean(value);
  AccResult().Move(converted);
}

void Engine::ToFunction() {
  if (Accumulator.GetType() == VarRegister::kOwnValue) {
    ValueOf(Accumulator).ToFunction();
    return;
  }
  Variable& value = ValueOf(Accumulator);
  if (!IsTextType(value.GetType())) {
    ZelkCastingError(value, ZV_SFUNC);
    return;
  }
  Variable made(value);
  made.ToFunction();
  AccResult().Move(made);
}

void Engine::ToRFunc() {
  if (Accumulator.GetType() == VarRegister::kOwnValue) {
    ValueOf(Accumulator).ToRFunction();
    return;
  }
  Variable& value = ValueOf(Accumulator);
  if (!IsTextType(value.GetType())) {
    ZelkCastingError(value, ZV_RFUNC);
    return;
  }
  Variable made(value);
  made.ToRFunction();
  AccResult().Move(made);
}
