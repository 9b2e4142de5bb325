/*
 * Counts what keeps the server alive and delivers events to connected sinks through a COM
 * connection point. Objects and locks raise or lower two counters, and a hook runs after a change
 * so that its owner can test ServerIdle. Sinks sit in a list guarded by a mutex that is not
 * recursive, so calls into a sink happen outside it. Snapshot makes this possible by returning a
 * copy whose references the caller must release.
 */
#include "TestEventSource.h"

#include "TestServerIds.h"
#include "TestTypeLib.h"

namespace zktest {

namespace {

std::atomic<long> liveObjects{0};
std::atomic<long> serverLocks{0};
std::atomic<void (*)()> takenHook{nullptr};
std::atomic<void (*)()> releasedHook{nullptr};

void Taken() {
  // The hook is loaded once, so the pointer tested is the one called even if another thread
  // replaces it. No hook is set until SetLifetimeHooks runs.
  if (void (*hook)() = takenHook.load()) hook();
}

void Released() {
  if (void (*hook)() = releasedHook.load()) hook();
}

// A snapshot of connections; each entry holds one reference.
class ConnectionEnum final : public IEnumConnections {
 public:
  ConnectionEnum(std::vector<CONNECTDATA> items, size_t position) : items_(std::move(items)), position_(position) {
    // The enumerator takes references of its own; those of the list it was given stay with the
    // caller.
    for (CONNECTDATA& c : items_) c.pUnk->AddRef();
  }
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumConnections)) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++refs_; }
  STDMETHOD_(ULONG, Release)() override {
    ULONG left = --refs_;
    if (!left) {
      for (CONNECTDATA& c : items_) c.pUnk->Release();
      delete this;
    }
    return left;
  }
  STDMETHOD(Next)(ULONG count, CONNECTDATA* out, ULONG* fetched) override {
    // The fetched count may be left out only when a single item is asked for, since the result
    // code then tells everything.
    if (!out || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    for (; n < count && position_ < items_.size(); ++n, ++position_) {
      out[n] = items_[position_];
      // Each copied entry carries a reference that the caller releases.
      out[n].pUnk->AddRef();
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  STDMETHOD(Skip)(ULONG count) override {
    size_t left = items_.size() - position_;
    // Comparing with what is left avoids running past the end: with 3 items at position 1, Skip(5)
    // stops at 3 and returns S_FALSE.
    position_ += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  STDMETHOD(Reset)() override {
    position_ = 0;
    return S_OK;
  }
  STDMETHOD(Clone)(IEnumConnections** out) override {
    if (!out) return E_POINTER;
    *out = new ConnectionEnum(items_, position_);
    return S_OK;
  }

 private:
  std::vector<CONNECTDATA> items_;
  size_t position_;
  std::atomic<ULONG> refs_{1};
};

// The one connection point of an object, enumerated.
class PointEnum final : public IEnumConnectionPoints {
 public:
  // With a single item, the flag done is the whole position: false before the point, true after
  // it.
  PointEnum(IConnectionPoint* point, bool done) : point_(point), done_(done) { point_->AddRef(); }
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumConnectionPoints)) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++refs_; }
  STDMETHOD_(ULONG, Release)() override {
    ULONG left = --refs_;
    if (!left) {
      point_->Release();
      delete this;
    }
    return left;
  }
  STDMETHOD(Next)(ULONG count, IConnectionPoint** out, ULONG* fetched) override {
    if (!out || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    if (count > 0 && !done_) {
      out[0] = point_;
      point_->AddRef();
      done_ = true;
      n = 1;
    }
    if (fetched) *fetched = n;
    // Asking for 2 at the start yields the one point and S_FALSE, because fewer came than were
    // wanted.
    return n == count ? S_OK : S_FALSE;
  }
  STDMETHOD(Skip)(ULONG count) override {
    if (count == 0) return S_OK;
    bool had = !done_;
    done_ = true;
    // Only a skip of exactly one, from the start, stays within the list.
    return had && count == 1 ? S_OK : S_FALSE;
  }
  STDMETHOD(Reset)() override {
    done_ = false;
    return S_OK;
  }
  STDMETHOD(Clone)(IEnumConnectionPoints** out) override {
    if (!out) return E_POINTER;
    *out = new PointEnum(point_, done_);
    return S_OK;
  }

 private:
  IConnectionPoint* point_;
  bool done_;
  std::atomic<ULONG> refs_{1};
};

}  // namespace

long LiveObjects() { return liveObjects.load(); }
void ObjectCreated() {
  ++liveObjects;
  Taken();
}
void ObjectDestroyed() {
  // Lowered before the hook runs, so a hook that asks ServerIdle sees the new count.
  --liveObjects;
  Released();
}
void LockServer(bool lock) {
  if (lock) {
    ++serverLocks;
    Taken();
  } else {
    // An unlock without its lock is ignored, not counted below zero.
    long locks = serverLocks.load();
    // A failed exchange reloads locks and the test runs again. If two threads unlock a count of 1,
    // one takes it to 0 and the other then reads 0 and stops.
    while (locks > 0 && !serverLocks.compare_exchange_weak(locks, locks - 1)) {
    }
    // After a successful exchange locks still holds the value from before, so above zero means
    // that a lock was really dropped.
    if (locks > 0) Released();
  }
}
bool ServerIdle() { return liveObjects.load() == 0 && serverLocks.load() == 0; }
void SetLifetimeHooks(void (*taken)(), void (*released)()) {
  takenHook = taken;
  releasedHook = released;
}

EventSource::~EventSource() { UnadviseAll(); }

std::vector<CONNECTDATA> EventSource::Snapshot() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The references are taken under the lock, so a sink stays alive even if another thread
  // disconnects it meanwhile.
  for (CONNECTDATA& c : sinks_) c.pUnk->AddRef();
  return sinks_;
}

size_t EventSource::SinkCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return sinks_.size();
}

void EventSource::UnadviseAll() {
  std::vector<CONNECTDATA> gone;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Emptied under the lock and released after it: a sink's Release may run foreign code that
    // comes back here and would deadlock.
    gone.swap(sinks_);
  }
  for (CONNECTDATA& c : gone) c.pUnk->Release();
}

// Calls every sink of the snapshot even after a failure and returns the first failure code. The
// arguments are passed on unchanged, so the caller supplies them in DISPPARAMS order, the last
// argument first.
HRESULT EventSource::Fire(DISPID id, VARIANT* args, UINT count) {
  HRESULT first = S_OK;
  for (CONNECTDATA& c : Snapshot()) {
    IDispatch* sink = nullptr;
    if (SUCCEEDED(c.pUnk->QueryInterface(DIID_TestEvents, reinterpret_cast<void**>(&sink))) ||
        SUCCEEDED(c.pUnk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&sink)))) {
      DISPPARAMS params{args, nullptr, count, 0};
      EXCEPINFO excep{};
      HRESULT hr = sink->Invoke(id, IID_NULL, LOCALE_ENGLISH_US, DISPATCH_METHOD, &params, nullptr, &excep, nullptr);
      // Strings that a sink put in the exception belong to the caller. SysFreeString accepts null,
      // so unset ones need no test.
      SysFreeString(excep.bstrSource);
      SysFreeString(excep.bstrDescription);
      SysFreeString(excep.bstrHelpFile);
      if (FAILED(hr) && SUCCEEDED(first)) first = hr;
      sink->Release();
    }
    c.pUnk->Release();
  }
  return first;
}

HRESULT EventSource::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
  if (!ppEnum) return E_POINTER;
  *ppEnum = new PointEnum(&point_, false);
  return S_OK;
}

HRESULT EventSource::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
  if (!ppCP) return E_POINTER;
  if (!IsEqualIID(riid, DIID_TestEvents)) {
    *ppCP = nullptr;
    return CONNECT_E_NOCONNECTION;
  }
  *ppCP = &point_;
  AddRef();
  return S_OK;
}

HRESULT EventSource::Point::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IConnectionPoint)) {
    *ppv = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT EventSource::Point::GetConnectionInterface(IID* pIID) {
  if (!pIID) return E_POINTER;
  *pIID = DIID_TestEvents;
  return S_OK;
}

HRESULT EventSource::Point::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
  if (!ppCPC) return E_POINTER;
  *ppCPC = source_;
  source_->AddRef();
  return S_OK;
}

HRESULT EventSource::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
  if (!pdwCookie) return E_POINTER;
  *pdwCookie = 0;
  if (!pUnkSink) return E_POINTER;
  // Only a sink that can take the events is kept.
  IUnknown* sink = nullptr;
  // The reference won by the successful query becomes the list's own. The event interface is tried
  // first, then plain IDispatch, the same order Fire uses.
  if (FAILED(pUnkSink->QueryInterface(DIID_TestEvents, reinterpret_cast<void**>(&sink))) &&
      FAILED(pUnkSink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&sink))))
    return CONNECT_E_CANNOTCONNECT;
  std::lock_guard<std::mutex> lock(mutex_);
  *pdwCookie = nextCookie_++;
  sinks_.push_back(CONNECTDATA{sink, *pdwCookie});
  return S_OK;
}

HRESULT EventSource::Unadvise(DWORD dwCookie) {
  IUnknown* gone = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
      if (it->dwCookie == dwCookie) {
        // The list's reference moves to the local and is released once the lock is gone. An
        // unknown cookie finds nothing and is reported as no connection.
        gone = it->pUnk;
        sinks_.erase(it);
        break;
      }
    }
  }
  if (!gone) return CONNECT_E_NOCONNECTION;
  gone->Release();
  return S_OK;
}

HRESULT EventSource::EnumConnections(IEnumConnections** ppEnum) {
  if (!ppEnum) return E_POINTER;
  std::vector<CONNECTDATA> items = Snapshot();
  *ppEnum = new ConnectionEnum(items, 0);
  // The enumerator has added its own references by now, so those of the snapshot are given back.
  for (CONNECTDATA& c : items) c.pUnk->Release();
  return S_OK;
}

HRESULT ClassInfoOf(REFCLSID clsid, ITypeInfo** ppTI) {
  if (!ppTI) return E_POINTER;
  return GetTestTypeInfo(clsid, ppTI);
}

}  // namespace zktest
