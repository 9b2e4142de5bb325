// One connection between two processes of the local-server transport.
//
// A connection is symmetric: either side exports objects to the other and
// calls the other's exports, since interface pointers cross both ways (a
// client's event sink reaches the server as a proxy). A reader thread takes
// the frames off the socket: a reply wakes the call that waits for it. A
// call made while the peer served one of ours (an event fired during a
// call, a sink calling back) is run by the thread that waits for ours, so a
// script host gets its callbacks on the thread that made the call and
// nested calls never wait for each other; any other call is served on a
// thread of its own. There are no apartments.
//
// References: an export entry holds one reference to the object for the
// interface it was exported as and counts how often it went to the peer;
// the peer's proxy counts those arrivals and, when its own last reference
// goes, gives them all back in one release call. An entry whose count
// reaches 0 releases its object. When the connection ends, every entry the
// peer held is released, and every call still waiting fails at once with
// RPC_E_DISCONNECTED, as do later ones.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "com/remote/ComMessage.h"

namespace zk::comremote {

class Connection;

// Calls the peer answers for the process as a whole (object id 0).
enum ProcessMethod : uint16_t {
  kGetClassObject = 1,   // CLSID, IID -> the published class object
  kGetActiveObject = 2,  // cookie -> the running object's IUnknown
};

// Calls of one peer served at once; more are answered RPC_E_SERVERFAULT.
constexpr int kMaxServedCalls = 256;

// A release of the peer's references (object id, method 2 of IUnknown).
constexpr uint16_t kReleaseMethod = 2;

// The side of a proxy that the connection keeps; the interface part is the
// proxy class's (ComProxies.cpp). Counts are changed under the connection's lock.
class ProxyBase {
 public:
  ProxyBase(std::shared_ptr<Connection> connection, uint32_t objectId, REFIID iid)
      : connection(std::move(connection)), objectId(objectId), iid(iid) {}
  virtual ~ProxyBase() = default;
  virtual IUnknown* Interface() = 0;

  std::shared_ptr<Connection> connection;
  const uint32_t objectId;  // the peer's export
  const IID iid;            // the interface the proxy stands for
  ULONG localRefs = 1;      // references of this process
  uint32_t remoteRefs = 1;  // arrivals of the peer's reference, given back together
};

// The proxy of a pointer that is one, else null (no reference added).
ProxyBase* AsProxy(IUnknown* object);
// A new proxy of the peer's object for an interface the transport carries.
ProxyBase* NewProxy(std::shared_ptr<Connection> connection, uint32_t objectId, REFIID iid);
// Serves one call on an exported interface (ComServedCalls.cpp): answers
// the method's result, and `out` receives what follows it in the reply.
HRESULT ServeCall(IUnknown* object, REFIID iid, uint16_t method, MessageReader& in, MessageWriter& out);
// Serves a call on the process (ComRemote.cpp).
HRESULT ServeProcessCall(uint16_t method, MessageReader& in, MessageWriter& out);
// Whether an interface id may name a proxy: any but GUID_NULL. Which
// interfaces of an object may cross is decided when it is exported (a known
// one, or one whose object also answers IDispatch).
bool IsCarriedInterface(REFIID iid);

// One reference to an interface, released when the last copy goes. The
// copies let a call keep its object while the lock is let go, since an
// object's AddRef and Release may wait for another thread (a host moves them
// to its main thread) and must never run under the connection's lock.
using HeldInterface = std::shared_ptr<IUnknown>;
// Takes over the reference of `object`.
HeldInterface Hold(IUnknown* object);

class Connection : public ObjectMarshal, public std::enable_shared_from_this<Connection> {
 public:
  // Takes the socket of a greeted peer and starts reading it.
  static std::shared_ptr<Connection> Start(int fd, pid_t peer);
  ~Connection();

  // Sends a call and waits for its reply; *reply is the reply's body after
  // the method's result, which is answered. RPC_E_DISCONNECTED when the
  // connection ends first or has ended.
  HRESULT Call(uint32_t objectId, REFIID iid, uint16_t method, const std::string& body, std::string* reply);

  ULONG AddRefProxy(ProxyBase* proxy);
  ULONG ReleaseProxy(ProxyBase* proxy);

  // Drops every export of the object, releasing its references; the peer's
  // calls on them then answer CO_E_OBJNOTCONNECTED.
  void DisconnectObject(IUnknown* identity);
  bool Alive();
  pid_t Peer() const { return peer_; }
  // How many exports the peer holds (for tests and diagnostics).
  size_t ExportCount();

  HRESULT Export(IUnknown* object, REFIID iid, ObjectRef* ref) override;
  HRESULT Import(const ObjectRef& ref, void** out) override;

 private:
  struct ExportEntry {
    IUnknown* identity;     // the object's IUnknown, compared only
    HeldInterface interface;  // for `iid`; a call being served keeps a copy
    IID iid;
    uint32_t peerRefs;      // references the peer holds
  };
  struct Incoming {
    FrameHead head;
    std::string body;
  };
  struct Pending {
    bool done = false;
    std::string reply;
    std::vector<Incoming> nested;  // calls the peer made while serving this one
  };

  Connection(int fd, pid_t peer) : fd_(fd), peer_(peer) {}
  void ReadLoop();
  void Serve(FrameHead head, std::string body);
  void Refuse(FrameHead head);
  void Shut();
  void ReleaseExport(uint32_t objectId, uint32_t count);

  const int fd_;
  const pid_t peer_;
  std::mutex writeMutex_;
  std::mutex mutex_;
  std::condition_variable replied_;
  bool dead_ = false;
  uint32_t nextCall_ = 1;
  std::map<uint32_t, Pending*> pending_;
  std::map<uint32_t, ExportEntry> exports_;
  std::map<uint32_t, ProxyBase*> imports_;
  std::atomic<int> serving_{0};  // calls of the peer being served now
};

// Every connection of the process that is still open.
std::vector<std::shared_ptr<Connection>> OpenConnections();

}  // namespace zk::comremote
