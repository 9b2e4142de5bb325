// Files opened by handle and mapped into memory.
//
// The smallest part of the Win32 file and file-mapping calls that the value
// serializer needs: open or create a file, ask its size, cut it, map views of
// it. A file handle holds a POSIX descriptor; a mapping handle holds the file
// it maps and its protection; MapViewOfFile is mmap. Sharing modes are
// accepted and not enforced (Linux has no mandatory file locks), and
// FILE_FLAG_WRITE_THROUGH makes the descriptor synchronous (O_DSYNC).
// Handles close with CloseHandle.
#ifndef ZELK_PLATFORM_WINMAP_H
#define ZELK_PLATFORM_WINMAP_H

#include "platform/wintypes.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_FLAG_WRITE_THROUGH 0x80000000u

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu

#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu

extern "C" {
// dwDesiredAccess: GENERIC_READ and/or GENERIC_WRITE. A file the call creates
// with a descriptor's access list in the security attributes gets the mode
// that list stands for (platform/winacl.h); an existing file keeps its own.
// The template file is ignored. INVALID_HANDLE_VALUE and the last error on
// failure. "COMn" and "\\.\COMn" open serial port n instead of a file
// (platform/wincomm.h).
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPVOID lpSecurityAttributes,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// The low 32 bits of the size; the high ones in *lpFileSizeHigh when given.
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
// Cuts or extends the file at its current file pointer.
BOOL SetEndOfFile(HANDLE hFile);
// flProtect: PAGE_READONLY or PAGE_READWRITE. A size larger than the file
// extends the file (a read-write mapping only); size 0 maps the file as it
// is, which fails for an empty file. A file's mapping takes no name
// (ERROR_NOT_SUPPORTED).
// With INVALID_HANDLE_VALUE the mapping is memory under lpName (required:
// ERROR_NOT_SUPPORTED without), of dwMaximumSizeLow bytes (1 to 2 GiB - 1,
// no high part), made zero; when the name is held already the existing
// mapping is opened, with its own size, and the last error is
// ERROR_ALREADY_EXISTS (else ERROR_SUCCESS). A name with '/' or '\' is
// ERROR_INVALID_NAME; another owner's object ERROR_ACCESS_DENIED.
HANDLE CreateFileMappingA(HANDLE hFile, LPVOID lpAttributes, DWORD flProtect, DWORD dwMaximumSizeHigh,
                          DWORD dwMaximumSizeLow, LPCSTR lpName);
// Opens a named memory mapping; read-write with FILE_MAP_WRITE (or
// FILE_MAP_ALL_ACCESS), else read-only. ERROR_FILE_NOT_FOUND when no
// handle of the name is open anywhere. Handles are never inherited.
HANDLE OpenFileMappingA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
// The offset must be a multiple of the allocation granularity; 0 bytes maps
// to the end of the mapping. Null and the last error on failure.
LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                     DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);
BOOL UnmapViewOfFile(LPCVOID lpBaseAddress);
// The exact length in bytes of the view that starts at the address (what
// MapViewOfFile mapped, not rounded to pages); 0 for any other address. A
// reader of bytes that another process wrote bounds its reads by it.
SIZE_T ZkViewLength(LPCVOID lpBaseAddress);
BOOL FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush);
}

#endif
