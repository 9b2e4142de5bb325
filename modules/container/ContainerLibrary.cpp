// The library of a library-module container: a shared object with no logic of
// its own. Its modules are resources placed behind its image by zkpack; it
// only answers the run time's identification call (ordinal 2) and keeps its
// own instance, which its entry point receives.
//
// Built with ZK_CONTAINER_CUSTOM_CONTROLS it is the library of the older containers,
// whose dialog templates name custom controls: on load it also loads the
// custom-control library bwcc32 and has it register them for the container
// (BWCCRegister), and it frees that library again when it is unloaded. A
// missing library or function is no error: the templates then have no such
// controls.
#include <string.h>

#include "platform/winlibrary.h"

namespace {

const char kIdentification[] = "ZELK Library v2.0";

// The container's instance, as the entry point receives it. Nothing in the
// container reads it; it is kept as every container keeps it.
HINSTANCE Instance = 0;

#ifdef ZK_CONTAINER_CUSTOM_CONTROLS
// The custom-control library while the container holds it; 0 when it could
// not be loaded. The layer's module handles are small ids, so only 0 means
// "not loaded" here.
HMODULE CustomControls = 0;

typedef BOOL (*CustomControlRegistration)(HINSTANCE);

void RegisterCustomControls(HINSTANCE instance) {
  CustomControls = LoadLibraryA("bwcc32.dll");
  if (!CustomControls) return;
  auto registration = reinterpret_cast<CustomControlRegistration>(GetProcAddress(CustomControls, "BWCCRegister"));
  if (registration) registration(instance);
}

void FreeCustomControls() {
  if (CustomControls) FreeLibrary(CustomControls);
  CustomControls = 0;
}
#endif

}  // namespace

ZK_ENTRY_POINT(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    Instance = instance;
#ifdef ZK_CONTAINER_CUSTOM_CONTROLS
    RegisterCustomControls(instance);
#endif
  }
#ifdef ZK_CONTAINER_CUSTOM_CONTROLS
  if (reason == DLL_PROCESS_DETACH) FreeCustomControls();
#endif
  return TRUE;
}

// Copies the identification text with strncpy's rules: at most size bytes,
// zero bytes after the text up to size, and no terminating zero when the
// text fills the buffer. A size below 1 writes nothing.
ZK_ORDINAL_EXPORT(2)(char* buffer, int size)->char* {
  if (buffer && size > 0) strncpy(buffer, kIdentification, static_cast<size_t>(size));
  return buffer;
}
