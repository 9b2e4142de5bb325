// Deleting files and making unique temporary files.
//
// A temporary name is taken by creating the file: O_CREAT|O_EXCL never opens
// an existing file and never follows a symbolic link, so a name someone else
// placed (a link to another file included) is skipped, not used. The numbers
// start at a random point and run through all 65,535 four-digit values once.
#include <windows.h>

#include "platform/winfileio.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/random.h>
#include <unistd.h>

#include <string>

#include "../LastError.h"

extern "C" {

BOOL DeleteFileA(LPCSTR lpFileName) {
  if (!lpFileName || !*lpFileName) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (unlink(ZkNativePath(lpFileName).c_str()) != 0) {
    zk::SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName) return zk::Fail(ERROR_INVALID_PARAMETER, 0u);
  std::string folder = ZkNativePath(lpPathName);
  if (folder.empty()) folder = ".";
  if (folder.back() != '/') folder += '/';
  std::string prefix = lpPrefixString ? std::string(lpPrefixString).substr(0, 3) : std::string();
  if (prefix.find('/') != std::string::npos || prefix.find('\\') != std::string::npos)
    return zk::Fail(ERROR_INVALID_PARAMETER, 0u);
  auto nameOf = [&](UINT number) {
    char digits[8];
    snprintf(digits, sizeof digits, "%04X", number & 0xFFFFu);
    return folder + prefix + digits + ".tmp";
  };
  auto copyOut = [&](const std::string& name) {
    if (name.size() >= MAX_PATH) return false;
    memcpy(lpTempFileName, name.c_str(), name.size() + 1);
    return true;
  };
  if (uUnique != 0) {  // a name only: nothing is created
    if (!copyOut(nameOf(uUnique))) return zk::Fail(ERROR_BUFFER_OVERFLOW, 0u);
    return uUnique & 0xFFFFu;
  }
  if (nameOf(0).size() >= MAX_PATH) return zk::Fail(ERROR_BUFFER_OVERFLOW, 0u);
  uint16_t start = 0;
  if (getrandom(&start, sizeof start, 0) != sizeof start) start = static_cast<uint16_t>(getpid());
  for (UINT step = 0; step < 0xFFFFu; ++step) {
    UINT number = 1 + (start + step) % 0xFFFFu;  // 1 .. 0xFFFF
    std::string name = nameOf(number);
    int fd = open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      close(fd);
      copyOut(name);
      return number;
    }
    if (errno != EEXIST) {
      if (errno == ENOENT || errno == ENOTDIR) return zk::Fail(ERROR_PATH_NOT_FOUND, 0u);
      zk::SetLastErrorFromErrno();
      return 0;
    }
  }
  return zk::Fail(ERROR_FILE_EXISTS, 0u);
}

}  // extern "C"
