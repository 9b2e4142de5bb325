// The site of a hosted control and the window that hosts it (afxocc.h).
#include "platform/afxocc.h"

#include <string.h>

#include "platform/wincomactivate.h"

namespace {

// Compares the full 16 bytes, so ids match by value even when they are separate objects.
bool SameIid(REFIID a, REFIID b) { return memcmp(&a, &b, sizeof(IID)) == 0; }

// The control's own window is hosted in a window of ours of the given
// rectangle; the control fills its client area.
LPCSTR HostClassName() { return AfxRegisterWndClass(0, 0, 0, 0); }

}  // namespace

// ---- the site --------------------------------------------------------------

COleControlSite::COleControlSite(CControlWnd* owner)
    : m_pObject(nullptr), refCount(1), host(owner), inPlaceObject(nullptr), activeObject(nullptr) {}

COleControlSite::~COleControlSite() {
  // A control that kept the site past DestroyControl let go last.
  if (inPlaceObject) inPlaceObject->Release();
  if (activeObject) activeObject->Release();
  if (m_pObject) m_pObject->Release();
}

// Several base interfaces share IUnknown and IOleWindow, so the casts name the base to go through.
// IUnknown is answered through IOleClientSite, which gives the one stable identity COM requires.
HRESULT COleControlSite::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (SameIid(riid, IID_IUnknown) || SameIid(riid, IID_IOleClientSite))
    *ppv = static_cast<IOleClientSite*>(this);
  else if (SameIid(riid, IID_IOleInPlaceSite) || SameIid(riid, IID_IOleWindow))
    *ppv = static_cast<IOleInPlaceSite*>(this);
  else if (SameIid(riid, IID_IOleControlSite))
    *ppv = static_cast<IOleControlSite*>(this);
  else if (SameIid(riid, IID_IOleInPlaceFrame) || SameIid(riid, IID_IOleInPlaceUIWindow))
    *ppv = static_cast<IOleInPlaceFrame*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG COleControlSite::AddRef() { return ++refCount; }

// The count starts at 1 for the CControlWnd that made the site. The site deletes itself at zero,
// so no member may be touched after a Release that could be the last.
ULONG COleControlSite::Release() {
  const ULONG left = --refCount;
  if (left == 0) delete this;
  return left;
}

HWND COleControlSite::HostWindow() const { return host ? host->m_hWnd : 0; }

// Gives an empty rectangle when there is no host or no window, so callers need not check first.
void COleControlSite::HostClientRect(RECT* rect) const {
  *rect = RECT{0, 0, 0, 0};
  if (HWND window = HostWindow()) ::GetClientRect(window, rect);
}

// Keeps the control's IOleObject reference in m_pObject until DestroyControl; the caller's own
// reference is left alone. m_pObject is set last, so a failure leaves the site empty and a later
// DestroyControl returns at once. No verb is run here: that is left to DoVerb.
HRESULT COleControlSite::CreateControl(IUnknown* control) {
  if (!control) return E_POINTER;
  if (m_pObject) return E_UNEXPECTED;
  IOleObject* object = nullptr;
  HRESULT hr = control->QueryInterface(IID_IOleObject, (void**)&object);
  // Success with a null pointer becomes E_NOINTERFACE, so a caller testing with FAILED does not
  // miss it.
  if (FAILED(hr) || !object) return FAILED(hr) ? hr : E_NOINTERFACE;
  DWORD misc = 0;
  object->GetMiscStatus(DVASPECT_CONTENT, &misc);
  // Such a control needs its site before InitNew, for example to read ambient properties there.
  // misc starts at 0, so if GetMiscStatus fails and leaves it alone, the site is set afterwards.
  const bool siteFirst = (misc & OLEMISC_SETCLIENTSITEFIRST) != 0;
  if (siteFirst) object->SetClientSite(this);
  IPersistStreamInit* persist = nullptr;
  if (SUCCEEDED(object->QueryInterface(IID_IPersistStreamInit, (void**)&persist)) && persist) {
    hr = persist->InitNew();
    persist->Release();
    if (FAILED(hr)) {
      // The control may already hold a reference to the site, so it is told to drop it before it
      // is let go.
      if (siteFirst) object->SetClientSite(nullptr);
      object->Release();
      return hr;
    }
  }
  if (!siteFirst) object->SetClientSite(this);
  m_pObject = object;
  return S_OK;
}

HRESULT COleControlSite::DoVerb(LONG verb, LPMSG msg) {
  if (!m_pObject) return E_UNEXPECTED;
  RECT rect;
  HostClientRect(&rect);
  // The site passes itself as the active site and the host window as the parent. An in-place verb
  // then calls back into CanInPlaceActivate, OnInPlaceActivate and GetWindowContext.
  return m_pObject->DoVerb(verb, msg, this, 0, HostWindow(), &rect);
}

void COleControlSite::MoveControl(int width, int height) {
  if (!inPlaceObject) return;
  RECT rect{0, 0, width, height};
  // Position and clip are the same rectangle, so the control fills the host: a size of 300 by 200
  // gives {0, 0, 300, 200}.
  inPlaceObject->SetObjectRects(&rect, &rect);
}

void COleControlSite::DestroyControl() {
  if (!m_pObject) return;
  // The control may call back into the site while it goes, so the site
  // keeps itself until the end.
  AddRef();
  // A control normally answers this by calling OnInPlaceDeactivate, which releases and clears
  // inPlaceObject. The pointer is therefore tested again below, to release it just when that
  // callback did not come.
  if (inPlaceObject) inPlaceObject->InPlaceDeactivate();
  if (inPlaceObject) {
    inPlaceObject->Release();
    inPlaceObject = nullptr;
  }
  if (activeObject) {
    activeObject->Release();
    activeObject = nullptr;
  }
  IOleObject* object = m_pObject;
  // Cleared before Close, so calls that come back during the shutdown find no control: DoVerb
  // fails, OnInPlaceActivate fetches nothing and a nested DestroyControl returns.
  m_pObject = nullptr;
  object->Close(OLECLOSE_NOSAVE);
  // Site and control refer to each other; this breaks the cycle, so that both counts can reach
  // zero.
  object->SetClientSite(nullptr);
  object->Release();
  Release();
}

// IOleClientSite: nothing is saved and there is no moniker or container.
HRESULT COleControlSite::SaveObject() { return E_NOTIMPL; }
HRESULT COleControlSite::GetMoniker(DWORD, DWORD, IMoniker** ppmk) {
  if (ppmk) *ppmk = nullptr;
  return E_NOTIMPL;
}
HRESULT COleControlSite::GetContainer(IOleContainer** ppContainer) {
  if (ppContainer) *ppContainer = nullptr;
  return E_NOINTERFACE;
}
HRESULT COleControlSite::ShowObject() { return S_OK; }
HRESULT COleControlSite::OnShowWindow(BOOL) { return S_OK; }
HRESULT COleControlSite::RequestNewObjectLayout() { return E_NOTIMPL; }

HRESULT COleControlSite::GetWindow(HWND* phwnd) {
  if (!phwnd) return E_POINTER;
  *phwnd = HostWindow();
  return *phwnd ? S_OK : E_FAIL;
}
HRESULT COleControlSite::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

// IOleInPlaceSite
HRESULT COleControlSite::CanInPlaceActivate() { return HostWindow() ? S_OK : S_FALSE; }

HRESULT COleControlSite::OnInPlaceActivate() {
  // The reference is kept until OnInPlaceDeactivate or DestroyControl. The test on inPlaceObject
  // keeps a repeated activation from overwriting, and so leaking, the first pointer.
  if (!inPlaceObject && m_pObject) m_pObject->QueryInterface(IID_IOleInPlaceObject, (void**)&inPlaceObject);
  return S_OK;
}

HRESULT COleControlSite::OnUIActivate() { return S_OK; }

HRESULT COleControlSite::GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc,
                                          LPRECT lprcPosRect, LPRECT lprcClipRect,
                                          LPOLEINPLACEFRAMEINFO lpFrameInfo) {
  if (!ppFrame || !ppDoc || !lprcPosRect || !lprcClipRect) return E_POINTER;
  *ppFrame = static_cast<IOleInPlaceFrame*>(this);
  AddRef();
  // The frame is the document window as well.
  *ppDoc = nullptr;
  HostClientRect(lprcPosRect);
  *lprcClipRect = *lprcPosRect;
  if (lpFrameInfo) {
    lpFrameInfo->fMDIApp = FALSE;
    // Climbs to the topmost window: a host in a panel in a main window yields the main window.
    // Without a host window hwndFrame is 0.
    HWND frame = HostWindow();
    while (frame && ::GetParent(frame)) frame = ::GetParent(frame);
    lpFrameInfo->hwndFrame = frame;
    lpFrameInfo->haccel = 0;
    lpFrameInfo->cAccelEntries = 0;
  }
  return S_OK;
}

HRESULT COleControlSite::Scroll(SIZE) { return S_FALSE; }
HRESULT COleControlSite::OnUIDeactivate(BOOL) { return S_OK; }

HRESULT COleControlSite::OnInPlaceDeactivate() {
  if (inPlaceObject) {
    inPlaceObject->Release();
    inPlaceObject = nullptr;
  }
  return S_OK;
}

HRESULT COleControlSite::DiscardUndoState() { return S_OK; }
HRESULT COleControlSite::DeactivateAndUndo() { return inPlaceObject ? inPlaceObject->UIDeactivate() : S_OK; }

HRESULT COleControlSite::OnPosRectChange(LPCRECT lprcPosRect) {
  if (!lprcPosRect) return E_POINTER;
  if (!inPlaceObject) return S_OK;
  // The control stays within the host's client area.
  RECT clip;
  HostClientRect(&clip);
  // The position is taken as the control asks and just the clip is limited: in a host 200 by 100,
  // a request for {0, 0, 250, 80} keeps its width of 250 but shows 200 of it.
  return inPlaceObject->SetObjectRects(lprcPosRect, &clip);
}

// IOleControlSite: no extended control, no property frame.
HRESULT COleControlSite::OnControlInfoChanged() { return S_OK; }
HRESULT COleControlSite::LockInPlaceActive(BOOL) { return S_OK; }
HRESULT COleControlSite::GetExtendedControl(IDispatch** ppDisp) {
  if (ppDisp) *ppDisp = nullptr;
  return E_NOTIMPL;
}
HRESULT COleControlSite::TransformCoords(POINTL*, POINTF*, DWORD) { return E_NOTIMPL; }
HRESULT COleControlSite::TranslateAccelerator(MSG*, DWORD) { return S_FALSE; }
HRESULT COleControlSite::OnFocus(BOOL) { return S_OK; }
HRESULT COleControlSite::ShowPropertyFrame() { return E_NOTIMPL; }

// IOleInPlaceFrame: a control gets no tool space and no menus.
HRESULT COleControlSite::GetBorder(LPRECT lprectBorder) {
  if (lprectBorder) *lprectBorder = RECT{0, 0, 0, 0};
  return INPLACE_E_NOTOOLSPACE;
}
HRESULT COleControlSite::RequestBorderSpace(LPCBORDERWIDTHS) { return INPLACE_E_NOTOOLSPACE; }
HRESULT COleControlSite::SetBorderSpace(LPCBORDERWIDTHS pborderwidths) {
  // Null asks for no space and can be granted; a request that passes widths is refused, even if
  // they are zero.
  return pborderwidths ? INPLACE_E_NOTOOLSPACE : S_OK;
}
HRESULT COleControlSite::SetActiveObject(IOleInPlaceActiveObject* pActiveObject, LPCOLESTR) {
  // The new object is referenced before the old one is released, so setting the same object again
  // cannot drop its last reference.
  if (pActiveObject) pActiveObject->AddRef();
  if (activeObject) activeObject->Release();
  activeObject = pActiveObject;
  return S_OK;
}
HRESULT COleControlSite::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) { return S_OK; }
HRESULT COleControlSite::SetMenu(HMENU, HOLEMENU, HWND) { return S_OK; }
HRESULT COleControlSite::RemoveMenus(HMENU) { return S_OK; }
HRESULT COleControlSite::SetStatusText(LPCOLESTR) { return S_OK; }
HRESULT COleControlSite::EnableModeless(BOOL) { return S_OK; }
HRESULT COleControlSite::TranslateAccelerator(LPMSG, WORD) { return S_FALSE; }

// ---- the host window -------------------------------------------------------

CControlWnd::CControlWnd() : site(nullptr) {}

CControlWnd::~CControlWnd() {
  DropSite();
  if (m_hWnd) DestroyWindow();
}

// site is cleared first, so an OnSize or a second DropSite reached from the control's callbacks
// does nothing. host stays set through DestroyControl because those callbacks may ask for the
// window, and is cleared afterwards because the control may keep the site longer than this object
// lives.
void CControlWnd::DropSite() {
  if (!site) return;
  COleControlSite* gone = site;
  site = nullptr;
  gone->DestroyControl();
  gone->host = nullptr;
  gone->Release();
}

BOOL CControlWnd::CreateControl(REFCLSID clsid, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                                CWnd* pParentWnd, UINT nID, void* pPersist, BOOL bStorage, BSTR bstrLicKey) {
  // Stored state and licence keys are not supported, so such a call is refused before anything is
  // created, as is a second control in the same window.
  if (pPersist || bStorage || bstrLicKey || site || m_hWnd) return FALSE;
  IUnknown* control = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, (void**)&control)) || !control)
    return FALSE;
  const BOOL made = CreateControl(control, lpszWindowName, dwStyle, rect, pParentWnd, nID);
  control->Release();
  return made;
}

BOOL CControlWnd::CreateControl(IUnknown* control, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                                CWnd* pParentWnd, UINT nID) {
  if (!control || site || m_hWnd) return FALSE;
  // A rectangle {10, 20, 110, 70} makes a host 100 wide and 50 high. site is still null while this
  // runs, so OnSize has no control to move for sizes sent during creation.
  if (!CreateEx(0, HostClassName(), lpszWindowName ? lpszWindowName : "", dwStyle | WS_CHILD, rect.left, rect.top,
                rect.right - rect.left, rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : 0,
                (HMENU)(UINT_PTR)nID))
    return FALSE;
  site = new COleControlSite(this);
  if (FAILED(site->CreateControl(control))) {
    // Undoes the two steps in reverse: the site goes while its window still exists.
    DropSite();
    DestroyWindow();
    return FALSE;
  }
  return TRUE;
}

void CControlWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (site) site->MoveControl(cx, cy);
}

void CControlWnd::OnDestroy() {
  // The control's window is a child of ours and goes with it.
  DropSite();
  CWnd::OnDestroy();
}
