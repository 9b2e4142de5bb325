// The OEM code page conversions of USER32 and the file-name part of a path
// of SHLWAPI, as the mail extension uses them.
//
// The layer's OEM page is Windows-1252, the same as its ANSI page, so
// converting between the two copies the bytes unchanged.
#ifndef ZELK_PLATFORM_WINOEM_H
#define ZELK_PLATFORM_WINOEM_H

#include "platform/wintypes.h"

// Copies the zero-terminated text (source and destination may be the same
// buffer); answers TRUE.
BOOL CharToOemA(LPCSTR pSrc, LPSTR pDst);
BOOL OemToCharA(LPCSTR pSrc, LPSTR pDst);
// Removes every folder from the path in place: the part after its last '\'
// or '/' stays.
void PathStripPathA(LPSTR pszPath);

#endif
