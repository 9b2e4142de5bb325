// A small embeddable object for the tests of the control host and the
// document window: it answers IOleObject, IOleInPlaceObject, IViewObject2,
// IPersistStorage, IPersistFile, IDispatch and, when asked to, IOleDocument
// with one view and a given set of connection points, and writes each call
// a container makes into `log` as a short line ("DoVerb -5", "Close 1",
// "View SetRect 0 0 250 80", ...). Activated in place it does what a
// windowed control does: asks its site for the window context and makes a
// child window of the site's window at the position it was given. A
// document activated by OLEIVERB_SHOW asks its client site for the
// document site and calls ActivateMe, as a document server does.
//
// Reference counts are kept, never acted on: the test owns the object and
// reads `refs` (1 is the test's own reference) to see that a container
// let go of everything it took.
#ifndef ZELK_TESTS_COMMON_FAKEOLEOBJECTS_H
#define ZELK_TESTS_COMMON_FAKEOLEOBJECTS_H

#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "platform/wincomauto.h"
#include "platform/wincomole.h"

namespace fakeole {

// Stands in for an embedded OLE object so that a test can read back, as text, how a container
// treated it. FakeEmbedded holds the state and one FakeView, and both write to the same log, so
// the lines of object and view stand in the order of the calls. DoVerb is where the paths part: a
// shown document goes through the site's ActivateMe, from which the container can come back to
// CreateView, while a control goes to ActivateInPlace and gets a child window. Pointers kept from
// the container are counted and stay held until they are replaced or released, at the latest by
// DropSites.
inline bool Same(REFIID a, REFIID b) { return memcmp(&a, &b, sizeof(IID)) == 0; }

inline std::string RectText(const RECT& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom);
}

// The view is a COM object apart from its document, with its own identity and its own count. It is
// a member of FakeEmbedded and so lives exactly as long as that object; a count back at 1 means
// that no container still holds the view.
class FakeView : public IOleDocumentView {
 public:
  explicit FakeView(std::vector<std::string>* sharedLog) : log(sharedLog) {}
  ULONG refs = 1;
  IOleInPlaceSite* site = nullptr;
  RECT rect{0, 0, 0, 0};
  // Borrowed from the owner, not owned: the vector must outlive the view.
  std::vector<std::string>* log;

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (!Same(riid, IID_IUnknown) && !Same(riid, IID_IOleDocumentView)) return E_NOINTERFACE;
    *ppv = static_cast<IOleDocumentView*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
  STDMETHOD_(ULONG, Release)() override { return --refs; }
  STDMETHOD(SetInPlaceSite)(IOleInPlaceSite* p) override {
    // The new site is counted before the old one is released, so setting the same site again
    // cannot drop its last reference in between.
    if (p) p->AddRef();
    if (site) site->Release();
    site = p;
    log->push_back("View SetInPlaceSite");
    return S_OK;
  }
  STDMETHOD(GetInPlaceSite)(IOleInPlaceSite** pp) override {
    *pp = site;
    // The pointer handed out carries a reference of its own, which the caller has to release. With
    // no site the answer is null and still S_OK.
    if (site) site->AddRef();
    return S_OK;
  }
  STDMETHOD(GetDocument)(IUnknown** pp) override {
    *pp = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(SetRect)(LPRECT r) override {
    // Kept so that GetRect can answer the last rectangle set. The pointer is read without a check,
    // so a caller must pass a rectangle.
    rect = *r;
    log->push_back("View SetRect " + RectText(*r));
    return S_OK;
  }
  STDMETHOD(GetRect)(LPRECT r) override {
    *r = rect;
    return S_OK;
  }
  STDMETHOD(SetRectComplex)(LPRECT, LPRECT, LPRECT, LPRECT) override { return E_NOTIMPL; }
  STDMETHOD(Show)(BOOL show) override {
    // A BOOL may hold any nonzero value; it is written as 1 or 0 so that the expected lines stay
    // exact.
    log->push_back(std::string("View Show ") + (show ? "1" : "0"));
    return S_OK;
  }
  STDMETHOD(UIActivate)(BOOL on) override {
    log->push_back(std::string("View UIActivate ") + (on ? "1" : "0"));
    return S_OK;
  }
  STDMETHOD(Open)() override { return E_NOTIMPL; }
  STDMETHOD(CloseView)(DWORD) override { return S_OK; }
  STDMETHOD(SaveViewState)(LPSTREAM) override { return E_NOTIMPL; }
  STDMETHOD(ApplyViewState)(LPSTREAM) override { return E_NOTIMPL; }
  STDMETHOD(Clone)(IOleInPlaceSite*, IOleDocumentView** pp) override {
    *pp = nullptr;
    return E_NOTIMPL;
  }
  // Unlike SetInPlaceSite(nullptr) this leaves no line in the log, so the object's own cleaning up
  // is not mistaken for a call of the container.
  void DropSite() {
    if (site) site->Release();
    site = nullptr;
  }
};

// One set of AddRef, Release and QueryInterface overrides serves all seven bases, so a reference
// taken through one interface shows in the same `refs`. Methods that two interfaces name alike,
// such as GetExtent, Load and Save, are told apart by their parameters alone.
class FakeEmbedded : public IOleObject,
                     public IOleInPlaceObject,
                     public IViewObject2,
                     public IOleDocument,
                     public IPersistStorage,
                     public IPersistFile,
                     public IDispatch {
 public:
  ULONG refs = 1;
  bool isDocument = false;        // answers IOleDocument
  bool hasDispatch = true;        // answers IDispatch
  DWORD misc = 0;                 // GetMiscStatus's answer
  std::vector<std::string> log;
  std::vector<IID> asked;         // every interface asked for
  IOleClientSite* clientSite = nullptr;
  IAdviseSink* adviseSink = nullptr;
  IAdviseSink* viewSink = nullptr;
  IOleInPlaceSite* inPlaceSite = nullptr;
  HWND window = 0;                // made on in-place activation
  // The test's own pointer: it is stored without a reference and DropSites does not release it.
  // The same holds for `connections`.
  ITypeInfo* typeInfo = nullptr;  // answered by GetTypeInfo when set
  IConnectionPointContainer* connections = nullptr;  // the control's connection points, when set
  // Points at this object's own log. A copy of a FakeEmbedded would have a view that still writes
  // into the log of the original, so use the object in place and do not copy it.
  FakeView view{&log};

  // IUnknown is a base seven times over, so a direct cast would be ambiguous. Going through
  // IOleObject gives the same pointer as QueryInterface gives for IID_IUnknown, which is what COM
  // compares to tell objects apart.
  IUnknown* Unknown() { return static_cast<IOleObject*>(this); }

  bool WasAskedFor(REFIID riid) const {
    for (const IID& i : asked)
      if (Same(i, riid)) return true;
    return false;
  }

  // IUnknown
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    // Noted before the answer is known, so refused interfaces are listed too and WasAskedFor is
    // true for them as well.
    asked.push_back(riid);
    // Whoever connects events asks for the connection points first.
    if (Same(riid, IID_IConnectionPointContainer)) log.push_back("Asked for connection points");
    *ppv = nullptr;
    // The order of the casts matters only for shared bases: IOleWindow is answered by the in-place
    // object and IPersist by the storage side, since each interface needs one fixed pointer.
    // IOleDocument, IDispatch and the connection points depend on the fields a test sets, and must
    // be set before the container asks.
    if (Same(riid, IID_IUnknown) || Same(riid, IID_IOleObject))
      *ppv = static_cast<IOleObject*>(this);
    else if (Same(riid, IID_IOleInPlaceObject) || Same(riid, IID_IOleWindow))
      *ppv = static_cast<IOleInPlaceObject*>(this);
    else if (Same(riid, IID_IViewObject) || Same(riid, IID_IViewObject2))
      *ppv = static_cast<IViewObject2*>(this);
    else if (Same(riid, IID_IOleDocument) && isDocument)
      *ppv = static_cast<IOleDocument*>(this);
    else if (Same(riid, IID_IPersistFile))
      *ppv = static_cast<IPersistFile*>(this);
    else if (Same(riid, IID_IPersistStorage) || Same(riid, IID_IPersist))
      *ppv = static_cast<IPersistStorage*>(this);
    else if (Same(riid, IID_IConnectionPointContainer) && connections)
      *ppv = connections;
    else if (Same(riid, IID_IDispatch) && hasDispatch)
      *ppv = static_cast<IDispatch*>(this);
    else
      return E_NOINTERFACE;
    // The connection points are a separate object, so the reference must be counted there.
    // Counting it here would leave `refs` too high after the caller releases what it got.
    if (*ppv == connections)
      connections->AddRef();
    else
      AddRef();
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
  STDMETHOD_(ULONG, Release)() override { return --refs; }

  // IOleObject
  STDMETHOD(SetClientSite)(IOleClientSite* site) override {
    // Taken before the old site is released, for the case that both are the same. A null site only
    // lets go of the old one, and the log tells the two cases apart.
    if (site) site->AddRef();
    if (clientSite) clientSite->Release();
    clientSite = site;
    log.push_back(site ? "SetClientSite" : "SetClientSite null");
    return S_OK;
  }
  STDMETHOD(GetClientSite)(IOleClientSite** pp) override {
    *pp = clientSite;
    if (clientSite) clientSite->AddRef();
    return S_OK;
  }
  STDMETHOD(SetHostNames)(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  STDMETHOD(Close)(DWORD option) override {
    log.push_back("Close " + std::to_string(option));
    // A control that was never activated has no window, and a second Close finds the handle
    // already cleared.
    if (window) {
      DestroyWindow(window);
      window = 0;
    }
    if (inPlaceSite) {
      inPlaceSite->Release();
      inPlaceSite = nullptr;
    }
    // Close gives up the in-place site and the view's site only. The client site and the sinks
    // stay counted until the container takes them back, which lets a test notice when it does not.
    view.DropSite();
    return S_OK;
  }
  STDMETHOD(SetMoniker)(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHOD(GetMoniker)(DWORD, DWORD, IMoniker** pp) override {
    *pp = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(InitFromData)(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(GetClipboardData)(DWORD, IDataObject** pp) override {
    *pp = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(DoVerb)(LONG verb, LPMSG, IOleClientSite* active, LONG, HWND parent, LPCRECT rect) override {
    // The line is written before anything is tried, so failed verbs show too.
    // OLEIVERB_INPLACEACTIVATE with the rectangle 10 10 310 210 gives "DoVerb -5 10 10 310 210";
    // without a rectangle a "-" takes its place.
    log.push_back("DoVerb " + std::to_string(verb) + " " + (rect ? RectText(*rect) : std::string("-")));
    // This path uses the site stored by SetClientSite, not the one passed in. A document without a
    // client site, or one given OLEIVERB_INPLACEACTIVATE, is activated like a control further
    // down.
    if (verb == OLEIVERB_SHOW && isDocument && clientSite) {
      IOleDocumentSite* documentSite = nullptr;
      if (SUCCEEDED(clientSite->QueryInterface(IID_IOleDocumentSite, (void**)&documentSite)) && documentSite) {
        // No view is passed, which leaves it to the container to create one through IOleDocument.
        // CreateView can therefore run before this call returns.
        const HRESULT hr = documentSite->ActivateMe(nullptr);
        documentSite->Release();
        return hr;
      }
      return E_FAIL;
    }
    // OLEOBJ_S_INVALIDVERB is a success code, so a caller that tests with SUCCEEDED does not see
    // the verb as failed.
    if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_SHOW) return OLEOBJ_S_INVALIDVERB;
    return ActivateInPlace(active, parent);
  }
  STDMETHOD(EnumVerbs)(IEnumOLEVERB** pp) override {
    *pp = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(Update)() override { return S_OK; }
  STDMETHOD(IsUpToDate)() override { return S_OK; }
  STDMETHOD(GetUserClassID)(CLSID*) override { return E_NOTIMPL; }
  STDMETHOD(GetUserType)(DWORD, LPOLESTR* pp) override {
    *pp = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(SetExtent)(DWORD, SIZEL*) override { return S_OK; }
  STDMETHOD(GetExtent)(DWORD, SIZEL*) override { return E_NOTIMPL; }
  STDMETHOD(Advise)(IAdviseSink* sink, DWORD* cookie) override {
    // There is room for one sink: a second Advise replaces the first. The cookie is 7 each time,
    // so a container that hands back what it was given leaves "Unadvise 7" in the log.
    if (sink) sink->AddRef();
    if (adviseSink) adviseSink->Release();
    adviseSink = sink;
    *cookie = 7;
    log.push_back("Advise");
    return S_OK;
  }
  STDMETHOD(Unadvise)(DWORD cookie) override {
    // The cookie is logged but not compared; whatever number comes in, the sink is dropped.
    log.push_back("Unadvise " + std::to_string(cookie));
    if (adviseSink) adviseSink->Release();
    adviseSink = nullptr;
    return S_OK;
  }
  STDMETHOD(EnumAdvise)(IEnumSTATDATA** pp) override {
    *pp = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(GetMiscStatus)(DWORD, DWORD* status) override {
    *status = misc;
    return S_OK;
  }
  STDMETHOD(SetColorScheme)(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleWindow / IOleInPlaceObject
  STDMETHOD(GetWindow)(HWND* p) override {
    *p = window;
    // Fails until ActivateInPlace has made the window, and again after Close.
    return window ? S_OK : E_FAIL;
  }
  STDMETHOD(ContextSensitiveHelp)(BOOL) override { return E_NOTIMPL; }
  STDMETHOD(InPlaceDeactivate)() override {
    log.push_back("InPlaceDeactivate");
    // The site hears of the deactivation while its reference is still held, and only then is it
    // released. A second call finds no site and just adds its line.
    if (inPlaceSite) {
      inPlaceSite->OnInPlaceDeactivate();
      inPlaceSite->Release();
      inPlaceSite = nullptr;
    }
    return S_OK;
  }
  STDMETHOD(UIDeactivate)() override { return S_OK; }
  STDMETHOD(SetObjectRects)(LPCRECT pos, LPCRECT) override {
    log.push_back("SetObjectRects " + RectText(*pos));
    // The rectangle holds edges, MoveWindow takes a size: 10 10 310 210 becomes a window of 300 by
    // 200 at 10, 10. The clipping rectangle is ignored.
    if (window) MoveWindow(window, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top, TRUE);
    return S_OK;
  }
  STDMETHOD(ReactivateAndUndo)() override { return E_NOTIMPL; }

  // IViewObject2
  STDMETHOD(Draw)(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC, LPCRECTL, LPCRECTL, ViewObjectContinue,
                  ULONG_PTR) override {
    return S_OK;
  }
  STDMETHOD(GetColorSet)(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** pp) override {
    *pp = nullptr;
    return S_FALSE;
  }
  STDMETHOD(Freeze)(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  STDMETHOD(Unfreeze)(DWORD) override { return E_NOTIMPL; }
  STDMETHOD(SetAdvise)(DWORD aspects, DWORD advf, IAdviseSink* sink) override {
    if (sink) sink->AddRef();
    if (viewSink) viewSink->Release();
    viewSink = sink;
    // For the content aspect (1) without flags the line is "SetAdvise 1 0"; taking the sink away
    // adds " null" to it.
    log.push_back("SetAdvise " + std::to_string(aspects) + " " + std::to_string(advf) + (sink ? "" : " null"));
    return S_OK;
  }
  STDMETHOD(GetAdvise)(DWORD*, DWORD*, IAdviseSink** pp) override {
    *pp = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(GetExtent)(DWORD, LONG, DVTARGETDEVICE*, LPSIZEL) override { return E_NOTIMPL; }

  // IOleDocument
  STDMETHOD(CreateView)(IOleInPlaceSite* site, IStream*, DWORD, IOleDocumentView** pp) override {
    log.push_back("CreateView");
    // Counted before DropSite, since the view may already hold this very site.
    if (site) site->AddRef();
    view.DropSite();
    // Stored directly and not through SetInPlaceSite, so the log has a "View SetInPlaceSite" line
    // only when the container makes that call itself.
    view.site = site;
    // This is the caller's reference: the first CreateView takes `view.refs` from 1 to 2. Every
    // call answers the same view.
    view.AddRef();
    *pp = &view;
    return S_OK;
  }
  STDMETHOD(GetDocMiscStatus)(DWORD* p) override {
    *p = 0;
    return S_OK;
  }
  STDMETHOD(EnumViews)(IEnumOleDocumentViews**, IOleDocumentView**) override { return E_NOTIMPL; }

  // IPersistStorage: nothing is kept in the storage.
  STDMETHOD(GetClassID)(CLSID*) override { return E_NOTIMPL; }
  // S_FALSE means unchanged, so a container that asks first has no reason to save.
  STDMETHOD(IsDirty)() override { return S_FALSE; }
  STDMETHOD(InitNew)(IStorage*) override {
    log.push_back("InitNew");
    return S_OK;
  }
  STDMETHOD(Load)(IStorage*) override {
    log.push_back("Load");
    return S_OK;
  }
  STDMETHOD(Save)(IStorage*, BOOL) override {
    log.push_back("Save");
    return S_OK;
  }
  STDMETHOD(SaveCompleted)(IStorage*) override { return S_OK; }
  STDMETHOD(HandsOffStorage)() override { return S_OK; }

  // IPersistFile: a file is read, never written.
  STDMETHOD(Load)(LPCOLESTR name, DWORD) override {
    std::string text;
    // Each character is cut down to one byte, which keeps ASCII names readable in the log. A null
    // name leaves just "LoadFile ".
    for (; name && *name; ++name) text += static_cast<char>(*name);
    log.push_back("LoadFile " + text);
    return S_OK;
  }
  STDMETHOD(Save)(LPCOLESTR, BOOL) override {
    log.push_back("SaveFile");
    return S_OK;
  }
  STDMETHOD(SaveCompleted)(LPCOLESTR) override { return S_OK; }
  STDMETHOD(GetCurFile)(LPOLESTR* pp) override {
    *pp = nullptr;
    return E_NOTIMPL;
  }

  // IDispatch: no members of its own.
  STDMETHOD(GetTypeInfoCount)(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** pp) override {
    log.push_back("GetTypeInfo");
    *pp = typeInfo;
    // The out pointer is already null here, so the caller gets no stale pointer along with the
    // error.
    if (!typeInfo) return DISP_E_BADINDEX;
    typeInfo->AddRef();
    return S_OK;
  }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

  // Drops what the object still holds of a container (end of a test).
  void DropSites() {
    if (clientSite) clientSite->Release();
    clientSite = nullptr;
    if (adviseSink) adviseSink->Release();
    adviseSink = nullptr;
    if (viewSink) viewSink->Release();
    viewSink = nullptr;
    if (inPlaceSite) inPlaceSite->Release();
    inPlaceSite = nullptr;
    view.DropSite();
  }

 private:
  HRESULT ActivateInPlace(IOleClientSite* active, HWND parent) {
    // The site passed with the verb goes before the stored one.
    IOleClientSite* site = active ? active : clientSite;
    if (!site) return E_UNEXPECTED;
    // The in-place site doubles as the mark of being active: a repeated verb succeeds without a
    // second window or "Activated" line.
    if (inPlaceSite) return S_OK;
    IOleInPlaceSite* ip = nullptr;
    if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, (void**)&ip)) || !ip) return E_NOINTERFACE;
    // A site refuses with S_FALSE, which FAILED would let through, hence the comparison with S_OK.
    if (ip->CanInPlaceActivate() != S_OK) {
      ip->Release();
      return E_FAIL;
    }
    ip->OnInPlaceActivate();
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* doc = nullptr;
    RECT pos{}, clip{};
    OLEINPLACEFRAMEINFO info{};
    info.cb = sizeof info;
    ip->GetWindowContext(&frame, &doc, &pos, &clip, &info);
    // The call hands out counted pointers. Only the position is used here, so both go back at once
    // and do not spoil the container's counts.
    if (frame) frame->Release();
    if (doc) doc->Release();
    HWND host = 0;
    ip->GetWindow(&host);
    // "in parent" says that the window passed to DoVerb is also the site's window. The child is
    // made in the site's window either way.
    log.push_back("Activated " + RectText(pos) + (host == parent ? " in parent" : " elsewhere"));
    window = CreateWindowExA(0, "Static", "control", WS_CHILD | WS_VISIBLE, pos.left, pos.top,
                             pos.right - pos.left, pos.bottom - pos.top, host, 0, 0, nullptr);
    // Keeps the reference that QueryInterface gave; InPlaceDeactivate, Close or DropSites releases
    // it.
    inPlaceSite = ip;
    return S_OK;
  }
};

}  // namespace fakeole

#endif
