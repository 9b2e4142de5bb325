// ValueServices: what the value model asks of the engine above it.
//
// Values, heap objects, strings and vectors sit at the bottom of the run time,
// yet a few of their operations need the running system: the table of deleted
// objects and of live script objects, the class table, name texts, script
// constructors, the rebuild of a cleared object as a `Dump` instance and the
// printing of a value for an error text. Those calls go through this one
// interface. The engine installs its implementation when the first processor
// starts; until then (and in a process that has no processor, such as a
// plain native test) the default answers as "no processor on this thread":
// nothing is parked, no class is found, no script code runs.
#pragma once

#include <stdint.h>

class Object;
class ZObject;
class Variable;
class VarClass;
class VarRegister;
class VFunc;
class Buffer;

class ValueServices {
 public:
  virtual ~ValueServices() {}

  // Whether the calling thread has a processor (deferred deletion, class
  // look-up and script code need one).
  virtual bool HasProcessor() { return false; }

  // Parks a busy or pointed-to object whose owning value lets go of it: sets
  // its removed bit, takes it out of the live script objects, and moves the
  // owning value into a table entry keyed by the object's address, which
  // leaves the caller's value empty. Returns false when the object could not
  // be parked (the caller then must not treat it as parked).
  virtual bool MoveToDeleted(Object* object) { return false; }

  // Removes the table entry of a removed object that is being destroyed.
  virtual void RemoveDeleted(Object* object) {}

  // The class of a class ID through the class cache and table; null when
  // unknown. Reports nothing: callers report error 30 themselves.
  virtual VarClass* FindClass(uint16_t classID) { return nullptr; }

  // The text of a name ID; null when unknown.
  virtual const char* GetIDName(uint16_t nameID) { return nullptr; }

  // The class ID of a class, and whether it derives from the given class ID.
  virtual uint16_t GetClassID(VarClass* cls) { return 0; }
  virtual int IsInheritFrom(VarClass* cls, uint16_t classID) { return 0; }

  // Constructs a `Dump` instance in place over a cleared object, keeping its
  // self; returns false when no `Dump` class is available.
  virtual bool RebuildAsDump(Object* object, VarClass* dumpClass) { return false; }

  // Script objects: a new instance of the class owned by `self`, and a copy
  // of an instance (its class's copy constructor run on it). Null when the
  // object cannot be made.
  virtual Object* NewInstance(VarClass* cls, Variable* self) { return nullptr; }
  virtual Object* CopyInstance(const Variable& source, Variable* self) { return nullptr; }
  // Changes the class of an instance, keeping field values by name.
  virtual int CastInstance(Object* object, VarClass* cls) { return 0; }

  // Runs the class's constructors on a new instance with the arguments.
  virtual void RunConstructor(VarClass* cls, Variable& value, VarRegister* args, int count) {}
  // Reports that no constructor of the class fits the arguments.
  virtual void ConstructorAbsent(VarClass* cls, VarRegister* args, int count, int flag) {}
  // Tells the table of live script objects that an instance's object moved
  // into another record.
  virtual void ShiftToActive(Object* object) {}

  // Drops the compiled byte code and native code of a function value.
  virtual void DeleteCode(VFunc* function) {}

  // Prints one value for an error text.
  virtual void PrintParamItem(Buffer& out, const Variable& value) {}

  // Reads an instance, pointer or reference as a number through the
  // conversion method of the given name ID (`Char` 43, `Integer` 44, `Float`
  // 45, `Double` 46); false when there is no such method. By default the
  // method runs as a unary operator method (RunOperator, VAR_NUM.cpp).
  virtual bool NumberByMethod(const Variable& value, uint16_t methodID, Variable& result);

  // ---- operator methods (the engine's dispatch; the value code decides
  // when an operator goes to a method, and reports a missing one itself)
  // Runs the method of the name ID that accepts the arguments, searched in
  // the class of the heap object (the method cache first, then the class
  // and its parents), with the object as `this`; the arguments are
  // registers that point at the operands, and the method's result lands in
  // `result`. 1 when a method ran; 0 when none accepts the arguments
  // (nothing is reported) or the thread has no processor. A call that would
  // overflow the value stack is error 61 and 0.
  virtual int RunOperator(uint16_t nameID, Object* object, VarRegister* args, int count, VarRegister& result) {
    return 0;
  }
  // The same for a global operator: the method of the system class, run on
  // the system object, with the left and the right operand as arguments.
  virtual int RunGlobalOperator(uint16_t nameID, VarRegister* args, int count, VarRegister& result) { return 0; }

  // ---- the processor's services for conversions
  // Reads a number literal with optional sign from the text with the
  // processor's lexer into `result` (error 75 when the text is not exactly
  // one number, and `result` stays empty). 0 when the thread has no
  // processor: the caller then reads the text itself.
  virtual int ReadNumber(const char* text, int32_t length, Variable& result) { return 0; }
  // Builds an instance of the named script class into `result`, its
  // constructor run with the arguments (the processor's MakeInstance). 1
  // when it was made; 0 (and `result` empty) without a processor or class.
  virtual int MakeInstance(Variable& result, const char* className, VarRegister* args, int count) { return 0; }
  // Runs Zelk declaration text as a function, its own result cleared (the
  // processor's RunFunctionAsIs), so that the run time can define the script
  // classes it fills in itself. 1 when it ran; 0 without a processor.
  virtual int RunDeclaration(const char* text) { return 0; }

  // ---- the engine's part in the life of script objects (the class model
  // calls these; without a processor nothing runs and nothing is entered)
  // Enters an instance into the table of live script objects, and takes it
  // out again (marking it removed).
  virtual void AddToActive(ZObject* object) {}
  virtual void RemoveFromActive(ZObject* object) {}
  // The constructor of the class for the arguments, run on the instance:
  // with its entry among the live objects and the busy mark around it, or
  // the call proper. 1 when a constructor ran.
  virtual int RunObjectConstructor(VarClass* cls, ZObject* object, VarRegister* args, int count) { return 0; }
  virtual int _RunObjectConstructor(VarClass* cls, ZObject* object, VarRegister* args, int count) { return 0; }
  // Runs one copy constructor on a new instance, the copied value as its
  // argument.
  virtual void RunObjectCopyConstructor(Variable& copyConstructor, ZObject* object, Variable& source) {}
  // Runs the destructors of the class and its ancestors on the instance;
  // 1 when one ran.
  virtual int RunObjectDestructor(VarClass* cls, ZObject* object) { return 0; }
  // Runs the one-argument constructor of `Dump` on an instance rebuilt as a
  // Dump; the argument is not on the value stack yet. 1 when it ran.
  virtual int RunDumpConstructor(VarClass* dumpClass, ZObject* object, VarRegister& argument) { return 0; }
  // Saves and restores the engine's registers around script code that runs
  // in the middle of a value operation.
  virtual void SaveRegister() {}
  virtual void RestoreRegister() {}
};

// The installed services (never null: a default instance answers until the
// engine installs its own).
ValueServices& Services();
void SetValueServices(ValueServices* services);
