// The reader of the trash's ".trashinfo" records (see platform/winfileop.h).
// It takes the file's text alone, so that the fuzz target can drive it.
#include "platform/winfileop.h"

#include <string>

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ZkReadTrashInfo(const std::string& text, ZkTrashInfo& info) {
  bool header = false, havePath = false, haveDate = false;
  std::string path, date;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!header) {
      if (line.empty()) continue;
      if (line != "[Trash Info]") return false;
      header = true;
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') break;  // another group: the record's keys are all read
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    if (key == "Path" && !havePath) {
      path = value;
      havePath = true;
    } else if (key == "DeletionDate" && !haveDate) {
      date = value;
      haveDate = true;
    }
  }
  if (!havePath || !haveDate || path.empty()) return false;
  std::string decoded;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      decoded += path[i];
      continue;
    }
    if (i + 2 >= path.size()) return false;
    const int high = HexValue(path[i + 1]), low = HexValue(path[i + 2]);
    if (high < 0 || low < 0) return false;
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  if (decoded.empty() || decoded.find('\0') != std::string::npos) return false;
  // Restoring must not climb out of the place the record names.
  for (size_t start = 0; start <= decoded.size();) {
    size_t slash = decoded.find('/', start);
    if (slash == std::string::npos) slash = decoded.size();
    if (decoded.compare(start, slash - start, "..") == 0 && slash - start == 2) return false;
    start = slash + 1;
  }
  info.path = decoded;
  info.deletionDate = date;
  return true;
}
