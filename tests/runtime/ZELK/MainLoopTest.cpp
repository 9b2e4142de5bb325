// The main loop: dispatch by operand class (and the refusal of opcodes that
// have no handler), break points, steps and stops, the error jump, globals
// resolved late, the frame's room on the value stack, and the hand-over of
// the global lock between two instructions.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "BCODE.h"
#include "Func.h"
#include "Owner.h"
#include "ScriptHarness.h"
#include "Token.h"
#include "Tree.h"
#include "ZelkError.h"

namespace {

// An engine whose stops are answered at once, as a debugger that lets the
// thread go on would answer them; it records where each stop happened.
class StoppingEngine : public ScriptEngine {
 public:
  explicit StoppingEngine(ZVConnect* registry) : ScriptEngine(registry) {}
  void StopNotify() override {
    uint32_t ip = (uint32_t)Frame()[kFrameIP].GetVar().GetLong();
    StoppedWithBit.push_back((ip & kStoppedIPBit) != 0);
    StopIPs.push_back((int32_t)(ip & ~kStoppedIPBit));
    StopLines.push_back(GetCurLine());
    Stopped = 1;
    if (AnswerStops) SetStopRequest(0);
    if (KeepStepping) SetStepMode(1);
    if (KeepInstructionStepping) SetStepMode(2);
    if (ErrorAtStop) {
      ErrorAtStop = false;
      ZelkError(ERR_DIVIDE_BY_ZERO);
    }
  }
  std::vector<int32_t> StopIPs;
  std::vector<int32_t> StopLines;
  std::vector<bool> StoppedWithBit;
  bool KeepStepping = false;
  bool KeepInstructionStepping = false;
  bool ErrorAtStop = false;  // the next stop leaves error 10 pending, as script code run meanwhile may
  bool AnswerStops = true;  // false: another thread lets the engine go on
  std::atomic<int> Stopped{0};
};

class MainLoopTest : public EngineTest<StoppingEngine> {
 protected:
  void TearDown() override {
    E->Pop(-1);
    EngineTest::TearDown();
  }
  // A script function that runs the hand-made items.
  Variable HandMade(const std::vector<CodeItem>& items) {
    Variable function(ZV_SFUNC, "");
    BCode* code = new BCode;
    for (const CodeItem& item : items) code->AddCodeItem(item);
    for (size_t i = 0; i < items.size(); i++) code->AddDebug(0);
    function.GetFunction()->SetCode(code);
    return function;
  }
  Variable Compiled(const char* source) {
    Variable function(ZV_SFUNC, source);
    EXPECT_NE(nullptr, E->CompileFunction(*function.GetFunction(), 0));
    return function;
  }
};

// ---------------------------------------------------------------- dispatch

TEST_F(MainLoopTest, OpcodesWithoutAHandlerRaiseInternalError2) {
  const uint32_t empty[] = {BC_ENTER, BC_ONEOPERAND, BC_TWOOPERAND, BC_THREEOPERAND, kBinaryCodeCount, 0x3FFF};
  for (uint32_t op : empty) {
    SCOPED_TRACE(op);
    Variable function = HandMade({{BC_NOP, 0}, {op, 0}, {0, 0}, {BC_NOP, 0}});
    EXPECT_EQ(ERR_INNER_ERROR, E->RunValue(function));
    EXPECT_EQ(E->StackBase(), E->StackTop());
  }
}

TEST_F(MainLoopTest, TwoItemInstructionCutOffByTheEndIsRefused) {
  Variable function = HandMade({{BC_NOP, 0}, {BC_EVENT, 0}});
  EXPECT_EQ(ERR_INNER_ERROR, E->RunValue(function));
}

TEST_F(MainLoopTest, OneOperandInstructionGetsItsOperandAndJumpsLandOnTheTarget) {
  // 0: jump to 3; 1-2: a two-item instruction that must never run (its
  // second item would be read as an empty slot); 3: trace.
  Variable function = HandMade({{BC_JMP, 3}, {BC_THREEOPERAND, 0}, {0, 0}, {BC_NOP, 0}});
  EXPECT_EQ(0, E->RunValue(function));
}

// The conditional jumps run inside the loop; a condition that is not a
// boolean is still error 73 at the line of the test, and the code after it
// does not run.
TEST_F(MainLoopTest, ConditionThatIsNotABooleanIsError73AtItsLine) {
  const char* const sources[] = {
      "trace 1;\r\nif (5) trace 2;\r\ntrace 3;",                          // a false jump
      "trace 1;\r\nnew k = 2;\r\ndo { k -= 1; } while (k);\r\ntrace 3;",  // a true jump
  };
  const char* const lines[] = {"Line: 2,", "Line: 3,"};
  for (int i = 0; i < 2; i++) {
    SCOPED_TRACE(sources[i]);
    E->ClearOutput();
    EXPECT_EQ(ERR_MUST_BE_BOOLEAN, E->Run(sources[i]));
    EXPECT_EQ("1", E->Output());
    std::string errors = E->Errors();
    EXPECT_NE(std::string::npos, errors.find("Error #73")) << errors;
    EXPECT_NE(std::string::npos, errors.find(lines[i])) << errors;
  }
}

TEST_F(MainLoopTest, CodeOfNopsRunsClean) {
  Variable function = HandMade({{BC_NOP, 0}, {BC_NOP, 0}});
  EXPECT_EQ(0, E->RunValue(function));
  EXPECT_EQ(E->StackBase(), E->StackTop());
  EXPECT_EQ(0, E->GetExtraArgs());
}

// ---------------------------------------------------------------- stops

TEST_F(MainLoopTest, OneShotBreakPointStopsOnceAndABreakPointEveryTime) {
  Variable function = Compiled("trace 1;\ntrace 2;\ntrace 3;");
  BCode* code = function.GetFunction()->GetCode();
  ASSERT_GE(code->GetCodeLen(), 4);
  code->SetTempBreakPoint(2);
  EXPECT_EQ(0, E->RunValue(function));
  EXPECT_EQ(0, E->RunValue(function));
  ASSERT_EQ(1u, E->StopIPs.size());
  EXPECT_EQ(2, E->StopIPs[0]);
  EXPECT_TRUE(E->StoppedWithBit[0]);
  EXPECT_EQ("123123", E->Output());

  code->SetBreakPoint(1);
  EXPECT_EQ(0, E->RunValue(function));
  EXPECT_EQ(0, E->RunValue(function));
  EXPECT_EQ((std::vector<int32_t>{2, 1, 1}), E->StopIPs);
}

TEST_F(MainLoopTest, InstructionStepStopsBeforeTheNextInstructionOnly) {
  Variable function = Compiled("trace 1;\ntrace 2;");
  E->SetStepMode(2);
  EXPECT_EQ(0, E->RunValue(function));
  EXPECT_EQ((std::vector<int32_t>{0}), E->StopIPs);
}

TEST_F(MainLoopTest, LineStepStopsOncePerSourceLine) {
  Variable function = Compiled("trace 1; trace 11;\ntrace 2;\ntrace 3;");
  E->KeepStepping = true;
  E->SetStepMode(1);
  EXPECT_EQ(0, E->RunValue(function));
  E->KeepStepping = false;
  E->SetStepMode(0);
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), E->StopLines);
  EXPECT_EQ("11123", E->Output());
}

TEST_F(MainLoopTest, StopOnErrorStopsAtTheFailingLineUnlessSilent) {
  E->SetStopOnError(1);
  EXPECT_EQ(ERR_UNKNOWN_VARIABLE, E->Run("trace 1;\ntrace nosuch;"));
  EXPECT_EQ((std::vector<int32_t>{1}), E->StopLines);
  E->IncSilent();
  EXPECT_EQ(ERR_UNKNOWN_VARIABLE, E->Run("trace nosuch;"));
  E->DecSilent();
  EXPECT_EQ(1u, E->StopLines.size());
  E->SetStopOnError(0);
}

void AskForStopAfterReturn(VarRegister&, VarRegister*, int, void* context) {
  static_cast<ScriptEngine*>(static_cast<Engine*>(context))->SetReturnStop(2);
}

TEST_F(MainLoopTest, StepOutStopsTheCallerAtItsNextInstruction) {
  auto* item = static_cast<VarTableUIDItem*>(Engine::Globals.InsertWord(Token::GetNameID("stepOut")));
  Variable native(nullptr, 0, reinterpret_cast<void*>(AskForStopAfterReturn));
  item->Value.Move(native);
  Variable function = Compiled("stepOut();\ntrace 1;");
  BCode* code = function.GetFunction()->GetCode();
  int32_t call = -1;
  for (int32_t i = 0; i < code->GetCodeLen(); i++)
    if ((code->GetCode((uint16_t)i).Word & kOpcodeMask) == BC_CALL) call = i;
  ASSERT_GE(call, 0);
  EXPECT_EQ(0, E->RunValue(function));
  EXPECT_EQ((std::vector<int32_t>{call + 1}), E->StopIPs);
  EXPECT_EQ("1", E->Output());
}

// ---------------------------------------------------------------- pairs run together

// The loop runs a relation with the conditional jump after it, and an
// operation with the push of its result, as one pair when nothing waits at
// the boundary between them; the second instruction of a pair is still an
// instruction of its own to break points, steps and errors.
namespace {
constexpr const char* kPairs = "new s = 0;\nfor (new i = 0; i < 3; i += 1)\n  s = s + i * 2;\ntrace s;";

// The items whose instruction is the partner of the one before it: a
// conditional jump after an int relation, a push after an operation.
std::vector<int32_t> Partners(BCode& code) {
  std::vector<int32_t> partners;
  for (int32_t i = 1; i < code.GetCodeLen(); i++) {
    uint32_t first = code.GetCode((uint16_t)(i - 1)).Word & kOpcodeMask;
    uint32_t second = code.GetCode((uint16_t)i).Word & kOpcodeMask;
    bool relation = first >= BC_LW && first <= BC_NEQ && first != BC_CMP;
    bool operation = first >= BC_ADD && first <= BC_BXOR && first != BC_POWER;
    if ((relation && (second == BC_TJMP || second == BC_FJMP)) || ((relation || operation) && second == BC_PUSH))
      partners.push_back(i);
  }
  return partners;
}
}  // namespace

TEST_F(MainLoopTest, BreakPointOnThePartnerOfAPairStopsEveryTimeItRuns) {
  Variable function = Compiled(kPairs);
  BCode* code = function.GetFunction()->GetCode();
  std::vector<int32_t> partners = Partners(*code);
  ASSERT_GE(partners.size(), 3u);  // the loop's jump, the product's and the sum's pushes
  for (int32_t partner : partners) {
    SCOPED_TRACE(partner);
    uint32_t op = code->GetCode((uint16_t)partner).Word & kOpcodeMask;
    // The condition is tested four times, the body runs three.
    size_t runs = op == BC_PUSH ? 3u : 4u;
    E->StopIPs.clear();
    E->ClearOutput();
    code->SetBreakPoint((uint16_t)partner);
    EXPECT_EQ(0, E->RunValue(function));
    EXPECT_EQ(std::vector<int32_t>(runs, partner), E->StopIPs);
    EXPECT_EQ("6", E->Output());
    // A one-shot break point there stops once and takes itself away.
    code->GetCodeArray()[partner].Word &= ~(uint32_t)(kBreakPoint | kTempBreakPoint);
    code->SetTempBreakPoint((uint16_t)partner);
    E->StopIPs.clear();
    EXPECT_EQ(0, E->RunValue(function));
    EXPECT_EQ(std::vector<int32_t>{partner}, E->StopIPs);
    EXPECT_EQ(0u, code->GetCode((uint16_t)partner).Word & (kBreakPoint | kTempBreakPoint));
  }
}

TEST_F(MainLoopTest, InstructionStepsStopOnBothInstructionsOfAPair) {
  Variable function = Compiled(kPairs);
  BCode* code = function.GetFunction()->GetCode();
  std::vector<int32_t> partners = Partners(*code);
  ASSERT_FALSE(partners.empty());
  E->KeepInstructionStepping = true;
  E->SetStepMode(2);
  EXPECT_EQ(0, E->RunValue(function));
  E->KeepInstructionStepping = false;
  E->SetStepMode(0);
  EXPECT_EQ("6", E->Output());
  // Every stop is one instruction after the stop before it or a jump's
  // target, and each partner is stopped on right after its first.
  size_t partnerStops = 0;
  for (size_t k = 1; k < E->StopIPs.size(); k++) {
    for (int32_t partner : partners)
      if (E->StopIPs[k] == partner) {
        EXPECT_EQ(partner - 1, E->StopIPs[k - 1]) << k;
        partnerStops++;
      }
  }
  EXPECT_EQ(3u * 2u + 4u, partnerStops);  // two pushes in each of three rounds, four jumps
}

// An error in the first instruction of a pair (a divisor of 0 before the
// push of the quotient) is reported at its own line, and the push does not
// run.
TEST_F(MainLoopTest, ErrorInTheFirstOfAPairIsReportedAtItsLine) {
  E->ClearOutput();
  EXPECT_EQ(ERR_DIVIDE_BY_ZERO, E->Run("trace 1;\r\nnew z = 0;\r\nnew q = 7 / z + 1;\r\ntrace 2;"));
  EXPECT_EQ("1", E->Output());
  std::string errors = E->Errors();
  EXPECT_NE(std::string::npos, errors.find("Line: 3,")) << errors;
}

// An error left pending while the thread was stopped ends the call after
// the instruction it was stopped at, also in a loop made only of the
// instructions the main loop runs itself (and of its joined pairs).
TEST_F(MainLoopTest, ErrorPendingAfterAStopEndsTheCallAtTheNextBoundary) {
  Variable function = Compiled("new i = 0;\nwhile (i < 1000)\n  i += 1;\ntrace i;");
  BCode* code = function.GetFunction()->GetCode();
  int32_t step = -1;
  for (int32_t k = 0; k < code->GetCodeLen(); k++)
    if ((code->GetCode((uint16_t)k).Word & kOpcodeMask) == BC_ADDAS) step = k;
  ASSERT_GE(step, 0);
  code->SetTempBreakPoint((uint16_t)step);
  E->ErrorAtStop = true;
  E->ClearOutput();
  EXPECT_EQ(ERR_DIVIDE_BY_ZERO, E->RunValue(function));
  EXPECT_EQ((std::vector<int32_t>{step}), E->StopIPs);
  EXPECT_EQ("", E->Output());
}

// ---------------------------------------------------------------- the error jump

TEST_F(MainLoopTest, ErrorJumpResumesWithTheErrorCleared) {
  EXPECT_EQ(0, E->Run("global define = <| global late = 1; |>; onerror { trace \"caught\"; define(); } trace late; "
                      "trace \"after\";"));
  EXPECT_EQ("caught1after", E->Output());
}

TEST_F(MainLoopTest, ErrorAfterTheJumpWasTakenEndsTheCall) {
  EXPECT_EQ(ERR_UNKNOWN_VARIABLE, E->Run("onerror { trace \"caught\"; trace second; } trace first; trace \"after\";"));
  EXPECT_EQ("caught", E->Output());
  EXPECT_NE(std::string::npos, std::string(E->GetErrorEx()).find("second"));
}

// ---------------------------------------------------------------- globals resolved late

TEST_F(MainLoopTest, GlobalCreatedAfterEntryIsFoundByName) {
  EXPECT_EQ(0, E->Run("global h = <| global g = 7; |>; global f = <| h(); trace g; g = 8; trace g; |>; f();"));
  EXPECT_EQ("78", E->Output());
}

TEST_F(MainLoopTest, UnknownGlobalIsError24WithTheName) {
  EXPECT_EQ(ERR_UNKNOWN_VARIABLE, E->Run("trace neverDefined;"));
  EXPECT_NE(std::string::npos, std::string(E->GetErrorEx()).find("neverDefined"));
}

TEST_F(MainLoopTest, NameThatBecameAValueConstantIsReadAndTheFunctionRecompiled) {
  Variable function = Compiled("trace LateConstantOfMainLoopTest;");
  E->SetConstant(Token::GetNameID("LateConstantOfMainLoopTest"), Variable(5));
  EXPECT_EQ(0, E->RunValue(function));
  EXPECT_EQ("5", E->Output());
  // The value now holds a fresh copy of the function, without code.
  EXPECT_EQ(nullptr, function.GetFunction()->GetCode());
  EXPECT_EQ(0, E->RunValue(function));
  EXPECT_EQ("55", E->Output());
  ASSERT_NE(nullptr, function.GetFunction()->GetCode());
  EXPECT_EQ(0, function.GetFunction()->GetCode()->GetGlobal().Length());
}

TEST_F(MainLoopTest, CycleOfAliasConstantsEndsWithError24) {
  Variable function = Compiled("trace AliasCycleA;");
  Tree toB;
  toB.SetNode(Token::GetNameID("AliasCycleB"));
  Tree toA;
  toA.SetNode(Token::GetNameID("AliasCycleA"));
  E->SetConstant(Token::GetNameID("AliasCycleA"), toB);
  E->SetConstant(Token::GetNameID("AliasCycleB"), toA);
  EXPECT_EQ(ERR_UNKNOWN_VARIABLE, E->RunValue(function));
  EXPECT_EQ("", E->Output());
}

// ---------------------------------------------------------------- the frame

TEST_F(MainLoopTest, FrameThatDoesNotFitIntoTheStackIsError61) {
  // Many locals and no pushes: the call limit alone would let the locals
  // run past the end of the stack.
  Variable function = HandMade({{BC_NOP, 0}});
  BCode* code = function.GetFunction()->GetCode();
  for (int i = 0; i < 40; i++) code->AddVariable(LOCAL, Token::GetNameID(("local" + std::to_string(i)).c_str()), 0);
  ASSERT_EQ(40, code->GetLocal().Length());
  ASSERT_EQ(0, code->GetnPush());
  while (E->GetDepth() < kStackLimit - 8) {
    VarRegister filler;
    filler = 1;
    ASSERT_EQ(1, E->PushRegister(filler));
  }
  VarRegister* top = E->StackTop();
  EXPECT_EQ(ERR_STACK_OVERFLOW, E->RunValue(function));
  EXPECT_EQ(top, E->StackTop());
  E->Pop(-1);
  EXPECT_EQ(0, E->RunValue(function));
}

TEST_F(MainLoopTest, FunctionReleasedByItsOwnCallIsClearedAfterTheCall) {
  EXPECT_EQ(0, E->Run("global f = <| f = 0; trace \"ran\"; |>; f(); trace f;"));
  EXPECT_EQ("ran0", E->Output());
}

// ---------------------------------------------------------------- idle and the global lock

TEST_F(MainLoopTest, IdleAndEventWaitsReturnWithTheLockKept) {
  E->EnterCriticalSection();
  E->Idle();
  E->FlushIdle();
  E->WaitEvent();
  EXPECT_TRUE(E->IsInCriticalSection());
  E->LeaveCriticalSection();
  EXPECT_FALSE(E->IsInCriticalSection());
}

std::atomic<int> ScriptRunning{0};
void MarkRunning(VarRegister&, VarRegister*, int, void*) { ScriptRunning = 1; }

TEST_F(MainLoopTest, WaitingThreadGetsTheLockBetweenTwoInstructions) {
  auto* item = static_cast<VarTableUIDItem*>(Engine::Globals.InsertWord(Token::GetNameID("markRunning")));
  Variable native(nullptr, 0, reinterpret_cast<void*>(MarkRunning));
  item->Value.Move(native);
  ScriptRunning = 0;
  std::atomic<int> scriptDone{0};
  std::atomic<int> enteredWhileRunning{-1};
  std::thread other([&] {
    while (!ScriptRunning) Sleep(1);
    Owner* waiter = new Owner(nullptr);
    waiter->EnterCriticalSection();
    enteredWhileRunning = scriptDone ? 0 : 1;
    E->OnEnd();  // ends the script's endless loop
    waiter->LeaveCriticalSection();
    delete waiter;
  });
  E->Run("markRunning(); for (;;) { }");
  scriptDone = 1;
  other.join();
  EXPECT_EQ(1, enteredWhileRunning.load());
}

TEST_F(MainLoopTest, StoppedThreadWaitsWithTheLockGivenUp) {
  E->AnswerStops = false;
  std::atomic<int> enteredWhileStopped{-1};
  std::thread debugger([&] {
    while (!E->Stopped) Sleep(1);
    Owner* other = new Owner(nullptr);
    other->EnterCriticalSection();
    enteredWhileStopped = E->GetStopRequest() ? 1 : 0;
    E->SetStopRequest(0);
    other->LeaveCriticalSection();
    delete other;
  });
  E->SetStopRequest(1);
  EXPECT_EQ(0, E->Run("trace 1;"));
  debugger.join();
  EXPECT_EQ(1, enteredWhileStopped.load());
  EXPECT_EQ("1", E->Output());
}

}  // namespace
