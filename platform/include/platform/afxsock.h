// CSocket: the class library's blocking TCP stream socket.
//
// An object owns at most one socket descriptor (kept as a 32-bit int, -1
// when none). Every call blocks the calling thread until it is done: Connect
// until the connection stands or has failed, Send until every byte has gone
// out, Receive until at least one byte (or the end of the stream) has
// arrived. Host names are looked up as names or dotted IPv4 addresses.
// Failures answer FALSE or SOCKET_ERROR and leave the reason in the
// thread's last error; nothing is retried.
#ifndef ZELK_PLATFORM_AFXSOCK_H
#define ZELK_PLATFORM_AFXSOCK_H

#include "platform/wintypes.h"

#ifndef SOCKET_ERROR
#define SOCKET_ERROR (-1)
#endif

class CSocket {
 public:
  enum { receives = 0, sends = 1, both = 2 };

  CSocket();
  virtual ~CSocket();
  CSocket(const CSocket&) = delete;
  CSocket& operator=(const CSocket&) = delete;

  // A TCP stream socket on any local port.
  BOOL Create();
  // Connects to the port of the host (a name or a dotted address).
  BOOL Connect(LPCSTR lpszHostAddress, UINT nHostPort);
  // Sends all bytes; answers their count or SOCKET_ERROR.
  int Send(const void* lpBuf, int nBufLen);
  // One receive of at most nBufLen bytes: their count, 0 at the end of the
  // stream, SOCKET_ERROR on failure.
  int Receive(void* lpBuf, int nBufLen);
  // The count of bytes that have arrived and wait to be received.
  int Pending() const;
  BOOL ShutDown(int nHow = sends);
  void Close();
  BOOL IsOpen() const { return m_socket >= 0; }

 private:
  int m_socket;  // the descriptor, -1 when none
};

#endif
