/*
 * Answers IDispatch calls from type information: DispGetIDsOfNames looks up the names and
 * DispInvoke calls the object's vtable. A method fails with an exception by calling
 * RaiseException, which fills a per-thread record; DispatchInvoke empties it before the call and
 * reads it afterwards on the same thread.
 */
#include "TestDispatch.h"

#include <cstring>
#include <string>

#include "TestServerIds.h"
#include "TestTypeLib.h"

namespace zktest {

namespace {

struct Raised {
  bool raised = false;
  std::u16string description;
  LONG argIndex = -1;
};
thread_local Raised raised;

}  // namespace

HRESULT RaiseException(const char16_t* description, LONG argIndex) {
  raised.raised = true;
  raised.description = description ? description : u"";
  raised.argIndex = argIndex;
  // A direct vtable caller sees this code itself; through DispatchInvoke it becomes
  // DISP_E_EXCEPTION with the code in scode.
  return kFailScode;
}

HRESULT DispatchTypeInfo(REFIID iid, UINT index, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  return GetTestTypeInfo(iid, info);
}

HRESULT DispatchIDsOfNames(REFIID iid, REFIID riid, LPOLESTR* names, UINT count, DISPID* ids) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* info = nullptr;
  HRESULT hr = GetTestVtableInfo(iid, &info);
  if (FAILED(hr)) return hr;
  hr = DispGetIDsOfNames(info, names, count, ids);
  info->Release();
  return hr;
}

HRESULT DispatchInvoke(void* self, REFIID iid, DISPID id, REFIID riid, WORD flags, DISPPARAMS* params,
                       VARIANT* result, EXCEPINFO* excep, UINT* argErr) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* info = nullptr;
  HRESULT hr = GetTestVtableInfo(iid, &info);
  if (FAILED(hr)) return hr;
  // Objects are put as values: a put by reference of a font or picture is
  // the same put.
  if (flags & DISPATCH_PROPERTYPUTREF) flags = static_cast<WORD>((flags & ~DISPATCH_PROPERTYPUTREF) | DISPATCH_PROPERTYPUT);
  raised = Raised{};
  EXCEPINFO inner{};
  hr = DispInvoke(self, info, id, flags, params, result, &inner, argErr);
  info->Release();
  // A raised exception replaces whatever DispInvoke reported, so the strings in inner are freed
  // first.
  if (raised.raised) {
    SysFreeString(inner.bstrSource);
    SysFreeString(inner.bstrDescription);
    SysFreeString(inner.bstrHelpFile);
    if (excep) {
      std::memset(excep, 0, sizeof(*excep));
      excep->bstrSource = SysAllocString(kFailSource);
      excep->bstrDescription = SysAllocString(raised.description.c_str());
      excep->scode = kFailScode;
    }
    // The default of -1 names no argument and leaves argErr alone.
    if (raised.argIndex >= 0 && argErr) *argErr = static_cast<UINT>(raised.argIndex);
    raised = Raised{};
    return DISP_E_EXCEPTION;
  }
  // The caller takes over the strings in inner; without an excep to receive them they are freed
  // here.
  if (excep) {
    *excep = inner;
  } else {
    SysFreeString(inner.bstrSource);
    SysFreeString(inner.bstrDescription);
    SysFreeString(inner.bstrHelpFile);
  }
  return hr;
}

}  // namespace zktest
