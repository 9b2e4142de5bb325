// The reader of mountinfo lines, apart from the volume calls so that it can
// be run on its own over any bytes.
#include "platform/winvolume.h"

#include <cstdlib>
#include <sstream>

namespace {

// Undoes the kernel's \ooo escapes (space, tab, newline, backslash).
std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string::npos) {
        unsigned value = std::strtoul(digits.c_str(), nullptr, 8);
        if (value <= 0xFF) {
          out += static_cast<char>(value);
          i += 3;
          continue;
        }
      }
    }
    out += field[i];
  }
  return out;
}

// A decimal number of at most nine digits, the whole field.
bool ParseNumber(const std::string& text, unsigned* value) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *value = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
  return true;
}

}  // namespace

std::vector<ZkMountEntry> ZkParseMountInfo(const std::string& text) {
  std::vector<ZkMountEntry> entries;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string field; in >> field;) fields.push_back(field);
    // id, parent, major:minor, root, mount point, options, optional fields
    // ending at "-", then type, source and super-block options.
    size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (fields.size() < 6 || dash + 2 >= fields.size()) continue;
    unsigned id, parent;
    if (!ParseNumber(fields[0], &id) || !ParseNumber(fields[1], &parent)) continue;
    const std::string& device = fields[2];
    size_t colon = device.find(':');
    ZkMountEntry entry;
    if (colon == std::string::npos || !ParseNumber(device.substr(0, colon), &entry.major) ||
        !ParseNumber(device.substr(colon + 1), &entry.minor))
      continue;
    entry.root = Unescape(fields[3]);
    entry.mountPoint = Unescape(fields[4]);
    entry.fsType = fields[dash + 1];
    entry.source = Unescape(fields[dash + 2]);
    entries.push_back(entry);
  }
  return entries;
}
