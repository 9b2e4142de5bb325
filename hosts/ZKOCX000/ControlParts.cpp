// The twelve embedding parts of a window control.
#include "ControlParts.h"

#include <string.h>

#include "Processor.h"
#include "PropertyPage.h"
#include "VarRegister.h"
#include "ZVConnect.h"
#include "platform/afxwin.h"
#include "platform/wingdi.h"
#include "platform/wingeom.h"
#include "platform/winuser.h"

namespace zkocx {

namespace {

// A processor of the calling thread, or null.
Processor* CallingProcessor() {
  // The registry belongs to the calling thread, so a thread without one gets null here, and
  // callers must test for that before running script code. The static_cast makes no run-time
  // check: it relies on the registry's owner being a Processor.
  ZVConnect* registry = GetConnector();
  return registry ? static_cast<Processor*>(registry->GetOwner()) : nullptr;
}

// The screen's pixels per logical inch, across and down.
void ScreenResolution(int& x, int& y) {
  HDC screen = GetDC(0);
  x = GetDeviceCaps(screen, LOGPIXELSX);
  y = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(0, screen);
  // GetDeviceCaps gives 0 when there is no usable device context. The fallback keeps the divisor
  // in GetExtent above zero, since MulDiv answers a zero divisor with -1 instead of a size.
  if (x <= 0) x = 96;
  if (y <= 0) y = 96;
}

// The control's window handle, 0 while it has none.
HWND WindowOf(ControlObject* control) {
  // The handle is read afresh on each call because a window object can exist before its window
  // does: DoVerb opens the window later, and the same CWnd then has a handle.
  CWnd* window = control->WindowObject();
  return window ? window->m_hWnd : 0;
}

// Runs a script method of the window's script object with int arguments.
void RunWindowMethod(ControlObject* control, const char* name, int count, int a = 0, int b = 0) {
  // Without a processor on this thread or a script object the call does nothing and reports
  // nothing, so callers can't tell whether the method ran.
  Processor* processor = CallingProcessor();
  Variable* object = control->ScriptObject();
  if (!processor || !object) return;
  // Both values are built whatever the count is; `count` decides how many the script method sees.
  // With a count of 0 a null argument array is passed, as DoVerb does for "Open".
  Variable first((int32_t)a), second((int32_t)b);
  VarRegister args[2] = {VarRegister(first), VarRegister(second)};
  VarRegister result;
  // FollowIndirect resolves the list entry's pointer, so the method runs on the script object
  // itself. The method's result is dropped.
  processor->RunMethod(result, name, count ? args : nullptr, count, *object->FollowIndirect());
}

// The persisted extent, little-endian.
void PutExtent(const SIZEL& extent, uint8_t bytes[kPersistedSize]) {
  // Width comes first, then height, four bytes each, lowest byte first. A width of 300 (0x12C) is
  // stored as 2C 01 00 00. Shifting the bytes out one at a time keeps the layout independent of
  // the machine's byte order and of the size of LONG.
  const uint32_t values[2] = {(uint32_t)extent.cx, (uint32_t)extent.cy};
  for (int i = 0; i < 2; i++)
    for (int b = 0; b < 4; b++) bytes[i * 4 + b] = (uint8_t)(values[i] >> (8 * b));
}

// The inverse of PutExtent; the two must change together, or extents saved earlier are misread.
// The detour through int32_t restores the sign, so FF FF FF FF comes back as -1.
SIZEL GetPersisted(const uint8_t bytes[kPersistedSize]) {
  uint32_t values[2] = {0, 0};
  for (int i = 0; i < 2; i++)
    for (int b = 0; b < 4; b++) values[i] |= (uint32_t)bytes[i * 4 + b] << (8 * b);
  return SIZEL{(LONG)(int32_t)values[0], (LONG)(int32_t)values[1]};
}

// Shared by the stream and the memory load. The new extent is only stored and the window asked to
// repaint; an open window is not resized here. DoVerb uses the stored extent when it opens the
// window later.
void LoadExtent(ControlObject* control, const SIZEL& extent) {
  if (OleObjectPart* ole = control->OleObject()) ole->Extent = extent;
  if (HWND window = WindowOf(control)) InvalidateRect(window, nullptr, TRUE);
}

// ---------------------------------------------------------------- the small parts

class OleControlPart : public IOleControl, public ControlPart {
 public:
  explicit OleControlPart(ControlObject* control) : ControlPart(control, kSelectorOleControl, IID_IOleControl) {}
  ZKOCX_PART_UNKNOWN
  HRESULT GetControlInfo(CONTROLINFO* info) override {
    // Zero accelerators tell the container that it has no keyboard mnemonics to route to this
    // control, which fits OnMnemonic doing nothing. A null pointer is accepted and leaves nothing
    // to fill in.
    if (info) {
      info->hAccel = 0;
      info->cAccel = 0;
      info->dwFlags = 0;
    }
    return S_OK;
  }
  HRESULT OnMnemonic(MSG*) override { return S_OK; }
  HRESULT OnAmbientPropertyChange(DISPID) override { return S_OK; }
  HRESULT FreezeEvents(BOOL) override { return S_OK; }
};

// Serves both in-place parts, so they name the same window. The call also succeeds before the
// window is open; the handle is then 0.
HRESULT WindowOfControl(ControlObject* control, HWND* out) {
  if (!out) return E_POINTER;
  *out = WindowOf(control);
  return S_OK;
}

// The activation notices and the accelerator call are accepted without effect: the script window
// does its own work, and this part's one real answer is the window handle.
class InPlaceActivePart : public IOleInPlaceActiveObject, public ControlPart {
 public:
  explicit InPlaceActivePart(ControlObject* control)
      : ControlPart(control, kSelectorInPlaceActive, IID_IOleInPlaceActiveObject) {}
  ZKOCX_PART_UNKNOWN
  HRESULT GetWindow(HWND* out) override { return WindowOfControl(m_pControl, out); }
  HRESULT ContextSensitiveHelp(BOOL) override { return S_OK; }
  HRESULT TranslateAccelerator(LPMSG) override { return S_OK; }
  HRESULT OnFrameWindowActivate(BOOL) override { return S_OK; }
  HRESULT OnDocWindowActivate(BOOL) override { return S_OK; }
  HRESULT ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  HRESULT EnableModeless(BOOL) override { return S_OK; }
};

// IProvideClassInfo2 extends IProvideClassInfo, so one pointer can serve both IIDs: the part is
// registered under the older one and the newer one is an alias to it.
class ClassInfoPart : public IProvideClassInfo2, public ControlPart {
 public:
  explicit ClassInfoPart(ControlObject* control) : ControlPart(control, kSelectorClassInfo, IID_IProvideClassInfo) {}
  ZKOCX_PART_UNKNOWN
  HRESULT GetClassInfo(ITypeInfo** out) override {
    if (!out) return E_INVALIDARG;
    *out = m_pControl->ClassInfo();
    // The control keeps its own reference to the type information, so the caller must get one more
    // to release. A control without class information answers S_OK with null.
    if (*out) (*out)->AddRef();
    return S_OK;
  }
  HRESULT GetGUID(DWORD kind, GUID* out) override {
    // The default event interface is the one kind of GUID known here; any other kind is refused
    // before `out` is written.
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID || !out) return E_INVALIDARG;
    *out = m_pControl->EventIid();
    return S_OK;
  }
};

// Does in one call what a container would otherwise do in several: it hands the site, the view
// sink and the event sink to the parts in charge of them and collects the status bits and the
// event cookie. It keeps no state of its own.
class QuickActivatePart : public IQuickActivate, public ControlPart {
 public:
  explicit QuickActivatePart(ControlObject* control)
      : ControlPart(control, kSelectorQuickActivate, IID_IQuickActivate) {}
  ZKOCX_PART_UNKNOWN
  HRESULT QuickActivate(QACONTAINER* container, QACONTROL* control) override {
    if (!container || !control) return E_POINTER;
    // The caller's structure size has to survive the clearing, so it is saved first and put back
    // after. The fields not filled in below then read as zero, such as the event cookie when the
    // container brings no event sink.
    ULONG size = control->cbSize;
    memset(control, 0, sizeof *control);
    control->cbSize = size;
    OleObjectPart* ole = m_pControl->OleObject();
    if (ole) ole->SetClientSite(container->pClientSite);
    if (container->pAdviseSink && m_pControl->ViewObject())
      m_pControl->ViewObject()->SetAdvise(DVASPECT_CONTENT, 0, container->pAdviseSink);
    if (container->pUnkEventSink && m_pControl->ConnectionPoint())
      m_pControl->ConnectionPoint()->Advise(container->pUnkEventSink, &control->dwEventCookie);
    if (ole) ole->GetMiscStatus(DVASPECT_CONTENT, &control->dwMiscStatus);
    return S_OK;
  }
  HRESULT SetContentExtent(LPSIZEL size) override {
    OleObjectPart* ole = m_pControl->OleObject();
    // The size is in hundredths of a millimetre; the IOleObject part converts it to pixels and
    // marks the control dirty, just as for a direct SetExtent.
    return ole ? ole->SetExtent(DVASPECT_CONTENT, size) : E_FAIL;
  }
  HRESULT GetContentExtent(LPSIZEL size) override {
    OleObjectPart* ole = m_pControl->OleObject();
    return ole ? ole->GetExtent(DVASPECT_CONTENT, size) : E_FAIL;
  }
};

// A window control lets its window handle its own messages. S_FALSE from OnWindowMessage therefore
// means that nothing was handled here, and the remaining notices are accepted without effect.
class InPlaceObjectPart : public IOleInPlaceObjectWindowless, public ControlPart {
 public:
  explicit InPlaceObjectPart(ControlObject* control)
      : ControlPart(control, kSelectorInPlaceObject, IID_IOleInPlaceObjectWindowless) {}
  ZKOCX_PART_UNKNOWN
  HRESULT GetWindow(HWND* out) override { return WindowOfControl(m_pControl, out); }
  HRESULT ContextSensitiveHelp(BOOL) override { return S_OK; }
  HRESULT InPlaceDeactivate() override { return S_OK; }
  HRESULT UIDeactivate() override { return S_OK; }
  HRESULT SetObjectRects(LPCRECT, LPCRECT) override { return S_OK; }
  HRESULT ReactivateAndUndo() override { return S_OK; }
  HRESULT OnWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) override { return S_FALSE; }
  HRESULT GetDropTarget(IDropTarget**) override { return E_NOTIMPL; }
};

// IsDirty of the three persistence parts. The flag is cleared by a save
// that asks for it and by a load, so a container that saved is not asked
// to save the same extent again.
HRESULT DirtyAnswer(ControlObject* control) { return control->Dirty ? S_OK : S_FALSE; }

HRESULT ClassIdOf(ControlObject* control, CLSID* out) {
  if (!out) return E_POINTER;
  *out = control->ClassGuid();
  return S_OK;
}

// Storage persistence is passed on to the aggregated data cache, which is fetched on first use.
// The control's extent takes no part in it; that travels through the stream and memory parts.
class PersistStoragePart : public IPersistStorage, public ControlPart {
 public:
  explicit PersistStoragePart(ControlObject* control)
      : ControlPart(control, kSelectorPersistStorage, IID_IPersistStorage) {}
  ZKOCX_PART_UNKNOWN
  HRESULT GetClassID(CLSID* out) override { return ClassIdOf(m_pControl, out); }
  HRESULT IsDirty() override { return DirtyAnswer(m_pControl); }
  HRESULT InitNew(IStorage* storage) override {
    IPersistStorage* cache = Cache();
    return cache ? cache->InitNew(storage) : E_NOTIMPL;
  }
  HRESULT Load(IStorage* storage) override {
    IPersistStorage* cache = Cache();
    return cache ? cache->Load(storage) : E_NOTIMPL;
  }
  HRESULT Save(IStorage* storage, BOOL same) override {
    IPersistStorage* cache = Cache();
    return cache ? cache->Save(storage, same) : E_NOTIMPL;
  }
  HRESULT SaveCompleted(IStorage* storage) override {
    // Uses the cache pointer as it stands instead of fetching one: completing a save makes sense
    // only after InitNew, Load or Save has brought the cache in. HandsOffStorage follows the same
    // rule.
    return m_pCache ? m_pCache->SaveCompleted(storage) : E_NOTIMPL;
  }
  HRESULT HandsOffStorage() override { return m_pCache ? m_pCache->HandsOffStorage() : E_NOTIMPL; }

 protected:
  void ReleaseHeld() override {
    // The cache's interface counts on the control object, its outer object.
    if (m_pCache) m_pControl->DataCache()->Release();
    m_pCache = nullptr;
  }

 private:
  IPersistStorage* Cache() {
    // A failed attempt is not remembered, so the next call tries again; a successful one is kept
    // until ReleaseHeld.
    if (m_pCache) return m_pCache;
    IUnknown* cache = m_pControl->DataCache();
    if (cache && SUCCEEDED(cache->QueryInterface(IID_IPersistStorage, (void**)&m_pCache)) && m_pCache) {
      // An aggregated object's interfaces count on the outer object; the
      // part holds the cache's own reference instead, so that it keeps no
      // count on the control.
      cache->AddRef();
      m_pCache->Release();
    } else {
      m_pCache = nullptr;
    }
    return m_pCache;
  }
  IPersistStorage* m_pCache = nullptr;
};

class PersistStreamInitPart : public IPersistStreamInit, public ControlPart {
 public:
  explicit PersistStreamInitPart(ControlObject* control)
      : ControlPart(control, kSelectorPersistStreamInit, IID_IPersistStreamInit) {}
  ZKOCX_PART_UNKNOWN
  HRESULT GetClassID(CLSID* out) override { return ClassIdOf(m_pControl, out); }
  HRESULT IsDirty() override { return DirtyAnswer(m_pControl); }
  HRESULT Load(LPSTREAM stream) override {
    if (!stream) return E_POINTER;
    uint8_t bytes[kPersistedSize];
    ULONG read = 0;
    // A short stream is refused whole: half an extent is no extent.
    if (FAILED(stream->Read(bytes, kPersistedSize, &read)) || read != kPersistedSize) return E_FAIL;
    LoadExtent(m_pControl, GetPersisted(bytes));
    m_pControl->Dirty = 0;
    return S_OK;
  }
  HRESULT Save(LPSTREAM stream, BOOL clearDirty) override {
    if (!stream) return E_POINTER;
    OleObjectPart* ole = m_pControl->OleObject();
    uint8_t bytes[kPersistedSize];
    // What is written is the stored extent in pixels, not the current size of the window. Without
    // an IOleObject part 100 by 100 stands in.
    PutExtent(ole ? ole->Extent : SIZEL{100, 100}, bytes);
    ULONG written = 0;
    if (FAILED(stream->Write(bytes, kPersistedSize, &written)) || written != kPersistedSize)
      return STG_E_WRITEFAULT;
    // The flag is cleared only after the whole extent was written; a failed save leaves the
    // control dirty, so the container can ask again.
    if (clearDirty) m_pControl->Dirty = 0;
    return S_OK;
  }
  HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT InitNew() override { return S_OK; }
};

class PersistMemoryPart : public IPersistMemory, public ControlPart {
 public:
  explicit PersistMemoryPart(ControlObject* control)
      : ControlPart(control, kSelectorPersistMemory, IID_IPersistMemory) {}
  ZKOCX_PART_UNKNOWN
  HRESULT GetClassID(CLSID* out) override { return ClassIdOf(m_pControl, out); }
  HRESULT IsDirty() override { return DirtyAnswer(m_pControl); }
  HRESULT Load(LPVOID memory, ULONG size) override {
    // Only a block that holds the whole extent is read.
    if (!memory || size < kPersistedSize) return E_INVALIDARG;
    // The layout is the one the stream part writes. A block larger than needed is accepted and its
    // remaining bytes are ignored.
    LoadExtent(m_pControl, GetPersisted(static_cast<const uint8_t*>(memory)));
    m_pControl->Dirty = 0;
    return S_OK;
  }
  HRESULT Save(LPVOID, BOOL, ULONG) override { return E_NOTIMPL; }
  HRESULT GetSizeMax(ULONG*) override { return E_NOTIMPL; }
  HRESULT InitNew() override { return S_OK; }
};

class PropertyPagesPart : public ISpecifyPropertyPages, public ControlPart {
 public:
  explicit PropertyPagesPart(ControlObject* control)
      : ControlPart(control, kSelectorPropertyPages, IID_ISpecifyPropertyPages) {}
  ZKOCX_PART_UNKNOWN
  // The one page of every control: a container that asks for the pages
  // must find the page the module offers.
  HRESULT GetPages(CAUUID* pages) override {
    if (!pages) return E_POINTER;
    // The count is 0 until the array exists, so a failed allocation leaves the caller an empty
    // list and not a count without elements. The array comes from CoTaskMemAlloc because the
    // caller frees it with CoTaskMemFree.
    pages->cElems = 0;
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pages->pElems) return E_OUTOFMEMORY;
    pages->pElems[0] = CLSID_ZProperyPage;
    pages->cElems = 1;
    return S_OK;
  }
};

// The interface can be found, but every operation answers E_NOTIMPL: the control is embedded and
// has no link source.
class OleLinkPart : public IOleLink, public ControlPart {
 public:
  explicit OleLinkPart(ControlObject* control) : ControlPart(control, kSelectorOleLink, IID_IOleLink) {}
  ZKOCX_PART_UNKNOWN
  HRESULT SetUpdateOptions(DWORD) override { return E_NOTIMPL; }
  HRESULT GetUpdateOptions(DWORD*) override { return E_NOTIMPL; }
  HRESULT SetSourceMoniker(IMoniker*, REFCLSID) override { return E_NOTIMPL; }
  HRESULT GetSourceMoniker(IMoniker**) override { return E_NOTIMPL; }
  HRESULT SetSourceDisplayName(LPCOLESTR) override { return E_NOTIMPL; }
  HRESULT GetSourceDisplayName(LPOLESTR*) override { return E_NOTIMPL; }
  HRESULT BindToSource(DWORD, IBindCtx*) override { return E_NOTIMPL; }
  HRESULT BindIfRunning() override { return E_NOTIMPL; }
  HRESULT GetBoundSource(IUnknown**) override { return E_NOTIMPL; }
  HRESULT UnbindSource() override { return E_NOTIMPL; }
  HRESULT Update(IBindCtx*) override { return E_NOTIMPL; }
};

// Registers the part under its IID and its aliases.
void Enter(ControlObject* control, ControlPart* part, std::initializer_list<const IID*> aliases) {
  // An alias stores the target's IID and not the part's address, so a lookup by alias leads
  // through the entry made here.
  control->Map()->AddPart(part->Unknown(), part->Iid());
  for (const IID* alias : aliases) control->Map()->AddAlias(*alias, part->Iid());
}

}  // namespace

// Makes the parts, enters each in the control's map and stores it in `parts`, returning how many
// there are. Each part starts with a count of 1, and the array's owner takes over that creation
// reference. The array needs room for twelve entries; a part added here needs one more.
int CreateEmbeddingParts(ControlObject* control, ControlPart** parts) {
  int n = 0;
  auto add = [&](ControlPart* part, std::initializer_list<const IID*> aliases) {
    Enter(control, part, aliases);
    parts[n++] = part;
  };
  add(new OleControlPart(control), {});
  // Two parts implement IOleWindow, but an alias has one target: a request for IOleWindow reaches
  // this part. Both would return the same handle.
  add(new InPlaceActivePart(control), {&IID_IOleWindow});
  add(new ViewObjectPart(control), {&IID_IViewObject2, &IID_IViewObjectEx});
  add(new OleObjectPart(control), {});
  add(new ClassInfoPart(control), {&IID_IProvideClassInfo2});
  add(new QuickActivatePart(control), {});
  add(new InPlaceObjectPart(control), {&IID_IOleInPlaceObject});
  // All three persistence parts extend IPersist; a request for the plain interface is answered by
  // this one. GetClassID gives the same class from each of them.
  add(new PersistStoragePart(control), {&IID_IPersist});
  add(new PersistStreamInitPart(control), {});
  add(new PersistMemoryPart(control), {});
  add(new PropertyPagesPart(control), {});
  add(new OleLinkPart(control), {});
  return n;
}

// ---------------------------------------------------------------- IOleObject

OleObjectPart::OleObjectPart(ControlObject* control) : ControlPart(control, kSelectorOleObject, IID_IOleObject) {}

void OleObjectPart::ReleaseHeld() {
  if (m_pAdviseHolder) m_pAdviseHolder->Release();
  m_pAdviseHolder = nullptr;
  m_pSite = nullptr;
}

HRESULT OleObjectPart::SetClientSite(IOleClientSite* site) {
  if (site) m_pSite = site;
  return S_OK;
}

HRESULT OleObjectPart::GetClientSite(IOleClientSite** site) {
  if (!site) return E_POINTER;
  *site = m_pSite;
  // The caller gets a reference of its own to release. Before a site was set the answer is S_OK
  // with null.
  if (m_pSite) m_pSite->AddRef();
  return S_OK;
}

HRESULT OleObjectPart::DoVerb(LONG verb, LPMSG, IOleClientSite*, LONG, HWND parent, LPCRECT position) {
  Processor* processor = CallingProcessor();
  if (!processor || !m_pControl->ScriptObject()) return S_OK;
  // The standard verbs are negative apart from primary, which is 0, so this catches unknown
  // positive ones. Verb 5 gets OLEOBJ_S_INVALIDVERB, which is a success code; verb 2 and negative
  // verbs such as hide (-3) pass this test and end in E_NOTIMPL below.
  if (verb >= 3) return OLEOBJ_S_INVALIDVERB;
  const bool activates = verb == OLEIVERB_INPLACEACTIVATE || verb == OLEIVERB_OPEN || verb == OLEIVERB_SHOW ||
                         verb == OLEIVERB_PRIMARY || verb == 1;
  if (!activates) return E_NOTIMPL;
  CWnd* window = m_pControl->WindowObject();
  // Opening, reparenting and sizing happen only while the window has no handle. A later show of an
  // open control goes straight to the notice to the site.
  if (window && !window->m_hWnd) {
    RunWindowMethod(m_pControl, "Open", 0);
    // The script window opens as the class library opens it; it then
    // becomes a child of the container's window.
    if (window->m_hWnd && parent) {
      LONG style = GetWindowLongA(window->m_hWnd, GWL_STYLE);
      // The style changes before SetParent, because Windows does not turn a popup into a child by
      // itself: WS_POPUP has to go and WS_CHILD has to be set first. Caption and sizing frame go
      // too, since the container supplies the surroundings.
      SetWindowLongA(window->m_hWnd, GWL_STYLE, (style & ~(LONG)(WS_POPUP | WS_CAPTION | WS_THICKFRAME)) | WS_CHILD);
      SetParent(window->m_hWnd, parent);
    }
    if (position) {
      // The differences are taken as absolute values, so a rectangle with swapped edges still
      // gives a positive size: left 210 and right 10 make a width of 200. The result replaces any
      // extent loaded or set before.
      Extent.cx = position->right > position->left ? position->right - position->left : position->left - position->right;
      Extent.cy = position->bottom > position->top ? position->bottom - position->top : position->top - position->bottom;
      RunWindowMethod(m_pControl, "SetPos", 2, position->left, position->top);
    }
    // Without a position the stored extent decides, which is how an extent loaded or set before
    // activation takes effect.
    RunWindowMethod(m_pControl, "SetSize", 2, Extent.cx, Extent.cy);
  }
  if (m_pSite) m_pSite->OnShowWindow(TRUE);
  return S_OK;
}

HRESULT OleObjectPart::EnumVerbs(IEnumOLEVERB** out) {
  if (!out) return E_POINTER;
  // The verbs come from the class's registry entries, so the list offered depends on the
  // registration and not on what DoVerb accepts.
  return OleRegEnumVerbs(m_pControl->ClassGuid(), out);
}

HRESULT OleObjectPart::GetUserClassID(CLSID* clsid) { return ClassIdOf(m_pControl, clsid); }

HRESULT OleObjectPart::GetUserType(DWORD form, LPOLESTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  // The registry's answer, failures included: a container must not read a
  // name that was never given.
  return OleRegGetUserType(m_pControl->ClassGuid(), form, text);
}

HRESULT OleObjectPart::SetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT || !CallingProcessor()) return E_FAIL;
  if (!size) return E_POINTER;
  int x = 96, y = 96;
  ScreenResolution(x, y);
  // The size arrives in hundredths of a millimetre, 2540 to the inch, and is kept in pixels. At 96
  // pixels per inch a width of 5080 becomes 96 * 5080 / 2540 = 192. MulDiv holds the product in 64
  // bits and rounds to the nearest pixel.
  Extent.cx = MulDiv(x, size->cx, 2540);
  Extent.cy = MulDiv(y, size->cy, 2540);
  if (WindowOf(m_pControl)) RunWindowMethod(m_pControl, "SetSize", 2, Extent.cx, Extent.cy);
  // This is what makes the persistence parts report a change, so that the container saves the new
  // extent.
  m_pControl->Dirty = 1;
  return S_OK;
}

HRESULT OleObjectPart::GetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return E_NOTIMPL;
  if (!size) return E_POINTER;
  // The stored extent is the fallback. An open window is measured instead, frame included, so a
  // size the script gave its window is reported even though the stored extent does not know of it.
  SIZEL pixels = Extent;
  if (HWND window = WindowOf(m_pControl)) {
    RECT rect;
    if (GetWindowRect(window, &rect)) pixels = SIZEL{rect.right - rect.left, rect.bottom - rect.top};
  }
  int x = 96, y = 96;
  ScreenResolution(x, y);
  // The reverse of SetExtent: 192 pixels at 96 per inch give 5080. Rounding can shift a value on
  // the way there and back: 1000 becomes 38 pixels, which reads back as 1005.
  size->cx = MulDiv(2540, pixels.cx, x);
  size->cy = MulDiv(2540, pixels.cy, y);
  return S_OK;
}

HRESULT OleObjectPart::Advise(IAdviseSink* sink, DWORD* connection) {
  // The holder is made for the first sink and keeps the list of connections from then on. If it
  // can't be made the pointer is null again, so a later call can retry.
  if (!m_pAdviseHolder && (FAILED(CreateOleAdviseHolder(&m_pAdviseHolder)) || !m_pAdviseHolder)) {
    m_pAdviseHolder = nullptr;
    return E_OUTOFMEMORY;
  }
  return m_pAdviseHolder->Advise(sink, connection);
}

HRESULT OleObjectPart::Unadvise(DWORD connection) {
  if (!m_pAdviseHolder) return S_OK;
  m_pAdviseHolder->Unadvise(connection);
  m_pAdviseHolder->Release();
  m_pAdviseHolder = nullptr;
  return S_OK;
}

HRESULT OleObjectPart::EnumAdvise(IEnumSTATDATA** out) {
  if (!m_pAdviseHolder) return E_FAIL;
  return m_pAdviseHolder->EnumAdvise(out);
}

HRESULT OleObjectPart::GetMiscStatus(DWORD aspect, DWORD* status) {
  if (!status) return E_POINTER;
  *status = kControlMiscStatus;
  DWORD registered = 0;
  // The registry writes to a separate variable, so a failed lookup leaves the built-in status in
  // place; a registered value replaces it whole, without merging bits.
  if (SUCCEEDED(OleRegGetMiscStatus(m_pControl->ClassGuid(), aspect, &registered))) *status = registered;
  return S_OK;
}

// ---------------------------------------------------------------- IViewObjectEx

void ViewObjectPart::ReleaseHeld() {
  if (m_pSink) m_pSink->Release();
  m_pSink = nullptr;
}

HRESULT ViewObjectPart::Draw(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, HDC, LPCRECTL, LPCRECTL,
                                  ViewObjectContinue, ULONG_PTR) {
  HWND window = WindowOf(m_pControl);
  if (!window) return S_FALSE;
  // The window paints itself, so drawing means asking it to repaint; the device context and the
  // bounds passed in are not used. Without a window S_FALSE says that nothing was drawn.
  InvalidateRect(window, nullptr, FALSE);
  return S_OK;
}

HRESULT ViewObjectPart::SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) {
  m_dwAspects = aspects;
  m_dwFlags = flags;
  // The new sink gains its reference before the old one loses its own. If both are the same object
  // and this part held the last reference, the reverse order would destroy it before it is stored.
  // A null sink ends the connection.
  if (sink) sink->AddRef();
  if (m_pSink) m_pSink->Release();
  m_pSink = sink;
  return S_OK;
}

HRESULT ViewObjectPart::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
  // Each of the three outputs is optional. The sink is returned with a reference for the caller,
  // or as null when none is set.
  if (aspects) *aspects = m_dwAspects;
  if (flags) *flags = m_dwFlags;
  if (sink) {
    *sink = m_pSink;
    if (m_pSink) m_pSink->AddRef();
  }
  return S_OK;
}

HRESULT ViewObjectPart::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
  // The control is one opaque rectangle, so its opaque and transparent aspects have the content's
  // size. Other aspects go on unchanged and are refused by the IOleObject part.
  if (aspect == DVASPECT_OPAQUE || aspect == DVASPECT_TRANSPARENT) aspect = DVASPECT_CONTENT;
  OleObjectPart* ole = m_pControl->OleObject();
  return ole ? ole->GetExtent(aspect, size) : E_FAIL;
}

HRESULT ViewObjectPart::GetRect(DWORD aspect, LPRECTL rect) {
  if (!rect) return E_POINTER;
  SIZEL size = {0, 0};
  HRESULT hr = GetExtent(aspect, -1, nullptr, &size);
  if (FAILED(hr)) return hr;
  rect->left = 0;
  rect->top = 0;
  rect->right = size.cx;
  // The rectangle is in hundredths of a millimetre with the y axis pointing up, so the lower edge
  // is negative: an extent of 5080 by 2540 gives right 5080 and bottom -2540.
  rect->bottom = -size.cy;
  return S_OK;
}

HRESULT ViewObjectPart::GetViewStatus(DWORD* status) {
  if (!status) return E_POINTER;
  *status = VIEWSTATUS_OPAQUE;
  return S_OK;
}

HRESULT ViewObjectPart::QueryHitPoint(DWORD aspect, LPCRECT, POINT, LONG, DWORD* hit) {
  // Only the content aspect is answered. The hit is reported without comparing the point with the
  // bounds, so the caller's own bounds test decides; QueryHitRect works the same way.
  if (aspect != DVASPECT_CONTENT) return S_FALSE;
  if (hit) *hit = HITRESULT_HIT;
  return S_OK;
}

HRESULT ViewObjectPart::QueryHitRect(DWORD aspect, LPCRECT, LPCRECT, LONG, DWORD* hit) {
  if (aspect != DVASPECT_CONTENT) return S_FALSE;
  if (hit) *hit = HITRESULT_HIT;
  return S_OK;
}

}  // namespace zkocx
