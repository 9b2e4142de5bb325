// The native socket objects behind the script classes TCP_IP (a bare
// SocketObject: a window, no descriptor), TCPStream (StreamSocket: a TCP
// connection or a listening socket) and TCPDatagram (DatagramSocket: a UDP
// socket).
//
// Each object is joined to its script object by object ID (ZelkAss) and
// owns one SocketWindow, to which the socket layer posts its events; an
// event calls a method of the script object by name ("OnRead", "OnAccept",
// "OnReceive", "OnAsyncCallError" ...). The script object's field Sync,
// read afresh each time it matters, chooses blocking operation (true) or
// event-driven operation (false); a stream applies a change of it at its
// next read, write or event (RefreshSyncMode).
//
// A blocking call (connect, accept, send, recv on a descriptor without
// notification) gives the run time's global lock up while it waits, so
// that the process's other script threads go on meanwhile.
//
// Every failed socket call stores its code in lastError and is reported
// under the library's code 0 with the code's text, except the would-block
// answers the operations name; the object stays usable.
#pragma once

#include <stdint.h>

#include "platform/winsock.h"

#include "VarRegister.h"
#include "Variable.h"
#include "ZelkJoin.h"

class Processor;
class SocketWindow;
class RedirectionWindow;
namespace tcpkit {
class PendingLookups;
}

// The event sets the objects select (message 0x465 in every case).
enum : long {
  EVENTS_DATAGRAM = FD_READ | FD_WRITE,                                  // 0x03
  EVENTS_CONNECTED = FD_READ | FD_WRITE | FD_OOB | FD_CLOSE,             // 0x27
  EVENTS_LISTENING = FD_ACCEPT | FD_CLOSE,                               // 0x28
  EVENTS_CONNECTING = FD_READ | FD_WRITE | FD_OOB | FD_CONNECT | FD_CLOSE,  // 0x37
};

// The codes OnMessage receives: the window's message - 1024.
enum : int { CODE_SOCKET_EVENT = 101, CODE_HOST_LOOKUP = 102, CODE_SERVICE_LOOKUP = 103 };

// The backlog InitServer listens with: at least 1, at most the system's
// maximum (SOMAXCONN; the kernel cuts it further to net.core.somaxconn).
int ClampBacklog(int backlog);

// A SocketAddress of the script (Port and Address in host order) as the
// 16-byte IPv4 socket address, and back.
sockaddr_in SocketAddressOf(Variable& address);
// A new SocketAddress: made without arguments and then given its fields,
// or, withArguments, made by SocketAddress(Address, Port).
void MakeSocketAddress(Variable& result, const sockaddr_in& address, bool withArguments);

class SocketObject : public ZelkAss {
 public:
  SocketObject();
  ~SocketObject() override;

  // The window's three notifications (codes 101 to 103); the base handles
  // the look-up answers and answers 0.
  virtual LRESULT OnMessage(int code, WPARAM wParam, LPARAM lParam);
  // Every tick of the window's timer; nothing acts on it.
  virtual LRESULT OnTimer() { return 0; }

  // The window has been destroyed without the object.
  void ForgetWindow() { window = nullptr; }
  // The window's way in: the message handled inside a busy bracket, after
  // which an object whose script object let it go meanwhile is deleted.
  LRESULT Dispatch(int code, WPARAM wParam, LPARAM lParam);
  // Deletes the object now, or at the end of the message it is busy with.
  void Delete();
  bool Doomed() const { return doomed; }
  HWND GetWindowHandle() const;

  SOCKET GetSocket() const { return socket; }
  int32_t GetLastErrorCode() const { return lastError; }
  void SetLastErrorCode(int32_t code) { lastError = code; }
  // The object's asynchronous look-ups, made at the first one.
  tcpkit::PendingLookups& Lookups();

  // The mode of the joined script object's Sync: true blocking. No script
  // object: blocking; Sync no boolean: error 73 and event-driven.
  bool ReadSyncMode();

  // The local address as a new SocketAddress into result; a failure is
  // stored and reported, and gives no result.
  void GetSocketName(VarRegister& result);

  // The options (each a 4-byte setsockopt, SO_LINGER Linux's struct
  // linger); a failure is stored and reported.
  void EnableLinger(bool on, int seconds);
  void ReuseAddress(bool on);
  void NoDelay(bool on);
  void DontRoute(bool on);
  void OOBinLine(bool on);
  void SetReciveBufferSize(int size);
  void SetSendBufferSize(int size);
  void BroadCast(bool on);

  // The processor that runs the calling thread's script code, or null.
  static Processor* CallingProcessor();

  // ---- what the services beside the objects (SocketServices.h) share
  // Calls the script object's method with the arguments (their results are
  // dropped); nothing without a script object or a processor.
  void CallScript(const char* method, VarRegister* args = nullptr, int count = 0);
  void CallScriptWithCode(const char* method, int32_t code);

  // Stores the code in lastError and reports it.
  void Fail(int code);
  // The failed call's code stored and reported; answers it.
  int FailWithLastError();

  // The asynchronous error routine of a socket event: the error of lParam
  // (or the thread's last one), OnAsyncCallError. A look-up's failure is
  // the look-ups' own: its task handle may equal a descriptor, so an
  // event's error never touches a pending look-up.
  void AsyncError(LPARAM lParam);

 protected:

  // WSAAsyncSelect of the events to the window (0: notification off); a
  // failure is stored and reported. Answers success. Any selection leaves
  // the descriptor non-blocking; SelectionOff with wait true makes its
  // calls wait again, as blocking mode needs: without events nothing would
  // ever say when to try again.
  bool Select(long events);
  bool SelectionOff(bool wait);
  // Whether calls on the descriptor wait.
  bool Waits() const { return waits; }

  void CloseDescriptor();

  SOCKET socket = INVALID_SOCKET;
  bool syncInForce = false;
  SocketWindow* window = nullptr;
  int32_t lastError = 0;
  tcpkit::PendingLookups* pendingLookups = nullptr;
  bool waits = true;  // the descriptor's calls wait (no selection made it non-blocking)
  int busy = 0;       // messages being handled
  bool doomed = false;  // to be deleted when the last of them ends

 private:
  void SetOption(int level, int option, const void* value, socklen_t size);
};

class StreamSocket : public SocketObject {
 public:
  // A fresh blocking stream descriptor (none when the system refuses one,
  // unreported).
  StreamSocket();
  // An accepted descriptor: connected events (notify) or none.
  StreamSocket(SOCKET accepted, bool notify);
  ~StreamSocket() override;

  LRESULT OnMessage(int code, WPARAM wParam, LPARAM lParam) override;

  bool Connect(const sockaddr_in& address);
  bool InitServer(const sockaddr_in& address, int backlog);
  // The script object of the new connection, of the listening object's
  // class, into result; none on failure or without a script object.
  void Accept(VarRegister& result);
  void GetPeerName(VarRegister& result);
  // The bytes sent; 0 for a full buffer (would block, no buffers).
  int Write(const char* bytes, int length);
  int SendOutOfBound(const char* bytes, int length);
  // The bytes received into result as a String (empty at the end of the
  // stream or when nothing waits in event-driven mode); length < 0 asks
  // for what waits. No result on failure.
  void Read(VarRegister& result, int32_t length, bool keepNotification);
  void ReceiveOOB(VarRegister& result, int32_t length);
  void Shutdown(bool both);
  void Reset(bool shutdownFirst);
  bool SetNotification(bool on);
  void RefreshSyncMode();

  RedirectionWindow*& Redirection() { return redirectionWindow; }
  // Wraps an accepted or handed-over descriptor in a new object joined to a
  // new instance of the listening object's class, into result; the
  // descriptor is closed when no object can be had.
  void AdoptConnection(VarRegister& result, SOCKET descriptor);

  // True only while the script object of a fresh connection is made: its
  // constructor handler then makes no descriptor of its own.
  static bool accepting;

 private:
  int Send(const char* bytes, int length, int flags, bool wouldBlockReported);
  void Receive(VarRegister& result, int32_t length, int flags, bool keepNotification, bool wouldBlockReported);

  RedirectionWindow* redirectionWindow = nullptr;
};

class DatagramSocket : public SocketObject {
 public:
  // A UDP descriptor selected for reading and writing; with a port, bound
  // to it on every address first. Failures are reported.
  DatagramSocket();
  explicit DatagramSocket(int port);
  ~DatagramSocket() override;

  LRESULT OnMessage(int code, WPARAM wParam, LPARAM lParam) override;

  int Send(const sockaddr_in& address, const char* bytes, int length);
  void Receive(VarRegister& result);
  void GetPeerName(VarRegister& result);

 private:
  void Open(bool bind, int port);

  sockaddr_in peerAddress = {};
};
