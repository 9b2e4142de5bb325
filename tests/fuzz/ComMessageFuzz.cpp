// libFuzzer entry point for the message decoder of the local-server
// transport: every input is read as a frame head and as call arguments (by
// reference allowed), then as an exception record, then (its first byte
// choosing the interface and method) as the body of a call served on a
// small object. A value it accepts must write back out; every object
// reference the reader made must have been released again once the values
// are cleared.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>

#include "com/remote/ComConnection.h"
#include "platform/wincomauto.h"

namespace {

using namespace zk::comremote;

class Counted : public IUnknown {
 public:
  long refs = 0;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ULONG(++refs); }
  ULONG Release() override { return ULONG(--refs); }
};

// Every reference names the one counted object; id 0 is refused.
class OneObject : public ObjectMarshal {
 public:
  Counted object;
  HRESULT Export(IUnknown*, REFIID iid, ObjectRef* ref) override {
    *ref = {RefOwner::Sender, 1, iid};
    return S_OK;
  }
  HRESULT Import(const ObjectRef& ref, void** out) override {
    if (ref.objectId == 0) return RPC_E_INVALID_DATA;
    object.AddRef();
    *out = &object;
    return S_OK;
  }
};

// Answers every call with its arguments untouched, writing by-reference
// ones and raising an exception, so that the served call writes back.
class Target : public IDispatch, public IConnectionPoint {
 public:
  HRESULT QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(UINT* count) override { return *count = 0, S_OK; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override { return *info = nullptr, DISP_E_BADINDEX; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override {
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID(i);
    return S_OK;
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO* exception,
                 UINT* argError) override {
    for (UINT i = 0; i < p->cArgs; ++i)
      if (p->rgvarg[i].vt == (VT_BYREF | VT_I4)) *p->rgvarg[i].plVal += 1;
    if (result) result->vt = VT_EMPTY;
    if (argError) *argError = 0;
    if (exception) {
      exception->bstrDescription = SysAllocString(u"fuzz");
      return DISP_E_EXCEPTION;
    }
    return S_OK;
  }
  HRESULT GetConnectionInterface(IID* iid) override { return *iid = IID_IDispatch, S_OK; }
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** out) override { return *out = nullptr, E_NOTIMPL; }
  HRESULT Advise(IUnknown*, DWORD* cookie) override { return *cookie = 1, S_OK; }
  HRESULT Unadvise(DWORD) override { return S_OK; }
  HRESULT EnumConnections(IEnumConnections** out) override { return *out = nullptr, E_NOTIMPL; }
};

void Serve(const uint8_t* data, size_t size) {
  if (size == 0) return;
  Target target;
  OneObject marshal;
  {
    MessageReader in(data + 1, size - 1, &marshal);
    MessageWriter out(&marshal);
    const uint16_t method = uint16_t(data[0] & 7);
    if (data[0] & 0x80)
      ServeCall(static_cast<IConnectionPoint*>(&target), IID_IConnectionPoint, method, in, out);
    else
      ServeCall(static_cast<IDispatch*>(&target), IID_IDispatch, method, in, out);
  }
  if (marshal.object.refs != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  FrameHead head;
  const uint8_t* body;
  size_t bodySize;
  DecodeHead(data, size, &head, &body, &bodySize);

  OneObject marshal;
  {
    MessageReader r(data, size, &marshal);
    ByRefCells cells;
    VARIANT args[4];
    int read = 0;
    while (read < 4 && r.Variant(&args[read], &cells) == S_OK) ++read;
    for (int i = 0; i < read; ++i) {
      MessageWriter w(&marshal);
      if (FAILED(w.Variant(args[i], true))) std::abort();
      VariantClear(&args[i]);
    }
  }
  if (marshal.object.refs != 0) std::abort();

  MessageReader r(data, size);
  EXCEPINFO info;
  if (r.Excepinfo(&info) == S_OK) {
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
  }
  Serve(data, size);
  return 0;
}
