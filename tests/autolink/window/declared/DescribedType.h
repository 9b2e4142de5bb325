// A dispatch object whose one type ("Widget") describes the members a test
// gives it: dispatch properties and functions by name, kind, type and
// flags. Member IDs are 100 plus the member's index.
#pragma once

#include <string.h>

#include <string>
#include <vector>

#include "../../core/FakeCom.h"
#include "platform/wincomauto.h"

namespace wintest {

// One member of the fake type: a dispatch property (a variable) or a function.
struct Member {
  const char* name;
  bool isVariable;
  INVOKEKIND kind;  // functions only
  VARTYPE type;     // of the property or of the put's one parameter
  WORD flags;       // VARFLAG_* or FUNCFLAG_*
};

// Variables and functions are numbered separately, as ITypeInfo does, while a member ID keeps the
// position in members. Fill members first and then call Index(): the counts and both descriptor
// methods go by the two index lists.
struct DescribedType : comtest::FakeTypeInfo {
  std::vector<Member> members;
  std::vector<int> variables, functions;  // indices into members
  ELEMDESC params[8];

  // Clears both lists first, so it can be called again after members changes. For a variable, a
  // function and a variable it gives variables {0, 2} and functions {1}, so GetVarDesc(1) reports
  // ID 102.
  void Index() {
    variables.clear();
    functions.clear();
    for (int i = 0; i < static_cast<int>(members.size()); ++i)
      (members[i].isVariable ? variables : functions).push_back(i);
  }
  HRESULT GetTypeAttr(TYPEATTR** attr) override {
    // The base call comes first because the counts are written through the pointer it sets.
    FakeTypeInfo::GetTypeAttr(attr);
    (*attr)->cVars = static_cast<WORD>(variables.size());
    (*attr)->cFuncs = static_cast<WORD>(functions.size());
    return S_OK;
  }
  HRESULT GetVarDesc(UINT index, VARDESC** out) override {
    if (index >= variables.size()) return TYPE_E_ELEMENTNOTFOUND;
    const Member& m = members[variables[index]];
    // The parentheses zero the whole structure, so the fields not set below are 0 or null.
    // ReleaseVarDesc deletes it.
    VARDESC* var = new VARDESC();
    var->memid = 100 + variables[index];
    var->varkind = VAR_DISPATCH;
    var->wVarFlags = m.flags;
    var->elemdescVar.tdesc.vt = m.type;
    *out = var;
    return S_OK;
  }
  HRESULT GetFuncDesc(UINT index, FUNCDESC** out) override {
    if (index >= functions.size()) return TYPE_E_ELEMENTNOTFOUND;
    const Member& m = members[functions[index]];
    FUNCDESC* func = new FUNCDESC();
    func->memid = 100 + functions[index];
    func->funckind = FUNC_DISPATCH;
    func->invkind = m.kind;
    func->wFuncFlags = m.flags;
    // A put carries the member's type in its one parameter; a get or a plain function carries it
    // as the return type.
    const bool put = m.kind == INVOKE_PROPERTYPUT || m.kind == INVOKE_PROPERTYPUTREF;
    func->cParams = put ? 1 : 0;
    // The parameter lives in this object and not in the descriptor, so ReleaseFuncDesc deletes the
    // FUNCDESC alone. Function 9 uses slot 1, which keeps its type until another put with the same
    // index modulo 8 is described.
    func->lprgelemdescParam = put ? &params[index % 8] : nullptr;
    if (put) params[index % 8].tdesc.vt = m.type;
    func->elemdescFunc.tdesc.vt = put ? VT_EMPTY : m.type;
    *out = func;
    return S_OK;
  }
  HRESULT GetNames(MEMBERID id, BSTR* names, UINT room, UINT* count) override {
    // Undoes the offset of the IDs: 103 is member 3, while 99 gives -1 and is refused.
    const int i = id - 100;
    if (i < 0 || i >= static_cast<int>(members.size()) || room < 1) return TYPE_E_ELEMENTNOTFOUND;
    std::u16string wide;
    for (const char* c = members[i].name; *c; ++c) wide += static_cast<char16_t>(*c);
    // The caller owns the string and frees it with SysFreeString.
    names[0] = SysAllocString(reinterpret_cast<const OLECHAR*>(wide.c_str()));
    *count = 1;
    return S_OK;
  }
  // The type is named "Widget"; its members have no documentation.
  HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* context, BSTR* helpFile) override {
    if (id != MEMBERID_NIL) return TYPE_E_ELEMENTNOTFOUND;
    // Each output is optional, so a null pointer is skipped.
    if (name) *name = SysAllocString(u"Widget");
    if (doc) *doc = nullptr;
    if (context) *context = 0;
    if (helpFile) *helpFile = nullptr;
    return S_OK;
  }
  void ReleaseVarDesc(VARDESC* var) override { delete var; }
  void ReleaseFuncDesc(FUNCDESC* func) override { delete func; }
};

// Release only counts and deletes nothing, so the object can live on the stack. Set type before
// GetTypeInfo is called, and keep it alive as long as this object is used.
struct TypedDispatch : IDispatch {
  ULONG refs = 1;
  ITypeInfo* type = nullptr;
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    // memcmp gives 0 for equal IDs, so the refusal needs both comparisons to differ.
    if (memcmp(&riid, &IID_IUnknown, sizeof riid) && memcmp(&riid, &IID_IDispatch, sizeof riid))
      return E_NOINTERFACE;
    *ppv = this;
    ++refs;
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
  STDMETHOD_(ULONG, Release)() override { return --refs; }
  STDMETHOD(GetTypeInfoCount)(UINT* n) override {
    *n = 1;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** out) override {
    // COM hands out an interface pointer with a reference that the caller releases.
    type->AddRef();
    *out = type;
    return S_OK;
  }
  // Names and calls are both refused, so what a client learns of the members comes from the type
  // information.
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};

}  // namespace wintest
