// Layer-internal: what other parts of the layer learn from a handle of
// OpenProcess (or the pseudo handle of the caller): the process and its
// owner, while the process that was opened still runs.
#ifndef ZELK_PLATFORM_SRC_PROCESS_OPENEDPROCESSES_H
#define ZELK_PLATFORM_SRC_PROCESS_OPENEDPROCESSES_H

#include <sys/types.h>
#include <windows.h>

namespace zk {

// False with ERROR_INVALID_HANDLE for anything else or a process that has
// ended since it was opened.
bool OpenedProcessOwner(HANDLE process, pid_t* pid, uid_t* uid);

}  // namespace zk

#endif
