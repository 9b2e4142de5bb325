// TestDispatch.h: IDispatch of the server's dual interfaces, answered from
// the type library: names through DispGetIDsOfNames, calls through
// DispInvoke into the interface's own virtual-table functions.
//
// A member that raises an exception records it for the calling thread
// (RaiseException) and returns a failure; the Invoke around it turns that
// record into DISP_E_EXCEPTION with its EXCEPINFO and argument index. The
// record is per thread because a local server takes calls on several
// connection threads at once.
#pragma once

#include "platform/wincomauto.h"

namespace zktest {

// Records the exception of the running member; returns what the member
// returns. argIndex -1: no argument is blamed.
HRESULT RaiseException(const char16_t* description, LONG argIndex);

HRESULT DispatchTypeInfo(REFIID iid, UINT index, ITypeInfo** info);
HRESULT DispatchIDsOfNames(REFIID iid, REFIID riid, LPOLESTR* names, UINT count, DISPID* ids);
HRESULT DispatchInvoke(void* self, REFIID iid, DISPID id, REFIID riid, WORD flags, DISPPARAMS* params,
                       VARIANT* result, EXCEPINFO* excep, UINT* argErr);

}  // namespace zktest

// The four IDispatch functions of a class whose dual interface is iid and
// whose part for it is `part` (a pointer to that interface).
#define ZKTEST_DISPATCH(iid, part)                                                                       \
  STDMETHOD(GetTypeInfoCount)(UINT* count) override {                                                    \
    if (!count) return E_POINTER;                                                                        \
    *count = 1;                                                                                          \
    return S_OK;                                                                                         \
  }                                                                                                      \
  STDMETHOD(GetTypeInfo)(UINT index, LCID, ITypeInfo** info) override {                                 \
    return zktest::DispatchTypeInfo(iid, index, info);                                                   \
  }                                                                                                      \
  STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {      \
    return zktest::DispatchIDsOfNames(iid, riid, names, count, ids);                                     \
  }                                                                                                      \
  STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,       \
                    EXCEPINFO* excep, UINT* argErr) override {                                           \
    return zktest::DispatchInvoke(part, iid, id, riid, flags, params, result, excep, argErr);            \
  }
