// ClassRegistry.h: the look-ups of HKEY_CLASSES_ROOT that activation and
// the OLE registry functions share.
//
// Keys are named by paths built from a class's GUID text or a ProgID, so
// each helper takes the parts separately and refuses a name that would
// step into another key (a backslash in a ProgID or file extension): what a
// caller passes names one key, never a path it chose.
#pragma once

#include "platform/wincomtypes.h"
#include "platform/winreg.h"

#include <string>
#include <vector>

namespace zk::com {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in single-byte characters.
std::string GuidKeyText(REFGUID guid);

// UTF-16 to Windows-1252 and back (ProgIDs, module paths, user types).
std::string NarrowText(LPCOLESTR text);
std::u16string WideText(const std::string& text);

// Whether `name` can be one key's name: not empty, no backslash.
bool IsSingleKeyName(const std::string& name);

// The value `valueName` ("" for the default) of HKCR\path as text, without
// its closing 0. Answers the registry's status: ERROR_SUCCESS,
// ERROR_FILE_NOT_FOUND, ERROR_BADDB, ...; a value that is not REG_SZ or
// REG_EXPAND_SZ is ERROR_FILE_NOT_FOUND.
LSTATUS ReadClassText(const std::string& path, const char* valueName, std::string* text);

// The names of the subkeys of HKCR\path, in the registry's order.
LSTATUS ReadClassSubkeys(const std::string& path, std::vector<std::string>* names);

// "CLSID\{guid}" followed by "\" and `sub` when `sub` is not empty.
std::string ClassKeyPath(REFCLSID clsid, const char* sub);

}  // namespace zk::com
