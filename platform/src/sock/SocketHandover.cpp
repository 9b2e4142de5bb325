// Handing a socket to another process: WSADuplicateSocketA, WSASocketA and
// ZkEndDuplicateSocket (platform/winsock.h).
//
// The source keeps each duplicate in a table of its own process, under a
// random token, and serves claims for them on a Unix socket
// "handover-<pid>" in the layer's per-user folder, from a thread started
// with the first duplicate. A claim is a connection whose peer is the
// record's target process of the same user; it sends the token and gets the
// descriptor back by SCM_RIGHTS, once. The source's own descriptor is never
// touched, so the program decides whether it closes (and never shuts down)
// its copy. The table's lock covers the look-up and the send of a claim, so
// ZkEndDuplicateSocket answers exactly whether the target has the
// descriptor: a duplicate is either fetched or closed, never both.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "UserSockets.h"
#include "platform/winsock.h"
#include "sock/HandoverRecord.h"

namespace zk {
namespace sock {

namespace {

const int kClaimWaitMs = 5000;  // a claim's connect, request and answer

struct Duplicate {
  int Fd = -1;  // -1 once fetched
  uint32_t Target = 0;
  bool Fetched = false;
  int64_t Deadline = 0;  // ms on the monotonic clock
};

struct Handovers {
  std::mutex Lock;
  std::map<uint64_t, Duplicate> Duplicates;
  int Listener = -1;
  bool Serving = false;
};

Handovers& H() {
  static Handovers* handovers = new Handovers;  // outlives static destruction, as its thread does
  return *handovers;
}

int64_t NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

bool Folder(std::string* path) { return UserRunFolder("ZELK_RUNTIME_DIR", "zelk", path); }

std::string ServerPath(const std::string& folder, uint32_t pid) {
  return folder + "/handover-" + std::to_string(pid);
}

void SetWaits(int fd, int ms) {
  timeval limit = {ms / 1000, (ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

// Table lock held. Closes what nobody fetched in time; fetched entries stay
// until their exchange is ended, or as long again.
void Expire(Handovers& h) {
  const int64_t now = NowMs();
  for (auto it = h.Duplicates.begin(); it != h.Duplicates.end();) {
    Duplicate& d = it->second;
    if (now < d.Deadline) {
      ++it;
      continue;
    }
    if (d.Fd >= 0) close(d.Fd);
    it = h.Duplicates.erase(it);
  }
}

// Answers one claim. The descriptor goes only to the record's target.
void Serve(Handovers& h, int peer) {
  SetWaits(peer, kClaimWaitMs);
  pid_t pid = 0;
  unsigned char request[kClaimSize];
  uint64_t token = 0;
  if (!PeerIsSameUser(peer, &pid) || recv(peer, request, sizeof request, MSG_WAITALL) != (ssize_t)sizeof request ||
      !ReadClaim(request, &token))
    return;
  std::lock_guard<std::mutex> hold(h.Lock);
  auto found = h.Duplicates.find(token);
  char answer = 0;
  if (found == h.Duplicates.end() || found->second.Fd < 0 || found->second.Target != (uint32_t)pid) {
    ::send(peer, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    return;
  }
  answer = 1;
  iovec part = {&answer, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message = {};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* rights = CMSG_FIRSTHDR(&message);
  rights->cmsg_level = SOL_SOCKET;
  rights->cmsg_type = SCM_RIGHTS;
  rights->cmsg_len = CMSG_LEN(sizeof(int));
  memcpy(CMSG_DATA(rights), &found->second.Fd, sizeof(int));
  if (sendmsg(peer, &message, MSG_NOSIGNAL | MSG_DONTWAIT) != 1) return;
  close(found->second.Fd);
  found->second.Fd = -1;
  found->second.Fetched = true;
}

void Run() {
  Handovers& h = H();
  for (;;) {
    int listener;
    {
      std::lock_guard<std::mutex> hold(h.Lock);
      Expire(h);
      listener = h.Listener;
    }
    pollfd wait = {listener, POLLIN, 0};
    if (poll(&wait, 1, 1000) <= 0) continue;
    const int peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) continue;
    Serve(h, peer);
    close(peer);
  }
}

// A child of fork has no server thread and must not hand out its parent's
// duplicates. The lock is held across the fork so the table is whole in it.
void LockForFork() { H().Lock.lock(); }
void UnlockAfterFork() { H().Lock.unlock(); }
void AfterForkInChild() {
  Handovers& h = H();
  h.Lock.unlock();
  for (auto& entry : h.Duplicates)
    if (entry.second.Fd >= 0) close(entry.second.Fd);
  h.Duplicates.clear();
  if (h.Listener >= 0) close(h.Listener);
  h.Listener = -1;
  h.Serving = false;
}

// Table lock held. Starts listening and serving once per process.
int StartServing(Handovers& h) {
  static pthread_once_t once = PTHREAD_ONCE_INIT;
  pthread_once(&once, [] { pthread_atfork(LockForFork, UnlockAfterFork, AfterForkInChild); });
  if (h.Serving) return 0;
  std::string folder;
  if (!Folder(&folder)) return WSAEACCES;
  const int listener = ListenUnix(ServerPath(folder, (uint32_t)getpid()), 16);
  if (listener < 0) return WSAENOBUFS;
  h.Listener = listener;
  try {
    std::thread(Run).detach();
  } catch (...) {
    close(listener);
    h.Listener = -1;
    return WSAENOBUFS;
  }
  h.Serving = true;
  return 0;
}

int Failed(int code) {
  WSASetLastError(code);
  return SOCKET_ERROR;
}

SOCKET FailedSocket(int code) {
  WSASetLastError(code);
  return INVALID_SOCKET;
}

int SocketOption(int fd, int option) {
  int value = 0;
  socklen_t size = sizeof value;
  return getsockopt(fd, SOL_SOCKET, option, &value, &size) == 0 ? value : -1;
}

// Fetches the descriptor of a claim from its source; -1 when it is not to be had.
int Fetch(const HandoverClaim& claim) {
  std::string folder;
  sockaddr_un address;
  if (!Folder(&folder) || !FillUnixAddress(ServerPath(folder, claim.Source), &address)) return -1;
  const int link = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (link < 0) return -1;
  SetWaits(link, kClaimWaitMs);
  unsigned char request[kClaimSize];
  WriteClaim(claim.Token, request);
  pid_t source = 0;
  int fetched = -1;
  if (connect(link, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && PeerIsSameUser(link, &source) &&
      (uint32_t)source == claim.Source &&
      ::send(link, request, sizeof request, MSG_NOSIGNAL) == (ssize_t)sizeof request) {
    char answer = 0;
    iovec part = {&answer, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
    msghdr message = {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got;
    do got = recvmsg(link, &message, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    if (got == 1) {
      for (cmsghdr* part = CMSG_FIRSTHDR(&message); part; part = CMSG_NXTHDR(&message, part)) {
        if (part->cmsg_level != SOL_SOCKET || part->cmsg_type != SCM_RIGHTS) continue;
        const size_t count = (part->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
          int fd;
          memcpy(&fd, CMSG_DATA(part) + i * sizeof(int), sizeof fd);
          if (fetched < 0 && answer == 1) fetched = fd;
          else close(fd);
        }
      }
    }
  }
  close(link);
  // What arrived must be the socket the record describes.
  if (fetched >= 0 && (SocketOption(fetched, SO_DOMAIN) != claim.Family || SocketOption(fetched, SO_TYPE) != claim.Type)) {
    close(fetched);
    fetched = -1;
  }
  return fetched;
}

}  // namespace
}  // namespace sock
}  // namespace zk

extern "C" {

int WSADuplicateSocketA(SOCKET s, DWORD dwProcessId, LPWSAPROTOCOL_INFOA lpProtocolInfo) {
  using namespace zk::sock;
  if (!lpProtocolInfo) return Failed(WSAEFAULT);
  const int fd = (int)s;
  HandoverClaim claim;
  claim.Family = SocketOption(fd, SO_DOMAIN);
  claim.Type = SocketOption(fd, SO_TYPE);
  claim.Protocol = SocketOption(fd, SO_PROTOCOL);
  if (claim.Family < 0 || claim.Type < 0) return Failed(WSAENOTSOCK);
  if (claim.Family != AF_INET && claim.Family != AF_INET6) return Failed(WSAEAFNOSUPPORT);
  if (claim.Type != SOCK_STREAM && claim.Type != SOCK_DGRAM) return Failed(WSAESOCKTNOSUPPORT);
  if (dwProcessId == 0 || dwProcessId > 0x7FFFFFFFu || (kill((pid_t)dwProcessId, 0) != 0 && errno == ESRCH))
    return Failed(WSAEINVAL);
  claim.Source = (uint32_t)getpid();
  claim.Target = dwProcessId;
  Handovers& h = H();
  std::lock_guard<std::mutex> hold(h.Lock);
  if (int code = StartServing(h)) return Failed(code);
  do {
    if (getrandom(&claim.Token, sizeof claim.Token, 0) != (ssize_t)sizeof claim.Token) return Failed(WSAENOBUFS);
  } while (claim.Token == 0 || h.Duplicates.count(claim.Token));
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return Failed(WSAEMFILE);
  Duplicate& d = h.Duplicates[claim.Token];
  d.Fd = copy;
  d.Target = dwProcessId;
  d.Deadline = NowMs() + ZK_DUPLICATE_SOCKET_LIMIT_MS;
  WriteHandoverRecord(claim, lpProtocolInfo);
  return 0;
}

SOCKET WSASocketA(int af, int type, int protocol, LPWSAPROTOCOL_INFOA lpProtocolInfo, GROUP, DWORD) {
  using namespace zk::sock;
  if (!lpProtocolInfo) {
    const int fd = socket(af, type | SOCK_CLOEXEC, protocol);
    return fd < 0 ? INVALID_SOCKET : (SOCKET)fd;
  }
  HandoverClaim claim;
  if (!ReadHandoverRecord(lpProtocolInfo, sizeof *lpProtocolInfo, &claim) || claim.Target != (uint32_t)getpid())
    return FailedSocket(WSAEINVAL);
  if ((af != FROM_PROTOCOL_INFO && af != claim.Family) || (type != FROM_PROTOCOL_INFO && type != claim.Type) ||
      (protocol != FROM_PROTOCOL_INFO && protocol != 0 && protocol != claim.Protocol))
    return FailedSocket(WSAEINVAL);
  const int fd = Fetch(claim);
  return fd < 0 ? FailedSocket(WSAEINVAL) : (SOCKET)fd;
}

int ZkEndDuplicateSocket(const WSAPROTOCOL_INFOA* lpProtocolInfo) {
  using namespace zk::sock;
  HandoverClaim claim;
  if (!lpProtocolInfo || !ReadHandoverRecord(lpProtocolInfo, sizeof *lpProtocolInfo, &claim) ||
      claim.Source != (uint32_t)getpid())
    return Failed(WSAEINVAL);
  Handovers& h = H();
  std::lock_guard<std::mutex> hold(h.Lock);
  auto found = h.Duplicates.find(claim.Token);
  if (found == h.Duplicates.end()) return Failed(WSAEINVAL);
  const bool fetched = found->second.Fetched;
  if (found->second.Fd >= 0) close(found->second.Fd);
  h.Duplicates.erase(found);
  return fetched ? 1 : 0;
}

}  // extern "C"
