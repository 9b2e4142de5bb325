// Layer-internal: setting the last error from a failed POSIX call.
#ifndef ZELK_PLATFORM_SRC_LASTERROR_H
#define ZELK_PLATFORM_SRC_LASTERROR_H

#include <windows.h>

namespace zk {

// The Win32 error code that stands for an errno value.
DWORD Win32ErrorFromErrno(int err);

// SetLastError(Win32ErrorFromErrno(errno)).
void SetLastErrorFromErrno();

// SetLastError(code) and return `result`: lets a failing call end in one line.
template <class T>
T Fail(DWORD code, T result) {
  SetLastError(code);
  return result;
}

}  // namespace zk

#endif
