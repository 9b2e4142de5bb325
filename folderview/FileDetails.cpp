/*
 * Reads a folder into find records and derives from each record the texts, the order and the icon
 * choice a list needs. ListFolder filters and copies the entries; the column functions and
 * CompareListItems then work on single records and keep no state. Only TypeIconCache holds data
 * between calls, and Find relies on the sorted order that Insert maintains.
 */
#include "FileDetails.h"

#include <strings.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace folderscout {

const char kUnknownTypeKey[] = "Unknown type";

std::string WithSeparator(const std::string& folder) {
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder;
  return folder + "\\";
}

bool IsRootFolder(const std::string& folder) {
  if (folder == "/" || folder == "\\") return true;
  bool drive = folder.size() >= 2 && folder[1] == ':' &&
               ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z'));
  return drive && (folder.size() == 2 || (folder.size() == 3 && (folder[2] == '\\' || folder[2] == '/')));
}

bool IsFolder(const FindRecord& record) { return (record.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

bool IsParentEntry(const FindRecord& record) { return std::strcmp(record.cFileName, "..") == 0; }

unsigned long long FileSize(const FindRecord& record) {
  // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32: high 1
  // and low 0 give 4294967296.
  return (static_cast<unsigned long long>(record.nFileSizeHigh) << 32) | record.nFileSizeLow;
}

int ListFolder(ListMode mode, const std::string& folder, const std::string& mask,
               std::vector<std::string>* names, FindRecords* records) {
  std::string pattern = WithSeparator(folder) + (mask.empty() ? "*.*" : mask);
  FindRecord found;
  HANDLE find = FindFirstFileA(pattern.c_str(), &found);
  // The search fails both for an empty match and for an unreadable folder; only the last error
  // tells them apart.
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : -1;
  const bool root = IsRootFolder(folder);
  const bool quickTest = names == nullptr && records == nullptr;
  int count = 0;
  do {
    if (std::strcmp(found.cFileName, ".") == 0) continue;
    const bool parent = IsParentEntry(found);
    const bool folderEntry = IsFolder(found);
    bool accepted;
    switch (mode) {
      case ListMode::kFiles: accepted = !folderEntry; break;
      case ListMode::kFolders: accepted = folderEntry && !parent; break;
      default: accepted = folderEntry && !(parent && root); break;
    }
    if (!accepted) continue;
    // The parent entry is handed out but not counted: ".." and two sub-folders give three records
    // and the answer 2.
    if (!parent) ++count;
    if (names) names->push_back(found.cFileName);
    // Each record is a copy of its own, because the next FindNextFileA overwrites found.
    if (records) records->push_back(std::make_unique<FindRecord>(found));
    if (quickTest && !parent) break;
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return count;
}

std::string SizeColumnText(const FindRecord& record) {
  if (IsFolder(record)) return " ";
  unsigned long long size = FileSize(record);
  // Rounds down, except below one kilobyte: 0 and 2047 bytes both show 1 KB, 2048 bytes show 2 KB.
  unsigned long long kilobytes = size < 1024 ? 1 : size >> 10;
  char text[32];
  std::snprintf(text, sizeof text, "%llu KB", kilobytes);
  return text;
}

std::string DateColumnText(const FILETIME& utc) {
  // FILETIME counts 100 ns steps from 1601-01-01 UTC.
  const unsigned long long ticks =
      (static_cast<unsigned long long>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
  // The seconds from 1601 to 1970, where time_t starts: 116444736000000000 ticks become 0. The
  // arithmetic is signed, so earlier times come out negative.
  const long long kEpochDifference = 11644473600LL;
  time_t seconds = static_cast<time_t>(static_cast<long long>(ticks / 10000000ULL) - kEpochDifference);
  struct tm local;
  if (!localtime_r(&seconds, &local)) return " ";
  char text[40];
  strftime(text, sizeof text, " %d/%m/%Y %H:%M:%S", &local);
  return text;
}

std::string FallbackTypeName(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return " File";
  // Only the last dot counts: "a.tar.gz" gives "gz File", and a name ending in a dot gives "
  // File".
  return name.substr(dot + 1) + " File";
}

static bool EndsWithNoCase(const std::string& text, const char* tail) {
  size_t n = std::strlen(tail);
  // The length is tested first, or the pointer could start before the text.
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, tail) == 0;
}

bool HasOwnIcon(const std::string& path, const std::string& typeName) {
  if (path.size() > 4 && (EndsWithNoCase(path, ".exe") || EndsWithNoCase(path, ".com"))) return true;
  return strcasecmp(typeName.c_str(), "Icon") == 0 || strcasecmp(typeName.c_str(), "Cursor") == 0;
}

// The extension for the order by type: from the last "." of the short name,
// or of the name when the short name has none.
static const char* Extension(const FindRecord& record) {
  // The short name can cut the extension: "page.html" with the short name "PAGE~1.HTM" is ordered
  // under ".HTM". The result points into the record, and is null when neither name has a dot.
  const char* dot = std::strrchr(record.cAlternateFileName, '.');
  if (!dot) dot = std::strrchr(record.cFileName, '.');
  return dot;
}


int CompareListItems(const FindRecord* first, const FindRecord* second, LPARAM key) {
  if (!first || !second) return 0;
  // Relies on a list holding at most one parent entry, since the second record is not looked at
  // here.
  if (IsParentEntry(*first)) return -1;
  if (IsParentEntry(*second)) return 1;
  const bool folder1 = IsFolder(*first), folder2 = IsFolder(*second);
  if (folder1 != folder2) return folder1 ? -1 : 1;
  // Sub-folders ignore the chosen key, so sorting by size or date still leaves them in name order.
  if (folder1) key = kSortByName;
  switch (key) {
    case kSortByType: {
      const char* ext1 = Extension(*first);
      const char* ext2 = Extension(*second);
      // Files without an extension come before those with one; equal extensions fall back to the
      // name.
      if (!ext1 && !ext2) return strcasecmp(first->cFileName, second->cFileName);
      if (!ext1) return -1;
      if (!ext2) return 1;
      int order = strcasecmp(ext1, ext2);
      return order ? order : strcasecmp(first->cFileName, second->cFileName);
    }
    case kSortByName: return strcasecmp(first->cFileName, second->cFileName);
    case kSortByDate: {
      const FILETIME& a = first->ftLastWriteTime;
      const FILETIME& b = second->ftLastWriteTime;
      // The low halves count only when the high halves are equal.
      if (a.dwHighDateTime != b.dwHighDateTime) return a.dwHighDateTime < b.dwHighDateTime ? -1 : 1;
      return a.dwLowDateTime == b.dwLowDateTime ? 0 : a.dwLowDateTime < b.dwLowDateTime ? -1 : 1;
    }
    case kSortBySize: {
      unsigned long long a = FileSize(*first), b = FileSize(*second);
      // Compared rather than subtracted, because a 64-bit difference would not fit the int result.
      return a == b ? 0 : a < b ? -1 : 1;
    }
    default: return 0;
  }
}

int TypeIconCache::Find(const std::string& typeName) const {
  auto at = std::lower_bound(entries_.begin(), entries_.end(), typeName,
                             [](const Entry& e, const std::string& name) { return e.name < name; });
  // The bisection yields the first name not below the wanted one, so equality must still be
  // tested.
  return at != entries_.end() && at->name == typeName ? at->image : -1;
}

void TypeIconCache::Insert(const std::string& typeName, int image) {
  auto at = std::lower_bound(entries_.begin(), entries_.end(), typeName,
                             [](const Entry& e, const std::string& name) { return e.name < name; });
  if (at != entries_.end() && at->name == typeName) {
    at->image = image;
    return;
  }
  // Inserting at the position found keeps the table sorted for the next search.
  entries_.insert(at, Entry{typeName, image});
}

}  // namespace folderscout
