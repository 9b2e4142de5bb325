// System paths, the Windows folder, and the simple file calls.
#include <windows.h>

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileInfo.h"
#include "LastError.h"
#include "volumes/DriveLetters.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The mode letters that C's fopen knows; Microsoft's others (t, c, n, S, R,
// T, D, N) and a ",ccs=" suffix are dropped.
bool IsPosixModeLetter(char c) { return c == 'r' || c == 'w' || c == 'a' || c == '+' || c == 'b' || c == 'x'; }

}  // namespace

std::string ZkNativePath(const char* path) {
  if (!path) return std::string();
  std::string native;
  native.reserve(strlen(path) + 1);
  const char* rest = path;
  if (IsDriveLetter(path[0]) && path[1] == ':') {
    // The drive stands for the root: "C:\x", "C:/x" and "C:x" all give "/x";
    // a letter of [Drives] for its folder instead.
    std::string folder;
    native = zk::MappedDriveFolder(path[0], &folder) ? (folder == "/" ? folder : folder + "/") : std::string("/");
    rest = path + 2;
    while (IsSeparator(*rest)) ++rest;
  }
  for (; *rest; ++rest) native += (*rest == '\\') ? '/' : *rest;
  return native;
}

std::string ZkWindowsFolder() {
  const char* configured = getenv("ZELK_WINDIR");
  std::string folder = (configured && *configured) ? ZkNativePath(configured) : std::string("/etc/zelk");
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

namespace zk {

DWORD FileAttributes(const char* name, const struct stat& st) {
  DWORD attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (name[0] == '.' && strcmp(name, ".") != 0 && strcmp(name, "..") != 0) {
    attributes |= FILE_ATTRIBUTE_HIDDEN;
  }
  if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

FILETIME FileTimeOf(const struct timespec& time) {
  // Seconds from 1601-01-01 to 1970-01-01.
  const ULONGLONG kEpochDifference = 11644473600ull;
  ULONGLONG ticks = (static_cast<ULONGLONG>(time.tv_sec) + kEpochDifference) * 10000000ull +
                    static_cast<ULONGLONG>(time.tv_nsec) / 100;
  FILETIME result;
  result.dwLowDateTime = static_cast<DWORD>(ticks);
  result.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return result;
}

}  // namespace zk

extern "C" {

int _access(const char* path, int mode) {
  if (!path || (mode & ~6)) {
    errno = EINVAL;
    return -1;
  }
  // 0, 2, 4 and 6 are F_OK, W_OK, R_OK and both on Linux as well.
  return access(ZkNativePath(path).c_str(), mode) == 0 ? 0 : -1;
}

FILE* ZkFopen(const char* path, const char* mode) {
  if (!path || !mode) {
    errno = EINVAL;
    return nullptr;
  }
  std::string posixMode;
  for (const char* m = mode; *m && *m != ','; ++m) {
    if (IsPosixModeLetter(*m)) posixMode += *m;
  }
  return fopen(ZkNativePath(path).c_str(), posixMode.c_str());
}

DWORD GetFileAttributesA(LPCSTR lpFileName) {
  if (!lpFileName) return zk::Fail<DWORD>(ERROR_INVALID_PARAMETER, INVALID_FILE_ATTRIBUTES);
  std::string native = ZkNativePath(lpFileName);
  struct stat st;
  if (stat(native.c_str(), &st) != 0) {
    zk::SetLastErrorFromErrno();
    return INVALID_FILE_ATTRIBUTES;
  }
  return zk::FileAttributes(PathFindFileNameA(native.c_str()), st);
}

UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
  std::string folder = ZkWindowsFolder();
  if (!lpBuffer || folder.size() >= uSize) return static_cast<UINT>(folder.size() + 1);
  memcpy(lpBuffer, folder.c_str(), folder.size() + 1);
  return static_cast<UINT>(folder.size());
}

LPSTR PathFindFileNameA(LPCSTR pszPath) {
  if (!pszPath) return nullptr;
  const char* name = pszPath;
  for (const char* p = pszPath; *p; ++p) {
    // A separator ends a part only when another part follows: "C:\dir\" gives "dir\".
    if ((IsSeparator(*p) || *p == ':') && p[1] && !IsSeparator(p[1])) name = p + 1;
  }
  return const_cast<LPSTR>(name);
}

}  // extern "C"
