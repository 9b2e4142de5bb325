/*
 * Provides a recording engine and a fixture for tests that need classes and instances. TestEngine
 * keeps a map from object id to live instance and logs constructor, destructor and dump calls in
 * lists, with optional hooks for tests that need a reaction. ClassTest installs its own services,
 * makes sure the built-in classes exist, and builds further classes either loose or entered in the
 * shared class table. Tear-down first checks that no instance is left, then unlinks and removes
 * the classes, so the table does not carry them into the next test.
 */
#include "ClassTest.h"

#include "TABLES.h"
#include "ZelkError.h"

// ---------------------------------------------------------------- TestEngine

bool TestEngine::MoveToDeleted(Object* object) {
  int32_t id = object->GetID();
  // An id of zero means the object was never entered in Active, so there is nothing to erase. An
  // unknown nonzero id is reported, and the object is marked removed without reaching the base
  // call.
  if (id) {
    auto it = Active.find(id);
    if (it == Active.end()) {
      object->SetRemoved();
      ZelkError(ERR_INNER_ERROR, __LINE__, "TestEngine", nullptr);
      return false;
    }
    Active.erase(it);
  }
  return TestServices::MoveToDeleted(object);
}

void TestEngine::RunConstructor(VarClass* cls, Variable& value, VarRegister* args, int count) {
  // Registration comes before the base call; if the instance were moved to the deleted ones during
  // that call, MoveToDeleted would otherwise report its id as unknown.
  if (value.GetType() == ZV_OBJECT) AddToActive(static_cast<ZObject*>(value.GetObject()));
  if (cls) ConstructorRuns.push_back(cls->GetClassName());
  TestServices::RunConstructor(cls, value, args, count);
}

void TestEngine::ShiftToActive(Object* object) {
  TestServices::ShiftToActive(object);
  auto it = Active.find(object->GetID());
  // Only an existing entry is repointed; an id that is not in the map is not added.
  if (it != Active.end()) it->second = static_cast<ZObject*>(object);
}

void TestEngine::AddToActive(ZObject* object) {
  if (object->GetID()) Active[object->GetID()] = object;
}

void TestEngine::RemoveFromActive(ZObject* object) {
  // Makes a repeated call harmless: the first one erased the id, so a second lookup would report
  // an error.
  if (object->IsRemoved()) return;
  if (object->GetID()) {
    auto it = Active.find(object->GetID());
    if (it == Active.end()) ZelkError(ERR_INNER_ERROR, __LINE__, "TestEngine", nullptr);
    else Active.erase(it);
  }
  object->SetRemoved();
}

int TestEngine::RunObjectConstructor(VarClass* cls, ZObject* object, VarRegister* args, int count) {
  // Registers the instance, then shares the logging with _RunObjectConstructor, which leaves
  // Active alone.
  AddToActive(object);
  return _RunObjectConstructor(cls, object, args, count);
}

int TestEngine::_RunObjectConstructor(VarClass* cls, ZObject*, VarRegister*, int) {
  ConstructorRuns.push_back(cls->GetClassName());
  return 1;
}

void TestEngine::RunObjectCopyConstructor(Variable& copyConstructor, ZObject* object, Variable& source) {
  ++CopyConstructorRuns;
  if (CopyConstructor) CopyConstructor(copyConstructor, object, source);
}

int TestEngine::RunObjectDestructor(VarClass* cls, ZObject* object) {
  // Logged before the hook runs, so if the hook destroys a second object, the outer class still
  // comes first in the list.
  DestructorRuns.push_back(cls->GetClassName());
  if (Destructor) Destructor(cls, object);
  return 1;
}

int TestEngine::RunDumpConstructor(VarClass*, ZObject*, VarRegister& argument) {
  const char* text = argument.GetVar().GetData();
  DumpArguments.push_back(text ? text : "");
  return 1;
}

// ---------------------------------------------------------------- Args

Args::Args(std::initializer_list<Variable> values) : Values(values) {
  // Each register points at an element of Values, so Values must not be resized once the registers
  // exist.
  Regs.reserve(Values.size());
  for (Variable& value : Values) Regs.emplace_back(&value);
}

// ---------------------------------------------------------------- ClassTest

void ClassTest::SetUp() {
  ValueTest::SetUp();
  SetValueServices(&Classes);
  struct BuiltIn {
    uint16_t ID;
    const char* Name;
  };
  const BuiltIn builtIns[] = {
      {CID_VECTOR, "Vector"}, {CID_STRING, "String"}, {CID_FUNCTION, "Function"},
      {CID_NUMBER, "Number"}, {CID_DUMP, "Dump"},     {CID_SFUNCTION, "SFunction"},
  };
  for (const BuiltIn& builtIn : builtIns) {
    // The name table must give each built-in name its fixed id; otherwise Define would enter the
    // class under a different one.
    ASSERT_EQ(builtIn.ID, ID(builtIn.Name));
    if (!ClassRegistry::_GetClass(builtIn.ID)) Define(builtIn.Name);
  }
  ClearErrors();
}

void ClassTest::TearDown() {
  // These are EXPECT checks, not ASSERT, so the clean-up below still runs after a failure.
  EXPECT_TRUE(Engine.Active.empty()) << Engine.Active.size() << " instance(s) left live";
  EXPECT_TRUE(Engine.Deleted.empty()) << Engine.Deleted.size() << " object(s) left parked";
  // Classes built outside the table may derive from entered ones, never the
  // other way round.
  for (auto it = Built.rbegin(); it != Built.rend(); ++it) {
    VarClass* cls = *it;
    if (cls->IsComplete())
      for (int i = 0; i < cls->GetNumberParents(); ++i) cls->GetParent(i)->RemoveChild(cls);
    delete cls;
  }
  // Goes backwards so that a derived class is unlinked while its parents still exist: with A
  // defined before B : A, B goes first.
  for (auto it = Entered.rbegin(); it != Entered.rend(); ++it) {
    VarClass* cls = *it;
    if (cls->IsComplete())
      for (int i = 0; i < cls->GetNumberParents(); ++i) cls->GetParent(i)->RemoveChild(cls);
    ClassRegistry::Class.RemoveWord(cls->GetClassName());
  }
  // The cache could otherwise still hand out classes that have just been removed.
  ClassRegistry::ClearClassCache();
  SetValueServices(&Services);
  ValueTest::TearDown();
}

std::string ClassTest::Name(uint16_t id) {
  const char* name = Token::_GetIDName(id);
  return name ? name : "";
}

VarClass* ClassTest::Build(uint16_t id, std::vector<VarClass*> parents, std::vector<const char*> fields,
                           std::vector<const char*> members) {
  std::vector<Variable> fieldNames;
  for (const char* field : fields) fieldNames.emplace_back((int32_t)ID(field));
  std::vector<Variable> memberNames;
  for (const char* member : members) memberNames.emplace_back((int32_t)ID(member));
  // Empty lists go in as null with a count of zero. The name arrays are locals and end with this
  // call.
  VarClass* cls = new VarClass(parents.empty() ? nullptr : parents.data(), (unsigned short)parents.size(), id,
                               fieldNames.empty() ? nullptr : fieldNames.data(), (unsigned short)fieldNames.size(),
                               memberNames.empty() ? nullptr : memberNames.data(),
                               (unsigned short)memberNames.size());
  Built.push_back(cls);
  return cls;
}

VarClass* ClassTest::Define(const char* name, std::vector<VarClass*> parents, std::vector<const char*> fields,
                            std::vector<const char*> members) {
  uint16_t id = ID(name);
  VarClass* cls = Build(id, parents, fields, members);
  // Takes the class back off the list Build put it on; left there, TearDown would delete it and
  // also remove it through the table.
  Built.pop_back();
  ClassTableItem* item = static_cast<ClassTableItem*>(ClassRegistry::Class.InsertWord(id));
  item->Class = cls;
  ClassRegistry::ClearClassCache();
  Entered.push_back(cls);
  return cls;
}

void ClassTest::Undefine(uint16_t id) {
  for (auto it = Entered.begin(); it != Entered.end(); ++it) {
    VarClass* cls = *it;
    if (cls->GetClassName() != id) continue;
    if (cls->IsComplete())
      for (int i = 0; i < cls->GetNumberParents(); ++i) cls->GetParent(i)->RemoveChild(cls);
    // Erasing invalidates the iterator, which is why the function returns from inside the loop. An
    // id that was never defined falls through with no effect.
    Entered.erase(it);
    ClassRegistry::Class.RemoveWord(id);
    ClassRegistry::ClearClassCache();
    return;
  }
}

Variable& ClassTest::Field(const Variable& value, const char* name) {
  // The instance's class must have a field of this name, because the lookup result is dereferenced
  // directly.
  Variable* field = (*Obj(value))(name);
  return *field;
}
