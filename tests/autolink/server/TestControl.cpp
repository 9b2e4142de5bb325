/*
 * Runs an embedded control through its life. A verb reaches ActivateInPlace, which negotiates with
 * the container's site, creates a child window and may go on to UI activation; InPlaceDeactivate
 * undoes these steps, and Close also ends the notifications. Property changes meet in Changed,
 * which marks the state dirty, repaints the window and tells the view sink. The caption is read
 * and written under mutex_, which activation and deactivation also hold; the colour, dirty flag
 * and freeze count are atomics.
 */
#include "TestControl.h"

#include <cstring>

#include "TestApplication.h"
#include "platform/winpaint.h"
#include "platform/winuser.h"

namespace zktest {

namespace {

// The persistent form: a version word, the colour, the caption's length
// in units and its units.
constexpr ULONG kStreamVersion = 1;
// A caption longer than this in a stream is damage, not a caption.
constexpr ULONG kMaxCaption = 4096;

// A stream at its end can report success with fewer bytes, so the count is compared as well: 12
// bytes asked and 8 read gives STG_E_READFAULT rather than a half-filled header.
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

TestControl::TestControl() { ObjectCreated(); }

// Runs from Release at count zero. A container may let go without deactivating first, so the
// window and the interfaces still held are given up here; what InPlaceDeactivate has already
// cleared is skipped.
TestControl::~TestControl() {
  if (window_) DestroyWindow(window_);
  if (frame_) frame_->Release();
  if (inPlaceSite_) inPlaceSite_->Release();
  if (clientSite_) clientSite_->Release();
  ObjectDestroyed();
}

// Each interface needs its own cast, because the bases have separate vtables and a wrong pointer
// would call the wrong slots. IUnknown is answered with the ITestControl pointer every time, since
// COM compares that pointer to decide whether two interfaces belong to one object. IOleWindow is a
// base of both in-place interfaces, so one of them is chosen.
HRESULT TestControl::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_ITestControl))
    *ppv = static_cast<ITestControl*>(this);
  else if (IsEqualIID(riid, IID_IOleObject))
    *ppv = static_cast<IOleObject*>(this);
  else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceObject))
    *ppv = static_cast<IOleInPlaceObject*>(this);
  else if (IsEqualIID(riid, IID_IOleInPlaceActiveObject))
    *ppv = static_cast<IOleInPlaceActiveObject*>(this);
  else if (IsEqualIID(riid, IID_IOleControl))
    *ppv = static_cast<IOleControl*>(this);
  else if (IsEqualIID(riid, IID_IViewObject) || IsEqualIID(riid, IID_IViewObject2))
    *ppv = static_cast<IViewObject2*>(this);
  else if (IsEqualIID(riid, IID_IPersist) || IsEqualIID(riid, IID_IPersistStreamInit))
    *ppv = static_cast<IPersistStreamInit*>(this);
  else if (IsEqualIID(riid, IID_IConnectionPointContainer))
    *ppv = events_.Container();
  else if (IsEqualIID(riid, IID_IProvideClassInfo) || IsEqualIID(riid, IID_IProvideClassInfo2))
    *ppv = static_cast<IProvideClassInfo2*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG TestControl::AddRef() { return ++refs_; }

ULONG TestControl::Release() {
  // The count is kept in a local because refs_ no longer exists after the delete.
  ULONG left = --refs_;
  if (!left) delete this;
  return left;
}

HRESULT TestControl::GetGUID(DWORD kind, GUID* guid) {
  if (!guid) return E_POINTER;
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
  *guid = DIID_TestEvents;
  return S_OK;
}

// ---- ITestControl ----------------------------------------------------------

HRESULT TestControl::get_Caption(BSTR* caption) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return ReturnText(caption_, caption);
}

HRESULT TestControl::put_Caption(BSTR caption) {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // A null BSTR is a valid empty string. SysStringLen gives the stored length, so embedded null
    // characters survive.
    caption_ = caption ? std::u16string(caption, SysStringLen(caption)) : std::u16string();
  }
  // Called after the lock is dropped, so the view sink is not notified under mutex_.
  Changed();
  return S_OK;
}

HRESULT TestControl::get_BackColor(OLE_COLOR* color) {
  if (!color) return E_POINTER;
  *color = backColor_;
  return S_OK;
}

HRESULT TestControl::put_BackColor(OLE_COLOR color) {
  backColor_ = color;
  Changed();
  return S_OK;
}

HRESULT TestControl::Click() {
  Clicked();
  return S_OK;
}

// Answers 0 with S_OK while there is no window, where GetWindow returns E_FAIL.
HRESULT TestControl::get_Window(LONG* window) {
  if (!window) return E_POINTER;
  *window = static_cast<LONG>(window_);
  return S_OK;
}

void TestControl::Clicked() {
  // A click during a freeze is dropped, not kept for later.
  if (!frozen_) events_.Fire(DISPID_EV_CLICK, nullptr, 0);
}

void TestControl::Changed() {
  dirty_ = true;
  if (window_) InvalidateRect(window_, nullptr, TRUE);
  view_.SendViewChange();
}

void TestControl::PaintWindow(HDC dc, const RECT& client) {
  std::u16string caption;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Painting works on a copy, so the lock is not held while drawing.
    caption = caption_;
  }
  PaintBox(dc, client, backColor_, caption);
}

// ---- IOleObject ------------------------------------------------------------

HRESULT TestControl::SetClientSite(IOleClientSite* pClientSite) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  KeepRef(clientSite_, pClientSite);
  return S_OK;
}

HRESULT TestControl::GetClientSite(IOleClientSite** ppClientSite) {
  if (!ppClientSite) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  *ppClientSite = clientSite_;
  // The caller owns this reference. Without a site the answer is null, still with S_OK.
  if (clientSite_) clientSite_->AddRef();
  return S_OK;
}

HRESULT TestControl::Close(DWORD) {
  // Keeps the object alive while its sites let go of it.
  AddRef();
  // Deactivation comes first, while the site and frame can still be told; the sinks hear OnClose
  // before the list is emptied, or nobody would be notified.
  InPlaceDeactivate();
  advise_.SendOnClose();
  advise_.Clear();
  view_.Set(0, 0, nullptr);
  Release();
  return S_OK;
}

HRESULT TestControl::GetMoniker(DWORD, DWORD, IMoniker** ppmk) {
  if (ppmk) *ppmk = nullptr;
  return E_NOTIMPL;
}

HRESULT TestControl::GetClipboardData(DWORD, IDataObject** ppDataObject) {
  if (ppDataObject) *ppDataObject = nullptr;
  return E_NOTIMPL;
}

// Creates the window on the first call and only shows it on later ones, so a control activated in
// place can be UI-activated by a second verb. With an in-place site, the rectangle comes from its
// GetWindowContext; without one, the caller's rect and parent are used.
HRESULT TestControl::ActivateInPlace(IOleClientSite* site, HWND parent, LPCRECT rect, bool uiActivate) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!window_) {
    IOleInPlaceSite* inPlace = nullptr;
    RECT pos{}, clip{};
    if (site && SUCCEEDED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace)))) {
      // A refusal is S_FALSE, which is a success code, so the test is against S_OK and not
      // SUCCEEDED.
      if (inPlace->CanInPlaceActivate() != S_OK) {
        inPlace->Release();
        return E_FAIL;
      }
      inPlace->OnInPlaceActivate();
      HWND siteWindow = 0;
      inPlace->GetWindow(&siteWindow);
      IOleInPlaceFrame* frame = nullptr;
      IOleInPlaceUIWindow* doc = nullptr;
      OLEINPLACEFRAMEINFO info{};
      info.cb = sizeof(info);
      if (SUCCEEDED(inPlace->GetWindowContext(&frame, &doc, &pos, &clip, &info))) {
        // Only the frame is used later; the document window's reference is returned at once.
        if (doc) doc->Release();
        frame_ = frame;
      }
      // The site's own window takes precedence over the parent passed with the verb.
      if (siteWindow) parent = siteWindow;
      inPlaceSite_ = inPlace;
    } else if (rect) {
      pos = *rect;
    }
    // Nothing can host the window, so the site's OnInPlaceActivate is balanced with
    // OnInPlaceDeactivate and both interfaces are released, leaving the next attempt a fresh
    // start.
    if (!parent) {
      if (inPlaceSite_) {
        inPlaceSite_->OnInPlaceDeactivate();
        inPlaceSite_->Release();
        inPlaceSite_ = nullptr;
      }
      if (frame_) {
        frame_->Release();
        frame_ = nullptr;
      }
      return OLE_E_NOT_INPLACEACTIVE;
    }
    if (rect && !inPlaceSite_) pos = *rect;
    window_ = CreateServerWindow(parent, pos, this);
    if (!window_) return E_FAIL;
  }
  ShowWindow(window_, SW_SHOW);
  // The flag keeps a repeated verb from announcing UI activation twice.
  if (uiActivate && !uiActive_) {
    uiActive_ = true;
    if (inPlaceSite_) inPlaceSite_->OnUIActivate();
    if (frame_) frame_->SetActiveObject(static_cast<IOleInPlaceActiveObject*>(this), u"Test Control");
  }
  return S_OK;
}

HRESULT TestControl::DoVerb(LONG iVerb, LPMSG, IOleClientSite* pActiveSite, LONG, HWND hwndParent,
                            LPCRECT lprcPosRect) {
  IOleClientSite* site = pActiveSite ? pActiveSite : clientSite_;
  switch (iVerb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_UIACTIVATE:
      return ActivateInPlace(site, hwndParent, lprcPosRect, true);
    case OLEIVERB_INPLACEACTIVATE:
      return ActivateInPlace(site, hwndParent, lprcPosRect, false);
    case OLEIVERB_HIDE:
      if (window_) ShowWindow(window_, SW_HIDE);
      return S_OK;
    case OLEIVERB_OPEN:
    case OLEIVERB_DISCARDUNDOSTATE:
    case OLEIVERB_PROPERTIES:
      return E_NOTIMPL;
    default:
      // An unknown positive verb, such as 5, gets the success code OLEOBJ_S_INVALIDVERB; an
      // unknown negative one, such as -9, gets E_NOTIMPL.
      return iVerb > 0 ? OLEOBJ_S_INVALIDVERB : E_NOTIMPL;
  }
}

HRESULT TestControl::EnumVerbs(IEnumOLEVERB** ppEnumOleVerb) {
  // The verbs are the registered ones.
  if (ppEnumOleVerb) *ppEnumOleVerb = nullptr;
  return OLE_S_USEREG;
}

HRESULT TestControl::GetUserClassID(CLSID* pClsid) {
  if (!pClsid) return E_POINTER;
  *pClsid = CLSID_Control;
  return S_OK;
}

HRESULT TestControl::GetUserType(DWORD, LPOLESTR* pszUserType) {
  // The names are the registered ones (AuxUserType).
  if (pszUserType) *pszUserType = nullptr;
  return OLE_S_USEREG;
}

HRESULT TestControl::SetExtent(DWORD dwDrawAspect, SIZEL* psizel) {
  if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!psizel) return E_INVALIDARG;
  extent_ = *psizel;
  return S_OK;
}

HRESULT TestControl::GetExtent(DWORD dwDrawAspect, SIZEL* psizel) {
  if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!psizel) return E_POINTER;
  *psizel = extent_;
  return S_OK;
}

HRESULT TestControl::EnumAdvise(IEnumSTATDATA** ppenumAdvise) {
  if (ppenumAdvise) *ppenumAdvise = nullptr;
  return E_NOTIMPL;
}

HRESULT TestControl::GetMiscStatus(DWORD dwAspect, DWORD* pdwStatus) {
  if (!pdwStatus) return E_POINTER;
  *pdwStatus = dwAspect == DVASPECT_CONTENT ? kControlMiscStatus : 0;
  return S_OK;
}

// ---- in place --------------------------------------------------------------

HRESULT TestControl::GetWindow(HWND* phwnd) {
  if (!phwnd) return E_POINTER;
  *phwnd = window_;
  return window_ ? S_OK : E_FAIL;
}

HRESULT TestControl::InPlaceDeactivate() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Has to run before the frame and site are released, because it tells both that the UI is no
  // longer active. It takes mutex_ again, which the recursive mutex allows.
  UIDeactivate();
  if (window_) {
    DestroyWindow(window_);
    window_ = 0;
  }
  if (frame_) {
    frame_->Release();
    frame_ = nullptr;
  }
  if (inPlaceSite_) {
    IOleInPlaceSite* site = inPlaceSite_;
    // Cleared before the call, so a site that calls back into InPlaceDeactivate finds nothing left
    // to undo and is not notified twice.
    inPlaceSite_ = nullptr;
    site->OnInPlaceDeactivate();
    site->Release();
  }
  return S_OK;
}

HRESULT TestControl::UIDeactivate() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!uiActive_) return S_OK;
  // Set before the frame and site are called, so a nested call returns at once.
  uiActive_ = false;
  if (frame_) frame_->SetActiveObject(nullptr, nullptr);
  if (inPlaceSite_) inPlaceSite_->OnUIDeactivate(FALSE);
  return S_OK;
}

HRESULT TestControl::SetObjectRects(LPCRECT lprcPosRect, LPCRECT) {
  if (!lprcPosRect) return E_INVALIDARG;
  // MoveWindow wants a width and height, not the far edges: left 10 and right 106 give a width of
  // 96. Without a window the rectangle is not stored.
  if (window_)
    MoveWindow(window_, lprcPosRect->left, lprcPosRect->top, lprcPosRect->right - lprcPosRect->left,
               lprcPosRect->bottom - lprcPosRect->top, TRUE);
  return S_OK;
}

// ---- IOleControl -----------------------------------------------------------

HRESULT TestControl::GetControlInfo(CONTROLINFO* pCI) {
  if (!pCI) return E_POINTER;
  if (pCI->cb < sizeof(CONTROLINFO)) return E_INVALIDARG;
  pCI->hAccel = 0;
  pCI->cAccel = 0;
  pCI->dwFlags = 0;
  return S_OK;
}

HRESULT TestControl::FreezeEvents(BOOL bFreeze) {
  if (bFreeze) {
    ++frozen_;
  } else {
    // Lowers the count by one but never below zero, so a surplus unfreeze cannot cancel a later
    // freeze. A failed exchange reloads frozen and the loop tests it again. After two freezes and
    // one unfreeze the count is 1 and events stay off.
    int frozen = frozen_.load();
    while (frozen > 0 && !frozen_.compare_exchange_weak(frozen, frozen - 1)) {
    }
  }
  return S_OK;
}

// ---- IViewObject2 ----------------------------------------------------------

HRESULT TestControl::Draw(DWORD dwDrawAspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC hdcDraw, LPCRECTL lprcBounds,
                          LPCRECTL, ViewObjectContinue, ULONG_PTR) {
  if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!hdcDraw || !lprcBounds) return E_INVALIDARG;
  RECT box{lprcBounds->left, lprcBounds->top, lprcBounds->right, lprcBounds->bottom};
  // The same routine paints the live window, so the control looks alike active and inactive.
  PaintWindow(hdcDraw, box);
  return S_OK;
}

HRESULT TestControl::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** ppColorSet) {
  if (ppColorSet) *ppColorSet = nullptr;
  return S_FALSE;
}

HRESULT TestControl::GetExtent(DWORD dwDrawAspect, LONG, DVTARGETDEVICE*, LPSIZEL lpsizel) {
  return GetExtent(dwDrawAspect, lpsizel);
}

// ---- IPersistStreamInit ----------------------------------------------------

HRESULT TestControl::GetClassID(CLSID* pClassID) {
  if (!pClassID) return E_POINTER;
  *pClassID = CLSID_Control;
  return S_OK;
}

// Sets the members directly instead of through the property setters, whose Changed would mark a
// new control dirty.
HRESULT TestControl::InitNew() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  caption_ = u"Test Control";
  backColor_ = 0x00FFFFFF;
  dirty_ = false;
  return S_OK;
}

HRESULT TestControl::Load(LPSTREAM pStm) {
  if (!pStm) return E_POINTER;
  ULONG header[3];
  HRESULT hr = ReadAll(pStm, header, sizeof(header));
  if (FAILED(hr)) return hr;
  // The length is checked before it sizes the string, so a damaged stream cannot ask for a huge
  // allocation.
  if (header[0] != kStreamVersion || header[2] > kMaxCaption) return STG_E_INVALIDHEADER;
  std::u16string caption(header[2], u'\0');
  if (header[2]) {
    hr = ReadAll(pStm, &caption[0], header[2] * sizeof(char16_t));
    if (FAILED(hr)) return hr;
  }
  // The members change only after both reads have succeeded; a failed load leaves the old caption,
  // colour and dirty flag.
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  backColor_ = header[1];
  caption_ = caption;
  dirty_ = false;
  return S_OK;
}

HRESULT TestControl::Save(LPSTREAM pStm, BOOL fClearDirty) {
  if (!pStm) return E_POINTER;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The lock is held until the end, so the length written here matches the units that follow. For
  // "Test Control" the length is 12, and the stream gets 12 header bytes (with a four-byte ULONG)
  // and 24 caption bytes.
  ULONG header[3] = {kStreamVersion, backColor_.load(), static_cast<ULONG>(caption_.size())};
  HRESULT hr = WriteAll(pStm, header, sizeof(header));
  if (SUCCEEDED(hr) && !caption_.empty())
    hr = WriteAll(pStm, caption_.data(), static_cast<ULONG>(caption_.size() * sizeof(char16_t)));
  // A failed write leaves the control dirty, so it can be saved again.
  if (SUCCEEDED(hr) && fClearDirty) dirty_ = false;
  return hr;
}

HRESULT TestControl::GetSizeMax(ULARGE_INTEGER* pCbSize) {
  if (!pCbSize) return E_POINTER;
  // The header and a caption of kMaxCaption units: 12 + 8192 = 8204 bytes with a four-byte ULONG.
  pCbSize->QuadPart = 3 * sizeof(ULONG) + kMaxCaption * sizeof(char16_t);
  return S_OK;
}

}  // namespace zktest
