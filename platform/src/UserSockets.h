// Layer-internal: the per-user folders in which the layer's processes meet
// over Unix sockets, and the sockets themselves.
//
// A folder is used only when lstat shows a real directory of the effective
// user with no access for group or others: nobody else can then place,
// replace or reach a socket in it. Each user of these helpers (the COM local
// servers, the services, the cross-process messages) has a folder of its
// own: the folder an environment variable names (tests), else a subfolder
// of $XDG_RUNTIME_DIR when that is itself safe, else "<subfolder>-<uid>" in
// /tmp. Both ends of every connection also check the other's user with
// SO_PEERCRED, so a socket reached some other way still serves nobody else.
#pragma once

#include <sys/types.h>
#include <sys/un.h>

#include <string>

namespace zk {

// Whether the path is a real directory of the effective user, mode 0700 or
// narrower.
bool SafeUserFolder(const std::string& path);
// Makes the folder 0700 when it is missing; whether it is safe afterwards.
bool MakeUserFolder(const std::string& path);
// The folder chosen by the variable, else $XDG_RUNTIME_DIR/<subfolder>, else
// /tmp/<subfolder>-<uid>; made and checked. False when it is not safe.
bool UserRunFolder(const char* variable, const char* subfolder, std::string* path);

// The socket address of a path; false when the path does not fit.
bool FillUnixAddress(const std::string& path, sockaddr_un* address);
// A listening stream socket at the path (a stale one is replaced), mode
// 0600, close-on-exec; -1 on failure.
int ListenUnix(const std::string& path, int backlog);
// Whether the peer of a connected socket runs as the effective user; its
// process in *pid when asked.
bool PeerIsSameUser(int fd, pid_t* pid = nullptr);

}  // namespace zk
