// The engine's implementation of the value model's upward services, and the
// hooks of the error functions.
#include "ClassServices.h"
#include "Engine.h"
#include "EngineServices.h"
#include "Func.h"
#include "Owner.h"
#include "Token.h"
#include "VarClass.h"
#include "ZObject.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// ---- the hooks of the error functions

const char* ClassNameOf(const Variable& value) { return value.GetClassName(); }

const char* TypeNameOf(uint16_t type) { return Variable::GetTypeName(type); }

// Gives OperatorNotFound the object it makes current while a missing operator is reported.
Object* OperandObject(const Variable& value) { return value.GetObject(); }

// The dynamic_cast picks out processors that are engines; for another Owner, or for null, nothing
// is changed and the answer is null. The former object is returned so that the caller can put it
// back with a second call, as OperatorNotFound does.
Object* SetThisOf(Owner* processor, Object* object) {
  Engine* engine = dynamic_cast<Engine*>(processor);
  if (!engine) return nullptr;
  Object* previous = engine->GetThis();
  engine->SetThis(object);
  return previous;
}

// ---- what is installed

struct Installation {
  // Declared ahead of Services, which is built with its address; members are constructed in the
  // order of declaration and destroyed in reverse.
  EngineServices Engine;
  ClassServices Services{&Engine};
  // Null until the first install; afterwards the value services that RestoreEngineServices puts
  // back.
  ValueServices* PreviousServices = nullptr;
  OwnerHooks PreviousHooks = {};
  bool Installed = false;
};

// The static local is built on the first call, so installing does not depend on the order in which
// global objects are constructed.
Installation& Installed() {
  static Installation installation;
  return installation;
}

}  // namespace

// A second call must return early: it would otherwise record the engine's own services and hooks
// as the previous ones, and the restore would put those back instead of the originals.
void InstallEngineServices() {
  Installation& state = Installed();
  if (state.Installed) return;
  // Kept by address, so the replaced services object has to live until RestoreEngineServices has
  // run.
  state.PreviousServices = &Services();
  // The whole structure is copied, but just the four hooks set below are replaced; GetIDName stays
  // as it was found.
  state.PreviousHooks = ZelkOwnerHooks;
  SetValueServices(&state.Services);
  ZelkOwnerHooks.ClassNameOf = &ClassNameOf;
  ZelkOwnerHooks.TypeName = &TypeNameOf;
  ZelkOwnerHooks.OperandObject = &OperandObject;
  ZelkOwnerHooks.SetThis = &SetThisOf;
  state.Installed = true;
}

// Without an installation there is nothing saved, and writing the saved fields would put empty
// hooks in place, hence the early return.
void RestoreEngineServices() {
  Installation& state = Installed();
  if (!state.Installed) return;
  SetValueServices(state.PreviousServices);
  // The name hook belongs to the vocabulary, which keeps its own.
  ZelkOwnerHooks.ClassNameOf = state.PreviousHooks.ClassNameOf;
  ZelkOwnerHooks.TypeName = state.PreviousHooks.TypeName;
  ZelkOwnerHooks.OperandObject = state.PreviousHooks.OperandObject;
  ZelkOwnerHooks.SetThis = state.PreviousHooks.SetThis;
  // With the flag cleared, a later install records afresh whatever is in place at that time.
  state.Installed = false;
}

// ---------------------------------------------------------------- routing

Engine* EngineServices::Current() { return CallingEngine(); }

bool EngineServices::HasProcessor() { return Current() != nullptr; }

// False tells the caller that the object was not parked, which includes a null object and a thread
// without a calling engine.
bool EngineServices::MoveToDeleted(Object* object) {
  if (!object || !Current()) return false;
  return Engine::ParkObject(object);
}

void EngineServices::RemoveDeleted(Object* object) { Engine::FreeDeleted(object); }

// Does nothing when the thread has no engine or the value holds no object; the caller gets no sign
// of it.
void EngineServices::RunConstructor(VarClass* cls, Variable& value, VarRegister* args, int count) {
  Engine* engine = Current();
  Object* object = value.GetObject();
  if (engine && object) engine->ConstructObject(cls, object, args, count);
}

void EngineServices::ConstructorAbsent(VarClass* cls, VarRegister* args, int count, int flag) {
  if (Engine* engine = Current()) engine->ConstructorAbsent(cls, args, count, flag);
}

// The static_cast is unchecked, so it relies on an object with a nonzero ID being a ZObject.
// Objects with ID 0 are passed over.
void EngineServices::ShiftToActive(Object* object) {
  if (object && object->GetID() != 0) Engine::ShiftToActive(static_cast<ZObject*>(object));
}

void EngineServices::DeleteCode(VFunc* function) {
  if (function) function->DeleteCode();
}

void EngineServices::PrintParamItem(Buffer& out, const Variable& value) {
  if (Engine* engine = Current()) engine->PrintParamItem(out, value);
}

// Shared by the object operators and the global ones. Every 0 leaves result untouched, whether a
// precondition failed, no method matched the name and arguments, or CallMethod itself answered 0.
int EngineServices::RunMethodOf(Engine& engine, VarClass* cls, uint16_t nameID, Object* object, Variable* owner,
                                VarRegister* args, int count, VarRegister& result) {
  if (!cls || !object || !owner || !engine.StackBottom) return 0;
  Variable* method = cls->GetMethod(nameID, args, count);
  if (!method) return 0;
  engine.EnterCriticalSection();
  VarRegister saved;
  // SaveAccumulator answers with an owner pointer that replaces the one passed in, so the call
  // below has to use the new one.
  owner = engine.SaveAccumulator(saved, owner);
  int ran = engine.CallMethod(*method, object, owner, VarRegister::kPlace, args, count);
  // The method's value is left in the accumulator. It has to be moved out here, before
  // RestoreAccumulator puts the earlier content back over it.
  if (ran) {
    result.Clear();
    result.ClearVar();
    result.Move(engine.Accumulator);
  }
  // Reached whether or not the method ran, so the save and the critical section are both closed;
  // an early return above this line would break the pairing.
  engine.RestoreAccumulator(saved);
  engine.LeaveCriticalSection();
  return ran;
}

// The method is searched in the object's own class, with the object's self variable as owner.
int EngineServices::RunOperator(uint16_t nameID, Object* object, VarRegister* args, int count,
                                VarRegister& result) {
  Engine* engine = Current();
  if (!engine || !object) return 0;
  return RunMethodOf(*engine, object->GetClass(), nameID, object, object->GetSelf(), args, count, result);
}

// Global operators are looked up as methods of the class Engine::Zelk and run on ZelkInstance, so
// they need that instance to hold an object.
int EngineServices::RunGlobalOperator(uint16_t nameID, VarRegister* args, int count, VarRegister& result) {
  Engine* engine = Current();
  Object* system = Engine::ZelkInstance.GetObject();
  if (!engine || !system) return 0;
  return RunMethodOf(*engine, Engine::Zelk, nameID, system, &Engine::ZelkInstance, args, count, result);
}

// The 1 means that an engine was there to read the text; it does not report what ReadNumber made
// of it.
int EngineServices::ReadNumber(const char* text, int32_t length, Variable& result) {
  Engine* engine = Current();
  if (!engine) return 0;
  engine->Token::ReadNumber(result, text, length);
  return 1;
}

// The result is cleared before the checks, so a caller that gets 0 from one of them finds no old
// value in it.
int EngineServices::MakeInstance(Variable& result, const char* className, VarRegister* args, int count) {
  Engine* engine = Current();
  result.Clear();
  if (!engine || !className || !engine->StackBottom || count < 0) return 0;
  VarClass* cls = ClassRegistry::_GetClass(Token::GetNameID(className));
  if (!cls) return 0;
  // Checked before anything is pushed. With two slots left below the limit, one argument passes
  // and two are refused, because reaching the limit already counts as overflow.
  if (engine->GetDepth() + count >= kStackLimit) {
    engine->ZelkError(ERR_STACK_OVERFLOW);
    return 0;
  }
  // The constructor takes its arguments from the top of the value stack.
  engine->EnterCriticalSection();
  // Top is the last slot in use, so the first pushed argument lands at start + 1. PopTo(start)
  // later drops all of them at once, whatever the count.
  VarRegister* start = engine->Top;
  for (int i = 0; i < count; ++i) engine->PushPlace(&args[i].GetVar(), VarRegister::kPlace);
  result.Init(*cls, start + 1, count);
  engine->PopTo(start);
  engine->LeaveCriticalSection();
  // Success is read from the value itself: a result that is still empty means that no instance was
  // made.
  return result.GetType() != ZV_EMPTY;
}

// The text is wrapped in a script function and run without arguments. Whatever it leaves in the
// accumulator is dropped by the restore. The 1 says that it was run, not that it ran without
// errors.
int EngineServices::RunDeclaration(const char* text) {
  Engine* engine = Current();
  if (!engine || !text || !engine->StackBottom) return 0;
  Variable function(ZV_SFUNC, text);
  engine->EnterCriticalSection();
  VarRegister saved;
  engine->SaveAccumulator(saved);
  engine->RunZelkFunction(function, nullptr, 0);
  engine->RestoreAccumulator(saved);
  engine->LeaveCriticalSection();
  return 1;
}

void EngineServices::AddToActive(ZObject* object) { Engine::AddToActive(object); }

void EngineServices::RemoveFromActive(ZObject* object) { Engine::RemoveFromActive(object); }

// A 0 can also mean that the calling thread has no engine.
int EngineServices::RunObjectConstructor(VarClass* cls, ZObject* object, VarRegister* args, int count) {
  Engine* engine = Current();
  return engine ? engine->RunConstructor(cls, object, args, count) : 0;
}

int EngineServices::_RunObjectConstructor(VarClass* cls, ZObject* object, VarRegister* args, int count) {
  Engine* engine = Current();
  return engine ? engine->_RunConstructor(cls, object, args, count) : 0;
}

void EngineServices::RunObjectCopyConstructor(Variable& copyConstructor, ZObject* object, Variable& source) {
  if (Engine* engine = Current()) engine->RunCopyConstructor(copyConstructor, object, source);
}

int EngineServices::RunObjectDestructor(VarClass* cls, ZObject* object) {
  Engine* engine = Current();
  return engine ? engine->RunDestructor(cls, object) : 0;
}

// A rebuilt Dump keeps the removed state of the object it replaces, so it
// is not entered among the live objects again.
int EngineServices::RunDumpConstructor(VarClass* dumpClass, ZObject* object, VarRegister& argument) {
  Engine* engine = Current();
  return engine ? engine->_ConstructObject(dumpClass, object, &argument, 1) : 0;
}

void EngineServices::SaveRegister() {
  if (Engine* engine = Current()) engine->SaveRegister();
}

void EngineServices::RestoreRegister() {
  if (Engine* engine = Current()) engine->RestoreRegister();
}
