// ClassTest: the fixture of the class-model tests (classes, script objects,
// methods).
//
// The value code runs on ClassServices, the real class model; its engine
// part is TestEngine, a double of the engine's side that keeps the tables of
// live and deleted objects and plays constructors, copy constructors,
// destructors and the Dump constructor, recording each call. Classes are
// real VarClass records entered into the process-wide class table under the
// name IDs of their names; the fixture enters the built-in classes the
// value code asks for (Vector, String, Function, Number, Dump, SFunction)
// and removes every class it entered when the test ends. TearDown checks
// that no instance was left live or parked.
#pragma once

#include <stdint.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "ClassServices.h"
#include "Token.h"
#include "ValueTest.h"
#include "VarClass.h"
#include "VarRegister.h"
#include "ZObject.h"

class TestEngine : public TestServices {
 public:
  // ---- the engine's tables of objects
  bool MoveToDeleted(Object* object) override;
  void RunConstructor(VarClass* cls, Variable& value, VarRegister* args, int count) override;
  void ShiftToActive(Object* object) override;
  void AddToActive(ZObject* object) override;
  void RemoveFromActive(ZObject* object) override;

  // ---- script code
  int RunObjectConstructor(VarClass* cls, ZObject* object, VarRegister* args, int count) override;
  int _RunObjectConstructor(VarClass* cls, ZObject* object, VarRegister* args, int count) override;
  void RunObjectCopyConstructor(Variable& copyConstructor, ZObject* object, Variable& source) override;
  int RunObjectDestructor(VarClass* cls, ZObject* object) override;
  int RunDumpConstructor(VarClass* dumpClass, ZObject* object, VarRegister& argument) override;
  void SaveRegister() override { ++Saves; }
  void RestoreRegister() override { ++Restores; }

  std::map<int32_t, ZObject*> Active;        // live instances by object ID
  std::vector<uint16_t> ConstructorRuns;     // class of every constructor call
  std::vector<uint16_t> DestructorRuns;      // class of every destructor call
  std::vector<std::string> DumpArguments;    // text given to every Dump constructor
  int CopyConstructorRuns = 0;
  int Saves = 0;
  int Restores = 0;
  // Plays a copy constructor (unset: it does nothing).
  std::function<void(Variable& copyConstructor, ZObject* object, Variable& source)> CopyConstructor;
  // Plays the destructors of a class (unset: none runs).
  std::function<void(VarClass* cls, ZObject* object)> Destructor;
};

// The arguments of a call: values, and the registers that designate them.
class Args {
 public:
  Args() {}
  Args(std::initializer_list<Variable> values);
  Args(const Args&) = delete;
  Args& operator=(const Args&) = delete;

  VarRegister* Registers() { return Regs.empty() ? nullptr : Regs.data(); }
  int Count() const { return static_cast<int>(Regs.size()); }
  Variable& operator[](int i) { return Values[i]; }

 private:
  std::vector<Variable> Values;
  std::vector<VarRegister> Regs;
};

class ClassTest : public ValueTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  static uint16_t ID(const char* name) { return Token::GetNameID(name); }
  static std::string Name(uint16_t id);

  // Builds a class and enters it into the class table (removed again at the
  // end of the test).
  VarClass* Define(const char* name, std::vector<VarClass*> parents = {}, std::vector<const char*> fields = {},
                   std::vector<const char*> members = {});
  // Builds a class without entering it; destroyed at the end of the test.
  VarClass* Build(uint16_t id, std::vector<VarClass*> parents = {}, std::vector<const char*> fields = {},
                  std::vector<const char*> members = {});
  // Removes an entered class from the class table (destroying it).
  void Undefine(uint16_t id);
  // A new instance of the class (its constructor played by the engine).
  static Variable New(VarClass* cls) { return Variable(*cls, nullptr, 0); }
  static ZObject* Obj(const Variable& value) { return static_cast<ZObject*>(value.GetObject()); }
  // The field of an instance by name.
  static Variable& Field(const Variable& value, const char* name);

  TestEngine Engine;
  ClassServices Classes{&Engine};

 private:
  std::vector<VarClass*> Entered;  // in order of definition
  std::vector<VarClass*> Built;
};
