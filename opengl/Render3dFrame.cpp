/*
 * Connects script values with native partners for the class handlers. A register leads to a script
 * object and the object to its partner, whose life JoinPartner and DestroyPartner manage. Results
 * go the other way, written into variables or built as new instances through the processor. The
 * cached module handle is the one state kept between calls.
 */
#include "Render3dFrame.h"

#include <stdio.h>

#include "Owner.h"
#include "ZVConnect.h"
#include "ZelkExtension.h"

namespace {

HMODULE ModuleHandle = 0;

ZObject* ObjectOfValue(Variable& value) {
  const uint16_t type = value.GetType();
  // Pointer and reference are tested as flag bits, an instance by its exact type value.
  if (type == ZV_OBJECT || (type & (ZV_POINTER | ZV_REFER))) return value.GetZObject();
  return nullptr;
}

}  // namespace

HMODULE Render3dModule() {
  // A failed look-up leaves 0, so the next call tries again.
  if (!ModuleHandle) ModuleHandle = GetModuleHandleA("render3d");
  return ModuleHandle;
}

void Render3dError(int32_t code, const char* text) {
  const uint16_t base = ZkErrorBase(Render3dModule());
  if (!base) return;
  ZelkError(base + code, text);
}

void Render3dSystemError(int32_t code) {
  char text[64];
  snprintf(text, sizeof text, " System error #%d", static_cast<int>(GetLastError()));
  Render3dError(code, text);
}

// The context must have been passed as an Engine pointer, since the cast from void* checks
// nothing; an engine that is no Processor gives null.
Processor* HandlerProcessor(void* context) { return dynamic_cast<Processor*>(static_cast<Engine*>(context)); }

ZObject* ObjectOfRegister(VarRegister& reg) {
  ZObject* object = ObjectOfValue(reg.GetVar());
  if (!object) ZelkError(ERR_NON_OBJECT);
  return object;
}

// Takes ownership of native in every case. Null, as from a failed allocation, returns false
// without an error.
bool JoinPartner(VarRegister& self, ZelkAss* native, void* context) {
  if (!native) return false;
  Variable& value = self.GetVar();
  ZObject* object = ObjectOfValue(value);
  if (!object) {
    delete native;
    return false;
  }
  // The old partner goes before the new one is joined, so that the object has one partner at a
  // time.
  if (ZelkAss* before = ZkPartnerOfObject(object)) {
    before->BreakJoint();
    delete before;
  }
  native->Join(&value, context);
  return true;
}

void DestroyPartner(VarRegister& self) {
  ZObject* object = ObjectOfValue(self.GetVar());
  if (!object) return;
  ZelkAss* native = ZkPartnerOfObject(object);
  if (!native) return;
  // The join is broken while the partner still exists, then the memory is released.
  native->BreakJoint();
  delete native;
}

bool BoolArg(VarRegister& reg) {
  Variable& value = reg.GetVar();
  if (value.GetType() != ZV_BOOLEAN) {
    ZelkError(ERR_MUST_BE_BOOLEAN);
    return false;
  }
  return value.IsTrue() != 0;
}

void Point3Of(Variable& object, float out[3]) {
  out[0] = object("x").GetFloatNumb();
  out[1] = object("y").GetFloatNumb();
  out[2] = object("z").GetFloatNumb();
}

Variable& ResultTarget(VarRegister& result) {
  Variable& value = result.GetVar();
  // Follows one level; a null pointer falls back to the register's own variable.
  if (value.GetType() & (ZV_POINTER | ZV_REFER)) {
    if (Variable* target = value.GetPointer()) return *target;
  }
  return value;
}

void SetBoolResult(VarRegister& result, int32_t flag) {
  Variable& target = result.GetVar();
  target.Clear();
  target.SetBool(flag != 0 ? 1 : 0);
}

void SetFloatResult(VarRegister& result, float value) {
  Variable& target = ResultTarget(result);
  target.Clear();
  target = value;
}

void MakePoint3(void* context, Variable& target, const float xyz[3]) {
  Processor* processor = HandlerProcessor(context);
  if (!processor) return;
  VarRegister args[3];
  for (int i = 0; i < 3; ++i) args[i].GetVar() = xyz[i];
  processor->MakeInstance(target, "POINT3", args, 3);
}

// Without a processor the target is left untouched and nothing is reported.
void MakeOglColor(void* context, Variable& target, const GlColor& color) {
  Processor* processor = HandlerProcessor(context);
  if (!processor) return;
  VarRegister args[4];
  args[0].GetVar() = color.r;
  args[1].GetVar() = color.g;
  args[2].GetVar() = color.b;
  args[3].GetVar() = color.a;
  processor->MakeInstance(target, "OglColor", args, 4);
}
