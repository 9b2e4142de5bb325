// The per-thread last error and the errno translation.
#include "LastError.h"

#include <errno.h>

namespace {

// Keeps a separate last-error code for each thread and fills it either directly or from errno
// through a translation table, so one thread's failure never overwrites another's code.
thread_local DWORD tLastError = ERROR_SUCCESS;

struct ErrnoMapping {
  int err;
  DWORD code;
};

// errno values and the Win32 codes that Windows gives for the same failure.
const ErrnoMapping kErrnoTable[] = {
    {0, ERROR_SUCCESS},
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {ELOOP, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_WRITE_PROTECT},
    {EEXIST, ERROR_FILE_EXISTS},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EBUSY, ERROR_BUSY},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EAGAIN, ERROR_NOT_ENOUGH_MEMORY},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {EBADF, ERROR_INVALID_HANDLE},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EPIPE, ERROR_BROKEN_PIPE},
    {ETIMEDOUT, ERROR_TIMEOUT},
    {ENOSYS, ERROR_NOT_SUPPORTED},
    {EOPNOTSUPP, ERROR_NOT_SUPPORTED},
    {EFAULT, ERROR_NOACCESS},
};

}  // namespace

extern "C" DWORD GetLastError(void) { return tLastError; }

extern "C" void SetLastError(DWORD dwErrCode) { tLastError = dwErrCode; }

namespace zk {

DWORD Win32ErrorFromErrno(int err) {
  // A linear search where the first match wins: ENOTDIR gives ERROR_PATH_NOT_FOUND, and 0 gives
  // ERROR_SUCCESS.
  for (const ErrnoMapping& m : kErrnoTable) {
    if (m.err == err) return m.code;
  }
  // An errno value without a row still reports a failure, never success.
  return ERROR_GEN_FAILURE;
}

// Call it straight after the failing call, as any library call in between may change errno.
void SetLastErrorFromErrno() { SetLastError(Win32ErrorFromErrno(errno)); }

}  // namespace zk
