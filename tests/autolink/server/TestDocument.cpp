/*
 * Holds one text as an embeddable COM object and shows it through a window view. Containers reach
 * the view by DoVerb or CreateView, and both lead to one current view. The view counts a reference
 * on the document, while the document keeps an uncounted pointer back that ViewGone clears. Text
 * arrives by put_Text or a Load and is read back as a copy taken under the recursive mutex. Close
 * must run to undo the reference cycle that arises when the document owns its view.
 */
#include "TestDocument.h"

#include <cstdio>

#include "TestApplication.h"
#include "TestTypeLib.h"
#include "platform/winfile.h"
#include "platform/winpaint.h"
#include "platform/winuser.h"

namespace zktest {

namespace {

// The stream holds a ULONG count of UTF-16 units, then the units without a terminator: "Hi" takes
// 4 + 4 = 8 bytes.
const OLECHAR kContents[] = u"Contents";
// A document's text is small; a larger stream or file is refused.
constexpr ULONG kMaxText = 1 << 20;
// White: with the top byte zero an OLE_COLOR is a plain colour value, not a system colour index.
constexpr OLE_COLOR kPaper = 0x00FFFFFF;

// A stream may report success and still deliver fewer bytes at its end, so a short count is made
// an error here. Callers can then rely on a filled buffer.
HRESULT ReadAll(IStream* stream, void* data, ULONG size) {
  ULONG read = 0;
  HRESULT hr = stream->Read(data, size, &read);
  if (FAILED(hr)) return hr;
  return read == size ? S_OK : STG_E_READFAULT;
}

HRESULT WriteAll(IStream* stream, const void* data, ULONG size) {
  ULONG written = 0;
  HRESULT hr = stream->Write(data, size, &written);
  if (FAILED(hr)) return hr;
  return written == size ? S_OK : STG_E_WRITEFAULT;
}

}  // namespace

TestDocument::TestDocument() { ObjectCreated(); }

// A view holds a counted reference until its own destructor, so no view is left when this runs and
// view_obj_ needs no release.
TestDocument::~TestDocument() {
  if (storage_) storage_->Release();
  if (clientSite_) clientSite_->Release();
  ObjectDestroyed();
}

HRESULT TestDocument::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // The class inherits IUnknown through several bases. IUnknown must come from the same base on
  // every query, because COM compares those pointers to tell whether two interfaces belong to one
  // object.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_ITestDocument))
    *ppv = static_cast<ITestDocument*>(this);
  else if (IsEqualIID(riid, IID_IOleObject))
    *ppv = static_cast<IOleObject*>(this);
  else if (IsEqualIID(riid, IID_IOleDocument))
    *ppv = static_cast<IOleDocument*>(this);
  else if (IsEqualIID(riid, IID_IPersist) || IsEqualIID(riid, IID_IPersistStorage))
    *ppv = static_cast<IPersistStorage*>(this);
  else if (IsEqualIID(riid, IID_IPersistFile))
    *ppv = static_cast<IPersistFile*>(this);
  else if (IsEqualIID(riid, IID_IViewObject) || IsEqualIID(riid, IID_IViewObject2))
    *ppv = static_cast<IViewObject2*>(this);
  else if (IsEqualIID(riid, IID_IConnectionPointContainer))
    *ppv = events_.Container();
  else if (IsEqualIID(riid, IID_IProvideClassInfo) || IsEqualIID(riid, IID_IProvideClassInfo2))
    *ppv = static_cast<IProvideClassInfo2*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG TestDocument::AddRef() { return ++refs_; }

// The count starts at 1, which belongs to the creator. The new count is kept in a local because
// the members are gone after the delete.
ULONG TestDocument::Release() {
  ULONG left = --refs_;
  if (!left) delete this;
  return left;
}

HRESULT TestDocument::GetGUID(DWORD kind, GUID* guid) {
  if (!guid) return E_POINTER;
  // Only the default event interface can be asked for; any other kind is refused and guid stays
  // untouched.
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
  *guid = DIID_TestEvents;
  return S_OK;
}

std::u16string TestDocument::Text() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return text_;
}

// Reached from CloseView and again from the view's destructor. The comparison matters for the
// second call: if view A was closed and view B made since, A's late destruction must not clear B
// or its rectangle.
void TestDocument::ViewGone(TestDocumentView* view) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (view_obj_ == view) {
    view_obj_ = nullptr;
    viewRect_ = RECT{};
  }
}

// Kept in the document so that the width and height getters work without touching the view.
void TestDocument::ViewMoved(const RECT& rect) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  viewRect_ = rect;
}

// ---- ITestDocument ---------------------------------------------------------

HRESULT TestDocument::get_Text(BSTR* text) { return ReturnText(Text(), text); }

HRESULT TestDocument::put_Text(BSTR text) {
  TestDocumentView* view;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // A null BSTR is a valid empty string. Taking the length from SysStringLen keeps text that has
    // zero characters inside it.
    text_ = text ? std::u16string(text, SysStringLen(text)) : std::u16string();
    dirty_ = true;
    view = view_obj_;
    // The reference keeps the view alive after the lock is dropped, so the repaint and the final
    // Release run without holding the mutex.
    if (view) view->AddRef();
  }
  if (view) {
    view->Refresh();
    view->Release();
  }
  // Sent even without a view, since a container may show the document through Draw alone.
  view_.SendViewChange();
  return S_OK;
}

// The difference of the edges: left 10 and right 210 give 200. Without a view the rectangle is
// empty and the result is 0.
HRESULT TestDocument::get_ViewWidth(LONG* width) {
  if (!width) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  *width = viewRect_.right - viewRect_.left;
  return S_OK;
}

HRESULT TestDocument::get_ViewHeight(LONG* height) {
  if (!height) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  *height = viewRect_.bottom - viewRect_.top;
  return S_OK;
}

// ---- IOleObject ------------------------------------------------------------

HRESULT TestDocument::SetClientSite(IOleClientSite* pClientSite) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  KeepRef(clientSite_, pClientSite);
  return S_OK;
}

// Without a site this still succeeds and stores null, so callers test the pointer, not the result.
// A site that is returned carries a reference for the caller.
HRESULT TestDocument::GetClientSite(IOleClientSite** ppClientSite) {
  if (!ppClientSite) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  *ppClientSite = clientSite_;
  if (clientSite_) clientSite_->AddRef();
  return S_OK;
}

HRESULT TestDocument::Close(DWORD dwSaveOption) {
  // Letting go of the views and the site below can drop the last outside references. This one
  // keeps the object alive until the end of the function.
  AddRef();
  if (dwSaveOption == OLECLOSE_SAVEIFDIRTY && dirty_) {
    IOleClientSite* site = nullptr;
    GetClientSite(&site);
    if (site) {
      // The site is expected to call back into Save. Closing goes on whatever it answers.
      site->SaveObject();
      site->Release();
    }
  }
  TestDocumentView* view;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    view = view_obj_;
    if (view) view->AddRef();
  }
  if (view) {
    // Called without the lock, on a counted pointer; CloseView notifies the in-place site and
    // comes back through ViewGone.
    view->CloseView(0);
    view->Release();
  }
  IOleDocumentView* own;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Taking the pointer out under the lock makes sure its one reference is released once. That
    // release can destroy the view, which in turn releases the document.
    own = ownView_;
    ownView_ = nullptr;
  }
  if (own) own->Release();
  // The close notice has to go out before the list is cleared, or nobody would receive it.
  advise_.SendOnClose();
  advise_.Clear();
  view_.Set(0, 0, nullptr);
  SetClientSite(nullptr);
  Release();
  return S_OK;
}

// The out pointer is set to null even on failure, as COM expects, so that the caller never sees a
// stale value.
HRESULT TestDocument::GetMoniker(DWORD, DWORD, IMoniker** ppmk) {
  if (ppmk) *ppmk = nullptr;
  return E_NOTIMPL;
}

HRESULT TestDocument::GetClipboardData(DWORD, IDataObject** ppDataObject) {
  if (ppDataObject) *ppDataObject = nullptr;
  return E_NOTIMPL;
}

// Shows or hides the document. A view that exists is reused; otherwise a site with
// IOleDocumentSite is told to activate the document, and any other site gets a view built here.
HRESULT TestDocument::DoVerb(LONG iVerb, LPMSG, IOleClientSite* pActiveSite, LONG, HWND, LPCRECT lprcPosRect) {
  switch (iVerb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_OPEN:
    case OLEIVERB_INPLACEACTIVATE:
    case OLEIVERB_UIACTIVATE:
      break;
    case OLEIVERB_HIDE: {
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      // Hiding leaves the view active with its window, so a later show only has to make the window
      // visible again.
      if (view_obj_) view_obj_->Show(FALSE);
      return S_OK;
    }
    default:
      // An unknown positive verb gets a success code that says it was not recognised, while
      // unsupported negative ones fail: 3 gives OLEOBJ_S_INVALIDVERB, -6 gives E_NOTIMPL.
      return iVerb > 0 ? OLEOBJ_S_INVALIDVERB : E_NOTIMPL;
  }
  // The site passed in wins over the stored one. Both branches leave one reference in site, which
  // each path below has to release.
  IOleClientSite* site = pActiveSite;
  if (site)
    site->AddRef();
  else
    GetClientSite(&site);
  if (!site) return E_UNEXPECTED;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (view_obj_) {
      site->Release();
      // Show may activate the view, which can set its rectangle and call ViewMoved. That locks the
      // same mutex again, so the mutex has to be recursive.
      return view_obj_->Show(TRUE);
    }
  }
  // A document container activates the document itself and makes the view.
  IOleDocumentSite* documentSite = nullptr;
  HRESULT hr;
  if (SUCCEEDED(site->QueryInterface(IID_IOleDocumentSite, reinterpret_cast<void**>(&documentSite)))) {
    // The container answers by calling CreateView and placing the view itself, so nothing is
    // created or owned on this path.
    hr = documentSite->ActivateMe(nullptr);
    documentSite->Release();
    site->Release();
    return hr;
  }
  // Any other container gets a view in its in-place site.
  IOleInPlaceSite* inPlace = nullptr;
  hr = site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace));
  site->Release();
  if (FAILED(hr)) return OLE_E_NOT_INPLACEACTIVE;
  IOleDocumentView* view = nullptr;
  hr = CreateView(inPlace, nullptr, 0, &view);
  if (SUCCEEDED(hr)) {
    // The rectangle goes in before activation because the window is created from it. Left empty,
    // it would make Activate ask the site for a position.
    if (lprcPosRect) view->SetRect(const_cast<LPRECT>(lprcPosRect));
    hr = view->UIActivate(TRUE);
    if (SUCCEEDED(hr)) hr = view->Show(TRUE);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // On success the reference from CreateView moves into ownView_ and lasts until Close. After a
    // failure, or when a view is already owned, it is given back here.
    if (SUCCEEDED(hr) && !ownView_)
      ownView_ = view;
    else
      view->Release();
  }
  inPlace->Release();
  return hr;
}

HRESULT TestDocument::EnumVerbs(IEnumOLEVERB** ppEnumOleVerb) {
  // The verbs are the registered ones.
  if (ppEnumOleVerb) *ppEnumOleVerb = nullptr;
  return OLE_S_USEREG;
}

HRESULT TestDocument::GetUserClassID(CLSID* pClsid) {
  if (!pClsid) return E_POINTER;
  *pClsid = CLSID_Document;
  return S_OK;
}

HRESULT TestDocument::GetUserType(DWORD, LPOLESTR* pszUserType) {
  // The names are the registered ones (AuxUserType).
  if (pszUserType) *pszUserType = nullptr;
  return OLE_S_USEREG;
}

// Only the content aspect has a size. It is counted in hundredths of a millimetre: the initial
// 5080 by 3810 is 50.8 by 38.1 mm, or 2 by 1.5 inches.
HRESULT TestDocument::SetExtent(DWORD dwDrawAspect, SIZEL* psizel) {
  if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!psizel) return E_INVALIDARG;
  extent_ = *psizel;
  return S_OK;
}

HRESULT TestDocument::GetExtent(DWORD dwDrawAspect, SIZEL* psizel) {
  if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!psizel) return E_POINTER;
  *psizel = extent_;
  return S_OK;
}

HRESULT TestDocument::EnumAdvise(IEnumSTATDATA** ppenumAdvise) {
  if (ppenumAdvise) *ppenumAdvise = nullptr;
  return E_NOTIMPL;
}

HRESULT TestDocument::GetMiscStatus(DWORD, DWORD* pdwStatus) {
  if (!pdwStatus) return E_POINTER;
  *pdwStatus = 0;
  return S_OK;
}

// ---- IOleDocument ----------------------------------------------------------

HRESULT TestDocument::CreateView(IOleInPlaceSite* pIPSite, IStream*, DWORD, IOleDocumentView** ppView) {
  if (!ppView) return E_POINTER;
  *ppView = nullptr;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // One view at a time; asking again gives the same one.
  if (view_obj_) {
    // Without a new site the existing view keeps the one it has.
    if (pIPSite) view_obj_->SetInPlaceSite(pIPSite);
    view_obj_->AddRef();
    *ppView = view_obj_;
    return S_OK;
  }
  // The view starts with a count of 1, which goes to the caller. The document does not count its
  // pointer, or the two would keep each other alive.
  view_obj_ = new TestDocumentView(this, pIPSite);
  *ppView = view_obj_;
  return S_OK;
}

HRESULT TestDocument::GetDocMiscStatus(DWORD* pdwStatus) {
  if (!pdwStatus) return E_POINTER;
  *pdwStatus = 0;
  return S_OK;
}

// With at most one view there is nothing to enumerate: the view itself is returned, or null, and
// the enumerator stays null.
HRESULT TestDocument::EnumViews(IEnumOleDocumentViews** ppEnum, IOleDocumentView** ppView) {
  if (!ppEnum || !ppView) return E_POINTER;
  *ppEnum = nullptr;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  *ppView = view_obj_;
  if (view_obj_) view_obj_->AddRef();
  return S_OK;
}

// ---- persistence -----------------------------------------------------------

HRESULT TestDocument::GetClassID(CLSID* pClassID) {
  if (!pClassID) return E_POINTER;
  *pClassID = CLSID_Document;
  return S_OK;
}

HRESULT TestDocument::InitNew(IStorage* pStg) {
  if (!pStg) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // A storage already held means the document has been initialised or loaded, and a second start
  // is refused before anything changes.
  if (storage_) return E_UNEXPECTED;
  KeepRef(storage_, pStg);
  text_.clear();
  dirty_ = false;
  return S_OK;
}

// Everything is read into locals first, and the members change only after the last read succeeded.
// A failed load therefore leaves the old text and storage in place.
HRESULT TestDocument::Load(IStorage* pStg) {
  if (!pStg) return E_POINTER;
  IStream* stream = nullptr;
  HRESULT hr = pStg->OpenStream(kContents, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
  if (FAILED(hr)) return hr;
  ULONG units = 0;
  hr = ReadAll(stream, &units, sizeof(units));
  // Checked before the buffer is allocated, so a damaged count cannot demand a huge one. The limit
  // of 1 << 20 units is 2 MiB of text.
  if (SUCCEEDED(hr) && units > kMaxText) hr = STG_E_INVALIDHEADER;
  std::u16string text(SUCCEEDED(hr) ? units : 0, u'\0');
  if (SUCCEEDED(hr) && units) hr = ReadAll(stream, &text[0], units * sizeof(char16_t));
  stream->Release();
  if (FAILED(hr)) return hr;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  KeepRef(storage_, pStg);
  text_ = text;
  dirty_ = false;
  return S_OK;
}

HRESULT TestDocument::SaveTo(IStorage* storage) {
  IStream* stream = nullptr;
  // STGM_CREATE replaces an existing stream, so a shorter text leaves no tail of the longer one
  // before it.
  HRESULT hr = storage->CreateStream(kContents, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
  if (FAILED(hr)) return hr;
  std::u16string text = Text();
  ULONG units = static_cast<ULONG>(text.size());
  hr = WriteAll(stream, &units, sizeof(units));
  if (SUCCEEDED(hr) && units) hr = WriteAll(stream, text.data(), units * sizeof(char16_t));
  stream->Release();
  return hr;
}

HRESULT TestDocument::Save(IStorage* pStgSave, BOOL fSameAsLoad) {
  IStorage* target = pStgSave;
  // A null storage together with fSameAsLoad means the storage the document already holds.
  if (!target && fSameAsLoad) target = storage_;
  if (!target) return E_POINTER;
  HRESULT hr = SaveTo(target);
  // Writing a copy to another storage leaves the document dirty, because its own storage still
  // lacks the changes.
  if (SUCCEEDED(hr) && fSameAsLoad) dirty_ = false;
  return hr;
}

HRESULT TestDocument::SaveCompleted(IStorage* pStgNew) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // A null storage means the present one stays in use.
  if (pStgNew) KeepRef(storage_, pStgNew);
  return S_OK;
}

// After this the document holds no storage until SaveCompleted or Load provides one, and a Save
// without an explicit storage fails with E_POINTER.
HRESULT TestDocument::HandsOffStorage() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  KeepRef(storage_, static_cast<IStorage*>(nullptr));
  return S_OK;
}

HRESULT TestDocument::Load(LPCOLESTR pszFileName, DWORD) {
  if (!pszFileName) return E_POINTER;
  std::FILE* file = std::fopen(ZkNativePath(Utf8(pszFileName).c_str()).c_str(), "rb");
  if (!file) return STG_E_FILENOTFOUND;
  std::u16string text;
  int c;
  HRESULT hr = S_OK;
  // The result stays an int so that the byte 0xFF can be told from EOF.
  while ((c = std::fgetc(file)) != EOF) {
    // Tested before the append: a file of exactly kMaxText bytes loads, and one more byte is
    // refused.
    if (text.size() >= kMaxText) {
      hr = STG_E_INVALIDHEADER;
      break;
    }
    // The file is Windows-1252 text; its letters are the first 256 units.
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  }
  std::fclose(file);
  if (FAILED(hr)) return hr;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  text_ = text;
  file_ = pszFileName;
  dirty_ = false;
  return S_OK;
}

HRESULT TestDocument::Save(LPCOLESTR pszFileName, BOOL fRemember) {
  // A null name means the current file; if there is none either, the save is refused.
  std::u16string name = pszFileName ? std::u16string(pszFileName) : file_;
  if (name.empty()) return E_INVALIDARG;
  std::FILE* file = std::fopen(ZkNativePath(Utf8(name.c_str()).c_str()).c_str(), "wb");
  if (!file) return STG_E_ACCESSDENIED;
  std::string bytes;
  // One byte per unit. Units from 0x100 up have no byte here and become '?', so a Greek omega
  // (0x3A9) is lost in the file.
  for (char16_t unit : Text()) bytes.push_back(unit < 0x100 ? static_cast<char>(unit) : '?');
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that it runs even after a failed write. Buffered data may reach the
  // disk only here, so its result counts too.
  written = std::fclose(file) == 0 && written;
  if (!written) return STG_E_WRITEFAULT;
  // Saving a copy under another name without fRemember changes neither the current file nor the
  // dirty state.
  if (fRemember || !pszFileName) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    file_ = name;
    dirty_ = false;
  }
  return S_OK;
}

HRESULT TestDocument::GetCurFile(LPOLESTR* ppszFileName) {
  if (!ppszFileName) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Room for the terminator is included: "a.txt" needs (5 + 1) * 2 = 12 bytes. The caller frees
  // the block with CoTaskMemFree.
  size_t bytes = (file_.size() + 1) * sizeof(char16_t);
  *ppszFileName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
  if (!*ppszFileName) return E_OUTOFMEMORY;
  std::char_traits<char16_t>::copy(*ppszFileName, file_.c_str(), file_.size() + 1);
  return file_.empty() ? S_FALSE : S_OK;
}

// ---- IViewObject2 ----------------------------------------------------------

HRESULT TestDocument::Draw(DWORD dwDrawAspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC hdcDraw, LPCRECTL lprcBounds,
                           LPCRECTL, ViewObjectContinue, ULONG_PTR) {
  if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!hdcDraw || !lprcBounds) return E_INVALIDARG;
  RECT box{lprcBounds->left, lprcBounds->top, lprcBounds->right, lprcBounds->bottom};
  // The view's window is painted by the same function, so a container's picture matches the live
  // view.
  PaintBox(hdcDraw, box, kPaper, Text());
  return S_OK;
}

HRESULT TestDocument::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** ppColorSet) {
  if (ppColorSet) *ppColorSet = nullptr;
  return S_FALSE;
}

HRESULT TestDocument::GetExtent(DWORD dwDrawAspect, LONG, DVTARGETDEVICE*, LPSIZEL lpsizel) {
  return GetExtent(dwDrawAspect, lpsizel);
}

// ---- the view --------------------------------------------------------------

TestDocumentView::TestDocumentView(TestDocument* document, IOleInPlaceSite* site) : document_(document) {
  document_->AddRef();
  KeepRef(site_, site);
}

TestDocumentView::~TestDocumentView() {
  // Deactivation comes first because it still needs the site for its notices. ViewGone must
  // precede the document's Release, which may delete the document.
  Deactivate();
  KeepRef(site_, static_cast<IOleInPlaceSite*>(nullptr));
  document_->ViewGone(this);
  document_->Release();
}

HRESULT TestDocumentView::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleDocumentView)) {
    *ppv = static_cast<IOleDocumentView*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG TestDocumentView::AddRef() { return ++refs_; }

ULONG TestDocumentView::Release() {
  ULONG left = --refs_;
  if (!left) delete this;
  return left;
}

HRESULT TestDocumentView::SetInPlaceSite(IOleInPlaceSite* pIPSite) {
  // Offering the same site again changes nothing. A different one ends the activation, since the
  // window is a child of the old site's window; the next Show or UIActivate builds a new one.
  if (pIPSite != site_) {
    Deactivate();
    KeepRef(site_, pIPSite);
  }
  return S_OK;
}

HRESULT TestDocumentView::GetInPlaceSite(IOleInPlaceSite** ppIPSite) {
  if (!ppIPSite) return E_POINTER;
  *ppIPSite = site_;
  if (site_) site_->AddRef();
  return S_OK;
}

HRESULT TestDocumentView::GetDocument(IUnknown** ppunk) {
  if (!ppunk) return E_POINTER;
  return document_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(ppunk));
}

HRESULT TestDocumentView::SetRect(LPRECT prcView) {
  if (!prcView) return E_INVALIDARG;
  // Stored even without a window, for Activate to use later. With one, edges 10, 20, 210, 170 move
  // it to (10, 20) at 200 by 150.
  rect_ = *prcView;
  if (window_)
    MoveWindow(window_, rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top, TRUE);
  document_->ViewMoved(rect_);
  return S_OK;
}

HRESULT TestDocumentView::GetRect(LPRECT prcView) {
  if (!prcView) return E_POINTER;
  *prcView = rect_;
  return S_OK;
}

HRESULT TestDocumentView::Activate() {
  if (active_) return S_OK;
  if (!site_) return E_UNEXPECTED;
  // Compared with S_OK because a site refuses with S_FALSE, which SUCCEEDED would accept.
  if (site_->CanInPlaceActivate() != S_OK) return E_FAIL;
  site_->OnInPlaceActivate();
  HWND parent = 0;
  site_->GetWindow(&parent);
  if (IsRectEmpty(&rect_)) {
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* doc = nullptr;
    RECT pos{}, clip{};
    OLEINPLACEFRAMEINFO info{};
    info.cb = sizeof(info);
    if (SUCCEEDED(site_->GetWindowContext(&frame, &doc, &pos, &clip, &info))) {
      // The site hands out both interfaces with a reference. Only the position is wanted, so they
      // are released at once.
      if (frame) frame->Release();
      if (doc) doc->Release();
      SetRect(&pos);
    }
  }
  window_ = parent ? CreateServerWindow(parent, rect_, this) : 0;
  if (!window_) {
    // Takes back the OnInPlaceActivate notice, so the site does not believe in an activation that
    // has no window.
    site_->OnInPlaceDeactivate();
    return E_FAIL;
  }
  active_ = true;
  return S_OK;
}

void TestDocumentView::Deactivate() {
  if (!active_) return;
  // The steps mirror activation: the user interface ends first, then the window, and the site
  // hears of it last.
  UIActivate(FALSE);
  active_ = false;
  if (window_) {
    DestroyWindow(window_);
    window_ = 0;
  }
  if (site_) site_->OnInPlaceDeactivate();
}

HRESULT TestDocumentView::Show(BOOL fShow) {
  if (fShow) {
    HRESULT hr = Activate();
    if (FAILED(hr)) return hr;
  }
  if (window_) ShowWindow(window_, fShow ? SW_SHOW : SW_HIDE);
  return S_OK;
}

HRESULT TestDocumentView::UIActivate(BOOL fUIActivate) {
  if (fUIActivate) {
    HRESULT hr = Activate();
    if (FAILED(hr)) return hr;
    if (!uiActive_) {
      // Set before the site is called, so a nested call from the site does not send the notice
      // twice.
      uiActive_ = true;
      site_->OnUIActivate();
    }
  } else if (uiActive_) {
    uiActive_ = false;
    if (site_) site_->OnUIDeactivate(FALSE);
  }
  return S_OK;
}

HRESULT TestDocumentView::CloseView(DWORD) {
  Deactivate();
  // The view object lives on while references remain, but it cannot activate again until it is
  // given a site. The document forgets it at once, so the next CreateView makes a fresh one.
  KeepRef(site_, static_cast<IOleInPlaceSite*>(nullptr));
  document_->ViewGone(this);
  return S_OK;
}

HRESULT TestDocumentView::Clone(IOleInPlaceSite*, IOleDocumentView** ppViewNew) {
  if (ppViewNew) *ppViewNew = nullptr;
  return E_NOTIMPL;
}

void TestDocumentView::Refresh() {
  // Only marks the window for repainting; the new text is fetched when the paint message arrives.
  if (window_) InvalidateRect(window_, nullptr, TRUE);
}

void TestDocumentView::PaintWindow(HDC dc, const RECT& client) { PaintBox(dc, client, kPaper, document_->Text()); }

}  // namespace zktest
