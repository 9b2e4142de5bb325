// The task allocator and the locale of COM calls.
//
// The task allocator is the C heap: every module of the process links the
// same one, so a block can be freed by whichever side of a call ends with it.
#include <windows.h>

#include "platform/wincomobj.h"
#include "platform/wincomtypes.h"
#include "platform/winreg.h"

#include <cstdlib>

extern "C" {

LPVOID CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb ? cb : 1); }

LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb) {
  if (!cb) {
    std::free(pv);
    return nullptr;
  }
  return std::realloc(pv, cb);
}

void CoTaskMemFree(LPVOID pv) { std::free(pv); }

LCID GetUserDefaultLCID(void) { return LOCALE_ENGLISH_US; }
LCID GetSystemDefaultLCID(void) { return LOCALE_ENGLISH_US; }

}  // extern "C"
