// The start-up and process-wide state of tcpkit (SocketLibrary.h).
#include "SocketLibrary.h"

#include <sys/resource.h>

#include "platform/winsock.h"

namespace {

// Starts the socket layer once and remembers the outcome: the first SocketsStarted call does the
// work and later ones answer from gState, so a failure shows its message box only once.
// StopSockets goes back to the untried state, after which the next call starts afresh. gMaxSockets
// is set only by a successful start and is 0 before one.
enum StartState { kNotTried, kStarted, kFailed };
StartState gState = kNotTried;
uint16_t gMaxSockets = 0;

}  // namespace

uint16_t SocketLimitOf(uint64_t softLimit) {
  // Larger limits are capped because the cast would wrap: 65536 would become 0.
  if (softLimit == (uint64_t)RLIM_INFINITY || softLimit > 65535) return 65535;
  return (uint16_t)softLimit;
}

const char* StartUpFailureText(int answer, WORD grantedVersion) {
  switch (answer) {
    case 0:
      if (LOBYTE(grantedVersion) == 1 && HIBYTE(grantedVersion) == 1) return nullptr;
      return "The version of Windows Sockets support requested is not provided by\r\nthis particular Windows Sockets "
             "implementation.";
    case WSASYSNOTREADY: return "Underlying network subsystem is not ready for network communication.";
    case WSAVERNOTSUPPORTED:
      return "The version of Windows Sockets support requested is not provided by this\nparticular Windows Sockets "
             "implementation.";
    case 10067: return "Limit on the number of tasks supported by the\nWindows Sockets implementation has been reached.";
    case WSAEINPROGRESS: return "A blocking Windows Sockets 1.1 operation is in progress.";
    default: return "Connection to WinSock.dll failed.";
  }
}

bool SocketsStarted() {
  if (gState != kNotTried) return gState == kStarted;
  WSADATA data = {};
  const int answer = WSAStartup(0x0101, &data);
  const char* failure = StartUpFailureText(answer, data.wVersion);
  // A granted version other than 1.1 counts as a failure although WSAStartup succeeded, so that
  // start must be undone here.
  if (answer == 0 && failure) WSACleanup();
  if (failure) {
    gState = kFailed;
    MessageBoxA(0, failure, "Zelk Sockets", MB_ICONEXCLAMATION | MB_OK);
    return false;
  }
  rlimit limit = {};
  gMaxSockets = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? SocketLimitOf(limit.rlim_cur) : 65535;
  gState = kStarted;
  return true;
}

void StopSockets() {
  if (gState == kStarted) WSACleanup();
  gState = kNotTried;
}

uint16_t MaxSockets() { return gMaxSockets; }

uint16_t MaxDatagram() { return MAX_DATAGRAM; }
