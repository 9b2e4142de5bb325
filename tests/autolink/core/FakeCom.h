// Small COM objects of the tests' own: a dispatch object with one type
// information in one type library. They count their references (and are
// never freed by Release, so a test can check the count after the object
// under test is gone) and answer as each test sets them up. A call of
// IDispatch::Invoke is handed to `OnInvoke`, which sees the arguments as the
// server would.
#pragma once

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/wincomauto.h"

namespace comtest {

// Used both as the default GUID of FakeTypeInfo and as the extra interface of FakeDispatch, so a
// type found by name leads to an interface the server can answer.
inline constexpr GUID kOtherInterface = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

// Keeps the low byte of each character, which is exact for the plain ASCII names of the tests. A
// null pointer gives an empty string.
inline std::string Ansi(const OLECHAR* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

struct FakeTypeLib;

// Only the type attributes and the way to the containing library give real answers; the other
// queries return E_NOTIMPL. `library` is a plain pointer without a reference, so the test has to
// keep the library alive as long as this object is used.
struct FakeTypeInfo : ITypeInfo {
  ULONG refs = 1;
  GUID guid = kOtherInterface;
  FakeTypeLib* library = nullptr;
  HRESULT containingResult = S_OK;

  // Every interface is refused, even IUnknown, so the object can be used only through the
  // ITypeInfo pointer it was handed out as.
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  // The structure starts zeroed, so the function and variable counts are 0 and a caller that goes
  // by them does not reach the unimplemented descriptions. It is allocated for each call and freed
  // by ReleaseTypeAttr.
  HRESULT GetTypeAttr(TYPEATTR** attr) override {
    *attr = new TYPEATTR();
    (*attr)->guid = guid;
    (*attr)->typekind = TKIND_DISPATCH;
    return S_OK;
  }
  HRESULT GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }
  HRESULT GetFuncDesc(UINT, FUNCDESC**) override { return E_NOTIMPL; }
  HRESULT GetVarDesc(UINT, VARDESC**) override { return E_NOTIMPL; }
  HRESULT GetNames(MEMBERID, BSTR*, UINT, UINT*) override { return E_NOTIMPL; }
  HRESULT GetRefTypeOfImplType(UINT, HREFTYPE*) override { return E_NOTIMPL; }
  HRESULT GetImplTypeFlags(UINT, INT*) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(LPOLESTR*, UINT, MEMBERID*) override { return E_NOTIMPL; }
  HRESULT Invoke(PVOID, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  HRESULT GetDocumentation(MEMBERID, BSTR*, BSTR*, DWORD*, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
  HRESULT GetRefTypeInfo(HREFTYPE, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT AddressOfMember(MEMBERID, INVOKEKIND, PVOID*) override { return E_NOTIMPL; }
  HRESULT CreateInstance(IUnknown*, REFIID, PVOID*) override { return E_NOTIMPL; }
  HRESULT GetMops(MEMBERID, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetContainingTypeLib(ITypeLib** library, UINT* index) override;
  void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }
  void ReleaseFuncDesc(FUNCDESC*) override {}
  void ReleaseVarDesc(VARDESC*) override {}
};

struct FakeTypeLib : ITypeLib {
  ULONG refs = 1;
  LCID lcid = 0x0407;
  // FindName finds `known` (when set) under `knownName`; otherwise it
  // answers `findResult` with nothing found.
  FakeTypeInfo* known = nullptr;
  std::string knownName;
  HRESULT findResult = S_OK;
  // Seen only by GetTypeInfoCount and GetTypeInfo. FindName does not look here, so a type that is
  // to be found by name must be set in `known` as well.
  std::vector<FakeTypeInfo*> types;

  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  UINT GetTypeInfoCount() override { return static_cast<UINT>(types.size()); }
  HRESULT GetTypeInfo(UINT index, ITypeInfo** out) override {
    // `out` is left as it was for an index past the end.
    if (index >= types.size()) return TYPE_E_ELEMENTNOTFOUND;
    types[index]->AddRef();
    *out = types[index];
    return S_OK;
  }
  HRESULT GetTypeInfoType(UINT, TYPEKIND*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfoOfGuid(REFGUID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetLibAttr(TLIBATTR** attr) override {
    *attr = new TLIBATTR();
    (*attr)->lcid = lcid;
    return S_OK;
  }
  HRESULT GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }
  HRESULT GetDocumentation(INT, BSTR*, BSTR*, DWORD*, BSTR*) override { return E_NOTIMPL; }
  HRESULT IsName(LPOLESTR, ULONG, BOOL*) override { return E_NOTIMPL; }
  // `count` is the room in the arrays on the way in and the number of matches on the way out. With
  // the default findResult a miss is S_OK with a count of 0, so the caller has to look at both.
  // The comparison here respects case.
  HRESULT FindName(LPOLESTR name, ULONG, ITypeInfo** found, MEMBERID* ids, USHORT* count) override {
    if (known && Ansi(name) == knownName && *count >= 1) {
      known->AddRef();
      found[0] = known;
      // MEMBERID_NIL says that the name is that of the type itself and not of one of its members.
      ids[0] = MEMBERID_NIL;
      *count = 1;
      return S_OK;
    }
    *count = 0;
    return findResult;
  }
  void ReleaseTLibAttr(TLIBATTR* attr) override { delete attr; }
};

// Defined down here because it needs the complete FakeTypeLib. A set failure code comes first; a
// null library gives E_FAIL even when containingResult is S_OK.
inline HRESULT FakeTypeInfo::GetContainingTypeLib(ITypeLib** out, UINT* index) {
  if (FAILED(containingResult) || !library) return FAILED(containingResult) ? containingResult : E_FAIL;
  library->AddRef();
  *out = library;
  if (index) *index = 0;
  return S_OK;
}

// What IDispatch::Invoke received.
struct InvokeCall {
  DISPID member = 0;
  LCID lcid = 0;
  WORD flags = 0;
  // COM passes arguments in reverse, so index 0 is the last argument of the call.
  std::vector<VARTYPE> types;     // rgvarg's types, index 0 first
  std::vector<DISPID> named;
};

// The two flags decide which interfaces it admits to, typeInfoResult makes GetTypeInfo fail, and
// every Invoke is recorded in `calls`. `typeInfo` is not counted here; each GetTypeInfo adds a
// reference for its caller.
struct FakeDispatch : IDispatch {
  ULONG refs = 1;
  FakeTypeInfo* typeInfo = nullptr;
  HRESULT typeInfoResult = S_OK;
  bool answersDispatch = true;
  bool answersOther = false;  // kOtherInterface
  std::vector<InvokeCall> calls;
  std::function<HRESULT(DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)> OnInvoke;

  HRESULT QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    // IUnknown is answered whatever the flags say, so with answersDispatch off the server is still
    // a valid COM object, just not a dispatch one.
    const bool known = IsEqualGUID(riid, IID_IUnknown) || (answersDispatch && IsEqualGUID(riid, IID_IDispatch)) ||
                       (answersOther && IsEqualGUID(riid, kOtherInterface));
    if (!known) return E_NOINTERFACE;
    AddRef();
    *out = this;
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = typeInfo ? 1 : 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    *out = nullptr;
    // A set failure wins over the null check, so a test can choose the code even while a type
    // information is present.
    if (FAILED(typeInfoResult)) return typeInfoResult;
    if (!typeInfo) return DISP_E_BADINDEX;
    typeInfo->AddRef();
    *out = typeInfo;
    return S_OK;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID member, REFIID, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argError) override {
    InvokeCall call;
    call.member = member;
    call.lcid = lcid;
    call.flags = flags;
    // Only the types are copied, since the argument array belongs to the caller and need not
    // outlive the call.
    for (UINT i = 0; i < params->cArgs; ++i) call.types.push_back(params->rgvarg[i].vt);
    for (UINT i = 0; i < params->cNamedArgs; ++i) call.named.push_back(params->rgdispidNamedArgs[i]);
    // Recorded before OnInvoke runs, so a call that the test's function makes fail is in the list
    // too. Without a function the call succeeds and `result` stays untouched.
    calls.push_back(call);
    return OnInvoke ? OnInvoke(params, result, exception, argError) : S_OK;
  }
};

}  // namespace comtest
