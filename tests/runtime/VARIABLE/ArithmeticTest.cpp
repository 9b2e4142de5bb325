// Arithmetic of values: promotion of every pair of number kinds under every
// binary operator in each form (by value, into a result, compound), zero
// divisors, wrapping, the unary operators, power, concatenation, and the
// dispatch of operators to the methods of script classes.
#include <limits.h>
#include <math.h>

#include <string>
#include <vector>

#include "OperatorTest.h"
#include "ValueTest.h"
#include "Variable.h"
#include "ZelkError.h"

namespace {

// NaN serves as the marker because no defined result in the table is NaN. It compares unequal even
// to itself, so the loops look for it with isnan and not with ==.
const double none = NAN;  // the operator is not defined on the promoted type

using Operator = OperatorForms;
// The order of this array is part of the tests: the columns of Promotion::Results, the op numbers
// of the wrapping cases and the literal 3 for division all index it.
const OperatorForms* const kOperators = kOperatorForms;
// The index of % in kOperators and in Results. It is singled out because a compound remainder can
// report an error where the other operators undefined on floats report none.
const int kRemainder = 4;

// The operand of one kind for one side. The two sides get different numbers, so swapped operands
// show up: char 205 - 4 is 201, while 4 - 205 would wrap to 55. A kind that is not matched falls
// through to double.
Variable Number(const char* kind, bool left) {
  std::string k = kind;
  if (k == "char") return Variable((unsigned char)(left ? 205 : 4));
  if (k == "int") return Variable((int32_t)(left ? -7 : 2));
  if (k == "float") return Variable(left ? 7.5f : 0.5f);
  return Variable(left ? 2.5 : 4.0);
}

// Left operands char 205, int -7, float 7.5, double 2.5; right operands
// char 4, int 2, float 0.5, double 4.0.
struct Promotion {
  const char* Left;
  const char* Right;
  // The type both operands are promoted to. It is the type of a defined result, and also the type
  // the left operand of a compound assignment ends with when the operator is not defined.
  ZVARTYPE Type;
  double Results[8];  // in the order of kOperators
};

// Char results are taken modulo 256: 205 * 4 = 820, less 3 * 256, gives 52. Int division truncates
// towards zero, so -7 / 2 is -3 and -7 % 2 is -1. For the bits, 205 is 11001101 and 4 is 100,
// whose bit is already set: | gives 205, & gives 4 and ^ gives 201.
const Promotion kPromotions[] = {
    // left     right     type        +      -      *      /      %     |     &     ^
    {"char",   "char",   ZV_CHAR,   {209,   201,   52,    51,    1,    205,  4,    201}},
    {"char",   "int",    ZV_INT,    {207,   203,   410,   102,   1,    207,  0,    207}},
    {"char",   "float",  ZV_FLOAT,  {205.5, 204.5, 102.5, 410,   none, none, none, none}},
    {"char",   "double", ZV_DOUBLE, {209,   201,   820,   51.25, none, none, none, none}},
    {"int",    "char",   ZV_INT,    {-3,    -11,   -28,   -1,    -3,   -3,   0,    -3}},
    {"int",    "int",    ZV_INT,    {-5,    -9,    -14,   -3,    -1,   -5,   0,    -5}},
    {"int",    "float",  ZV_FLOAT,  {-6.5,  -7.5,  -3.5,  -14,   none, none, none, none}},
    {"int",    "double", ZV_DOUBLE, {-3,    -11,   -28,   -1.75, none, none, none, none}},
    {"float",  "char",   ZV_FLOAT,  {11.5,  3.5,   30,    1.875, none, none, none, none}},
    {"float",  "int",    ZV_FLOAT,  {9.5,   5.5,   15,    3.75,  none, none, none, none}},
    {"float",  "float",  ZV_FLOAT,  {8,     7,     3.75,  15,    none, none, none, none}},
    {"float",  "double", ZV_DOUBLE, {11.5,  3.5,   30,    1.875, none, none, none, none}},
    {"double", "char",   ZV_DOUBLE, {6.5,   -1.5,  10,    0.625, none, none, none, none}},
    {"double", "int",    ZV_DOUBLE, {4.5,   0.5,   5,     1.25,  none, none, none, none}},
    {"double", "float",  ZV_DOUBLE, {3,     2,     1.25,  5,     none, none, none, none}},
    {"double", "double", ZV_DOUBLE, {6.5,   -1.5,  10,    0.625, none, none, none, none}},
};

std::string CaseName(const Promotion& p, const Operator& op) {
  return std::string(p.Left) + " " + op.Name + " " + p.Right;
}

// The tests compare values as text, so one assertion covers type and number together, and a
// failure prints both.
class ArithmeticTest : public ValueTest {
 protected:
  // The value's number, with its type, as one text: "int -3", "float 7.5".
  static std::string Shown(const Variable& v) {
    // The name is checked for null before it goes into the string, since building a std::string
    // from a null pointer is undefined.
    const char* name = Variable::GetTypeName(v.GetType());
    std::string text = name ? name : "?";
    if (v.IsNumber()) {
      char number[40];
      // Seventeen significant digits tell any two different doubles apart. The longest text, with
      // blank, sign, point and exponent, stays well under 40 characters.
      snprintf(number, sizeof number, " %.17g", v.GetDoubleNumb());
      text += number;
    } else if (v.GetType() == ZV_STRING) {
      text += std::string(" \"") + v.GetData() + "\"";
    }
    return text;
  }
  // Builds the expected text through the same Shown, after casting the double to the promoted
  // type. The table holds only numbers that their type represents exactly, so the cast loses
  // nothing: 209 as ZV_CHAR becomes "char 209".
  static std::string Expected(ZVARTYPE type, double value) {
    Variable v(value);
    v.CastTo(type);
    return Shown(v);
  }
};

// Runs the 16 pairs through 8 operators in two forms. An operator the promoted type lacks, such as
// % on floats, must give int 0 and ERR_METHOD_NOT_FOUND.
TEST_F(ArithmeticTest, EveryPairOfNumberKindsByValue) {
  for (const Promotion& p : kPromotions) {
    for (int k = 0; k < 8; ++k) {
      const Operator& op = kOperators[k];
      // The operands are made once for both forms, so a form that changed one of them would upset
      // the check of the next.
      Variable a = Number(p.Left, true), b = Number(p.Right, false);
      bool defined = !isnan(p.Results[k]);
      for (auto form : {op.ByValue, op.Inline}) {
        // The error status outlives a call. Without clearing it here, the report of an undefined
        // operator would make the next defined one fail at ErrorPending.
        ClearErrors();
        Variable result = form(a, b);
        if (defined) {
          EXPECT_EQ(Expected(p.Type, p.Results[k]), Shown(result)) << CaseName(p, op);
          EXPECT_FALSE(ErrorPending()) << CaseName(p, op);
        } else {
          EXPECT_EQ("int 0", Shown(result)) << CaseName(p, op);
          EXPECT_EQ(ERR_METHOD_NOT_FOUND, LastErrorCode()) << CaseName(p, op);
        }
      }
    }
  }
}

// The forms with a result parameter differ from the ones by value on failure: they leave the
// result as it was and do not set it to int 0.
TEST_F(ArithmeticTest, EveryPairOfNumberKindsIntoAResult) {
  for (const Promotion& p : kPromotions) {
    for (int k = 0; k < 8; ++k) {
      const Operator& op = kOperators[k];
      Variable a = Number(p.Left, true), b = Number(p.Right, false);
      bool defined = !isnan(p.Results[k]);
      for (auto form : {op.Into, op.InlineInto}) {
        ClearErrors();
        // A String is put in first because no arithmetic result is a String. An untouched result
        // can then be told from a written one in both branches.
        Variable result = MakeString("old");
        form(result, a, b);
        if (defined) {
          EXPECT_EQ(Expected(p.Type, p.Results[k]), Shown(result)) << CaseName(p, op);
          EXPECT_FALSE(ErrorPending()) << CaseName(p, op);
        } else {
          EXPECT_EQ("String \"old\"", Shown(result)) << CaseName(p, op);
          EXPECT_EQ(ERR_METHOD_NOT_FOUND, LastErrorCode()) << CaseName(p, op);
        }
      }
    }
  }
}

// The left operand takes the promoted type; an operator that type lacks
// leaves it at that, reporting error 10 only for a remainder of two
// operands of the same type.
TEST_F(ArithmeticTest, EveryPairOfNumberKindsCompound) {
  for (const Promotion& p : kPromotions) {
    for (int k = 0; k < 8; ++k) {
      const Operator& op = kOperators[k];
      // The operands are made anew for each operator, because the compound form overwrites the
      // left one.
      Variable a = Number(p.Left, true), b = Number(p.Right, false);
      bool defined = !isnan(p.Results[k]);
      ClearErrors();
      Variable& answer = (a.*op.Compound)(b);
      // The operator must return a reference to its own left operand, not to a copy.
      EXPECT_EQ(&a, &answer);
      if (defined) {
        EXPECT_EQ(Expected(p.Type, p.Results[k]), Shown(a)) << CaseName(p, op);
        EXPECT_FALSE(ErrorPending()) << CaseName(p, op);
      } else {
        // The old value comes from a fresh operand, since a has already been changed. For int -7
        // %= float 0.5 the expected text is "float -7": the new type with the old number.
        EXPECT_EQ(Expected(p.Type, Number(p.Left, true).GetDoubleNumb()), Shown(a)) << CaseName(p, op);
        // The right operand is compared with the type the left one has after promotion. So int %=
        // float counts as the same type and reports error 10, while float %= int does not and
        // reports nothing.
        bool sameType = b.GetType() == p.Type;
        EXPECT_EQ(k == kRemainder && sameType ? ERR_DIVIDE_BY_ZERO : 0, LastErrorCode()) << CaseName(p, op);
      }
    }
  }
}

// A zero divisor is reported as ERR_DIVIDE_BY_ZERO even for a remainder of floats, which with
// another divisor would be ERR_METHOD_NOT_FOUND. What is left behind depends on the form: int 0,
// the old result, or the promoted dividend.
TEST_F(ArithmeticTest, ZeroDivisorsAreError10WithTheFallbackOfEachForm) {
  const Variable dividends[] = {Variable((unsigned char)9), Variable(5), Variable(5.0f), Variable(5.0)};
  // Negative zero and NaN count as zero divisors too, so a plain comparison with 0 would not be
  // enough: NaN == 0 is false.
  const Variable zeros[] = {Variable((unsigned char)0), Variable(0), Variable(0.0f), Variable(-0.0), Variable(NAN)};
  for (const Variable& a : dividends) {
    for (const Variable& zero : zeros) {
      // Index 3 is division in the order of kOperators.
      for (int k : {3, kRemainder}) {
        const Operator& op = kOperators[k];
        std::string what = Shown(a) + " " + op.Name + " " + Shown(zero);
        for (auto form : {op.ByValue, op.Inline}) {
          ClearErrors();
          EXPECT_EQ("int 0", Shown(form(a, zero))) << what;
          EXPECT_EQ(ERR_DIVIDE_BY_ZERO, LastErrorCode()) << what;
        }
        for (auto form : {op.Into, op.InlineInto}) {
          ClearErrors();
          Variable result = MakeString("kept");
          form(result, a, zero);
          EXPECT_EQ("String \"kept\"", Shown(result)) << what;
          EXPECT_EQ(ERR_DIVIDE_BY_ZERO, LastErrorCode()) << what;
        }
        ClearErrors();
        // One copy goes through the operator and the other only through the cast. They must end
        // alike: char 9 /= float 0 leaves "float 9", with the number kept and the type changed.
        Variable target = a, promoted = a;
        promoted.CastTo(TopType((ZVARTYPE)a.GetType(), (ZVARTYPE)zero.GetType()));
        (target.*op.Compound)(zero);
        EXPECT_EQ(Shown(promoted), Shown(target)) << what;
        EXPECT_EQ(ERR_DIVIDE_BY_ZERO, LastErrorCode()) << what;
      }
    }
  }
}

// Integers wrap and never trap, the smallest int divided by -1 included.
TEST_F(ArithmeticTest, IntegersWrapWithoutAReport) {
  struct Case {
    // An index into kOperators: 0 to 4 stand for +, -, *, / and %.
    int op;
    Variable a, b;
    const char* expected;
  };
  // 65536 * 65536 is 2^32, whose low 32 bits are 0. For chars, 200 + 100 = 300 wraps to 44 and 5 -
  // 10 = -5 wraps to 251, but char 200 + int 100 is promoted first and stays 300. A remainder
  // takes the sign of the dividend, so 7 % -2 is 1.
  const Case cases[] = {
      {0, Variable(INT32_MAX), Variable(1), "int -2147483648"},
      {1, Variable(INT32_MIN), Variable(1), "int 2147483647"},
      {2, Variable(65536), Variable(65536), "int 0"},
      {3, Variable(INT32_MIN), Variable(-1), "int -2147483648"},
      {4, Variable(INT32_MIN), Variable(-1), "int 0"},
      {0, Variable((unsigned char)200), Variable((unsigned char)100), "char 44"},
      {1, Variable((unsigned char)5), Variable((unsigned char)10), "char 251"},
      {0, Variable((unsigned char)200), Variable(100), "int 300"},
      {3, Variable((unsigned char)250), Variable((unsigned char)7), "char 35"},
      {3, Variable(-7), Variable(2), "int -3"},
      {4, Variable(-7), Variable(2), "int -1"},
      {4, Variable(7), Variable(-2), "int 1"},
      {3, Variable(7), Variable(2.0f), "float 3.5"},
  };
  for (const Case& c : cases) {
    const Operator& op = kOperators[c.op];
    std::string what = Shown(c.a) + " " + op.Name + " " + Shown(c.b);
    ClearErrors();
    EXPECT_EQ(c.expected, Shown(op.ByValue(c.a, c.b))) << what;
    EXPECT_EQ(c.expected, Shown(op.Inline(c.a, c.b))) << what;
    // Two separate results, so that one form cannot pass on what the other wrote.
    Variable into, fast;
    op.Into(into, c.a, c.b);
    op.InlineInto(fast, c.a, c.b);
    EXPECT_EQ(c.expected, Shown(into)) << what;
    EXPECT_EQ(c.expected, Shown(fast)) << what;
    // The compound form runs last and on a copy, because it changes its left operand and the cases
    // are const.
    Variable target = c.a;
    (target.*op.Compound)(c.b);
    EXPECT_EQ(c.expected, Shown(target)) << what;
    EXPECT_FALSE(ErrorPending()) << what;
  }
}

TEST_F(ArithmeticTest, CompoundAssignmentPromotesTheLeftOperand) {
  Variable a(7);
  a += Variable(0.5f);
  EXPECT_EQ("float 7.5", Shown(a));
  Variable c((unsigned char)200);
  // The promotion comes before the addition. Added as chars, 200 + 100 would have given 44.
  c += Variable(100);
  EXPECT_EQ("int 300", Shown(c));
  Variable six(6);
  // There is no | for floats, so the 6 is only turned into a float. An int 6 | 1 would have been
  // 7. Unlike the form by value, this one reports nothing.
  six |= Variable(1.0f);
  EXPECT_EQ("float 6", Shown(six));
  Variable seven(7);
  seven += Variable((unsigned char)5);
  EXPECT_EQ("int 12", Shown(seven));
  Variable d(1.5);
  d *= Variable(2);
  EXPECT_EQ("double 3", Shown(d));
  EXPECT_FALSE(ErrorPending());
}

TEST_F(ArithmeticTest, OperandsThatAreNoNumbers) {
  Variable yes;
  yes.SetTrue();
  struct Case {
    const char* what;
    Variable a, b;
    uint16_t error;
  };
  // The left operand mostly decides. A left operand that is no number reports the missing method,
  // and so does an empty right one, while a String to the right of a number is passed over in
  // silence. The value is int 0 in all five cases, so only the error code tells them apart.
  const Case cases[] = {
      {"boolean + int", yes, Variable(1), ERR_METHOD_NOT_FOUND},
      {"empty + int", Variable(), Variable(1), ERR_METHOD_NOT_FOUND},
      {"int + empty", Variable(1), Variable(), ERR_METHOD_NOT_FOUND},
      {"String + int", MakeString("a"), Variable(1), ERR_METHOD_NOT_FOUND},
      // A number on the left with no global operator: silently nothing.
      {"int + String", Variable(1), MakeString("a"), 0},
  };
  for (const Case& c : cases) {
    ClearErrors();
    EXPECT_EQ("int 0", Shown(c.a + c.b)) << c.what;
    EXPECT_EQ(c.error, LastErrorCode()) << c.what;
    ClearErrors();
    Variable result = MakeString("kept");
    // The same addition into a result must agree on the error code, but keeps the old String where
    // the form by value gave int 0.
    __AddNumb(result, c.a, c.b);
    EXPECT_EQ("String \"kept\"", Shown(result)) << c.what;
    EXPECT_EQ(c.error, LastErrorCode()) << c.what;
  }
  ClearErrors();
  Variable truth = yes;
  truth += Variable(1);
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, LastErrorCode());
  // The failed assignment leaves the boolean true, and the error text names the compound operator,
  // not the plain one.
  EXPECT_EQ(1, truth.IsTrue());
  EXPECT_NE(std::string::npos, LastErrorText().find("+="));

  ClearErrors();
  Variable n(1);
  // Compound assignment is stricter than the silent int + String above: it reports
  // ERR_MUST_BE_NUMBER and the int keeps its value.
  n += MakeString("a");
  EXPECT_EQ(ERR_MUST_BE_NUMBER, LastErrorCode());
  EXPECT_EQ("int 1", Shown(n));
}

TEST_F(ArithmeticTest, UnaryOperatorsOnNumbers) {
  struct Case {
    Variable value;
    const char *module, *minus, *complement;
  };
  // The smallest int has no positive counterpart, so its modulus and its negation wrap back to
  // itself. Char 5 comes out of the minus unchanged. The complement works in the width of the
  // type: 255 - 5 = 250 for a char, and -(-3) - 1 = 2 for an int. Floats and doubles have none.
  const Case cases[] = {
      {Variable((unsigned char)5), "char 5", "char 5", "char 250"},
      {Variable(-3), "int 3", "int 3", "int 2"},
      {Variable(INT32_MIN), "int -2147483648", "int -2147483648", "int 2147483647"},
      {Variable(0), "int 0", "int 0", "int -1"},
      {Variable(-2.5f), "float 2.5", "float 2.5", "int 0"},
      {Variable(2.5), "double 2.5", "double -2.5", "int 0"},
  };
  for (const Case& c : cases) {
    ClearErrors();
    EXPECT_EQ(c.module, Shown(c.value.Module())) << Shown(c.value);
    EXPECT_EQ(c.minus, Shown(-c.value)) << Shown(c.value);
    EXPECT_EQ(Shown(c.value), Shown(c.value.Conjugate())) << Shown(c.value);
    // This check has to stand before the complement, which reports an error for float and double.
    EXPECT_FALSE(ErrorPending()) << Shown(c.value);
    EXPECT_EQ(c.complement, Shown(~c.value)) << Shown(c.value);
    // Relies on the order of the type constants: float and double are not below ZV_FLOAT, char and
    // int are.
    EXPECT_EQ(c.value.GetType() >= ZV_FLOAT ? ERR_METHOD_NOT_FOUND : 0, LastErrorCode()) << Shown(c.value);
  }
  // The modulus negates what is not greater than 0: -0 and NaN too.
  Variable minusZero(-0.0f), nan((double)NAN);
  // Only signbit can show this: -0 and 0 compare equal, and NaN equals nothing.
  EXPECT_FALSE(signbit(minusZero.Module().GetFloat()));
  EXPECT_TRUE(signbit(nan.Module().GetDouble()) != signbit(nan.GetDouble()));
}

TEST_F(ArithmeticTest, IncrementAndDecrementWrapIntegers) {
  struct Case {
    Variable value;
    const char *increased, *decreased;
  };
  // Chars wrap between 255 and 0, and the largest int steps to the smallest, without a report.
  // Floats and doubles simply move by 1.
  const Case cases[] = {
      {Variable((unsigned char)255), "char 0", "char 254"},
      {Variable((unsigned char)0), "char 1", "char 255"},
      {Variable(INT32_MAX), "int -2147483648", "int 2147483646"},
      {Variable(1.5f), "float 2.5", "float 0.5"},
      {Variable(-1.0), "double 0", "double -2"},
  };
  for (const Case& c : cases) {
    Variable up = c.value, down = c.value;
    // The prefix operator must return the variable itself, not a copy of it.
    EXPECT_EQ(&up, &++up);
    --down;
    EXPECT_EQ(c.increased, Shown(up)) << Shown(c.value);
    EXPECT_EQ(c.decreased, Shown(down)) << Shown(c.value);
  }
  EXPECT_FALSE(ErrorPending());
  Variable yes;
  yes.SetTrue();
  ++yes;
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, LastErrorCode());
}

TEST_F(ArithmeticTest, PowerGivesAFloatUnlessTheBaseIsADouble) {
  struct Case {
    Variable base, exponent;
    const char* expected;
  };
  // The exponent has no say in the type of the result: 2 ** -1.0 stays a float although the
  // exponent is a double, and 2.5 ** char 2 is a double.
  const Case cases[] = {
      {Variable(2), Variable(3), "float 8"},
      {Variable((unsigned char)3), Variable(2), "float 9"},
      {Variable(1.5f), Variable(2), "float 2.25"},
      {Variable(2), Variable(-1.0), "float 0.5"},
      {Variable(2.5), Variable((unsigned char)2), "double 6.25"},
      {Variable(2.0), Variable(0.5f), "double 1.4142135623730951"},
  };
  for (const Case& c : cases) {
    Variable result = MakeString("old");
    Power(result, c.base, c.exponent);
    EXPECT_EQ(c.expected, Shown(result)) << Shown(c.base) << " ** " << Shown(c.exponent);
  }
  EXPECT_FALSE(ErrorPending());
  Variable yes, result = MakeString("kept");
  yes.SetTrue();
  // A base that is no number reports the missing method and leaves the result alone, like the
  // binary operators.
  Power(result, yes, Variable(2));
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, LastErrorCode());
  EXPECT_EQ("String \"kept\"", Shown(result));
}

TEST_F(ArithmeticTest, ConcatenationAppendsTextsBytesAndElements) {
  struct Case {
    const char* what;
    Variable other;
    const char* text;
  };
  // An int is appended as one character: 65 + 256 = 321 has the low byte 65, which is 'A'.
  const Case cases[] = {
      {"a char", Variable('!'), "ab!"},
      {"an int adds its low byte", Variable(65 + 256), "abA"},
      {"a String", MakeString("cd"), "abcd"},
      {"a function's text", Variable(ZV_SFUNC, "f;"), "abf;"},
  };
  for (const Case& c : cases) {
    Variable s = MakeString("ab");
    // Works on a copy, because MoveConcat empties its argument and the cases are const.
    Variable other = c.other;
    // For texts, Concat returns the new length in characters.
    EXPECT_EQ((int32_t)strlen(c.text), s.Concat(other)) << c.what;
    EXPECT_STREQ(c.text, s.GetData()) << c.what;
    EXPECT_EQ(c.other.GetType(), other.GetType()) << c.what;
    Variable moved = MakeString("ab");
    // Here other still holds its value, which the check after Concat has just shown through its
    // type. The move gives the same text but leaves the source empty, even when that is a plain
    // char or int.
    moved.MoveConcat(other);
    EXPECT_STREQ(c.text, moved.GetData()) << c.what;
    EXPECT_EQ(ZV_EMPTY, other.GetType()) << c.what;
  }
  EXPECT_FALSE(ErrorPending());

  Variable w;
  Variable two(2), three(3);
  w.vAppend(two);
  w.vAppend(three);
  Variable vector;
  vector.ExpandToVector(1);
  vector[0] = 1;
  // The vector goes from [1] to [1, 2, 3], and the answer is the new number of elements. The
  // source keeps its two, which the move below needs.
  EXPECT_EQ(3, vector.Concat(w));
  EXPECT_EQ(3, vector[2].GetLong());
  EXPECT_EQ(2, w.GetDim());
  // Appending the same two elements again makes [1, 2, 3, 2, 3]. This time they are taken out of
  // w, which keeps its places but holds empty values.
  EXPECT_EQ(5, vector.MoveConcat(w));
  EXPECT_EQ(3, vector[4].GetLong());
  EXPECT_EQ(ZV_EMPTY, w[1].GetType()) << "the elements were taken";
}

TEST_F(ArithmeticTest, ConcatenationOfAnotherKindGoesToTheConcatenationMethod) {
  Variable s = MakeString("ab");
  Variable vector;
  vector.ExpandToVector(2);
  // An answer of 0 means nothing was appended: a String cannot take a vector, so the method "@="
  // is looked up and not found, and the text stays as it was.
  EXPECT_EQ(0, s.Concat(vector));
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, LastErrorCode());
  EXPECT_NE(std::string::npos, LastErrorText().find("@="));
  EXPECT_STREQ("ab", s.GetData());

  ClearErrors();
  Variable n(5), text = MakeString("x");
  EXPECT_EQ(0, n.Concat(text));
  EXPECT_FALSE(ErrorPending()) << "a number asks the global operator silently";
  ClearErrors();
  Variable empty;
  EXPECT_EQ(0, empty.Concat(text));
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, LastErrorCode());
}

// ---------------------------------------------------------------- operator methods

class OverloadTest : public OperatorTest {
 protected:
  // The base SetUp runs first, because Define needs the environment it prepares. The class K is
  // made again for each test, so methods added by one test do not reach another.
  void SetUp() override {
    OperatorTest::SetUp();
    K = Define("K", {}, {"x"});
  }
  // An operator method that records its argument and answers `answer`.
  OperatorHandler Answer(Variable answer) {
    // The handler keeps its own copy of the answer, since it runs long after Answer has returned.
    // It also captures the fixture, so it must not be called once the fixture is gone.
    return [this, answer](VarRegister& result, Variable*, VarRegister* args, int count) {
      Seen.push_back(count ? Text(args[0].GetVar()) : "none");
      result.Load(answer);
    };
  }
  // Gives the number for ints only. Anything else is shown by its type name alone, so an instance
  // appears as "unknown user-defined class".
  static std::string Text(const Variable& v) {
    if (v.GetType() == ZV_INT) return "int " + std::to_string(v.GetLong());
    const char* name = Variable::GetTypeName(v.GetType());
    return name ? name : "?";
  }
  VarClass* K = nullptr;
  // The first argument of each call to an Answer handler, in call order, or "none" for a call
  // without arguments.
  std::vector<std::string> Seen;
};

TEST_F(OverloadTest, AnInstanceOnTheLeftRunsItsClassesBinaryMethod) {
  Def(K, "+", {ZV_NUMBER}, Answer(Variable(42)));
  Def(K, "**", {ZV_NUMBER}, Answer(Variable(8)));
  Variable k = New(K);
  EXPECT_EQ(42, (k + Variable(3)).GetLong());
  Variable result = MakeString("old");
  Add(result, k, Variable(4));
  EXPECT_EQ(42, result.GetLong());
  Power(result, k, Variable(5));
  EXPECT_EQ(8, result.GetLong());
  // The answers are fixed numbers, so the results alone would not show which operand was passed.
  // Seen proves the arguments and Ops.Runs proves which method ran.
  EXPECT_EQ((std::vector<std::string>{"int 3", "int 4", "int 5"}), Seen);
  EXPECT_EQ((std::vector<std::string>{"K::+", "K::+", "K::**"}), Ops.Runs);
  EXPECT_FALSE(ErrorPending());
  // No method accepts a String argument.
  EXPECT_EQ(0, (k + MakeString("s")).GetLong());
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, LastErrorCode());
}

TEST_F(OverloadTest, ANumberOnTheLeftAsksTheGlobalOperatorsOfTheSystemClass) {
  Variable k = New(K);
  EXPECT_EQ("int 0", Text(Variable(3) + k));
  EXPECT_FALSE(ErrorPending()) << "without a global operator nothing is reported";

  // The parameter list reads as a number followed by an object of the class K: ZV_OBJECT takes the
  // name ID of the class as its next word.
  Words numberAndK = {ZV_NUMBER, ZV_OBJECT, ID("K")};
  Def(System(), "+", numberAndK, [this](VarRegister& result, Variable* self, VarRegister* args, int) {
    // A global operator has no object of its own. Both operands arrive as arguments, the left one
    // first.
    EXPECT_EQ(nullptr, self);
    Seen.push_back(Text(args[0].GetVar()) + " with " + Text(args[1].GetVar()));
    result = 99;
  });
  EXPECT_EQ(99, (Variable(3) + k).GetLong());
  EXPECT_EQ((std::vector<std::string>{"int 3 with unknown user-defined class"}), Seen);
  EXPECT_EQ((std::vector<std::string>{"Zelk::+"}), Ops.Runs);
}

TEST_F(OverloadTest, CompoundAssignmentRunsTheCompoundMethodAndDiscardsItsResult) {
  Def(K, "+=", {ZV_NUMBER}, [](VarRegister& result, Variable* self, VarRegister* args, int) {
    // The method works on the left operand through self. Its result 7 must not replace k, which
    // the checks below find still an object with the field set to 5.
    Field(*self, "x") = args[0].GetVar();
    result = 7;
  });
  Variable k = New(K);
  k += Variable(5);
  EXPECT_EQ(ZV_OBJECT, k.GetType());
  EXPECT_EQ(5, Field(k, "x").GetLong());

  Def(System(), "-=", {ZV_NUMBER, ZV_OBJECT, ID("K")}, [](VarRegister&, Variable*, VarRegister* args, int) {
    // The first argument designates the left operand itself, so writing to it is how a global
    // compound operator changes a number: n goes from 3 to 1000.
    args[0].GetVar() = 1000;
  });
  Variable n(3);
  n -= k;
  EXPECT_EQ(1000, n.GetLong());
  EXPECT_FALSE(ErrorPending());
  Variable m(3);
  // No global *= is defined, so the assignment falls back to requiring a number on the right.
  m *= k;
  EXPECT_EQ(ERR_MUST_BE_NUMBER, LastErrorCode());
}

TEST_F(OverloadTest, UnaryOperatorsRunTheMethodsWithoutParameters) {
  // The modulus looks for a method named Norm, the conjugate for Conjugate, and the others for
  // their own symbol. The empty parameter list is what makes "-" unary here.
  const char* names[] = {"-", "Norm", "Conjugate", "~", "++", "--"};
  // Each method answers its position plus 1, so a call that reached the wrong one would return the
  // wrong number.
  for (int i = 0; i < 6; ++i) Def(K, names[i], {}, Answer(Variable(i + 1)));
  Variable k = New(K);
  EXPECT_EQ(1, (-k).GetLong());
  EXPECT_EQ(2, k.Module().GetLong());
  EXPECT_EQ(3, k.Conjugate().GetLong());
  EXPECT_EQ(4, (~k).GetLong());
  // The methods for ++ and -- answer 5 and 6, but those answers are dropped: the expression yields
  // k itself, and k stays an object.
  EXPECT_EQ(&k, &++k);
  --k;
  EXPECT_EQ(ZV_OBJECT, k.GetType());
  EXPECT_EQ((std::vector<std::string>{"K::-", "K::Norm", "K::Conjugate", "K::~", "K::++", "K::--"}), Ops.Runs);
  EXPECT_FALSE(ErrorPending());
}

TEST_F(OverloadTest, AHandlerThatClearsTheReportGetsASecondAttempt) {
  Variable k = New(K);
  // The handler supplies the missing method while the error is being reported, and clears the
  // status. The operator is then tried again and finds it, although k was created before the
  // method existed.
  Processor->Handler = [this](int32_t code) {
    if (code != ERR_METHOD_NOT_FOUND) return;
    Def(K, "-", {ZV_NUMBER}, Answer(Variable(11)));
    ClearErrorStatus();
  };
  EXPECT_EQ(11, (k - Variable(1)).GetLong());
  // A single report shows that the second attempt succeeded and did not go through the handler
  // again.
  EXPECT_EQ((std::vector<int32_t>{ERR_METHOD_NOT_FOUND}), ReportedCodes());
  EXPECT_FALSE(ErrorPending());
}

TEST_F(OverloadTest, WithoutAHandlerTheMissingOperatorIsReportedOnce) {
  Variable k = New(K);
  EXPECT_EQ(0, (k * Variable(2)).GetLong());
  // With the status left standing there is no second attempt, so the list holds one code and not
  // two.
  EXPECT_EQ((std::vector<int32_t>{ERR_METHOD_NOT_FOUND}), ReportedCodes());
  EXPECT_TRUE(Ops.Runs.empty());
}

// A method may answer with an l-value; the variable it designates keeps its
// value in every form.
TEST_F(OverloadTest, AnLValueResultIsCopiedAndTheVariableKeepsItsValue) {
  Def(K, "+", {ZV_NUMBER}, [](VarRegister& result, Variable* self, VarRegister*, int) {
    result.PointTo(&Field(*self, "x"));
  });
  Def(K, "**", {ZV_NUMBER}, [](VarRegister& result, Variable* self, VarRegister*, int) {
    result.PointTo(&Field(*self, "x"));
  });
  Variable k = New(K);
  // The field is read by three operators in turn. If one of them took the text out of it and did
  // not copy it, a later comparison would find it gone.
  Field(k, "x") = "field";
  EXPECT_STREQ("field", (k + Variable(1)).GetData());
  Variable into, power;
  Add(into, k, Variable(1));
  Power(power, k, Variable(1));
  EXPECT_STREQ("field", into.GetData());
  EXPECT_STREQ("field", power.GetData());
  EXPECT_STREQ("field", Field(k, "x").GetData());
}

TEST_F(OverloadTest, AVectorNeverLooksForAnIndexMethod) {
  Variable vector;
  vector.ExpandToVector(1);
  VarRegister result;
  // Both calls return 0, as no method ran. Only the error status separates the name "[]", which is
  // given up silently for a vector, from "+", which is reported.
  EXPECT_EQ(0, VariablePeer::_OverloadBOperator(vector, ID("[]"), result, Variable(0)));
  EXPECT_FALSE(ErrorPending());
  EXPECT_EQ(0, VariablePeer::_OverloadBOperator(vector, ID("+"), result, Variable(0)));
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, LastErrorCode());
}

TEST_F(OverloadTest, ConcatenationRunsTheConcatenationMethod) {
  Def(K, "@=", {kParamAny}, Answer(Variable(0)));
  Variable k = New(K), text = MakeString("tail");
  // The 0 is not a sign of failure here, as it is for a missing method. That the method ran is
  // seen from Ops.Runs and from the absence of an error.
  EXPECT_EQ(0, k.Concat(text));
  EXPECT_EQ((std::vector<std::string>{"K::@="}), Ops.Runs);
  EXPECT_EQ(ZV_STRING, text.GetType());
  // The moving form empties its argument even though the method, and not the built-in
  // concatenation, handled it.
  k.MoveConcat(text);
  EXPECT_EQ(ZV_EMPTY, text.GetType()) << "taken after a successful method";
  EXPECT_FALSE(ErrorPending());
}

}  // namespace
