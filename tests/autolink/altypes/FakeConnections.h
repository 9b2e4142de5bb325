// A connectable server for the event tests: one outgoing interface with
// one connection point that holds one advised sink, and a way to fire an
// event at it as a server would (arguments last first).
#pragma once

#include <vector>

#include "DeclareFixture.h"
#include "platform/wincomauto.h"

namespace altest {

inline constexpr IID kEventsIid = {0x5a1e0001, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// One outgoing interface with one advised sink at a time.
class FakePoint : public IConnectionPoint {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refCount; }
  ULONG Release() override { return --refCount; }
  HRESULT GetConnectionInterface(IID* iid) override {
    *iid = kEventsIid;
    return S_OK;
  }
  HRESULT GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
  HRESULT Advise(IUnknown* unknown, DWORD* cookie) override {
    if (sink) return CONNECT_E_ADVISELIMIT;
    unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&sink));
    *cookie = 41;
    return S_OK;
  }
  HRESULT Unadvise(DWORD cookie) override {
    if (cookie != 41 || !sink) return CONNECT_E_NOCONNECTION;
    ++unadvised;
    sink->Release();
    sink = nullptr;
    return S_OK;
  }
  HRESULT EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

  IDispatch* sink = nullptr;
  int unadvised = 0;
  long refCount = 1;
};

class FakeEnumPoints : public IEnumConnectionPoints {
 public:
  explicit FakeEnumPoints(IConnectionPoint* p) : point(p) {}
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override {
    delete this;
    return 0;
  }
  HRESULT Next(ULONG, IConnectionPoint** out, ULONG* fetched) override {
    if (given) {
      *fetched = 0;
      return S_FALSE;
    }
    given = true;
    point->AddRef();
    *out = point;
    *fetched = 1;
    return S_OK;
  }
  HRESULT Skip(ULONG) override { return E_NOTIMPL; }
  HRESULT Reset() override { return E_NOTIMPL; }
  HRESULT Clone(IEnumConnectionPoints**) override { return E_NOTIMPL; }

  IConnectionPoint* point;
  bool given = false;
};

class FakeContainer : public IConnectionPointContainer {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** out) override {
    *out = new FakeEnumPoints(&point);
    return S_OK;
  }
  HRESULT FindConnectionPoint(REFIID, IConnectionPoint**) override { return E_NOTIMPL; }
  FakePoint point;
};

class ConnectableServer : public BareDispatch {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IConnectionPointContainer)) {
      *out = &container;
      return S_OK;
    }
    return BareDispatch::QueryInterface(riid, out);
  }
  // Fires the event with the arguments in declaration order (handed over
  // last first, as servers do).
  HRESULT Fire(DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result = nullptr,
               std::vector<DISPID> named = {}, EXCEPINFO* info = nullptr) {
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), named.empty() ? nullptr : named.data(), static_cast<UINT>(reversed.size()),
                      static_cast<UINT>(named.size())};
    if (!named.empty()) params.rgvarg = args.data();  // named ones are given as they stand
    IDispatch* sink = container.point.sink;
    return sink ? sink->Invoke(id, IID_NULL, 0x0409, flags, &params, result, info, nullptr) : E_UNEXPECTED;
  }
  FakeContainer container;
};

inline VARIANT Int(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

}  // namespace altest
