// ComServer: the main host's COM automation server.
//
// An application that defines the script class `ZelkCOMServer` with a
// class-level member `Server` is offered to COM clients as one object of
// the coclass `ZelkApplication` (dual interface `IZelkApplication`), whose
// type library the registration generated beside the project. Its method
// `Instance` hands out a ScriptDispatch over a new instance of an exported
// script class; every call on that object runs the script method of the
// same name on the main thread.
//
// The script objects behind the dispatch objects live in one process-wide
// Vector, the exposed-object list, as pairs [dispatch address, object]
// sorted by address; it is only touched on the main thread, through short
// script texts (but for the search of an object, which compares the heap
// objects directly), so that the objects stay script values the run time
// owns.
// The dispatch objects themselves are kept in a set of live objects as
// well: shutting down disconnects exactly those that still exist, never an
// address whose object has gone.
//
// Calls that reach the objects on another thread (the COM layer's
// connection threads) travel to the main thread as ComCallRecords; the
// reference and lock counts are interlocked because QueryInterface and the
// class factory run on the calling thread.
#pragma once

#include <stdint.h>

#include <string>

#include <windows.h>

#include "VarRegister.h"
#include "Variable.h"
#include "platform/wincomactivate.h"
#include "platform/wincomauto.h"

class Processor;

namespace zkhost {

struct ComCallRecord;

// The dual interface the type library describes: the IDispatch slots, then
// the two property gets in the order of the library.
struct IZelkApplication : public IDispatch {
  STDMETHOD(get_Application)(IZelkApplication** application) PURE;
  STDMETHOD(get_Instance)(BSTR className, IDispatch** object) PURE;
};

// ---- the type library's path

// The project is the one the main host reads: the first word before "--"
// that is its project switch ("/p...", "-P...", CommandSwitches.h).
//
// The project with its extension replaced by "TLB", else the executable's
// path so treated. A name without an extension gets ".TLB" added.
std::string TypeLibraryPath(const std::string& commandLine, const std::string& exePath);
// Whether the command line names a project.
bool NamesProject(const std::string& commandLine);
// Whether COM started the program: a word of the line is "Embedding" after
// its switch character ("-Embedding" as COM adds it, "/Embedding").
bool StartedByCom(const std::string& commandLine);
// Whether the word is the project switch.
bool IsProjectWord(const std::string& word);

// ---- the exposed-object list (main thread only)

namespace ExposedObjects {
// The list itself, made on first use.
Variable* List();
void Insert(Processor* processor, int32_t key, Variable& object);
// The entry's position, -1 when absent.
int32_t IndexOfKey(Processor* processor, int32_t key);
void Remove(Processor* processor, int32_t key);
// The position of the entry that holds the object, -1 when none does.
int32_t IndexOfObject(Processor* processor, Variable& object);
// Element 0 (the key) and element 1 (the object) of an entry, or null.
int32_t KeyAt(int32_t index);
Variable* ObjectAt(int32_t index);
// Disconnects every dispatch object still listed and alive, then starts
// an empty list.
void Empty();
}  // namespace ExposedObjects

// The key of a dispatch object: its 32-bit address.
inline int32_t KeyOf(const void* object) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(object)); }

class ComServerFactory;

// One per process: the object every client of the server shares.
class ComServerObject final : public IZelkApplication {
 public:
  ComServerObject(Processor* processor, ComServerFactory* factory, const std::string& commandLine,
                  const std::string& exePath);
  ~ComServerObject();
  ComServerObject(const ComServerObject&) = delete;
  ComServerObject& operator=(const ComServerObject&) = delete;

  bool Loaded() const { return m_bLoaded; }
  bool Embedded() const { return m_bEmbedded; }
  const CLSID& ClassGuid() const { return m_CoClass; }
  const IID& InterfaceGuid() const { return m_Interface; }
  Variable* ServerVariable() const { return m_pServer; }
  ITypeLib* TypeLibrary() const { return m_pTypeLib; }
  LONG RefCount() const { return m_nRef; }
  // Empties the exposed-object list, disconnects this object and gives the
  // type library back.
  void Cleanup();

  STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(GetTypeInfoCount)(UINT* count) override;
  STDMETHOD(GetTypeInfo)(UINT index, LCID, ITypeInfo** info) override;
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* excep, UINT* argErr) override;
  STDMETHOD(get_Application)(IZelkApplication** application) override;
  STDMETHOD(get_Instance)(BSTR className, IDispatch** object) override;

  // The operations on the main thread.
  ULONG DirectAddRef();
  ULONG DirectRelease();
  HRESULT DirectInvoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                       UINT* argErr);
  HRESULT DirectInstance(BSTR className, IDispatch** object);
  // A new dispatch object over `existing` (moved into the list), or over a
  // new instance of the class when it is null; null when the class is not
  // exported. The object has one reference.
  IDispatch* MakeDispatch(const char* className, Variable* existing);

 private:
  void ReportRefCount(LONG count);

  Processor* m_pProcessor;
  ComServerFactory* m_pFactory;
  bool m_bLoaded = false;
  bool m_bEmbedded = false;
  CLSID m_CoClass = {};
  IID m_Interface = {};
  ITypeInfo* m_pTypeInfo = nullptr;
  ITypeLib* m_pTypeLib = nullptr;
  volatile LONG m_nRef = 0;
  Variable* m_pServer = nullptr;
  // Set when the shut-down begins: the references the COM layer gives back
  // while it disconnects run no script methods any more.
  bool m_bClosing = false;
};

// The server's class factory, one per process, owned by the host.
class ComServerFactory final : public IClassFactory {
 public:
  ComServerFactory(Processor* processor, const std::string& commandLine, const std::string& exePath);
  // Revokes the class object, disconnects, uninitialises OLE.
  ~ComServerFactory();
  ComServerFactory(const ComServerFactory&) = delete;
  ComServerFactory& operator=(const ComServerFactory&) = delete;

  bool Loaded() const { return m_bLoaded; }
  ComServerObject* Server() const { return m_pServerObject; }
  LONG LockCount() const { return m_nLock; }
  // Registers the class object with the flags that `GetTypeObject` answers.
  HRESULT RegisterClassObject();

  STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, void** object) override;
  STDMETHOD(LockServer)(BOOL lock) override;

 private:
  Processor* m_pProcessor;
  CLSID m_ClassGuid = {};
  bool m_bLoaded = false;
  volatile LONG m_nRef = 0;
  volatile LONG m_nLock = 0;
  ComServerObject* m_pServerObject = nullptr;
  DWORD m_dwCookie = 0;
};

// The current server object, or null.
ComServerObject* CurrentComServer();

// The dispatch object over one exposed script object.
class ScriptDispatch final : public IDispatch {
 public:
  // Runs on the main thread; the object starts with one reference.
  ScriptDispatch(Processor* processor, ITypeInfo* info, const char* className, Variable* server,
                 Variable* existing);
  ScriptDispatch(const ScriptDispatch&) = delete;
  ScriptDispatch& operator=(const ScriptDispatch&) = delete;

  // Whether the address is a dispatch object that exists.
  static bool IsLive(const void* object);

  STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(GetTypeInfoCount)(UINT* count) override;
  STDMETHOD(GetTypeInfo)(UINT index, LCID, ITypeInfo** info) override;
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* excep, UINT* argErr) override;

  ULONG DirectAddRef();
  ULONG DirectRelease();
  HRESULT DirectInvoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep);

  const char* ClassName() const { return m_ClassName.c_str(); }

 private:
  ~ScriptDispatch();
  void Trace(LONG count);

  ITypeInfo* m_pTypeInfo;
  volatile LONG m_nRef = 0;
  Processor* m_pProcessor;
  GUID m_ClassGuid = {};
  std::string m_ClassName;
  bool m_bTrace = false;
  VarRegister m_MethodList;
  VarRegister m_WStringParams;
};

// ---- conversions between VARIANTs and script values (main thread)

// A VARIANT argument into the register.
void ArgumentToRegister(VarRegister& reg, VARIANT* source, Processor* processor);
// The register's value back into a by-reference VARIANT.
void WriteBack(VARIANT* target, Variable& value, Processor* processor);
// A script value into the result VARIANT; byRef: the value was passed by
// reference, so an exported object keeps its own dispatch object.
void ResultToVariant(VARIANT* target, Variable& value, Processor* processor, bool byRef);

// Runs a record of the server's objects on the main thread.
bool RunServerCall(ComCallRecord& record);

}  // namespace zkhost
