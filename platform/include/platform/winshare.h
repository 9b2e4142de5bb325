// Files that back shared memory buffers, and their views.
//
// Several buffers, in one process or in several, join the same bytes by
// mapping one file shared (MAP_SHARED): the file itself is the shared object,
// so no separately named mapping object is needed. The calls here differ from
// CreateFileA and MapViewOfFile (winmap.h) where a shared temporary file needs
// it:
//   - new files are created for the owner only (mode 0600) and never through
//     a symbolic link; an existing name is refused, never reused;
//   - a file opened as "owner only" must be a regular file of the calling
//     user that nobody else may read or write, so a file planted in a shared
//     temporary folder by someone else is never joined;
//   - every open handle holds a shared lock on its file, so the last handle
//     to close, in any process, can tell that it is the last one and remove
//     the file (Windows refuses to delete a file that is still open; Linux
//     does not, so the lock stands in for that rule);
//   - a view covers what the file holds when it is mapped; callers bound
//     every access by the view's length and by the file's current size,
//     because touching a page past the end of a shrunk file faults.
// Handles close with ZkCloseShareFile only.
#ifndef ZELK_PLATFORM_WINSHARE_H
#define ZELK_PLATFORM_WINSHARE_H

#include "platform/winmap.h"
#include "platform/wintypes.h"

extern "C" {

// Creates a new file of dwSize zero bytes, read-write, for the owner only.
// INVALID_HANDLE_VALUE with ERROR_FILE_EXISTS when the name is taken (also by
// a symbolic link), else with the error of the failed call.
HANDLE ZkCreateShareFile(LPCSTR lpFileName, DWORD dwSize);

// Opens an existing regular file read-write, never through a symbolic link.
// With bOwnerOnly the file must belong to the calling user and carry no
// permission bits for group or others (ERROR_ACCESS_DENIED otherwise).
HANDLE ZkOpenShareFile(LPCSTR lpFileName, BOOL bOwnerOnly);

// The file's current size; INVALID_FILE_SIZE for a bad handle or a size
// beyond 2 GiB - 1 (buffers count their bytes in 32 bits).
DWORD ZkShareFileSize(HANDLE hFile);

// Maps the whole file as it is now, read-write and shared; *lpLength receives
// the length mapped. Null for an empty file (ERROR_INVALID_PARAMETER) or a
// failed mapping.
LPVOID ZkMapShareFile(HANDLE hFile, LPDWORD lpLength);

// Unmaps or flushes a view made by ZkMapShareFile, given its length.
BOOL ZkUnmapShareFile(LPVOID lpView, DWORD dwLength);
BOOL ZkFlushShareFile(LPVOID lpView, DWORD dwLength);

// Closes the handle. With bRemoveWhenLast the file is then removed when no
// other handle of it is open anywhere and its name still names this file.
// TRUE when the file was removed.
BOOL ZkCloseShareFile(HANDLE hFile, BOOL bRemoveWhenLast);

}  // extern "C"

#endif
