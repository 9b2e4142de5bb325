// FileDetails.h: what the file list shows of one directory entry, kept
// apart from the list window so that the texts, the order and the reading
// of a folder can be checked on their own.
//
// An entry is the layer's find record (WIN32_FIND_DATAA); the list keeps
// one heap copy per item as its item data. Sizes are the full 64 bits of
// the record (nFileSizeHigh:nFileSizeLow), both in the size column and in
// the order by size, and write times are shown in the local time zone of
// the process (TZ), converted from the record's UTC. Type icons are cached
// per type name in a table sorted byte-wise and searched by bisection.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace folderscout {

// Sort keys of the file list: one letter per fixed column, and
// kSortFirstAddedColumn + i for added column i (i >= 4).
enum SortKey : LPARAM {
  kSortByName = 't',
  kSortBySize = 'r',
  kSortByType = 'n',
  kSortByDate = 'p',
  kSortFirstAddedColumn = 213,
};
// Keys up to this one are ordered by CompareListItems, later ones by the
// container.
constexpr LPARAM kLastBuiltInSortKey = 215;

using FindRecord = WIN32_FIND_DATAA;
using FindRecords = std::vector<std::unique_ptr<FindRecord>>;

// What ListFolder accepts of a folder's entries.
enum class ListMode {
  kFiles,             // everything but folders
  kFolders,           // folders without ".."
  kFoldersWithParent  // folders and ".." (absent at a root)
};

// Appends the entries of folder matching mask ("*.*" when empty) to names
// and records (either may be null) and answers how many were accepted,
// ".." not counted; with neither given it stops at the first accepted
// entry. "." never comes. -1 when the folder cannot be read; 0 when it
// holds nothing matching.
int ListFolder(ListMode mode, const std::string& folder, const std::string& mask,
               std::vector<std::string>* names, FindRecords* records);

// The folder with one closing separator ("\" unless it already ends with
// "\" or "/").
std::string WithSeparator(const std::string& folder);
// True for "/" and for a drive's root ("D:", "D:\", "D:/").
bool IsRootFolder(const std::string& folder);

bool IsFolder(const FindRecord& record);
bool IsParentEntry(const FindRecord& record);
unsigned long long FileSize(const FindRecord& record);

// The size column: " " for a folder, else "<n> KB" with n the size in
// whole kilobytes, 1 for anything below 1024 bytes.
std::string SizeColumnText(const FindRecord& record);
// The date column: " %d/%m/%Y %H:%M:%S" of the write time in local time.
std::string DateColumnText(const FILETIME& utc);

// The type shown when the shell knows no name for the file's type: the
// text after the name's last "." followed by " File" (just " File" without
// a ".").
std::string FallbackTypeName(const std::string& name);
// The cache key of types the shell has no name for.
extern const char kUnknownTypeKey[];  // "Unknown type"
// True when a file gets an image of its own rather than its type's:
// programs (.exe, .com), icons and cursors.
bool HasOwnIcon(const std::string& path, const std::string& typeName);

// The built-in order of two list items (negative: first goes first): ".."
// before everything, folders before files and among themselves by name,
// then by key; 0 for a missing record or a key it does not know.
int CompareListItems(const FindRecord* first, const FindRecord* second, LPARAM key);

// Image indexes by type name.
class TypeIconCache {
 public:
  // The image of the type, -1 when it has none yet.
  int Find(const std::string& typeName) const;
  void Insert(const std::string& typeName, int image);
  void Clear() { entries_.clear(); }
  size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string name;
    int image;
  };
  std::vector<Entry> entries_;  // sorted by name, byte-wise
};

}  // namespace folderscout
