// ProgIDs: HKCR\<ProgID>\CLSID names a class, HKCR\CLSID\{guid}\ProgID
// names it back.
#include <windows.h>

#include "com/activation/ClassRegistry.h"
#include "platform/wincomactivate.h"

#include <cstring>

using zk::com::ClassKeyPath;
using zk::com::ReadClassText;

// The registry path reports a damaged registry apart from an unknown ProgID, while a ProgID with
// no usable CLSID entry counts as an invalid class string.
HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
  if (!lpszProgID || !lpclsid) return E_INVALIDARG;
  *lpclsid = GUID_NULL;
  // Text that opens with a brace is parsed as a GUID without touching the registry, and the
  // parser's own result goes back unchanged.
  if (lpszProgID[0] == '{') return CLSIDFromString(lpszProgID, lpclsid);
  std::string progId = zk::com::NarrowText(lpszProgID);
  // A ProgID names one key; a backslash would reach into another one.
  if (!zk::com::IsSingleKeyName(progId)) return CO_E_CLASSSTRING;
  std::string text;
  LSTATUS status = ReadClassText(progId + "\\CLSID", "", &text);
  if (status == LSTATUS(ERROR_BADDB)) return REGDB_E_READREGDB;
  if (status != ERROR_SUCCESS) return CO_E_CLASSSTRING;
  std::u16string wide = zk::com::WideText(text);
  // A registered value that does not parse as a GUID gives the same error as a ProgID that is not
  // registered.
  return CLSIDFromString(wide.c_str(), lpclsid) == NOERROR ? S_OK : CO_E_CLASSSTRING;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) {
  if (!lplpszProgID) return E_INVALIDARG;
  *lplpszProgID = nullptr;
  std::string text;
  LSTATUS status = ReadClassText(ClassKeyPath(clsid, "ProgID"), "", &text);
  if (status == LSTATUS(ERROR_BADDB)) return REGDB_E_READREGDB;
  // An empty value counts as missing, so success never yields an empty ProgID.
  if (status != ERROR_SUCCESS || text.empty()) return REGDB_E_CLASSNOTREG;
  std::u16string wide = zk::com::WideText(text);
  // The caller frees this with CoTaskMemFree. The extra unit holds the terminating null, which the
  // memcpy below takes along from c_str().
  auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
  if (!out) return E_OUTOFMEMORY;
  std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(OLECHAR));
  *lplpszProgID = out;
  return S_OK;
}
