// ZkIsProtectedFile (windir.h).
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <windows.h>

#include "platform/windir.h"

namespace {

// Owned by the process's user or by root, and writable by no one else.
bool OwnedAndClosed(const struct stat& status) {
  return (status.st_uid == geteuid() || status.st_uid == 0) && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

extern "C" BOOL ZkIsProtectedFile(LPCSTR lpFileName) {
  if (!lpFileName || !*lpFileName) return FALSE;
  std::string path = ZkNativePath(lpFileName);
  struct stat status;
  if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || !OwnedAndClosed(status)) return FALSE;
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && OwnedAndClosed(status);
}
