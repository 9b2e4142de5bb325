// TestTypeLib.h: the server's type library.
//
// The library is not a file of the source tree: registration builds it with
// CreateTypeLib/ICreateTypeLib beside the server's binary and registers it,
// so that clients read the server's types the way they read any library.
// The objects take their type information from the registered library, and
// when it is missing (an unregistered in-process use) from that file, or
// from a library built afresh; the library is kept for the process.
#pragma once

#include <string>

#include "platform/wincomauto.h"

namespace zktest {

// Builds the library at path and saves it. S_OK, or the failing call's code.
HRESULT BuildTypeLib(const std::string& path, ITypeLib** built);

// The library of this process, with a reference for the caller.
HRESULT GetTestTypeLib(ITypeLib** lib);

// The type information of a type of the library (an interface, a
// dispatch interface or a coclass), with a reference for the caller.
HRESULT GetTestTypeInfo(REFGUID guid, ITypeInfo** info);

// The interface part of a dual interface: what DispInvoke calls through.
HRESULT GetTestVtableInfo(REFIID iid, ITypeInfo** info);

// Registers the library at path (built there first) / removes it.
HRESULT RegisterTestTypeLib(const std::string& path);
HRESULT UnregisterTestTypeLib();

// The folder of this binary (the module or the program), with a final '/'.
std::string ServerFolder();

// UTF-16 and UTF-8 text of the server (ASCII in practice).
std::u16string Utf16(const std::string& text);
std::string Utf8(const char16_t* text);

}  // namespace zktest
