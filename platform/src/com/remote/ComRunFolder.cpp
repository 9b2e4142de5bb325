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

#include "UserSockets.h"
#include "com/remote/ComMessage.h"

namespace zk::comremote {
namespace {

// A greeting that does not come within this time means the listener is not ours.
constexpr int kGreetingSeconds = 5;

// A greeting is a frame head with an empty body. AcceptPeer sends it first on a new socket and
// ConnectTo waits for it.
std::string Greeting(FrameType type) {
  FrameHead head;
  head.type = type;
  return EncodeFrame(head, std::string());
}

}  // namespace

HRESULT RunFolder(std::string* path) {
  return UserRunFolder("ZELK_COM_RUNDIR", "zelk-com", path) ? S_OK : RPC_E_ACCESS_DENIED;
}

// Listener and client both build the path here, from the pid alone: pid 42 gives "p42.sock" in the
// folder.
std::string SocketPath(const std::string& folder, pid_t pid) { return folder + "/p" + std::to_string(pid) + ".sock"; }

std::string EntryName(const char* kind, REFCLSID clsid) {
  OLECHAR wide[GUID_STRING_CHARS + 1];
  StringFromGUID2(clsid, wide, GUID_STRING_CHARS + 1);
  std::string name = std::string(kind) + "-";
  // GUID text is plain ASCII, so narrowing each character loses nothing.
  for (int i = 0; i < GUID_STRING_CHARS; ++i) name += char(wide[i]);
  return name;
}

// The text goes to a temporary file that is then renamed over the entry, so a reader sees the old
// entry or the whole new one. An existing entry of that name is replaced: the last writer wins.
bool WriteEntry(const std::string& folder, const std::string& name, const DirectoryEntry& entry) {
  const std::string path = folder + "/" + name;
  // The pid keeps two processes that write the same entry from sharing a temporary file.
  const std::string temporary = path + ".new" + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const std::string text = std::to_string(entry.pid) + " " + std::to_string(entry.cookie) + "\n";
  // A short write counts as a failure, so a cut-off entry is never renamed into place.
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
  // The whole text must match: "42 7\n" is 5 bytes and `used` must be 5 too. A pid of zero or less
  // is refused because kill() would take it for a group of processes.
  if (sscanf(text, "%ld %lu\n%n", &pid, &cookie, &used) != 2 || used != n || pid <= 0) return false;
  entry->pid = pid_t(pid);
  entry->cookie = DWORD(cookie);
  return true;
}

// Pid and cookie must both match, so an entry that another process or a later registration has put
// in its place stays.
void RemoveEntryIf(const std::string& folder, const std::string& name, const DirectoryEntry& entry) {
  DirectoryEntry now;
  if (ReadEntry(folder, name, &now) && now.pid == entry.pid && now.cookie == entry.cookie)
    unlink((folder + "/" + name).c_str());
}

// Signal 0 only tests for the process. EPERM still means that it exists, so ESRCH alone counts as
// gone. A reused pid also passes, so callers must still connect.
bool ProcessMayLive(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

int ListenAt(const std::string& path) { return ListenUnix(path, 16); }

int AcceptPeer(int listener, pid_t* peer) {
  const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return -1;
  // Another user's process is told so before the close, which lets its ConnectTo report denied
  // access rather than a dead server.
  if (!PeerIsSameUser(fd, peer)) {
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

// The two failure codes matter to callers: on RPC_E_ACCESS_DENIED they keep the directory entry,
// on CO_E_SERVER_EXEC_FAILURE they remove it as stale.
HRESULT ConnectTo(const std::string& path, int* fd, pid_t* peer) {
  *fd = -1;
  sockaddr_un address;
  if (!FillUnixAddress(path, &address)) return CO_E_SERVER_EXEC_FAILURE;
  const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return CO_E_SERVER_EXEC_FAILURE;
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // Taken before close(), which may change errno.
    const HRESULT hr = errno == EACCES ? RPC_E_ACCESS_DENIED : CO_E_SERVER_EXEC_FAILURE;
    close(s);
    return hr;
  }
  if (!PeerIsSameUser(s, peer)) {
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
  // Zero lifts the limit again, since later reads may wait long for the next frame.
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

// A stream may deliver fewer bytes than asked, hence the loop. A closed peer, an error or an
// expired receive limit gives false.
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
  // The count is little-endian and does not include its own four bytes: 10 01 00 00 in hex is 16 +
  // 256 = 272.
  const uint32_t size = uint32_t(count[0]) | uint32_t(count[1]) << 8 | uint32_t(count[2]) << 16 | uint32_t(count[3]) << 24;
  if (size < kFrameHeadBytes || size > kMaxFrameBytes) return false;
  // Grown as the bytes come, so that a count alone reserves no memory.
  constexpr size_t kChunk = 64 * 1024;
  frame->clear();
  while (frame->size() < size) {
    const size_t have = frame->size();
    // A frame of 150000 bytes is read as 65536, 65536 and 18928.
    const size_t n = size - have < kChunk ? size - have : kChunk;
    frame->resize(have + n);
    if (!ReadExactly(fd, frame->data() + have, n)) return false;
  }
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error here; otherwise SIGPIPE could end the
    // process.
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace zk::comremote
