// Laying out a type: virtual-table offsets after the inherited slots,
// instance sizes and record offsets, member ids of members given none, and
// the checks of member ids; and the functions a dual's dispatch view
// inherits.
#include "com/typelib/TypeLibObjects.h"

#include "com/typelib/Descriptions.h"

#include <algorithm>

namespace zk {
namespace typelib {
namespace {

// Member ids the layer gives members defined with MEMBERID_NIL.
constexpr MEMBERID kFirstFuncId = 0x60000000;
constexpr MEMBERID kFirstVarId = 0x40000000;
// Deeper chains of inheritance or record nesting are taken as a cycle.
constexpr int kMaxDepth = 32;

HRESULT SizeOfSpec(TypeLib* lib, const TypeSpec& levels, size_t level, int depth, ULONG* size, ULONG* align);

// Size and alignment of a referenced type (a record, an enumeration, an
// alias, or an interface pointer's pointee).
HRESULT SizeOfRef(TypeLib* lib, HREFTYPE href, int depth, ULONG* size, ULONG* align) {
  const RefTarget* target = href < lib->model().refs.size() ? &lib->model().refs[href] : nullptr;
  if (!target) return TYPE_E_ELEMENTNOTFOUND;
  if (target->local) {
    if (target->index >= lib->model().types.size()) return TYPE_E_ELEMENTNOTFOUND;
    if (!lib->model().types[target->index].laidOut) {
      HRESULT hr = LayOutType(lib, target->index, depth + 1);
      if (FAILED(hr)) return hr;
    }
    const TypeModel& t = lib->model().types[target->index];
    *size = t.sizeInstance;
    *align = std::min<ULONG>(t.alignment, t.sizeInstance ? t.sizeInstance : 1);
    return S_OK;
  }
  ITypeInfo* info = nullptr;
  HRESULT hr = lib->Resolve(href, &info);
  if (FAILED(hr)) return hr;
  TYPEATTR* attr = nullptr;
  hr = info->GetTypeAttr(&attr);
  if (SUCCEEDED(hr)) {
    *size = attr->cbSizeInstance;
    *align = attr->cbAlignment ? attr->cbAlignment : 4;
    info->ReleaseTypeAttr(attr);
  }
  info->Release();
  return hr;
}

HRESULT SizeOfSpec(TypeLib* lib, const TypeSpec& levels, size_t level, int depth, ULONG* size, ULONG* align) {
  if (depth > kMaxDepth) return TYPE_E_CIRCULARTYPE;
  if (level >= levels.size()) return TYPE_E_INVDATAREAD;
  const TypeLevel& l = levels[level];
  VARTYPE vt = l.vt & VT_TYPEMASK;
  if (l.vt & (VT_BYREF | VT_ARRAY)) vt = VT_PTR;
  if (vt == VT_USERDEFINED) return SizeOfRef(lib, l.href, depth, size, align);
  if (vt == VT_CARRAY) {
    ULONG elem = 0, elemAlign = 1;
    HRESULT hr = SizeOfSpec(lib, levels, level + 1, depth + 1, &elem, &elemAlign);
    if (FAILED(hr)) return hr;
    unsigned long long total = elem;
    for (const SAFEARRAYBOUND& b : l.bounds) {
      total *= b.cElements;
      if (total > 0x7FFFFFFFull) return TYPE_E_SIZETOOBIG;
    }
    *size = ULONG(total);
    *align = elemAlign;
    return S_OK;
  }
  ULONG plain = PlainSizeOf(vt);
  *size = plain;
  *align = plain ? std::min<ULONG>(plain, 4) : 1;  // i386: 8-byte values align to 4 in records
  return S_OK;
}

// The record's offsets and size (a union puts every field at 0).
HRESULT LayOutFields(TypeLib* lib, TypeModel* t, int depth) {
  ULONG offset = 0, size = 0, maxAlign = 1;
  for (VarModel& v : t->vars) {
    if (v.varkind != VAR_PERINSTANCE) continue;
    ULONG fieldSize = 0, fieldAlign = 1;
    HRESULT hr = SizeOfSpec(lib, v.element.type, 0, depth, &fieldSize, &fieldAlign);
    if (FAILED(hr)) return hr;
    fieldAlign = std::max<ULONG>(1, std::min<ULONG>(fieldAlign, t->alignment));
    maxAlign = std::max(maxAlign, fieldAlign);
    if (t->kind == TKIND_UNION) {
      v.oInst = 0;
      size = std::max(size, fieldSize);
    } else {
      offset = (offset + fieldAlign - 1) / fieldAlign * fieldAlign;
      v.oInst = offset;
      offset += fieldSize;
      size = offset;
    }
  }
  t->sizeInstance = (size + maxAlign - 1) / maxAlign * maxAlign;
  return S_OK;
}

// How many interfaces lie above this one: 0 for an interface without base.
int ChainLength(ITypeInfo* info, int depth) {
  if (!info || depth > kMaxDepth) return 0;
  TYPEATTR* attr = nullptr;
  if (FAILED(info->GetTypeAttr(&attr)) || !attr) return 0;
  const bool derived = attr->cImplTypes > 0;
  info->ReleaseTypeAttr(attr);
  if (!derived) return 0;
  HREFTYPE href = 0;
  ITypeInfo* base = nullptr;
  if (FAILED(info->GetRefTypeOfImplType(0, &href)) || FAILED(info->GetRefTypeInfo(href, &base)) || !base) return 0;
  const int length = 1 + ChainLength(base, depth + 1);
  base->Release();
  return length;
}

// Slots of the virtual table an interface inherits through `href`.
HRESULT InheritedSlots(TypeLib* lib, HREFTYPE href, int depth, WORD* slots) {
  const RefTarget target = href < lib->model().refs.size() ? lib->model().refs[href] : RefTarget{};
  if (href >= lib->model().refs.size()) return TYPE_E_ELEMENTNOTFOUND;
  if (target.local && target.index < lib->model().types.size() && !lib->model().types[target.index].laidOut) {
    HRESULT hr = LayOutType(lib, target.index, depth + 1);
    if (FAILED(hr)) return hr;
  }
  ITypeInfo* base = nullptr;
  HRESULT hr = lib->Resolve(href, &base);
  if (FAILED(hr)) {
    // The standard interfaces have known tables even when their library
    // cannot be read.
    if (!target.local && target.type == IID_IUnknown) return *slots = 3, S_OK;
    if (!target.local && target.type == IID_IDispatch) return *slots = 7, S_OK;
    return hr;
  }
  TYPEATTR* attr = nullptr;
  hr = base->GetTypeAttr(&attr);
  if (SUCCEEDED(hr)) {
    *slots = attr->typekind == TKIND_DISPATCH ? WORD(7) : WORD(attr->cbSizeVft / 4);
    if (attr->typekind == TKIND_DISPATCH && (attr->wTypeFlags & TYPEFLAG_FDUAL)) {
      // Derived from a dual interface: after all of its slots.
      HREFTYPE vtableRef = 0;
      ITypeInfo* vtable = nullptr;
      if (SUCCEEDED(base->GetRefTypeOfImplType(UINT(-1), &vtableRef)) &&
          SUCCEEDED(base->GetRefTypeInfo(vtableRef, &vtable))) {
        TYPEATTR* vattr = nullptr;
        if (SUCCEEDED(vtable->GetTypeAttr(&vattr))) {
          *slots = WORD(vattr->cbSizeVft / 4);
          vtable->ReleaseTypeAttr(vattr);
        }
        vtable->Release();
      }
    }
    base->ReleaseTypeAttr(attr);
  }
  base->Release();
  return hr;
}

HRESULT CheckMemberIds(const TypeModel& t) {
  for (size_t i = 0; i < t.funcs.size(); ++i) {
    for (size_t j = i + 1; j < t.funcs.size(); ++j) {
      const FuncModel& a = t.funcs[i];
      const FuncModel& b = t.funcs[j];
      if (a.memid != b.memid) continue;
      bool accessors = a.invkind != INVOKE_FUNC && b.invkind != INVOKE_FUNC && a.invkind != b.invkind;
      if (!accessors) return TYPE_E_DUPLICATEID;
    }
    for (const VarModel& v : t.vars)
      if (v.memid == t.funcs[i].memid) return TYPE_E_DUPLICATEID;
  }
  for (size_t i = 0; i < t.vars.size(); ++i)
    for (size_t j = i + 1; j < t.vars.size(); ++j)
      if (t.vars[i].memid == t.vars[j].memid) return TYPE_E_DUPLICATEID;
  return S_OK;
}

// Replaces a base library's references in a type by references of `lib`.
void ImportRefs(TypeLib* lib, ITypeInfo* base, TypeSpec* levels) {
  for (TypeLevel& l : *levels) {
    if ((l.vt & VT_TYPEMASK) != VT_USERDEFINED) continue;
    ITypeInfo* referenced = nullptr;
    HREFTYPE mine = 0;
    if (SUCCEEDED(base->GetRefTypeInfo(l.href, &referenced))) {
      HRESULT hr = lib->RefOf(referenced, &mine);
      referenced->Release();
      if (SUCCEEDED(hr)) {
        l.href = mine;
        continue;
      }
    }
    l = TypeLevel{};
    l.vt = VT_VOID;  // a type that cannot be named here
  }
}

void CollectChain(TypeLib* lib, ITypeInfo* info, int depth, std::vector<FuncModel>* out) {
  if (depth > kMaxDepth) return;
  TYPEATTR* attr = nullptr;
  if (FAILED(info->GetTypeAttr(&attr))) return;
  WORD funcs = attr->cFuncs;
  bool inherits = attr->cImplTypes > 0 && attr->typekind == TKIND_INTERFACE;
  info->ReleaseTypeAttr(attr);
  if (inherits) {
    HREFTYPE href = 0;
    ITypeInfo* base = nullptr;
    if (SUCCEEDED(info->GetRefTypeOfImplType(0, &href)) && SUCCEEDED(info->GetRefTypeInfo(href, &base))) {
      CollectChain(lib, base, depth + 1, out);
      base->Release();
    }
  }
  for (UINT i = 0; i < funcs; ++i) {
    FUNCDESC* d = nullptr;
    if (FAILED(info->GetFuncDesc(i, &d))) continue;
    FuncModel f;
    HRESULT hr = FuncFromDesc(*d, &f);
    info->ReleaseFuncDesc(d);
    if (FAILED(hr)) continue;
    f.funckind = FUNC_DISPATCH;
    ImportRefs(lib, info, &f.result.type);
    for (Element& p : f.params) ImportRefs(lib, info, &p.type);
    BSTR names[64] = {};
    UINT count = 0;
    if (SUCCEEDED(info->GetNames(f.memid, names, 64, &count))) {
      for (UINT n = 0; n < count; ++n) {
        f.names.emplace_back(names[n] ? names[n] : u"", names[n] ? SysStringLen(names[n]) : 0);
        SysFreeString(names[n]);
      }
    }
    BSTR doc = nullptr;
    DWORD context = 0;
    if (SUCCEEDED(info->GetDocumentation(f.memid, nullptr, &doc, &context, nullptr))) {
      if (doc) f.doc.assign(doc, SysStringLen(doc));
      f.helpContext = context;
      SysFreeString(doc);
    }
    out->push_back(std::move(f));
  }
}

}  // namespace

HRESULT LayOutType(TypeLib* lib, UINT index, int depth) {
  if (depth > kMaxDepth) return TYPE_E_CIRCULARTYPE;
  LibraryModel& m = lib->model();
  if (index >= m.types.size()) return TYPE_E_ELEMENTNOTFOUND;
  TypeModel* t = &m.types[index];
  // As in OLE, a function's own id carries its interface's level of
  // inheritance (IUnknown 0, IDispatch 1, ...), so that it never equals the
  // id of a function it inherits.
  MEMBERID firstFunc = kFirstFuncId;
  if (t->kind == TKIND_INTERFACE || t->kind == TKIND_DISPATCH) {
    int level = t->kind == TKIND_DISPATCH ? 2 : 0;
    if (!t->impls.empty()) {
      ITypeInfo* base = nullptr;
      if (SUCCEEDED(lib->Resolve(t->impls[0].href, &base)) && base) {
        level = 1 + ChainLength(base, depth + 1);
        base->Release();
      }
      t = &m.types[index];
    }
    firstFunc += MEMBERID(level) << 16;
  }
  for (size_t i = 0; i < t->funcs.size(); ++i)
    if (t->funcs[i].memid == MEMBERID_NIL) t->funcs[i].memid = firstFunc + MEMBERID(i);
  for (size_t i = 0; i < t->vars.size(); ++i)
    if (t->vars[i].memid == MEMBERID_NIL) t->vars[i].memid = kFirstVarId + MEMBERID(i);
  HRESULT hr = CheckMemberIds(*t);
  if (FAILED(hr)) return hr;

  switch (t->kind) {
    case TKIND_INTERFACE:
    case TKIND_DISPATCH: {
      if (t->kind == TKIND_DISPATCH && t->impls.empty()) {
        HREFTYPE dispatch = lib->DispatchRef();
        t = &m.types[index];
        t->impls.push_back(ImplType{dispatch, 0});
      }
      WORD base = 7;
      if (t->kind == TKIND_INTERFACE) {
        base = 0;
        if (!t->impls.empty()) {
          HREFTYPE href = t->impls[0].href;
          hr = InheritedSlots(lib, href, depth, &base);
          if (FAILED(hr)) return hr;
          t = &m.types[index];
        }
      }
      if (t->kind == TKIND_INTERFACE || IsDual(*t)) {
        WORD slot = base;
        for (FuncModel& f : t->funcs) {
          if (f.funckind == FUNC_STATIC || f.funckind == FUNC_NONVIRTUAL) continue;
          f.oVft = SHORT(slot * 4);
          ++slot;
        }
        t->sizeVft = WORD(slot * 4);
      } else {
        t->sizeVft = 7 * 4;
      }
      if (IsDual(*t)) {
        lib->DispatchRef();  // the dispatch view shows IDispatch as its base
        t = &m.types[index];
      }
      t->sizeInstance = 4;
      break;
    }
    case TKIND_RECORD:
    case TKIND_UNION:
      hr = LayOutFields(lib, t, depth);
      if (FAILED(hr)) return hr;
      t = &m.types[index];
      break;
    case TKIND_ALIAS: {
      ULONG size = 0, align = 1;
      hr = t->alias.empty() ? S_OK : SizeOfSpec(lib, t->alias, 0, depth + 1, &size, &align);
      if (FAILED(hr)) return hr;
      t = &m.types[index];
      t->sizeInstance = size;
      t->alignment = WORD(std::max<ULONG>(1, std::min<ULONG>(align, 4)));
      break;
    }
    default:
      t->sizeInstance = 4;  // enumerations, coclasses (a pointer), modules
      break;
  }
  t->laidOut = true;
  return S_OK;
}

std::vector<FuncModel> InheritedFuncs(TypeLib* lib, UINT index) {
  std::vector<FuncModel> out;
  // A library read from outside may name a dual interface as its own base;
  // asking the base for its functions must not come back here for ever.
  static thread_local int nesting = 0;
  if (nesting > 8) return out;
  struct Nest {
    Nest() { ++nesting; }
    ~Nest() { --nesting; }
  } nest;
  const TypeModel& t = lib->model().types[index];
  HREFTYPE href = 0;
  if (t.kind == TKIND_INTERFACE && !t.impls.empty()) {
    href = t.impls[0].href;
  } else {
    href = lib->DispatchRef();
  }
  ITypeInfo* base = nullptr;
  if (FAILED(lib->Resolve(href, &base))) return out;
  CollectChain(lib, base, 0, &out);
  base->Release();
  return out;
}

}  // namespace typelib
}  // namespace zk
