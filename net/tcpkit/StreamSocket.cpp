// The native object of a TCPStream (SocketObject.h).
#include <string.h>

#include "Owner.h"
#include "Processor.h"
#include "SocketErrors.h"
#include "SocketObject.h"
#include "SocketServices.h"
#include "ZVConnect.h"
#include "ZelkError.h"
#include "ZelkResults.h"

// Runs a TCP connection or listener in one of two modes and turns its socket events into script
// calls. RefreshSyncMode compares the script's Sync with syncInForce and reselects the descriptor
// when they differ; sending and receiving call it before and after the transfer. Calls that may
// block sit in a small scope with a LockGiveUp, which acts only while waits is true. Accepted
// descriptors go to AdoptConnection, which gives them a native object and a script object of their
// own.
bool StreamSocket::accepting = false;

namespace {

// What Read without a length asks for when nothing is waiting yet: a call
// that waits gives what arrives first, up to this.
const int32_t kReadChunk = 65536;

// Gives the run time's global lock up for the length of a call that may
// wait, and takes it back at the nesting count it had.
class LockGiveUp {
 public:
  // count_ is computed from owner_, so owner_ has to stay declared first. With wait false, or
  // without an owner, both members are empty and the destructor does nothing.
  explicit LockGiveUp(bool wait) : owner_(wait ? GetOwner() : nullptr), count_(owner_ ? owner_->SysLeaveCriticalSection() : 0) {}
  ~LockGiveUp() {
    if (owner_) owner_->SysEnterCriticalSection(count_);
  }
  LockGiveUp(const LockGiveUp&) = delete;
  LockGiveUp& operator=(const LockGiveUp&) = delete;

 private:
  Owner* owner_;
  int count_;
};

}  // namespace

StreamSocket::StreamSocket() { socket = ::socket(AF_INET, SOCK_STREAM, 0); }

// Sync is not consulted here: syncInForce starts as false, which fits the selection made with
// notify. If the new script object has Sync true, its first read or write switches the descriptor
// to waiting.
StreamSocket::StreamSocket(SOCKET accepted, bool notify) {
  socket = accepted;
  // An accepted descriptor comes with its listener's selection.
  waits = false;
  if (notify)
    Select(EVENTS_CONNECTED);
  else
    SelectionOff(false);
}

// DisableRedirection needs a whole StreamSocket, so it is called here and not in the base
// destructor, and before the descriptor is closed.
StreamSocket::~StreamSocket() {
  if (redirectionWindow) DisableRedirection(*this);
  CloseDescriptor();
}

// A method called here may change Sync, so the mode is refreshed after it. FD_ACCEPT is left out
// because a refresh to event-driven mode would select EVENTS_CONNECTED, which lacks FD_ACCEPT, and
// the listener would hear of no more connections. A close calls OnClose with or without an error;
// lastError, 0 or the code, tells the two apart.
LRESULT StreamSocket::OnMessage(int code, WPARAM wParam, LPARAM lParam) {
  if (code != CODE_SOCKET_EVENT) return SocketObject::OnMessage(code, wParam, lParam);
  const int event = WSAGETSELECTEVENT(lParam);
  const int error = WSAGETSELECTERROR(lParam);
  if (error == 0) {
    switch (event) {
      case FD_READ: CallScript("OnRead"); RefreshSyncMode(); break;
      case FD_WRITE: CallScript("OnWrite"); RefreshSyncMode(); break;
      case FD_OOB: CallScript("OnOutOfBound"); RefreshSyncMode(); break;
      case FD_CONNECT: CallScript("OnConnect"); RefreshSyncMode(); break;
      case FD_ACCEPT: CallScript("OnAccept"); break;
      case FD_CLOSE: lastError = 0; CallScript("OnClose"); break;
      default: break;
    }
  } else if (event == FD_CLOSE) {
    lastError = error;
    CallScript("OnClose");
  } else {
    lastError = error;
    CallScriptWithCode("OnAsyncCallError", error);
  }
  return 0;
}

// Nothing is selected while the mode is unchanged. For a new object whose Sync is false,
// syncInForce already matches, so the first events come from Connect or InitServer and not from
// here.
void StreamSocket::RefreshSyncMode() {
  const bool mode = ReadSyncMode();
  if (mode == syncInForce) return;
  if (mode)
    SelectionOff(true);
  else
    Select(EVENTS_CONNECTED);
  syncInForce = mode;
}

bool StreamSocket::SetNotification(bool on) { return on ? Select(EVENTS_CONNECTED) : SelectionOff(false); }

bool StreamSocket::Connect(const sockaddr_in& address) {
  if (ReadSyncMode()) {
    int answer;
    {
      LockGiveUp unlocked(waits);
      answer = ::connect(socket, (const sockaddr*)&address, sizeof address);
    }
    if (answer == 0) return true;
    FailWithLastError();
    return false;
  }
  // Selecting first makes the descriptor non-blocking and has FD_CONNECT in place before the
  // attempt starts. A would-block answer then means that the attempt is under way, hence true; its
  // outcome arrives later as OnConnect or OnAsyncCallError.
  if (!Select(EVENTS_CONNECTING)) return false;
  if (::connect(socket, (const sockaddr*)&address, sizeof address) == 0) return true;
  const int code = WSAGetLastError();
  if (code == WSAEWOULDBLOCK) {
    lastError = code;
    return true;
  }
  Fail(code);
  return false;
}

// The events are selected before listen, so that no connection can arrive unannounced. A failure
// at any step leaves the descriptor open.
bool StreamSocket::InitServer(const sockaddr_in& address, int backlog) {
  if (::bind((int)socket, (const sockaddr*)&address, sizeof address) != 0) {
    FailWithLastError();
    return false;
  }
  if (!Select(EVENTS_LISTENING)) return false;
  if (::listen(socket, ClampBacklog(backlog)) != 0) {
    FailWithLastError();
    return false;
  }
  return true;
}

// Takes over the descriptor in every case: once a StreamSocket holds it, deleting that object
// closes it, and only when the allocation fails is it closed directly. accepting has to be true
// before MakeInstance runs the constructor handler and false again on each way out, so an early
// return must not be added.
void StreamSocket::AdoptConnection(VarRegister& result, SOCKET descriptor) {
  accepting = true;
  StreamSocket* connection = new (std::nothrow) StreamSocket(descriptor, true);
  Variable* listener = GetZelkObject();
  Processor* processor = CallingProcessor();
  const char* className = listener ? Designated(*listener).GetClassName() : nullptr;
  if (!connection) {
    closesocket(descriptor);
    ZelkError(ERR_OUT_OF_MEMORY);
  } else if (!className || !processor) {
    delete connection;
  } else {
    Variable made;
    processor->MakeInstance(made, className, nullptr, 0);
    if (Designated(made).GetType() == ZV_OBJECT) {
      connection->Join(&made, nullptr);
      result.GetVar().Clear();
      result.GetVar().Move(made);
    } else {
      delete connection;
    }
  }
  accepting = false;
}

void StreamSocket::Accept(VarRegister& result) {
  SOCKET descriptor;
  {
    // The inner scope takes the lock back before result or any script object is touched.
    LockGiveUp unlocked(waits);
    descriptor = ::accept(socket, nullptr, nullptr);
  }
  if (descriptor == INVALID_SOCKET) {
    FailWithLastError();
    return;
  }
  AdoptConnection(result, descriptor);
}

void StreamSocket::GetPeerName(VarRegister& result) {
  sockaddr_in address = {};
  socklen_t size = sizeof address;
  if (::getpeername((int)socket, (sockaddr*)&address, &size) != 0) {
    FailWithLastError();
    return;
  }
  MakeSocketAddress(result.GetVar(), address, false);
}

// Answers the count sent, which may be less than length, 0 when the buffers are full, or -1 after
// a reported failure. noBuffersQuiet makes WSAENOBUFS count as full buffers too; Write asks for
// that and SendOutOfBound does not.
int StreamSocket::Send(const char* bytes, int length, int flags, bool noBuffersQuiet) {
  // Blocking mode is the one the script asks for now.
  RefreshSyncMode();
  int sent;
  {
    LockGiveUp unlocked(waits);
    sent = ::send(socket, bytes, (size_t)length, flags);
  }
  if (sent < 0) {
    const int code = WSAGetLastError();
    if (code != WSAEWOULDBLOCK && !(noBuffersQuiet && code == WSAENOBUFS)) {
      Fail(code);
      return -1;
    }
    lastError = code;
    sent = 0;
  }
  // Other script threads may have changed Sync while the lock was given up.
  RefreshSyncMode();
  return sent;
}

int StreamSocket::Write(const char* bytes, int length) { return Send(bytes, length, 0, true); }

int StreamSocket::SendOutOfBound(const char* bytes, int length) { return Send(bytes, length, MSG_OOB, false); }

void StreamSocket::Receive(VarRegister& result, int32_t length, int flags, bool keepNotification,
                           bool wouldBlockReported) {
  RefreshSyncMode();
  if (length < 0) {
    // What waits, as one String; when nothing does, what comes first.
    ULONG waiting = 0;
    length = ioctlsocket(socket, FIONREAD, &waiting) == 0 && waiting > 0 ? (int32_t)waiting : kReadChunk;
  }
  Variable& text = result.GetVar();
  text.Clear();
  const ErrorMark mark;
  text.Init(ZV_STRING, length);
  char* buffer = text.GetData();
  // The length can come from the script, so the String may be refused. A null buffer is accepted
  // only for a length of 0.
  if (mark.Failed() || (!buffer && length > 0)) {
    text.Clear();
    return;
  }
  bool switchedOff = false;
  // Only event-driven mode has a selection to suspend. In blocking mode the Select that follows
  // the read would make the descriptor non-blocking.
  if (!keepNotification && !syncInForce) switchedOff = SelectionOff(false);
  int received;
  {
    LockGiveUp unlocked(waits);
    received = ::recv(socket, buffer, (size_t)length, flags);
  }
  if (received >= 0) {
    // The String was made for the full request: with 65536 asked for and 100 received it is cut to
    // 100. An answer of 0 leaves it empty.
    if (received < length) text.SetLen(received);
    if (switchedOff) Select(EVENTS_CONNECTED);
    RefreshSyncMode();
    return;
  }
  // Read before the events are selected again, since that call can replace the thread's last
  // error.
  const int code = WSAGetLastError();
  lastError = code;
  if (code != WSAEWOULDBLOCK || wouldBlockReported) ReportSocketError(code);
  text.Clear();
  if (switchedOff) Select(EVENTS_CONNECTED);
}

void StreamSocket::Read(VarRegister& result, int32_t length, bool keepNotification) {
  Receive(result, length, 0, keepNotification, false);
}

void StreamSocket::ReceiveOOB(VarRegister& result, int32_t length) { Receive(result, length, MSG_OOB, true, true); }

// The events go off first, so the script gets no OnClose for a shutdown it asked for. With both
// false, data can still be received.
void StreamSocket::Shutdown(bool both) {
  SelectionOff(false);
  if (::shutdown((int)socket, both ? SD_BOTH : SD_SEND) != 0) FailWithLastError();
}

// The result of shutdown is ignored, as the descriptor may not be connected. The new descriptor
// has no events and no address; if none can be had, socket stays INVALID_SOCKET and the failure is
// reported.
void StreamSocket::Reset(bool shutdownFirst) {
  if (socket != INVALID_SOCKET) {
    SelectionOff(false);
    if (shutdownFirst) ::shutdown((int)socket, SD_BOTH);
    CloseDescriptor();
  }
  socket = ::socket(AF_INET, SOCK_STREAM, 0);
  if (socket == INVALID_SOCKET) FailWithLastError();
}
