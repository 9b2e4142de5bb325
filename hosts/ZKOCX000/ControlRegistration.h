// ControlRegistration: a control's entries under HKEY_CLASSES_ROOT and its
// type library.
//
// Registration generates the type library beside the module (its extension
// replaced by "TLB"; an earlier library is copied to "...TL1" first and
// used for its GUIDs, so registering again keeps every GUID), registers it,
// and writes the class as an in-process, apartment-threaded control: for a
// control class N, the ProgID NLIB.N and the class key of the coclass GUID
// with InprocServer32 (the module's full path), ToolboxBitmap32, MiscStatus,
// Control, TypeLib and Version. Unregistration deletes those trees depth
// first, with NLIB.N1 and the class's AppID trees, and unregisters the
// library.
#pragma once

#include <string>

#include <windows.h>

#include "platform/wincomtypes.h"
#include "platform/winreg.h"

class Processor;

namespace zkocx {

// The flags of WriteControlClass.
enum : int { kControlInsertable = 1, kControlApartment = 2 };

// Registers the control of the module (whose file name is given); true
// when every entry was written.
bool RegisterControl(Processor* processor, const std::string& moduleFile);
// Removes what RegisterControl wrote; nothing when the library is missing.
void UnregisterControl(Processor* processor, const std::string& moduleFile);
// Writes the ProgID and class keys; 1 written, 0 not.
int WriteControlClass(const std::string& moduleFile, REFCLSID clsid, const std::string& progId,
                      const std::string& typeName, int bitmap, int flags, DWORD miscStatus, REFGUID library,
                      int major, int minor);
// Deletes the key and everything below it, depth first.
LSTATUS DeleteKeyTree(HKEY parent, const char* name);

}  // namespace zkocx
