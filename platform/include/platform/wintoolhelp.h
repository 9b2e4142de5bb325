// The machine's processes read from /proc: tool-help snapshots,
// OpenProcess and GetProcessTimes.
//
// A snapshot is taken whole when it is made (the processes, or one
// process's modules) and walked later, as on the old system, so that a
// process ending meanwhile changes nothing of it. A process entry names the
// executable's file (the target of /proc/PID/exe without its folder) or,
// when that cannot be read (another user's process, a kernel thread), the
// kernel's short name `comm`. A module snapshot lists the executable first,
// with the module identifier its process entry carries, then every other
// file the process maps, once, in address order; other users' mappings are
// not readable, so their snapshot holds the executable alone. Addresses are
// the low 32 bits of the process's own.
//
// OpenProcess gives a handle on a process of the caller's own user (any
// process for root), else ERROR_ACCESS_DENIED; the handle is bound to that
// process's start, so a later process with a reused ID is not reached
// through it. GetProcessTimes reads the start from `stat` and the boot
// time `btime`; kernel and user time are the process's own, its threads
// included.
#ifndef ZELK_PLATFORM_WINTOOLHELP_H
#define ZELK_PLATFORM_WINTOOLHELP_H

#include "platform/wintypes.h"

#define TH32CS_SNAPPROCESS 0x00000002u
#define TH32CS_SNAPMODULE 0x00000008u

#define PROCESS_QUERY_INFORMATION 0x0400u
#define PROCESS_VM_READ 0x0010u

// 296 bytes, the first member set by the caller to that size.
typedef struct tagPROCESSENTRY32 {
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ProcessID;
  DWORD th32DefaultHeapID;
  DWORD th32ModuleID;  // the executable's module in the process's module snapshot
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  LONG pcPriClassBase;
  DWORD dwFlags;
  CHAR szExeFile[MAX_PATH];
} PROCESSENTRY32, *LPPROCESSENTRY32;

// 548 bytes, the first member set by the caller to that size.
typedef struct tagMODULEENTRY32 {
  DWORD dwSize;
  DWORD th32ModuleID;
  DWORD th32ProcessID;
  DWORD GlblcntUsage;
  DWORD ProccntUsage;
  DWORD modBaseAddr;
  DWORD modBaseSize;
  DWORD hModule;
  CHAR szModule[256];  // the file name without its folder
  CHAR szExePath[MAX_PATH];
} MODULEENTRY32, *LPMODULEENTRY32;

extern "C" {

// TH32CS_SNAPPROCESS (the process is ignored) or TH32CS_SNAPMODULE of one
// process (0: the caller). INVALID_HANDLE_VALUE with ERROR_INVALID_PARAMETER
// for another kind or a process that does not exist. Closed with
// CloseHandle.
HANDLE CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID);
// The first or next entry; FALSE with ERROR_NO_MORE_FILES after the last,
// ERROR_BAD_LENGTH when dwSize is smaller than the record.
BOOL Process32First(HANDLE hSnapshot, LPPROCESSENTRY32 lppe);
BOOL Process32Next(HANDLE hSnapshot, LPPROCESSENTRY32 lppe);
BOOL Module32First(HANDLE hSnapshot, LPMODULEENTRY32 lpme);
BOOL Module32Next(HANDLE hSnapshot, LPMODULEENTRY32 lpme);

// 0 with ERROR_INVALID_PARAMETER for a process that does not exist,
// ERROR_ACCESS_DENIED for another user's (unless the caller is root).
HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
// The start as a file time (UTC), exit time 0 while it runs, kernel and
// user time in 100 ns units. Also for GetCurrentProcess().
BOOL GetProcessTimes(HANDLE hProcess, LPFILETIME lpCreationTime, LPFILETIME lpExitTime, LPFILETIME lpKernelTime,
                     LPFILETIME lpUserTime);
// The process a handle of OpenProcess names, or the caller's for the pseudo
// handle; 0 with ERROR_INVALID_HANDLE otherwise.
DWORD GetProcessId(HANDLE Process);

// The account name of the calling process's effective user, with its zero;
// FALSE with ERROR_INSUFFICIENT_BUFFER (and the size needed in *pcbBuffer)
// when it does not fit.
BOOL GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer);

}  // extern "C"

#endif
