// Asynchronous selection: the socket event thread and its table
// (SocketEvents.h, platform/winsock.h).
//
// The thread waits on one level-triggered epoll set. A selection asks the
// set only for the conditions whose event is armed, so a condition that
// lasts (data nobody received yet, a writable socket) is posted once and
// then left alone until its re-enabling call arms it again. A stream
// socket joins the set only once it listens, connects or is connected: an
// idle one reports a hang-up the whole time. After FD_CLOSE, a failed
// connect, or a listener's shutdown, it leaves the set; nothing more can
// happen to it.
//
// Messages are posted after the table's lock is released, so a window
// procedure that runs at once on another thread never waits for it.
//
// The thread reads a batch of events before it takes the lock; a socket
// closed meanwhile may already have given its number to a new one. So each
// selection has a serial of its own, which its entries in the set carry
// beside the descriptor, and an event whose serial is not the selection's
// of today is left alone.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <windows.h>

#include "platform/winsock.h"
#include "sock/SocketEvents.h"

namespace zk {
namespace sock {

namespace {

enum class Stage {
  Idle,        // a stream socket that neither listens nor connects yet
  Listening,
  Connecting,  // a connect goes on
  Open,        // connected, or a datagram socket
  Done,        // closed by the peer or failed: out of the set
};

struct Selection {
  HWND Window = 0;
  UINT Message = 0;
  LONG Events = 0;
  Stage At = Stage::Idle;
  bool Stream = true;  // else datagrams, where an empty one is data too
  bool ReadArmed = true, OobArmed = true, AcceptArmed = true, WriteArmed = false;
  bool PeerClosed = false;  // the peer's end arrived (maybe before our data was received)
  bool CloseSent = false;
  bool InSet = false;
  uint32_t Serial = 0;  // this selection's, never 0; its set entry carries it
};

struct Post {
  HWND Window;
  UINT Message;
  WPARAM Socket;
  LPARAM Reply;
};

struct Table {
  std::mutex Lock;
  std::map<int, Selection> Selections;
  int Epoll = -1;
  uint32_t LastSerial = 0;
};

// Table lock held. A selection made now, with a serial no live one has.
Selection NewSelection(Table& table) {
  Selection s;
  if (++table.LastSerial == 0) ++table.LastSerial;
  s.Serial = table.LastSerial;
  return s;
}

Table& T() {
  static Table* table = new Table;  // never destroyed: the thread outlives static destruction
  return *table;
}

int Pending(int fd) {
  int count = 0;
  return ioctl(fd, FIONREAD, &count) == 0 ? count : 0;
}

// Whether a receive would find something: bytes of a stream (its end is
// FD_CLOSE's, not FD_READ's), or any datagram, an empty one too.
bool HasData(int fd, bool stream) {
  if (stream) return Pending(fd) > 0;
  pollfd wait = {fd, POLLIN, 0};
  return poll(&wait, 1, 0) > 0 && (wait.revents & POLLIN);
}

int SocketError(int fd) {
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

bool Wants(const Selection& s, LONG event) { return (s.Events & event) != 0; }

uint32_t Interest(const Selection& s) {
  uint32_t mask = 0;
  switch (s.At) {
    case Stage::Listening:
      if (Wants(s, FD_ACCEPT) && s.AcceptArmed) mask |= EPOLLIN;
      break;
    case Stage::Connecting:
      mask |= EPOLLOUT;
      break;
    case Stage::Open:
      if (Wants(s, FD_READ) && s.ReadArmed) mask |= EPOLLIN;
      if (Wants(s, FD_OOB) && s.OobArmed) mask |= EPOLLPRI;
      if (Wants(s, FD_WRITE) && s.WriteArmed) mask |= EPOLLOUT;
      if (s.Stream && !s.PeerClosed) mask |= EPOLLRDHUP;
      break;
    default:
      break;
  }
  return mask;
}

// Brings the set in line with the selection's stage and armed events.
void Update(Table& table, int fd, Selection& s) {
  const bool belongs = s.At == Stage::Listening || s.At == Stage::Connecting || s.At == Stage::Open;
  if (!belongs) {
    if (s.InSet) epoll_ctl(table.Epoll, EPOLL_CTL_DEL, fd, nullptr);
    s.InSet = false;
    return;
  }
  epoll_event event = {};
  event.events = Interest(s);
  event.data.u64 = (uint64_t)s.Serial << 32 | (uint32_t)fd;
  if (epoll_ctl(table.Epoll, s.InSet ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event) == 0) s.InSet = true;
}

void Queue(std::vector<Post>& posts, int fd, const Selection& s, LONG event, int error) {
  if (Wants(s, event)) posts.push_back({s.Window, s.Message, (WPARAM)fd, WSAMAKESELECTREPLY(event, error)});
}

void Deliver(const std::vector<Post>& posts) {
  for (const Post& post : posts) PostMessageA(post.Window, post.Message, post.Socket, post.Reply);
}

// The peer's end is posted once nothing it sent before is left to receive.
void CloseWhenDrained(int fd, Selection& s, std::vector<Post>& posts) {
  if (!s.PeerClosed || s.CloseSent || Pending(fd) > 0) return;
  s.CloseSent = true;
  s.At = Stage::Done;
  Queue(posts, fd, s, FD_CLOSE, 0);
}

void Happened(Table& table, uint64_t entry, uint32_t what, std::vector<Post>& posts) {
  const int fd = (int)(uint32_t)entry;
  auto found = table.Selections.find(fd);
  if (found == table.Selections.end() || found->second.Serial != (uint32_t)(entry >> 32)) return;
  Selection& s = found->second;
  switch (s.At) {
    case Stage::Connecting: {
      const int error = SocketError(fd);
      Queue(posts, fd, s, FD_CONNECT, CodeOfErrno(error));
      if (error) {
        s.At = Stage::Done;
      } else {
        s.At = Stage::Open;
        s.WriteArmed = true;
      }
      break;
    }
    case Stage::Listening:
      if (what & (EPOLLHUP | EPOLLERR)) {
        // Shut down: no caller can come any more, and the set would report
        // the hang-up without end whatever the interest.
        s.At = Stage::Done;
        break;
      }
      if ((what & EPOLLIN) && s.AcceptArmed) {
        s.AcceptArmed = false;
        Queue(posts, fd, s, FD_ACCEPT, 0);
      }
      break;
    case Stage::Open:
      if ((what & EPOLLERR) && !s.CloseSent) {
        // A reset: whatever was still to be received is gone with it.
        const int error = SocketError(fd);
        s.CloseSent = true;
        s.At = Stage::Done;
        Queue(posts, fd, s, FD_CLOSE, CodeOfErrno(error ? error : ECONNRESET));
        break;
      }
      if ((what & EPOLLPRI) && s.OobArmed) {
        s.OobArmed = false;
        Queue(posts, fd, s, FD_OOB, 0);
      }
      if ((what & EPOLLIN) && s.ReadArmed && HasData(fd, s.Stream)) {
        s.ReadArmed = false;
        Queue(posts, fd, s, FD_READ, 0);
      }
      if ((what & EPOLLOUT) && s.WriteArmed) {
        s.WriteArmed = false;
        Queue(posts, fd, s, FD_WRITE, 0);
      }
      if (what & (EPOLLRDHUP | EPOLLHUP)) s.PeerClosed = true;
      CloseWhenDrained(fd, s, posts);
      // Both ends shut with data left: the set would report it without end;
      // the receive that takes the data goes on from here.
      if (s.At == Stage::Open && (what & EPOLLHUP) && !s.ReadArmed) s.At = Stage::Done;
      break;
    default:
      break;
  }
  Update(table, fd, s);
}

void EventLoop(int epoll) {
  Table& table = T();
  epoll_event events[32];
  for (;;) {
    int n = epoll_wait(epoll, events, 32, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    std::vector<Post> posts;
    {
      std::lock_guard<std::mutex> hold(table.Lock);
      for (int i = 0; i < n; ++i) Happened(table, events[i].data.u64, events[i].events, posts);
    }
    Deliver(posts);
  }
}

// A forked child has the table but not the thread: it starts afresh, with
// no selections (they belong to the parent's windows). The lock is taken
// around the fork so that the child's copy is free.
void LockForFork() { T().Lock.lock(); }
void UnlockAfterFork() { T().Lock.unlock(); }
void ForgetAfterFork() {
  Table& table = T();
  table.Lock.unlock();
  table.Selections.clear();
  if (table.Epoll >= 0) close(table.Epoll);
  table.Epoll = -1;
}

// Table lock not held.
bool StartThread() {
  static pthread_once_t once = PTHREAD_ONCE_INIT;
  pthread_once(&once, [] { pthread_atfork(LockForFork, UnlockAfterFork, ForgetAfterFork); });
  Table& table = T();
  std::lock_guard<std::mutex> hold(table.Lock);
  if (table.Epoll >= 0) return true;
  table.Epoll = epoll_create1(EPOLL_CLOEXEC);
  if (table.Epoll < 0) return false;
  std::thread(EventLoop, table.Epoll).detach();
  return true;
}

Stage StageOf(int fd, bool* stream) {
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0) return Stage::Done;
  *stream = type == SOCK_STREAM;
  if (!*stream) return Stage::Open;
  int listening = 0;
  length = sizeof listening;
  if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening) return Stage::Listening;
  tcp_info info = {};
  length = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0) {
    if (info.tcpi_state == TCP_SYN_SENT) return Stage::Connecting;
    if (info.tcpi_state == TCP_CLOSE) return Stage::Idle;
    return Stage::Open;
  }
  sockaddr_storage peer;
  length = sizeof peer;
  return getpeername(fd, (sockaddr*)&peer, &length) == 0 ? Stage::Open : Stage::Idle;
}

// Runs the change on the socket's selection, when it has one.
template <class Change>
void WithSelection(int fd, Change change) {
  Table& table = T();
  std::vector<Post> posts;
  {
    std::lock_guard<std::mutex> hold(table.Lock);
    auto found = table.Selections.find(fd);
    if (found == table.Selections.end()) return;
    change(found->second, posts);
    Update(table, fd, found->second);
  }
  Deliver(posts);
}

}  // namespace

void AfterReceive(int fd) {
  WithSelection(fd, [fd](Selection& s, std::vector<Post>& posts) {
    s.OobArmed = true;
    if (s.At == Stage::Done && !s.PeerClosed) return;
    if (s.At == Stage::Done && s.CloseSent) return;
    if (s.At == Stage::Done) s.At = Stage::Open;
    s.ReadArmed = true;
    if (HasData(fd, s.Stream)) {
      s.ReadArmed = false;
      Queue(posts, fd, s, FD_READ, 0);
      return;
    }
    CloseWhenDrained(fd, s, posts);
  });
}

void AfterWouldBlockSend(int fd) {
  WithSelection(fd, [](Selection& s, std::vector<Post>&) { s.WriteArmed = true; });
}

void AfterAccept(int listening, int accepted) {
  Table& table = T();
  std::lock_guard<std::mutex> hold(table.Lock);
  auto found = table.Selections.find(listening);
  if (found == table.Selections.end()) return;
  found->second.AcceptArmed = true;
  Update(table, listening, found->second);
  if (accepted < 0) return;
  // The accepted socket starts with the listening socket's selection.
  fcntl(accepted, F_SETFL, fcntl(accepted, F_GETFL) | O_NONBLOCK);
  Selection s = NewSelection(table);
  s.Window = found->second.Window;
  s.Message = found->second.Message;
  s.Events = found->second.Events;
  s.At = Stage::Open;
  s.WriteArmed = true;
  table.Selections[accepted] = s;
  Update(table, accepted, table.Selections[accepted]);
}

void AfterListen(int fd) {
  WithSelection(fd, [](Selection& s, std::vector<Post>&) {
    s.At = Stage::Listening;
    s.AcceptArmed = true;
  });
}

bool AfterConnect(int fd, int outcome) {
  bool deferred = false;
  WithSelection(fd, [&](Selection& s, std::vector<Post>& posts) {
    if (outcome == 0) {
      s.At = Stage::Open;
      s.WriteArmed = true;
      Queue(posts, fd, s, FD_CONNECT, 0);
    } else if (outcome == EINPROGRESS || outcome == EALREADY) {
      s.At = Stage::Connecting;
    } else if (Wants(s, FD_CONNECT) && s.At == Stage::Idle) {
      // Windows Sockets reports the failure of a selected connect only
      // through FD_CONNECT; the call itself would block.
      s.At = Stage::Done;
      Queue(posts, fd, s, FD_CONNECT, CodeOfErrno(outcome));
      deferred = true;
    }
  });
  return deferred;
}

void Forget(int fd) {
  Table& table = T();
  std::lock_guard<std::mutex> hold(table.Lock);
  auto found = table.Selections.find(fd);
  if (found == table.Selections.end()) return;
  if (found->second.InSet) epoll_ctl(table.Epoll, EPOLL_CTL_DEL, fd, nullptr);
  table.Selections.erase(found);
}

}  // namespace sock
}  // namespace zk

extern "C" int WSAAsyncSelect(SOCKET s, HWND hWnd, UINT wMsg, LONG lEvent) {
  using namespace zk::sock;
  const int fd = (int)s;
  if (!Started()) {
    WSASetLastError(WSANOTINITIALISED);
    return SOCKET_ERROR;
  }
  if (lEvent & ~FD_ALL_EVENTS) {
    WSASetLastError(WSAEINVAL);
    return SOCKET_ERROR;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    WSASetLastError(WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  if (lEvent && !IsWindow(hWnd)) {
    WSASetLastError(WSAEINVAL);
    return SOCKET_ERROR;
  }
  if (!StartThread()) {
    WSASetLastError(WSAENOBUFS);
    return SOCKET_ERROR;
  }
  Forget(fd);
  if (!lEvent) return 0;
  bool stream = true;
  const Stage stage = StageOf(fd, &stream);
  if (stage == Stage::Done) {
    WSASetLastError(WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  Table& table = T();
  std::lock_guard<std::mutex> hold(table.Lock);
  Selection selection = NewSelection(table);
  selection.Window = hWnd;
  selection.Message = wMsg;
  selection.Events = lEvent;
  selection.At = stage;
  selection.Stream = stream;
  // A new selection arms every event: what is due already is posted now.
  selection.WriteArmed = stage == Stage::Open;
  table.Selections[fd] = selection;
  Update(table, fd, table.Selections[fd]);
  return 0;
}
