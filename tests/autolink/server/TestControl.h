// TestControl.h: the server's control, ZelkTest.Control.
//
// A control is embedded by a container that gives it a client site and
// activates it in place with a verb: it then asks the site for its window
// and rectangle and makes a child window there, which it paints (its back
// colour and its caption) and which fires Click when clicked. Outside
// activation it draws through IViewObject2, and it keeps its caption and
// colour through IPersistStreamInit. Its events are those of the
// application (TestEvents).
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "TestDispatch.h"
#include "TestEventSource.h"
#include "TestOleParts.h"
#include "TestServerIds.h"

namespace zktest {

// DispInvoke calls these functions through their vtable slots, so their order and signatures have
// to agree with the type information; moving one here alone would make scripts call the wrong
// function.
struct ITestControl : public IDispatch {
  STDMETHOD(get_Caption)(BSTR* caption) PURE;
  STDMETHOD(put_Caption)(BSTR caption) PURE;
  STDMETHOD(get_BackColor)(OLE_COLOR* color) PURE;
  STDMETHOD(put_BackColor)(OLE_COLOR color) PURE;
  STDMETHOD(Click)() PURE;
  STDMETHOD(get_Window)(LONG* window) PURE;
};

// The public bases each bring their own IUnknown, and the single QueryInterface, AddRef and
// Release below override all of them, so every interface shares one count and one identity.
// PaintSource is a private base: it links the control to its window and cannot be reached through
// QueryInterface.
class TestControl final : public ITestControl,
                    public IOleObject,
                    public IOleInPlaceObject,
                    public IOleInPlaceActiveObject,
                    public IOleControl,
                    public IViewObject2,
                    public IPersistStreamInit,
                    public IProvideClassInfo2,
                    private PaintSource {
 public:
  TestControl();
  TestControl(const TestControl&) = delete;
  TestControl& operator=(const TestControl&) = delete;

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  ZKTEST_DISPATCH(IID_ITestControl, static_cast<ITestControl*>(this))

  // ITestControl
  STDMETHOD(get_Caption)(BSTR* caption) override;
  STDMETHOD(put_Caption)(BSTR caption) override;
  STDMETHOD(get_BackColor)(OLE_COLOR* color) override;
  STDMETHOD(put_BackColor)(OLE_COLOR color) override;
  STDMETHOD(Click)() override;
  STDMETHOD(get_Window)(LONG* window) override;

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
  // These sinks are separate from the view sink set by SetAdvise: Close sends OnClose to these,
  // while Changed notifies the other.
  STDMETHOD(Advise)(IAdviseSink* pAdvSink, DWORD* pdwConnection) override { return advise_.Advise(pAdvSink, pdwConnection); }
  STDMETHOD(Unadvise)(DWORD dwConnection) override { return advise_.Unadvise(dwConnection); }
  STDMETHOD(EnumAdvise)(IEnumSTATDATA** ppenumAdvise) override;
  STDMETHOD(GetMiscStatus)(DWORD dwAspect, DWORD* pdwStatus) override;
  STDMETHOD(SetColorScheme)(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject
  STDMETHOD(GetWindow)(HWND* phwnd) override;
  STDMETHOD(ContextSensitiveHelp)(BOOL) override { return E_NOTIMPL; }
  STDMETHOD(InPlaceDeactivate)() override;
  STDMETHOD(UIDeactivate)() override;
  STDMETHOD(SetObjectRects)(LPCRECT lprcPosRect, LPCRECT lprcClipRect) override;
  STDMETHOD(ReactivateAndUndo)() override { return E_NOTIMPL; }
  // S_FALSE says the message was not consumed, so the container goes on to translate it itself.
  STDMETHOD(TranslateAccelerator)(LPMSG) override { return S_FALSE; }
  STDMETHOD(OnFrameWindowActivate)(BOOL) override { return S_OK; }
  STDMETHOD(OnDocWindowActivate)(BOOL) override { return S_OK; }
  STDMETHOD(ResizeBorder)(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  STDMETHOD(EnableModeless)(BOOL) override { return S_OK; }

  // IOleControl
  STDMETHOD(GetControlInfo)(CONTROLINFO* pCI) override;
  STDMETHOD(OnMnemonic)(MSG*) override { return E_NOTIMPL; }
  STDMETHOD(OnAmbientPropertyChange)(DISPID) override { return S_OK; }
  STDMETHOD(FreezeEvents)(BOOL bFreeze) override;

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
  // The IViewObject2 form, which differs from the IOleObject one above only in its parameters; it
  // forwards there, so both report the same extent.
  STDMETHOD(GetExtent)(DWORD dwDrawAspect, LONG lindex, DVTARGETDEVICE* ptd, LPSIZEL lpsizel) override;

  // IPersistStreamInit
  STDMETHOD(GetClassID)(CLSID* pClassID) override;
  // Both answers are success codes, so a caller has to compare with S_OK; SUCCEEDED would be true
  // for an unchanged control too.
  STDMETHOD(IsDirty)() override { return dirty_ ? S_OK : S_FALSE; }
  STDMETHOD(Load)(LPSTREAM pStm) override;
  STDMETHOD(Save)(LPSTREAM pStm, BOOL fClearDirty) override;
  STDMETHOD(GetSizeMax)(ULARGE_INTEGER* pCbSize) override;
  STDMETHOD(InitNew)() override;

  // IProvideClassInfo2
  STDMETHOD(GetClassInfo)(ITypeInfo** ppTI) override { return ClassInfoOf(CLSID_Control, ppTI); }
  STDMETHOD(GetGUID)(DWORD kind, GUID* guid) override;

  EventSource& Events() { return events_; }

 private:
  // Private, so outside code cannot delete the control or put it on the stack; it ends when
  // Release brings the count to zero.
  ~TestControl();
  void PaintWindow(HDC dc, const RECT& client) override;
  void Clicked() override;
  // The site may be null, in which case parent must be given or the result is
  // OLE_E_NOT_INPLACEACTIVE. With uiActivate false the window is shown but the frame is not given
  // an active object.
  HRESULT ActivateInPlace(IOleClientSite* site, HWND parent, LPCRECT rect, bool uiActivate);
  void Changed();

  // Starts at 1 for the maker, who must release that reference once it has queried for an
  // interface.
  std::atomic<ULONG> refs_{1};
  // Recursive because InPlaceDeactivate calls UIDeactivate with the lock held, and because a site
  // called during activation may call back into the control on the same thread.
  std::recursive_mutex mutex_;
  std::u16string caption_ = u"Test Control";
  std::atomic<OLE_COLOR> backColor_{0x00FFFFFF};
  SIZEL extent_{2540, 1270};  // HIMETRIC: 96 x 48 pixels at 96 dpi
  // Set by Changed; cleared by InitNew, by Load, and by a successful Save that asks for it.
  std::atomic<bool> dirty_{false};
  // Counts nested FreezeEvents calls; Click fires only at zero.
  std::atomic<int> frozen_{0};
  IOleClientSite* clientSite_ = nullptr;
  // An owned reference, held from activation to deactivation. It stays null when the control was
  // activated in a plain parent window, so it is tested before each use.
  IOleInPlaceSite* inPlaceSite_ = nullptr;
  // An owned reference from GetWindowContext, null without an in-place site. UIDeactivate uses it,
  // so it is released only afterwards.
  IOleInPlaceFrame* frame_ = nullptr;
  bool uiActive_ = false;
  // Zero means there is no window, and the next activating verb creates one; InPlaceDeactivate
  // sets it back to zero after destroying the window.
  HWND window_ = 0;
  AdviseList advise_;
  ViewAdvise view_;
  // Receives the same pointer that QueryInterface answers for IUnknown, so the event source is
  // tied to the control's own identity.
  EventSource events_{static_cast<ITestControl*>(this)};
};

}  // namespace zktest
