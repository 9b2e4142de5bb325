// The processor's call interface as hosts and extensions use it: running
// functions and methods with their state handling and result hand-over,
// messages and interrupts, instances, look-ups, run control, the busy and
// end protocol, and the stack maintenance operations.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "Buffer.h"
#include "Func.h"
#include "Processor.h"
#include "ProcessorHarness.h"
#include "Token.h"
#include "VarClass.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// Opens the protected state of the processor to the tests: the accumulator, the stack top, the
// current frame and the run control words. It changes no behaviour beyond counting the end
// notices.
class TestProcessor : public ScriptProcessor {
 public:
  explicit TestProcessor(ZVConnect* registry) : ScriptProcessor(registry) {}
  // Counts and then passes the notice on, so the processor still goes through its own handling of
  // the end.
  void OnEndThread() override {
    ++EndNotices;
    Processor::OnEndThread();
  }

  // Returns a reference, so a test can place a value in the accumulator as if a script had been
  // interrupted halfway.
  VarRegister& Acc() { return Accumulator; }
  VarRegister* StackTop() const { return Top; }
  VarRegister* Frame() const { return FrameBase; }
  int32_t StopWord() const { return StopRequest; }
  int32_t StepWord() const { return StepMode; }
  int32_t BlockWord() const { return ReturnStop; }
  int32_t BusyCount() const { return Busy; }
  // Sets the run control words directly, which gives an operation under test a known start that
  // does not depend on the other operations.
  void SetWords(int32_t stop, int32_t step, int32_t block) {
    StopRequest = stop;
    StepMode = step;
    ReturnStop = block;
  }
  using Engine::Pop;
  using Engine::PopOne;
  using Engine::PushRegister;

  // How often the end was announced. The busy tests read it to tell an immediate notice from a
  // delayed or a doubled one.
  int EndNotices = 0;
};

// The printed form of a value.
std::string Printed(const Variable& value) {
  Buffer out(64);
  value.Print(out);
  return out.GetData();
}

class ProcessorTest : public ProcessorFixture<TestProcessor> {
 protected:
  // A missing variable fails the test but still yields a reference to an empty value, so the
  // checks that follow do not go through a null pointer.
  Variable& Global(const char* name) {
    Variable* value = P->GetGlobalVar(name);
    EXPECT_NE(nullptr, value) << name;
    static Variable none;
    return value ? *value : none;
  }
  // Gives the last code while an error is pending and otherwise 0. The last code outlives a
  // cleared status, so reading it alone would report errors that were already dealt with.
  uint16_t Error() const { return P->GetErrorStatus() ? P->GetLastError() : 0; }
};

// ---------------------------------------------------------------- functions

TEST_F(ProcessorTest, RunFunctionGivesTheResultOfEveryKind) {
  // Each source is compiled and run without arguments. The last one has no return statement, and
  // its result must be an empty value and not a leftover of the case before.
  struct Case {
    const char* source;
    const char* printed;
  };
  const Case cases[] = {
      {"return 6 * 7;", "42"},
      {"return \"text\";", "text"},
      {"return 1.5;", "1.5"},
      {"return << 1, 2 >>;", "<< 1, 2 >>"},
      {"global g = 5; return g;", "5"},
      {"trace \"no return\";", "EMPTY"},
  };
  for (const Case& c : cases) {
    VarRegister result;
    EXPECT_EQ(0, P->RunFunction(result, c.source, nullptr, 0)) << c.source << P->Err;
    EXPECT_EQ(c.printed, Printed(result.GetVar())) << c.source;
    result.Clear();
  }
}

// With 4 and 5 the function sets a to 9 and returns 90. The arguments go to the stack and come
// back, so the caller finds 9 in the first register and the untouched 5 in the second.
TEST_F(ProcessorTest, ArgumentsAreMovedBackWithTheParametersFinalContents) {
  ASSERT_EQ(0, Run("global bump = <| param a, b; a = a + b; return a * 10; |>;"));
  VarRegister args[2];
  args[0] = 4;
  args[1] = 5;
  VarRegister result;
  EXPECT_EQ(0, P->RunFunction(result, Global("bump"), args, 2));
  EXPECT_EQ(90, result.GetVar().GetLong());
  EXPECT_EQ(9, args[0].GetVar().GetLong());
  EXPECT_EQ(5, args[1].GetVar().GetLong());
  EXPECT_EQ(0, P->GetDepth());
}

TEST_F(ProcessorTest, ResultGoesIntoTheVariableTheCallerDesignates) {
  Variable target = (int32_t)1;
  // The register points at target and holds no value of its own. The result has to be written
  // through it, and the register must still be a place afterwards.
  VarRegister result(&target);
  EXPECT_EQ(0, P->RunFunction(result, "return \"moved\";", nullptr, 0));
  EXPECT_EQ("moved", Printed(target));
  EXPECT_EQ(VarRegister::kPlace, result.GetType());
}

// The caller's accumulator is normally handed back unchanged after a call. When it is itself the
// result register, the result has to win over that restoring.
TEST_F(ProcessorTest, TheAccumulatorAsResultReceivesTheResultInPlace) {
  EXPECT_EQ(0, P->RunFunction(P->Acc(), "return 17;", nullptr, 0));
  EXPECT_EQ(17, P->Acc().GetVar().GetLong());
}

TEST_F(ProcessorTest, TheCallersAccumulatorSurvivesTheCall) {
  // Plays a caller that is in the middle of building a value when it runs another function.
  P->Acc().GetTemp().Init(ZV_STRING, "half done");
  VarRegister result;
  EXPECT_EQ(0, P->RunFunction(result, "return 1;", nullptr, 0));
  EXPECT_EQ("half done", Printed(P->Acc().GetVar()));
  P->Acc().ClearVar();
}

// The call starts although an error is pending and stop and break are set, because RunFunction
// puts the caller's state aside. Its own error comes back as the return value and the old state
// returns whole.
TEST_F(ProcessorTest, AnErrorIsReturnedAndTheCallersStateRestored) {
  P->SetError(1, 7);
  P->Stop();
  P->Break();
  VarRegister result;
  // A value from before the call, so the empty result below shows that a failed call clears it.
  result = 3;
  EXPECT_EQ(ERR_UNKNOWN_VARIABLE, P->RunFunction(result, "return nowhere + 1;", nullptr, 0));
  EXPECT_EQ(1u, P->GetErrorStatus());
  EXPECT_EQ(7, P->GetLastError());
  EXPECT_EQ(kStatusStop | kStatusBreak | kStatusError, P->GetStatus());
  // The result of a failed call is dropped.
  EXPECT_EQ(ZV_EMPTY, result.GetVar().GetType());
  EXPECT_NE(std::string::npos, P->Err.find("->ERROR: "));
}

TEST_F(ProcessorTest, AHandledErrorStillGivesItsCodeToRunFunction) {
  // The handler takes error 10 and the script goes on behind the failing statement, so both texts
  // appear. The code is still returned, although nothing is pending at the end.
  EXPECT_EQ(ERR_DIVIDE_BY_ZERO,
            Run("global onDiv = <| trace \"handled \"; |>; handler 10, onDiv; new z = 0; new q = 1 / z; trace \"on\";"));
  EXPECT_EQ("handled on", P->Out);
  EXPECT_EQ(0, Error());
}

// A native caller's mark sees an error that a handler took when its own
// native call raised it, not one that a script function it ran dealt with
// before returning, nor one that RunFunction answers with its code.
TEST_F(ProcessorTest, AnErrorMarkCountsOnlyWhatTheCallDidNotAnswerFor) {
  ASSERT_EQ(0, Run("global onDiv = <| |>; handler 10, onDiv;"));
  VarRegister result;
  // Made after the handler is installed and kept across the three calls, so each check shows
  // whether the call before it added a failure.
  const ErrorMark mark;
  // The division fails inside the script and the handler takes it, so the function completes with
  // 2. The native caller has nothing to answer for.
  EXPECT_EQ(0, P->RunFunctionAsIs(result, "new z = 0; new q = 1 / z; return 2;", nullptr, 0));
  EXPECT_EQ(2, result.GetVar().GetLong());
  EXPECT_FALSE(mark.Failed());
  // No handler exists for this error. RunFunction reports it through its return value, so the mark
  // must not report it a second time.
  EXPECT_EQ(ERR_UNKNOWN_VARIABLE, P->RunFunction(result, "return nowhere;", nullptr, 0));
  EXPECT_FALSE(mark.Failed());
  // Raised directly by native code. The handler takes it and nothing stays pending, so the mark is
  // what still tells of the failure.
  ZelkError(ERR_DIVIDE_BY_ZERO);
  EXPECT_EQ(0, Error());
  EXPECT_TRUE(mark.Failed());
}

TEST_F(ProcessorTest, RunFunctionAsIsDoesNotStartWhileAnErrorIsPending) {
  P->SetError(1, 7);
  VarRegister result;
  // The script must not start at all, which the empty output proves. The error that was there
  // before stays as it is.
  EXPECT_NE(0, P->RunFunctionAsIs(result, "trace \"ran\";", nullptr, 0));
  EXPECT_EQ("", P->Out);
  EXPECT_EQ(7, Error());
}

TEST_F(ProcessorTest, RunFunctionAsIsLeavesTheCalleesErrorPending) {
  VarRegister result;
  // Unlike RunFunction, this answers 1 and leaves the code to be read from the processor. The
  // output "a" shows that the script ran up to the failing expression.
  EXPECT_EQ(1, P->RunFunctionAsIs(result, "trace \"a\"; return nowhere;", nullptr, 0));
  EXPECT_EQ("a", P->Out);
  EXPECT_EQ(ERR_UNKNOWN_VARIABLE, Error());
  // Needed before the next call, because RunFunctionAsIs refuses to start while an error is
  // pending.
  P->ClearErrorStatus();
  EXPECT_EQ(0, P->RunFunctionAsIs(result, "return 2;", nullptr, 0));
  EXPECT_EQ(2, result.GetVar().GetLong());
}

TEST_F(ProcessorTest, TooManyArgumentsAreErrorSixtyOneAndStayTheCallers) {
  ASSERT_EQ(0, Run("global f = <| return 1; |>;"));
  // One argument more than the stack can hold, so the call must fail before the function starts.
  std::vector<VarRegister> args(kStackLimit + 1);
  for (VarRegister& reg : args) reg = 3;
  VarRegister result;
  EXPECT_EQ(ERR_STACK_OVERFLOW, P->RunFunction(result, Global("f"), args.data(), (int)args.size()));
  // The arguments are still in the caller's registers at both ends of the array, so the failed
  // call did not leave some of them moved away.
  EXPECT_EQ(3, args.front().GetVar().GetLong());
  EXPECT_EQ(3, args.back().GetVar().GetLong());
  EXPECT_EQ(0, P->GetDepth());
}

// The function has no end condition, so it fills the stack. The failure has to unwind the frames
// it built: depth 0 and no current frame.
TEST_F(ProcessorTest, DeepRecursionIsErrorSixtyOne) {
  EXPECT_EQ(ERR_STACK_OVERFLOW, Run("global down = <| param n; return down(n + 1); |>; down(0);"));
  EXPECT_EQ(0, P->GetDepth());
  EXPECT_EQ(nullptr, P->Frame());
}

// ---------------------------------------------------------------- methods

class ProcessorMethodTest : public ProcessorTest {
 protected:
  // Builds class K and one instance with v = 10. The methods cover a result, a reference
  // parameter, an error and deleting the own object; messages 7 and 8 are bound to one handler
  // that works and one that fails.
  void SetUp() override {
    ProcessorTest::SetUp();
    ASSERT_EQ(0, Run("class K { v; };\n"
                     "new K::K(int) = <| param x; .v = x; |>;\n"
                     "new K::add(int) = <| param n; .v += n; return .v; |>;\n"
                     "new K::set(refer int) = <| param r; r = .v; |>;\n"
                     "new K::fail(void) = <| return nowhere; |>;\n"
                     "new K::kill(void) = <| delete self; trace \"still \"; |>;\n"
                     "new K::~K(void) = <| trace \"bye \"; |>;\n"
                     "new K::ping(int) = <| param n; trace \"ping \", n, \" \"; return n + 1; |>;\n"
                     "new K::boom(void) = <| return nowhere; |>;\n"
                     "event 7, K::ping; event 8, K::boom;\n"
                     "global k = instance K(10);"))
        << P->Err;
    // Drops what the setup printed, so the tests can compare the whole output with their own.
    P->Out.clear();
  }
  // The instance goes while the test's output capture still exists.
  void TearDown() override {
    P->ClearErrorStatus();
    // Overwriting k lets go of an instance it still holds, and ~K prints "bye " into the captured
    // output.
    Run("k = 0;");
    ProcessorTest::TearDown();
  }
  Variable& K() { return Global("k"); }
};

TEST_F(ProcessorMethodTest, RunMethodByNameIDAndValue) {
  VarRegister args[1];
  args[0] = 5;
  VarRegister result;
  // The calls build on each other, since v lives in the object: 10 + 5 gives 15, then 1 gives 16
  // and 4 gives 20.
  EXPECT_EQ(0, P->RunMethod(result, "add", args, 1, K()));
  EXPECT_EQ(15, result.GetVar().GetLong());
  args[0] = 1;
  EXPECT_EQ(0, P->RunMethod(result, Token::GetNameID("add"), args, 1, K()));
  EXPECT_EQ(16, result.GetVar().GetLong());
  VarClass* cls = K().GetClass();
  ASSERT_NE(nullptr, cls);
  args[0] = 4;
  // The look-up takes the arguments along with the name, so args[0] has to hold its value before
  // the method is fetched.
  Variable* add = cls->GetMethod(Token::GetNameID("add"), args, 1);
  ASSERT_NE(nullptr, add);
  EXPECT_EQ(0, P->RunMethod(result, *add, args, 1, K()));
  EXPECT_EQ(20, result.GetVar().GetLong());
  EXPECT_EQ(0, P->GetDepth());
}

TEST_F(ProcessorMethodTest, AReferParameterChangesTheCallersVariable) {
  Variable place = (int32_t)0;
  // The register points at place and holds no copy, so the assignment r = .v in the script reaches
  // the caller's variable and stores 10 there.
  VarRegister args[1] = {VarRegister(&place)};
  VarRegister result;
  EXPECT_EQ(0, P->RunMethod(result, "set", args, 1, K())) << P->Err;
  EXPECT_EQ(10, place.GetLong());
}

// A call that fits no method is a warning: the code is returned and nothing is left pending. The
// text names the argument types tried, "object String" for the string and "void" for none.
TEST_F(ProcessorMethodTest, OtherArgumentTypesAreWarningThirtyOne) {
  VarRegister args[1];
  args[0] = "text";
  VarRegister result;
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, P->RunMethod(result, "add", args, 1, K()));
  EXPECT_NE(std::string::npos, P->Err.find("->WARNING: ")) << P->Err;
  EXPECT_NE(std::string::npos, P->Err.find("K::add(object String)")) << P->Err;
  EXPECT_EQ(0u, P->GetErrorStatus());
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, P->RunMethodAsIs(result, "absent", nullptr, 0, K()));
  EXPECT_NE(std::string::npos, P->Err.find("K::absent(void)")) << P->Err;
}

// Unlike a method that is not found, a target that is no object leaves a real error pending, so
// the caller has to clear it.
TEST_F(ProcessorMethodTest, ANonObjectIsErrorFortyLeftPending) {
  Variable empty;
  Variable number = (int32_t)3;
  Variable* values[] = {&empty, &number};
  for (Variable* value : values) {
    VarRegister result;
    EXPECT_EQ(ERR_NON_OBJECT, P->RunMethod(result, "add", nullptr, 0, *value));
    EXPECT_EQ(ERR_NON_OBJECT, Error());
    // The next call would otherwise find an error pending and return that code without running,
    // which would look the same as the expected answer.
    P->ClearErrorStatus();
    EXPECT_EQ(ERR_NON_OBJECT, P->RunMethodAsIs(result, Global("k"), nullptr, 0, *value));
    EXPECT_EQ(ERR_NON_OBJECT, Error());
    P->ClearErrorStatus();
    // The message counts as handled although the target is no object. The failure shows in the
    // pending error and not in the answer.
    EXPECT_EQ(kMessageHandled, P->RunMessage(result, 7, nullptr, 0, *value));
    EXPECT_EQ(ERR_NON_OBJECT, Error());
    P->ClearErrorStatus();
  }
}

TEST_F(ProcessorMethodTest, MethodErrorsAndHandledErrors) {
  P->SetError(1, 7);
  VarRegister result;
  // RunMethod runs despite the pending error 7, returns the code of its own error and puts 7 back.
  EXPECT_EQ(ERR_UNKNOWN_VARIABLE, P->RunMethod(result, "fail", nullptr, 0, K()));
  EXPECT_EQ(7, Error());
  P->ClearErrorStatus();
  // A script handler that handles the error leaves nothing to report.
  ASSERT_EQ(0, Run("global quiet = <| |>; handler 24, quiet;"));
  // With the handler in place RunMethod answers 0, while the same kind of error run through Run
  // still returns its code. The two calls treat a handled error differently.
  EXPECT_EQ(0, P->RunMethod(result, "fail", nullptr, 0, K()));
  EXPECT_EQ(ERR_UNKNOWN_VARIABLE, Run("new x = nowhere;"));
}

TEST_F(ProcessorMethodTest, RunMethodAsIsKeepsAPendingErrorAndDoesNotRun) {
  P->SetError(1, 7);
  VarRegister args[1];
  args[0] = 1;
  VarRegister result;
  // The answer is the code of the error already pending, and the method does not run.
  EXPECT_EQ(7, P->RunMethodAsIs(result, "add", args, 1, K()));
  EXPECT_EQ(7, Error());
  P->ClearErrorStatus();
  // Removes the old code as well as the status, so the 7 can't be mistaken for the outcome of the
  // next call.
  P->ClearLastError();
  EXPECT_EQ(ERR_UNKNOWN_VARIABLE, P->RunMethodAsIs(result, "fail", nullptr, 0, K()));
  EXPECT_EQ(ERR_UNKNOWN_VARIABLE, Error());
}

TEST_F(ProcessorMethodTest, AnObjectDeletedByItsOwnMethodGoesWhenTheMethodReturns) {
  VarRegister result;
  EXPECT_EQ(0, P->RunMethod(result, "kill", nullptr, 0, K())) << P->Err;
  // The order matters: the method goes on after delete self and prints "still ", and the
  // destructor follows when the method returns.
  EXPECT_EQ("still bye ", P->Out);
}

// Message 7 runs ping, which returns 4 + 1. Message 9 has no handler, and message 8 fails in its
// handler; its error shows in the answer and does not stay pending.
TEST_F(ProcessorMethodTest, RunMessageRunsTheHandlerOfTheNumber) {
  VarRegister args[1];
  args[0] = 4;
  VarRegister result;
  EXPECT_EQ(kMessageHandled, P->RunMessage(result, 7, args, 1, K()));
  EXPECT_EQ(5, result.GetVar().GetLong());
  EXPECT_EQ(kMessageNoHandler, P->RunMessage(result, 9, args, 1, K()));
  EXPECT_EQ(kMessageFailed, P->RunMessage(result, 8, nullptr, 0, K()));
  EXPECT_EQ(0u, P->GetErrorStatus());
  EXPECT_EQ("ping 4 ", P->Out);
}

// Works like RunMessage but finds the target by its ID, so an object that no longer exists is an
// answer of its own. ID 0 and an ID nobody has both give it.
TEST_F(ProcessorMethodTest, InterruptDeliversByObjectID) {
  const int32_t id = K().GetID();
  ASSERT_NE(0, id);
  VarRegister args[1];
  args[0] = 2;
  VarRegister result;
  EXPECT_EQ(kMessageHandled, P->Interrupt(id, 7, result, args, 1));
  EXPECT_EQ(3, result.GetVar().GetLong());
  EXPECT_EQ(kMessageNoHandler, P->Interrupt(id, 9, result, args, 1));
  EXPECT_EQ(kMessageFailed, P->Interrupt(id, 8, result, nullptr, 0));
  EXPECT_EQ(kMessageNoObject, P->Interrupt(0, 7, result, args, 1));
  EXPECT_EQ(kMessageNoObject, P->Interrupt(id + 1000, 7, result, args, 1));
  EXPECT_EQ(0u, P->GetErrorStatus());
  EXPECT_EQ("ping 2 ", P->Out);
  // Compared by address: the look-up gives the very variable k refers to, not a copy of it.
  EXPECT_EQ(&K(), P->GetObject(id));
  EXPECT_EQ(nullptr, P->GetObject(id + 1000));
}

TEST_F(ProcessorMethodTest, APausedProcessorDropsTimerMessages) {
  P->Stop();
  VarRegister result;
  // K has no handler for the timer message, and yet the answer is not kMessageNoHandler. The
  // paused state is therefore tested before a handler is looked for.
  EXPECT_EQ(kMessageFailed, P->Interrupt(K().GetID(), kTimerMessage, result, nullptr, 0));
  P->Continue();
  EXPECT_EQ("", P->Out);
}

// A handler paused in the debugger's wait (bit 31 of a frame's instruction
// pointer) is not entered again for the same object.
TestProcessor* Current = nullptr;
// Holds the answer of the inner Interrupt for the test to check after the outer one has returned.
int NestedAnswer = -1;
// Runs as a native function called from the event handler, marks that handler as paused and sends
// the same message to the same object again. It reaches the processor through Current.
void Nested(VarRegister&, VarRegister*, int, void*) {
  // The frame of this native call. Its previous-frame slot holds the address of the calling script
  // frame as a 32-bit number, which is widened without a sign so that a high address stays right.
  VarRegister* frame = Current->Frame();
  // Level 0: the script handler that called this native function.
  VarRegister* handlerFrame = reinterpret_cast<VarRegister*>((uintptr_t)(uint32_t)frame[kFramePrevious].GetVar().GetLong());
  // A reference into the frame itself, so setting the bit changes what Interrupt finds there.
  int32_t& ip = *handlerFrame[kFrameIP].GetVar().GetLongRef();
  ip = (int32_t)((uint32_t)ip | kStoppedIPBit);
  VarRegister result;
  NestedAnswer = Current->Interrupt(Current->GetGlobalVar("k")->GetID(), 11, result, nullptr, 0);
  // Takes the bit out again before returning, because the handler continues from this instruction
  // pointer.
  ip = (int32_t)((uint32_t)ip & ~kStoppedIPBit);
}

TEST_F(ProcessorMethodTest, InterruptRefusesAHandlerPausedForTheObject) {
  Current = P;
  ASSERT_EQ(1, P->SetCFunction(Nested, "nested(void)"));
  ASSERT_EQ(0, Run("new K::nest(void) = <| nested(); |>; event 11, K::nest;"));
  VarRegister result;
  // The outer message completes normally; the refusal concerns the inner one alone.
  EXPECT_EQ(kMessageHandled, P->Interrupt(K().GetID(), 11, result, nullptr, 0)) << P->Err;
  EXPECT_EQ(kMessageHandlerRunning, NestedAnswer);
  Current = nullptr;
}

// Rebinding the member registers of a running method keeps them on the
// object's fields.
void Rebind(VarRegister&, VarRegister*, int, void* context) {
  // The context is cast to Engine first because a void pointer may only go back to the type it was
  // made from. The step down to Processor follows from there.
  static_cast<Processor*>(static_cast<Engine*>(context))->UpdateWorkingCode();
}

TEST_F(ProcessorMethodTest, UpdateWorkingCodeKeepsARunningMethodOnItsFields) {
  ASSERT_EQ(1, P->SetCFunction(Rebind, "rebind(void)"));
  // v is 4 when the registers are rebound and is then doubled. A register that had lost the field
  // would still compute 8, but on a value of its own.
  ASSERT_EQ(0, Run("new K::twice(void) = <| .v = 4; rebind(); .v *= 2; return .v; |>;"));
  VarRegister result;
  EXPECT_EQ(0, P->RunMethod(result, "twice", nullptr, 0, K())) << P->Err;
  EXPECT_EQ(8, result.GetVar().GetLong());
  // Reads the field through the object, which is what shows that the doubling reached it.
  EXPECT_EQ(8, K()("v").GetLong());
}

// ---------------------------------------------------------------- instances and look-ups

TEST_F(ProcessorMethodTest, MakeInstanceRunsTheConstructor) {
  VarRegister args[1];
  args[0] = 33;
  Variable made;
  // The constructor K(int) gets 33 and stores it in v. The argument is back in the caller's
  // register afterwards.
  P->MakeInstance(made, "K", args, 1);
  ASSERT_EQ(0, Error()) << P->Err;
  EXPECT_EQ(ZV_OBJECT, made.GetType());
  EXPECT_EQ(33, made("v").GetLong());
  EXPECT_EQ(33, args[0].GetVar().GetLong());
  Variable plain;
  ASSERT_EQ(0, Run("class Plain { a; };"));
  // Plain has no constructor, so an instance without arguments must come about without one and
  // without an error.
  P->MakeInstance(plain, "Plain", nullptr, 0);
  EXPECT_EQ(ZV_OBJECT, plain.GetType());
}

// An unknown class leaves the target with its old value 5 and gives the class name as the detail.
// The look-up of a class member fails in the same way, with a null result.
TEST_F(ProcessorMethodTest, MakeInstanceOfAnUnknownClassIsErrorThirty) {
  Variable target = (int32_t)5;
  P->MakeInstance(target, "NoSuchClass", nullptr, 0);
  EXPECT_EQ(ERR_UNDEFINED_CLASS, Error());
  EXPECT_EQ(5, target.GetLong());
  EXPECT_EQ("NoSuchClass", std::string(P->GetErrorEx()));
  P->ClearErrorStatus();
  EXPECT_EQ(nullptr, P->GetClassMember("NoSuchClass", "count"));
  EXPECT_EQ(ERR_UNDEFINED_CLASS, Error());
}

TEST_F(ProcessorTest, LookUps) {
  ASSERT_EQ(0, Run("#define Limit 5\n"
                   "class Counted { a; global: total; };\n"
                   "global f = <| return 1; |>; global n = 3;"))
      << P->Err;
  // total is declared as global and so belongs to the class. The member a exists per instance, so
  // there is nothing to return for it.
  EXPECT_NE(nullptr, P->GetClassMember("Counted", "total"));
  EXPECT_EQ(nullptr, P->GetClassMember("Counted", "a"));
  EXPECT_EQ(3, Global("n").GetLong());
  // The look-ups by name and by ID must meet at the same address, so a change made through one is
  // seen through the other.
  EXPECT_EQ(&Global("n"), P->GetGlobalVar(Token::GetNameID("n")));
  struct Case {
    const char* name;
    int isClass, isConst, isGlobalVar, isGlobalFunc;
  };
  // A function is kept in a global variable, so f counts as both. Vector is a class although the
  // script does not declare it.
  const Case cases[] = {
      {"Counted", 1, 0, 0, 0}, {"Limit", 0, 1, 0, 0}, {"f", 0, 0, 1, 1},
      {"n", 0, 0, 1, 0},       {"Vector", 1, 0, 0, 0}, {"neverNamedAnywhere", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.isClass, P->IsClass(c.name)) << c.name;
    EXPECT_EQ(c.isConst, P->IsConst(c.name)) << c.name;
    EXPECT_EQ(c.isGlobalVar, P->IsGlobalVar(c.name)) << c.name;
    EXPECT_EQ(c.isGlobalFunc, P->IsGlobalFunc(c.name)) << c.name;
  }
  // Asking does not enter a name into the name table.
  EXPECT_EQ(nullptr, Token::IDTab.Look("neverNamedAnywhere"));
  EXPECT_EQ(nullptr, P->GetGlobalVar("neverNamedAnywhere"));
}

// Characters past the 33rd are ignored: the name with "Longer" appended has 39 and still finds the
// class. The first 32 alone do not, so this is not a search by prefix.
TEST_F(ProcessorTest, IsClassLooksUpByTheFirstThirtyThreeCharacters) {
  const std::string name(33, 'C');
  ASSERT_EQ(0, Run(("class " + name + " { a; };").c_str())) << P->Err;
  EXPECT_EQ(1, P->IsClass(name.c_str()));
  EXPECT_EQ(1, P->IsClass((name + "Longer").c_str()));
  EXPECT_EQ(0, P->IsClass(name.substr(0, 32).c_str()));
}

// ---------------------------------------------------------------- run control

TEST_F(ProcessorTest, RunControlWords) {
  struct Case {
    const char* what;
    void (*operation)(Processor&);
    // The three words expected after the operation. Stop, for instance, leaves step and block
    // alone, while Block clears both stop and step.
    int32_t stop, step, block;
  };
  const Case cases[] = {
      {"Stop", [](Processor& p) { p.Stop(); }, 1, 2, 1},
      {"Continue", [](Processor& p) { p.Continue(); }, 0, 2, 1},
      {"Step", [](Processor& p) { p.Step(); }, 0, 1, 0},
      {"IPStep", [](Processor& p) { p.IPStep(); }, 0, 2, 0},
      {"Block", [](Processor& p) { p.Block(); }, 0, 0, 1},
      {"StopAfterReturn", [](Processor& p) { p.StopAfterReturn(); }, 0, 0, 2},
  };
  // Every operation starts from stop 1, step 2, block 1, so the words it
  // leaves alone show.
  for (const Case& c : cases) {
    P->SetWords(1, 2, 1);
    c.operation(*P);
    EXPECT_EQ(c.stop, P->StopWord()) << c.what;
    EXPECT_EQ(c.step, P->StepWord()) << c.what;
    EXPECT_EQ(c.block, P->BlockWord()) << c.what;
  }
  // Clears what the last case left behind, so the status bits below come from the calls that
  // follow.
  P->SetWords(0, 0, 0);
  EXPECT_EQ(0, P->GetStatus());
  P->Break();
  P->Stop();
  P->SetError(1, 5);
  P->OnEnd();
  EXPECT_EQ(kStatusEnd | kStatusStop | kStatusBreak | kStatusError, P->GetStatus());
  P->ResetEnd();
  P->Continue();
  P->SetStopOnError();
  EXPECT_EQ(1, P->GetStopOnError());
  P->ResetStopOnError();
  EXPECT_EQ(0, P->GetStopOnError());
  EXPECT_EQ(nullptr, P->GetCurrentDLLName());
}

// ---------------------------------------------------------------- busy and end

TEST_F(ProcessorTest, EndOnAnIdleProcessorNotifiesAtOnce) {
  // No call is running, so there is nothing to wait for and the notice comes from within End. The
  // break bit is set along with the end bit.
  P->End();
  EXPECT_EQ(1, P->EndNotices);
  EXPECT_EQ(kStatusEnd | kStatusBreak, P->GetStatus());
}

TEST_F(ProcessorTest, EndDuringACallNotifiesWhenTheCallReturns) {
  // Plays a running call. End then merely records the request, and the ResetBusy that brings the
  // count back to zero delivers the notice.
  P->SetBusy();
  P->End();
  EXPECT_EQ(0, P->EndNotices);
  P->ResetBusy();
  EXPECT_EQ(1, P->EndNotices);
  // An unpaired ResetBusy neither notifies again nor goes below zero.
  P->ResetBusy();
  EXPECT_EQ(1, P->EndNotices);
  EXPECT_EQ(0, P->BusyCount());
}

int NoticesInside = -1;
void EndFromInside(VarRegister&, VarRegister*, int, void* context) {
  // The dynamic cast goes from the Engine part down to the test class, whose counter is needed
  // here.
  TestProcessor* processor = dynamic_cast<TestProcessor*>(static_cast<Engine*>(context));
  processor->End();
  // Taken while the script call is still running. A look after RunFunction could not tell an early
  // notice from one given at the return.
  NoticesInside = processor->EndNotices;
}

TEST_F(ProcessorTest, EndInsideRunFunctionWaitsForTheCall) {
  ASSERT_EQ(1, P->SetCFunction(EndFromInside, "endNow(void)"));
  VarRegister result;
  P->RunFunction(result, "endNow(); trace \"not reached\";", nullptr, 0);
  EXPECT_EQ(0, NoticesInside);
  EXPECT_EQ(1, P->EndNotices);
  EXPECT_EQ(0, P->BusyCount());
  // The end request also breaks the script, so the statement after the native call does not run.
  EXPECT_EQ("", P->Out);
  P->ResetEnd();
}

// ---------------------------------------------------------------- stack maintenance

TEST_F(ProcessorTest, SaveAndRestoreTheAccumulator) {
  P->Acc().GetTemp() = (int32_t)12;
  // Pushes the accumulator and leaves it empty. The 99 stored next is therefore lost when the
  // restore brings back the 12.
  P->SaveRegister();
  EXPECT_EQ(1, P->GetDepth());
  EXPECT_EQ(ZV_EMPTY, P->Acc().GetVar().GetType());
  P->Acc().GetTemp() = (int32_t)99;
  P->RestoreRegister();
  EXPECT_EQ(0, P->GetDepth());
  EXPECT_EQ(12, P->Acc().GetVar().GetLong());
  // With nothing saved, a restore pops nothing.
  VarRegister reg;
  reg = 5;
  P->PushRegister(reg);
  // The register on the stack was pushed as an ordinary value and not by a save. The restore must
  // tell the two apart and leave the depth at 1.
  P->RestoreRegister();
  EXPECT_EQ(1, P->GetDepth());
  EXPECT_EQ(12, P->Acc().GetVar().GetLong());
  P->PopOne();
}

TEST_F(ProcessorTest, AFailedSaveIsNotUndoneByTheRestore) {
  // Fills the stack to its limit so that the save below has no room.
  while (P->GetDepth() < kStackLimit) {
    VarRegister reg;
    reg = 1;
    P->PushRegister(reg);
  }
  P->Acc().GetTemp() = (int32_t)8;
  P->SaveRegister();
  EXPECT_EQ(ERR_STACK_OVERFLOW, Error());
  // The save failed, so there is nothing to take back. Popping here would remove a value that
  // belongs to someone else and overwrite the 8 in the accumulator.
  P->RestoreRegister();
  EXPECT_EQ(kStackLimit, P->GetDepth());
  EXPECT_EQ(8, P->Acc().GetVar().GetLong());
  P->Pop(-1);
}

TEST_F(ProcessorTest, UpdatePointersAndRemovePointer) {
  Variable oldPlace = (int32_t)1;
  Variable newPlace = (int32_t)2;
  Variable other = (int32_t)3;
  VarRegister place(&oldPlace);
  VarRegister byRef(&oldPlace);
  // Makes the second register refer to the same variable by reference. Both kinds must follow the
  // move and keep their kind.
  byRef.SetRef();
  VarRegister elsewhere(&other);
  P->PushRegister(place);
  P->PushRegister(byRef);
  P->PushRegister(elsewhere);
  // The accumulator is not on the stack but can point at the same variable, so it has to be
  // updated along with the stack.
  P->Acc().PointTo(&oldPlace);
  P->UpdatePointers(&oldPlace, &newPlace);
  // Stays valid through the checks below, because neither operation changes the depth. The
  // registers lie in push order from top[-2] to top[0].
  VarRegister* top = P->StackTop();
  EXPECT_EQ(&newPlace, &top[-2].GetVar());
  EXPECT_EQ(VarRegister::kPlace, top[-2].GetType());
  EXPECT_EQ(&newPlace, &top[-1].GetVar());
  EXPECT_EQ(VarRegister::kByRef, top[-1].GetType());
  EXPECT_EQ(&other, &top[0].GetVar());
  EXPECT_EQ(&newPlace, &P->Acc().GetVar());
  // Registers that pointed at the variable become empty values of their own, so nothing refers to
  // it once it is gone. The register on other is left alone.
  P->RemovePointer(&newPlace);
  EXPECT_EQ(VarRegister::kOwnValue, top[-2].GetType());
  EXPECT_EQ(ZV_EMPTY, top[-2].GetVar().GetType());
  EXPECT_EQ(VarRegister::kOwnValue, top[-1].GetType());
  EXPECT_EQ(&other, &top[0].GetVar());
  EXPECT_EQ(VarRegister::kOwnValue, P->Acc().GetType());
  P->Pop(3);
}

// The new processor joins the registry that P already belongs to, so it is not the primary one.
// The caller owns it and deletes it.
TEST_F(ProcessorTest, CreateProcessorMakesAProcessorOfTheRegistry) {
  Processor* made = P->CreateProcessor(0);
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(0, made->IsPrimaryCom());
  delete made;
}

}  // namespace
