// TestClassFactory.h: the class objects of the server's three classes,
// shared by the in-process module (DllGetClassObject) and the local-server
// program (CoRegisterClassObject). They live as long as the binary and
// count no references; what keeps a server alive is its objects and its
// LockServer locks.
#pragma once

#include "platform/wincomobj.h"

namespace zktest {

// The class object of clsid, asked for riid: CLASS_E_CLASSNOTAVAILABLE for
// a class the server does not have.
HRESULT GetTestClassObject(REFCLSID clsid, REFIID riid, void** ppv);

// The classes, in registration order.
extern const CLSID* const kServedClasses[3];

}  // namespace zktest
