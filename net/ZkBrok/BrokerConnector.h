// BrokerConnector: the connector of the network object broker, both the one
// listening connector and every connection it makes.
//
// The listening connector is a named connector ("ZkBroker" /
// "ZelkObjectBroker") that local clients find by the window search, and it
// listens on TCP port 1987 for brokers of other machines. Each connection
// it makes, for a local window (502) or for a TCP caller, is a child of it
// with a worker thread and a processor of its own; the thread owns the
// connection's window and runs its message loop until the window goes.
//
// A worker costs a thread stack (WORKER_STACK) and a processor, and a
// 32-bit process has room for a few thousand of them at most, while a TCP
// caller costs only a descriptor. So a TCP caller is accepted at once and
// waits as a bare socket in the listener's list of callers until its first
// bytes arrive; only then is its worker made. A caller that sent nothing
// within the log-in limit (LoginTimeout of [ZkBrok], 10 s) is closed, and
// so is a connection whose log-in (602 or 603) was not granted within it.
// When no worker can be made, or no descriptor is left, the caller is
// accepted and closed with a log line: accepting always goes on.
//
// A connection joins two parties that never talk directly: its peer window
// (the local client, or the target connector the connection reached on this
// machine) and the TCP link to the broker of the other machine. What comes
// from the window goes over TCP and what comes over TCP is queued for the
// window (the delivery queue), command by command as the broker's tables
// say. The connection never uses its own socket for the inherited sends:
// IsDirectSocket is 0, and only the relay code below sends over TCP.
//
// A relay (602 connect, 603 start, from the local client) runs through the
// steps resolving, connecting and answer pending, each watched by the
// window's one-second timer with the time-out of 30 seconds; every failure
// is answered to the client with a code (BrokerRequests.h), except the
// time-outs after the TCP connection was made, which end the connection.
#pragma once

#include <stdint.h>

#include <atomic>
#include <deque>
#include <string>
#include <vector>

#include "BrokerRequests.h"
#include "Connector.h"

class Interpreter;

namespace zkbrok {

// What the whole program shares with its connectors.
struct BrokerSettings {
  std::string LogPath;
  uint32_t ListenAddress = 0;   // network order; 0 for every address
  Interpreter* Main = nullptr;  // makes the worker threads' processors
  int LoginSeconds = 10;        // how long a TCP caller may go without a granted log-in
};
BrokerSettings& Settings();

// The text of the box for a failed start of the sockets, by WSAStartup's
// code.
const char* StartupFailureText(int code);

class BrokerConnector : public Connector {
 public:
  enum : int { TIME_OUT = 30, MAX_CONNECTIONS = 8192, BROKER_PORT = 1987 };
  // A worker's stack: its message loop, a relay step or a served request,
  // never a script; the system's default (8 MiB) would let about 500 of
  // them fill a 32-bit address space. The address sanitizer's frames are
  // several times larger.
#if defined(__SANITIZE_ADDRESS__)
  enum : unsigned { WORKER_STACK = 1024u << 10, MAX_WORKERS = 2048 };
#else
  enum : unsigned { WORKER_STACK = 256u << 10, MAX_WORKERS = 2048 };
#endif
  enum : int { LOGIN_TIME_OUT = 10 };
  enum : int { LOOKUP_BUFFER = 1024 };

  // The listening connector, on the calling thread; `listenHost` names the
  // host or dotted address to listen on (null or empty: every address).
  // `recover` runs once when the port cannot be bound, before the retry.
  BrokerConnector(Processor* processor, const char* listenHost, void (*recover)(BrokerConnector&));
  // A connection of the listening connector; `caller` is the remote
  // broker's address (network order), 0 for a local client.
  BrokerConnector(Processor* processor, BrokerConnector* listener, uint32_t caller, bool remote);
  ~BrokerConnector() override;

  long GetConnection(unsigned peer, const char* account, const char* password) override;
  int IsDirectSocket() override { return 0; }
  void OnTimer() override;
  void OnAccept() override;
  void OnClose() override;
  int GetConnectionNumber() override { return number; }
  void OnConnectError(unsigned long word) override;
  void ProcessNetMessage(long command, Variable& value) override;
  long MessageProc(unsigned command, unsigned long parameter) override;
  int CheckContact() override;
  int OwnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  // The listening connector has its sockets and its listening socket.
  int IsReady() const { return ready; }
  bool IsListening() const { return listening; }
  int QueueLength() const { return (int)queue.size(); }
  // TCP callers accepted that have sent nothing yet.
  int CallerCount() const { return (int)callers.size(); }
  // The address the listening connector binds (network order, 0 for every
  // address), known once it tried.
  uint32_t BindAddress() const { return bindAddress; }
  // Asks every connection to close its window on its own thread.
  void EndConnections();

 private:
  enum class Step { None, Resolving, Connecting, AnswerPending };
  struct QueueItem {
    Variable value;   // a serialized String
    HWND window = 0;
    uint32_t word = 0;
    int inDelivery = 0;
    long result = 0;
  };
  struct WorkerStart;
  // A TCP caller accepted by the listener that has sent nothing yet.
  struct Caller {
    ConnectorSocket Socket = NO_SOCKET;
    uint32_t Address = 0;  // network order
    uint32_t Since = 0;    // GetTickCount at its accept
  };

  void InitSockServer(const char* host, void (*recover)(BrokerConnector&));
  int OpenListeningSocket(const char* host);
  // A worker thread's whole life: the processor, the connection, its loop.
  static void RunWorker(WorkerStart* start);
  // Tells the starter the worker is done with the record (or frees a
  // detached one).
  static void FinishStart(WorkerStart* start);
  // Starts a worker's thread within MAX_WORKERS; false when none was made.
  static bool LaunchWorker(WorkerStart* start);
  // Starts a worker and waits for it with the lock given up; its result
  // (0 when no worker could be made).
  long StartWorker(WorkerStart& start);
  // Waits, with the lock given up, until no detached worker is starting.
  void WaitForStartingWorkers();

  // ---- TCP callers at the listener
  // Accepts what waits in the backlog (a bounded number per event).
  void AcceptCallers();
  // Accepts one caller when no descriptor is left, and closes it.
  void RefuseForLackOfDescriptors();
  void OnCallerEvent(ConnectorSocket socket, unsigned long word);
  // The caller's first bytes are there: its worker takes it over.
  void HandOver(const Caller& caller);
  void CloseSilentCallers();
  void Refuse(ConnectorSocket socket, uint32_t address, const char* reason);

  // ---- relay at the local broker
  void Relay(Variable& request, bool connect);
  void Resolved(uint32_t address);
  void OnLookupReply(unsigned long reply);
  void RunStep();
  void FailRelay(int code);
  void AnswerClient(Variable& answer);
  void AnswerClient(int code);
  void CloseLink();
  // Overwrites the password field of a request value and empties it.
  static void WipeRequest(Variable& value);

  // ---- serving at the remote broker
  void Serve(Variable& request, bool connect);
  void SendAnswerCode(int code);

  // ---- towards the peer window
  void QueueToPeer(uint32_t word, Variable& value);
  void DeliverQueue();
  // Takes the value of a window message as its bytes, unserialized when
  // `unserialize`; false when the peer's buffer was damaged.
  bool TakeFromWindow(Variable& value, unsigned long id, int unserialize);

  bool listening = false;
  uint32_t bindAddress = 0;
  int ready = 0;
  int number = 0;
  int answerPending = 0;
  int answerCode = 0;
  Variable* request = nullptr;
  int requestIsConnect = 0;
  char lookupBuffer[LOOKUP_BUFFER] = {};
  uint32_t resolvedAddress = 0;
  uint32_t stepStart = 0;
  Step step = Step::None;
  std::deque<QueueItem*> queue;
  // Listener: the callers waiting for their first bytes, and a descriptor
  // kept in reserve so that a caller can be accepted and closed when the
  // process has no other left.
  std::vector<Caller> callers;
  ConnectorSocket spareDescriptor = NO_SOCKET;
  std::atomic<int32_t> startsPending{0};  // detached workers not yet past their start
  // Connection for a TCP caller: when it was accepted, and whether its
  // log-in was granted.
  bool fromNetwork = false;
  uint32_t acceptedAt = 0;
  bool loggedIn = false;
};

// The worker threads still running.
std::atomic<int32_t>& WorkerCount();

}  // namespace zkbrok
