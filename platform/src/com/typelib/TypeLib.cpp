// The library object: its queries, its builder and the references it keeps.
#include "com/typelib/TypeLibObjects.h"

#include "com/typelib/Descriptions.h"
#include "com/typelib/TypeLibFile.h"
#include "com/typelib/TypeLibStrings.h"

namespace zk {
namespace typelib {
namespace {

// Answers our own objects to the layer, never to callers' objects.
constexpr IID IID_ZkTypeLibObject = {0x7A3C1D52, 0x9E4B, 0x4F61, {0x8D, 0x20, 0x5B, 0x6E, 0x11, 0x3A, 0x90, 0xC7}};

// Only the fields that matter for the entry's kind are compared. A local target is its index and
// view, and an external one is its library GUID, both version numbers, type GUID and view.
bool SameTarget(const RefTarget& a, const RefTarget& b) {
  if (a.local != b.local || a.asDispatch != b.asDispatch) return false;
  if (a.local) return a.index == b.index;
  return a.library == b.library && a.major == b.major && a.minor == b.minor && a.type == b.type;
}

}  // namespace

TypeLib::TypeLib(LibraryModel model, std::u16string savePath)
    : model_(std::move(model)), savePath_(std::move(savePath)) {
  // The count comes from model_ because the parameter has already been moved from.
  EnsureObjects(UINT(model_.types.size()));
}

// Gives back the one reference that Keep took on each library in the list.
TypeLib::~TypeLib() {
  for (ITypeLib* lib : kept_) lib->Release();
}

TypeLib* NewTypeLib(LibraryModel model, std::u16string savePath) {
  return new TypeLib(std::move(model), std::move(savePath));
}

// Recognises the layer's own libraries by asking for the private interface ID. On success the
// caller owns the reference that QueryInterface added and must release it.
TypeLib* OwnTypeLib(ITypeLib* lib) {
  if (!lib) return nullptr;
  void* own = nullptr;
  if (FAILED(lib->QueryInterface(IID_ZkTypeLibObject, &own)) || !own) return nullptr;
  // QueryInterface stored an ITypeLib pointer in the void pointer, so it is cast back to ITypeLib
  // before the downcast. Going straight from void* to TypeLib* would skip any base-class offset.
  return static_cast<TypeLib*>(static_cast<ITypeLib*>(own));
}

// Grows declared_ and other_ together, so one index serves both lists and the model's types. The
// count must not exceed the number of types in the model, whose kind is read here. Existing
// objects are never replaced, and the callers outside the constructor hold the mutex.
void TypeLib::EnsureObjects(UINT count) {
  while (declared_.size() < count) {
    UINT index = UINT(declared_.size());
    declared_.push_back(std::make_unique<TypeInfo>(this, index, model_.types[index].kind == TKIND_DISPATCH));
    other_.push_back(nullptr);
  }
}

// Returns a borrowed pointer: a caller that hands it out must call AddRef first. An index out of
// range gives null. For a type that is not dual, asDispatch is ignored and the declared object is
// the answer.
TypeInfo* TypeLib::View(UINT index, bool asDispatch) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  EnsureObjects(UINT(model_.types.size()));
  if (index >= declared_.size()) return nullptr;
  TypeInfo* declared = declared_[index].get();
  if (declared->asDispatch() == asDispatch || !IsDual(model_.types[index])) return declared;
  // The second view of a dual type is built on first demand and then kept, so repeated calls
  // return the same object.
  if (!other_[index]) other_[index] = std::make_unique<TypeInfo>(this, index, asDispatch);
  return other_[index].get();
}

// Chooses the view that index, GUID and name queries show: the dispatch view for dual types and
// dispinterfaces, the declared one otherwise. The mutex is recursive, so View can lock it again.
TypeInfo* TypeLib::Published(UINT index) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (index >= model_.types.size()) return nullptr;
  const TypeModel& t = model_.types[index];
  return View(index, IsDual(t) || t.kind == TKIND_DISPATCH);
}

// Holds one reference for each library, however often it is passed. The library itself is skipped,
// because a reference to itself would stop its count from ever reaching zero.
void TypeLib::Keep(ITypeLib* library) {
  if (!library || library == static_cast<ITypeLib*>(this)) return;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (ITypeLib* kept : kept_)
    if (kept == library) return;
  library->AddRef();
  kept_.push_back(library);
}

// This overload is not reference counting: it returns a position in model_.refs as the handle.
// With three entries stored, a new target gets handle 3, and asking for an equal target later
// gives 3 again. Entries are only appended here, so handles already stored in types stay valid.
HREFTYPE TypeLib::AddRef(const RefTarget& target, ITypeLib* library) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Keep(library);
  for (size_t i = 0; i < model_.refs.size(); ++i)
    if (SameTarget(model_.refs[i], target)) return HREFTYPE(i);
  model_.refs.push_back(target);
  return HREFTYPE(model_.refs.size() - 1);
}

// The entry is copied under the lock, as model_.refs may be reallocated when another thread adds
// to it. The lock taken here is dropped before an external target is looked up or loaded.
HRESULT TypeLib::Resolve(HREFTYPE href, ITypeInfo** out) {
  RefTarget target;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (href >= model_.refs.size()) return TYPE_E_ELEMENTNOTFOUND;
    target = model_.refs[href];
    if (target.local) {
      // This check also guarantees that View below does not return null.
      if (target.index >= model_.types.size()) return TYPE_E_ELEMENTNOTFOUND;
      TypeInfo* view = View(target.index, target.asDispatch);
      view->AddRef();
      *out = static_cast<ITypeInfo*>(view);
      return S_OK;
    }
  }
  return ResolveExternal(target, out);
}

// Searches the kept libraries first and loads one only when none matches. On success the caller
// owns the returned type information.
HRESULT TypeLib::ResolveExternal(const RefTarget& target, ITypeInfo** out) {
  ITypeLib* library = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (ITypeLib* kept : kept_) {
      TLIBATTR* attr = nullptr;
      if (FAILED(kept->GetLibAttr(&attr))) continue;
      // The minor version is not compared: a reference to version 2.0 is served by a kept 2.5, but
      // not by 3.0. The minor number is used only when a library has to be loaded.
      bool same = attr->guid == target.library && attr->wMajorVerNum == target.major;
      kept->ReleaseTLibAttr(attr);
      if (same) {
        library = kept;
        // Taking a reference here lets the kept and the newly loaded library share the single
        // Release further down.
        library->AddRef();
        break;
      }
    }
  }
  if (!library) {
    HRESULT hr = LoadReferencedLibrary(target.library, target.major, target.minor, model_.lcid, &library);
    if (FAILED(hr)) return hr;
    Keep(library);
  }
  ITypeInfo* info = nullptr;
  HRESULT hr = library->GetTypeInfoOfGuid(target.type, &info);
  library->Release();
  if (FAILED(hr)) return hr;
  if (!target.asDispatch) {
    // The vtable view of a dual interface was referred to.
    HREFTYPE dual = 0;
    ITypeInfo* vtable = nullptr;
    // An index of -1 asks a dual interface for its other half. If either call fails, the
    // information already found is returned as it is.
    if (SUCCEEDED(info->GetRefTypeOfImplType(UINT(-1), &dual)) &&
        SUCCEEDED(info->GetRefTypeInfo(dual, &vtable))) {
      info->Release();
      info = vtable;
    }
  }
  *out = info;
  return S_OK;
}

// Turns type information into a handle of this library. A type of this library becomes a local
// entry; one from elsewhere, including another library of this layer, is recorded by its GUIDs and
// version.
HRESULT TypeLib::RefOf(ITypeInfo* info, HREFTYPE* out) {
  RefTarget target;
  if (TypeInfo* own = OwnTypeInfo(info)) {
    bool here = own->library() == this;
    if (here) {
      target.local = true;
      target.index = own->index();
      target.asDispatch = own->asDispatch();
    }
    // OwnTypeInfo handed over a reference, so everything needed from the object is copied before
    // it is released.
    own->Release();
    if (here) {
      *out = AddRef(target, nullptr);
      return S_OK;
    }
  }
  // From here on this method owns a reference to the library, and each later exit releases it.
  ITypeLib* library = nullptr;
  UINT index = 0;
  HRESULT hr = info->GetContainingTypeLib(&library, &index);
  if (FAILED(hr)) return hr;
  if (!library) return TYPE_E_CANTLOADLIBRARY;
  TLIBATTR* libAttr = nullptr;
  hr = library->GetLibAttr(&libAttr);
  if (FAILED(hr)) {
    library->Release();
    return hr;
  }
  target.local = false;
  target.library = libAttr->guid;
  target.major = libAttr->wMajorVerNum;
  target.minor = libAttr->wMinorVerNum;
  library->ReleaseTLibAttr(libAttr);
  TYPEATTR* attr = nullptr;
  hr = info->GetTypeAttr(&attr);
  if (FAILED(hr)) {
    library->Release();
    return hr;
  }
  target.type = attr->guid;
  target.asDispatch = attr->typekind == TKIND_DISPATCH;
  info->ReleaseTypeAttr(attr);
  *out = AddRef(target, library);
  library->Release();
  return S_OK;
}

// Records IDispatch of the standard OLE library without loading that library. Loading waits until
// the handle is resolved, and repeated calls return the same handle.
HREFTYPE TypeLib::DispatchRef() {
  RefTarget target;
  target.local = false;
  target.library = LIBID_stdole;
  target.major = kStdOleMajor;
  target.minor = kStdOleMinor;
  target.type = IID_IDispatch;
  return AddRef(target, nullptr);
}

// Stops at the first failure, and types handled before it keep their layout. Indexing declared_
// directly relies on the constructor and CreateTypeInfo having made an object for each type.
HRESULT TypeLib::LayOutAll() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (UINT i = 0; i < model_.types.size(); ++i) {
    if (model_.types[i].laidOut) continue;
    HRESULT hr = declared_[i]->LayOut();
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// ---- IUnknown ----

HRESULT TypeLib::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // The private ID must yield the ITypeLib pointer, since OwnTypeLib casts back from exactly that
  // type. IUnknown uses the same base, which gives the object one identity.
  if (riid == IID_IUnknown || riid == IID_ITypeLib || riid == IID_ZkTypeLibObject) {
    *ppv = static_cast<ITypeLib*>(this);
  } else if (riid == IID_ICreateTypeLib && !savePath_.empty()) {
    *ppv = static_cast<ICreateTypeLib*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG TypeLib::AddRef() { return ++refs_; }

ULONG TypeLib::Release() {
  // The count is copied first because refs_ no longer exists after the delete.
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// ---- ITypeLib ----

UINT TypeLib::GetTypeInfoCount() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return UINT(model_.types.size());
}

HRESULT TypeLib::GetTypeInfo(UINT index, ITypeInfo** ppTInfo) {
  if (!ppTInfo) return E_INVALIDARG;
  *ppTInfo = nullptr;
  TypeInfo* view = Published(index);
  if (!view) return TYPE_E_ELEMENTNOTFOUND;
  view->AddRef();
  *ppTInfo = view;
  return S_OK;
}

HRESULT TypeLib::GetTypeInfoType(UINT index, TYPEKIND* pTKind) {
  if (!pTKind) return E_INVALIDARG;
  // Going through Published keeps the reported kind in step with the object that GetTypeInfo
  // returns for the same index.
  TypeInfo* view = Published(index);
  if (!view) return TYPE_E_ELEMENTNOTFOUND;
  *pTKind = view->ShownKind();
  return S_OK;
}

// The first type with the GUID wins. The result is null when none matches.
HRESULT TypeLib::GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) {
  if (!ppTinfo) return E_INVALIDARG;
  *ppTinfo = nullptr;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (UINT i = 0; i < model_.types.size(); ++i) {
    if (model_.types[i].guid != guid) continue;
    return GetTypeInfo(i, ppTinfo);
  }
  return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT TypeLib::GetLibAttr(TLIBATTR** ppTLibAttr) {
  if (!ppTLibAttr) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  *ppTLibAttr = NewLibAttr(model_);
  return S_OK;
}

HRESULT TypeLib::GetTypeComp(ITypeComp** ppTComp) {
  if (ppTComp) *ppTComp = nullptr;
  return E_NOTIMPL;
}

// Index -1 describes the library and other values describe a type. Each output is optional, and
// the help file is the library's in both cases. The lock is held to the end because name and doc
// point into the model.
HRESULT TypeLib::GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                  BSTR* pBstrHelpFile) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const std::u16string* name = &model_.name;
  const std::u16string* doc = &model_.doc;
  DWORD context = model_.helpContext;
  if (index != -1) {
    if (index < 0 || size_t(index) >= model_.types.size()) return TYPE_E_ELEMENTNOTFOUND;
    const TypeModel& t = model_.types[size_t(index)];
    name = &t.name;
    doc = &t.doc;
    context = t.helpContext;
  }
  if (pBstrName) *pBstrName = NewBstr(*name);
  if (pBstrDocString) *pBstrDocString = NewBstrOrNull(*doc);
  if (pdwHelpContext) *pdwHelpContext = context;
  if (pBstrHelpFile) *pBstrHelpFile = NewBstrOrNull(model_.helpFile);
  return S_OK;
}

// Looks through type, function, parameter and variable names and stops at the first match. The
// caller's buffer is then overwritten with the stored spelling. Finding nothing is still S_OK,
// with the flag left FALSE.
HRESULT TypeLib::IsName(LPOLESTR szNameBuf, ULONG, BOOL* pfName) {
  if (!szNameBuf || !pfName) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  *pfName = FALSE;
  auto matches = [&](const std::u16string& candidate) {
    if (!SameName(candidate, szNameBuf)) return false;
    candidate.copy(szNameBuf, candidate.size());  // the stored spelling, same length
    *pfName = TRUE;
    return true;
  };
  for (const TypeModel& t : model_.types) {
    if (matches(t.name)) return S_OK;
    for (const FuncModel& f : t.funcs)
      for (const std::u16string& n : f.names)
        if (matches(n)) return S_OK;
    for (const VarModel& v : t.vars)
      if (matches(v.name)) return S_OK;
  }
  return S_OK;
}

// pcFound holds the arrays' capacity on entry and the number of matches on return. Each type adds
// at most one entry, trying its own name, then functions, then variables. With room for 2 and
// three matching types, the first two are returned. Unlike IsName, parameter names are not
// searched.
HRESULT TypeLib::FindName(LPOLESTR szNameBuf, ULONG, ITypeInfo** ppTInfo, MEMBERID* rgMemId, USHORT* pcFound) {
  if (!szNameBuf || !ppTInfo || !rgMemId || !pcFound) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const USHORT room = *pcFound;
  USHORT found = 0;
  auto take = [&](UINT index, MEMBERID memid, const std::u16string& spelling) {
    TypeInfo* view = Published(index);
    view->AddRef();
    ppTInfo[found] = view;
    rgMemId[found] = memid;
    spelling.copy(szNameBuf, spelling.size());
    ++found;
  };
  // Because a type adds at most one entry, testing the room once per type is enough to keep take
  // inside the arrays.
  for (UINT i = 0; i < model_.types.size() && found < room; ++i) {
    const TypeModel& t = model_.types[i];
    if (SameName(t.name, szNameBuf)) {
      // MEMBERID_NIL tells the caller that the type itself matched and not one of its members.
      take(i, MEMBERID_NIL, t.name);
      continue;
    }
    bool member = false;
    for (const FuncModel& f : t.funcs) {
      if (!f.names.empty() && SameName(f.names[0], szNameBuf)) {
        take(i, f.memid, f.names[0]);
        member = true;
        break;
      }
    }
    if (member) continue;
    for (const VarModel& v : t.vars) {
      if (SameName(v.name, szNameBuf)) {
        take(i, v.memid, v.name);
        break;
      }
    }
  }
  *pcFound = found;
  return S_OK;
}

void TypeLib::ReleaseTLibAttr(TLIBATTR* pTLibAttr) { FreeDescription(pTLibAttr); }

// ---- ICreateTypeLib ----

HRESULT TypeLib::CreateTypeInfo(LPOLESTR szName, TYPEKIND tkind, ICreateTypeInfo** ppCTInfo) {
  if (!szName || !ppCTInfo || *szName == 0) return E_INVALIDARG;
  *ppCTInfo = nullptr;
  if (tkind < TKIND_ENUM || tkind >= TKIND_MAX) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Names are unique within the library under SameName's comparison.
  for (const TypeModel& t : model_.types)
    if (SameName(t.name, szName)) return TYPE_E_NAMECONFLICT;
  TypeModel t;
  t.name = szName;
  t.kind = tkind;
  // The model entry must exist before EnsureObjects runs, which reads its kind. Growing the vector
  // can move the stored types, so references to them must not be held across this call.
  model_.types.push_back(std::move(t));
  EnsureObjects(UINT(model_.types.size()));
  // The caller gets the declared object rather than the published view, which for a dual type may
  // be a different one.
  TypeInfo* created = declared_.back().get();
  created->AddRef();
  *ppCTInfo = created;
  return S_OK;
}

HRESULT TypeLib::SetName(LPOLESTR szName) {
  if (!szName) return E_INVALIDARG;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  model_.name = szName;
  return S_OK;
}

HRESULT TypeLib::SetVersion(WORD wMajorVerNum, WORD wMinorVerNum) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  model_.major = wMajorVerNum;
  model_.minor = wMinorVerNum;
  return S_OK;
}

HRESULT TypeLib::SetGuid(REFGUID guid) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  model_.guid = guid;
  return S_OK;
}

HRESULT TypeLib::SetDocString(LPOLESTR szDoc) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // A null string clears the text, and SetHelpFileName does the same.
  model_.doc = szDoc ? szDoc : u"";
  return S_OK;
}

HRESULT TypeLib::SetHelpFileName(LPOLESTR szHelpFileName) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  model_.helpFile = szHelpFileName ? szHelpFileName : u"";
  return S_OK;
}

HRESULT TypeLib::SetHelpContext(DWORD dwHelpContext) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  model_.helpContext = dwHelpContext;
  return S_OK;
}

HRESULT TypeLib::SetLcid(LCID lcid) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  model_.lcid = lcid;
  return S_OK;
}

HRESULT TypeLib::SetLibFlags(UINT uLibFlags) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Only the low 16 bits are kept, so 0x10008 is stored as 0x0008.
  model_.flags = WORD(uLibFlags);
  return S_OK;
}

// Layout comes first because the sizes and the laidOut mark are part of what is written. If it
// fails, the file on disk is not touched. The lock is held throughout, so the model cannot change
// halfway through a save.
HRESULT TypeLib::SaveAllChanges() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  HRESULT hr = LayOutAll();
  if (FAILED(hr)) return hr;
  return WriteLibraryFile(savePath_, WriteLibrary(model_));
}

}  // namespace typelib
}  // namespace zk
