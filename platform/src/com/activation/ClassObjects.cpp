// Class objects: the ones this process registered, the in-process server
// modules of the registry, and the transport's local servers, asked in that
// order.
//
// A registration holds one reference to its class object until it is
// revoked. A single-use registration serves one request and is then hidden
// (it stays registered until revoked); a suspended one serves no request
// until CoResumeClassObjects, so a server that registers several classes
// can offer them all at once. A multiple-use registration for the local
// server also serves the process itself; REGCLS_MULTI_SEPARATE keeps the
// two apart, as on Windows.
//
// In-process servers are loaded once each and kept in a table until
// CoFreeUnusedLibraries finds that their DllCanUnloadNow answers S_OK.
#include <windows.h>

#include "com/ComRemote.h"
#include "com/activation/ClassRegistry.h"
#include "platform/winlibrary.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace {

struct Registration {
  DWORD cookie;          // what CoRegisterClassObject answered; never 0
  CLSID clsid;
  IUnknown* object;      // one reference, released on revoking
  DWORD context;         // the CLSCTX_* bits registered
  DWORD flags;           // REGCLS_* without REGCLS_SUSPENDED
  bool suspended;        // serves nobody until resumed
  bool published;        // handed to the transport under `cookie`
  bool used;             // a single-use registration has served
};

struct ServerModule {
  HMODULE module;                   // one LoadLibraryA count held
  LPFNGETCLASSOBJECT getClassObject;
  LPFNCANUNLOADNOW canUnloadNow;    // null: the module stays loaded
};

struct Tables {
  std::mutex lock;                  // guards registrations and nextCookie
  std::vector<Registration> registrations;
  DWORD nextCookie = 1;
  // Held while a module's entries run, so that CoFreeUnusedLibraries never
  // unloads a module in the middle of a call; recursive because a server's
  // DllGetClassObject may itself create objects.
  std::recursive_mutex moduleLock;
  std::vector<ServerModule> modules;
  std::atomic<ULONG> serverProcessRefs{0};
};

// Never destroyed: a class object may be revoked by another static's
// destructor at exit.
Tables& T() {
  static Tables* tables = new Tables;
  return *tables;
}

// The contexts a registration serves.
DWORD ServedContexts(const Registration& r) {
  DWORD served = r.context;
  if ((r.context & CLSCTX_LOCAL_SERVER) && (r.flags & REGCLS_MULTIPLEUSE) && !(r.flags & REGCLS_MULTI_SEPARATE))
    served |= CLSCTX_INPROC_SERVER;
  return served;
}

// A class object registered in this process. False when there is none.
bool FromRegistrations(REFCLSID clsid, DWORD context, REFIID riid, void** ppv, HRESULT* hr) {
  IUnknown* object = nullptr;
  {
    std::lock_guard<std::mutex> hold(T().lock);
    for (Registration& r : T().registrations) {
      if (!(r.clsid == clsid) || r.suspended || !(ServedContexts(r) & context)) continue;
      if ((r.flags & (REGCLS_MULTIPLEUSE | REGCLS_MULTI_SEPARATE)) == 0) {
        if (r.used) continue;
        r.used = true;
      }
      object = r.object;
      object->AddRef();
      break;
    }
  }
  if (!object) return false;
  *hr = object->QueryInterface(riid, ppv);
  object->Release();
  return true;
}

// The module path of InprocServer32, without the quotes it may carry.
HRESULT InprocServerPath(REFCLSID clsid, std::string* path) {
  LSTATUS status = zk::com::ReadClassText(zk::com::ClassKeyPath(clsid, "InprocServer32"), "", path);
  if (status == LSTATUS(ERROR_BADDB)) return REGDB_E_READREGDB;
  if (status != ERROR_SUCCESS) return REGDB_E_CLASSNOTREG;
  if (path->size() >= 2 && path->front() == '"' && path->back() == '"') *path = path->substr(1, path->size() - 2);
  return path->empty() ? REGDB_E_CLASSNOTREG : S_OK;
}

// The table's entry of the module, loading it when it is not there yet.
// Called with moduleLock held.
HRESULT LoadServerModule(const std::string& path, ServerModule* out) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) return CO_E_DLLNOTFOUND;
  for (const ServerModule& m : T().modules) {
    if (m.module == module) {
      FreeLibrary(module);  // the table's own count is enough
      *out = m;
      return S_OK;
    }
  }
  ServerModule m;
  m.module = module;
  m.getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
  m.canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
  if (!m.getClassObject) {
    FreeLibrary(module);
    return CO_E_ERRORINDLL;
  }
  T().modules.push_back(m);
  *out = m;
  return S_OK;
}

HRESULT FromInprocServer(REFCLSID clsid, REFIID riid, void** ppv) {
  std::string path;
  HRESULT hr = InprocServerPath(clsid, &path);
  if (FAILED(hr)) return hr;
  std::lock_guard<std::recursive_mutex> hold(T().moduleLock);
  ServerModule module;
  hr = LoadServerModule(path, &module);
  if (FAILED(hr)) return hr;
  hr = module.getClassObject(clsid, riid, ppv);
  if (SUCCEEDED(hr) && !*ppv) hr = CO_E_ERRORINDLL;  // success without an object is no success
  return hr;
}

// The class object and whether it came from another process.
HRESULT FindClassObject(REFCLSID clsid, DWORD context, REFIID riid, void** ppv, bool* remote) {
  *remote = false;
  HRESULT hr = S_OK;
  if (FromRegistrations(clsid, context, riid, ppv, &hr)) return hr;
  HRESULT answer = REGDB_E_CLASSNOTREG;
  if (context & CLSCTX_INPROC_SERVER) {
    hr = FromInprocServer(clsid, riid, ppv);
    if (SUCCEEDED(hr)) return hr;
    answer = hr;
  }
  // No remote machines: CLSCTX_REMOTE_SERVER alone finds nothing.
  if (context & CLSCTX_LOCAL_SERVER) {
    *ppv = nullptr;
    hr = RemoteGetClassObject(clsid, riid, ppv);
    if (SUCCEEDED(hr)) {
      *remote = true;
      return hr;
    }
    if (answer == REGDB_E_CLASSNOTREG) answer = hr;
  }
  *ppv = nullptr;
  return answer;
}

// Publishes a registration to the other processes. Called without the lock.
HRESULT Publish(Registration r) {
  if (!(r.context & CLSCTX_LOCAL_SERVER)) return S_OK;
  return RemotePublishClassObject(r.clsid, r.object, r.flags, r.cookie);
}

void MarkPublished(DWORD cookie, bool published) {
  std::lock_guard<std::mutex> hold(T().lock);
  for (Registration& r : T().registrations)
    if (r.cookie == cookie) r.published = published;
}

}  // namespace

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  DWORD context = dwClsContext & CLSCTX_ALL;
  if (!context) return E_INVALIDARG;
  bool remote = false;
  return FindClassObject(rclsid, context, riid, ppv, &remote);
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  DWORD context = dwClsContext & CLSCTX_ALL;
  if (!context) return E_INVALIDARG;
  IClassFactory* factory = nullptr;
  bool remote = false;
  HRESULT hr = FindClassObject(rclsid, context, IID_IClassFactory, reinterpret_cast<void**>(&factory), &remote);
  if (FAILED(hr)) return hr;
  // An object of another process cannot be part of an aggregate here.
  if (remote && pUnkOuter) {
    factory->Release();
    return CLASS_E_NOAGGREGATION;
  }
  hr = factory->CreateInstance(pUnkOuter, riid, ppv);
  factory->Release();
  if (FAILED(hr)) *ppv = nullptr;
  else if (!*ppv) hr = E_NOINTERFACE;
  return hr;
}

HRESULT CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags,
                              LPDWORD lpdwRegister) {
  if (!lpdwRegister) return E_INVALIDARG;
  *lpdwRegister = 0;
  if (!pUnk || !(dwClsContext & CLSCTX_ALL)) return E_INVALIDARG;
  if (flags & ~DWORD(REGCLS_MULTIPLEUSE | REGCLS_MULTI_SEPARATE | REGCLS_SUSPENDED | REGCLS_SURROGATE))
    return E_INVALIDARG;
  Registration r{};
  r.clsid = rclsid;
  r.object = pUnk;
  r.context = dwClsContext & CLSCTX_ALL;
  r.flags = flags & ~DWORD(REGCLS_SUSPENDED);
  r.suspended = (flags & REGCLS_SUSPENDED) != 0;
  pUnk->AddRef();
  {
    std::lock_guard<std::mutex> hold(T().lock);
    r.cookie = T().nextCookie++;
    if (T().nextCookie == 0) T().nextCookie = 1;
    T().registrations.push_back(r);
  }
  if (!r.suspended) {
    HRESULT hr = Publish(r);
    if (FAILED(hr)) {
      CoRevokeClassObject(r.cookie);
      return hr;
    }
    MarkPublished(r.cookie, r.context & CLSCTX_LOCAL_SERVER);
  }
  *lpdwRegister = r.cookie;
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD dwRegister) {
  Registration gone{};
  bool found = false;
  {
    std::lock_guard<std::mutex> hold(T().lock);
    auto& list = T().registrations;
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->cookie != dwRegister) continue;
      gone = *it;
      list.erase(it);
      found = true;
      break;
    }
  }
  if (!found) return E_INVALIDARG;
  if (gone.published) RemoteRevokeClassObject(gone.cookie);
  gone.object->Release();
  return S_OK;
}

HRESULT CoResumeClassObjects(void) {
  std::vector<Registration> resumed;
  {
    std::lock_guard<std::mutex> hold(T().lock);
    for (Registration& r : T().registrations) {
      if (!r.suspended) continue;
      r.suspended = false;
      r.object->AddRef();  // kept alive while published outside the lock
      resumed.push_back(r);
    }
  }
  HRESULT answer = S_OK;
  for (const Registration& r : resumed) {
    HRESULT hr = Publish(r);
    if (SUCCEEDED(hr)) MarkPublished(r.cookie, r.context & CLSCTX_LOCAL_SERVER);
    else if (SUCCEEDED(answer)) answer = hr;
    r.object->Release();
  }
  return answer;
}

HRESULT CoSuspendClassObjects(void) {
  std::vector<DWORD> withdrawn;
  {
    std::lock_guard<std::mutex> hold(T().lock);
    for (Registration& r : T().registrations) {
      r.suspended = true;
      if (r.published) withdrawn.push_back(r.cookie);
      r.published = false;
    }
  }
  for (DWORD cookie : withdrawn) RemoteRevokeClassObject(cookie);
  return S_OK;
}

void CoFreeUnusedLibraries(void) {
  std::lock_guard<std::recursive_mutex> hold(T().moduleLock);
  auto& modules = T().modules;
  for (auto it = modules.begin(); it != modules.end();) {
    if (it->canUnloadNow && it->canUnloadNow() == S_OK) {
      FreeLibrary(it->module);
      it = modules.erase(it);
    } else {
      ++it;
    }
  }
}

ULONG CoAddRefServerProcess(void) { return ++T().serverProcessRefs; }

ULONG CoReleaseServerProcess(void) {
  ULONG count = T().serverProcessRefs.load();
  // Never below zero: an unpaired release answers 0 and changes nothing.
  while (count > 0 && !T().serverProcessRefs.compare_exchange_weak(count, count - 1)) {
  }
  if (count == 0) return 0;
  if (count == 1) CoSuspendClassObjects();
  return count - 1;
}
