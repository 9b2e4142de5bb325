// Modules: the running executable and, later, the libraries that LoadLibrary
// opens with dlopen. Module handles are ids in the same handle table as every
// other handle; the executable has one too (GetModuleHandleA(NULL)), and the
// handle 0 stands for the executable wherever Win32 allows a null module.
#ifndef ZELK_PLATFORM_WINMODULE_H
#define ZELK_PLATFORM_WINMODULE_H

#include "platform/wintypes.h"

extern "C" {

// Copies the module's full native path (for 0 the executable's, from
// /proc/self/exe) and returns its length without the terminator. A buffer too
// small gets nSize - 1 characters and a terminator; the result is then nSize
// and the last error ERROR_INSUFFICIENT_BUFFER. 0 on failure.
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

// NULL gives the executable's module handle; a name gives the handle of a
// module already loaded under that file name, or 0 with ERROR_MOD_NOT_FOUND.
// Names compare by their file-name part without case and without a ".dll",
// ".exe" or ".so" ending ("WinKit.DLL" finds winkit.so).
HMODULE GetModuleHandleA(LPCSTR lpModuleName);

}  // extern "C"

#endif
