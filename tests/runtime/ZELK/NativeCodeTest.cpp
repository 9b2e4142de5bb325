// The native-code generator's rules on their own: the sorted template
// table, the code positions of the items, the patch slots it fills, the
// padding, the refusals; the code arena's protections; and the native
// behaviours that differ from the main loop.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <platform/codearena.h>

#include "BCODE.h"
#include "Func.h"
#include "OPDEF.h"
#include "RGenerator.h"
#include "ScriptHarness.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"
#include "Owner.h"

namespace {

int32_t Even(int32_t n) { return (n + 1) & ~1; }
int32_t TemplateLength(uint32_t op) { return RTemplates[op].Length; }

uint32_t Word32(const uint8_t* at) {
  return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

// The protection letters ("r-xp") of the mapping that holds the address.
std::string Protection(const void* address) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  uintptr_t at = (uintptr_t)address;
  while (std::getline(maps, line)) {
    unsigned long from = 0, to = 0;
    char perms[8] = {};
    if (sscanf(line.c_str(), "%lx-%lx %7s", &from, &to, perms) == 3 && at >= from && at < to) return perms;
  }
  return "";
}

class NativeCodeTest : public ScriptTest {
 protected:
  // Appends one instruction; two-item instructions take the second item.
  void Add(BINARY_CODE op, int32_t operand = 0) { ASSERT_GE(Code.AddCode(op, operand, 1), 0); }
  void AddSecond(uint32_t word, int32_t operand) {
    CodeItem item;
    item.Word = word;
    item.Operand = operand;
    ASSERT_GE(Code.AddCodeItem(item), 0);
  }
  // The copy at `at` is op's template with its outward rel32 fields moved.
  void ExpectCopyOf(uint32_t op, const uint8_t* at) {
    const RTemplate& t = RTemplates[op];
    std::vector<bool> moved(t.Length, false);
    for (int32_t i = 0; i < RTemplateReferenceCount(op); i++) {
      uint16_t p = RTemplateReference(op, i);
      ASSERT_LE(p + 4, t.Length);
      for (int b = 0; b < 4; b++) moved[p + b] = true;
      uintptr_t fromTemplate = (uintptr_t)(t.Code + p + 4) + (int32_t)Word32(t.Code + p);
      uintptr_t fromCopy = (uintptr_t)(at + p + 4) + (int32_t)Word32(at + p);
      EXPECT_EQ(fromTemplate, fromCopy) << "reference " << i;
    }
    for (int32_t i = 0; i < t.Length; i++)
      if (!moved[i]) EXPECT_EQ(t.Code[i], at[i]) << "byte " << i;
  }
  // Where the template of item i begins in the generated code.
  const uint8_t* At(int32_t i) { return G.GetCode() + G.GetOffsets()[i]; }

  BCode Code;
  RGenerator G;
};

TEST_F(NativeCodeTest, TableIsSortedOnceSoThatRecordKDescribesOpcodeK) {
  for (int32_t k = 0; k < kTemplateCount; k++) EXPECT_EQ(k, RTemplates[k].Opcode);
  // A later generator leaves the table as it finds it.
  std::swap(RTemplates[5], RTemplates[6]);
  { RGenerator second; }
  EXPECT_EQ(6, RTemplates[5].Opcode);
  std::swap(RTemplates[5], RTemplates[6]);
}

TEST_F(NativeCodeTest, PatchCountsFollowTheOperandClasses) {
  for (int32_t k = 0; k < kTemplateCount; k++) {
    SCOPED_TRACE(k);
    int32_t expected = 3;
    if (k <= (int32_t)BC_ONEOPERAND || k == (int32_t)BC_TWOOPERAND || k == (int32_t)BC_THREEOPERAND) expected = -1;
    else if (k == BC_LDGLOBVAR || k == BC_PUSHGLOBVAR) expected = 2;
    else if (IsOneOperandCode(k)) expected = 1;
    else if (IsTwoOperandCode(k)) expected = 2;
    EXPECT_EQ(expected, RTemplates[k].PatchCount);
    for (int32_t p = 0; p < RTemplates[k].PatchCount; p++) {
      // Every operand patch slot lies inside the template and holds 0xABCD
      // (a jump's displacement is free).
      ASSERT_LE(RTemplates[k].Patches[p].Position + 4, RTemplates[k].Length);
      if (k != BC_JMP && k != BC_TJMP && k != BC_FJMP) {
        EXPECT_EQ(0xABCDu, Word32(RTemplates[k].Code + RTemplates[k].Patches[p].Position));
      }
    }
  }
}

TEST_F(NativeCodeTest, OnlyCReturnGivesThePrologueAndTheReturnTemplate) {
  Add(BC_CRETURN);
  ASSERT_EQ(1, G.CreateRealCode(Code));
  int32_t prologue = Even(TemplateLength(BC_ENTER));
  EXPECT_EQ(prologue, G.GetOffsets()[0]);
  EXPECT_EQ(prologue + Even(TemplateLength(BC_CRETURN)), G.GetOffsets()[1]);
  EXPECT_EQ(G.GetOffsets()[1], G.GetCodeLen());
  EXPECT_EQ(G.GetOffsets()[1] + 2, G.GetCodeSize());
  EXPECT_EQ(0, memcmp(G.GetCode(), RTemplates[BC_ENTER].Code, TemplateLength(BC_ENTER)));
  ExpectCopyOf(BC_CRETURN, At(0));
}

// Every template's copy equals the template, except that its calls and
// jumps out of the template reach the same addresses from the copy.
TEST_F(NativeCodeTest, CopiedTemplatesReachTheSameStubs) {
  int32_t withReferences = 0;
  for (int32_t op = 0; op < kTemplateCount; op++) {
    SCOPED_TRACE(GetOpcodeName(op));
    Code.ClearCode();
    if (op == BC_ENTER || op == BC_ONEOPERAND || op == BC_TWOOPERAND || op == BC_THREEOPERAND) continue;
    if (op == BC_JMP || op == BC_TJMP || op == BC_FJMP) Add((BINARY_CODE)op, 1);
    else if (op == BC_ONERROR) Add(BC_ONERROR, -1);
    else if (IsOneOperandCode(op)) Add((BINARY_CODE)op, 0xABCD);
    else Add((BINARY_CODE)op, 0);
    if (IsTwoItemCode(op)) AddSecond(0, 0);
    Add(BC_CRETURN);
    ASSERT_EQ(1, G.CreateRealCode(Code));
    if (RTemplateReferenceCount(op) > 0) withReferences++;
    if (op != BC_JMP && op != BC_TJMP && op != BC_FJMP && op != BC_ONERROR && !IsTwoItemCode(op) &&
        !IsOneOperandCode(op))
      ExpectCopyOf(op, At(0));
  }
  EXPECT_GT(withReferences, 90);
}

TEST_F(NativeCodeTest, OffsetsAddEvenLengthsAndTwoItemInstructionsShareOnePosition) {
  Add(BC_LDCONST, 0);                  // 0
  Add(BC_LDMEMBER, 0);                 // 1, 2
  AddSecond(7, 9);
  Add(BC_MESSAGE, 1);                  // 3, 4
  AddSecond(2, 3);
  Add(BC_JMP, 2);                      // 5: to the second item of 1
  Add(BC_CRETURN);                     // 6
  ASSERT_EQ(1, G.CreateRealCode(Code));
  const int32_t* offsets = G.GetOffsets();
  const uint32_t ops[] = {BC_LDCONST, BC_LDMEMBER, BC_MESSAGE, BC_JMP, BC_CRETURN};
  const int32_t items[] = {0, 1, 3, 5, 6};
  for (int i = 0; i < 5; i++)
    EXPECT_EQ(offsets[items[i]] + Even(TemplateLength(ops[i])), offsets[items[i] + 1]) << i;
  EXPECT_EQ(offsets[2], offsets[3]);
  EXPECT_EQ(offsets[4], offsets[5]);
  // The jump to item 2 lands on the instruction after the two-item one.
  int32_t p = offsets[5];
  uint16_t position = RTemplates[BC_JMP].Patches[0].Position;
  EXPECT_EQ((uint32_t)(offsets[2] - (p + position + 4)), Word32(At(5) + position));
  EXPECT_EQ(0xE9, At(5)[position - 1]);
  EXPECT_EQ(G.GetCodeLen(), offsets[7]);
}

TEST_F(NativeCodeTest, OddTemplatesArePaddedWithOneNop) {
  Add(BC_ONERROR, -1);
  Add(BC_NOP);
  Add(BC_CRETURN);
  ASSERT_EQ(1, G.CreateRealCode(Code));
  for (int32_t i : {0, 1}) {
    uint32_t op = i == 0 ? BC_ONERROR : BC_NOP;
    ASSERT_EQ(1, TemplateLength(op) & 1);
    EXPECT_EQ(0x90, At(i)[TemplateLength(op)]) << i;
  }
}

TEST_F(NativeCodeTest, OnErrorStoresMinusOneOrTheAddressAfterTheTarget) {
  Add(BC_ONERROR, -1);   // 0
  Add(BC_ONERROR, 2);    // 1
  Add(BC_NOP);           // 2
  Add(BC_CRETURN);       // 3
  ASSERT_EQ(1, G.CreateRealCode(Code));
  uint16_t position = RTemplates[BC_ONERROR].Patches[0].Position;
  EXPECT_EQ(0xFFFFFFFFu, Word32(At(0) + position));
  EXPECT_EQ((uint32_t)(uintptr_t)At(3), Word32(At(1) + position));
}

TEST_F(NativeCodeTest, ConditionalJumpsAreRelativeToTheFollowingByte) {
  Add(BC_TJMP, 2);  // 0
  Add(BC_FJMP, 0);  // 1
  Add(BC_CRETURN);  // 2
  ASSERT_EQ(1, G.CreateRealCode(Code));
  for (int32_t i : {0, 1}) {
    uint32_t op = i == 0 ? BC_TJMP : BC_FJMP;
    uint16_t position = RTemplates[op].Patches[0].Position;
    int32_t target = i == 0 ? 2 : 0;
    EXPECT_EQ((uint32_t)(G.GetOffsets()[target] - (G.GetOffsets()[i] + position) - 4), Word32(At(i) + position));
  }
}

// The value written over each patch slot.
struct PatchCase {
  BINARY_CODE Op;
  int32_t Operand;
  uint32_t Word;           // second item, for two-item instructions
  int32_t SecondOperand;
  std::vector<uint32_t> Values;  // per patch slot, in order
};

TEST_F(NativeCodeTest, OperandsAreWrittenByThePatchRules) {
  const PatchCase cases[] = {
      {BC_LDVAR, 3, 0, 0, {(5 + 3) * 14 + 2}},
      {BC_PUSHVAR, 0, 0, 0, {5 * 14 + 2}},
      {BC_LDTHISMEMBER, 2, 0, 0, {(5 + 2) * 14 + 10}},
      {BC_PUSHTHISMEMBER, 1, 0, 0, {(5 + 1) * 14 + 10}},
      {BC_LDGLOBVAR, 4, 0, 0, {(5 + 4) * 14, 4}},
      {BC_PUSHGLOBVAR, 1, 0, 0, {(5 + 1) * 14, 1}},
      {BC_LDCONST, 3, 0, 0, {3 * 8}},
      {BC_PUSHCONST, 2, 0, 0, {2 * 8}},
      {BC_LDPARVAR, -2, 0, 0, {(uint32_t)-2}},
      {BC_PUSHPARVAR, -1, 0, 0, {(uint32_t)-1}},
      {BC_CALL, 5, 0, 0, {5}},
      {BC_TRACE, 2, 0, 0, {2}},
      {BC_LDMEMBER, 0, 11, 22, {22, 11}},
      {BC_CREATE, 0, 3, 40, {40, 3}},
      {BC_MESSAGE, 1, 2, 3, {3, 2, 1}},
  };
  for (const PatchCase& c : cases) {
    SCOPED_TRACE(GetOpcodeName(c.Op));
    Code.ClearCode();
    Add(c.Op, c.Operand);
    if (IsTwoItemCode(c.Op)) AddSecond(c.Word, c.SecondOperand);
    Add(BC_CRETURN);
    ASSERT_EQ(1, G.CreateRealCode(Code));
    ASSERT_EQ((int32_t)c.Values.size(), RTemplates[c.Op].PatchCount);
    for (size_t p = 0; p < c.Values.size(); p++)
      EXPECT_EQ(c.Values[p], Word32(At(0) + RTemplates[c.Op].Patches[p].Position)) << p;
  }
}

// Native code whose length would not fit the 16 bits of the function value
// is not made, and no error is raised: the function runs its byte code.
TEST_F(NativeCodeTest, CodeBeyondSixteenBitsIsRefusedWithoutAnError) {
  int32_t each = Even(TemplateLength(BC_CALL));
  int32_t calls = 65535 / each + 1;
  for (int i = 0; i < calls; i++) Add(BC_CALL, 0);
  Add(BC_CRETURN);
  EXPECT_EQ(0, G.CreateRealCode(Code));
  EXPECT_EQ(nullptr, G.GetCode());
  EXPECT_EQ(0, G.GetCodeLen());
  EXPECT_EQ(0, E->TakeError());
}

TEST_F(NativeCodeTest, ByteCodeTheCompilerNeverMakesIsInternalError2) {
  struct Bad {
    const char* Why;
    std::vector<std::pair<BINARY_CODE, int32_t>> Items;
  };
  const Bad cases[] = {
      {"the prologue opcode", {{BC_ENTER, 0}, {BC_CRETURN, 0}}},
      {"a class marker", {{BC_ONEOPERAND, 0}, {BC_CRETURN, 0}}},
      {"a jump past the end", {{BC_JMP, 9}, {BC_CRETURN, 0}}},
      {"a jump to the end", {{BC_TJMP, 2}, {BC_CRETURN, 0}}},
      {"an error target past the end", {{BC_ONERROR, 5}, {BC_CRETURN, 0}}},
      {"an error target resuming at the end", {{BC_ONERROR, 1}, {BC_CRETURN, 0}}},
      {"a two-item instruction cut off", {{BC_CRETURN, 0}, {BC_LDMEMBER, 0}}},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.Why);
    Code.ClearCode();
    for (auto& item : c.Items) Add(item.first, item.second);
    EXPECT_EQ(0, G.CreateRealCode(Code));
    EXPECT_EQ(ERR_INNER_ERROR, E->TakeError());
  }
}

// ---------------------------------------------------------------- the code arena

TEST_F(NativeCodeTest, ArenaBlocksAreWritableOrExecutableNeverBoth) {
  void* block = CodeArenaReserve(100);
  ASSERT_NE(nullptr, block);
  EXPECT_EQ(0u, (uintptr_t)block % 16);
  EXPECT_EQ("rw-p", Protection(block));
  EXPECT_EQ(0, CodeArenaIsSealed(block));
  ASSERT_EQ(1, CodeArenaSeal(block));
  EXPECT_EQ("r-xp", Protection(block));
  EXPECT_EQ(1, CodeArenaIsSealed(block));
  CodeArenaFree(block);
}

TEST_F(NativeCodeTest, DownloadedCodeIsSealedAndFreeingOneLeavesTheOtherRunnable) {
  Variable first(ZV_RFUNC, "trace \"first\";");
  Variable second(ZV_RFUNC, "trace \"second\";");
  ASSERT_EQ(1, E->CompileRealCode(first.GetFunction(), 0));
  ASSERT_EQ(1, E->CompileRealCode(second.GetFunction(), 0));
  NativeCode code = second.GetFunction()->GetRCode();
  EXPECT_EQ("r-xp", Protection((const void*)code));
  EXPECT_GT(second.GetFunction()->GetRCodeLen(), 0);
  first.GetFunction()->DeleteCode();
  EXPECT_EQ(nullptr, first.GetFunction()->GetRCode());
  EXPECT_EQ("r-xp", Protection((const void*)code));
  EXPECT_EQ(0, E->RunValue(second));
  EXPECT_EQ("second", E->Output());
}

TEST_F(NativeCodeTest, DownloadTakesTheBufferAndLeavesTheGeneratorEmpty) {
  Variable function(ZV_RFUNC, "trace 1;");
  ASSERT_NE(nullptr, E->CompileFunction(*function.GetFunction(), 0));
  ASSERT_EQ(1, G.CreateRealCode(*function.GetFunction()->GetCode()));
  uint8_t* code = G.GetCode();
  ASSERT_EQ(1, function.GetFunction()->DownloadCode(G));
  EXPECT_EQ(nullptr, G.GetCode());
  EXPECT_EQ(0, G.GetCodeLen());
  EXPECT_EQ((void*)code, (void*)function.GetFunction()->GetRCode());
  EXPECT_EQ(0, function.GetFunction()->DownloadCode(G));  // nothing left to take
  EXPECT_EQ((void*)code, (void*)function.GetFunction()->GetRCode());
}

// ---------------------------------------------------------------- native behaviour

TEST_F(NativeCodeTest, UnhandledErrorLeavesAnEmptyAccumulatorAndTheErrorSet) {
  Variable function(ZV_RFUNC, "global g = \"kept\"; g; new z = 0; new a = 1 / z; trace \"no\";");
  EXPECT_EQ(ERR_DIVIDE_BY_ZERO, E->RunValue(function));
  EXPECT_EQ("", E->Output());
  EXPECT_EQ(0, E->Accumulator().GetType());
  EXPECT_EQ(ZV_EMPTY, E->Accumulator().GetVar().GetType());
}

TEST_F(NativeCodeTest, EndKeepsTheAccumulator) {
  Variable function(ZV_RFUNC, "global g = 41; g; end; trace \"no\";");
  E->RunValue(function);
  EXPECT_EQ("", E->Output());
  EXPECT_EQ(41, E->Accumulator().GetVar().GetLong());
}

// Each caught error leaves operands behind; without dropping them at the
// handler the loop would run the value stack out (error 61).
TEST_F(NativeCodeTest, CaughtErrorsInALoopDoNotFillTheValueStack) {
  Variable function(ZV_RFUNC,
                    "new s = \"a\"; new i = 0; while (i < 6000) { onerror { } i += 1; "
                    "if (i < 5990) trace 1 + (2 * (3 + (s - 1))); } trace i;");
  EXPECT_EQ(0, E->RunValue(function));
  EXPECT_EQ("6000", E->Output());
  EXPECT_EQ(E->StackBase(), E->StackTop());
}

// Another thread ends this one while its native code spins in a loop that
// calls nothing.
TEST_F(NativeCodeTest, EndFromAnotherThreadStopsALoopWithoutCalls) {
  for (const char* source : {"for (;;) ;", "new t = TRUE; while (t) ;"}) {
    SCOPED_TRACE(source);
    Variable function(ZV_RFUNC, source);
    ScriptEngine* engine = E;
    std::thread ender([engine] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      engine->OnEnd();
    });
    E->RunValue(function);
    ender.join();
    EXPECT_NE(nullptr, function.GetFunction()->GetRCode());
  }
}

// The debugger's step modes and stop-on-error are seen between the
// instructions of the main loop only: native code runs through them (the
// main loop would stop at the first instruction and wait).
class SteppedEngine : public ScriptEngine {
 public:
  explicit SteppedEngine(ZVConnect* registry) : ScriptEngine(registry) {}
  void StepEveryInstruction() {
    StepMode = 2;
    StopOnError = 1;
  }
  int32_t StopRequested() const { return StopRequest; }
};

TEST(NativeDifferenceTest, StepsAndStopOnErrorDoNotStopNativeCode) {
  Owner::SetIniFileName((::testing::TempDir() + "native_absent.ini").c_str());
  {
    ZVConnect registry;
    SteppedEngine engine(&registry);
    engine.StepEveryInstruction();
    Variable function(ZV_RFUNC, "trace 1; new i = 0; while (i < 3) i += 1; trace i; new z = 0; new a = 1 / z;");
    EXPECT_EQ(ERR_DIVIDE_BY_ZERO, engine.RunValue(function));
    EXPECT_EQ("13", engine.Output());
    EXPECT_EQ(0, engine.StopRequested());
    EXPECT_NE(nullptr, function.GetFunction()->GetRCode());
  }
  Owner::SetIniFileName(nullptr);
}

// An error in the middle of an expression leaves native code at once, with
// the operands still on the value stack; the call's return releases them.
TEST_F(NativeCodeTest, OperandsLeftByAnErrorAreReleasedWhenTheCallReturns) {
  Variable function(ZV_SFUNC,
                    "new f = {| new s = \"a\"; return 1 + (2 * (3 + (s - 1))); |}; "
                    "new g = <| onerror { trace \"caught\"; return 7; } return f(); |>; trace g();");
  EXPECT_EQ(0, E->RunValue(function));
  EXPECT_EQ("caught7", E->Output());
  EXPECT_EQ(E->StackBase(), E->StackTop());
}

TEST_F(NativeCodeTest, NativeCodeHasNoCurrentLine) {
  Variable function(ZV_RFUNC, "new z = 0;\nnew a = 1 / z;");
  EXPECT_EQ(ERR_DIVIDE_BY_ZERO, E->RunValue(function));
  EXPECT_EQ(std::string::npos, E->Errors().find("Line:"));
}

}  // namespace
