// What MHandle::GetID asks of a drawing context: the handle of the device
// context it has open. The native drawing context (a ZelkAss partner of its
// own, not an MHandle) also derives from this interface, so the handle
// base's handler reaches it without knowing the class.
#pragma once

#include <windows.h>

#include "ZelkJoin.h"

class DrawContextID {
 public:
  virtual ~DrawContextID() {}
  // The device context's handle; 0 while no context is open.
  virtual HDC CurrentDC() const = 0;
};

// The open device context of a drawing context's partner; 0 when it is
// closed or the partner is no drawing context.
inline HDC DrawContextHandle(ZelkAss* partner) {
  const DrawContextID* context = dynamic_cast<const DrawContextID*>(partner);
  return context ? context->CurrentDC() : 0;
}
