// ZkIsPrivateFolder (windir.h).
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <windows.h>

#include "platform/windir.h"

extern "C" BOOL ZkIsPrivateFolder(LPCSTR lpPathName) {
  if (!lpPathName || !*lpPathName) return FALSE;
  std::string path = ZkNativePath(lpPathName);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat status;
  // lstat looks at the name itself, so a link to a folder fails S_ISDIR; a trailing slash,
  // stripped above, would have made it follow the link.
  if (lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return FALSE;
  if (status.st_uid != geteuid() || (status.st_mode & S_IWOTH)) return FALSE;
  return !(status.st_mode & S_IWGRP) || status.st_gid == getegid();
}
