// The dispatch table and the handlers that move values: which slots the
// table fills, the class look-up and the names taken from the value stack,
// loads and pushes of frame slots and constants, the stores and compound
// assignments (with their in-place number cases and the faults they must
// not have: a trapping INT_MIN / -1, a store into a temporary), indexing
// and the copy operator. The handlers run through the dispatch table on an
// engine whose registers the test builds by hand.
#include <gtest/gtest.h>

#include <windows.h>

#include <limits.h>
#include <stdio.h>

#include <string>
#include <utility>
#include <vector>

#include "BCODE.h"
#include "Engine.h"
#include "HandEngine.h"
#include "OPDEF.h"
#include "Object.h"
#include "ScriptHarness.h"
#include "Token.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// The hand-built engine with the table filling and the class and name
// look-ups that the table's own tests reach.
class TableEngine : public HandEngine {
 public:
  using HandEngine::HandEngine;
  // Fills the static table Engine::OP, which is why the test can read it without going through
  // this processor.
  void FillTable() { InitOPTab(); }
  // Opcodes with the handler their slot must hold.
  static std::vector<std::pair<uint32_t, OpHandler>> SpotChecks() {
    // C++ lets a derived class form a pointer to a protected member only through its own name, so
    // the handlers are written as TableEngine's and the list is built inside the class instead of
    // in the test.
    return {
        {BC_NOP, &Engine::Slot<&TableEngine::Nop>},
        {BC_ADD, &Engine::Slot<&TableEngine::Add>},
        {BC_TAKEMPOINTER, &Engine::Slot<&TableEngine::TakeMPointer>},
        {BC_TYPEOF, &Engine::Slot<&TableEngine::TypeOf>},
        {BC_CAST, &Engine::Slot<&TableEngine::Cast>},
        {BC_LDVAR, &Engine::Slot<&TableEngine::LoadVar>},
        {BC_LDTHISMEMBER, &Engine::Slot<&TableEngine::LoadThisMember>},
        {BC_EVENT, &Engine::Slot<&TableEngine::Event>},
        {BC_CREATE, &Engine::Slot<&TableEngine::CreateInstance>},
        {BC_MESSAGE, &Engine::Slot<&TableEngine::Message>},
    };
  }
  VarClass* Look(uint16_t classID) { return LookClass(classID); }
  // Both ids are read and written. A name id of 0 asks for the name on the value stack, and
  // `split` decides whether a "Class::name" text is taken apart.
  bool TakeName(int32_t& classID, int32_t& nameID, bool split) { return TakeNameFromStack(classID, nameID, split); }
};

class LoadStoreOpTest : public HandEngineFixture<TableEngine> {};

// ---------------------------------------------------------------- the table

TEST_F(LoadStoreOpTest, TableFillsEverySlotButTheMarkers) {
  Processor->FillTable();
  for (uint32_t code = 0; code < kBinaryCodeCount; ++code) {
    bool marker = code == BC_ENTER || code == BC_ONEOPERAND || code == BC_TWOOPERAND || code == BC_THREEOPERAND;
    // Comparing the two booleans checks both directions at once: a marker must have no handler,
    // and every other code must have one.
    EXPECT_EQ(Engine::OP[code] == nullptr, marker) << GetOpcodeName(code);
  }
  // Spot checks of the order, across the operand classes.
  for (const auto& check : TableEngine::SpotChecks())
    EXPECT_TRUE(Engine::OP[check.first] == check.second) << GetOpcodeName(check.first);
}

TEST_F(LoadStoreOpTest, NopChangesNothing) {
  Variable local = Int(7);
  Processor->AccAt(&local);
  Processor->PushTemp(Int(1));
  Processor->Run(BC_NOP);
  EXPECT_EQ(Processor->GetDepth(), Base + 1);
  // Compares addresses, not values: the accumulator must still designate the local itself and not
  // a copy that also holds 7.
  EXPECT_EQ(&Processor->AccValue(), &local);
  EXPECT_EQ(Processor->Error(), 0);
}

// ---------------------------------------------------------------- shared look-ups

TEST_F(LoadStoreOpTest, UnknownClassIsError30WithItsName) {
  uint16_t id = Token::GetNameID("NoSuchClassHere");
  EXPECT_EQ(Processor->Look(id), nullptr);
  EXPECT_EQ(Processor->Error(), ERR_UNDEFINED_CLASS);
  EXPECT_EQ(Processor->Detail(), "NoSuchClassHere");
}

TEST_F(LoadStoreOpTest, KnownClassIsFoundWithoutError) {
  VarClass* vector = Processor->Look(CID_VECTOR);
  EXPECT_NE(vector, nullptr);
  // The second look-up must give the same class object, not a new one.
  EXPECT_EQ(Processor->Look(CID_VECTOR), vector);
  EXPECT_EQ(Processor->Error(), 0);
}

TEST_F(LoadStoreOpTest, NameOperandIsTakenFromTheStackOnlyWhenZero) {
  // The 77 stands for a name already given in the instruction. The text on the stack then belongs
  // to something else and must stay there, hence the depth of Base + 1.
  int32_t classID = 0, nameID = 77;
  Processor->PushTemp(Text("ignored"));
  EXPECT_TRUE(Processor->TakeName(classID, nameID, true));
  EXPECT_EQ(nameID, 77);
  EXPECT_EQ(Processor->GetDepth(), Base + 1);
}

TEST_F(LoadStoreOpTest, StackedNameSplitsClassQualifier) {
  // The class id starts at 5 to show who writes it. With splitting, "Point::x" replaces it by the
  // id of Point. Without splitting, the whole text becomes one name and the 5 stays.
  int32_t classID = 5, nameID = 0;
  Processor->PushTemp(Text("Point::x"));
  EXPECT_TRUE(Processor->TakeName(classID, nameID, true));
  EXPECT_EQ(classID, Token::GetNameID("Point"));
  EXPECT_EQ(nameID, Token::GetNameID("x"));
  EXPECT_EQ(Processor->GetDepth(), Base);

  classID = 5;
  nameID = 0;
  Processor->PushTemp(Text("Point::x"));
  EXPECT_TRUE(Processor->TakeName(classID, nameID, false));
  EXPECT_EQ(classID, 5);
  EXPECT_EQ(nameID, Token::GetNameID("Point::x"));
}

TEST_F(LoadStoreOpTest, StackedNameWithoutTextIsError18AndStaysPushed) {
  int32_t classID = 0, nameID = 0;
  // An int has no text to serve as a name. Unlike a successful call, the failed one leaves the
  // value on the stack, so the depth stays at Base + 1.
  Processor->PushTemp(Int(3));
  EXPECT_FALSE(Processor->TakeName(classID, nameID, true));
  EXPECT_EQ(Processor->Error(), ERR_MUST_BE_NAME);
  EXPECT_EQ(Processor->GetDepth(), Base + 1);
}

// ---------------------------------------------------------------- loads and pushes

TEST_F(LoadStoreOpTest, LoadsDesignateFrameSlotsAndConstants) {
  BCode code;
  Variable literal = Int(42);
  int32_t index = code.AddConstant(literal);
  Processor->SetCode(&code);
  // Parameters are pushed before the frame is opened and so lie below it, at negative slots.
  // Locals count upwards from 0, which makes Local(1) the second of the two opened here.
  Processor->PushTemp(Int(11));  // the one declared parameter, slot -1
  Processor->OpenFrame(2, 0);
  Processor->Local(1) = Int(9);

  Processor->Run(BC_LDVAR, 1);
  // The register designates the slot instead of copying it, and its type records what kind of
  // thing it designates. The stores further down depend on that type to refuse a constant.
  EXPECT_EQ(Processor->Acc().GetType(), VarRegister::kPlace);
  EXPECT_EQ(&Processor->AccValue(), &Processor->Local(1));

  Processor->Run(BC_LDCONST, index);
  EXPECT_EQ(Processor->Acc().GetType(), VarRegister::kConstant);
  EXPECT_EQ(ShowValue(Processor->AccValue()), "int 42");

  Processor->Run(BC_LDPARVAR, -1);
  EXPECT_EQ(Processor->Acc().GetType(), VarRegister::kPlace);
  EXPECT_EQ(ShowValue(Processor->AccValue()), "int 11");

  int32_t depth = Processor->GetDepth();
  Processor->Run(BC_PUSHVAR, 1);
  Processor->Run(BC_PUSHCONST, index);
  EXPECT_EQ(Processor->GetDepth(), depth + 2);
  // The pushed register keeps the constant mark, so a literal remains protected after it has moved
  // from the accumulator to the stack.
  EXPECT_EQ(Processor->TopRegister().GetType(), VarRegister::kConstant);
  EXPECT_EQ(Processor->Error(), 0);
}

// Extra arguments lie between the declared parameters and the frame.
TEST_F(LoadStoreOpTest, ParameterSlotsSkipExtraArguments) {
  Processor->PushTemp(Int(1));  // declared parameter
  Processor->PushTemp(Int(2));  // extra argument
  Processor->OpenFrame(0, 1);
  // The frame is told of one extra argument. Slot -1 must therefore pass over the 2, which lies
  // next to the frame, and reach the declared parameter with the 1.
  Processor->Run(BC_LDPARVAR, -1);
  EXPECT_EQ(ShowValue(Processor->AccValue()), "int 1");
}

TEST_F(LoadStoreOpTest, ParameterPassedByReferenceStaysAReference) {
  Variable caller = Int(5);
  Processor->PushAt(&caller, VarRegister::kByRef);
  Processor->OpenFrame(0, 0);
  Processor->Run(BC_LDPARVAR, -1);
  // If the load turned the reference into a plain place, the instructions after it could no longer
  // tell that the variable belongs to the caller.
  EXPECT_EQ(Processor->Acc().GetType(), VarRegister::kByRef);
  EXPECT_EQ(&Processor->AccValue(), &caller);
  Processor->Run(BC_PUSHPARVAR, -1);
  EXPECT_EQ(Processor->TopRegister().GetType(), VarRegister::kByRef);
}

TEST_F(LoadStoreOpTest, LoadingAReferenceReleasesTheOwnValue) {
  Variable local = Int(1);
  Processor->AccTemp(Text("a temporary text"));
  // The accumulator owned a text until here. Pointing it at a variable has to let go of that text
  // and must not write into the variable.
  Processor->AccAt(&local);
  EXPECT_EQ(Processor->Acc().GetType(), VarRegister::kPlace);
  EXPECT_EQ(&Processor->AccValue(), &local);
}

TEST_F(LoadStoreOpTest, PushMovesATemporaryAndHandsOverADesignation) {
  Processor->AccTemp(Text("moved"));
  // An owned value is moved to the stack and leaves the accumulator empty. A designation, tested
  // below, is handed over as it is, and the accumulator goes back to holding a value of its own.
  Processor->Run(BC_PUSH);
  EXPECT_EQ(Processor->TopRegister().GetType(), VarRegister::kOwnValue);
  EXPECT_EQ(ShowValue(Processor->TopRegister().GetVar()), "String moved");
  // The String's object now belongs to the register's value.
  EXPECT_EQ(Processor->TopRegister().GetVar().GetObject()->GetSelf(), &Processor->TopRegister().GetVar());
  EXPECT_EQ(ShowValue(Processor->AccValue()), "empty");

  Variable local = Int(3);
  Processor->AccAt(&local);
  Processor->Run(BC_PUSH);
  EXPECT_EQ(Processor->TopRegister().GetType(), VarRegister::kPlace);
  EXPECT_EQ(&Processor->TopRegister().GetVar(), &local);
  EXPECT_EQ(Processor->Acc().GetType(), VarRegister::kOwnValue);
}

TEST_F(LoadStoreOpTest, SelfOutsideAMethodIsError23AndChangesNothing) {
  // The frame was built without an object, so there is no self to load. The push variant must also
  // leave the stack depth alone, or the error would leave a stray register behind.
  Processor->Run(BC_LDTHIS);
  EXPECT_EQ(Processor->Error(), ERR_MUST_BE_METHOD);
  Processor->ClearErrorStatus();
  Processor->Run(BC_PUSHTHIS);
  EXPECT_EQ(Processor->Error(), ERR_MUST_BE_METHOD);
  EXPECT_EQ(Processor->GetDepth(), Base);
}

// ---------------------------------------------------------------- stores

TEST_F(LoadStoreOpTest, AssignMovesATemporaryAndCopiesAVariable) {
  Variable target, source = Text("text");
  // The stores share one convention: the value is on top of the stack, the destination is
  // designated by the accumulator, and the handler pops the value.
  Processor->PushTemp(Text("temporary"));
  Processor->AccAt(&target);
  Processor->Run(BC_ASSIGN);
  EXPECT_EQ(ShowValue(target), "String temporary");
  // A String's object points back to the variable that holds it. A move has to redirect that
  // pointer, or it would still name the register the text came from.
  EXPECT_EQ(target.GetObject()->GetSelf(), &target);
  EXPECT_EQ(Processor->GetDepth(), Base);
  // The result of the assignment is the destination.
  EXPECT_EQ(&Processor->AccValue(), &target);

  Processor->PushAt(&source);
  Processor->AccAt(&target);
  Processor->Run(BC_ASSIGN);
  EXPECT_EQ(ShowValue(target), "String text");
  // The source was pushed as a variable, not as a temporary, so it must keep its text.
  EXPECT_EQ(ShowValue(source), "String text");
}

TEST_F(LoadStoreOpTest, MoveEmptiesAVariableButCopiesAConstant) {
  Variable target, source = Text("taken"), literal = Int(4);
  Processor->PushAt(&source);
  Processor->AccAt(&target);
  Processor->Run(BC_MOVE);
  EXPECT_EQ(ShowValue(target), "String taken");
  EXPECT_EQ(ShowValue(source), "empty");

  // A literal belongs to the code and may be needed again when the same instruction runs once
  // more, so the move copies it instead of emptying it.
  Processor->PushAt(&literal, VarRegister::kConstant);
  Processor->AccAt(&target);
  Processor->Run(BC_MOVE);
  EXPECT_EQ(ShowValue(target), "int 4");
  EXPECT_EQ(ShowValue(literal), "int 4");
}

// Every store refuses a destination that is an expression result or a
// literal, and still pops its value.
TEST_F(LoadStoreOpTest, StoreIntoATemporaryOrConstantIsError22) {
  const uint32_t kStores[] = {BC_ASSIGN, BC_COPY, BC_ADDAS, BC_SUBAS, BC_MULAS, BC_DIVAS, BC_RESTAS, BC_BANDAS,
                              BC_BORAS, BC_BXORAS, BC_CONNECTAS, BC_CONCATAS, BC_MOVE, BC_REPLACE};
  Variable literal = Int(1);
  for (uint32_t op : kStores) {
    // Each store is tried twice, with an expression result as destination and with a literal.
    for (bool constant : {false, true}) {
      // Clears the error and the registers of the round before, so that each check sees only its
      // own store.
      Processor->Reset();
      Processor->PushTemp(Text("value"));
      if (constant) Processor->AccAt(&literal, VarRegister::kConstant);
      else Processor->AccTemp(Int(8));
      Processor->Run(op);
      EXPECT_EQ(Processor->Error(), ERR_MUST_BE_LVALUE) << GetOpcodeName(op);
      // The value has to be popped even though the store failed. Otherwise the stack would be one
      // register too deep after the error.
      EXPECT_EQ(Processor->GetDepth(), Base) << GetOpcodeName(op);
      EXPECT_EQ(ShowValue(literal), "int 1") << GetOpcodeName(op);
    }
  }
}

// One compound assignment. Target and value are functions, so each case gets fresh variables when
// it runs and none are made during static initialization. The result is ShowValue's text, which
// gives the type along with the value, and an error of 0 means none.
struct CompoundCase {
  uint32_t op;
  Variable (*target)();
  Variable (*value)();
  const char* result;
  uint16_t error;
};

// Chars are unsigned bytes: 100 + 200 = 300 leaves 300 - 256 = 44, 1 - 2 gives 255, and 200 / 3
// gives 66. Ints wrap at 32 bits, so 0x10000 squared, 2 to the power 32, leaves 0. Division cuts
// towards zero and the remainder takes the sign of the dividend: -7 / 2 is -3 and -7 % 2 is -1, as
// -3 * 2 - 1 = -7. With mixed types the destination changes its type: char 3 times int 1000
// becomes int 3000.
const CompoundCase kCompounds[] = {
    {BC_ADDAS, [] { return Char(100); }, [] { return Char(200); }, "char 44", 0},
    {BC_SUBAS, [] { return Char(1); }, [] { return Char(2); }, "char 255", 0},
    {BC_MULAS, [] { return Int(0x10000); }, [] { return Int(0x10000); }, "int 0", 0},
    {BC_ADDAS, [] { return Int(INT_MAX); }, [] { return Int(1); }, "int -2147483648", 0},
    {BC_DIVAS, [] { return Char(200); }, [] { return Char(3); }, "char 66", 0},
    {BC_DIVAS, [] { return Int(-7); }, [] { return Int(2); }, "int -3", 0},
    {BC_RESTAS, [] { return Int(-7); }, [] { return Int(2); }, "int -1", 0},
    {BC_RESTAS, [] { return Char(200); }, [] { return Char(7); }, "char 4", 0},
    // The smallest int divided by -1 wraps instead of trapping.
    {BC_DIVAS, [] { return Int(INT_MIN); }, [] { return Int(-1); }, "int -2147483648", 0},
    {BC_RESTAS, [] { return Int(INT_MIN); }, [] { return Int(-1); }, "int 0", 0},
    // A zero divisor keeps the destination.
    {BC_DIVAS, [] { return Char(9); }, [] { return Char(0); }, "char 9", ERR_DIVIDE_BY_ZERO},
    {BC_DIVAS, [] { return Int(9); }, [] { return Int(0); }, "int 9", ERR_DIVIDE_BY_ZERO},
    {BC_RESTAS, [] { return Int(9); }, [] { return Int(0); }, "int 9", ERR_DIVIDE_BY_ZERO},
    {BC_DIVAS, [] { return Variable(1.5f); }, [] { return Variable(0.0f); }, "float 1.5", ERR_DIVIDE_BY_ZERO},
    {BC_DIVAS, [] { return Variable(2.5); }, [] { return Variable(0.0); }, "double 2.5", ERR_DIVIDE_BY_ZERO},
    {BC_MULAS, [] { return Variable(1.5f); }, [] { return Variable(3.0f); }, "float 4.5", 0},
    {BC_SUBAS, [] { return Variable(2.5); }, [] { return Variable(0.25); }, "double 2.25", 0},
    {BC_BANDAS, [] { return Int(0xF0F); }, [] { return Int(0x0FF); }, "int 15", 0},
    {BC_BORAS, [] { return Char(0xF0); }, [] { return Char(0x0F); }, "char 255", 0},
    {BC_BXORAS, [] { return Int(5); }, [] { return Int(3); }, "int 6", 0},
    // Mixed types go to the value library, which promotes.
    {BC_ADDAS, [] { return Int(3); }, [] { return Variable(0.5f); }, "float 3.5", 0},
    {BC_MULAS, [] { return Char(3); }, [] { return Int(1000); }, "int 3000", 0},
    {BC_DIVAS, [] { return Int(7); }, [] { return Variable(2.0); }, "double 3.5", 0},
};

TEST_F(LoadStoreOpTest, CompoundAssignmentsChangeTheDestination) {
  for (const CompoundCase& c : kCompounds) {
    Processor->Reset();
    Variable target = c.target();
    Processor->PushTemp(c.value());
    Processor->AccAt(&target);
    Processor->Run(c.op);
    std::string label = std::string(GetOpcodeName(c.op)) + " giving " + c.result;
    EXPECT_EQ(ShowValue(target), c.result) << label;
    EXPECT_EQ(Processor->Error(), c.error) << label;
    // Also holds for the cases that end in an error: the value is popped and the accumulator still
    // designates the target.
    EXPECT_EQ(Processor->GetDepth(), Base) << label;
    EXPECT_EQ(&Processor->AccValue(), &target) << label;
  }
}

TEST_F(LoadStoreOpTest, ConcatAsAndConnectAsAppend) {
  // The vector starts with one element, so the appended value lands at index 1.
  Variable text = Text("ab"), vector(ZV_VECTOR, 1);
  Processor->PushTemp(Text("cd"));
  Processor->AccAt(&text);
  Processor->Run(BC_CONCATAS);
  EXPECT_EQ(ShowValue(text), "String abcd");

  Variable element = Int(5);
  Processor->PushAt(&element);
  Processor->AccAt(&vector);
  Processor->Run(BC_CONNECTAS);
  ASSERT_EQ(vector.GetDim(), 2);
  EXPECT_EQ(ShowValue(vector[1]), "int 5");
  // The element was pushed as a variable, so the vector receives a copy and the variable keeps its
  // 5.
  EXPECT_EQ(ShowValue(element), "int 5");
  EXPECT_EQ(Processor->GetDepth(), Base);
  EXPECT_EQ(Processor->Error(), 0);
}

// ---------------------------------------------------------------- the copy operator

TEST_F(LoadStoreOpTest, CopyIntoAPlainOrEmptyDestinationReplacesIt) {
  // An int has no content object that could be filled, so the destination simply takes on the type
  // and value of the source.
  Variable target = Int(1), source = Text("text");
  Processor->PushAt(&source);
  Processor->AccAt(&target);
  Processor->Run(BC_COPY);
  EXPECT_EQ(ShowValue(target), "String text");
  EXPECT_EQ(ShowValue(source), "String text");
  EXPECT_EQ(Processor->GetDepth(), Base);
}

TEST_F(LoadStoreOpTest, CopyKeepsTheDestinationsVectorAndText) {
  Variable target(ZV_VECTOR, 1), source(ZV_VECTOR, 2);
  source[0] = Int(7);
  source[1] = Text("x");
  // The object's address is kept to tell filling from replacing. The copy must grow this same
  // vector from one element to two, where a plain assignment need not keep it.
  Object* kept = target.GetObject();
  Processor->PushAt(&source);
  Processor->AccAt(&target);
  Processor->Run(BC_COPY);
  EXPECT_EQ(target.GetObject(), kept);
  ASSERT_EQ(target.GetDim(), 2);
  EXPECT_EQ(ShowValue(target[0]), "int 7");
  EXPECT_EQ(ShowValue(target[1]), "String x");
  EXPECT_EQ(source.GetDim(), 2);

  Variable words = Text("old");
  kept = words.GetObject();
  // The text case uses a temporary as its source. Even then the destination keeps its own object
  // and takes over only the characters.
  Processor->PushTemp(Text("new"));
  Processor->AccAt(&words);
  Processor->Run(BC_COPY);
  EXPECT_EQ(words.GetObject(), kept);
  EXPECT_EQ(ShowValue(words), "String new");
}

// ---------------------------------------------------------------- indexing

TEST_F(LoadStoreOpTest, IndexingAVectorDesignatesTheElement) {
  Variable vector(ZV_VECTOR, 3);
  vector[2] = Int(30);
  Processor->PushTemp(Int(2));
  Processor->AccAt(&vector);
  Processor->Run(BC_SQ);
  EXPECT_EQ(Processor->Acc().GetType(), VarRegister::kPlace);
  // The accumulator holds the address of the element itself, which is what lets a following store
  // such as v[2] = x change the vector.
  EXPECT_EQ(&Processor->AccValue(), &vector[2]);
  EXPECT_EQ(Processor->GetDepth(), Base);

  // An index that is not an int is read as one.
  Processor->PushTemp(Variable(2.9));
  // The index 2.9 is cut to 2. The vector is marked as a constant this time, and the element must
  // inherit the mark so that a store into it is refused like one into a literal.
  Processor->AccAt(&vector, VarRegister::kConstant);
  Processor->Run(BC_SQ);
  EXPECT_EQ(Processor->Acc().GetType(), VarRegister::kConstant);
  EXPECT_EQ(&Processor->AccValue(), &vector[2]);
}

TEST_F(LoadStoreOpTest, IndexingATemporaryVectorTakesTheElement) {
  Variable vector(ZV_VECTOR, 2);
  vector[1] = Text("kept");
  Processor->AccTemp(vector);
  Processor->PushTemp(Int(1));
  Processor->Run(BC_SQ);
  // The temporary vector does not outlast the instruction, so a designation into it would be left
  // without its target. The element becomes the accumulator's own value, and the String's back
  // pointer must follow it there.
  EXPECT_EQ(Processor->Acc().GetType(), VarRegister::kOwnValue);
  EXPECT_EQ(ShowValue(Processor->AccValue()), "String kept");
  EXPECT_EQ(Processor->AccValue().GetObject()->GetSelf(), &Processor->AccValue());
}

TEST_F(LoadStoreOpTest, IndexOutsideTheVectorIsError8) {
  Variable vector(ZV_VECTOR, 3);
  // The valid indexes of a vector of three are 0 to 2, so 3 is the first one outside. The index is
  // popped in spite of the error.
  Processor->PushTemp(Int(3));
  Processor->AccAt(&vector);
  Processor->Run(BC_SQ);
  EXPECT_EQ(Processor->Error(), ERR_OUT_OF_VECTOR);
  EXPECT_EQ(Processor->GetDepth(), Base);
}

TEST_F(LoadStoreOpTest, IndexingAnIntIsError77) {
  Variable number = Int(3);
  Processor->PushTemp(Int(0));
  Processor->AccAt(&number);
  Processor->Run(BC_SQ);
  EXPECT_EQ(Processor->Error(), ERR_MUST_BE_VECTOR);
  EXPECT_EQ(Processor->GetDepth(), Base);
  // After the error the accumulator still designates the int, as no element was found to replace
  // it.
  EXPECT_EQ(&Processor->AccValue(), &number);
}

// ---------------------------------------------------------------- scripts

class LoadStoreScriptTest : public ScriptTest {};

// Outputs of several traces run together. In the first script a stays "x" while b becomes "xy",
// which gives "xxy". The smallest int is written as -2147483647 - 1 because 2147483648 is beyond
// the largest int, and its case prints the quotient -2147483648 directly followed by the remainder
// 0. In "2065" the steps are 8 % 3 = 2, 2 & 1 = 0, 0 | 6 = 6 and 6 ^ 3 = 5.
const OutputCase kStoreScripts[] = {
    // assignment copies, `<-` moves (a literal is copied), `:=` copies into
    {"new a = \"x\"; new b = a; b @= \"y\"; trace a, b;", "xxy"},
    {"new a = \"x\"; new b <- a; trace b, typeof(a);", "xempty"},
    {"new b <- 5; trace b;", "5"},
    {"new a = << 1 >>; new b = << 5, 6 >>; a := b; trace a, b;", "<< 5, 6 >><< 5, 6 >>"},
    // compound assignments on every number kind, and promotion
    {"new c = char(100); c += char(200); trace int(c);", "44"},
    {"new x = 2147483647; x += 1; trace x;", "-2147483648"},
    {"new i = -2147483647 - 1; new j = -1; i /= j; trace i; i = -2147483647 - 1; i %= j; trace i;",
     "-21474836480"},
    {"new x = 8; x %= 3; trace x; x &= 1; trace x; x |= 6; trace x; x ^= 3; trace x;", "2065"},
    {"new x = 1.5; x *= 2; trace x, typeof(x);", "3float"},
    {"new x = double(10); x /= 4; x -= double(0.5); trace x;", "2"},
    {"new x = 3; x += 0.5; trace x, typeof(x);", "3.5float"},
    {"new s = \"ab\"; s @= \"cd\"; trace s;", "abcd"},
    {"new v = << 1 >>; v ,= 2; v ,= \"t\"; trace v;", "<< 1, 2, t >>"},
    // indexing, compound assignment on an element, nested vectors
    {"new v = << 1, 2, 3 >>; v[1] += 10; trace v[1], v;", "12<< 1, 12, 3 >>"},
    {"new v = << << 1, 2 >>, 3 >>; v[0][1] = 7; trace v;", "<< << 1, 7 >>, 3 >>"},
    {"trace << 4, 5, 6 >>[2];", "6"},
};

// P2 computes (1 + 2) * 5 = 15. With `.*` the member's name comes from a variable and may carry
// its class, as in P4. In P12 the 42 shows that the class's own operator ran instead of the field
// copy. A9 and B9 share only y, so b.y becomes 2 and b.z keeps its 3. In A10 the source's y was
// never set, and such an empty field does not overwrite: b.y stays 8 next to the copied x of 1.
const OutputCase kMemberScripts[] = {
    {"class P1 { a; b; }; new p = instance P1; p.a = 4; p.b = \"t\"; trace p.a, p.b;", "4t"},
    {"class P2 { a; b; }; new p = instance P2; p.a = 1; p.a += 2; p.a *= 5; trace p.a;", "15"},
    {"class P3 { a; }; new p = instance P3; p.a = 4; new n = \"a\"; trace p.*n;", "4"},
    {"class P4 { a; }; new p = instance P4; p.a = 4; new n = \"P4::a\"; trace p.*n;", "4"},
    {"class Q5 { a; global: g; }; Q5::g = 3; Q5::g += 1; trace Q5::g;", "4"},
    {"class P6 { a; }; new p = instance P6; p.a = << 1, 2 >>; p.a[0] = 9; trace p.a;", "<< 9, 2 >>"},
    {"class P7 { a; }; new p = instance P7; p.a = 5; new q = &p; trace q.a;", "5"},
    {"class P8 { n; }; new v = instance P8; v.n = 3; new p = &v; p.n = 4; trace v.n;", "4"},
    // an object's own `,=` and `:=` receive the value instead
    {"class P11 { n; }; new P11::,=(any) = <| param x; self.n = x; |>; new v = instance P11; v ,= 9; trace v.n;",
     "9"},
    {"class P12 { n; }; new P12:::=(any) = <| param x; self.n = 42; |>; new v = instance P12;"
     "new w = instance P12; v := w; trace v.n;",
     "42"},
    // the copy operator between instances: fields meet by name
    {"class A9 { x; y; }; class B9 { y; z; }; new a = instance A9; a.x = 1; a.y = 2; new b = instance B9; "
     "b.z = 3; b := a; trace b.y, b.z;",
     "23"},
    {"class A10 { x; y; }; new a = instance A10; a.x = 1; new b = instance A10; b.y = 8; b := a; trace b.x, b.y;", "18"},
};

TEST_F(LoadStoreScriptTest, StoresAndCompoundAssignments) {
  ExpectTraces(kStoreScripts, std::size(kStoreScripts));
}

TEST_F(LoadStoreScriptTest, MembersFieldsAndClassMembers) {
  ExpectTraces(kMemberScripts, std::size(kMemberScripts));
}

TEST_F(LoadStoreScriptTest, FailuresReportTheirErrors) {
  EXPECT_EQ(Fails("new x = 1; 1 = x;"), ERR_MUST_BE_LVALUE);
  // The parenthesized sum is an expression result, so this reaches the same refusal as the literal
  // in the line before, but through a temporary.
  EXPECT_EQ(Fails("new x = 1; (x + 1) = 2;"), ERR_MUST_BE_LVALUE);
  EXPECT_EQ(Fails("new v = << 1, 2, 3 >>; trace v[3];"), ERR_OUT_OF_VECTOR);
  EXPECT_EQ(Fails("new x = 3; trace x[0];"), ERR_MUST_BE_VECTOR);
  EXPECT_EQ(Fails("class F1 { a; }; new p = instance F1; trace p.zz;"), ERR_NON_MEMBER);
  // The variable n holds an int, which can't name a member. This is the script form of the stacked
  // name without text tested above.
  EXPECT_EQ(Fails("class F2 { a; }; new p = instance F2; new n = 5; trace p.*n;"), ERR_MUST_BE_NAME);
  // The faults arise while the operand of a trace is being worked out, so nothing may have been
  // printed by then.
  EXPECT_EQ(E->Output(), "");
}

// A zero divisor in place leaves the variable as it was.
TEST_F(LoadStoreScriptTest, DivisionByZeroInPlaceKeepsTheValue) {
  // The error handler itself prints the variable, so the output shows the value right after the
  // failed division. The char is printed through int() to appear as the number 9. The three
  // sources cover char, int and float operands, and the expected outputs below match them by
  // index.
  const char* kSources[] = {
      "new c = char(9); new z = char(0); onerror { trace int(c); return; } c /= z;",
      "new c = 9; new z = 0; onerror { trace c; return; } c %= z;",
      "new c = 9.5; new z = 0.0; onerror { trace c; return; } c /= z;",
  };
  const char* kOutputs[] = {"9", "9", "9.5"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Trace(kSources[i]), kOutputs[i]) << kSources[i];
}

}  // namespace
