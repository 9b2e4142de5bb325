// TestServices: the engine's side of the value model, played by a test double.
//
// Value code reaches the running system only through ValueServices (the
// table of deleted objects, the class table, name texts, script objects,
// constructors, the `Dump` rebuild). This double answers those calls the way
// the engine will, with small in-memory tables instead of the engine's, and
// counts every call so that a test can check which services an operation
// used. Classes are `FakeClass` records handed out as opaque `VarClass`
// pointers; script objects are `TestInstance` objects, which carry a `Tag`
// that copies keep, so a test can tell a copy from the original.
#pragma once

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Object.h"
#include "ValueServices.h"
#include "Variable.h"

// The blocks that Object::operator new handed out and operator delete has not
// yet taken back; defined by the run time's OBJECT module. A test compares it
// before and after to find leaked or doubly released heap objects.
int32_t ObjectBlocksInUse();

// Class IDs of the script classes that the double knows besides the built-in
// ones.
enum : uint16_t {
  kTestClassID = 100,   // "TestClass"
  kOtherClassID = 101,  // "OtherClass", derived from TestClass
};

// A class of the double's class table.
struct FakeClass {
  uint16_t ID;
  std::string Name;
  std::vector<uint16_t> Parents;  // full parent list, without the class itself
};

// The script object of the double: an instance-group object (exactly the size
// of the group, so that it can be built in place over a cleared String or
// Vector object) with one field of test data.
class TestInstance : public Object {
 public:
  TestInstance(VarClass* cls, Variable* self) : Object(cls, self), Tag(0) {}
  ~TestInstance() override;

  int32_t Tag;  // test data; CopyInstance copies it, _Clear resets it to 0

 protected:
  void _Clear() override;

 private:
  char Reserve[kInstanceObjectSize - sizeof(Object) - sizeof(int32_t)];
};

static_assert(sizeof(TestInstance) == kInstanceObjectSize,
              "TestInstance has the size of the instance group");

class TestServices : public ValueServices {
 public:
  TestServices();
  ~TestServices() override;
  TestServices(const TestServices&) = delete;
  TestServices& operator=(const TestServices&) = delete;

  // The double installed last (null when none is installed).
  static TestServices* Current();
  void Install();
  void Uninstall();

  // ---- ValueServices
  bool HasProcessor() override { return Processor; }
  bool MoveToDeleted(Object* object) override;
  void RemoveDeleted(Object* object) override;
  VarClass* FindClass(uint16_t classID) override;
  const char* GetIDName(uint16_t nameID) override;
  uint16_t GetClassID(VarClass* cls) override;
  int IsInheritFrom(VarClass* cls, uint16_t classID) override;
  bool RebuildAsDump(Object* object, VarClass* dumpClass) override;
  Object* NewInstance(VarClass* cls, Variable* self) override;
  Object* CopyInstance(const Variable& source, Variable* self) override;
  int CastInstance(Object* object, VarClass* cls) override;
  void RunConstructor(VarClass* cls, Variable& value, VarRegister* args, int count) override;
  void ConstructorAbsent(VarClass* cls, VarRegister* args, int count, int flag) override;
  void ShiftToActive(Object* object) override;
  void DeleteCode(VFunc* function) override;
  // Appends the type name, and for an int " <number>", so "int 7".
  void PrintParamItem(Buffer& out, const Variable& value) override;
  bool NumberByMethod(const Variable& value, uint16_t methodID, Variable& result) override;

  // ---- the class table
  // Adds (or replaces) a class; the name also becomes the text of the ID.
  VarClass* AddClass(uint16_t id, const char* name, std::vector<uint16_t> parents = {});
  void RemoveClass(uint16_t id);
  // The class of an ID without counting a FindClass call; null when unknown.
  VarClass* Class(uint16_t id) const;
  static uint16_t IDOf(VarClass* cls);

  // ---- the table of deleted objects
  bool IsParked(Object* object) const { return Deleted.count(object) != 0; }
  // The entry's value of a parked object, or null.
  Variable* DeletedEntry(Object* object);

  // ---- configuration
  bool Processor = true;            // HasProcessor
  bool FailMoveToDeleted = false;   // as the engine when the object ID is not active
  bool FailNewInstance = false;     // NewInstance and CopyInstance answer null
  bool FailRebuild = false;         // RebuildAsDump answers false
  // Conversion methods of script objects (Char 43 .. Double 46); unset:
  // no object has one.
  std::function<bool(const Variable& value, uint16_t methodID, Variable& result)> NumberMethod;
  // Runs as the class's constructor; unset: nothing runs.
  std::function<void(VarClass* cls, Variable& value, VarRegister* args, int count)> Constructor;

  // ---- what was asked
  struct CallCounts {
    int MoveToDeleted = 0;
    int RemoveDeleted = 0;
    int FindClass = 0;
    int RebuildAsDump = 0;
    int NewInstance = 0;
    int CopyInstance = 0;
    int CastInstance = 0;
    int RunConstructor = 0;
    int ConstructorAbsent = 0;
    int ShiftToActive = 0;
    int DeleteCode = 0;
    int PrintParamItem = 0;
    int NumberByMethod = 0;
  } Calls;
  std::vector<uint16_t> FindClassIDs;     // every ID FindClass was asked for
  std::vector<uint16_t> NumberMethodIDs;  // every method ID NumberByMethod was asked for
  int InstanceClears = 0;                 // TestInstance::_Clear runs
  int InstanceDestructions = 0;           // TestInstance destructors run

  // Entries keyed by the object's address; the value is the former owner's
  // record, the object's self while it is parked.
  std::map<Object*, Variable> Deleted;

 private:
  std::map<uint16_t, std::unique_ptr<FakeClass>> Classes;
  std::map<uint16_t, std::string> Names;
  ValueServices* Previous = nullptr;
  bool Installed = false;
};
