// The data cache: presentations of an object (and other data) kept for a
// container, which draws them without the object running.
//
// An entry is made by IOleCache::Cache for a format and aspect and filled
// by SetData or InitCache; cfFormat 0 asks for "what the cache can draw",
// and such an entry takes an enhanced metafile or a metafile picture.
// Drawing plays an enhanced metafile into the bounds; other data is kept
// and handed out (GetData copies it) but not drawn. The cache can be
// aggregated: its interfaces then answer for the outer object.
#include <windows.h>

#include "com/activation/StatDataEnum.h"
#include "com/activation/StgMedium.h"
#include "platform/winclip.h"
#include "platform/winglobal.h"
#include "platform/wincomole.h"
#include "platform/winmeta.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Keeps a list of cached renderings, each tied to a format and an aspect, and serves them through
// the cache, data and view interfaces. Cache adds a blank entry, Store fills it for both SetData
// and InitCache, and GetData, Draw and GetExtent read it back. One mutex guards the entries and
// the view sink; it is not recursive, so the data source and the sink's notification are called
// with it released. Lifetime rests with InnerUnknown, whose count deletes the cache, while the
// other interfaces forward their IUnknown calls to the controlling object. CreateDataCache hands
// out the first reference.
bool IsPresentation(CLIPFORMAT format) { return format == CF_ENHMETAFILE || format == CF_METAFILEPICT; }

DWORD TymedOf(CLIPFORMAT format) {
  switch (format) {
    case CF_ENHMETAFILE: return TYMED_ENHMF;
    case CF_METAFILEPICT: return TYMED_MFPICT;
    default: return TYMED_HGLOBAL;
  }
}

// Takes exactly one aspect. The values are bits, but a combination such as content with icon (1 |
// 4 = 5) equals none of them and is refused.
bool IsAspect(DWORD aspect) {
  return aspect == DVASPECT_CONTENT || aspect == DVASPECT_THUMBNAIL || aspect == DVASPECT_ICON ||
         aspect == DVASPECT_DOCPRINT;
}

class DataCache final : public IOleCache, public IDataObject, public IViewObject2 {
 public:
  // Without an outer object the cache controls itself through inner_, so the forwarding methods
  // need no special case.
  explicit DataCache(IUnknown* outer) : inner_(this), outer_(outer ? outer : &inner_) {}
  ~DataCache() {
    // Entries hold plain STGMEDIUM structures with no destructor, so each medium has to be
    // released by hand before the vector goes.
    for (Entry& e : entries_) ReleaseStgMedium(&e.data);
    if (viewSink_) viewSink_->Release();
  }
  IUnknown* Inner() { return &inner_; }

  // ---- IUnknown, for whichever object controls the cache
  HRESULT QueryInterface(REFIID riid, void** out) override { return outer_->QueryInterface(riid, out); }
  // For an aggregated cache this counts on the outer object; otherwise it reaches the count in
  // inner_.
  ULONG AddRef() override { return outer_->AddRef(); }
  ULONG Release() override { return outer_->Release(); }

  // ---- IOleCache
  HRESULT Cache(FORMATETC* pformatetc, DWORD advf, DWORD* pdwConnection) override {
    if (pdwConnection) *pdwConnection = 0;
    if (!pformatetc || !pdwConnection) return E_INVALIDARG;
    if (!IsAspect(pformatetc->dwAspect)) return DV_E_DVASPECT;
    // -1 stands for the whole object; single pages or pieces are not cached.
    if (pformatetc->lindex != -1) return DV_E_LINDEX;
    std::lock_guard<std::mutex> hold(lock_);
    // Format and aspect together identify an entry. A repeated request gets the existing
    // connection, and its advf is not recorded.
    for (const Entry& e : entries_) {
      if (e.format.cfFormat == pformatetc->cfFormat && e.format.dwAspect == pformatetc->dwAspect) {
        *pdwConnection = e.connection;
        return CACHE_S_SAMECACHE;
      }
    }
    Entry entry;
    // Zeroing leaves data.tymed at TYMED_NULL, which is how the other methods recognise a blank
    // entry, and which makes releasing it harmless.
    std::memset(&entry, 0, sizeof entry);
    entry.connection = nextConnection_++;
    entry.format = *pformatetc;
    // Dropping the pointer also means that no entry refers to memory of the caller after the call.
    entry.format.ptd = nullptr;  // one rendering for every device
    entry.advf = advf;
    entries_.push_back(entry);
    *pdwConnection = entry.connection;
    bool drawn = pformatetc->cfFormat == 0 || IsPresentation(pformatetc->cfFormat);
    // Both answers are success codes: the entry exists and its connection is valid even when the
    // format can be kept but not drawn.
    return drawn ? S_OK : CACHE_S_FORMATETC_NOTSUPPORTED;
  }
  HRESULT Uncache(DWORD dwConnection) override {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->connection != dwConnection) continue;
      // Must come before the erase, which would drop the handle without freeing it.
      ReleaseStgMedium(&it->data);
      entries_.erase(it);
      return S_OK;
    }
    return OLE_E_NOCONNECTION;
  }
  HRESULT EnumCache(IEnumSTATDATA** ppenumSTATDATA) override {
    if (!ppenumSTATDATA) return E_INVALIDARG;
    // The entries are copied under the lock, and the enumerator is made from that copy once the
    // lock is released.
    std::vector<STATDATA> list;
    {
      std::lock_guard<std::mutex> hold(lock_);
      for (const Entry& e : entries_) {
        STATDATA d;
        std::memset(&d, 0, sizeof d);
        d.formatetc = e.format;
        d.advf = e.advf;
        d.dwConnection = e.connection;
        list.push_back(d);
      }
    }
    *ppenumSTATDATA = zk::com::NewStatDataEnum(list);
    return S_OK;
  }
  HRESULT InitCache(IDataObject* pDataObject) override {
    if (!pDataObject) return E_INVALIDARG;
    // The requests are gathered first because the loop below calls a foreign object and then
    // Store, which takes lock_ itself; holding the lock across it would deadlock.
    std::vector<FORMATETC> wanted;
    {
      std::lock_guard<std::mutex> hold(lock_);
      for (const Entry& e : entries_) {
        if (e.format.cfFormat) {
          wanted.push_back(e.format);
          wanted.back().tymed = TymedOf(e.format.cfFormat);
        } else {
          // An entry with cfFormat 0 names no format to ask for, so it becomes two requests, one
          // for each presentation format.
          for (CLIPFORMAT f : {CLIPFORMAT(CF_ENHMETAFILE), CLIPFORMAT(CF_METAFILEPICT)}) {
            FORMATETC fmt = e.format;
            fmt.cfFormat = f;
            fmt.tymed = TymedOf(f);
            wanted.push_back(fmt);
          }
        }
      }
    }
    bool updated = false;
    for (FORMATETC& fmt : wanted) {
      STGMEDIUM medium;
      std::memset(&medium, 0, sizeof medium);
      // A source need not offer every format; a refusal skips that request only, and a single
      // stored rendering is enough for S_OK.
      if (FAILED(pDataObject->GetData(&fmt, &medium))) continue;
      // TRUE passes the medium to the entry. When Store fails it has not taken ownership, so the
      // medium is released here.
      if (SUCCEEDED(Store(&fmt, &medium, TRUE))) updated = true;
      else ReleaseStgMedium(&medium);
    }
    return updated ? S_OK : CACHE_E_NOCACHE_UPDATED;
  }
  HRESULT SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) override {
    return Store(pformatetc, pmedium, fRelease);
  }

  // ---- IDataObject
  HRESULT GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) override {
    if (!pformatetcIn || !pmedium) return E_INVALIDARG;
    std::memset(pmedium, 0, sizeof *pmedium);
    std::lock_guard<std::mutex> hold(lock_);
    const Entry* e = Find(pformatetcIn->cfFormat, pformatetcIn->dwAspect);
    if (!e) return DV_E_FORMATETC;
    // An entry that exists but was never filled is told apart from a format that was never cached.
    if (e->data.tymed == TYMED_NULL) return OLE_E_BLANK;
    // tymed is a set of bits, so a caller may accept several media: TYMED_HGLOBAL | TYMED_ENHMF
    // matches an entry holding TYMED_ENHMF.
    if (!(pformatetcIn->tymed & e->data.tymed)) return DV_E_TYMED;
    // The caller receives its own copy and must release it; the entry keeps its medium.
    return zk::com::CopyMedium(e->data, pmedium);
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* pformatetc) override {
    if (!pformatetc) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(lock_);
    const Entry* e = Find(pformatetc->cfFormat, pformatetc->dwAspect);
    if (!e) return DV_E_FORMATETC;
    // S_FALSE passes SUCCEEDED too, so a caller has to compare with S_OK to know that data is
    // present.
    return e->data.tymed != TYMED_NULL ? S_OK : S_FALSE;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC** ppenum) override {
    if (ppenum) *ppenum = nullptr;
    return E_NOTIMPL;
  }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD* pdwConnection) override {
    if (pdwConnection) *pdwConnection = 0;
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT DUnadvise(DWORD) override { return OLE_E_NOCONNECTION; }
  HRESULT EnumDAdvise(IEnumSTATDATA** ppenum) override {
    if (ppenum) *ppenum = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
  }

  // ---- IViewObject, IViewObject2
  HRESULT Draw(DWORD dwDrawAspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC hdcDraw, LPCRECTL lprcBounds,
               LPCRECTL, ViewObjectContinue, ULONG_PTR) override {
    if (!hdcDraw || !lprcBounds) return E_INVALIDARG;
    HENHMETAFILE picture = 0;
    {
      std::lock_guard<std::mutex> hold(lock_);
      const Entry* e = FindPresentation(dwDrawAspect);
      if (!e) return OLE_E_BLANK;
      // A metafile picture can be stored and measured, but this method plays enhanced metafiles
      // only.
      if (e->data.tymed != TYMED_ENHMF) return VIEW_E_DRAW;
      // With its own copy, the playback is unaffected if another thread replaces or uncaches the
      // entry meanwhile.
      picture = CopyEnhMetaFileA(e->data.hEnhMetaFile, nullptr);  // drawn outside the lock
    }
    if (!picture) return E_OUTOFMEMORY;
    RECT bounds = {lprcBounds->left, lprcBounds->top, lprcBounds->right, lprcBounds->bottom};
    BOOL drawn = PlayEnhMetaFile(hdcDraw, picture, &bounds);
    DeleteEnhMetaFile(picture);
    return drawn ? S_OK : VIEW_E_DRAW;
  }
  HRESULT GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** ppColorSet) override {
    if (ppColorSet) *ppColorSet = nullptr;
    return S_FALSE;
  }
  HRESULT Freeze(DWORD, LONG, void*, DWORD* pdwFreeze) override {
    if (!pdwFreeze) return E_INVALIDARG;
    *pdwFreeze = ++freezes_;
    return S_OK;
  }
  HRESULT Unfreeze(DWORD dwFreeze) override { return dwFreeze && dwFreeze <= freezes_ ? S_OK : OLE_E_NOCONNECTION; }
  HRESULT SetAdvise(DWORD aspects, DWORD advf, IAdviseSink* pAdvSink) override {
    // The new sink is counted before the old one is released, so setting the same sink again
    // cannot free it in between. A null sink ends the notifications.
    if (pAdvSink) pAdvSink->AddRef();
    IAdviseSink* old = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock_);
      old = viewSink_;
      viewSink_ = pAdvSink;
      viewAspects_ = aspects;
      viewAdvf_ = advf;
    }
    // Released after the lock is dropped, since the last Release may run the sink's own code,
    // which could call back into the cache.
    if (old) old->Release();
    return S_OK;
  }
  HRESULT GetAdvise(DWORD* pAspects, DWORD* pAdvf, IAdviseSink** ppAdvSink) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (pAspects) *pAspects = viewAspects_;
    if (pAdvf) *pAdvf = viewAdvf_;
    if (ppAdvSink) {
      *ppAdvSink = viewSink_;
      // This reference belongs to the caller, who must release it; the cache keeps its own.
      if (viewSink_) viewSink_->AddRef();
    }
    return S_OK;
  }
  // HIMETRIC, as the object's own GetExtent.
  HRESULT GetExtent(DWORD dwDrawAspect, LONG, DVTARGETDEVICE*, LPSIZEL lpsizel) override {
    if (!lpsizel) return E_INVALIDARG;
    // Cleared before the lookup, so the failure paths below leave a size of 0 by 0.
    lpsizel->cx = lpsizel->cy = 0;
    std::lock_guard<std::mutex> hold(lock_);
    const Entry* e = FindPresentation(dwDrawAspect);
    if (!e) return OLE_E_BLANK;
    if (e->data.tymed == TYMED_ENHMF) {
      ENHMETAHEADER header;
      if (!GetEnhMetaFileHeader(e->data.hEnhMetaFile, sizeof header, &header)) return OLE_E_BLANK;
      // rclFrame is in hundredths of a millimetre, which is HIMETRIC already: left 100 and right
      // 5100 give cx 5000, or 50 mm.
      lpsizel->cx = header.rclFrame.right - header.rclFrame.left;
      lpsizel->cy = header.rclFrame.bottom - header.rclFrame.top;
      return S_OK;
    }
    auto* pict = static_cast<METAFILEPICT*>(GlobalLock(e->data.hMetaFilePict));
    if (!pict) return OLE_E_BLANK;
    lpsizel->cx = pict->xExt;
    lpsizel->cy = pict->yExt;
    GlobalUnlock(e->data.hMetaFilePict);
    return S_OK;
  }

 private:
  // `held` can differ from format.cfFormat: an entry cached with 0 and filled with CF_ENHMETAFILE
  // keeps 0 in its format and has CF_ENHMETAFILE in `held`. Copying an Entry copies the handle,
  // not the data behind it.
  struct Entry {
    DWORD connection;      // from 1
    FORMATETC format;      // as cached; cfFormat 0: the drawn presentation
    CLIPFORMAT held;       // the format of `data` (the one set)
    DWORD advf;
    STGMEDIUM data;        // TYMED_NULL while blank; owned
  };

  // The one object of the cache's identity: it answers the cache's
  // interfaces and counts its references, whoever controls it.
  class InnerUnknown : public IUnknown {
   public:
    explicit InnerUnknown(DataCache* cache) : cache_(cache) {}
    HRESULT QueryInterface(REFIID riid, void** out) override {
      if (!out) return E_POINTER;
      *out = nullptr;
      if (riid == IID_IUnknown) *out = static_cast<IUnknown*>(this);
      else if (riid == IID_IOleCache) *out = static_cast<IOleCache*>(cache_);
      else if (riid == IID_IDataObject) *out = static_cast<IDataObject*>(cache_);
      else if (riid == IID_IViewObject || riid == IID_IViewObject2) *out = static_cast<IViewObject2*>(cache_);
      else return E_NOINTERFACE;
      // Counts through the interface being returned: an IUnknown adds to refs_, while the cache's
      // other interfaces add to the controlling object, which is the outer one under aggregation.
      static_cast<IUnknown*>(*out)->AddRef();
      return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
      // Kept in a local because this object is a member of the cache and no longer exists after
      // the delete.
      ULONG left = --refs_;
      if (left == 0) delete cache_;
      return left;
    }

   private:
    DataCache* cache_;
    // Starts at 1 for the creator; CreateDataCache either passes this reference to the aggregate
    // or gives it up.
    std::atomic<ULONG> refs_{1};
  };

  const Entry* Find(CLIPFORMAT format, DWORD aspect) const {
    for (const Entry& e : entries_) {
      if (e.format.dwAspect != aspect) continue;
      // An entry cached with cfFormat 0 also answers for the format it was filled with: holding
      // CF_ENHMETAFILE, it is found by 0 and by CF_ENHMETAFILE, but not by CF_METAFILEPICT.
      if (e.format.cfFormat == format || (e.format.cfFormat == 0 && e.held == format && format)) return &e;
    }
    return nullptr;
  }
  // The drawable data of the aspect.
  const Entry* FindPresentation(DWORD aspect) const {
    // The first filled entry in order of creation wins; blank entries and data that is not a
    // presentation are passed over.
    for (const Entry& e : entries_)
      if (e.format.dwAspect == aspect && IsPresentation(e.held) && e.data.tymed != TYMED_NULL) return &e;
    return nullptr;
  }

  HRESULT Store(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) {
    if (!pformatetc || !pmedium) return E_INVALIDARG;
    // Only the two presentation formats are tied to a medium, because Draw and GetExtent choose
    // the handle to use by tymed. Other formats are kept in whatever medium they come in.
    if (pmedium->tymed != TymedOf(pformatetc->cfFormat) && pformatetc->cfFormat != 0 &&
        IsPresentation(pformatetc->cfFormat))
      return DV_E_TYMED;
    IAdviseSink* sink = nullptr;
    DWORD aspect = pformatetc->dwAspect;
    {
      std::lock_guard<std::mutex> hold(lock_);
      Entry* target = nullptr;
      for (Entry& e : entries_) {
        if (e.format.dwAspect != aspect) continue;
        if (e.format.cfFormat == pformatetc->cfFormat ||
            (e.format.cfFormat == 0 && IsPresentation(pformatetc->cfFormat))) {
          target = &e;
          break;
        }
      }
      if (!target) return DV_E_FORMATETC;
      // Taken over, or copied so that the caller keeps its own.
      STGMEDIUM kept = *pmedium;
      // The copy is made before the old data is released, so a failed copy leaves the entry as it
      // was. On every failure the caller still owns its medium, even with fRelease set.
      if (!fRelease) {
        HRESULT hr = zk::com::CopyMedium(*pmedium, &kept);
        if (FAILED(hr)) return hr;
      }
      ReleaseStgMedium(&target->data);
      target->data = kept;
      target->held = pformatetc->cfFormat;
      // viewAspects_ is a mask: with 5 the sink hears of changes to content (1) and icon (4), but
      // not to the thumbnail (2).
      if (viewSink_ && (viewAspects_ & aspect)) {
        sink = viewSink_;
        sink->AddRef();
        if (viewAdvf_ & ADVF_ONLYONCE) {
          // This drops the cache's reference under the lock, yet the sink lives on through the one
          // just added for the notification.
          viewSink_->Release();
          viewSink_ = nullptr;
        }
      }
    }
    if (sink) {
      // Sent with the lock released, so the sink may call GetData or Draw from inside the
      // notification. -1 means the whole view changed.
      sink->OnViewChange(aspect, -1);
      sink->Release();
    }
    return S_OK;
  }

  InnerUnknown inner_;
  // Held without a reference: the outer object owns the cache through the inner IUnknown, and
  // counting it back would form a cycle that never ends.
  IUnknown* outer_;                // the controlling unknown: the aggregate's, or inner_
  std::mutex lock_;
  std::vector<Entry> entries_;
  DWORD nextConnection_ = 1;
  IAdviseSink* viewSink_ = nullptr;  // one reference
  DWORD viewAspects_ = 0;
  DWORD viewAdvf_ = 0;
  DWORD freezes_ = 0;
};

}  // namespace

HRESULT CreateDataCache(LPUNKNOWN pUnkOuter, REFCLSID, REFIID iid, LPVOID* ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  // An aggregate asks for the inner IUnknown, the only way to reach it.
  if (pUnkOuter && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  auto* cache = new DataCache(pUnkOuter);
  IUnknown* inner = cache->Inner();
  if (pUnkOuter) {
    *ppv = inner;
    return S_OK;
  }
  // On success the count goes from 1 to 2 and the Release below brings it back to 1 for the
  // caller; on failure that Release takes it to 0 and deletes the cache.
  HRESULT hr = inner->QueryInterface(iid, ppv);
  inner->Release();
  return hr;
}
