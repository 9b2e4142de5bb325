// ControlObject: the COM side of a script class exposed as an ActiveX
// control, and the class factory that makes one per container request.
//
// A ControlObject is an IDispatch over one script object of the control's
// class. Every automation call runs the script method of the same name on
// that object. The exposed-object list, a script Vector of [control address,
// pointer to the script object] pairs sorted by address, records which
// controls stand for which objects; a set of the controls alive answers
// whether an interface pointer a client passes back is one of them (its
// argument then becomes a reference to that script object). Further interfaces (the connection point machinery and,
// for window classes, the embedding parts) are small COM objects of their
// own, found through the InterfaceMap: a script Vector of [part address, IID
// text] pairs plus a Vector of [alias IID text, target IID text] pairs, both
// kept sorted and searched by the language's own BInsert/BFind.
//
// Ownership: the control object holds the one creation reference of each
// part; a part's AddRef and Release also count on the control object, so a
// container that holds any part keeps the whole control alive and a part
// never outlives the object it points to. The control's last release gives
// its parts their creation references back, which deletes them and takes
// them out of the map.
//
// Threads: script work belongs to the thread that loaded the module. AddRef,
// Release, Invoke, Advise and Unadvise from another thread are carried there
// as ComCallRecords (ComMarshal.h) with the part's selector.
#pragma once

#include <stdint.h>

#include <atomic>
#include <set>
#include <string>

#include "ComMarshal.h"
#include "VarRegister.h"
#include "Variable.h"
#include "platform/wincomauto.h"
#include "platform/wincomole.h"

class Processor;

namespace zkocx {

class ControlObject;
class ControlFactory;

// The selectors of the thread hand-over: which part of a control a record
// addresses.
enum : int32_t {
  kSelectorControl = 0,
  kSelectorConnectionPoint = 1,
  kSelectorEnumerator = 2,
  kSelectorContainer = 3,
  // 4 to 16: the embedding parts (ControlParts.h)
};

// The IID in the registry's braced form, in ANSI.
std::string IidText(REFIID iid);

// The process-wide list of exposed objects of this module.
struct ExposedControls {
  Variable List;           // Vector of [control address as int, script object]
  int ReleaseMode = 1;     // emptying releases the entries (a control's list)
  int Closing = 0;         // set while the list is emptied
  std::set<void*> Live;    // the control objects that exist, by address
};
// Null while no factory exists.
ExposedControls* Exposed();

// The running text a list operation runs, with the list as reference
// argument `v`; the result register is the caller's.
int RunListText(Processor* processor, const std::string& source, Variable& list, VarRegister& result);

// Lookups and registrations of a control's parts by IID. While `Blocked` is
// set every lookup fails.
class InterfaceMap {
 public:
  explicit InterfaceMap(Processor* processor);
  ~InterfaceMap();
  InterfaceMap(const InterfaceMap&) = delete;
  InterfaceMap& operator=(const InterfaceMap&) = delete;

  void AddPart(IUnknown* part, REFIID iid);
  void AddAlias(REFIID alias, REFIID target);
  void RemovePart(REFIID iid);
  // The part registered under the IID (directly or through an alias), or null.
  IUnknown* Find(REFIID iid);

  int Blocked = 0;

 private:
  IUnknown* FindByText(const std::string& iid);
  Processor* m_pProcessor;
  Variable m_Aliases;  // inline, empty at first
  Variable* m_pParts;  // heap, a Vector
};

// The base of every part: its own count, the control it belongs to and its
// selector in the hand-over. Derived parts implement one interface (and the
// interfaces it extends).
class ControlPart {
 public:
  ControlPart(ControlObject* control, int32_t selector, REFIID iid) : m_pControl(control), m_Selector(selector), m_Iid(iid) {}
  virtual ~ControlPart() = default;
  ControlPart(const ControlPart&) = delete;
  ControlPart& operator=(const ControlPart&) = delete;

  // What the part's own IUnknown slots do.
  HRESULT PartQueryInterface(REFIID iid, void** out);
  ULONG PartAddRef();
  ULONG PartRelease();
  // The same on the main thread, as the hand-over runs them.
  ULONG LocalAddRef();
  ULONG LocalRelease();
  // The part as the map stores it.
  virtual IUnknown* Unknown() = 0;
  int32_t Selector() const { return m_Selector; }
  ControlObject* Control() const { return m_pControl; }
  const IID& Iid() const { return m_Iid; }
  LONG Count() const { return m_nRef.load(); }

 protected:
  // Whatever the part holds, given up before it is deleted.
  virtual void ReleaseHeld() {}

  ControlObject* m_pControl;
  int32_t m_Selector;
  IID m_Iid;
  std::atomic<LONG> m_nRef{1};
};

#define ZKOCX_PART_UNKNOWN                                                                            \
  HRESULT QueryInterface(REFIID iid, void** out) override { return PartQueryInterface(iid, out); } \
  ULONG AddRef() override { return PartAddRef(); }                                      \
  ULONG Release() override { return PartRelease(); }                                    \
  IUnknown* Unknown() override { return this; }

class ControlConnectionPoint : public IConnectionPoint, public ControlPart {
 public:
  ControlConnectionPoint(ControlObject* control, ITypeLib* library);
  ZKOCX_PART_UNKNOWN
  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** out) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;
  HRESULT EnumConnections(IEnumConnections** out) override;

  // The operations on the main thread.
  HRESULT LocalAdvise(IUnknown* sink, DWORD* cookie);
  HRESULT LocalUnadvise(DWORD cookie);
  bool HasEvents() const { return m_bHasEvents; }
  IDispatch* Sink() const { return m_pSink; }

 protected:
  void ReleaseHeld() override;

 private:
  ITypeInfo* m_pEventInfo = nullptr;  // one reference, or null
  bool m_bHasEvents = false;
  IID m_EventIid = {};
  IDispatch* m_pSink = nullptr;  // one reference while connected
  DWORD m_dwCookie = 0;          // 0 unconnected, 1 connected
};

class ControlConnectionPointContainer : public IConnectionPointContainer, public ControlPart {
 public:
  explicit ControlConnectionPointContainer(ControlObject* control)
      : ControlPart(control, kSelectorContainer, IID_IConnectionPointContainer) {}
  ZKOCX_PART_UNKNOWN
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** out) override;
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;
};

class ControlConnectionPointEnum : public IEnumConnectionPoints, public ControlPart {
 public:
  explicit ControlConnectionPointEnum(ControlObject* control)
      : ControlPart(control, kSelectorEnumerator, IID_IEnumConnectionPoints) {}
  ZKOCX_PART_UNKNOWN
  HRESULT Next(ULONG count, IConnectionPoint** out, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumConnectionPoints** out) override;

 private:
  ULONG m_nPosition = 0;
};

class ControlObject final : public IDispatch {
 public:
  // Made through Create; `existing` (or null) is the script object to stand
  // for instead of a new instance of the class.
  ControlObject(ControlFactory* factory, Processor* processor, ITypeInfo* classInfo, const char* className,
                Variable* server, Variable* existing);

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** out) override;
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* excep, UINT* argErr) override;

  ULONG LocalAddRef();
  ULONG LocalRelease();
  HRESULT LocalInvoke(DISPID member, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                      UINT* argErr);

  // The script object this control stands for, or null once the
  // exposed-object list is gone.
  Variable* ScriptObject();
  // The native window object of a window class's script object, or null.
  class CWnd* WindowObject();
  Processor* MainProcessor() const { return m_pProcessor; }
  InterfaceMap* Map() const { return m_pMap; }
  ControlFactory* Factory() const { return m_pFactory; }
  const CLSID& ClassGuid() const { return m_ClassGuid; }
  const IID& EventIid() const { return m_EventIid; }
  ITypeInfo* ClassInfo() const { return m_pClassInfo; }
  const std::string& ClassName() const { return m_ClassName; }
  ControlConnectionPoint* ConnectionPoint() const { return m_pConnectionPoint; }
  class OleObjectPart* OleObject() const { return m_pOleObject; }
  class ViewObjectPart* ViewObject() const { return m_pViewObject; }
  // The aggregated data cache's interface, made on first need; null when
  // the cache cannot be made.
  IUnknown* DataCache();
  LONG Count() const { return m_nRef.load(); }

  int Dirty = 0;  // the container changed the extent since the object was made

  // Makes the control object for a class by name (2.1): null when the class
  // is not in the library, not exported or not a script class.
  static ControlObject* Create(ControlFactory* factory, const char* className, Variable* existing);

 private:
  ~ControlObject();
  void Trace();
  void CreateEmbeddingParts();
  bool IsWindowClass(Variable& object);

  std::atomic<LONG> m_nRef{0};
  ControlFactory* m_pFactory;
  Processor* m_pProcessor;
  ITypeInfo* m_pDispInfo = nullptr;   // "_D" + name, else the class's own
  ITypeInfo* m_pClassInfo = nullptr;  // the coclass, one reference
  CLSID m_ClassGuid = {};
  IID m_DispIid = {};
  IID m_EventIid = {};
  std::string m_ClassName;
  int m_bTrace = 0;
  VarRegister m_MethodList;
  VarRegister m_WStringParams;
  InterfaceMap* m_pMap = nullptr;
  IUnknown* m_pDataCache = nullptr;
  // The script object this control stands for; its list entry holds a
  // pointer to it, so the object itself is never copied.
  Variable* m_pObject = nullptr;
  ControlConnectionPoint* m_pConnectionPoint = nullptr;
  ControlPart* m_Parts[20] = {};  // every part made, creation reference held
  int m_nParts = 0;
  class OleObjectPart* m_pOleObject = nullptr;
  class ViewObjectPart* m_pViewObject = nullptr;
};

class ControlFactory final : public IClassFactory {
 public:
  ControlFactory(Processor* processor, const char* dllFileName);
  ~ControlFactory();
  ControlFactory(const ControlFactory&) = delete;
  ControlFactory& operator=(const ControlFactory&) = delete;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
  HRESULT LockServer(BOOL lock) override;

  Processor* MainProcessor() const { return m_pProcessor; }
  ITypeLib* Library() const { return m_pLibrary; }
  Variable* Server() const { return m_pServer; }
  const std::string& ServerName() const { return m_ServerName; }
  const CLSID& ClassGuid() const { return m_ClassGuid; }
  LONG Count() const { return m_nRef.load(); }
  // The references of clients: those the class registration holds (the
  // COM layer's and its transport's) do not keep the module loaded.
  LONG ClientCount() const { return m_nRef.load() - m_nRegistrationRefs; }
  LONG Locks() const { return m_nLock.load(); }

 private:
  CLSID m_ClassGuid = {};
  int m_bRegistered = 0;
  Processor* m_pProcessor;
  std::atomic<LONG> m_nLock{0};
  DWORD m_dwCookie = 0;
  ITypeLib* m_pLibrary = nullptr;
  Variable* m_pServer = nullptr;
  std::string m_ServerName;
  std::atomic<LONG> m_nRef{0};
  LONG m_nRegistrationRefs = 0;
};

// The module's current factory, or null.
extern ControlFactory* g_pControlFactory;

// The type library path of a module file: its extension replaced by "TLB".
std::string TypeLibraryPath(const std::string& moduleFile);

// Runs one record of this module on the main thread (the task window's
// handler).
bool RunControlCall(zkhost::ComCallRecord& record);

}  // namespace zkocx
