// The type object: the queries of one view of a type, and its builder.
#include "com/typelib/TypeLibObjects.h"

#include "com/typelib/Descriptions.h"
#include "com/typelib/TypeLibStrings.h"

namespace zk {
namespace typelib {
namespace {

// Answers type-information queries about one type in a library and lets a caller build that type,
// with both halves working on the same TypeModel held by the library. A dual type has two views,
// one as a dispatch interface and one as a virtual-table interface, told apart by asDispatch_.
// Queries about kind, functions and bases go through ShownKind, ShownFuncs and ShownImpls, which
// adapt the stored model to the view and return copies. The setters edit the stored model under
// the library's mutex, and those that change something layout depends on clear laidOut. LayOut
// then works out member ids, slots and sizes, so it belongs after the last such edit.
constexpr IID IID_ZkTypeInfoObject = {0x7A3C1D53, 0x9E4B, 0x4F61, {0x8D, 0x20, 0x5B, 0x6E, 0x11, 0x3A, 0x90, 0xC7}};

bool IsAccessor(INVOKEKIND k) { return k != INVOKE_FUNC; }

// Property accessors of one property share a name and a member id.
bool SameProperty(const FuncModel& a, const FuncModel& b) {
  // The kinds must differ: a get and a put with the same id are one property, while two gets with
  // the same id are not.
  return IsAccessor(a.invkind) && IsAccessor(b.invkind) && a.invkind != b.invkind && a.memid == b.memid;
}

bool TakesFuncs(TYPEKIND k) { return k == TKIND_MODULE || k == TKIND_INTERFACE || k == TKIND_DISPATCH; }
bool TakesVars(TYPEKIND k) {
  return k == TKIND_ENUM || k == TKIND_RECORD || k == TKIND_MODULE || k == TKIND_DISPATCH || k == TKIND_UNION;
}
bool TakesImpls(TYPEKIND k) { return k == TKIND_COCLASS || k == TKIND_INTERFACE || k == TKIND_DISPATCH; }

}  // namespace

// Recognises the layer's own objects by asking for a private interface id that QueryInterface
// below answers. That call adds a reference which is not dropped here, so a non-null result
// carries one reference.
TypeInfo* OwnTypeInfo(ITypeInfo* info) {
  if (!info) return nullptr;
  void* own = nullptr;
  if (FAILED(info->QueryInterface(IID_ZkTypeInfoObject, &own)) || !own) return nullptr;
  // QueryInterface stored an ITypeInfo pointer, so the cast must go back through ITypeInfo; a
  // direct cast from void* would skip the pointer adjustment that several base classes can need.
  return static_cast<TypeInfo*>(static_cast<ITypeInfo*>(own));
}

// The reference points into the library's type list and is only good while that list does not
// change, so callers take the mutex first and fetch it again on each call.
TypeModel& TypeInfo::model() { return lib_->model().types[index_]; }

bool TypeInfo::ShowsDualDispatch() { return asDispatch_ && IsDual(model()); }

TYPEKIND TypeInfo::ShownKind() {
  // GetTypeAttr and GetVarDesc call this with the mutex already held, which is why the mutex has
  // to be recursive.
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  const TypeModel& t = model();
  // For a dual the view decides the kind, whichever of the two kinds the model stores.
  if (IsDual(t)) return asDispatch_ ? TKIND_DISPATCH : TKIND_INTERFACE;
  return t.kind;
}

std::vector<ImplType> TypeInfo::ShownImpls() {
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  const TypeModel& t = model();
  // A dual stored as an interface keeps its real base in the model, but its dispatch view shows
  // IDispatch as the single base. A dual stored as a dispatch interface falls through to its
  // stored list.
  if (IsDual(t) && asDispatch_ && t.kind == TKIND_INTERFACE) return {ImplType{lib_->DispatchRef(), 0}};
  return t.impls;
}

// Returns a copy, so callers can walk the result after the lock is released; changes they make to
// it do not reach the model.
std::vector<FuncModel> TypeInfo::ShownFuncs() {
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  const TypeModel& t = model();
  if (!IsDual(t)) return t.funcs;
  std::vector<FuncModel> shown;
  // Inherited functions come before the type's own, so an index into this list is not an index
  // into the stored functions when this view is a dual's dispatch side.
  if (asDispatch_) shown = InheritedFuncs(lib_, index_);
  for (FuncModel f : t.funcs) {
    // The stored function kind of a dual is overridden on the copy, because the same function is a
    // dispatch member in one view and a virtual-table slot in the other.
    f.funckind = asDispatch_ ? FUNC_DISPATCH : FUNC_PUREVIRTUAL;
    shown.push_back(std::move(f));
  }
  return shown;
}

// ---- IUnknown ----

HRESULT TypeInfo::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // IUnknown and ITypeInfo give the same pointer, which keeps the object's COM identity stable.
  // The builder interface is offered only when the library has a save path; otherwise the type is
  // read-only to callers.
  if (riid == IID_IUnknown || riid == IID_ITypeInfo || riid == IID_ZkTypeInfoObject) {
    *ppv = static_cast<ITypeInfo*>(this);
  } else if (riid == IID_ICreateTypeInfo && !lib_->savePath().empty()) {
    *ppv = static_cast<ICreateTypeInfo*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// The view has no count of its own. A reference to a type is a reference to its library, so
// holding a type keeps the whole library and its model alive.
ULONG TypeInfo::AddRef() { return lib_->AddRef(); }
ULONG TypeInfo::Release() { return lib_->Release(); }

// ---- ITypeInfo ----

HRESULT TypeInfo::GetTypeAttr(TYPEATTR** ppTypeAttr) {
  if (!ppTypeAttr) return E_INVALIDARG;
  // Held over the whole call so that the kind, the counts and the attributes describe one state of
  // the model.
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  TYPEKIND kind = ShownKind();
  const TypeModel& t = model();
  // A dispatch view reports only the seven IDispatch slots of 4 bytes, 28 in all, however many
  // functions the type has. Other views report the size that layout computed.
  WORD vft = kind == TKIND_DISPATCH ? WORD(7 * 4) : t.sizeVft;
  *ppTypeAttr = NewTypeAttr(t, lib_->model().lcid, kind, WORD(ShownFuncs().size()), WORD(ShownImpls().size()), vft);
  return S_OK;
}

HRESULT TypeInfo::GetTypeComp(ITypeComp** ppTComp) {
  if (ppTComp) *ppTComp = nullptr;
  return E_NOTIMPL;
}

HRESULT TypeInfo::GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) {
  if (!ppFuncDesc) return E_INVALIDARG;
  *ppFuncDesc = nullptr;
  // No lock is needed here, since ShownFuncs locks for itself and hands back a copy. The index
  // counts inherited functions too on a dual's dispatch view.
  std::vector<FuncModel> funcs = ShownFuncs();
  if (index >= funcs.size()) return TYPE_E_ELEMENTNOTFOUND;
  *ppFuncDesc = NewFuncDesc(funcs[index]);
  return S_OK;
}

HRESULT TypeInfo::GetVarDesc(UINT index, VARDESC** ppVarDesc) {
  if (!ppVarDesc) return E_INVALIDARG;
  *ppVarDesc = nullptr;
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  const TypeModel& t = model();
  if (index >= t.vars.size()) return TYPE_E_ELEMENTNOTFOUND;
  VarModel v = t.vars[index];
  // Only the copy is changed: the model keeps VAR_PERINSTANCE, which record layout looks for.
  if (ShownKind() == TKIND_DISPATCH && v.varkind == VAR_PERINSTANCE) v.varkind = VAR_DISPATCH;
  *ppVarDesc = NewVarDesc(v);
  return S_OK;
}

HRESULT TypeInfo::GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) {
  // A null array is accepted when no names are asked for.
  if (!pcNames || (cMaxNames && !rgBstrNames)) return E_INVALIDARG;
  *pcNames = 0;
  std::vector<std::u16string> names;
  bool found = false;
  // Functions are searched before variables, and the first one with the id wins. Accessors of a
  // property share an id, so the names come from whichever accessor is listed first.
  for (const FuncModel& f : ShownFuncs()) {
    if (f.memid != memid) continue;
    names = f.names;
    found = true;
    break;
  }
  if (!found) {
    std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
    for (const VarModel& v : model().vars) {
      if (v.memid != memid) continue;
      names.assign(1, v.name);
      found = true;
      break;
    }
  }
  if (!found) return TYPE_E_ELEMENTNOTFOUND;
  UINT n = 0;
  // The count reported is the number written, not the number available: three names with room for
  // two give 2. The caller owns the strings.
  for (; n < names.size() && n < cMaxNames; ++n) rgBstrNames[n] = NewBstr(names[n]);
  *pcNames = n;
  return S_OK;
}

HRESULT TypeInfo::GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) {
  if (!pRefType) return E_INVALIDARG;
  // Index -1 asks a dual for its other side. Only the dispatch view answers, with a reserved
  // handle that GetRefTypeInfo turns into the virtual-table view.
  if (index == UINT(-1)) {
    std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
    if (!ShowsDualDispatch()) return TYPE_E_ELEMENTNOTFOUND;
    *pRefType = kDualInterfaceRef;
    return S_OK;
  }
  std::vector<ImplType> impls = ShownImpls();
  if (index >= impls.size()) return TYPE_E_ELEMENTNOTFOUND;
  *pRefType = impls[index].href;
  return S_OK;
}

HRESULT TypeInfo::GetImplTypeFlags(UINT index, INT* pImplTypeFlags) {
  if (!pImplTypeFlags) return E_INVALIDARG;
  std::vector<ImplType> impls = ShownImpls();
  if (index >= impls.size()) return TYPE_E_ELEMENTNOTFOUND;
  *pImplTypeFlags = impls[index].flags;
  return S_OK;
}

HRESULT TypeInfo::GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) {
  if (!rgszNames || !pMemId || cNames == 0) return E_INVALIDARG;
  // Presetting every id lets the loop below detect a parameter name that was not matched, and
  // leaves unresolved entries marked for the caller.
  for (UINT i = 0; i < cNames; ++i) pMemId[i] = MEMBERID_NIL;
  std::vector<FuncModel> funcs = ShownFuncs();
  const FuncModel* member = nullptr;
  for (const FuncModel& f : funcs) {
    // The first entry of names is the member's own name and the rest are its parameters.
    if (!f.names.empty() && SameName(f.names[0], rgszNames[0])) {
      member = &f;
      break;
    }
  }
  if (!member) {
    std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
    for (const VarModel& v : model().vars) {
      if (SameName(v.name, rgszNames[0])) {
        pMemId[0] = v.memid;
        // A variable has no parameters, so further names cannot be resolved; its own id is still
        // returned in the first entry.
        return cNames == 1 ? S_OK : DISP_E_UNKNOWNNAME;
      }
    }
    return DISP_E_UNKNOWNNAME;
  }
  pMemId[0] = member->memid;
  HRESULT hr = S_OK;
  for (UINT i = 1; i < cNames; ++i) {
    for (size_t p = 1; p < member->names.size(); ++p) {
      if (SameName(member->names[p], rgszNames[i])) {
        // Parameter ids are positions counted from zero. With names Add, a, b, a request for Add
        // and b yields the member id and then 1, as b sits at p = 2.
        pMemId[i] = MEMBERID(p - 1);
        break;
      }
    }
    // The loop goes on after a miss so that the remaining names still get their ids.
    if (pMemId[i] == MEMBERID_NIL) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT TypeInfo::Invoke(PVOID pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                         VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
  return DispInvoke(pvInstance, static_cast<ITypeInfo*>(this), memid, wFlags, pDispParams, pVarResult,
                    pExcepInfo, puArgErr);
}

HRESULT TypeInfo::GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                   BSTR* pBstrHelpFile) {
  std::u16string name, doc;
  DWORD context = 0;
  std::u16string helpFile;
  {
    // Everything is copied out under the lock, and the strings are allocated after it is released.
    std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
    helpFile = lib_->model().helpFile;
    const TypeModel& t = model();
    // MEMBERID_NIL asks about the type itself rather than a member.
    if (memid == MEMBERID_NIL) {
      name = t.name;
      doc = t.doc;
      context = t.helpContext;
    } else {
      bool found = false;
      for (const FuncModel& f : ShownFuncs()) {
        if (f.memid != memid) continue;
        name = f.names.empty() ? std::u16string() : f.names[0];
        doc = f.doc;
        context = f.helpContext;
        found = true;
        break;
      }
      // Runs only if no function matched, and stops at the first variable that does.
      for (size_t i = 0; !found && i < t.vars.size(); ++i) {
        if (t.vars[i].memid != memid) continue;
        name = t.vars[i].name;
        doc = t.vars[i].doc;
        context = t.vars[i].helpContext;
        found = true;
      }
      // Returns before any output is written, so a failed lookup leaves the caller's variables
      // untouched.
      if (!found) return TYPE_E_ELEMENTNOTFOUND;
    }
  }
  if (pBstrName) *pBstrName = NewBstr(name);
  if (pBstrDocString) *pBstrDocString = NewBstrOrNull(doc);
  if (pdwHelpContext) *pdwHelpContext = context;
  // The help file belongs to the library, so it is the same for the type and its members.
  if (pBstrHelpFile) *pBstrHelpFile = NewBstrOrNull(helpFile);
  return S_OK;
}

HRESULT TypeInfo::GetDllEntry(MEMBERID memid, INVOKEKIND invKind, BSTR* pBstrDllName, BSTR* pBstrName,
                              WORD* pwOrdinal) {
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  const TypeModel& t = model();
  if (t.kind != TKIND_MODULE) return TYPE_E_BADMODULEKIND;
  for (const FuncModel& f : t.funcs) {
    // The id alone is not enough, as a property's accessors share it; the invoke kind picks the
    // right one.
    if (f.memid != memid || f.invkind != invKind) continue;
    // A module function that DefineFuncAsDllEntry has not bound to a DLL has no entry to report.
    if (f.dllName.empty()) return TYPE_E_ELEMENTNOTFOUND;
    if (pBstrDllName) *pBstrDllName = NewBstr(f.dllName);
    if (pBstrName) *pBstrName = NewBstrOrNull(f.entryName);
    // Entries are recorded by name, so the ordinal is reported as 0.
    if (pwOrdinal) *pwOrdinal = 0;
    return S_OK;
  }
  return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT TypeInfo::GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) {
  if (!ppTInfo) return E_INVALIDARG;
  *ppTInfo = nullptr;
  // The reserved handle stands for this type's own virtual-table side and is handled before the
  // library's reference table is consulted.
  if (hRefType == kDualInterfaceRef) {
    std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
    if (!ShowsDualDispatch()) return TYPE_E_ELEMENTNOTFOUND;
    TypeInfo* vtable = lib_->View(index_, false);
    // This reference is the caller's to release.
    vtable->AddRef();
    *ppTInfo = vtable;
    return S_OK;
  }
  return lib_->Resolve(hRefType, ppTInfo);
}

HRESULT TypeInfo::AddressOfMember(MEMBERID, INVOKEKIND, PVOID* ppv) {
  if (ppv) *ppv = nullptr;
  return E_NOTIMPL;
}

HRESULT TypeInfo::CreateInstance(IUnknown*, REFIID, PVOID* ppvObj) {
  if (ppvObj) *ppvObj = nullptr;
  return E_NOTIMPL;
}

// Succeeds with a null string, unlike the unsupported queries above.
HRESULT TypeInfo::GetMops(MEMBERID, BSTR* pBstrMops) {
  if (pBstrMops) *pBstrMops = nullptr;
  return S_OK;
}

HRESULT TypeInfo::GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) {
  if (ppTLib) {
    // The returned library pointer carries its own reference; with a null ppTLib no reference is
    // added.
    lib_->AddRef();
    *ppTLib = static_cast<ITypeLib*>(lib_);
  }
  if (pIndex) *pIndex = index_;
  return S_OK;
}

void TypeInfo::ReleaseTypeAttr(TYPEATTR* pTypeAttr) { FreeDescription(pTypeAttr); }
void TypeInfo::ReleaseFuncDesc(FUNCDESC* pFuncDesc) { FreeDescription(pFuncDesc); }
void TypeInfo::ReleaseVarDesc(VARDESC* pVarDesc) { FreeDescription(pVarDesc); }

// ---- ICreateTypeInfo ----

HRESULT TypeInfo::SetGuid(REFGUID guid) {
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  // The GUID plays no part in layout, so laidOut is left alone.
  model().guid = guid;
  return S_OK;
}

HRESULT TypeInfo::SetTypeFlags(UINT uTypeFlags) {
  // The model stores flags in 16 bits; without this test 0x10000 would silently become 0.
  if (uTypeFlags > 0xFFFF) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  TypeModel& t = model();
  t.flags = WORD(uTypeFlags);
  // A dual interface is an automation interface by definition.
  if (t.flags & TYPEFLAG_FDUAL) t.flags |= TYPEFLAG_FOLEAUTOMATION;
  // The dual flag decides whether a dispatch interface's own functions get virtual-table slots, so
  // earlier offsets and sizes are stale.
  t.laidOut = false;
  return S_OK;
}

HRESULT TypeInfo::SetDocString(LPOLESTR pStrDoc) {
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  model().doc = pStrDoc ? pStrDoc : u"";
  return S_OK;
}

HRESULT TypeInfo::SetHelpContext(DWORD dwHelpContext) {
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  model().helpContext = dwHelpContext;
  return S_OK;
}

HRESULT TypeInfo::SetVersion(WORD wMajorVerNum, WORD wMinorVerNum) {
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  model().major = wMajorVerNum;
  model().minor = wMinorVerNum;
  return S_OK;
}

HRESULT TypeInfo::AddRefTypeInfo(ITypeInfo* pTInfo, HREFTYPE* phRefType) {
  if (!pTInfo || !phRefType) return E_INVALIDARG;
  // The handle belongs to the library's table, so it is valid in every type of this library, not
  // just this one.
  return lib_->RefOf(pTInfo, phRefType);
}

// Rejects a type description that names a handle outside the library's reference table. Only
// VT_USERDEFINED levels carry one, and callers hold the mutex.
HRESULT TypeInfo::CheckRefs(const TypeSpec& levels) {
  for (const TypeLevel& l : levels)
    if ((l.vt & VT_TYPEMASK) == VT_USERDEFINED && l.href >= lib_->model().refs.size()) return TYPE_E_ELEMENTNOTFOUND;
  return S_OK;
}

HRESULT TypeInfo::AddFuncDesc(UINT index, FUNCDESC* pFuncDesc) {
  if (!pFuncDesc) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  TypeModel& t = model();
  if (!TakesFuncs(t.kind)) return TYPE_E_BADMODULEKIND;
  // An index equal to the count appends: with three functions, 0 to 3 are accepted.
  if (index > t.funcs.size()) return TYPE_E_ELEMENTNOTFOUND;
  FuncModel f;
  HRESULT hr = FuncFromDesc(*pFuncDesc, &f);
  if (FAILED(hr)) return hr;
  hr = CheckRefs(f.result.type);
  // The first failure is kept, since once hr has failed the remaining parameters are not checked.
  for (const Element& p : f.params)
    if (SUCCEEDED(hr)) hr = CheckRefs(p.type);
  if (FAILED(hr)) return hr;
  // Reached only after all checks pass, so a rejected function leaves the type unchanged. Order
  // matters: layout hands out slots in list order, so inserting in the middle moves the functions
  // behind it.
  t.funcs.insert(t.funcs.begin() + index, std::move(f));
  t.laidOut = false;
  return S_OK;
}

HRESULT TypeInfo::AddImplType(UINT index, HREFTYPE hRefType) {
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  TypeModel& t = model();
  if (!TakesImpls(t.kind)) return TYPE_E_BADMODULEKIND;
  if (index > t.impls.size()) return TYPE_E_ELEMENTNOTFOUND;
  // Interfaces inherit from one interface only.
  if (t.kind != TKIND_COCLASS && index > 0) return TYPE_E_BADMODULEKIND;
  if (hRefType >= lib_->model().refs.size()) return TYPE_E_ELEMENTNOTFOUND;
  // A second call on an interface replaces its base and keeps the flags. This also replaces the
  // IDispatch base that layout gives a dispatch interface without one.
  if (t.kind != TKIND_COCLASS && !t.impls.empty()) {
    t.impls[0].href = hRefType;
  } else {
    t.impls.insert(t.impls.begin() + index, ImplType{hRefType, 0});
  }
  // The base decides where own slots start: offset 12 after the three slots of IUnknown, 28 after
  // the seven of IDispatch.
  t.laidOut = false;
  return S_OK;
}

HRESULT TypeInfo::SetImplTypeFlags(UINT index, INT implTypeFlags) {
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  TypeModel& t = model();
  if (index >= t.impls.size()) return TYPE_E_ELEMENTNOTFOUND;
  t.impls[index].flags = implTypeFlags;
  return S_OK;
}

HRESULT TypeInfo::SetAlignment(WORD cbAlignment) {
  // Accepts the powers of two from 1 to 16. For 8, 8 & 7 is 0 and passes; for 6, 6 & 5 is 4 and
  // fails.
  if (cbAlignment == 0 || cbAlignment > 16 || (cbAlignment & (cbAlignment - 1))) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  // Caps the alignment of record fields: with 2, a 4-byte field after a 2-byte one lands at offset
  // 2, with 4 it lands at offset 4.
  model().alignment = cbAlignment;
  model().laidOut = false;
  return S_OK;
}

HRESULT TypeInfo::SetSchema(LPOLESTR pStrSchema) {
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  model().schema = pStrSchema ? pStrSchema : u"";
  return S_OK;
}

HRESULT TypeInfo::AddVarDesc(UINT index, VARDESC* pVarDesc) {
  if (!pVarDesc) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  TypeModel& t = model();
  if (!TakesVars(t.kind)) return TYPE_E_BADMODULEKIND;
  if (index > t.vars.size()) return TYPE_E_ELEMENTNOTFOUND;
  VarModel v;
  HRESULT hr = VarFromDesc(*pVarDesc, &v);
  if (SUCCEEDED(hr)) hr = CheckRefs(v.element.type);
  if (FAILED(hr)) return hr;
  // Layout places record fields in list order, so the insertion point determines the offsets.
  t.vars.insert(t.vars.begin() + index, std::move(v));
  t.laidOut = false;
  return S_OK;
}

// Looks for another member of this type with the same name; inherited members are not considered.
// The member being named is excluded by address, so self and selfVar must point into the model's
// own lists, and null excludes nothing.
HRESULT TypeInfo::CheckMemberName(const std::u16string& name, const FuncModel* self, const VarModel* selfVar) {
  const TypeModel& t = model();
  for (const FuncModel& f : t.funcs) {
    if (&f == self || f.names.empty() || !SameName(f.names[0], name)) continue;
    // Accessors of one property are meant to share their name.
    if (self && SameProperty(f, *self)) continue;
    return TYPE_E_NAMECONFLICT;
  }
  for (const VarModel& v : t.vars)
    if (&v != selfVar && SameName(v.name, name)) return TYPE_E_NAMECONFLICT;
  return S_OK;
}

HRESULT TypeInfo::SetFuncAndParamNames(UINT index, LPOLESTR* rgszNames, UINT cNames) {
  if (!rgszNames || cNames == 0) return E_INVALIDARG;
  // Each name must be present, but only the member's own name must be non-empty.
  for (UINT i = 0; i < cNames; ++i)
    if (!rgszNames[i] || (i == 0 && *rgszNames[0] == 0)) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  TypeModel& t = model();
  if (index >= t.funcs.size()) return TYPE_E_ELEMENTNOTFOUND;
  FuncModel& f = t.funcs[index];
  // The value of a property put has no name of its own.
  size_t params = f.params.size();
  bool put = f.invkind == INVOKE_PROPERTYPUT || f.invkind == INVOKE_PROPERTYPUTREF;
  // One name for the member plus one per parameter: a function with two parameters needs three. A
  // put with two parameters takes three or two, the latter leaving its value unnamed.
  if (cNames != params + 1 && !(put && params > 0 && cNames == params)) return E_INVALIDARG;
  HRESULT hr = CheckMemberName(rgszNames[0], &f, nullptr);
  if (FAILED(hr)) return hr;
  f.names.assign(rgszNames, rgszNames + cNames);
  return S_OK;
}

HRESULT TypeInfo::SetVarName(UINT index, LPOLESTR szName) {
  if (!szName || *szName == 0) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  TypeModel& t = model();
  if (index >= t.vars.size()) return TYPE_E_ELEMENTNOTFOUND;
  // Passing the variable's own address lets it be given its current name again without a conflict.
  HRESULT hr = CheckMemberName(szName, nullptr, &t.vars[index]);
  if (FAILED(hr)) return hr;
  t.vars[index].name = szName;
  return S_OK;
}

HRESULT TypeInfo::SetTypeDescAlias(TYPEDESC* pTDescAlias) {
  if (!pTDescAlias) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  TypeModel& t = model();
  if (t.kind != TKIND_ALIAS) return TYPE_E_WRONGTYPEKIND;
  TypeSpec levels;
  if (!SpecFromTypeDesc(*pTDescAlias, &levels)) return E_INVALIDARG;
  HRESULT hr = CheckRefs(levels);
  if (FAILED(hr)) return hr;
  // Stored only once its references are verified, so a failed call keeps the previous alias.
  t.alias = std::move(levels);
  // An alias takes its size and alignment from the type it names.
  t.laidOut = false;
  return S_OK;
}

HRESULT TypeInfo::DefineFuncAsDllEntry(UINT index, LPOLESTR szDllName, LPOLESTR szProcName) {
  if (!szDllName) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  TypeModel& t = model();
  if (t.kind != TKIND_MODULE) return TYPE_E_BADMODULEKIND;
  if (index >= t.funcs.size()) return TYPE_E_ELEMENTNOTFOUND;
  t.funcs[index].dllName = szDllName;
  t.funcs[index].entryName = szProcName ? szProcName : u"";
  return S_OK;
}

HRESULT TypeInfo::SetFuncDocString(UINT index, LPOLESTR szDocString) {
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  TypeModel& t = model();
  // Counts the type's own functions only. On a dual's dispatch view with seven inherited
  // functions, index 7 of GetFuncDesc is index 0 here.
  if (index >= t.funcs.size()) return TYPE_E_ELEMENTNOTFOUND;
  t.funcs[index].doc = szDocString ? szDocString : u"";
  return S_OK;
}

HRESULT TypeInfo::SetVarDocString(UINT index, LPOLESTR szDocString) {
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  TypeModel& t = model();
  if (index >= t.vars.size()) return TYPE_E_ELEMENTNOTFOUND;
  t.vars[index].doc = szDocString ? szDocString : u"";
  return S_OK;
}

HRESULT TypeInfo::SetFuncHelpContext(UINT index, DWORD dwHelpContext) {
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  TypeModel& t = model();
  if (index >= t.funcs.size()) return TYPE_E_ELEMENTNOTFOUND;
  t.funcs[index].helpContext = dwHelpContext;
  return S_OK;
}

HRESULT TypeInfo::SetVarHelpContext(UINT index, DWORD dwHelpContext) {
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  TypeModel& t = model();
  if (index >= t.vars.size()) return TYPE_E_ELEMENTNOTFOUND;
  t.vars[index].helpContext = dwHelpContext;
  return S_OK;
}

HRESULT TypeInfo::SetMops(UINT, BSTR) { return E_NOTIMPL; }

HRESULT TypeInfo::SetTypeIdldesc(IDLDESC* pIdlDesc) {
  if (!pIdlDesc) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  // Of the descriptor, only the flags are kept.
  model().idlFlags = pIdlDesc->wIDLFlags;
  return S_OK;
}

HRESULT TypeInfo::LayOut() {
  std::lock_guard<std::recursive_mutex> lock(lib_->mutex());
  // Runs even if the type is already laid out. Depth 0 starts the nesting count that ends cyclic
  // types with an error. Ids are given to members without one before duplicates are checked, so a
  // failed call may already have assigned some.
  return LayOutType(lib_, index_, 0);
}

}  // namespace typelib
}  // namespace zk
