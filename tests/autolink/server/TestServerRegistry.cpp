/*
 * Writes and removes the registry entries that let COM find the three classes, as a module or as a
 * program. Registration first writes the type library beside the binary, then the keys of each
 * class, and takes both back if the keys fail. Registry calls report LSTATUS, which becomes an
 * HRESULT where it leaves the helpers. Removal works from the same class table, so a class added
 * there is covered both ways.
 */
#include "TestServerRegistry.h"

#include <cstring>
#include <string>
#include <vector>

#include "TestServerIds.h"
#include "TestTypeLib.h"
#include "platform/winreg.h"

namespace zktest {

namespace {

std::string GuidText(REFGUID guid) {
  // A GUID in braces takes 38 characters, plus the terminating null.
  OLECHAR text[39];
  StringFromGUID2(guid, text, 39);
  return Utf8(text);
}

struct ClassKeys {
  const CLSID* clsid;
  const char* progId;  // version independent
  const char* name;
  const char* shortName;
};

// WriteClass tells the classes apart by the address in clsid, so entries must point at the shared
// constants and not at copies.
const ClassKeys kClasses[] = {
    {&CLSID_Application, "ZelkTest.Application", "Zelk Test Application", "Test Application"},
    {&CLSID_Control, "ZelkTest.Control", "Zelk Test Control", "Test Control"},
    {&CLSID_Document, "ZelkTest.Document", "Zelk Test Document", "Test Document"},
};
const char kAppName[] = "Zelk Test Server";
const char kDocumentExtension[] = ".zktd";

// A null name sets the key's default value. Missing parent keys are created on the way, and the
// stored size counts the terminating null.
LSTATUS SetText(const std::string& key, const char* name, const std::string& value) {
  HKEY handle;
  LSTATUS status = RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                                   nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
  RegCloseKey(handle);
  return status;
}

LSTATUS MakeKey(const std::string& key) {
  HKEY handle;
  LSTATUS status = RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                                   nullptr);
  if (status == ERROR_SUCCESS) RegCloseKey(handle);
  return status;
}

// Deletes key with everything under it; a missing key is success.
LSTATUS DeleteTree(const std::string& key) {
  HKEY handle;
  LSTATUS status = RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_ALL_ACCESS, &handle);
  if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (status != ERROR_SUCCESS) return status;
  // Names are collected before anything is deleted, since deleting during the enumeration would
  // shift the indexes and skip children.
  std::vector<std::string> children;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD length = sizeof(name);
    if (RegEnumKeyExA(handle, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    children.emplace_back(name, length);
  }
  RegCloseKey(handle);
  for (const std::string& child : children) {
    status = DeleteTree(key + "\\" + child);
    if (status != ERROR_SUCCESS) return status;
  }
  // RegDeleteKeyA refuses a key that still has subkeys, so the children had to go first. A key
  // that vanished meanwhile counts as deleted.
  status = RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

HRESULT FromStatus(LSTATUS status) {
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

// Returns from the enclosing function, which must therefore return an HRESULT. The first failure
// ends the work and leaves earlier keys written.
#define RETURN_IF_BAD(expr)                          \
  do {                                               \
    LSTATUS status_ = (expr);                        \
    if (status_ != ERROR_SUCCESS) return FromStatus(status_); \
  } while (0)

// Both program names lead to the same class: for ZelkTest.Control, the plain name and
// ZelkTest.Control.1 each get the CLSID, and CurVer points from the plain one to the numbered one.
HRESULT WriteClass(const ClassKeys& c, ServerForm form, const std::string& binaryPath) {
  const std::string clsid = GuidText(*c.clsid);
  const std::string key = std::string("CLSID\\") + clsid;
  const std::string current = std::string(c.progId) + ".1";
  for (const std::string& progId : {std::string(c.progId), current}) {
    RETURN_IF_BAD(SetText(progId, nullptr, c.name));
    RETURN_IF_BAD(SetText(progId + "\\CLSID", nullptr, clsid));
  }
  RETURN_IF_BAD(SetText(std::string(c.progId) + "\\CurVer", nullptr, current));
  RETURN_IF_BAD(SetText(key, nullptr, c.name));
  RETURN_IF_BAD(SetText(key + "\\ProgID", nullptr, current));
  RETURN_IF_BAD(SetText(key + "\\VersionIndependentProgID", nullptr, c.progId));
  RETURN_IF_BAD(SetText(key + "\\TypeLib", nullptr, GuidText(LIBID_ZelkTest)));
  RETURN_IF_BAD(SetText(key + "\\Version", nullptr, "1.0"));
  RETURN_IF_BAD(MakeKey(key + "\\Programmable"));
  if (form == ServerForm::InProcess) {
    // Registering one form removes the other's key, so a class never names both a module and a
    // program after a successful call.
    RETURN_IF_BAD(DeleteTree(key + "\\LocalServer32"));
    RETURN_IF_BAD(SetText(key + "\\InprocServer32", nullptr, binaryPath));
    RETURN_IF_BAD(SetText(key + "\\InprocServer32", "ThreadingModel", "Both"));
  } else {
    RETURN_IF_BAD(DeleteTree(key + "\\InprocServer32"));
    // The quotes keep a path with spaces together as one program name.
    RETURN_IF_BAD(SetText(key + "\\LocalServer32", nullptr, "\"" + binaryPath + "\""));
  }
  // The application is only automated; the keys below serve the embeddable classes.
  if (c.clsid == &CLSID_Application) return S_OK;

  RETURN_IF_BAD(SetText(key + "\\AuxUserType\\2", nullptr, c.shortName));
  RETURN_IF_BAD(SetText(key + "\\AuxUserType\\3", nullptr, kAppName));
  if (c.clsid == &CLSID_Control) {
    // Written in decimal: 0x20191 becomes "131473".
    const std::string misc = std::to_string(kControlMiscStatus);
    RETURN_IF_BAD(MakeKey(key + "\\Control"));
    RETURN_IF_BAD(SetText(key + "\\MiscStatus", nullptr, misc));
    RETURN_IF_BAD(SetText(key + "\\MiscStatus\\1", nullptr, misc));
    RETURN_IF_BAD(SetText(key + "\\Verb\\0", nullptr, "&Properties...,0,2"));
  } else {
    RETURN_IF_BAD(MakeKey(key + "\\DocObject"));
    RETURN_IF_BAD(MakeKey(key + "\\Insertable"));
    RETURN_IF_BAD(SetText(key + "\\MiscStatus", nullptr, "0"));
    RETURN_IF_BAD(SetText(key + "\\Verb\\0", nullptr, "&Edit,0,2"));
    RETURN_IF_BAD(SetText(key + "\\Verb\\1", nullptr, "&Open,0,2"));
    RETURN_IF_BAD(SetText(key + "\\DefaultExtension", nullptr, kDocumentExtension));
    RETURN_IF_BAD(SetText(kDocumentExtension, nullptr, current));
  }
  return S_OK;
}

}  // namespace

HRESULT WriteServerKeys(ServerForm form, const std::string& binaryPath) {
  // A quote inside the path would end the quoted program name early and
  // make the rest of the path arguments of the command.
  if (binaryPath.empty() || binaryPath.find('"') != std::string::npos) return E_INVALIDARG;
  for (const ClassKeys& c : kClasses) {
    HRESULT hr = WriteClass(c, form, binaryPath);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Goes on after a failure so that as much as possible is removed, and returns the first error.
HRESULT DeleteServerKeys() {
  HRESULT first = S_OK;
  auto remove = [&first](const std::string& key) {
    HRESULT hr = FromStatus(DeleteTree(key));
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  };
  for (const ClassKeys& c : kClasses) {
    remove(c.progId);
    remove(std::string(c.progId) + ".1");
    remove(std::string("CLSID\\") + GuidText(*c.clsid));
  }
  remove(kDocumentExtension);
  return first;
}

HRESULT RegisterServer(ServerForm form, const std::string& binaryPath) {
  // "/opt/t/server" gives "/opt/t/". Without a slash, npos + 1 wraps to 0 and the folder is empty,
  // which leaves a relative file name.
  const std::string folder = binaryPath.substr(0, binaryPath.rfind('/') + 1);
  HRESULT hr = RegisterTestTypeLib(folder + kTypeLibFileName);
  if (FAILED(hr)) return hr;
  hr = WriteServerKeys(form, binaryPath);
  if (FAILED(hr)) {
    // The caller still gets the error of the failed write; results of the cleanup are dropped.
    // Keys from an earlier registration go too.
    DeleteServerKeys();
    UnregisterTestTypeLib();
  }
  return hr;
}

// The library is handled even when deleting the keys failed, but the keys' error is the one
// reported.
HRESULT UnregisterServer() {
  HRESULT keys = DeleteServerKeys();
  // A library never registered is no failure of unregistration.
  HKEY lib;
  HRESULT unregistered = S_OK;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, ("TypeLib\\" + GuidText(LIBID_ZelkTest)).c_str(), 0, KEY_READ, &lib) ==
      ERROR_SUCCESS) {
    RegCloseKey(lib);
    unregistered = UnregisterTestTypeLib();
  }
  return FAILED(keys) ? keys : unregistered;
}

}  // namespace zktest
