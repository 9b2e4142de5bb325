// Script tests of the built-in math functions: the answers and their types
// for numbers, vectors, number objects and tabulated functions, the domain
// errors, and the process-wide random generator.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "ScriptCases.h"
#include "ScriptHarness.h"
#include "ZelkBind.h"
#include "ZelkError.h"

// Declared outside the unnamed namespace and with extern, since a const at namespace scope would
// otherwise have internal linkage and couldn't refer to the library's table.
extern const CFuncDef kMathFunctions[];
extern const int kMathFunctionCount;

namespace {

// A class of its own for each parameterized suite, because gtest ties the test body and the
// instantiated cases together by this name.
class MathTraceTest : public TraceCaseTest {};

TEST_P(MathTraceTest, Traces) { RunCase(); }

class MathErrorTest : public ErrorCaseTest {};

TEST_P(MathErrorTest, Reports) { RunCase(); }

// Inexact answers are scaled and rounded before printing, so the last digits of a float can't
// break a comparison: Atg(1) * 4000 + 0.5 is about 3142.09, and IntPart makes it 3142. Log takes
// the base first, so Log(2, 8) is 3.
const TraceCase kTraceCases[] = {
    {"Sqrt keeps the precision class: int and float give float, double gives double",
     "trace Sqrt(4), \" \", typeof(Sqrt(4)), \"|\", typeof(Sqrt(double(2))), \"|\", Sqrt(6.25), \"|\", Sqrt(0);",
     "2 float|double|2.5|0"},
    {"trigonometric functions and their inverses",
     "trace Sin(0), \"|\", Cos(0), \"|\", Tg(0), \"|\", IntPart(Atg(1) * 4000 + 0.5), \"|\","
     "IntPart(Asin(1) * 2000 + 0.5), \"|\", IntPart(Acos(-1) * 1000 + 0.5), \"|\", Acos(1);",
     "0|1|0|3142|3142|3142|0"},
    {"Acos and Asin outside [-1, 1] answer not-a-number without an error",
     "trace Acos(2), \"|\", Asin(double(-2)), \"|\", typeof(Asin(double(-2)));", "nan|nan|double"},
    {"logarithms and the exponential",
     "trace Ln(1), \"|\", Lg(1000), \"|\", Log(2, 8), \"|\", Log(10, 0.01), \"|\", Exp(0), \"|\","
     "IntPart(Exp(1) * 1000), \"|\", IntPart(Ln(Exp(double(2))) * 1000 + 0.5);",
     "0|3|3|-2|1|2718|2000"},
    {"the type of a Log answer follows the value, not the base",
     "trace typeof(Log(double(2), 8)), \"|\", typeof(Log(2, double(8)));", "float|double"},
    {"a vector gives a vector of answers, each typed by its element",
     "new v = Sin(<< 0, double(0), 1.5 >>); trace v->Len(), \"|\", typeof(v[0]), \" \", typeof(v[1]), \" \","
     "typeof(v[2]), \"|\", Sqrt(<< 1, 4, double(9) >>)[2];",
     "3|float double float|3"},
    {"an object of a class derived from Number is read through its Double method",
     "class Num : Number { x; }; new Num::Double(void) = <| return double(16); |>; new n = instance Num();"
     "trace Sqrt(n), \" \", typeof(Sqrt(n));",
     "4 float"},
    {"an object of a class derived from Vector is mapped element by element",
     "class Vec : Vector { }; new w = instance Vec(); w->Vector(<< 4, 16 >>); new r = Sqrt(w);"
     "trace r[0], \" \", r[1], \" \", typeof(r), \" \", typeof(w);",
     "2 4 Vector Vec"},
    {"a tabulated function maps its Y values and leaves the argument as it was",
     "class TFunc { X; Y; }; class Curve : TFunc { }; new c = instance Curve(); c.X = << 1, 2 >>;"
     "c.Y = << 0, 4 >>; new r = Sqrt(c); trace typeof(r), \"|\", r.Y[0], \" \", r.Y[1], \"|\", c.Y[1], \"|\", r.X[1];",
     "Curve|0 2|4|2"},
    {"Abs keeps the type of a number; Conjugate returns numbers unchanged",
     "trace Abs(-5), \" \", typeof(Abs(-5)), \"|\", Abs(double(-2.5)), \" \", typeof(Abs(double(-2.5))), \"|\", Conjugate(-3), \"|\","
     "typeof(Conjugate(double(1.5)));",
     "5 int|2.5 double|-3|double"},
    {"Abs and Conjugate of an object answer its Norm and Conjugate; a char is returned unchanged",
     "class Cx { re; }; new Cx::Norm(void) = <| return 7; |>; new Cx::Conjugate(void) = <| return \"cj\"; |>;"
     "new c = instance Cx(); trace Abs(c), \" \", Conjugate(c), \" \", Abs('a'), \" \", typeof(Abs('a'));",
     "7 cj a char"},
    {"IntPart rounds down and IntPartEx up, a double only for a double",
     "trace IntPart(-2.5), \" \", IntPartEx(-2.5), \" \", IntPart(2.5), \" \", IntPartEx(2.5), \"|\","
     "typeof(IntPart(double(-2.5))), \" \", typeof(IntPart(7)), \" \", IntPart(7);",
     "-3 -2 2 3|double float 7"},
};

// TEST_P only defines the body; this line supplies the rows, each becoming a separate test.
INSTANTIATE_TEST_SUITE_P(Math, MathTraceTest, ::testing::ValuesIn(kTraceCases));

// A macro, so that it joins with the neighbouring string literals into one script. The handler
// prints r, and "unset" shows that the failing call assigned nothing.
#define ON_ERROR "new r = \"unset\"; onerror { trace r; return; }; "

// ERR_NEGATIVE_VALUE also covers zero arguments of logarithms and a base of 1. One bad element
// fails the whole vector: << 4, double(-1) >> leaves r unset although 4 has a root.
const ErrorCase kErrorCases[] = {
    {"Sqrt of a negative int", ON_ERROR "r = Sqrt(-1);", ERR_NEGATIVE_VALUE, "unset"},
    {"Sqrt of a negative element", ON_ERROR "r = Sqrt(<< 4, double(-1) >>);", ERR_NEGATIVE_VALUE, "unset"},
    {"Ln of 0", ON_ERROR "r = Ln(0);", ERR_NEGATIVE_VALUE, "unset"},
    {"Lg of a negative double", ON_ERROR "r = Lg(double(-0.5));", ERR_NEGATIVE_VALUE, "unset"},
    {"Log to base 1", ON_ERROR "r = Log(1, 8);", ERR_NEGATIVE_VALUE, "unset"},
    {"Log to a negative base", ON_ERROR "r = Log(-2, 8);", ERR_NEGATIVE_VALUE, "unset"},
    {"Log of 0", ON_ERROR "r = Log(2, 0);", ERR_NEGATIVE_VALUE, "unset"},
    {"a dispatched function of a string", ON_ERROR "r = Sin(\"x\");", ERR_WRONG_PARAMETERS, "unset"},
    {"a dispatched function of an object of no number class", "class P { a; }; " ON_ERROR "r = Exp(instance P());",
     ERR_WRONG_PARAMETERS, "unset"},
    {"a vector element that is itself a vector", ON_ERROR "r = Cos(<< 1, << 2 >> >>);", ERR_MUST_BE_NUMBER, "unset"},
};

INSTANTIATE_TEST_SUITE_P(Math, MathErrorTest, ::testing::ValuesIn(kErrorCases));

class MathRandomTest : public ScriptTest {
 protected:
  std::string Trace(const char* source) {
    E->ClearOutput();
    EXPECT_EQ(0, E->Run(source)) << source << "\n" << E->Errors();
    return E->Output();
  }
};

// Adding a function to the table or removing one means changing this number.
TEST_F(MathRandomTest, BindsTheWholeTable) { EXPECT_EQ(kMathFunctionCount, 19); }

TEST_F(MathRandomTest, RandStaysStrictlyInsideItsRange) {
  // Both ends count as misses, so a draw of exactly 0 or 10 would show up in bad.
  EXPECT_EQ(Trace("new bad = 0; for (new i = 0; i < 2000; i += 1) { new x = Rand(10); if (x <= 0 || x >= 10) bad += 1; }"
                  "trace typeof(Rand(10)), \" \", bad;"),
            "double 0");
}

// A copy of the generator's definition, set up from what a script shows of
// the process-wide generator: after a seeding and one draw, the drawn value
// identifies the table entry it came from.
struct Mirror {
  // The state advances with every Step, the table holds 32 values waiting to be drawn, and last,
  // the value drawn most recently, selects the next entry.
  int32_t state = 0, last = 0, table[32] = {};
  bool hasSaved = false;
  double saved = 0;
  // Multiplies by 16807 modulo 2147483647 in 32 bits. The unsigned products may wrap, but their
  // difference fits a signed int. State 127773 gives q = 1 and s = 2147480811 - 2147483647 =
  // -2836, which the correction turns into 2147480811.
  int32_t Step() {
    int32_t q = state / 127773;
    int32_t s = (int32_t)(16807u * (uint32_t)state - (uint32_t)q * 2147483647u);
    if (s < 0) s = (int32_t)((uint32_t)s + 2147483647u);
    return state = s;
  }
  void Seed(int32_t seed) {
    // A seed of 123459876 would become 0 under the xor, and from 0 every Step gives 0 again, so
    // that seed is used unchanged.
    state = seed == 123459876 ? seed : seed ^ 123459876;
    // The first 8 steps are thrown away and the next 32 fill the table from the top down: k = 8
    // writes entry 31 and k = 39 writes entry 0. Neither last nor the saved deviate is touched.
    for (int k = 0; k < 40; ++k) {
      int32_t v = Step();
      if (k >= 8) table[39 - k] = v;
    }
  }
  double Uniform(double x) {
    // Dividing by 2 to the power 26 turns a value below 2 to the power 31 into an index from 0 to
    // 31. The chosen entry is the result and a new step refills its slot, so the order of these
    // lines matters.
    int32_t j = last / 67108864;
    last = table[j];
    table[j] = Step();
    return (double)last * x * (1.0 / 2147483647.0);
  }
  // Takes the first draw after a seeding: false when the value is no entry
  // of the fresh table.
  bool FirstDraw(int32_t drawn) {
    // The real generator's last value before the seeding is unknown, so the slot can't be
    // computed; it is found by the value drawn. Refilling it with Step then brings the mirror
    // level with the real generator, as Uniform would.
    for (int j = 0; j < 32; ++j)
      if (table[j] == drawn) {
        last = drawn;
        table[j] = Step();
        return true;
      }
    return false;
  }
  double Gaus(double m, double s) {
    // This path makes no draw, and it applies the mean and deviation of the present call, not
    // those of the call that saved the value.
    if (hasSaved) {
      hasSaved = false;
      return m + s * saved;
    }
    double w1, w2, r;
    // Picks points in a square until one falls inside the unit circle. Zero is rejected because
    // the next line takes log(r) and divides by r; for r between 0 and 1 the logarithm is
    // negative, so the root is real.
    do {
      w1 = Uniform(2) - 1;
      w2 = Uniform(2) - 1;
      r = w1 * w1 + w2 * w2;
    } while (r >= 1 || r == 0);
    double fac = sqrt(-2 * log(r) / r);
    // Each accepted pair yields two deviates: the one from w1 waits for the next call and the one
    // from w2 is returned now. Swapping them would change the sequence.
    saved = w1 * fac;
    hasSaved = true;
    return m + s * w2 * fac;
  }
};

// The drawn value of Rand(2147483647), exact after rounding.
#define FIRST_DRAW "int(Rand(2147483647) + 0.5)"

TEST_F(MathRandomTest, DrawsFollowTheGeneratorsDefinition) {
  std::string out = Trace("SeedRand(0); trace " FIRST_DRAW ", \" \", int(Rand(1000000)), \" \", int(Rand(1000000)),"
                          "\" \", int(Rand(-1000)), \" \", typeof(Rand(1));");
  Mirror m;
  m.Seed(0);
  // atol stops at the blank, so only the first number of the output is read.
  int32_t first = (int32_t)atol(out.c_str());
  ASSERT_TRUE(m.FirstDraw(first)) << out;
  char expected[96];
  // Initializers in one declaration are evaluated from left to right, matching the order of the
  // script's draws. As arguments of snprintf their order would be unspecified.
  int a = (int)m.Uniform(1000000), b = (int)m.Uniform(1000000), c = (int)m.Uniform(-1000);
  m.Uniform(1);
  snprintf(expected, sizeof expected, "%d %d %d %d double", (int)first, a, b, c);
  EXPECT_EQ(out, expected);
}

TEST_F(MathRandomTest, SeedingRepeatsTheTableButNotTheLastValue) {
  // Seeding resets the state and the table but not the last drawn value,
  // which picks the entry of the next draw; the mirror follows both runs.
  std::string out = Trace("SeedRand(42); trace " FIRST_DRAW ", \" \", int(Rand(1000000)), \" \";"
                          "SeedRand(42); trace int(Rand(1000000)), \" \", int(Rand(1000000));");
  Mirror m;
  m.Seed(42);
  ASSERT_TRUE(m.FirstDraw((int32_t)atol(out.c_str()))) << out;
  int a = (int)m.Uniform(1000000);
  // Seed leaves last alone, so the next draw uses the slot chosen by the draw behind a and need
  // not repeat the first run.
  m.Seed(42);
  int b = (int)m.Uniform(1000000), c = (int)m.Uniform(1000000);
  // Drops the first number, which only served to line up the mirror.
  std::string tail = out.substr(out.find(' ') + 1);
  char expected[64];
  snprintf(expected, sizeof expected, "%d %d %d", a, b, c);
  EXPECT_EQ(tail, expected);
}

TEST_F(MathRandomTest, RandGausUsesItsSavedDeviateOnTheNextCall) {
  // The second call draws nothing and scales the saved deviate by its own
  // mean and deviation; the third draws again.
  std::string out = Trace("SeedRand(9); trace " FIRST_DRAW ", \" \", int(RandGaus(0, 1000)), \" \","
                          "int(RandGaus(100, 10000)), \" \", int(RandGaus(0, 1000)), \" \", int(Rand(1000000)), \" \","
                          "typeof(RandGaus(0, 1));");
  // The mirror starts without a saved deviate, so a match needs the real generator to have none
  // waiting when the script begins.
  Mirror m;
  m.Seed(9);
  int32_t first = (int32_t)atol(out.c_str());
  ASSERT_TRUE(m.FirstDraw(first)) << out;
  int g1 = (int)m.Gaus(0, 1000), g2 = (int)m.Gaus(100, 10000), g3 = (int)m.Gaus(0, 1000);
  // Checks the number of draws as well: had the second RandGaus drawn anything, this value would
  // come from another point of the sequence.
  int u = (int)m.Uniform(1000000);
  char expected[96];
  snprintf(expected, sizeof expected, "%d %d %d %d %d double", (int)first, g1, g2, g3, u);
  EXPECT_EQ(out, expected);
}

TEST_F(MathRandomTest, RandGaus1CentresOnTheMean) {
  // The mean of 200 values with deviation 2 has a standard error of 2 / sqrt(200), about 0.14, so
  // the allowed 0.5 either way is about 3.5 standard errors.
  EXPECT_EQ(Trace("new sum = 0.0; for (new i = 0; i < 200; i += 1) sum += RandGaus1(50, 2);"
                  "new m = sum / 200; trace typeof(RandGaus1(0, 1)), \" \", m > 49.5 && m < 50.5;"),
            "double TRUE");
}

}  // namespace
