// The socket error report and the texts of the socket error codes
// (SocketErrors.h).
#include "SocketErrors.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "ZelkExtension.h"
#include "platform/winsock.h"

namespace {

HMODULE gModule = 0;

struct CodeText {
  int Code;
  const char* Text;
};

const CodeText kTexts[] = {
    {10004, "The (blocking) call was canceled using WSACancelBlockingCall."},
    {10013, "The requested address is a broadcast address,\r\nbut the appropriate flag was not set."},
    {10014,
     "The name or the namelen argument is not a valid part of the user address space,\r\nthe namelen argument is "
     "too small, the name argument contains incorrect address\r\nformat for the associated address family, or the "
     "first two bytes of the memory\r\nblock specified by name does not match the address family associated with "
     "the\r\nsocket descriptor s."},
    {10022, "The socket is already bound to an address."},
    {10024, "No more socket descriptors are available."},
    {10035,
     "The asynchronous operation cannot be scheduled\r\nat this time due to resource or other constraints\r\nwithin "
     "the Windows Sockets implementation."},
    {10036,
     "A blocking Windows Sockets 1.1 call is in progress, or the service provider\r\nis still processing a callback "
     "function."},
    {10037, "The asynchronous routine being canceled has already completed"},
    {10038, "The descriptor is not a socket."},
    {10039, "A destination address is required."},
    {10040,
     "The socket is of type SOCK_DGRAM, and the datagram\r\nis larger than the maximum supported by the "
     "Windows\r\nSockets implementation."},
    {10041, "The specified protocol is the wrong type for this socket."},
    {10042,
     "The option is unknown or unsupported.\r\nIn particular, SO_BROADCAST is not supported\r\non sockets of type "
     "SOCK_STREAM, while SO_DONTLINGER,\r\nSO_KEEPALIVE, SO_LINGER and SO_OOBINLINE are not \r\nsupported on "
     "sockets of type SOCK_DGRAM."},
    {10043, "The specified protocol is not supported."},
    {10044, "The specified socket type is not supported in this address family."},
    {10045, "MSG_OOB was specified, but the socket is not of type SOCK_STREAM."},
    {10047, "Addresses in the specified family cannot be used with this socket."},
    {10048, "The specified TCP/IP port is already in use. Possible another copy of program is running."},
    {10049, "The specified address is not available from the local computer."},
    {10050, "The network subsystem or the associated service provider has failed."},
    {10051, "The network can't be reached from this host at this time."},
    {10052, "The connection must be reset because the\r\nWindows Sockets implementation dropped it."},
    {10053, "The connection was aborted due to timeout or other failure."},
    {10054, "The connection was reset by the remote side."},
    {10055, "No buffer space is available. The socket cannot be created."},
    {10056, "The socket is already connected."},
    {10057, "The socket is not connected."},
    {10058,
     "The socket has been shutdown; it is not possible\r\nto send on a socket after shutdown has been "
     "invoked\r\nwith how set to 1 or 2."},
    {10060, "Attempt to connect timed out without establishing a connection"},
    {10061, "The attempt to connect was forcefully rejected."},
    {10093, "A successful WSAStartup must occur before using this API."},
    {11001, "Authoritative Answer Host not found."},
    {11002, "Non-Authoritative Host not found, or SERVERFAIL."},
    {11003, "Nonrecoverable errors: FORMERR, REFUSED, NOTIMP."},
    {11004, "Valid name, no data record of requested type."},
};

char gUnlisted[64];

// The errno values the layer maps to socket codes lie below this.
const int kErrnoLimit = 256;

}  // namespace

HMODULE SocketModule() {
  if (!gModule) gModule = GetModuleHandleA("tcpkit");
  return gModule;
}

const char* GetErrorText(int wsaError) {
  for (const CodeText& entry : kTexts)
    if (entry.Code == wsaError) return entry.Text;
  snprintf(gUnlisted, sizeof gUnlisted, "Unknown WinSock.dll error # %d", wsaError);
  return gUnlisted;
}

const char* SystemSocketText(int wsaError) {
  if (wsaError == 0) return "";
  // The layer's own table is the one authority on which errno stands for a
  // code: the first errno it maps to the code names the failure.
  // The errno of the failure itself comes first: several errno values
  // share a code (EPIPE and ECONNRESET both are 10054).
  const int saved = errno;
  if (saved > 0 && saved < kErrnoLimit && WSAGetLastError() == wsaError) return strerror(saved);
  const char* text = "";
  for (int err = 1; err < kErrnoLimit; ++err) {
    errno = err;
    if (WSAGetLastError() == wsaError) {
      text = strerror(err);
      break;
    }
  }
  errno = saved;
  return text;
}

void FormatSocketMessage(char* buffer, size_t size, const char* text, const char* systemText) {
  if (!buffer || size == 0) return;
  const bool hasSystem = systemText && *systemText;
  if (hasSystem && text)
    snprintf(buffer, size, "%s (%s)", text, systemText);
  else if (hasSystem)
    snprintf(buffer, size, "%s", systemText);
  else
    snprintf(buffer, size, "%s", text ? text : "");
}

extern "C" void ZSError(int code, const char* text) {
  // The message is built before anything else can disturb the thread's
  // last error.
  char message[1024];
  if (code != 0)
    snprintf(message, sizeof message, "%s", text ? text : "");
  else
    FormatSocketMessage(message, sizeof message, text, SystemSocketText(WSAGetLastError()));
  const uint16_t base = ZkErrorBase(SocketModule());
  if (!base) return;
  ZelkError(base + code, message);
}

void ReportSocketError(int wsaError) {
  // A code that arrived with an event is made the last error; the errno of
  // a call that just failed is kept for its own words.
  if (WSAGetLastError() != wsaError) WSASetLastError(wsaError);
  ZSError(ZSC_TCPIP_ERROR, GetErrorText(wsaError));
}
