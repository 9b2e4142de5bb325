// CDocSiteWnd: the child window in which a script's ComObj embeds an OLE
// object (a new document of a ProgID's class, or one made from a file),
// and the five site objects the embedded object talks to.
//
// The window is a sunken static control. The object lives in a temporary
// storage that is deleted when it is released, so nothing is ever saved
// and a document made from a file is not written back. The site objects
// are plain members of the window, not independent COM objects: their
// reference counts only count (Release never deletes), each answers its
// own interface and asks the window (QuerySite) for every other one, and
// the window deletes them when it closes the object. A document server
// (one that answers IOleDocument) gets a view through the document site;
// the view follows the window's size.
#pragma once

#include <windows.h>

#include "platform/afxctlbasic.h"
#include "platform/wincomole.h"

class CDocSiteWnd;

// The shape the five sites share: a count and the owning window.
class CDocSiteBase {
 public:
  explicit CDocSiteBase(CDocSiteWnd* owner) : refCount(1), site(owner) {}
  ULONG Count(int step);

 protected:
  ULONG refCount;     // starts at 1; never destroys the object
  CDocSiteWnd* site;  // the window that owns this object
};

class CDocClientSite final : public IOleClientSite, public CDocSiteBase {
 public:
  explicit CDocClientSite(CDocSiteWnd* owner) : CDocSiteBase(owner) {}
  ~CDocClientSite();
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
  STDMETHOD_(ULONG, AddRef)() override { return Count(1); }
  STDMETHOD_(ULONG, Release)() override { return Count(-1); }
  STDMETHOD(SaveObject)() override;
  STDMETHOD(GetMoniker)(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) override;
  STDMETHOD(GetContainer)(IOleContainer** ppContainer) override;
  STDMETHOD(ShowObject)() override;
  STDMETHOD(OnShowWindow)(BOOL fShow) override;
  STDMETHOD(RequestNewObjectLayout)() override;
};

class CDocAdviseSink final : public IAdviseSink, public CDocSiteBase {
 public:
  explicit CDocAdviseSink(CDocSiteWnd* owner) : CDocSiteBase(owner) {}
  ~CDocAdviseSink();
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
  STDMETHOD_(ULONG, AddRef)() override { return Count(1); }
  STDMETHOD_(ULONG, Release)() override { return Count(-1); }
  STDMETHOD_(void, OnDataChange)(FORMATETC* pFormatetc, STGMEDIUM* pStgmed) override;
  STDMETHOD_(void, OnViewChange)(DWORD dwAspect, LONG lindex) override;
  STDMETHOD_(void, OnRename)(IMoniker* pmk) override;
  STDMETHOD_(void, OnSave)() override;
  STDMETHOD_(void, OnClose)() override;
};

class CDocDocumentSite final : public IOleDocumentSite, public CDocSiteBase {
 public:
  explicit CDocDocumentSite(CDocSiteWnd* owner) : CDocSiteBase(owner) {}
  ~CDocDocumentSite();
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
  STDMETHOD_(ULONG, AddRef)() override { return Count(1); }
  STDMETHOD_(ULONG, Release)() override { return Count(-1); }
  STDMETHOD(ActivateMe)(IOleDocumentView* pViewToActivate) override;
};

class CDocInPlaceSite final : public IOleInPlaceSite, public CDocSiteBase {
 public:
  explicit CDocInPlaceSite(CDocSiteWnd* owner) : CDocSiteBase(owner) {}
  ~CDocInPlaceSite();
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
  STDMETHOD_(ULONG, AddRef)() override { return Count(1); }
  STDMETHOD_(ULONG, Release)() override { return Count(-1); }
  STDMETHOD(GetWindow)(HWND* phwnd) override;
  STDMETHOD(ContextSensitiveHelp)(BOOL fEnterMode) override;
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
};

class CDocInPlaceFrame final : public IOleInPlaceFrame, public CDocSiteBase {
 public:
  explicit CDocInPlaceFrame(CDocSiteWnd* owner) : CDocSiteBase(owner) {}
  ~CDocInPlaceFrame();
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
  STDMETHOD_(ULONG, AddRef)() override { return Count(1); }
  STDMETHOD_(ULONG, Release)() override { return Count(-1); }
  STDMETHOD(GetWindow)(HWND* phwnd) override;
  STDMETHOD(ContextSensitiveHelp)(BOOL fEnterMode) override;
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
};

class CDocSiteWnd : public CStatic {
 public:
  // WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER | SS_SUNKEN
  static constexpr DWORD kStyle = 0x52801000;
  // STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE | STGM_DELETEONRELEASE
  static constexpr DWORD kStorageMode = 0x04011012;

  CDocSiteWnd();
  ~CDocSiteWnd() override;

  // Makes the window and the object (from the file when one is named) and
  // shows it. The HRESULT of the last step; after a failure the container
  // is empty and the window gone.
  HRESULT Create(const char* progId, const char* fileName, UINT id, const RECT& rect, CWnd* parent);
  // The container's answer for its site interfaces and the object's
  // IDispatch (one reference for the caller).
  HRESULT QuerySite(REFIID riid, void** ppv);
  // Closes the object without saving and lets everything go; the window
  // too when destroyWindow is set.
  void CloseObject(BOOL destroyWindow);

  void OnPaint() override;
  void OnSize(UINT nType, int cx, int cy) override;
  BOOL OnEraseBkgnd(HDC hDC) override;
  void OnDestroy() override;

  CDocDocumentSite* documentSite;  // owned
  CDocInPlaceSite* inPlaceSite;    // owned
  CDocInPlaceFrame* inPlaceFrame;  // owned; also IOleInPlaceUIWindow and IOleWindow
  IOleObject* oleObject;           // the embedded object
  IViewObject2* viewObject;        // its view interface
  IStorage* storage;               // its temporary storage
  DWORD adviseCookie;              // of oleObject->Advise
  CDocClientSite* clientSite;      // owned
  CDocAdviseSink* adviseSink;      // owned
  IOleDocumentView* documentView;  // made by ActivateMe for a document server
  IDispatch* objectDispatch;       // the object's automation interface
  int prevClient[4];               // client rectangle at the last layout: left, top, right, bottom
  RECT objectRect;                 // given to the object and its view

  // The operations of the sites that act on the window.
  HRESULT ActivateDocument();
  void ClientRect(RECT* rect) const;
  void SetBorderSpace(const RECT* widths);

 private:
  void DeleteSites();
};
