// Values: construction, class IDs and names, release, copy, assignment,
// moving, pointers, Init and the numeric reads.
#include <math.h>
#include <string.h>

#include <functional>
#include <string>

#include "Func.h"
#include "Object.h"
#include "String.h"
#include "ValueTest.h"
#include "VarRegister.h"
#include "Vector.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

namespace {

class VariableTest : public ValueTest {
 protected:
  // The text is taken by its stored length and not up to the first zero, so a wrong length shows
  // in the comparison. Null data is kept apart from an empty text.
  static std::string Text(const Variable& value) {
    const char* data = value.GetData();
    return data ? std::string(data, value.GetLen()) : std::string("<null>");
  }
};

// The tests use only the address of this function, as the handler stored in a cfunc, and compare
// it with what the value returns.
void NoHandler(VarRegister&, VarRegister*, int, void*) {}

TEST_F(VariableTest, RecordIsEightBytesAndACharKeepsOnlyItsByte) {
  EXPECT_EQ(8u, sizeof(Variable));
  Variable c((unsigned char)200);
  EXPECT_EQ(ZV_CHAR, c.GetType());
  EXPECT_EQ(200u, c.GetRawPayload());
  Variable signedChar((char)-56);
  // The byte is widened without its sign: -56 is 256 - 56 = 200. Extending the sign would fill the
  // upper bytes of the payload and make it differ from that of the unsigned char.
  EXPECT_EQ(200u, signedChar.GetRawPayload());
}

TEST_F(VariableTest, ClassIDsFollowTheKind) {
  Variable instance = MakeInstance();
  Variable reference;
  reference.Init(ZV_REFER, instance.GetObject());
  Variable flag;
  flag.SetTrue();
  unsigned short words[] = {8};
  struct Case {
    const char* name;
    Variable value;
    uint16_t classID;
  };
  // The values are built by the copy constructor where a named value is passed. Copying a
  // reference copies what it designates, so the last row holds an instance of its own, while the
  // pointer row holds a real pointer.
  Case cases[] = {
      {"empty", Variable(), 0},
      {"boolean", Variable(flag), 0},
      {"char", Variable((unsigned char)200), CID_NUMBER},
      {"int", Variable((int32_t)5), CID_NUMBER},
      {"float", Variable(1.5f), CID_NUMBER},
      {"double", Variable(2.5), CID_NUMBER},
      {"String", Variable(ZV_STRING, "s"), CID_STRING},
      {"sfunc", Variable(ZV_SFUNC, "f"), CID_SFUNCTION},
      {"rfunc", Variable(ZV_RFUNC, "f"), CID_SFUNCTION},
      {"cfunc", Variable(words, 1, (void*)&NoHandler), CID_FUNCTION},
      {"Vector", Variable(ZV_VECTOR, 2), CID_VECTOR},
      {"instance", Variable(instance), kTestClassID},
      {"pointer", Variable(&instance), 0},
      {"reference", Variable(reference), kTestClassID},
  };
  for (Case& c : cases) EXPECT_EQ(c.classID, c.value.GetClassID()) << c.name;
  // Index 12 is the pointer row, so a row added above it shifts this check. GetClassID answers 0
  // for a pointer although the stored field holds CID_POINTER. The reference is checked on the
  // original variable, because its row no longer holds a reference.
  EXPECT_EQ(CID_POINTER, cases[12].value.GetStoredClassID());
  EXPECT_EQ(CID_POINTER, reference.GetStoredClassID());
  EXPECT_FALSE(ErrorPending());
}

TEST_F(VariableTest, TypeNamesAreTheFixedTexts) {
  struct Case {
    uint16_t type;
    const char* name;
  };
  // A type word alone cannot tell which class an object belongs to, so ZV_OBJECT and ZV_REFER get
  // the same general text. The name of the actual class comes from GetClassName on a value.
  const Case cases[] = {
      {ZV_EMPTY, "empty"},   {ZV_BOOLEAN, "boolean"}, {ZV_CHAR, "char"},
      {ZV_INT, "int"},       {ZV_FLOAT, "float"},     {ZV_DOUBLE, "double"},
      {ZV_NUMBER, "number"}, {ZV_SFUNC, "sfunc"},     {ZV_RFUNC, "rfunc"},
      {ZV_CFUNC, "cfunc"},   {ZV_STRING, "String"},   {ZV_VECTOR, "Vector"},
      {ZV_OBJECT, "unknown user-defined class"},      {ZV_POINTER, "pointer"},
      {ZV_REFER, "unknown user-defined class"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.name, Variable::GetTypeName(c.type)) << c.type;
  EXPECT_FALSE(ErrorPending());
  // The word 3 has no name, so the result is null and an internal error is reported. The position
  // printed with the error is matched as text, which makes it part of the expected output.
  EXPECT_EQ(nullptr, Variable::GetTypeName(3));
  EXPECT_EQ(ERR_INNER_ERROR, LastErrorCode());
  ASSERT_FALSE(Processor->Lines.empty());
  EXPECT_NE(std::string::npos, Processor->Lines.back().find("\\VARIABLE\\VAR_OBJ, Line: 71"));
}

TEST_F(VariableTest, ClassNameOfAPointerIsPointerOfAReferenceTheClass) {
  Variable instance = MakeInstance();
  Variable pointer(&instance);
  Variable reference;
  reference.Init(ZV_REFER, instance.GetObject());
  // A pointer answers for itself, a reference for the instance it designates, though both are made
  // from the same object.
  EXPECT_STREQ("pointer", pointer.GetClassName());
  EXPECT_STREQ("TestClass", reference.GetClassName());
  EXPECT_STREQ("TestClass", instance.GetClassName());
  EXPECT_STREQ("String", MakeString("a").GetClassName());
  EXPECT_STREQ("int", Variable((int32_t)1).GetClassName());
  EXPECT_FALSE(ErrorPending());

  Services.AddClass(103, "Nameless");
  Variable orphan = MakeInstance(103);
  // The instance is made while its class exists, and then its ID is changed to one this test adds
  // no class for. The lookup by ID fails, giving null and an internal error instead of some
  // default name.
  orphan.SetClassID(104);
  EXPECT_EQ(nullptr, orphan.GetClassName());
  EXPECT_EQ(ERR_INNER_ERROR, LastErrorCode());
  EXPECT_NE(std::string::npos, Processor->Lines.back().find("\\VARIABLE\\VAR_OBJ, Line: 25"));
}

TEST_F(VariableTest, CopyingAnIntIntoAFormerStringReleasesItAndKeepsTheClassIDField) {
  Variable value = MakeString("abc");
  Variable five((int32_t)5);
  value = five;
  EXPECT_EQ(ZV_INT, value.GetType());
  EXPECT_EQ(5, value.GetLong());
  // Assigning an int writes the type and the payload and leaves this field from the String. Code
  // that needs the class of a number must therefore not read the stored ID.
  EXPECT_EQ(CID_STRING, value.GetStoredClassID());
  EXPECT_EQ(0, LiveObjects());
}

TEST_F(VariableTest, CopiesAreDeep) {
  Variable number(2.5);
  Variable numberCopy(number);
  // A double does not fit in the payload of the eight-byte record, so it is kept outside it. A
  // copy needs storage of its own, or releasing one value would take the number from the other.
  EXPECT_NE(number.GetDoubleRef(), numberCopy.GetDoubleRef());
  EXPECT_EQ(2.5, numberCopy.GetDouble());

  Variable text = MakeString("abc");
  Variable textCopy(text);
  EXPECT_NE(text.GetObject(), textCopy.GetObject());
  EXPECT_EQ(&textCopy, textCopy.GetObject()->GetSelf());
  EXPECT_EQ("abc", Text(textCopy));

  Variable instance = MakeInstance();
  static_cast<TestInstance*>(instance.GetObject())->Tag = 9;
  Variable instanceCopy(instance);
  // A script object is copied through the services, once for this one copy, and the Tag shows that
  // the content came along and not just a new instance.
  EXPECT_EQ(1, Services.Calls.CopyInstance);
  EXPECT_EQ(9, static_cast<TestInstance*>(instanceCopy.GetObject())->Tag);
  EXPECT_EQ(kTestClassID, instanceCopy.GetStoredClassID());

  Variable reference;
  reference.Init(ZV_REFER, text.GetObject());
  Variable throughReference(reference);
  EXPECT_EQ(ZV_STRING, throughReference.GetType()) << "a reference copies what it designates";
  EXPECT_EQ("abc", Text(throughReference));
}

TEST_F(VariableTest, FailedCopyIsReportedAndLeavesTheValueEmpty) {
  Variable instance = MakeInstance();
  Services.FailNewInstance = true;
  // A constructor cannot return a failure, so the value ends empty and the reason is found in the
  // error code and text.
  Variable copy(instance);
  EXPECT_EQ(ZV_EMPTY, copy.GetType());
  EXPECT_EQ(ERR_OUT_OF_MEMORY, LastErrorCode());
  EXPECT_EQ("copy of a value", LastErrorText());
}

TEST_F(VariableTest, AssigningElementZeroOfAVectorToTheVector) {
  Variable vector(ZV_VECTOR, 2);
  vector[0] = "abc";
  Variable& first = vector[0];
  ASSERT_EQ(ZV_STRING, first.GetType());
  // The source lies inside the array that the target owns. Releasing the vector first would
  // destroy the String before it was read. Afterwards the String belongs to the outer value and is
  // the one object left, so the vector and its array are gone.
  vector = first;
  EXPECT_EQ(ZV_STRING, vector.GetType());
  EXPECT_EQ("abc", Text(vector));
  EXPECT_EQ(&vector, vector.GetObject()->GetSelf());
  EXPECT_EQ(1, LiveObjects());
  EXPECT_FALSE(ErrorPending());
}

TEST_F(VariableTest, StringAssignedUnderAPointerKeepsTheObjectAnIntHandsItToDeferredDeletion) {
  Variable text = MakeString("abc");
  Object* object = text.GetObject();
  Variable pointer(&text);

  // A String assigned to a String writes the new text into the existing object. A pointer to it
  // therefore stays valid and sees "xyz".
  text = MakeString("xyz");
  EXPECT_EQ(object, text.GetObject());
  EXPECT_EQ("xyz", Text(pointer));
  EXPECT_EQ(&text, pointer.GetPointer());

  // An int needs no object, but the pointer still needs the String. The object passes to another
  // owner, a parked record whose class name is "Dump", and lives there until the last pointer
  // goes.
  text = (int32_t)5;
  EXPECT_EQ(ZV_INT, text.GetType());
  EXPECT_EQ(object, pointer.GetObject());
  EXPECT_NE(&text, pointer.GetPointer());
  EXPECT_TRUE(Services.IsParked(object));
  EXPECT_STREQ("Dump", pointer.GetPointer()->GetClassName());
  pointer.Clear();
  EXPECT_EQ(0, LiveObjects());
}

TEST_F(VariableTest, AssigningAReferenceToTheValueItDesignatesDoesNothing) {
  Variable text = MakeString("abc");
  Object* object = text.GetObject();
  Variable reference;
  reference.Init(ZV_REFER, object);
  // Source and target are the same String. Releasing the target before reading the source would
  // destroy both, so the assignment must change nothing. The count of 1 is the reference itself,
  // which is counted like a pointer.
  text = reference;
  EXPECT_EQ(ZV_STRING, text.GetType());
  EXPECT_EQ(object, text.GetObject());
  EXPECT_EQ("abc", Text(text));
  EXPECT_EQ(1u, object->NumbPointers());
}

TEST_F(VariableTest, PointerCreation) {
  Variable seven((int32_t)7);
  // A pointer designates an object, and an int has none, so the new value stays empty. The error
  // text names the type and the value that was refused.
  Variable refused(&seven);
  EXPECT_EQ(ZV_EMPTY, refused.GetType());
  EXPECT_EQ(ERR_IMPOSSIBLE_POINTER, LastErrorCode());
  EXPECT_EQ("int 7", LastErrorText());

  ClearErrors();
  Variable text = MakeString("abc");
  Variable first(&text);
  // A pointer made from a pointer designates the final String and not the first pointer, so there
  // are no chains to follow. Both count on the String, which gives 2.
  Variable second(&first);
  EXPECT_EQ(text.GetObject(), second.GetObject());
  EXPECT_EQ(&text, second.GetPointer());
  EXPECT_EQ(2u, text.GetObject()->NumbPointers());
  EXPECT_EQ(CID_POINTER, second.GetStoredClassID());

  Variable assigned;
  assigned = &text;
  EXPECT_EQ(3u, text.GetObject()->NumbPointers());
  // The value already points to this object. Its old claim is given up as the new one is made, so
  // the count stays 3; if it rose to 4, the object would outlive its last pointer.
  assigned = text.GetObject();
  EXPECT_EQ(3u, text.GetObject()->NumbPointers());
  EXPECT_FALSE(ErrorPending());

  // Without a processor the error code is still reported but its text is empty, so code that must
  // work in both situations has to go by the code.
  Services.Processor = false;
  Variable noText(&seven);
  EXPECT_EQ(ERR_IMPOSSIBLE_POINTER, LastErrorCode());
  EXPECT_EQ("", LastErrorText());
}

TEST_F(VariableTest, PointerToItselfIsRefused) {
  Variable text = MakeString("abc");
  // The value would have to drop its String in order to become a pointer to that same String. It
  // is refused, and the value ends empty with the object released.
  text = &text;
  EXPECT_EQ(ZV_EMPTY, text.GetType());
  EXPECT_EQ(ERR_IMPOSSIBLE_POINTER, LastErrorCode());
  EXPECT_EQ(0, LiveObjects());
}

TEST_F(VariableTest, PointerIsRefusedBeforeTheCountCouldSaturate) {
  Variable text = MakeString("abc");
  Object* object = text.GetObject();
  // The pointer count sits in the state word under kPointerMask. One below the mask is already
  // refused, and the refusal leaves the state as it was, so the count cannot reach its full value
  // or spill into other bits.
  object->SetState(Object::kPointerMask - 1);
  Variable refused(&text);
  EXPECT_EQ(ZV_EMPTY, refused.GetType());
  EXPECT_EQ(ERR_IMPOSSIBLE_POINTER, LastErrorCode());
  EXPECT_EQ(Object::kPointerMask - 1, object->GetState());
  object->SetState(1);
  Variable pointer(object);
  ClearErrors();
  object->SetState(Object::kPointerMask - 1);
  Variable copy(pointer);
  EXPECT_EQ(ZV_EMPTY, copy.GetType());
  EXPECT_EQ(ERR_IMPOSSIBLE_POINTER, LastErrorCode());
  // One pointer still exists, so the count is set back to 1. The locals are destroyed in reverse
  // order, which brings it to 0 before text releases the object.
  object->SetState(1);
}

TEST_F(VariableTest, LastPointerToARemovedObjectDestroysItUnlessBusy) {
  for (bool busy : {false, true}) {
    Variable text = MakeString("abc");
    Object* object = text.GetObject();
    Variable pointer(&text);
    // The owner goes first, so the object is kept alive by the pointer alone. Clearing that
    // pointer destroys it, unless it is marked busy; then it stays, and the test drops the mark
    // and clears the object by hand.
    text.Clear();
    if (busy) object->SetBusy();
    pointer.Clear();
    EXPECT_EQ(busy ? 1 : 0, LiveObjects()) << busy;
    if (busy) {
      object->ResetBusy();
      object->Clear();
    }
    EXPECT_EQ(0, LiveObjects()) << busy;
  }
}

TEST_F(VariableTest, PointedToCFuncIsDeferredLikeTheOtherKinds) {
  unsigned short words[] = {8, 16};
  Variable function(words, 2, (void*)&NoHandler);
  Object* object = function.GetObject();
  Variable pointer(&function);
  function.Clear();
  // A native handler with a pointer on it is parked just as a String is, and the pointer then
  // leads to the "Dump" record until it is cleared.
  EXPECT_TRUE(Services.IsParked(object));
  EXPECT_STREQ("Dump", pointer.GetPointer()->GetClassName());
  pointer.Clear();
  EXPECT_EQ(0, LiveObjects());
}

TEST_F(VariableTest, IsTrueAcceptsOnlyBooleans) {
  Variable yes, no;
  // Any nonzero argument is stored as 1, which the read at the end of the test shows.
  yes.SetBool(5);
  no.SetFalse();
  struct Case {
    const char* name;
    Variable value;
    int truth;
    uint16_t code;
  };
  // IsTrue converts nothing: int 1 and the text "TRUE" both give 0 with an error. A result of 0
  // means false only when no error was reported.
  Case cases[] = {
      {"true", Variable(yes), 1, 0},
      {"false", Variable(no), 0, 0},
      {"int 1", Variable((int32_t)1), 0, ERR_MUST_BE_BOOLEAN},
      {"String", MakeString("TRUE"), 0, ERR_MUST_BE_BOOLEAN},
  };
  for (Case& c : cases) {
    ClearErrors();
    EXPECT_EQ(c.truth, c.value.IsTrue()) << c.name;
    EXPECT_EQ(c.code, LastErrorCode()) << c.name;
  }
  EXPECT_EQ(1, yes.GetLong());
}

TEST_F(VariableTest, InitWithTextReusesAnIdleStringAndReplacesAPointedOne) {
  Variable text = MakeString("abc");
  Object* object = text.GetObject();
  text.Init(ZV_STRING, "hello");
  EXPECT_EQ(object, text.GetObject());
  EXPECT_EQ("hello", Text(text));

  // The new text starts inside the buffer of the String being changed. It must be read before that
  // buffer is overwritten or released, or "ello" would be lost.
  text.Init(ZV_STRING, text.GetData() + 1);
  EXPECT_EQ("ello", Text(text)) << "a text taken from the value itself";

  Variable pointer(&text);
  // Here Init differs from assignment: with a pointer on the String it makes a new object and
  // leaves the old one to the pointer. Assigning a String would have changed the text under the
  // pointer.
  text.Init(ZV_STRING, "new");
  EXPECT_NE(object, text.GetObject());
  EXPECT_EQ(object, pointer.GetObject());
  EXPECT_EQ("new", Text(text));
  pointer.Clear();
  EXPECT_EQ(1, LiveObjects());
  EXPECT_FALSE(ErrorPending());
}

TEST_F(VariableTest, InitOfAFunctionFromTextDropsItsCode) {
  Variable function(ZV_SFUNC, "old source");
  Object* object = function.GetObject();
  // The value already has the type asked for, so its function object is kept and takes the new
  // text. A Vector cannot be made from text, so the later call empties the value and reports an
  // error.
  function.Init(ZV_SFUNC, "new");
  EXPECT_EQ(object, function.GetObject());
  EXPECT_EQ("new", Text(function));
  function.Init(ZV_VECTOR, "x");
  EXPECT_EQ(ZV_EMPTY, function.GetType());
  EXPECT_EQ(ERR_CPP_ERROR, LastErrorCode());
}

TEST_F(VariableTest, InitOfAWrongTypeIsError81WithTheTextOfThePath) {
  struct Case {
    const char* name;
    // The rows hold functions that make the values, not the values themselves. No String then
    // lives in the table, and the count of live objects can be 0 after the loop.
    std::function<Variable()> make;
    ZVARTYPE type;
    bool byText;
    uint16_t expectedType;
    const char* text;
  };
  // Two paths lead to the same error code. When the value already has the type asked for, as int
  // on int, the message names Variable::Init and the value keeps its type. When the types differ,
  // the value ends empty and the message names Variable::_Init.
  const Case cases[] = {
      {"int text on a String", [] { return MakeString("abc"); }, ZV_INT, true, ZV_EMPTY,
       "Wrong parameters in the Variable::_Init call"},
      {"int text on an int", [] { return Variable((int32_t)4); }, ZV_INT, true, ZV_INT,
       "Wrong parameters in the Variable::Init call"},
      {"int size on a String", [] { return MakeString("abc"); }, ZV_INT, false, ZV_EMPTY,
       "Wrong parameters in the Variable::_Init call"},
      {"int size on an int", [] { return Variable((int32_t)4); }, ZV_INT, false, ZV_INT,
       "Wrong parameters in the Variable::Init call"},
      {"Vector text on an empty value", [] { return Variable(); }, ZV_VECTOR, true, ZV_EMPTY,
       "Wrong parameters in the Variable::_Init call"},
  };
  for (const Case& c : cases) {
    ClearErrors();
    Variable value = c.make();
    if (c.byText) value.Init(c.type, "1");
    else value.Init(c.type, (int32_t)1);
    EXPECT_EQ(c.expectedType, value.GetType()) << c.name;
    EXPECT_EQ(ERR_CPP_ERROR, LastErrorCode()) << c.name;
    EXPECT_EQ(c.text, LastErrorText()) << c.name;
  }
  EXPECT_EQ(0, LiveObjects());
  ClearErrors();
  Variable unknown(ZV_DOUBLE, "2");
  EXPECT_EQ(ZV_EMPTY, unknown.GetType());
  EXPECT_EQ("Wrong parameters in the Variable::_Init call", LastErrorText());
}

TEST_F(VariableTest, SizedConstructionAndInit) {
  struct Case {
    const char* name;
    ZVARTYPE type;
    int32_t n;
    uint16_t expectedType;
    uint16_t classID;
    int32_t size;  // text length or dimension
    uint16_t code;
  };
  // A size of 0 is valid, while a negative one or one above kMaxVectorDim leaves no value. The
  // code is ERR_CONSTRUCTOR_ABSENT for all the failures here, unlike SetDim, which tells these two
  // cases apart.
  const Case cases[] = {
      {"String", ZV_STRING, 5, ZV_STRING, CID_STRING, 5, 0},
      {"sfunc", ZV_SFUNC, 3, ZV_SFUNC, CID_SFUNCTION, 3, 0},
      {"rfunc", ZV_RFUNC, 0, ZV_RFUNC, CID_SFUNCTION, 0, 0},
      {"Vector", ZV_VECTOR, 4, ZV_VECTOR, CID_VECTOR, 4, 0},
      {"negative String", ZV_STRING, -5, ZV_EMPTY, 0, 0, ERR_CONSTRUCTOR_ABSENT},
      {"negative sfunc", ZV_SFUNC, -1, ZV_EMPTY, 0, 0, ERR_CONSTRUCTOR_ABSENT},
      {"negative Vector", ZV_VECTOR, -1, ZV_EMPTY, 0, 0, ERR_CONSTRUCTOR_ABSENT},
      {"Vector too large", ZV_VECTOR, kMaxVectorDim + 1, ZV_EMPTY, 0, 0, ERR_CONSTRUCTOR_ABSENT},
  };
  for (const Case& c : cases) {
    for (bool viaInit : {false, true}) {
      ClearErrors();
      Variable value;
      if (viaInit) {
        // Starting from an int shows that a failed Init does not leave the old value standing: the
        // row expects empty, not 1.
        value = (int32_t)1;
        value.Init(c.type, c.n);
      } else {
        Variable built(c.type, c.n);
        // Move hands the object to value before built goes out of scope, so the checks look at the
        // very object that the constructor made.
        value.Move(built);
      }
      EXPECT_EQ(c.expectedType, value.GetType()) << c.name << viaInit;
      EXPECT_EQ(c.code, LastErrorCode()) << c.name << viaInit;
      if (c.expectedType == ZV_EMPTY) continue;
      EXPECT_EQ(c.classID, value.GetStoredClassID()) << c.name;
      EXPECT_EQ(c.size, c.type == ZV_VECTOR ? value.GetDim() : value.GetLen()) << c.name;
    }
  }
}

TEST_F(VariableTest, SizedInitOfTheSameTypeResizesInPlace) {
  Variable vector(ZV_VECTOR, 2);
  Object* elements = vector.GetObject();
  vector.Init(ZV_VECTOR, 5);
  EXPECT_EQ(elements, vector.GetObject());
  EXPECT_EQ(5, vector.GetDim());

  Variable text = MakeString("abc");
  Variable pointer(&text);
  Object* object = text.GetObject();
  // Given a size, Init keeps the String even though a pointer designates it, and the pointer sees
  // the new length. Given a text, it would replace the object.
  text.Init(ZV_STRING, 7);
  EXPECT_EQ(object, text.GetObject()) << "a String is resized even when designated";
  EXPECT_EQ(7, text.GetLen());

  Variable function(ZV_SFUNC, "f");
  Object* code = function.GetObject();
  code->SetBusy();
  // A function marked busy may not be changed in place, so the value gets a new one. The old
  // object is left alive without being freed here, which is why the test must drop the mark and
  // clear it.
  function.Init(ZV_SFUNC, 4);
  EXPECT_NE(code, function.GetObject()) << "a busy function is replaced";
  EXPECT_EQ(4, function.GetLen());
  code->ResetBusy();
  code->Clear();
  EXPECT_FALSE(ErrorPending());
}

TEST_F(VariableTest, InitWithAClass) {
  int constructed = 0;
  // The constructor is called when the value already has its type and instance, so it can work on
  // the finished object. The counter shows in the later steps whether it ran at all.
  Services.Constructor = [&](VarClass* cls, Variable& value, VarRegister*, int count) {
    EXPECT_EQ(Services.Class(kTestClassID), cls);
    EXPECT_EQ(ZV_OBJECT, value.GetType());
    EXPECT_EQ(2, count);
    ++constructed;
  };
  VarRegister args[2];
  Variable value = MakeString("old");
  value.Init(*Services.Class(kTestClassID), args, 2);
  EXPECT_EQ(ZV_OBJECT, value.GetType());
  EXPECT_EQ(kTestClassID, value.GetStoredClassID());
  EXPECT_EQ(&value, value.GetObject()->GetSelf());
  EXPECT_EQ(1, constructed);
  EXPECT_EQ(1, LiveObjects());

  // When no instance can be made, the old value is gone as well, and the constructor does not run
  // on something that does not exist.
  Services.FailNewInstance = true;
  value.Init(*Services.Class(kOtherClassID), args, 0);
  EXPECT_EQ(ZV_EMPTY, value.GetType());
  EXPECT_EQ(ERR_CONSTRUCTOR_ABSENT, LastErrorCode());
  EXPECT_EQ(1, constructed);

  ClearErrors();
  Services.FailNewInstance = false;
  Services.Processor = false;
  Variable withoutProcessor(*Services.Class(kTestClassID), args, 0);
  EXPECT_EQ(ZV_OBJECT, withoutProcessor.GetType());
  EXPECT_EQ(1, constructed) << "no constructor runs without a processor";
}

TEST_F(VariableTest, InitAsNativeHandler) {
  unsigned short words[] = {8, 0x200, 0};
  Variable value((int32_t)3);
  value.Init(words, 3, "rv", (void*)&NoHandler);
  ASSERT_EQ(ZV_CFUNC, value.GetType());
  EXPECT_EQ(CID_FUNCTION, value.GetStoredClassID());
  CFunc* function = value.GetCFunction();
  // The length counts bytes: three unsigned short words make 6.
  EXPECT_EQ(6, function->GetLen());
  EXPECT_EQ(0, memcmp(words, function->GetData(), 6));
  EXPECT_EQ(&NoHandler, function->GetFunc());
  EXPECT_STREQ("rv", function->GetReferList());
  // A second Init replaces the whole handler. The null arguments clear the words and the list "rv"
  // from the first call instead of meaning that they should be kept.
  value.Init(nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(nullptr, value.GetCFunction()->GetReferList());
  EXPECT_EQ(0, value.GetLen());
}

TEST_F(VariableTest, InitAsReference) {
  Variable text = MakeString("abc");
  Variable value((int32_t)1);
  value.Init(ZV_REFER, text.GetObject());
  EXPECT_EQ(ZV_REFER, value.GetType());
  EXPECT_EQ(CID_POINTER, value.GetStoredClassID());
  EXPECT_EQ(1u, text.GetObject()->NumbPointers());
  // This form of Init makes references only. Asking for a pointer is an internal error, and the
  // reference held until then is released, so the count on the String falls from 1 to 0.
  value.Init(ZV_POINTER, text.GetObject());
  EXPECT_EQ(ZV_EMPTY, value.GetType());
  EXPECT_EQ(ERR_INNER_ERROR, LastErrorCode());
  EXPECT_EQ(0u, text.GetObject()->NumbPointers());
}

TEST_F(VariableTest, ReplaceObjectKeepsTheTargetsObjectForItsPointers) {
  Variable target = MakeString("abc");
  Object* object = target.GetObject();
  Variable pointer(&target);
  Variable source(ZV_VECTOR, 3);
  // The content changes but the object stays at its address, so pointers to it now see a vector of
  // dimension 3 and keep their count. The source is emptied, and just one object remains of the
  // two.
  target.ReplaceObject(source);
  EXPECT_EQ(ZV_VECTOR, target.GetType());
  EXPECT_EQ(CID_VECTOR, target.GetStoredClassID());
  EXPECT_EQ(object, target.GetObject());
  EXPECT_EQ(&target, object->GetSelf());
  EXPECT_EQ(3, pointer.GetDim());
  EXPECT_EQ(1u, object->NumbPointers());
  EXPECT_EQ(ZV_EMPTY, source.GetType());
  EXPECT_EQ(1, LiveObjects());

  Variable instance = MakeInstance();
  Variable throughPointer(&instance);
  // A pointer given as source is followed, so it is the instance that is emptied. Moving a script
  // object also calls the ShiftToActive service, which the count of 1 confirms.
  target.ReplaceObject(throughPointer);
  EXPECT_EQ(ZV_OBJECT, target.GetType());
  EXPECT_EQ(ZV_EMPTY, instance.GetType()) << "the designated value is the source";
  EXPECT_EQ(1, Services.Calls.ShiftToActive);
  EXPECT_FALSE(ErrorPending());
}

TEST_F(VariableTest, ReplaceObjectBetweenFunctionsAndOtherKinds) {
  Variable text = MakeString("abc");
  Variable function(ZV_SFUNC, "f");
  Object* textObject = text.GetObject();
  // A String may not turn into a function. The check must come before anything is taken apart,
  // since both values are expected to be intact afterwards.
  text.ReplaceObject(function);
  EXPECT_EQ(ERR_FUNC_COULD_BE_REPLACED_BY_FUNC_ONLY, LastErrorCode());
  EXPECT_EQ(ZV_STRING, text.GetType());
  EXPECT_EQ(textObject, text.GetObject());
  EXPECT_EQ("abc", Text(text));
  EXPECT_EQ(ZV_SFUNC, function.GetType());

  ClearErrors();
  unsigned short words[] = {8};
  Variable handler(words, 1, (void*)&NoHandler);
  Object* functionObject = function.GetObject();
  // Among functions the kind may change: the script function becomes a native handler within the
  // same object, so its address still holds.
  function.ReplaceObject(handler);
  EXPECT_EQ(ZV_CFUNC, function.GetType());
  EXPECT_EQ(functionObject, function.GetObject());
  EXPECT_EQ(&NoHandler, function.GetCFunction()->GetFunc());
  EXPECT_EQ(ZV_EMPTY, handler.GetType());
  EXPECT_EQ(0, Services.Calls.ShiftToActive);
  EXPECT_FALSE(ErrorPending());
}

TEST_F(VariableTest, MoveAndSwapRepointSelf) {
  Variable a = MakeString("a");
  Variable b((int32_t)2);
  Object* object = a.GetObject();
  // The two records trade places and nothing is copied. The String must then be told that b is its
  // owner, as its release and its pointers depend on that address.
  a.Swap(b);
  EXPECT_EQ(ZV_INT, a.GetType());
  EXPECT_EQ(object, b.GetObject());
  EXPECT_EQ(&b, object->GetSelf());
  Variable c;
  c.Move(b);
  EXPECT_EQ(ZV_EMPTY, b.GetType());
  EXPECT_EQ(&c, object->GetSelf());
  // Moving empties the source, so a move of a value onto itself has to be recognised, or the
  // String would be lost.
  c.Move(c);
  EXPECT_EQ(ZV_STRING, c.GetType());
}

TEST_F(VariableTest, TheParkedRecordRefusesWrites) {
  Variable text = MakeString("abc");
  Object* object = text.GetObject();
  Variable pointer(&text);
  text.Clear();
  // With its owner cleared and a pointer left, the String belongs to the parked record, which the
  // pointer gives access to. Any write there would release an object that is still designated.
  Variable* record = pointer.GetPointer();
  struct Case {
    const char* name;
    std::function<void()> write;
  };
  Variable five((int32_t)5);
  Variable other = MakeString("x");
  // The writes are dropped without an error. Operations that would also take something from the
  // other side, such as move, swap and replace, must leave that side alone too, so five is still 5
  // and other still "x" after the loop.
  const Case cases[] = {
      {"assign value", [&] { *record = other; }},
      {"assign int", [&] { *record = (int32_t)7; }},
      {"assign text", [&] { *record = "t"; }},
      {"set boolean", [&] { record->SetTrue(); }},
      {"move", [&] { record->Move(five); }},
      {"swap", [&] { record->Swap(five); }},
      {"init", [&] { record->Init(ZV_STRING, "t"); }},
      {"replace", [&] { record->ReplaceObject(other); }},
  };
  for (const Case& c : cases) {
    c.write();
    EXPECT_EQ(object, record->GetObject()) << c.name;
    EXPECT_EQ(record, object->GetSelf()) << c.name;
  }
  EXPECT_EQ(5, five.GetLong());
  EXPECT_EQ("x", Text(other));
  EXPECT_FALSE(ErrorPending());
}

TEST_F(VariableTest, CastChangesOnlyScriptObjects) {
  Variable instance = MakeInstance();
  // A cast has to change two places together, the class ID in the record and the class field in
  // the object. A cast to a built-in class, or of a value that is no script object, returns 0 and
  // reports an error.
  EXPECT_EQ(1, instance.Cast(Services.Class(kOtherClassID)));
  EXPECT_EQ(kOtherClassID, instance.GetStoredClassID());
  EXPECT_EQ(Services.Class(kOtherClassID), instance.GetObject()->GetClassField());
  EXPECT_FALSE(ErrorPending());
  EXPECT_EQ(0, instance.Cast(Services.Class(CID_STRING)));
  EXPECT_EQ(ERR_NON_CUSTOM_OBJECT, LastErrorCode());
  ClearErrors();
  Variable text = MakeString("a");
  EXPECT_EQ(0, text.Cast(Services.Class(kTestClassID)));
  EXPECT_EQ(ERR_NON_CUSTOM_OBJECT, LastErrorCode());
}

TEST_F(VariableTest, ClassOfAValue) {
  Variable text = MakeString("a");
  Variable pointer(&text);
  EXPECT_EQ(Services.Class(CID_STRING), text.GetClass());
  EXPECT_EQ(Services.Class(CID_STRING), pointer.GetClass());
  EXPECT_FALSE(ErrorPending());
  // A number has a class ID, CID_NUMBER, but is no object, so asking for its class gives null and
  // an error.
  EXPECT_EQ(nullptr, Variable((int32_t)1).GetClass());
  EXPECT_EQ(ERR_NON_OBJECT, LastErrorCode());
}

TEST_F(VariableTest, QuestionsLookThroughPointersWhereTheyShould) {
  Variable text = MakeString("abc");
  Variable vector(ZV_VECTOR, 2);
  Variable toText(&text);
  Variable toVector(&vector);
  EXPECT_EQ(1, toText.IsString());
  EXPECT_EQ(1, toText.IsStrFunc());
  EXPECT_EQ(1, toVector.IsVector());
  // The answer is reduced to 0 or 1 first, so the check accepts any nonzero result for a pointer.
  EXPECT_EQ(0, toText.IsPointer() ? 0 : 1);
  EXPECT_EQ(3, toText.GetLen());
  EXPECT_EQ(2, toVector.GetDim());
  // The addresses are equal, not just the contents: reading through a pointer gives the data of
  // the String itself, without a copy.
  EXPECT_EQ(text.GetData(), toText.GetData());
  EXPECT_EQ(vector.GetArray(), toVector.GetArray());
  EXPECT_EQ(0, Variable((int32_t)1).GetLen());
  Variable function(ZV_SFUNC, "f");
  EXPECT_EQ(1, function.IsStrFunc());
  EXPECT_EQ(0, function.IsString());
  EXPECT_NE(nullptr, function.GetFunction());
  EXPECT_EQ(nullptr, function.GetCFunction());
  function.GetFunction()->SetConstrID(100);
  EXPECT_EQ(100, function.GetConstrID());
  EXPECT_FALSE(ErrorPending());

  Variable number((int32_t)1);
  // A value that is not a pointer is returned as it is, along with an error. The caller gets no
  // null, but must look at the error to know that nothing was followed.
  EXPECT_EQ(&number, number.GetPointer());
  EXPECT_EQ(ERR_MUST_BE_POINTER, LastErrorCode());
  ClearErrors();
  EXPECT_EQ(nullptr, toText.GetZObject());
  EXPECT_EQ(ERR_NON_OBJECT, LastErrorCode());
  ClearErrors();
  EXPECT_EQ(0, number.GetAssID());
  EXPECT_EQ(ERR_NON_OBJECT, LastErrorCode());
}

TEST_F(VariableTest, NumericReadsOfTheSimpleKinds) {
  Variable flag;
  flag.SetTrue();
  struct Case {
    const char* name;
    Variable value;
    unsigned char asChar;
    int32_t asLong;
    float asFloat;
    double asDouble;
    bool charError, longError, floatError, doubleError;
  };
  // Numbers are cut toward zero and then to the low byte for a char: 300 gives 300 - 256 = 44, and
  // -2.7 gives -2 and so 254. 1e10 does not fit an int and gives INT32_MIN, whose low byte is 0. A
  // boolean can be read as an int but not as the other three.
  Case cases[] = {
      {"true", Variable(flag), 0, 1, 0, 0, true, false, true, true},
      {"char 200", Variable((unsigned char)200), 200, 200, 200.0f, 200.0, false, false, false, false},
      {"int 300", Variable((int32_t)300), 44, 300, 300.0f, 300.0, false, false, false, false},
      {"int -1", Variable((int32_t)-1), 255, -1, -1.0f, -1.0, false, false, false, false},
      {"float -2.7", Variable(-2.7f), 254, -2, -2.7f, (double)-2.7f, false, false, false, false},
      {"double 2.9", Variable(2.9), 2, 2, 2.9f, 2.9, false, false, false, false},
      {"double 1e10", Variable(1e10), 0, INT32_MIN, 1e10f, 1e10, false, false, false, false},
      {"String", MakeString("5"), 0, 0, 0, 0, true, true, true, true},
      {"empty", Variable(), 0, 0, 0, 0, true, true, true, true},
  };
  for (Case& c : cases) {
    ClearErrors();
    EXPECT_EQ(c.asChar, c.value.GetCharNumb()) << c.name;
    EXPECT_EQ(c.charError, ErrorPending()) << c.name;
    ClearErrors();
    EXPECT_EQ(c.asLong, c.value.GetLongNumb()) << c.name;
    EXPECT_EQ(c.longError, ErrorPending()) << c.name;
    ClearErrors();
    EXPECT_EQ(c.asFloat, c.value.GetFloatNumb()) << c.name;
    EXPECT_EQ(c.floatError, ErrorPending()) << c.name;
    ClearErrors();
    EXPECT_EQ(c.asDouble, c.value.GetDoubleNumb()) << c.name;
    EXPECT_EQ(c.doubleError, ErrorPending()) << c.name;
    if (c.doubleError) {
      EXPECT_EQ(ERR_MUST_BE_NUMBER, LastErrorCode()) << c.name;
    }
  }
}

TEST_F(VariableTest, ScriptObjectsAndPointersReadThroughTheirConversionMethods) {
  Variable instance = MakeInstance();
  Variable pointer(&instance);
  Services.NumberMethod = [](const Variable&, uint16_t methodID, Variable& result) {
    if (methodID == 46) return false;
    result = (int32_t)(methodID == 43 ? 321 : 65);
    return true;
  };
  EXPECT_EQ(65, instance.GetCharNumb()) << "321 read as char";
  EXPECT_EQ(65, pointer.GetLongNumb());
  EXPECT_EQ(65.0f, instance.GetFloatNumb());
  EXPECT_FALSE(ErrorPending());
  EXPECT_EQ(0.0, instance.GetDoubleNumb());
  EXPECT_EQ(ERR_MUST_BE_NUMBER, LastErrorCode());
  // The four reads ask for their methods in the order char, int, float, double. The failed request
  // for 46 is listed too, so the error comes after the class was asked.
  EXPECT_EQ((std::vector<uint16_t>{43, 44, 45, 46}), Services.NumberMethodIDs);
}

TEST_F(VariableTest, UseTakesAHeapBufferAndUnUseGivesItBack) {
  Variable value((int32_t)1);
  char* buffer = StrDup("hello");
  // The String takes this very buffer instead of copying it, as the equal address below shows. It
  // must come from the same heap, because the String frees it when cleared.
  value.Use(buffer);
  ASSERT_EQ(ZV_STRING, value.GetType());
  EXPECT_EQ(buffer, value.GetData());
  EXPECT_EQ(5, value.GetLen());
  // UnUse separates the buffer from the String, which is then empty. Clearing the value no longer
  // frees the buffer, so the test has to do it with HFREE.
  value.UnUse();
  EXPECT_EQ(0, value.GetLen());
  value.Clear();
  HFREE(buffer);

  char* sized = StrDup("abcd");
  // The second argument is a size one greater than the length of the text, so 3 gives a length of
  // 2 although the buffer holds four characters.
  value.Use(sized, 3);
  EXPECT_EQ(2, value.GetLen());
  value.Clear();  // the String frees the buffer it was given

  value.Use(nullptr);
  EXPECT_EQ(ZV_STRING, value.GetType());
  EXPECT_EQ(0, value.GetLen());
  EXPECT_FALSE(ErrorPending());
}

TEST_F(VariableTest, UnknownTypeWordsAreInternalError4) {
  struct Case {
    const char* name;
    std::function<void(Variable&)> act;
    const char* position;
  };
  const Case cases[] = {
      {"release", [](Variable& v) { v.Clear(); }, "\\VARIABLE\\VAR_CON, Line: 398"},
      {"copy", [](Variable& v) { Variable copy(v); EXPECT_EQ(ZV_EMPTY, copy.GetType()); },
       "\\VARIABLE\\VAR_CON, Line: 365"},
  };
  for (const Case& c : cases) {
    ClearErrors();
    Variable bad;
    bad.SetRaw(0x2000, 0, 0);
    c.act(bad);
    EXPECT_EQ(ERR_VARIABLE_TYPE_ERROR, LastErrorCode()) << c.name;
    ASSERT_FALSE(Processor->Lines.empty()) << c.name;
    EXPECT_NE(std::string::npos, Processor->Lines.back().find(c.position)) << c.name;
    // The type is set to empty without releasing anything, so that the destructor of bad does not
    // meet the unknown type word again.
    bad.SetEmptyType();
  }
}

TEST_F(VariableTest, AssignmentsOfTheSimpleKinds) {
  Variable value = MakeString("abc");
  value = 'x';
  EXPECT_EQ(ZV_CHAR, value.GetType());
  EXPECT_EQ('x', value.GetChar());
  // The value is widened without a sign and becomes 65535. A full 32-bit unsigned number has no
  // room for that, so its bits are read as signed and 0xFFFFFFFF becomes -1.
  value = (unsigned short)0xFFFF;
  EXPECT_EQ(ZV_INT, value.GetType());
  EXPECT_EQ(65535, value.GetLong());
  value = 0xFFFFFFFFu;
  EXPECT_EQ(-1, value.GetLong());
  value = 1.5f;
  EXPECT_EQ(ZV_FLOAT, value.GetType());
  value = 2.25;
  EXPECT_EQ(ZV_DOUBLE, value.GetType());
  EXPECT_EQ(2.25, value.GetDouble());
  value = "text";
  EXPECT_EQ("text", Text(value));
  // The text comes from the buffer of the value that is being assigned, so it must be read before
  // that buffer is given up. One live object afterwards shows that the Strings assigned earlier
  // were released.
  value = value.GetData() + 2;
  EXPECT_EQ("xt", Text(value));
  EXPECT_EQ(1, LiveObjects());
}

}  // namespace
