// Reading and writing files by handle, deleting them, temporary names, and the
// positional I/O that a fault handler may use.
//
// ReadFile and WriteFile work at the handle's file pointer, as on Win32. A
// buffer that lies in a fault window (winfault.h) has its pages made present
// from user space first: the kernel answers EFAULT for a page that is not,
// where a plain access would have been served by the window's handler.
//
// FILE_FLAG_NO_BUFFERING opens the file for direct I/O, so offsets, lengths
// and buffer addresses must be page multiples; a file system that refuses
// direct I/O (tmpfs, overlayfs) gets the file opened buffered instead.
//
// GetTempFileNameA with number 0 makes "<prefix>XXXX.tmp" (up to three
// characters of the prefix, four hex digits) in the folder, created
// exclusively with mode 0600, never through a symbolic link.
//
// ZkFileIoToken gives the descriptor behind a file handle as an opaque token
// for ZkReadAt / ZkWriteAt, which take no lock and allocate nothing and so
// may run inside a fault handler. The token is valid while the handle is open.
#ifndef ZELK_PLATFORM_WINFILEIO_H
#define ZELK_PLATFORM_WINFILEIO_H

#include "platform/wintypes.h"
#include "platform/winmap.h"

#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u

#ifndef ERROR_BUFFER_OVERFLOW
#define ERROR_BUFFER_OVERFLOW 111u
#endif
#ifndef ERROR_WRITE_FAULT
#define ERROR_WRITE_FAULT 29u
#endif

extern "C" {

// Reads up to nNumberOfBytesToRead bytes at the file pointer; *lpNumberOfBytesRead
// holds what arrived (0 at the end of the file). Overlapped I/O is not supported.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPVOID lpOverlapped);
// Writes the bytes at the file pointer; TRUE only when all were written.
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPVOID lpOverlapped);
BOOL DeleteFileA(LPCSTR lpFileName);
// Answers the number used in the name (nonzero), or 0 with the last error.
// lpTempFileName receives the path (at most MAX_PATH characters).
UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName);

// -1 when the handle is no open file.
INT_PTR ZkFileIoToken(HANDLE hFile);
// Positional reads and writes of n bytes; TRUE when all n were transferred
// (a read that meets the end of the file is FALSE, with *done the bytes read).
BOOL ZkReadAt(INT_PTR token, DWORD64 offset, LPVOID buffer, DWORD n, LPDWORD done);
BOOL ZkWriteAt(INT_PTR token, DWORD64 offset, LPCVOID buffer, DWORD n, LPDWORD done);

// Moves and renames (MoveFileExA). A move is a rename of the file system:
// across file systems it fails with ERROR_NOT_SAME_DEVICE (17), with or
// without MOVEFILE_COPY_ALLOWED, and without MOVEFILE_REPLACE_EXISTING an
// existing target is ERROR_ALREADY_EXISTS. MOVEFILE_DELAY_UNTIL_REBOOT moves
// nothing: the pair (the source, and the target with a '!' in front when
// it may be replaced, or an empty target for a deletion) is appended to
// PendingFileRenameOperations under HKEY_LOCAL_MACHINE, as the system keeps
// its moves for the next start, and nothing here carries them out. Only
// root may register one (else ERROR_ACCESS_DENIED), and only for a source
// that exists.
#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004u
#define MOVEFILE_WRITE_THROUGH 0x00000008u
#ifndef ERROR_NOT_SAME_DEVICE
#define ERROR_NOT_SAME_DEVICE 17u
#endif

// The key and value that hold the delayed moves.
#define ZK_PENDING_MOVES_KEY "SYSTEM\\CurrentControlSet\\Control\\Session Manager"
#define ZK_PENDING_MOVES_VALUE "PendingFileRenameOperations"

// lpNewFileName may be null (or empty) only with the delay: a deletion.
BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);

}  // extern "C"

#endif
