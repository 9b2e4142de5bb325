// ZelkResults: how native handlers hand a value back, and find the value an
// argument designates.
//
// A handler's result register holds whatever the caller put there; a handler
// clears it before giving it a new value, so that a String or an object the
// register held is released rather than overwritten. An argument passed by
// reference or through a pointer reaches its value through a chain of
// pointers; `Designated` follows at most 16 links, so a chain that loops back
// on itself ends instead of hanging, and stops at a null link.
//
// These are inline so that every extension library gets them without
// linking anything more than the headers it already uses.
#pragma once

#include <stdint.h>
#include <string.h>

#include "VarRegister.h"
#include "Variable.h"
#include "ZelkError.h"

inline Variable& Designated(Variable& value) {
  Variable* at = &value;
  for (int i = 0; i < 16 && (at->GetType() & (ZV_POINTER | ZV_REFER)); ++i) {
    Variable* next = at->GetPointer();
    if (!next) break;
    at = next;
  }
  return *at;
}

inline Variable& Designated(VarRegister& reg) { return Designated(reg.GetVar()); }

inline void SetInt(VarRegister& result, int32_t value) {
  Variable& target = result.GetVar();
  target.Clear();
  target = static_cast<int>(value);
}

inline void SetUnsigned(VarRegister& result, uint32_t value) {
  Variable& target = result.GetVar();
  target.Clear();
  target = static_cast<unsigned int>(value);
}

inline void SetBoolean(VarRegister& result, bool value) {
  Variable& target = result.GetVar();
  target.Clear();
  target.SetBool(value ? 1 : 0);
}

inline void SetFloat(VarRegister& result, float value) {
  Variable& target = result.GetVar();
  target.Clear();
  target = value;
}

inline void SetDouble(VarRegister& result, double value) {
  Variable& target = result.GetVar();
  target.Clear();
  target = value;
}

// A String of `length` bytes copied from `text`; left empty when the string
// cannot be made (the error stays set for the caller).
inline void SetText(VarRegister& result, const char* text, int32_t length) {
  Variable& target = result.GetVar();
  target.Clear();
  const ErrorMark mark;
  target.Init(ZV_STRING, length);
  if (mark.Failed()) return;
  if (char* data = target.GetData()) memcpy(data, text, static_cast<size_t>(length));
}
