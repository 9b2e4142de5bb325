// Connector: one end of a two-party channel for Zelk values between
// threads, processes and machines, joined by object ID to a script object
// whose methods "OnConnect", "OnReceive", "OnRequest" and "OnDisconnect" it
// calls when something happens on the channel.
//
// Every connector owns a hidden window of the class "ZELKCOMMWINDOW"
// (NetWnd) and belongs to the thread that made it: every window message and
// socket event reaches it there. Locally two connectors talk by sending
// message 0x465 to each other's windows, a command in the first parameter
// and, for the commands that carry a value, the identifier of the sender's
// SharedBuffer in the second (ConnectorWindow.cpp). A named connector is a
// server: it is entered in the service list under its window, accepts up to
// `freeConnections` peers and makes one child connector per accepted peer;
// the server and its children form a doubly linked chain, the server first,
// and the server owns its children. An unnamed connector is a client (or
// such a child); its window title is "Client".
//
// The script object is held by its ID only (NetZelkAss), so the native side
// never holds a pointer to a script object that may have died; a child made
// for an accepted peer owns its script object through `zelkObj`.
//
// A connector is destroyed only when no message is being handled inside it:
// `busy` and `busyChannel` count the calls inside it, and Delete then only
// marks it (`deleted`); its window calls Delete again after every message.
//
// The debug and log connectors derive their behaviour from the virtual
// operations below (their slots stand in this order). Once a direct TCP
// link is up (ConnectorTcp.cpp) every value travels over it as a
// NetMessage; until then it travels through the window.
#pragma once

#include <stdint.h>

#include <initializer_list>
#include <string>

#include <windows.h>

#include "DirectLinkGate.h"
#include "SharedBuffer.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkJoin.h"

class NetWnd;
class Owner;
class Processor;
class ServiceRegistry;
struct sDataList;

// Window messages of the connector window.
enum : UINT {
  WM_CONNECTOR = 0x465,          // a command of the window protocol
  WM_CONNECTOR_RECEIVE = 0x626,  // more values wait: ReceiveNotify again
  WM_CONNECTOR_SOCKET = 0x785,   // a socket event of the TCP channel
  WM_CONNECTOR_LOOKUP = 0x78B,   // a host-name look-up reply
  WM_CONNECTOR_RUN = 0x498,      // a request carried over from another thread
  WM_CONNECTOR_NOTIFY = 0x499,   // a notification carried over from another thread
};

// The command word of WM_CONNECTOR.
enum : uint32_t {
  CMD_CODE_MASK = 0x7FFF,
  CMD_SERIALIZED = 0x8000,      // the sender serialized the value itself
  CMD_RECREATED = SharedBuffer::RECREATED,  // the sender's buffer is new
};

// Command codes (bits 0-14 of the command word).
enum : uint32_t {
  CMD_WAKE = 0,              // posted to the own window: ends a message wait
  CMD_SERVICE = 500,         // is this your service name?
  CMD_TOPIC = 501,           // is this your topic?
  CMD_CONNECT = 502,         // [window, account, password]: accept me
  CMD_DISCONNECT = 503,
  CMD_REQUEST = 504,         // a request whose asker waits: answered by 511
  CMD_REQUEST_LATER = 505,   // a request answered as data by 513
  CMD_DATA_NOW = 507,        // data, handled while the sender waits
  CMD_DATA = 508,            // data, handled later when from another thread
  CMD_ANSWER = 511,
  CMD_CONNECT_BACK = 512,    // the sender's window in the parameter
  CMD_ANSWER_LATER = 513,
  CMD_FINISH_REQUEST = 524,  // posted: a deferred 504
  CMD_FINISH_REQUEST_LATER = 525,  // posted: a deferred 505
  CMD_FINISH_DATA = 526,     // posted: deferred data
  CMD_REMOTE_ADDRESS = 606,
  CMD_PORT = 607,            // a TCP port is asked for: answered by 511
  CMD_DROP_LINK = 609,
  CMD_BIND_ADDRESS = 610,
  CMD_FINISH_PORT = 627,     // posted: a deferred 607
  CMD_SOCKET_EVENT = 901,
  CMD_LOOKUP_REPLY = 907,
};

// The connector library's error codes (NCDLLError adds the library's base).
enum NC_ERROR : int {
  NC_BROKER_ABSENT = 0,
  NC_TCPIP_ABSENT = 1,
  NC_CHANNEL_BUSY = 2,
  NC_NO_CONNECTION = 3,
  NC_TIMEOUT = 4,
  NC_CONNECTION_FAILED = 5,
  NC_ACCESS_DENYED = 6,
  NC_STARTUP_FAILED = 7,
  NC_HOST_NOT_FOUND = 8,
  NC_MUST_BE_REQUEST = 9,
  ANSWER_OUT_OF_ORDER = 10,
  COMMUNITATION_FAILED = 11,
  SECURITY_DESCRIPTOR_FAILED = 12,
  CANT_OPEN_SOCKET_WINDOW = 13,
  CANT_REGISTER_SOCKET_WINDOW_CLASS = 14,
  NC_ERROR_COUNT = 15,
};

// The library's error table ({code, text, name} records, ended by a record
// without text) and its reporters: error `code` with the library's error
// base added; nothing while the run time has given the library no base.
struct ConnectorErrorRecord {
  int Code;
  const char* Text;
  const char* Name;
};
extern const ConnectorErrorRecord ConnectorErrors[NC_ERROR_COUNT + 1];
void NCDLLError(int code, const char* text = nullptr);
void NCDLLWarning(int code, const char* text = nullptr);
// The module whose error base NCDLLError adds (the library itself; a host
// or test that links the pieces statically may name its own).
HMODULE ConnectorModule();
void SetConnectorModule(HMODULE module);

// A node of the lists of received values and requests. Request nodes take
// the address of their own value as their id, which is unique while the
// node lives.
struct InputDataList {
  int32_t id = 0;
  Variable value;
  InputDataList* next = nullptr;

  // Appends a new empty node at the tail of the list from `head` (which may
  // be null) and answers it; null when memory runs out.
  static InputDataList* AddToList(InputDataList*& head);
  // The value of the first node with the id, or null.
  static Variable* Get(InputDataList* head, int32_t id);
  // Unlinks the first node with the id, clears its value and frees it.
  static void Remove(int32_t id, InputDataList*& head);
  // Frees every node with its value.
  static void FreeAll(InputDataList*& head);
  static int32_t Count(const InputDataList* head);
};

// The join to a script object by its ID (the run time's ZelkAss, under the
// name the broker links).
class NetZelkAss : public ZelkAss {
 public:
  NetZelkAss() = default;
  NetZelkAss(Variable* object, void* context) : ZelkAss(object, context) {}
};

typedef uint32_t ConnectorSocket;
enum : ConnectorSocket { NO_SOCKET = 0xFFFFFFFFu };

class Connector : public NetZelkAss {
 public:
  // A named (server) connector, entered in the service list.
  Connector(const char* service, const char* topic, Processor* processor);
  // An unnamed connector; with a parent, the connection the parent accepted.
  Connector(Processor* processor, Connector* parent);
  Connector(const Connector&) = delete;
  Connector& operator=(const Connector&) = delete;

  // ---- virtual operations, in the order of their slots
  // The window handle of the connector that accepts the peer; 0 refused,
  // -1 when the script did not accept now (the peer waits for 512).
  virtual long GetConnection(unsigned peer, const char* account, const char* password);
  virtual void ProcessQuery(Variable& answer, Variable& request);
  virtual void ReceiveNotify(int code);
  virtual void ReceiveNotify();
  virtual void ConnectionLost();
  virtual int IsDirectSocket();
  virtual void OnTimer();
  virtual void ShutdownSocketSystem();
  virtual void InitSocketSystem();
  virtual void ErrorMessage(const char* context);
  virtual long OnSockEvent(unsigned long event);
  virtual void OnRead();
  virtual void OnWrite();
  virtual void OnOutOfBound();
  virtual void OnAccept();
  virtual void OnClose();
  virtual int GetConnectionNumber();
  virtual void OnConnectError(unsigned long error);
  virtual int Receive(sDataList* block);
  virtual int Receive(sDataList* block, long length);
  virtual void ProcessNetMessage(long command, Variable& value);
  virtual ~Connector();
  virtual int Transmit(const char* data, long length, int immediate);
  virtual int Transmit(Variable& value, int immediate);
  virtual long MessageProc(unsigned command, unsigned long parameter);
  virtual int CheckContact();
  virtual void Delete();
  // A window message of the connector's own class handled before the
  // window's table: nonzero when it was, its answer in `result`.
  virtual int OwnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    (void)message, (void)wParam, (void)lParam, (void)result;
    return 0;
  }

  // ---- connecting (ConnectorWindow.cpp)
  // With an empty host: the search by service and topic; 1 when connected.
  int ConnectTo(const char* host, const char* account, const char* password, const char* service, const char* topic,
                const char* localHost);
  // Connects straight to a known connector window; 1 when connected.
  int ConnectTo(unsigned window);
  long Disconnect();
  // Handles one window message while the connector waits; 0 when the
  // message queue failed.
  int PumpMessage();

  // ---- servers
  int Listen(int count);
  int SetNumberOfFreeConnections(int count) { return Listen(count); }
  int GetNumberOfFreeConnections();
  int GetNumberOfConnections();
  Connector* GetContact(int n);

  // ---- values
  int SendRequest(VarRegister& result, Variable& request, int wait);
  void AsyncAnswer(Variable& answer);
  int Receive(Variable& value);
  // The TCP channel's send of one command with its value; 0 without a link.
  int NetSend(int command, Variable& value);

  // ---- the direct TCP link (ConnectorTcp.cpp)
  // The client side: asks the peer window for the server's address (606)
  // and port (607), then connects and opens the link with the port
  // answer's secret; 1 when the link is up.
  int DirectTCP(const char* localHost);
  // A socket event (WM_CONNECTOR_OPENING) of the listening socket or of a
  // connection that has not yet shown the secret: the one that has
  // becomes the link.
  void OnOpeningEvent(SOCKET s, unsigned long word);
  // The number of connections that wait to show the secret.
  int GetOpeningCandidates() const { return linkGate.Candidates(); }
  // Whether the sockets of the platform can be started.
  int CheckTCP();
  // Closes the connected socket and drops the queued messages; 0.
  int CloseTCPClient();
  // Advances the reception of the current message: the message when it is
  // complete, else null (also when the link was closed meanwhile).
  sDataList* TCPRead();
  // Reads and clears the pending socket error and reports it: its code, 0
  // when none was pending.
  int ReportPendingSocketError(const char* context);
  // The warning line of a socket failure (COMMUNITATION_FAILED); with
  // `box`, a message box instead.
  void ReportSocketError(int code, int box, const char* context);

  // ---- the window protocol (ConnectorWindow.cpp)
  // Sends one command with a value; the receiver's answer, 2 for sent over
  // TCP, 0 for failure.
  long Send(HWND window, unsigned short command, Variable& value, int viaSocket);
  long Send(unsigned short command, Variable& value) { return Send(peerWnd, command, value, 1); }
  // With a time limit: 0 when delivered (its answer in `answer`), 1 when it
  // timed out or failed.
  int SendTimeout(HWND window, unsigned short command, Variable& value, int seconds, unsigned long& answer);
  // The contents of the sender's buffer with that identifier, or null.
  SharedBuffer* GetBuffer(unsigned long id);
  void TakeVar(Variable& value, unsigned long id, int unserialize);
  // 1 when the name in buffer `id` equals the own service name (topic) in
  // code page 1251's case; `unserialize`: bit 15 of the command.
  int CheckService(unsigned long id, int unserialize = 1);
  int CheckTopic(unsigned long id, int unserialize = 1);

  // ---- state and counters
  int IsConnection();
  int GetInQueue();
  int GetOutQueue();
  long GetInTraffic() const { return inTraffic; }
  long GetOutTraffic() const { return outTraffic; }
  long GetMaxInTraffic() const { return maxInTraffic; }
  long GetMaxOutTraffic() const { return maxOutTraffic; }
  void SetTimeOut(int seconds) { timeOut = seconds; }
  long GetTimeOut() const { return timeOut; }
  Variable* GetZelkObj() { return &zelkObj; }
  void StopWaiting() { waiting = 0; }
  void SetBusy() { busy++; }
  void ResetBusy() { busy--; }
  int IsBusy() const { return busy != 0; }
  int IsBusyChannel() const { return busyChannel != 0; }
  void SetDeleted() { deleted = 1; }
  int IsDeleted() const { return deleted; }
  int IsValidSocketSystem() const { return socketState == 0; }
  NetWnd* GetLocalWnd() const { return localWnd; }
  HWND GetLocalHandle() const;
  HWND GetPeerWnd() const { return peerWnd; }
  void GetRemoteHostName(Variable& name);
  int IsNamed() const { return named; }
  const char* GetService() const { return service; }
  const char* GetTopic() const { return topic; }
  Processor* GetProcessor() const { return processor; }
  // The next connector of the chain a server heads (its next child).
  Connector* GetNextInChain() const { return next; }
  // The account a connecting peer presented; valid during "OnConnect".
  Variable& GetConnectAccount() { return connectAccount; }

  // The window's link is cut: the window is closing by itself.
  void ForgetWindow() { localWnd = nullptr; }

  // The clock of the traffic rates and the search passes, in milliseconds;
  // tests may hand in their own.
  typedef DWORD (*Clock)();
  static void SetClock(Clock clock);
  static DWORD Now();

 protected:
  // Holds the global lock, one level, for its life: the chain of
  // connectors and what connections share live under it.
  class RunTimeLock {
   public:
    RunTimeLock();
    ~RunTimeLock();
    RunTimeLock(const RunTimeLock&) = delete;
    RunTimeLock& operator=(const RunTimeLock&) = delete;

   private:
    Owner* owner_;
  };

  // The search for a peer by `searchService` and `searchTopic`.
  void EnumWindows();
  // Tries one candidate of the service list; 0 when now connected.
  int TestWindow(ServiceRegistry& list, int32_t entry, unsigned seconds, int& timedOut);
  // Runs a script callback on the joined object; 0 on success, else the
  // error code, -1 when there is no processor or no live joined object.
  int RunCallback(VarRegister& result, const char* method, VarRegister* args, int count);
  void PutInChain(Connector* parent);
  void DecConnectCounter();
  void FinishRequest(int32_t id, uint32_t kind);
  // The peer is gone and nobody said so yet: forget it and tell the script.
  void ReportLoss();
  int CheckName(unsigned long id, int unserialize, const char* own);
  // Turns away the peer whose buffer was unreadable.
  void DropDamagedLink();
  // The server side of a direct link: binds the first free counter from
  // 2431 to 2529 and listens, the gate open with a new secret; the
  // counter, 0 on failure.
  int32_t AllocatePort();
  // The answer to 607: [counter, secret] from AllocatePort, else 0.
  void PortAnswer(Variable& answer);
  // Closes the listening socket and the gate's candidates.
  void EndListening();
  // The secret that opens the link of the port last allocated; empty
  // while none listens.
  const std::string& LinkSecret() const { return linkGate.Secret(); }
  // A message the link cannot carry on from: tells the processor's data
  // output, then the link is lost and closed.
  void DropBrokenLink(const std::string& line);
  // CheckContact's part while the TCP link is up: 608 while the window
  // link stands, 605 after `timeOut` + 1 quiet seconds; 0 when a send
  // found the link gone.
  int KeepDirectLinkAlive();

  // ---- the broker path (ConnectorBroker.cpp). Another host is reached
  // through the broker of this machine, a named connector "ZkBroker" /
  // "ZelkObjectBroker" that hands the request to the broker there and
  // answers a code (511); until a direct link is up every value travels
  // through the two brokers.
 public:
  enum : unsigned short { CMD_BROKER_CONNECT = 602, CMD_BROKER_START = 603 };

 protected:
  // Makes the local broker's connection window the peer, starting the
  // broker program when no broker answers; success shows as a peer window.
  void ConnectToBroker();
  // Connects to the service and topic on the host; nonzero when connected.
  int ConnectThroughBroker(const char* host, const char* account, const char* password, const char* service,
                           const char* topic, const char* localHost);
  // Starts the program on the host for debugging and connects to its
  // debug connector; nonzero when connected.
  unsigned StartUpThroughBroker(const char* host, const char* account, const char* password, const char* program,
                                const char* project, const char* arguments, const char* localHost);
  // Waits for the broker's answer to the request just sent and reports a
  // failure; `start` tells the start request's reports from the connect's.
  // 1 when the broker answered success.
  int AwaitBrokerAnswer(const char* host, bool start);
  // Sends a connect or start request of these fields (the password third)
  // to the local broker, which it reaches first, and leaves the connector
  // waiting for the answer. False when nothing was sent; `refused` is then
  // what the request returns.
  bool SendBrokerRequest(unsigned short command, std::initializer_list<const char*> fields, int& refused);

  ConnectorSocket listenSocket = NO_SOCKET;
  ConnectorSocket clientSocket = NO_SOCKET;
  // The connections accepted on listenSocket that have not shown the
  // port answer's secret yet.
  DirectLinkGate linkGate;
  sDataList* outQueue = nullptr;
  sDataList* inQueue = nullptr;
  int socketState = 1;
  SharedBuffer sendBuffer;
  SharedBuffer* recvBuffer = nullptr;
  HANDLE asyncRequest = 0;
  NetWnd* localWnd = nullptr;
  HWND peerWnd = 0;
  char* service = nullptr;
  char* topic = nullptr;
  int freeConnections = 0;
  int timeOut = 20;
  int idleSeconds = 0;
  int connectPending = 0;
  int connecting = 0;
  Variable* searchService = nullptr;
  Variable* searchTopic = nullptr;
  uint32_t remoteAddress = 0;
  int32_t lastInTraffic = 0;
  int32_t lastOutTraffic = 0;
  DWORD rateStart = 0;
  int32_t inTraffic = 0;
  int32_t outTraffic = 0;
  int32_t maxInTraffic = 0;
  int32_t maxOutTraffic = 0;
  InputDataList* inputList = nullptr;
  InputDataList* requestList = nullptr;
  int waiting = 0;
  Variable* answer = nullptr;
  int answerArrived = 0;
  int busyChannel = 0;
  int busy = 0;
  int writing = 0;
  int deleted = 0;
  uint32_t pendingRequest = 0;
  Connector* prev = nullptr;
  Connector* next = nullptr;
  int named = 0;
  Variable zelkObj;
  Variable connectAccount;
  Variable connectPassword;
  Processor* processor = nullptr;
  ServiceRegistry* serviceEntry = nullptr;
  // A peer's buffer held a record reaching past its mapping: the link is
  // dropped once the message that met it is handled.
  int damagedInput = 0;

 private:
  // Starting a program and connecting to it (ProgramStart.h) drives the
  // search from outside.
  friend class ProgramStarter;
  void Construct(Processor* processor);
  void MakeWindow(const char* title);
};

// Counts a call as one inside the connector for as long as it runs. A call
// that waits (pumping messages, running the idle step, or in a send that
// serves the messages sent to its thread) may meet a script that deletes
// the connector: Delete then only marks it, the call's waits end on the
// mark, and the connector goes after the call, at its window's next
// message.
class CallInside {
 public:
  explicit CallInside(Connector& connector) : connector_(connector) { connector_.SetBusy(); }
  ~CallInside() { connector_.ResetBusy(); }
  CallInside(const CallInside&) = delete;
  CallInside& operator=(const CallInside&) = delete;

 private:
  Connector& connector_;
};

// The calling thread's processor (the registry's owner), or null.
Processor* CallingProcessor();

// The broker program to start: "zkbrok" beside the calling program (in
// `programFolder`) when it is there, else the first one in the folders of
// `searchPath` (a PATH list); its path, or "" when there is none.
std::string FindBrokerProgram(const std::string& programFolder, const char* searchPath);

// Whether the first `length` bytes of `a` equal the text `b` in code page
// 1251's lower case (Latin and Cyrillic letters fold, nothing else).
bool NamesEqual1251(const char* a, uint32_t length, const char* b);

// Overwrites the characters of a String value before it is emptied, so
// that a password does not stay readable in freed memory.
void WipeText(Variable& value);
