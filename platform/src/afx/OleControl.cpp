// COleControl: the COM face of a control (dispatch from the member table,
// events through one connection point, the OLE object and in-place
// activation, persistence, property browsing).
#include "platform/afxctl.h"

#include "OleControlExchange.h"
#include "com/SnapshotEnum.h"
#include "com/typelib/TypeLibStrings.h"
#include "platform/winlibrary.h"
#include "platform/winmodule.h"
#include "platform/winpaint.h"
#include "platform/winres_templates.h"

#include <cstring>

namespace {

// A stream form larger than this is damage, not properties.
constexpr DWORD kMaxStreamBody = 16u << 20;

// A stream may report success for a short read. Asking for 100 bytes and getting 60 becomes
// STG_E_READFAULT here, so callers can rely on a full buffer after S_OK.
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

// The receiver of such a string frees it with CoTaskMemFree, so it has to come from the task
// allocator. The extra character is the terminator; null means out of memory.
LPOLESTR TaskText(const std::u16string& text) {
  auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
  if (!out) return nullptr;
  std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
  return out;
}

// Folds just a to z, by 32 ('a' 97 becomes 'A' 65); other letters have to match exactly. Names of
// unequal length differ where one ends: "Back" against "BackColor" compares 0 with 'C'.
bool SameNameNoCase(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    char16_t x = *a, y = *b;
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
    if (!x) return true;
  }
}

// An argument as a plain value of vt (a by-reference one read through).
HRESULT ArgumentAs(const VARIANT& in, VARTYPE vt, VARIANT* out) {
  VARIANT plain;
  VariantInit(&plain);
  // This makes a copy of its own, so the caller must clear the result after success. After a
  // failure the output may not even be initialised, and InvokeMember leaves it alone.
  HRESULT hr = VariantCopyInd(&plain, &in);
  if (FAILED(hr)) return hr;
  VariantInit(out);
  // A parameter declared as a variant takes any type. The copy moves to the caller, so it is not
  // cleared here.
  if (vt == VT_VARIANT) {
    *out = plain;
    return S_OK;
  }
  hr = VariantChangeType(out, &plain, 0, vt);
  VariantClear(&plain);
  return hr;
}

// What a by-reference argument holds after the call.
void WriteBack(VARIANT* target, const VARIANT& value) {
  // An argument passed by value has nowhere to write to and is skipped, even if the member
  // declares the parameter by reference.
  if (!(target->vt & VT_BYREF)) return;
  const VARTYPE base = static_cast<VARTYPE>(target->vt & ~VT_BYREF);
  if (base == VT_VARIANT) {
    VariantCopy(target->pvarVal, &value);
    return;
  }
  VARIANT converted;
  VariantInit(&converted);
  // The caller's variable sets the type: a long result goes back into a VT_I2 variable as a short.
  // If it doesn't convert, the variable keeps its old value.
  if (FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(&value), 0, base))) return;
  switch (base) {
    case VT_BSTR:
      // The old string belongs to the caller's variable and is replaced, so it is freed. The new
      // one moves over, which is why this case returns before VariantClear would free it.
      SysFreeString(*target->pbstrVal);
      *target->pbstrVal = converted.bstrVal;
      return;
    case VT_I2: *target->piVal = converted.iVal; break;
    case VT_I4: *target->plVal = converted.lVal; break;
    case VT_BOOL: *target->pboolVal = converted.boolVal; break;
    case VT_R8: *target->pdblVal = converted.dblVal; break;
    case VT_DISPATCH:
      // Same move as for strings: the old object's reference is given up and the converted one's
      // passes to the caller.
      if (*target->ppdispVal) (*target->ppdispVal)->Release();
      *target->ppdispVal = converted.pdispVal;
      return;
    default: break;
  }
  VariantClear(&converted);
}

// Walks a fixed list of points and holds a reference on each. A point counts on its control, so a
// living enumerator keeps the control alive too.
class PointEnum final
    : public zk::com::SnapshotEnum<PointEnum, IEnumConnectionPoints, IID_IEnumConnectionPoints, IConnectionPoint*> {
 public:
  explicit PointEnum(std::vector<IConnectionPoint*> points) : SnapshotEnum(std::move(points)) {
    for (IConnectionPoint* p : items_) p->AddRef();
  }
  ~PointEnum() {
    for (IConnectionPoint* p : items_) p->Release();
  }
  HRESULT Next(ULONG celt, IConnectionPoint** rgelt, ULONG* fetched) override {
    // Each point handed out carries a reference for the caller, apart from the one held by the
    // enumerator.
    return Fill(celt, rgelt, fetched, [](IConnectionPoint* p, IConnectionPoint*& out) {
      out = p;
      p->AddRef();
    });
  }
};

// Works on a copy of the sink list with references of its own, so advising or unadvising during
// the walk neither changes it nor leaves it a dead sink.
class ConnectionEnum final
    : public zk::com::SnapshotEnum<ConnectionEnum, IEnumConnections, IID_IEnumConnections, CONNECTDATA> {
 public:
  explicit ConnectionEnum(std::vector<CONNECTDATA> sinks) : SnapshotEnum(std::move(sinks)) {
    for (CONNECTDATA& d : items_) d.pUnk->AddRef();
  }
  ~ConnectionEnum() {
    for (CONNECTDATA& d : items_) d.pUnk->Release();
  }
  HRESULT Next(ULONG celt, CONNECTDATA* rgelt, ULONG* fetched) override {
    return Fill(celt, rgelt, fetched, [](const CONNECTDATA& d, CONNECTDATA& out) {
      out = d;
      d.pUnk->AddRef();
    });
  }
};

}  // namespace

// The event connection point: an object of its own identity whose
// references are the control's.
class COleControl::ConnectionPoint final : public IConnectionPoint {
 public:
  explicit ConnectionPoint(COleControl* control) : control_(control) {}
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IConnectionPoint)) return E_NOINTERFACE;
    *ppv = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return control_->AddRef(); }
  STDMETHOD_(ULONG, Release)() override { return control_->Release(); }
  STDMETHOD(GetConnectionInterface)(IID* pIID) override {
    if (!pIID) return E_POINTER;
    *pIID = control_->info_.typeLib->eventIid;
    return S_OK;
  }
  STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** ppCPC) override {
    return control_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(ppCPC));
  }
  STDMETHOD(Advise)(IUnknown* pUnkSink, DWORD* pdwCookie) override {
    if (!pdwCookie) return E_POINTER;
    *pdwCookie = 0;
    if (!pUnkSink) return E_POINTER;
    IDispatch* sink = nullptr;
    // FireEvent calls sinks through Invoke, so a sink that doesn't know the event interface may
    // still join with plain IDispatch. The reference gained here passes to sinks_ and is dropped
    // in Unadvise or the control's destructor.
    if (FAILED(pUnkSink->QueryInterface(control_->info_.typeLib->eventIid, reinterpret_cast<void**>(&sink))) &&
        FAILED(pUnkSink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&sink))))
      return CONNECT_E_CANNOTCONNECT;
    // Taken after the sink has been queried: the sink's code may call back into the control, and a
    // std::mutex can't be locked twice by one thread.
    std::lock_guard<std::mutex> lock(control_->sinkMutex_);
    *pdwCookie = control_->nextCookie_++;
    control_->sinks_.push_back(CONNECTDATA{sink, *pdwCookie});
    return S_OK;
  }
  STDMETHOD(Unadvise)(DWORD dwCookie) override {
    // The entry leaves the list under the lock, but its Release comes after it, since a last
    // release runs the sink's own code, which may call back here.
    IUnknown* sink = nullptr;
    {
      std::lock_guard<std::mutex> lock(control_->sinkMutex_);
      auto& sinks = control_->sinks_;
      for (auto it = sinks.begin(); it != sinks.end(); ++it)
        if (it->dwCookie == dwCookie) {
          sink = it->pUnk;
          sinks.erase(it);
          break;
        }
    }
    if (!sink) return CONNECT_E_NOCONNECTION;
    sink->Release();
    return S_OK;
  }
  STDMETHOD(EnumConnections)(IEnumConnections** ppEnum) override {
    if (!ppEnum) return E_POINTER;
    // Held until the enumerator has added its references, so that Unadvise can't release a sink
    // between the copy and the count.
    std::lock_guard<std::mutex> lock(control_->sinkMutex_);
    *ppEnum = new ConnectionEnum(control_->sinks_);
    return S_OK;
  }

 private:
  // A plain back pointer: the control creates and deletes this object, and a counted reference
  // would keep the control from ever reaching zero.
  COleControl* control_;
};

class COleControl::PointContainer final : public IConnectionPointContainer {
 public:
  explicit PointContainer(COleControl* control) : control_(control) {}
  // Unlike the connection point, the container shares the control's identity, so a query here
  // reaches all the control's interfaces.
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override { return control_->QueryInterface(riid, ppv); }
  STDMETHOD_(ULONG, AddRef)() override { return control_->AddRef(); }
  STDMETHOD_(ULONG, Release)() override { return control_->Release(); }
  STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** ppEnum) override {
    if (!ppEnum) return E_POINTER;
    *ppEnum = new PointEnum({control_->point_});
    return S_OK;
  }
  STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** ppCP) override {
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    if (!IsEqualIID(riid, control_->info_.typeLib->eventIid)) return CONNECT_E_NOCONNECTION;
    *ppCP = control_->point_;
    // Counts for the point just handed out, because the point's own AddRef goes to the same
    // counter.
    control_->AddRef();
    return S_OK;
  }

 private:
  COleControl* control_;
};

// The module current at creation is remembered for later calls, which may arrive under another
// module's state. The point and container are plain parts without counts of their own. The
// application lock taken here is given back in the destructor.
COleControl::COleControl(const AfxControlInfo& info)
    : info_(info),
      module_(COleControlModule::Current()),
      point_(new ConnectionPoint(this)),
      container_(new PointContainer(this)) {
  AfxOleLockApp();
}

COleControl::~COleControl() {
  // The window goes first, while the members that its last messages may use still exist.
  if (m_hWnd) DestroyWindow();
  for (CONNECTDATA& d : sinks_) d.pUnk->Release();
  if (frame_) frame_->Release();
  if (inPlaceSite_) inPlaceSite_->Release();
  if (clientSite_) clientSite_->Release();
  if (adviseHolder_) adviseHolder_->Release();
  if (typeLib_) typeLib_->Release();
  delete point_;
  delete container_;
  AfxOleUnlockApp();
}

// ---- IUnknown --------------------------------------------------------------------

HRESULT COleControl::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // IUnknown has to give the same pointer each time, as COM compares objects by it; the IDispatch
  // base serves for that.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
      IsEqualIID(riid, info_.typeLib->dispIid))
    *ppv = static_cast<IDispatch*>(this);
  else if (IsEqualIID(riid, IID_IOleObject))
    *ppv = static_cast<IOleObject*>(this);
  else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceObject))
    *ppv = static_cast<IOleInPlaceObject*>(this);
  else if (IsEqualIID(riid, IID_IOleInPlaceActiveObject))
    *ppv = static_cast<IOleInPlaceActiveObject*>(this);
  else if (IsEqualIID(riid, IID_IOleControl))
    *ppv = static_cast<IOleControl*>(this);
  else if (IsEqualIID(riid, IID_IPersist) || IsEqualIID(riid, IID_IPersistStreamInit))
    *ppv = static_cast<IPersistStreamInit*>(this);
  else if (IsEqualIID(riid, IID_IPersistPropertyBag))
    *ppv = static_cast<IPersistPropertyBag*>(this);
  else if (IsEqualIID(riid, IID_IPerPropertyBrowsing))
    *ppv = static_cast<IPerPropertyBrowsing*>(this);
  else if (IsEqualIID(riid, IID_ISpecifyPropertyPages))
    *ppv = static_cast<ISpecifyPropertyPages*>(this);
  else if (IsEqualIID(riid, IID_IProvideClassInfo) || IsEqualIID(riid, IID_IProvideClassInfo2))
    *ppv = static_cast<IProvideClassInfo2*>(this);
  else if (IsEqualIID(riid, IID_IConnectionPointContainer))
    *ppv = static_cast<IConnectionPointContainer*>(container_);
  else
    return E_NOINTERFACE;
  // One count fits all the branches, even the container's, because its references are the
  // control's.
  AddRef();
  return S_OK;
}

ULONG COleControl::AddRef() { return ++refs_; }

ULONG COleControl::Release() {
  // The count is kept in a local because the object may be gone by the time it is returned.
  ULONG left = --refs_;
  if (!left) delete this;
  return left;
}

// ---- dispatch ----------------------------------------------------------------------

const AfxMemberInfo* COleControl::FindMember(DISPID id) const {
  const AfxTypeLibInfo& lib = *info_.typeLib;
  for (UINT i = 0; i < lib.memberCount; ++i)
    if (lib.members[i].id == id) return &lib.members[i];
  return nullptr;
}

HRESULT COleControl::GetTypeLib(ITypeLib** lib) {
  *lib = nullptr;
  // Loaded on first use and cached with one reference of the control's own; callers get another
  // and must release it. A failed load is not remembered, so the next call tries again.
  if (!typeLib_) {
    const AfxTypeLibInfo& t = *info_.typeLib;
    HRESULT hr = LoadRegTypeLib(t.libid, t.major, t.minor, t.lcid, &typeLib_);
    if (FAILED(hr)) {
      // An unregistered control still describes itself from its module.
      const std::string path = module_ ? module_->ModulePath() : std::string();
      // Without a module path, the caller gets the registry's error.
      if (path.empty()) return hr;
      const std::u16string wide = zk::typelib::Utf16(path);
      hr = LoadTypeLib(wide.c_str(), &typeLib_);
      if (FAILED(hr)) return hr;
    }
  }
  *lib = typeLib_;
  typeLib_->AddRef();
  return S_OK;
}

HRESULT COleControl::GetTypeInfoCount(UINT* pctinfo) {
  if (!pctinfo) return E_POINTER;
  *pctinfo = 1;
  return S_OK;
}

HRESULT COleControl::GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) {
  if (!ppTInfo) return E_POINTER;
  *ppTInfo = nullptr;
  // GetTypeInfoCount reports one description, so 0 is the sole valid index.
  if (iTInfo != 0) return DISP_E_BADINDEX;
  ITypeLib* lib = nullptr;
  HRESULT hr = GetTypeLib(&lib);
  if (FAILED(hr)) return hr;
  hr = lib->GetTypeInfoOfGuid(info_.typeLib->dispIid, ppTInfo);
  lib->Release();
  return hr;
}

HRESULT COleControl::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) {
  if (!rgszNames || !rgDispId || cNames == 0) return E_INVALIDARG;
  // Set before the search, so that names which aren't found read as unknown and not as leftover
  // ids.
  for (UINT i = 0; i < cNames; ++i) rgDispId[i] = DISPID_UNKNOWN;
  const AfxTypeLibInfo& lib = *info_.typeLib;
  const AfxMemberInfo* found = nullptr;
  for (UINT i = 0; i < lib.memberCount && !found; ++i)
    if (SameNameNoCase(lib.members[i].name, rgszNames[0])) found = &lib.members[i];
  if (!found) return DISP_E_UNKNOWNNAME;
  rgDispId[0] = found->id;
  HRESULT hr = S_OK;
  // The first name is the member, the others its parameters, whose ids are their positions. For a
  // member declared with (x, y), asking for the member and "y" gives its id and 1. A bad parameter
  // name fails the call, but the rest are still filled in.
  for (UINT n = 1; n < cNames; ++n) {
    for (UINT p = 0; p < found->paramCount; ++p)
      if (SameNameNoCase(found->params[p].name, rgszNames[n])) rgDispId[n] = static_cast<DISPID>(p);
    if (rgDispId[n] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT COleControl::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                            VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
  if (!pDispParams) return E_INVALIDARG;
  const AfxMemberInfo* m = FindMember(dispIdMember);
  if (!m) return DISP_E_MEMBERNOTFOUND;
  // An output place: whatever it held is overwritten, not freed.
  if (pVarResult) VariantInit(pVarResult);
  HRESULT hr = InvokeMember(*m, wFlags, pDispParams, pVarResult, puArgErr);
  // Control errors (the CTL_E_* codes) reach the caller as exceptions.
  if (FAILED(hr) && HRESULT_FACILITY(hr) == FACILITY_CONTROL) {
    // The caller may pass no place for details. If it does, just the code is filled in; the zeroed
    // text fields mean there is no description.
    if (pExcepInfo) {
      std::memset(pExcepInfo, 0, sizeof(*pExcepInfo));
      pExcepInfo->scode = hr;
    }
    return DISP_E_EXCEPTION;
  }
  return hr;
}

HRESULT COleControl::InvokeMember(const AfxMemberInfo& m, WORD flags, DISPPARAMS* params, VARIANT* result,
                                  UINT* argErr) {
  if (m.kind == AfxMemberKind::Property) {
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      if (!m.put) return CTL_E_SETNOTSUPPORTED;
      // Just the count is checked, so the named argument DISPID_PROPERTYPUT that usually comes
      // with a put is accepted.
      if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
      VARIANT value;
      HRESULT hr = ArgumentAs(params->rgvarg[0], m.vt, &value);
      if (FAILED(hr)) {
        if (argErr) *argErr = 0;
        return DISP_E_TYPEMISMATCH;
      }
      hr = m.put(this, value);
      // The converted value is freed once the setter returns, so a setter that keeps a string or
      // an object needs a copy or reference of its own.
      VariantClear(&value);
      return hr;
    }
    // DISPATCH_METHOD is accepted too, since callers that can't tell a property from a method
    // without arguments ask that way.
    if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) return DISP_E_MEMBERNOTFOUND;
    if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
    if (!m.get) return CTL_E_GETNOTSUPPORTED;
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = m.get(this, &value);
    // The value moves to the caller on success; with a failure or no place for the result it is
    // freed here.
    if (SUCCEEDED(hr) && result)
      *result = value;
    else
      VariantClear(&value);
    return hr;
  }
  if (!(flags & DISPATCH_METHOD) || !m.call) return DISP_E_MEMBERNOTFOUND;
  // GetIDsOfNames gives ids for parameters, but methods take their arguments by position alone.
  if (params->cNamedArgs) return DISP_E_NONAMEDARGS;
  if (params->cArgs != m.paramCount) return DISP_E_BADPARAMCOUNT;
  std::vector<VARIANT> args(m.paramCount);
  // Puts the arguments into declared order: with three parameters, args[0] comes from rgvarg[2]
  // and args[2] from rgvarg[0]. A type error is reported by its rgvarg index, as the caller
  // counts.
  for (UINT i = 0; i < m.paramCount; ++i) {
    const UINT source = m.paramCount - 1 - i;  // DISPPARAMS hold the last argument first
    if (FAILED(ArgumentAs(params->rgvarg[source], m.params[i].vt, &args[i]))) {
      // Just the arguments before the failing one hold values; the failing one is not to be
      // cleared.
      for (UINT k = 0; k < i; ++k) VariantClear(&args[k]);
      if (argErr) *argErr = source;
      return DISP_E_TYPEMISMATCH;
    }
  }
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = m.call(this, args.data(), &value);
  // Runs whether the call succeeded or not, so changes to by-reference arguments reach the caller
  // even with an error. WriteBack copies or converts, so the local value is still there to clear.
  for (UINT i = 0; i < m.paramCount; ++i) {
    if (m.params[i].byRef) WriteBack(&params->rgvarg[m.paramCount - 1 - i], args[i]);
    VariantClear(&args[i]);
  }
  if (SUCCEEDED(hr) && result)
    *result = value;
  else
    VariantClear(&value);
  return hr;
}

// ---- events ------------------------------------------------------------------------

HRESULT COleControl::FireEvent(DISPID id, VARIANT* args, UINT count) {
  // Events fired while frozen are dropped, not kept for later, and the caller sees success.
  if (frozen_ > 0) return S_OK;
  std::vector<CONNECTDATA> sinks;
  {
    // The sinks are called from a counted copy after the lock is gone, so a handler may advise or
    // unadvise without a deadlock. A sink removed meanwhile still gets this event.
    std::lock_guard<std::mutex> lock(sinkMutex_);
    sinks = sinks_;
    for (CONNECTDATA& d : sinks) d.pUnk->AddRef();
  }
  std::vector<VARIANT> reversed(count);
  // Callers pass arguments in declared order, while DISPPARAMS want the last first: (x, y) goes
  // out as y, x.
  for (UINT i = 0; i < count; ++i) reversed[i] = args[count - 1 - i];
  HRESULT first = S_OK;
  // The sinks may be told of the control's end meanwhile: it stays alive.
  AddRef();
  for (CONNECTDATA& d : sinks) {
    DISPPARAMS dp{count ? reversed.data() : nullptr, nullptr, count, 0};
    // Advise stores pointers it got by asking for the event interface or IDispatch, which is what
    // makes this cast valid.
    auto* sink = static_cast<IDispatch*>(d.pUnk);
    HRESULT hr = sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr);
    // One failing sink doesn't keep the others from hearing the event; the first error is what the
    // caller gets.
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
    d.pUnk->Release();
  }
  // The sinks wrote through the by-reference arguments, which are the
  // caller's; the copies held nothing of their own.
  Release();
  return first;
}

size_t COleControl::SinkCount() {
  std::lock_guard<std::mutex> lock(sinkMutex_);
  return sinks_.size();
}

// ---- IOleObject --------------------------------------------------------------------

HRESULT COleControl::SetClientSite(IOleClientSite* pClientSite) {
  // Counted before the old site is released, since both may be the same object and this could be
  // its last reference.
  if (pClientSite) pClientSite->AddRef();
  if (clientSite_) clientSite_->Release();
  clientSite_ = pClientSite;
  return S_OK;
}

HRESULT COleControl::GetClientSite(IOleClientSite** ppClientSite) {
  if (!ppClientSite) return E_POINTER;
  *ppClientSite = clientSite_;
  if (clientSite_) clientSite_->AddRef();
  return S_OK;
}

HRESULT COleControl::Close(DWORD) {
  // The container may drop its last reference while it is being told of the end; this one keeps
  // the members valid until the work is done.
  AddRef();
  InPlaceDeactivate();
  if (adviseHolder_) adviseHolder_->SendOnClose();
  Release();
  return S_OK;
}

HRESULT COleControl::GetMoniker(DWORD, DWORD, IMoniker** ppmk) {
  if (ppmk) *ppmk = nullptr;
  return E_NOTIMPL;
}

HRESULT COleControl::GetClipboardData(DWORD, IDataObject** ppDataObject) {
  if (ppDataObject) *ppDataObject = nullptr;
  return E_NOTIMPL;
}

void COleControl::PreCreateWindow(CREATESTRUCTA& cs) {
  cs.style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
}

HRESULT COleControl::ActivateInPlace(IOleClientSite* site, HWND parent, LPCRECT rect, bool uiActivate) {
  // An existing window is just shown again; the site is not asked a second time.
  if (!m_hWnd) {
    RECT pos{0, 0, 0, 0}, clip{0, 0, 0, 0};
    IOleInPlaceSite* inPlace = nullptr;
    // A site that supports in-place activation decides the parent and position. Without one, the
    // caller's parent and rectangle are used.
    if (site && SUCCEEDED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace)))) {
      // A site refuses with S_FALSE, which SUCCEEDED would take for consent.
      if (inPlace->CanInPlaceActivate() != S_OK) {
        inPlace->Release();
        return E_FAIL;
      }
      inPlace->OnInPlaceActivate();
      HWND siteWindow = 0;
      inPlace->GetWindow(&siteWindow);
      IOleInPlaceFrame* frame = nullptr;
      IOleInPlaceUIWindow* doc = nullptr;
      OLEINPLACEFRAMEINFO frameInfo{};
      frameInfo.cb = sizeof(frameInfo);
      if (SUCCEEDED(inPlace->GetWindowContext(&frame, &doc, &pos, &clip, &frameInfo))) {
        // The document window isn't needed, so its reference goes at once; the frame's is kept
        // until InPlaceDeactivate.
        if (doc) doc->Release();
        frame_ = frame;
      }
      if (siteWindow) parent = siteWindow;
      // The reference from QueryInterface moves to the member. From here on InPlaceDeactivate can
      // undo the activation, which both failure paths below rely on.
      inPlaceSite_ = inPlace;
    } else if (rect) {
      pos = *rect;
    }
    if (!parent) {
      InPlaceDeactivate();
      return OLE_E_NOT_INPLACEACTIVE;
    }
    CREATESTRUCTA cs{};
    PreCreateWindow(cs);
    // Kept because SetControlSize needs the parent to turn screen coordinates into the site's own.
    siteWindow_ = parent;
    LPCSTR windowClass = AfxRegisterWndClass(CS_DBLCLKS, 0, static_cast<HBRUSH>(COLOR_WINDOW + 1), 0);
    // WS_CHILD is added again in case an override of PreCreateWindow left it out. The rectangle
    // holds edges, so a left of 10 and a right of 110 make a width of 100.
    if (!CreateEx(cs.dwExStyle, windowClass, "", cs.style | WS_CHILD, pos.left, pos.top, pos.right - pos.left,
                  pos.bottom - pos.top, parent, 0)) {
      InPlaceDeactivate();
      return E_FAIL;
    }
  }
  ShowWindow(SW_SHOW);
  // The flag keeps a repeated activation from telling the site and frame twice; UIDeactivate
  // clears it.
  if (uiActivate && !uiActive_) {
    uiActive_ = true;
    if (inPlaceSite_) inPlaceSite_->OnUIActivate();
    if (frame_) frame_->SetActiveObject(static_cast<IOleInPlaceActiveObject*>(this), nullptr);
  }
  return S_OK;
}

HRESULT COleControl::DoVerb(LONG iVerb, LPMSG, IOleClientSite* pActiveSite, LONG, HWND hwndParent,
                            LPCRECT lprcPosRect) {
  // A site passed with the verb wins for this call, but clientSite_ is left as it was.
  IOleClientSite* site = pActiveSite ? pActiveSite : clientSite_;
  switch (iVerb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_UIACTIVATE: return ActivateInPlace(site, hwndParent, lprcPosRect, true);
    case OLEIVERB_INPLACEACTIVATE: return ActivateInPlace(site, hwndParent, lprcPosRect, false);
    case OLEIVERB_HIDE:
      if (m_hWnd) ShowWindow(SW_HIDE);
      return S_OK;
    case OLEIVERB_PROPERTIES: return OnProperties(hwndParent);
    // Positive numbers are a control's own verbs, and an unknown one gets a success code that says
    // so; negative ones are OLE's predefined verbs.
    default: return iVerb > 0 ? OLEOBJ_S_INVALIDVERB : E_NOTIMPL;
  }
}

HRESULT COleControl::OnProperties(HWND) {
  // There is no property frame in which to show the pages.
  return E_NOTIMPL;
}

HRESULT COleControl::EnumVerbs(IEnumOLEVERB** ppEnumOleVerb) {
  if (ppEnumOleVerb) *ppEnumOleVerb = nullptr;
  // Tells the container to read the verbs from the registry.
  return OLE_S_USEREG;
}

HRESULT COleControl::GetUserClassID(CLSID* pClsid) {
  if (!pClsid) return E_POINTER;
  *pClsid = *info_.clsid;
  return S_OK;
}

HRESULT COleControl::GetUserType(DWORD, LPOLESTR* pszUserType) {
  if (!pszUserType) return E_POINTER;
  *pszUserType = nullptr;
  // The name is a string resource of the control's module, so that module's state has to be
  // current while it is loaded.
  AfxManageModuleState state(module_);
  const std::u16string name = AfxModuleString(info_.userTypeNameId);
  if (name.empty()) return OLE_S_USEREG;
  *pszUserType = TaskText(name);
  return *pszUserType ? S_OK : E_OUTOFMEMORY;
}

HRESULT COleControl::SetExtent(DWORD dwDrawAspect, SIZEL* psizel) {
  if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!psizel) return E_INVALIDARG;
  // Records the size without touching the window; the container moves that through SetObjectRects.
  extent_ = *psizel;
  SetModifiedFlag();
  return S_OK;
}

HRESULT COleControl::GetExtent(DWORD dwDrawAspect, SIZEL* psizel) {
  if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!psizel) return E_POINTER;
  *psizel = extent_;
  return S_OK;
}

void COleControl::SetControlSize(int cx, int cy) {
  // Converts pixels to hundredths of a millimetre at 96 pixels to the inch, an inch being 2540: 96
  // pixels give 2540, 48 give 1270. MulDiv rounds, so 100 pixels (2645.83) give 2646.
  extent_.cx = MulDiv(cx, 2540, 96);
  extent_.cy = MulDiv(cy, 2540, 96);
  if (m_hWnd && inPlaceSite_) {
    RECT r;
    ::GetWindowRect(m_hWnd, &r);
    ::MapWindowPoints(0, siteWindow_, reinterpret_cast<POINT*>(&r), 2);
    // Keeps the top left corner and changes the size: at (10, 20), a size of 100 by 50 asks for
    // (10, 20, 110, 70). The window isn't resized here, as the placing is up to the container.
    RECT wanted{r.left, r.top, r.left + cx, r.top + cy};
    inPlaceSite_->OnPosRectChange(&wanted);
  }
}

HRESULT COleControl::Advise(IAdviseSink* pAdvSink, DWORD* pdwConnection) {
  // The holder is made on the first Advise, so the other methods must expect it to be null.
  if (!adviseHolder_ && FAILED(CreateOleAdviseHolder(&adviseHolder_))) return E_OUTOFMEMORY;
  return adviseHolder_->Advise(pAdvSink, pdwConnection);
}

HRESULT COleControl::Unadvise(DWORD dwConnection) {
  return adviseHolder_ ? adviseHolder_->Unadvise(dwConnection) : OLE_E_NOCONNECTION;
}

HRESULT COleControl::EnumAdvise(IEnumSTATDATA** ppenumAdvise) {
  if (!ppenumAdvise) return E_POINTER;
  *ppenumAdvise = nullptr;
  return adviseHolder_ ? adviseHolder_->EnumAdvise(ppenumAdvise) : S_OK;
}

HRESULT COleControl::GetMiscStatus(DWORD dwAspect, DWORD* pdwStatus) {
  if (!pdwStatus) return E_POINTER;
  *pdwStatus = dwAspect == DVASPECT_CONTENT ? info_.miscStatus : 0;
  return S_OK;
}

// ---- in place ---------------------------------------------------------------------

HRESULT COleControl::GetWindow(HWND* phwnd) {
  if (!phwnd) return E_POINTER;
  *phwnd = m_hWnd;
  return m_hWnd ? S_OK : E_FAIL;
}

HRESULT COleControl::InPlaceDeactivate() {
  // Comes first because it still needs frame_ and inPlaceSite_, which are let go below. The window
  // is destroyed before the site hears that the control is inactive.
  UIDeactivate();
  if (m_hWnd) DestroyWindow();
  siteWindow_ = 0;
  if (frame_) {
    frame_->Release();
    frame_ = nullptr;
  }
  if (inPlaceSite_) {
    IOleInPlaceSite* site = inPlaceSite_;
    // Cleared before the site is told, so that a site which calls back into this method isn't
    // notified and released twice.
    inPlaceSite_ = nullptr;
    site->OnInPlaceDeactivate();
    site->Release();
  }
  return S_OK;
}

HRESULT COleControl::UIDeactivate() {
  if (!uiActive_) return S_OK;
  // Cleared before the calls out, so that a nested call from the frame or site returns at once.
  uiActive_ = false;
  if (frame_) frame_->SetActiveObject(nullptr, nullptr);
  if (inPlaceSite_) inPlaceSite_->OnUIDeactivate(FALSE);
  return S_OK;
}

HRESULT COleControl::SetObjectRects(LPCRECT lprcPosRect, LPCRECT) {
  if (!lprcPosRect) return E_INVALIDARG;
  // Without a window the rectangle is not remembered; activation asks the site for the position
  // again. The clipping rectangle is ignored.
  if (m_hWnd)
    MoveWindow(lprcPosRect->left, lprcPosRect->top, lprcPosRect->right - lprcPosRect->left,
               lprcPosRect->bottom - lprcPosRect->top, TRUE);
  return S_OK;
}

HRESULT COleControl::TranslateAccelerator(LPMSG lpmsg) {
  if (!lpmsg) return E_INVALIDARG;
  // S_FALSE leaves the key to the container.
  return PreTranslateMessage(lpmsg) ? S_OK : S_FALSE;
}

void COleControl::OnDraw(HDC dc, const RECT& bounds) {
  // A system brush, which must not be deleted.
  HBRUSH brush = GetSysColorBrush(COLOR_WINDOW);
  FillRect(dc, &bounds, brush);
}

void COleControl::OnPaint() {
  PAINTSTRUCT ps;
  // BeginPaint also marks the area as painted; without it WM_PAINT would keep coming. The device
  // context is good until EndPaint, so OnDraw must not keep it.
  HDC dc = BeginPaint(m_hWnd, &ps);
  RECT client;
  GetClientRect(&client);
  OnDraw(dc, client);
  EndPaint(m_hWnd, &ps);
}

void COleControl::OnDestroy() { CWnd::OnDestroy(); }

// Reports that no tool lies under the point.
INT_PTR COleControl::OnToolHitTest(POINT, TOOLINFOA*) const { return -1; }

// ---- IOleControl -------------------------------------------------------------------

HRESULT COleControl::GetControlInfo(CONTROLINFO* pCI) {
  if (!pCI) return E_POINTER;
  // The caller states its structure's size; a smaller one would be written past its end.
  if (pCI->cb < sizeof(CONTROLINFO)) return E_INVALIDARG;
  pCI->hAccel = 0;
  pCI->cAccel = 0;
  pCI->dwFlags = 0;
  return S_OK;
}

HRESULT COleControl::FreezeEvents(BOOL bFreeze) {
  if (bFreeze) {
    ++frozen_;
  } else {
    // Lowers the count but not below zero, so an extra unfreeze does no harm, and two freezes need
    // two unfreezes. When another thread gets in between, the exchange fails and reloads frozen
    // for the next try.
    int frozen = frozen_.load();
    while (frozen > 0 && !frozen_.compare_exchange_weak(frozen, frozen - 1)) {
    }
  }
  return S_OK;
}

// ---- persistence ---------------------------------------------------------------------

void COleControl::ExchangeVersion(CPropExchange* px) { px->ExchangeVersion(nullptr, info_.version, TRUE); }

void COleControl::ExchangeExtent(CPropExchange* px) {
  // The exchange works on copies, so a loaded zero or negative size is ignored and the old extent
  // stays. When saving, the copies carry the present extent out.
  LONG cx = extent_.cx, cy = extent_.cy;
  if (PX_Long(px, u"_ExtentX", cx) && px->IsLoading() && cx > 0) extent_.cx = cx;
  if (PX_Long(px, u"_ExtentY", cy) && px->IsLoading() && cy > 0) extent_.cy = cy;
}

// The one list of stored properties, run by reset, load, save and the size query alike, so a
// property added here or in an override takes part in all of them.
void COleControl::DoPropExchange(CPropExchange* px) {
  ExchangeVersion(px);
  ExchangeExtent(px);
}

void COleControl::OnResetState() {
  CResetExchange px(info_.version);
  DoPropExchange(&px);
}

HRESULT COleControl::GetClassID(CLSID* pClassID) {
  if (!pClassID) return E_POINTER;
  *pClassID = *info_.clsid;
  return S_OK;
}

HRESULT COleControl::InitNew() {
  OnResetState();
  // Comes after the reset, because setting properties may mark the control as changed.
  modified_ = FALSE;
  return S_OK;
}

HRESULT COleControl::Load(LPSTREAM pStm) {
  if (!pStm) return E_POINTER;
  BYTE header[AfxPropStream::kHeaderSize];
  HRESULT hr = ReadAll(pStm, header, sizeof header);
  if (FAILED(hr)) return hr;
  // The body length, lowest byte first, put together bytewise so the machine's byte order doesn't
  // matter: 00 01 00 00 gives 256. The casts keep the top byte from being shifted into a sign bit.
  const DWORD length = DWORD(header[14]) | (DWORD(header[15]) << 8) | (DWORD(header[16]) << 16) |
                       (DWORD(header[17]) << 24);
  // Checked before the buffer grows, so a damaged length can't ask for more than 16,777,216 bytes.
  if (std::memcmp(header, AfxPropStream::kMagic, 8) != 0 || length > kMaxStreamBody) return STG_E_INVALIDHEADER;
  // Parse wants the header and body in one piece, so the header already read is put in front.
  std::vector<BYTE> bytes(header, header + sizeof header);
  bytes.resize(sizeof header + length);
  if (length) {
    hr = ReadAll(pStm, bytes.data() + sizeof header, length);
    if (FAILED(hr)) return hr;
  }
  std::vector<AfxPropStream::Entry> entries;
  // Parsing is finished before any property is set, so a damaged stream leaves the control as it
  // was.
  if (!AfxPropStream::Parse(bytes.data(), bytes.size(), &entries)) return STG_E_INVALIDHEADER;
  CStreamLoadExchange px(&entries);
  DoPropExchange(&px);
  // The exchange was given a pointer to the entries, so they are cleared only after it has run.
  AfxPropStream::Clear(&entries);
  modified_ = FALSE;
  return S_OK;
}

HRESULT COleControl::Save(LPSTREAM pStm, BOOL fClearDirty) {
  if (!pStm) return E_POINTER;
  // The whole form is built in memory and then written with one call; the changed flag goes only
  // if that worked and the caller asked for it.
  CStreamSaveExchange px(info_.version);
  DoPropExchange(&px);
  const std::string bytes = px.Bytes();
  HRESULT hr = WriteAll(pStm, bytes.data(), static_cast<ULONG>(bytes.size()));
  if (SUCCEEDED(hr) && fClearDirty) modified_ = FALSE;
  return hr;
}

HRESULT COleControl::GetSizeMax(ULARGE_INTEGER* pCbSize) {
  if (!pCbSize) return E_POINTER;
  // Found by a full save into memory, so it is the exact size for the present values and not an
  // upper limit.
  CStreamSaveExchange px(info_.version);
  DoPropExchange(&px);
  pCbSize->QuadPart = px.Bytes().size();
  return S_OK;
}

HRESULT COleControl::Load(IPropertyBag* pPropBag, IErrorLog* pErrorLog) {
  if (!pPropBag) return E_POINTER;
  // TRUE makes the exchange load and FALSE makes it save, with the same property list either way.
  // Just loading has an error log.
  CBagExchange px(pPropBag, pErrorLog, TRUE, info_.version);
  DoPropExchange(&px);
  modified_ = FALSE;
  return S_OK;
}

HRESULT COleControl::Save(IPropertyBag* pPropBag, BOOL fClearDirty, BOOL) {
  if (!pPropBag) return E_POINTER;
  CBagExchange px(pPropBag, nullptr, FALSE, info_.version);
  DoPropExchange(&px);
  if (fClearDirty) modified_ = FALSE;
  return S_OK;
}

// ---- property browsing ---------------------------------------------------------------

BOOL COleControl::OnGetDisplayString(DISPID, std::u16string&) { return FALSE; }

// An override has to fill both lists to the same length, a cookie for each text; FALSE means there
// is no list.
BOOL COleControl::OnGetPredefinedStrings(DISPID, std::vector<std::u16string>*, std::vector<DWORD>*) {
  return FALSE;
}

BOOL COleControl::OnGetPredefinedValue(DISPID, DWORD, VARIANT*) { return FALSE; }

BOOL COleControl::OnMapPropertyToPage(DISPID, CLSID*) { return FALSE; }

HRESULT COleControl::GetDisplayString(DISPID dispID, BSTR* pBstr) {
  if (!pBstr) return E_POINTER;
  *pBstr = nullptr;
  std::u16string text;
  // An override's text comes first; FALSE asks for the property's value converted to a string.
  if (!OnGetDisplayString(dispID, text)) {
    // The framework's answer: the property's value as text.
    const AfxMemberInfo* m = FindMember(dispID);
    if (!m || m->kind != AfxMemberKind::Property || !m->get) return E_NOTIMPL;
    VARIANT value, shown;
    VariantInit(&value);
    VariantInit(&shown);
    HRESULT hr = m->get(this, &value);
    if (SUCCEEDED(hr)) hr = VariantChangeType(&shown, &value, 0, VT_BSTR);
    VariantClear(&value);
    // Any failure gives the same answer as an unknown property. On success the string passes to
    // the caller, so shown is not cleared.
    if (FAILED(hr)) return E_NOTIMPL;
    *pBstr = shown.bstrVal;
    return S_OK;
  }
  *pBstr = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *pBstr ? S_OK : E_OUTOFMEMORY;
}

HRESULT COleControl::MapPropertyToPage(DISPID dispID, CLSID* pClsid) {
  if (!pClsid) return E_POINTER;
  return OnMapPropertyToPage(dispID, pClsid) ? S_OK : E_NOTIMPL;
}

HRESULT COleControl::GetPredefinedStrings(DISPID dispID, CALPOLESTR* pCaStringsOut, CADWORD* pCaCookiesOut) {
  if (!pCaStringsOut || !pCaCookiesOut) return E_POINTER;
  *pCaStringsOut = CALPOLESTR{0, nullptr};
  *pCaCookiesOut = CADWORD{0, nullptr};
  std::vector<std::u16string> texts;
  std::vector<DWORD> cookies;
  // Texts and cookies are paired by index, so lists of unequal length are refused, as is an empty
  // one.
  if (!OnGetPredefinedStrings(dispID, &texts, &cookies) || texts.empty() || texts.size() != cookies.size())
    return E_NOTIMPL;
  const ULONG n = static_cast<ULONG>(texts.size());
  // The caller frees each string and then both arrays, so all of them come from the task
  // allocator.
  auto* strings = static_cast<LPOLESTR*>(CoTaskMemAlloc(n * sizeof(LPOLESTR)));
  auto* values = static_cast<DWORD*>(CoTaskMemAlloc(n * sizeof(DWORD)));
  bool ok = strings && values;
  for (ULONG i = 0; ok && i < n; ++i) {
    strings[i] = TaskText(texts[i]);
    values[i] = cookies[i];
    // Frees the strings made so far: a failure at i = 2 frees 0 and 1. The arrays go below.
    if (!strings[i]) {
      for (ULONG k = 0; k < i; ++k) CoTaskMemFree(strings[k]);
      ok = false;
    }
  }
  // Also reached when one of the arrays could not be made; CoTaskMemFree accepts null.
  if (!ok) {
    CoTaskMemFree(strings);
    CoTaskMemFree(values);
    return E_OUTOFMEMORY;
  }
  *pCaStringsOut = CALPOLESTR{n, strings};
  *pCaCookiesOut = CADWORD{n, values};
  return S_OK;
}

HRESULT COleControl::GetPredefinedValue(DISPID dispID, DWORD dwCookie, VARIANT* pVarOut) {
  if (!pVarOut) return E_POINTER;
  // Leaves the caller an empty variant if there is no value. The cookie is one that
  // GetPredefinedStrings gave out with its text.
  VariantInit(pVarOut);
  return OnGetPredefinedValue(dispID, dwCookie, pVarOut) ? S_OK : E_NOTIMPL;
}

HRESULT COleControl::GetPages(CAUUID* pPages) {
  if (!pPages) return E_POINTER;
  pPages->cElems = 0;
  pPages->pElems = nullptr;
  // A control without pages succeeds with an empty list.
  if (!info_.pageCount) return S_OK;
  pPages->pElems = static_cast<GUID*>(CoTaskMemAlloc(info_.pageCount * sizeof(GUID)));
  if (!pPages->pElems) return E_OUTOFMEMORY;
  for (UINT i = 0; i < info_.pageCount; ++i) pPages->pElems[i] = info_.pages[i];
  // Set last, so that a failed allocation leaves a count of 0 beside the null pointer.
  pPages->cElems = info_.pageCount;
  return S_OK;
}

HRESULT COleControl::GetClassInfo(ITypeInfo** ppTI) {
  if (!ppTI) return E_POINTER;
  *ppTI = nullptr;
  ITypeLib* lib = nullptr;
  HRESULT hr = GetTypeLib(&lib);
  if (FAILED(hr)) return hr;
  // Looks up the class itself, whereas GetTypeInfo describes its dispatch interface.
  hr = lib->GetTypeInfoOfGuid(*info_.clsid, ppTI);
  lib->Release();
  return hr;
}

HRESULT COleControl::GetGUID(DWORD dwGuidKind, GUID* pGUID) {
  if (!pGUID) return E_POINTER;
  // The one kind defined here is the default event interface, the same id that FindConnectionPoint
  // accepts.
  if (dwGuidKind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
  *pGUID = info_.typeLib->eventIid;
  return S_OK;
}
