// Zelk::DllRegisterServer and Zelk::DllUnregisterServer: load a server
// library by path and call its registration entry.
//
// The path's forward slashes become backslashes in the script's own string
// before the load (scripts rely on reading the rewritten path back). The
// library is freed again on every path after a successful load.
#include <string>

#include "ComBindings.h"
#include "ComModule.h"
#include "ZelkError.h"
#include "platform/winlibrary.h"

namespace {

typedef HRESULT (*RegistrationEntry)();

void CallRegistrationEntry(VarRegister* args, int count, const char* entryName, int failureCode) {
  if (count < 1) return;
  char* path = args[0].GetVar().GetData();
  if (!path) {
    ZelkError(ERR_MUST_BE_STRING);
    return;
  }
  for (char* at = path; *at; ++at)
    if (*at == '/') *at = '\\';
  // The entry may run script code, so the text is kept apart from the string.
  const std::string text = path;
  HMODULE module = LoadLibraryA(text.c_str());
  if (!module) {
    ZelkError(ERR_CANT_LOAD_MODULE, text.c_str());
    return;
  }
  RegistrationEntry entry = reinterpret_cast<RegistrationEntry>(GetProcAddress(module, entryName));
  if (!entry) {
    ComError(CANT_FIND_ENTRY_POINT, text.c_str());
    FreeLibrary(module);
    return;
  }
  if (entry() != S_OK) ComError(failureCode, text.c_str());
  FreeLibrary(module);
}

}  // namespace

void ZelkDllRegisterServer(VarRegister&, VarRegister* args, int count, void*) {
  CallRegistrationEntry(args, count, "DllRegisterServer", CANT_REGISTER_SERVER);
}

void ZelkDllUnregisterServer(VarRegister&, VarRegister* args, int count, void*) {
  CallRegistrationEntry(args, count, "DllUnregisterServer", CANT_UNREGISTER_SERVER);
}
