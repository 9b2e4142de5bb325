// AfxBuildTypeLib: a control's type library written from its member
// tables through the COM layer's builder.
#include "platform/afxctl.h"

#include "platform/wincompicture.h"

#include <deque>

namespace {

// Evaluates the expression once and leaves the enclosing function on failure. What has been
// acquired by then must belong to the Builder or be released before the macro runs.
#define RETURN_IF_FAILED(expr)     \
  do {                             \
    HRESULT hr_ = (expr);          \
    if (FAILED(hr_)) return hr_;   \
  } while (0)

// The creation interfaces take non-const strings while the tables are const, so this relies on the
// callees not writing to them.
LPOLESTR W(const char16_t* text) { return const_cast<LPOLESTR>(text); }

// Turns the tables of an AfxTypeLibInfo into the types of one library. It owns the type infos it
// makes and the two it imports; info_ and lib_ are borrowed and must outlive it.
class Builder {
 public:
  Builder(const AfxTypeLibInfo& info, ICreateTypeLib* lib) : info_(info), lib_(lib) {}
  ~Builder() {
    for (ICreateTypeInfo* t : types_) t->Release();
    if (dispatch_) dispatch_->Release();
    if (picture_) picture_->Release();
  }

  // The order matters. Imports come first because Interface and Describe refer to them,
  // enumerations precede the two dispatch interfaces because Describe looks them up by name, and
  // the coclass follows both interfaces because it points at them.
  HRESULT Build() {
    RETURN_IF_FAILED(LoadImports());
    RETURN_IF_FAILED(lib_->SetGuid(info_.libid));
    RETURN_IF_FAILED(lib_->SetVersion(info_.major, info_.minor));
    RETURN_IF_FAILED(lib_->SetLcid(info_.lcid));
    RETURN_IF_FAILED(lib_->SetName(W(info_.name)));
    if (info_.help) RETURN_IF_FAILED(lib_->SetDocString(W(info_.help)));
    if (info_.helpFile) RETURN_IF_FAILED(lib_->SetHelpFileName(W(info_.helpFile)));
    for (UINT i = 0; i < info_.enumCount; ++i) RETURN_IF_FAILED(Enumeration(info_.enums[i]));
    ICreateTypeInfo *dispatch, *events, *coclass;
    RETURN_IF_FAILED(NewType(info_.dispName, TKIND_DISPATCH, info_.dispIid, TYPEFLAG_FHIDDEN | TYPEFLAG_FDISPATCHABLE,
                             info_.dispHelp, &dispatch));
    RETURN_IF_FAILED(Interface(dispatch, info_.members, info_.memberCount));
    RETURN_IF_FAILED(NewType(info_.eventName, TKIND_DISPATCH, info_.eventIid, TYPEFLAG_FDISPATCHABLE,
                             info_.eventHelp, &events));
    RETURN_IF_FAILED(Interface(events, info_.events, info_.eventCount));
    RETURN_IF_FAILED(NewType(info_.className, TKIND_COCLASS, info_.clsid, TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL,
                             info_.classHelp, &coclass));
    RETURN_IF_FAILED(Implements(coclass, 0, dispatch, IMPLTYPEFLAG_FDEFAULT));
    // The source flag marks the events as an interface the control calls rather than implements.
    // Both interfaces can be default, as one is incoming and the other outgoing.
    RETURN_IF_FAILED(Implements(coclass, 1, events, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE));
    // Runs once members and references are complete, over the enumerations as well as the
    // interfaces and the coclass.
    for (ICreateTypeInfo* t : types_) RETURN_IF_FAILED(t->LayOut());
    return S_OK;
  }

 private:
  // Both libraries have to load even when no member uses a picture, or the build fails. The
  // library pointer is released before hr is tested, so the early return does not leak it.
  HRESULT LoadImports() {
    ITypeLib* stdole = nullptr;
    RETURN_IF_FAILED(LoadTypeLib(u"stdole32.tlb", &stdole));
    HRESULT hr = stdole->GetTypeInfoOfGuid(IID_IDispatch, &dispatch_);
    stdole->Release();
    RETURN_IF_FAILED(hr);
    ITypeLib* olepro = nullptr;
    RETURN_IF_FAILED(LoadTypeLib(u"olepro32.dll", &olepro));
    hr = olepro->GetTypeInfoOfGuid(IID_IPictureDisp, &picture_);
    olepro->Release();
    return hr;
  }

  HRESULT NewType(const char16_t* name, TYPEKIND kind, REFGUID guid, UINT flags, const char16_t* doc,
                  ICreateTypeInfo** out) {
    RETURN_IF_FAILED(lib_->CreateTypeInfo(W(name), kind, out));
    // Recorded right after creation, so the destructor releases the type even if a later step
    // fails. Callers get a borrowed pointer in out and must not release it.
    types_.push_back(*out);
    if (!IsEqualGUID(guid, GUID_NULL)) RETURN_IF_FAILED((*out)->SetGuid(guid));
    if (flags) RETURN_IF_FAILED((*out)->SetTypeFlags(flags));
    if (doc) RETURN_IF_FAILED((*out)->SetDocString(W(doc)));
    return S_OK;
  }

  HRESULT Enumeration(const AfxEnumInfo& e) {
    ICreateTypeInfo* type;
    RETURN_IF_FAILED(NewType(e.name, TKIND_ENUM, e.guid, 0, nullptr, &type));
    // Shares the reference held in types_. Entry i must belong to info_.enums[i], since Describe
    // finds the name in one and takes the type from the other.
    enums_.push_back(type);
    for (UINT i = 0; i < e.count; ++i) {
      VARIANT value;
      VariantInit(&value);
      value.vt = VT_I4;
      value.lVal = e.members[i].value;
      VARDESC var{};
      var.memid = MEMBERID_NIL;
      var.lpvarValue = &value;
      var.elemdescVar.tdesc.vt = VT_I4;
      var.varkind = VAR_CONST;
      RETURN_IF_FAILED(type->AddVarDesc(i, &var));
      RETURN_IF_FAILED(type->SetVarName(i, W(e.members[i].name)));
      if (e.members[i].help) RETURN_IF_FAILED(type->SetVarDocString(i, W(e.members[i].help)));
    }
    return S_OK;
  }

  HRESULT RefTo(ICreateTypeInfo* into, ITypeInfo* target, HREFTYPE* href) {
    return into->AddRefTypeInfo(target, href);
  }

  // A type made here is referred to through its ITypeInfo side. The handle belongs to the type
  // info in into, so another type that mentions the same target needs a call of its own.
  HRESULT RefTo(ICreateTypeInfo* into, ICreateTypeInfo* target, HREFTYPE* href) {
    ITypeInfo* info = nullptr;
    RETURN_IF_FAILED(target->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&info)));
    HRESULT hr = into->AddRefTypeInfo(info, href);
    info->Release();
    return hr;
  }

  // The description of vt (or a named type), behind a pointer when byRef;
  // what it points at lives in the builder's store.
  HRESULT Describe(ICreateTypeInfo* into, VARTYPE vt, const char16_t* typeName, bool byRef, TYPEDESC* desc) {
    TYPEDESC inner{};
    // VT_EMPTY, as for a method without a result, becomes VT_VOID. A typeName, when given,
    // overrides vt altogether.
    inner.vt = vt == VT_EMPTY ? VT_VOID : vt;
    if (typeName) {
      if (std::u16string(typeName) == u"IPictureDisp") {
        inner.vt = VT_USERDEFINED;
        RETURN_IF_FAILED(RefTo(into, picture_, &inner.hreftype));
        // An interface type stands for its pointer.
        store_.push_back(inner);
        inner = TYPEDESC{};
        inner.vt = VT_PTR;
        inner.lptdesc = &store_.back();
      } else {
        ICreateTypeInfo* named = nullptr;
        for (UINT i = 0; i < info_.enumCount; ++i)
          if (std::u16string(info_.enums[i].name) == typeName) named = enums_[i];
        // An unknown name stops the build instead of falling back to vt.
        if (!named) return TYPE_E_ELEMENTNOTFOUND;
        inner.vt = VT_USERDEFINED;
        RETURN_IF_FAILED(RefTo(into, named, &inner.hreftype));
      }
    }
    if (byRef) {
      // Adds one level of pointer: VT_I4 by reference becomes VT_PTR to VT_I4, and a picture by
      // reference becomes VT_PTR to VT_PTR to VT_USERDEFINED, which takes two entries of the
      // store.
      store_.push_back(inner);
      inner = TYPEDESC{};
      inner.vt = VT_PTR;
      inner.lptdesc = &store_.back();
    }
    *desc = inner;
    return S_OK;
  }

  // Variables and functions are numbered separately, both from 0 and without gaps: a property, a
  // method and another property give variables 0 and 1 and function 0. IDispatch goes in as
  // implemented type 0, the base.
  HRESULT Interface(ICreateTypeInfo* type, const AfxMemberInfo* members, UINT count) {
    HREFTYPE base;
    RETURN_IF_FAILED(type->AddRefTypeInfo(dispatch_, &base));
    RETURN_IF_FAILED(type->AddImplType(0, base));
    UINT vars = 0, funcs = 0;
    for (UINT i = 0; i < count; ++i) {
      const AfxMemberInfo& m = members[i];
      if (m.kind == AfxMemberKind::Property) {
        VARDESC var{};
        var.memid = m.id;
        var.varkind = VAR_DISPATCH;
        var.wVarFlags = m.put ? 0 : VARFLAG_FREADONLY;
        RETURN_IF_FAILED(Describe(type, m.vt, m.typeName, false, &var.elemdescVar.tdesc));
        RETURN_IF_FAILED(type->AddVarDesc(vars, &var));
        RETURN_IF_FAILED(type->SetVarName(vars, W(m.name)));
        if (m.help) RETURN_IF_FAILED(type->SetVarDocString(vars, W(m.help)));
        ++vars;
        continue;
      }
      // Sized once before it is filled, so the pointer taken from data() stays valid through
      // AddFuncDesc.
      std::vector<ELEMDESC> params(m.paramCount);
      for (UINT p = 0; p < m.paramCount; ++p) {
        const AfxParamInfo& param = m.params[p];
        RETURN_IF_FAILED(Describe(type, param.vt, param.typeName, param.byRef, &params[p].tdesc));
        params[p].paramdesc.wParamFlags = PARAMFLAG_NONE;
      }
      FUNCDESC func{};
      func.memid = m.id;
      func.lprgelemdescParam = params.empty() ? nullptr : params.data();
      func.funckind = FUNC_DISPATCH;
      func.invkind = INVOKE_FUNC;
      func.callconv = CC_STDCALL;
      func.cParams = static_cast<SHORT>(params.size());
      RETURN_IF_FAILED(Describe(type, m.vt, m.typeName, false, &func.elemdescFunc.tdesc));
      RETURN_IF_FAILED(type->AddFuncDesc(funcs, &func));
      // The member's own name goes first and the parameters follow in order, so a method with two
      // parameters passes three names.
      std::vector<LPOLESTR> names{W(m.name)};
      for (UINT p = 0; p < m.paramCount; ++p) names.push_back(W(m.params[p].name));
      RETURN_IF_FAILED(type->SetFuncAndParamNames(funcs, names.data(), static_cast<UINT>(names.size())));
      if (m.help) RETURN_IF_FAILED(type->SetFuncDocString(funcs, W(m.help)));
      ++funcs;
    }
    return S_OK;
  }

  HRESULT Implements(ICreateTypeInfo* coclass, UINT index, ICreateTypeInfo* type, INT flags) {
    HREFTYPE href;
    RETURN_IF_FAILED(RefTo(coclass, type, &href));
    RETURN_IF_FAILED(coclass->AddImplType(index, href));
    return coclass->SetImplTypeFlags(index, flags);
  }

  const AfxTypeLibInfo& info_;
  ICreateTypeLib* lib_;
  std::vector<ICreateTypeInfo*> types_;  // every type made, with a reference
  std::vector<ICreateTypeInfo*> enums_;  // by index of info_.enums
  // A deque leaves its elements in place when it grows at the end, so the lptdesc pointers taken
  // earlier stay valid; a vector could move them.
  std::deque<TYPEDESC> store_;
  ITypeInfo* dispatch_ = nullptr;
  ITypeInfo* picture_ = nullptr;
};

}  // namespace

HRESULT AfxBuildTypeLib(const AfxTypeLibInfo& info, LPCOLESTR path) {
  ICreateTypeLib* lib = nullptr;
  RETURN_IF_FAILED(CreateTypeLib(SYS_WIN32, path, &lib));
  HRESULT hr;
  {
    // The inner block ends the builder's life here, so its type infos are released before the
    // library is saved and released.
    Builder builder(info, lib);
    hr = builder.Build();
  }
  // A library whose build failed part-way is not saved; the first error goes back to the caller.
  if (SUCCEEDED(hr)) hr = lib->SaveAllChanges();
  lib->Release();
  return hr;
}
