// The OLE advise holder: the advise sinks of an embedded object, told of
// its saves, closes and renames.
#include <windows.h>

#include "com/SnapshotEnum.h"
#include "com/activation/StatDataEnum.h"
#include "platform/wincomole.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace zk::com {
namespace {

// The constructor and destructor pair one AddRef with one Release per item, which holds because
// items_ does not change in between. Clone goes through the same constructor, so a clone has
// references of its own and can outlive the original.
class StatDataEnum final : public SnapshotEnum<StatDataEnum, IEnumSTATDATA, IID_IEnumSTATDATA, STATDATA> {
 public:
  // Each sink of the snapshot is referenced once.
  explicit StatDataEnum(const std::vector<STATDATA>& entries) : SnapshotEnum(entries) {
    for (STATDATA& e : items_)
      if (e.pAdvSink) e.pAdvSink->AddRef();
  }
  ~StatDataEnum() {
    for (STATDATA& e : items_)
      if (e.pAdvSink) e.pAdvSink->Release();
  }
  // Each entry handed out carries its own reference, which the caller must release.
  HRESULT Next(ULONG celt, STATDATA* rgelt, ULONG* pceltFetched) override {
    return Fill(celt, rgelt, pceltFetched, [](const STATDATA& item, STATDATA& entry) {
      entry = item;
      if (entry.pAdvSink) entry.pAdvSink->AddRef();
    });
  }
};

// lock_ guards connections_ and next_. It is not recursive, so calls that can run a sink's code
// and come back here, such as its notifications or its last Release, are made outside it.
class AdviseHolder final : public IOleAdviseHolder {
 public:
  ~AdviseHolder() {
    for (const Connection& c : connections_) c.sink->Release();
  }
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid != IID_IUnknown && riid != IID_IOleAdviseHolder) return E_NOINTERFACE;
    *out = static_cast<IOleAdviseHolder*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT Advise(IAdviseSink* pAdvise, DWORD* pdwConnection) override {
    // Cleared first, so a refused call leaves 0, which is never the first cookie.
    if (pdwConnection) *pdwConnection = 0;
    if (!pAdvise || !pdwConnection) return E_INVALIDARG;
    pAdvise->AddRef();
    std::lock_guard<std::mutex> hold(lock_);
    connections_.push_back({next_, pAdvise});
    *pdwConnection = next_++;
    return S_OK;
  }
  HRESULT Unadvise(DWORD dwConnection) override {
    IAdviseSink* sink = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock_);
      for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if (it->cookie != dwConnection) continue;
        // Taking the sink out of the list moves its reference to this local; it is released after
        // the lock is gone, since that may destroy the sink.
        sink = it->sink;
        connections_.erase(it);
        break;
      }
    }
    // Also the answer for a cookie that was already unadvised.
    if (!sink) return OLE_E_NOCONNECTION;
    sink->Release();
    return S_OK;
  }
  HRESULT EnumAdvise(IEnumSTATDATA** ppenumAdvise) override {
    if (!ppenumAdvise) return E_INVALIDARG;
    std::vector<STATDATA> entries;
    {
      std::lock_guard<std::mutex> hold(lock_);
      for (const Connection& c : connections_) {
        STATDATA d;
        // Only the sink and the cookie are filled in; the other fields stay zero.
        std::memset(&d, 0, sizeof d);
        d.pAdvSink = c.sink;
        d.dwConnection = c.cookie;
        entries.push_back(d);
      }
    }
    *ppenumAdvise = NewStatDataEnum(entries);
    return S_OK;
  }
  HRESULT SendOnRename(IMoniker* pmk) override {
    Send([pmk](IAdviseSink* s) { s->OnRename(pmk); });
    return S_OK;
  }
  HRESULT SendOnSave() override {
    Send([](IAdviseSink* s) { s->OnSave(); });
    return S_OK;
  }
  HRESULT SendOnClose() override {
    Send([](IAdviseSink* s) { s->OnClose(); });
    return S_OK;
  }

 private:
  struct Connection {
    DWORD cookie;       // from 1
    IAdviseSink* sink;  // one reference
  };

  // Tells each sink; a sink may unadvise (itself or others) meanwhile, so
  // the calls go to a referenced copy of the list, outside the lock.
  template <typename Tell>
  void Send(Tell tell) {
    std::vector<IAdviseSink*> sinks;
    {
      std::lock_guard<std::mutex> hold(lock_);
      for (const Connection& c : connections_) {
        // Referenced under the lock, so that an Unadvise on another thread cannot drop the last
        // reference before the sink is told.
        c.sink->AddRef();
        sinks.push_back(c.sink);
      }
    }
    // The round is fixed by now: if the first of two sinks unadvises the second, the second is
    // still told once, and a sink added meanwhile waits for the next event.
    for (IAdviseSink* sink : sinks) {
      tell(sink);
      sink->Release();
    }
  }

  std::atomic<ULONG> refs_{1};
  std::mutex lock_;
  std::vector<Connection> connections_;
  DWORD next_ = 1;
};

}  // namespace

// The enumerator starts with one reference, which belongs to the caller.
IEnumSTATDATA* NewStatDataEnum(const std::vector<STATDATA>& entries) { return new StatDataEnum(entries); }

}  // namespace zk::com

// The holder starts with one reference, owned by the caller, and with no connections.
HRESULT CreateOleAdviseHolder(IOleAdviseHolder** ppOAHolder) {
  if (!ppOAHolder) return E_INVALIDARG;
  *ppOAHolder = new zk::com::AdviseHolder;
  return S_OK;
}
