// Calls through the engine's call entry: the depth limit, values that are
// not functions, native handlers (argument check, method calls, the
// exception guard), passing modes, the frame chain, and that every call
// leaves the value stack and the frame chain as it found them.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/mman.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Func.h"
#include "Method.h"
#include "Object.h"
#include "Owner.h"
#include "ScriptHarness.h"
#include "Token.h"
#include "ZelkError.h"

namespace {

// The cast goes back through Engine, the type the context pointer is taken to have been made from;
// casting void* straight to ScriptEngine would give a wrong address if the Engine part did not lie
// at its start. The step down to ScriptEngine is unchecked, so these handlers must run on a
// ScriptEngine.
ScriptEngine* EngineOf(void* context) { return static_cast<ScriptEngine*>(static_cast<Engine*>(context)); }

// What the last native handler call saw.
struct HandlerRecord {
  int Calls = 0;
  // The fields below start at -1, so a handler that did not run cannot be mistaken for one that
  // saw a count or depth of 0.
  int Count = -1;
  int32_t Depth = -1;
  int32_t ExtraArgs = -1;
  int32_t ReturnStop = -1;
  std::vector<Variable*> Designated;  // what each argument register designated (null for own values)
};
// A plain global, because a handler is a bare function pointer whose context is already taken by
// the engine.
HandlerRecord Seen;

void Record(VarRegister&, VarRegister* args, int count, void* context) {
  ScriptEngine* engine = EngineOf(context);
  Seen.Calls++;
  Seen.Count = count;
  Seen.Depth = engine->GetDepth();
  Seen.ExtraArgs = engine->GetExtraArgs();
  Seen.ReturnStop = engine->GetReturnStop();
  // The vector would otherwise grow when the handler runs twice in one test, while the other
  // fields are overwritten.
  Seen.Designated.clear();
  // A register type of 0 is an own value and is noted as null; for other types the address of the
  // designated variable is kept, so a test can tell the variable itself from a copy.
  for (int i = 0; i < count; i++)
    Seen.Designated.push_back(args[i].GetType() ? &args[i].GetVar() : nullptr);
}

void AnswerSeven(VarRegister& result, VarRegister*, int, void*) { result = 7; }

// Leaves part of its work, then fails with a C++ exception.
void ThrowAfterWork(VarRegister& result, VarRegister*, int, void*) {
  // Set before the throw, so that a test can see whether a result written by a failing handler
  // survives.
  result = 7;
  throw std::runtime_error("handler failed");
}

void AskForStopAfterReturn(VarRegister&, VarRegister*, int, void* context) { EngineOf(context)->SetReturnStop(2); }

// A native function value over the parameter words.
Variable NativeFunction(ZelkHandler handler, std::vector<unsigned short> words = {}) {
  // An empty word list is passed as a null pointer with count 0, since data() of an empty vector
  // need not be null.
  return Variable(words.empty() ? nullptr : words.data(), (int)words.size(), reinterpret_cast<void*>(handler));
}

// The global of the name, made when missing.
Variable& Global(const char* name) {
  auto* item = static_cast<VarTableUIDItem*>(Engine::Globals.InsertWord(Token::GetNameID(name)));
  return item->Value;
}

// Builds the function value in a local and moves it into the global of that name, where script
// source can then call it.
void DefineNative(const char* name, ZelkHandler handler, std::vector<unsigned short> words = {}) {
  Variable function = NativeFunction(handler, words);
  Global(name).Move(function);
}

class EngineCallTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // Seen outlives the single test, so counts from an earlier test would show up here without the
    // reset.
    Seen = HandlerRecord();
  }
  void TearDown() override {
    // Pop(-1) empties the stack whatever its depth. It has to come before the base class takes its
    // part down, and it clears the fillers that the depth tests leave behind.
    E->Pop(-1);
    ScriptTest::TearDown();
  }
  // Pushes own int registers until the stack has the depth.
  void FillStackTo(int32_t depth) {
    // Does nothing when the stack is already that deep. A failing ASSERT leaves this helper but
    // not the calling test, which then goes on with a stack that is too shallow.
    while (E->GetDepth() < depth) {
      VarRegister filler;
      filler = (int)E->GetDepth();
      ASSERT_EQ(1, E->PushRegister(filler));
    }
  }
  // Holds only for a stack that was empty before the call, so a test that pushes arguments itself
  // has to pop them first.
  void ExpectBalanced() {
    EXPECT_EQ(E->StackBase(), E->StackTop());
    EXPECT_EQ(nullptr, E->Frame());
  }
};

// ---------------------------------------------------------------- the depth limit

TEST_F(EngineCallTest, CallAtDepth4626RunsAndAt4627IsRefusedWithNothingPushed) {
  Variable function = NativeFunction(Record);
  FillStackTo(kStackLimit - 1);
  EXPECT_EQ(1, E->RunZelkFunction(function, nullptr, 0));
  EXPECT_EQ(1, Seen.Calls);
  // The handler runs with its frame header already on the stack: the fillers, kStackLimit - 1 of
  // them, plus kFrameHeader registers.
  EXPECT_EQ(kStackLimit - 1 + kFrameHeader, Seen.Depth);
  EXPECT_EQ(kStackLimit - 1, E->GetDepth());

  FillStackTo(kStackLimit);
  // Kept to compare addresses after the refused call; a header left behind would move the top.
  VarRegister* top = E->StackTop();
  EXPECT_EQ(0, E->RunZelkFunction(function, nullptr, 0));
  EXPECT_EQ(ERR_STACK_OVERFLOW, E->GetLastError());
  EXPECT_EQ(1, Seen.Calls);
  EXPECT_EQ(top, E->StackTop());
  EXPECT_EQ(nullptr, E->Frame());
  // GetLastError above left the error pending, so TakeError still finds it. Taking it clears it,
  // and a pending error would make later calls do nothing.
  EXPECT_EQ(ERR_STACK_OVERFLOW, E->TakeError());
}

TEST_F(EngineCallTest, PushParamBeyondTheLimitPopsWhatItPushed) {
  FillStackTo(kStackLimit - 2);
  VarRegister args[4];
  for (int i = 0; i < 4; i++) args[i] = "text";  // heap values, so a leak would show
  // Two registers are left below the limit, so four cannot go in. The depth has to come back to
  // kStackLimit - 2 and not stay at the limit with half of the arguments pushed.
  EXPECT_EQ(0, E->PushParam(args, 4));
  EXPECT_EQ(ERR_STACK_OVERFLOW, E->TakeError());
  EXPECT_EQ(kStackLimit - 2, E->GetDepth());
}

TEST_F(EngineCallTest, InstructionPushesUseTheHeadroomButNeverPassTheBlock) {
  // The fillers go past kStackLimit here, which shows that PushRegister is bound by the size of
  // the whole block and not by the call limit.
  FillStackTo(kStackRegisters - 1);
  VarRegister last;
  last = "released when refused";
  // Refused with one register of the block still unused.
  EXPECT_EQ(0, E->PushRegister(last));
  EXPECT_EQ(ERR_STACK_OVERFLOW, E->TakeError());
  EXPECT_EQ(kStackRegisters - 1, E->GetDepth());
  // A refused push still consumes its register: the text is released and the caller is left with
  // an empty value.
  EXPECT_EQ(ZV_EMPTY, last.GetVar().GetType());
}

TEST_F(EngineCallTest, CheckStackTestsTheDepthAgainstTheLimit) {
  FillStackTo(kStackLimit - 3);
  EXPECT_EQ(1, E->CheckStack());
  // The limit itself is allowed: kStackLimit - 3 plus 3 gives exactly kStackLimit, while plus 4 is
  // one too many and sets the error.
  EXPECT_EQ(1, E->CheckStack(3));
  EXPECT_EQ(0, E->CheckStack(4));
  EXPECT_EQ(ERR_STACK_OVERFLOW, E->TakeError());
}

TEST_F(EngineCallTest, PushParamAndPopParamMoveRegistersInOrder) {
  VarRegister args[3];
  args[0] = 10;
  args[1] = "b";
  Variable local(5);
  args[2].PointTo(&local);
  ASSERT_EQ(1, E->PushParam(args, 3));
  EXPECT_EQ(3, E->GetDepth());
  // The last argument ends up on top, and StackTop points at that register itself, not at the free
  // one above it.
  EXPECT_EQ(VarRegister::kPlace, E->StackTop()->GetType());
  VarRegister back[3];
  // The registers come back in the order they were pushed, not reversed: back[0] gets the 10 that
  // lies deepest.
  E->PopParam(back, 3);
  EXPECT_EQ(0, E->GetDepth());
  EXPECT_EQ(10, back[0].GetVar().GetLong());
  EXPECT_STREQ("b", back[1].GetVar().GetData());
  // A register that designates a variable travels as such; the same local is designated
  // afterwards, not a copy.
  EXPECT_EQ(&local, &back[2].GetVar());
  back[1].Clear();
}

TEST_F(EngineCallTest, RecursionThatOverflowsGivesError61AndTheEngineRecovers) {
  // The function calls itself without an end condition, so frames pile up until the depth check
  // refuses one, and the error has to unwind them all.
  EXPECT_EQ(ERR_STACK_OVERFLOW, E->Run("global r = <| r(); |>; r();"));
  ExpectBalanced();
  E->ClearOutput();
  // An error still pending from the first run would keep this script from running.
  EXPECT_EQ(0, E->Run("trace 1;"));
  EXPECT_EQ("1", E->Output());
}

// ---------------------------------------------------------------- values that are not functions

TEST_F(EngineCallTest, CallingAValueThatIsNoFunctionMakesTheAccumulatorDesignateIt) {
  Variable values[] = {Variable(3), Variable(ZV_STRING, "abc"), Variable(2.5f), Variable()};
  for (Variable& value : values) {
    SCOPED_TRACE(value.GetType());
    EXPECT_EQ(1, E->RunZelkFunction(value, nullptr, 0));
    EXPECT_EQ(VarRegister::kPlace, E->Accumulator().GetType());
    // The address is compared, not the content: the accumulator designates the called variable
    // without copying it. The call counts as a success and leaves no frame.
    EXPECT_EQ(&value, &E->Accumulator().GetVar());
    ExpectBalanced();
  }
}

TEST_F(EngineCallTest, ScriptCallOfAnIntAnswersTheInt) {
  // Calling i yields the 3 it holds, and adding 1 gives 4.
  EXPECT_EQ(0, E->Run("new i = 3; trace i() + 1;"));
  EXPECT_EQ("4", E->Output());
}

TEST_F(EngineCallTest, CallingAnInstanceRunsItsCallOperatorWithTheArguments) {
  // The operator is defined outside the class with an int parameter; k(21) reaches it with a = 21
  // and answers 42.
  EXPECT_EQ(0, E->Run("class K { v; }; new K::()(int) = <| param a; return a * 2; |>; global k = instance K(); "
                      "trace k(21);"));
  EXPECT_EQ("42", E->Output());
  ExpectBalanced();
}

TEST_F(EngineCallTest, CallingAPointerRunsTheFunctionItDesignates) {
  Variable function = NativeFunction(AnswerSeven);
  Variable pointer(&function);
  // Makes sure that the constructor made a pointer to the function and not some other value, or
  // the call below would check something else.
  ASSERT_EQ(ZV_POINTER, pointer.GetType());
  EXPECT_EQ(1, E->RunZelkFunction(pointer, nullptr, 0));
  EXPECT_EQ(7, E->Accumulator().GetVar().GetLong());
  ExpectBalanced();
}

// ---------------------------------------------------------------- native handlers

TEST_F(EngineCallTest, NativeMethodGetsTheObjectAsItsLastArgument) {
  Variable owner(ZV_STRING, "object");
  Variable function = NativeFunction(Record, {ZV_INT});
  VarRegister args[2];
  args[0] = 5;
  // The object register is pushed after the real arguments, so it lies on top of them.
  args[1].PointTo(&owner);
  ASSERT_EQ(1, E->PushParam(args, 2));
  // The count of 1 leaves out the object register, yet the handler is told 2. The single int word
  // is still satisfied, so the object does not take part in the argument check.
  EXPECT_EQ(1, E->RunZelkFunction(function, owner.GetObject(), 1));
  EXPECT_EQ(2, Seen.Count);
  ASSERT_EQ(2u, Seen.Designated.size());
  EXPECT_EQ(&owner, Seen.Designated[1]);
  EXPECT_EQ(2, E->GetDepth());  // the caller pops its arguments
  E->Pop(2);
}

struct WordCase {
  const char* Name;
  std::vector<unsigned short> Words;
  std::vector<Variable> Args;
  // Used twice: as the expected result of the call and as the number of times the handler may run,
  // 1 or 0.
  int Accepted;
};

TEST_F(EngineCallTest, ArgumentsAreCheckedAgainstTheParameterWords) {
  // An ellipsis word lets further arguments of other types follow the int. A single copy word
  // accepts two arguments of different types, so it is not bound to one argument as ZV_INT is.
  const WordCase cases[] = {
      {"int and ... take an int and anything", {ZV_INT, kParamEllipsis}, {Variable(1), Variable(ZV_STRING, "x")}, 1},
      {"int alone refuses two", {ZV_INT}, {Variable(1), Variable(2)}, 0},
      {"int refuses a String", {ZV_INT}, {Variable(ZV_STRING, "x")}, 0},
      {"int refuses none", {ZV_INT}, {}, 0},
      {"no words take none", {}, {}, 1},
      {"no words refuse one", {}, {Variable(1)}, 0},
      {"copy takes anything", {kParamCopy}, {Variable(ZV_STRING, "x"), Variable(2.5f)}, 1},
  };
  for (const WordCase& test : cases) {
    SCOPED_TRACE(test.Name);
    // The cases share one test, so the call count has to start at 0 for each of them.
    Seen = HandlerRecord();
    Variable function = NativeFunction(Record, test.Words);
    std::vector<VarRegister> args(test.Args.size());
    for (size_t i = 0; i < args.size(); i++) args[i].Load(test.Args[i]);
    ASSERT_EQ(1, E->PushParam(args.data(), (int32_t)args.size()));
    EXPECT_EQ(test.Accepted, E->RunZelkFunction(function, nullptr, (int32_t)args.size()));
    EXPECT_EQ(test.Accepted, Seen.Calls);
    EXPECT_EQ(test.Accepted ? 0 : ERR_WRONG_PARAMETERS, E->TakeError());
    // The arguments stay on the stack after a refused call just as after an accepted one; removing
    // them is the caller's part in both cases.
    EXPECT_EQ((int32_t)args.size(), E->GetDepth());
    E->Pop(-1);
  }
}

TEST_F(EngineCallTest, ExceptionInANativeHandlerBecomesError81WithCodeAndAddress) {
  Variable function = NativeFunction(ThrowAfterWork);
  EXPECT_EQ(0, E->RunZelkFunction(function, nullptr, 0));
  EXPECT_EQ(ERR_CPP_ERROR, E->GetLastError());
  char expected[96];
  // The address is the entry of the handler, not the place of the throw. The cast keeps its low 32
  // bits, so on a 64-bit platform the text shows half of the pointer.
  snprintf(expected, sizeof expected, "exception code 0xe06d7363, exception address 0x%x",
           (unsigned)(uintptr_t)reinterpret_cast<void*>(ThrowAfterWork));
  EXPECT_STREQ(expected, E->GetErrorEx());
  // The same text has to reach the error output as well as the engine's extended error text.
  EXPECT_NE(std::string::npos, E->Errors().find(expected));
  // The handler's partial work stays.
  EXPECT_EQ(7, E->Accumulator().GetVar().GetLong());
  ExpectBalanced();
  EXPECT_EQ(ERR_CPP_ERROR, E->TakeError());
}

// The filter is a bare function pointer without user data, so it leaves what it saw in globals. It
// copies the fields instead of keeping a pointer to the record.
uint32_t FilteredCode;
void* FilteredAddress;
uint32_t FilteredFlags;
uint32_t FilteredParameters;
int32_t RecordingFilter(EXCEPTION_POINTERS* information) {
  FilteredCode = information->ExceptionRecord->ExceptionCode;
  FilteredAddress = information->ExceptionRecord->ExceptionAddress;
  FilteredFlags = information->ExceptionRecord->ExceptionFlags;
  FilteredParameters = information->ExceptionRecord->NumberParameters;
  // The answer 1 takes the exception, 0 passes it on, and -1 resumes at the place that faulted.
  return 1;
}

// Asks a filter directly with a handmade record, without raising anything. Fields other than the
// code are zero and the context is null, so it suits a filter that decides by the code.
int32_t AskFilter(ZelkExceptFilter filter, uint32_t code) {
  EXCEPTION_RECORD record = {};
  record.ExceptionCode = code;
  EXCEPTION_POINTERS information = {&record, nullptr};
  return filter(&information);
}

TEST_F(EngineCallTest, TheInstalledFilterDecidesOnTheException) {
  // Setting a filter returns the one before it. It is kept to be put back, since the setting
  // belongs to no engine and would stay in force for later tests.
  ZelkExceptFilter initial = SetZelkExceptFilter(RecordingFilter);
  Variable function = NativeFunction(ThrowAfterWork);
  EXPECT_EQ(0, E->RunZelkFunction(function, nullptr, 0));
  EXPECT_EQ(ERR_CPP_ERROR, E->TakeError());
  EXPECT_EQ(0xE06D7363u, FilteredCode);
  EXPECT_EQ(reinterpret_cast<void*>(ThrowAfterWork), FilteredAddress);
  EXPECT_EQ(1u, FilteredFlags);  // a C++ exception cannot be continued
  EXPECT_EQ(0u, FilteredParameters);
  // Puts the initial filter back and, through the returned pointer, checks that the recording one
  // was still installed.
  EXPECT_EQ(RecordingFilter, SetZelkExceptFilter(initial));
  // The initial filter passes faults and break points on, and takes the rest.
  EXPECT_EQ(0, AskFilter(initial, 0xC0000005u));
  EXPECT_EQ(0, AskFilter(initial, 0xC00000FDu));
  EXPECT_EQ(0, AskFilter(initial, 0x80000003u));
  EXPECT_EQ(1, AskFilter(initial, 0xE06D7363u));
}

// A filter that serves one page of its own and hands the rest on.
char* ServedPage;
ZelkExceptFilter PreviousFilter;
// Atomic because the filter counts on the faulting thread while the test reads on its own.
std::atomic<int> ServedFaults{0};
int32_t ServingFilter(EXCEPTION_POINTERS* information) {
  const EXCEPTION_RECORD* record = information->ExceptionRecord;
  uintptr_t page = reinterpret_cast<uintptr_t>(ServedPage);
  // Takes only access faults that can be continued and that carry a data address. The unsigned
  // difference tests both ends of the page at once: offset 100 gives 100 and passes, while an
  // address below the page wraps to a huge number and fails.
  if (record->ExceptionCode == 0xC0000005u && record->ExceptionFlags == 0 && record->NumberParameters >= 2 &&
      record->ExceptionInformation[1] - page < 4096u) {
    // The page has to be opened before -1 is returned, as the same store is then tried again and
    // would fault once more.
    mprotect(ServedPage, 4096, PROT_READ | PROT_WRITE);
    ServedFaults.fetch_add(1);
    return -1;
  }
  return PreviousFilter(information);
}

TEST_F(EngineCallTest, FaultsOfAnyThreadReachTheInstalledFilter) {
  // Mapped without any access, so the first touch faults. A failed mmap returns MAP_FAILED, not
  // null, hence the check that follows.
  ServedPage = static_cast<char*>(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(MAP_FAILED, static_cast<void*>(ServedPage));
  PreviousFilter = SetZelkExceptFilter(ServingFilter);
  // A thread without a processor or the global lock.
  std::thread toucher([] { static_cast<volatile char*>(ServedPage)[100] = 42; });
  // The join makes sure that the store and the count are finished before they are read here.
  toucher.join();
  // One fault is enough: the store at offset 100 faults, the filter opens the page, and the
  // repeated store succeeds.
  EXPECT_EQ(1, ServedFaults.load());
  // Shows that the faulting store was carried out after all and not skipped.
  EXPECT_EQ(42, ServedPage[100]);
  // C++ exceptions still become error 81 through the chain.
  Variable function = NativeFunction(ThrowAfterWork);
  EXPECT_EQ(0, E->RunZelkFunction(function, nullptr, 0));
  EXPECT_EQ(ERR_CPP_ERROR, E->TakeError());
  // The filter is taken out before the page is unmapped, so it does not go on answering for an
  // address range that is gone.
  EXPECT_EQ(ServingFilter, SetZelkExceptFilter(PreviousFilter));
  munmap(ServedPage, 4096);
}

TEST_F(EngineCallTest, ScriptGoesOnAfterTheErrorOfAHandlerIsCaught) {
  DefineNative("fails", ThrowAfterWork);
  // fails() is called only while tries is 1. Should the statements after the onerror block run
  // again, tries is 2 on the second pass and the script reaches its last trace.
  EXPECT_EQ(0, E->Run("global tries = 0; onerror { trace \"caught\"; } tries += 1; if (tries == 1) fails(); "
                      "trace \"after\";"));
  EXPECT_EQ("caughtafter", E->Output());
}

// Lets go of its own function value while it runs.
void RemoveOwnGlobal(VarRegister&, VarRegister*, int, void*) {
  // The lookup result is used without a null check, so the global has to be defined before this
  // handler runs.
  Engine::Globals.Look(Token::GetNameID("selfRemoving"))->Clear();
}

TEST_F(EngineCallTest, NativeFunctionReleasedDuringItsCallIsClearedAfterIt) {
  DefineNative("selfRemoving", RemoveOwnGlobal);
  EXPECT_EQ(0, E->Run("selfRemoving(); trace 1;"));
  EXPECT_EQ("1", E->Output());
  // Global would make a missing name, so this checks that the value is empty, not that the name
  // still exists.
  EXPECT_EQ(ZV_EMPTY, Global("selfRemoving").GetType());
  EXPECT_EQ(0, Engine::GetNumbDeleted());
}

// ---------------------------------------------------------------- passing modes

struct PassingCase {
  // One byte per argument, in order; it may be shorter than the argument list.
  const char* ReferList;  // null: no list
  uint16_t Before[4];     // modes of the four argument registers
  uint16_t After[4];
};

TEST_F(EngineCallTest, ArgumentsArePreparedByTheReferList) {
  const uint16_t own = VarRegister::kOwnValue, place = VarRegister::kPlace, ref = VarRegister::kByRef,
                 constant = VarRegister::kConstant;
  // Without a byte for it, a place or constant becomes an own copy and a reference becomes a
  // place. Byte 1 acts the same way, and byte 2 leaves the register as it is. Byte 4 also leaves
  // it, and as the last byte covers the remaining arguments too: "\1\4" keeps arguments 1 to 3,
  // while in "\4\1" it covers argument 0 alone.
  const PassingCase cases[] = {
      {nullptr, {own, place, ref, constant}, {own, own, place, own}},
      {"\2\2\2\2", {own, place, ref, constant}, {own, place, ref, constant}},
      {"\2", {place, place, ref, constant}, {place, own, place, own}},
      {"\1\4", {place, place, ref, place}, {own, place, ref, place}},
      {"\4\1", {place, place, ref, place}, {place, own, place, own}},
  };
  for (const PassingCase& test : cases) {
    SCOPED_TRACE(test.ReferList ? (int)strlen(test.ReferList) : -1);
    Variable local(ZV_STRING, "local");
    VarRegister args[4];
    for (int i = 0; i < 4; i++) {
      if (test.Before[i] == own) {
        args[i] = i;
      } else {
        // The register has to designate the local first; SetRef and SetConst then change the mode
        // of that designation.
        args[i].PointTo(&local);
        if (test.Before[i] == ref) args[i].SetRef();
        if (test.Before[i] == constant) args[i].SetConst();
      }
    }
    E->PrepareArguments(args, 4, test.ReferList);
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(test.After[i], args[i].GetType()) << "argument " << i;
      if (test.Before[i] != own && test.After[i] == own) {
        // An own copy, not the local itself.
        EXPECT_NE(&local, &args[i].GetVar());
        EXPECT_STREQ("local", args[i].GetVar().GetData());
      }
      // Releases the copies that the preparation made, before the next case starts with new
      // registers.
      args[i].Clear();
    }
  }
}

TEST_F(EngineCallTest, ByValueParameterGetsACopyAndAReferenceChangesTheCaller) {
  // f(x) assigns 5 to a copy, so x is still 1; f(@x) lets the parameter designate x, which becomes
  // 5.
  EXPECT_EQ(0, E->Run("global f = <| param a; a = 5; |>; new x = 1; f(x); trace x; f(@x); trace \",\", x;"));
  EXPECT_EQ("1,5", E->Output());
}

TEST_F(EngineCallTest, ExtraArgumentsAreCounted) {
  DefineNative("probe", Record);
  EXPECT_EQ(0, E->Run("global f = <| param a; probe(); |>; f(1, 2, 3);"));
  // The count belongs to the running script function, not to the handler: probe itself gets no
  // arguments, while f declares one parameter and gets three, leaving 2.
  EXPECT_EQ(2, Seen.ExtraArgs);
  // The global f made by the first run is still there, so it can be called from new source.
  EXPECT_EQ(0, E->Run("f(1);"));
  EXPECT_EQ(0, Seen.ExtraArgs);
}

// ---------------------------------------------------------------- the frame chain and run control

struct FrameRecord {
  VarRegister* Running;
  VarRegister* Caller;
  VarRegister* Beyond;
  Variable* RunningFunction;
  BCode* CallerCode;
} Frames;

void WalkFrames(VarRegister&, VarRegister*, int, void* context) {
  ScriptEngine* engine = EngineOf(context);
  // Level -1 is the handler's own frame, 0 the function that called it, and 1 the caller of that.
  Frames.Running = engine->GetFrameFromLevel(-1);
  Frames.Caller = engine->GetFrameFromLevel(0);
  Frames.Beyond = engine->GetFrameFromLevel(1);
  Frames.RunningFunction = engine->GetVarFromFrame(Frames.Running);
  Frames.CallerCode = engine->GetCodeFromFrame(Frames.Caller);
}

TEST_F(EngineCallTest, FrameLevelsFollowTheCallChain) {
  DefineNative("walk", WalkFrames);
  Variable script(ZV_SFUNC, "walk();");
  EXPECT_EQ(0, E->RunValue(script));
  // The handler is recognized by the object of its function value, while the script below is
  // recognized by the address of its Variable.
  EXPECT_EQ(Global("walk").GetObject(), Frames.RunningFunction->GetObject());
  ASSERT_NE(nullptr, Frames.Caller);
  EXPECT_EQ(&script, E->GetVarFromFrame(Frames.Caller));
  EXPECT_EQ(script.GetFunction()->GetCode(), Frames.CallerCode);
  EXPECT_NE(nullptr, Frames.CallerCode);
  // The script was started from outside, so no frame lies beyond it and the chain ends with null.
  EXPECT_EQ(nullptr, Frames.Beyond);
  EXPECT_EQ(nullptr, E->GetCodeFromFrame(Frames.Running));  // a native handler has no byte code
}

TEST_F(EngineCallTest, StopAfterReturnMakesTheCallerStop) {
  Variable function = NativeFunction(AskForStopAfterReturn);
  EXPECT_EQ(1, E->RunZelkFunction(function, nullptr, 0));
  // The 2 set inside the handler is used up as the call returns: it turns into a stop request of 1
  // for the caller, and the return stop is 0 again.
  EXPECT_EQ(1, E->GetStopRequest());
  EXPECT_EQ(0, E->GetReturnStop());
  // The request stays set after it has been read, so it is taken back by hand.
  E->SetStopRequest(0);
}

TEST_F(EngineCallTest, StepOverLineIsSuspendedDuringANestedCall) {
  Variable function = NativeFunction(Record);
  E->SetReturnStop(1);
  EXPECT_EQ(1, E->RunZelkFunction(function, nullptr, 0));
  // The 1 is set aside while the handler runs, so it sees 0, and the 1 is put back after the call.
  // A nested function thus does not stop for a step meant for the caller.
  EXPECT_EQ(0, Seen.ReturnStop);
  EXPECT_EQ(1, E->GetReturnStop());
  E->SetReturnStop(0);
}

TEST_F(EngineCallTest, CallWithAPendingErrorOrEndDoesNothing) {
  Variable function = NativeFunction(Record);
  E->ZelkError(ERR_INNER_ERROR);
  EXPECT_EQ(0, E->RunZelkFunction(function, nullptr, 0));
  // The error has to be taken before the next part, so that the second refusal can come from OnEnd
  // alone.
  EXPECT_EQ(ERR_INNER_ERROR, E->TakeError());
  E->OnEnd();
  EXPECT_EQ(0, E->RunZelkFunction(function, nullptr, 0));
  E->ResetEnd();
  // Covers both refused calls: the handler was reached neither with the error pending nor after
  // the end.
  EXPECT_EQ(0, Seen.Calls);
  ExpectBalanced();
}

// ---------------------------------------------------------------- an engine without its stack

// Plays an engine whose value stack could not be allocated.
class StacklessEngine : public ScriptEngine {
 public:
  explicit StacklessEngine(ZVConnect* registry) : ScriptEngine(registry) {}
  // Sets the stack pointers aside and leaves null in their place. A second call without
  // RestoreStack between would overwrite the kept pointers with null and lose the block.
  void DropStack() {
    KeptBottom = StackBottom;
    KeptTop = Top;
    StackBottom = Top = nullptr;
  }
  void RestoreStack() {
    StackBottom = KeptBottom;
    Top = KeptTop;
  }

 private:
  VarRegister* KeptBottom = nullptr;
  VarRegister* KeptTop = nullptr;
};

TEST(EngineWithoutStackTest, EveryCallIsRefusedWithError1) {
  // The ini name is a static setting, so it is set before the engine is made and put back to null
  // at the end.
  Owner::SetIniFileName((::testing::TempDir() + "enginecall_absent.ini").c_str());
  ZVConnect* registry = new ZVConnect;
  StacklessEngine* engine = new StacklessEngine(registry);
  engine->DropStack();
  Seen = HandlerRecord();
  Variable native = NativeFunction(Record);
  Variable number(3);
  EXPECT_EQ(0, engine->RunZelkFunction(native, nullptr, 0));
  EXPECT_EQ(ERR_OUT_OF_MEMORY, engine->TakeError());
  // With a stack this call would succeed by designating the number; without one it is refused like
  // a call of a function.
  EXPECT_EQ(0, engine->RunZelkFunction(number, nullptr, 0));
  EXPECT_EQ(ERR_OUT_OF_MEMORY, engine->TakeError());
  EXPECT_EQ(ERR_OUT_OF_MEMORY, engine->Run("trace 1;"));
  VarRegister reg;
  reg = 1;
  EXPECT_EQ(0, engine->PushParam(&reg, 1));
  EXPECT_EQ(ERR_OUT_OF_MEMORY, engine->TakeError());
  EXPECT_EQ(0, engine->PushRegister(reg));
  EXPECT_EQ(ERR_OUT_OF_MEMORY, engine->TakeError());
  EXPECT_EQ(0, engine->CheckStack());
  // The error is taken after each refusal, so the next check sees the error of its own call and
  // not an older one.
  EXPECT_EQ(ERR_OUT_OF_MEMORY, engine->TakeError());
  // Has to cope with null stack pointers, as there is nothing to pop.
  engine->Pop(-1);
  EXPECT_EQ(0, Seen.Calls);
  EXPECT_EQ("", engine->Output());
  // The engine gets its block back before it is deleted, and it goes before the registry that it
  // was built with.
  engine->RestoreStack();
  delete engine;
  delete registry;
  Owner::SetIniFileName(nullptr);
}

// ---------------------------------------------------------------- every call unwinds

struct UnwindCase {
  const char* Source;
  int Error;
  // What was traced up to the error; statements after the failing one add nothing.
  const char* Output;
};

TEST_F(EngineCallTest, TopAndFrameBaseAreRestoredAfterEveryCall) {
  DefineNative("fails", ThrowAfterWork);
  DefineNative("takesInt", Record, {ZV_INT});
  // The failures happen at different depths. In h two locals are live when the handler throws.
  // deep(20) counts down to n = 0, so 21 calls are open when the unknown name is met, and one
  // error has to unwind them all.
  const UnwindCase cases[] = {
      {"global f = <| param a, b; return a + b; |>; trace f(1, 2);", 0, "3"},
      {"global g = <| param a, b; trace a; |>; g(1);", ERR_WRONG_PARAMETER_NUMBER, ""},
      {"global m = <| trace self; |>; m();", ERR_MUST_BE_METHOD, ""},
      {"trace 1; trace nosuch; trace 2;", ERR_UNKNOWN_VARIABLE, "1"},
      {"global h = <| new a = 1; new b = 2; fails(); |>; trace 0; h(); trace 3;", ERR_CPP_ERROR, "0"},
      {"takesInt(\"x\");", ERR_WRONG_PARAMETERS, ""},
      {"takesInt(1); trace 9;", 0, "9"},
      {"global deep = <| param n; if (n > 0) deep(n - 1); else nosuch(); |>; deep(20);", ERR_UNKNOWN_VARIABLE, ""},
  };
  for (const UnwindCase& test : cases) {
    SCOPED_TRACE(test.Source);
    // The output gathers over runs, so it is emptied to compare each case by itself.
    E->ClearOutput();
    EXPECT_EQ(test.Error, E->Run(test.Source));
    EXPECT_EQ(test.Output, E->Output());
    ExpectBalanced();
  }
}

}  // namespace
