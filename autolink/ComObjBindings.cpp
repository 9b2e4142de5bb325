// The script handlers of a ComObj's life cycle: construction (direct, by
// copy and by ProgID), destruction, the switch to another interface, the
// declaration of the rest of the type library and the small questions.
//
// Scripts reach objects of declared COM classes only through the creation
// handlers: the script constructor refuses a direct `new` of such a class,
// and lets the module's own instance creation through while
// ComObj::RunConstructor is set.
#include "ComBindings.h"
#include "ComModule.h"
#include "Processor.h"
#include "ZelkError.h"
#include "ZelkExtension.h"

namespace {

// The script object of a register: an instance, or what a pointer or
// reference designates; error 40 and null otherwise.
ZObject* ScriptObjectOf(VarRegister& reg) {
  Variable& value = reg.GetVar();
  const uint16_t type = value.GetType();
  ZObject* object = nullptr;
  if (type == ZV_OBJECT || (type & (ZV_POINTER | ZV_REFER))) object = value.GetZObject();
  if (!object) ZelkError(ERR_NON_OBJECT);
  return object;
}

ComObj* ComObjOf(ZObject* object) { return dynamic_cast<ComObj*>(ZkPartnerOfObject(object)); }

// The value an instance is made in: the register's own value, or the
// variable a pointer or reference in it designates.
Variable& DesignatedValue(VarRegister& reg) {
  Variable& value = reg.GetVar();
  if (value.GetType() & (ZV_POINTER | ZV_REFER))
    if (Variable* target = value.GetPointer()) return *target;
  return value;
}

void SetBooleanResult(VarRegister& result, bool flag) {
  Variable& target = result.GetVar();
  target.Clear();
  target.SetBool(flag ? 1 : 0);
}

// The text of an optional String argument; null when absent or empty.
const char* OptionalText(VarRegister* args, int count, int index) {
  // The method's own object is the last register.
  if (index >= count - 1) return nullptr;
  const char* text = args[index].GetVar().GetData();
  return text && *text ? text : nullptr;
}

}  // namespace

ComObj* ComObjOfHandler(VarRegister& self, bool required) {
  ZObject* object = ScriptObjectOf(self);
  if (!object) return nullptr;
  ComObj* native = ComObjOf(object);
  if (!native && required) ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, "ComObj");
  return native;
}

ComObj* ValidComObjOfHandler(VarRegister& self) {
  ComObj* native = ComObjOfHandler(self, true);
  if (!native || native->IsValid()) return native;
  ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, "ComObj");
  return nullptr;
}

Processor* ComHandlerProcessor(void* context) { return dynamic_cast<Processor*>(static_cast<Engine*>(context)); }

void FinishNewComObj(ComObj* object, VarRegister& result, Processor* processor) {
  if (!object || !object->IsValid() || !object->Name() || !processor) {
    ComError(COM_CANT_CREATE_JUST_HANDLE, "ComObj");
    delete object;
    return;
  }
  Variable& target = DesignatedValue(result);
  ComObj::SetRunConstructor(1);
  processor->MakeInstance(target, object->Name(), nullptr, 0);
  ComObj::SetRunConstructor(0);
  ZObject* instance = target.GetType() == ZV_OBJECT ? target.GetZObject() : nullptr;
  if (!instance) {
    ComError(COM_CANT_CREATE_JUST_HANDLE, "ComObj");
    delete object;
    return;
  }
  if (ZelkAss* made = ZkPartnerOfObject(instance)) {
    made->BreakJoint();
    delete made;
  }
  object->Join(&target, nullptr);
}

// ---- construction and destruction

void ComObjConstructor(VarRegister&, VarRegister* args, int count, void*) {
  if (ComObj::RunConstructor || count < 1) return;
  ZObject* object = ScriptObjectOf(args[count - 1]);
  if (!object) return;
  const char* className = args[count - 1].GetVar().FollowIndirect()->GetClassName();
  if (className && strcmp(className, "ComObj") == 0) return;
  ComError(IMPOSSIBLE_DIRECT_CREATE, className);
}

void ComObjCopy(VarRegister&, VarRegister* args, int count, void* context) {
  if (count < 2) return;
  ZObject* sourceObject = ScriptObjectOf(args[0]);
  if (!sourceObject) {
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, "ComObj");
    return;
  }
  ComObj* source = ComObjOf(sourceObject);
  if (!source) {
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, "ComObj");
    return;
  }
  if (source->IsControl()) {
    ZelkError(ERR_CANT_COPY_OBJECT, "ComObj");
    return;
  }
  ZObject* targetObject = ScriptObjectOf(args[count - 1]);
  if (!targetObject) return;
  ComObj* copy = new ComObj(source->GetExt(), source->GetDispatch(), ComHandlerProcessor(context), nullptr);
  if (ZelkAss* made = ZkPartnerOfObject(targetObject)) {
    made->BreakJoint();
    delete made;
  }
  copy->Join(&args[count - 1].GetVar(), nullptr);
}

void ComObjDestructor(VarRegister&, VarRegister* args, int count, void*) {
  if (count < 1) return;
  ZObject* object = ScriptObjectOf(args[count - 1]);
  if (!object) return;
  if (ZelkAss* native = ZkPartnerOfObject(object)) {
    native->BreakJoint();
    delete native;
  }
}

void ComObjCreateComObject(VarRegister& result, VarRegister* args, int count, void* context) {
  if (count < 2) return;
  Processor* processor = ComHandlerProcessor(context);
  const char* progId = args[0].GetVar().GetData();
  ComObj* object = new ComObj(OptionalText(args, count, 1), progId, processor, OptionalText(args, count, 2), 1);
  FinishNewComObj(object, result, processor);
}

// ---- the other handlers

void ComObjIsValid(VarRegister& result, VarRegister* args, int count, void*) {
  if (count < 1) return;
  ZObject* object = ScriptObjectOf(args[count - 1]);
  ComObj* native = object ? ComObjOf(object) : nullptr;
  SetBooleanResult(result, native && native->IsValid());
}

void ComObjQueryInterface(VarRegister& result, VarRegister* args, int count, void* context) {
  if (count < 2) return;
  ComObj* self = ValidComObjOfHandler(args[count - 1]);
  if (!self) return;
  ITypeInfo* typeInfo = nullptr;
  IDispatch* other = self->QueryInterface(args[0].GetVar().GetData(), &typeInfo);
  if (!other) {
    if (typeInfo) typeInfo->Release();
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, "ComObj");
    return;
  }
  Processor* processor = ComHandlerProcessor(context);
  // The new object takes its own reference and the type information over.
  ComObj* object = new ComObj(self->GetExt(), other, processor, typeInfo);
  other->Release();
  FinishNewComObj(object, result, processor);
}

void ComObjDeclareOtherObjects(VarRegister&, VarRegister* args, int count, void* context) {
  if (count < 1) return;
  ComObj* self = ValidComObjOfHandler(args[count - 1]);
  if (!self) return;
  self->DeclareOtherObjects(ComHandlerProcessor(context));
}

void ComObjGetParentWnd(VarRegister& result, VarRegister* args, int count, void*) {
  if (count < 1) return;
  ComObj* self = ComObjOfHandler(args[count - 1], true);
  if (!self || !self->IsControl()) return;
  Variable& target = result.GetVar();
  target.Clear();
  target = self->GetParentWnd();
}

void ComObjIsControl(VarRegister& result, VarRegister* args, int count, void*) {
  if (count < 1) return;
  ComObj* self = ComObjOfHandler(args[count - 1], true);
  if (!self) return;
  SetBooleanResult(result, self->IsControl());
}

void ComObjGetID(VarRegister& result, VarRegister* args, int count, void*) {
  if (count < 1) return;
  ComObj* self = ComObjOfHandler(args[count - 1], true);
  if (!self || !self->IsControl()) return;
  Variable& target = result.GetVar();
  target.Clear();
  target = static_cast<int>(self->GetID());
}
