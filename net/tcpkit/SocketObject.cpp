// The base of the native socket objects and what they share (SocketObject.h).
#include "SocketObject.h"

#include <string.h>
#include <unistd.h>

#include "HostLookup.h"
#include "Processor.h"
#include "SocketErrors.h"
#include "SocketServices.h"
#include "SocketWindow.h"
#include "ZVConnect.h"
#include "ZelkError.h"
#include "ZelkResults.h"

// Carries what the socket objects have in common: the way of a window message into a virtual
// handler, the calls from there into the joined script object, the switch of a descriptor between
// event-driven and waiting use, and the reporting of errors. A message enters through Dispatch,
// which calls OnMessage, and a handler reaches the script through CallScript. Select and
// SelectionOff keep waits in step with the descriptor, so that callers can tell beforehand whether
// a call may block. Failed calls pass through Fail, which sets lastError before it reports.
int ClampBacklog(int backlog) { return backlog < 1 ? 1 : backlog > SOMAXCONN ? SOMAXCONN : backlog; }

// Address is a signed script integer whose 32 bits are taken as they stand: -1062731775 is
// 0xC0A80001, that is 192.168.0.1. Port keeps its low 16 bits.
sockaddr_in SocketAddressOf(Variable& value) {
  Variable& address = Designated(value);
  sockaddr_in result = {};
  result.sin_family = AF_INET;
  result.sin_port = htons((uint16_t)(int)Designated(address("Port")));
  result.sin_addr.s_addr = htonl((uint32_t)(int)Designated(address("Address")));
  return result;
}

// result is touched only once the instance exists, so without a processor, or when MakeInstance
// gives no object, the caller's value stays as it was.
void MakeSocketAddress(Variable& result, const sockaddr_in& address, bool withArguments) {
  Processor* processor = SocketObject::CallingProcessor();
  if (!processor) return;
  const int32_t host = (int32_t)ntohl(address.sin_addr.s_addr);
  const int32_t port = ntohs(address.sin_port);
  Variable made;
  if (withArguments) {
    VarRegister args[2];
    args[0].GetVar() = (int)host;
    args[1].GetVar() = (int)port;
    processor->MakeInstance(made, "SocketAddress", args, 2);
  } else {
    processor->MakeInstance(made, "SocketAddress", nullptr, 0);
  }
  Variable& object = Designated(made);
  if (object.GetType() != ZV_OBJECT) return;
  if (!withArguments) {
    object("Port") = (int)port;
    object("Address") = (int)host;
  }
  result.Clear();
  result.Move(made);
}

// ---------------------------------------------------------------- SocketObject

SocketObject::SocketObject() : window(new SocketWindow(this)) {}

// The descriptor is not closed here, so a derived class that opens one has to close it in its own
// destructor.
SocketObject::~SocketObject() {
  if (SocketWindow* own = window) {
    window = nullptr;
    own->Release();
  }
  delete pendingLookups;
}

tcpkit::PendingLookups& SocketObject::Lookups() {
  if (!pendingLookups) pendingLookups = new tcpkit::PendingLookups;
  return *pendingLookups;
}

// busy counts nested messages, since a script method may let another message in before it returns.
// With two in progress, a Delete only sets doomed; busy then falls from 2 to 1 and to 0, and the
// object goes at 0. After the deletion only the local answer may be used.
LRESULT SocketObject::Dispatch(int code, WPARAM wParam, LPARAM lParam) {
  ++busy;
  const LRESULT answer = doomed ? 0 : OnMessage(code, wParam, lParam);
  if (--busy == 0 && doomed) delete this;
  return answer;
}

void SocketObject::Delete() {
  if (busy) {
    doomed = true;
    return;
  }
  delete this;
}

HWND SocketObject::GetWindowHandle() const { return window ? window->GetSafeHwnd() : 0; }

Processor* SocketObject::CallingProcessor() {
  ZVConnect* registry = GetConnector();
  return registry ? static_cast<Processor*>(registry->GetOwner()) : nullptr;
}

LRESULT SocketObject::OnMessage(int code, WPARAM wParam, LPARAM lParam) {
  if (code == CODE_HOST_LOOKUP || code == CODE_SERVICE_LOOKUP) return CompleteLookup(*this, code, wParam, lParam);
  return 0;
}

bool SocketObject::ReadSyncMode() {
  Variable* object = GetZelkObject();
  if (!object) return true;
  Variable& sync = Designated(Designated(*object)("Sync"));
  if (sync.GetType() != ZV_BOOLEAN) {
    ZelkError(ERR_MUST_BE_BOOLEAN);
    return false;
  }
  return sync.IsTrue() != 0;
}

// The method runs before this returns and may change Sync, so a caller that depends on the mode
// has to read it again afterwards.
void SocketObject::CallScript(const char* method, VarRegister* args, int count) {
  Processor* processor = CallingProcessor();
  Variable* object = processor ? GetZelkObject() : nullptr;
  if (!object) return;
  VarRegister result;
  processor->RunMethod(result, method, args, count, *object);
  result.GetVar().Clear();
}

void SocketObject::CallScriptWithCode(const char* method, int32_t code) {
  VarRegister argument;
  argument.GetVar() = (int)code;
  CallScript(method, &argument, 1);
}

void SocketObject::Fail(int code) {
  lastError = code;
  ReportSocketError(code);
}

int SocketObject::FailWithLastError() {
  const int code = WSAGetLastError();
  Fail(code);
  return code;
}

bool SocketObject::Select(long events) {
  if (WSAAsyncSelect(socket, GetWindowHandle(), events ? SocketWindow::WM_SOCKET_EVENT : 0, events) != 0) {
    FailWithLastError();
    return false;
  }
  // Changed only after success, so that a refused selection leaves waits describing the descriptor
  // as it was.
  waits = false;
  return true;
}

bool SocketObject::SelectionOff(bool wait) {
  if (!Select(0)) return false;
  if (wait) {
    ULONG blocking = 0;
    // This has to follow Select(0), because a descriptor with events selected cannot be made
    // blocking. If the call fails, waits stays false and the answer is still true, as the
    // notification is off.
    if (ioctlsocket(socket, FIONBIO, &blocking) == 0) waits = true;
  }
  return true;
}

void SocketObject::AsyncError(LPARAM lParam) {
  const int error = WSAGETSELECTERROR(lParam);
  lastError = error ? error : WSAGetLastError();
  if (GetZelkObject()) CallScriptWithCode("OnAsyncCallError", lastError);
}

// A second call does nothing, so Reset and a destructor can both use it. waits goes back to true
// because a newly opened descriptor starts out blocking.
void SocketObject::CloseDescriptor() {
  if (socket == INVALID_SOCKET) return;
  closesocket(socket);
  socket = INVALID_SOCKET;
  waits = true;
}

void SocketObject::GetSocketName(VarRegister& result) {
  sockaddr_in address = {};
  socklen_t size = sizeof address;
  if (::getsockname((int)socket, (sockaddr*)&address, &size) != 0) {
    FailWithLastError();
    return;
  }
  MakeSocketAddress(result.GetVar(), address, true);
}

// The option setters answer nothing: a refusal shows only in the report and in lastError, which a
// later success does not clear.
void SocketObject::SetOption(int level, int option, const void* value, socklen_t size) {
  if (::setsockopt((int)socket, level, option, value, size) != 0) FailWithLastError();
}

void SocketObject::EnableLinger(bool on, int seconds) {
  // Linux reads two ints, not Windows' two 16-bit halves.
  linger value = {};
  value.l_onoff = on ? 1 : 0;
  value.l_linger = seconds;
  SetOption(SOL_SOCKET, SO_LINGER, &value, sizeof value);
}

void SocketObject::ReuseAddress(bool on) {
  int value = on ? 1 : 0;
  SetOption(SOL_SOCKET, SO_REUSEADDR, &value, sizeof value);
}

void SocketObject::NoDelay(bool on) {
  int value = on ? 1 : 0;
  SetOption(IPPROTO_TCP, TCP_NODELAY, &value, sizeof value);
}

void SocketObject::DontRoute(bool on) {
  int value = on ? 1 : 0;
  SetOption(SOL_SOCKET, SO_DONTROUTE, &value, sizeof value);
}

void SocketObject::OOBinLine(bool on) {
  int value = on ? 1 : 0;
  SetOption(SOL_SOCKET, SO_OOBINLINE, &value, sizeof value);
}

void SocketObject::SetReciveBufferSize(int size) { SetOption(SOL_SOCKET, SO_RCVBUF, &size, sizeof size); }

void SocketObject::SetSendBufferSize(int size) { SetOption(SOL_SOCKET, SO_SNDBUF, &size, sizeof size); }

void SocketObject::BroadCast(bool on) {
  int value = on ? 1 : 0;
  SetOption(SOL_SOCKET, SO_BROADCAST, &value, sizeof value);
}
