// FrmWndResolvers: the named bitmaps, icons, cursors and accelerator
// tables a window asks for, looked up first among the Frm object's
// descriptions (BmpList, IconList, CursorList, AccelList) and only when no
// description has the name in the resource module of the library.
//
// A description answers through its own script methods (GetBmp, GetIcon,
// GetCursor, each followed by GetID for a handle); an accelerator
// description is a Vector of items with Key, Modifiers and ID, built here
// into a table. Tables built from descriptions belong to the library (its
// list of own tables, GUICORE.h) and are destroyed by ReleaseAccel or when
// the library goes; tables loaded from resources are the module's and are
// never destroyed here. Icons and cursors answered by descriptions are
// copies: the caller owns them.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "Variable.h"

// The entries of an accelerator description: key = Key as a number,
// FVIRTKEY plus FSHIFT/FCONTROL/FALT for the modifiers 16/17/18 (other
// modifiers add nothing), command = the id of ID. Stops at the first
// pending error; false then.
bool BuildAccelEntries(Variable& description, std::vector<ACCEL>& entries);

// A bitmap as an MBmp object (made with the pixel rows, width and height),
// its greys taken over by the background colour; false when there is none.
bool GetBmpFromList(Variable& out, const std::string& name, const std::string& libName, COLORREF background);
// A copy of the icon or cursor of a description, else the module's; null
// when neither has one.
HICON GetIconFromList(const std::string& name, const std::string& libName);
HCURSOR GetCursorFromList(const std::string& name, const std::string& libName);
// The table of a description (kept in the library's own list), else the
// module's resource table; null when neither exists or the description is
// bad.
HACCEL GetAccelFromList(const std::string& name, const std::string& libName);
// Destroys a table the library built; a resource table is left alone.
void ReleaseAccel(HACCEL table);
