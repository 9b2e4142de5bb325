// Start-up and shut-down of the primary engine: the built-in classes and the
// basic constants it makes, the value services it installs and takes back,
// the kept file names, the code reset, the tables of live and deferred
// objects, and a second primary engine after the first one is gone.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "Func.h"
#include "Owner.h"
#include "ScriptHarness.h"
#include "Token.h"
#include "ValueServices.h"
#include "VarClass.h"
#include "ZObject.h"
#include "ZelkError.h"

namespace {

// The engine of these tests, with the protected start-up members it checks.
class StartupEngine : public ScriptEngine {
 public:
  explicit StartupEngine(ZVConnect* registry) : ScriptEngine(registry) {}

  using Engine::AddToFileList;
  using Engine::GetNumbClasses;
};

class EngineStartupTest : public ::testing::Test {
 protected:
  // Order matters here: the ini name is set before the engine is built, and ServicesBefore is
  // taken before the constructor puts its own value services in place. Taken later, it would hold
  // the engine's services, and the comparisons in the tests would prove nothing.
  void SetUp() override {
    Owner::SetIniFileName((::testing::TempDir() + "enginestartup_absent.ini").c_str());
    ServicesBefore = &Services();
    Registry = new ZVConnect;
    E = new StartupEngine(Registry);
  }
  // The engine goes before the registry it was built with. E may be the second engine of the last
  // test, or null, which delete accepts.
  void TearDown() override {
    delete E;
    delete Registry;
    Owner::SetIniFileName(nullptr);
  }

  // The value of a basic constant, or null when it is not defined.
  static const Variable* Constant(const char* name) {
    // The result points at the node inside the table's definition, not at a copy made here. Do not
    // keep it past the engine, whose deletion empties Token::Constants.
    ConstTableItem* item = Token::Constants.Look(Token::GetNameID(name));
    return item ? &item->Definition.Node() : nullptr;
  }

  ValueServices* ServicesBefore = nullptr;
  ZVConnect* Registry = nullptr;
  StartupEngine* E = nullptr;
};

// One expected row. Parents holds only the direct parents, in the order in which GetParent numbers
// them.
struct FixedClass {
  uint16_t ID;
  const char* Name;
  std::vector<uint16_t> Parents;
};

// SFunction (53) lists 40 and 2 but not 61, because BaseString is a parent of String and so only
// an indirect ancestor of SFunction.
const FixedClass kFixedClasses[] = {
    {40, "Function", {}},      {61, "BaseString", {}}, {2, "String", {61}}, {53, "SFunction", {40, 2}},
    {41, "Zelk", {}},          {1, "Vector", {}},      {42, "Number", {}},  {48, "Pointer", {}},
    {57, "Silent", {}},        {49, "Dump", {}},
};

// An ASSERT in a helper ends only the helper, so a calling test goes on after a failure here. The
// null check and the parent count come first because the lines after them dereference the class
// and index its parents.
void ExpectFixedClasses() {
  for (const FixedClass& c : kFixedClasses) {
    VarClass* cls = ClassRegistry::_GetClass(c.ID);
    ASSERT_NE(cls, nullptr) << c.Name;
    EXPECT_EQ(cls->GetClassName(), c.ID) << c.Name;
    EXPECT_STREQ(Token::_GetIDName(c.ID), c.Name);
    ASSERT_EQ(cls->GetNumberParents(), c.Parents.size()) << c.Name;
    for (size_t i = 0; i < c.Parents.size(); ++i) EXPECT_EQ(cls->GetParent((int)i)->GetClassName(), c.Parents[i]);
  }
}

TEST_F(EngineStartupTest, TheTenFixedClassesWithTheirParents) {
  ExpectFixedClasses();
  // The built-in library's module texts add their own classes after these.
  EXPECT_GE(E->GetNumbClasses(), 10);
  // BaseString is reached through String.
  VarClass* sfunction = ClassRegistry::_GetClass(53);
  EXPECT_TRUE(sfunction->IsInheritFrom(61));
  EXPECT_TRUE(sfunction->IsInheritFrom(40));
  EXPECT_FALSE(sfunction->IsInheritFrom(1));
  // By the table, 53 has the direct parents 40 and 2, and 2 brings in 61. That makes three
  // ancestors, one more than the two that GetNumberParents reports.
  EXPECT_EQ(sfunction->GetPDListLen(), 3);
}

TEST_F(EngineStartupTest, TheSystemClassHasItsSingleInstance) {
  EXPECT_EQ(Engine::GetZelkClass(), ClassRegistry::_GetClass(41));
  Variable& instance = Engine::GetZelkInstance();
  // The type is asserted first, since GetObject on the next line is meaningful only for an object
  // value.
  ASSERT_EQ(instance.GetType(), ZV_OBJECT);
  EXPECT_EQ(instance.GetObject()->GetClass(), Engine::GetZelkClass());
  // The system module text keeps a global of the system class of its own.
  EXPECT_GE(Engine::GetNumbActive(), 1);
}

TEST_F(EngineStartupTest, BasicConstants) {
  const Variable* t = Constant("TRUE");
  const Variable* f = Constant("FALSE");
  const Variable* null = Constant("NULL");
  const Variable* empty = Constant("EMPTY");
  const Variable* cr = Constant("CR");
  const Variable* pi = Constant("PI");
  // All six pointers are checked at once, so the dereferences below cannot meet a null.
  ASSERT_TRUE(t && f && null && empty && cr && pi);
  EXPECT_EQ(t->GetType(), ZV_BOOLEAN);
  EXPECT_EQ(t->GetLong(), 1);
  EXPECT_EQ(f->GetType(), ZV_BOOLEAN);
  EXPECT_EQ(f->GetLong(), 0);
  // NULL is the integer 0 and not an empty value; the empty type belongs to EMPTY alone among
  // these constants. This is why a script can compute NULL + 1.
  EXPECT_EQ(null->GetType(), ZV_INT);
  EXPECT_EQ(null->GetLong(), 0);
  EXPECT_EQ(empty->GetType(), ZV_EMPTY);
  ASSERT_EQ(cr->GetType(), ZV_STRING);
  EXPECT_EQ(cr->GetLen(), 2);
  EXPECT_STREQ(cr->GetData(), "\r\n");
  ASSERT_EQ(pi->GetType(), ZV_DOUBLE);
  double value = pi->GetDouble();
  uint64_t bits;
  // The bits are compared instead of the value within a tolerance, so an error in the last place
  // of the double also fails. Copying with memcpy reads them without breaking the aliasing rules.
  memcpy(&bits, &value, sizeof bits);
  EXPECT_EQ(bits, 0x400921FB54442D18ull);
}

TEST_F(EngineStartupTest, ScriptsSeeTheConstants) {
  EXPECT_EQ(E->Run("trace typeof(TRUE), \" \", NULL + 1, \" \", typeof(PI);"), 0) << E->Errors();
  EXPECT_EQ(E->Output(), "boolean 1 double");
}

TEST_F(EngineStartupTest, TheEngineServicesAnswerWhileThePrimaryLives) {
  EXPECT_NE(&Services(), ServicesBefore);
  EXPECT_TRUE(Services().HasProcessor());
  // Both look-ups must give the same address: the installed services answer from the shared class
  // registry, not from a list of their own.
  EXPECT_EQ(Services().FindClass(2), ClassRegistry::_GetClass(2));
  EXPECT_TRUE(E->HasStack());
  EXPECT_EQ(E->GetDepth(), 0);
}

TEST_F(EngineStartupTest, FileNamesAreSharedByExactText) {
  const char* first = E->AddToFileList("/src/a.zk");
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "/src/a.zk");
  // The text now lies in another buffer, so getting the first pointer back shows that names are
  // matched by content and not by address.
  std::string again = "/src/a.zk";
  EXPECT_EQ(E->AddToFileList(again.c_str()), first);
  const char* upper = E->AddToFileList("/src/A.zk");
  ASSERT_NE(upper, nullptr);
  EXPECT_NE(upper, first);
  EXPECT_STREQ(upper, "/src/A.zk");
  EXPECT_EQ(E->AddToFileList("/src/b.zk"), E->AddToFileList("/src/b.zk"));
  // Asked again after another name was added, the list must still return the earlier pointer, so
  // callers can compare kept names by address.
  EXPECT_EQ(E->AddToFileList("/src/A.zk"), upper);
}

TEST_F(EngineStartupTest, ClearCodeKeepsTheCodeOfBusyFunctions) {
  // Both functions are called once so that each has compiled code; without the calls there might
  // be nothing for ClearCode to drop.
  ASSERT_EQ(E->Run("global f = <| return 1; |>; global g = <| return 2; |>; f(); g();"), 0) << E->Errors();
  VFunc* f = Engine::Globals.Look(Token::GetNameID("f"))->GetFunction();
  VFunc* g = Engine::Globals.Look(Token::GetNameID("g"))->GetFunction();
  ASSERT_TRUE(f && g);
  ASSERT_NE(f->GetCode(), nullptr);
  ASSERT_NE(g->GetCode(), nullptr);
  // The busy mark stands in for a call in progress. ClearCode has to leave such a function its
  // code, while the idle g loses its own. The mark is taken off again below.
  f->SetBusy();
  E->ClearCode();
  EXPECT_NE(f->GetCode(), nullptr);
  EXPECT_EQ(g->GetCode(), nullptr);
  f->ResetBusy();
  // The next call compiles again.
  EXPECT_EQ(E->Run("trace g();"), 0) << E->Errors();
  EXPECT_EQ(E->Output(), "2");
  EXPECT_NE(g->GetCode(), nullptr);
}

// A script object built by hand, outside every table.
struct LooseObject {
  Variable Owner;
  ZObject* Object;
  // The object gets Owner as its record, and Owner is then made to refer back to the object, so
  // the two point at each other. Nothing here frees the object: each test must destroy it, or hand
  // it over to the deferred table. Tests that destroy it empty Owner first, so that the record
  // never names a destroyed object.
  explicit LooseObject(VarClass* cls) {
    Object = new ZObject(cls, &Owner);
    Owner.SetRaw(ZV_OBJECT, (uint32_t)(uintptr_t)Object, cls->GetClassName());
  }
};

TEST_F(EngineStartupTest, RemovingAnObjectThatIsNotActiveIsAnInternalError) {
  LooseObject loose(ClassRegistry::_GetClass(49));
  ASSERT_NE(loose.Object->GetID(), 0);
  Engine::RemoveFromActive(loose.Object);
  EXPECT_EQ(E->GetLastError(), ERR_INNER_ERROR);
  // The position is matched as literal text, number included. It tells this failure from the
  // refused parking below, which reports 997.
  EXPECT_NE(E->Errors().find("CPP File: ENGINE, Line: 985,\r\n"), std::string::npos) << E->Errors();
  // The object counts as removed even though the removal was reported as an error.
  EXPECT_TRUE(loose.Object->IsRemoved());
  E->TakeError();
  loose.Owner.SetEmptyType();
  loose.Object->Destroy();
}

TEST_F(EngineStartupTest, ActiveEntriesComeAndGo) {
  LooseObject loose(ClassRegistry::_GetClass(49));
  // Counts are compared with a starting value because the system module already keeps an object
  // active.
  int32_t before = Engine::GetNumbActive();
  Engine::AddToActive(loose.Object);
  EXPECT_EQ(Engine::GetNumbActive(), before + 1);
  Engine::RemoveFromActive(loose.Object);
  EXPECT_EQ(Engine::GetNumbActive(), before);
  EXPECT_TRUE(loose.Object->IsRemoved());
  // A removed object is not looked for again.
  Engine::RemoveFromActive(loose.Object);
  EXPECT_EQ(E->GetErrorStatus(), 0u) << E->Errors();
  loose.Owner.SetEmptyType();
  loose.Object->Destroy();
}

TEST_F(EngineStartupTest, ParkedObjectsKeepTheirOwnersRecord) {
  LooseObject loose(ClassRegistry::_GetClass(49));
  Engine::AddToActive(loose.Object);
  int32_t before = Engine::GetNumbDeleted();
  // Parking moves the object from the active table to the deferred one. The old owner becomes
  // empty, and a new entry, keyed by the object's address, becomes the object's own record.
  ASSERT_TRUE(Services().MoveToDeleted(loose.Object));
  EXPECT_EQ(loose.Owner.GetType(), ZV_EMPTY);
  EXPECT_TRUE(loose.Object->IsRemoved());
  EXPECT_EQ(Engine::GetNumbDeleted(), before + 1);
  Variable* entry = Engine::Deleted.Look((int32_t)(uintptr_t)loose.Object);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetObject(), loose.Object);
  EXPECT_EQ(loose.Object->GetSelf(), entry);
  // Releasing the entry destroys the object, which is no longer busy.
  Engine::FreeDeleted(loose.Object);
  EXPECT_EQ(Engine::GetNumbDeleted(), before);
}

TEST_F(EngineStartupTest, ParkingAnObjectThatIsNotActiveIsRefused) {
  LooseObject loose(ClassRegistry::_GetClass(49));
  int32_t before = Engine::GetNumbDeleted();
  // A refusal must leave everything as it was: no new entry, and Owner still refers to the object.
  // The test therefore still has to destroy it.
  EXPECT_FALSE(Services().MoveToDeleted(loose.Object));
  EXPECT_NE(E->Errors().find("CPP File: ENGINE, Line: 997,\r\n"), std::string::npos) << E->Errors();
  EXPECT_EQ(Engine::GetNumbDeleted(), before);
  EXPECT_EQ(loose.Owner.GetObject(), loose.Object);
  E->TakeError();
  loose.Owner.SetEmptyType();
  loose.Object->Destroy();
}

TEST_F(EngineStartupTest, ASecondPrimaryEngineBuildsEverythingAgain) {
  // The script leaves a vector, a class and an instance of it in globals, so the shut-down has
  // real contents to clear.
  ASSERT_EQ(E->Run("global keep = instance Vector(3); class Temp { a; }; global t = instance Temp();"), 0)
      << E->Errors();
  ASSERT_NE(ClassRegistry::_GetClass(Token::GetNameID("Temp")), nullptr);
  delete E;
  // Set to null so that TearDown cannot delete the first engine again if the test ends before the
  // second one exists.
  E = nullptr;
  // Everything shared is gone, and the services are what they were.
  EXPECT_EQ(&Services(), ServicesBefore);
  EXPECT_EQ(ClassRegistry::_GetClass(2), nullptr);
  EXPECT_EQ(Engine::GetZelkClass(), nullptr);
  EXPECT_EQ(Engine::GetNumbActive(), 0);
  EXPECT_EQ(Engine::GetNumbDeleted(), 0);
  EXPECT_EQ(Engine::Globals.GetnItems(), 0);
  EXPECT_EQ(Token::Constants.GetnItems(), 0);
  EXPECT_EQ(Engine::OP[1], nullptr);

  E = new StartupEngine(Registry);
  ExpectFixedClasses();
  EXPECT_EQ(ClassRegistry::_GetClass(Token::GetNameID("Temp")), nullptr);
  ASSERT_NE(Constant("PI"), nullptr);
  EXPECT_EQ(Constant("TRUE")->GetType(), ZV_BOOLEAN);
  // Temp now has the member b instead of a, so this runs only if nothing of the first engine's
  // class is left. A boolean constant is traced by name, which gives "4 TRUE".
  EXPECT_EQ(E->Run("class Temp { b; }; new t = instance Temp(); t.b = 4; trace t.b, \" \", TRUE;"), 0)
      << E->Errors();
  EXPECT_EQ(E->Output(), "4 TRUE");
}

}  // namespace
