// The handlers that compute values: binary arithmetic with its direct
// number cases (wrapping chars and ints, unsigned char division, INT_MIN / -1
// and INT_MIN % -1 without a trap) and the value library's promotion, the
// logical operators on booleans, comparisons, concatenation, the unary
// operators, conversions (floating values outside the int range included)
// and the pointer operators (the address of a temporary refused). First on
// registers built by hand, then end to end through scripts.
#include <gtest/gtest.h>

#include <windows.h>

#include <limits.h>
#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "BCODE.h"
#include "Engine.h"
#include "HandEngine.h"
#include "OPDEF.h"
#include "Object.h"
#include "ScriptHarness.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

class ArithmeticOpTest : public HandEngineFixture<> {
 protected:
  // Runs the opcode on the two values pushed as temporaries: the result in
  // the accumulator, the error, and the stack back at its base.
  void ExpectBinary(uint32_t op, Variable (*left)(), Variable (*right)(), const char* result, uint16_t error) {
    Processor->Reset();
    Processor->PushTemp(left());
    Processor->PushTemp(right());
    Processor->Run(op);
    std::string label = std::string(GetOpcodeName(op)) + " " + ShowValue(left()) + ", " + ShowValue(right());
    EXPECT_EQ(ShowValue(Processor->AccValue()), result) << label;
    EXPECT_EQ(Processor->Error(), error) << label;
    EXPECT_EQ(Processor->GetDepth(), Base) << label;
  }
};

// ---------------------------------------------------------------- binary operators

struct BinaryCase {
  uint32_t op;
  Variable (*left)();
  Variable (*right)();
  const char* result;  // null: not checked (any value after the error)
  uint16_t error;
};

const BinaryCase kBinaries[] = {
    // chars wrap modulo 256 and divide unsigned
    {BC_ADD, [] { return Char(250); }, [] { return Char(10); }, "char 4", 0},
    {BC_SUB, [] { return Char(3); }, [] { return Char(5); }, "char 254", 0},
    {BC_MUL, [] { return Char(16); }, [] { return Char(17); }, "char 16", 0},
    {BC_DIV, [] { return Char(200); }, [] { return Char(3); }, "char 66", 0},
    {BC_REST, [] { return Char(200); }, [] { return Char(7); }, "char 4", 0},
    // ints wrap modulo 2^32, divide toward zero, remainder takes the
    // dividend's sign
    {BC_ADD, [] { return Int(INT_MAX); }, [] { return Int(1); }, "int -2147483648", 0},
    {BC_SUB, [] { return Int(INT_MIN); }, [] { return Int(1); }, "int 2147483647", 0},
    {BC_MUL, [] { return Int(65536); }, [] { return Int(65537); }, "int 65536", 0},
    {BC_DIV, [] { return Int(-7); }, [] { return Int(2); }, "int -3", 0},
    {BC_REST, [] { return Int(-7); }, [] { return Int(2); }, "int -1", 0},
    {BC_REST, [] { return Int(7); }, [] { return Int(-2); }, "int 1", 0},
    // the smallest int by -1: no trap
    {BC_DIV, [] { return Int(INT_MIN); }, [] { return Int(-1); }, "int -2147483648", 0},
    {BC_REST, [] { return Int(INT_MIN); }, [] { return Int(-1); }, "int 0", 0},
    // zero divisors
    {BC_DIV, [] { return Int(1); }, [] { return Int(0); }, nullptr, ERR_DIVIDE_BY_ZERO},
    {BC_REST, [] { return Int(1); }, [] { return Int(0); }, nullptr, ERR_DIVIDE_BY_ZERO},
    {BC_DIV, [] { return Char(1); }, [] { return Char(0); }, nullptr, ERR_DIVIDE_BY_ZERO},
    {BC_DIV, [] { return Float(1); }, [] { return Float(0); }, nullptr, ERR_DIVIDE_BY_ZERO},
    {BC_DIV, [] { return Double(1); }, [] { return Double(0); }, nullptr, ERR_DIVIDE_BY_ZERO},
    // floats in single precision, doubles through the value library
    {BC_ADD, [] { return Float(0.5f); }, [] { return Float(0.25f); }, "float 0.75", 0},
    {BC_DIV, [] { return Float(1); }, [] { return Float(4); }, "float 0.25", 0},
    {BC_MUL, [] { return Double(1.5); }, [] { return Double(4); }, "double 6", 0},
    {BC_SUB, [] { return Double(1); }, [] { return Double(0.25); }, "double 0.75", 0},
    // mixed types are promoted by the value library
    {BC_ADD, [] { return Int(3); }, [] { return Float(0.5f); }, "float 3.5", 0},
    {BC_ADD, [] { return Char(200); }, [] { return Int(100); }, "int 300", 0},
    {BC_DIV, [] { return Int(7); }, [] { return Double(2); }, "double 3.5", 0},
    {BC_REST, [] { return Float(1); }, [] { return Float(1); }, nullptr, ERR_METHOD_NOT_FOUND},
    // power: a float for a char, int or float base, a double for a double
    {BC_POWER, [] { return Int(2); }, [] { return Int(10); }, "float 1024", 0},
    {BC_POWER, [] { return Double(2); }, [] { return Int(-1); }, "double 0.5", 0},
    // bits
    {BC_BAND, [] { return Int(0xF0F); }, [] { return Int(0x0FF); }, "int 15", 0},
    {BC_BOR, [] { return Char(0xF0); }, [] { return Char(0x0F); }, "char 255", 0},
    {BC_BXOR, [] { return Int(-1); }, [] { return Int(1); }, "int -2", 0},
    {BC_BAND, [] { return Char(0xFF); }, [] { return Int(0x1F0); }, "int 240", 0},
};

TEST_F(ArithmeticOpTest, BinaryOperatorsLeaveTheResultAndPopBoth) {
  for (const BinaryCase& c : kBinaries) {
    Processor->Reset();
    Variable left = c.left();
    Variable right = c.right();
    std::string label = std::string(GetOpcodeName(c.op)) + " " + ShowValue(left) + ", " + ShowValue(right);
    Processor->PushAt(&left);
    Processor->PushTemp(right);
    Processor->Run(c.op);
    EXPECT_EQ(Processor->Error(), c.error) << label;
    EXPECT_EQ(Processor->GetDepth(), Base) << label;
    EXPECT_EQ(Processor->Acc().GetType(), VarRegister::kOwnValue) << label;
    if (c.result) EXPECT_EQ(ShowValue(Processor->AccValue()), c.result) << label;
    // The operands are never changed.
    EXPECT_EQ(ShowValue(left), ShowValue(c.left())) << label;
  }
}

TEST_F(ArithmeticOpTest, ResultReplacesAnOwnHeapValue) {
  Processor->AccTemp(Text("released"));
  Processor->PushTemp(Int(2));
  Processor->PushTemp(Int(3));
  Processor->Run(BC_MUL);
  EXPECT_EQ(ShowValue(Processor->AccValue()), "int 6");
}

// ---------------------------------------------------------------- logic

struct LogicCase {
  uint32_t op;
  Variable (*left)();
  Variable (*right)();
  const char* result;
  uint16_t error;
};

const LogicCase kLogic[] = {
    {BC_LAND, [] { return Bool(1); }, [] { return Bool(1); }, "boolean true", 0},
    {BC_LAND, [] { return Bool(1); }, [] { return Bool(0); }, "boolean false", 0},
    {BC_LAND, [] { return Bool(0); }, [] { return Int(5); }, "boolean false", 0},
    {BC_LAND, [] { return Int(1); }, [] { return Bool(1); }, "boolean false", ERR_MUST_BE_BOOLEAN},
    {BC_LAND, [] { return Bool(1); }, [] { return Int(1); }, "boolean false", ERR_MUST_BE_BOOLEAN},
    {BC_LOR, [] { return Bool(0); }, [] { return Bool(1); }, "boolean true", 0},
    {BC_LOR, [] { return Bool(1); }, [] { return Int(5); }, "boolean true", 0},
    {BC_LOR, [] { return Bool(0); }, [] { return Int(5); }, "boolean false", ERR_MUST_BE_BOOLEAN},
    {BC_LOR, [] { return Int(1); }, [] { return Bool(1); }, "boolean true", ERR_MUST_BE_BOOLEAN},
    {BC_LXOR, [] { return Bool(1); }, [] { return Bool(0); }, "boolean true", 0},
    {BC_LXOR, [] { return Bool(1); }, [] { return Bool(1); }, "boolean false", 0},
    {BC_LXOR, [] { return Int(1); }, [] { return Bool(1); }, "boolean true", ERR_MUST_BE_BOOLEAN},
};

TEST_F(ArithmeticOpTest, LogicalOperatorsWorkOnBooleansOnly) {
  for (const LogicCase& c : kLogic) ExpectBinary(c.op, c.left, c.right, c.result, c.error);
}

// ---------------------------------------------------------------- comparisons

struct CompareCase {
  uint32_t op;
  Variable (*left)();
  Variable (*right)();
  const char* result;
};

const CompareCase kComparisons[] = {
    // chars compare unsigned, ints signed
    {BC_LW, [] { return Char(200); }, [] { return Char(100); }, "boolean false"},
    {BC_GR, [] { return Char(200); }, [] { return Char(100); }, "boolean true"},
    {BC_LW, [] { return Int(-1); }, [] { return Int(1); }, "boolean true"},
    {BC_LWEQ, [] { return Int(2); }, [] { return Int(2); }, "boolean true"},
    {BC_GREQ, [] { return Int(1); }, [] { return Int(2); }, "boolean false"},
    {BC_EQ, [] { return Bool(1); }, [] { return Bool(1); }, "boolean true"},
    {BC_NEQ, [] { return Float(1); }, [] { return Float(2); }, "boolean true"},
    {BC_GR, [] { return Double(2.5); }, [] { return Double(2.25); }, "boolean true"},
    // a NaN is equal to every number
    {BC_EQ, [] { return Double(NAN); }, [] { return Double(1); }, "boolean true"},
    {BC_CMP, [] { return Float(NAN); }, [] { return Float(1); }, "int 0"},
    // mixed types through the value library
    {BC_EQ, [] { return Int(2); }, [] { return Float(2); }, "boolean true"},
    {BC_LW, [] { return Char(1); }, [] { return Double(1.5); }, "boolean true"},
    {BC_EQ, [] { return Text("ab"); }, [] { return Text("ab"); }, "boolean true"},
    {BC_LW, [] { return Text("ab"); }, [] { return Text("b"); }, "boolean true"},
    {BC_CMP, [] { return Float(2); }, [] { return Float(2); }, "int 0"},
    {BC_CMP, [] { return Int(3); }, [] { return Int(-3); }, "int 1"},
    {BC_CMP, [] { return Char(3); }, [] { return Char(250); }, "int -1"},
    {BC_CMP, [] { return Text("b"); }, [] { return Text("a"); }, "int 1"},
};

TEST_F(ArithmeticOpTest, ComparisonsGiveBooleansAndCmpAnInt) {
  for (const CompareCase& c : kComparisons) ExpectBinary(c.op, c.left, c.right, c.result, 0);
}

// ---------------------------------------------------------------- concatenation

TEST_F(ArithmeticOpTest, ConcatCopiesTheLeftAndAppendsTheRight) {
  Variable left = Text("ab");
  Processor->PushAt(&left);
  Processor->PushTemp(Text("cd"));
  Processor->Run(BC_CONCAT);
  EXPECT_EQ(ShowValue(Processor->AccValue()), "String abcd");
  EXPECT_EQ(ShowValue(left), "String ab");
  EXPECT_EQ(Processor->GetDepth(), Base);

  // A char or int on the right appends its byte.
  Variable right = Int('A');
  Processor->PushTemp(Text("n="));
  Processor->PushAt(&right);
  Processor->Run(BC_CONCAT);
  EXPECT_EQ(ShowValue(Processor->AccValue()), "String n=A");
  EXPECT_EQ(ShowValue(right), "int 65");
  EXPECT_EQ(Processor->Error(), 0);
}

// ---------------------------------------------------------------- unary operators

TEST_F(ArithmeticOpTest, IncrementChangesTheVariableInPlace) {
  Variable counter = Char(255), number = Double(1.5);
  Processor->AccAt(&counter);
  Processor->Run(BC_INC);
  EXPECT_EQ(ShowValue(counter), "char 0");
  Processor->AccAt(&number);
  Processor->Run(BC_DEC);
  EXPECT_EQ(ShowValue(number), "double 0.5");
  EXPECT_EQ(&Processor->AccValue(), &number);
}

// A literal is never changed by ++ or --: the next use of the code must see
// the same constant.
TEST_F(ArithmeticOpTest, IncrementOfAConstantLeavesTheConstant) {
  Variable literal = Int(5);
  Processor->AccAt(&literal, VarRegister::kConstant);
  Processor->Run(BC_INC);
  EXPECT_EQ(ShowValue(literal), "int 5");
  EXPECT_EQ(ShowValue(Processor->AccValue()), "int 6");
}

TEST_F(ArithmeticOpTest, IncrementOfAStringIsError31) {
  Processor->AccTemp(Text("x"));
  Processor->Run(BC_INC);
  EXPECT_EQ(Processor->Error(), ERR_METHOD_NOT_FOUND);
}

struct UnaryCase {
  uint32_t op;
  Variable (*value)();
  const char* result;
  uint16_t error;
};

const UnaryCase kUnaries[] = {
    {BC_MINUS, [] { return Int(5); }, "int -5", 0},
    {BC_MINUS, [] { return Int(INT_MIN); }, "int -2147483648", 0},
    {BC_MINUS, [] { return Float(1.5f); }, "float -1.5", 0},
    {BC_MINUS, [] { return Double(2.5); }, "double -2.5", 0},
    {BC_MINUS, [] { return Char(7); }, "char 7", 0},
    {BC_MINUS, [] { return Text("x"); }, nullptr, ERR_METHOD_NOT_FOUND},
    {BC_PLUS, [] { return Int(-4); }, "int -4", 0},
    {BC_PLUS, [] { return Text("x"); }, "String x", 0},
    {BC_NOT, [] { return Bool(1); }, "boolean false", 0},
    {BC_NOT, [] { return Bool(0); }, "boolean true", 0},
    {BC_NOT, [] { return Int(0); }, nullptr, ERR_MUST_BE_BOOLEAN},
    {BC_REVERS, [] { return Char(0x0F); }, "char 240", 0},
    {BC_REVERS, [] { return Int(0); }, "int -1", 0},
    {BC_REVERS, [] { return Float(1); }, nullptr, ERR_METHOD_NOT_FOUND},
    {BC_TYPEOF, [] { return Int(1); }, "String int", 0},
    {BC_TYPEOF, [] { return Text("x"); }, "String String", 0},
    // conversions: truncation toward zero, the low byte for char
    {BC_TOLONG, [] { return Float(3.9f); }, "int 3", 0},
    {BC_TOLONG, [] { return Float(-3.9f); }, "int -3", 0},
    {BC_TOLONG, [] { return Char(200); }, "int 200", 0},
    {BC_TOLONG, [] { return Bool(1); }, "int 1", 0},
    {BC_TOLONG, [] { return Double(-2.5); }, "int -2", 0},
    // outside the int range: 0x80000000, as the value library converts
    {BC_TOLONG, [] { return Float(1e10f); }, "int -2147483648", 0},
    {BC_TOLONG, [] { return Double(-1e300); }, "int -2147483648", 0},
    {BC_TOLONG, [] { return Double(NAN); }, "int -2147483648", 0},
    {BC_TOCHAR, [] { return Int(300); }, "char 44", 0},
    {BC_TOCHAR, [] { return Double(65.7); }, "char 65", 0},
    {BC_TOCHAR, [] { return Double(1e12); }, "char 0", 0},
    {BC_TOFLOAT, [] { return Int(3); }, "float 3", 0},
    {BC_TOFLOAT, [] { return Double(0.5); }, "float 0.5", 0},
    {BC_TODOUBLE, [] { return Char(9); }, "double 9", 0},
    {BC_TODOUBLE, [] { return Text("2.5"); }, "double 2.5", 0},
    {BC_TONUMBER, [] { return Bool(1); }, "int 1", 0},
    {BC_TONUMBER, [] { return Float(2.5f); }, "float 2.5", 0},
    {BC_TONUMBER, [] { return Text("12"); }, "int 12", 0},
    {BC_TONUMBER, [] { return Variable(ZV_VECTOR, 1); }, nullptr, ERR_CASTING_ERROR},
    {BC_TOBOOLEAN, [] { return Int(0); }, "boolean false", 0},
    {BC_TOBOOLEAN, [] { return Double(0.5); }, "boolean true", 0},
    {BC_TOBOOLEAN, [] { return Text("TRUE"); }, "boolean true", 0},
    {BC_TOBOOLEAN, [] { return Variable(ZV_VECTOR, 1); }, nullptr, ERR_CASTING_ERROR},
};

// Each unary case runs on a temporary and on a variable; a variable is
// never changed by these, the result is the accumulator's own value.
TEST_F(ArithmeticOpTest, UnaryOperatorsAndConversions) {
  for (const UnaryCase& c : kUnaries) {
    for (bool designated : {false, true}) {
      Processor->Reset();
      Variable variable = c.value();
      std::string before = ShowValue(variable);
      std::string label = std::string(GetOpcodeName(c.op)) + " " + before + (designated ? " (variable)" : "");
      if (designated) Processor->AccAt(&variable);
      else Processor->AccTemp(variable);
      Processor->Run(c.op);
      EXPECT_EQ(Processor->Error(), c.error) << label;
      if (c.result) EXPECT_EQ(ShowValue(Processor->AccValue()), c.result) << label;
      EXPECT_EQ(ShowValue(variable), before) << label;
    }
  }
}

// ---------------------------------------------------------------- pointers and references

TEST_F(ArithmeticOpTest, AddressOfAStringIsAPointerToIt) {
  Variable text = Text("pointed");
  Processor->AccAt(&text);
  Processor->Run(BC_TAKEADDR);
  ASSERT_EQ(ShowValue(Processor->AccValue()), "pointer");
  EXPECT_EQ(Processor->Acc().GetType(), VarRegister::kOwnValue);
  EXPECT_EQ(Processor->AccValue().GetObject(), text.GetObject());

  // `*` leads back to the variable and lets the pointer go.
  Processor->Run(BC_BYADDR);
  EXPECT_EQ(Processor->Acc().GetType(), VarRegister::kPlace);
  EXPECT_EQ(&Processor->AccValue(), &text);
  EXPECT_EQ(text.GetObject()->IsBusy(), false);
}

TEST_F(ArithmeticOpTest, ReferenceToAVectorIsAReferenceValue) {
  Variable vector(ZV_VECTOR, 2);
  Processor->AccAt(&vector);
  Processor->Run(BC_TAKEMPOINTER);
  EXPECT_EQ(ShowValue(Processor->AccValue()), "reference");
  EXPECT_EQ(Processor->AccValue().GetObject(), vector.GetObject());
}

TEST_F(ArithmeticOpTest, AddressOfAnIntIsError79WithItsType) {
  Variable number = Int(123);
  Processor->AccAt(&number);
  Processor->Run(BC_TAKEADDR);
  EXPECT_EQ(Processor->Error(), ERR_IMPOSSIBLE_POINTER);
  // The value is printed as parameters are: by its type.
  EXPECT_EQ(Processor->Detail(), "int");
}

// The address of an expression result would point into a value that dies
// with the accumulator.
TEST_F(ArithmeticOpTest, AddressOfATemporaryIsError22) {
  for (uint32_t op : {BC_TAKEADDR, BC_TAKEMPOINTER}) {
    Processor->Reset();
    Processor->AccTemp(Text("temporary"));
    Processor->Run(op);
    EXPECT_EQ(Processor->Error(), ERR_MUST_BE_LVALUE) << GetOpcodeName(op);
    EXPECT_EQ(ShowValue(Processor->AccValue()), "String temporary") << GetOpcodeName(op);
  }
}

TEST_F(ArithmeticOpTest, TakeRefMarksOnlyAnLvalue) {
  Variable number = Int(1);
  Processor->AccAt(&number);
  Processor->Run(BC_TAKEREF);
  EXPECT_EQ(Processor->Acc().GetType(), VarRegister::kByRef);
  Processor->AccAt(&number, VarRegister::kConstant);
  Processor->Run(BC_TAKEREF);
  EXPECT_EQ(Processor->Acc().GetType(), VarRegister::kConstant);
}

// ---------------------------------------------------------------- scripts

class ArithmeticScriptTest : public ScriptTest {};

// Arithmetic on every number kind, in the order char, int, float, double,
// then mixed kinds (promoted by the value library).
const OutputCase kArithmeticScripts[] = {
    {"new c = char(250); trace int(c + char(10)), int(char(3) - char(5)), int(char(200) / char(3));", "425466"},
    {"trace 7 / 2, -7 % 2, 7 % -2, 6 * 7, 2147483647 + 1;", "3-1142-2147483648"},
    {"new i = -2147483647 - 1; new j = -1; trace i / j, i % j;", "-21474836480"},
    {"trace float(1) / 4, float(0.5) + float(0.25), typeof(float(1) * float(2));", "0.250.75float"},
    {"new d = double(10); trace d / 4, d - double(0.5), typeof(d * d);", "2.59.5double"},
    {"trace 3 + 0.5, typeof(3 + float(0.5)), 7 / double(2), int(char(200) + 100);", "3.5float3.5300"},
    {"trace 2 ** 10, 7 & 3, 5 | 2, 6 ^ 3;", "1024375"},
    {"trace int(3.9), int(-3.9), int(1e10), int(char(200));", "3-3-2147483648200"},
    {"new x = 5; trace -x, x, ~0, typeof(-double(1));", "-55-1double"},
};

// Comparisons of every kind, booleans and the three-way compare.
const OutputCase kComparisonScripts[] = {
    {"trace 1 < 2, 2 <= 1, 3 > 2, 3 >= 4, 1 == 1, 1 != 1;", "TRUEFALSETRUEFALSETRUEFALSE"},
    {"trace char(200) < char(100), char(200) > char(100);", "FALSETRUE"},
    {"trace 2 == 2.0, 1 < 1.5, double(2) == 2;", "TRUETRUETRUE"},
    {"trace \"ab\" == \"ab\", \"ab\" < \"b\", \"b\" <> \"a\", 1 <> 2, 2 <> 2;", "TRUETRUE1-10"},
    {"trace TRUE && FALSE, TRUE || FALSE, TRUE ^^ TRUE, !FALSE;", "FALSETRUEFALSETRUE"},
};

// Concatenation copies the left operand; texts, numbers' bytes and vectors.
const OutputCase kConcatScripts[] = {
    {"new a = \"ab\"; new b = a @ \"cd\"; trace a, \"-\", b;", "ab-abcd"},
    {"trace \"x\" @ 'A' @ \"y\";", "xAy"},
    {"new v = << 1 >> @ << 2, 3 >>; trace v;", "<< 1, 2, 3 >>"},
    {"new s = \"a\"; trace typeof(s @ s), s @ s @ s;", "Stringaaa"},
};

TEST_F(ArithmeticScriptTest, ArithmeticOnEveryNumberKind) {
  ExpectTraces(kArithmeticScripts, std::size(kArithmeticScripts));
}

TEST_F(ArithmeticScriptTest, Comparisons) {
  ExpectTraces(kComparisonScripts, std::size(kComparisonScripts));
}

TEST_F(ArithmeticScriptTest, Concatenation) {
  ExpectTraces(kConcatScripts, std::size(kConcatScripts));
}

// Objects take part through their operator methods.
TEST_F(ArithmeticScriptTest, ObjectsUseTheirOperatorMethods) {
  EXPECT_EQ(Trace("class V1 { n; }; new V1::@(any) = <| param x; return \"cat\"; |>;"
                  "new v = instance V1; trace v @ 1;"),
            "cat");
  EXPECT_EQ(Trace("class V2 { n; }; new v = instance V2; trace typeof(v), typeof(@v), typeof(&v);"), "V2V2pointer");
  // Without a `!` method the missing method is the error that is reported.
  EXPECT_EQ(Fails("class V3 { n; }; new v = instance V3; trace !v;"), ERR_METHOD_NOT_FOUND);
}

TEST_F(ArithmeticScriptTest, FailuresReportTheirErrors) {
  EXPECT_EQ(Fails("new x = 4; trace x / 0;"), ERR_DIVIDE_BY_ZERO);
  EXPECT_EQ(Fails("new x = 4; trace x % 0;"), ERR_DIVIDE_BY_ZERO);
  EXPECT_EQ(Fails("new x = 0; trace !x;"), ERR_MUST_BE_BOOLEAN);
  EXPECT_EQ(Fails("trace 1 && TRUE;"), ERR_MUST_BE_BOOLEAN);
  EXPECT_EQ(Fails("new a = 1; trace &a;"), ERR_IMPOSSIBLE_POINTER);
  EXPECT_EQ(E->Output(), "");
}

// A failing operator still pops its operands: thousands of caught errors
// from binary operators and stores would otherwise exhaust the value stack.
TEST_F(ArithmeticScriptTest, FailingOperatorsKeepTheStackBalanced) {
  EXPECT_EQ(Trace("new z = 0; new n = 0; new i = 0; new x = 1; new b = FALSE;"
                  "again: onerror { n += 1; i += 1; if (i < 25000) goto again; trace n; return; }"
                  "new k = i % 5; if (k == 0) x = 3 / z; else if (k == 1) x %= z; else if (k == 2) b = z && TRUE;"
                  "else if (k == 3) b = z < \"text\"; else b = \"text\" @ << 1 >>;"),
            "25000");
}

}  // namespace
