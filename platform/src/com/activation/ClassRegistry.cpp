// Reading the class keys of HKEY_CLASSES_ROOT.
#include "com/activation/ClassRegistry.h"

#include <windows.h>

#include "platform/wintext.h"

namespace zk::com {

// Builds registry paths from GUIDs, converts text between wide and narrow characters, and reads
// string values and subkey names under a class path. ClassKeyPath output feeds ReadClassText and
// ReadClassSubkeys, which open the key for one call, close it and answer with a registry status.
// The functions share no state. Neither reader runs IsSingleKeyName, so a caller that puts outside
// text into a path has to test it first.
std::string GuidKeyText(REFGUID guid) {
  OLECHAR wide[GUID_STRING_CHARS + 1];
  StringFromGUID2(guid, wide, GUID_STRING_CHARS + 1);
  return std::string(wide, wide + GUID_STRING_CHARS);
}

std::string NarrowText(LPCOLESTR text) {
  if (!text || !*text) return std::string();
  int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // A size of 0 is a failed conversion and 1 is the closing 0 alone; both give an empty string.
  if (size <= 1) return std::string();
  std::string out(size_t(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), size, nullptr, nullptr);
  // The -1 length makes the count include the closing 0: "AB" gives size 3, and the string is cut
  // back to 2.
  out.resize(size_t(size - 1));
  return out;
}

std::u16string WideText(const std::string& text) {
  if (text.empty()) return std::u16string();
  int size = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  std::u16string out(size_t(size), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), out.data(), size);
  return out;
}

bool IsSingleKeyName(const std::string& name) {
  return !name.empty() && name.find('\\') == std::string::npos && name.size() <= ZK_REG_MAX_KEY_NAME;
}

LSTATUS ReadClassText(const std::string& path, const char* valueName, std::string* text) {
  HKEY key = 0;
  LSTATUS status = RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key);
  if (status != ERROR_SUCCESS) return status;
  // The registry tells the size it needs, so a long value is read whole.
  std::vector<BYTE> buffer(256);
  for (;;) {
    DWORD type = 0, size = DWORD(buffer.size());
    status = RegQueryValueExA(key, valueName, nullptr, &type, buffer.data(), &size);
    if (status == ERROR_MORE_DATA) {
      // The value may change between two queries, so the loop asks again with the larger buffer
      // instead of assuming that the second call succeeds.
      buffer.resize(size_t(size) + 1);
      continue;
    }
    if (status == ERROR_SUCCESS && type != REG_SZ && type != REG_EXPAND_SZ) status = ERROR_FILE_NOT_FOUND;
    if (status == ERROR_SUCCESS) {
      // The stored size normally counts the closing 0, but a value can be written without one:
      // "abc" may arrive as 4 bytes or 3, and both yield length 3.
      size_t length = size;
      while (length > 0 && buffer[length - 1] == 0) --length;
      text->assign(reinterpret_cast<const char*>(buffer.data()), length);
    }
    break;
  }
  RegCloseKey(key);
  return status;
}

LSTATUS ReadClassSubkeys(const std::string& path, std::vector<std::string>* names) {
  HKEY key = 0;
  LSTATUS status = RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key);
  if (status != ERROR_SUCCESS) return status;
  names->clear();
  for (DWORD index = 0;; ++index) {
    char name[ZK_REG_MAX_KEY_NAME + 1];
    // Reset on each pass, because the call overwrites it with the length of the name it found.
    DWORD length = sizeof name;
    status = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) break;
    names->emplace_back(name, length);
  }
  RegCloseKey(key);
  // Running out of subkeys is the normal end of the loop; after another error `names` keeps what
  // was read so far.
  return status == ERROR_NO_MORE_ITEMS ? ERROR_SUCCESS : status;
}

std::string ClassKeyPath(REFCLSID clsid, const char* sub) {
  std::string path = "CLSID\\" + GuidKeyText(clsid);
  if (sub && *sub) {
    path += '\\';
    path += sub;
  }
  return path;
}

}  // namespace zk::com
