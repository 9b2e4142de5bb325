// CSocket on a POSIX TCP socket. Writes go through send with MSG_NOSIGNAL,
// so that a peer that has gone away makes Send fail rather than raise
// SIGPIPE; interrupted calls are repeated.
#include "platform/afxsock.h"

#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LastError.h"

// The value -1 stands for having no socket, and the other methods test for it before they use the
// descriptor. Create must come before Connect, and Connect before data is exchanged.
CSocket::CSocket() : m_socket(-1) {}

CSocket::~CSocket() { Close(); }

BOOL CSocket::Create() {
  // A second Create drops the earlier connection instead of leaking its descriptor.
  Close();
  m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_socket < 0) {
    zk::SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

BOOL CSocket::Connect(LPCSTR lpszHostAddress, UINT nHostPort) {
  if (m_socket < 0 || !lpszHostAddress) return zk::Fail(ERROR_INVALID_HANDLE, FALSE);
  addrinfo hints;
  memset(&hints, 0, sizeof hints);
  // Restricting the lookup to IPv4 is what makes the copy into a sockaddr_in below valid. Only the
  // first address found is tried.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(lpszHostAddress, nullptr, &hints, &found) != 0 || !found)
    return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  sockaddr_in address;
  memcpy(&address, found->ai_addr, sizeof address);
  freeaddrinfo(found);
  // The lookup was given no service name, so the port is filled in here, in network byte order.
  address.sin_port = htons(static_cast<uint16_t>(nHostPort));
  int done;
  do done = connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
  while (done < 0 && errno == EINTR);
  if (done < 0) {
    zk::SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

int CSocket::Send(const void* lpBuf, int nBufLen) {
  if (m_socket < 0 || nBufLen < 0) return zk::Fail(ERROR_INVALID_HANDLE, SOCKET_ERROR);
  const char* at = static_cast<const char*>(lpBuf);
  int left = nBufLen;
  while (left > 0) {
    ssize_t sent = send(m_socket, at, static_cast<size_t>(left), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) {
      zk::SetLastErrorFromErrno();
      return SOCKET_ERROR;
    }
    // The system may accept only part of the data. With 1000 bytes to send and 600 taken, the next
    // round sends the remaining 400. Success therefore means the whole buffer was accepted.
    at += sent;
    left -= static_cast<int>(sent);
  }
  return nBufLen;
}

int CSocket::Receive(void* lpBuf, int nBufLen) {
  if (m_socket < 0 || nBufLen < 0) return zk::Fail(ERROR_INVALID_HANDLE, SOCKET_ERROR);
  ssize_t got;
  do got = recv(m_socket, lpBuf, static_cast<size_t>(nBufLen), 0);
  while (got < 0 && errno == EINTR);
  if (got < 0) {
    zk::SetLastErrorFromErrno();
    return SOCKET_ERROR;
  }
  // May be less than nBufLen. For a nonzero length, 0 means the peer has finished sending.
  return static_cast<int>(got);
}

int CSocket::Pending() const {
  int waiting = 0;
  // A closed socket or a failed query also reads as 0, without setting the last error.
  if (m_socket < 0 || ioctl(m_socket, FIONREAD, &waiting) < 0) return 0;
  return waiting;
}

BOOL CSocket::ShutDown(int nHow) {
  if (m_socket < 0) return zk::Fail(ERROR_INVALID_HANDLE, FALSE);
  // A value other than receives or sends shuts down both directions. The descriptor stays open
  // until Close.
  int how = nHow == receives ? SHUT_RD : nHow == sends ? SHUT_WR : SHUT_RDWR;
  if (shutdown(m_socket, how) < 0) {
    zk::SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

void CSocket::Close() {
  if (m_socket >= 0) close(m_socket);
  // Resetting the handle makes a repeated Close harmless, which Create and the destructor rely on.
  m_socket = -1;
}
