// TestDocument.h: the server's document, ZelkTest.Document.
//
// A document is an embedded object that shows itself through views: when
// shown, it asks its client site's document site to activate it, and the
// container then makes a view (IOleDocument::CreateView), gives it its
// in-place site and rectangle and shows it. The view is a child window of
// the site's window that follows SetRect; the document's ViewWidth and
// ViewHeight report the rectangle of its view. A container without a
// document site gets the view made and activated by the document itself.
// The document's text is kept in a storage ("Contents") or in a file of
// its own (IPersistFile, as OleCreateFromFile loads it).
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "TestDispatch.h"
#include "TestEventSource.h"
#include "TestOleParts.h"
#include "TestServerIds.h"

namespace zktest {

struct ITestDocument : public IDispatch {
  STDMETHOD(get_Text)(BSTR* text) PURE;
  STDMETHOD(put_Text)(BSTR text) PURE;
  STDMETHOD(get_ViewWidth)(LONG* width) PURE;
  STDMETHOD(get_ViewHeight)(LONG* height) PURE;
};

class TestDocumentView;

class TestDocument final : public ITestDocument,
                     public IOleObject,
                     public IOleDocument,
                     public IPersistStorage,
                     public IPersistFile,
                     public IViewObject2,
                     public IProvideClassInfo2 {
 public:
  TestDocument();
  TestDocument(const TestDocument&) = delete;
  TestDocument& operator=(const TestDocument&) = delete;

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  ZKTEST_DISPATCH(IID_ITestDocument, static_cast<ITestDocument*>(this))

  // ITestDocument
  STDMETHOD(get_Text)(BSTR* text) override;
  STDMETHOD(put_Text)(BSTR text) override;
  STDMETHOD(get_ViewWidth)(LONG* width) override;
  STDMETHOD(get_ViewHeight)(LONG* height) override;

  // IOleObject
  STDMETHOD(SetClientSite)(IOleClientSite* pClientSite) override;
  STDMETHOD(GetClientSite)(IOleClientSite** ppClientSite) override;
  STDMETHOD(SetHostNames)(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  STDMETHOD(Close)(DWORD dwSaveOption) override;
  STDMETHOD(SetMoniker)(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHOD(GetMoniker)(DWORD, DWORD, IMoniker** ppmk) override;
  STDMETHOD(InitFromData)(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(GetClipboardData)(DWORD, IDataObject** ppDataObject) override;
  STDMETHOD(DoVerb)(LONG iVerb, LPMSG lpmsg, IOleClientSite* pActiveSite, LONG lindex, HWND hwndParent,
                    LPCRECT lprcPosRect) override;
  STDMETHOD(EnumVerbs)(IEnumOLEVERB** ppEnumOleVerb) override;
  STDMETHOD(Update)() override { return S_OK; }
  STDMETHOD(IsUpToDate)() override { return S_OK; }
  STDMETHOD(GetUserClassID)(CLSID* pClsid) override;
  STDMETHOD(GetUserType)(DWORD dwFormOfType, LPOLESTR* pszUserType) override;
  STDMETHOD(SetExtent)(DWORD dwDrawAspect, SIZEL* psizel) override;
  STDMETHOD(GetExtent)(DWORD dwDrawAspect, SIZEL* psizel) override;
  STDMETHOD(Advise)(IAdviseSink* pAdvSink, DWORD* pdwConnection) override { return advise_.Advise(pAdvSink, pdwConnection); }
  STDMETHOD(Unadvise)(DWORD dwConnection) override { return advise_.Unadvise(dwConnection); }
  STDMETHOD(EnumAdvise)(IEnumSTATDATA** ppenumAdvise) override;
  STDMETHOD(GetMiscStatus)(DWORD dwAspect, DWORD* pdwStatus) override;
  STDMETHOD(SetColorScheme)(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleDocument
  STDMETHOD(CreateView)(IOleInPlaceSite* pIPSite, IStream* pstm, DWORD dwReserved, IOleDocumentView** ppView) override;
  STDMETHOD(GetDocMiscStatus)(DWORD* pdwStatus) override;
  STDMETHOD(EnumViews)(IEnumOleDocumentViews** ppEnum, IOleDocumentView** ppView) override;

  // IPersist, IPersistStorage, IPersistFile
  STDMETHOD(GetClassID)(CLSID* pClassID) override;
  STDMETHOD(IsDirty)() override { return dirty_ ? S_OK : S_FALSE; }
  STDMETHOD(InitNew)(IStorage* pStg) override;
  STDMETHOD(Load)(IStorage* pStg) override;
  STDMETHOD(Save)(IStorage* pStgSave, BOOL fSameAsLoad) override;
  STDMETHOD(SaveCompleted)(IStorage* pStgNew) override;
  STDMETHOD(HandsOffStorage)() override;
  STDMETHOD(Load)(LPCOLESTR pszFileName, DWORD dwMode) override;
  STDMETHOD(Save)(LPCOLESTR pszFileName, BOOL fRemember) override;
  STDMETHOD(SaveCompleted)(LPCOLESTR) override { return S_OK; }
  STDMETHOD(GetCurFile)(LPOLESTR* ppszFileName) override;

  // IViewObject2
  STDMETHOD(Draw)(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DVTARGETDEVICE* ptd, HDC hdcTargetDev,
                  HDC hdcDraw, LPCRECTL lprcBounds, LPCRECTL lprcWBounds, ViewObjectContinue pfnContinue,
                  ULONG_PTR dwContinue) override;
  STDMETHOD(GetColorSet)(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** ppColorSet) override;
  STDMETHOD(Freeze)(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  STDMETHOD(Unfreeze)(DWORD) override { return E_NOTIMPL; }
  STDMETHOD(SetAdvise)(DWORD aspects, DWORD advf, IAdviseSink* pAdvSink) override {
    return view_.Set(aspects, advf, pAdvSink);
  }
  STDMETHOD(GetAdvise)(DWORD* pAspects, DWORD* pAdvf, IAdviseSink** ppAdvSink) override {
    return view_.Get(pAspects, pAdvf, ppAdvSink);
  }
  STDMETHOD(GetExtent)(DWORD dwDrawAspect, LONG lindex, DVTARGETDEVICE* ptd, LPSIZEL lpsizel) override;

  // IProvideClassInfo2
  STDMETHOD(GetClassInfo)(ITypeInfo** ppTI) override { return ClassInfoOf(CLSID_Document, ppTI); }
  STDMETHOD(GetGUID)(DWORD kind, GUID* guid) override;

  // For the view.
  std::u16string Text();
  void ViewGone(TestDocumentView* view);
  void ViewMoved(const RECT& rect);
  EventSource& Events() { return events_; }

 private:
  ~TestDocument();
  HRESULT SaveTo(IStorage* storage);

  std::atomic<ULONG> refs_{1};
  std::recursive_mutex mutex_;
  std::u16string text_;
  std::u16string file_;
  std::atomic<bool> dirty_{false};
  SIZEL extent_{5080, 3810};  // HIMETRIC
  RECT viewRect_{};           // of the current view, empty without one
  IOleClientSite* clientSite_ = nullptr;
  IStorage* storage_ = nullptr;
  TestDocumentView* view_obj_ = nullptr;  // the current view, not counted
  // The view the document made itself for a container without a document
  // site; counted until Close.
  IOleDocumentView* ownView_ = nullptr;
  AdviseList advise_;
  ViewAdvise view_;
  EventSource events_{static_cast<ITestDocument*>(this)};
};

// A view of a document: a window in its in-place site's window.
class TestDocumentView final : public IOleDocumentView, private PaintSource {
 public:
  TestDocumentView(TestDocument* document, IOleInPlaceSite* site);
  TestDocumentView(const TestDocumentView&) = delete;
  TestDocumentView& operator=(const TestDocumentView&) = delete;

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(SetInPlaceSite)(IOleInPlaceSite* pIPSite) override;
  STDMETHOD(GetInPlaceSite)(IOleInPlaceSite** ppIPSite) override;
  STDMETHOD(GetDocument)(IUnknown** ppunk) override;
  STDMETHOD(SetRect)(LPRECT prcView) override;
  STDMETHOD(GetRect)(LPRECT prcView) override;
  STDMETHOD(SetRectComplex)(LPRECT prcView, LPRECT, LPRECT, LPRECT) override { return SetRect(prcView); }
  STDMETHOD(Show)(BOOL fShow) override;
  STDMETHOD(UIActivate)(BOOL fUIActivate) override;
  STDMETHOD(Open)() override { return E_NOTIMPL; }
  STDMETHOD(CloseView)(DWORD dwReserved) override;
  STDMETHOD(SaveViewState)(LPSTREAM) override { return E_NOTIMPL; }
  STDMETHOD(ApplyViewState)(LPSTREAM) override { return E_NOTIMPL; }
  STDMETHOD(Clone)(IOleInPlaceSite*, IOleDocumentView** ppViewNew) override;

  HWND Window() const { return window_; }
  // Repaints after the document changed.
  void Refresh();

 private:
  ~TestDocumentView();
  void PaintWindow(HDC dc, const RECT& client) override;
  HRESULT Activate();
  void Deactivate();

  std::atomic<ULONG> refs_{1};
  TestDocument* document_;  // counted
  IOleInPlaceSite* site_ = nullptr;
  RECT rect_{};
  bool active_ = false;
  bool uiActive_ = false;
  HWND window_ = 0;
};

}  // namespace zktest
