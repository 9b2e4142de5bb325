// The native object of a TCPDatagram (SocketObject.h).
#include <string.h>

#include "SocketErrors.h"
#include "SocketLibrary.h"
#include "SocketObject.h"
#include "ZelkError.h"
#include "ZelkResults.h"

// Runs a UDP socket whose events reach the script as calls. Both constructors go through Open,
// which creates the socket, binds it when a port is given and asks for its events last. OnMessage
// turns a readable or writable event into OnReceive or OnSend, and Send and Receive then move one
// datagram each without waiting. Receive also leaves the sender in peerAddress, which GetPeerName
// reads.
DatagramSocket::DatagramSocket() { Open(false, 0); }

DatagramSocket::DatagramSocket(int port) { Open(true, port); }

DatagramSocket::~DatagramSocket() { CloseDescriptor(); }

void DatagramSocket::Open(bool bind, int port) {
  socket = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (socket == INVALID_SOCKET) {
    FailWithLastError();
    return;
  }
  if (bind) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons((uint16_t)port);
    if (::bind((int)socket, (const sockaddr*)&address, sizeof address) != 0) {
      FailWithLastError();
      return;
    }
  }
  Select(EVENTS_DATAGRAM);
}

LRESULT DatagramSocket::OnMessage(int code, WPARAM wParam, LPARAM lParam) {
  if (code != CODE_SOCKET_EVENT) return SocketObject::OnMessage(code, wParam, lParam);
  if (WSAGETSELECTERROR(lParam) != 0) {
    AsyncError(lParam);
    return 0;
  }
  const int event = WSAGETSELECTEVENT(lParam);
  if (event == FD_READ)
    CallScript("OnReceive");
  else if (event == FD_WRITE)
    CallScript("OnSend");
  return 0;
}

// Returns the bytes sent, 0 when the socket would block, or -1 after a reported failure. An empty
// datagram sent well gives 0 too, so lastError tells the two apart.
int DatagramSocket::Send(const sockaddr_in& address, const char* bytes, int length) {
  const int sent = ::sendto(socket, bytes, (size_t)length, 0, (const sockaddr*)&address, sizeof address);
  if (sent >= 0) return sent;
  const int code = WSAGetLastError();
  lastError = code;
  if (code == WSAEWOULDBLOCK) return 0;
  ReportSocketError(code);
  return -1;
}

void DatagramSocket::Receive(VarRegister& result) {
  const int32_t size = MaxDatagram();
  Variable& text = result.GetVar();
  text.Clear();
  const ErrorMark mark;
  text.Init(ZV_STRING, size);
  char* buffer = text.GetData();
  if (mark.Failed() || !buffer) {
    text.Clear();
    return;
  }
  socklen_t from = sizeof peerAddress;
  const int received = ::recvfrom(socket, buffer, (size_t)size, 0, (sockaddr*)&peerAddress, &from);
  if (received >= 0) {
    // The string was made at full datagram size to serve as the buffer, so a shorter datagram
    // trims it.
    if (received < size) text.SetLen(received);
    return;
  }
  // The code is read before Clear, which might otherwise disturb it.
  const int code = WSAGetLastError();
  text.Clear();
  lastError = code;
  if (code != WSAEWOULDBLOCK) ReportSocketError(code);
}

void DatagramSocket::GetPeerName(VarRegister& result) { MakeSocketAddress(result.GetVar(), peerAddress, false); }
