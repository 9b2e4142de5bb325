// Registration of type libraries under HKEY_CLASSES_ROOT:
//   TypeLib\{libid}\maj.min            = the library's doc string, or its name
//   TypeLib\{libid}\maj.min\FLAGS      = the library flags, decimal
//   TypeLib\{libid}\maj.min\HELPDIR    = the help folder
//   TypeLib\{libid}\maj.min\lcid\win32 = the library's path
//   Interface\{iid}                    = the interface's name
//   Interface\{iid}\ProxyStubClsid32   = the automation marshaller
//   Interface\{iid}\TypeLib            = {libid}, with "Version" = maj.min
// Versions and locale ids are written in hex, as COM does. Names and doc
// strings are stored in the ANSI code page, paths as UTF-8 (the native
// bytes of the file name).
#include <windows.h>

#include "com/typelib/TypeLibObjects.h"
#include "com/typelib/TypeLibStrings.h"

#include "platform/winreg.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace zk {
namespace typelib {
namespace {

constexpr CLSID kAutomationMarshaller = {0x00020424, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

std::string GuidText(REFGUID g) {
  OLECHAR text[GUID_STRING_CHARS + 1];
  StringFromGUID2(g, text, GUID_STRING_CHARS + 1);
  // The range stops before the terminator, and narrowing each character loses nothing because GUID
  // text is plain ASCII.
  return std::string(text, text + GUID_STRING_CHARS);
}

std::string Ansi(const std::u16string& s) {
  if (s.empty()) return std::string();
  // The first call only measures and the second fills the buffer. The explicit length means no
  // terminator is counted, and a failed conversion gives an empty string.
  int n = WideCharToMultiByte(CP_ACP, 0, s.data(), int(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, s.data(), int(s.size()), &out[0], n, nullptr, nullptr);
  return out;
}

std::string Hex(unsigned long v) {
  char text[16];
  // Lower-case digits with no prefix or padding, so locale 1033 becomes "409" and version 1.10
  // becomes "1.a". These texts are key names, so writing and lookup must both go through here.
  std::snprintf(text, sizeof text, "%lx", v);
  return text;
}

std::string VersionText(WORD major, WORD minor) { return Hex(major) + "." + Hex(minor); }

// A null name writes the key's default value. The key is created when it is missing.
bool SetText(const std::string& key, const char* name, const std::string& value) {
  HKEY h = 0;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) !=
      ERROR_SUCCESS)
    return false;
  // The extra byte stores the terminator along with the text.
  LSTATUS status = RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                  DWORD(value.size() + 1));
  RegCloseKey(h);
  return status == ERROR_SUCCESS;
}

bool GetText(const std::string& key, const char* name, std::string* value) {
  HKEY h = 0;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  // This first query asks only for the type and size, so the buffer can be allocated to fit.
  LSTATUS status = RegQueryValueExA(h, name, nullptr, &type, nullptr, &size);
  if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::vector<BYTE> bytes(size + 1);
    status = RegQueryValueExA(h, name, nullptr, &type, bytes.data(), &size);
    // The stored size normally includes the terminator, so strnlen cuts the text there, and it
    // stays within size when the data has none.
    value->assign(reinterpret_cast<const char*>(bytes.data()), strnlen(reinterpret_cast<const char*>(bytes.data()), size));
  } else if (status == ERROR_SUCCESS) {
    status = ERROR_BADKEY;
  }
  RegCloseKey(h);
  return status == ERROR_SUCCESS;
}

// The names are collected and the handle closed before returning, so callers can delete subkeys
// without shifting the enumeration index. A missing key gives an empty list, the same as a key
// without subkeys.
std::vector<std::string> SubKeys(const std::string& key) {
  std::vector<std::string> names;
  HKEY h = 0;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    char name[ZK_REG_MAX_KEY_NAME + 1];
    // RegEnumKeyExA takes the buffer capacity in size and returns the name length in it, so it
    // must be reset on each pass.
    DWORD size = sizeof name;
    if (RegEnumKeyExA(h, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  RegCloseKey(h);
  return names;
}

// Deletes a key with everything below it; true when it is gone.
bool DeleteTree(const std::string& key) {
  // Children go first because RegDeleteKeyA refuses a key that still has subkeys.
  for (const std::string& sub : SubKeys(key))
    if (!DeleteTree(key + "\\" + sub)) return false;
  LSTATUS status = RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
  // A key that was not there counts as gone, so deleting it again succeeds.
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool ParseVersion(const std::string& text, WORD* major, WORD* minor) {
  unsigned int a = 0, b = 0;
  char tail = 0;
  // The trailing %c catches leftovers: "1.a" converts two fields and gives 1 and 10, while "1.0x"
  // converts three and "1" only one, and both are refused. The range check precedes the narrowing
  // to WORD.
  if (std::sscanf(text.c_str(), "%x.%x%c", &a, &b, &tail) != 2 || a > 0xFFFF || b > 0xFFFF) return false;
  *major = WORD(a);
  *minor = WORD(b);
  return true;
}

// The registered path of a library: the exact version, else the highest
// minor version of the same major one;
// the locale asked for, else its primary language, else locale 0.
bool FindRegistered(REFGUID guid, WORD major, WORD minor, LCID lcid, std::string* path) {
  std::string libKey = "TypeLib\\" + GuidText(guid);
  std::string best;
  // Starting below zero lets a version with minor 0 become the best one.
  int bestMinor = -1;
  for (const std::string& version : SubKeys(libKey)) {
    WORD ma = 0, mi = 0;
    if (!ParseVersion(version, &ma, &mi) || ma != major) continue;
    // An exact match ends the search at once. Otherwise, a request for 1.3 with 1.1 and 1.5
    // registered takes 1.5, and with only 1.1 registered it takes 1.1.
    if (mi == minor) {
      best = version;
      break;
    }
    if (int(mi) > bestMinor) {
      bestMinor = mi;
      best = version;
    }
  }
  if (best.empty()) return false;
  // The low ten bits are the primary language, so 0x409 tries the keys "409", "9" and "0". Only
  // the version chosen above is searched, and an empty path counts as missing.
  for (LCID candidate : {lcid, LCID(lcid & 0x3FF), LCID(0)})
    if (GetText(libKey + "\\" + best + "\\" + Hex(candidate) + "\\win32", nullptr, path) && !path->empty())
      return true;
  return false;
}

bool RegistersInterface(const TYPEATTR& attr) {
  if (attr.typekind == TKIND_DISPATCH) return true;
  // A plain vtable interface carrying neither flag is left out, so its Interface key is not
  // touched.
  return attr.typekind == TKIND_INTERFACE && (attr.wTypeFlags & (TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDUAL));
}

std::u16string FromBstr(BSTR b) { return b ? std::u16string(b, SysStringLen(b)) : std::u16string(); }

}  // namespace
}  // namespace typelib
}  // namespace zk

using namespace zk::typelib;

HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir) {
  if (!ptlib || !szFullPath || *szFullPath == 0) return E_INVALIDARG;
  TLIBATTR* attr = nullptr;
  HRESULT hr = ptlib->GetLibAttr(&attr);
  if (FAILED(hr)) return hr;
  // The attributes are copied out because the library takes the structure back on the next line.
  const TLIBATTR lib = *attr;
  ptlib->ReleaseTLibAttr(attr);
  BSTR name = nullptr, doc = nullptr;
  ptlib->GetDocumentation(-1, &name, &doc, nullptr, nullptr);
  // An empty doc string counts as none and gives way to the library's name.
  std::u16string title = doc && SysStringLen(doc) ? FromBstr(doc) : FromBstr(name);
  SysFreeString(name);
  SysFreeString(doc);

  const std::string libGuid = GuidText(lib.guid);
  const std::string version = VersionText(lib.wMajorVerNum, lib.wMinorVerNum);
  const std::string key = "TypeLib\\" + libGuid + "\\" + version;
  // The chain stops at the first failed write. HELPDIR is written even without a help folder, as
  // an empty string.
  bool ok = SetText(key, nullptr, Ansi(title)) && SetText(key + "\\FLAGS", nullptr, std::to_string(lib.wLibFlags)) &&
            SetText(key + "\\HELPDIR", nullptr, szHelpDir ? Utf8(szHelpDir) : std::string()) &&
            SetText(key + "\\" + Hex(lib.lcid) + "\\win32", nullptr, Utf8(szFullPath));
  if (!ok) return TYPE_E_REGISTRYACCESS;

  UINT count = ptlib->GetTypeInfoCount();
  for (UINT i = 0; i < count; ++i) {
    ITypeInfo* info = nullptr;
    // A type that cannot be fetched is skipped and does not fail the registration.
    if (FAILED(ptlib->GetTypeInfo(i, &info))) continue;
    TYPEATTR* type = nullptr;
    if (SUCCEEDED(info->GetTypeAttr(&type))) {
      if (RegistersInterface(*type)) {
        BSTR typeName = nullptr;
        ptlib->GetDocumentation(INT(i), &typeName, nullptr, nullptr, nullptr);
        std::string iface = "Interface\\" + GuidText(type->guid);
        // These writes replace whatever library held the interface before, so the last one
        // registered owns it. UnRegisterTypeLib later compares the TypeLib default value and
        // "Version" with its own texts.
        ok = SetText(iface, nullptr, Ansi(FromBstr(typeName))) &&
             SetText(iface + "\\ProxyStubClsid32", nullptr, GuidText(kAutomationMarshaller)) &&
             SetText(iface + "\\TypeLib", nullptr, libGuid) && SetText(iface + "\\TypeLib", "Version", version);
        SysFreeString(typeName);
      }
      info->ReleaseTypeAttr(type);
    }
    info->Release();
    // The result is tested only after the name, attributes and type are released, so the early
    // return leaks none of them.
    if (!ok) return TYPE_E_REGISTRYACCESS;
  }
  return S_OK;
}

// The SYSKIND is ignored: the win32 subkey is used for every system kind.
HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND) {
  const std::string libGuid = GuidText(libID);
  const std::string version = VersionText(wVerMajor, wVerMinor);
  const std::string libKey = "TypeLib\\" + libGuid;
  const std::string key = libKey + "\\" + version;
  std::string path;
  // Only the exact version and locale will do here, without the fallbacks of FindRegistered. The
  // path itself is not used; reading it proves that the registration exists.
  if (!GetText(key + "\\" + Hex(lcid) + "\\win32", nullptr, &path)) return TYPE_E_REGISTRYACCESS;

  // The interfaces registered for exactly this library and version.
  for (const std::string& iid : SubKeys("Interface")) {
    std::string owner, ownerVersion;
    std::string iface = "Interface\\" + iid;
    // An interface since taken over by another library or version no longer matches and is kept.
    // Plain string comparison suffices because registration builds these texts with the same
    // helpers.
    if (!GetText(iface + "\\TypeLib", nullptr, &owner) || owner != libGuid) continue;
    if (!GetText(iface + "\\TypeLib", "Version", &ownerVersion) || ownerVersion != version) continue;
    if (!DeleteTree(iface)) return TYPE_E_REGISTRYACCESS;
  }
  bool ok = DeleteTree(key + "\\" + Hex(lcid));
  // The version key goes with its last locale.
  bool localesLeft = false;
  for (const std::string& sub : SubKeys(key))
    if (!SameName(Utf16(sub), u"FLAGS") && !SameName(Utf16(sub), u"HELPDIR")) localesLeft = true;
  if (ok && !localesLeft) ok = DeleteTree(key);
  // The library's own key goes only when no version is left under it.
  if (ok && SubKeys(libKey).empty()) ok = DeleteTree(libKey);
  return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}

HRESULT QueryPathOfRegTypeLib(REFGUID guid, USHORT wMaj, USHORT wMin, LCID lcid, BSTR* lpbstrPathName) {
  if (!lpbstrPathName) return E_INVALIDARG;
  *lpbstrPathName = nullptr;
  std::string path;
  // The path returned may belong to another minor version or locale than the one asked for, by the
  // fallbacks of FindRegistered.
  if (!FindRegistered(guid, wMaj, wMin, lcid, &path)) return TYPE_E_LIBNOTREGISTERED;
  *lpbstrPathName = NewBstr(Utf16(path));
  return *lpbstrPathName ? S_OK : E_OUTOFMEMORY;
}

HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib) {
  if (!pptlib) return E_INVALIDARG;
  *pptlib = nullptr;
  std::string path;
  if (!FindRegistered(rguid, wVerMajor, wVerMinor, lcid, &path)) return TYPE_E_LIBNOTREGISTERED;
  std::u16string wide = Utf16(path);
  // LoadTypeLib passes REGKIND_NONE, so loading a registered library does not write its
  // registration again.
  return LoadTypeLib(wide.c_str(), pptlib);
}
