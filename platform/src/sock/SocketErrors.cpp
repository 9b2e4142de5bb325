// Start-up and the error codes of Windows Sockets (platform/winsock.h).
#include <errno.h>
#include <stdio.h>

#include <atomic>

#include "LastError.h"
#include "platform/winsock.h"
#include "sock/SocketEvents.h"

namespace {

// A code the layer or WSASetLastError stores travels in errno with this
// bit, which no system errno carries: it reads back unchanged, and the next
// failing system call replaces it, as the last error on Windows.
constexpr int kCodeInErrno = 0x20000000;

struct ErrnoCode {
  int err;
  int code;
};

// errno values and the Windows Sockets codes for the same failure. A write
// to a connection the peer has ended is EPIPE here and a reset there; the
// sends tell EPIPE's other meanings apart themselves (SocketCalls.cpp).
const ErrnoCode kSocketErrnos[] = {
    {EINTR, WSAEINTR},
    {EBADF, WSAENOTSOCK},
    {EACCES, WSAEACCES},
    {EPERM, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EAGAIN, WSAEWOULDBLOCK},
    {EINPROGRESS, WSAEWOULDBLOCK},
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EPFNOSUPPORT, WSAEPFNOSUPPORT},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {EPIPE, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETOOMANYREFS, WSAETOOMANYREFS},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {ELOOP, WSAELOOP},
    {ENAMETOOLONG, WSAENAMETOOLONG},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
    {ENOTEMPTY, WSAENOTEMPTY},
    {EUSERS, WSAEUSERS},
    {EDQUOT, WSAEDQUOT},
    {ESTALE, WSAESTALE},
    {EREMOTE, WSAEREMOTE},
};

std::atomic<int> gStarts{0};

}  // namespace

namespace zk {
namespace sock {

int CodeOfErrno(int err) {
  if (err == 0) return 0;
  if (err & kCodeInErrno) return err & ~kCodeInErrno;
  for (const ErrnoCode& entry : kSocketErrnos)
    if (entry.err == err) return entry.code;
  // Failures sockets share with files keep their Win32 code.
  return (int)Win32ErrorFromErrno(err);
}

bool Started() { return gStarts.load() > 0; }

}  // namespace sock
}  // namespace zk

extern "C" {

int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) {
  const int major = wVersionRequested & 0xff, minor = wVersionRequested >> 8;
  if (!lpWSAData) return WSAEFAULT;
  if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
  lpWSAData->wHighVersion = MAKEWORD(2, 2);
  lpWSAData->wVersion = (major > 2 || (major == 2 && minor > 2)) ? MAKEWORD(2, 2) : wVersionRequested;
  snprintf(lpWSAData->szDescription, sizeof lpWSAData->szDescription, "Zelk sockets on POSIX");
  snprintf(lpWSAData->szSystemStatus, sizeof lpWSAData->szSystemStatus, "Running");
  lpWSAData->iMaxSockets = 32767;
  lpWSAData->iMaxUdpDg = 65467;
  lpWSAData->lpVendorInfo = nullptr;
  gStarts.fetch_add(1);
  return 0;
}

int WSACleanup() {
  int starts = gStarts.load();
  while (starts > 0 && !gStarts.compare_exchange_weak(starts, starts - 1)) {
  }
  if (starts > 0) return 0;
  WSASetLastError(WSANOTINITIALISED);
  return SOCKET_ERROR;
}

int WSAGetLastError() { return zk::sock::CodeOfErrno(errno); }

void WSASetLastError(int iError) {
  errno = iError ? (iError | kCodeInErrno) : 0;
  SetLastError((DWORD)iError);
}

}  // extern "C"
