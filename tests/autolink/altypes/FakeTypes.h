// Small in-memory type descriptions for the declaration and sink tests: a
// type (name, documentation, kind, GUID, functions, dispatch properties,
// constants, referenced types) answered through ITypeInfo, and a library
// that finds types by GUID. Descriptions are built by the test and stay
// valid while the fake lives; the fakes count their references.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/wincomauto.h"

namespace altest {

// Builds COM type descriptions in memory and serves them back through ITypeInfo and ITypeLib. A
// test first fills a FakeTypeInfo with functions, properties, constants and links to other types,
// then hands it to the code that reads it. Member ids tie a description to its name and
// documentation, and numeric handles tie it to other types. A FakeTypeLib holds plain pointers to
// its types, and each added type points back to it, so the test must keep both alive. Reference
// counts are only counted and destroy nothing.
inline std::u16string U(const std::string& text) { return std::u16string(text.begin(), text.end()); }

class FakeTypeLib;

class FakeTypeInfo : public ITypeInfo {
 public:
  struct Doc {
    std::string name, doc, helpFile;
    DWORD helpContext = 0;
  };

  // Documentation under MEMBERID_NIL is that of the type itself, so a fresh type already answers
  // GetDocumentation(MEMBERID_NIL) with its name.
  explicit FakeTypeInfo(const std::string& name, TYPEKIND kind = TKIND_DISPATCH) {
    attr.typekind = kind;
    attr.lcid = 0x0409;
    attr.memidConstructor = MEMBERID_NIL;
    attr.memidDestructor = MEMBERID_NIL;
    docs[MEMBERID_NIL].name = name;
  }

  // A type description of a plain VARTYPE, or a pointer to one.
  TYPEDESC* Type(VARTYPE vt) {
    types.push_back(TYPEDESC{});
    types.back().vt = vt;
    return &types.back();
  }
  // The target is linked by address, not copied. That works because descriptions live in a deque,
  // whose elements stay in place as more are added.
  TYPEDESC* Pointer(TYPEDESC* to) {
    TYPEDESC* t = Type(VT_PTR);
    t->lptdesc = to;
    return t;
  }
  // Handles count up from 1: the first call gives 1, the second 2, and 0 never names a type.
  // Asking twice for the same type gives two handles that both lead to it. GetRefTypeInfo turns
  // the handle back into the type.
  TYPEDESC* Ref(FakeTypeInfo* other) {
    const HREFTYPE h = static_cast<HREFTYPE>(refs.size() + 1);
    refs[h] = other;
    TYPEDESC* t = Type(VT_USERDEFINED);
    t->hreftype = h;
    return t;
  }
  struct Param {
    TYPEDESC* type;
    USHORT flags;
  };
  // A function; the result is VT_HRESULT unless given.
  FUNCDESC& Func(const std::string& name, DISPID id, INVOKEKIND kind, std::vector<Param> params, SHORT optional = 0) {
    // The list is stored in the member deque before it is filled, because the FUNCDESC will point
    // straight into its elements.
    paramLists.emplace_back();
    for (const Param& p : params) {
      ELEMDESC e{};
      e.tdesc = *p.type;
      e.paramdesc.wParamFlags = p.flags;
      paramLists.back().push_back(e);
    }
    FUNCDESC f{};
    f.memid = id;
    f.funckind = FUNC_DISPATCH;
    f.invkind = kind;
    f.callconv = CC_CDECL;
    f.cParams = static_cast<SHORT>(params.size());
    f.cParamsOpt = optional;
    // The pointer stays valid because this list is not touched again and later functions get lists
    // of their own. Without parameters it is null.
    f.lprgelemdescParam = paramLists.back().empty() ? nullptr : paramLists.back().data();
    f.elemdescFunc.tdesc.vt = VT_HRESULT;
    funcs.push_back(f);
    // Names are kept per id, so the get and put functions of one property share an entry and the
    // later name wins.
    names[id] = name;
    docs[id].name = name;
    attr.cFuncs = static_cast<WORD>(funcs.size());
    // The reference stays valid when more functions follow, so a test may adjust the result type
    // or flags after the call.
    return funcs.back();
  }
  void Property(const std::string& name, DISPID id, TYPEDESC* type, bool readOnly) {
    VARDESC v{};
    v.memid = id;
    v.varkind = VAR_DISPATCH;
    v.elemdescVar.tdesc = *type;
    v.wVarFlags = readOnly ? VARFLAG_FREADONLY : 0;
    vars.push_back(v);
    names[id] = name;
    docs[id].name = name;
    // Properties and constants share one list, so cVars counts both and GetVarDesc indexes them in
    // the order they were added.
    attr.cVars = static_cast<WORD>(vars.size());
  }
  void Constant(const std::string& name, DISPID id, LONG value) {
    values.push_back(VARIANT{});
    values.back().vt = VT_I4;
    values.back().lVal = value;
    VARDESC v{};
    v.memid = id;
    v.varkind = VAR_CONST;
    // The VARDESC refers to the value by address, which is why the values sit in a deque and not
    // in a vector.
    v.lpvarValue = &values.back();
    v.elemdescVar.tdesc.vt = VT_I4;
    vars.push_back(v);
    names[id] = name;
    docs[id].name = name;
    attr.cVars = static_cast<WORD>(vars.size());
  }
  void Implements(FakeTypeInfo* other) {
    // Only the handle is kept. A reader gets it from GetRefTypeOfImplType and passes it to
    // GetRefTypeInfo to reach the base type.
    implRefs.push_back(Ref(other)->hreftype);
    attr.cImplTypes = static_cast<WORD>(implRefs.size());
  }

  // ---- ITypeInfo
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITypeInfo)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refCount; }
  // Reaching zero deletes nothing, as the test owns the object. The count starts at 1, so a reader
  // that balances its calls leaves it at 1.
  ULONG Release() override { return --refCount; }
  HRESULT GetTypeAttr(TYPEATTR** out) override {
    // Setting failAttr makes a test's reader meet a type whose attributes cannot be read; the out
    // pointer is then left untouched.
    if (failAttr) return E_FAIL;
    *out = &attr;
    return S_OK;
  }
  HRESULT GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }
  HRESULT GetFuncDesc(UINT index, FUNCDESC** out) override {
    if (index >= funcs.size()) return TYPE_E_ELEMENTNOTFOUND;
    *out = &funcs[index];
    return S_OK;
  }
  HRESULT GetVarDesc(UINT index, VARDESC** out) override {
    if (index >= vars.size()) return TYPE_E_ELEMENTNOTFOUND;
    *out = &vars[index];
    return S_OK;
  }
  HRESULT GetNames(MEMBERID id, BSTR* out, UINT room, UINT* count) override {
    auto at = names.find(id);
    // Only the member's own name is given, however much room there is; parameter names are not
    // reported. The caller frees the BSTR.
    if (at == names.end() || room < 1) return TYPE_E_ELEMENTNOTFOUND;
    *out = SysAllocString(U(at->second).c_str());
    *count = 1;
    return S_OK;
  }
  HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* out) override {
    if (index >= implRefs.size()) return TYPE_E_ELEMENTNOTFOUND;
    *out = implRefs[index];
    return S_OK;
  }
  HRESULT GetImplTypeFlags(UINT, INT*) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(LPOLESTR*, UINT, MEMBERID*) override { return E_NOTIMPL; }
  HRESULT Invoke(PVOID, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* context, BSTR* help) override {
    auto at = docs.find(id);
    if (at == docs.end()) return TYPE_E_ELEMENTNOTFOUND;
    // An empty text is answered with a null BSTR, not with an allocated empty one. Each out
    // pointer may be null when the caller does not want that part.
    auto text = [](const std::string& s) { return s.empty() ? nullptr : SysAllocString(U(s).c_str()); };
    if (name) *name = text(at->second.name);
    if (doc) *doc = text(at->second.doc);
    if (help) *help = text(at->second.helpFile);
    if (context) *context = at->second.helpContext;
    return S_OK;
  }
  HRESULT GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
  HRESULT GetRefTypeInfo(HREFTYPE h, ITypeInfo** out) override {
    auto at = refs.find(h);
    if (at == refs.end()) return TYPE_E_ELEMENTNOTFOUND;
    *out = at->second;
    at->second->AddRef();
    return S_OK;
  }
  HRESULT AddressOfMember(MEMBERID, INVOKEKIND, PVOID*) override { return E_NOTIMPL; }
  HRESULT CreateInstance(IUnknown*, REFIID, PVOID*) override { return E_NOTIMPL; }
  HRESULT GetMops(MEMBERID, BSTR*) override { return E_NOTIMPL; }
  HRESULT GetContainingTypeLib(ITypeLib** out, UINT* index) override;
  // The descriptions handed out are the fake's own storage, so there is nothing to free.
  void ReleaseTypeAttr(TYPEATTR*) override {}
  void ReleaseFuncDesc(FUNCDESC*) override {}
  void ReleaseVarDesc(VARDESC*) override {}

  TYPEATTR attr{};
  std::map<MEMBERID, Doc> docs;
  std::map<MEMBERID, std::string> names;
  FakeTypeLib* library = nullptr;
  bool failAttr = false;
  long refCount = 1;

 private:
  std::deque<TYPEDESC> types;
  std::deque<std::vector<ELEMDESC>> paramLists;
  std::deque<FUNCDESC> funcs;
  // Growing this vector can move its elements, so a VARDESC from GetVarDesc holds only until the
  // next Property or Constant call.
  std::vector<VARDESC> vars;
  std::deque<VARIANT> values;
  std::map<HREFTYPE, FakeTypeInfo*> refs;
  std::vector<HREFTYPE> implRefs;
};

class FakeTypeLib : public ITypeLib {
 public:
  void Add(FakeTypeInfo* type) {
    // The back pointer is what GetContainingTypeLib answers with. No reference is taken in either
    // direction.
    type->library = this;
    types.push_back(type);
  }
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refCount; }
  ULONG Release() override { return --refCount; }
  UINT GetTypeInfoCount() override { return static_cast<UINT>(types.size()); }
  HRESULT GetTypeInfo(UINT index, ITypeInfo** out) override {
    if (index >= types.size()) return TYPE_E_ELEMENTNOTFOUND;
    *out = types[index];
    types[index]->AddRef();
    return S_OK;
  }
  HRESULT GetTypeInfoType(UINT, TYPEKIND*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** out) override {
    // Types are searched in the order they were added, and the first match is returned with a
    // reference the caller must release.
    for (FakeTypeInfo* t : types)
      if (IsEqualGUID(t->attr.guid, guid)) {
        *out = t;
        t->AddRef();
        return S_OK;
      }
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT GetLibAttr(TLIBATTR**) override { return E_NOTIMPL; }
  HRESULT GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }
  HRESULT GetDocumentation(INT, BSTR*, BSTR*, DWORD*, BSTR*) override { return E_NOTIMPL; }
  HRESULT IsName(LPOLESTR, ULONG, BOOL*) override { return E_NOTIMPL; }
  HRESULT FindName(LPOLESTR, ULONG, ITypeInfo**, MEMBERID*, USHORT*) override { return E_NOTIMPL; }
  void ReleaseTLibAttr(TLIBATTR*) override {}

  long refCount = 1;
  std::vector<FakeTypeInfo*> types;
};

// Defined here because it needs the complete FakeTypeLib. A type never added to a library fails,
// and the index given is 0 whatever the type's position.
inline HRESULT FakeTypeInfo::GetContainingTypeLib(ITypeLib** out, UINT* index) {
  if (!library) return E_FAIL;
  *out = library;
  library->AddRef();
  if (index) *index = 0;
  return S_OK;
}

}  // namespace altest
