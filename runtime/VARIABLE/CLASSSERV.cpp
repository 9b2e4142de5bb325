// The value model's services answered by the class model.
#include "ClassServices.h"

#include "Func.h"
#include "TABLES.h"
#include "Token.h"
#include "VarClass.h"
#include "ZObject.h"

namespace {

// Keeps the low 32 bits of the address, the width in which CopyInstance hands an object to SetRaw,
// so objects must lie below 4 GB.
uint32_t Bits(const void* object) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object)); }

}  // namespace

// The defaults are built on the first call without an engine and shared by every instance, so the
// forwarding methods need no null test.
ValueServices& ClassServices::Part() {
  static ValueServices defaults;
  return Engine ? *Engine : defaults;
}

VarClass* ClassServices::FindClass(uint16_t classID) { return ClassRegistry::_GetClass(classID); }

const char* ClassServices::GetIDName(uint16_t nameID) { return Token::_GetIDName(nameID); }

uint16_t ClassServices::GetClassID(VarClass* cls) { return cls ? cls->GetClassName() : 0; }

int ClassServices::IsInheritFrom(VarClass* cls, uint16_t classID) { return cls ? cls->IsInheritFrom(classID) : 0; }

// A cleared function object keeps its comment (GFunc::_Clear), which the
// instance built over it would never release.
bool ClassServices::RebuildAsDump(Object* object, VarClass* dumpClass) {
  // Read before the placement new below, which builds a ZObject in the same block; that block must
  // be large enough for one.
  Variable* self = object->GetSelf();
  if (self && IsFunctionType(self->GetType())) static_cast<GFunc*>(object)->DeleteComment();
  new (object) ZObject(dumpClass, self);
  return true;
}

Object* ClassServices::NewInstance(VarClass* cls, Variable* self) { return new ZObject(cls, self); }

Object* ClassServices::CopyInstance(const Variable& source, Variable* self) {
  Object* from = source.GetObject();
  VarClass* cls = from ? from->GetClassField() : nullptr;
  // Reached when the source has no object or its object has no class; cls may still be null
  // afterwards, and then no copy constructor runs.
  if (!cls) cls = FindClass(source.GetStoredClassID());
  ZObject* copy = new ZObject(cls, self);
  if (!copy) return nullptr;
  if (self) self->SetRaw(ZV_OBJECT, Bits(copy), source.GetStoredClassID());
  if (cls) cls->RunCopyConstructor(copy, const_cast<Variable&>(source));
  return copy;
}

// The answer 1 only says that there was an object, which must be a ZObject because the cast is
// unchecked.
int ClassServices::CastInstance(Object* object, VarClass* cls) {
  if (!object) return 0;
  static_cast<ZObject*>(object)->Cast(cls);
  return 1;
}
