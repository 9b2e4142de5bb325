// Heap objects: the operations a kind lacks, pointer counts, class
// resolution, deferred deletion and the Dump rebuild.
#include <string.h>

#include <functional>
#include <string>

#include "Object.h"
#include "String.h"
#include "ValueTest.h"
#include "ZelkError.h"

namespace {

class ObjectTest : public ValueTest {};

TEST_F(ObjectTest, OperationsAKindLacksReportTheirErrors) {
  Variable value = MakeInstance();
  Object* object = value.GetObject();
  struct Case {
    const char* name;
    std::function<void()> call;
    uint16_t code;
    const char* text;
  };
  // The last two columns are the error code and the text reported with it. For a missing field the
  // text is class::field: a call that names no class takes the object's own, TestClass, and a call
  // by ID has its numbers turned into names, so 44 reads Integer, and class 2 with field 43 reads
  // String::Char.
  const Case cases[] = {
      {"operator[]", [&] { EXPECT_EQ(&value, &(*object)[5]); }, ERR_MUST_BE_VECTOR, ""},
      {"Byte", [&] { EXPECT_EQ(&Object::NoBuffer, &object->Byte(0)); }, ERR_MUST_BE_STRING, ""},
      {"SetAssID", [&] { object->SetAssID(9); }, ERR_NON_OBJECT, ""},
      {"SetString(text)", [&] { object->SetString("x"); }, ERR_MUST_BE_STRING, ""},
      {"SetString(n)", [&] { object->SetString(3); }, ERR_MUST_BE_STRING, ""},
      {"SetVector", [&] { object->SetVector(3); }, ERR_MUST_BE_VECTOR, ""},
      {"field by name", [&] { EXPECT_EQ(nullptr, (*object)("x")); }, ERR_NON_MEMBER, "TestClass::x"},
      {"field by class and name", [&] { EXPECT_EQ(nullptr, (*object)("A", "b")); }, ERR_NON_MEMBER, "A::b"},
      {"field by ID", [&] { EXPECT_EQ(nullptr, (*object)((unsigned short)44)); }, ERR_NON_MEMBER,
       "TestClass::Integer"},
      {"field by class ID and ID", [&] { EXPECT_EQ(nullptr, (*object)((unsigned short)2, (unsigned short)43)); },
       ERR_NON_MEMBER, "String::Char"},
  };
  for (const Case& c : cases) {
    // Each call starts with no error pending, so the code and text read below belong to that call
    // and not to an earlier row.
    ClearErrors();
    c.call();
    EXPECT_EQ(c.code, LastErrorCode()) << c.name;
    EXPECT_EQ(c.text, LastErrorText()) << c.name;
  }
  // These queries run on the object that has just refused SetAssID(9), SetString(3) and
  // SetVector(3), so the zeros also show that a refused call changes nothing: the associated ID,
  // the length and the dimension are still 0.
  EXPECT_EQ(0, object->GetID());
  EXPECT_EQ(0, object->IsString());
  EXPECT_EQ(0, object->IsVector());
  EXPECT_EQ(nullptr, object->GetData());
  EXPECT_EQ(nullptr, object->GetArray());
  EXPECT_EQ(0, object->GetDim());
  EXPECT_EQ(0, object->GetLen());
  EXPECT_EQ(0, object->GetAssID());
  EXPECT_EQ(0, object->WasConstr(7));
}

TEST_F(ObjectTest, NewObjectStartsIdleWithItsClass) {
  Variable value = MakeInstance();
  Object* object = value.GetObject();
  EXPECT_EQ(0u, object->GetState());
  EXPECT_EQ(0, object->GetBusyCount());
  EXPECT_EQ(Services.Class(kTestClassID), object->GetClassField());
  // The object knows the value that owns it. The parking tests below depend on this link, because
  // it has to follow the object into another record.
  EXPECT_EQ(&value, object->GetSelf());
}

TEST_F(ObjectTest, ClearTwiceReleasesTheContentsOnce) {
  Variable value = MakeInstance();
  Object* object = value.GetObject();
  object->Clear();
  // The second call finds the contents already released and must not release them again. The value
  // still owns the object, so it is neither removed nor destroyed, and its type stays ZV_OBJECT.
  object->Clear();
  EXPECT_EQ(1, Services.InstanceClears);
  EXPECT_TRUE(object->IsCleared());
  EXPECT_EQ(0, object->GetBusyCount());
  EXPECT_EQ(ZV_OBJECT, value.GetType());
}

TEST_F(ObjectTest, PointerCountSaturatesInsteadOfCarryingIntoTheFlags) {
  Variable value = MakeString("abc");
  Object* object = value.GetObject();
  // Forges a full count: all bits of the pointer mask are set although no pointer exists. One more
  // plain increment would carry into the flag bits next to the mask.
  object->SetState(Object::kPointerMask);
  object->AddPointer();
  EXPECT_EQ(Object::kPointerMask, object->GetState());
  // Once the count has saturated, the true number of pointers is unknown. Counting down could
  // reach 0 while pointers still exist, so the count stays where it is.
  object->RemovePointer();
  EXPECT_EQ(Object::kPointerMask, object->GetState()) << "a saturated count never falls back to 0";
  EXPECT_FALSE(object->IsRemoved());
  // Takes back the forged count before the value goes out of scope; otherwise its release would
  // find an object that still seems to be designated.
  object->SetState(0);
}

TEST_F(ObjectTest, RemovePointerBelowZeroIsAnInternalError) {
  Variable value = MakeString("abc");
  // No pointer was added, so the count is already 0. The call must report the error and leave the
  // state alone; a plain decrement would wrap around and set the flag bits too.
  value.GetObject()->RemovePointer();
  EXPECT_EQ(ERR_INNER_ERROR, LastErrorCode());
  EXPECT_EQ(0u, value.GetObject()->GetState());
}

TEST_F(ObjectTest, ClassIsResolvedFromTheOwnersClassIDOnce) {
  struct Case {
    const char* name;
    Variable value;
    uint16_t classID;
  };
  Case cases[] = {
      {"String", Variable(ZV_STRING, "a"), CID_STRING},
      {"Vector", Variable(ZV_VECTOR, 2), CID_VECTOR},
      {"sfunc", Variable(ZV_SFUNC, "f"), CID_SFUNCTION},
  };
  for (Case& c : cases) {
    // Building the values may have looked classes up already, so the log starts afresh for each
    // row.
    Services.FindClassIDs.clear();
    Object* object = c.value.GetObject();
    EXPECT_EQ(Services.Class(c.classID), object->GetClass()) << c.name;
    EXPECT_EQ(Services.Class(c.classID), object->GetClass()) << c.name;
    // Two calls leave one entry in the log: the first call stores the class it found in the
    // object, and the second answers from there.
    EXPECT_EQ(std::vector<uint16_t>{c.classID}, Services.FindClassIDs) << c.name << ": looked up once";
  }
  EXPECT_FALSE(ErrorPending());
}

TEST_F(ObjectTest, UnknownClassIsError30AndLookedUpOnceMoreWhenAHandlerClearedIt) {
  struct Case {
    const char* name;
    bool handlerDefinesTheClass;
    bool found;
    size_t lookups;
  };
  const Case cases[] = {
      {"no handler", false, false, 1},
      {"handler defines it", true, true, 2},
  };
  for (const Case& c : cases) {
    ClearErrors();
    Services.AddClass(102, "Late");
    Variable value = MakeInstance(102);
    Object* object = value.GetObject();
    // The instance can be made only while class 102 exists. Emptying the class field and then
    // removing the class forces GetClass to look up an ID that is no longer registered.
    object->SetClass(nullptr);
    Services.RemoveClass(102);
    Services.FindClassIDs.clear();
    // Plays a script's error handler, called while the error is being reported. If it clears the
    // error, GetClass takes that as a repair and looks once more, giving 2 lookups; if it just
    // returns, the error stays pending and the first lookup is the last.
    Processor->Handler = [&](int32_t) {
      if (!c.handlerDefinesTheClass) return;
      Services.AddClass(102, "Late");
      Processor->ClearErrorStatus();
    };
    VarClass* cls = object->GetClass();
    EXPECT_EQ(c.found, cls != nullptr) << c.name;
    EXPECT_EQ(c.found ? Services.Class(102) : nullptr, object->GetClassField()) << c.name;
    EXPECT_EQ(c.lookups, Services.FindClassIDs.size()) << c.name;
    // The error is reported once in both rows, since the second lookup succeeds where it takes
    // place.
    EXPECT_EQ(std::vector<int32_t>{ERR_UNDEFINED_CLASS}, ReportedCodes()) << c.name;
    EXPECT_EQ(c.found ? 0 : ERR_UNDEFINED_CLASS, LastErrorCode()) << c.name;
    // The handler holds references to this round's locals, so it has to go before they do.
    Processor->Handler = nullptr;
  }
}

TEST_F(ObjectTest, WithoutAProcessorTheClassFieldAnswersAsItIs) {
  Variable value = MakeString("a");
  Services.Processor = false;
  EXPECT_EQ(nullptr, value.GetObject()->GetClass());
  EXPECT_EQ(0u, Services.FindClassIDs.size());
  EXPECT_FALSE(ErrorPending());
}

TEST_F(ObjectTest, ReleasedStringUnderAPointerBecomesADumpUntilThePointerGoes) {
  Variable text = MakeString("abc");
  Object* object = text.GetObject();
  // This pointer raises the object's count to 1, which is why the Clear on the next line cannot
  // destroy the object.
  Variable pointer(&text);
  text.Clear();

  EXPECT_EQ(ZV_EMPTY, text.GetType());
  ASSERT_TRUE(Services.IsParked(object));
  // The table entry is the object's new owner. The pointer, which was aimed at text, and the
  // object's own link to its owner must both lead to this entry now, or they would reach a value
  // that no longer holds the object.
  Variable* entry = Services.DeletedEntry(object);
  EXPECT_EQ(entry, pointer.GetPointer());
  EXPECT_EQ(entry, object->GetSelf());
  EXPECT_TRUE(object->IsRemoved());
  EXPECT_TRUE(object->IsCleared());
  EXPECT_EQ(1u, object->NumbPointers());
  // The string has become an instance of class Dump: type, stored class ID and class field change
  // together, while the Object itself stays at the same address.
  EXPECT_EQ(ZV_OBJECT, entry->GetType());
  EXPECT_EQ(CID_DUMP, entry->GetStoredClassID());
  EXPECT_EQ(Services.Class(CID_DUMP), object->GetClassField());
  EXPECT_STREQ("Dump", pointer.GetPointer()->GetClassName());
  EXPECT_EQ(1, LiveObjects());

  // The count falls to 0 on an object that is already removed and idle, so this call takes it out
  // of the table and destroys it.
  pointer.Clear();
  EXPECT_FALSE(Services.IsParked(object));
  EXPECT_EQ(1, Services.Calls.RemoveDeleted);
  EXPECT_EQ(1, Services.InstanceDestructions);
  EXPECT_FALSE(ErrorPending());
}

TEST_F(ObjectTest, MissingDumpClassIsError30WithOneMoreLookUpAfterAHandler) {
  struct Case {
    const char* name;
    bool handlerDefinesDump;
    bool rebuilt;
  };
  const Case cases[] = {
      {"no handler", false, false},
      {"handler defines Dump", true, true},
  };
  for (const Case& c : cases) {
    ClearErrors();
    Services.RemoveClass(CID_DUMP);
    Processor->Handler = [&](int32_t) {
      if (!c.handlerDefinesDump) return;
      Services.AddClass(CID_DUMP, "Dump");
      Processor->ClearErrorStatus();
    };
    Variable text = MakeString("abc");
    Object* object = text.GetObject();
    // Resolves the string's own class first, so that the lookups logged after the reset below are
    // those for Dump: 1 when nobody defines it, 2 when the handler does.
    object->GetClass();
    Variable pointer(&text);
    Services.FindClassIDs.clear();
    text.Clear();
    Variable* entry = pointer.GetPointer();
    // Without the Dump class the rebuild is skipped and the entry stays a ZV_STRING, but an
    // emptied one. The pointer remains usable in either case.
    EXPECT_EQ(c.rebuilt ? ZV_OBJECT : ZV_STRING, entry->GetType()) << c.name;
    EXPECT_EQ(0, pointer.GetLen()) << c.name << ": the contents are released either way";
    EXPECT_EQ(c.rebuilt ? 2u : 1u, Services.FindClassIDs.size()) << c.name;
    EXPECT_EQ(std::vector<int32_t>{ERR_UNDEFINED_CLASS}, ReportedCodes()) << c.name;
    if (!c.handlerDefinesDump) {
      EXPECT_EQ("Dump", LastErrorText());
    }
    pointer.Clear();
    EXPECT_FALSE(Services.IsParked(object)) << c.name;
    Processor->Handler = nullptr;
    Services.AddClass(CID_DUMP, "Dump");
  }
}

TEST_F(ObjectTest, MoveToDeletedOnARemovedObjectAnswersItsClearedBit) {
  Variable text = MakeString("abc");
  Object* object = text.GetObject();
  Variable pointer(&text);
  // Busy stands for a method still running on the object. It holds back the release of the
  // contents, but not the move to the table.
  object->SetBusy();
  text.Clear();
  ASSERT_TRUE(object->IsRemoved());
  EXPECT_FALSE(object->IsCleared()) << "a busy object keeps its contents";
  EXPECT_STREQ("abc", pointer.GetData());
  // The object is already removed, so the call moves nothing and reports whether the contents are
  // gone: 0 here, and 1 after the Clear below.
  EXPECT_EQ(0, object->MoveToDeleted());

  object->ResetBusy();
  object->Clear();
  EXPECT_EQ(1, object->MoveToDeleted());
  EXPECT_EQ(1, LiveObjects());
  pointer.Clear();
  EXPECT_EQ(0, LiveObjects());
}

TEST_F(ObjectTest, ReadyToDeleteIgnoresBusyButTheLastPointerDoesNotDestroyABusyObject) {
  Variable text = MakeString("abc");
  Object* object = text.GetObject();
  Variable pointer(&text);
  object->SetBusy();
  text.Clear();
  pointer.Clear();
  // The answer covers removal and pointers but leaves out the busy count, so code that is about to
  // destroy the object has to test busy as well.
  EXPECT_TRUE(object->IsReadyToDelete());
  EXPECT_EQ(1, LiveObjects()) << "still busy";
  EXPECT_TRUE(Services.IsParked(object));

  // The busy protocol: the last user finds the object removed and idle.
  object->ResetBusy();
  // With no pointer and no owning value left, nothing else will trigger the destruction. Whoever
  // ends the last use has to make this check and call Clear, or the object stays in the table.
  if (object->IsRemoved() && !object->_IsBusy()) object->Clear();
  EXPECT_EQ(0, LiveObjects());
  EXPECT_FALSE(Services.IsParked(object));
}

TEST_F(ObjectTest, ObjectReleasedDuringItsOwnMethodKeepsItsDataUntilTheMethodReturns) {
  Variable value = MakeInstance();
  TestInstance* object = static_cast<TestInstance*>(value.GetObject());
  object->Tag = 7;
  object->SetBusy();
  // Drops the owner in the middle of the simulated method. Neither the instance nor its contents
  // may go yet, because the method would still be reading Tag.
  value.Clear();
  EXPECT_EQ(7, object->Tag);
  EXPECT_EQ(0, Services.InstanceClears);
  object->ResetBusy();
  // This destroys the object, so the pointer is dead afterwards; the expectations that follow read
  // nothing but the counters.
  object->Clear();
  EXPECT_EQ(1, Services.InstanceClears);
  EXPECT_EQ(1, Services.InstanceDestructions);
  EXPECT_EQ(0, LiveObjects());
}

// When the engine cannot park an object (or there is no processor to park
// it), the object still must neither be destroyed under its pointers nor be
// left owned by the value that let go of it.
TEST_F(ObjectTest, ObjectTheEngineDidNotParkStaysValidForItsPointers) {
  struct Case {
    const char* name;
    bool processor;
    bool engineRefuses;
    uint16_t code;
    uint16_t recordType;  // what the pointer designates after the release
  };
  // A refusing engine is an error, yet Dump can still be looked up, so the record becomes a
  // ZV_OBJECT. With no processor there is no class lookup and no report, so the record keeps the
  // type ZV_STRING.
  const Case cases[] = {
      {"engine refuses", true, true, ERR_INNER_ERROR, ZV_OBJECT},
      {"no processor", false, false, 0, ZV_STRING},
  };
  for (const Case& c : cases) {
    ClearErrors();
    Services.Processor = c.processor;
    Services.FailMoveToDeleted = c.engineRefuses;
    Variable text = MakeString("abc");
    Object* object = text.GetObject();
    Variable pointer(&text);
    text.Clear();
    EXPECT_EQ(ZV_EMPTY, text.GetType()) << c.name;
    EXPECT_FALSE(Services.IsParked(object)) << c.name;
    EXPECT_TRUE(object->IsRemoved()) << c.name;
    EXPECT_TRUE(object->IsCleared()) << c.name;
    EXPECT_EQ(c.code, LastErrorCode()) << c.name;
    Variable* record = pointer.GetPointer();
    // The object must have moved to a record other than text, since text lets go of it and may be
    // reused or destroyed while the pointer lives.
    ASSERT_NE(&text, record) << c.name;
    EXPECT_EQ(c.recordType, record->GetType()) << c.name;
    EXPECT_EQ(object, record->GetObject()) << c.name;
    EXPECT_EQ(1, LiveObjects()) << c.name;
    pointer.Clear();
    EXPECT_EQ(0, LiveObjects()) << c.name;
  }
  // The last row leaves the processor switched off, so both switches are put back for whatever
  // runs after the loop.
  Services.Processor = true;
  Services.FailMoveToDeleted = false;
}

// The engine drops a parked record by destroying it (removing the entry) or
// native code may clear the value a dangling pointer reaches; either way the
// object keeps a record while it is designated.
TEST_F(ObjectTest, ReleasingTheParkedRecordOfADesignatedObjectKeepsTheObjectReachable) {
  struct Case {
    const char* name;
    std::function<void(Object*, Variable&)> release;
  };
  // Erasing the entry runs the destructor of its value, while the second row calls Clear on the
  // record through the pointer. Both let go of the object while its count is still 1.
  const Case cases[] = {
      {"entry removed", [&](Object* object, Variable&) { Services.Deleted.erase(object); }},
      {"record cleared", [&](Object*, Variable& pointer) { pointer.GetPointer()->Clear(); }},
  };
  for (const Case& c : cases) {
    Variable text = MakeString("abc");
    Object* object = text.GetObject();
    Variable pointer(&text);
    text.Clear();
    c.release(object, pointer);
    // The record is fetched again because the one known before the release may no longer exist.
    Variable* record = pointer.GetPointer();
    ASSERT_NE(nullptr, record) << c.name;
    EXPECT_EQ(object, record->GetObject()) << c.name;
    EXPECT_EQ(ZV_OBJECT, record->GetType()) << c.name;
    EXPECT_EQ(1, LiveObjects()) << c.name;
    pointer.Clear();
    EXPECT_EQ(0, LiveObjects()) << c.name;
    EXPECT_FALSE(Services.IsParked(object)) << c.name;
  }
}

TEST_F(ObjectTest, IdleObjectIsDestroyedAtOnceWithoutTheTable) {
  Variable text = MakeString("abc");
  // With no pointer and no busy user there is nobody to keep the object for, so neither of the
  // table's two operations is called.
  text.Clear();
  EXPECT_EQ(0, LiveObjects());
  EXPECT_EQ(0, Services.Calls.MoveToDeleted);
  EXPECT_EQ(0, Services.Calls.RemoveDeleted);
}

}  // namespace
