// afxocc.h: the class library's hosting of controls: a child window that
// holds one embedded control (an in-process object with IOleObject) and
// the site through which the control reaches its container.
//
// CControlWnd is a CWnd whose window is made by CreateControl: a child of
// the given parent with the given rectangle, style and ID, whose client
// area the control occupies once it is activated in place (its own window,
// when it has one, becomes a child of ours). COleControlSite is the one COM
// object the control sees of us: IOleClientSite, IOleInPlaceSite,
// IOleControlSite and, for in-place activation, IOleInPlaceFrame, all
// answered by the same reference count. The site takes no event
// connection of its own: whoever drives the control connects its sinks to
// the control's connection points, so events reach them and not the host
// window. Nothing is persisted; a control is initialised new and closed
// without saving.
#ifndef ZELK_PLATFORM_AFXOCC_H
#define ZELK_PLATFORM_AFXOCC_H

#include "platform/afxwin.h"
#include "platform/wincomole.h"

class CControlWnd;

class COleControlSite final : public IOleClientSite,
                        public IOleInPlaceSite,
                        public IOleControlSite,
                        public IOleInPlaceFrame {
 public:
  // One reference, the host window's.
  explicit COleControlSite(CControlWnd* host);
  COleControlSite(const COleControlSite&) = delete;
  COleControlSite& operator=(const COleControlSite&) = delete;

  // Joins the control to this site and initialises it new; E_NOINTERFACE
  // for an object without IOleObject.
  HRESULT CreateControl(IUnknown* control);
  // Runs a verb of the control in the host window's client rectangle.
  HRESULT DoVerb(LONG verb, LPMSG msg = nullptr);
  // Deactivates the control, closes it without saving and lets it go.
  void DestroyControl();
  // Passes the host's new client size on to an active control.
  void MoveControl(int width, int height);
  BOOL IsInPlaceActive() const { return inPlaceObject != nullptr; }

  IOleObject* m_pObject;  // the control; one reference, null when none

  // IUnknown
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  // IOleClientSite
  STDMETHOD(SaveObject)() override;
  STDMETHOD(GetMoniker)(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) override;
  STDMETHOD(GetContainer)(IOleContainer** ppContainer) override;
  STDMETHOD(ShowObject)() override;
  STDMETHOD(OnShowWindow)(BOOL fShow) override;
  STDMETHOD(RequestNewObjectLayout)() override;
  // IOleWindow (of the in-place site and of the frame)
  STDMETHOD(GetWindow)(HWND* phwnd) override;
  STDMETHOD(ContextSensitiveHelp)(BOOL fEnterMode) override;
  // IOleInPlaceSite
  STDMETHOD(CanInPlaceActivate)() override;
  STDMETHOD(OnInPlaceActivate)() override;
  STDMETHOD(OnUIActivate)() override;
  STDMETHOD(GetWindowContext)(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc, LPRECT lprcPosRect,
                              LPRECT lprcClipRect, LPOLEINPLACEFRAMEINFO lpFrameInfo) override;
  STDMETHOD(Scroll)(SIZE scrollExtant) override;
  STDMETHOD(OnUIDeactivate)(BOOL fUndoable) override;
  STDMETHOD(OnInPlaceDeactivate)() override;
  STDMETHOD(DiscardUndoState)() override;
  STDMETHOD(DeactivateAndUndo)() override;
  STDMETHOD(OnPosRectChange)(LPCRECT lprcPosRect) override;
  // IOleControlSite
  STDMETHOD(OnControlInfoChanged)() override;
  STDMETHOD(LockInPlaceActive)(BOOL fLock) override;
  STDMETHOD(GetExtendedControl)(IDispatch** ppDisp) override;
  STDMETHOD(TransformCoords)(POINTL* pPtlHimetric, POINTF* pPtfContainer, DWORD dwFlags) override;
  STDMETHOD(TranslateAccelerator)(MSG* pMsg, DWORD grfModifiers) override;
  STDMETHOD(OnFocus)(BOOL fGotFocus) override;
  STDMETHOD(ShowPropertyFrame)() override;
  // IOleInPlaceUIWindow and IOleInPlaceFrame
  STDMETHOD(GetBorder)(LPRECT lprectBorder) override;
  STDMETHOD(RequestBorderSpace)(LPCBORDERWIDTHS pborderwidths) override;
  STDMETHOD(SetBorderSpace)(LPCBORDERWIDTHS pborderwidths) override;
  STDMETHOD(SetActiveObject)(IOleInPlaceActiveObject* pActiveObject, LPCOLESTR pszObjName) override;
  STDMETHOD(InsertMenus)(HMENU hmenuShared, LPOLEMENUGROUPWIDTHS lpMenuWidths) override;
  STDMETHOD(SetMenu)(HMENU hmenuShared, HOLEMENU holemenu, HWND hwndActiveObject) override;
  STDMETHOD(RemoveMenus)(HMENU hmenuShared) override;
  STDMETHOD(SetStatusText)(LPCOLESTR pszStatusText) override;
  STDMETHOD(EnableModeless)(BOOL fEnable) override;
  STDMETHOD(TranslateAccelerator)(LPMSG lpmsg, WORD wID) override;

 private:
  ~COleControlSite();  // by the last Release only
  HWND HostWindow() const;
  void HostClientRect(RECT* rect) const;

  ULONG refCount;
  CControlWnd* host;                        // the window that owns the site; null once it let go
  IOleInPlaceObject* inPlaceObject;         // while the control is active in place
  IOleInPlaceActiveObject* activeObject;    // as SetActiveObject gave it
  friend class CControlWnd;
};

class CControlWnd : public CWnd {
 public:
  CControlWnd();
  ~CControlWnd() override;

  // Creates an object of the class (in process) and hosts it; FALSE, with
  // no window left, when the object or the window cannot be made or the
  // object is no control. The class library's arguments without use here
  // (persisted state, storage, licence key) must be null.
  BOOL CreateControl(REFCLSID clsid, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                     UINT nID, void* pPersist = nullptr, BOOL bStorage = FALSE, BSTR bstrLicKey = nullptr);
  // The same for an object made already (the window takes a reference).
  BOOL CreateControl(IUnknown* control, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                     CWnd* pParentWnd, UINT nID);
  // Null before CreateControl succeeded and after the control was destroyed.
  COleControlSite* GetControlSite() const { return site; }

  void OnSize(UINT nType, int cx, int cy) override;
  void OnDestroy() override;

 private:
  void DropSite();
  COleControlSite* site;
};

#endif
