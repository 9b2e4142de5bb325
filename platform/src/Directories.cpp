// Folders, attributes and the drive list over POSIX (see platform/windir.h).
#include "platform/windir.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <windows.h>

#include "LastError.h"

namespace {

// Copies a text under the Win32 count rules of the folder queries.
DWORD CopyOut(const std::string& text, DWORD size, LPSTR buffer) {
  // The two results differ by the terminator: a missing or short buffer is left untouched and
  // gives the size to ask for, a finished copy gives the length alone. "/tmp/" needs size 6 and
  // returns 5, so a result below the size passed in means success.
  if (!buffer || size < text.size() + 1) return (DWORD)text.size() + 1;
  memcpy(buffer, text.c_str(), text.size() + 1);
  return (DWORD)text.size();
}

const mode_t kAllWrite = S_IWUSR | S_IWGRP | S_IWOTH;

// Gives or takes write permission as the read-only rule says.
bool SetWritable(const std::string& path, bool writable) {
  struct stat info;
  // Both failures leave errno set, which the callers report.
  if (stat(path.c_str(), &info) != 0) return false;
  mode_t mode = info.st_mode & 07777;
  // Taking write permission strips it from everyone, but giving it restores only the owner's bit,
  // so a round trip is not neutral: 0666 becomes 0444, then 0644.
  mode = writable ? (mode | S_IWUSR) : (mode & ~kAllWrite);
  return chmod(path.c_str(), mode) == 0;
}

}  // namespace

extern "C" {

DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  const char* folder = getenv("TMPDIR");
  std::string path = folder && *folder ? ZkNativePath(folder) : std::string("/tmp");
  // Callers append a file name directly, so the result must end in a separator.
  if (path.back() != '/') path += '/';
  SetLastError(ERROR_SUCCESS);
  return CopyOut(path, nBufferLength, lpBuffer);
}

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
  // With a null buffer getcwd allocates one to fit, which has to be freed once copied.
  char* here = getcwd(nullptr, 0);
  if (!here) {
    zk::SetLastErrorFromErrno();
    return 0;
  }
  std::string path = here;
  free(here);
  return CopyOut(path, nBufferLength, lpBuffer);
}

BOOL SetCurrentDirectoryA(LPCSTR lpPathName) {
  if (!lpPathName || !*lpPathName) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  // The current folder belongs to the process, so this moves relative paths for its other threads
  // too.
  if (chdir(ZkNativePath(lpPathName).c_str()) != 0) {
    zk::SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR lpPathName, LPVOID) {
  if (!lpPathName || !*lpPathName) return zk::Fail(ERROR_PATH_NOT_FOUND, FALSE);
  // The umask narrows 0777.
  if (mkdir(ZkNativePath(lpPathName).c_str(), 0777) != 0) {
    if (errno == EEXIST) return zk::Fail(ERROR_ALREADY_EXISTS, FALSE);
    zk::SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR lpPathName) {
  if (!lpPathName || !*lpPathName) return zk::Fail(ERROR_PATH_NOT_FOUND, FALSE);
  if (rmdir(ZkNativePath(lpPathName).c_str()) != 0) {
    // POSIX allows either code for a folder that still has entries.
    if (errno == ENOTEMPTY || errno == EEXIST) return zk::Fail(ERROR_DIR_NOT_EMPTY, FALSE);
    zk::SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
  if (!lpFileName || !*lpFileName) return zk::Fail(ERROR_FILE_NOT_FOUND, FALSE);
  // Only the read-only bit has an effect; other attributes are ignored and the call still
  // succeeds.
  if (!SetWritable(ZkNativePath(lpFileName), !(dwFileAttributes & FILE_ATTRIBUTE_READONLY))) {
    zk::SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

DWORD GetLogicalDriveStringsA(DWORD nBufferLength, LPSTR lpBuffer) {
  // The literal's own terminator follows the written one, so the array holds the three bytes
  // copied below.
  static const char kRoots[] = "/\0";  // one root, then the closing terminator
  const DWORD length = 2;              // the texts and their terminators, without the last one
  SetLastError(ERROR_SUCCESS);
  if (!lpBuffer || nBufferLength < length + 1) return length + 1;
  memcpy(lpBuffer, kRoots, length + 1);
  return length;
}

int _chmod(const char* path, int pmode) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  // Failure is reported through errno here, not the last error.
  return SetWritable(ZkNativePath(path), (pmode & _S_IWRITE) != 0) ? 0 : -1;
}

}  // extern "C"
