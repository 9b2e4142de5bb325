// The OEM page is the ANSI page here (Windows-1252): the conversions copy.
#include <string.h>

#include "platform/winoem.h"

namespace {

BOOL CopyText(LPCSTR source, LPSTR destination) {
  if (!source || !destination) return FALSE;
  // The terminating zero is copied too. Converting in place needs no copy, and memmove allows
  // buffers that partly overlap.
  if (source != destination) memmove(destination, source, strlen(source) + 1);
  return TRUE;
}

}  // namespace

BOOL CharToOemA(LPCSTR pSrc, LPSTR pDst) { return CopyText(pSrc, pDst); }

BOOL OemToCharA(LPCSTR pSrc, LPSTR pDst) { return CopyText(pSrc, pDst); }

void PathStripPathA(LPSTR pszPath) {
  if (!pszPath) return;
  const char* name = pszPath;
  for (const char* c = pszPath; *c; ++c)
    if (*c == '\\' || *c == '/') name = c + 1;
  // The name lies inside the same buffer, so it is moved to the front with its zero: "C:\a\b.txt"
  // becomes "b.txt".
  if (name != pszPath) memmove(pszPath, name, strlen(name) + 1);
}
