// The window layer's standard control classes ("Button", "Edit", "ListBox",
// "SysTreeView32", ...) are registered on first use, not at start: a program
// that never makes a control pays nothing, and each control's source adds
// its class description to one table from a static initialiser, so the
// sources stay independent of one another and of the window core.
//
// A standard class is registered for instance 0 and is found by every
// module, as the system's global classes are. A program's own class of the
// same name (registered for its instance) still wins for that instance.
#ifndef ZELK_PLATFORM_CONTROLS_STANDARDCONTROLS_H
#define ZELK_PLATFORM_CONTROLS_STANDARDCONTROLS_H

#include <windows.h>

#include <string>

namespace zk::controls {

struct StandardClass {
  const char* Name;         // the class name, compared without case
  WNDPROC Proc;             // an ANSI window procedure
  UINT Style;               // class styles (CS_...)
  int WndExtra;             // window extra bytes
  LPCSTR Cursor;            // system cursor id (IDC_...), or nullptr
  int BackgroundColor;      // COLOR_... + 1 as the class brush, or 0 for none
};

// Adds a class description; call it from a static initialiser of the
// control's own source. Answers true so it can initialise a static bool.
bool AddStandardClass(const StandardClass& description);

// Registers the standard class of this name if there is one and it is not
// registered yet. True when the class now exists. Call without the window
// system's lock held.
bool EnsureStandardClass(const void* name, bool wide);

}  // namespace zk::controls

#endif
