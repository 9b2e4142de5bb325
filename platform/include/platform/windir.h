// Folders: the temporary and the current folder, making and removing folders,
// file attributes and access modes, and the drive list.
//
// Linux has one file tree, so it has one drive: every drive letter stands for
// the root (see winfile.h), and the drive list names that one root in native
// form, "/". Paths handed out are native Linux paths, with '/'.
#ifndef ZELK_PLATFORM_WINDIR_H
#define ZELK_PLATFORM_WINDIR_H

#include "platform/wintypes.h"

// Permission bits of _chmod: without _S_IWRITE the file becomes read-only.
#define _S_IREAD 0x0100
#define _S_IWRITE 0x0080

extern "C" {

// The temporary folder, ending with '/': $TMPDIR when it is set and not
// empty, else "/tmp/". Win32 counts: the length copied (without the
// terminator), or the size needed (with it) when the buffer is too small.
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);

// The current folder, with the same counts as GetTempPathA.
DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
BOOL SetCurrentDirectoryA(LPCSTR lpPathName);

// Makes one folder (its parent must exist); ERROR_ALREADY_EXISTS when the
// name is taken. The security attributes are ignored.
BOOL CreateDirectoryA(LPCSTR lpPathName, LPVOID lpSecurityAttributes);
// Removes an empty folder.
BOOL RemoveDirectoryA(LPCSTR lpPathName);

// FILE_ATTRIBUTE_READONLY takes away every write permission, its absence
// gives the owner write permission back; Linux keeps no hidden, system or
// archive bits, so the others change nothing. FALSE when the path does not
// exist.
BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);

// The drive roots, each terminated, with one more terminator at the end:
// "/" here. The length without the last terminator, or the size needed when
// the buffer is too small.
DWORD GetLogicalDriveStringsA(DWORD nBufferLength, LPSTR lpBuffer);

// With _S_IWRITE the owner may write the file, without it nobody may; 0, or
// -1 with errno set.
int _chmod(const char* path, int pmode);

// Whether the path is a folder of the calling user's own that no one else
// may change: a directory itself (not a symbolic link to one), owned by the
// process's user, without write permission for others, and with group write
// permission only for the process's own group (what a umask of 002 gives
// the folders a user makes). A program that runs what it copied into a
// folder of a fixed name checks this first, since another user may have
// made that folder before it.
BOOL ZkIsPrivateFolder(LPCSTR lpPathName);

// Whether no one but the process's user and root may change what the file
// says: a regular file itself (not a symbolic link), and the folder it lies
// in, each owned by the process's user or by root and writable by no group
// and no other user. A program that grants rights by what a file of fixed
// name says checks this before it reads the file.
BOOL ZkIsProtectedFile(LPCSTR lpFileName);

}  // extern "C"

#endif
