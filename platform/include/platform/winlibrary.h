// Libraries: LoadLibraryA, GetProcAddress and FreeLibrary over dlopen.
//
// A library's module handle is an id of the handle table, like the
// executable's. Loading the same file twice gives the same handle and raises
// its count; FreeLibrary lowers it and closes the library at 0.
//
// Windows finds unnamed exports by ordinal. A shared object has no ordinals,
// so the ordinal N of GetProcAddress stands for the extern "C" symbol
// ZK_ORDINAL_SYMBOL(N), "ZkOrdinal2" for ordinal 2; a library defines its
// ordinal exports under those names: ZK_ORDINAL_EXPORT(2)(char* text, int size) -> void {...}.
#ifndef ZELK_PLATFORM_WINLIBRARY_H
#define ZELK_PLATFORM_WINLIBRARY_H

#include "platform/wintypes.h"

#define ZK_ORDINAL_SYMBOL(n) ZkOrdinal##n
#define ZK_ORDINAL_PREFIX "ZkOrdinal"
#define ZK_ORDINAL_EXPORT(n) extern "C" __attribute__((visibility("default"))) auto ZK_ORDINAL_SYMBOL(n)

// A library's entry point: an exported extern "C" DllMain, written
// ZK_ENTRY_POINT(HINSTANCE instance, DWORD reason, LPVOID reserved) {...}.
// LoadLibraryA calls it with DLL_PROCESS_ATTACH and the library's module
// handle once the handle exists (a shared-object constructor runs before
// it does), and FreeLibrary with DLL_PROCESS_DETACH before the library is
// closed. FALSE from the attach call refuses the load. Thread attach and
// detach calls are not made, nor detach calls at the end of the process.
#define ZK_ENTRY_POINT extern "C" __attribute__((visibility("default"))) BOOL DllMain
#define DLL_PROCESS_DETACH 0u
#define DLL_PROCESS_ATTACH 1u
#define DLL_THREAD_ATTACH 2u
#define DLL_THREAD_DETACH 3u
#ifndef ERROR_DLL_INIT_FAILED
#define ERROR_DLL_INIT_FAILED 1114u
#endif

// An ordinal passed where a name is expected, as Windows' MAKEINTRESOURCE.
#define ZK_ORDINAL(n) (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<uint16_t>(n))))

typedef intptr_t (*FARPROC)();

extern "C" {

// Opens the library (a Windows or native path). A bare name is lower-cased,
// takes ".so" for a ".dll" ending (or no ending), and is looked for beside the
// executable, then beside the platform library, then in the Windows folder,
// then as dlopen searches. The system's libraries ("kernel32.dll", ...,
// "mfc42.dll", "msvcrt.dll") are the platform library itself. 0 on failure,
// with ERROR_MOD_NOT_FOUND (ERROR_DLL_INIT_FAILED when its entry point
// refused); any other answer is a module handle, however small its number.
// Loading and freeing run under one loader lock that the thread holding it
// may take again, so an entry point may load and free other libraries.
HMODULE LoadLibraryA(LPCSTR lpLibFileName);

// The file LoadLibraryA looks for in a folder for the name: its last part
// lower-cased, ".so" for a ".dll" ending (or for none), any folder before it
// kept ("C:\Win\Mfc42.dll" gives "/Win/mfc42.so"). The length written
// without the zero; with too small a buffer the size it needs, and
// ERROR_INSUFFICIENT_BUFFER.
DWORD ZkLibraryFileName(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);

// The address of an export by name, or by ordinal when the high 16 bits of
// the argument are 0. Null with ERROR_PROC_NOT_FOUND when there is none.
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);

// Lowers the library's count and closes it at 0. FALSE for a handle that
// names no loaded library (the executable included).
BOOL FreeLibrary(HMODULE hModule);

// Whether the address lies in the image of that loaded library.
BOOL ZkModuleContainsAddress(HMODULE hModule, const void* address);

// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS (and _UNCHANGED_REFCOUNT, the
// only way it is offered): the handle of the library LoadLibraryA loaded
// whose image holds the address given as lpModuleName. FALSE with
// ERROR_MOD_NOT_FOUND for an address of no such library (the executable's,
// or that of a library still inside dlopen, before it has a handle; its
// entry point already finds it).
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004
BOOL GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule);

}  // extern "C"

#endif
