// FindFirstVolumeA and its family over the mounted block devices.
#include <windows.h>
#include "platform/winvolume.h"

#include "HandleTable.h"
#include "LastError.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Guards the string behind MountInfoPath, so take it before touching that reference.
std::mutex& HookLock() {
  static std::mutex lock;
  return lock;
}

// Empty stands for /proc/self/mountinfo; readers make that substitution themselves.
std::string& MountInfoPath() {
  static std::string path;
  return path;
}

// The UUID /dev/disk/by-uuid gives the device, when it has the GUID form.
std::string UuidOf(unsigned major, unsigned minor) {
  DIR* folder = opendir("/dev/disk/by-uuid");
  if (!folder) return std::string();
  std::string found;
  while (struct dirent* item = readdir(folder)) {
    std::string name = item->d_name;
    struct stat st;
    // A GUID has 32 hex digits and 4 dashes, 36 characters, so "." and ".." and shorter ids drop
    // out here. stat follows the links in this folder to the device node.
    if (name.size() != 36 || stat(("/dev/disk/by-uuid/" + name).c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
      continue;
    // st_rdev is the number of the device the node stands for; st_dev would be that of the file
    // system holding the node.
    if (::major(st.st_rdev) != major || ::minor(st.st_rdev) != minor) continue;
    bool guid = true;
    for (size_t i = 0; i < name.size(); ++i) {
      bool dash = i == 8 || i == 13 || i == 18 || i == 23;
      if (dash ? name[i] != '-' : !isxdigit(static_cast<unsigned char>(name[i]))) guid = false;
    }
    if (guid) {
      found = name;
      break;
    }
  }
  closedir(folder);
  // Lower case matches the %x digits of the names made up in VolumeNames.
  for (char& c : found) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return found;
}

// The volume names of the mounted devices, in the order of first mounts.
std::vector<std::string> VolumeNames() {
  std::string path;
  {
    // The path is copied under the lock, so the file is read without holding it.
    std::lock_guard<std::mutex> hold(HookLock());
    path = MountInfoPath().empty() ? "/proc/self/mountinfo" : MountInfoPath();
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  if (in) text << in.rdbuf();
  std::vector<std::string> names;
  std::set<std::pair<unsigned, unsigned>> seen;
  for (const ZkMountEntry& entry : ZkParseMountInfo(text.str())) {
    // Major 0 marks mounts without a block device of their own, such as proc or tmpfs. The set
    // keeps a device mounted at several places to one name, at its first position.
    if (entry.major == 0 || !seen.insert({entry.major, entry.minor}).second) continue;
    std::string guid = UuidOf(entry.major, entry.minor);
    if (guid.empty()) {
      char made[40];
      // Device 8:1 becomes 00000008-0000-0000-0000-000000000001, which stays the same for as long
      // as the device keeps its numbers.
      snprintf(made, sizeof made, "%08x-0000-0000-0000-%012x", entry.major, entry.minor);
      guid = made;
    }
    names.push_back("\\\\?\\Volume{" + guid + "}\\");
  }
  return names;
}

// One running enumeration: the names as they were when it began, so later mounts don't shift it.
// next_ is the index of the name to hand out next, and lock_ guards it.
class VolumeSearch : public zk::KernelObject {
 public:
  explicit VolumeSearch(std::vector<std::string> names) : KernelObject(zk::HandleKind::VolumeSearch), names_(std::move(names)) {}
  bool ClosesWithCloseHandle() const override { return false; }
  std::vector<std::string> names_;
  size_t next_ = 0;
  std::mutex lock_;
};

// The length counts the terminator: a 49-character volume name needs 50. On failure the buffer is
// left untouched.
bool PutName(const std::string& name, LPSTR buffer, DWORD length) {
  if (!buffer || length <= name.size()) return zk::Fail<bool>(ERROR_FILENAME_EXCED_RANGE, false);
  memcpy(buffer, name.c_str(), name.size() + 1);
  return true;
}

}  // namespace

std::vector<ZkMountEntry> ZkMountedEntries() {
  std::string path;
  {
    std::lock_guard<std::mutex> hold(HookLock());
    path = MountInfoPath().empty() ? "/proc/self/mountinfo" : MountInfoPath();
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  if (in) text << in.rdbuf();
  return ZkParseMountInfo(text.str());
}

// Null or an empty string brings back the default path. Searches already open keep their names.
void ZkSetMountInfoPath(const char* path) {
  std::lock_guard<std::mutex> hold(HookLock());
  MountInfoPath() = path ? path : "";
}

extern "C" {

HANDLE FindFirstVolumeA(LPSTR lpszVolumeName, DWORD cchBufferLength) {
  std::vector<std::string> names = VolumeNames();
  if (names.empty()) return zk::Fail<HANDLE>(ERROR_NO_MORE_FILES, INVALID_HANDLE_VALUE);
  // Copied before the search exists, so a short buffer leaves no handle to close, and before names
  // is moved from.
  if (!PutName(names[0], lpszVolumeName, cchBufferLength)) return INVALID_HANDLE_VALUE;
  auto search = std::make_shared<VolumeSearch>(std::move(names));
  search->next_ = 1;
  HANDLE handle = zk::RegisterHandle(search);
  return handle ? handle : INVALID_HANDLE_VALUE;
}

BOOL FindNextVolumeA(HANDLE hFindVolume, LPSTR lpszVolumeName, DWORD cchBufferLength) {
  auto search = zk::LookupHandleOf<VolumeSearch>(hFindVolume, zk::HandleKind::VolumeSearch);
  if (!search) return zk::Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  std::lock_guard<std::mutex> hold(search->lock_);
  // next_ stays at the end, so further calls fail the same way.
  if (search->next_ >= search->names_.size()) return zk::Fail<BOOL>(ERROR_NO_MORE_FILES, FALSE);
  // A name that does not fit stays next, as the caller will ask again.
  if (!PutName(search->names_[search->next_], lpszVolumeName, cchBufferLength)) return FALSE;
  ++search->next_;
  return TRUE;
}

BOOL FindVolumeClose(HANDLE hFindVolume) {
  // The kind is checked first, so a handle of another kind is refused and stays registered.
  if (!zk::LookupHandleOf<VolumeSearch>(hFindVolume, zk::HandleKind::VolumeSearch)) return zk::Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  zk::UnregisterHandle(hFindVolume);
  return TRUE;
}

}  // extern "C"
