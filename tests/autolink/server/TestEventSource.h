// TestEventSource.h: what every object of the test server shares: the
// count of live objects, and the connection point of its event interface.
//
// Each object has one outgoing interface (TestEvents) and therefore one
// connection point, a part of the object that counts its references on the
// object. The sinks are kept by cookie, each with one reference, and get
// the events through IDispatch::Invoke in the order they were advised;
// firing works on a copy of the list, so a sink may unadvise meanwhile.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/wincomauto.h"

namespace zktest {

// Objects of the server alive now (applications, controls, documents), and
// locks taken with IClassFactory::LockServer. The local server counts each
// of them as a reference of its process too (the hooks), so that the last
// one going suspends its class objects and ends it.
long LiveObjects();
void ObjectCreated();
void ObjectDestroyed();
void LockServer(bool lock);
bool ServerIdle();
void SetLifetimeHooks(void (*taken)(), void (*released)());

class EventSource : public IConnectionPointContainer {
 public:
  // outer is the object: the parts' references are its references.
  explicit EventSource(IUnknown* outer) : outer_(outer) {}
  ~EventSource();
  EventSource(const EventSource&) = delete;
  EventSource& operator=(const EventSource&) = delete;

  IConnectionPointContainer* Container() { return this; }

  // Calls member id of every sink with args (last argument first); the
  // first failing answer is returned, after every sink was called.
  HRESULT Fire(DISPID id, VARIANT* args, UINT count);
  size_t SinkCount();
  // Drops every sink (the object is closing).
  void UnadviseAll();

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override { return outer_->QueryInterface(riid, ppv); }
  STDMETHOD_(ULONG, AddRef)() override { return outer_->AddRef(); }
  STDMETHOD_(ULONG, Release)() override { return outer_->Release(); }

  STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** ppEnum) override;
  STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** ppCP) override;

 private:
  // The connection point is an object of its own identity, which answers
  // IConnectionPoint (a transport asks for it before the point crosses);
  // its references keep the whole object alive.
  class Point final : public IConnectionPoint {
   public:
    explicit Point(EventSource* source) : source_(source) {}
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override { return source_->AddRef(); }
    STDMETHOD_(ULONG, Release)() override { return source_->Release(); }
    STDMETHOD(GetConnectionInterface)(IID* pIID) override;
    STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** ppCPC) override;
    STDMETHOD(Advise)(IUnknown* pUnkSink, DWORD* pdwCookie) override { return source_->Advise(pUnkSink, pdwCookie); }
    STDMETHOD(Unadvise)(DWORD dwCookie) override { return source_->Unadvise(dwCookie); }
    STDMETHOD(EnumConnections)(IEnumConnections** ppEnum) override { return source_->EnumConnections(ppEnum); }

   private:
    EventSource* source_;
  };

  HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie);
  HRESULT Unadvise(DWORD dwCookie);
  HRESULT EnumConnections(IEnumConnections** ppEnum);
  std::vector<CONNECTDATA> Snapshot();

  IUnknown* outer_;
  std::mutex mutex_;
  std::vector<CONNECTDATA> sinks_;
  DWORD nextCookie_ = 1;
  Point point_{this};
};

// The common part of IProvideClassInfo: the coclass of clsid.
HRESULT ClassInfoOf(REFCLSID clsid, ITypeInfo** ppTI);

}  // namespace zktest
