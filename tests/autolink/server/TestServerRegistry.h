// TestServerRegistry.h: what the server writes into HKEY_CLASSES_ROOT.
//
// Each class has a version-independent ProgID ("ZelkTest.Application")
// naming its current one ("ZelkTest.Application.1"), and a CLSID key with
// the server's binary (InprocServer32: the module's path; LocalServer32: the
// program's path in quotes, so that a path with blanks stays one word),
// its type library and, for the control and the document, what OLE
// embedding reads (Control, MiscStatus, Verb, AuxUserType, DocObject).
// Registering one form removes the other form's key, so a class has exactly
// one way to be served.
#pragma once

#include <string>

#include "platform/wincomtypes.h"

namespace zktest {

enum class ServerForm { InProcess, LocalServer };

// The type library beside the binary, then the keys. Nothing is written
// when the library cannot be built or registered.
HRESULT RegisterServer(ServerForm form, const std::string& binaryPath);
// Removes every key RegisterServer writes, and the library's registration.
// Keys already missing are no failure.
HRESULT UnregisterServer();

// The keys alone.
HRESULT WriteServerKeys(ServerForm form, const std::string& binaryPath);
HRESULT DeleteServerKeys();

// The path of this binary: the module's, or the program's.
std::string BinaryPath();

}  // namespace zktest
