// Calls, replies and references over one connection (ComConnection.h).
#include "com/remote/ComConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "com/remote/ComRunFolder.h"
#include "platform/wincomauto.h"

namespace zk::comremote {
namespace {

// Export ids are unique in the process, so an id the peer still uses after
// its object went can never name a newer one.
std::atomic<uint32_t> nextExport{1};

// The call the thread is serving now, if any: a call it makes to the same
// peer is caused by that one.
struct Serving {
  // Only compared with `this`, never followed, so it does not keep the connection alive.
  const Connection* connection = nullptr;
  uint32_t callId = 0;
};
thread_local Serving serving;

std::mutex openMutex;
// The caller must hold openMutex. The vector is never destroyed, so threads that still run while
// the process exits can use it. Its weak pointers do not keep connections open.
std::vector<std::weak_ptr<Connection>>& Open() {
  static auto* open = new std::vector<std::weak_ptr<Connection>>;
  return *open;
}

uint32_t ReplyResult(const std::string& body) {
  MessageReader r(body.data(), body.size());
  uint32_t hr = uint32_t(RPC_E_INVALID_DATA);
  r.U32(&hr);
  return hr;
}

}  // namespace

// Takes over a reference the caller already has: nothing is added here, and the last copy of the
// holder releases it once.
HeldInterface Hold(IUnknown* object) {
  return HeldInterface(object, [](IUnknown* p) { p->Release(); });
}

// Entries whose connection has gone are erased on the way, and nothing else prunes the list. The
// strong pointers returned keep each connection usable after openMutex is let go.
std::vector<std::shared_ptr<Connection>> OpenConnections() {
  std::lock_guard<std::mutex> lock(openMutex);
  std::vector<std::shared_ptr<Connection>> live;
  auto& open = Open();
  for (auto it = open.begin(); it != open.end();) {
    if (auto c = it->lock()) {
      live.push_back(std::move(c));
      ++it;
    } else {
      it = open.erase(it);
    }
  }
  return live;
}

std::shared_ptr<Connection> Connection::Start(int fd, pid_t peer) {
  std::shared_ptr<Connection> c(new Connection(fd, peer));
  {
    std::lock_guard<std::mutex> lock(openMutex);
    Open().push_back(c);
  }
  // The reader thread holds a strong pointer, so the connection lives at least until ReadLoop
  // ends, even if the caller drops its own.
  std::thread([c] { c->ReadLoop(); }).detach();
  return c;
}

Connection::~Connection() { close(fd_); }

bool Connection::Alive() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !dead_;
}

size_t Connection::ExportCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = 0;
  // Counts the references the peer holds, not the entries: one interface sent three times adds 3.
  for (auto& [id, entry] : exports_) n += entry.peerRefs;
  return n;
}

void Connection::ReadLoop() {
  std::string frame;
  while (ReadFrame(fd_, &frame)) {
    FrameHead head;
    const uint8_t* body;
    size_t bodySize;
    if (!DecodeHead(frame.data(), frame.size(), &head, &body, &bodySize)) break;
    // `body` points into `frame`, which the next read overwrites, so the content is copied before
    // it goes to another thread.
    std::string content(reinterpret_cast<const char*>(body), bodySize);
    if (head.type == FrameType::Reply) {
      std::lock_guard<std::mutex> lock(mutex_);
      // The Pending lives on the stack of the thread in Call, which removes it under this same
      // mutex; a pointer found here is therefore still good. A reply to an id that nobody waits
      // for is dropped.
      auto it = pending_.find(head.callId);
      if (it != pending_.end()) {
        it->second->reply = std::move(content);
        it->second->done = true;
        replied_.notify_all();
      }
    } else if (head.type == FrameType::Call) {
      // A call back goes to the thread that waits for the call which caused it. If we sent call 7
      // and the peer, while serving it, calls us with causeId 7, the thread waiting on 7 serves
      // it. A new thread could block on a lock that the waiting one holds.
      if (head.causeId) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = pending_.find(head.causeId);
        if (it != pending_.end()) {
          it->second->nested.push_back({head, std::move(content)});
          replied_.notify_all();
          continue;
        }
      }
      // fetch_add gives the count before this call, so exactly kMaxServedCalls can run at once.
      // Calls handed to a waiting thread above are not counted.
      if (serving_.fetch_add(1) >= kMaxServedCalls) {
        // A peer that keeps this many calls open is flooding, not calling back.
        serving_.fetch_sub(1);
        Refuse(head);
        continue;
      }
      std::thread([self = shared_from_this(), head, content = std::move(content)]() mutable {
        self->Serve(head, std::move(content));
        self->serving_.fetch_sub(1);
      }).detach();
    } else {
      break;  // greetings belong to the start of a connection only
    }
  }
  Shut();
}

void Connection::Shut() {
  // Swapped out under the lock but destroyed after it: releasing the objects runs their own code,
  // which may call back into this connection.
  std::map<uint32_t, ExportEntry> held;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dead_) return;
    dead_ = true;
    held.swap(exports_);
    replied_.notify_all();
  }
  // This ends a blocked read or write but keeps the descriptor's number taken. The destructor
  // closes it, once no thread holds the connection, so the number cannot be reused under one that
  // does.
  shutdown(fd_, SHUT_RDWR);
  // The peer is gone: the references it held go with it (as `held` does).
}

HRESULT Connection::Call(uint32_t objectId, REFIID iid, uint16_t method, const std::string& body, std::string* reply) {
  Pending pending;
  FrameHead head;
  head.type = FrameType::Call;
  head.objectId = objectId;
  head.iid = iid;
  head.method = method;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dead_) return RPC_E_DISCONNECTED;
    head.callId = nextCall_++;
    if (!head.callId) head.callId = nextCall_++;  // 0 names no call
    // Registered before the frame is sent, since the reply may arrive before WriteAll returns.
    pending_[head.callId] = &pending;
  }
  if (serving.connection == this) head.causeId = serving.callId;
  bool sent;
  {
    // Writing has a mutex of its own: frames from several threads stay whole, and a slow write
    // does not keep the reader from mutex_.
    std::lock_guard<std::mutex> lock(writeMutex_);
    sent = WriteAll(fd_, EncodeFrame(head, body));
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // Waits for the reply and meanwhile serves the calls it causes, one at a time, without the lock,
  // as Serve takes it too. Calls already queued are served even when the reply is in. A failed
  // send skips the wait and ends as RPC_E_DISCONNECTED.
  while (sent) {
    replied_.wait(lock, [&] { return pending.done || dead_ || !pending.nested.empty(); });
    if (pending.nested.empty()) break;
    Incoming call = std::move(pending.nested.front());
    pending.nested.erase(pending.nested.begin());
    lock.unlock();
    Serve(call.head, std::move(call.body));
    lock.lock();
  }
  pending_.erase(head.callId);
  if (!pending.done) return RPC_E_DISCONNECTED;
  const HRESULT hr = HRESULT(ReplyResult(pending.reply));
  // The first four bytes are the HRESULT; the rest is the method's own output. A reply shorter
  // than that leaves an empty body.
  reply->assign(pending.reply, pending.reply.size() < 4 ? pending.reply.size() : 4, std::string::npos);
  return hr;
}

void Connection::Refuse(FrameHead head) {
  MessageWriter reply;
  reply.U32(uint32_t(RPC_E_SERVERFAULT));
  head.type = FrameType::Reply;
  std::lock_guard<std::mutex> lock(writeMutex_);
  WriteAll(fd_, EncodeFrame(head, reply.Take()));
}

void Connection::Serve(FrameHead head, std::string body) {
  // A thread waiting in Call may serve a nested call while it is itself serving another, so the
  // earlier entry is kept and put back.
  const Serving outer = serving;
  serving = {this, head.callId};
  MessageReader in(body.data(), body.size(), this);
  MessageWriter out(this);
  HRESULT hr;
  if (head.objectId == 0) {
    hr = ServeProcessCall(head.method, in, out);
  } else if (head.method == kReleaseMethod && head.iid == IID_IUnknown) {
    uint32_t count = 0;
    hr = in.U32(&count) && in.AtEnd() ? S_OK : RPC_E_INVALID_DATA;
    if (hr == S_OK) ReleaseExport(head.objectId, count);
  } else {
    // Lives only in this block, so the call's reference is dropped before the reply goes out,
    // while `serving` still names this call.
    HeldInterface object;
    IID iid;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = exports_.find(head.objectId);
      if (it != exports_.end()) {
        object = it->second.interface;  // the call keeps it, whatever a release meanwhile does
        iid = it->second.iid;
      }
    }
    if (!object)
      hr = CO_E_OBJNOTCONNECTED;
    else
      hr = head.iid == iid ? ServeCall(object.get(), iid, head.method, in, out) : RPC_E_INVALID_DATA;
  }
  MessageWriter reply;
  reply.U32(uint32_t(hr));
  std::string bytes = reply.Take();
  bytes += out.Bytes();
  serving = outer;
  FrameHead answer = head;
  answer.type = FrameType::Reply;
  answer.causeId = 0;
  std::lock_guard<std::mutex> lock(writeMutex_);
  WriteAll(fd_, EncodeFrame(answer, bytes));
}

void Connection::ReleaseExport(uint32_t objectId, uint32_t count) {
  HeldInterface release;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = exports_.find(objectId);
  if (it == exports_.end()) return;
  ExportEntry& entry = it->second;
  // A count larger than what is held is cut to it: 5 given back against 3 leaves 0 and removes the
  // entry, where a plain subtraction would wrap around.
  entry.peerRefs = count >= entry.peerRefs ? 0 : entry.peerRefs - count;
  if (entry.peerRefs == 0) {
    release = std::move(entry.interface);
    exports_.erase(it);
  }
  // Declared before the guard, `release` goes after it: the object's
  // Release runs unlocked.
}

void Connection::DisconnectObject(IUnknown* identity) {
  std::vector<HeldInterface> released;  // released after the guard, unlocked
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = exports_.begin(); it != exports_.end();) {
    // One object can have an entry for each interface it was sent as, so the search goes on after
    // a match. Later calls to these ids get CO_E_OBJNOTCONNECTED.
    if (it->second.identity == identity) {
      released.push_back(std::move(it->second.interface));
      it = exports_.erase(it);
    } else {
      ++it;
    }
  }
}

HRESULT Connection::Export(IUnknown* object, REFIID iid, ObjectRef* ref) {
  // A proxy for one of the peer's own objects is sent back as the peer's id, so the peer gets its
  // real object and not a proxy to a proxy. No export is made or counted.
  if (ProxyBase* proxy = AsProxy(object); proxy && proxy->connection.get() == this && proxy->iid == iid) {
    *ref = {RefOwner::Receiver, proxy->objectId, iid};
    return S_OK;
  }
  if (!IsCarriedInterface(iid)) return E_NOINTERFACE;
  IUnknown* identity = nullptr;
  if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) || !identity)
    return E_NOINTERFACE;
  identity->Release();  // compared only; the interface reference keeps the object
  IUnknown* interface = nullptr;
  // This reference either moves into the new entry or, when an entry exists already, is released
  // as `extra`.
  if (FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&interface))) || !interface) return E_NOINTERFACE;
  if (iid != IID_IUnknown && iid != IID_IClassFactory) {
    // An interface the transport does not know crosses as IDispatch, which
    // the object must then also be.
    bool known = false;
    for (const IID* k : {&IID_IDispatch, &IID_IConnectionPointContainer, &IID_IEnumConnectionPoints,
                         &IID_IConnectionPoint, &IID_IProvideClassInfo})
      known = known || iid == *k;
    IUnknown* dispatch = nullptr;
    if (!known) {
      if (FAILED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) || !dispatch) {
        interface->Release();
        return E_NOINTERFACE;
      }
      dispatch->Release();
    }
  }
  IUnknown* extra = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dead_) {
      extra = interface;
    } else {
      for (auto& [id, entry] : exports_) {
        if (entry.identity == identity && entry.iid == iid) {
          // Each time the reference is sent counts once, to match the remoteRefs that the
          // receiving side adds in Import.
          ++entry.peerRefs;
          *ref = {RefOwner::Sender, id, iid};
          extra = interface;
          break;
        }
      }
      if (!extra) {
        const uint32_t id = nextExport++;
        exports_[id] = ExportEntry{identity, Hold(interface), iid, 1};
        *ref = {RefOwner::Sender, id, iid};
      }
    }
    if (dead_) {
      if (extra) extra->Release();
      return RPC_E_DISCONNECTED;
    }
  }
  if (extra) extra->Release();
  return S_OK;
}

HRESULT Connection::Import(const ObjectRef& ref, void** out) {
  // The peer names an object of ours. `object` keeps it alive once the lock is gone, and AddRef
  // then gives the caller a reference of its own.
  if (ref.owner == RefOwner::Receiver) {
    HeldInterface object;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = exports_.find(ref.objectId);
      if (it == exports_.end() || it->second.iid != ref.iid) return CO_E_OBJNOTCONNECTED;
      object = it->second.interface;
    }
    object->AddRef();
    *out = object.get();
    return S_OK;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!IsCarriedInterface(ref.iid) || ref.objectId == 0) return RPC_E_INVALID_DATA;
  auto it = imports_.find(ref.objectId);
  // A repeated reference shares the proxy: localRefs grows for the caller here, remoteRefs for the
  // count the peer added when it sent it.
  if (it != imports_.end() && it->second->iid == ref.iid) {
    ++it->second->localRefs;
    ++it->second->remoteRefs;
    *out = it->second->Interface();
    return S_OK;
  }
  // An id stands for one interface of one object, so a known id with another iid is a malformed
  // message.
  if (it != imports_.end()) return RPC_E_INVALID_DATA;
  ProxyBase* proxy = NewProxy(shared_from_this(), ref.objectId, ref.iid);
  if (!proxy) return E_OUTOFMEMORY;
  imports_[ref.objectId] = proxy;
  *out = proxy->Interface();
  return S_OK;
}

ULONG Connection::AddRefProxy(ProxyBase* proxy) {
  std::lock_guard<std::mutex> lock(mutex_);
  return ++proxy->localRefs;
}

ULONG Connection::ReleaseProxy(ProxyBase* proxy) {
  uint32_t giveBack;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (proxy->localRefs == 0) return 0;
    if (--proxy->localRefs) return proxy->localRefs;
    // Forgotten under the same lock that saw the count reach 0, so an Import of this id from now
    // on makes a new proxy instead of reviving this one.
    imports_.erase(proxy->objectId);
    giveBack = proxy->remoteRefs;
  }
  MessageWriter body;
  body.U32(giveBack);
  std::string reply;
  // Gives back all the peer's counts in one message and waits for its answer, serving calls it
  // causes meanwhile. The result is ignored: if the connection is gone, the peer has dropped the
  // references anyway.
  Call(proxy->objectId, IID_IUnknown, kReleaseMethod, body.Take(), &reply);
  delete proxy;  // the proxy's own reference to this connection may be the last
  return 0;
}

}  // namespace zk::comremote
