// The operator set that every deliverable compiles: its fast paths for two
// operands of one number type give exactly the run time's answers, and
// every other case is the run time's.
#include <limits.h>
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "OperatorTest.h"
#include "ValueTest.h"
#include "Variable.h"
#include "ZelkError.h"
#include "ZelkOps.h"

namespace {

// The operands of each number type, edge values included.
std::vector<Variable> Operands(ZVARTYPE type) {
  std::vector<Variable> values;
  switch (type) {
    case ZV_CHAR:
      // 200 and 255 make sums and products leave the 8-bit range, and 0 supplies the zero divisor.
      for (int c : {0, 1, 3, 7, 100, 200, 255}) values.emplace_back((unsigned char)c);
      break;
    case ZV_INT:
      // INT32_MIN with -1 is the pair whose quotient does not fit 32 bits; the two limits also
      // overflow sums, differences and products.
      for (int32_t n : {INT32_MIN, -7, -1, 0, 1, 2, 5, INT32_MAX}) values.emplace_back(n);
      break;
    case ZV_FLOAT:
      // -0.0f and 0.0f compare equal but differ in their bits, so a lost sign shows up. 1e30f
      // times itself exceeds the float range, as 1e300 does for double.
      for (float f : {-2.5f, -0.0f, 0.0f, 0.5f, 3.0f, 1e30f}) values.emplace_back(f);
      break;
    default:
      for (double d : {-2.5, -0.0, 0.0, 0.5, 3.0, 1e300}) values.emplace_back(d);
      break;
  }
  return values;
}

// Type, bits and, for a double, that it is a block of its own.
std::string Bits(const Variable& v) {
  char text[64];
  if (v.GetType() == ZV_DOUBLE) {
    // A double is described by the bits of its number, not by its payload, because two equal
    // doubles kept in different blocks must give the same text.
    double d = v.GetDouble();
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    snprintf(text, sizeof text, "double %016llx", (unsigned long long)bits);
  } else {
    snprintf(text, sizeof text, "%u %08x", v.GetType(), (unsigned)v.GetRawPayload());
  }
  return text;
}

class OperatorSetTest : public ValueTest {};

TEST_F(OperatorSetTest, TopTypeIsTheLargerNumberType) {
  const ZVARTYPE kinds[] = {ZV_CHAR, ZV_INT, ZV_FLOAT, ZV_DOUBLE};
  // The later type in the order char, int, float, double wins whichever side it stands on, so the
  // table is symmetric.
  const ZVARTYPE table[4][4] = {
      //           char       int        float      double
      /* char */ {ZV_CHAR,   ZV_INT,    ZV_FLOAT,  ZV_DOUBLE},
      /* int  */ {ZV_INT,    ZV_INT,    ZV_FLOAT,  ZV_DOUBLE},
      /* flt  */ {ZV_FLOAT,  ZV_FLOAT,  ZV_FLOAT,  ZV_DOUBLE},
      /* dbl  */ {ZV_DOUBLE, ZV_DOUBLE, ZV_DOUBLE, ZV_DOUBLE},
  };
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(table[i][j], TopType(kinds[i], kinds[j])) << i << "," << j;
  const ZVARTYPE others[] = {ZV_EMPTY, ZV_BOOLEAN, ZV_NUMBER, ZV_SFUNC, ZV_STRING, ZV_OBJECT};
  for (ZVARTYPE other : others) {
    // 0xFFFF is the answer for a pair without a common number type. A boolean counts as such an
    // operand too, even next to an int.
    EXPECT_EQ(0xFFFF, TopType(other, ZV_INT)) << other;
    EXPECT_EQ(0xFFFF, TopType(ZV_DOUBLE, other)) << other;
  }
}

// Every operator on every pair of operands of one type: the inline answer,
// its report and the fallback of each form are the run time's.
TEST_F(OperatorSetTest, TheFastPathsGiveTheRunTimesAnswers) {
  for (ZVARTYPE type : {ZV_CHAR, ZV_INT, ZV_FLOAT, ZV_DOUBLE}) {
    std::vector<Variable> operands = Operands(type);
    for (const OperatorForms& op : kOperatorForms) {
      for (const Variable& a : operands) {
        for (const Variable& b : operands) {
          std::string what = Bits(a) + " " + op.Name + " " + Bits(b);
          // Errors are cleared before each form, so the two codes compared below were each raised
          // by one call.
          ClearErrors();
          std::string inlineAnswer = Bits(op.Inline(a, b));
          uint16_t inlineError = LastErrorCode();
          ClearErrors();
          std::string runTimeAnswer = Bits(op.ByValue(a, b));
          EXPECT_EQ(runTimeAnswer, inlineAnswer) << what;
          EXPECT_EQ(LastErrorCode(), inlineError) << what;

          ClearErrors();
          // Both results start as strings, which no operator here produces from two numbers. A
          // result that is still a string was left untouched.
          Variable fast(ZV_STRING, "old"), slow(ZV_STRING, "old");
          op.InlineInto(fast, a, b);
          inlineError = LastErrorCode();
          ClearErrors();
          op.Into(slow, a, b);
          // Two separate strings may differ in their payload, so a result that was left alone is
          // compared by its kind alone.
          EXPECT_EQ(slow.GetType() == ZV_STRING ? "String" : Bits(slow),
                    fast.GetType() == ZV_STRING ? "String" : Bits(fast)) << what;
          EXPECT_EQ(LastErrorCode(), inlineError) << what;
          if (fast.GetType() == ZV_DOUBLE) {
            // A double result must have a block of its own; if it shared an operand's block, a
            // later change of one value would alter the other.
            EXPECT_NE(a.GetDoubleRef(), fast.GetDoubleRef()) << what;
            EXPECT_NE(b.GetDoubleRef(), fast.GetDoubleRef()) << what;
          }

          // Where the operator is defined on the type, the compound form
          // agrees with the into-a-result form.
          if (slow.GetType() == type) {
            // Works on a copy because the compound form writes to its left operand, and a is still
            // needed for the remaining pairs and operators.
            Variable target = a;
            EXPECT_EQ(&target, &(target.*op.Compound)(b));
            EXPECT_EQ(Bits(slow), Bits(target)) << what;
          }
        }
      }
    }
  }
}

TEST_F(OperatorSetTest, TheFastRelationsAgreeWithTheRunTimeForOrderedPairs) {
  for (ZVARTYPE type : {ZV_CHAR, ZV_INT, ZV_FLOAT, ZV_DOUBLE}) {
    std::vector<Variable> operands = Operands(type);
    for (const Variable& a : operands) {
      for (const Variable& b : operands) {
        std::string what = Bits(a) + " against " + Bits(b);
        // The named method is the run time's answer and the operator the inline one. No operand is
        // a NaN, so every pair here is ordered.
        EXPECT_EQ(a.Greate(b), a > b) << what;
        EXPECT_EQ(a.GreateEq(b), a >= b) << what;
        EXPECT_EQ(a.Low(b), a < b) << what;
        EXPECT_EQ(a.LowEq(b), a <= b) << what;
        EXPECT_EQ(a.Equal(b), a == b) << what;
        EXPECT_EQ(a.NotEqual(b), a != b) << what;
      }
    }
  }
  Variable yes, no;
  yes.SetTrue();
  no.SetFalse();
  // Booleans have no common number type, so these operators fall back to the run time, where true
  // ranks above false.
  EXPECT_EQ(1, yes > no);
  EXPECT_EQ(1, yes == yes);
  EXPECT_FALSE(ErrorPending());
}

// An unordered pair counts as both less and equal in the fast paths.
TEST_F(OperatorSetTest, ANaNIsLessAndEqualInTheFastRelations) {
  for (Variable nan : {Variable(NAN), Variable((double)NAN)}) {
    // The other operand gets the NaN's own type, which keeps the pair on the fast path.
    Variable one = nan.GetType() == ZV_FLOAT ? Variable(1.0f) : Variable(1.0);
    // Covers NaN against itself and against 1. In both, ==, < and <= give 1 while !=, > and >=
    // give 0, unlike C++, where a NaN is unequal to everything.
    for (const Variable* b : {&nan, &one}) {
      EXPECT_EQ(1, nan == *b);
      EXPECT_EQ(0, nan != *b);
      EXPECT_EQ(1, nan < *b);
      EXPECT_EQ(1, nan <= *b);
      EXPECT_EQ(0, nan > *b);
      EXPECT_EQ(0, nan >= *b);
    }
  }
}

TEST_F(OperatorSetTest, CharsStayChars) {
  struct Case {
    Variable result;
    int expected;
  };
  Variable c200((unsigned char)200), c100((unsigned char)100), c12((unsigned char)12), c3((unsigned char)3),
      c5((unsigned char)5);
  Variable ored;
  Or(ored, c12, c3);
  // 200 + 100 is 300, which wraps to 300 - 256 = 44. In bits, 1100 | 0011 is 15, 0101 ^ 0011 is 6
  // and 1100 & 0101 is 4. Negating a Char is expected to give it back unchanged, so -c5 is 5.
  const Case cases[] = {
      {c200 + c100, 44}, {c12 | c3, 15}, {c5 ^ c5, 0}, {c5 ^ c3, 6}, {c12 & c5, 4}, {ored, 15}, {-c5, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZV_CHAR, c.result.GetType()) << (&c - cases);
    EXPECT_EQ(c.expected, c.result.GetChar()) << (&c - cases);
  }
}

TEST_F(OperatorSetTest, TheFallbacksOfTheFormsWithAZeroDivisor) {
  // The text marks a result that was not written: after a failed operation it must still be there.
  Variable result(ZV_STRING, "kept");
  Div(result, Variable(1.0), Variable(0.0));
  EXPECT_EQ(ERR_DIVIDE_BY_ZERO, LastErrorCode());
  EXPECT_STREQ("kept", result.GetData());
  ClearErrors();
  Rest(result, Variable(7.5f), Variable(2.0f));
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, LastErrorCode()) << "no remainder of floats";
  EXPECT_STREQ("kept", result.GetData());
  ClearErrors();
  Variable seven(7);
  // A failed compound form leaves its left operand as it was, so seven can be used again below.
  seven /= Variable(0);
  EXPECT_EQ(ERR_DIVIDE_BY_ZERO, LastErrorCode());
  EXPECT_EQ(7, seven.GetLong());
  ClearErrors();
  // The by-value form has no old result to keep; it returns 0 next to the error.
  EXPECT_EQ(0, (seven % Variable(0)).GetLong());
  EXPECT_EQ(ERR_DIVIDE_BY_ZERO, LastErrorCode());
}

TEST_F(OperatorSetTest, MixedTypesGoToTheRunTime) {
  Variable seven(7);
  seven += Variable(5);
  EXPECT_EQ(12, seven.GetLong());
  // Int and Char differ, so this sum is worked out by the run time in the larger type: 12 + 5
  // gives the Int 17.
  seven += Variable((unsigned char)5);
  EXPECT_EQ(ZV_INT, seven.GetType());
  EXPECT_EQ(17, seven.GetLong());
  Variable sum = Variable(1) + Variable(0.5);
  EXPECT_EQ(ZV_DOUBLE, sum.GetType());
  EXPECT_EQ(1.5, sum.GetDouble());
  // A Char is unsigned, so 200 stays 200; read as a signed byte it would be -56 and compare below
  // 100.
  EXPECT_EQ(1, Variable((unsigned char)200) > Variable(100));
  EXPECT_EQ(1, Variable((unsigned char)200) == Variable(200.0f));
  EXPECT_FALSE(ErrorPending());
}

TEST_F(OperatorSetTest, GetOwnerIsTheCallingThreadsProcessor) {
  EXPECT_EQ(static_cast<Owner*>(Processor), GetOwner());
}

}  // namespace
