// The control-flow, call, message and return handlers, run one by one on a
// real engine with hand-made frames and registers: where jumps and returns
// leave the instruction pointer, what a return does with locals, globals and
// references, how calls, creations and method calls spread a vector and keep
// the value stack balanced after every error, the texts of missing methods
// and messages, the handler registrations and the vector-building handlers.
// Native handlers stand in for called functions there; the last part runs
// the same area end to end through Zelk scripts.
#include <gtest/gtest.h>

#include <stdint.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Engine.h"
#include "OPDEF.h"
#include "ScriptHarness.h"
#include "Owner.h"
#include "Token.h"
#include "VarClass.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// What the native stand-in of a called function saw.
struct CallRecord {
  // Raised once per run of Recorder, so a test can tell a call that was refused (0) from one that
  // ran with no arguments (1, with both lists empty).
  int Calls = 0;
  std::vector<int32_t> Ints;     // the int arguments, in order
  std::vector<uint16_t> Types;   // the type of every argument
};
// A namespace-level object because Recorder is handed over as a plain function pointer and has no
// fixture to write to. It outlives a single test, so SetUp assigns a fresh record each time.
CallRecord Seen;

// Records its arguments, adds 1 to every int argument in place and answers
// the number of arguments.
void Recorder(VarRegister& result, VarRegister* args, int count, void*) {
  Seen.Calls++;
  // The value is stored in Ints before it is raised, so Ints shows what was passed and the change
  // shows up in the caller's variable only if the argument was a reference. With a vector of 7 and
  // 8 spread by reference, Ints holds 7, 8 and the vector ends as 8, 9.
  for (int i = 0; i < count; i++) {
    Variable& value = args[i].GetVar();
    Seen.Types.push_back(value.GetType());
    if (value.GetType() == ZV_INT) {
      Seen.Ints.push_back(value.GetLong());
      *value.GetLongRef() += 1;
    }
  }
  // For a method call the count includes the object, so one argument and the object answer 2.
  result = count;
}

// An engine whose protected handlers are made public, so that a test can call one instruction
// handler at a time without byte code. Error texts, output and stop notices are collected in
// members instead of being shown.
class OpEngine : public Engine {
 public:
  explicit OpEngine(ZVConnect* registry) : Engine(registry) {}
  // Errors and warnings arrive here alike; Warned tells them apart by the word WARNING in the
  // line.
  void ErrorOutput(const char* text) override { Reports.push_back(text); }
  void DataOutput(const char* text) override { Output += text; }
  void StopNotify() override { Stops++; }

  using Engine::Accumulator;
  using Engine::Call;
  using Engine::CReturn;
  using Engine::CreateInstance;
  using Engine::DefineClass;
  using Engine::ErrorJump;
  using Engine::Event;
  using Engine::FalseJump;
  using Engine::FrameBase;
  using Engine::IP;
  using Engine::Jump;
  using Engine::MakeVector;
  using Engine::Message;
  using Engine::OnError;
  using Engine::RollBack;
  using Engine::SetGlobalHandler;
  using Engine::Simulate;
  using Engine::Stop;
  using Engine::StopRequest;
  using Engine::Top;
  using Engine::Trace;
  using Engine::TReturn;
  using Engine::TrueJump;

  // Nonzero is the update mode, in which a second registration or definition of the same thing is
  // accepted without a warning or error.
  void SetUpdateMode(int flag) { RedefinitionFlag = flag; }

  // A frame of byte code with `locals` empty local registers, as a call
  // would lay it out; the locals are FrameBase[5 + i].
  void OpenFrame(int32_t locals) {
    // The header registers hold zeros apart from the previous frame base, since no real caller
    // exists. Handlers that look for the current frame still find the registers where they expect
    // them.
    VarRegister header[kFrameHeader];
    header[kFrameFunction] = 0;
    header[kFrameIP] = 0;
    header[kFramePrevious] = (int)(uintptr_t)FrameBase;
    header[kFrameParamOffset] = 0;
    header[kFrameObject] = 0;
    // Top is the last register in use, so the header's first register will be the one after it.
    // The address has to be taken before PushParam, which moves Top.
    VarRegister* base = Top + 1;
    ASSERT_TRUE(PushParam(header, kFrameHeader));
    FrameBase = base;
    // The locals go directly above the header, which is what lets Local(i) find them at
    // kFrameHeader + i.
    for (int32_t i = 0; i < locals; i++) {
      VarRegister local;
      ASSERT_TRUE(PushRegister(local));
    }
  }
  // Pops down to and including the header, and with it anything a test left above the locals. The
  // base becomes null instead of the saved previous one, so the fixture can have just one frame
  // open.
  void CloseFrame() {
    while (Top >= FrameBase) PopOne();
    FrameBase = nullptr;
  }

  // Pushes a register that owns its value, like a literal or a temporary result in a script. The
  // handlers may move such a value away, which they must not do with a named variable.
  void PushOwn(const Variable& value) {
    VarRegister reg(value);
    PushRegister(reg);
  }
  // Pushes a register that points to a variable of the test, which must therefore live until the
  // register is popped. The default mode leaves it a plain place, as for a variable passed by
  // value; kByRef and kConstant mark it after construction.
  void PushAt(Variable* place, uint16_t mode = VarRegister::kPlace) {
    VarRegister reg(place);
    if (mode == VarRegister::kByRef) reg.SetRef();
    if (mode == VarRegister::kConstant) reg.SetConst();
    PushRegister(reg);
  }
  // Valid while the test frame is open, for the two locals that SetUp makes.
  VarRegister& Local(int32_t index) { return FrameBase[kFrameHeader + index]; }

  std::vector<std::string> Reports;
  std::string Output;
  // Atomic because the stopping thread raises it while the debugger thread of the stop test polls
  // it.
  std::atomic<int> Stops{0};
};

// Each test gets a new registry and engine with one open frame, loads the accumulator and the
// value stack by hand, runs a handler and then looks at the accumulator, the error and the stack
// depth.
class CallOpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name is set before the registry and the engine are built and leads into the test's
    // temporary directory, away from settings found elsewhere on the machine.
    Owner::SetIniFileName((::testing::TempDir() + "callop_absent.ini").c_str());
    Registry = new ZVConnect;
    Processor = new OpEngine(Registry);
    ASSERT_TRUE(Processor->HasStack());
    Processor->OpenFrame(2);
    // Taken with the frame open, so the header and both locals are counted in. A handler that pops
    // exactly what was pushed for it brings GetDepth back to this value.
    Base = Processor->GetDepth();
    Seen = CallRecord();
  }
  void TearDown() override {
    // The frame is popped while the engine still exists, and the engine is deleted before the
    // registry it was built with. The global handler table is a static member, so handlers left in
    // it would reach the engine of the next test.
    Processor->ClearErrorStatus();
    Processor->CloseFrame();
    Engine::GlobalHandlers.Clear();
    delete Processor;
    delete Registry;
  }

  static uint16_t ID(const char* name) { return Token::GetNameID(name); }
  // A cfunc value of the recorder taking any arguments.
  static Variable RecorderValue() {
    // A single ellipsis word as the whole parameter list lets the recorder take arguments of
    // different number and type, so no test fails on a signature.
    unsigned short words[] = {kParamEllipsis};
    return Variable(words, 1, (void*)&Recorder);
  }
  static Variable IntVector(std::initializer_list<int32_t> items) {
    Variable vector(ZV_VECTOR, (int32_t)items.size());
    int32_t i = 0;
    for (int32_t item : items) vector.GetArray()[i++] = item;
    return vector;
  }
  // Defines a class through the engine from a class description.
  void Define(const char* name, std::vector<const char*> fields = {}) {
    // The engine reads a class description by position: name ID, comment, then one ID per field.
    // Point with x and y gives four elements: ID of Point, the comment, ID of x, ID of y.
    Variable description(ZV_VECTOR, 2 + (int32_t)fields.size());
    Variable* parts = description.GetArray();
    parts[0] = (int32_t)ID(name);
    parts[1] = "";
    for (size_t i = 0; i < fields.size(); i++) parts[2 + i] = (int32_t)ID(fields[i]);
    Processor->DefineClass(&description);
    // A failed assertion here leaves just this helper, and the calling test goes on, so later
    // failures in the same test may be mere results of this one.
    ASSERT_EQ(0u, Processor->GetErrorStatus());
  }
  // Gives the class a method whose body is the recorder.
  void AddRecorderMethod(const char* cls, const char* method) {
    // The class has to be defined first. The method goes straight into the class's table and not
    // through an engine handler, which is why the body is set and the method cache call is made by
    // hand.
    VarClass* found = CodeGenerator::_GetClass(ID(cls));
    ASSERT_NE(nullptr, found);
    unsigned short words[] = {kParamEllipsis};
    MethodTableItem* item = found->GetMethodTable()->Insert(ID(method), words, 1, nullptr);
    ASSERT_NE(nullptr, item);
    item->Meth.GetBody() = RecorderValue();
    found->FlashMethodCache();
  }
  // Gives the error code only while an error status is set, so an old code is not taken for a new
  // error. A status without a code also yields 0 here, as after a rollback; tests that must rule
  // that out look at GetErrorStatus itself.
  uint16_t Error() const { return Processor->GetErrorStatus() ? Processor->GetLastError() : 0; }
  std::string Detail() const { return Processor->GetErrorEx(); }
  // Both the word WARNING and the wanted text must stand in the same report; two separate reports
  // do not add up to a match.
  bool Warned(const char* text) const {
    for (const std::string& line : Processor->Reports)
      if (line.find("WARNING") != std::string::npos && line.find(text) != std::string::npos) return true;
    return false;
  }

  ZVConnect* Registry = nullptr;
  OpEngine* Processor = nullptr;
  int32_t Base = 0;  // depth with the test frame open
};

// ---------------------------------------------------------------- jumps

TEST_F(CallOpTest, JumpsWriteOneBeforeTheTarget) {
  // A taken jump to 10 leaves 9, so that a step of one instruction lands on the target, and a jump
  // not taken leaves the 4 set beforehand. A condition of the wrong type raises an error, yet the
  // instruction pointer is still moved.
  enum Kind { kJmp, kTJmp, kFJmp };
  struct Case {
    const char* what;
    Kind kind;
    uint16_t type;  // of the accumulator's value
    int32_t payload;
    bool jumps;
    uint16_t error;
  };
  const Case cases[] = {
      {"jmp", kJmp, ZV_EMPTY, 0, true, 0},
      {"tjmp on true", kTJmp, ZV_BOOLEAN, 1, true, 0},
      {"tjmp on false", kTJmp, ZV_BOOLEAN, 0, false, 0},
      {"tjmp on an int", kTJmp, ZV_INT, 1, true, ERR_MUST_BE_BOOLEAN},
      {"fjmp on true", kFJmp, ZV_BOOLEAN, 1, false, 0},
      {"fjmp on false", kFJmp, ZV_BOOLEAN, 0, true, 0},
      {"fjmp on payload 2", kFJmp, ZV_BOOLEAN, 2, true, 0},
      {"fjmp on empty", kFJmp, ZV_EMPTY, 0, true, ERR_MUST_BE_BOOLEAN},
  };
  for (const Case& c : cases) {
    Variable& condition = Processor->Accumulator.GetTemp();
    condition.Clear();
    // Type and payload are written raw to make values that ordinary assignment would not give,
    // such as a boolean with payload 2. FalseJump treats that one as not true and jumps.
    condition.SetRaw(c.type, (uint32_t)c.payload, 0);
    Processor->IP() = 4;
    if (c.kind == kJmp) Processor->Jump(10);
    else if (c.kind == kTJmp) Processor->TrueJump(10);
    else Processor->FalseJump(10);
    EXPECT_EQ(c.jumps ? 9 : 4, Processor->IP()) << c.what;
    EXPECT_EQ(c.error, Error()) << c.what;
    // Without this the error of one row would still be set in the next and would be read as its
    // result.
    Processor->ClearErrorStatus();
  }
}

// ErrorJump holds the instruction where the handler block starts, and -1 stands for no handler.
TEST_F(CallOpTest, OnErrorInstallsAndRemovesTheTarget) {
  Processor->OnError(12);
  EXPECT_EQ(12, Processor->ErrorJump);
  Processor->OnError(-1);
  EXPECT_EQ(-1, Processor->ErrorJump);
}

// The pending bit makes the call fail although the code is 0 and nothing is reported. Error()
// would answer 0 here, so the status is tested directly.
TEST_F(CallOpTest, RollbackFailsWithoutCodeOrMessage) {
  Processor->RollBack();
  EXPECT_NE(0u, Processor->GetErrorStatus() & kErrorPending);
  EXPECT_EQ(0, Processor->GetLastError());
  EXPECT_TRUE(Processor->Reports.empty());
}

// ---------------------------------------------------------------- returns

TEST_F(CallOpTest, ReturnWithoutValueLeavesAnEmptyResult) {
  // The old text makes the check meaningful: if the handler left the accumulator alone, the result
  // would be a string and not empty.
  Processor->Accumulator.GetTemp().Init(ZV_STRING, "stale");
  Processor->CReturn();
  EXPECT_EQ(kReturnIP, Processor->IP());
  EXPECT_EQ(VarRegister::kOwnValue, Processor->Accumulator.GetType());
  EXPECT_EQ(ZV_EMPTY, Processor->Accumulator.GetVar().GetType());
}

// The frame is about to go, so the string can be taken over instead of copied. The proof is in the
// last line: the local is empty after the return, while the accumulator owns the text.
TEST_F(CallOpTest, ReturningALocalMovesIt) {
  Processor->Local(0).GetTemp().Init(ZV_STRING, "local");
  Processor->Accumulator.PointTo(&Processor->Local(0).GetVar());
  Processor->TReturn();
  EXPECT_EQ(kReturnIP, Processor->IP());
  ASSERT_EQ(VarRegister::kOwnValue, Processor->Accumulator.GetType());
  EXPECT_STREQ("local", Processor->Accumulator.GetVar().GetData());
  EXPECT_EQ(ZV_EMPTY, Processor->Local(0).GetVar().GetType());
}

// A reference taken to a local dies with the call, so what is returned is
// the local's value, moved out as for a plain return of the local.
TEST_F(CallOpTest, ReturningAReferenceToALocalMovesIt) {
  Processor->Local(1).GetTemp().Init(ZV_STRING, "local");
  Processor->Accumulator.PointTo(&Processor->Local(1).GetVar());
  Processor->Accumulator.SetRef();
  Processor->TReturn();
  EXPECT_EQ(kReturnIP, Processor->IP());
  ASSERT_EQ(VarRegister::kOwnValue, Processor->Accumulator.GetType());
  EXPECT_STREQ("local", Processor->Accumulator.GetVar().GetData());
  EXPECT_EQ(ZV_EMPTY, Processor->Local(1).GetVar().GetType());
}

// A variable outside the frame lives on after the call, so it must keep its value. Equal text in
// both, held by two different string objects, shows a real copy and not a shared one.
TEST_F(CallOpTest, ReturningAGlobalOrConstantCopiesIt) {
  for (uint16_t mode : {VarRegister::kPlace, VarRegister::kConstant}) {
    Variable global(ZV_STRING, "kept");
    Processor->Accumulator.PointTo(&global);
    // A constant is marked after PointTo, since the marking applies to a register that already
    // points somewhere.
    if (mode == VarRegister::kConstant) Processor->Accumulator.SetConst();
    Processor->TReturn();
    ASSERT_EQ(VarRegister::kOwnValue, Processor->Accumulator.GetType()) << mode;
    EXPECT_STREQ("kept", Processor->Accumulator.GetVar().GetData()) << mode;
    EXPECT_STREQ("kept", global.GetData()) << mode;
    EXPECT_NE(global.GetObject(), Processor->Accumulator.GetVar().GetObject()) << mode;
    // The copy is dropped so that the second pass does not start with the text of the first, which
    // is the same and would hide a missing copy.
    Processor->Accumulator.ClearVar();
  }
}

// The variable lies outside the frame's registers and so survives the return. The accumulator
// comes back as a plain place on that very variable, which is what lets a script assign to the
// result of a call, as in h(@v) = 7.
TEST_F(CallOpTest, ReturningAReferenceReturnsTheVariable) {
  Variable argument((int32_t)3);
  Processor->Accumulator.PointTo(&argument);
  Processor->Accumulator.SetRef();
  Processor->TReturn();
  EXPECT_EQ(VarRegister::kPlace, Processor->Accumulator.GetType());
  EXPECT_EQ(&argument, &Processor->Accumulator.GetVar());
}

// ---------------------------------------------------------------- stop

// The debugger's side: it waits until the thread reports the stop, sees the
// stop bit in the frame's instruction pointer, and lets the thread go on.
TEST_F(CallOpTest, StopWaitsUntilTheDebuggerLetsGo) {
  // A known position, so that the value seen during the stop (6 with the stop bit) and the one
  // after it (6 alone) can both be checked.
  Processor->IP() = 6;
  std::atomic<int32_t> seenIP{0};
  std::thread debugger([this, &seenIP] {
    while (Processor->Stops == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Gives the stopping thread time to go from its notice into the wait before the debugger steps
    // in.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The main thread holds this section when it calls Stop. The debugger can enter it only if
    // Stop gives it up while waiting; if it did not, both threads would hang. The pointer is read
    // and the request cleared under the same lock.
    Processor->EnterCriticalSection();
    seenIP = Processor->IP();
    Processor->StopRequest = 0;
    Processor->LeaveCriticalSection();
  });
  Processor->EnterCriticalSection();
  Processor->Stop();
  Processor->LeaveCriticalSection();
  // The join comes before the checks because seenIP is written by the other thread.
  debugger.join();
  EXPECT_EQ(1, Processor->Stops);
  EXPECT_EQ((int32_t)(6u | kStoppedIPBit), seenIP.load());
  EXPECT_EQ(6, Processor->IP());
}

// No debugger runs here, so the wait must end by itself once the end of the thread has been asked
// for. The stop is still notified once, and no stop bit stays in the instruction pointer. ResetEnd
// takes the request back before the teardown.
TEST_F(CallOpTest, StopEndsWhenTheThreadIsEnded) {
  Processor->OnEnd();
  Processor->Stop();
  EXPECT_EQ(1, Processor->Stops);
  EXPECT_EQ(0, Processor->IP());
  Processor->ResetEnd();
}

// ---------------------------------------------------------------- calls

TEST_F(CallOpTest, CallPassesTheArgumentsAndPopsThem) {
  // The function waits in the accumulator and the arguments on the stack, first argument deepest.
  // A positive count is simply the number of registers; the result replaces the function in the
  // accumulator.
  Processor->Accumulator.GetTemp() = RecorderValue();
  Processor->PushOwn(Variable((int32_t)1));
  Processor->PushOwn(Variable((int32_t)2));
  Processor->Call(2);
  EXPECT_EQ(0, Error());
  EXPECT_EQ(1, Seen.Calls);
  EXPECT_EQ((std::vector<int32_t>{1, 2}), Seen.Ints);
  EXPECT_EQ(2, Processor->Accumulator.GetVar().GetLong());
  EXPECT_EQ(Base, Processor->GetDepth());
}

// A negative count says that the topmost register holds a vector to be spread. With -3 there are
// two ordinary arguments and the vector; its three elements take its place, so the function sees 2
// + 3 = 5 arguments.
TEST_F(CallOpTest, SpreadVectorFollowsTheOrdinaryArguments) {
  Variable vector = IntVector({3, 4, 5});
  Processor->Accumulator.GetTemp() = RecorderValue();
  Processor->PushOwn(Variable((int32_t)1));
  Processor->PushOwn(Variable((int32_t)2));
  Processor->PushAt(&vector);
  Processor->Call(-3);
  EXPECT_EQ(0, Error());
  EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4, 5}), Seen.Ints);
  EXPECT_EQ(5, Processor->Accumulator.GetVar().GetLong());
  EXPECT_EQ(Base, Processor->GetDepth());
  // Passed by value: the vector's elements are unchanged.
  EXPECT_EQ(3, vector.GetArray()[0].GetLong());
}

// Recorder's increments reach the vector itself this time: 7 becomes 8 and 8 becomes 9. The third
// argument arrives as a string and not as a pointer, so the pointer element was followed before
// the call.
TEST_F(CallOpTest, SpreadByReferencePassesTheElementsThemselves) {
  Variable vector = IntVector({7, 8, 0});
  Variable text(ZV_STRING, "pointed");
  vector.GetArray()[2] = &text;  // a pointer element passes its target
  Processor->Accumulator.GetTemp() = RecorderValue();
  Processor->PushAt(&vector, VarRegister::kByRef);
  Processor->Call(-1);
  EXPECT_EQ(0, Error());
  EXPECT_EQ((std::vector<int32_t>{7, 8}), Seen.Ints);
  EXPECT_EQ((std::vector<uint16_t>{ZV_INT, ZV_INT, ZV_STRING}), Seen.Types);
  EXPECT_EQ(8, vector.GetArray()[0].GetLong());
  EXPECT_EQ(9, vector.GetArray()[1].GetLong());
  EXPECT_EQ(Base, Processor->GetDepth());
}

// Here the register is the sole owner of the vector. Its elements must be taken over before the
// register is given up, or the arguments would refer to a vector that is gone.
TEST_F(CallOpTest, SpreadOfALiteralVectorOwnedByItsRegister) {
  Processor->Accumulator.GetTemp() = RecorderValue();
  Processor->PushOwn(IntVector({9, 10}));
  Processor->Call(-1);
  EXPECT_EQ((std::vector<int32_t>{9, 10}), Seen.Ints);
  EXPECT_EQ(Base, Processor->GetDepth());
}

// The register marked for spreading holds the int 3. The error comes before the call, and all
// three registers are popped, the two good arguments included.
TEST_F(CallOpTest, SpreadingWhatIsNoVectorCallsNothing) {
  Processor->Accumulator.GetTemp() = RecorderValue();
  Processor->PushOwn(Variable((int32_t)1));
  Processor->PushOwn(Variable((int32_t)2));
  Processor->PushOwn(Variable((int32_t)3));
  Processor->Call(-3);
  EXPECT_EQ(ERR_MUST_BE_VECTOR, Error());
  EXPECT_EQ(0, Seen.Calls);
  EXPECT_EQ(Base, Processor->GetDepth());
}

// The vector has as many elements as the stack has registers, and part of the stack is already
// taken, so it cannot fit. The size is refused as a whole: no element stays behind and the
// function is not called.
TEST_F(CallOpTest, SpreadThatDoesNotFitTheStackIsRefusedWhole) {
  Variable vector(ZV_VECTOR, kStackRegisters);
  Processor->Accumulator.GetTemp() = RecorderValue();
  Processor->PushOwn(Variable((int32_t)1));
  Processor->PushAt(&vector);
  Processor->Call(-2);
  EXPECT_EQ(ERR_STACK_OVERFLOW, Error());
  EXPECT_EQ(0, Seen.Calls);
  EXPECT_EQ(Base, Processor->GetDepth());
}

// The accumulator is the owner of the function and also the place of the result. Writing the
// result, 0 for no arguments, must not destroy the function while it still runs.
TEST_F(CallOpTest, AFunctionOwnedByTheAccumulatorSurvivesItsCall) {
  Processor->Accumulator.GetTemp() = RecorderValue();
  Processor->Call(0);
  EXPECT_EQ(1, Seen.Calls);
  EXPECT_EQ(0, Processor->Accumulator.GetVar().GetLong());
}

// ---------------------------------------------------------------- instances

TEST_F(CallOpTest, CreateMakesAnInstanceAndPopsItsArguments) {
  // Point has no constructor, so this also shows that creating an instance without one is no error
  // when there are no arguments.
  Define("Point", {"x", "y"});
  Processor->CreateInstance(0, ID("Point"));
  EXPECT_EQ(0, Error());
  EXPECT_EQ(ZV_OBJECT, Processor->Accumulator.GetVar().GetType());
  EXPECT_EQ(ID("Point"), Processor->Accumulator.GetVar().GetClassID());
  EXPECT_EQ(Base, Processor->GetDepth());
}

// A class ID of 0 means that the name lies on top of the stack as text. It is popped in addition
// to the arguments, which are none here.
TEST_F(CallOpTest, CreateTakesTheClassNameFromTheStack) {
  Define("Named");
  Processor->PushOwn(Variable(ZV_STRING, "Named"));
  Processor->CreateInstance(0, 0);
  EXPECT_EQ(0, Error());
  EXPECT_EQ(ID("Named"), Processor->Accumulator.GetVar().GetClassID());
  EXPECT_EQ(Base, Processor->GetDepth());
}

// The count of -2 covers an int and a vector to be spread. The class look-up fails, and both
// registers must still go, or the caller's stack would be off by two.
TEST_F(CallOpTest, CreateOfAnUnknownClassPopsTheArguments) {
  Processor->PushOwn(Variable((int32_t)1));
  Processor->PushOwn(IntVector({1, 2}));
  Processor->CreateInstance(-2, ID("Nowhere"));
  EXPECT_EQ(ERR_UNDEFINED_CLASS, Error());
  EXPECT_EQ("Nowhere", Detail());
  EXPECT_EQ(Base, Processor->GetDepth());
}

// Unlike the other failures, this one leaves the bad value on the stack, one register above Base.
// CloseFrame removes it in the teardown.
TEST_F(CallOpTest, CreateWithANameThatIsNoTextPopsNothing) {
  Processor->PushOwn(Variable((int32_t)5));
  Processor->CreateInstance(0, 0);
  EXPECT_EQ(ERR_MUST_BE_NAME, Error());
  EXPECT_EQ(Base + 1, Processor->GetDepth());
}

// ---------------------------------------------------------------- method calls

TEST_F(CallOpTest, MessageRunsTheMethodOnTheObject) {
  Define("Box");
  AddRecorderMethod("Box", "take");
  // The instance is made directly from the class with no constructor arguments, so the test does
  // not depend on CreateInstance.
  Variable box(*CodeGenerator::_GetClass(ID("Box")), nullptr, 0);
  Processor->PushOwn(Variable((int32_t)4));
  Processor->PushAt(&box);
  // The count includes the object, so one argument gives 2. The class ID of 0 asks for the method
  // in the object's own class, without a qualifying name.
  Processor->Message(2, 0, ID("take"));
  EXPECT_EQ(0, Error());
  // The object comes last, after the arguments.
  EXPECT_EQ((std::vector<uint16_t>{ZV_INT, ZV_OBJECT}), Seen.Types);
  EXPECT_EQ(2, Processor->Accumulator.GetVar().GetLong());
  EXPECT_EQ(Base, Processor->GetDepth());
}

// The object stays on top and the vector is the register just below it. From 1, vector, object
// with a count of -3 the method receives 1, 2, 3 and then the object.
TEST_F(CallOpTest, MessageSpreadsBelowTheObject) {
  Define("Box");
  AddRecorderMethod("Box", "take");
  Variable box(*CodeGenerator::_GetClass(ID("Box")), nullptr, 0);
  Variable vector = IntVector({2, 3});
  Processor->PushOwn(Variable((int32_t)1));
  Processor->PushAt(&vector);
  Processor->PushAt(&box);
  Processor->Message(-3, 0, ID("take"));
  EXPECT_EQ(0, Error());
  EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), Seen.Ints);
  EXPECT_EQ(ZV_OBJECT, Seen.Types.back());
  EXPECT_EQ(Base, Processor->GetDepth());
}

// As with Call, the register owns the vector, but here it lies below the object, so the elements
// must be taken over and the object moved behind them.
TEST_F(CallOpTest, MessageSpreadOfALiteralVector) {
  Define("Box");
  AddRecorderMethod("Box", "take");
  Variable box(*CodeGenerator::_GetClass(ID("Box")), nullptr, 0);
  Processor->PushOwn(IntVector({5, 6}));
  Processor->PushAt(&box);
  Processor->Message(-2, 0, ID("take"));
  EXPECT_EQ(0, Error());
  EXPECT_EQ((std::vector<int32_t>{5, 6}), Seen.Ints);
  EXPECT_EQ(Base, Processor->GetDepth());
}

// The value below the object is the int 2. After the error the object must be popped as well,
// which makes three registers in all.
TEST_F(CallOpTest, MessageSpreadOfANonVectorLeavesTheStackBalanced) {
  Define("Box");
  AddRecorderMethod("Box", "take");
  Variable box(*CodeGenerator::_GetClass(ID("Box")), nullptr, 0);
  Processor->PushOwn(Variable((int32_t)1));
  Processor->PushOwn(Variable((int32_t)2));
  Processor->PushAt(&box);
  Processor->Message(-3, 0, ID("take"));
  EXPECT_EQ(ERR_MUST_BE_VECTOR, Error());
  EXPECT_EQ(0, Seen.Calls);
  EXPECT_EQ(Base, Processor->GetDepth());
}

// With a name ID of 0 the method is given as text above the object. That text is not part of the
// count, which stays 1 for the object alone, and the part before the colons selects the class.
TEST_F(CallOpTest, MessageTakesClassAndNameFromText) {
  Define("Box");
  AddRecorderMethod("Box", "take");
  Variable box(*CodeGenerator::_GetClass(ID("Box")), nullptr, 0);
  Processor->PushAt(&box);
  Processor->PushOwn(Variable(ZV_STRING, "Box::take"));
  Processor->Message(1, 0, 0);
  EXPECT_EQ(0, Error());
  EXPECT_EQ(1, Seen.Calls);
  EXPECT_EQ(Base, Processor->GetDepth());
}

// The error text lists the argument types so that a wrong overload can be recognized. Three
// registers were counted, yet two types are listed, because the object is not an argument.
TEST_F(CallOpTest, MessageToAMissingMethodNamesClassMethodAndArguments) {
  Define("Box");
  Variable box(*CodeGenerator::_GetClass(ID("Box")), nullptr, 0);
  Processor->PushOwn(Variable((int32_t)1));
  Processor->PushOwn(Variable(ZV_STRING, "s"));
  Processor->PushAt(&box);
  Processor->Message(3, 0, ID("absent"));
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, Error());
  EXPECT_EQ("Box::absent(int, object String)", Detail());
  EXPECT_EQ(Base, Processor->GetDepth());
}

// The topmost register, the int 2, is taken as the object and is none. Both registers are popped
// although no method was looked up for them.
TEST_F(CallOpTest, MessageToAValueWithoutObjectIsError40) {
  Processor->PushOwn(Variable((int32_t)1));
  Processor->PushOwn(Variable((int32_t)2));
  Processor->Message(2, 0, ID("take"));
  EXPECT_EQ(ERR_NON_OBJECT, Error());
  EXPECT_EQ(Base, Processor->GetDepth());
}

// The event number comes from the accumulator. No event was registered for 77, so the arguments
// and the object are popped without a call, and the script could go on.
TEST_F(CallOpTest, SimulateWithAnUnknownNumberOnlyWarns) {
  Define("Box");
  Variable box(*CodeGenerator::_GetClass(ID("Box")), nullptr, 0);
  Processor->Accumulator.GetTemp() = (int32_t)77;
  Processor->PushOwn(Variable((int32_t)1));
  Processor->PushAt(&box);
  Processor->Simulate(2);
  EXPECT_EQ(0u, Processor->GetErrorStatus());
  EXPECT_TRUE(Warned("ID# 77"));
  EXPECT_EQ(Base, Processor->GetDepth());
}

// The accumulator is set to 5 once and used twice: Event registers the method under it and leaves
// the number in place, and Simulate then reads it to find the method. The argument 9 reaches it
// below the object.
TEST_F(CallOpTest, SimulateRunsTheHandlerRegisteredByEvent) {
  Define("Box");
  AddRecorderMethod("Box", "onTick");
  Variable box(*CodeGenerator::_GetClass(ID("Box")), nullptr, 0);
  Processor->Accumulator.GetTemp() = (int32_t)5;
  Processor->Event(ID("Box"), ID("onTick"));
  ASSERT_EQ(0, Error());
  Processor->PushOwn(Variable((int32_t)9));
  Processor->PushAt(&box);
  Processor->Simulate(2);
  EXPECT_EQ(0, Error());
  EXPECT_EQ((std::vector<int32_t>{9}), Seen.Ints);
  EXPECT_EQ(Base, Processor->GetDepth());
}

// The second registration of number 5 adds one report, and the third, in update mode, adds none,
// so the count stays 1. The last check shows that the third one took the place of the earlier
// handler.
TEST_F(CallOpTest, EventForANumberTakenWarnsOutsideUpdateMode) {
  Define("Box");
  Processor->Accumulator.GetTemp() = (int32_t)5;
  Processor->Event(ID("Box"), ID("first"));
  Processor->Event(ID("Box"), ID("second"));
  EXPECT_EQ(0u, Processor->GetErrorStatus());
  EXPECT_EQ(1u, Processor->Reports.size());
  Processor->SetUpdateMode(1);
  Processor->Event(ID("Box"), ID("third"));
  EXPECT_EQ(1u, Processor->Reports.size());
  MessageTableItem* item =
      static_cast<MessageTableItem*>(CodeGenerator::_GetClass(ID("Box"))->GetMessageTable()->LookLong(5));
  ASSERT_NE(nullptr, item);
  EXPECT_EQ(ID("third"), item->Name);
}

// ---------------------------------------------------------------- error handlers

TEST_F(CallOpTest, HandlerStatementYieldsThePreviousHandlersName) {
  // The handler statement takes the error number from the accumulator and overwrites it with the
  // previous handler's name, so the number has to be loaded again before each call.
  const int32_t code = 3;
  Processor->Accumulator.GetTemp() = code;
  Processor->SetGlobalHandler(0, ID("onWrong"));
  EXPECT_EQ(ZV_EMPTY, Processor->Accumulator.GetVar().GetType());

  Processor->Accumulator.GetTemp() = code;
  // A handler with a class ID is a method and is given back as class and method, joined by two
  // colons. Neither name has to exist when it is registered.
  Processor->SetGlobalHandler(ID("Guard"), ID("check"));
  EXPECT_STREQ("onWrong", Processor->Accumulator.GetVar().GetData());

  Processor->Accumulator.GetTemp() = code;
  Processor->SetGlobalHandler(0, ID("onWrong"));
  EXPECT_STREQ("Guard::check", Processor->Accumulator.GetVar().GetData());
  HandlerTableItem* item = Engine::GlobalHandlers.Look(code);
  ASSERT_NE(nullptr, item);
  EXPECT_EQ(0, item->ClassID);
  EXPECT_EQ(ID("onWrong"), item->Name);
}

// ---------------------------------------------------------------- trace and vectors

TEST_F(CallOpTest, TracePrintsDeepestFirstAndPops) {
  Processor->PushOwn(Variable((int32_t)1));
  Processor->PushOwn(Variable(ZV_STRING, "two"));
  // The values were pushed in the order of the trace statement, so printing from the deepest one
  // up gives the order of the script.
  Processor->Trace(2);
  EXPECT_EQ("1two", Processor->Output);
  EXPECT_EQ(Base, Processor->GetDepth());
}

// The deepest register becomes element 0. A value owned by its register can be moved, but the
// named string must stay usable, so the vector gets an object of its own for it.
TEST_F(CallOpTest, VectorLiteralMovesTemporariesAndCopiesVariables) {
  Variable named(ZV_STRING, "named");
  Processor->PushOwn(Variable((int32_t)1));
  Processor->PushOwn(Variable(ZV_STRING, "temp"));
  Processor->PushAt(&named);
  Processor->MakeVector(3);
  EXPECT_EQ(Base, Processor->GetDepth());
  Variable& vector = Processor->Accumulator.GetVar();
  ASSERT_EQ(ZV_VECTOR, vector.GetType());
  ASSERT_EQ(3, vector.GetDim());
  EXPECT_EQ(1, vector.GetArray()[0].GetLong());
  EXPECT_STREQ("temp", vector.GetArray()[1].GetData());
  EXPECT_STREQ("named", vector.GetArray()[2].GetData());
  EXPECT_STREQ("named", named.GetData());
  EXPECT_NE(named.GetObject(), vector.GetArray()[2].GetObject());
  // A moved heap object knows its new owner.
  EXPECT_EQ(&vector.GetArray()[1], vector.GetArray()[1].GetObject()->GetSelf());
}

// ---------------------------------------------------------------- end to end

class FlowScriptTest : public EndToEndTest {};

// The harness runs the script of the current row and compares the output and the error with the
// row's last two fields.
TEST_P(FlowScriptTest, Runs) { RunCase(); }

// A row is a title, the script, the output expected up to its end, and the error: 0 for none, -1
// for a failure without a number, as after a rollback. In the switch row, 1 prints a, 2 falls
// through and prints bc, 3 prints c and 4 prints d, which makes abccd. In the first reference row
// the sum is 2 + 4 + 5 = 11.
const EndToEndCase kFlowScripts[] = {
    {"if and else", "new a = 1; if (a == 1) { trace \"one\"; } else { trace \"other\"; }", "one", 0},
    {"for, while with continue, do-while",
     "for (new i = 0; i < 3; i += 1) { trace i; }\n"
     "new w = 0; while (w < 4) { w += 1; if (w == 2) continue; trace w; }\n"
     "do { w -= 1; } while (w > 0); trace \" \", w;",
     "012134 0", 0},
    {"switch with fall-through and default",
     "for (new s = 1; s <= 4; s += 1) { switch (s) { case 1: trace \"a\"; break; case 2: trace \"b\";"
     " case 3: trace \"c\"; break; default: trace \"d\"; } }",
     "abccd", 0},
    {"goto backwards", "new k = 0; again: k += 1; if (k < 3) goto again; trace k;", "3", 0},
    {"a condition that is no boolean is error 73", "new n = 1; if (n) trace \"no\";", "", ERR_MUST_BE_BOOLEAN},
    {"return values and the empty result of a function without return",
     "global f = <| param x, y; return x + y; |>; global e = <| new z = 1; |>;\n"
     "trace f(2, 3), \" \", typeof(e());",
     "5 empty", 0},
    {"a reference to a local or to a parameter taken by value returns its value",
     "global f = <| new t = << 1, 2 >>; return @t; |>; global g = <| param a; return @a; |>;\n"
     "trace f(), \" \", f()[1] + g(4) + g(5);",
     "<< 1, 2 >> 11", 0},
    {"a reference to the caller's variable returns that variable",
     "global h = <| param x; return @x; |>; global outer = <| new v = 1; h(@v) = 7; trace v; |>;\n"
     "outer(); new w = 2; h(@w) = 9; trace \" \", w;",
     "7 9", 0},
    {"a reference to an element of a vector taken by value returns the element's value",
     "global r = <| param v; return @v[0]; |>; new w = << 7, 8 >>;\n"
     "trace r(w), \" \", w; r(w) = 9; trace \"not after\";",
     "7 << 7, 8 >>", ERR_MUST_BE_LVALUE},
    {"a reference into a nested vector or an object the call owns returns a copy",
     "global n = <| param v; return @v[1][0]; |>; global l = <| new t = << 5, << 6 >> >>; return @t[1][0]; |>;\n"
     "class P { a; }; new P::P(void) = <| .a = << 4 >>; |>; global o = <| new p = instance P(); return @p.a[0]; |>;\n"
     "trace n(<< 1, << 2, 3 >> >>), \" \", l(), \" \", o(), \" \", o() + l();",
     "2 6 4 10", 0},
    {"a reference to an element of the caller's vector returns that element",
     "global e = <| param v; return @v[1]; |>; new w = << 1, 2 >>; e(@w) = 5; trace w;",
     "<< 1, 5 >>", 0},
    {"recursion", "global fact = <| param n; if (n <= 1) return 1; return n * fact(n - 1); |>; trace fact(10);",
     "3628800", 0},
    {"a spread vector after ordinary arguments",
     "global g = <| param a, b, c, d, e; trace a, b, c, d, e; return a + b + c + d + e; |>;\n"
     "new v = << 3, 4, 5 >>; trace \" \", g(1, 2, [v]);",
     "12345 15", 0},
    {"spreading an int calls nothing", "global g = <| trace \"called\"; |>; g(1, [2]);", "", ERR_MUST_BE_VECTOR},
    {"onerror catches the error and the handler ends the call",
     "global h = <| param x; onerror { trace \"caught \"; return -1; }; return 1 / x; |>;\n"
     "trace h(0), \" \", h(2);",
     "caught -1 0", 0},
    {"an error inside the onerror block is not caught by it",
     "global h = <| new z = 0; onerror { trace \"in \"; new q = 1 / z; trace \"not\"; }; new r = 1 / z; |>;\n"
     "h(); trace \"after\";",
     "in ", ERR_DIVIDE_BY_ZERO},
    {"rollback fails the call without a message",
     "global r = <| trace \"r \"; rollback; trace \"not\"; |>; r(); trace \"after\";", "r ", -1},
    {"rollback inside onerror resumes at the handler",
     "global r = <| onerror { trace \"handled\"; return 0; }; rollback; |>; r();", "handled", 0},
    {"end stops every level", "global f = <| trace \"in \"; end; trace \"no\"; |>; f(); trace \"no\";",
     "in ", 0},
    {"parest copies plain extra arguments and points to the others",
     "global f = <| param a; parest more; trace a, \" \", more[0], \" \", *(more[1]); |>;\n"
     "new s = \"x\"; f(1, 2, s);",
     "1 2 x", 0},
};

// Without this line the parameterized test has no rows to run on.
INSTANTIATE_TEST_SUITE_P(Scripts, FlowScriptTest, ::testing::ValuesIn(kFlowScripts));

}  // namespace

// "instance *e" makes an instance of the class whose name e yields at run
// time, with or without arguments.
TEST_F(ScriptTest, InstanceOfAClassNamedAtRunTime) {
  // The form with parentheses and the one without must both look the class up by the value of n.
  // Each typeof yields the class name, hence the name twice.
  EXPECT_EQ(0, E->Run("class Named { x; };\n"
                      "new n = \"Named\";\n"
                      "new a = instance *n();\n"
                      "new b = instance *n;\n"
                      "trace typeof(a), \" \", typeof(b);"));
  EXPECT_EQ("Named Named", E->Output());
}
