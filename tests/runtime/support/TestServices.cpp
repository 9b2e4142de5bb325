/*
 * Stands in for the engine behind the value code, answering from maps held in one object and
 * counting most service calls as they arrive. Install puts the double in place of the current
 * services and Uninstall puts those back. Between the two, script objects report their clears and
 * destructions to it through a file-wide pointer. A deleted object's record moves into the map of
 * parked objects until RemoveDeleted drops it. The Fail flags and the two callbacks let a test
 * steer the answers.
 */
#include "TestServices.h"

#include <stdio.h>

#include "Buffer.h"
#include "ZelkError.h"

namespace {

TestServices* g_current = nullptr;

struct NamedID {
  uint16_t ID;
  const char* Name;
};

// The fixed vocabulary that the value code asks for.
const NamedID kBuiltInClasses[] = {
    {CID_VECTOR, "Vector"},   {CID_STRING, "String"}, {CID_FUNCTION, "Function"},
    {CID_ZELK, "Zelk"},       {CID_NUMBER, "Number"}, {CID_POINTER, "Pointer"},
    {CID_DUMP, "Dump"},       {CID_SFUNCTION, "SFunction"},
};
const NamedID kMethodNames[] = {
    {43, "Char"}, {44, "Integer"}, {45, "Float"}, {46, "Double"},
};

// Class pointers are only FakeClass records in disguise: pass in none that this table did not hand
// out, and never use one as a real VarClass.
FakeClass* Fake(VarClass* cls) { return reinterpret_cast<FakeClass*>(cls); }
VarClass* Opaque(FakeClass* cls) { return reinterpret_cast<VarClass*>(cls); }

}  // namespace

TestInstance::~TestInstance() {
  if (g_current) g_current->InstanceDestructions++;
}

void TestInstance::_Clear() {
  Tag = 0;
  if (g_current) g_current->InstanceClears++;
}

TestServices::TestServices() {
  for (const NamedID& c : kBuiltInClasses) AddClass(c.ID, c.Name);
  for (const NamedID& m : kMethodNames) Names[m.ID] = m.Name;
  AddClass(kTestClassID, "TestClass");
  AddClass(kOtherClassID, "OtherClass", {kTestClassID});
}

TestServices::~TestServices() {
  Uninstall();
  // A test that left objects parked has failed already; their records are
  // dropped without releasing them, so that the failure is not followed by a
  // release through services that are gone.
  for (auto& entry : Deleted) entry.second.SetEmptyType();
}

TestServices* TestServices::Current() { return g_current; }

// A second call must do nothing: Previous would otherwise become this double itself, and Uninstall
// could no longer bring back the earlier services.
void TestServices::Install() {
  if (Installed) return;
  Previous = &Services();
  SetValueServices(this);
  g_current = this;
  Installed = true;
}

// Nested doubles must be uninstalled in reverse order, since each one restores the services it
// found.
void TestServices::Uninstall() {
  if (!Installed) return;
  SetValueServices(Previous);
  if (g_current == this) g_current = nullptr;
  Installed = false;
}

bool TestServices::MoveToDeleted(Object* object) {
  Calls.MoveToDeleted++;
  // The removed mark is set before the failure check, so an object that fails to park carries it
  // too.
  object->SetRemoved();
  if (FailMoveToDeleted) {
    // What the engine does when the object's ID is missing from the table of
    // live objects: an internal error, and the object is not parked.
    ZelkError(ERR_INNER_ERROR, __LINE__, "TestServices", nullptr);
    return false;
  }
  // Later insertions do not move a map's entries, so the record's address holds while the object
  // is parked.
  Variable& entry = Deleted[object];
  entry.Move(*object->GetSelf());
  return true;
}

void TestServices::RemoveDeleted(Object* object) {
  Calls.RemoveDeleted++;
  Deleted.erase(object);
}

VarClass* TestServices::FindClass(uint16_t classID) {
  Calls.FindClass++;
  FindClassIDs.push_back(classID);
  return Class(classID);
}

const char* TestServices::GetIDName(uint16_t nameID) {
  auto it = Names.find(nameID);
  return it == Names.end() ? nullptr : it->second.c_str();
}

uint16_t TestServices::GetClassID(VarClass* cls) { return IDOf(cls); }

// Looks only in the class's own list, without climbing: OtherClass against 100 gives 1, but
// TestClass against 100 gives 0.
int TestServices::IsInheritFrom(VarClass* cls, uint16_t classID) {
  if (!cls) return 0;
  for (uint16_t parent : Fake(cls)->Parents)
    if (parent == classID) return 1;
  return 0;
}

bool TestServices::RebuildAsDump(Object* object, VarClass* dumpClass) {
  Calls.RebuildAsDump++;
  if (FailRebuild) return false;
  // Read first, because the construction below overwrites the object in place, without running a
  // destructor.
  Variable* self = object->GetSelf();
  new (object) TestInstance(dumpClass, self);
  return true;
}

Object* TestServices::NewInstance(VarClass* cls, Variable* self) {
  Calls.NewInstance++;
  if (FailNewInstance) return nullptr;
  return new TestInstance(cls, self);
}

Object* TestServices::CopyInstance(const Variable& source, Variable* self) {
  Calls.CopyInstance++;
  if (FailNewInstance) return nullptr;
  Object* from = source.GetObject();
  VarClass* cls = from ? from->GetClassField() : nullptr;
  // Without a live object the class comes from the stored ID, looked up through Class so that the
  // FindClass count stays untouched, and Tag stays 0.
  if (!cls) cls = Class(source.GetStoredClassID());
  TestInstance* copy = new TestInstance(cls, self);
  if (copy && from) copy->Tag = static_cast<TestInstance*>(from)->Tag;
  return copy;
}

int TestServices::CastInstance(Object* object, VarClass* cls) {
  Calls.CastInstance++;
  object->SetClass(cls);
  return 1;
}

void TestServices::RunConstructor(VarClass* cls, Variable& value, VarRegister* args, int count) {
  Calls.RunConstructor++;
  if (Constructor) Constructor(cls, value, args, count);
}

void TestServices::ConstructorAbsent(VarClass*, VarRegister*, int, int) {
  Calls.ConstructorAbsent++;
  ZelkError(ERR_CONSTRUCTOR_ABSENT);
}

void TestServices::ShiftToActive(Object*) { Calls.ShiftToActive++; }

void TestServices::DeleteCode(VFunc*) { Calls.DeleteCode++; }

void TestServices::PrintParamItem(Buffer& out, const Variable& value) {
  Calls.PrintParamItem++;
  const char* name = Variable::GetTypeName(value.GetType());
  out.AddData(name ? name : "?");
  if (value.GetType() == ZV_INT) out.Printf(16, " %d", (int)value.GetLong());
}

bool TestServices::NumberByMethod(const Variable& value, uint16_t methodID, Variable& result) {
  Calls.NumberByMethod++;
  NumberMethodIDs.push_back(methodID);
  return NumberMethod ? NumberMethod(value, methodID, result) : false;
}

// Replacing a class frees its old record, so pointers handed out earlier for that ID become
// invalid.
VarClass* TestServices::AddClass(uint16_t id, const char* name, std::vector<uint16_t> parents) {
  std::unique_ptr<FakeClass>& slot = Classes[id];
  slot.reset(new FakeClass{id, name, std::move(parents)});
  Names[id] = name;
  return Opaque(slot.get());
}

// The name text stays, so GetIDName still answers for a removed class.
void TestServices::RemoveClass(uint16_t id) { Classes.erase(id); }

VarClass* TestServices::Class(uint16_t id) const {
  auto it = Classes.find(id);
  return it == Classes.end() ? nullptr : Opaque(it->second.get());
}

uint16_t TestServices::IDOf(VarClass* cls) { return cls ? Fake(cls)->ID : 0; }

Variable* TestServices::DeletedEntry(Object* object) {
  auto it = Deleted.find(object);
  return it == Deleted.end() ? nullptr : &it->second;
}
