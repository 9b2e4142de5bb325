// winfileop.h: the shell's file operations (SHFileOperationA) and the
// freedesktop trash that its deletions with undo go to.
//
// An operation never leaves half a file where a whole one was asked for:
// a copy is written under a temporary name beside its target (".NAME.zkpart-
// XXXXXX"), synced, and renamed into place, and removed when anything fails,
// so the target either appears whole or not at all and the source is never
// touched. A folder is copied the same way as one temporary tree renamed
// into place; a folder copied onto an existing one merges into it, file by
// file. A move is rename(2); across file systems the whole copy is made
// first and the source removed only once the copy stands. A deletion with
// FOF_ALLOWUNDO goes to the freedesktop.org trash (the home
// trash under $XDG_DATA_HOME, or the ".Trash-UID" folder at the top of the
// item's own file system), with a ".trashinfo" record written before the
// item is moved; without the flag the item is removed for good.
//
// Questions (replace an existing target, delete, delete for good what the
// trash cannot take) and errors are message boxes of the window layer,
// owned by hwnd; every question's default button is "No", so a box nobody
// answers (a test without a scripted answer) skips rather than destroys.
// FOF_NOCONFIRMATION answers the replace and delete questions with "Yes";
// FOF_NOERRORUI keeps the error boxes away.
#ifndef ZELK_PLATFORM_WINFILEOP_H
#define ZELK_PLATFORM_WINFILEOP_H

#include "platform/wintypes.h"
#include "platform/messages.h"

#include <string>

#define FO_MOVE 0x0001u
#define FO_COPY 0x0002u
#define FO_DELETE 0x0003u
#define FO_RENAME 0x0004u

#define FOF_MULTIDESTFILES 0x0001u
#define FOF_CONFIRMMOUSE 0x0002u
#define FOF_SILENT 0x0004u
#define FOF_RENAMEONCOLLISION 0x0008u
#define FOF_NOCONFIRMATION 0x0010u
#define FOF_WANTMAPPINGHANDLE 0x0020u
#define FOF_ALLOWUNDO 0x0040u
#define FOF_FILESONLY 0x0080u
#define FOF_SIMPLEPROGRESS 0x0100u
#define FOF_NOCONFIRMMKDIR 0x0200u
#define FOF_NOERRORUI 0x0400u

#ifndef ERROR_CANCELLED
#define ERROR_CANCELLED 1223u
#endif

typedef WORD FILEOP_FLAGS;

// The 32-bit layout is packed: 30 bytes, the flags a WORD without padding.
#pragma pack(push, 1)
typedef struct _SHFILEOPSTRUCTA {
  HWND hwnd;                    // owner of the boxes and the progress window
  UINT wFunc;                   // FO_*
  LPCSTR pFrom;                 // paths, each ended by '\0', the list by a second '\0'
  LPCSTR pTo;                   // the target folder or name(s), the same way; unused for FO_DELETE
  FILEOP_FLAGS fFlags;          // FOF_*
  BOOL fAnyOperationsAborted;   // set when a question was answered "No" or "Cancel"
  LPVOID hNameMappings;         // always null here
  LPCSTR lpszProgressTitle;     // with FOF_SIMPLEPROGRESS, the progress window's text
} SHFILEOPSTRUCTA, *LPSHFILEOPSTRUCTA;
#pragma pack(pop)
typedef SHFILEOPSTRUCTA SHFILEOPSTRUCT;
typedef LPSHFILEOPSTRUCTA LPSHFILEOPSTRUCT;

// What a ".trashinfo" record says: the item's original path (absolute for
// the home trash, relative to the file system's top for a ".Trash-UID"
// folder), with its %XX escapes undone, and the deletion time as written
// ("YYYY-MM-DDThh:mm:ss", local time).
struct ZkTrashInfo {
  std::string path;
  std::string deletionDate;
};

extern "C" {

// 0 when every part was done or skipped by a "No"; ERROR_CANCELLED after a
// "Cancel" or a "No" to the delete question; otherwise the Win32 code of
// the first failure, which also ends the operation (after its error box).
// Sources and targets may be in Windows or native form; wildcards are not
// expanded. For FO_COPY and FO_MOVE without FOF_MULTIDESTFILES an existing
// folder as target receives the sources, any other target is the new name
// of a single source (several sources make it a folder); FO_RENAME's
// target is the new path, or a bare name in the source's folder, and an
// existing target is an error (ERROR_ALREADY_EXISTS), never replaced.
int SHFileOperationA(LPSHFILEOPSTRUCTA lpFileOp);

// Test hook: the n-th read or write of file contents from now on (1 the
// next) fails with an I/O error, as a failing disk would; 0 switches it off.
void ZkFailFileOperationIo(DWORD n);

// Test hook: every rename of a move answers EXDEV, so moves go the way
// they go between file systems (copy, then remove the source).
void ZkSetFileOperationCrossDevice(BOOL crossDevice);
}

#define SHFileOperation SHFileOperationA

// Reads a ".trashinfo" record: "[Trash Info]" as its first line, then
// "Path=" and "DeletionDate=" lines (blank and '#' lines skipped, the first
// of duplicate keys winning, LF or CRLF). False for a record without both
// keys, with a bad %XX escape, with a path holding a zero byte or an empty
// path, or with ".." among the path's parts.
bool ZkReadTrashInfo(const std::string& text, ZkTrashInfo& info);

#endif
