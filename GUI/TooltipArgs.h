// What the binding records of the three tool-tip classes share: the
// handler's own object and its native tool tip, and the window of a GWnd
// argument.
#pragma once

#include <new>

#include "GUICORE.h"
#include "Tooltip.h"

namespace tooltip_args {

inline VarRegister& Self(VarRegister* args, int count) { return args[count - 1]; }

// The native tool tip of the handler's object: error 40 for a value that is
// no object, error 43 for an object without one (null then).
inline GToolTip* NativeOf(VarRegister* args, int count) {
  return ZkPartnerOf<GToolTip>(Self(args, count), "GToolTip");
}

// The window of a script window argument, 0 while it has none.
inline HWND WindowOfScriptWindow(VarRegister& reg) {
  ZObject* object = ZkHandlerObject(reg, "GWnd");
  if (!object) return 0;
  CWnd* window = dynamic_cast<CWnd*>(ZkPartnerOfObject(object));
  return window ? window->GetSafeHwnd() : 0;
}

// The variable a register designates, followed through a pointer or a
// reference.
inline Variable& Target(VarRegister& reg) {
  Variable& value = reg.GetVar();
  if (value.GetType() & (ZV_POINTER | ZV_REFER)) {
    if (Variable* target = value.GetPointer()) return *target;
  }
  return value;
}

// Joins a new native tool tip to the constructor's object (error 1 when it
// could not be made); a tool tip the object had before is deleted.
inline void JoinNew(VarRegister* args, int count, void* context, GToolTip* native) {
  if (!native) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  Variable& value = Self(args, count).GetVar();
  ZObject* object = ZkHandlerObject(Self(args, count), "GToolTip");
  if (!object) {
    delete native;
    return;
  }
  if (ZelkAss* before = ZkPartnerOfObject(object)) {
    before->BreakJoint();
    delete before;
  }
  native->Join(&value, context);
}

}  // namespace tooltip_args
