// Directory-change notification: directory handles, completion ports and
// overlapped ReadDirectoryChangesW, over one inotify instance per process.
//
// CreateFileA with FILE_FLAG_BACKUP_SEMANTICS opens a folder as a directory
// handle. Its first ReadDirectoryChangesW fixes what it watches: the filter
// becomes an inotify mask (file and folder names are told apart by IN_ISDIR,
// size and last write are IN_MODIFY, attributes and security IN_ATTRIB), and a
// subtree gets a watch per folder, added as folders appear, whose content is
// then reported as added. Handles on one folder share its watch (IN_MASK_ADD,
// counted). Changes collect on the handle between reads; a read completes as
// soon as any are there, with FILE_NOTIFY_INFORMATION records whose names are
// relative to the watched folder, joined by '\'. Records that do not fit wait
// for the next read; past kMaxWaitingChanges, or on IN_Q_OVERFLOW, the waiting
// ones are dropped and the next read completes with 0 bytes and
// ERROR_NOTIFY_ENUM_DIR (GetQueuedCompletionStatus answers TRUE, the last
// error says 1022). A move inside the watched tree is paired by its cookie
// into FILE_ACTION_RENAMED_OLD_NAME / _NEW_NAME; half a move is a removal or
// an addition. No watch to be had at the first read (ENOSPC, the watch cap)
// fails that read with ERROR_NOT_ENOUGH_QUOTA and leaves nothing behind; for
// a folder appearing later it is the lost-events completion instead. When
// the watched folder is deleted or unmounted the pending read fails with
// ERROR_FILE_NOT_FOUND, and so does every later one; CloseHandle completes a
// pending read with ERROR_OPERATION_ABORTED.
//
// Reads must be overlapped (the directory handle bound to a completion port,
// or an event in the OVERLAPPED block): a blocking read would have no way to
// be cancelled by CloseHandle. Completion routines are not supported.
#ifndef ZELK_PLATFORM_WINDIRWATCH_H
#define ZELK_PLATFORM_WINDIRWATCH_H

#include "platform/wintypes.h"

#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u
#define FILE_LIST_DIRECTORY 0x0001u
#ifndef FILE_SHARE_DELETE
#define FILE_SHARE_DELETE 0x00000004u
#endif

#define FILE_NOTIFY_CHANGE_FILE_NAME 0x001u
#define FILE_NOTIFY_CHANGE_DIR_NAME 0x002u
#define FILE_NOTIFY_CHANGE_ATTRIBUTES 0x004u
#define FILE_NOTIFY_CHANGE_SIZE 0x008u
#define FILE_NOTIFY_CHANGE_LAST_WRITE 0x010u
#define FILE_NOTIFY_CHANGE_LAST_ACCESS 0x020u
#define FILE_NOTIFY_CHANGE_CREATION 0x040u
#define FILE_NOTIFY_CHANGE_SECURITY 0x100u

#define FILE_ACTION_ADDED 1u
#define FILE_ACTION_REMOVED 2u
#define FILE_ACTION_MODIFIED 3u
#define FILE_ACTION_RENAMED_OLD_NAME 4u
#define FILE_ACTION_RENAMED_NEW_NAME 5u

#ifndef ERROR_NOTIFY_ENUM_DIR
#define ERROR_NOTIFY_ENUM_DIR 1022u
#endif
#ifndef ERROR_NOT_ENOUGH_QUOTA
#define ERROR_NOT_ENOUGH_QUOTA 1816u
#endif
#ifndef ERROR_OPERATION_ABORTED
#define ERROR_OPERATION_ABORTED 995u
#endif
#ifndef ERROR_IO_PENDING
#define ERROR_IO_PENDING 997u
#endif
#ifndef WAIT_TIMEOUT
#define WAIT_TIMEOUT 0x00000102u
#endif
#ifndef ERROR_ABANDONED_WAIT_0
#define ERROR_ABANDONED_WAIT_0 735u
#endif

typedef struct _OVERLAPPED {
  ULONG_PTR Internal;      // the completion status
  ULONG_PTR InternalHigh;  // the bytes transferred
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;  // set when the operation completes, when not null
} OVERLAPPED, *LPOVERLAPPED;

typedef struct _FILE_NOTIFY_INFORMATION {
  DWORD NextEntryOffset;  // 0 in the last record
  DWORD Action;           // FILE_ACTION_*
  DWORD FileNameLength;   // bytes, without a terminator
  WCHAR FileName[1];
} FILE_NOTIFY_INFORMATION, *PFILE_NOTIFY_INFORMATION;

typedef ULONG_PTR* PULONG_PTR;
typedef void(CALLBACK* LPOVERLAPPED_COMPLETION_ROUTINE)(DWORD, DWORD, LPOVERLAPPED);

extern "C" {
// FileHandle INVALID_HANDLE_VALUE (with no port) makes a new port. A file
// handle is bound to ExistingCompletionPort, or to a new port when that is
// null; its completions then carry CompletionKey.
HANDLE CreateIoCompletionPort(HANDLE FileHandle, HANDLE ExistingCompletionPort, ULONG_PTR CompletionKey,
                              DWORD NumberOfConcurrentThreads);
// TRUE for a completion that succeeded (or completed with 0 bytes and
// ERROR_NOTIFY_ENUM_DIR, which is then the last error); FALSE with
// *lpOverlapped set for one that failed; FALSE, *lpOverlapped null and
// WAIT_TIMEOUT when none came within dwMilliseconds; FALSE, *lpOverlapped
// null and ERROR_ABANDONED_WAIT_0 when the port's handle was closed while
// it waited (or before, for a caller that still held the port).
BOOL GetQueuedCompletionStatus(HANDLE CompletionPort, LPDWORD lpNumberOfBytesTransferred, PULONG_PTR lpCompletionKey,
                               LPOVERLAPPED* lpOverlapped, DWORD dwMilliseconds);
BOOL PostQueuedCompletionStatus(HANDLE CompletionPort, DWORD dwNumberOfBytesTransferred, ULONG_PTR dwCompletionKey,
                                LPOVERLAPPED lpOverlapped);
// The buffer must be DWORD-aligned and stay valid until the read completes.
BOOL ReadDirectoryChangesW(HANDLE hDirectory, LPVOID lpBuffer, DWORD nBufferLength, BOOL bWatchSubtree,
                           DWORD dwNotifyFilter, LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped,
                           LPOVERLAPPED_COMPLETION_ROUTINE lpCompletionRoutine);

// Test hook: at most `count` inotify watches for the whole process (0: no cap
// but the system's); a watch beyond it fails as ENOSPC would.
void ZkSetDirectoryWatchCap(DWORD count);
}

#endif
