// The connector object: construction, the chain of a server and its
// children, the script callbacks, the counters and deletion (Connector.h).
// The window protocol is in ConnectorWindow.cpp.
#include "Connector.h"

#include <stdio.h>
#include <string.h>

#include "NetWnd.h"
#include "Owner.h"
#include "Processor.h"
#include "ServiceRegistry.h"
#include "ZObject.h"
#include "ZVConnect.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

// The records stand in the order of the NC_ERROR values, so a code is also its index. The closing
// record has code 0 like NC_BROKER_ABSENT, so the end must be recognized by the null text, not by
// the code.
const ConnectorErrorRecord ConnectorErrors[NC_ERROR_COUNT + 1] = {
    {NC_BROKER_ABSENT, "Zelk Network Broker not found", "NC_BROKER_ABSENT"},
    {NC_TCPIP_ABSENT, "WinSock.dll not found", "NC_TCPIP_ABSENT"},
    {NC_CHANNEL_BUSY, "Channel is busy", "NC_CHANNEL_BUSY"},
    {NC_NO_CONNECTION, "There is no connection", "NC_NO_CONNECTION"},
    {NC_TIMEOUT, "Communication timeout", "NC_TIMEOUT"},
    {NC_CONNECTION_FAILED, "Connection failed", "NC_CONNECTION_FAILED"},
    {NC_ACCESS_DENYED, "Access denied", "NC_ACCESS_DENYED"},
    {NC_STARTUP_FAILED, "Remote startup failed", "NC_STARTUP_FAILED"},
    {NC_HOST_NOT_FOUND, "Host not found", "NC_HOST_NOT_FOUND"},
    {NC_MUST_BE_REQUEST, "This method must be called only in the OnRequest", "NC_MUST_BE_REQUEST"},
    {ANSWER_OUT_OF_ORDER, "Synchronous request answer out of order", "ANSWER_OUT_OF_ORDER"},
    {COMMUNITATION_FAILED, "TCP/IP communication fault", "COMMUNITATION_FAILED"},
    {SECURITY_DESCRIPTOR_FAILED, "Fail to initialize security descriptor", "SECURITY_DESCRIPTOR_FAILED"},
    {CANT_OPEN_SOCKET_WINDOW, "Fail to open socket window", "CANT_OPEN_SOCKET_WINDOW"},
    {CANT_REGISTER_SOCKET_WINDOW_CLASS, "Fail to register socket window class", "CANT_REGISTER_SOCKET_WINDOW_CLASS"},
    {0, nullptr, nullptr},
};

namespace {

HMODULE gModule = 0;

Connector::Clock gClock = nullptr;

// The library's error base; 0 while the run time has none for it (it never
// registered the table, or there is no processor): local codes would then
// read as core codes.
uint16_t ErrorBase() {
  Owner* owner = GetOwner();
  if (!owner) return 0;
  uint16_t base = owner->GetErrorOffset(ConnectorModule());
  // The run time's 0xFFFF is turned into 0, so callers have a single value to test for "no base".
  return base == 0xFFFF ? 0 : base;
}

char* CopyText(const char* text) { return StrDup(text ? text : ""); }

}  // namespace

// The owner is remembered so that the destructor leaves the same lock that was entered; without an
// owner both do nothing.
Connector::RunTimeLock::RunTimeLock() : owner_(::GetOwner()) {
  if (owner_) owner_->EnterCriticalSection();
}

Connector::RunTimeLock::~RunTimeLock() {
  if (owner_) owner_->LeaveCriticalSection();
}

// The handle is looked up on first use and kept. A module set through SetConnectorModule takes
// precedence, and setting 0 brings the look-up back.
HMODULE ConnectorModule() {
  if (!gModule) gModule = GetModuleHandleA("peerlink");
  return gModule;
}

void SetConnectorModule(HMODULE module) { gModule = module; }

// With a base of 3000, for example, NC_TIMEOUT is reported as 3004.
void NCDLLError(int code, const char* text) {
  if (uint16_t base = ErrorBase()) {
    if (text)
      ZelkError(base + code, text);
    else
      ZelkError(base + code);
  }
}

void NCDLLWarning(int code, const char* text) {
  if (uint16_t base = ErrorBase()) {
    if (text)
      ZelkWarning(base + code, text);
    else
      ZelkWarning(base + code);
  }
}

Processor* CallingProcessor() {
  ZVConnect* registry = GetConnector();
  return registry ? static_cast<Processor*>(registry->GetOwner()) : nullptr;
}

void WipeText(Variable& value) {
  if (value.GetType() == ZV_STRING) {
    if (char* text = value.GetData()) {
      // Writes through a volatile pointer may not be optimized away, although the text is released
      // right afterwards.
      volatile char* p = text;
      for (int32_t i = 0, n = value.GetLen(); i < n; i++) p[i] = 0;
    }
  }
  value.Clear();
}

// ---------------------------------------------------------------- lists

InputDataList* InputDataList::AddToList(InputDataList*& head) {
  InputDataList* node = new (std::nothrow) InputDataList;
  if (!node) return nullptr;
  // `at` points to the link rather than to the node, so an empty list and the tail of a long one
  // are handled alike, and `head` itself is updated when needed.
  InputDataList** at = &head;
  while (*at) at = &(*at)->next;
  *at = node;
  return node;
}

Variable* InputDataList::Get(InputDataList* head, int32_t id) {
  for (InputDataList* node = head; node; node = node->next)
    if (node->id == id) return &node->value;
  return nullptr;
}

void InputDataList::Remove(int32_t id, InputDataList*& head) {
  for (InputDataList** at = &head; *at; at = &(*at)->next) {
    if ((*at)->id != id) continue;
    InputDataList* node = *at;
    *at = node->next;
    node->value.Clear();
    delete node;
    return;
  }
}

void InputDataList::FreeAll(InputDataList*& head) {
  while (InputDataList* node = head) {
    // The head moves on before the node is freed, so the list stays walkable at each step and
    // `head` ends as null.
    head = node->next;
    node->value.Clear();
    delete node;
  }
}

int32_t InputDataList::Count(const InputDataList* head) {
  int32_t n = 0;
  for (; head; head = head->next) n++;
  return n;
}

// ---------------------------------------------------------------- clock

void Connector::SetClock(Clock clock) { gClock = clock; }

DWORD Connector::Now() { return gClock ? gClock() : GetTickCount(); }

// ---------------------------------------------------------------- life

void Connector::Construct(Processor* given) {
  // These virtual calls run while the object is being constructed, so InitSocketSystem is this
  // class's version even when a derived connector is being made.
  rateStart = Now();
  InitSocketSystem();
  processor = given;
  // This one variable serves all waiting requests for the connector's life; SendRequest clears it
  // before each use.
  answer = new Variable;
}

Connector::Connector(const char* serviceName, const char* topicName, Processor* given) {
  Construct(given);
  service = CopyText(serviceName);
  topic = CopyText(topicName);
  named = 1;
  MakeWindow(service);
  // The service list entry is keyed by the window handle, so a connector whose window could not be
  // made is not entered.
  if (HWND window = GetLocalHandle()) {
    serviceEntry = new (std::nothrow) ServiceRegistry((uint32_t)window, service, topic);
  }
}

Connector::Connector(Processor* given, Connector* parent) {
  Construct(given);
  if (parent) PutInChain(parent);
  // Raised while the window is being made, so a Delete that arrives in that time only marks the
  // connector instead of freeing it under its own constructor.
  busyChannel++;
  MakeWindow("Client");
  busyChannel--;
}

void Connector::MakeWindow(const char* title) {
  localWnd = new (std::nothrow) NetWnd(this, title);
  if (localWnd && !localWnd->m_hWnd) {
    // The window object has no window to delete it: it goes here.
    NetWnd* failed = localWnd;
    localWnd = nullptr;
    failed->ForgetConnector();
    delete failed;
  }
}

HWND Connector::GetLocalHandle() const { return localWnd ? localWnd->m_hWnd : 0; }

Connector::~Connector() {
  {
    RunTimeLock lock;
    // Keeps a nested Delete, reached for instance from Disconnect, from destroying the object a
    // second time: it finds `busy` set and only marks.
    busy++;
    Disconnect();
    delete serviceEntry;
    serviceEntry = nullptr;
    if (Variable* object = GetZelkObject()) object->Clear();
    HFREE(service);
    HFREE(topic);
    service = topic = nullptr;
    if (localWnd) {
      localWnd->ForgetConnector();
      // The window closes itself at its next message; one is on its way.
      if (localWnd->m_hWnd) PostMessageA(localWnd->m_hWnd, WM_NULL, 0, 0);
      localWnd = nullptr;
    }
    // No `prev` means this is a server or a lone client. Each child is cut out of the chain before
    // it is deleted, so its own destructor also takes this branch, finds no `next`, and neither
    // touches the chain nor gives a place back.
    if (!prev) {
      while (Connector* child = next) {
        next = child->next;
        child->prev = nullptr;
        child->next = nullptr;
        delete child;
      }
    } else {
      // The neighbours are joined first, but the own `prev` must last until DecConnectCounter has
      // walked along it to the server.
      prev->next = next;
      if (next) next->prev = prev;
      DecConnectCounter();
      prev = next = nullptr;
    }
    InputDataList::FreeAll(inputList);
    InputDataList::FreeAll(requestList);
    delete recvBuffer;
    recvBuffer = nullptr;
    ShutdownSocketSystem();
    delete answer;
    answer = nullptr;
  }
  WipeText(connectPassword);
  connectAccount.Clear();
  zelkObj.Clear();
  BreakJoint();
}

// When neither counter is raised the object is gone on return, so a caller may not touch it
// afterwards. The mark set otherwise also ends the wait loop of SendRequest.
void Connector::Delete() {
  if (!busyChannel && !busy)
    delete this;
  else
    deleted = 1;
}

// ---------------------------------------------------------------- the chain

void Connector::PutInChain(Connector* parent) {
  // A connector already in a chain is left where it is, since linking it twice would break the
  // chain.
  if (!parent || prev || next) return;
  RunTimeLock lock;
  // The new child goes directly behind the server: S, A becomes S, B, A. The chain therefore runs
  // from the newest child to the oldest.
  prev = parent;
  next = parent->next;
  if (next) next->prev = this;
  parent->next = this;
}

// Gives back the place that GetConnection took, by raising the count of the server at the head of
// the chain. A connector without a `prev` changes nothing.
void Connector::DecConnectCounter() {
  RunTimeLock lock;
  Connector* server = this;
  while (server->prev) server = server->prev;
  if (server != this) server->freeConnections++;
}

int Connector::Listen(int count) {
  if (!named) return 0;
  // The count replaces the old one and is not reduced by the connections that already exist.
  freeConnections = count;
  return 1;
}

int Connector::GetNumberOfFreeConnections() {
  if (!named) return 0;
  // A negative count means no limit, because GetConnection refuses only at exactly 0. Accepting
  // moves -1 to -2 and so on, so all negative values are shown as -1.
  return freeConnections < 0 ? -1 : freeConnections;
}

int Connector::GetNumberOfConnections() {
  if (!named) return 0;
  int n = 0;
  for (Connector* child = next; child; child = child->next) n++;
  return n;
}

Connector* Connector::GetContact(int n) {
  if (!named || n < 0) return nullptr;
  RunTimeLock lock;
  // Position 0 is the newest child; a position past the last one gives null.
  Connector* child = next;
  while (child && n-- > 0) child = child->next;
  return child;
}

// ---------------------------------------------------------------- accepting

long Connector::GetConnection(unsigned peer, const char* account, const char* password) {
  if (!named) return 0;
  {
    // A peer that already has a child gets the same window again, even when the server is busy or
    // has no places left, and the script is not asked twice.
    RunTimeLock lock;
    for (Connector* child = next; child; child = child->next)
      if (child->peerWnd == (HWND)peer) return (long)(uintptr_t)child->GetLocalHandle();
  }
  if (busyChannel || freeConnections == 0) return 0;
  busyChannel++;
  long result = 0;
  Processor* calling = CallingProcessor();
  // Without a processor or a joined script object there is nobody to ask: the peer is accepted
  // with a plain child, which its constructor puts in the chain.
  if (!calling || !GetObjectID()) {
    Connector* child = new (std::nothrow) Connector(processor, this);
    if (!child) {
      ZelkError(ERR_OUT_OF_MEMORY);
    } else {
      freeConnections--;
      child->peerWnd = (HWND)peer;
      result = (long)(uintptr_t)child->GetLocalHandle();
    }
    busyChannel--;
    return result;
  }
  Variable* object = GetZelkObject();
  if (!object) {
    busyChannel--;
    return 0;
  }
  // Set only for the time of the callback, so that "OnConnect" can read who is asking.
  connectAccount = account ? account : "";
  connectPassword = password ? password : "";
  VarRegister argument;
  argument.GetVar() = (int)peer;
  VarRegister accepted;
  int code = calling->RunMethod(accepted, "OnConnect", &argument, 1, *object);
  // The presented password is not kept a moment longer than the callback.
  WipeText(connectPassword);
  connectAccount.Clear();
  bool accept = code == 0;
  if (accept) {
    // Only a Boolean false refuses. A result of another type, or none, accepts, except that a
    // pointer or reference to a Boolean is reported as an error and refuses.
    Variable& said = accepted.GetVar();
    uint16_t type = said.GetType();
    if (type == ZV_BOOLEAN) {
      accept = said.IsTrue() != 0;
    } else if (type == ZV_POINTER || type == ZV_REFER) {
      Variable* target = said.GetPointer();
      if (target && target->GetType() == ZV_BOOLEAN) {
        ZelkError(ERR_MUST_BE_BOOLEAN);
        accept = false;
      }
    }
  }
  accepted.GetVar().Clear();
  if (!accept) {
    busyChannel--;
    return -1;
  }
  // The script has run since the object was last looked up and may have destroyed it, so it is
  // fetched again by its ID.
  object = GetZelkObject();
  const char* className = object ? object->GetClassName() : nullptr;
  if (!className) {
    busyChannel--;
    return 0;
  }
  // The child's script object is a new instance of the server object's own class, made with the
  // server object as its one argument.
  Variable instance;
  {
    VarRegister server(object);
    server.SetRef();  // the server's script object, by reference
    calling->MakeInstance(instance, className, &server, 1);
  }
  Variable* made = &instance;
  if (made->GetType() == ZV_POINTER || made->GetType() == ZV_REFER) made = made->GetPointer();
  if (!made || made->GetType() != ZV_OBJECT || !made->GetZObject()) {
    ZelkError(ERR_NON_OBJECT);
    busyChannel--;
    return 0;
  }
  // The new script object carries the address of its native connector as its joined ID. When that
  // is 0, no place is taken and the peer gets 0.
  Connector* child = reinterpret_cast<Connector*>((uintptr_t)made->GetAssID());
  if (child) {
    freeConnections--;
    // The child now owns its script object. It was made without a parent, so it joins the chain
    // only here; its destructor later returns the place taken above.
    child->zelkObj.Move(instance);
    child->peerWnd = (HWND)peer;
    child->PutInChain(this);
    result = (long)(uintptr_t)child->GetLocalHandle();
  }
  busyChannel--;
  return result;
}

// ---------------------------------------------------------------- callbacks

int Connector::RunCallback(VarRegister& result, const char* method, VarRegister* args, int count) {
  Processor* calling = CallingProcessor();
  Variable* object = calling ? GetZelkObject() : nullptr;
  if (!object) return -1;
  return calling->RunMethod(result, method, args, count, *object);
}

void Connector::ReceiveNotify(int) {}

void Connector::ReceiveNotify() {
  VarRegister result;
  // With no script to fetch them, the received values are dropped, or the list would grow without
  // end. Otherwise they stay until Receive takes them.
  if (RunCallback(result, "OnReceive", nullptr, 0) < 0) InputDataList::FreeAll(inputList);
  result.GetVar().Clear();
}

void Connector::ProcessQuery(Variable& answerValue, Variable& request) {
  // The answer starts empty and stays so when the callback fails or cannot run.
  answerValue.Clear();
  VarRegister argument(&request);
  argument.SetRef();
  VarRegister result;
  if (RunCallback(result, "OnRequest", &argument, 1) == 0) {
    Variable& said = result.GetVar();
    Variable* value = &said;
    // A result that points elsewhere is copied, since its target still belongs to the script; a
    // plain result is a temporary and can be moved.
    if (said.GetType() == ZV_POINTER || said.GetType() == ZV_REFER) value = said.GetPointer();
    if (value && value != &said)
      answerValue = *value;
    else if (value)
      answerValue.Move(said);
  }
  result.GetVar().Clear();
}

void Connector::ConnectionLost() {
  // While a connection is still being set up, its failure is not told to the script as a
  // disconnect.
  if (!connecting) {
    VarRegister result;
    RunCallback(result, "OnDisconnect", nullptr, 0);
    result.GetVar().Clear();
  }
  // A server's child has no use without its peer. It is only marked here, because this may run
  // deep inside its own message handling.
  if (prev) deleted = 1;
}

// ---------------------------------------------------------------- values

int Connector::IsConnection() { return (peerWnd && IsWindow(peerWnd)) || clientSocket != NO_SOCKET; }

int Connector::Transmit(Variable& value, int immediate) {
  CallInside inside(*this);
  // A second exchange may not start while an answer is awaited or the channel is in use; this is
  // checked before the connection is.
  if (waiting || busyChannel) {
    NCDLLError(NC_CHANNEL_BUSY);
    return 0;
  }
  if (!IsConnection()) {
    NCDLLError(NC_NO_CONNECTION);
    return 0;
  }
  return (int)Send(immediate ? CMD_DATA_NOW : CMD_DATA, value);
}

int Connector::Transmit(const char* data, long length, int immediate) {
  Variable text;
  if (length < 0) length = 0;
  // The length is given explicitly, so the data may contain zero bytes.
  text.Init(ZV_STRING, (int32_t)length);
  if (length && data) memcpy(text.GetData(), data, (size_t)length);
  int result = Transmit(text, immediate);
  text.Clear();
  return result;
}

int Connector::SendRequest(VarRegister& result, Variable& request, int wait) {
  CallInside inside(*this);
  if (waiting || busyChannel) {
    NCDLLError(NC_CHANNEL_BUSY);
    return 0;
  }
  if (!IsConnection()) {
    peerWnd = 0;
    NCDLLError(NC_NO_CONNECTION);
    return 0;
  }
  if (!wait) {
    // The asker goes on at once; the answer comes later as ordinary received data.
    long sent = Send(CMD_REQUEST_LATER, request);
    ReportLoss();
    return sent ? 1 : 0;
  }
  // The wait is prepared before sending, because the answer may arrive while Send is still running
  // and would otherwise be wiped out.
  waiting = 1;
  answerArrived = 0;
  answer->Clear();
  // Any result but 2 means the request was not taken, so no answer can be expected.
  if (Send(CMD_REQUEST, request) != 2) {
    waiting = answerArrived = 0;
    ReportLoss();
    return 0;
  }
  // The peer's death ends the wait: the window's timer checks the peer
  // every second (CheckContact, which reports the loss), and every pass
  // here asks again, so a peer that dies between the request and its
  // answer never leaves the asker waiting.
  while (!answerArrived) {
    // The wait also ends when StopWaiting clears `waiting`, when the connector is marked for
    // deletion, or when the message queue fails.
    if (!waiting || deleted || !IsConnection() || !PumpMessage()) break;
  }
  // The outcome is saved and the flags cleared before a loss is reported, so "OnDisconnect" does
  // not run with the connector still marked as waiting.
  const int arrived = answerArrived;
  waiting = answerArrived = 0;
  if (!arrived) {
    ReportLoss();
    return 0;
  }
  result.GetVar().Move(*answer);
  return 1;
}

void Connector::ReportLoss() {
  // A loss that CheckContact noticed first (it clears the peer) has been
  // reported already: the script hears of each loss once.
  if (peerWnd && !IsConnection()) {
    // Cleared before the script is told, so a nested call from "OnDisconnect" finds no peer and
    // does not report the loss again.
    peerWnd = 0;
    ConnectionLost();
  }
}

// Finishes a request that the script did not answer at once: 504 is answered by 511 and 505 by
// 513. The pending mark is cleared before sending, so a second answer to the same request is an
// error.
void Connector::AsyncAnswer(Variable& value) {
  if (pendingRequest == CMD_REQUEST) {
    pendingRequest = 0;
    Send(CMD_ANSWER, value);
  } else if (pendingRequest == CMD_REQUEST_LATER) {
    pendingRequest = 0;
    Send(CMD_ANSWER_LATER, value);
  } else {
    NCDLLError(NC_MUST_BE_REQUEST);
  }
}

int Connector::Receive(Variable& value) {
  if (!inputList) return 0;
  InputDataList* node = inputList;
  // The node is unlinked before its value is moved out, so the list is whole again before anything
  // else happens.
  inputList = node->next;
  value.Move(node->value);
  delete node;
  // Each taken value announces the next one. The message is posted, not sent, so the current
  // "OnReceive" can finish first.
  if (inputList && GetLocalHandle()) PostMessageA(GetLocalHandle(), WM_CONNECTOR_RECEIVE, 0, 0);
  return 1;
}

// ---------------------------------------------------------------- rates

void Connector::OnTimer() {
  // A connection that has not shown the link's secret in time goes.
  linkGate.Expire(GetTickCount());
  DWORD now = Now();
  if (!IsConnection()) {
    // Restarting the period while unconnected keeps idle time out of the first average.
    rateStart = now;
    return;
  }
  // Unsigned subtraction gives the right span even when the millisecond counter has wrapped to 0.
  DWORD elapsed = now - rateStart;
  // A period lasts at least ten seconds, which also keeps the divisor below from being 0. With
  // 30000 bytes in 12500 ms, `seconds` is 12 and the rate 2500 bytes per second.
  if (elapsed < 10000) return;
  int32_t seconds = (int32_t)(elapsed / 1000);
  int32_t inRate = (inTraffic - lastInTraffic) / seconds;
  int32_t outRate = (outTraffic - lastOutTraffic) / seconds;
  // The totals become the start of the next period, so each rate covers only its own traffic.
  lastInTraffic = inTraffic;
  lastOutTraffic = outTraffic;
  if (inRate > maxInTraffic) maxInTraffic = inRate;
  if (outRate > maxOutTraffic) maxOutTraffic = outRate;
  rateStart = now;
}
