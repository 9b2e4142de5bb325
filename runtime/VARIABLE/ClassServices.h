// ClassServices: the value model's services served by the class model.
//
// Values ask ValueServices for instances and classes. This implementation
// answers those questions itself, from the class table (ClassRegistry), the
// vocabulary and the script objects of the class model: it makes, copies,
// casts and rebuilds `ZObject`s and runs the inheritance queries on
// `VarClass`. What needs a running processor (the tables of live and deleted
// objects, running constructors, copy constructors and destructors, the
// engine's registers, printing, conversion methods) it hands to a settable
// engine part, another ValueServices; without one those calls get the
// harmless defaults (no processor: nothing is parked, nothing runs).
//
// The engine installs one of these with itself as the engine part; a test
// may put a double there instead.
#pragma once

#include "ValueServices.h"

class ClassServices : public ValueServices {
 public:
  explicit ClassServices(ValueServices* engine = nullptr) : Engine(engine) {}
  ClassServices(const ClassServices&) = delete;
  ClassServices& operator=(const ClassServices&) = delete;

  void SetEngine(ValueServices* engine) { Engine = engine; }
  ValueServices* GetEngine() const { return Engine; }

  // ---- served by the class model
  VarClass* FindClass(uint16_t classID) override;
  const char* GetIDName(uint16_t nameID) override;
  uint16_t GetClassID(VarClass* cls) override;
  int IsInheritFrom(VarClass* cls, uint16_t classID) override;
  bool RebuildAsDump(Object* object, VarClass* dumpClass) override;
  Object* NewInstance(VarClass* cls, Variable* self) override;
  // The new instance is the owning value's object before the copy
  // constructors run, so that script copy constructors see it as `this`.
  Object* CopyInstance(const Variable& source, Variable* self) override;
  int CastInstance(Object* object, VarClass* cls) override;

  // ---- handed to the engine part
  bool HasProcessor() override { return Part().HasProcessor(); }
  bool MoveToDeleted(Object* object) override { return Part().MoveToDeleted(object); }
  void RemoveDeleted(Object* object) override { Part().RemoveDeleted(object); }
  void RunConstructor(VarClass* cls, Variable& value, VarRegister* args, int count) override {
    Part().RunConstructor(cls, value, args, count);
  }
  void ConstructorAbsent(VarClass* cls, VarRegister* args, int count, int flag) override {
    Part().ConstructorAbsent(cls, args, count, flag);
  }
  void ShiftToActive(Object* object) override { Part().ShiftToActive(object); }
  void DeleteCode(VFunc* function) override { Part().DeleteCode(function); }
  void PrintParamItem(Buffer& out, const Variable& value) override { Part().PrintParamItem(out, value); }
  bool NumberByMethod(const Variable& value, uint16_t methodID, Variable& result) override {
    return Part().NumberByMethod(value, methodID, result);
  }
  void AddToActive(ZObject* object) override { Part().AddToActive(object); }
  void RemoveFromActive(ZObject* object) override { Part().RemoveFromActive(object); }
  int RunObjectConstructor(VarClass* cls, ZObject* object, VarRegister* args, int count) override {
    return Part().RunObjectConstructor(cls, object, args, count);
  }
  int _RunObjectConstructor(VarClass* cls, ZObject* object, VarRegister* args, int count) override {
    return Part()._RunObjectConstructor(cls, object, args, count);
  }
  void RunObjectCopyConstructor(Variable& copyConstructor, ZObject* object, Variable& source) override {
    Part().RunObjectCopyConstructor(copyConstructor, object, source);
  }
  int RunObjectDestructor(VarClass* cls, ZObject* object) override { return Part().RunObjectDestructor(cls, object); }
  int RunDumpConstructor(VarClass* dumpClass, ZObject* object, VarRegister& argument) override {
    return Part().RunDumpConstructor(dumpClass, object, argument);
  }
  int RunOperator(uint16_t nameID, Object* object, VarRegister* args, int count, VarRegister& result) override {
    return Part().RunOperator(nameID, object, args, count, result);
  }
  int RunGlobalOperator(uint16_t nameID, VarRegister* args, int count, VarRegister& result) override {
    return Part().RunGlobalOperator(nameID, args, count, result);
  }
  int ReadNumber(const char* text, int32_t length, Variable& result) override {
    return Part().ReadNumber(text, length, result);
  }
  int MakeInstance(Variable& result, const char* className, VarRegister* args, int count) override {
    return Part().MakeInstance(result, className, args, count);
  }
  int RunDeclaration(const char* text) override { return Part().RunDeclaration(text); }
  void SaveRegister() override { Part().SaveRegister(); }
  void RestoreRegister() override { Part().RestoreRegister(); }

 private:
  // The engine part, or the defaults while there is none.
  ValueServices& Part();

  ValueServices* Engine;  // not owned; null: no processor
};
