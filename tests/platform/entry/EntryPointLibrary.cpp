// A library with an entry point, for the loader's tests: each call is
// written into the environment variable ZK_ENTRY_LOG ("attach 5 own;",
// "detach 5;"), so that the record outlives the library. On attach it loads
// another library, which takes the loader lock again, and checks that the
// handle it was given is the one its own addresses belong to; built with
// ZK_ENTRY_REFUSES it then refuses the load.
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "platform/winlibrary.h"

namespace {

HMODULE Other = 0;

void Record(const char* call, HINSTANCE instance, const char* tail) {
  const char* before = getenv("ZK_ENTRY_LOG");
  char line[64];
  snprintf(line, sizeof line, "%s %u%s;", call, static_cast<unsigned>(instance), tail);
  setenv("ZK_ENTRY_LOG", (std::string(before ? before : "") + line).c_str(), 1);
}

}  // namespace

ZK_ENTRY_POINT(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    Other = LoadLibraryA("user32.dll");
    HMODULE own = 0;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&Record), &own);
    Record("attach", instance, own == instance && Other ? " own" : " foreign");
#ifdef ZK_ENTRY_REFUSES
    FreeLibrary(Other);
    return FALSE;
#endif
  } else if (reason == DLL_PROCESS_DETACH) {
    FreeLibrary(Other);
    Record("detach", instance, "");
  }
  return TRUE;
}
