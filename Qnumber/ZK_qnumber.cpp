// The handlers of the script class Qnumber: construction, release and
// persistence of its Q, its operators with another Qnumber, with a plain
// number on either side, its comparisons and conversions.
//
// Operators that answer a new Qnumber copy their operands first, then make
// the result object, then compute into it: the result register may be the
// very variable that holds an operand, which the new object replaces.
#include <string.h>

#include <utility>

#include "BigImages.h"
#include "BigintBindings.h"
#include "BigintFrame.h"
#include "Q.h"
#include "ZelkJoin.h"

namespace {

const char kFile[] = "ZK_qnumber";
const char kClass[] = "Qnumber";
const char kUnknownNumber[] = "const do not know in PlusNumber.";
const int kDigits = 52;  // significant bits of a double made a rational

Q* QOf(VarRegister& reg) { return NativeOf<Q>(reg, kClass); }
VarRegister& This(VarRegister* args, int count) { return args[count - 1]; }

Q Apply(char op, const Q& a, const Q& b) {
  switch (op) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    default: return a / b;
  }
}

void ApplyInPlace(char op, Q& a, const Q& b) {
  switch (op) {
    case '+': a += b; break;
    case '-': a -= b; break;
    case '*': a *= b; break;
    default: a /= b; break;
  }
}

// '=' '!' '>' '<' 'g' (>=) 'l' (<=)
bool Compare(char op, const Q& a, const Q& b) {
  switch (op) {
    case '=': return a == b;
    case '!': return a != b;
    case '>': return a > b;
    case '<': return a < b;
    case 'g': return a >= b;
    default: return a <= b;
  }
}

// Joins a new Q to the object of the register; a register without an object
// joins nothing.
void JoinNew(VarRegister& object, void* context, const Q& value) {
  if (!HandlerObject(object)) return;
  Q* q = new Q(value);
  q->Join(&object.GetVar(), context);
  if (GetErrorStatus()) delete q;
}

// A new Qnumber in the target holding the value; false when it could not be
// made.
Q* NewResult(void* context, Variable& target) { return static_cast<Q*>(MakeResultObject(context, target, kClass)); }

// --- construction and release ------------------------------------------------

void QFromInt(VarRegister&, VarRegister* args, int count, void* context) {
  int32_t v = args[0].GetVar().GetLongNumb();
  if (GetErrorStatus()) return;
  QnumberFrame(29, kFile, [&] { JoinNew(This(args, count), context, Q(v)); });
}

void QFromDouble(VarRegister&, VarRegister* args, int count, void* context) {
  double d = args[0].GetVar().GetDoubleNumb();
  if (GetErrorStatus()) return;
  QnumberFrame(43, kFile, [&] { JoinNew(This(args, count), context, Q(d, kDigits)); });
}

void QFromInteger(VarRegister&, VarRegister* args, int count, void* context) {
  Integer* value = NativeOf<Integer>(args[0], "Integer");
  if (!value || GetErrorStatus()) return;
  QnumberFrame(57, kFile, [&] { JoinNew(This(args, count), context, Q(*value)); });
}

void QCopy(VarRegister&, VarRegister* args, int count, void* context) {
  Q* source = QOf(args[0]);
  if (!source || GetErrorStatus()) return;
  QnumberFrame(70, kFile, [&] { JoinNew(This(args, count), context, *source); });
}

void QDestroy(VarRegister&, VarRegister* args, int count, void*) {
  UnmappedFrame([&] {
    ZObject* object = HandlerObject(This(args, count));
    if (!object) return;
    Q* q = reinterpret_cast<Q*>(static_cast<uintptr_t>(static_cast<uint32_t>(object->GetAssID())));
    if (!q) return;
    q->BreakJoint();
    delete q;
  });
}

// --- persistence ---------------------------------------------------------------

void QSize(VarRegister& result, VarRegister* args, int count, void*) {
  Q* q = QOf(This(args, count));
  if (q) result.GetVar() = static_cast<unsigned int>(QImageSize(*q));
}

void QSerialize(VarRegister& result, VarRegister* args, int count, void*) {
  UnmappedFrame([&] {
    Q* q = QOf(This(args, count));
    if (!q) return;
    Variable& target = ResultTarget(result);
    target.Init(ZV_STRING, static_cast<int32_t>(QImageSize(*q)));
    if (GetErrorStatus()) return;
    if (char* bytes = target.GetData()) WriteQImage(*q, reinterpret_cast<unsigned char*>(bytes));
  });
}

// The image is read into a temporary and taken only when it is whole: a
// count beyond the bytes, a cut image, untrimmed top limbs or a zero
// denominator are refused with the library's error 1 and leave the object as
// it was. A Q the object already holds takes the value (and keeps its join).
void QUnSerialize(VarRegister&, VarRegister* args, int count, void* context) {
  const unsigned char* bytes;
  uint32_t length;
  if (!StringArgument(args[0], bytes, length) || GetErrorStatus()) return;
  ZObject* object = HandlerObject(This(args, count));
  if (!object) return;
  QnumberFrame(__LINE__, kFile, [&] {
    Q value;
    ReadQImage(bytes, length, value);
    Q* held = reinterpret_cast<Q*>(static_cast<uintptr_t>(static_cast<uint32_t>(object->GetAssID())));
    if (held)
      held->SetValue(value);
    else
      JoinNew(This(args, count), context, value);
  });
}

// --- operators with another Qnumber ----------------------------------------------------

template <char Op, int Line>
void QBinary(VarRegister& result, VarRegister* args, int count, void* context) {
  Q* self = QOf(This(args, count));
  Q* operand = QOf(args[0]);
  if (!self || !operand) return;
  Q a(*self), b(*operand);
  Q* r = NewResult(context, ResultTarget(result));
  if (!r || GetErrorStatus()) return;
  QnumberFrame(Line, kFile, [&] { r->SetValue(Apply(Op, a, b)); });
}

template <char Op, int Line>
void QAssign(VarRegister&, VarRegister* args, int count, void*) {
  Q* self = QOf(This(args, count));
  Q* operand = QOf(args[0]);
  if (!self || !operand || GetErrorStatus()) return;
  QnumberFrame(Line, kFile, [&] { ApplyInPlace(Op, *self, *operand); });
}

void QNegate(VarRegister& result, VarRegister* args, int count, void* context) {
  Q* self = QOf(This(args, count));
  if (!self) return;
  Q value = -*self;
  Q* r = NewResult(context, ResultTarget(result));
  if (!r || GetErrorStatus()) return;
  QnumberFrame(382, kFile, [&] { r->SetValue(value); });
}

template <char Op>
void QCompare(VarRegister& result, VarRegister* args, int count, void*) {
  UnmappedFrame([&] {
    Q* self = QOf(This(args, count));
    Q* operand = QOf(args[0]);
    if (!self || !operand) return;
    SetBoolean(result, Compare(Op, *self, *operand));
  });
}

void QNorm(VarRegister& result, VarRegister* args, int count, void* context) {
  UnmappedFrame([&] {
    Q* self = QOf(This(args, count));
    if (!self) return;
    // A negative zero keeps its flag: only a value below zero is negated.
    Q value = self->Numerator.Negative && !self->Numerator.Magnitude.IsZero() ? -*self : *self;
    Q* r = NewResult(context, ResultTarget(result));
    if (!r || GetErrorStatus()) return;
    r->SetValue(value);
  });
}

void QIsZero(VarRegister& result, VarRegister* args, int count, void*) {
  Q* self = QOf(This(args, count));
  if (self) SetBoolean(result, self->IsZero());
}

void QPrint16(VarRegister& result, VarRegister* args, int count, void*) {
  // The one failure here is the work area that memory cannot give: the
  // out-of-memory error of the other classes' Print16, not error 81.
  QnumberFrame(__LINE__, kFile, [&] {
    Q* self = QOf(This(args, count));
    if (!self) return;
    SetHexText(result, *self);
  });
}

void QChar(VarRegister& result, VarRegister* args, int count, void*) {
  UnmappedFrame([&] {
    Q* self = QOf(This(args, count));
    if (self) result.GetVar() = static_cast<char>(self->ToLong() & 0xFF);
  });
}

void QInteger(VarRegister& result, VarRegister* args, int count, void*) {
  UnmappedFrame([&] {
    Q* self = QOf(This(args, count));
    if (self) result.GetVar() = static_cast<int>(self->ToLong());
  });
}

void QFloat(VarRegister& result, VarRegister* args, int count, void*) {
  UnmappedFrame([&] {
    Q* self = QOf(This(args, count));
    if (self) result.GetVar() = static_cast<float>(self->ToDouble(24));
  });
}

void QDouble(VarRegister& result, VarRegister* args, int count, void*) {
  UnmappedFrame([&] {
    Q* self = QOf(This(args, count));
    if (self) result.GetVar() = self->ToDouble(kDigits);
  });
}

template <bool Numerator>
void QPart(VarRegister& result, VarRegister* args, int count, void* context) {
  UnmappedFrame([&] {
    Q* self = QOf(This(args, count));
    if (!self) return;
    Integer value = Numerator ? self->Numerator : Integer(self->Denominator);
    Integer* r = static_cast<Integer*>(MakeResultObject(context, ResultTarget(result), "Integer"));
    if (!r || GetErrorStatus()) return;
    *r = std::move(value);
  });
}

// --- operators with a plain number -----------------------------------------------------

// The rational of a char, int, float or double operand (a double to 52
// significant bits). Any other type, and a double that is not finite, is
// reported as the library's error 1 and gives false; the operand stays 0.
bool NumberOperand(VarRegister& reg, Q& operand, int32_t line) {
  Variable& value = reg.GetVar();
  bool ok = false;
  QnumberFrame(line, kFile, [&] {
    switch (value.GetType()) {
      case ZV_CHAR:
      case ZV_INT:
        operand = Q(value.GetLongNumb());
        break;
      case ZV_FLOAT:
      case ZV_DOUBLE:
        operand.SetValue(Q(value.GetDoubleNumb(), kDigits));
        break;
      default:
        throw pwExceptionWithMessage(kUnknownNumber);
    }
    ok = true;
  });
  return ok;
}

template <char Op, int Line1, int Line2>
void QNumberBinary(VarRegister& result, VarRegister* args, int count, void* context) {
  Q* self = QOf(This(args, count));
  if (!self) return;
  Q operand;
  NumberOperand(args[0], operand, Line1);
  Q a(*self);
  Q* r = NewResult(context, ResultTarget(result));
  if (!r || GetErrorStatus()) return;
  QnumberFrame(Line2, kFile, [&] { r->SetValue(Apply(Op, a, operand)); });
}

template <char Op, int Line1, int Line2>
void QNumberAssign(VarRegister&, VarRegister* args, int count, void*) {
  Q* self = QOf(This(args, count));
  if (!self) return;
  Q operand;
  NumberOperand(args[0], operand, Line1);
  if (GetErrorStatus()) return;
  QnumberFrame(Line2, kFile, [&] { ApplyInPlace(Op, *self, operand); });
}

// A rejected operand is compared as 0: the error is reported, and the
// comparison still gives the boolean that the expression needs.
template <char Op, int Line>
void QNumberCompare(VarRegister& result, VarRegister* args, int count, void*) {
  Q* self = QOf(This(args, count));
  if (!self) return;
  Q operand;
  NumberOperand(args[0], operand, Line);
  UnmappedFrame([&] { SetBoolean(result, Compare(Op, *self, operand)); });
}

template <char Op, int Line1, int Line2>
void ZelkNumberBinary(VarRegister& result, VarRegister* args, int, void* context) {
  Q* q = QOf(args[1]);
  if (!q) return;
  Q operand;
  NumberOperand(args[0], operand, Line1);
  Q b(*q);
  Q* r = NewResult(context, ResultTarget(result));
  if (!r || GetErrorStatus()) return;
  QnumberFrame(Line2, kFile, [&] { r->SetValue(Apply(Op, operand, b)); });
}

// The number variable becomes a new Qnumber only once the value is known: a
// failed division leaves the variable as it was.
template <char Op, int Line1, int Line2>
void ZelkNumberAssign(VarRegister&, VarRegister* args, int, void* context) {
  Q* q = QOf(args[1]);
  if (!q) return;
  Q operand;
  NumberOperand(args[0], operand, Line1);
  if (GetErrorStatus()) return;
  Q value;
  bool computed = false;
  QnumberFrame(Line2, kFile, [&] {
    value.SetValue(Apply(Op, operand, *q));
    computed = true;
  });
  if (!computed) return;
  Variable* target = &args[0].GetVar();
  if (target->GetType() & (ZV_POINTER | ZV_REFER)) target = target->GetPointer();
  Q* r = NewResult(context, *target);
  if (!r || GetErrorStatus()) return;
  QnumberFrame(Line2, kFile, [&] { r->SetValue(value); });
}

template <char Op, int Line>
void ZelkNumberCompare(VarRegister& result, VarRegister* args, int, void*) {
  Q* q = QOf(args[1]);
  if (!q) return;
  Q operand;
  NumberOperand(args[0], operand, Line);
  UnmappedFrame([&] { SetBoolean(result, Compare(Op, operand, *q)); });
}

}  // namespace

const CFuncDef kQnumberBindings[kQnumberBindingCount] = {
    {QFromInt, "Qnumber :: Qnumber( int )"},
    {QFromDouble, "Qnumber :: Qnumber( float )"},
    {QFromDouble, "Qnumber :: Qnumber( double )"},
    {QFromInteger, "Qnumber :: Qnumber( refer object Integer )"},
    {QCopy, "Qnumber :: Qnumber( copy )"},
    {QDestroy, "Qnumber :: ~Qnumber( void )"},
    {QSize, "Qnumber :: GetCPPClassSize(void)"},
    {QSerialize, "Qnumber :: SerializeCPPClass(void)"},
    {QUnSerialize, "Qnumber :: UnSerializeCPPClass( refer object String )"},
    {QBinary<'+', 98>, "Qnumber :: +( refer object Qnumber )"},
    {QBinary<'-', 134>, "Qnumber :: -( refer object Qnumber )"},
    {QBinary<'*', 169>, "Qnumber :: *( refer object Qnumber )"},
    {QBinary<'/', 204>, "Qnumber :: /( refer object Qnumber )"},
    {QAssign<'+', 239>, "Qnumber :: +=( refer object Qnumber )"},
    {QAssign<'-', 275>, "Qnumber :: -=( refer object Qnumber )"},
    {QAssign<'*', 311>, "Qnumber :: *=( refer object Qnumber )"},
    {QAssign<'/', 347>, "Qnumber :: /=( refer object Qnumber )"},
    {QNegate, "Qnumber :: -( void )"},
    {QCompare<'='>, "Qnumber :: ==( refer object Qnumber )"},
    {QCompare<'!'>, "Qnumber :: !=( refer object Qnumber )"},
    {QCompare<'>'>, "Qnumber :: >( refer object Qnumber )"},
    {QCompare<'<'>, "Qnumber :: <( refer object Qnumber )"},
    {QCompare<'g'>, "Qnumber :: >=( refer object Qnumber )"},
    {QCompare<'l'>, "Qnumber :: <=( refer object Qnumber )"},
    {QNorm, "Qnumber :: Norm( void )"},
    {QIsZero, "Qnumber :: IsZero( void )"},
    {QPrint16, "Qnumber :: Print16( void )"},
    {QChar, "Qnumber :: Char( void )"},
    {QInteger, "Qnumber :: Integer( void )"},
    {QFloat, "Qnumber :: Float( void )"},
    {QDouble, "Qnumber :: Double( void )"},
    {QPart<true>, "Qnumber :: GetNumerator( void )"},
    {QPart<false>, "Qnumber :: GetDenominator( void )"},
    {QNumberBinary<'+', 518, 530>, "Qnumber :: +( number )"},
    {QNumberBinary<'-', 568, 580>, "Qnumber :: -( number )"},
    {QNumberBinary<'*', 617, 629>, "Qnumber :: *( number )"},
    {QNumberBinary<'/', 666, 678>, "Qnumber :: /( number )"},
    {QNumberAssign<'+', 715, 727>, "Qnumber :: +=( number )"},
    {QNumberAssign<'-', 765, 777>, "Qnumber :: -=( number )"},
    {QNumberAssign<'*', 815, 827>, "Qnumber :: *=( number )"},
    {QNumberAssign<'/', 865, 877>, "Qnumber :: /=( number )"},
    {QNumberCompare<'=', 915>, "Qnumber :: ==( number )"},
    {QNumberCompare<'!', 937>, "Qnumber :: !=( number )"},
    {QNumberCompare<'>', 959>, "Qnumber :: >( number )"},
    {QNumberCompare<'<', 981>, "Qnumber :: <( number )"},
    {QNumberCompare<'g', 1003>, "Qnumber :: >=( number )"},
    {QNumberCompare<'l', 1025>, "Qnumber :: <=( number )"},
    {ZelkNumberBinary<'+', 1047, 1059>, "Zelk :: +( number, refer object Qnumber )"},
    {ZelkNumberBinary<'-', 1099, 1111>, "Zelk :: -( number, refer object Qnumber )"},
    {ZelkNumberBinary<'*', 1148, 1160>, "Zelk :: *( number, refer object Qnumber )"},
    {ZelkNumberBinary<'/', 1197, 1209>, "Zelk :: /( number, refer object Qnumber )"},
    {ZelkNumberAssign<'+', 1246, 1258>, "Zelk :: +=( refer number, refer object Qnumber )"},
    {ZelkNumberAssign<'-', 1296, 1308>, "Zelk :: -=( refer number, refer object Qnumber )"},
    {ZelkNumberAssign<'*', 1346, 1358>, "Zelk :: *=( refer number, refer object Qnumber )"},
    {ZelkNumberAssign<'/', 1396, 1408>, "Zelk :: /=( refer number, refer object Qnumber )"},
    {ZelkNumberCompare<'=', 1446>, "Zelk :: ==( number, refer object Qnumber )"},
    {ZelkNumberCompare<'!', 1468>, "Zelk :: !=( number, refer object Qnumber )"},
    {ZelkNumberCompare<'>', 1490>, "Zelk :: >( number, refer object Qnumber )"},
    {ZelkNumberCompare<'<', 1512>, "Zelk :: <( number, refer object Qnumber )"},
    {ZelkNumberCompare<'g', 1534>, "Zelk :: >=( number, refer object Qnumber )"},
    {ZelkNumberCompare<'l', 1556>, "Zelk :: <=( number, refer object Qnumber )"},
};
