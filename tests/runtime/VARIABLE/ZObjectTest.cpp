// Script objects: identity and fields, access by name, string and vector
// parts, comparison, change of class, once-only construction of bases, and
// what becomes of an object that is released while a pointer designates it.
#include <string.h>

#include <string>
#include <type_traits>
#include <vector>

#include "ClassTest.h"
#include "Func.h"
#include "String.h"
#include "Vector.h"
#include "ZelkError.h"

namespace {

// Builds small script classes with Define, makes instances with New, and checks the ZObject behind
// a Variable through Obj, or one of its fields through Field. The Variable is the object's owner,
// so assigning to it, clearing it or leaving its scope is what starts destruction. The fixture's
// Engine records constructor runs, destructor runs, active IDs and Dump arguments, and the tests
// compare these lists with what they expect. The last error stays readable until ClearErrors,
// which therefore stands between a step that must fail and a later check for 0.
class ZObjectTest : public ClassTest {};

// Two live objects must never share one field array.
static_assert(!std::is_copy_constructible<ZObject>::value, "ZObject copies would share their fields");
static_assert(!std::is_copy_assignable<ZObject>::value, "ZObject copies would share their fields");

TEST_F(ZObjectTest, NewObjectHasANewIDAndEmptyFieldsOfItsClass) {
  VarClass* k = Define("K", {Define("P", {}, {"p"})}, {"f", "g"});
  // Read after the classes are defined and directly before New, so the two ID checks prove that
  // creating one object draws exactly one ID.
  int32_t next = Owner::NextFreeID;
  Variable value = New(k);
  ZObject* object = Obj(value);
  EXPECT_EQ(next, object->GetID());
  EXPECT_EQ(next + 1, Owner::NextFreeID);
  // The one field inherited from P plus f and g of K make 3.
  ASSERT_EQ(3, object->GetNumbFields());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ZV_EMPTY, object->GetFieldsArr()[i].GetType());
  EXPECT_EQ(0, object->GetAssID());
  // The number is set on the object and read through its owner, which shows that the Variable
  // passes the question on instead of holding its own number.
  object->SetAssID(77);
  EXPECT_EQ(77, value.GetAssID());
  EXPECT_EQ(0, object->IsString());
  EXPECT_EQ(0, object->IsVector());
  EXPECT_EQ(nullptr, object->GetString());
  EXPECT_EQ(1u, Engine.Active.count(object->GetID()));
  // Only K is listed: creating the instance does not by itself run a constructor for the base P.
  EXPECT_EQ((std::vector<uint16_t>{ID("K")}), Engine.ConstructorRuns);

  Variable owner;
  // An object may have no class at all. It then takes ID 0 and has no fields, and a name lookup
  // gives null without raising the error that a miss in a real class raises.
  ZObject classless(nullptr, &owner);
  EXPECT_EQ(0, classless.GetID());
  EXPECT_EQ(0, classless.GetNumbFields());
  EXPECT_EQ(nullptr, classless("f"));
  EXPECT_EQ(0, LastErrorCode());
}

TEST_F(ZObjectTest, FieldsAreFoundByNameThenClassMembersAndAMissIsError6) {
  VarClass* a = Define("A", {}, {"x"}, {"shared"});
  VarClass* k = Define("K", {a}, {"y"}, {"count"});
  Variable value = New(k);
  ZObject& object = *Obj(value);
  // Inherited fields come first in the array, so x of A is at index 0 and y of K at index 1. The
  // expected addresses below rely on this order.
  object.GetFieldsArr()[0] = 10;
  object.GetFieldsArr()[1] = 20;
  *k->GetClassMember(ID("count")) = 3;
  struct Case {
    const char* cls;  // null: by name alone
    const char* name;
    Variable* expected;
  };
  // Addresses are compared, not values. Fields must lie in the object's own array, while count and
  // shared must be the very variables held by the classes K and A.
  const Case cases[] = {
      {nullptr, "x", &object.GetFieldsArr()[0]},  {nullptr, "y", &object.GetFieldsArr()[1]},
      {nullptr, "count", k->GetClassMember(ID("count"))}, {nullptr, "shared", a->GetClassMember(ID("shared"))},
      {"A", "x", &object.GetFieldsArr()[0]},      {"K", "y", &object.GetFieldsArr()[1]},
      {"A", "shared", a->GetClassMember(ID("shared"))},
  };
  for (const Case& c : cases) {
    ClearErrors();
    Variable* byText = c.cls ? object(c.cls, c.name) : object(c.name);
    Variable* byID = c.cls ? object(ID(c.cls), ID(c.name)) : object(ID(c.name));
    EXPECT_EQ(c.expected, byText) << c.name;
    EXPECT_EQ(c.expected, byID) << c.name;
    EXPECT_EQ(0, LastErrorCode()) << c.name;
  }
  struct Miss {
    const char* cls;
    const char* name;
    const char* text;
  };
  // A qualified name must give the class that declares the field: K inherits x, yet K::x is a
  // miss. For an unqualified miss the error text is completed with the object's own class, so
  // "nothing" is reported as K::nothing.
  const Miss misses[] = {
      {nullptr, "nothing", "K::nothing"},
      {"A", "y", "A::y"},
      {"K", "x", "K::x"},
  };
  for (const Miss& m : misses) {
    ClearErrors();
    EXPECT_EQ(nullptr, m.cls ? object(m.cls, m.name) : object(m.name)) << m.text;
    EXPECT_EQ(ERR_NON_MEMBER, LastErrorCode()) << m.text;
    EXPECT_EQ(m.text, LastErrorText());
  }
}

TEST_F(ZObjectTest, FieldByIndexBeyondTheFieldsIsError8) {
  Variable value = New(Define("K", {}, {"f"}));
  ZObject& object = *Obj(value);
  EXPECT_EQ(&object.GetFieldsArr()[0], &object.GetFieldByIndex(0));
  EXPECT_EQ(0, LastErrorCode());
  // With one field, index 1 is the first invalid one. The method returns a reference and so cannot
  // answer null; it gives the owner variable, which means a caller has to look at the error before
  // writing to the result.
  EXPECT_EQ(&value, &object.GetFieldByIndex(1));
  EXPECT_EQ(ERR_OUT_OF_VECTOR, LastErrorCode());
}

TEST_F(ZObjectTest, IndexWithoutVectorPartIsError31AndWithOneReachesTheElements) {
  Variable value = New(Define("K"));
  ZObject& object = *Obj(value);
  // Without a vector part the operator falls back to the owner in the same way, but the error
  // names the missing method by its signature.
  EXPECT_EQ(&value, &object[0]);
  EXPECT_EQ(ERR_METHOD_NOT_FOUND, LastErrorCode());
  EXPECT_EQ("[](int)", LastErrorText());

  ClearErrors();
  object.SetVector(3);
  object[2] = 9;
  EXPECT_EQ(9, object.GetArray()[2].GetLong());
  EXPECT_EQ(3, value.GetDim());
  EXPECT_EQ(0, LastErrorCode());
  object[3];
  EXPECT_EQ(ERR_OUT_OF_VECTOR, LastErrorCode());
  CheckObjectBalance = false;  // the out-of-range sink keeps a copy of element 0
}

TEST_F(ZObjectTest, StringPartGivesBytesAndIsCreatedOnDemand) {
  Variable value = New(Define("K"));
  ZObject& object = *Obj(value);
  // There are two different fallback bytes: Object::NoBuffer when the object has no string part,
  // and String::NoBuffer further down when the part exists but the index is too large.
  EXPECT_EQ(&Object::NoBuffer, &object.Byte(0));
  EXPECT_EQ(ERR_MUST_BE_STRING, LastErrorCode());

  ClearErrors();
  object.SetString("abc");
  EXPECT_EQ(1, object.IsString());
  EXPECT_EQ(3, object.GetLen());
  EXPECT_EQ('b', object.Byte(1));
  EXPECT_STREQ("abc", value.GetData());
  // "abc" has length 3, so the valid indexes are 0 to 2 and even the position just after the last
  // character is refused.
  EXPECT_EQ(&String::NoBuffer, &object.Byte(3));
  EXPECT_EQ(ERR_OUT_OF_BUFFER, LastErrorCode());
  ClearErrors();
  // An int argument is a length, not a text: the part now has 5 bytes in place of "abc".
  object.SetString(5);
  EXPECT_EQ(5, object.GetLen());
  object.CopyStr(String("copied"));
  EXPECT_STREQ("copied", object.GetData());
  EXPECT_EQ(0, object.IsVector());
  EXPECT_EQ(0, LastErrorCode());
}

TEST_F(ZObjectTest, CopyTakesTheOthersPartsButNotItsFields) {
  VarClass* k = Define("K", {}, {"f"});
  Variable source = New(k);
  Variable target = New(k);
  Obj(source)->SetString("text");
  Obj(source)->GetFieldsArr()[0] = 4;
  Obj(target)->SetVector(2);
  Obj(target)->Copy(*Obj(source));
  EXPECT_STREQ("text", Obj(target)->GetData());
  EXPECT_EQ(2, Obj(target)->GetDim());  // a part the source lacks stays
  EXPECT_EQ(ZV_EMPTY, Obj(target)->GetFieldsArr()[0].GetType());
  Vector elements(1);
  // Now the source has a vector part too, so the second Copy replaces the target's: its dimension
  // goes from 2 to 1.
  Obj(source)->CopyVect(elements);
  Obj(target)->Copy(*Obj(source));
  EXPECT_EQ(1, Obj(target)->GetDim());
}

TEST_F(ZObjectTest, EqualNeedsOneClassEqualPartsAndEqualFields) {
  VarClass* k = Define("K", {}, {"f", "g"});
  VarClass* other = Define("Other", {}, {"f", "g"});
  Variable left = New(k);
  Obj(left)->GetFieldsArr()[0] = 3;
  Obj(left)->GetFieldsArr()[1] = 2.5;
  Obj(left)->SetString("same");
  struct Case {
    const char* what;
    std::function<void(Variable&)> change;  // applied to an equal copy
    int equal;
  };
  // The changes start from equal objects and alter one thing through the lambda. Numbers are
  // compared by value across types, so int 3 against float 3.0 still counts as equal.
  const Case cases[] = {
      {"equal", [](Variable&) {}, 1},
      {"string part differs", [](Variable& v) { Obj(v)->SetString("diff"); }, 0},
      {"vector part on one side", [](Variable& v) { Obj(v)->SetVector(1); }, 0},
      {"int field differs", [](Variable& v) { Obj(v)->GetFieldsArr()[0] = 4; }, 0},
      {"double field differs", [](Variable& v) { Obj(v)->GetFieldsArr()[1] = 2.75; }, 0},
      {"one number in another type", [](Variable& v) { Obj(v)->GetFieldsArr()[0] = 3.0f; }, 1},
      {"other class", [&](Variable& v) { v.Cast(other); }, 0},
  };
  for (const Case& c : cases) {
    Variable right = New(k);
    Obj(right)->GetFieldsArr()[0] = 3;
    Obj(right)->GetFieldsArr()[1] = 2.5;
    Obj(right)->SetString("same");
    c.change(right);
    // Holds only in the case that casts to the other class. The field values are written again, so
    // that whatever Cast did to them cannot be the reason for the inequality.
    if (right.GetType() == ZV_OBJECT && Obj(right)->GetNumbFields() == 2 && Obj(right)->GetClassField() == other) {
      Obj(right)->GetFieldsArr()[0] = 3;
      Obj(right)->GetFieldsArr()[1] = 2.5;
    }
    EXPECT_EQ(c.equal, Obj(left)->Equal(*Obj(right))) << c.what;
    EXPECT_EQ(!c.equal, Obj(left)->NotEqual(*Obj(right))) << c.what;
  }
}

TEST_F(ZObjectTest, CastKeepsFieldsOfTheSameIdentityAndReleasesTheOthers) {
  VarClass* p = Define("P", {}, {"y"});
  VarClass* b = Define("B", {p}, {"x"});
  VarClass* c = Define("C", {p}, {"z"});
  VarClass* kept = Define("Kept");
  Variable value = New(b);
  Field(value, "y") = "kept";
  Field(value, "x") = New(kept);
  Obj(value)->SetString("part");
  Obj(value)->SetVector(2);
  // Marks P as constructed beforehand; otherwise the last check, which expects 0, would pass even
  // if Cast left the marks alone.
  Obj(value)->WasConstr(ID("P"));
  // Emptied here so that the list later shows only the destructors that Cast itself sets off.
  Engine.DestructorRuns.clear();
  // y is declared by P, a base of both B and C, so its value moves over. x belongs to B alone and
  // is released, and z of C starts empty, which again gives 2 fields.
  ASSERT_EQ(1, value.Cast(c));
  EXPECT_EQ(ID("C"), value.GetStoredClassID());
  ZObject& object = *Obj(value);
  EXPECT_EQ(c, object.GetClassField());
  ASSERT_EQ(2, object.GetNumbFields());
  EXPECT_STREQ("kept", Field(value, "y").GetData());
  EXPECT_EQ(ZV_EMPTY, Field(value, "z").GetType());
  // x's instance went: its destructors ran.
  EXPECT_EQ((std::vector<uint16_t>{ID("Kept")}), Engine.DestructorRuns);
  // C derives from neither String nor Vector.
  EXPECT_EQ(0, object.IsString());
  EXPECT_EQ(0, object.IsVector());
  // The bases are to be constructed afresh.
  EXPECT_EQ(0, object.WasConstr(ID("P")));
}

TEST_F(ZObjectTest, CastToAStringDerivedClassKeepsTheStringPart) {
  VarClass* text = Define("Text", {ClassRegistry::_GetClass(CID_STRING)}, {"f"});
  VarClass* k = Define("K", {}, {"f"});
  Variable value = New(k);
  Obj(value)->SetString("part");
  Obj(value)->SetVector(1);
  Field(value, "f") = 1;
  // A part survives only if the new class derives from the matching built-in class: Text has
  // String as a base, so "part" stays, while the vector part is dropped.
  value.Cast(text);
  EXPECT_STREQ("part", Obj(value)->GetData());
  EXPECT_EQ(0, Obj(value)->IsVector());
  // f is declared by another class in Text: found by name alone.
  EXPECT_EQ(1, Field(value, "f").GetLong());
}

TEST_F(ZObjectTest, BaseReachedAlongTwoPathsIsConstructedOnce) {
  VarClass* c = Define("C");
  VarClass* a = Define("A", {c});
  VarClass* b = Define("B", {c});
  VarClass* d = Define("D", {a, b});
  Variable value = New(d);
  ZObject& object = *Obj(value);
  // WasConstr asks and marks in one call: the first call for a base answers 0 and sets the mark,
  // the next answers 1. D reaches C through both A and B, and the single mark per object makes the
  // second path skip it.
  EXPECT_EQ(0, object.WasConstr(ID("C")));
  EXPECT_EQ(1, object.WasConstr(ID("C")));
  EXPECT_EQ(0, object.WasConstr(ID("A")));
  EXPECT_EQ(1, object.WasConstr(ID("A")));
  EXPECT_EQ(0, object.WasConstr(ID("B")));
  EXPECT_EQ(0, object.WasConstr(ID("D")));  // the own class is never marked
  EXPECT_EQ(0, object.WasConstr(ID("D")));
  // A class that is not a base gets no mark, so repeated calls keep answering 0.
  EXPECT_EQ(0, object.WasConstr(ID("Unrelated")));
  EXPECT_EQ(0, object.WasConstr(ID("Unrelated")));
}

TEST_F(ZObjectTest, DestructionRunsTheDestructorsWithTheOwnerParked) {
  VarClass* k = Define("K", {}, {"f"});
  int32_t id = 0;
  {
    Variable value = New(k);
    Field(value, "f") = "field";
    id = Obj(value)->GetID();
    // Runs while the owner is being destroyed. By then the owner is empty and the ID is no longer
    // active, but the fields are still filled, so a script destructor can read them.
    Engine.Destructor = [&](VarClass* cls, ZObject* object) {
      EXPECT_EQ(k, cls);
      // The object is reachable through a temporary, not through its owner.
      EXPECT_EQ(ZV_EMPTY, value.GetType());
      EXPECT_NE(&value, object->GetSelf());
      EXPECT_EQ(object, object->GetSelf()->GetObject());
      EXPECT_STREQ("field", (*object)("f")->GetData());
      EXPECT_EQ(0u, Engine.Active.count(id));
    };
  }
  // Also proves that the callback above was reached; without this its expectations could be
  // skipped unnoticed.
  EXPECT_EQ((std::vector<uint16_t>{ID("K")}), Engine.DestructorRuns);
  EXPECT_EQ(0u, Engine.Active.count(id));
}

TEST_F(ZObjectTest, ReleasedUnderAPointerTheObjectBecomesADumpThatKnowsItsClass) {
  VarClass* dump = ClassRegistry::_GetClass(CID_DUMP);
  unsigned short any = kParamAny;
  // Gives Dump a method under its own class ID that takes one kParamAny parameter. The argument
  // recorded later is "K", the name of the class the object had before.
  dump->GetMethodTable()->Insert(CID_DUMP, &any, 1, nullptr)->Meth.GetBody() = 1;
  VarClass* k = Define("K", {}, {"f"});
  Variable value = New(k);
  Field(value, "f") = "field";
  Obj(value)->SetString("part");
  ZObject* object = Obj(value);
  Variable pointer(&value);
  // The pointer still designates the object, so overwriting its owner destroys the content but not
  // the object itself. That is why the raw address taken above can still be examined.
  value = 5;
  EXPECT_EQ(5, value.GetLong());
  EXPECT_EQ((std::vector<uint16_t>{ID("K")}), Engine.DestructorRuns);
  EXPECT_EQ((std::vector<std::string>{"K"}), Engine.DumpArguments);
  EXPECT_TRUE(object->IsCleared());
  EXPECT_EQ(dump, object->GetClassField());
  EXPECT_EQ(0, object->GetID());
  EXPECT_EQ(0, object->GetNumbFields());
  EXPECT_EQ(0, object->IsString());
  // The pointer no longer leads to value, which now holds 5, but to another variable that holds
  // the rebuilt object.
  Variable* designated = pointer.GetPointer();
  EXPECT_EQ(ZV_OBJECT, designated->GetType());
  EXPECT_EQ(CID_DUMP, designated->GetStoredClassID());
  EXPECT_TRUE(Services.IsParked(object) || Engine.IsParked(object));
  pointer.Clear();
  EXPECT_TRUE(Engine.Deleted.empty());
  // Its destructors ran once; the Dump rebuild has none of its own.
  EXPECT_EQ(1u, Engine.DestructorRuns.size());
}

TEST_F(ZObjectTest, WithoutADumpClassTheReleasedObjectKeepsNoClass) {
  VarClass* k = Define("K");
  // Must come before the release, because Dump is looked up at that moment. The failed lookup
  // reports the class name and leaves the object with a null class.
  Undefine(CID_DUMP);
  Variable value = New(k);
  ZObject* object = Obj(value);
  Variable pointer(&value);
  value.Clear();
  EXPECT_EQ(ERR_UNDEFINED_CLASS, LastErrorCode());
  EXPECT_EQ("Dump", LastErrorText());
  EXPECT_EQ(nullptr, object->GetClassField());
  EXPECT_TRUE(Engine.DumpArguments.empty());
  // Letting go of the pointer has to work for an object without a class as well.
  pointer.Clear();
}

TEST_F(ZObjectTest, ClearedFunctionUnderAPointerBecomesADumpInstance) {
  Variable function(ZV_SFUNC, "return 1;");
  function.GetFunction()->SetComment("a comment the rebuild must not leak");
  // Taken before the assignment, since afterwards the variable holds an int. The check on its
  // class shows that the same object was turned into a Dump instance in place.
  Object* object = function.GetObject();
  Variable pointer(&function);
  function = 1;
  Variable* designated = pointer.GetPointer();
  EXPECT_EQ(ZV_OBJECT, designated->GetType());
  EXPECT_EQ(CID_DUMP, designated->GetStoredClassID());
  EXPECT_EQ(ClassRegistry::_GetClass(CID_DUMP), object->GetClassField());
  pointer.Clear();
  EXPECT_TRUE(Engine.Deleted.empty());
}

}  // namespace
