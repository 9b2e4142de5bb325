// The server side of calls: a call read off the wire is made on the real
// interface and its results written back (ComConnection.h, ServeCall).
// Method numbers are the slots of the interface; the bodies mirror the
// proxies' in ComProxies.cpp.
#include <cstring>
#include <vector>

#include "com/remote/ComConnection.h"
#include "platform/wincomauto.h"

namespace zk::comremote {
namespace {

// Decodes one call from the request, makes it on the real object and encodes what came back.
// ServeCall picks a function by interface, that function switches on the slot number, and a slot
// it doesn't handle goes to ServeUnknown, which answers slot 0 alone and refuses AddRef, Release
// and unknown numbers. Arguments are read down to the end of the request before the object's
// method is called, so a malformed request never reaches it. READ returns from the enclosing
// function at once, so whatever is held at that point needs a destructor to free it.
#define READ(expr) \
  if (!(expr)) return RPC_E_INVALID_DATA

// Type information crosses as the library's GUID and version and the type's
// GUID; the other side finds it in its own registry.
HRESULT WriteTypeInfo(ITypeInfo* info, MessageWriter& out) {
  ITypeLib* library = nullptr;
  UINT index = 0;
  HRESULT hr = info->GetContainingTypeLib(&library, &index);
  if (FAILED(hr)) return hr;
  TLIBATTR* libAttr = nullptr;
  TYPEATTR* typeAttr = nullptr;
  hr = library->GetLibAttr(&libAttr);
  if (SUCCEEDED(hr)) hr = info->GetTypeAttr(&typeAttr);
  // Nothing is written until both attribute blocks are in hand, so a failure leaves no part of the
  // four fields in the reply.
  if (SUCCEEDED(hr)) {
    out.Guid(libAttr->guid);
    out.U16(libAttr->wMajorVerNum);
    out.U16(libAttr->wMinorVerNum);
    out.Guid(typeAttr->guid);
  }
  // Each block goes back to the object that handed it out; a pointer still null was never
  // obtained.
  if (typeAttr) info->ReleaseTypeAttr(typeAttr);
  if (libAttr) library->ReleaseTLibAttr(libAttr);
  library->Release();
  return hr;
}

HRESULT ServeUnknown(IUnknown* object, uint16_t method, MessageReader& in, MessageWriter& out) {
  if (method != 0) return RPC_E_INVALID_DATA;
  IID iid;
  READ(in.Guid(&iid) && in.AtEnd());
  IUnknown* result = nullptr;
  HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(&result));
  // A success without an object becomes E_NOINTERFACE, so the client never sees a success with
  // nothing behind it.
  if (FAILED(hr) || !result) return FAILED(hr) ? hr : E_NOINTERFACE;
  // The object is written before the reference from QueryInterface is dropped, as that may be the
  // last one.
  hr = out.Object(result, iid);
  result->Release();
  return hr;
}

HRESULT ServeInvoke(IDispatch* object, MessageReader& in, MessageWriter& out) {
  uint32_t dispid, lcid, count, named;
  uint16_t flags;
  IID iid;
  uint8_t wantResult, wantException, wantArgError;
  READ(in.U32(&dispid) && in.Guid(&iid) && in.U32(&lcid) && in.U16(&flags) && in.U32(&count) && in.U32(&named));
  // Both counts size the vectors below, so they are bounded before anything is allocated. Named
  // arguments are part of the total: 3 arguments with 2 named pass, 3 with 4 named do not.
  READ(count <= kMaxListCount && named <= count);
  std::vector<DISPID> names(named);
  for (auto& n : names) READ(in.I32(&n));
  // Declared before args and clear, so it is destroyed after them and outlives the variants read
  // with it.
  ByRefCells cells;
  std::vector<VARIANT> args(count);
  // All are initialised before the guard exists, because an early return clears every element,
  // including those not yet read.
  for (auto& a : args) VariantInit(&a);
  struct Clear {
    std::vector<VARIANT>& args;
    ~Clear() {
      for (auto& a : args) VariantClear(&a);
    }
  } clear{args};
  for (auto& a : args) {
    const HRESULT hr = in.Variant(&a, &cells);
    if (FAILED(hr)) return hr;
  }
  READ(in.U8(&wantResult) && in.U8(&wantException) && in.U8(&wantArgError) && in.AtEnd());
  DISPPARAMS params = {args.data(), names.data(), count, named};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception;
  // Zeroed because a callee that raises no exception leaves it alone, and the function pointer and
  // strings are examined below in any case.
  std::memset(&exception, 0, sizeof exception);
  // An index no argument has: what the callee leaves untouched, so that the
  // client keeps its own value then, as it does when the callee is in its
  // process.
  UINT argError = kNoArgError;
  // An output the client didn't ask for is passed as null, so the callee sees the same choice the
  // client made.
  const HRESULT hr = object->Invoke(DISPID(dispid), iid, LCID(lcid), flags, &params, wantResult ? &result : nullptr,
                                    wantException ? &exception : nullptr, wantArgError ? &argError : nullptr);
  // The deferred fill-in is a function pointer, of use only in this process, so it must run before
  // the exception is encoded.
  if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
  // Kept apart from hr: this is the state of the encoding, hr the callee's answer. The reply's
  // order is fixed: result, by-reference arguments in argument order, exception, argument index.
  HRESULT written = S_OK;
  if (wantResult) written = out.Variant(result);
  // By-reference arguments go back whatever the result, as the callee may
  // have written them before it failed.
  for (auto& a : args)
    if (SUCCEEDED(written) && (a.vt & VT_BYREF)) written = out.Variant(a);
  if (wantException) {
    // A flag byte comes first, so the reader knows whether an exception follows: for S_OK the
    // reply holds 0 here and no exception.
    out.U8(hr == DISP_E_EXCEPTION);
    if (hr == DISP_E_EXCEPTION) out.Excepinfo(exception);
  }
  if (wantArgError) out.U32(argError);
  VariantClear(&result);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  // An encoding failure wins over the callee's result, since the reply is then incomplete.
  return FAILED(written) ? written : hr;
}

// IDispatch adds four methods after the three of IUnknown, so they take slots 3 to 6.
HRESULT ServeDispatch(IDispatch* object, uint16_t method, MessageReader& in, MessageWriter& out) {
  switch (method) {
    case 3: {
      READ(in.AtEnd());
      UINT count = 0;
      const HRESULT hr = object->GetTypeInfoCount(&count);
      out.U32(count);
      return hr;
    }
    case 4: {
      uint32_t index, lcid;
      READ(in.U32(&index) && in.U32(&lcid) && in.AtEnd());
      ITypeInfo* info = nullptr;
      HRESULT hr = object->GetTypeInfo(index, lcid, &info);
      if (FAILED(hr) || !info) return FAILED(hr) ? hr : E_FAIL;
      hr = WriteTypeInfo(info, out);
      info->Release();
      return hr;
    }
    case 5: {
      IID iid;
      uint32_t count, lcid;
      READ(in.Guid(&iid) && in.U32(&count) && count <= kMaxListCount);
      // Filled with nulls so that the guard can run after a partial read: if the third of five
      // names fails, two strings are freed and the nulls are ignored.
      std::vector<BSTR> names(count, nullptr);
      struct Free {
        std::vector<BSTR>& names;
        ~Free() {
          for (BSTR b : names) SysFreeString(b);
        }
      } free{names};
      // A null string can be read without error but is refused here, as GetIDsOfNames needs a text
      // for each entry.
      for (auto& n : names) READ(in.Bstr(&n) && n);
      READ(in.U32(&lcid) && in.AtEnd());
      // The ids are sent back even when the call fails, since some names may have been found; the
      // others keep DISPID_UNKNOWN unless the callee sets them.
      std::vector<DISPID> ids(count, DISPID_UNKNOWN);
      const HRESULT hr = object->GetIDsOfNames(iid, names.data(), count, lcid, ids.data());
      for (DISPID id : ids) out.U32(uint32_t(id));
      return hr;
    }
    case 6:
      return ServeInvoke(object, in, out);
    default:
      return ServeUnknown(object, method, in, out);
  }
}

HRESULT ServeClassFactory(IClassFactory* factory, uint16_t method, MessageReader& in, MessageWriter& out) {
  switch (method) {
    case 3: {
      IID iid;
      READ(in.Guid(&iid) && in.AtEnd());
      IUnknown* object = nullptr;
      // The request carries only an IID, so no outer object is passed and aggregation is not
      // offered.
      HRESULT hr = factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&object));
      if (FAILED(hr) || !object) return FAILED(hr) ? hr : E_FAIL;
      hr = out.Object(object, iid);
      object->Release();
      return hr;
    }
    case 4: {
      uint32_t lock;
      READ(in.U32(&lock) && in.AtEnd());
      return factory->LockServer(lock != 0);
    }
    default:
      return ServeUnknown(factory, method, in, out);
  }
}

// Answers a method whose one output is an object. It takes over the caller's reference and
// releases it once the reply is written; success with a null object becomes E_FAIL.
template <class I>
HRESULT AnswerObject(HRESULT hr, I* object, REFIID iid, MessageWriter& out) {
  if (FAILED(hr) || !object) return FAILED(hr) ? hr : E_FAIL;
  hr = out.Object(object, iid);
  object->Release();
  return hr;
}

HRESULT ServeContainer(IConnectionPointContainer* container, uint16_t method, MessageReader& in, MessageWriter& out) {
  switch (method) {
    case 3: {
      READ(in.AtEnd());
      IEnumConnectionPoints* points = nullptr;
      const HRESULT hr = container->EnumConnectionPoints(&points);
      return AnswerObject(hr, points, IID_IEnumConnectionPoints, out);
    }
    case 4: {
      IID iid;
      READ(in.Guid(&iid) && in.AtEnd());
      IConnectionPoint* point = nullptr;
      const HRESULT hr = container->FindConnectionPoint(iid, &point);
      return AnswerObject(hr, point, IID_IConnectionPoint, out);
    }
    default:
      return ServeUnknown(container, method, in, out);
  }
}

HRESULT ServeEnumPoints(IEnumConnectionPoints* points, uint16_t method, MessageReader& in, MessageWriter& out) {
  switch (method) {
    case 3: {
      uint32_t wanted;
      READ(in.U32(&wanted) && wanted <= kMaxListCount && in.AtEnd());
      std::vector<IConnectionPoint*> got(wanted, nullptr);
      ULONG fetched = 0;
      HRESULT hr = points->Next(wanted, got.data(), &fetched);
      // After a failure the array is not to be relied on, and a count above the one asked for
      // would run past its end.
      if (FAILED(hr) || fetched > wanted) fetched = 0;
      out.U32(fetched);
      HRESULT written = S_OK;
      for (ULONG i = 0; i < fetched; ++i)
        if (SUCCEEDED(written)) written = out.Object(got[i], IID_IConnectionPoint);
      // A separate loop, so that every fetched point is released even when writing an earlier one
      // failed.
      for (ULONG i = 0; i < fetched; ++i)
        if (got[i]) got[i]->Release();
      // The enumerator's own code is passed on, so S_FALSE for fewer points than wanted reaches
      // the client.
      return FAILED(written) ? written : hr;
    }
    case 4: {
      uint32_t count;
      READ(in.U32(&count) && in.AtEnd());
      return points->Skip(count);
    }
    case 5:
      READ(in.AtEnd());
      return points->Reset();
    case 6: {
      READ(in.AtEnd());
      IEnumConnectionPoints* copy = nullptr;
      const HRESULT hr = points->Clone(&copy);
      return AnswerObject(hr, copy, IID_IEnumConnectionPoints, out);
    }
    default:
      return ServeUnknown(points, method, in, out);
  }
}

HRESULT ServePoint(IConnectionPoint* point, uint16_t method, MessageReader& in, MessageWriter& out) {
  switch (method) {
    case 3: {
      READ(in.AtEnd());
      IID iid = GUID_NULL;
      const HRESULT hr = point->GetConnectionInterface(&iid);
      out.Guid(iid);
      return hr;
    }
    case 4: {
      READ(in.AtEnd());
      IConnectionPointContainer* container = nullptr;
      const HRESULT hr = point->GetConnectionPointContainer(&container);
      return AnswerObject(hr, container, IID_IConnectionPointContainer, out);
    }
    case 5: {
      IUnknown* sink = nullptr;
      HRESULT hr = in.Object(IID_IUnknown, reinterpret_cast<void**>(&sink));
      if (FAILED(hr)) return hr;
      // Checked by hand and not with READ, because the sink already holds a reference that must be
      // released first.
      if (!in.AtEnd()) {
        if (sink) sink->Release();
        return RPC_E_INVALID_DATA;
      }
      DWORD cookie = 0;
      hr = point->Advise(sink, &cookie);
      // Only the reference from reading is dropped; a connection point that keeps the sink holds
      // its own.
      if (sink) sink->Release();
      out.U32(cookie);
      return hr;
    }
    case 6: {
      uint32_t cookie;
      READ(in.U32(&cookie) && in.AtEnd());
      return point->Unadvise(cookie);
    }
    default:
      return ServeUnknown(point, method, in, out);
  }
}

HRESULT ServeClassInfo(IProvideClassInfo* provider, uint16_t method, MessageReader& in, MessageWriter& out) {
  if (method != 3) return ServeUnknown(provider, method, in, out);
  READ(in.AtEnd());
  ITypeInfo* info = nullptr;
  HRESULT hr = provider->GetClassInfo(&info);
  if (FAILED(hr) || !info) return FAILED(hr) ? hr : E_FAIL;
  hr = WriteTypeInfo(info, out);
  info->Release();
  return hr;
}

}  // namespace

// The object must already be the pointer for iid, as the casts below ask nothing of it: an
// IUnknown of another interface would be called through the wrong table.
HRESULT ServeCall(IUnknown* object, REFIID iid, uint16_t method, MessageReader& in, MessageWriter& out) {
  if (iid == IID_IUnknown) return ServeUnknown(object, method, in, out);
  if (iid == IID_IClassFactory) return ServeClassFactory(static_cast<IClassFactory*>(object), method, in, out);
  if (iid == IID_IConnectionPointContainer)
    return ServeContainer(static_cast<IConnectionPointContainer*>(object), method, in, out);
  if (iid == IID_IEnumConnectionPoints)
    return ServeEnumPoints(static_cast<IEnumConnectionPoints*>(object), method, in, out);
  if (iid == IID_IConnectionPoint) return ServePoint(static_cast<IConnectionPoint*>(object), method, in, out);
  if (iid == IID_IProvideClassInfo) return ServeClassInfo(static_cast<IProvideClassInfo*>(object), method, in, out);
  // IDispatch, and every interface exported as one (ComConnection.cpp).
  return ServeDispatch(static_cast<IDispatch*>(object), method, in, out);
}

bool IsCarriedInterface(REFIID iid) { return iid != GUID_NULL; }

}  // namespace zk::comremote
