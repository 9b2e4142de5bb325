// Files and paths.
//
// Paths reach the layer in Windows form or native form: both `\` and `/`
// separate path parts, and a leading drive `X:` stands for the root `/`.
// ZkNativePath turns such a system path into a native one, and every file
// function of the layer passes its paths through it. The same function is the
// one rule for every path the system hands out (to scripts, in messages, in
// module and log names): they are native Linux paths, whatever form they were
// given in.
// Names are compared case-sensitively, as Linux file systems do.
#ifndef ZELK_PLATFORM_WINFILE_H
#define ZELK_PLATFORM_WINFILE_H

#include <stdio.h>

#include <string>

#include "platform/wintypes.h"

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

// One directory entry found by FindFirstFileA / FindNextFileA.
typedef struct _WIN32_FIND_DATAA {
  DWORD dwFileAttributes;     // FILE_ATTRIBUTE_* of the entry
  FILETIME ftCreationTime;    // the status-change time (Linux keeps no creation time)
  FILETIME ftLastAccessTime;  // last access
  FILETIME ftLastWriteTime;   // last modification
  DWORD nFileSizeHigh;        // high 32 bits of the size in bytes (0 for folders)
  DWORD nFileSizeLow;         // low 32 bits of the size
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];       // the entry's name, without folder
  CHAR cAlternateFileName[14];    // no 8.3 names on Linux: always empty
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;

// The native form of a system path: every `\` becomes `/`, and a leading drive
// (`C:`) becomes the root, so "C:\zelk\lib" gives "/zelk/lib" and "C:" gives "/".
// Nothing else changes (no case folding, no resolution of "." or "..").
std::string ZkNativePath(const char* path);

// The platform's "Windows folder": where the profile functions look for a file
// named without a folder. /etc/zelk, unless the environment variable
// ZELK_WINDIR names another folder.
std::string ZkWindowsFolder();

extern "C" {

// 0 when the path exists (mode 0), is writable (2), readable (4) or both (6);
// else -1 with errno set.
int _access(const char* path, int mode);

// fopen for system paths; Windows modes are accepted ("rt", "wb", "r+b"):
// the text flag `t` and the other Microsoft-only letters are dropped, since
// files are binary on Linux.
FILE* ZkFopen(const char* path, const char* mode);

// Lists the entries of a folder whose names match the last path part, which
// may hold `*` and `?` wildcards ("*.*" matches every name, as on Windows).
// Entries come in byte order of their names, "." and ".." included when they
// match. Returns a find handle, or INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND (nothing matches) or ERROR_PATH_NOT_FOUND (no folder).
HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);  // FALSE + ERROR_NO_MORE_FILES at the end
BOOL FindClose(HANDLE hFindFile);

DWORD GetFileAttributesA(LPCSTR lpFileName);

// The Windows folder (see ZkWindowsFolder); the usual Win32 count semantics.
UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);

// The part of a path after its last `\`, `/` or drive colon.
LPSTR PathFindFileNameA(LPCSTR pszPath);

}  // extern "C"

#endif
