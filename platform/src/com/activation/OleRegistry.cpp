// What the registry tells about an embeddable class, under
// HKCR\CLSID\{clsid}: its user type names (the key's default value, and
// AuxUserType\2 and \3 for the short name and the application's), its
// verbs (Verb\<number> = "name,menu flags,attributes") and its
// miscellaneous status (MiscStatus, or MiscStatus\<aspect> for one aspect).
#include <windows.h>

#include "com/SnapshotEnum.h"
#include "com/activation/ClassRegistry.h"
#include "com/storage/Streams.h"
#include "platform/wincomole.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

using zk::com::ClassKeyPath;
using zk::com::ReadClassText;

namespace {

// Whether the class has its key at all; the look-ups below tell a class
// that is not registered from one that lacks a single entry.
HRESULT ClassKnown(REFCLSID clsid) {
  std::vector<std::string> subkeys;
  LSTATUS status = zk::com::ReadClassSubkeys(ClassKeyPath(clsid, ""), &subkeys);
  if (status == ERROR_SUCCESS) return S_OK;
  return status == LSTATUS(ERROR_BADDB) ? REGDB_E_READREGDB : REGDB_E_CLASSNOTREG;
}

// A whole decimal number (blanks around it taken); false for anything else.
bool ParseNumber(const std::string& text, long* value) {
  const char* begin = text.c_str();
  while (*begin == ' ') ++begin;
  if (!*begin) return false;
  char* end = nullptr;
  long v = std::strtol(begin, &end, 10);
  while (*end == ' ') ++end;
  if (*end) return false;
  *value = v;
  return true;
}

struct Verb {
  LONG number;
  std::u16string name;
  DWORD menuFlags;
  DWORD attributes;
};

// The verbs by number.
class VerbEnum final : public zk::com::SnapshotEnum<VerbEnum, IEnumOLEVERB, IID_IEnumOLEVERB, Verb> {
 public:
  explicit VerbEnum(std::vector<Verb> verbs) : SnapshotEnum(std::move(verbs)) {}
  // Each verb's name is the caller's, from the task allocator.
  HRESULT Next(ULONG celt, LPOLEVERB rgelt, ULONG* pceltFetched) override {
    return Fill(celt, rgelt, pceltFetched, [](const Verb& v, OLEVERB& entry) {
      entry.lVerb = v.number;
      entry.lpszVerbName = zk::com::TaskText(v.name);
      entry.fuFlags = v.menuFlags;
      entry.grfAttribs = v.attributes;
    });
  }
};

// "name,menu flags,attributes": the numbers are taken from the right, so a
// name may hold commas; a number not written is 0.
Verb ParseVerb(LONG number, const std::string& text) {
  Verb verb{number, {}, 0, 0};
  std::string name = text;
  std::vector<long> numbers;
  for (int i = 0; i < 2; ++i) {
    size_t comma = name.rfind(',');
    long v = 0;
    if (comma == std::string::npos || !ParseNumber(name.substr(comma + 1), &v)) break;
    numbers.insert(numbers.begin(), v);
    name.resize(comma);
  }
  verb.name = zk::com::WideText(name);
  if (numbers.size() > 0) verb.menuFlags = DWORD(numbers[0]);
  if (numbers.size() > 1) verb.attributes = DWORD(numbers[1]);
  return verb;
}

}  // namespace

HRESULT OleRegGetUserType(REFCLSID clsid, DWORD dwFormOfType, LPOLESTR* pszUserType) {
  if (!pszUserType) return E_INVALIDARG;
  *pszUserType = nullptr;
  if (dwFormOfType < USERCLASSTYPE_FULL || dwFormOfType > USERCLASSTYPE_APPNAME) return E_INVALIDARG;
  HRESULT known = ClassKnown(clsid);
  if (FAILED(known)) return known;
  std::string text;
  if (dwFormOfType != USERCLASSTYPE_FULL) {
    std::string aux = "AuxUserType\\" + std::to_string(dwFormOfType);
    if (ReadClassText(ClassKeyPath(clsid, aux.c_str()), "", &text) != ERROR_SUCCESS) text.clear();
  }
  // Without a short or application name, the full name stands for it.
  if (text.empty() && ReadClassText(ClassKeyPath(clsid, ""), "", &text) != ERROR_SUCCESS) text.clear();
  if (text.empty()) return REGDB_E_READREGDB;
  *pszUserType = zk::com::TaskText(zk::com::WideText(text));
  return *pszUserType ? S_OK : E_OUTOFMEMORY;
}

HRESULT OleRegEnumVerbs(REFCLSID clsid, IEnumOLEVERB** ppenum) {
  if (!ppenum) return E_INVALIDARG;
  *ppenum = nullptr;
  HRESULT known = ClassKnown(clsid);
  if (FAILED(known)) return known;
  std::vector<std::string> names;
  if (zk::com::ReadClassSubkeys(ClassKeyPath(clsid, "Verb"), &names) != ERROR_SUCCESS) return OLEOBJ_E_NOVERBS;
  std::vector<Verb> verbs;
  for (const std::string& name : names) {
    long number = 0;
    std::string text;
    if (!ParseNumber(name, &number)) continue;
    if (ReadClassText(ClassKeyPath(clsid, ("Verb\\" + name).c_str()), "", &text) != ERROR_SUCCESS) continue;
    verbs.push_back(ParseVerb(LONG(number), text));
  }
  if (verbs.empty()) return OLEOBJ_E_NOVERBS;
  std::stable_sort(verbs.begin(), verbs.end(), [](const Verb& a, const Verb& b) { return a.number < b.number; });
  *ppenum = new VerbEnum(std::move(verbs));
  return S_OK;
}

HRESULT OleRegGetMiscStatus(REFCLSID clsid, DWORD dwAspect, DWORD* pdwStatus) {
  if (!pdwStatus) return E_INVALIDARG;
  *pdwStatus = 0;
  HRESULT known = ClassKnown(clsid);
  if (FAILED(known)) return known;
  std::string text;
  std::string aspect = "MiscStatus\\" + std::to_string(dwAspect);
  if (ReadClassText(ClassKeyPath(clsid, aspect.c_str()), "", &text) != ERROR_SUCCESS &&
      ReadClassText(ClassKeyPath(clsid, "MiscStatus"), "", &text) != ERROR_SUCCESS)
    return S_OK;  // no status registered: none of the bits
  long value = 0;
  if (ParseNumber(text, &value)) *pdwStatus = DWORD(value);
  return S_OK;
}
