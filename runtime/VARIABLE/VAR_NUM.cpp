// Values read as numbers. The simple kinds convert here; a script object,
// or a pointer or reference, is read through its class's conversion method
// of the matching name (Char, Integer, Float, Double), which the engine runs
// as a unary operator method; its result is read again with the same read.
#include <math.h>

#include "ValueServices.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkError.h"

namespace {

// Name IDs of the conversion methods.
enum : uint16_t {
  kCharMethod = 43,
  kIntegerMethod = 44,
  kFloatMethod = 45,
  kDoubleMethod = 46,
};

// Truncation toward zero as the processor's conversion does it: a number
// outside the 32-bit range (or not a number) gives 0x80000000, never
// undefined behaviour.
int32_t Truncate(double d) {
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(d);
}

bool ConvertsByMethod(uint16_t type) { return type == ZV_OBJECT || IsIndirectType(type); }

template <class Number>
Number ReadByMethod(const Variable& value, uint16_t methodID, Number (Variable::*read)() const) {
  Variable result;
  if (!Services().NumberByMethod(value, methodID, result)) {
    ZelkError(ERR_MUST_BE_NUMBER);
    return 0;
  }
  return (result.*read)();
}

}  // namespace

// The conversion method is a unary operator method: one attempt, and no
// report when the class has none (the reader reports error 75 instead).
bool ValueServices::NumberByMethod(const Variable& value, uint16_t methodID, Variable& result) {
  Object* object = value.GetObject();
  if (!object || !IsOverloadableType(value.GetType())) return false;
  VarRegister reply;
  if (!RunOperator(methodID, object, nullptr, 0, reply)) {
    reply.Clear();
    return false;
  }
  result = reply.GetVar();
  reply.Clear();
  return true;
}

unsigned char Variable::GetCharNumb() const {
  switch (Type) {
    case ZV_CHAR:
    case ZV_INT:
      return (unsigned char)(Payload.u & 0xff);
    case ZV_FLOAT:
      return (unsigned char)Truncate(Payload.f);
    case ZV_DOUBLE:
      return (unsigned char)Truncate(*Payload.d);
    default:
      if (ConvertsByMethod(Type)) return ReadByMethod(*this, kCharMethod, &Variable::GetCharNumb);
      ZelkError(ERR_MUST_BE_NUMBER);
      return 0;
  }
}

int32_t Variable::GetLongNumb() const {
  switch (Type) {
    case ZV_BOOLEAN:
    case ZV_INT:
      return Payload.l;
    case ZV_CHAR:
      return (int32_t)(Payload.u & 0xff);
    case ZV_FLOAT:
      return Truncate(Payload.f);
    case ZV_DOUBLE:
      return Truncate(*Payload.d);
    default:
      if (ConvertsByMethod(Type)) return ReadByMethod(*this, kIntegerMethod, &Variable::GetLongNumb);
      ZelkError(ERR_MUST_BE_NUMBER);
      return 0;
  }
}

float Variable::GetFloatNumb() const {
  switch (Type) {
    case ZV_CHAR:
      return (float)(Payload.u & 0xff);
    case ZV_INT:
      return (float)Payload.l;
    case ZV_FLOAT:
      return Payload.f;
    case ZV_DOUBLE:
      return (float)*Payload.d;
    default:
      if (ConvertsByMethod(Type)) return ReadByMethod(*this, kFloatMethod, &Variable::GetFloatNumb);
      ZelkError(ERR_MUST_BE_NUMBER);
      return 0;
  }
}

double Variable::GetDoubleNumb() const {
  switch (Type) {
    case ZV_CHAR:
      return (double)(Payload.u & 0xff);
    case ZV_INT:
      return (double)Payload.l;
    case ZV_FLOAT:
      return (double)Payload.f;
    case ZV_DOUBLE:
      return *Payload.d;
    default:
      if (ConvertsByMethod(Type)) return ReadByMethod(*this, kDoubleMethod, &Variable::GetDoubleNumb);
      ZelkError(ERR_MUST_BE_NUMBER);
      return 0;
  }
}
