// FindFirstFileA / FindNextFileA / FindClose over opendir.
//
// The matching names are read and sorted when the search starts (Linux lists
// a folder in no useful order; NTFS lists it sorted), and each entry's status
// is read when it is handed out.
#include <windows.h>

#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "FileInfo.h"
#include "HandleTable.h"
#include "LastError.h"

namespace zk {
namespace {

class FindObject : public KernelObject {
 public:
  FindObject(std::string folder, std::vector<std::string> names)
      : KernelObject(HandleKind::Find), folder_(std::move(folder)), names_(std::move(names)) {}

  bool ClosesWithCloseHandle() const override { return false; }

  // Fills `data` with the next entry that still exists; false at the end.
  bool Next(WIN32_FIND_DATAA* data) {
    std::lock_guard<std::mutex> guard(lock_);
    while (next_ < names_.size()) {
      const std::string& name = names_[next_++];
      if (Describe(name, data)) return true;
    }
    return false;
  }

 private:
  bool Describe(const std::string& name, WIN32_FIND_DATAA* data) const {
    std::string path = folder_ == "/" ? "/" + name : folder_ + "/" + name;
    // The 64-bit status: the plain one fails (EOVERFLOW) for files of 2 GB
    // and more on the 32-bit build, which would drop them from the listing.
    struct stat64 st;
    if (stat64(path.c_str(), &st) != 0 && lstat64(path.c_str(), &st) != 0) return false;  // gone meanwhile
    memset(data, 0, sizeof *data);
    struct stat mode = {};
    mode.st_mode = st.st_mode;
    data->dwFileAttributes = FileAttributes(name.c_str(), mode);
    data->ftCreationTime = FileTimeOf(st.st_ctim);
    data->ftLastAccessTime = FileTimeOf(st.st_atim);
    data->ftLastWriteTime = FileTimeOf(st.st_mtim);
    if (!S_ISDIR(st.st_mode)) {
      uint64_t size = static_cast<uint64_t>(st.st_size);
      data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
      data->nFileSizeLow = static_cast<DWORD>(size);
    }
    strncpy(data->cFileName, name.c_str(), MAX_PATH - 1);
    return true;
  }

  const std::string folder_;               // native folder of the search
  const std::vector<std::string> names_;   // matching names, sorted
  std::mutex lock_;                        // guards next_
  size_t next_ = 0;                        // index of the next name to hand out
};

// `*` matches any run of characters, `?` any one character; case-sensitive.
bool MatchesWildcard(const char* pattern, const char* name) {
  const char* star = nullptr;   // position after the last `*` seen
  const char* resume = nullptr;  // where the name resumes after that `*`
  while (*name) {
    if (*pattern == '*') {
      star = ++pattern;
      resume = name;
    } else if (*pattern == '?' || *pattern == *name) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

// Windows lets a pattern ending in ".*" match names without any extension,
// which is why "*.*" matches every name.
bool Matches(const std::string& pattern, const char* name) {
  if (MatchesWildcard(pattern.c_str(), name)) return true;
  size_t n = pattern.size();
  if (n >= 2 && pattern.compare(n - 2, 2, ".*") == 0 && !strchr(name, '.')) {
    return MatchesWildcard(pattern.substr(0, n - 2).c_str(), name);
  }
  return false;
}

}  // namespace
}  // namespace zk

extern "C" {

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  if (!lpFileName || !lpFindFileData) return zk::Fail<HANDLE>(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  std::string native = ZkNativePath(lpFileName);
  size_t slash = native.rfind('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));
  std::string pattern = slash == std::string::npos ? native : native.substr(slash + 1);
  if (pattern.empty()) return zk::Fail<HANDLE>(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);

  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    DWORD error = (errno == ENOENT || errno == ENOTDIR) ? ERROR_PATH_NOT_FOUND : zk::Win32ErrorFromErrno(errno);
    return zk::Fail<HANDLE>(error, INVALID_HANDLE_VALUE);
  }
  std::vector<std::string> names;
  while (struct dirent* entry = readdir(dir)) {
    if (zk::Matches(pattern, entry->d_name)) names.emplace_back(entry->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());

  auto search = std::make_shared<zk::FindObject>(folder, std::move(names));
  if (!search->Next(lpFindFileData)) return zk::Fail<HANDLE>(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  HANDLE handle = zk::RegisterHandle(search);
  return handle ? handle : INVALID_HANDLE_VALUE;
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  auto search = zk::LookupHandleOf<zk::FindObject>(hFindFile, zk::HandleKind::Find);
  if (!search) return zk::Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  if (!lpFindFileData) return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  if (!search->Next(lpFindFileData)) return zk::Fail<BOOL>(ERROR_NO_MORE_FILES, FALSE);
  return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
  auto search = zk::LookupHandleOf<zk::FindObject>(hFindFile, zk::HandleKind::Find);
  if (!search || !zk::UnregisterHandle(hFindFile)) return zk::Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  return TRUE;
}

}  // extern "C"
