// The handlers of the script class Integer: construction and release of its
// native Integer, its operators with another Integer and with a plain number
// on either side, its comparisons, conversions and persistence image.
//
// A plain number takes one of two roads by its type: a char or an int
// becomes an Integer and the arithmetic is exact, a float or a double turns
// the Integer into a double and the arithmetic is the machine's. A zero
// divisor on the exact road is the run time's error 10, which the kernel's
// exception carries through the frame.
#include <string.h>

#include <new>
#include <utility>

#include "BigImages.h"
#include "BigintBindings.h"
#include "BigintFrame.h"
#include "Integer.h"
#include "pwMemory.h"

namespace {

const char kFile[] = "ZK_integer";
const char kClass[] = "Integer";
const char kUnknownNumber[] = "const do not know in PlusNumber.";

Integer* ValueOf(VarRegister& reg) { return NativeOf<Integer>(reg, kClass); }
// Holds for the methods of the class, where the object follows the operands. The Zelk handlers do
// not use it, because their Integer is an operand at args[1].
VarRegister& This(VarRegister* args, int count) { return args[count - 1]; }

// The block comes from pwMalloc and is handed back if the copy constructor throws, since placement
// new would not do it. IntDestroy is the matching release and has to use pwFree as well.
Integer* NewValue(const Integer& value) {
  void* block = pwMalloc(sizeof(Integer));
  try {
    return new (block) Integer(value);
  } catch (...) {
    pwFree(block);
    throw;
  }
}

// Stores the address as a 32-bit handle, so it must fit in 32 bits. An earlier handle is
// overwritten without being released; IntUnSerialize therefore asks Held first.
void Attach(ZObject* object, Integer* value) {
  object->SetAssID(static_cast<int32_t>(reinterpret_cast<uintptr_t>(value)));
}

// Reads the handle directly and gives null for 0, which suits the handlers where an object without
// a value is a normal case. The step through uint32_t keeps an address with its top bit set from
// being sign-extended.
Integer* Held(ZObject* object) {
  return reinterpret_cast<Integer*>(static_cast<uintptr_t>(static_cast<uint32_t>(object->GetAssID())));
}

// The operands are only read and the answer is a separate value, so a caller may assign it back to
// one of them. The default case is the remainder, and a zero divisor in / or % leaves by an
// exception, not by a return value.
Integer Apply(char op, const Integer& a, const Integer& b) {
  switch (op) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    case '/': return a / b;
    default: return a % b;
  }
}

// '=' '!' '>' '<' 'g' (>=) 'l' (<=)
bool Compare(char op, const Integer& a, const Integer& b) {
  // The orderings come from the sign of a difference, and they rely on zero not counting as
  // positive. For 3 and 3 the difference is 0, so > answers false, while >= negates the test on b
  // - a and answers true.
  switch (op) {
    case '=': return a == b;
    case '!': return !(a == b);
    case '>': return (a - b).IsPositive();
    case '<': return (b - a).IsPositive();
    case 'g': return !(b - a).IsPositive();
    default: return !(a - b).IsPositive();
  }
}

// The default case is division. A zero divisor raises no error on this road: under IEEE arithmetic
// 1.0 / 0.0 is infinity.
double ApplyDouble(char op, double a, double b) {
  switch (op) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    default: return a / b;
  }
}

// The operators are applied directly, not through a difference as in Compare. With a NaN on either
// side only '!' answers true.
bool CompareDouble(char op, double a, double b) {
  switch (op) {
    case '=': return a == b;
    case '!': return a != b;
    case '>': return a > b;
    case '<': return a < b;
    case 'g': return a >= b;
    default: return a <= b;
  }
}

// Stores the value into a new Integer made in the target.
void StoreResult(void* context, Variable& target, Integer&& value) {
  // The value is already computed when the object is made, so the target may be the very variable
  // that held an operand. If no object can be made the value is dropped and nothing is stored.
  Integer* r = static_cast<Integer*>(MakeResultObject(context, target, kClass));
  if (!r || GetErrorStatus()) return;
  *r = std::move(value);
}

// Follows one step from a pointer or reference to the variable behind it. Without this an
// assignment would replace the reference in the register and not the caller's variable.
Variable& Designated(VarRegister& reg) {
  Variable* target = &reg.GetVar();
  if (target->GetType() & (ZV_POINTER | ZV_REFER)) target = target->GetPointer();
  return *target;
}

// --- life cycle ------------------------------------------------------------------

void IntFromInt(VarRegister&, VarRegister* args, int count, void*) {
  // Conversion and error test come first, so a bad argument leaves the object with no Integer
  // attached.
  int32_t v = args[0].GetVar().GetLongNumb();
  if (GetErrorStatus()) return;
  IntegerFrame(__LINE__, kFile, [&] {
    if (ZObject* object = HandlerObject(This(args, count))) Attach(object, NewValue(Integer(v)));
  });
}

void IntCopy(VarRegister&, VarRegister* args, int count, void*) {
  IntegerFrame(__LINE__, kFile, [&] {
    Integer* source = ValueOf(args[0]);
    // Without a source the object is not looked up and nothing is attached.
    ZObject* object = source ? HandlerObject(This(args, count)) : nullptr;
    if (object) Attach(object, NewValue(*source));
  });
}

void IntDestroy(VarRegister&, VarRegister* args, int count, void*) {
  IntegerFrame(__LINE__, kFile, [&] {
    ZObject* object = HandlerObject(This(args, count));
    Integer* value = object ? Held(object) : nullptr;
    if (!value) return;
    // The handle goes to 0 before the memory is released, so the object never points at a freed
    // Integer and a repeated destroy does nothing.
    object->SetAssID(0);
    // The limb storage is released first, then the destructor runs, then the block goes back to
    // the allocator NewValue took it from.
    value->Magnitude.Free();
    value->~Integer();
    pwFree(value);
  });
}

// --- with another Integer -------------------------------------------------------------

template <char Op>
void IntBinary(VarRegister& result, VarRegister* args, int count, void* context) {
  IntegerFrame(__LINE__, kFile, [&] {
    Integer* self = ValueOf(This(args, count));
    // The operand is looked up only if the object has a value, so one null test is enough for
    // both.
    Integer* operand = self ? ValueOf(args[0]) : nullptr;
    if (!operand) return;
    // Apply finishes before StoreResult makes the result object. A zero divisor therefore throws
    // with no new Integer made.
    StoreResult(context, ResultTarget(result), Apply(Op, *self, *operand));
  });
}

template <char Op>
void IntAssign(VarRegister&, VarRegister* args, int count, void*) {
  IntegerFrame(__LINE__, kFile, [&] {
    Integer* self = ValueOf(This(args, count));
    Integer* operand = self ? ValueOf(args[0]) : nullptr;
    // The new value is built apart from both operands and then moved in, so x -= x works, and an
    // exception from Apply leaves the object with its old value.
    if (!operand) return;
    *self = Apply(Op, *self, *operand);
  });
}

template <char Op>
void IntCompare(VarRegister& result, VarRegister* args, int count, void*) {
  IntegerFrame(__LINE__, kFile, [&] {
    Integer* self = ValueOf(This(args, count));
    Integer* operand = self ? ValueOf(args[0]) : nullptr;
    if (operand) SetBoolean(result, Compare(Op, *self, *operand));
  });
}

template <bool Absolute>
void IntUnary(VarRegister& result, VarRegister* args, int count, void* context) {
  IntegerFrame(__LINE__, kFile, [&] {
    Integer* self = ValueOf(This(args, count));
    if (!self) return;
    // Norm builds the value from the magnitude alone, which drops the sign: -7 gives 7. The other
    // form negates. Either way the object itself is unchanged.
    Integer value = Absolute ? Integer(self->Magnitude) : -*self;
    StoreResult(context, ResultTarget(result), std::move(value));
  });
}

void IntIsZero(VarRegister& result, VarRegister* args, int count, void*) {
  IntegerFrame(__LINE__, kFile, [&] {
    if (Integer* self = ValueOf(This(args, count))) SetBoolean(result, self->IsZero());
  });
}

void IntPrint16(VarRegister& result, VarRegister* args, int count, void*) {
  IntegerFrame(__LINE__, kFile, [&] {
    Integer* self = ValueOf(This(args, count));
    if (!self) return;
    SetHexText(result, *self);
  });
}

// 'c' char, 'i' int, 'f' float, 'd' double.
template <char To>
void IntConvert(VarRegister& result, VarRegister* args, int count, void*) {
  IntegerFrame(__LINE__, kFile, [&] {
    Integer* self = ValueOf(This(args, count));
    if (!self) return;
    Variable& target = result.GetVar();
    switch (To) {
      // Keeps the low 8 bits only: 300 is 0x12C and becomes 0x2C, which is 44.
      case 'c': target = static_cast<char>(self->ToLong() & 0xFF); break;
      case 'i': target = static_cast<int>(self->ToLong()); break;
      // The value becomes a double first and is then narrowed, so low digits can be lost: 16777217
      // comes out as 16777216.
      case 'f': target = static_cast<float>(self->ToDouble()); break;
      default: target = self->ToDouble(); break;
    }
  });
}

// --- persistence ---------------------------------------------------------------------

void IntSize(VarRegister& result, VarRegister* args, int count, void*) {
  // The size must be the one IntSerialize uses for its string, so both take it from
  // IntegerImageSize.
  if (Integer* self = ValueOf(This(args, count))) result.GetVar() = static_cast<int>(IntegerImageSize(*self));
}

void IntSerialize(VarRegister& result, VarRegister* args, int count, void*) {
  IntegerFrame(__LINE__, kFile, [&] {
    Integer* self = ValueOf(This(args, count));
    if (!self) return;
    Variable& target = ResultTarget(result);
    // Init gives the string its full length and WriteIntegerImage then fills it in place. The
    // writer takes no length, so the size given here is its only bound.
    target.Init(ZV_STRING, static_cast<int32_t>(IntegerImageSize(*self)));
    if (GetErrorStatus()) return;
    if (char* bytes = target.GetData()) WriteIntegerImage(*self, reinterpret_cast<unsigned char*>(bytes));
  });
}

// A count beyond the bytes, a cut image or untrimmed top limbs are refused
// with the library's error 1 and leave the object as it was; a value the
// object held takes the image in place (nothing is leaked).
void IntUnSerialize(VarRegister&, VarRegister* args, int count, void*) {
  const unsigned char* bytes;
  uint32_t length;
  // bytes and length have no value until StringArgument succeeds, so this test must stay ahead of
  // every use.
  if (!StringArgument(args[0], bytes, length) || GetErrorStatus()) return;
  ZObject* object = HandlerObject(This(args, count));
  if (!object) return;
  IntegerFrame(__LINE__, kFile, [&] {
    // Reading into a local first means that a refused image throws before the held value is
    // changed.
    Integer value = ReadIntegerImage(bytes, length);
    // An existing Integer is overwritten at its own address and the handle stays the same; only an
    // object without one gets a new block.
    if (Integer* held = Held(object))
      *held = std::move(value);
    else
      Attach(object, NewValue(value));
  });
}

// --- with a plain number -------------------------------------------------------------

enum Road { kWhole, kFloating };

// The road of a number operand; any other type throws the library's text.
Road RoadOf(const Variable& n) {
  // The type is tested before any conversion, so a string, for example, is rejected and not read
  // as a number. Callers must be inside a frame, because the default case throws.
  switch (n.GetType()) {
    case ZV_CHAR:
    case ZV_INT: return kWhole;
    case ZV_FLOAT:
    case ZV_DOUBLE: return kFloating;
    default: throw pwExceptionWithMessage(kUnknownNumber);
  }
}

template <char Op>
void IntNumberBinary(VarRegister& result, VarRegister* args, int count, void* context) {
  IntegerFrame(__LINE__, kFile, [&] {
    Integer* self = ValueOf(This(args, count));
    if (!self) return;
    Variable& n = args[0].GetVar();
    // The type of the number decides the kind of result: 7 / 2 is the Integer 3, while 7 / 2.0 is
    // the double 3.5.
    if (RoadOf(n) == kWhole) {
      StoreResult(context, ResultTarget(result), Apply(Op, *self, Integer(n.GetLongNumb())));
    } else {
      double value = ApplyDouble(Op, self->ToDouble(), n.GetDoubleNumb());
      // On this road no Integer object is made; the target simply receives a double.
      ResultTarget(result) = value;
    }
  });
}

template <char Op>
void IntNumberAssign(VarRegister&, VarRegister* args, int count, void*) {
  IntegerFrame(__LINE__, kFile, [&] {
    Integer* self = ValueOf(This(args, count));
    if (!self) return;
    Variable& n = args[0].GetVar();
    if (RoadOf(n) == kWhole) {
      Integer operand(n.GetLongNumb());
      // Stops before the object is changed if reading the number has raised an error.
      if (GetErrorStatus()) return;
      *self = Apply(Op, *self, operand);
    } else {
      // The variable that holds the object becomes the double.
      double value = ApplyDouble(Op, self->ToDouble(), n.GetDoubleNumb());
      // The double is worked out beforehand because this assignment replaces the object that self
      // belongs to; self must not be used after it. With x holding 2, x += 0.5 leaves x as the
      // double 2.5.
      Designated(This(args, count)) = value;
    }
  });
}

template <char Op>
void IntNumberCompare(VarRegister& result, VarRegister* args, int count, void*) {
  IntegerFrame(__LINE__, kFile, [&] {
    Integer* self = ValueOf(This(args, count));
    if (!self) return;
    Variable& n = args[0].GetVar();
    // An int is compared exactly. Against a float or double the Integer is converted first, and
    // beyond 53 significant bits that can lose low digits, so two different values may compare
    // equal.
    if (RoadOf(n) == kWhole)
      SetBoolean(result, Compare(Op, *self, Integer(n.GetLongNumb())));
    else
      SetBoolean(result, CompareDouble(Op, self->ToDouble(), n.GetDoubleNumb()));
  });
}

template <char Op>
void ZelkIntBinary(VarRegister& result, VarRegister* args, int, void* context) {
  IntegerFrame(__LINE__, kFile, [&] {
    // Here the number is the left operand at args[0] and the Integer the right one at args[1], so
    // the object's usual last place is addressed by a fixed index.
    Integer* value = ValueOf(args[1]);
    if (!value) return;
    Variable& n = args[0].GetVar();
    if (RoadOf(n) == kWhole) {
      // The number stays on the left, which matters for -, / and %: 10 - x with x = 3 gives 7, not
      // -7.
      StoreResult(context, ResultTarget(result), Apply(Op, Integer(n.GetLongNumb()), *value));
    } else {
      double d = ApplyDouble(Op, n.GetDoubleNumb(), value->ToDouble());
      ResultTarget(result) = d;
    }
  });
}

// The number variable becomes a new Integer (exact road) or the double
// (floating road); on a failure it keeps its value.
template <char Op>
void ZelkIntAssign(VarRegister&, VarRegister* args, int, void* context) {
  IntegerFrame(__LINE__, kFile, [&] {
    Integer* value = ValueOf(args[1]);
    if (!value) return;
    // The reference is resolved first, so that RoadOf sees the type of the caller's number and the
    // answer is written to that same variable.
    Variable& variable = Designated(args[0]);
    if (RoadOf(variable) == kWhole) {
      Integer operand(variable.GetLongNumb());
      if (GetErrorStatus()) return;
      // The answer is complete before the variable is touched. If the divisor is zero, Apply
      // throws here and the number survives.
      Integer answer = Apply(Op, operand, *value);
      // Must come last, since it turns the variable from a number into an object: an int 7 divided
      // by the Integer 2 becomes an Integer holding 3.
      StoreResult(context, variable, std::move(answer));
    } else {
      double d = ApplyDouble(Op, variable.GetDoubleNumb(), value->ToDouble());
      variable = d;
    }
  });
}

template <char Op>
void ZelkIntCompare(VarRegister& result, VarRegister* args, int, void*) {
  IntegerFrame(__LINE__, kFile, [&] {
    Integer* value = ValueOf(args[1]);
    if (!value) return;
    Variable& n = args[0].GetVar();
    // The operands keep their written order, so 5 > x calls Compare with 5 first; no operator has
    // to be mirrored.
    if (RoadOf(n) == kWhole)
      SetBoolean(result, Compare(Op, Integer(n.GetLongNumb()), *value));
    else
      SetBoolean(result, CompareDouble(Op, n.GetDoubleNumb(), value->ToDouble()));
  });
}

}  // namespace

// The template character must agree with the operator in the text beside it, since a character
// without a case of its own falls into the default branch: '%' in Apply and 'l' in the comparisons
// depend on this. Rows that begin with Zelk have the number on the left. The array size is fixed
// by kIntegerBindingCount, so adding or removing a row means changing that count too.
const CFuncDef kIntegerBindings[kIntegerBindingCount] = {
    {IntFromInt, "Integer::Integer( int )"},
    {IntCopy, "Integer::Integer( copy )"},
    {IntDestroy, "Integer::~Integer( void )"},
    {IntSize, "Integer::GetCPPClassSize(void)"},
    {IntSerialize, "Integer::SerializeCPPClass(void)"},
    {IntUnSerialize, "Integer::UnSerializeCPPClass( refer object String )"},
    {IntBinary<'+'>, "Integer :: +( refer object Integer )"},
    {IntBinary<'-'>, "Integer :: -( refer object Integer )"},
    {IntBinary<'*'>, "Integer :: *( refer object Integer )"},
    {IntBinary<'/'>, "Integer :: /( refer object Integer )"},
    {IntBinary<'%'>, "Integer :: %( refer object Integer )"},
    {IntAssign<'+'>, "Integer :: +=( refer object Integer )"},
    {IntAssign<'-'>, "Integer :: -=( refer object Integer )"},
    {IntAssign<'*'>, "Integer :: *=( refer object Integer )"},
    {IntAssign<'/'>, "Integer :: /=( refer object Integer )"},
    {IntAssign<'%'>, "Integer :: %=( refer object Integer )"},
    {IntUnary<false>, "Integer :: -( void )"},
    {IntCompare<'='>, "Integer :: ==( refer object Integer )"},
    {IntCompare<'!'>, "Integer :: !=( refer object Integer )"},
    {IntCompare<'>'>, "Integer :: >( refer object Integer )"},
    {IntCompare<'<'>, "Integer :: <( refer object Integer )"},
    {IntCompare<'g'>, "Integer :: >=( refer object Integer )"},
    {IntCompare<'l'>, "Integer :: <=( refer object Integer )"},
    {IntUnary<true>, "Integer :: Norm( void )"},
    {IntIsZero, "Integer :: IsZero( void )"},
    {IntPrint16, "Integer :: Print16( void )"},
    {IntConvert<'c'>, "Integer :: Char( void )"},
    {IntConvert<'i'>, "Integer :: Integer( void )"},
    {IntConvert<'f'>, "Integer :: Float( void )"},
    {IntConvert<'d'>, "Integer :: Double( void )"},
    {IntNumberBinary<'+'>, "Integer :: +( number )"},
    {IntNumberBinary<'-'>, "Integer :: -( number )"},
    {IntNumberBinary<'*'>, "Integer :: *( number )"},
    {IntNumberBinary<'/'>, "Integer :: /( number )"},
    {IntNumberBinary<'%'>, "Integer :: %( int )"},
    {IntNumberAssign<'+'>, "Integer :: +=( number )"},
    {IntNumberAssign<'-'>, "Integer :: -=( number )"},
    {IntNumberAssign<'*'>, "Integer :: *=( number )"},
    {IntNumberAssign<'/'>, "Integer :: /=( number )"},
    {IntNumberAssign<'%'>, "Integer :: %=( int )"},
    {IntNumberCompare<'='>, "Integer :: ==( number )"},
    {IntNumberCompare<'!'>, "Integer :: !=( number )"},
    {IntNumberCompare<'>'>, "Integer :: >( number )"},
    {IntNumberCompare<'<'>, "Integer :: <( number )"},
    {IntNumberCompare<'g'>, "Integer :: >=( number )"},
    {IntNumberCompare<'l'>, "Integer :: <=( number )"},
    {ZelkIntBinary<'+'>, "Zelk :: +( number, refer object Integer )"},
    {ZelkIntBinary<'-'>, "Zelk :: -( number, refer object Integer )"},
    {ZelkIntBinary<'*'>, "Zelk :: *( number, refer object Integer )"},
    {ZelkIntBinary<'/'>, "Zelk :: /( number, refer object Integer )"},
    {ZelkIntBinary<'%'>, "Zelk :: %( int, refer object Integer )"},
    {ZelkIntAssign<'+'>, "Zelk :: +=( refer number, refer object Integer )"},
    {ZelkIntAssign<'-'>, "Zelk :: -=( refer number, refer object Integer )"},
    {ZelkIntAssign<'*'>, "Zelk :: *=( refer number, refer object Integer )"},
    {ZelkIntAssign<'/'>, "Zelk :: /=( refer number, refer object Integer )"},
    {ZelkIntAssign<'%'>, "Zelk :: %=( refer int, refer object Integer )"},
    {ZelkIntCompare<'='>, "Zelk :: ==( number, refer object Integer )"},
    {ZelkIntCompare<'!'>, "Zelk :: !=( number, refer object Integer )"},
    {ZelkIntCompare<'>'>, "Zelk :: >( number, refer object Integer )"},
    {ZelkIntCompare<'<'>, "Zelk :: <( number, refer object Integer )"},
    {ZelkIntCompare<'g'>, "Zelk :: >=( number, refer object Integer )"},
    {ZelkIntCompare<'l'>, "Zelk :: <=( number, refer object Integer )"},
};
