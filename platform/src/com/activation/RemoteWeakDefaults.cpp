// What activation hears from the local-server transport when the process
// has none: no other process serves a class or a running object, and
// publishing, revoking and disconnecting have nobody to tell. The
// transport's own definitions replace these.
#include <windows.h>

#include "com/ComRemote.h"

__attribute__((weak)) HRESULT RemoteGetClassObject(REFCLSID, REFIID, void** ppv) {
  if (ppv) *ppv = nullptr;
  return REGDB_E_CLASSNOTREG;
}

__attribute__((weak)) HRESULT RemotePublishClassObject(REFCLSID, IUnknown*, DWORD, DWORD) { return S_OK; }

__attribute__((weak)) void RemoteRevokeClassObject(DWORD) {}

__attribute__((weak)) HRESULT RemoteRegisterActiveObject(REFCLSID, IUnknown*, DWORD) { return S_OK; }

__attribute__((weak)) void RemoteRevokeActiveObject(DWORD) {}

__attribute__((weak)) HRESULT RemoteGetActiveObject(REFCLSID, IUnknown** ppunk) {
  if (ppunk) *ppunk = nullptr;
  return MK_E_UNAVAILABLE;
}

__attribute__((weak)) HRESULT RemoteDisconnectObject(IUnknown*) { return S_OK; }
