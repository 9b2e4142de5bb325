// EngineServices: the engine's answers to what the value model asks of the
// running system.
//
// The value model reaches upward through one ValueServices object. The
// primary engine installs a ClassServices (the class model's answers) whose
// engine part is an EngineServices: every call that needs a processor is
// routed to the calling thread's processor, found in the registry, and
// answered by its Engine; on a thread without one the harmless defaults of
// ValueServices answer. The primary engine also fills the error functions'
// hooks (class and type names, the operand object, the current object).
//
// The primary engine's destruction puts back the services and hooks that
// were installed before it, so that engines built one after another in one
// process start from the same state.
#pragma once

#include "ValueServices.h"

class Engine;

// The Engine of the calling thread's processor, or null; answered from the
// thread's record of the registry while the registry does not change.
Engine* CallingEngine();
// Makes every thread ask the registry again (an engine's end).
void ForgetCallingProcessors();

class EngineServices : public ValueServices {
 public:
  // The Engine of the calling thread's processor, or null.
  static Engine* Current();

  bool HasProcessor() override;
  bool MoveToDeleted(Object* object) override;
  void RemoveDeleted(Object* object) override;
  void RunConstructor(VarClass* cls, Variable& value, VarRegister* args, int count) override;
  void ConstructorAbsent(VarClass* cls, VarRegister* args, int count, int flag) override;
  void ShiftToActive(Object* object) override;
  void DeleteCode(VFunc* function) override;
  void PrintParamItem(Buffer& out, const Variable& value) override;
  int RunOperator(uint16_t nameID, Object* object, VarRegister* args, int count, VarRegister& result) override;
  int RunGlobalOperator(uint16_t nameID, VarRegister* args, int count, VarRegister& result) override;
  int ReadNumber(const char* text, int32_t length, Variable& result) override;
  int MakeInstance(Variable& result, const char* className, VarRegister* args, int count) override;
  int RunDeclaration(const char* text) override;
  void AddToActive(ZObject* object) override;
  void RemoveFromActive(ZObject* object) override;
  int RunObjectConstructor(VarClass* cls, ZObject* object, VarRegister* args, int count) override;
  int _RunObjectConstructor(VarClass* cls, ZObject* object, VarRegister* args, int count) override;
  void RunObjectCopyConstructor(Variable& copyConstructor, ZObject* object, Variable& source) override;
  int RunObjectDestructor(VarClass* cls, ZObject* object) override;
  int RunDumpConstructor(VarClass* dumpClass, ZObject* object, VarRegister& argument) override;
  void SaveRegister() override;
  void RestoreRegister() override;

 private:
  // The method of the name for the arguments in the class, run on the
  // object whose owning value is given; its result moved into result.
  static int RunMethodOf(Engine& engine, VarClass* cls, uint16_t nameID, Object* object, Variable* owner,
                         VarRegister* args, int count, VarRegister& result);
};

// Installs the engine's services and hooks (once; a second call changes
// nothing) and puts back what was installed before.
void InstallEngineServices();
void RestoreEngineServices();
