// The client side of calls: proxies that stand for the peer's interfaces
// and turn each call into a frame (ComConnection.h). One proxy stands for
// one export, that is one object and interface; QueryInterface asks the
// peer, so that IUnknown gives the object's one identity proxy.
#include <cstring>
#include <vector>

#include "com/remote/ComConnection.h"
#include "platform/wincomauto.h"

namespace zk::comremote {
namespace {

// Asked of a pointer to learn whether it is one of the transport's proxies;
// the answer is the ProxyBase, without a reference.
constexpr IID kProxyProbe = {0x5A656C6B, 0x434F, 0x4D52, {0x80, 0x50, 0x72, 0x6F, 0x78, 0x79, 0x00, 0x01}};

// Returns from the enclosing function at once, so use it only where nothing is held that must be
// released by hand.
#define READ(expr) \
  if (!(expr)) return RPC_E_INVALID_DATA

// A type info is not proxied. The reply names it by library GUID, version and type GUID, and it is
// loaded from the type library registered on this side, so the call fails if the library is not
// registered here.
HRESULT ReadTypeInfo(MessageReader& in, ITypeInfo** out) {
  GUID library, type;
  uint16_t major, minor;
  READ(in.Guid(&library) && in.U16(&major) && in.U16(&minor) && in.Guid(&type) && in.AtEnd());
  ITypeLib* lib = nullptr;
  HRESULT hr = LoadRegTypeLib(library, major, minor, LOCALE_ENGLISH_US, &lib);
  if (FAILED(hr)) return hr;
  hr = lib->GetTypeInfoOfGuid(type, out);
  lib->Release();
  return hr;
}

// The part all proxies share: IUnknown and the helpers that send a call. Subclasses add the
// interface's own methods and send each under its place in the interface's method table:
// QueryInterface is 0, the first method after IUnknown is 3, so IDispatch::Invoke is 6.
template <class I>
class Proxy : public I, public ProxyBase {
 public:
  using ProxyBase::ProxyBase;
  IUnknown* Interface() override { return static_cast<I*>(this); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Must come before the remote path, or the probe would travel to the peer. No reference is
    // added, against the usual COM rule, and AsProxy relies on that.
    if (riid == kProxyProbe) {
      *out = static_cast<ProxyBase*>(this);
      return S_OK;
    }
    // The proxy's own interface is answered without a call. IUnknown is left out even when this
    // proxy stands for it, so that identity is settled by the peer.
    if (riid == iid && riid != IID_IUnknown) {
      AddRef();
      *out = Interface();
      return S_OK;
    }
    MessageWriter body;
    body.Guid(riid);
    return CallForObject(0, body.Take(), riid, out);
  }
  // The count is kept by the connection, so both counting methods go through it.
  ULONG STDMETHODCALLTYPE AddRef() override { return connection->AddRefProxy(this); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The connection may go with the proxy: keep it for the call.
    std::shared_ptr<Connection> keep = connection;
    return keep->ReleaseProxy(this);
  }

 protected:
  HRESULT Call(uint16_t method, const std::string& body, std::string* reply) {
    return connection->Call(objectId, iid, method, body, reply);
  }
  HRESULT CallEmpty(uint16_t method) {
    std::string reply;
    return Call(method, std::string(), &reply);
  }
  // A call that answers one interface pointer.
  HRESULT CallForObject(uint16_t method, const std::string& body, REFIID resultIid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    std::string reply;
    HRESULT hr = Call(method, body, &reply);
    if (FAILED(hr)) return hr;
    // The reader needs the connection because the reply holds an object reference; replies with
    // plain values are read without one.
    MessageReader in(reply.data(), reply.size(), connection.get());
    const HRESULT read = in.Object(resultIid, out);
    if (FAILED(read)) return read;
    // Bytes left over mean a malformed reply. The pointer just read is released first, so that a
    // failure leaves null and no stray reference.
    if (!in.AtEnd()) {
      if (*out) static_cast<IUnknown*>(*out)->Release();
      *out = nullptr;
      return RPC_E_INVALID_DATA;
    }
    // The peer's own code is passed on, so a success code other than S_OK survives.
    return hr;
  }
};

class UnknownProxy : public Proxy<IUnknown> {
 public:
  using Proxy::Proxy;
};

class DispatchProxy : public Proxy<IDispatch> {
 public:
  using Proxy::Proxy;

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    std::string reply;
    const HRESULT hr = Call(3, std::string(), &reply);
    // Only a failure without a body ends here; one that brought a body is still read, and its code
    // returned with the count.
    if (FAILED(hr) && reply.empty()) return hr;
    MessageReader in(reply.data(), reply.size());
    uint32_t n;
    READ(in.U32(&n) && in.AtEnd());
    *count = n;
    return hr;
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    MessageWriter body;
    body.U32(index);
    body.U32(lcid);
    std::string reply;
    const HRESULT hr = Call(4, body.Take(), &reply);
    if (FAILED(hr)) return hr;
    MessageReader in(reply.data(), reply.size());
    return ReadTypeInfo(in, info);
  }

  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* ids) override {
    if ((!names || !ids) && count) return E_POINTER;
    if (count > kMaxListCount) return E_INVALIDARG;
    MessageWriter body;
    body.Guid(riid);
    body.U32(count);
    // A null name returns before anything is sent.
    for (UINT i = 0; i < count; ++i) {
      if (!names[i]) return E_POINTER;
      body.Text(names[i]);
    }
    body.U32(lcid);
    std::string reply;
    const HRESULT hr = Call(5, body.Take(), &reply);
    // A failed lookup can still bring ids, as when just one of several names is unknown, so a
    // failure code alone does not stop the reading.
    if (reply.empty()) return FAILED(hr) ? hr : RPC_E_INVALID_DATA;
    MessageReader in(reply.data(), reply.size());
    // The reply carries no count of its own: it must hold exactly one id for each name asked, in
    // the same order.
    for (UINT i = 0; i < count; ++i) READ(in.I32(reinterpret_cast<int32_t*>(&ids[i])));
    READ(in.AtEnd());
    return hr;
  }

  // The request holds the member, the counts, the named ids, the arguments and three flags; the
  // reply holds the result, the by-reference values, the exception and the argument index. Neither
  // is labelled, so both sides must keep this order.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argError) override {
    // An empty set takes the place of a null pointer, so the code below needs no further test for
    // it.
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    if (!params) params = &none;
    // Named arguments are counted within cArgs, so 2 named out of 1 in total is refused.
    if (params->cArgs > kMaxListCount || params->cNamedArgs > params->cArgs) return E_INVALIDARG;
    if ((params->cArgs && !params->rgvarg) || (params->cNamedArgs && !params->rgdispidNamedArgs)) return E_POINTER;
    MessageWriter body(connection.get());
    body.U32(uint32_t(member));
    body.Guid(riid);
    body.U32(lcid);
    body.U16(flags);
    body.U32(params->cArgs);
    body.U32(params->cNamedArgs);
    for (UINT i = 0; i < params->cNamedArgs; ++i) body.U32(uint32_t(params->rgdispidNamedArgs[i]));
    for (UINT i = 0; i < params->cArgs; ++i) {
      const HRESULT hr = body.Variant(params->rgvarg[i], true);
      // An argument that cannot be written stops the call before it is sent. The index reported is
      // the position in rgvarg, and codes other than DISP_E_BADVARTYPE become a type mismatch.
      if (FAILED(hr)) {
        if (argError) *argError = i;
        return hr == DISP_E_BADVARTYPE ? hr : DISP_E_TYPEMISMATCH;
      }
    }
    // These bytes tell the peer which outputs the caller wants. The reading below skips the parts
    // whose pointer is null, so the reply must leave them out too.
    body.U8(result != nullptr);
    body.U8(exception != nullptr);
    body.U8(argError != nullptr);
    std::string reply;
    const HRESULT hr = Call(6, body.Take(), &reply);
    // A failure with a body is read on, since the exception details and the argument index matter
    // most when the call failed.
    if (FAILED(hr) && reply.empty()) return hr;
    MessageReader in(reply.data(), reply.size(), connection.get());
    if (result) {
      VariantInit(result);
      const HRESULT read = in.Variant(result);
      if (FAILED(read)) return read;
    }
    // Only by-reference arguments have a value in the reply, in rgvarg order and without an index.
    // With three arguments of which only the second is VT_BYREF, one value is read and stored
    // there.
    for (UINT i = 0; i < params->cArgs; ++i) {
      if (!(params->rgvarg[i].vt & VT_BYREF)) continue;
      VARIANT value;
      HRESULT read = in.Variant(&value);
      if (SUCCEEDED(read)) read = StoreByRef(&params->rgvarg[i], &value);
      if (FAILED(read)) return read;
    }
    if (exception) {
      uint8_t present;
      // A byte other than 0 or 1 shows that the reader is out of step with the reply.
      READ(in.U8(&present) && present <= 1);
      if (present) {
        const HRESULT read = in.Excepinfo(exception);
        if (FAILED(read)) return read;
      }
    }
    if (argError) {
      uint32_t index;
      READ(in.U32(&index));
      // The index is present whenever it was asked for; kNoArgError means no argument is to blame,
      // and the caller's variable is left alone.
      if (index != kNoArgError) *argError = index;
    }
    READ(in.AtEnd());
    return hr;
  }
};

class ClassFactoryProxy : public Proxy<IClassFactory> {
 public:
  using Proxy::Proxy;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Aggregation needs both objects in one process, so it is refused without asking the peer.
    if (outer) return CLASS_E_NOAGGREGATION;
    MessageWriter body;
    body.Guid(riid);
    return CallForObject(3, body.Take(), riid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    MessageWriter body;
    // Any nonzero BOOL is sent as 1.
    body.U32(lock ? 1 : 0);
    std::string reply;
    return Call(4, body.Take(), &reply);
  }
};

class ContainerProxy : public Proxy<IConnectionPointContainer> {
 public:
  using Proxy::Proxy;
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override {
    // A null out pointer is caught in CallForObject, before the call is sent.
    return CallForObject(3, std::string(), IID_IEnumConnectionPoints, reinterpret_cast<void**>(out));
  }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** out) override {
    MessageWriter body;
    body.Guid(riid);
    return CallForObject(4, body.Take(), IID_IConnectionPoint, reinterpret_cast<void**>(out));
  }
};

class EnumPointsProxy : public Proxy<IEnumConnectionPoints> {
 public:
  using Proxy::Proxy;
  HRESULT STDMETHODCALLTYPE Next(ULONG wanted, IConnectionPoint** points, ULONG* fetched) override {
    if (!points) return E_POINTER;
    // A larger request is cut down rather than refused; the caller learns from the fetched count
    // how many came.
    if (wanted > kMaxListCount) wanted = kMaxListCount;
    MessageWriter body;
    body.U32(wanted);
    std::string reply;
    const HRESULT hr = Call(3, body.Take(), &reply);
    // Set before the reply is examined, so every failure below reports zero.
    if (fetched) *fetched = 0;
    if (reply.empty()) return FAILED(hr) ? hr : RPC_E_INVALID_DATA;
    MessageReader in(reply.data(), reply.size(), connection.get());
    uint32_t got;
    // The bound keeps the peer from writing past the caller's array: for 2 wanted, a reply of 3 is
    // refused.
    READ(in.U32(&got) && got <= wanted);
    for (uint32_t i = 0; i < got; ++i) {
      const HRESULT read = in.Object(IID_IConnectionPoint, reinterpret_cast<void**>(&points[i]));
      if (FAILED(read)) {
        // The caller gets no count on failure, so the pointers already read are released here. A
        // null can be among them.
        for (uint32_t j = 0; j < i; ++j)
          if (points[j]) points[j]->Release();
        return read;
      }
    }
    if (fetched) *fetched = got;
    // Passes on S_FALSE, the usual answer when fewer came than were wanted.
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    MessageWriter body;
    body.U32(count);
    std::string reply;
    return Call(4, body.Take(), &reply);
  }
  HRESULT STDMETHODCALLTYPE Reset() override { return CallEmpty(5); }
  HRESULT STDMETHODCALLTYPE Clone(IEnumConnectionPoints** out) override {
    return CallForObject(6, std::string(), IID_IEnumConnectionPoints, reinterpret_cast<void**>(out));
  }
};

class PointProxy : public Proxy<IConnectionPoint> {
 public:
  using Proxy::Proxy;
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* out) override {
    if (!out) return E_POINTER;
    std::string reply;
    const HRESULT hr = Call(3, std::string(), &reply);
    if (FAILED(hr)) return hr;
    MessageReader in(reply.data(), reply.size());
    READ(in.Guid(out) && in.AtEnd());
    return hr;
  }
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override {
    return CallForObject(4, std::string(), IID_IConnectionPointContainer, reinterpret_cast<void**>(out));
  }
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    MessageWriter body(connection.get());
    // The sink goes the other way, from this process to the peer, so the writer needs the
    // connection. It is sent as IUnknown, whatever interface the connection point will ask it for.
    HRESULT hr = body.Object(sink, IID_IUnknown);
    if (FAILED(hr)) return CONNECT_E_CANNOTCONNECT;
    std::string reply;
    hr = Call(5, body.Take(), &reply);
    if (FAILED(hr)) return hr;
    MessageReader in(reply.data(), reply.size());
    uint32_t value;
    READ(in.U32(&value) && in.AtEnd());
    *cookie = value;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
    MessageWriter body;
    // The cookie is the one the peer gave in Advise, passed back unchanged.
    body.U32(cookie);
    std::string reply;
    return Call(6, body.Take(), &reply);
  }
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** out) override {
    // Not forwarded: the caller gets null and E_NOTIMPL without a call.
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
};

class ClassInfoProxy : public Proxy<IProvideClassInfo> {
 public:
  using Proxy::Proxy;
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    std::string reply;
    const HRESULT hr = Call(3, std::string(), &reply);
    if (FAILED(hr)) return hr;
    MessageReader in(reply.data(), reply.size());
    return ReadTypeInfo(in, info);
  }
};

}  // namespace

// An ordinary object does not know the probe's IID and refuses it, which gives null here. The
// pointer carries no reference, so it is good only while the caller keeps the object.
ProxyBase* AsProxy(IUnknown* object) {
  void* base = nullptr;
  if (!object || object->QueryInterface(kProxyProbe, &base) != S_OK) return nullptr;
  return static_cast<ProxyBase*>(base);
}

ProxyBase* NewProxy(std::shared_ptr<Connection> connection, uint32_t objectId, REFIID iid) {
  if (iid == IID_IUnknown) return new UnknownProxy(std::move(connection), objectId, iid);
  if (iid == IID_IClassFactory) return new ClassFactoryProxy(std::move(connection), objectId, iid);
  if (iid == IID_IConnectionPointContainer) return new ContainerProxy(std::move(connection), objectId, iid);
  if (iid == IID_IEnumConnectionPoints) return new EnumPointsProxy(std::move(connection), objectId, iid);
  if (iid == IID_IConnectionPoint) return new PointProxy(std::move(connection), objectId, iid);
  if (iid == IID_IProvideClassInfo) return new ClassInfoProxy(std::move(connection), objectId, iid);
  // Every interface not listed above is served as IDispatch. One with methods of its own needs a
  // proxy class and a line here, or calls would go through the wrong method table.
  return new DispatchProxy(std::move(connection), objectId, iid);
}

}  // namespace zk::comremote
