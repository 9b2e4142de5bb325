// WndResources: the per-window resources a script window takes by its
// template name besides the template itself: the background colour record
// and the system cursors that a name can stand for.
//
// A "BGCOLOR" resource is three 16-bit little-endian words, red, green and
// blue, of which the low bytes are the colour; a record shorter than the
// three words gives no colour. Cursor names are compared lower-cased; the
// ten names below stand for the shared system cursors, any other name is
// looked for in the window's resource lists.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include <windows.h>

namespace zk::gui {

// The colour of a "BGCOLOR" record: red = byte 0, green = byte 2, blue =
// byte 4. False when the record is shorter than six bytes.
bool ReadBgColorRecord(const uint8_t* bytes, size_t size, COLORREF& colour);

// The system cursor a name stands for (compared lower-cased), or null.
LPCSTR SystemCursorForName(const std::string& name);

// The background colour resource of a module, by the window's template
// name; false when the module has none.
bool LoadBgColor(HMODULE module, const std::string& templateName, COLORREF& colour);

}  // namespace zk::gui
