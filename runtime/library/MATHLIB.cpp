// The built-in math functions: 19 global functions bound as one table.
//
// The one-argument functions (and `Log` for its value) apply to a number, to
// every element of a vector, to the `Y` values of a tabulated function (an
// instance of a class derived from a class named `TFunc`), or to an instance
// of a class derived from `Number`. A `double` argument gives a `double`;
// every other number gives a `float`.
//
// The random functions share one generator for the whole process: the
// minimal standard multiplicative generator with a 32-entry shuffle table,
// seeded on first use with a fixed number so that runs are repeatable. All
// handlers run under the global lock, which also serialises the generator.
#include <math.h>
#include <stdint.h>

#include "Engine.h"
#include "LibArgs.h"
#include "Register.h"
#include "Token.h"
#include "VarClass.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkBind.h"
#include "ZelkError.h"

extern const CFuncDef kMathFunctions[];
extern const int kMathFunctionCount;

namespace {

const uint16_t kNumberClassID = 42;
const uint16_t kVectorClassID = 1;

// ---------------------------------------------------------------- scalars

// One computation on a number read in extended precision. False when the
// value is outside the function's domain (error 88 has been reported).
typedef bool (*Scalar)(long double x, long double base, long double& y);

bool Positive(long double x) {
  if (x > 0) return true;
  ZelkError(ERR_NEGATIVE_VALUE);
  return false;
}

bool FSqrt(long double x, long double, long double& y) {
  // NaN fails the test as well as a negative number.
  if (!(x >= 0)) {
    ZelkError(ERR_NEGATIVE_VALUE);
    return false;
  }
  y = sqrtl(x);
  return true;
}
bool FSin(long double x, long double, long double& y) { return y = sinl(x), true; }
bool FCos(long double x, long double, long double& y) { return y = cosl(x), true; }
bool FTg(long double x, long double, long double& y) { return y = tanl(x), true; }
bool FAtg(long double x, long double, long double& y) { return y = atan2l(x, 1.0L), true; }
bool FAcos(long double x, long double, long double& y) { return y = acos((double)x), true; }
bool FAsin(long double x, long double, long double& y) { return y = asin((double)x), true; }
bool FLn(long double x, long double, long double& y) {
  if (!Positive(x)) return false;
  y = logl(x);
  return true;
}
bool FLg(long double x, long double, long double& y) {
  if (!Positive(x)) return false;
  y = log10l(x);
  return true;
}
bool FLog(long double x, long double base, long double& y) {
  if (!(x > 0) || !(base > 0) || base == 1) {
    ZelkError(ERR_NEGATIVE_VALUE);
    return false;
  }
  y = logl(x) / logl(base);
  return true;
}
bool FExp(long double x, long double, long double& y) { return y = expl(x), true; }

// Stores f(source) into target: a double for a double source, else a float.
// A value outside the domain leaves the target as it is.
void ApplyScalar(Scalar f, long double base, const Variable& source, Variable& target) {
  bool isDouble = source.FollowRefs()->GetType() == ZV_DOUBLE;
  long double y = 0;
  if (!f((long double)source.GetDoubleNumb(), base, y)) return;
  if (isDouble) target = (double)y;
  else target = (float)y;
}

// ---------------------------------------------------------------- dispatch

bool HasAncestor(VarClass* cls, uint16_t classID) {
  return cls && (cls->GetClassName() == classID || cls->IsInheritFrom(classID));
}

// The number, vector, tabulated-function or number-object dispatch of the
// one-argument functions.
void Dispatch(VarRegister& result, VarRegister& arg, Scalar f, long double base = 0) {
  Variable& value = *ArgValue(arg).FollowRefs();
  uint16_t type = value.GetType();
  if (IsNumberType(type)) {
    ApplyScalar(f, base, value, result.GetTemp());
    return;
  }
  VarClass* cls = type == ZV_OBJECT ? value.GetClass() : nullptr;
  if (HasAncestor(cls, kNumberClassID)) {
    ApplyScalar(f, base, value, result.GetTemp());
    return;
  }
  if (type == ZV_VECTOR || HasAncestor(cls, kVectorClassID)) {
    int32_t n = value.GetDim();
    Variable answer;
    answer.Init(ZV_VECTOR, n);
    // Each element is fetched afresh: a handler of a number object may run
    // script code that changes the vector.
    for (int32_t i = 0; i < n; ++i) {
      Variable* from = value.GetArray();
      if (!from || i >= value.GetDim() || i >= answer.GetDim()) break;
      Variable element = from[i];
      ApplyScalar(f, base, element, answer.GetArray()[i]);
    }
    result.GetTemp().Move(answer);
    return;
  }
  if (HasAncestor(cls, Token::GetNameID("TFunc"))) {
    uint16_t yID = Token::GetNameID("Y");
    Variable answer;
    answer = value;
    // The copy's own `Y` must not share its elements with the argument's.
    Variable ys = value(yID);
    answer(yID) = ys;
    int32_t n = ys.GetDim();
    for (int32_t j = 0; j < n; ++j) {
      Variable element = ys[j];
      ApplyScalar(f, base, element, answer(yID)[j]);
    }
    result.GetTemp().Move(answer);
    return;
  }
  ZelkError(ERR_WRONG_PARAMETERS);
}

void MathSqrt(VarRegister& result, VarRegister* args, int, void*) { Dispatch(result, args[0], FSqrt); }
void MathSin(VarRegister& result, VarRegister* args, int, void*) { Dispatch(result, args[0], FSin); }
void MathCos(VarRegister& result, VarRegister* args, int, void*) { Dispatch(result, args[0], FCos); }
void MathTg(VarRegister& result, VarRegister* args, int, void*) { Dispatch(result, args[0], FTg); }
void MathAtg(VarRegister& result, VarRegister* args, int, void*) { Dispatch(result, args[0], FAtg); }
void MathAcos(VarRegister& result, VarRegister* args, int, void*) { Dispatch(result, args[0], FAcos); }
void MathAsin(VarRegister& result, VarRegister* args, int, void*) { Dispatch(result, args[0], FAsin); }
void MathLn(VarRegister& result, VarRegister* args, int, void*) { Dispatch(result, args[0], FLn); }
void MathLg(VarRegister& result, VarRegister* args, int, void*) { Dispatch(result, args[0], FLg); }
void MathExp(VarRegister& result, VarRegister* args, int, void*) { Dispatch(result, args[0], FExp); }
void MathLog(VarRegister& result, VarRegister* args, int, void*) {
  long double base = ArgValue(args[0]).GetDoubleNumb();
  Dispatch(result, args[1], FLog, base);
}

void MathAbs(VarRegister& result, VarRegister* args, int, void*) {
  Variable answer = ArgValue(args[0]).Module();
  result.GetTemp().Move(answer);
}

void MathConjugate(VarRegister& result, VarRegister* args, int, void*) {
  Variable answer = ArgValue(args[0]).Conjugate();
  result.GetTemp().Move(answer);
}

void Rounded(VarRegister& result, VarRegister& arg, bool up) {
  Variable& value = ArgValue(arg);
  double x = value.GetDoubleNumb();
  double y = up ? ceil(x) : floor(x);
  if (value.FollowRefs()->GetType() == ZV_DOUBLE) result = y;
  else result = (float)y;
}

void MathIntPart(VarRegister& result, VarRegister* args, int, void*) { Rounded(result, args[0], false); }
void MathIntPartEx(VarRegister& result, VarRegister* args, int, void*) { Rounded(result, args[0], true); }

// ---------------------------------------------------------------- random numbers

const int32_t kModulus = 2147483647;
const int32_t kQuotient = 127773;
const int32_t kDefaultSeed = 123459876;
const int kTableSize = 32;

struct Generator {
  int32_t State = 0;
  int32_t Table[kTableSize] = {};
  int32_t Last = 0;
  double SavedDeviate = 0;
  bool HasSaved = false;
};

Generator& Rng() {
  static Generator generator;
  return generator;
}

// One step of the generator. The products wrap modulo 2^32 (done unsigned,
// so that the wrap is defined); the true result lies within 32 bits.
int32_t Step() {
  Generator& g = Rng();
  int32_t q = g.State / kQuotient;
  uint32_t next = 16807u * (uint32_t)g.State - (uint32_t)q * (uint32_t)kModulus;
  int32_t s = (int32_t)next;
  if (s < 0) s = (int32_t)((uint32_t)s + (uint32_t)kModulus);
  g.State = s;
  return s;
}

void Seed(int32_t seed) {
  Generator& g = Rng();
  g.State = seed == kDefaultSeed ? seed : seed ^ kDefaultSeed;
  // The first eight steps only warm the generator up.
  for (int k = 0; k < 40; ++k) {
    int32_t value = Step();
    if (k >= 40 - kTableSize) g.Table[39 - k] = value;
  }
}

// A uniform value between 0 and x.
double Uniform(double x) {
  Generator& g = Rng();
  if (g.State == 0) Seed(kDefaultSeed);
  int32_t j = g.Last / 67108864;
  // The last value comes from the table and so lies in 1 to 2^31 - 2; the
  // bounds keep the index inside the table whatever it holds.
  if (j < 0) j = 0;
  if (j >= kTableSize) j = kTableSize - 1;
  g.Last = g.Table[j];
  g.Table[j] = Step();
  return (double)g.Last * x * (1.0 / 2147483647.0);
}

void MathRand(VarRegister& result, VarRegister* args, int, void*) {
  result = Uniform(ArgValue(args[0]).GetDoubleNumb());
}

void MathRandGaus1(VarRegister& result, VarRegister* args, int, void*) {
  double mean = ArgValue(args[0]).GetDoubleNumb();
  double deviation = ArgValue(args[1]).GetDoubleNumb();
  double a = deviation * sqrt(3600.0);
  double sum = 0;
  for (int i = 0; i < 300; ++i) sum += Uniform(a);
  result = mean + (sum * 0.0033333333333333335 - a * 0.5);
}

void MathRandGaus(VarRegister& result, VarRegister* args, int, void*) {
  double mean = ArgValue(args[0]).GetDoubleNumb();
  double deviation = ArgValue(args[1]).GetDoubleNumb();
  Generator& g = Rng();
  if (g.HasSaved) {
    g.HasSaved = false;
    result = mean + deviation * g.SavedDeviate;
    return;
  }
  double w1, w2, r;
  do {
    w1 = Uniform(2) - 1;
    w2 = Uniform(2) - 1;
    r = w1 * w1 + w2 * w2;
  } while (r >= 1 || r == 0);
  double fac = sqrt(-2 * log(r) / r);
  g.SavedDeviate = w1 * fac;
  g.HasSaved = true;
  result = mean + deviation * w2 * fac;
}

void MathSeedRand(VarRegister&, VarRegister* args, int, void*) { Seed(ArgValue(args[0]).GetLongNumb()); }

}  // namespace

const CFuncDef kMathFunctions[] = {
    {MathSqrt, "Sqrt(any)"},
    {MathAbs, "Abs(any)"},
    {MathConjugate, "Conjugate(any)"},
    {MathSin, "Sin(any)"},
    {MathCos, "Cos(any)"},
    {MathTg, "Tg(any)"},
    {MathAtg, "Atg(any)"},
    {MathAcos, "Acos(any)"},
    {MathAsin, "Asin(any)"},
    {MathLn, "Ln(any)"},
    {MathLg, "Lg(any)"},
    {MathLog, "Log(number, any)"},
    {MathExp, "Exp(any)"},
    {MathIntPart, "IntPart(number)"},
    {MathIntPartEx, "IntPartEx(number)"},
    {MathRand, "Rand(number)"},
    {MathRandGaus, "RandGaus(number, number)"},
    {MathRandGaus1, "RandGaus1(number, number)"},
    {MathSeedRand, "SeedRand(int)"},
    {nullptr, nullptr},
};
const int kMathFunctionCount = (int)(sizeof kMathFunctions / sizeof kMathFunctions[0]) - 1;

void RegisterMathFunctions(Engine* engine) { engine->SetCFunction(kMathFunctions, kMathFunctionCount); }
