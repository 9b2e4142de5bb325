// Windows Sockets 1.1 on POSIX sockets: start-up, the socket error codes
// and asynchronous selection (window messages for socket events).
//
// A SOCKET is the POSIX descriptor kept as an unsigned 32-bit number, so
// INVALID_SOCKET (~0) is the descriptor -1. The BSD calls that Windows
// Sockets shares with POSIX (socket, bind, getsockname, setsockopt,
// shutdown, gethostbyname, inet_ntoa ...) are the system's own. The calls
// that the selections must see (recv, recvfrom, send, sendto, accept,
// connect, listen) are declared here once more with a SOCKET as their
// first parameter: a call made with a SOCKET reaches the layer's version,
// which keeps the events right; one made with an int descriptor reaches
// the system's and is not seen. Sends never raise SIGPIPE: a peer
// that has gone away fails the call with WSAECONNRESET instead.
//
// Error codes: WSAGetLastError answers the Windows Sockets code of the
// calling thread's errno (EAGAIN and EINPROGRESS 10035, EADDRINUSE 10048,
// ECONNRESET 10054, ECONNREFUSED 10061 ...); a code set by WSASetLastError
// or by the layer travels in errno itself, marked, so that it comes back
// unchanged and the next failing system call replaces it as on Windows.
//
// Asynchronous selection: WSAAsyncSelect makes the socket non-blocking and
// hands its events to the layer's socket event thread, which posts
// `message` to the window with wParam the socket and lParam
// WSAMAKESELECTREPLY(event, error). As in Windows Sockets each event is
// posted once and then waits for its re-enabling call: FD_READ and FD_OOB
// for a receive (posted again at once while data remains), FD_ACCEPT for
// accept, FD_WRITE for a send that failed with WSAEWOULDBLOCK (and once
// after a connect or an accept); FD_CONNECT comes once, with the connect's
// error in the high word; FD_CLOSE once, after the data that arrived
// before it has been received. docs/platform.md ("Socket events") says more.
//
// Asynchronous look-ups: WSAAsyncGetHostByName, ...ByAddr, WSAAsyncGetServ-
// ByName and ...ByPort answer a task handle (never 0; 0 is a failure with
// its code for WSAGetLastError) and resolve on a thread of their own. The
// answer, a hostent or servent whose pointers all point into the caller's
// buffer, is written there before `message` is posted to the window with
// wParam the task handle and lParam WSAMAKEASYNCREPLY(bytes used, error).
// A buffer too small gets nothing and the error WSAENOBUFS with the bytes
// it would need. Name failures are 11001-11004 (WSAHOST_NOT_FOUND,
// WSATRY_AGAIN, WSANO_RECOVERY, WSANO_DATA). WSACancelAsyncRequest stops a
// task before its answer: the buffer stays untouched and no message comes;
// a task already answered, cancelled or never started is WSAEALREADY.
#ifndef ZELK_PLATFORM_WINSOCK_H
#define ZELK_PLATFORM_WINSOCK_H

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "platform/messages.h"
#include "platform/wintypes.h"

typedef UINT_PTR SOCKET;
#define INVALID_SOCKET ((SOCKET)~0u)
#ifndef SOCKET_ERROR
#define SOCKET_ERROR (-1)
#endif

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128
typedef struct WSAData {
  WORD wVersion;      // the version the caller is to use
  WORD wHighVersion;  // the highest version the layer offers (2.2)
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
} WSADATA, *LPWSADATA;

// The events of asynchronous selection.
#define FD_READ 0x01
#define FD_WRITE 0x02
#define FD_OOB 0x04
#define FD_ACCEPT 0x08
#define FD_CONNECT 0x10
#define FD_CLOSE 0x20
#define FD_ALL_EVENTS 0x3F

#define WSAMAKESELECTREPLY(event, error) ((LPARAM)MAKELONG(event, error))
#define WSAGETSELECTEVENT(lParam) LOWORD(lParam)
#define WSAGETSELECTERROR(lParam) HIWORD(lParam)

#define SD_RECEIVE 0
#define SD_SEND 1
#define SD_BOTH 2

// The error codes (WSABASEERR + the BSD number).
#define WSABASEERR 10000
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEPFNOSUPPORT 10046
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETOOMANYREFS 10059
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAELOOP 10062
#define WSAENAMETOOLONG 10063
#define WSAEHOSTDOWN 10064
#define WSAEHOSTUNREACH 10065
#define WSAENOTEMPTY 10066
#define WSAEUSERS 10068
#define WSAEDQUOT 10069
#define WSAESTALE 10070
#define WSAEREMOTE 10071
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSATYPE_NOT_FOUND 10109
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

// The buffer size that holds any answer of the asynchronous look-ups.
#define MAXGETHOSTSTRUCT 1024
#define WSAMAKEASYNCREPLY(buflen, error) ((LPARAM)MAKELONG(buflen, error))
#define WSAGETASYNCBUFLEN(lParam) LOWORD(lParam)
#define WSAGETASYNCERROR(lParam) HIWORD(lParam)

extern "C" {

// Starts the layer's sockets for the caller: 0, or WSAVERNOTSUPPORTED for
// a request below 1.1. The version granted is the one asked for, at most
// 2.2; every start wants its WSACleanup.
int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
// 0, or SOCKET_ERROR (WSANOTINITIALISED) without a start left to end.
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int iError);

// Selects the events (0: none) that reach the window as the message; the
// socket becomes non-blocking (also when lEvent is 0). 0 or SOCKET_ERROR.
int WSAAsyncSelect(SOCKET s, HWND hWnd, UINT wMsg, LONG lEvent);

// The asynchronous look-ups (see above). `name` of a host may be a dotted
// address; `addr` of GetHostByAddr is `len` bytes of type AF_INET (4)
// in network order; `port` of GetServByPort is in network order; `proto`
// may be null for any protocol.
HANDLE WSAAsyncGetHostByName(HWND hWnd, UINT wMsg, const char* name, char* buf, int buflen);
HANDLE WSAAsyncGetHostByAddr(HWND hWnd, UINT wMsg, const char* addr, int len, int type, char* buf, int buflen);
HANDLE WSAAsyncGetServByName(HWND hWnd, UINT wMsg, const char* name, const char* proto, char* buf, int buflen);
HANDLE WSAAsyncGetServByPort(HWND hWnd, UINT wMsg, int port, const char* proto, char* buf, int buflen);
// 0, or SOCKET_ERROR with WSAEALREADY for a task not (or no longer) running.
int WSACancelAsyncRequest(HANDLE hAsyncTaskHandle);

// Ends the asynchronous selection of the socket and closes it.
int closesocket(SOCKET s);
// FIONBIO (non-blocking on or off) and FIONREAD (bytes waiting).
int ioctlsocket(SOCKET s, LONG cmd, ULONG* argp);

}  // extern "C"

// The re-enabling calls (see above). They answer SOCKET_ERROR with the
// code for WSAGetLastError on failure; interrupted calls are repeated.
int recv(SOCKET s, void* buf, size_t len, int flags);
int recvfrom(SOCKET s, void* buf, size_t len, int flags, sockaddr* from, socklen_t* fromlen);
int send(SOCKET s, const void* buf, size_t len, int flags);
int sendto(SOCKET s, const void* buf, size_t len, int flags, const sockaddr* to, socklen_t tolen);
SOCKET accept(SOCKET s, sockaddr* addr, socklen_t* addrlen);
int connect(SOCKET s, const sockaddr* name, socklen_t namelen);
// A socket selected before it listens is watched for FD_ACCEPT from here on.
int listen(SOCKET s, int backlog);

namespace zk {

// The look-ups the asynchronous tasks run, for callers that wait for them:
// the same answers packed the same way into `buf`, *used set to the bytes
// taken (or, with WSAENOBUFS, needed). 0 or the code.
//  - Host by name: getaddrinfo (IPv4, with the canonical name) gives the
//    official name and the addresses in the resolver's order; the aliases
//    are those gethostbyname_r knows for the name.
//  - Host by address: getnameinfo gives the name; the aliases are those
//    gethostbyaddr_r knows; the address list is the address asked for.
//  - Services: getservbyname_r and getservbyport_r; an unknown service is
//    WSANO_DATA.
int LookUpHostByName(const char* name, char* buf, int buflen, int* used);
int LookUpHostByAddr(const char* addr, int len, int type, char* buf, int buflen, int* used);
int LookUpServByName(const char* name, const char* proto, char* buf, int buflen, int* used);
int LookUpServByPort(int port, const char* proto, char* buf, int buflen, int* used);
// The Windows Sockets code of a getaddrinfo/getnameinfo result (0 for 0).
int CodeOfAddrInfoError(int eai);

}  // namespace zk

// ---- Handing a socket to another process (Windows Sockets 2) ----------------
//
// WSADuplicateSocketA keeps a duplicate of the descriptor for one target
// process and describes it in a WSAPROTOCOL_INFOA record of the layer's own
// (docs/platform.md, "Socket hand-over"): the magic in ProviderId, the
// source process in dwCatalogEntryId, the target in dwProviderFlags and a
// random token in dwServiceFlags3 (low) and dwServiceFlags4 (high). The
// target's WSASocketA with that record fetches the descriptor from the
// source over the layer's per-user Unix sockets (SCM_RIGHTS, both peers
// checked: same user, the processes the record names). A duplicate can be
// fetched once; ZkEndDuplicateSocket ends the exchange of a record in the
// source, and one that nobody fetched is closed then (at the latest after
// ZK_DUPLICATE_SOCKET_LIMIT_MS).
#include "platform/wincomtypes.h"

#define MAX_PROTOCOL_CHAIN 7
#define WSAPROTOCOL_LEN 255
typedef struct _WSAPROTOCOLCHAIN {
  int ChainLen;
  DWORD ChainEntries[MAX_PROTOCOL_CHAIN];
} WSAPROTOCOLCHAIN, *LPWSAPROTOCOLCHAIN;

typedef struct _WSAPROTOCOL_INFOA {
  DWORD dwServiceFlags1;
  DWORD dwServiceFlags2;
  DWORD dwServiceFlags3;
  DWORD dwServiceFlags4;
  DWORD dwProviderFlags;
  GUID ProviderId;
  DWORD dwCatalogEntryId;
  WSAPROTOCOLCHAIN ProtocolChain;
  int iVersion;
  int iAddressFamily;
  int iMaxSockAddr;
  int iMinSockAddr;
  int iSocketType;
  int iProtocol;
  int iProtocolMaxOffset;
  int iNetworkByteOrder;
  int iSecurityScheme;
  DWORD dwMessageSize;
  DWORD dwProviderReserved;
  CHAR szProtocol[WSAPROTOCOL_LEN + 1];
} WSAPROTOCOL_INFOA, *LPWSAPROTOCOL_INFOA;

typedef unsigned int GROUP;
#define FROM_PROTOCOL_INFO (-1)
#define WSA_FLAG_OVERLAPPED 0x01
#define ZK_DUPLICATE_SOCKET_LIMIT_MS 120000

extern "C" {

// A duplicate of the socket for the process, described in *lpProtocolInfo.
// 0, or SOCKET_ERROR: WSAENOTSOCK (not a socket), WSAEINVAL (no such
// process), WSAEFAULT (no record), WSAEACCES (the per-user folder is not
// safe), WSAENOBUFS (the layer could not serve it).
int WSADuplicateSocketA(SOCKET s, DWORD dwProcessId, LPWSAPROTOCOL_INFOA lpProtocolInfo);
// Without a record a new socket as socket() makes it (close-on-exec). With
// one, the descriptor it describes, fetched from its source; af, type and
// protocol are FROM_PROTOCOL_INFO or the record's. INVALID_SOCKET with
// WSAEINVAL for a record that is not one of the layer's, not meant for this
// process, or no longer to be had.
SOCKET WSASocketA(int af, int type, int protocol, LPWSAPROTOCOL_INFOA lpProtocolInfo, GROUP g, DWORD dwFlags);
// Ends the exchange of a record that this process made: 1 when its target
// fetched the descriptor, 0 when nobody did (the duplicate is closed now),
// SOCKET_ERROR with WSAEINVAL for a record of no exchange that is open.
int ZkEndDuplicateSocket(const WSAPROTOCOL_INFOA* lpProtocolInfo);

}  // extern "C"

#endif
