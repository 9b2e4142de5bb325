// TypeLibStrings.h: the text conversions of the type-library code: model
// strings to BSTRs, and paths given as UTF-16 to native file names.
#ifndef ZELK_PLATFORM_COM_TYPELIB_TYPELIBSTRINGS_H
#define ZELK_PLATFORM_COM_TYPELIB_TYPELIBSTRINGS_H

#include "platform/wincomtypes.h"

#include <string>

namespace zk {
namespace typelib {

inline BSTR NewBstr(const std::u16string& s) { return SysAllocStringLen(s.data(), UINT(s.size())); }
// Absent texts (an empty doc string or help file) are answered as null.
inline BSTR NewBstrOrNull(const std::u16string& s) { return s.empty() ? nullptr : NewBstr(s); }

// UTF-16 to UTF-8 and back (unpaired surrogates become U+FFFD).
std::string Utf8(const std::u16string& s);
std::u16string Utf16(const std::string& s);
// The native path of a path given to the COM calls (either separator, a
// drive letter for the root).
std::string NativePath(const std::u16string& path);

}  // namespace typelib
}  // namespace zk

#endif
