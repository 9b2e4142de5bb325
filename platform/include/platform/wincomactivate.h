// wincomactivate.h: finding and creating COM objects: ProgIDs, class
// objects of in-process and local servers, running objects, and the
// per-thread COM/OLE initialisation.
//
// A class is found through HKEY_CLASSES_ROOT: ProgID\CLSID names its GUID,
// CLSID\{guid}\InprocServer32 a module whose DllGetClassObject makes the
// class object, CLSID\{guid}\LocalServer32 a program that registers its
// class objects with CoRegisterClassObject once started. Objects of a local
// server are reached over the layer's local socket (docs/platform.md, "Local
// servers"); their interface pointers in the client are proxies that the
// client's calls go through. There are no apartments: a call reaches an
// object on whatever thread makes it, and a local server takes calls on its
// connection threads.
#ifndef ZELK_PLATFORM_WINCOMACTIVATE_H
#define ZELK_PLATFORM_WINCOMACTIVATE_H

#include "platform/wincomobj.h"

// Class contexts (CoCreateInstance, CoGetClassObject, CoRegisterClassObject).
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

// How a registered class object serves (CoRegisterClassObject).
#define REGCLS_SINGLEUSE 0
#define REGCLS_MULTIPLEUSE 1
#define REGCLS_MULTI_SEPARATE 2
#define REGCLS_SUSPENDED 4
#define REGCLS_SURROGATE 8

#define ACTIVEOBJECT_STRONG 0
#define ACTIVEOBJECT_WEAK 1

#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_DISABLE_OLE1DDE 0x4
#define COINIT_SPEED_OVER_MEMORY 0x8

#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0)
#define CO_E_ALREADYINITIALIZED ((HRESULT)0x800401F1)
#define CO_E_APPNOTFOUND ((HRESULT)0x800401F5)
#define CO_E_DLLNOTFOUND ((HRESULT)0x800401F8)
#define CO_E_ERRORINDLL ((HRESULT)0x800401F9)
#define CO_E_OBJNOTREG ((HRESULT)0x800401FB)
#define CO_E_OBJNOTCONNECTED ((HRESULT)0x800401FD)
#define CO_E_APPDIDNTREG ((HRESULT)0x800401FE)
#define CO_E_RELEASED ((HRESULT)0x800401FF)
#define MK_E_UNAVAILABLE ((HRESULT)0x800401E3)
#define RPC_E_SERVERFAULT ((HRESULT)0x80010105)
#define RPC_E_INVALID_DATA ((HRESULT)0x8001000F)
#define RPC_E_ACCESS_DENIED ((HRESULT)0x8001011B)
#define RPC_E_SERVER_DIED ((HRESULT)0x80010007)
#define RPC_S_CALLPENDING ((HRESULT)0x80010115)
#define CO_S_NOTALLINTERFACES ((HRESULT)0x00080012)

// The two entries an in-process server module exports by name.
typedef HRESULT (*LPFNGETCLASSOBJECT)(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
typedef HRESULT (*LPFNCANUNLOADNOW)(void);

// Counted per thread: the first call of a thread answers S_OK, later ones
// S_FALSE; each needs its uninitialise.
HRESULT CoInitialize(LPVOID pvReserved);
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
void CoUninitialize(void);
HRESULT OleInitialize(LPVOID pvReserved);
void OleUninitialize(void);

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid);
// The ProgID of a class, from the task allocator.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID);

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv);
HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);
HRESULT CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags,
                              LPDWORD lpdwRegister);
HRESULT CoRevokeClassObject(DWORD dwRegister);
HRESULT CoResumeClassObjects(void);
HRESULT CoSuspendClassObjects(void);
// Unloads in-process server modules whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries(void);
// Cuts the object off from its remote clients: their proxies then answer
// CO_E_OBJNOTCONNECTED/RPC_E_DISCONNECTED and the references they held are
// released.
HRESULT CoDisconnectObject(LPUNKNOWN pUnk, DWORD dwReserved);
HRESULT CoLockObjectExternal(LPUNKNOWN pUnk, BOOL fLock, BOOL fLastUnlockReleases);
// Counted references of a local server process (the last release suspends
// its class objects).
ULONG CoAddRefServerProcess(void);
ULONG CoReleaseServerProcess(void);

// Running objects, seen by every process of the user.
HRESULT RegisterActiveObject(IUnknown* punk, REFCLSID rclsid, DWORD dwFlags, DWORD* pdwRegister);
HRESULT RevokeActiveObject(DWORD dwRegister, void* pvReserved);
HRESULT GetActiveObject(REFCLSID rclsid, void* pvReserved, IUnknown** ppunk);

// Puts an object in the running state (IRunnableObject::Run when it has it).
HRESULT OleRun(LPUNKNOWN pUnknown);
BOOL OleIsRunning(struct IOleObject* pObject);

#endif
