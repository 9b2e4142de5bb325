// What the script bindings of MIcon and MCursor share: the text of a string
// argument, the vector of new script objects that a file read answers, and
// the native objects of a vector handed in for writing.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "DrawFrame.h"

namespace drawlib {

// The text of a String value, a string object, or the value a pointer or
// reference leads to: its bytes, all of them. False, after error 3, for a
// value without text.
bool ArgumentBytes(VarRegister& reg, std::string* bytes);
// The same, cut at the first zero byte, as a path.
bool ArgumentPath(VarRegister& reg, std::string* path);

// The value a reference or pointer argument leads to.
Variable& DesignatedValue(VarRegister& reg);

// The result becomes a Vector with one new script object of the class per
// native object, in order, each owning its native object.
template <class T>
void NativesToVector(VarRegister& result, void* context, const char* className,
                     std::vector<std::unique_ptr<T>>& natives) {
  Variable& target = ResultTarget(result);
  target.Clear();
  target.ExpandToVector(int32_t(natives.size()));
  if (!target.IsVector()) return;
  for (size_t i = 0; i < natives.size(); ++i) {
    Variable* items = target.GetArray();  // re-read: a constructor runs script code
    if (!items || int32_t(i) >= target.GetDim()) return;
    MakeDrawResult(context, items[i], className, natives[i].release());
  }
}

// The native objects of the vector's elements, in order. An element that
// is no object reports error 40, one without a native object of the class
// error 43 with the class name; false then, and nothing is to be written.
template <class T>
bool VectorNatives(VarRegister& reg, const char* className, std::vector<T*>* natives) {
  natives->clear();
  Variable& list = DesignatedValue(reg);
  if (!list.IsVector()) return false;
  for (int32_t i = 0; i < list.GetDim(); ++i) {
    Variable* items = list.GetArray();
    if (!items) return false;
    Variable* item = items[i].FollowIndirect();
    ZObject* object = item && item->GetType() == ZV_OBJECT ? item->GetZObject() : nullptr;
    if (!object) {
      ZelkError(ERR_NON_OBJECT);
      return false;
    }
    T* native = dynamic_cast<T*>(ZkPartnerOfObject(object));
    if (!native) {
      ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, className);
      return false;
    }
    natives->push_back(native);
  }
  return true;
}

}  // namespace drawlib
