// Instruction handlers that change what the process knows: class
// definitions and removals, the destructor and copy-constructor slots,
// method definitions, loads and deletions, globals, the class change of an
// object, the deletion of the running method's own object, message handler
// and error handler registration, and the rest-parameter vector.
//
// Class and method descriptions are constants that the code generator
// built; the definition work itself is the engine's (ENGDEF.cpp). While a
// file or library is loaded again (update mode) redefinitions replace what
// exists instead of being refused.
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "Buffer.h"
#include "Engine.h"
#include "FrameHeader.h"
#include "Func.h"
#include "Object.h"
#include "TABLES.h"
#include "Token.h"
#include "VarClass.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZObject.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

const char kFile[] = "OPCLASS";
const char kDestructorFormat[] = "%s::~%s(void)";
const char kCopyConstructorFormat[] = "%s::%s(copy)";
const char kCastMethodFormat[] = "%s::%s(void)";
const char kCastMethodPrefix[] = "cast_from_";
// A method description holds class, name, parameter words and refer list.
const int32_t kMethodDescriptionSize = 4;

// A slot's text: the class name filled into the format twice.
std::string SlotText(const char* format, uint16_t classID) {
  const char* name = Token::GetIDName(classID);
  char text[2 * kMaxNameLength + 32];
  snprintf(text, sizeof text, format, name, name);
  return text;
}

}  // namespace

// ---------------------------------------------------------------- places that go away

void Engine::ForgetPlaces(Variable* first, int32_t count) {
  if (!first || count <= 0) return;
  Variable* end = first + count;
  auto forget = [first, end](VarRegister& reg) {
    if (reg.GetType() == VarRegister::kOwnValue) return;
    Variable* target = &reg.GetVar();
    if (target >= first && target < end) reg.ClearVar();
  };
  forget(Accumulator);
  if (!StackBottom) return;
  for (VarRegister* reg = Top; reg > StackBottom; --reg) forget(*reg);
}

// ---------------------------------------------------------------- definitions and their stores

// The slot a definition made is empty until the next instruction (the
// store of the code generator's definition) fills it: the main loop must
// not hand the lock over in between. In native code nothing hands it over
// there, since only jumps and calls do. A handler called outside a running
// frame has no next instruction.
void Engine::KeepLockUntilStore() {
  if (!FrameBase || !CurCode) return;
  KeepLockIn = CurCode;
  KeepLockAt = IP() + 1;
}

// ---------------------------------------------------------------- classes

void Engine::DefClass(int32_t index) {
  Variable* description = CurCode ? CurCode->GetConstant(index) : nullptr;
  if (!description) {
    ZelkError(ERR_INNER_ERROR, __LINE__, kFile, nullptr);
    return;
  }
  if (InUpdateMode()) ReDefineClass(description);
  else DefineClass(description);
}

void Engine::ReDefClass(int32_t index) {
  Variable* description = CurCode ? CurCode->GetConstant(index) : nullptr;
  if (!description) {
    ZelkError(ERR_INNER_ERROR, __LINE__, kFile, nullptr);
    return;
  }
  ReDefineClass(description);
}

void Engine::UnDefClass(int32_t classID) {
  VarClass* cls = LookClass((uint16_t)classID);
  if (!cls) return;
  if (IsBuiltinClass((uint16_t)classID)) {
    // Every string, vector and function value depends on these classes.
    ZelkError(ERR_CLASS_REDEFINITION, Token::GetIDName((uint16_t)classID));
    return;
  }
  // References keep every collected object alive while the others are
  // cleared (a destructor may release another instance). They are made in
  // place, so that no vector operation follows them to their objects.
  std::vector<Object*> objects;
  HashTableWalk live(Active);
  for (HashTableItem* it = live.GetFirst(); it; it = live.GetNext()) {
    Object* object = static_cast<ObjectListItem*>(it)->Instance;
    if (object && object->GetClass() == cls) objects.push_back(object);
  }
  HashTableWalk parked(Deleted);
  for (HashTableItem* it = parked.GetFirst(); it; it = parked.GetNext()) {
    Variable& record = static_cast<VarTableIDItem*>(it)->Value;
    if (record.GetType() == ZV_OBJECT && record.GetStoredClassID() == (uint16_t)classID)
      objects.push_back(record.GetObject());
  }
  Variable collected(ZV_VECTOR, (int32_t)objects.size());
  if (!objects.empty() && !collected.GetArray()) return;
  for (size_t i = 0; i < objects.size(); i++) collected.GetArray()[i].Init(ZV_REFER, objects[i]);

  Variable* refs = collected.GetArray();
  const int32_t count = collected.GetDim();
  for (int32_t i = 0; refs && i < count; i++) {
    Object* object = refs[i].GetObject();
    Variable* owner = object ? object->GetSelf() : nullptr;
    if (!owner || owner->GetType() != ZV_OBJECT || owner->GetStoredClassID() != (uint16_t)classID) continue;
    // A running method of the object may have its fields bound in a frame.
    ZObject* instance = static_cast<ZObject*>(object);
    ForgetPlaces(instance->GetFieldsArr(), instance->GetNumbFields());
    object->Clear();
  }

  // Each child is rebuilt without the class: its instances lose the fields
  // the class gave them, and its descendants follow.
  while (VarClass* child = cls->GetChild(0)) {
    cls->RemoveChild(child);
    child->RemoveParent(cls);
  }
  for (int i = cls->GetNumberParents() - 1; i >= 0; i--) {
    if (VarClass* parent = cls->GetParent(i)) parent->RemoveChild(cls);
  }
  // Registers of any thread that designate a method body or slot of the
  // class let go of it before the class and its tables are freed.
  HashTableWalk methods(*cls->GetMethodTable());
  for (HashTableItem* it = methods.GetFirst(); it; it = methods.GetNext())
    ForgetGlobalPlace(&static_cast<MethodTableItem*>(it)->Meth.GetBody());
  if (Variable* slot = cls->GetDestructor()) ForgetGlobalPlace(slot);
  if (Variable* slot = cls->GetCopyConstructor()) ForgetGlobalPlace(slot);
  ClassRegistry::Class.RemoveWord((uint16_t)classID);
  ClassRegistry::ClearClassCache();
  collected.Clear();
}

void Engine::Cast() {
  int32_t unused = 0;
  int32_t classID = 0;
  if (!TakeNameFromStack(unused, classID, false)) return;
  const uint16_t mode = Accumulator.GetType();
  if (mode != VarRegister::kPlace && mode != VarRegister::kByRef) {
    ZelkError(ERR_MUST_BE_LVALUE);
    return;
  }
  VarClass* cls = LookClass((uint16_t)classID);
  if (!cls) return;
  Variable* value = Accumulator.GetVar().FollowIndirect();
  if (value->GetType() != ZV_OBJECT) {
    ZelkError(ERR_NON_CUSTOM_OBJECT);
    return;
  }
  if (value->GetStoredClassID() == (uint16_t)classID) return;

  std::string methodName = kCastMethodPrefix;
  methodName += Token::GetIDName(value->GetStoredClassID());
  const uint16_t methodID = Token::GetNameID(methodName.c_str());
  Variable* method = cls->GetMethod((uint16_t)classID, methodID, (const unsigned short*)nullptr, 0);
  if (!method && value->GetAssID() != 0) {
    // The native partner could not follow a class change it is not told of.
    char text[3 * kMaxNameLength + 16];
    snprintf(text, sizeof text, kCastMethodFormat, Token::GetIDName((uint16_t)classID), methodName.c_str());
    ZelkWarning(ERR_METHOD_NOT_FOUND, text);
    return;
  }
  if (!value->Cast(cls) || !method) return;
  Object* object = value->GetObject();
  VarRegister self(value);
  if (!PushRegister(self)) return;
  RunOnObject(*method, object, 0, true);
  Pop(1);
}

// ---------------------------------------------------------------- destructors and copy constructors

void Engine::LdDestructor(int32_t classID) {
  VarClass* cls = LookClass((uint16_t)classID);
  if (!cls) return;
  if (Variable* slot = cls->GetDestructor()) LoadReference(slot);
  else ZelkError(ERR_METHOD_NOT_FOUND, SlotText(kDestructorFormat, (uint16_t)classID).c_str());
}

void Engine::LdCopyConstr(int32_t classID) {
  VarClass* cls = LookClass((uint16_t)classID);
  if (!cls) return;
  if (Variable* slot = cls->GetCopyConstructor()) LoadReference(slot);
  else ZelkError(ERR_METHOD_NOT_FOUND, SlotText(kCopyConstructorFormat, (uint16_t)classID).c_str());
}

// The store that the code generator emits next puts the function into the
// slot the accumulator designates.
void Engine::MkDestructor(int32_t classID) {
  VarClass* cls = LookClass((uint16_t)classID);
  if (!cls) return;
  Variable* slot = cls->GetDestructor();
  if (slot) {
    if (!InUpdateMode()) {
      ZelkError(ERR_METHOD_REDEFINITION, SlotText(kDestructorFormat, (uint16_t)classID).c_str());
      return;
    }
    slot->Clear();
  } else {
    slot = cls->CreateDestructor();
    if (!slot) return;
  }
  LoadReference(slot);
  KeepLockUntilStore();
}

void Engine::MkCopyConstr(int32_t classID) {
  VarClass* cls = LookClass((uint16_t)classID);
  if (!cls) return;
  Variable* slot = cls->GetCopyConstructor();
  if (slot) {
    if (!InUpdateMode()) {
      ZelkError(ERR_METHOD_REDEFINITION, SlotText(kCopyConstructorFormat, (uint16_t)classID).c_str());
      return;
    }
    slot->Clear();
  } else {
    slot = cls->CreateCopyConstructor();
    if (!slot) return;
  }
  LoadReference(slot);
  KeepLockUntilStore();
}

void Engine::DestrDelete(int32_t classID) {
  if (VarClass* cls = LookClass((uint16_t)classID)) cls->DeleteDestructor();
}

void Engine::CpyCnstrDel(int32_t classID) {
  if (VarClass* cls = LookClass((uint16_t)classID)) cls->DeleteCopyConstructor();
}

// ---------------------------------------------------------------- methods

namespace {

// The element array of a method description constant; null for a constant
// of another form.
Variable* MethodElements(Variable* constant) {
  if (!constant || constant->GetType() != ZV_VECTOR || constant->GetDim() != kMethodDescriptionSize) return nullptr;
  return constant->GetArray();
}

}  // namespace

void Engine::LdMethod(int32_t index) {
  Variable* elements = MethodElements(CurCode ? CurCode->GetConstant(index) : nullptr);
  if (elements) LoadMethod(elements);
  else ZelkError(ERR_INNER_ERROR, __LINE__, kFile, nullptr);
}

void Engine::MkMethod(int32_t index) {
  Variable* elements = MethodElements(CurCode ? CurCode->GetConstant(index) : nullptr);
  if (!elements) {
    ZelkError(ERR_INNER_ERROR, __LINE__, kFile, nullptr);
    return;
  }
  MakeMethod(elements);
  if (!ErrorStatus) KeepLockUntilStore();
}

void Engine::MethDelete(int32_t index) {
  Variable* constant = CurCode ? CurCode->GetConstant(index) : nullptr;
  if (!constant) {
    ZelkError(ERR_INNER_ERROR, __LINE__, kFile, nullptr);
    return;
  }
  _MethDelete(constant);
}

// ---------------------------------------------------------------- globals and the own object

void Engine::MakeGlobal(int32_t nameID) {
  if (Globals.Look((uint16_t)nameID)) {
    if (!InUpdateMode()) ZelkWarning(ERR_REDEFINE_VARIABLE, Token::GetIDName((uint16_t)nameID));
    return;
  }
  if (!Globals.InsertWord((uint16_t)nameID)) ZelkError(ERR_OUT_OF_MEMORY);
}

// Frames bind the globals they use when they start, so their registers are
// released from the global before it goes: this engine's, and those of
// every other script thread, whose frames may use the global as well (they
// wait for the lock meanwhile, so their registers stand still).
void Engine::ForgetGlobalPlace(Variable* global) {
  ForgetPlaces(global, 1);
  if (ZVConnect* registry = ZVConnect::GetConnector()) registry->RemovePointer(global);
}

void Engine::VarDelete(int32_t nameID) {
  Variable* global = Globals.Look((uint16_t)nameID);
  if (!global) return;
  ForgetGlobalPlace(global);
  Globals.RemoveWord((uint16_t)nameID);
}

// The object is busy while its method runs, so releasing its owning value
// only defers the deletion until the call ends.
void Engine::ThisDelete() {
  if (!ThisObject) {
    ZelkError(ERR_MUST_BE_METHOD);
    return;
  }
  Variable* owner = ThisObject->GetSelf();
  if (!owner) return;
  if (Globals.LookPtr(owner)) {
    ForgetGlobalPlace(owner);
    Globals.RemovePtr(owner);
    return;
  }
  owner->Clear();
}

// ---------------------------------------------------------------- message and error handlers

void Engine::Event(int32_t classID, int32_t methodID) {
  const int32_t message = Accumulator.GetVar().GetLongNumb();
  if (GetErrorStatus() & kErrorPending) return;
  VarClass* cls = LookClass((uint16_t)classID);
  if (!cls) return;
  MessageTable* table = cls->GetMessageTable();
  MessageTableItem* item = static_cast<MessageTableItem*>(table->LookLong(message));
  if (item) {
    if (!InUpdateMode()) ZelkWarning(ERR_REDEFINE_EVENT);
  } else {
    item = static_cast<MessageTableItem*>(table->InsertLong(message));
    if (!item) {
      ZelkError(ERR_OUT_OF_MEMORY);
      return;
    }
  }
  item->Name = (uint16_t)methodID;
}

// The statement's value is the name of the handler it replaced.
void Engine::SetGlobalHandler(int32_t classID, int32_t nameID) {
  const int32_t code = Accumulator.GetVar().GetLongNumb();
  if (GetErrorStatus() & kErrorPending) return;
  HandlerTableItem* item = GlobalHandlers.Look(code);
  if (item) {
    char text[512];
    if (item->ClassID) {
      snprintf(text, sizeof text, "%s::%s", Token::GetIDName(item->ClassID), Token::GetIDName(item->Name));
    } else {
      snprintf(text, sizeof text, "%s", Token::GetIDName(item->Name));
    }
    SetAccumulator(Variable(ZV_STRING, text));
  } else {
    item = static_cast<HandlerTableItem*>(GlobalHandlers.InsertLong(code));
    Accumulator.ClearVar();
    if (!item) {
      ZelkError(ERR_OUT_OF_MEMORY);
      return;
    }
  }
  item->ClassID = (uint16_t)classID;
  item->Name = (uint16_t)nameID;
}

// ---------------------------------------------------------------- rest parameters

// Extra arguments lie directly below the frame base, below the object of a
// method call. Values without heap data are copied; the others are pointed
// to, so the vector refers to those arguments instead of copying them.
void Engine::GetParamRest(int32_t index) {
  const int32_t extra = ExtraArgs > 0 ? ExtraArgs : 0;
  const int32_t objectSlots = FrameObject(FrameBase) ? 1 : 0;
  VarRegister* first = FrameBase - objectSlots - extra;
  Variable made(ZV_VECTOR, extra);
  Variable* elements = made.GetArray();
  if (elements) {
    for (int32_t i = 0; i < extra; i++) {
      Variable& argument = first[i].GetVar();
      const uint16_t type = argument.GetType();
      if (type <= ZV_DOUBLE || type == ZV_POINTER) elements[i].Copy(argument);
      else elements[i] = &argument;
    }
  }
  VarRegister& local = FrameBase[kFrameHeader + index];
  local.ClearVar();
  local.GetTemp().Move(made);
}
