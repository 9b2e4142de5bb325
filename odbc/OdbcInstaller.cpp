#include "OdbcInstaller.h"

#include <odbcinst.h>
#include <stdlib.h>
#include <string.h>

#include "OdbcInstallerLoader.h"

namespace {

typedef BOOL (*ConfigDataSourceEntry)(HWND, WORD, LPCSTR, LPCSTR);

// The three decimal numbers of a version text; false when the first two
// are not there.
bool VersionParts(const char* text, long parts[3]) {
  parts[0] = parts[1] = parts[2] = 0;
  if (!text) return false;
  const char* at = text;
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    parts[i] = strtol(at, &end, 10);
    if (end == at) return i >= 2;  // a missing third part counts as 0
    if (*end != '.') return i >= 1;
    at = end + 1;
  }
  return true;
}

}  // namespace

bool VersionTakesSystemRequests(const char* versionText) {
  long parts[3];
  if (!VersionParts(versionText, parts)) return false;
  return parts[0] >= 2 && parts[1] >= 50 && parts[2] >= 0;
}

char* InstallerAttributeList(const char* text, int32_t* size) {
  const size_t n = text ? strlen(text) : 0;
  // At most the text's bytes, one terminator per piece and the closing one.
  char* list = static_cast<char*>(calloc(n + 2, 1));
  if (!list) {
    *size = 0;
    return nullptr;
  }
  size_t out = 0;
  size_t start = 0;
  for (size_t i = 0; i <= n; ++i) {
    if (i < n && text[i] != ';') continue;
    if (i > start) {
      memcpy(list + out, text + start, i - start);
      out += i - start;
      list[out++] = 0;
    }
    start = i + 1;
  }
  list[out++] = 0;
  if (out == 1) list[out++] = 0;  // an empty list is still two zeros
  *size = static_cast<int32_t>(out);
  return list;
}

void FreeInstallerAttributeList(char* list) { free(list); }

bool InstallerConfigDataSource(uint32_t window, uint16_t request, const char* driver, const char* attributes) {
  auto entry = reinterpret_cast<ConfigDataSourceEntry>(InstallerFunction("SQLConfigDataSource", window));
  if (!entry) return false;
  int32_t size = 0;
  char* list = InstallerAttributeList(attributes, &size);
  if (!list) return false;
  HWND parent = reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
  BOOL answer = entry(parent, request, driver, list);
  FreeInstallerAttributeList(list);
  return answer != 0;
}
