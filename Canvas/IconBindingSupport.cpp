/*
 * Resolves script arguments through pointers and references into bytes, paths or the variable
 * itself.
 */
#include "IconBindingSupport.h"

#include <string.h>

#include "ZelkError.h"

namespace drawlib {

bool ArgumentBytes(VarRegister& reg, std::string* bytes) {
  Variable* value = reg.GetVar().FollowIndirect();
  const char* data = value && value->IsString() ? value->GetData() : nullptr;
  if (!data) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return false;
  }
  const int32_t length = value->GetLen();
  // A negative length yields an empty string.
  bytes->assign(data, length > 0 ? size_t(length) : 0);
  return true;
}

bool ArgumentPath(VarRegister& reg, std::string* path) {
  if (!ArgumentBytes(reg, path)) return false;
  // Five bytes "ab", zero, "cd" become "ab".
  path->resize(strnlen(path->c_str(), path->size()));
  return true;
}

Variable& DesignatedValue(VarRegister& reg) {
  Variable* value = reg.GetVar().FollowIndirect();
  // Falls back to the register's own variable when the indirection yields null.
  return value ? *value : reg.GetVar();
}

}  // namespace drawlib
