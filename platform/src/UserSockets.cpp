// The per-user folders and Unix sockets (UserSockets.h).
#include "UserSockets.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zk {

// Settles on a private folder for the user and sets up Unix sockets. UserRunFolder passes its
// candidate through MakeUserFolder to this check; ListenUnix takes its address from
// FillUnixAddress. Failure returns false or -1.
bool SafeUserFolder(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  // A symbolic link fails S_ISDIR because lstat does not follow it; mode 0750 leaves 050 and is
  // refused.
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

bool MakeUserFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return SafeUserFolder(path);
}

bool UserRunFolder(const char* variable, const char* subfolder, std::string* path) {
  // A nonempty variable is final: when its folder is refused, no fallback is tried.
  if (const char* chosen = getenv(variable); chosen && *chosen) {
    *path = chosen;
    return MakeUserFolder(*path);
  }
  if (const char* runtime = getenv("XDG_RUNTIME_DIR"); runtime && *runtime && SafeUserFolder(runtime)) {
    *path = std::string(runtime) + "/" + subfolder;
    return MakeUserFolder(*path);
  }
  *path = "/tmp/" + std::string(subfolder) + "-" + std::to_string(geteuid());
  return MakeUserFolder(*path);
}

bool FillUnixAddress(const std::string& path, sockaddr_un* address) {
  memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  // Equality fails too, since the NUL needs a byte: 107 characters fit in Linux's 108.
  if (path.size() >= sizeof address->sun_path) return false;
  memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

int ListenUnix(const std::string& path, int backlog) {
  sockaddr_un address;
  if (!FillUnixAddress(path, &address)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // bind fails on an existing name, even one nobody listens on.
  unlink(path.c_str());
  // Connections are refused until listen, which runs after the mode is 0600.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || chmod(path.c_str(), 0600) != 0 ||
      listen(fd, backlog) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool PeerIsSameUser(int fd, pid_t* pid) {
  struct ucred cred;
  socklen_t size = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred) return false;
  // Set before the users are compared, so a false result may still fill it.
  if (pid) *pid = cred.pid;
  return cred.uid == geteuid();
}

}  // namespace zk
