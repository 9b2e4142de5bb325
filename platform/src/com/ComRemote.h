// The joints between activation and the local-server transport.
//
// Activation keeps the tables of a process (its registered class objects,
// its running objects) and decides where a class is served; the transport
// carries calls to and from other processes of the same user over local
// sockets. Activation calls the Remote* functions; the transport calls back
// into activation only through the public COM functions.
#pragma once

#include "platform/wincomactivate.h"

// Client side: the class object of a local server, from a running server
// process that registered it, else from the process started by the class's
// LocalServer32 command (plus " -Embedding"), waited for a bounded time
// (CO_E_SERVER_EXEC_FAILURE when it never registers). *ppv is a proxy.
HRESULT RemoteGetClassObject(REFCLSID clsid, REFIID riid, void** ppv);

// Server side: CoRegisterClassObject with CLSCTX_LOCAL_SERVER publishes the
// class object to other processes under the registration's cookie;
// REGCLS_SINGLEUSE hides it again after its first connection.
HRESULT RemotePublishClassObject(REFCLSID clsid, IUnknown* classObject, DWORD flags, DWORD cookie);
void RemoteRevokeClassObject(DWORD cookie);

// Running objects seen by the user's other processes. The transport holds a
// reference of its own to a strong registration only: a weak one must not
// keep its object alive (its owner revokes it before the object goes).
HRESULT RemoteRegisterActiveObject(REFCLSID clsid, IUnknown* object, DWORD cookie, bool strong);
void RemoteRevokeActiveObject(DWORD cookie);
HRESULT RemoteGetActiveObject(REFCLSID clsid, IUnknown** ppunk);

// Cuts an object of this process off from its remote clients.
HRESULT RemoteDisconnectObject(IUnknown* object);
