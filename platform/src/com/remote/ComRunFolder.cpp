// The run folder, its directory entries and the sockets (ComRunFolder.h).
#include "com/remote/ComRunFolder.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "com/remote/ComMessage.h"

namespace zk::comremote {
namespace {

// A greeting that does not come within this time means the listener is not ours.
constexpr int kGreetingSeconds = 5;

bool SafeFolder(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

HRESULT MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return RPC_E_ACCESS_DENIED;
  return SafeFolder(path) ? S_OK : RPC_E_ACCESS_DENIED;
}

bool PeerOfUser(int fd, pid_t* pid) {
  struct ucred cred;
  socklen_t size = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred) return false;
  if (pid) *pid = cred.pid;
  return cred.uid == geteuid();
}

bool FillAddress(const std::string& path, sockaddr_un* address) {
  memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof address->sun_path) return false;
  memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

std::string Greeting(FrameType type) {
  FrameHead head;
  head.type = type;
  return EncodeFrame(head, std::string());
}

}  // namespace

HRESULT RunFolder(std::string* path) {
  if (const char* chosen = getenv("ZELK_COM_RUNDIR"); chosen && *chosen) {
    *path = chosen;
    return MakeFolder(*path);
  }
  if (const char* runtime = getenv("XDG_RUNTIME_DIR"); runtime && *runtime && SafeFolder(runtime)) {
    *path = std::string(runtime) + "/zelk-com";
    return MakeFolder(*path);
  }
  *path = "/tmp/zelk-com-" + std::to_string(geteuid());
  return MakeFolder(*path);
}

std::string SocketPath(const std::string& folder, pid_t pid) { return folder + "/p" + std::to_string(pid) + ".sock"; }

std::string EntryName(const char* kind, REFCLSID clsid) {
  OLECHAR wide[GUID_STRING_CHARS + 1];
  StringFromGUID2(clsid, wide, GUID_STRING_CHARS + 1);
  std::string name = std::string(kind) + "-";
  for (int i = 0; i < GUID_STRING_CHARS; ++i) name += char(wide[i]);
  return name;
}

bool WriteEntry(const std::string& folder, const std::string& name, const DirectoryEntry& entry) {
  const std::string path = folder + "/" + name;
  const std::string temporary = path + ".new" + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const std::string text = std::to_string(entry.pid) + " " + std::to_string(entry.cookie) + "\n";
  const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
  close(fd);
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool ReadEntry(const std::string& folder, const std::string& name, DirectoryEntry* entry) {
  const int fd = open((folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  char text[64];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  text[n] = 0;
  long pid = 0;
  unsigned long cookie = 0;
  int used = 0;
  if (sscanf(text, "%ld %lu\n%n", &pid, &cookie, &used) != 2 || used != n || pid <= 0) return false;
  entry->pid = pid_t(pid);
  entry->cookie = DWORD(cookie);
  return true;
}

void RemoveEntryIf(const std::string& folder, const std::string& name, const DirectoryEntry& entry) {
  DirectoryEntry now;
  if (ReadEntry(folder, name, &now) && now.pid == entry.pid && now.cookie == entry.cookie)
    unlink((folder + "/" + name).c_str());
}

bool ProcessMayLive(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

int ListenAt(const std::string& path) {
  sockaddr_un address;
  if (!FillAddress(path, &address)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  unlink(path.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || chmod(path.c_str(), 0600) != 0 ||
      listen(fd, 16) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int AcceptPeer(int listener, pid_t* peer) {
  const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return -1;
  if (!PeerOfUser(fd, peer)) {
    WriteAll(fd, Greeting(FrameType::Refused));
    close(fd);
    return -1;
  }
  if (!WriteAll(fd, Greeting(FrameType::Hello))) {
    close(fd);
    return -1;
  }
  return fd;
}

HRESULT ConnectTo(const std::string& path, int* fd, pid_t* peer) {
  *fd = -1;
  sockaddr_un address;
  if (!FillAddress(path, &address)) return CO_E_SERVER_EXEC_FAILURE;
  const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return CO_E_SERVER_EXEC_FAILURE;
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const HRESULT hr = errno == EACCES ? RPC_E_ACCESS_DENIED : CO_E_SERVER_EXEC_FAILURE;
    close(s);
    return hr;
  }
  if (!PeerOfUser(s, peer)) {
    close(s);
    return RPC_E_ACCESS_DENIED;
  }
  timeval limit = {kGreetingSeconds, 0};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string frame;
  FrameHead head;
  const uint8_t* body;
  size_t bodySize;
  const bool greeted = ReadFrame(s, &frame) && DecodeHead(frame.data(), frame.size(), &head, &body, &bodySize);
  limit = {0, 0};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  if (!greeted || head.type != FrameType::Hello) {
    close(s);
    return greeted && head.type == FrameType::Refused ? RPC_E_ACCESS_DENIED : CO_E_SERVER_EXEC_FAILURE;
  }
  *fd = s;
  return S_OK;
}

namespace {

bool ReadExactly(int fd, void* out, size_t n) {
  char* at = static_cast<char*>(out);
  while (n) {
    const ssize_t got = recv(fd, at, n, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    n -= size_t(got);
  }
  return true;
}

}  // namespace

bool ReadFrame(int fd, std::string* frame) {
  uint8_t count[4];
  if (!ReadExactly(fd, count, 4)) return false;
  const uint32_t size = uint32_t(count[0]) | uint32_t(count[1]) << 8 | uint32_t(count[2]) << 16 | uint32_t(count[3]) << 24;
  if (size < kFrameHeadBytes || size > kMaxFrameBytes) return false;
  // Grown as the bytes come, so that a count alone reserves no memory.
  constexpr size_t kChunk = 64 * 1024;
  frame->clear();
  while (frame->size() < size) {
    const size_t have = frame->size();
    const size_t n = size - have < kChunk ? size - have : kChunk;
    frame->resize(have + n);
    if (!ReadExactly(fd, frame->data() + have, n)) return false;
  }
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace zk::comremote
