// The socket calls of platform/winsock.h that the selections must see:
// each runs the system's call on the descriptor and tells the event table
// what happened. Failures leave their code for WSAGetLastError in errno.
#include <errno.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <string.h>
#include <unistd.h>

#include "platform/winsock.h"
#include "sock/SocketEvents.h"

namespace {

int Fd(SOCKET s) { return (int)s; }

int Failed(int code) {
  WSASetLastError(code);
  return SOCKET_ERROR;
}

// A failed send leaves its code. Linux answers EPIPE where Windows Sockets
// tell three failures apart, and the connection's state says which: a
// socket that never completed a handshake has measured no round trip
// (WSAENOTCONN), one whose sending side this end shut is still closing
// (WSAESHUTDOWN), any other was ended by its peer (WSAECONNRESET). A send
// on a datagram socket without a peer is EDESTADDRREQ here and WSAENOTCONN
// there; sendto keeps WSAEDESTADDRREQ, which it names itself.
void LeaveSendFailure(int fd, int err, bool sendTo) {
  errno = err;
  if (err == EDESTADDRREQ && !sendTo) {
    WSASetLastError(WSAENOTCONN);
    return;
  }
  if (err != EPIPE) return;
  tcp_info info;
  memset(&info, 0, sizeof info);
  socklen_t size = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) {
    errno = err;
    return;
  }
  switch (info.tcpi_state) {
    case TCP_FIN_WAIT1:
    case TCP_FIN_WAIT2:
    case TCP_CLOSING:
    case TCP_TIME_WAIT:
    case TCP_LAST_ACK:
      WSASetLastError(WSAESHUTDOWN);
      return;
    case TCP_CLOSE:
      if (info.tcpi_rtt == 0) {
        WSASetLastError(WSAENOTCONN);
        return;
      }
      break;
    default:
      break;
  }
  errno = err;
}

}  // namespace

int recv(SOCKET s, void* buf, size_t len, int flags) {
  ssize_t n;
  do n = ::recv(Fd(s), buf, len, flags);
  while (n < 0 && errno == EINTR);
  const int saved = errno;
  zk::sock::AfterReceive(Fd(s));
  errno = saved;
  return n < 0 ? SOCKET_ERROR : (int)n;
}

int recvfrom(SOCKET s, void* buf, size_t len, int flags, sockaddr* from, socklen_t* fromlen) {
  ssize_t n;
  do n = ::recvfrom(Fd(s), buf, len, flags, from, fromlen);
  while (n < 0 && errno == EINTR);
  const int saved = errno;
  zk::sock::AfterReceive(Fd(s));
  errno = saved;
  return n < 0 ? SOCKET_ERROR : (int)n;
}

int send(SOCKET s, const void* buf, size_t len, int flags) {
  ssize_t n;
  do n = ::send(Fd(s), buf, len, flags | MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  if (n >= 0) return (int)n;
  const int saved = errno;
  if (saved == EAGAIN || saved == EWOULDBLOCK) zk::sock::AfterWouldBlockSend(Fd(s));
  LeaveSendFailure(Fd(s), saved, false);
  return SOCKET_ERROR;
}

int sendto(SOCKET s, const void* buf, size_t len, int flags, const sockaddr* to, socklen_t tolen) {
  ssize_t n;
  do n = ::sendto(Fd(s), buf, len, flags | MSG_NOSIGNAL, to, tolen);
  while (n < 0 && errno == EINTR);
  if (n >= 0) return (int)n;
  const int saved = errno;
  if (saved == EAGAIN || saved == EWOULDBLOCK) zk::sock::AfterWouldBlockSend(Fd(s));
  LeaveSendFailure(Fd(s), saved, true);
  return SOCKET_ERROR;
}

SOCKET accept(SOCKET s, sockaddr* addr, socklen_t* addrlen) {
  int fd;
  do fd = ::accept4(Fd(s), addr, addrlen, SOCK_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  const int saved = errno;
  zk::sock::AfterAccept(Fd(s), fd);
  errno = saved;
  return fd < 0 ? INVALID_SOCKET : (SOCKET)fd;
}

int connect(SOCKET s, const sockaddr* name, socklen_t namelen) {
  int done = ::connect(Fd(s), name, namelen);
  // An interrupted connect goes on in the background, as a non-blocking one.
  const int outcome = done == 0 ? 0 : (errno == EINTR ? EINPROGRESS : errno);
  if (zk::sock::AfterConnect(Fd(s), outcome)) return Failed(WSAEWOULDBLOCK);
  if (outcome == 0) return 0;
  errno = outcome;
  return SOCKET_ERROR;
}

int listen(SOCKET s, int backlog) {
  if (::listen(Fd(s), backlog) != 0) return SOCKET_ERROR;
  zk::sock::AfterListen(Fd(s));
  return 0;
}

extern "C" {

int closesocket(SOCKET s) {
  zk::sock::Forget(Fd(s));
  if (close(Fd(s)) != 0) return SOCKET_ERROR;
  return 0;
}

int ioctlsocket(SOCKET s, LONG cmd, ULONG* argp) {
  if (!argp) return Failed(WSAEFAULT);
  if ((unsigned long)(ULONG)cmd == (unsigned long)FIONBIO) {
    int flags = fcntl(Fd(s), F_GETFL);
    if (flags < 0) return SOCKET_ERROR;
    flags = *argp ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(Fd(s), F_SETFL, flags) == 0 ? 0 : SOCKET_ERROR;
  }
  if ((unsigned long)(ULONG)cmd == (unsigned long)FIONREAD) {
    int count = 0;
    if (ioctl(Fd(s), FIONREAD, &count) != 0) return SOCKET_ERROR;
    *argp = (ULONG)count;
    return 0;
  }
  return Failed(WSAEINVAL);
}

}  // extern "C"
