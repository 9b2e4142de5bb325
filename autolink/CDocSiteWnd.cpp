// The OLE document container window and its site objects (CDocSiteWnd.h).
#include "CDocSiteWnd.h"

#include <string.h>

#include <string>

#include "ComObjText.h"
#include "platform/wincomactivate.h"

namespace {

bool SameIid(REFIID a, REFIID b) { return memcmp(&a, &b, sizeof(IID)) == 0; }

// The answer of a site for its own interfaces: itself, counted.
template <class Interface>
HRESULT AnswerSelf(Interface* self, void** ppv) {
  *ppv = self;
  self->AddRef();
  return S_OK;
}

// Accepts null and clears the pointer, so cleanup code can call it again on the same member
// without releasing twice.
template <class T>
void ReleaseInto(T*& pointer) {
  if (pointer) pointer->Release();
  pointer = nullptr;
}

}  // namespace

// ---- the sites -------------------------------------------------------------

ULONG CDocSiteBase::Count(int step) {
  // The count stops at zero and nothing is deleted here: the window owns the sites and frees them
  // in DeleteSites, whatever the count is.
  if (step > 0)
    ++refCount;
  else if (refCount > 0)
    --refCount;
  return refCount;
}

// A site is gone: no remote caller may reach it any more.
CDocClientSite::~CDocClientSite() { CoDisconnectObject(this, 0); }
CDocAdviseSink::~CDocAdviseSink() { CoDisconnectObject(this, 0); }
CDocDocumentSite::~CDocDocumentSite() { CoDisconnectObject(this, 0); }
CDocInPlaceSite::~CDocInPlaceSite() { CoDisconnectObject(this, 0); }
CDocInPlaceFrame::~CDocInPlaceFrame() { CoDisconnectObject(this, 0); }

HRESULT CDocClientSite::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  // Each site answers IUnknown with itself, since COM compares that pointer to tell objects apart.
  // QuerySite has no branch for IUnknown, so passing it on would end in E_NOINTERFACE.
  if (SameIid(riid, IID_IUnknown)) return AnswerSelf(static_cast<IOleClientSite*>(this), ppv);
  return site->QuerySite(riid, ppv);
}
HRESULT CDocClientSite::SaveObject() { return E_NOTIMPL; }
HRESULT CDocClientSite::GetMoniker(DWORD, DWORD, IMoniker** ppmk) {
  if (ppmk) *ppmk = nullptr;
  return E_FAIL;
}
HRESULT CDocClientSite::GetContainer(IOleContainer** ppContainer) {
  if (ppContainer) *ppContainer = nullptr;
  return E_NOTIMPL;
}
HRESULT CDocClientSite::ShowObject() { return S_OK; }
HRESULT CDocClientSite::OnShowWindow(BOOL) { return S_OK; }
HRESULT CDocClientSite::RequestNewObjectLayout() { return S_OK; }

HRESULT CDocAdviseSink::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (SameIid(riid, IID_IUnknown)) return AnswerSelf(static_cast<IAdviseSink*>(this), ppv);
  return site->QuerySite(riid, ppv);
}
void CDocAdviseSink::OnDataChange(FORMATETC*, STGMEDIUM*) {}
void CDocAdviseSink::OnViewChange(DWORD, LONG) {}
void CDocAdviseSink::OnRename(IMoniker*) {}
void CDocAdviseSink::OnSave() {}
void CDocAdviseSink::OnClose() {}

HRESULT CDocDocumentSite::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (SameIid(riid, IID_IUnknown)) return AnswerSelf(static_cast<IOleDocumentSite*>(this), ppv);
  return site->QuerySite(riid, ppv);
}
// The view the server offers is not used: the container makes its own.
HRESULT CDocDocumentSite::ActivateMe(IOleDocumentView*) { return site->ActivateDocument(); }

HRESULT CDocInPlaceSite::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  // Its own interface is answered here too; anything else goes to QuerySite, so a server can reach
  // the container's other sites from this one.
  if (SameIid(riid, IID_IUnknown) || SameIid(riid, IID_IOleInPlaceSite))
    return AnswerSelf(static_cast<IOleInPlaceSite*>(this), ppv);
  return site->QuerySite(riid, ppv);
}
HRESULT CDocInPlaceSite::GetWindow(HWND* phwnd) {
  if (!phwnd) return E_POINTER;
  *phwnd = site->m_hWnd;
  return *phwnd ? S_OK : E_FAIL;
}
HRESULT CDocInPlaceSite::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }
HRESULT CDocInPlaceSite::CanInPlaceActivate() { return S_OK; }
HRESULT CDocInPlaceSite::OnInPlaceActivate() { return S_OK; }
HRESULT CDocInPlaceSite::OnUIActivate() { return S_OK; }
HRESULT CDocInPlaceSite::GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc,
                                          LPRECT lprcPosRect, LPRECT lprcClipRect,
                                          LPOLEINPLACEFRAMEINFO lpFrameInfo) {
  if (!ppFrame || !ppDoc || !lprcPosRect || !lprcClipRect) return E_POINTER;
  *ppFrame = site->inPlaceFrame;
  *ppDoc = site->inPlaceFrame;
  // The same frame goes out through two pointers, and the caller releases each of them, so it is
  // counted twice.
  if (site->inPlaceFrame) {
    site->inPlaceFrame->AddRef();
    site->inPlaceFrame->AddRef();
  }
  // The clip rectangle equals the position rectangle, so the object may draw in the whole client
  // area.
  site->ClientRect(lprcPosRect);
  *lprcClipRect = *lprcPosRect;
  if (lpFrameInfo) {
    lpFrameInfo->fMDIApp = TRUE;
    lpFrameInfo->hwndFrame = site->m_hWnd;
    // The container has no accelerator table to offer, hence the null handle and the zero count.
    lpFrameInfo->haccel = 0;
    lpFrameInfo->cAccelEntries = 0;
  }
  return S_OK;
}
HRESULT CDocInPlaceSite::Scroll(SIZE) { return S_OK; }
HRESULT CDocInPlaceSite::OnUIDeactivate(BOOL) { return S_OK; }
HRESULT CDocInPlaceSite::OnInPlaceDeactivate() { return S_OK; }
HRESULT CDocInPlaceSite::DiscardUndoState() { return S_OK; }
HRESULT CDocInPlaceSite::DeactivateAndUndo() { return S_OK; }
HRESULT CDocInPlaceSite::OnPosRectChange(LPCRECT) { return S_OK; }

HRESULT CDocInPlaceFrame::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (SameIid(riid, IID_IUnknown)) return AnswerSelf(static_cast<IOleInPlaceFrame*>(this), ppv);
  return site->QuerySite(riid, ppv);
}
HRESULT CDocInPlaceFrame::GetWindow(HWND* phwnd) {
  if (!phwnd) return E_POINTER;
  *phwnd = site->m_hWnd;
  return *phwnd ? S_OK : E_FAIL;
}
HRESULT CDocInPlaceFrame::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }
// The window has no bars, so all of its client area is left for the object.
HRESULT CDocInPlaceFrame::GetBorder(LPRECT lprectBorder) {
  if (!lprectBorder) return E_POINTER;
  site->ClientRect(lprectBorder);
  return S_OK;
}
HRESULT CDocInPlaceFrame::RequestBorderSpace(LPCBORDERWIDTHS) { return S_OK; }
HRESULT CDocInPlaceFrame::SetBorderSpace(LPCBORDERWIDTHS pborderwidths) {
  site->SetBorderSpace(pborderwidths);
  return S_OK;
}
HRESULT CDocInPlaceFrame::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) { return S_OK; }
HRESULT CDocInPlaceFrame::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) { return S_OK; }
HRESULT CDocInPlaceFrame::SetMenu(HMENU, HOLEMENU, HWND) { return S_OK; }
HRESULT CDocInPlaceFrame::RemoveMenus(HMENU) { return S_OK; }
HRESULT CDocInPlaceFrame::SetStatusText(LPCOLESTR) { return S_OK; }
HRESULT CDocInPlaceFrame::EnableModeless(BOOL) { return S_OK; }
HRESULT CDocInPlaceFrame::TranslateAccelerator(LPMSG, WORD) { return S_OK; }

// ---- the window ------------------------------------------------------------

CDocSiteWnd::CDocSiteWnd()
    : documentSite(nullptr),
      inPlaceSite(nullptr),
      inPlaceFrame(nullptr),
      oleObject(nullptr),
      viewObject(nullptr),
      storage(nullptr),
      adviseCookie(0),
      clientSite(nullptr),
      adviseSink(nullptr),
      documentView(nullptr),
      objectDispatch(nullptr),
      prevClient{0, 0, 0, 0},
      objectRect{0, 0, 0, 0} {}

// Covers a window that is deleted without having been destroyed; after an earlier close the
// members are already null and little is left to do.
CDocSiteWnd::~CDocSiteWnd() { CloseObject(TRUE); }

void CDocSiteWnd::ClientRect(RECT* rect) const {
  *rect = RECT{0, 0, 0, 0};
  // Without a window the rectangle stays all zero, so callers need no check of their own.
  if (m_hWnd) ::GetClientRect(m_hWnd, rect);
}

// The steps are chained through hr: each runs only when those before it succeeded, and a failure
// falls through to the common cleanup at the end. The order is window, storage, sites, object,
// view, then showing the object and fetching its IDispatch. On failure everything made so far is
// closed and the window destroyed, so the caller gets either a working object or none.
HRESULT CDocSiteWnd::Create(const char* progId, const char* fileName, UINT id, const RECT& rect, CWnd* parent) {
  const std::u16string wideFile = ComWideText(fileName);
  BSTR file = fileName ? SysAllocString(reinterpret_cast<const OLECHAR*>(wideFile.c_str())) : nullptr;
  const std::u16string wideProgId = ComWideText(progId);
  CLSID clsid = GUID_NULL;
  HRESULT hr = progId ? CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(wideProgId.c_str()), &clsid) : E_INVALIDARG;
  IUnknown* made = nullptr;
  if (SUCCEEDED(hr)) {
    objectRect = rect;
    hr = CStatic::Create("", kStyle, rect, parent, id) ? S_OK : E_FAIL;
  }
  if (SUCCEEDED(hr)) hr = StgCreateDocfile(nullptr, kStorageMode, 0, &storage);
  if (SUCCEEDED(hr) && storage) {
    // The sites must exist before the object is made: creation receives clientSite, and through
    // its QueryInterface the server can already ask for the others.
    clientSite = new CDocClientSite(this);
    adviseSink = new CDocAdviseSink(this);
    documentSite = new CDocDocumentSite(this);
    inPlaceSite = new CDocInPlaceSite(this);
    inPlaceFrame = new CDocInPlaceFrame(this);
    // A file is read directly, without trying a new object first; a new
    // object that cannot be made has no file to fall back on.
    if (!file) hr = OleCreate(clsid, IID_IUnknown, OLERENDER_DRAW, nullptr, clientSite, storage, (void**)&made);
    else
      hr = OleCreateFromFile(clsid, file, IID_IUnknown, OLERENDER_DRAW, nullptr, clientSite, storage,
                             (void**)&made);
    // A success code without a pointer is turned into a failure, so the steps below can use the
    // pointer unchecked; the later queries do the same.
    if (SUCCEEDED(hr) && !made) hr = E_NOINTERFACE;
  } else if (SUCCEEDED(hr)) {
    hr = E_OUTOFMEMORY;
  }
  if (SUCCEEDED(hr)) {
    hr = made->QueryInterface(IID_IOleObject, (void**)&oleObject);
    // oleObject holds its own reference by now, so the first one is given back at once.
    ReleaseInto(made);
    if (SUCCEEDED(hr) && !oleObject) hr = E_NOINTERFACE;
  }
  if (SUCCEEDED(hr)) {
    hr = oleObject->QueryInterface(IID_IViewObject2, (void**)&viewObject);
    if (SUCCEEDED(hr) && !viewObject) hr = E_NOINTERFACE;
  }
  if (SUCCEEDED(hr)) {
    DWORD misc = 0;
    oleObject->GetMiscStatus(DVASPECT_CONTENT, &misc);
    oleObject->Advise(adviseSink, &adviseCookie);
    viewObject->SetAdvise(DVASPECT_CONTENT, 0, adviseSink);
    OleSetContainedObject(oleObject, TRUE);
    // Until here objectRect held the rectangle in the parent's coordinates. DoVerb gets this
    // window as the parent, so the rectangle must be in its client coordinates.
    ClientRect(&objectRect);
    // The client area that objectRect was measured against; OnSize works out its growth from it.
    prevClient[0] = objectRect.left;
    prevClient[1] = objectRect.top;
    prevClient[2] = objectRect.right;
    prevClient[3] = objectRect.bottom;
    // The server may call ActivateMe during this verb and so enter ActivateDocument, which is why
    // objectRect and the sites are complete beforehand.
    hr = oleObject->DoVerb(OLEIVERB_SHOW, nullptr, clientSite, -1, m_hWnd, &objectRect);
    if (SUCCEEDED(hr)) {
      // The dispatch interface is required: an object that shows itself but has none makes the
      // whole creation fail.
      hr = oleObject->QueryInterface(IID_IDispatch, (void**)&objectDispatch);
      if (SUCCEEDED(hr) && !objectDispatch) hr = E_NOINTERFACE;
    }
  }
  if (file) SysFreeString(file);
  ReleaseInto(made);
  if (FAILED(hr)) CloseObject(TRUE);
  return hr;
}

// The common lookup behind all the sites. The sites are answered from the members and counted
// here, while IStorage and IDispatch are forwarded to the storage and the hosted object, whose own
// QueryInterface does the counting. The output is null whenever no interface is found.
HRESULT CDocSiteWnd::QuerySite(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  IUnknown* answer = nullptr;
  if (SameIid(riid, IID_IOleClientSite))
    answer = clientSite;
  else if (SameIid(riid, IID_IStorage))
    return storage ? storage->QueryInterface(riid, ppv) : E_NOINTERFACE;
  else if (SameIid(riid, IID_IAdviseSink))
    answer = adviseSink;
  else if (SameIid(riid, IID_IOleDocumentSite))
    answer = documentSite;
  else if (SameIid(riid, IID_IOleInPlaceSite))
    answer = inPlaceSite;
  else if (SameIid(riid, IID_IOleInPlaceUIWindow) || SameIid(riid, IID_IOleInPlaceFrame) ||
           SameIid(riid, IID_IOleWindow))
    answer = inPlaceFrame;
  else if (SameIid(riid, IID_IDispatch))
    return objectDispatch ? objectDispatch->QueryInterface(riid, ppv) : E_NOINTERFACE;
  // Also reached for a known interface whose site has not been made or is already deleted.
  if (!answer) return E_NOINTERFACE;
  answer->AddRef();
  *ppv = answer;
  return S_OK;
}

HRESULT CDocSiteWnd::ActivateDocument() {
  if (!oleObject) return E_FAIL;
  IOleDocument* document = nullptr;
  // An ordinary embedded object has no document and shows without a view.
  if (FAILED(oleObject->QueryInterface(IID_IOleDocument, (void**)&document))) return S_OK;
  if (!document) return E_FAIL;
  IOleDocumentView* view = nullptr;
  // Any failure to make a view is reported as E_OUTOFMEMORY; the server's own code is not passed
  // on.
  if (FAILED(document->CreateView(inPlaceSite, nullptr, 0, &view)) || !view) {
    document->Release();
    return E_OUTOFMEMORY;
  }
  // The view keeps its own reference, so the document is needed no longer.
  document->Release();
  view->SetInPlaceSite(inPlaceSite);
  view->SetRect(&objectRect);
  // The view is placed while inactive and hidden, and is activated and shown only after it has
  // become documentView.
  view->UIActivate(FALSE);
  view->Show(FALSE);
  ReleaseInto(documentView);
  documentView = view;
  view->UIActivate(TRUE);
  view->Show(TRUE);
  return S_OK;
}

// Starts from the full client area each time, so repeated requests replace one another and do not
// add up. Null widths give the object the whole area back.
void CDocSiteWnd::SetBorderSpace(const RECT* widths) {
  ClientRect(&objectRect);
  if (widths) {
    // In a client area of 400 by 300, widths of 10, 20, 10 and 30 leave the rectangle (10, 20) to
    // (390, 270).
    objectRect.left += widths->left;
    objectRect.top += widths->top;
    objectRect.right -= widths->right;
    objectRect.bottom -= widths->bottom;
  }
  if (documentView) documentView->SetRect(&objectRect);
}

// Deletes the sites whatever their counts; each destructor first disconnects remote callers. The
// pointers are cleared so that QuerySite finds no deleted site and a second call does nothing.
void CDocSiteWnd::DeleteSites() {
  delete clientSite;
  delete adviseSink;
  delete documentSite;
  delete inPlaceSite;
  delete inPlaceFrame;
  clientSite = nullptr;
  adviseSink = nullptr;
  documentSite = nullptr;
  inPlaceSite = nullptr;
  inPlaceFrame = nullptr;
}

// Serves the destructor, a failed Create and OnDestroy, so it must cope with a half-built object
// and with being called again. Released pointers are set to null, which turns a repeated call into
// a no-op for them.
void CDocSiteWnd::CloseObject(BOOL destroyWindow) {
  if (oleObject) {
    // The sites are deleted below, so the object and its view are told
    // to let go of them first.
    if (documentView) {
      documentView->CloseView(0);
      documentView->SetInPlaceSite(nullptr);
    }
    ReleaseInto(documentView);
    // A null sink ends the view notifications, which would otherwise still refer to adviseSink
    // after it is deleted.
    if (viewObject) viewObject->SetAdvise(DVASPECT_CONTENT, 0, nullptr);
    ReleaseInto(viewObject);
    IOleInPlaceObject* inPlace = nullptr;
    if (SUCCEEDED(oleObject->QueryInterface(IID_IOleInPlaceObject, (void**)&inPlace)) && inPlace) {
      // The object gives up its in-place state while inPlaceSite and inPlaceFrame still exist to
      // take its calls.
      inPlace->InPlaceDeactivate();
      inPlace->Release();
    }
    if (adviseCookie) oleObject->Unadvise(adviseCookie);
    oleObject->Close(OLECLOSE_NOSAVE);
    // Makes the object drop clientSite before DeleteSites frees it.
    oleObject->SetClientSite(nullptr);
    ReleaseInto(oleObject);
  }
  // Whatever was made before a failed step goes the same way.
  ReleaseInto(viewObject);
  DeleteSites();
  ReleaseInto(storage);
  ReleaseInto(objectDispatch);
  documentView = nullptr;
  adviseCookie = 0;
  // Comes last because destroying the window can run OnDestroy, which calls CloseObject again; by
  // then the members are already cleared. OnDestroy passes FALSE, as its window is already on the
  // way out.
  if (destroyWindow && m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

void CDocSiteWnd::OnPaint() {
  // Begin and end with no drawing between them mark the area as painted; without the pair Windows
  // would keep sending WM_PAINT. The view does the drawing.
  PAINTSTRUCT ps;
  ::BeginPaint(m_hWnd, &ps);
  ::EndPaint(m_hWnd, &ps);
  if (documentView) documentView->Show(TRUE);
}

void CDocSiteWnd::OnSize(UINT nType, int cx, int cy) {
  CStatic::OnSize(nType, cx, cy);
  if (!documentView) return;
  // Only the change in size is added, so space taken by SetBorderSpace is kept. When the client
  // grows from 400 to 500 wide, a right edge at 390 moves to 490.
  objectRect.right += cx - prevClient[2];
  objectRect.bottom += cy - prevClient[3];
  RECT client;
  ClientRect(&client);
  prevClient[0] = client.left;
  prevClient[1] = client.top;
  prevClient[2] = client.right;
  prevClient[3] = client.bottom;
  // The view is deactivated around the new rectangle and activated again afterwards, as in
  // ActivateDocument.
  documentView->UIActivate(FALSE);
  documentView->SetRect(&objectRect);
  documentView->UIActivate(TRUE);
}

BOOL CDocSiteWnd::OnEraseBkgnd(HDC hDC) {
  RECT client;
  ClientRect(&client);
  ::FillRect(hDC, &client, ::GetSysColorBrush(COLOR_WINDOW));
  // TRUE tells Windows that the background is done, so it does not erase it again.
  return TRUE;
}

void CDocSiteWnd::OnDestroy() {
  // The object is closed while the window handle still exists, before the base class handles the
  // message.
  CloseObject(FALSE);
  CStatic::OnDestroy();
}
