// Joins between script objects and native objects: either side may die
// first without leaving the other a link to freed memory; and the table of
// processors by thread.
#include <stdint.h>

#include <string>

#include "ClassTest.h"
#include "Engine.h"
#include "Owner.h"
#include "Processor.h"
#include "TABLES.h"
#include "ZVConnect.h"
#include "ZelkError.h"
#include "ZelkJoin.h"

namespace {

// A native class of an extension.
class NativeWindow : public ZelkAss {
 public:
  NativeWindow() {}
  NativeWindow(Variable* object, void* unused) : ZelkAss(object, unused) {}
  ~NativeWindow() override { ++Destroyed; }
  static int Destroyed;
};
int NativeWindow::Destroyed = 0;

class JoinTest : public ClassTest {
 protected:
  void SetUp() override {
    ClassTest::SetUp();
    Window = Define("Window", {}, {"title"});
  }

  // A script object listed among the engine's live objects for as long as
  // the test holds it (or until Die).
  struct Live {
    explicit Live(VarClass* cls) : Value(*cls, nullptr, 0) { ::Engine::Active.InsertObject(Value.GetObject()); }
    ~Live() { Die(); }
    void Die() {
      if (Value.GetType() == ZV_EMPTY) return;
      ::Engine::Active.RemovePtr(Value.GetObject());
      Value.Clear();
    }
    int32_t AssID() const { return Value.GetObject()->GetAssID(); }
    Variable Value;
  };

  static int32_t Address(const ZelkAss* native) { return (int32_t)(uintptr_t)native; }

  VarClass* Window = nullptr;
};

TEST_F(JoinTest, JoiningAnInstancePairsBothSides) {
  Live script(Window);
  NativeWindow native(&script.Value, nullptr);
  EXPECT_EQ(script.Value.GetObject()->GetID(), native.GetObjectID());
  EXPECT_EQ(Address(&native), script.AssID());
  EXPECT_EQ(&script.Value, native.GetZelkObject());
}

TEST_F(JoinTest, JoiningThroughAPointerJoinsThePointedObject) {
  Live script(Window);
  Variable pointer(&script.Value);
  ASSERT_EQ(ZV_POINTER, pointer.GetType());
  NativeWindow native;
  native.Join(&pointer, nullptr);
  EXPECT_EQ(0, LastErrorCode());
  EXPECT_EQ(Address(&native), script.AssID());
  EXPECT_EQ(&script.Value, native.GetZelkObject());
}

TEST_F(JoinTest, OnlyScriptObjectsCanBeJoined) {
  Variable number = (int32_t)5;
  Variable text = MakeString("text");
  for (Variable* value : {&number, &text}) {
    NativeWindow native;
    native.Join(value, nullptr);
    EXPECT_EQ(ERR_NON_OBJECT, LastErrorCode());
    EXPECT_EQ(0, native.GetObjectID());
    EXPECT_EQ(nullptr, native.GetZelkObject());
    ClearErrors();
  }
  NativeWindow native;
  native.Join(nullptr, nullptr);
  EXPECT_EQ(0, LastErrorCode());
  EXPECT_EQ(0, native.GetObjectID());
}

TEST_F(JoinTest, DestroyingTheNativeObjectClearsTheAssociation) {
  Live script(Window);
  {
    NativeWindow native(&script.Value, nullptr);
    ASSERT_NE(0, script.AssID());
  }
  EXPECT_EQ(0, script.AssID());
}

TEST_F(JoinTest, ANativeObjectOutlivingItsScriptObjectFindsNothing) {
  Live other(Window);
  NativeWindow otherNative(&other.Value, nullptr);
  auto* native = new NativeWindow;
  {
    Live script(Window);
    native->Join(&script.Value, nullptr);
  }
  EXPECT_EQ(nullptr, native->GetZelkObject());
  delete native;
  EXPECT_EQ(0, LastErrorCode());
  EXPECT_EQ(Address(&otherNative), other.AssID());
}

// The extension's destructor handler finds its native object through the
// association and deletes it while the script object dies.
TEST_F(JoinTest, TheNativeObjectDiesWithItsScriptObject) {
  Engine.Destructor = [](VarClass*, ZObject* object) {
    delete reinterpret_cast<NativeWindow*>((uintptr_t)(uint32_t)object->GetAssID());
  };
  Live script(Window);
  new NativeWindow(&script.Value, nullptr);
  NativeWindow::Destroyed = 0;
  script.Die();
  EXPECT_EQ(1, NativeWindow::Destroyed);
  EXPECT_EQ(0, LastErrorCode());
}

TEST_F(JoinTest, CopiesAndAssignmentsAreNotJoined) {
  Live first(Window), second(Window);
  NativeWindow source(&first.Value, nullptr);
  NativeWindow target(&second.Value, nullptr);
  NativeWindow copy(source);
  EXPECT_EQ(0, copy.GetObjectID());
  EXPECT_EQ(Address(&source), first.AssID());
  target = source;
  EXPECT_EQ(0, target.GetObjectID());
  // The target's script object no longer names the unjoined target.
  EXPECT_EQ(0, second.AssID());
  EXPECT_EQ(Address(&source), first.AssID());
  EXPECT_EQ(&first.Value, source.GetZelkObject());
}

TEST_F(JoinTest, BreakJointEndsTheJoinAndDoesNothingWhenUnjoined) {
  Live script(Window);
  NativeWindow native(&script.Value, nullptr);
  native.BreakJoint();
  EXPECT_EQ(0, native.GetObjectID());
  EXPECT_EQ(0, script.AssID());
  native.BreakJoint();
  EXPECT_EQ(0, LastErrorCode());
}

TEST_F(JoinTest, AnOlderPartnerDoesNotClearANewerOne) {
  Live script(Window);
  auto* older = new NativeWindow(&script.Value, nullptr);
  NativeWindow newer(&script.Value, nullptr);
  EXPECT_EQ(Address(&newer), script.AssID());
  delete older;
  EXPECT_EQ(Address(&newer), script.AssID());
}

TEST_F(JoinTest, JoiningAnotherObjectReleasesTheFirst) {
  Live first(Window), second(Window);
  NativeWindow native(&first.Value, nullptr);
  native.Join(&second.Value, nullptr);
  EXPECT_EQ(0, first.AssID());
  EXPECT_EQ(Address(&native), second.AssID());
  EXPECT_EQ(&second.Value, native.GetZelkObject());
}

// A busy script object whose owning value let go of it waits in the
// deferred-deletion table; it must not keep naming a destroyed native object.
TEST_F(JoinTest, AParkedScriptObjectLosesTheAssociationOfADyingNativeObject) {
  Live script(Window);
  Object* object = script.Value.GetObject();
  auto* native = new NativeWindow(&script.Value, nullptr);
  ::Engine::Active.RemovePtr(object);
  VarTableIDItem* record = static_cast<VarTableIDItem*>(::Engine::Deleted.InsertLong((int32_t)(uintptr_t)object));
  ASSERT_NE(nullptr, record);
  record->Value.Move(script.Value);
  EXPECT_EQ(nullptr, native->GetZelkObject());
  delete native;
  EXPECT_EQ(0, object->GetAssID());
  record->Value.Clear();
  ::Engine::Deleted.RemoveLong((int32_t)(uintptr_t)object);
}

// The processor of the item that a look-up finds under the thread ID.
Processor* Entered(ZelkList& list, int32_t threadID) {
  ZelkListItem* item = static_cast<ZelkListItem*>(list.LookLong(threadID));
  return item ? item->Zelk : nullptr;
}

TEST(ZelkListTest, ProcessorsAreEnteredByThreadAndMovedByCopies) {
  Owner::SetIniFileName((::testing::TempDir() + "zelklist_absent.ini").c_str());
  ZVConnect* registry = new ZVConnect;
  Processor* first = new Processor(registry);
  Processor* second = first->CreateProcessor(0);
  ASSERT_NE(nullptr, second);
  const int32_t thread = (int32_t)first->GetThreadID();
  ASSERT_EQ(thread, (int32_t)second->GetThreadID());
  {
    ZelkList list(4);
    list.InsertObject(first);
    list.InsertObject(second);
    list.InsertObject(nullptr);
    EXPECT_EQ(2, list.GetnItems());
    EXPECT_EQ(second, Entered(list, thread));
    EXPECT_EQ(nullptr, Entered(list, thread + 1));

    // The keyed copy holds one item per thread ID.
    ZelkList copy(list);
    EXPECT_EQ(1, copy.GetnItems());
    EXPECT_NE(nullptr, Entered(copy, thread));
    EXPECT_EQ(nullptr, Entered(list, thread));
  }
  EXPECT_EQ(1024u, ZelkList().GetnBuckets());
  delete second;
  delete first;
  delete registry;
  Owner::SetIniFileName(nullptr);
}

}  // namespace
