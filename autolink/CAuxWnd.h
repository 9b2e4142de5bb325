// CAuxWnd: the window of an ActiveX control that a script placed in one of
// its windows. The platform's control host does the hosting (afxocc.h): a
// child window of the script's rectangle and ID, the control's site, its
// verbs; this class only remembers which class of control it holds.
#pragma once

#include <windows.h>

#include "platform/afxocc.h"

class CAuxWnd : public CControlWnd {
 public:
  CAuxWnd() : clsid(GUID_NULL) {}
  CLSID clsid;  // the class of the hosted control
};
