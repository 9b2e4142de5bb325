// Classes defined by the unserializer: a stored object whose class is not
// known is rebuilt with a class made from the field labels of the block.
#include <new>

#include "Engine.h"
#include "Owner.h"
#include "TABLES.h"
#include "Token.h"
#include "VarClass.h"
#include "Variable.h"
#include "ZelkError.h"

// A class without parents, handled by the full version below.
VarClass* Engine::SetClass(uint16_t classID, Variable* fieldNames, unsigned short fieldCount) {
  return SetClass(classID, nullptr, 0, fieldNames, fieldCount);
}

// A class already defined under this ID is reported and returned unchanged; the new field names
// are not applied to it.
VarClass* Engine::SetClass(uint16_t classID, VarClass** parents, int parentCount, Variable* fieldNames,
                           unsigned short fieldCount) {
  if (VarClass* existing = ClassRegistry::_GetClass(classID)) {
    ZelkError(ERR_CLASS_REDEFINITION, Token::GetIDName(classID));
    return existing;
  }
  if (parentCount < 0 || parentCount > kMaxParents) {
    ZelkError(ERR_TOO_MANY_PARENTS);
    return nullptr;
  }
  // Checked before the constructor receives the array, so it never sees a null parent.
  for (int i = 0; i < parentCount; ++i)
    if (!parents[i]) return nullptr;
  VarClass* cls = new VarClass(parents, (unsigned short)parentCount, classID, fieldNames, fieldCount, nullptr, 0);
  if (!cls) return nullptr;
  // A class that failed is deleted before the table can refer to it.
  if ((GetErrorStatus() & kErrorPending) || !cls->IsComplete()) {
    delete cls;
    return nullptr;
  }
  // An ID may have a table row but no class, so an existing row is reused before one is inserted.
  ClassTableItem* item = ClassRegistry::Class.Look(classID);
  if (!item) item = static_cast<ClassTableItem*>(ClassRegistry::Class.InsertWord(classID));
  if (!item) {
    delete cls;
    ZelkError(ERR_OUT_OF_MEMORY);
    return nullptr;
  }
  // From here the class is reachable through the table and must not be deleted on a failure path.
  item->Class = cls;
  SetClassOrigin(cls);
  return cls;
}
