// The engine's fast paths against the value library's general ones: every
// pair a fast path takes must give what the general path gives, bit for bit
// (doubles compared as their 8 bytes, so that -0, infinities and NaNs
// count), with the same errors; a double result reuses the block of a
// double already in the accumulator. Also the compound forms of a double
// with an int, the per-thread blocks of doubles, the calling thread's
// processor as the registry's record keeps it, and scripts that reach the
// caches and fast paths (errors and their lines, int wrapping, redefinition
// while a loop runs).
#include <gtest/gtest.h>

#include <windows.h>

#include <limits.h>
#include <math.h>
#include <string.h>

#include <string>
#include <thread>

#include "DoubleBlocks.h"
#include "Engine.h"
#include "EngineServices.h"
#include "HandEngine.h"
#include "OPDEF.h"
#include "Owner.h"
#include "ScriptHarness.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"
#include "ZelkOps.h"

namespace {

bool SameBits(const Variable& a, const Variable& b) {
  if (a.GetType() != b.GetType()) return false;
  if (a.GetType() != ZV_DOUBLE) return ShowValue(a) == ShowValue(b);
  double x = a.GetDouble(), y = b.GetDouble();
  return memcmp(&x, &y, sizeof x) == 0;
}

std::string Bits(const Variable& value) {
  std::string text = ShowValue(value);
  if (value.GetType() == ZV_DOUBLE) {
    double d = value.GetDouble();
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    char hex[24];
    snprintf(hex, sizeof hex, " [%016llx]", (unsigned long long)bits);
    text += hex;
  }
  return text;
}

// Operands that meet the double paths: ordinary values, signed zeros,
// infinities, a NaN, ints at the ends of their range and a zero int.
Variable Operand(int index) {
  switch (index) {
    case 0: return Variable(1.0 / 3.0);
    case 1: return Variable(-2.5);
    case 2: return Variable(0.0);
    case 3: return Variable(-0.0);
    case 4: return Variable(INFINITY);
    case 5: return Variable(NAN);
    case 6: return Variable(1e308);
    case 7: return Variable((int32_t)7);
    case 8: return Variable((int32_t)0);
    case 9: return Variable((int32_t)INT_MIN);
    case 10: return Variable((int32_t)INT_MAX);
    case 11: return Variable(2147483647.5);
    default: return Variable(-3e-310);  // subnormal
  }
}
constexpr int kOperands = 13;

struct ArithmeticForm {
  uint32_t op;
  void (*general)(Variable&, const Variable&, const Variable&);
};

const ArithmeticForm kForms[] = {
    {BC_ADD, &__AddNumb}, {BC_SUB, &__SubNumb}, {BC_MUL, &__MulNumb}, {BC_DIV, &__DivNumb}, {BC_REST, &__RestNumb},
};

class FastPathTest : public HandEngineFixture<> {};

TEST_F(FastPathTest, DoubleArithmeticMatchesTheValueLibraryBitForBit) {
  for (const ArithmeticForm& form : kForms) {
    for (int l = 0; l < kOperands; ++l) {
      for (int r = 0; r < kOperands; ++r) {
        for (int accHoldsDouble = 0; accHoldsDouble < 2; ++accHoldsDouble) {
          Variable left = Operand(l), right = Operand(r);
          if (left.GetType() != ZV_DOUBLE && right.GetType() != ZV_DOUBLE) continue;
          std::string label = std::string(GetOpcodeName(form.op)) + " " + Bits(left) + ", " + Bits(right) +
                              (accHoldsDouble ? " (double in the accumulator)" : "");
          // The general path, as the engine took it before: an empty result.
          Variable expected;
          form.general(expected, left, right);
          Processor->Reset();
          if (accHoldsDouble) Processor->AccTemp(Variable(99.0));
          Processor->PushAt(&left);
          Processor->PushTemp(right);
          Processor->Run(form.op);
          uint16_t error = Processor->Error();
          EXPECT_EQ(Processor->GetDepth(), Base) << label;
          EXPECT_TRUE(SameBits(Processor->AccValue(), expected))
              << label << ": " << Bits(Processor->AccValue()) << " instead of " << Bits(expected);
          bool zeroDivisor = (form.op == BC_DIV || form.op == BC_REST) && right.IsZero();
          if (zeroDivisor) {
            EXPECT_EQ(error, ERR_DIVIDE_BY_ZERO) << label;
          } else if (form.op != BC_REST) {
            EXPECT_EQ(error, 0) << label;
          }
          Processor->Reset();
        }
      }
    }
  }
}

TEST_F(FastPathTest, DoubleResultReusesTheBlockOfTheAccumulator) {
  Processor->AccTemp(Variable(5.0));
  double* block = Processor->AccValue().GetDoubleRef();
  Variable left(1.5);
  Processor->PushAt(&left);
  Processor->PushTemp(Variable((int32_t)2));
  Processor->Run(BC_MUL);
  ASSERT_EQ(Processor->AccValue().GetType(), ZV_DOUBLE);
  EXPECT_EQ(Processor->AccValue().GetDoubleRef(), block);
  EXPECT_EQ(Processor->AccValue().GetDouble(), 3.0);
  // A result of another type still replaces the double.
  Processor->PushTemp(Variable((int32_t)2));
  Processor->PushTemp(Variable((int32_t)3));
  Processor->Run(BC_ADD);
  EXPECT_EQ(ShowValue(Processor->AccValue()), "int 5");
}

typedef int (Variable::*Relation)(const Variable& other) const;

struct RelationForm {
  uint32_t op;
  Relation general;
};

const RelationForm kRelations[] = {
    {BC_LW, &Variable::Low},     {BC_GR, &Variable::Greate}, {BC_LWEQ, &Variable::LowEq},
    {BC_GREQ, &Variable::GreateEq}, {BC_EQ, &Variable::Equal}, {BC_NEQ, &Variable::NotEqual},
};

TEST_F(FastPathTest, MixedComparisonsAnswerAsTheValueLibrary) {
  for (const RelationForm& form : kRelations) {
    for (int l = 0; l < kOperands; ++l) {
      for (int r = 0; r < kOperands; ++r) {
        Variable left = Operand(l), right = Operand(r);
        if (left.GetType() == right.GetType()) continue;  // the same-type path is older and tested elsewhere
        std::string label = std::string(GetOpcodeName(form.op)) + " " + Bits(left) + ", " + Bits(right);
        int expected = (left.*form.general)(right) != 0;
        Processor->Reset();
        Processor->PushAt(&left);
        Processor->PushTemp(right);
        Processor->Run(form.op);
        EXPECT_EQ(Processor->Error(), 0) << label;
        EXPECT_EQ(ShowValue(Processor->AccValue()), expected ? "boolean true" : "boolean false") << label;
      }
    }
  }
}

// A double with an int on the right stays a double, its value computed as
// a double; a zero int divisor is error 10 and changes nothing.
TEST_F(FastPathTest, CompoundFormsOfADoubleWithAnInt) {
  const struct {
    uint32_t op;
    double start;
    int32_t operand;
    double result;
    uint16_t error;
  } cases[] = {
      {BC_ADDAS, 0.5, 2, 2.5, 0},
      {BC_SUBAS, 0.5, INT_MIN, 0.5 - (double)INT_MIN, 0},
      {BC_MULAS, 1.0 / 3.0, 3, (1.0 / 3.0) * 3.0, 0},
      {BC_DIVAS, 1.0, 3, 1.0 / 3.0, 0},
      {BC_DIVAS, 1.0, 0, 1.0, ERR_DIVIDE_BY_ZERO},
  };
  for (const auto& c : cases) {
    Processor->Reset();
    Variable destination(c.start);
    double* block = destination.GetDoubleRef();
    Variable general(c.start);
    Processor->AccAt(&destination);
    Processor->PushTemp(Variable(c.operand));
    Processor->Run(c.op);
    std::string label = std::string(GetOpcodeName(c.op)) + " " + std::to_string(c.operand);
    EXPECT_EQ(Processor->Error(), c.error) << label;
    ASSERT_EQ(destination.GetType(), ZV_DOUBLE) << label;
    EXPECT_EQ(destination.GetDoubleRef(), block) << label;
    double got = destination.GetDouble();
    EXPECT_EQ(memcmp(&got, &c.result, sizeof got), 0) << label << ": " << got;
  }
}

// ---------------------------------------------------------------- the blocks of doubles

TEST(DoubleBlocksTest, FreedBlocksAreTakenAgainAndTheListIsBounded) {
  DoubleBlocks::ReleaseThreadList();
  double* first = DoubleBlocks::Take();
  ASSERT_NE(first, nullptr);
  DoubleBlocks::Give(first);
  EXPECT_EQ(DoubleBlocks::tList.Count, 1);
  EXPECT_EQ(DoubleBlocks::Take(), first);
  EXPECT_EQ(DoubleBlocks::tList.Count, 0);
  DoubleBlocks::Give(first);

  // More blocks than the list keeps: the rest go back to the pool.
  const int made = DoubleBlocks::kDoubleBlocksKept + 40;
  double* blocks[made];
  for (int i = 0; i < made; ++i) blocks[i] = DoubleBlocks::Take();
  for (int i = 0; i < made; ++i) DoubleBlocks::Give(blocks[i]);
  EXPECT_EQ(DoubleBlocks::tList.Count, DoubleBlocks::kDoubleBlocksKept);
  DoubleBlocks::ReleaseThreadList();
  EXPECT_EQ(DoubleBlocks::tList.Count, 0);
  EXPECT_EQ(DoubleBlocks::tList.Head, nullptr);
}

TEST(DoubleBlocksTest, ValuesMadeAndReleasedOnOtherThreadsKeepTheirNumbers) {
  auto work = [] {
    double sum = 0;
    for (int round = 0; round < 2000; ++round) {
      Variable a((double)round), b(0.5);
      Variable c;
      Add(c, a, b);
      Variable copy(c);
      sum += copy.GetDouble();
    }
    return sum;
  };
  double expected = 0;
  for (int round = 0; round < 2000; ++round) expected += (double)round + 0.5;
  double results[4] = {};
  std::thread threads[4];
  for (int i = 0; i < 4; ++i) threads[i] = std::thread([&results, i, work] { results[i] = work(); });
  for (auto& t : threads) t.join();
  for (double r : results) EXPECT_EQ(r, expected);
}

// ---------------------------------------------------------------- the calling processor

TEST(CallingProcessorTest, TheRecordFollowsEveryChangeOfTheRegistry) {
  AbsentIniFile ini;
  ZVConnect registry;
  EXPECT_EQ(GetOwner(), nullptr);
  ScriptEngine main(&registry);
  EXPECT_EQ(GetOwner(), &main);
  EXPECT_EQ(CallingEngine(), &main);
  // Another thread is served by the only processor there is.
  Owner* seen = nullptr;
  std::thread([&seen] { seen = GetOwner(); }).join();
  EXPECT_EQ(seen, &main);
  {
    // A second processor built on another thread serves that thread only.
    Owner* onThread = nullptr;
    Owner* afterEnd = nullptr;
    Engine* engineOnThread = nullptr;
    HANDLE built = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE checked = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread other([&] {
      {
        ScriptEngine second(&registry);
        onThread = GetOwner();
        engineOnThread = CallingEngine();
        ::SetEvent(built);
        ::WaitForSingleObject(checked, INFINITE);
      }
      afterEnd = GetOwner();
    });
    ::WaitForSingleObject(built, INFINITE);
    EXPECT_NE(onThread, &main);
    EXPECT_EQ(engineOnThread, static_cast<Engine*>(static_cast<ScriptEngine*>(onThread)));
    EXPECT_EQ(GetOwner(), &main);
    ::SetEvent(checked);
    other.join();
    EXPECT_EQ(afterEnd, &main);
    ::CloseHandle(built);
    ::CloseHandle(checked);
  }
  EXPECT_EQ(GetOwner(), &main);
}

// ---------------------------------------------------------------- scripts through the caches

class FastPathScriptTest : public EngineTest<> {};

TEST_F(FastPathScriptTest, IntArithmeticStillWraps) {
  EXPECT_EQ(Trace("new a = 2147483647; a += 1; new b = -2147483647 - 1; new c = b - 1; new d = 65536 * 65536;"
                  "new e = b / -1; new f = b % -1; trace a, \" \", c, \" \", d, \" \", e, \" \", f;"),
            "-2147483648 2147483647 0 -2147483648 0");
}

TEST_F(FastPathScriptTest, DoubleSeriesIsBitIdenticalToTheSameSumsInC) {
  // The script's sums, printed through int() of scaled values and through
  // the exact comparison of a double with itself computed in C.
  double squares = 0, mixed = 0, d = 1;
  for (int k = 1; k <= 1000; ++k) {
    squares += 1.0 / (d * d);
    mixed += (double)k * 0.5 - d / 3;
    d += 1.0;
  }
  E->ClearOutput();
  ASSERT_EQ(E->Run("global gSquares = double(0), gMixed = double(0);"
                   "new one = double(1), half = double(0.5), d = double(1);"
                   "for (new k = 1; k <= 1000; k += 1) { gSquares += one / (d * d); gMixed += k * half - d / 3;"
                   "d += one; }"),
            0)
      << E->Errors();
  Variable* s = Engine::Globals.Look(Token::GetNameID("gSquares"));
  Variable* m = Engine::Globals.Look(Token::GetNameID("gMixed"));
  ASSERT_TRUE(s && m);
  ASSERT_EQ(s->GetType(), ZV_DOUBLE);
  ASSERT_EQ(m->GetType(), ZV_DOUBLE);
  double gotSquares = s->GetDouble(), gotMixed = m->GetDouble();
  EXPECT_EQ(memcmp(&gotSquares, &squares, sizeof squares), 0) << gotSquares << " " << squares;
  EXPECT_EQ(memcmp(&gotMixed, &mixed, sizeof mixed), 0) << gotMixed << " " << mixed;
}

// The error line without its thread ID.
std::string ErrorLine(const std::string& errors) {
  size_t start = errors.find("ZELK->");
  return start == std::string::npos ? errors : errors.substr(start);
}

TEST_F(FastPathScriptTest, ErrorsInsideTheDoublePathsKeepTheirNumbersAndLines) {
  const struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"new d = double(1.5);\r\nnew z = 0;\r\nnew x = d / z;\r\n",
       "ZELK->ERROR: Error #10  Zelk Function: 'UNKNOWN',  Line: 3,  new x = d / z;\r\n"},
      {"new d = double(1.5);\r\nnew z = 0;\r\n\r\nd /= z;\r\n",
       "ZELK->ERROR: Error #10  Zelk Function: 'UNKNOWN',  Line: 4,  d /= z;\r\n"},
      {"new z = double(0);\r\nnew x = 7 / z;\r\n",
       "ZELK->ERROR: Error #10  Zelk Function: 'UNKNOWN',  Line: 2,  new x = 7 / z;\r\n"},
  };
  for (const auto& c : cases) {
    E->ClearOutput();
    EXPECT_EQ(E->Run(c.source), ERR_DIVIDE_BY_ZERO) << c.source;
    EXPECT_EQ(ErrorLine(E->Errors()), c.error) << c.source;
  }
}

// The int operators and in-place operators the main loop computes itself:
// every operator on locals, a parameter by value and by reference, a
// global, a vector element and constants, at the ends of the int range;
// the pairs the loop leaves to the handlers (a char, a double, a string) in
// the same statements.
TEST_F(FastPathScriptTest, IntOperatorsInTheLoopGiveTheHandlersResults) {
  const struct {
    const char* source;
    const char* output;
  } cases[] = {
      {"new a = 2147483647, b = -2147483647 - 1, c = 3; trace a + 1, \" \", b - 1, \" \", a * c, \" \", b * -1, "
       "\" \", -7 / 2, \" \", a / -1, \" \", b / -1, \" \", -7 % c, \" \", 7 % -3, \" \", b % -1;",
       "-2147483648 2147483647 2147483645 -2147483648 -3 -2147483647 -2147483648 -1 1 0"},
      {"new a = 12, b = 10; trace a & b, \" \", a | b, \" \", a ^ b, \" \", -1 & a, \" \", (-2147483647 - 1) | 1;",
       "8 14 6 12 -2147483647"},
      {"new a = -5, b = 3; trace a < b, a > b, a <= a, b >= a, a == -5, a != b, b < a, a >= b, b <= a, a == b, "
       "a != a, (-2147483647 - 1) < 2147483647;",
       "TRUEFALSETRUETRUETRUETRUEFALSEFALSEFALSEFALSEFALSETRUE"},
      {"new x = 2147483647; x += 1; trace x, \" \"; x -= 1; trace x, \" \"; x *= 2; trace x, \" \"; x %= 7; "
       "trace x, \" \"; x = 29; x %= -1; trace x, \" \"; x = 12; x &= 10; trace x; x |= 1; trace x; x ^= 15; trace x;",
       "-2147483648 2147483647 -2 -2 0 896"},
      {"global g = 5; global f = <| param a, b; a += 2; b *= 3; g -= 1; return a + b + g; |>; new k = 1, m = 2; "
       "trace f(k, @m), \" \", k, \" \", m, \" \", g; new v = << 4, 5 >>; v[1] += 10; v[0] %= 3; trace \" \", v;",
       "13 1 6 4 << 1, 15 >>"},
      {"new c = char(250); trace int(c + char(10)), \" \", typeof(1 + char(2)), \" \", 1 + 0.5, \" \", 3 < 2.5; "
       "new d = double(2); d += 1; trace \" \", d;",
       "4 int 1.5 FALSE 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(Trace(c.source), c.output) << c.source;
}

// A divisor of 0 still reaches the handler from the loop's int path, with
// the error's number and line as before.
TEST_F(FastPathScriptTest, ErrorsOfTheIntPathsKeepTheirNumbersAndLines) {
  const struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"new a = 7;\r\nnew z = 0;\r\nnew x = a % z;\r\n",
       "ZELK->ERROR: Error #10  Zelk Function: 'UNKNOWN',  Line: 3,  new x = a % z;\r\n"},
      {"new a = 7;\r\nnew z = 0;\r\n\r\na %= z;\r\n",
       "ZELK->ERROR: Error #10  Zelk Function: 'UNKNOWN',  Line: 4,  a %= z;\r\n"},
      {"new a = 7;\r\nnew x = a / 0;\r\n",
       "ZELK->ERROR: Error #10  Zelk Function: 'UNKNOWN',  Line: 2,  new x = a / 0;\r\n"},
  };
  for (const auto& c : cases) {
    E->ClearOutput();
    EXPECT_EQ(E->Run(c.source), ERR_DIVIDE_BY_ZERO) << c.source;
    EXPECT_EQ(ErrorLine(E->Errors()), c.error) << c.source;
  }
}

}  // namespace
