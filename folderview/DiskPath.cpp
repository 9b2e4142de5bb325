/*
 * Rebuilds a path from left to right with the names the disk holds. DiskSpelling cuts it at each
 * backslash and has FindPart look the piece up in the folder spelt so far, so a corrected parent
 * is what its children are searched in.
 */
#include "DiskPath.h"

#include "platform/winfile.h"

namespace folderscout {

namespace {

bool SameWithoutCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The name of `part` in folder (ending with "\"), "" when none matches.
std::string FindPart(const std::string& folder, const std::string& part) {
  if (GetFileAttributesA((folder + part).c_str()) != INVALID_FILE_ATTRIBUTES) return part;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return std::string();
  std::string best;
  do {
    const std::string name = found.cFileName;
    // The search promises no order, so the smallest match is kept: for "work", "WORK" wins over
    // "Work".
    if (name != "." && name != ".." && SameWithoutCase(name, part) && (best.empty() || name < best)) best = name;
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return best;
}

}  // namespace

std::string DiskSpelling(const std::string& path) {
  const size_t first = path.find('\\');
  if (first == std::string::npos) return path;
  std::string spelt = path.substr(0, first + 1);
  size_t start = first + 1;
  while (start < path.size()) {
    size_t cut = path.find('\\', start);
    const bool last = cut == std::string::npos;
    if (last) cut = path.size();
    const std::string part = path.substr(start, cut - start);
    const std::string name = part.empty() ? part : FindPart(spelt, part);
    // Also taken for an empty part: a path starting with two backslashes comes back unchanged.
    if (name.empty()) return spelt + path.substr(start);
    spelt += name;
    if (!last) spelt += '\\';
    // After a closing backslash start equals the path's size, which ends the loop.
    start = cut + 1;
  }
  return spelt;
}

}  // namespace folderscout
