// Running objects, external locks, and the running state of objects.
//
// The running-object table of a process lists what RegisterActiveObject
// registered here; GetActiveObject looks here first and then asks the
// transport for the user's other processes. A strong registration holds a
// reference to its object, a weak one does not (its owner revokes it before
// the object goes). External locks (CoLockObjectExternal) hold one
// reference per lock, keyed by the object's IUnknown identity, and are
// dropped by CoDisconnectObject.
#include <windows.h>

#include "com/ComRemote.h"
#include "platform/wincomole.h"

#include <map>
#include <mutex>
#include <vector>

namespace {

struct ActiveObject {
  DWORD cookie;     // what RegisterActiveObject answered; never 0
  CLSID clsid;
  IUnknown* object; // a reference held when `strong`
  bool strong;
};

struct Tables {
  std::mutex lock;
  std::vector<ActiveObject> active;  // in the order registered
  DWORD nextCookie = 1;
  std::map<IUnknown*, ULONG> externalLocks;  // identity -> locks (each one reference)
};

Tables& T() {
  static Tables* tables = new Tables;
  return *tables;
}

// The object's IUnknown, the one pointer that names it whatever interface
// the caller holds. Null when it has none.
IUnknown* Identity(IUnknown* object) {
  IUnknown* identity = nullptr;
  if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) || !identity)
    return nullptr;
  identity->Release();  // the pointer is only a key; the caller holds the object
  return identity;
}

}  // namespace

HRESULT RegisterActiveObject(IUnknown* punk, REFCLSID rclsid, DWORD dwFlags, DWORD* pdwRegister) {
  if (!pdwRegister) return E_INVALIDARG;
  *pdwRegister = 0;
  if (!punk || (dwFlags & ~DWORD(ACTIVEOBJECT_WEAK))) return E_INVALIDARG;
  ActiveObject entry{0, rclsid, punk, (dwFlags & ACTIVEOBJECT_WEAK) == 0};
  if (entry.strong) punk->AddRef();
  {
    std::lock_guard<std::mutex> hold(T().lock);
    entry.cookie = T().nextCookie++;
    if (T().nextCookie == 0) T().nextCookie = 1;
    T().active.push_back(entry);
  }
  HRESULT hr = RemoteRegisterActiveObject(rclsid, punk, entry.cookie, entry.strong);
  if (FAILED(hr)) {
    {
      std::lock_guard<std::mutex> hold(T().lock);
      auto& list = T().active;
      for (auto it = list.begin(); it != list.end(); ++it)
        if (it->cookie == entry.cookie) {
          list.erase(it);
          break;
        }
    }
    if (entry.strong) punk->Release();
    return hr;
  }
  *pdwRegister = entry.cookie;
  return S_OK;
}

HRESULT RevokeActiveObject(DWORD dwRegister, void*) {
  ActiveObject gone{};
  bool found = false;
  {
    std::lock_guard<std::mutex> hold(T().lock);
    auto& list = T().active;
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->cookie != dwRegister) continue;
      gone = *it;
      list.erase(it);
      found = true;
      break;
    }
  }
  if (!found) return E_INVALIDARG;
  RemoteRevokeActiveObject(gone.cookie);
  if (gone.strong) gone.object->Release();
  return S_OK;
}

HRESULT GetActiveObject(REFCLSID rclsid, void*, IUnknown** ppunk) {
  if (!ppunk) return E_INVALIDARG;
  *ppunk = nullptr;
  {
    std::lock_guard<std::mutex> hold(T().lock);
    for (const ActiveObject& entry : T().active) {
      if (!(entry.clsid == rclsid)) continue;
      entry.object->AddRef();
      *ppunk = entry.object;
      return S_OK;
    }
  }
  HRESULT hr = RemoteGetActiveObject(rclsid, ppunk);
  if (FAILED(hr)) *ppunk = nullptr;
  else if (!*ppunk) hr = MK_E_UNAVAILABLE;
  return hr;
}

HRESULT CoLockObjectExternal(LPUNKNOWN pUnk, BOOL fLock, BOOL) {
  if (!pUnk) return E_INVALIDARG;
  IUnknown* identity = Identity(pUnk);
  if (!identity) return E_NOINTERFACE;
  if (fLock) {
    identity->AddRef();
    std::lock_guard<std::mutex> hold(T().lock);
    ++T().externalLocks[identity];
    return S_OK;
  }
  {
    std::lock_guard<std::mutex> hold(T().lock);
    auto it = T().externalLocks.find(identity);
    if (it == T().externalLocks.end()) return S_OK;  // nothing locked, nothing to undo
    if (--it->second == 0) T().externalLocks.erase(it);
  }
  identity->Release();
  return S_OK;
}

HRESULT CoDisconnectObject(LPUNKNOWN pUnk, DWORD) {
  if (!pUnk) return E_INVALIDARG;
  HRESULT hr = RemoteDisconnectObject(pUnk);
  IUnknown* identity = Identity(pUnk);
  ULONG locks = 0;
  if (identity) {
    std::lock_guard<std::mutex> hold(T().lock);
    auto it = T().externalLocks.find(identity);
    if (it != T().externalLocks.end()) {
      locks = it->second;
      T().externalLocks.erase(it);
    }
  }
  while (locks-- > 0) identity->Release();
  return hr;
}

HRESULT OleRun(LPUNKNOWN pUnknown) {
  if (!pUnknown) return E_INVALIDARG;
  IRunnableObject* runnable = nullptr;
  if (FAILED(pUnknown->QueryInterface(IID_IRunnableObject, reinterpret_cast<void**>(&runnable))) || !runnable)
    return S_OK;
  HRESULT hr = runnable->Run(nullptr);
  runnable->Release();
  return hr;
}

BOOL OleIsRunning(IOleObject* pObject) {
  if (!pObject) return FALSE;
  IRunnableObject* runnable = nullptr;
  if (FAILED(pObject->QueryInterface(IID_IRunnableObject, reinterpret_cast<void**>(&runnable))) || !runnable)
    return TRUE;
  BOOL running = runnable->IsRunning();
  runnable->Release();
  return running;
}
