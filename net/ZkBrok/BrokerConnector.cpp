// The broker's connector: listening, connections, relay, serving and the
// delivery queue (BrokerConnector.h).
#include "BrokerConnector.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include <atomic>
#include <new>

#include "BrokerAccess.h"
#include "BrokerLog.h"
#include "Interpreter.h"
#include "NetWnd.h"
#include "Owner.h"
#include "Processor.h"
#include "ProgramStart.h"
#include "ZVConnect.h"
#include "ZelkError.h"
#include "platform/winsock.h"

namespace zkbrok {

namespace {

// Runs one listening connector and, for each client it takes on, a connection on a worker thread
// with its own processor and message loop. A TCP caller waits in the listener's list until its
// first byte arrives, and its socket then passes to a worker; a local client's starter waits until
// its window exists. Commands from the peer window enter through MessageProc and go out with
// NetSend, while commands from the link enter through ProcessNetMessage and reach the peer through
// the delivery queue. Relay carries a client's request to another broker step by step, and Serve
// answers such a request here.
const LONG kListenEvents = FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE;
const LONG kConnectEvents = FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE;
const LONG kLinkEvents = FD_READ | FD_WRITE | FD_CLOSE;
const LONG kCallerEvents = FD_READ | FD_CLOSE;
// Added to the relay command in RunStep, whose value has already been packed with LZWComp there.
const uint32_t kPackedByNet = 0x80000000u;
const DWORD kWorkerPollMs = 20;
// The listener's own message for its waiting callers' events, whose
// socket it needs (the connector's socket message tells only the event).
const UINT kCallerMessage = WM_CONNECTOR_SOCKET + 1;
// Callers taken from the backlog per accept event: the window goes on
// serving between batches, and the level-triggered event brings the rest.
const int kAcceptBatch = 64;

// Atomic because connections are constructed on several worker threads at once. The first
// connection gets number 1; the listener uses the other constructor and takes no number.
std::atomic<int32_t> gConnectionCounter{0};

// Takes the socket by reference and leaves NO_SOCKET behind, so a second call on the same variable
// does nothing. The error that shutdown leaves for an unconnected socket is cleared, so a caller
// that wants the code of an earlier failure must read it before calling this.
void EndSocket(ConnectorSocket& s) {
  if (s == NO_SOCKET) return;
  shutdown((int)s, SHUT_RDWR);
  WSASetLastError(0);
  closesocket((SOCKET)s);
  s = NO_SOCKET;
}

// Unsigned subtraction keeps the result right when the tick count wraps: since 0xFFFFFF00 and now
// 0x00000100 give 0x200, that is 512 ms.
uint32_t Elapsed(uint32_t since) { return (uint32_t)GetTickCount() - since; }

void Log(Processor* processor, const std::string& line) {
  if (processor) processor->DataOutput(line.c_str());
}

// A remote worker that made no connection closes its caller itself: nobody
// waits for it. The line goes to the log file directly, as the worker may
// have no processor.
void RefuseFromWorker(ConnectorSocket s, uint32_t address, const char* reason) {
  closesocket((SOCKET)s);
  AppendToLog(Settings().LogPath.c_str(), RefusedLine(time(nullptr), address, reason).c_str());
}

}  // namespace

// The one settings record, made on first use and shared by the listener and the worker threads.
// The listener's constructor fills in ListenAddress and LoginSeconds.
BrokerSettings& Settings() {
  static BrokerSettings settings;
  return settings;
}

// Carries one start from the listener to its worker, under one of two ownership rules. For a local
// client it lies on the stack of GetConnection, which stays there until Done is set; for a remote
// caller it is on the heap with Detached set, and FinishStart deletes it.
struct BrokerConnector::WorkerStart {
  BrokerConnector* Listener = nullptr;
  bool Remote = false;
  bool Detached = false;  // nobody waits: the worker frees the record
  HWND Peer = 0;
  Caller From;  // the TCP caller a remote worker takes over
  std::atomic<int> Done{0};
  // The new window's handle for a local client, 1 for a remote caller, and 0 when no connection
  // was made. It must be written before Done is set.
  long Result = 0;
};

// ---------------------------------------------------------------- life

BrokerConnector::BrokerConnector(Processor* given, const char* listenHost, void (*recover)(BrokerConnector&))
    : Connector("ZkBroker", "ZelkObjectBroker", given), listening(true) {
  timeOut = TIME_OUT;
  // Without working sockets the constructor stops here, before any listening socket is opened.
  if (socketState != 0) {
    MessageBoxA(0, StartupFailureText(socketState), "Zelk Net Broker", MB_ICONEXCLAMATION | MB_OK);
    return;
  }
  InitSockServer(listenHost, recover);
  if (!ready) return;
  freeConnections = MAX_CONNECTIONS;
  // Held open for no traffic of its own: RefuseForLackOfDescriptors gives it up to be able to
  // accept, and so turn away, one caller when the process has run out of descriptors.
  spareDescriptor = (ConnectorSocket)socket(AF_INET, SOCK_STREAM, 0);
  char ini[MAX_PATH + 1] = "zelk.ini";
  if (Owner* owner = GetOwner()) owner->GetIniFileName(ini);
  const int seconds = (int)GetPrivateProfileIntA("ZkBrok", "LoginTimeout", LOGIN_TIME_OUT, ini);
  // Zero or a negative entry falls back to the default. The value is later multiplied by 1000 as
  // an unsigned number, so -1 would otherwise become a limit of over 49 days.
  Settings().LoginSeconds = seconds > 0 ? seconds : LOGIN_TIME_OUT;
}

BrokerConnector::BrokerConnector(Processor* given, BrokerConnector* listener, uint32_t caller, bool remote)
    : Connector(given, listener) {
  number = ++gConnectionCounter;
  remoteAddress = remote ? caller : 0;
  timeOut = TIME_OUT;
  // May stay null when memory is short; Relay and RunStep test for that and fail the relay, while
  // the connection itself goes on.
  request = new (std::nothrow) Variable;
  const time_t now = time(nullptr);
  Log(given, remote ? ServerOpenLine(number, now, caller) : ClientOpenLine(number, now));
}

BrokerConnector::~BrokerConnector() {
  // A worker still starting makes its connection a child of this one.
  if (listening) WaitForStartingWorkers();
  for (Caller& caller : callers) closesocket((SOCKET)caller.Socket);
  callers.clear();
  EndSocket(spareDescriptor);
  // A look-up still running would write its reply into lookupBuffer, so it is cancelled before
  // this object's memory goes.
  if (asyncRequest) WSACancelAsyncRequest(asyncRequest);
  asyncRequest = 0;
  if (!listening) Log(processor, CloseLine(number, time(nullptr)));
  if (request) {
    request->Clear();
    delete request;
    request = nullptr;
  }
  {
    RunTimeLock lock;
    for (QueueItem* item : queue) {
      item->value.Clear();
      delete item;
    }
    queue.clear();
  }
}

const char* StartupFailureText(int code) {
  switch (code) {
    case 1:
      return "The version of Windows Sockets support requested is not provided by\r\nthis particular Windows "
             "Sockets implementation.";
    case 10036:
      return "A blocking Windows Sockets 1.1 operation is in progress.";
    case 10067:
      return "Limit on the number of tasks supported by the\nWindows Sockets implementation has been reached.";
    case 10091:
      return "Underlying network subsystem is not ready for network communication.";
    case 10092:
      return "The version of Windows Sockets support requested is not provided by this\nparticular Windows "
             "Sockets implementation.";
    default:
      return "Connection to WinSock.dll failed.";
  }
}

// ---------------------------------------------------------------- listening

int BrokerConnector::OpenListeningSocket(const char* host) {
  // Returns 0 on success, the socket error on failure, or -1 when the failure left no error code.
  // InitSockServer recovers and tries again only after a real error code.
  WSASetLastError(0);
  SOCKET s = (SOCKET)socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) {
    const int code = WSAGetLastError();
    return code ? code : -1;
  }
  listenSocket = (ConnectorSocket)s;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(BROKER_PORT);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (host && *host) {
    in_addr dotted;
    // A dotted address is taken as it is; anything else goes to the resolver, and the first
    // address found is used.
    if (inet_pton(AF_INET, host, &dotted) == 1) {
      address.sin_addr = dotted;
    } else {
      addrinfo hints = {};
      hints.ai_family = AF_INET;
      addrinfo* found = nullptr;
      if (getaddrinfo(host, nullptr, &hints, &found) == 0 && found && found->ai_addr) {
        address.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
      } else {
        // The name is shown as not found and every address is used.
        ReportSocketError(WSAHOST_NOT_FOUND, 1, "InitSockServer");
      }
      if (found) freeaddrinfo(found);
    }
  }
  // A port whose last broker has just ended may be taken again; one that a
  // socket listens on still may not.
  int on = 1;
  setsockopt((int)s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  bindAddress = address.sin_addr.s_addr;
  WSASetLastError(0);
  // The three calls run in this order and stop at the first failure. Selecting the window before
  // listen means that no caller can arrive before its event has somewhere to go, and it makes the
  // socket non-blocking, which the accept loop relies on to end.
  if (bind((int)s, (const sockaddr*)&address, sizeof address) != 0 ||
      WSAAsyncSelect(s, GetLocalHandle(), WM_CONNECTOR_SOCKET, kListenEvents) != 0 || listen(s, SOMAXCONN) != 0) {
    // Read before EndSocket, which resets the last error.
    const int code = WSAGetLastError();
    EndSocket(listenSocket);
    return code ? code : -1;
  }
  Settings().ListenAddress = address.sin_addr.s_addr;
  return 0;
}

void BrokerConnector::InitSockServer(const char* host, void (*recover)(BrokerConnector&)) {
  // At most two attempts. A first failure with an error code runs the recovery and clears the
  // error status it may have left; only a second one is reported to the user. A code of -1 ends
  // the loop without a second attempt or a report.
  for (int attempt = 0; attempt < 2; attempt++) {
    const int code = OpenListeningSocket(host);
    if (code == 0) {
      ready = 1;
      return;
    }
    if (code < 0) break;
    if (attempt == 0) {
      WSASetLastError(0);
      if (recover) recover(*this);
      if (processor) processor->ClearErrorStatus();
      continue;
    }
    ReportSocketError(code, 1, "InitSockServer");
  }
  EndSocket(listenSocket);
  ready = 0;
}

bool BrokerConnector::LaunchWorker(WorkerStart* start) {
  // The place is taken first and compared afterwards, so two threads cannot both get the last one:
  // with MAX_WORKERS - 1 running, one sees MAX_WORKERS and goes on, the other sees MAX_WORKERS + 1
  // and gives its place back. After a successful launch, RunWorker gives the place back when it
  // ends.
  if (++WorkerCount() > (int32_t)MAX_WORKERS) {
    WorkerCount()--;
    return false;
  }
  const HANDLE thread = CreateThread(
      nullptr, WORKER_STACK,
      [](LPVOID given) -> DWORD {
        RunWorker(static_cast<WorkerStart*>(given));
        return 0;
      },
      start, 0, nullptr);
  if (!thread) {
    WorkerCount()--;
    return false;
  }
  // Closing the handle does not end the thread; it only means that nobody joins it. Starters learn
  // of its progress through the WorkerStart record.
  CloseHandle(thread);
  return true;
}

long BrokerConnector::StartWorker(WorkerStart& start) {
  Owner* owner = GetOwner();
  // The owner's critical section is left for the whole wait and entered again with the saved
  // count. A starter that kept it could block the very worker it is waiting for.
  const int count = owner ? owner->SysLeaveCriticalSection() : 0;
  const bool launched = LaunchWorker(&start);
  if (launched)
    while (!start.Done.load(std::memory_order_acquire)) Sleep(kWorkerPollMs);
  if (owner) owner->SysEnterCriticalSection(count);
  // Result may be read here because the acquire load of Done pairs with the release store in
  // FinishStart.
  return launched ? start.Result : 0;
}

void BrokerConnector::WaitForStartingWorkers() {
  // With no start pending, the critical section is not given up at all, and the state it guards
  // cannot change under the caller.
  if (startsPending.load() <= 0) return;
  Owner* owner = GetOwner();
  const int count = owner ? owner->SysLeaveCriticalSection() : 0;
  while (startsPending.load() > 0) Sleep(kWorkerPollMs);
  if (owner) owner->SysEnterCriticalSection(count);
}

std::atomic<int32_t>& WorkerCount() {
  static std::atomic<int32_t> count{0};
  return count;
}

void BrokerConnector::FinishStart(WorkerStart* start) {
  if (!start->Detached) {
    // The starter's record is not touched after this.
    start->Done.store(1, std::memory_order_release);
    return;
  }
  // The listener is read out before the record is deleted. The pending count drops last, because
  // the listener's destructor may go on as soon as it reaches zero; neither the record nor the
  // listener may be touched after that.
  BrokerConnector* listener = start->Listener;
  delete start;
  listener->startsPending--;
}

// The whole life of a worker thread: make a processor, make the connection with its window, tell
// the starter, run the message loop until the window is gone, and clean up. Every way out gives
// back the place that LaunchWorker counted.
void BrokerConnector::RunWorker(WorkerStart* start) {
  BrokerConnector* listener = start->Listener;
  Interpreter* main = Settings().Main;
  Processor* own = main ? main->CreateProcessor(0) : nullptr;
  if (!own) {
    if (start->Remote) RefuseFromWorker(start->From.Socket, start->From.Address, "no processor");
    FinishStart(start);
    WorkerCount()--;
    return;
  }
  BrokerConnector* made = nullptr;
  if (start->Remote) {
    const SOCKET s = (SOCKET)start->From.Socket;
    {
      made = new (std::nothrow) BrokerConnector(own, listener, start->From.Address, true);
      if (!made || !made->GetLocalHandle()) {
        delete made;
        made = nullptr;
      } else {
        made->fromNetwork = true;
        made->acceptedAt = start->From.Since;
        // Every child gives its count back when it goes, so every child
        // takes one: the count of local clients stays true.
        {
          RunTimeLock lock;
          listener->freeConnections--;
        }
        made->clientSocket = (ConnectorSocket)s;
        int on = 1;
        setsockopt((int)s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Moves the socket's events from the listener's window to the connection's own.
        // OnCallerEvent only peeked at the first byte, so the connection still finds the whole
        // request to read.
        if (WSAAsyncSelect(s, made->GetLocalHandle(), WM_CONNECTOR_SOCKET, kLinkEvents) != 0) {
          made->ReportPendingSocketError("CreateSockPeer");
          // The starter closes the socket it handed over.
          made->clientSocket = NO_SOCKET;
          delete made;
          made = nullptr;
        }
      }
    }
    start->Result = made ? 1 : 0;
    if (!made) RefuseFromWorker(start->From.Socket, start->From.Address, "no connection");
  } else {
    made = new (std::nothrow) BrokerConnector(own, listener, 0, false);
    if (!made || !made->GetLocalHandle()) {
      delete made;
      made = nullptr;
      ZelkError(ERR_OUT_OF_MEMORY);
    } else {
      RunTimeLock lock;
      listener->freeConnections--;
      made->peerWnd = start->Peer;
    }
    start->Result = made ? (long)(uintptr_t)made->GetLocalHandle() : 0;
  }
  // Copied before FinishStart. The loop below then tests the handle alone and does not need the
  // connection object, which may be deleted while a message is being dispatched.
  const HWND window = made ? made->GetLocalHandle() : 0;
  FinishStart(start);

  if (window) {
    // A timer without a window posts to the thread's queue, so GetMessageA returns at least about
    // once a second. Otherwise a loop whose window had just gone could sleep on and never test
    // IsWindow again.
    UINT_PTR wake = SetTimer(0, 0, 1000, nullptr);
    MSG message;
    while (IsWindow(window)) {
      const BOOL got = GetMessageA(&message, 0, 0, 0);
      if (got == -1) break;
      // A quit message does not end the worker; only the end of its window, or an error from
      // GetMessageA, does.
      if (got == 0) continue;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (wake) KillTimer(0, wake);
  }
  // The final procedure runs while the processor is still whole, and the registry retires the
  // processor before it is deleted. The worker's place is given back last, so a worker still
  // cleaning up counts against MAX_WORKERS.
  own->RunFinalizeProc();
  own->EnterCriticalSection();
  if (ZVConnect* registry = Owner::GetPVC()) registry->RetireZelk(own);
  delete own;
  WorkerCount()--;
}

// Returns the window of the connection that already serves this peer, or starts a worker to make
// one. The result is 0 when this is not the listener, when no connection is free, or when the
// start fails. The lock covers only the search and is released before the wait in StartWorker.
long BrokerConnector::GetConnection(unsigned peer, const char*, const char*) {
  if (!listening) return 0;
  {
    RunTimeLock lock;
    for (Connector* child = next; child; child = child->GetNextInChain())
      if (child->GetPeerWnd() == (HWND)peer) return (long)(uintptr_t)child->GetLocalHandle();
    if (freeConnections <= 0) return 0;
  }
  WorkerStart start;
  start.Listener = this;
  start.Peer = (HWND)peer;
  return StartWorker(start);
}

void BrokerConnector::OnAccept() {
  if (!listening || listenSocket == NO_SOCKET) return;
  AcceptCallers();
}

void BrokerConnector::AcceptCallers() {
  for (int n = 0; n < kAcceptBatch && listenSocket != NO_SOCKET; n++) {
    sockaddr_in from = {};
    socklen_t length = sizeof from;
    const SOCKET s = accept((SOCKET)listenSocket, (sockaddr*)&from, &length);
    if (s == INVALID_SOCKET) {
      const int code = WSAGetLastError();
      if (code == WSAEWOULDBLOCK) return;
      // Without a descriptor the caller could be neither accepted nor refused, and would stay in
      // the backlog raising the event again and again. The spare lets it be taken and closed.
      if (code == WSAEMFILE && spareDescriptor != NO_SOCKET) {
        RefuseForLackOfDescriptors();
        continue;
      }
      ReportSocketError(code, 0, "CreateSockPeer");
      return;
    }
    // Waiting callers count against the free connections: with 3 free and 2 waiting, a third
    // caller is admitted, and the next finds 3 < 3 false and is refused.
    const bool room = (int)callers.size() < freeConnections;
    if (!room || WSAAsyncSelect(s, GetLocalHandle(), kCallerMessage, kCallerEvents) != 0) {
      Refuse((ConnectorSocket)s, from.sin_addr.s_addr, room ? "no selection" : "too many connections");
      continue;
    }
    Caller caller;
    caller.Socket = (ConnectorSocket)s;
    caller.Address = from.sin_addr.s_addr;
    caller.Since = GetTickCount();
    callers.push_back(caller);
  }
}

void BrokerConnector::RefuseForLackOfDescriptors() {
  // The order matters: the spare's descriptor is freed for accept, Refuse closes the accepted
  // socket, and only then is there a descriptor to take the spare again.
  EndSocket(spareDescriptor);
  sockaddr_in from = {};
  socklen_t length = sizeof from;
  const SOCKET s = accept((SOCKET)listenSocket, (sockaddr*)&from, &length);
  if (s != INVALID_SOCKET) Refuse((ConnectorSocket)s, from.sin_addr.s_addr, "no descriptor left");
  spareDescriptor = (ConnectorSocket)socket(AF_INET, SOCK_STREAM, 0);
}

void BrokerConnector::Refuse(ConnectorSocket s, uint32_t address, const char* reason) {
  closesocket((SOCKET)s);
  Log(processor, RefusedLine(time(nullptr), address, reason));
}

// Decides what becomes of a waiting caller, which costs no thread until it has sent something. A
// peek that would block leaves it waiting, a count of 0 or another error closes it, and a byte
// sends it to a worker.
void BrokerConnector::OnCallerEvent(ConnectorSocket s, unsigned long) {
  auto found = callers.begin();
  while (found != callers.end() && found->Socket != s) ++found;
  if (found == callers.end()) return;
  // An event posted before an earlier socket of the same number was closed
  // is checked against what the socket holds now.
  char first;
  const int peeked = recv((SOCKET)s, &first, 1, MSG_PEEK);
  if (peeked < 0 && WSAGetLastError() == WSAEWOULDBLOCK) return;
  // Copied first, as erase makes the iterator invalid. Once off the list, the socket can no longer
  // be closed by CloseSilentCallers while a worker is using it.
  const Caller caller = *found;
  callers.erase(found);
  // An event mask of 0 ends the listener's selection, so the socket causes no further caller
  // messages here.
  WSAAsyncSelect((SOCKET)s, GetLocalHandle(), 0, 0);
  if (peeked <= 0) {
    closesocket((SOCKET)s);
    return;
  }
  HandOver(caller);
}

void BrokerConnector::HandOver(const Caller& caller) {
  // Nothing waits for a remote worker: it has its caller's socket and
  // refuses the caller itself when it cannot serve it, so the listener
  // goes on accepting and starting the others meanwhile.
  WorkerStart* start = new (std::nothrow) WorkerStart;
  if (start) {
    start->Listener = this;
    start->Remote = true;
    start->Detached = true;
    start->From = caller;
    // Counted before the launch, because the worker may reach FinishStart and count down before
    // LaunchWorker has returned. After a successful launch the record belongs to the worker and
    // may already be deleted.
    startsPending++;
    if (LaunchWorker(start)) return;
    startsPending--;
    delete start;
  }
  Refuse(caller.Socket, caller.Address, "no worker thread");
}

void BrokerConnector::CloseSilentCallers() {
  // Time runs from the accept: with LoginSeconds at 30, a caller is closed at the first timer call
  // that finds 30000 ms or more gone. All those closed in one pass share a single log line.
  const uint32_t limit = (uint32_t)Settings().LoginSeconds * 1000u;
  int32_t closed = 0;
  for (auto at = callers.begin(); at != callers.end();) {
    if (Elapsed(at->Since) < limit) {
      ++at;
      continue;
    }
    closesocket((SOCKET)at->Socket);
    at = callers.erase(at);
    closed++;
  }
  if (closed) Log(processor, SilentClosedLine(closed, time(nullptr)));
}

// Returns 1 when the message was handled here, with its answer in result, and 0 to leave it to
// others. A connection leaves them all; only the listener handles its socket messages here.
int BrokerConnector::OwnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (!listening) return 0;
  result = 0;
  if (message == kCallerMessage) {
    OnCallerEvent((ConnectorSocket)wParam, (unsigned long)lParam);
    return 1;
  }
  if (message != WM_CONNECTOR_SOCKET) return 0;
  // Only the listening socket's own events count; an accepted socket's
  // first events, posted before it was selected for the callers' list,
  // find nothing here.
  if (listenSocket != NO_SOCKET && (ConnectorSocket)wParam == listenSocket)
    result = OnSockEvent((unsigned long)lParam);
  return 1;
}

void BrokerConnector::OnClose() {
  if (listening) return;
  // Link first, then the peer, and Delete last, since nothing here may use the object after it.
  CloseLink();
  Disconnect();
  Delete();
}

void BrokerConnector::EndConnections() {
  RunTimeLock lock;
  // The close is posted, not sent: each window belongs to a worker thread, and waiting for one
  // while holding the lock could block both sides.
  for (Connector* child = next; child; child = child->GetNextInChain())
    if (HWND window = child->GetLocalHandle()) PostMessageA(window, WM_CLOSE, 0, 0);
}

// ---------------------------------------------------------------- the window side

bool BrokerConnector::TakeFromWindow(Variable& value, unsigned long id, int unserialize) {
  // Cleared before each read, so that the flag found afterwards speaks of this value alone. On
  // damage the link is dropped and the callers leave their case with result 0, sending nothing on.
  damagedInput = 0;
  TakeVar(value, id, unserialize);
  if (!damagedInput) return true;
  DropDamagedLink();
  return false;
}

// Handles a command from the window side; the word holds the code and, as a separate bit, whether
// the value is serialized. The data commands keep one order: take the value, release the sender
// with ReplyMessage, then use the network, so a slow link does not hold up the sender. The early
// reply and the returned result are the same number.
long BrokerConnector::MessageProc(unsigned word, unsigned long parameter) {
  const uint32_t code = word & CMD_CODE_MASK;
  const uint32_t flag = word & CMD_SERIALIZED;
  if (listening) {
    // The listening connector confirms its names, accepts local clients
    // and tells its address; it has no link, so a link's command (a port,
    // a disconnect, data, a socket event that did not come from its own
    // socket) finds nothing to act on.
    switch (code) {
      case CMD_SERVICE:
      case CMD_TOPIC:
      case CMD_CONNECT:
        return Connector::MessageProc(word, parameter);
      case CMD_BIND_ADDRESS:
        return (long)Settings().ListenAddress;
      default:
        return 0;
    }
  }
  if (word & CMD_RECREATED) {
    delete recvBuffer;
    recvBuffer = nullptr;
  }
  Processor* calling = CallingProcessor();
  // Saved so that errors met while serving this message do not show in the work that the calling
  // processor was doing. The cases that break out of the switch restore it below.
  const uint32_t savedStatus = calling ? calling->GetErrorStatus() : 0;
  long result = 0;
  switch (code) {
    case CMD_CONNECT:
      result = 0;
      break;
    case CMD_DISCONNECT:
    case CMD_DROP_LINK:
      peerWnd = 0;
      CloseLink();
      deleted = 1;
      result = 1;
      break;
    case CMD_REQUEST: {
      Variable value;
      if (!TakeFromWindow(value, parameter, 0)) break;
      ReplyMessage(2);
      NetSend((int)(code | flag), value);
      result = 2;
      break;
    }
    case CMD_REQUEST_LATER:
    case CMD_DATA_NOW:
    case CMD_DATA: {
      Variable value;
      if (!TakeFromWindow(value, parameter, 0)) break;
      ReplyMessage(1);
      NetSend((int)(code | flag), value);
      result = 1;
      break;
    }
    case CMD_ANSWER: {
      Variable value;
      if (!TakeFromWindow(value, parameter, 0)) break;
      waiting = 0;
      ReplyMessage(1);
      NetSend((int)(CMD_ANSWER | flag), value);
      result = 1;
      break;
    }
    case CMD_ANSWER_LATER: {
      Variable value;
      if (!TakeFromWindow(value, parameter, 0)) break;
      ReplyMessage(1);
      // An answer to a request still open goes out as a plain CMD_ANSWER and closes that request.
      // With none open it keeps its own code, which ProcessNetMessage on the receiving side hands
      // to its peer as CMD_DATA_NOW.
      if (waiting) {
        waiting = 0;
        NetSend((int)(CMD_ANSWER | flag), value);
      } else {
        NetSend((int)(CMD_ANSWER_LATER | flag), value);
      }
      result = 1;
      break;
    }
    case CMD_RELAY_CONNECT:
    case CMD_RELAY_START: {
      Variable value;
      // Unlike the data cases, which pass serialized values through unopened, this one unpacks the
      // value, because Relay has to read the host out of it.
      if (!TakeFromWindow(value, parameter, flag != 0)) break;
      // The client waits for the answer, not for this message.
      ReplyMessage(1);
      Relay(value, code == CMD_RELAY_CONNECT);
      WipeRequest(value);
      result = 1;
      break;
    }
    case CMD_REMOTE_ADDRESS:
      result = (long)remoteAddress;
      break;
    case CMD_PORT: {
      ReplyMessage(2);
      Variable empty;
      NetSend(CMD_PORT, empty);
      result = 2;
      break;
    }
    case CMD_BIND_ADDRESS:
      result = (long)Settings().ListenAddress;
      break;
    case CMD_SOCKET_EVENT:
      result = OnSockEvent(parameter);
      break;
    case CMD_LOOKUP_REPLY:
      OnLookupReply(parameter);
      result = 1;
      break;
    default:
      return Connector::MessageProc(word, parameter);
  }
  if (calling) calling->SetErrorStatus(savedStatus);
  return result;
}

// ---------------------------------------------------------------- the TCP side

void BrokerConnector::ProcessNetMessage(long command, Variable& value) {
  if (listening) return;
  const uint32_t code = (uint32_t)command & CMD_CODE_MASK;
  const uint32_t flag = (uint32_t)command & CMD_SERIALIZED;
  switch (code) {
    case CMD_DISCONNECT:
      CloseLink();
      Disconnect();
      deleted = 1;
      break;
    case CMD_REQUEST:
      // One request at a time: a second one is dropped until the peer's answer clears waiting in
      // MessageProc. The first is passed on as CMD_REQUEST_LATER.
      if (waiting) break;
      waiting = 1;
      QueueToPeer(CMD_REQUEST_LATER | flag, value);
      break;
    case CMD_REQUEST_LATER:
    case CMD_DATA:
    case CMD_ANSWER:
      QueueToPeer(code | flag, value);
      break;
    case CMD_DATA_NOW:
    case CMD_ANSWER_LATER:
      QueueToPeer(CMD_DATA_NOW | flag, value);
      break;
    case CMD_RELAY_CONNECT:
    case CMD_RELAY_START:
      Serve(value, code == CMD_RELAY_CONNECT);
      break;
    case CMD_ANSWER_CODE: {
      // An answer counts only while the relay waits for one; a late or repeated code is ignored.
      // It goes to the client as a bare number, or as a vector of number and text when a text came
      // with it.
      if (step != Step::AnswerPending) break;
      answerPending = 0;
      std::string text;
      answerCode = ReadArrivedAnswer(value, &text);
      step = Step::None;
      if (text.empty()) {
        AnswerClient(answerCode);
        break;
      }
      Variable answer(ZV_VECTOR, 2);
      answer.GetArray()[0] = answerCode;
      answer.GetArray()[1] = text.c_str();
      AnswerClient(answer);
      break;
    }
    case CMD_KEEP_ALIVE:
      break;
    case CMD_PORT: {
      if (waiting) break;
      waiting = 1;
      Variable empty;
      QueueToPeer(CMD_PORT, empty);
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------- the delivery queue

void BrokerConnector::QueueToPeer(uint32_t word, Variable& value) {
  if (!peerWnd) return;
  QueueItem* item = new (std::nothrow) QueueItem;
  if (!item) return;
  item->window = peerWnd;
  item->word = word;
  // A value already serialized is moved, which empties the caller's variable; any other is
  // serialized into the item and flagged so. AnswerClient passes a copy for this reason. Without a
  // peer window or memory the value is dropped.
  if (value.GetType() == ZV_STRING && value.IsSerialized()) {
    item->value.Move(value);
  } else if (value.Serialize(item->value)) {
    item->word |= CMD_SERIALIZED;
  } else {
    delete item;
    return;
  }
  {
    RunTimeLock lock;
    queue.push_back(item);
  }
  // Releases the thread whose sent message is being handled before anything is delivered, so that
  // two windows sending to each other do not wait for each other.
  ReplyMessage(1);
  DeliverQueue();
}

// Sends the items oldest first, without holding the queue lock during a send. Since the queue may
// change or this method may run again meanwhile, an item is marked inDelivery before the send, so
// that no second pass takes it, and is looked up afresh before it is erased.
void BrokerConnector::DeliverQueue() {
  for (;;) {
    QueueItem* item = nullptr;
    {
      RunTimeLock lock;
      for (QueueItem* waitingItem : queue) {
        if (!waitingItem->inDelivery) {
          item = waitingItem;
          break;
        }
      }
      if (!item) return;
      item->inDelivery = 1;
    }
    // The inherited send fills the own buffer or a temporary one and gives
    // the lock up while the peer handles the message.
    item->result = Send(item->window, (unsigned short)item->word, item->value, 0);
    {
      RunTimeLock lock;
      for (auto at = queue.begin(); at != queue.end(); ++at) {
        if (*at == item) {
          queue.erase(at);
          break;
        }
      }
    }
    item->value.Clear();
    delete item;
  }
}

// ---------------------------------------------------------------- relaying

void BrokerConnector::CloseLink() {
  if (clientSocket != NO_SOCKET) {
    if (shutdown((int)clientSocket, SHUT_RDWR) != 0 && WSAGetLastError() == WSAEINPROGRESS && asyncRequest) {
      WSACancelAsyncRequest(asyncRequest);
      asyncRequest = 0;
    }
  }
  CloseTCPClient();
}

void BrokerConnector::AnswerClient(Variable& answer) {
  Variable copy;
  copy = answer;
  QueueToPeer(CMD_ANSWER, copy);
}

void BrokerConnector::AnswerClient(int code) {
  Variable value;
  value = code;
  QueueToPeer(CMD_ANSWER, value);
}

// The answer is queued before the link goes, so the client learns the code; step None keeps
// RunStep from acting on the failed relay again.
void BrokerConnector::FailRelay(int code) {
  AnswerClient(code);
  CloseLink();
  step = Step::None;
  deleted = 1;
}

void BrokerConnector::WipeRequest(Variable& value) {
  // Overwrites the third element, index 2, before the memory is released. A value that is no
  // vector, or has fewer than three elements, is only cleared.
  if (value.GetType() == ZV_VECTOR && value.GetDim() >= 3 && value.GetArray()) WipeText(value.GetArray()[2]);
  value.Clear();
}

void BrokerConnector::Relay(Variable& value, bool connect) {
  if (asyncRequest) {
    // One look-up per connection.
    AnswerClient(ANSWER_HOST_NOT_FOUND);
    return;
  }
  CloseLink();
  SOCKET s = (SOCKET)socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) {
    AnswerClient(ANSWER_HOST_NOT_FOUND);
    deleted = 1;
    return;
  }
  clientSocket = (ConnectorSocket)s;
  BrokerRequest read;
  if (!request || !ReadRequest(value, connect, read) || read.Host.empty()) {
    FailRelay(ANSWER_HOST_NOT_FOUND);
    return;
  }
  // The old request is wiped before the new one replaces it. This connection needs its own copy
  // because the request can be sent only once the link is up, long after MessageProc has wiped the
  // value it passed in.
  WipeRequest(*request);
  *request = value;
  requestIsConnect = connect ? 1 : 0;
  in_addr dotted;
  if (inet_pton(AF_INET, read.Host.c_str(), &dotted) == 1) {
    Resolved(dotted.s_addr);
    return;
  }
  // The reply comes as a window message, so the thread goes on serving its window during the
  // look-up. RunStep cancels it when it takes longer than timeOut seconds.
  asyncRequest = WSAAsyncGetHostByName(GetLocalHandle(), WM_CONNECTOR_LOOKUP, read.Host.c_str(), lookupBuffer, LOOKUP_BUFFER);
  if (!asyncRequest) {
    FailRelay(ANSWER_HOST_NOT_FOUND);
    return;
  }
  step = Step::Resolving;
  stepStart = GetTickCount();
}

void BrokerConnector::OnLookupReply(unsigned long reply) {
  // A reply already posted when the look-up was cancelled finds step or asyncRequest reset and is
  // ignored.
  if (step != Step::Resolving || !asyncRequest) return;
  asyncRequest = 0;
  const int error = (int)WSAGETASYNCERROR(reply);
  if (error) {
    ReportSocketError(error, 0, "OnGetHostByName");
    FailRelay(ANSWER_HOST_NOT_FOUND);
    return;
  }
  const hostent* host = reinterpret_cast<const hostent*>(lookupBuffer);
  // Only a four-byte address fits the sockaddr_in used later. Its bytes are copied as they stand,
  // already in network order.
  if (host->h_length != 4 || !host->h_addr_list || !host->h_addr_list[0]) {
    FailRelay(ANSWER_HOST_NOT_FOUND);
    return;
  }
  uint32_t address;
  memcpy(&address, host->h_addr_list[0], 4);
  Resolved(address);
}

void BrokerConnector::Resolved(uint32_t address) {
  resolvedAddress = address;
  const SOCKET s = (SOCKET)clientSocket;
  sockaddr_in local = {};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  WSASetLastError(0);
  // Port 0 lets the system choose the local port. The selection comes before connect, so the
  // outcome arrives as an event and connect does not block.
  if (bind((int)s, (const sockaddr*)&local, sizeof local) != 0 ||
      WSAAsyncSelect(s, GetLocalHandle(), WM_CONNECTOR_SOCKET, kConnectEvents) != 0) {
    ReportPendingSocketError("NetConnect");
    FailRelay(ANSWER_CONNECTION_FAILED);
    return;
  }
  sockaddr_in remote = {};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(BROKER_PORT);
  remote.sin_addr.s_addr = address;
  connectPending = 1;
  if (connect(s, (const sockaddr*)&remote, sizeof remote) != 0) {
    const int code = WSAGetLastError();
    // Would-block is the normal start of a non-blocking connect; any other error ends the relay at
    // once.
    if (code != WSAEWOULDBLOCK) {
      ReportSocketError(code, 0, "NetConnect");
      FailRelay(ANSWER_HOST_NOT_FOUND);
      return;
    }
  }
  remoteAddress = address;
  step = Step::Connecting;
  stepStart = GetTickCount();
}

void BrokerConnector::OnConnectError(unsigned long word) {
  // The error stands in the upper 16 bits of the event word: a refused connection has 10061 there,
  // and the shift by 16 brings it back.
  ReportSocketError((int)(word >> 16), 0, "OnConnect");
  Variable answer(ZV_VECTOR, 2);
  answer.GetArray()[0] = (int)ANSWER_BROKER_UNREACHABLE;
  const char* name = processor ? processor->ZelkName() : nullptr;
  answer.GetArray()[1] = name ? name : "";
  AnswerClient(answer);
  answer.Clear();
  CloseLink();
  step = Step::None;
  deleted = 1;
}

// Moves a relay on, called from the timer: resolving, connecting, then waiting for the answer.
// Each step sets stepStart anew, so each has the full timeOut to itself and a whole relay may take
// about three times as long.
void BrokerConnector::RunStep() {
  const uint32_t limit = (uint32_t)timeOut * 1000u;
  switch (step) {
    case Step::None:
      return;
    case Step::Resolving:
      if (Elapsed(stepStart) < limit) return;
      WSACancelAsyncRequest(asyncRequest);
      asyncRequest = 0;
      FailRelay(ANSWER_HOST_NOT_FOUND);
      return;
    case Step::Connecting:
      if (clientSocket != NO_SOCKET && !connectPending) {
        Variable packed;
        if (!request || !request->LZWComp(packed)) {
          FailRelay(ANSWER_HOST_NOT_FOUND);
          return;
        }
        // The state is set before the send, since ProcessNetMessage accepts an answer code only in
        // step AnswerPending. Both the packed and the kept request are wiped once NetSend has
        // returned.
        answerPending = 1;
        step = Step::AnswerPending;
        stepStart = GetTickCount();
        NetSend((int)((requestIsConnect ? CMD_RELAY_CONNECT : CMD_RELAY_START) | kPackedByNet), packed);
        WipeText(packed);
        WipeRequest(*request);
        return;
      }
      if (Elapsed(stepStart) < limit) return;
      remoteAddress = 0;
      CloseLink();
      Disconnect();
      step = Step::None;
      deleted = 1;
      return;
    case Step::AnswerPending:
      if (Elapsed(stepStart) < limit) return;
      CloseLink();
      Disconnect();
      step = Step::None;
      deleted = 1;
      return;
  }
}

void BrokerConnector::OnTimer() {
  Connector::OnTimer();
  if (listening) {
    CloseSilentCallers();
    return;
  }
  if (fromNetwork && !loggedIn && Elapsed(acceptedAt) >= (uint32_t)Settings().LoginSeconds * 1000u) {
    // A caller that began but never finished a log-in, or was refused.
    fromNetwork = false;
    CloseLink();
    Disconnect();
    deleted = 1;
    return;
  }
  RunStep();
  if (busyChannel) return;
  // Picks up what earlier attempts left behind: items still in the delivery queue, and output that
  // the socket has not yet taken.
  if (peerWnd && !queue.empty()) DeliverQueue();
  if (clientSocket != NO_SOCKET && outQueue) OnWrite();
}

int BrokerConnector::CheckContact() {
  if (listening) return 1;
  if (!peerWnd) return 0;
  if (!IsWindow(peerWnd)) {
    peerWnd = 0;
    ConnectionLost();
    return 0;
  }
  if (clientSocket == NO_SOCKET) return 1;
  // Counts calls: with timeOut at 30, calls 1 to 60 only count, and the 61st starts again from
  // zero and sends a keep-alive. The receiving side does nothing with that message beyond reading
  // it.
  if (++idleSeconds <= 2 * timeOut) return 1;
  idleSeconds = 0;
  Variable one;
  one = 1;
  return NetSend(CMD_KEEP_ALIVE, one);
}

// ---------------------------------------------------------------- serving

void BrokerConnector::SendAnswerCode(int code) {
  Variable value;
  value = code;
  NetSend(CMD_ANSWER_CODE, value);
}

// Carries out a request from another broker and sends back exactly one answer. The arrived value
// is wiped as soon as its fields are read, and an incomplete request gets a failure code without
// reaching the access check.
void BrokerConnector::Serve(Variable& value, bool connect) {
  BrokerRequest read;
  const bool whole = ReadArrivedRequest(value, connect, read);
  WipeRequest(value);
  Processor* calling = CallingProcessor();
  int code;
  const char* startFailure = nullptr;
  if (!whole) {
    code = connect ? ANSWER_CONNECTION_FAILED : ANSWER_START_FAILED;
  } else {
    Variable password;
    password = read.Password.c_str();
    if (connect) {
      connectAccount = read.Account.c_str();
      connectPassword = read.Password.c_str();
    }
    // Debug and log connectors run whatever a debugger sends them: only an
    // account that may start programs reaches them.
    const int startWanted = !connect || IsDebugService(read.Service) ? 1 : 0;
    const int granted = BrokerCheckAccess(read.Account.c_str(), password, startWanted);
    WipeText(password);
    // A failed connect or start travels back as its code: the broker's log
    // does not get the error.
    if (granted && calling) calling->IncSilent();
    if (!granted) {
      code = ANSWER_REFUSED;
    } else if (connect) {
      // The target sees the account the caller was admitted under, as a
      // local client's would.
      code = HasServeFields(read) && ConnectTo("", read.Account.c_str(), read.Password.c_str(), read.Service.c_str(),
                                               read.Topic.c_str(), "")
                 ? ANSWER_SUCCESS
                 : ANSWER_CONNECTION_FAILED;
    } else {
      // Programs start as the broker's own user: the start right of the
      // access list is the grant, its accounts are no system logons.
      const uint32_t started = HasServeFields(read) ? ProgramStarter::StartUp(*this, "", "", "", read.Program().c_str(),
                                                                               read.Project().c_str(),
                                                                               read.Arguments.c_str(), "")
                                                    : 0;
      // Results up to 32 are error codes, as with WinExec: 33 counts as started, while 2 fails and
      // has its text sent along. Incomplete fields give 0 and fail without a text.
      code = started > 32 ? ANSWER_SUCCESS : ANSWER_START_FAILED;
      // The caller hears why the start failed ("File was not found").
      if (code != ANSWER_SUCCESS && HasServeFields(read)) startFailure = StartResultText(started);
    }
    // Tested with the same condition as IncSilent above, so the two calls stay in balance.
    if (granted && calling) calling->DecSilent();
    WipeText(connectPassword);
  }
  if (code != ANSWER_SUCCESS && calling) calling->ClearErrorStatus();
  // Lifts the log-in deadline that OnTimer enforces. A refused or failed request leaves it
  // running, so the caller may try again only until LoginSeconds have passed since it was
  // accepted.
  if (code == ANSWER_SUCCESS) loggedIn = true;
  if (startFailure) {
    Variable answer(ZV_VECTOR, 2);
    answer.GetArray()[0] = code;
    answer.GetArray()[1] = startFailure;
    NetSend(CMD_ANSWER_CODE, answer);
    return;
  }
  SendAnswerCode(code);
}

}  // namespace zkbrok
