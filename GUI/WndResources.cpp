// Background colour records and the system cursor names.
#include "WndResources.h"

#include <ctype.h>

namespace zk::gui {

namespace {

// Turns a name into a system cursor, by a table search, or into a background colour, by finding
// the module's resource and decoding its bytes. LoadBgColor leaves the null and length checks to
// ReadBgColorRecord, and a failure leaves the caller's colour untouched.
struct CursorName {
  const char* Name;
  LPCSTR Cursor;
};

// The IDC_ values are resource numbers in pointer form, to be handed to LoadCursor and not read as
// text.
const CursorName kSystemCursors[] = {
    {"arrow", IDC_ARROW},
    {"wait", IDC_WAIT},
    {"cross", IDC_CROSS},
    {"ibeam", IDC_IBEAM},
    {"4arrows", IDC_SIZEALL},
    {"2arrows_nesw", IDC_SIZENESW},
    {"2arrows_ns", IDC_SIZENS},
    {"2arrows_nwse", IDC_SIZENWSE},
    {"2arrows_we", IDC_SIZEWE},
    {"nocircle", IDC_NO},
};

}  // namespace

bool ReadBgColorRecord(const uint8_t* bytes, size_t size, COLORREF& colour) {
  if (!bytes || size < 6) return false;
  colour = RGB(bytes[0], bytes[2], bytes[4]);
  return true;
}

LPCSTR SystemCursorForName(const std::string& name) {
  std::string lower(name);
  // The cast keeps characters above 127 from reaching tolower as negative numbers, which is
  // undefined.
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  for (const CursorName& entry : kSystemCursors)
    if (lower == entry.Name) return entry.Cursor;
  return nullptr;
}

bool LoadBgColor(HMODULE module, const std::string& templateName, COLORREF& colour) {
  HRSRC found = FindResourceA(module, templateName.c_str(), "BGCOLOR");
  if (!found) return false;
  HGLOBAL loaded = LoadResource(module, found);
  if (!loaded) return false;
  // The bytes belong to the loaded module: they need no freeing and last only as long as it does.
  const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
  return ReadBgColorRecord(bytes, SizeofResource(module, found), colour);
}

}  // namespace zk::gui
