// Opening the installer library and finding its entry, with the two
// message boxes of a missing installer. This side knows the platform's
// library calls; the requests themselves are made in OdbcInstaller.cpp.
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include <windows.h>

#include "OdbcInstallerLoader.h"
#include "SqlFrame.h"
#include "platform/winlibrary.h"

namespace {

const char kTitle[] = "ODBC Installer Error";
const char kNotInstalled[] = "The ODBC installer DLL (ODBCCP32.DLL) is not installed on this system.";
const char kNotSupported[] =
    "The program %s, or one of its DLLs attempted to call the function %s which is not supported in the loaded ODBC "
    "installer DLL (%s).  Press OK to proceed.";
const char kDefaultInstaller[] = "libodbcinst.so.2";

HMODULE Installer = 0;

const char* InstallerName() {
  const char* configured = getenv("ZELK_ODBC_INSTALLER");
  return configured && *configured ? configured : kDefaultInstaller;
}

}  // namespace

void* InstallerFunction(const char* function, uint32_t window) {
  if (!Installer) Installer = LoadLibraryA(InstallerName());
  if (!Installer) {
    InformationBox(window, kNotInstalled, kTitle);
    return nullptr;
  }
  FARPROC entry = GetProcAddress(Installer, function);
  if (!entry) {
    char path[MAX_PATH + 1] = {0};
    DWORD n = GetModuleFileNameA(Installer, path, MAX_PATH);
    path[n < MAX_PATH ? n : MAX_PATH] = 0;
    std::string text(sizeof kNotSupported + 2 * MAX_PATH + 64, '\0');
    snprintf(&text[0], text.size(), kNotSupported, ProgramPath(), function, path);
    InformationBox(window, text.c_str(), kTitle);
    return nullptr;
  }
  return reinterpret_cast<void*>(entry);
}

void ForgetInstaller() {
  if (Installer) FreeLibrary(Installer);
  Installer = 0;
}
