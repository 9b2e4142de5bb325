// afxctl.h: the class library's ActiveX control framework: the control
// module, class factories that register themselves, the control base class
// with its automation interface, events, persistence and property browsing,
// and the property page.
//
// A control class describes its automation interface once, as a member
// table (AfxMemberInfo): names, DISPIDs, types, help strings and the
// functions that serve each member. COleControl dispatches from that table,
// and AfxBuildTypeLib writes the type library from the same table (a build
// tool of the control's module runs it), so the library and the code cannot
// drift apart. Events are described the same way and fired through one
// connection point to every advised sink's IDispatch.
//
// Properties persist through one exchange function (DoPropExchange) that
// loads, saves and resets alike. The stream form of IPersistStreamInit is
// the layer's own (see AfxPropStream below); IPersistPropertyBag writes
// each value under its name. A value missing when loading leaves the
// current value as it is.
//
// Strings are UTF-16 throughout, so that paths and texts of any script
// survive a save and a load.
#ifndef ZELK_PLATFORM_AFXCTL_H
#define ZELK_PLATFORM_AFXCTL_H

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <commctrl.h>

#include "platform/afxwin.h"
#include "platform/wincomauto.h"
#include "platform/wincomctl.h"
#include "platform/wincomole.h"
#include "platform/wincomprop.h"

#define SELFREG_E_TYPELIB ((HRESULT)0x80040200)
#define SELFREG_E_CLASS ((HRESULT)0x80040201)
#define DISPID_ABOUTBOX (-552)
#ifndef FACILITY_CONTROL
#define FACILITY_CONTROL 10
#endif
// The framework's answer to a put of a read-only property.
#define CTL_E_SETNOTSUPPORTED ((HRESULT)0x800A017F)
#define CTL_E_GETNOTSUPPORTED ((HRESULT)0x800A018A)
// The framework's answer to a put of a value the property does not take.
#define CTL_E_INVALIDPROPERTYVALUE ((HRESULT)0x800A017C)

class COleControl;

// ---- the member table ------------------------------------------------------

// One parameter of a method or an event. typeName names a type of the
// control's library (an enumeration) or "IPictureDisp"; it is null for the
// automation types.
struct AfxParamInfo {
  const char16_t* name;
  VARTYPE vt;                 // the value's type (VT_I2, VT_BSTR, VT_DISPATCH, ...)
  bool byRef;                 // passed as a pointer the callee may write through
  const char16_t* typeName;   // null, an enumeration of the library, or u"IPictureDisp"
};

enum class AfxMemberKind { Property, Method };

// Serves one member. args are in declared order, each converted to its
// declared type (a by-reference argument as its value; what the function
// leaves there goes back to the caller). result is null when the caller
// wants none.
typedef HRESULT (*AfxGetFunction)(COleControl* control, VARIANT* result);
typedef HRESULT (*AfxPutFunction)(COleControl* control, const VARIANT& value);
typedef HRESULT (*AfxCallFunction)(COleControl* control, VARIANT* args, VARIANT* result);

struct AfxMemberInfo {
  const char16_t* name;
  DISPID id;
  AfxMemberKind kind;
  VARTYPE vt;                  // the property's type or the method's result (VT_EMPTY: none)
  const char16_t* typeName;    // an enumeration of the library the type stands for, or null
  const char16_t* help;        // the library's help string, or null
  const AfxParamInfo* params;  // methods and events
  UINT paramCount;
  AfxGetFunction get;          // properties: null for a property that cannot be read
  AfxPutFunction put;          // properties: null for a read-only one (CTL_E_SETNOTSUPPORTED)
  AfxCallFunction call;        // methods; null for events
};

struct AfxEnumMember {
  const char16_t* name;
  LONG value;
  const char16_t* help;
};

struct AfxEnumInfo {
  const char16_t* name;
  GUID guid;  // GUID_NULL for an enumeration without one
  const AfxEnumMember* members;
  UINT count;
};

// What a control's type library holds: its enumerations, the dispatch
// interface, the event interface and the control's coclass, in that order.
struct AfxTypeLibInfo {
  GUID libid;
  WORD major, minor;
  LCID lcid;
  const char16_t* name;
  const char16_t* help;
  const char16_t* helpFile;
  const AfxEnumInfo* enums;
  UINT enumCount;
  GUID dispIid;
  const char16_t* dispName;
  const char16_t* dispHelp;
  const AfxMemberInfo* members;  // properties (in DISPID order) first, then methods in declared order
  UINT memberCount;
  GUID eventIid;
  const char16_t* eventName;
  const char16_t* eventHelp;
  const AfxMemberInfo* events;
  UINT eventCount;
  GUID clsid;
  const char16_t* className;
  const char16_t* classHelp;
};

// Builds the library described by info and saves it at path (layer format).
HRESULT AfxBuildTypeLib(const AfxTypeLibInfo& info, LPCOLESTR path);

// ---- module and class factories --------------------------------------------

class COleObjectFactory;

// The module object of a control server: one static object per module,
// defined before the module's factories, which join the module constructed
// last (static objects of one file are made in order). Several control
// modules may be loaded at once: each walks only its own factories.
class COleControlModule {
 public:
  COleControlModule();
  virtual ~COleControlModule();
  COleControlModule(const COleControlModule&) = delete;
  COleControlModule& operator=(const COleControlModule&) = delete;
  // The framework's defaults; a module may add its own start and end.
  virtual BOOL InitInstance();
  virtual int ExitInstance();
  // The module's handle, found from the module's own code once it is
  // loaded (0 before: static constructors run inside dlopen).
  HMODULE ModuleHandle() const;
  // The module's file, as LoadLibraryA loaded it.
  std::string ModulePath() const;

  // Every factory of the module updates the registry; the first failure
  // is answered (all are asked when removing, so one missing key does not
  // keep the others).
  HRESULT UpdateRegistryAll(BOOL bRegister);
  HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
  // S_OK when no object of a control module lives and no lock is held.
  HRESULT CanUnloadNow();

  // The module whose state is selected on this thread (AfxManageModuleState,
  // a factory making an object), else the module loaded last.
  static COleControlModule* Current();

 private:
  friend class COleObjectFactory;
  friend class AfxManageModuleState;
  COleObjectFactory* factories_ = nullptr;  // newest first
};

// Selects the module's own state for a scope: the class library loads
// resources (dialogs, strings) from the control's module, not the host's.
class AfxManageModuleState {
 public:
  explicit AfxManageModuleState(COleControlModule* module);
  ~AfxManageModuleState();
  AfxManageModuleState(const AfxManageModuleState&) = delete;
  AfxManageModuleState& operator=(const AfxManageModuleState&) = delete;

 private:
  HINSTANCE previous_;
  COleControlModule* previousModule_;
};

// A string resource of the module (empty when it has none).
std::u16string AfxModuleString(UINT id);

// A class factory of the module: a static object that creates one class and
// registers it.
class COleObjectFactory : public IClassFactory {
 public:
  typedef IUnknown* (*CreateFunction)();  // one reference for the caller, null on failure
  // Writes (bRegister TRUE) or removes the class's keys.
  typedef HRESULT (*RegistryFunction)(COleObjectFactory* factory, BOOL bRegister);

  COleObjectFactory(REFCLSID clsid, const char* progId, CreateFunction create, RegistryFunction update);
  ~COleObjectFactory();
  COleObjectFactory(const COleObjectFactory&) = delete;
  COleObjectFactory& operator=(const COleObjectFactory&) = delete;

  REFCLSID GetClassID() const { return clsid_; }
  const char* GetProgID() const { return progId_; }
  HRESULT UpdateRegistry(BOOL bRegister) { return update_ ? update_(this, bRegister) : S_OK; }

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppv) override;
  STDMETHOD(LockServer)(BOOL fLock) override;

 private:
  friend class COleControlModule;
  CLSID clsid_;
  const char* progId_;
  CreateFunction create_;
  RegistryFunction update_;
  COleControlModule* module_;  // the module the factory belongs to
  COleObjectFactory* next_;    // the module's next factory
};

// Objects of the module alive now; the objects count themselves.
void AfxOleLockApp();
void AfxOleUnlockApp();

// The keys of a control class under HKEY_CLASSES_ROOT: CLSID\{clsid} with
// its user type name, ProgID, InprocServer32 (the module's path) with
// ThreadingModel "Apartment", ToolboxBitmap32 ("path, id"), MiscStatus and
// MiscStatus\1, Control, Programmable, TypeLib and Version; and the ProgID
// key naming the class. Nothing marks it insertable.
HRESULT AfxOleRegisterControlClass(REFCLSID clsid, const char* progId, const char* userTypeName,
                                   UINT toolboxBitmapId, DWORD miscStatus, REFGUID libid, WORD major,
                                   WORD minor);
// A property page class: CLSID\{clsid} with its name and InprocServer32.
HRESULT AfxOleRegisterPropertyPageClass(REFCLSID clsid, const char* progId, const char* userTypeName);
// Removes CLSID\{clsid} and the ProgID key with everything under them.
HRESULT AfxOleUnregisterClass(REFCLSID clsid, const char* progId);
// Registers the module's TYPELIB resource 1 / removes that version.
HRESULT AfxOleRegisterTypeLib(REFGUID libid);
HRESULT AfxOleUnregisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid);

// ---- property exchange -----------------------------------------------------

// One load, save or reset of a control's properties. PX_* exchange one
// value by name; the C++ value is SHORT (VT_I2), LONG (VT_I4), BOOL
// (VT_BOOL), double (VT_R8) or std::u16string (VT_BSTR).
class CPropExchange {
 public:
  virtual ~CPropExchange() = default;
  BOOL IsLoading() const { return loading_; }
  // The version the stored data was written by (loading), or the
  // control's own.
  DWORD GetVersion() const { return version_; }
  // Exchanges the version: stores the control's when saving, reads the
  // stored one when loading (the control's when there is none).
  virtual BOOL ExchangeVersion(DWORD* version, DWORD controlVersion, BOOL convert);
  virtual BOOL ExchangeProp(LPCOLESTR name, VARTYPE vt, void* value) = 0;

 protected:
  BOOL loading_ = FALSE;
  DWORD version_ = 0;
};

BOOL PX_Short(CPropExchange* px, LPCOLESTR name, SHORT& value);
BOOL PX_Long(CPropExchange* px, LPCOLESTR name, LONG& value);
BOOL PX_Bool(CPropExchange* px, LPCOLESTR name, BOOL& value);
BOOL PX_Double(CPropExchange* px, LPCOLESTR name, double& value);
BOOL PX_String(CPropExchange* px, LPCOLESTR name, std::u16string& value);

// The stream form of the properties: the magic "ZKCTLPX\x1a", the format
// version (2 bytes, 1), the entry count (4 bytes), the byte count of the
// entries (4 bytes), then each entry as the name (2-byte count of UTF-16
// units, at least 1, none of them 0; the units), the VARTYPE (2 bytes) and the value: VT_I2 2 bytes,
// VT_I4 4, VT_BOOL 2 (0 or 0xFFFF), VT_R8 8, VT_BSTR a 4-byte count of
// units and the units. Little-endian. A name may come more than once; each
// exchange of that name takes the next one.
namespace AfxPropStream {
inline constexpr char kMagic[8] = {'Z', 'K', 'C', 'T', 'L', 'P', 'X', '\x1a'};
inline constexpr WORD kFormatVersion = 1;
inline constexpr size_t kHeaderSize = 18;
inline constexpr DWORD kMaxEntries = 4096;
inline constexpr DWORD kMaxText = 1u << 20;  // units of one string

struct Entry {
  std::u16string name;
  VARIANT value;  // owned: VariantClear frees it
};
// Parses a whole stream form; false (and nothing in *entries) for bytes
// that are not one: a foreign magic or version, counts beyond the bytes,
// unknown types, bytes left over.
bool Parse(const BYTE* data, size_t size, std::vector<Entry>* entries);
void Clear(std::vector<Entry>* entries);
}  // namespace AfxPropStream

// ---- the control -------------------------------------------------------------

// What a control class tells the framework about itself.
struct AfxControlInfo {
  const CLSID* clsid;
  const AfxTypeLibInfo* typeLib;
  UINT userTypeNameId;      // string resource of the user type name
  DWORD miscStatus;         // OLEMISC_* for DVASPECT_CONTENT
  const CLSID* pages;       // the property pages
  UINT pageCount;
  DWORD version;            // MAKELONG(minor, major), written by the exchange
};

class COleControl : public CWnd,
                    public IDispatch,
                    public IOleObject,
                    public IOleInPlaceObject,
                    public IOleInPlaceActiveObject,
                    public IOleControl,
                    public IPersistStreamInit,
                    public IPersistPropertyBag,
                    public IPerPropertyBrowsing,
                    public ISpecifyPropertyPages,
                    public IProvideClassInfo2 {
 public:
  explicit COleControl(const AfxControlInfo& info);
  ~COleControl() override;

  // Fires an event of the table with args in declared order (by-reference
  // ones as VT_BYREF variants, which sinks may write through). Frozen
  // events are dropped. The first failing sink's answer, after all were
  // called.
  HRESULT FireEvent(DISPID id, VARIANT* args, UINT count);
  size_t SinkCount();

  void SetModifiedFlag(BOOL modified = TRUE) { modified_ = modified; }
  BOOL IsModified() const { return modified_; }
  // The control's extent in HIMETRIC; SetControlSize takes pixels.
  void SetControlSize(int cx, int cy);
  SIZEL GetExtent() const { return extent_; }
  // The site's window while active in place, else 0.
  HWND GetSiteWindow() const { return siteWindow_; }
  IOleClientSite* GetClientSite() const { return clientSite_; }
  BOOL IsInPlaceActive() const { return m_hWnd != 0; }
  const AfxControlInfo& ControlInfo() const { return info_; }
  COleControlModule* Module() const { return module_; }
  // The member table entry of a DISPID, or null.
  const AfxMemberInfo* FindMember(DISPID id) const;

  // Overridables.
  virtual void DoPropExchange(CPropExchange* px);
  // Reset: the exchange with nothing to read.
  virtual void OnResetState();
  virtual BOOL OnGetDisplayString(DISPID dispid, std::u16string& text);
  virtual BOOL OnGetPredefinedStrings(DISPID dispid, std::vector<std::u16string>* texts, std::vector<DWORD>* cookies);
  virtual BOOL OnGetPredefinedValue(DISPID dispid, DWORD cookie, VARIANT* value);
  virtual BOOL OnMapPropertyToPage(DISPID dispid, CLSID* page);
  // Paints the control's window (or another device context).
  virtual void OnDraw(HDC dc, const RECT& bounds);
  // The window style of the control's window when it is made.
  virtual void PreCreateWindow(CREATESTRUCTA& cs);
  // Tool tips: the tool under point; -1 for none.
  virtual INT_PTR OnToolHitTest(POINT point, TOOLINFOA* info) const;
  // The properties verb; the framework's shows the first page.
  virtual HRESULT OnProperties(HWND parent);

  void OnPaint() override;
  void OnDestroy() override;

  // IUnknown
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  // IDispatch
  STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) override;
  STDMETHOD(GetTypeInfo)(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
  STDMETHOD(Invoke)(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                    VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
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
  STDMETHOD(Advise)(IAdviseSink* pAdvSink, DWORD* pdwConnection) override;
  STDMETHOD(Unadvise)(DWORD dwConnection) override;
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
  STDMETHOD(TranslateAccelerator)(LPMSG lpmsg) override;
  STDMETHOD(OnFrameWindowActivate)(BOOL) override { return S_OK; }
  STDMETHOD(OnDocWindowActivate)(BOOL) override { return S_OK; }
  STDMETHOD(ResizeBorder)(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  STDMETHOD(EnableModeless)(BOOL) override { return S_OK; }
  // IOleControl
  STDMETHOD(GetControlInfo)(CONTROLINFO* pCI) override;
  STDMETHOD(OnMnemonic)(MSG*) override { return E_NOTIMPL; }
  STDMETHOD(OnAmbientPropertyChange)(DISPID) override { return S_OK; }
  STDMETHOD(FreezeEvents)(BOOL bFreeze) override;
  // IPersist, IPersistStreamInit, IPersistPropertyBag
  STDMETHOD(GetClassID)(CLSID* pClassID) override;
  STDMETHOD(IsDirty)() override { return modified_ ? S_OK : S_FALSE; }
  STDMETHOD(Load)(LPSTREAM pStm) override;
  STDMETHOD(Save)(LPSTREAM pStm, BOOL fClearDirty) override;
  STDMETHOD(GetSizeMax)(ULARGE_INTEGER* pCbSize) override;
  STDMETHOD(InitNew)() override;
  STDMETHOD(Load)(IPropertyBag* pPropBag, IErrorLog* pErrorLog) override;
  STDMETHOD(Save)(IPropertyBag* pPropBag, BOOL fClearDirty, BOOL fSaveAllProperties) override;
  // IPerPropertyBrowsing
  STDMETHOD(GetDisplayString)(DISPID dispID, BSTR* pBstr) override;
  STDMETHOD(MapPropertyToPage)(DISPID dispID, CLSID* pClsid) override;
  STDMETHOD(GetPredefinedStrings)(DISPID dispID, CALPOLESTR* pCaStringsOut, CADWORD* pCaCookiesOut) override;
  STDMETHOD(GetPredefinedValue)(DISPID dispID, DWORD dwCookie, VARIANT* pVarOut) override;
  // ISpecifyPropertyPages
  STDMETHOD(GetPages)(CAUUID* pPages) override;
  // IProvideClassInfo2
  STDMETHOD(GetClassInfo)(ITypeInfo** ppTI) override;
  STDMETHOD(GetGUID)(DWORD dwGuidKind, GUID* pGUID) override;

 protected:
  // The exchange of the version and the framework's own state (extent).
  void ExchangeVersion(CPropExchange* px);
  void ExchangeExtent(CPropExchange* px);
  // The type library of the control (loaded from its module once).
  HRESULT GetTypeLib(ITypeLib** lib);

 private:
  class ConnectionPoint;
  class PointContainer;
  HRESULT ActivateInPlace(IOleClientSite* site, HWND parent, LPCRECT rect, bool uiActivate);
  HRESULT InvokeMember(const AfxMemberInfo& m, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr);

  const AfxControlInfo& info_;
  COleControlModule* module_;  // the module that made the control
  std::atomic<ULONG> refs_{1};
  std::atomic<int> frozen_{0};
  BOOL modified_ = FALSE;
  SIZEL extent_{5292, 5292};  // 200 x 200 pixels at 96 dpi
  IOleClientSite* clientSite_ = nullptr;
  IOleInPlaceSite* inPlaceSite_ = nullptr;
  IOleInPlaceFrame* frame_ = nullptr;
  IOleAdviseHolder* adviseHolder_ = nullptr;
  HWND siteWindow_ = 0;
  bool uiActive_ = false;
  ITypeLib* typeLib_ = nullptr;
  std::mutex sinkMutex_;
  std::vector<CONNECTDATA> sinks_;
  DWORD nextCookie_ = 1;
  ConnectionPoint* point_;
  PointContainer* container_;
};

// ---- the property page -------------------------------------------------------

// A property page: a dialog template and a caption string of its module,
// made by its class factory as a COM object of its own (IPropertyPage).
// Activation makes the dialog a child of the frame's window; Apply runs the
// data exchange towards the objects and marks the page clean.
class COlePropertyPage : public IPropertyPage {
 public:
  COlePropertyPage(UINT dialogId, UINT captionId);
  COlePropertyPage(const COlePropertyPage&) = delete;
  COlePropertyPage& operator=(const COlePropertyPage&) = delete;
  UINT GetDialogId() const { return dialogId_; }
  UINT GetCaptionId() const { return captionId_; }
  // The caption (string captionId of the module).
  std::u16string GetCaption() const;
  const std::vector<IUnknown*>& GetObjects() const { return objects_; }
  HWND GetWindow() const { return window_; }
  // Marks the page changed and tells the frame.
  void SetModifiedFlag(BOOL modified = TRUE);
  // Moves values between the page and the objects; the base does nothing.
  virtual void DoDataExchange(BOOL saveAndValidate);

  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(SetPageSite)(IPropertyPageSite* pPageSite) override;
  STDMETHOD(Activate)(HWND hWndParent, LPCRECT pRect, BOOL bModal) override;
  STDMETHOD(Deactivate)() override;
  STDMETHOD(GetPageInfo)(PROPPAGEINFO* pPageInfo) override;
  STDMETHOD(SetObjects)(ULONG cObjects, IUnknown** ppUnk) override;
  STDMETHOD(Show)(UINT nCmdShow) override;
  STDMETHOD(Move)(LPCRECT pRect) override;
  STDMETHOD(IsPageDirty)() override { return dirty_ ? S_OK : S_FALSE; }
  STDMETHOD(Apply)() override;
  STDMETHOD(Help)(LPCOLESTR) override { return E_NOTIMPL; }
  STDMETHOD(TranslateAccelerator)(MSG* pMsg) override;

 protected:
  virtual ~COlePropertyPage();  // by the last Release only

 private:
  std::atomic<ULONG> refs_{1};
  UINT dialogId_;
  UINT captionId_;
  COleControlModule* module_;  // the module that made the page
  IPropertyPageSite* site_ = nullptr;
  std::vector<IUnknown*> objects_;
  HWND window_ = 0;
  BOOL dirty_ = FALSE;
};

#endif
