// LoadStringA and LoadStringW over the string blocks of a module.
//
// String uID lives in the RT_STRING resource numbered uID / 16 + 1, at place
// uID % 16 of its block. The wide form may hand out a pointer into the
// block: resource bytes stay put while the module stays loaded.
#include <windows.h>

#include <string.h>

#include <algorithm>
#include <string>

#include "../LastError.h"
#include "ResourceTemplates.h"

namespace zk {
namespace {

// The string's units inside the module's block, or null (with the last
// error set) when the module has no such string.
const WCHAR* FindString(HINSTANCE instance, UINT id, int& length) {
  length = 0;
  if (id > 0xFFFF) return Fail<const WCHAR*>(ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  if (!FindResourceBytes(instance, MAKEINTRESOURCEA(id / kStringsPerBlock + 1), RT_STRING, bytes, size))
    return nullptr;
  StringBlock block;
  if (!ParseStringBlock(bytes, size, block))
    return Fail<const WCHAR*>(ERROR_RESOURCE_DATA_NOT_FOUND, nullptr);
  const int place = int(id % kStringsPerBlock);
  length = int(block.Strings[place].size());
  if (length == 0) return Fail<const WCHAR*>(ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
  return reinterpret_cast<const WCHAR*>(bytes + block.Offsets[place]);
}

}  // namespace
}  // namespace zk

extern "C" {

int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax < 0) return zk::Fail<int>(ERROR_INVALID_PARAMETER, 0);
  int length = 0;
  const WCHAR* text = zk::FindString(hInstance, uID, length);
  if (cchBufferMax == 0) {
    // The caller's buffer holds a pointer to the string itself.
    *reinterpret_cast<const WCHAR**>(lpBuffer) = text;
    return text ? length : 0;
  }
  lpBuffer[0] = 0;
  if (!text) return 0;
  const int copied = std::min(length, cchBufferMax - 1);
  // The block's units may sit on an odd address in a copy of resource bytes.
  memcpy(lpBuffer, text, size_t(copied) * sizeof(WCHAR));
  lpBuffer[copied] = 0;
  return copied;
}

int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax <= 0) return zk::Fail<int>(ERROR_INVALID_PARAMETER, 0);
  lpBuffer[0] = 0;
  int length = 0;
  const WCHAR* text = zk::FindString(hInstance, uID, length);
  if (!text) return 0;
  std::u16string units(size_t(length), u'\0');
  memcpy(&units[0], text, size_t(length) * sizeof(WCHAR));
  const int bytes = WideCharToMultiByte(CP_ACP, 0, units.data(), length, nullptr, 0, nullptr, nullptr);
  std::string narrow(size_t(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, units.data(), length, &narrow[0], bytes, nullptr, nullptr);
  const int copied = std::min(int(narrow.size()), cchBufferMax - 1);
  memcpy(lpBuffer, narrow.data(), size_t(copied));
  lpBuffer[copied] = 0;
  return copied;
}

}  // extern "C"
