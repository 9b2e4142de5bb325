// Moving and renaming files: rename(2) for a move now, the registry's list
// of pending moves for one delayed until the next start (see
// platform/winfileio.h).
#include <windows.h>
#include "platform/winfileio.h"
#include "platform/winreg.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "LastError.h"
#include "registry/RegistryStore.h"

namespace {

const DWORD kKnownFlags =
    MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_WRITE_THROUGH;

bool IsEmpty(LPCSTR text) { return !text || !*text; }

// A rename that keeps an existing target: renameat2's no-replace where the
// file system has it, else a look first (which a racing creation can beat,
// as it could on a system without the flag).
int RenameKeeping(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  struct stat info;
  if (lstat(to, &info) == 0) {
    errno = EEXIST;
    return -1;
  }
  return rename(from, to);
}

BOOL MoveNow(LPCSTR existing, LPCSTR target, DWORD flags) {
  const std::string from = ZkNativePath(existing);
  const std::string to = ZkNativePath(target);
  const int done = (flags & MOVEFILE_REPLACE_EXISTING) ? rename(from.c_str(), to.c_str())
                                                       : RenameKeeping(from.c_str(), to.c_str());
  if (done == 0) return TRUE;
  switch (errno) {
    case EXDEV: return zk::Fail(ERROR_NOT_SAME_DEVICE, FALSE);
    case EEXIST:
    case ENOTEMPTY: return zk::Fail(ERROR_ALREADY_EXISTS, FALSE);
    default: zk::SetLastErrorFromErrno(); return FALSE;
  }
}

BOOL MoveAtNextStart(LPCSTR existing, LPCSTR target, DWORD flags) {
  // The list is the machine's: one user may not have another's files moved.
  if (geteuid() != 0) return zk::Fail(ERROR_ACCESS_DENIED, FALSE);
  const std::string from = ZkNativePath(existing);
  struct stat info;
  if (lstat(from.c_str(), &info) != 0) {
    zk::SetLastErrorFromErrno();
    return FALSE;
  }
  std::string to;
  if (!IsEmpty(target)) to = ((flags & MOVEFILE_REPLACE_EXISTING) ? "!" : "") + ZkNativePath(target);
  const DWORD e = zk::registry::AppendMultiText(HKEY_LOCAL_MACHINE, ZK_PENDING_MOVES_KEY, ZK_PENDING_MOVES_VALUE,
                                                {from, to});
  if (e != ERROR_SUCCESS) return zk::Fail(e, FALSE);
  return TRUE;
}

}  // namespace

extern "C" {

BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  if (IsEmpty(lpExistingFileName) || (dwFlags & ~kKnownFlags)) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) {
    if (dwFlags & MOVEFILE_COPY_ALLOWED) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
    return MoveAtNextStart(lpExistingFileName, lpNewFileName, dwFlags);
  }
  if (IsEmpty(lpNewFileName)) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  return MoveNow(lpExistingFileName, lpNewFileName, dwFlags);
}

}  // extern "C"
