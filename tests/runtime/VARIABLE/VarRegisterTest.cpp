// Registers: modes, designation, copying into the own value, moving, and the
// conversions that native handlers read their arguments with.
#include <string>

#include "Func.h"
#include "Object.h"
#include "ValueTest.h"
#include "VarRegister.h"
#include "ZelkError.h"

namespace {

// Each test sets up registers over local values, applies an operation and then checks two things:
// the mode from GetType and the value reached through GetVar. The mode decides whether GetVar
// yields the register's own value or the variable it designates, so a test that checks just one of
// the two could miss a broken switch. LiveObjects closes several tests to show that dropped texts
// were released and copies were really made.
class VarRegisterTest : public ValueTest {};

// Serves purely as an address for building a native function value; the body is empty because no
// test calls it.
void NoHandler(VarRegister&, VarRegister*, int, void*) {}

// A size of 14 rules out an alignment above 2, so members of 4 or 8 bytes must be packed. Losing
// the packing or adding a field fails here.
TEST_F(VarRegisterTest, RecordIsFourteenPackedBytes) { EXPECT_EQ(14u, sizeof(VarRegister)); }

TEST_F(VarRegisterTest, ScalarWriteChangesTheRegisterNotTheDesignatedVariable) {
  Variable place((int32_t)1);
  VarRegister reg(&place);
  // Assigning a scalar switches the register to its own value before storing, so the 9 never
  // reaches place. SetTrue and SetBool behave the other way and write through.
  reg = 9;
  EXPECT_EQ(VarRegister::kOwnValue, reg.GetType());
  EXPECT_EQ(9, reg.GetVar().GetLong());
  EXPECT_EQ(1, place.GetLong());
}

TEST_F(VarRegisterTest, SetTrueWritesTheDesignatedVariable) {
  Variable place = MakeString("abc");
  VarRegister reg(&place);
  // Writing through has to release the String that place held, which the final count of zero live
  // objects confirms.
  reg.SetTrue();
  EXPECT_EQ(VarRegister::kPlace, reg.GetType());
  EXPECT_EQ(ZV_BOOLEAN, place.GetType());
  EXPECT_EQ(1, place.GetLong());
  reg.SetBool(0);
  EXPECT_EQ(0, place.GetLong());
  EXPECT_EQ(0, LiveObjects());
}

TEST_F(VarRegisterTest, ClearKeepsASmallOwnValueClearVarEmptiesIt) {
  VarRegister reg;
  reg = 5;
  // Clear leaves a plain number readable, so code that needs an empty value must call ClearVar. A
  // String is different: the next step shows Clear releasing it and leaving the value empty.
  reg.Clear();
  EXPECT_EQ(ZV_INT, reg.GetVar().GetType());
  EXPECT_EQ(5, reg.GetVar().GetLong());
  reg.ClearVar();
  EXPECT_EQ(ZV_EMPTY, reg.GetVar().GetType());

  reg = "text";
  reg.Clear();
  EXPECT_EQ(ZV_EMPTY, reg.GetVar().GetType());
  EXPECT_EQ(0, LiveObjects());

  Variable place((int32_t)3);
  reg.PointTo(&place);
  // For a designating register, Clear gives up the designation and returns to own-value mode; the
  // 3 in the designated variable survives.
  reg.Clear();
  EXPECT_EQ(VarRegister::kOwnValue, reg.GetType());
  EXPECT_EQ(3, place.GetLong());
}

TEST_F(VarRegisterTest, ToTransferCopiesConstantsAndTurnsReferencesIntoPlaces) {
  Variable constant = MakeString("const");
  VarRegister fromConstant(&constant);
  fromConstant.SetConst();
  ASSERT_EQ(VarRegister::kConstant, fromConstant.GetType());
  fromConstant.ToTransfer();
  EXPECT_EQ(VarRegister::kOwnValue, fromConstant.GetType());
  // Different objects prove a real copy, so later changes to the transferred value cannot reach
  // the constant.
  EXPECT_NE(constant.GetObject(), fromConstant.GetVar().GetObject());
  EXPECT_STREQ("const", fromConstant.GetVar().GetData());

  VarRegister byReference(&constant);
  byReference.SetRef();
  // A reference is not copied: the mode becomes kPlace and GetVar still yields the same variable,
  // so writes through the register keep reaching it.
  byReference.ToTransfer();
  EXPECT_EQ(VarRegister::kPlace, byReference.GetType());
  EXPECT_EQ(&constant, &byReference.GetVar());

  VarRegister own;
  own = 4;
  own.ToTransfer();
  EXPECT_EQ(4, own.GetVar().GetLong());
}

TEST_F(VarRegisterTest, ModeChanges) {
  Variable place;
  struct Case {
    const char* name;
    uint16_t mode;
    void (VarRegister::*change)();
    uint16_t result;
  };
  // By-reference is the stronger mark: SetRef overrides a constant, while SetConst leaves a
  // reference as it is. A register holding its own value ignores SetRef and stays kOwnValue.
  const Case cases[] = {
      {"SetConst on a place", VarRegister::kPlace, &VarRegister::SetConst, VarRegister::kConstant},
      {"SetConst on a reference", VarRegister::kByRef, &VarRegister::SetConst, VarRegister::kByRef},
      {"SetRef on a place", VarRegister::kPlace, &VarRegister::SetRef, VarRegister::kByRef},
      {"SetRef on a constant", VarRegister::kConstant, &VarRegister::SetRef, VarRegister::kByRef},
      {"SetRef on an own value", VarRegister::kOwnValue, &VarRegister::SetRef, VarRegister::kOwnValue},
  };
  for (const Case& c : cases) {
    VarRegister reg(&place);
    // The constructor leaves the register in kPlace, so that mode needs no step here; the others
    // are reached from it. The ASSERT below stops the test if the starting mode was not reached.
    if (c.mode == VarRegister::kOwnValue) reg.ClearVar();
    if (c.mode == VarRegister::kConstant) reg.SetConst();
    if (c.mode == VarRegister::kByRef) reg.SetRef();
    ASSERT_EQ(c.mode, reg.GetType()) << c.name;
    (reg.*c.change)();
    EXPECT_EQ(c.result, reg.GetType()) << c.name;
  }
}

TEST_F(VarRegisterTest, AssignmentDesignatesMoveTakesOver) {
  VarRegister source;
  source = "text";
  VarRegister designating;
  // Assignment between registers copies no text. The target designates the value inside source, so
  // source must stay alive and in position while designating is used.
  designating = source;
  EXPECT_EQ(VarRegister::kPlace, designating.GetType());
  EXPECT_EQ(&source.GetVar(), &designating.GetVar());

  Variable place((int32_t)2);
  VarRegister byReference(&place);
  byReference.SetRef();
  VarRegister fromReference;
  // The result designates place itself, not the register in between, and the by-reference mark is
  // not inherited: the mode is kPlace.
  fromReference = byReference;
  EXPECT_EQ(VarRegister::kPlace, fromReference.GetType());
  EXPECT_EQ(&place, &fromReference.GetVar());

  VarRegister taker;
  taker = 1;
  // Move replaces the old 1 with the text and leaves source empty. The object's self pointer must
  // follow to the new holder, or it would still name the variable inside source.
  taker.Move(source);
  EXPECT_EQ(VarRegister::kOwnValue, taker.GetType());
  EXPECT_STREQ("text", taker.GetVar().GetData());
  EXPECT_EQ(ZV_EMPTY, source.GetVar().GetType());
  EXPECT_EQ(&taker.GetVar(), taker.GetVar().GetObject()->GetSelf());

  // Taking over a by-reference register keeps its mode, unlike assignment. The text taker held is
  // released, hence zero live objects at the end.
  taker.Move(byReference);
  EXPECT_EQ(VarRegister::kByRef, taker.GetType());
  EXPECT_EQ(VarRegister::kOwnValue, byReference.GetType());
  EXPECT_EQ(0, LiveObjects());
}

TEST_F(VarRegisterTest, ConstructionCopiesOrTakesOver) {
  Variable text = MakeString("abc");
  VarRegister holding(text);
  EXPECT_NE(text.GetObject(), holding.GetVar().GetObject());
  // Copy construction duplicates an own String, whereas assignment would have designated it.
  VarRegister copy(holding);
  EXPECT_NE(holding.GetVar().GetObject(), copy.GetVar().GetObject());
  EXPECT_STREQ("abc", copy.GetVar().GetData());

  Object* object = holding.GetVar().GetObject();
  // The extra argument selects the constructor that takes over: the object keeps its address, its
  // self pointer is updated and holding ends up empty.
  VarRegister moved(holding, 0);
  EXPECT_EQ(object, moved.GetVar().GetObject());
  EXPECT_EQ(&moved.GetVar(), object->GetSelf());
  EXPECT_EQ(ZV_EMPTY, holding.GetVar().GetType());

  VarRegister place(&text);
  VarRegister movedPlace(place, 0);
  EXPECT_EQ(VarRegister::kPlace, movedPlace.GetType());
  EXPECT_EQ(&text, &movedPlace.GetVar());
  EXPECT_EQ(VarRegister::kOwnValue, place.GetType());
  // The three objects belong to text, copy and moved; the two takeovers created none.
  EXPECT_EQ(3, LiveObjects());
}

TEST_F(VarRegisterTest, LoadToTempAndPointTo) {
  Variable text = MakeString("abc");
  VarRegister reg;
  reg = 1.5;
  reg.Load(text);
  EXPECT_EQ(VarRegister::kOwnValue, reg.GetType());
  EXPECT_STREQ("abc", reg.GetVar().GetData());
  EXPECT_NE(text.GetObject(), reg.GetVar().GetObject());
  // Loading a register from its own value must not release the text before it has been read.
  reg.Load(reg.GetVar());
  EXPECT_STREQ("abc", reg.GetVar().GetData());

  reg.PointTo(&text);
  EXPECT_EQ(1, LiveObjects()) << "the own copy was released";
  // ToTemp replaces the designation with an own copy, raising the count from 1 to 2, so the
  // register can be changed without touching text.
  reg.ToTemp();
  EXPECT_EQ(VarRegister::kOwnValue, reg.GetType());
  EXPECT_NE(text.GetObject(), reg.GetVar().GetObject());
  EXPECT_EQ(2, LiveObjects());

  Variable& temp = reg.GetTemp();
  EXPECT_EQ(&temp, &reg.GetVar());
}

TEST_F(VarRegisterTest, ConversionsReadTheValueOrWhatItDesignates) {
  Variable text = MakeString("abc");
  Variable pointer(&text);
  // Two hops are involved: the register designates pointer, and pointer leads to text. The
  // conversions yield text, not the pointer variable in between.
  VarRegister toPointer(&pointer);
  EXPECT_EQ(&text, static_cast<Variable*>(toPointer));
  EXPECT_EQ(&text, &static_cast<Variable&>(toPointer));
  EXPECT_EQ(text.GetObject(), static_cast<Object*>(toPointer));
  EXPECT_STREQ("abc", static_cast<char*>(toPointer));

  VarRegister number;
  // The fraction is dropped first and the integer then cut to the target width: 70000 becomes 4464
  // in 16 bits and 112 in 8. The value is exactly representable as a float, so that comparison
  // needs no tolerance.
  number = 70000.75;
  EXPECT_EQ(70000, static_cast<int>(number));
  EXPECT_EQ(70000u - 65536u, static_cast<unsigned short>(number));
  EXPECT_EQ((unsigned char)(70000 & 0xff), static_cast<unsigned char>(number));
  EXPECT_EQ(70000.75f, static_cast<float>(number));
  EXPECT_EQ(70000.75, static_cast<double>(number));
  EXPECT_FALSE(ErrorPending());

  VarRegister flag;
  flag.SetTrue();
  EXPECT_EQ(1, flag.IsTrue());
  // A nonzero number does not count as true: IsTrue gives 0 and raises an error for anything that
  // is not a boolean, as 70000.75 shows here.
  EXPECT_EQ(0, number.IsTrue());
  EXPECT_EQ(ERR_MUST_BE_BOOLEAN, LastErrorCode());
}

TEST_F(VarRegisterTest, FunctionConversions) {
  Variable script(ZV_SFUNC, "f");
  Variable pointer(&script);
  unsigned short words[] = {8};
  Variable native(words, 1, (void*)&NoHandler);
  VarRegister toScript(&script);
  VarRegister throughPointer(&pointer);
  VarRegister toNative(&native);
  EXPECT_EQ(script.GetFunction(), static_cast<VFunc*>(toScript));
  EXPECT_EQ(script.GetFunction(), static_cast<VFunc*>(throughPointer));
  // A native function has no VFunc, and a script function that is not compiled has no BCode. Both
  // conversions answer null without raising an error, so callers must check the pointer.
  EXPECT_EQ(nullptr, static_cast<VFunc*>(toNative));
  EXPECT_EQ(nullptr, static_cast<BCode*>(toScript)) << "not compiled";
  EXPECT_FALSE(ErrorPending());
}

TEST_F(VarRegisterTest, ObjectQuestionsOnValuesWithoutAScriptObject) {
  VarRegister number;
  number = 3;
  EXPECT_EQ(nullptr, static_cast<ZObject*>(number));
  EXPECT_EQ(ERR_NON_OBJECT, LastErrorCode());
  // Errors are cleared between the questions so that each check sees the error of its own call and
  // not a leftover.
  ClearErrors();
  EXPECT_EQ(0, number.GetAssID());
  EXPECT_EQ(ERR_NON_OBJECT, LastErrorCode());
  ClearErrors();
  number.SetAssID(4);
  EXPECT_EQ(ERR_NON_OBJECT, LastErrorCode());

  ClearErrors();
  Variable instance = MakeInstance();
  Variable pointer(&instance);
  VarRegister toInstance(&pointer);
  EXPECT_EQ(reinterpret_cast<ZObject*>(instance.GetObject()), static_cast<ZObject*>(toInstance));
  // An association ID of 0 is also the answer for a real instance without an association, so 0
  // alone does not tell the two situations apart.
  EXPECT_EQ(0, toInstance.GetAssID());
  toInstance.SetAssID(4);
  EXPECT_EQ(ERR_NON_OBJECT, LastErrorCode()) << "a test instance has no association";
}

}  // namespace
