// The registered ActiveX controls of the machine, as pairs of their
// description and ProgID (ComObj::CreateControlList).
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "ComObj.h"
#include "ComObjText.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkResults.h"
#include "platform/wincomactivate.h"
#include "platform/winreg.h"

namespace {

// The default value of a key as text, read at the size the registry
// gives; false when the key or the value is missing.
bool ReadDefaultValue(HKEY root, const std::string& path, std::string* text) {
  HKEY key = 0;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  LSTATUS status = RegQueryValueExA(key, nullptr, nullptr, nullptr, nullptr, &size);
  std::vector<BYTE> data;
  while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
    data.assign(size + 1, 0);
    DWORD room = size;
    status = RegQueryValueExA(key, nullptr, nullptr, nullptr, data.data(), &room);
    if (status == ERROR_SUCCESS) {
      text->assign(reinterpret_cast<const char*>(data.data()), strnlen(reinterpret_cast<const char*>(data.data()), room));
      break;
    }
    if (status != ERROR_MORE_DATA || room <= size) break;
    size = room;  // changed meanwhile: read again at its new size
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

bool KeyExists(HKEY root, const std::string& path) {
  HKEY key = 0;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void SetPair(Variable& pair, const char* first, const char* second) {
  pair.Init(ZV_VECTOR, static_cast<int32_t>(0));
  pair.SetDim(2);
  if (pair.GetDim() != 2) return;
  pair.GetArray()[0] = first;
  pair.GetArray()[1] = second;
}

}  // namespace

void ComObjCreateControlList(VarRegister& result, VarRegister*, int, void*) {
  // Every length comes from the registry's own answer: descriptions and
  // key paths of any size are listed whole.
  std::vector<std::pair<std::string, std::string>> found;
  std::vector<char> name(256);  // a key name has at most 255 characters
  for (DWORD index = 0;; ++index) {
    DWORD length = static_cast<DWORD>(name.size());
    const LSTATUS status =
        RegEnumKeyExA(HKEY_CLASSES_ROOT, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_MORE_DATA) {
      name.resize(name.size() * 2);
      --index;
      continue;
    }
    if (status != ERROR_SUCCESS) break;
    const std::string key(name.data(), length);
    std::string description;
    if (!ReadDefaultValue(HKEY_CLASSES_ROOT, key, &description)) description.clear();
    std::string clsidText;
    if (!ReadDefaultValue(HKEY_CLASSES_ROOT, key + "\\CLSID", &clsidText) || clsidText.empty()) continue;
    const std::string classKey = "CLSID\\" + clsidText + "\\";
    if (!KeyExists(HKEY_CLASSES_ROOT, classKey + "Control")) continue;
    if (!KeyExists(HKEY_CLASSES_ROOT, classKey + "InprocServer32") &&
        !KeyExists(HKEY_CLASSES_ROOT, classKey + "LocalServer32"))
      continue;
    const std::u16string wideClsid = ComWideText(clsidText.c_str());
    CLSID clsid;
    if (FAILED(CLSIDFromString(reinterpret_cast<LPCOLESTR>(wideClsid.c_str()), &clsid))) continue;
    LPOLESTR progId = nullptr;
    if (FAILED(ProgIDFromCLSID(clsid, &progId)) || !progId) continue;
    std::pair<std::string, std::string> entry(description, ComAnsiText(progId));
    CoTaskMemFree(progId);
    if (!found.empty() && found.back() == entry) continue;
    found.push_back(entry);
  }
  Variable& target = Designated(result.GetVar());
  target.Init(ZV_VECTOR, static_cast<int32_t>(0));
  target.SetDim(static_cast<int32_t>(found.size()));
  if (target.GetDim() != static_cast<int32_t>(found.size())) return;
  for (size_t i = 0; i < found.size(); ++i)
    SetPair(target.GetArray()[i], found[i].first.c_str(), found[i].second.c_str());
}

