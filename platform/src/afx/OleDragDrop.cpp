/*
 * Carries OLE drag and drop between the COM interfaces and classes that programs derive from or
 * call. A data source caches global memory blocks by format and offers them through an IDataObject
 * during a drag, while a drop source decides when the drag ends. On the receiving side a
 * registered drop target wraps the incoming data in a COleDataObject, converts the point to client
 * coordinates and passes both to its virtual handlers. The COM objects are inner structs that
 * their outer objects create and delete, so their reference counts do not govern their lifetime.
 */
#include "platform/afxoledrag.h"

#include <string.h>

#include <atomic>

#include "com/SnapshotEnum.h"
#include "com/activation/StgMedium.h"
#include "platform/winglobal.h"

namespace {

// Enumerates a list of formats fixed when it is made. Plain assignment copies an element fully
// because CacheGlobalData stores formats with a null ptd, so there is no device block to
// duplicate.
class FormatEnum final
    : public zk::com::SnapshotEnum<FormatEnum, IEnumFORMATETC, IID_IEnumFORMATETC, FORMATETC> {
 public:
  explicit FormatEnum(std::vector<FORMATETC> items) : SnapshotEnum(std::move(items)) {}
  HRESULT Next(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) override {
    return Fill(celt, rgelt, pceltFetched, [](const FORMATETC& from, FORMATETC& to) { to = from; });
  }
};

// A point of the screen in a window's client coordinates.
POINT ClientPoint(HWND hwnd, POINTL pt) {
  // With the client area's corner at (100, 50) on the screen, the screen point (130, 90) becomes
  // (30, 40).
  POINT p{pt.x, pt.y};
  ScreenToClient(hwnd, &p);
  return p;
}

}  // namespace

// ---- COleDropSource -------------------------------------------------------------

struct COleDropSource::Source final : public IDropSource {
  explicit Source(COleDropSource* owner) : owner_(owner) {}
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDropSource) return E_NOINTERFACE;
    *out = static_cast<IDropSource*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  // Reaching zero deletes nothing: the COleDropSource deletes this object in its destructor, so
  // the interface is usable just as long as its owner lives.
  ULONG Release() override { return --refs_; }
  HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override { return owner_->QueryContinueDrag(escape, keys); }
  HRESULT GiveFeedback(DWORD effect) override { return owner_->GiveFeedback(effect); }

  COleDropSource* owner_;
  std::atomic<ULONG> refs_{1};
};

COleDropSource::COleDropSource() : source_(new Source(this)) {}
COleDropSource::~COleDropSource() { delete source_; }

// Escape wins over the buttons. The drop comes when none of the three buttons is down, so letting
// go of the right one while the left is held continues the drag.
SCODE COleDropSource::QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState) {
  if (bEscapePressed) return DRAGDROP_S_CANCEL;
  if (!(dwKeyState & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) return DRAGDROP_S_DROP;
  return S_OK;
}

SCODE COleDropSource::GiveFeedback(DROPEFFECT) { return DRAGDROP_S_USEDEFAULTCURSORS; }

// No reference is added, unlike in COleDataSource::GetDataObject, so the caller has none to
// release.
IDropSource* COleDropSource::GetInterface() { return source_; }

// ---- COleDataSource --------------------------------------------------------------

struct COleDataSource::Data final : public IDataObject {
  struct Entry {
    FORMATETC format;
    HGLOBAL global;
  };

  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDataObject) return E_NOINTERFACE;
    *out = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }

  // Returns the first entry that matches in format, medium and aspect; lindex and ptd are not
  // compared. On a miss, why holds the reason of the last near match: a cached format asked for
  // with TYMED_ISTREAM alone gives DV_E_TYMED, an uncached one DV_E_FORMATETC. On a hit why may
  // still hold an error, so callers must test the pointer first.
  const Entry* Find(const FORMATETC* asked, HRESULT* why) const {
    *why = DV_E_FORMATETC;
    if (!asked) {
      *why = E_INVALIDARG;
      return nullptr;
    }
    for (const Entry& e : entries) {
      if (e.format.cfFormat != asked->cfFormat) continue;
      if (!(asked->tymed & TYMED_HGLOBAL)) {
        *why = DV_E_TYMED;
        continue;
      }
      if (asked->dwAspect != e.format.dwAspect) {
        *why = DV_E_DVASPECT;
        continue;
      }
      return &e;
    }
    return nullptr;
  }

  HRESULT GetData(FORMATETC* asked, STGMEDIUM* medium) override {
    if (!medium) return E_INVALIDARG;
    HRESULT why;
    const Entry* e = Find(asked, &why);
    if (!e) return why;
    // Just a view of the cached block for the copy: the handle stays with the entry and is not
    // released here.
    STGMEDIUM own = {};
    own.tymed = TYMED_HGLOBAL;
    own.hGlobal = e->global;
    return zk::com::CopyMedium(own, medium);
  }
  HRESULT GetDataHere(FORMATETC* asked, STGMEDIUM* medium) override {
    if (!medium || medium->tymed != TYMED_HGLOBAL || !medium->hGlobal) return E_INVALIDARG;
    HRESULT why;
    const Entry* e = Find(asked, &why);
    if (!e) return why;
    SIZE_T size = GlobalSize(e->global);
    // The receiver's block must be at least as large as the cached one: 64 bytes offered for 100
    // gives STG_E_MEDIUMFULL, and nothing is copied in part.
    if (GlobalSize(medium->hGlobal) < size) return STG_E_MEDIUMFULL;
    void* from = GlobalLock(e->global);
    void* to = GlobalLock(medium->hGlobal);
    if (from && to && size) memcpy(to, from, size);
    GlobalUnlock(medium->hGlobal);
    GlobalUnlock(e->global);
    return from && to ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT QueryGetData(FORMATETC* asked) override {
    HRESULT why;
    return Find(asked, &why) ? S_OK : why;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override {
    if (!in || !out) return E_INVALIDARG;
    *out = *in;
    // The cached data does not depend on a target device, so the format without one is equivalent.
    out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // SetData is not implemented, so there are no formats to list for the other direction.
    if (direction != DATADIR_GET) return E_NOTIMPL;
    std::vector<FORMATETC> formats;
    // The formats are copied out, so later changes to the cache do not disturb an enumerator
    // already handed out.
    for (const Entry& e : entries) formats.push_back(e.format);
    *out = new FormatEnum(std::move(formats));
    return S_OK;
  }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

  std::vector<Entry> entries;
  std::atomic<ULONG> refs_{1};
};

COleDataSource::COleDataSource() : data_(new Data) {}
COleDataSource::~COleDataSource() {
  Empty();
  delete data_;
}

// Takes ownership of hGlobal, which is freed when it is replaced or when Empty runs, so the caller
// must not free it. There is at most one entry for a pair of format and aspect; a new block for
// the same pair replaces the old one and moves to the end of the list.
void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc) {
  FORMATETC format = {};
  if (lpFormatEtc) {
    format = *lpFormatEtc;
  } else {
    format.dwAspect = DVASPECT_CONTENT;
    format.lindex = -1;
  }
  // These three fields override what the caller's FORMATETC says, since the cache holds global
  // memory without a target device.
  format.cfFormat = cfFormat;
  format.ptd = nullptr;
  format.tymed = TYMED_HGLOBAL;
  for (auto it = data_->entries.begin(); it != data_->entries.end(); ++it)
    if (it->format.cfFormat == cfFormat && it->format.dwAspect == format.dwAspect) {
      // Caching the same handle again must not free it, as it goes straight back into the list.
      if (it->global != hGlobal) GlobalFree(it->global);
      data_->entries.erase(it);
      // erase invalidates the iterator, and with one entry per pair there is nothing further to
      // find.
      break;
    }
  data_->entries.push_back({format, hGlobal});
}

void COleDataSource::Empty() {
  for (const Data::Entry& e : data_->entries) GlobalFree(e.global);
  data_->entries.clear();
}

// Runs the whole drag before returning, which is why the standard source can live on the stack. An
// effect is reported just for a completed drop; a cancelled or failed drag gives DROPEFFECT_NONE.
DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, LPCRECT, COleDropSource* pDropSource) {
  COleDropSource standard;
  COleDropSource* source = pDropSource ? pDropSource : &standard;
  DWORD effect = DROPEFFECT_NONE;
  HRESULT hr = ::DoDragDrop(data_, source->GetInterface(), dwEffects, &effect);
  return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

IDataObject* COleDataSource::GetDataObject() {
  data_->AddRef();
  return data_;
}

// ---- COleDataObject ----------------------------------------------------------------

COleDataObject::COleDataObject() = default;
COleDataObject::~COleDataObject() { Release(); }

// Adds no reference. With bAutoRelease the caller's reference passes to this object; without it
// the pointer is borrowed and must stay valid while attached.
void COleDataObject::Attach(IDataObject* lpDataObject, BOOL bAutoRelease) {
  Release();
  object_ = lpDataObject;
  autoRelease_ = bAutoRelease != FALSE;
}

// The pointer goes back without a Release, so a reference taken over in Attach is the caller's
// again.
IDataObject* COleDataObject::Detach() {
  IDataObject* object = object_;
  object_ = nullptr;
  return object;
}

void COleDataObject::Release() {
  if (object_ && autoRelease_) object_->Release();
  object_ = nullptr;
}

namespace {
// The format argument replaces the one in given. Without given, the request is for the content
// aspect in global memory, with lindex -1 for the whole.
FORMATETC Asked(CLIPFORMAT cf, LPFORMATETC given) {
  FORMATETC f = {};
  if (given) f = *given;
  else {
    f.dwAspect = DVASPECT_CONTENT;
    f.lindex = -1;
    f.tymed = TYMED_HGLOBAL;
  }
  f.cfFormat = cf;
  return f;
}
}  // namespace

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
  if (!object_) return FALSE;
  FORMATETC f = Asked(cfFormat, lpFormatEtc);
  return object_->QueryGetData(&f) == S_OK;
}

BOOL COleDataObject::GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc) {
  if (!object_ || !lpStgMedium) return FALSE;
  FORMATETC f = Asked(cfFormat, lpFormatEtc);
  return object_->GetData(&f, lpStgMedium) == S_OK;
}

// A nonzero result belongs to the caller, who frees it with GlobalFree. Zero covers a missing
// format, a wrong medium and a failed copy alike.
HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
  FORMATETC f = Asked(cfFormat, lpFormatEtc);
  f.tymed = TYMED_HGLOBAL;
  STGMEDIUM medium = {};
  if (!GetData(cfFormat, &medium, &f)) return 0;
  if (medium.tymed != TYMED_HGLOBAL) {
    ReleaseStgMedium(&medium);
    return 0;
  }
  // Without a pUnkForRelease, ownership of the block came with the medium, so it can be passed on
  // as it is.
  if (!medium.pUnkForRelease) return medium.hGlobal;
  // The block belongs to the giver: the caller gets a copy of its own.
  STGMEDIUM copy = {};
  HGLOBAL own = zk::com::CopyMedium(medium, &copy) == S_OK ? copy.hGlobal : 0;
  ReleaseStgMedium(&medium);
  return own;
}

// ---- COleDropTarget ----------------------------------------------------------------

struct COleDropTarget::Target final : public IDropTarget {
  explicit Target(COleDropTarget* owner) : owner_(owner) {}
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDropTarget) return E_NOINTERFACE;
    *out = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }

  // Keeps a reference to the data, because DragOver is called without it; DragLeave and Drop give
  // it back through Forget. A pointer left from an earlier drag is released first.
  HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    CWnd* wnd = CWnd::FromHandle(window);
    if (current) current->Release();
    current = data;
    if (current) current->AddRef();
    COleDataObject object;
    // FALSE makes the wrapper a borrower, so its destructor leaves the reference count alone.
    object.Attach(current, FALSE);
    *effect &= owner_->OnDragEnter(wnd, &object, keys, ClientPoint(window, pt));
    return S_OK;
  }
  HRESULT DragOver(DWORD keys, POINTL pt, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    CWnd* wnd = CWnd::FromHandle(window);
    COleDataObject object;
    object.Attach(current, FALSE);
    *effect &= owner_->OnDragOver(wnd, &object, keys, ClientPoint(window, pt));
    return S_OK;
  }
  HRESULT DragLeave() override {
    owner_->OnDragLeave(CWnd::FromHandle(window));
    Forget();
    return S_OK;
  }
  HRESULT Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    CWnd* wnd = CWnd::FromHandle(window);
    POINT point = ClientPoint(window, pt);
    COleDataObject object;
    object.Attach(data, FALSE);
    // The last answer of OnDragOver with the keys of the release.
    DROPEFFECT dropDefault = *effect & owner_->OnDragOver(wnd, &object, keys, point);
    // OnDropEx is asked first. Its answer of -1 means not handled, and then OnDrop is called, but
    // just when an effect the source allows remains. With copy and move allowed (1 | 2 = 3) and
    // OnDragOver answering link (4), dropDefault is 0 and OnDrop is skipped.
    DROPEFFECT taken = owner_->OnDropEx(wnd, &object, dropDefault, *effect, point);
    if (taken == (DROPEFFECT)-1) {
      taken = dropDefault != DROPEFFECT_NONE && owner_->OnDrop(wnd, &object, dropDefault, point)
                  ? dropDefault
                  : DROPEFFECT_NONE;
    }
    *effect = taken;
    Forget();
    return S_OK;
  }
  void Forget() {
    if (current) current->Release();
    current = nullptr;
  }

  COleDropTarget* owner_;
  HWND window = 0;
  IDataObject* current = nullptr;
  std::atomic<ULONG> refs_{1};
};

COleDropTarget::COleDropTarget() : target_(new Target(this)) {}
COleDropTarget::~COleDropTarget() {
  // Revoke is virtual; the base part is what runs here.
  COleDropTarget::Revoke();
  // A drag that ended without DragLeave or Drop may have left its data object referenced.
  target_->Forget();
  delete target_;
}

// Serves one window at a time; a second Register fails until Revoke. The window is recorded after
// the registration succeeds, so a failure leaves the target free for another try.
BOOL COleDropTarget::Register(CWnd* pWnd) {
  if (!pWnd || !pWnd->m_hWnd || target_->window) return FALSE;
  if (RegisterDragDrop(pWnd->m_hWnd, target_) != S_OK) return FALSE;
  target_->window = pWnd->m_hWnd;
  return TRUE;
}

// Clearing the window makes a repeated call harmless and lets the target be registered again.
void COleDropTarget::Revoke() {
  if (!target_->window) return;
  RevokeDragDrop(target_->window);
  target_->window = 0;
}

// The base handlers refuse the drag, so a derived class has to override them to accept one.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, POINT) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, POINT) { return DROPEFFECT_NONE; }
void COleDropTarget::OnDragLeave(CWnd*) {}
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, POINT) { return FALSE; }
DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, POINT) {
  // Hands the drop on to OnDrop, as Target::Drop reads this value as not handled.
  return (DROPEFFECT)-1;
}

IDropTarget* COleDropTarget::GetInterface() { return target_; }
HWND COleDropTarget::GetRegisteredWindow() const { return target_->window; }
