// GetDriveTypeA and GetVolumeInformationA: the mount holding a folder, its
// kind and its label.
#include "platform/windrive.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <string>

#include "LastError.h"
#include "platform/winfile.h"
#include "platform/winvolume.h"
#include "volumes/DriveLetters.h"

namespace {

std::mutex& HookLock() {
  static std::mutex lock;
  return lock;
}

// Read and written under HookLock(). Empty means no override, so LabelFolder() falls back to the
// system's folder.
std::string& LabelFolderHook() {
  static std::string folder;
  return folder;
}

// Returns a copy made under the lock, so the directory scan in LabelOf runs without holding it.
std::string LabelFolder() {
  std::lock_guard<std::mutex> hold(HookLock());
  return LabelFolderHook().empty() ? std::string("/dev/disk/by-label") : LabelFolderHook();
}

// The real path of the folder a root names, or empty.
std::string RootFolder(LPCSTR root) {
  // A null root means the current directory, as does a path that converts to nothing.
  const std::string native = root ? ZkNativePath(root) : std::string(".");
  char real[PATH_MAX];
  struct stat st;
  // Links are resolved because Holds compares paths as text.
  if (!realpath(native.empty() ? "." : native.c_str(), real) || stat(real, &st) != 0 || !S_ISDIR(st.st_mode))
    return std::string();
  return real;
}

// The prefix must end at a component boundary: "/mnt/usb" holds "/mnt/usb/a" but not "/mnt/usb2".
// The root needs its own case, since the character after its slash is not another slash.
bool Holds(const std::string& mountPoint, const std::string& folder) {
  if (mountPoint == "/") return true;
  return folder.compare(0, mountPoint.size(), mountPoint) == 0 &&
         (folder.size() == mountPoint.size() || folder[mountPoint.size()] == '/');
}

// The mount holding the folder: the longest mount point above it, the last
// such line when one is mounted over another.
bool MountOf(const std::string& folder, ZkMountEntry& found) {
  bool any = false;
  for (const ZkMountEntry& entry : ZkMountedEntries()) {
    if (!Holds(entry.mountPoint, folder)) continue;
    // The >= lets a later line of equal length replace an earlier one. For "/mnt/usb/a", "/" (1)
    // gives way to "/mnt/usb" (8), whichever order they are listed in.
    if (!any || entry.mountPoint.size() >= found.mountPoint.size()) found = entry;
    any = true;
  }
  return any;
}

bool Removable(unsigned major, unsigned minor) {
  const std::string base = "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
  // A partition's sysfs directory has no removable file of its own; its disk's directory, one
  // level up, does. The first file that yields a number decides.
  for (const char* name : {"/removable", "/../removable"}) {
    std::ifstream in(base + name);
    int flag = 0;
    if (in >> flag) return flag == 1;
  }
  return false;
}

UINT KindOf(const ZkMountEntry& mount) {
  const std::string& fs = mount.fsType;
  if (fs == "tmpfs" || fs == "ramfs") return DRIVE_RAMDISK;
  if (fs == "iso9660" || fs == "udf") return DRIVE_CDROM;
  static const char* const kRemote[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "fuse.sshfs", "afs", "ceph"};
  for (const char* remote : kRemote)
    if (fs == remote) return DRIVE_REMOTE;
  // Major 0 marks a mount without a block device of its own, so there is no sysfs entry to ask.
  if (mount.major != 0 && Removable(mount.major, mount.minor)) return DRIVE_REMOVABLE;
  return DRIVE_FIXED;
}

// The names of /dev/disk/by-label escape bytes as \xHH.
std::string UnescapedLabel(const std::string& name) {
  std::string label;
  for (size_t i = 0; i < name.size(); ++i) {
    // All four characters of an escape must be there: "MY\x20DISK" becomes "MY DISK", while a
    // cut-off "\x2" is copied as it stands.
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && isxdigit((unsigned char)name[i + 2]) &&
        isxdigit((unsigned char)name[i + 3])) {
      label += static_cast<char>(strtol(name.substr(i + 2, 2).c_str(), nullptr, 16));
      i += 3;
    } else {
      label += name[i];
    }
  }
  return label;
}

// A link names the mount's device when it leads to the same device
// numbers, or its target is the mount's source.
bool LeadsTo(const std::string& folder, const std::string& name, const ZkMountEntry& mount) {
  const std::string link = folder + "/" + name;
  struct stat st;
  // stat follows the link, so a block device is decided by its numbers alone. Only links leading
  // elsewhere, or nowhere, are compared by path below.
  if (stat(link.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
    return ::major(st.st_rdev) == mount.major && ::minor(st.st_rdev) == mount.minor;
  char target[PATH_MAX];
  // readlink writes no terminator, hence the byte kept back for it.
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  // A relative target counts from the link's folder: "../../sda1" in /dev/disk/by-label resolves
  // to /dev/sda1. If realpath fails, the unresolved text is compared.
  std::string path = target[0] == '/' ? std::string(target) : folder + "/" + target;
  char real[PATH_MAX];
  if (realpath(path.c_str(), real)) path = real;
  return !mount.source.empty() && path == mount.source;
}

// The first matching link in directory order wins. A missing folder or no match gives an empty
// label, which GetVolumeInformationA does not treat as an error.
std::string LabelOf(const ZkMountEntry& mount) {
  const std::string folder = LabelFolder();
  DIR* dir = opendir(folder.c_str());
  if (!dir) return std::string();
  std::string label;
  while (struct dirent* item = readdir(dir)) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    if (LeadsTo(folder, name, mount)) {
      label = UnescapedLabel(name);
      break;
    }
  }
  closedir(dir);
  return label;
}

// A null buffer means the text is not wanted and counts as success. The size includes the
// terminator, so "ext4" needs 5; a shorter buffer is left untouched.
bool PutText(const std::string& text, LPSTR buffer, DWORD size) {
  if (!buffer) return true;
  if (text.size() + 1 > size) return false;
  memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

extern "C" {

UINT GetDriveTypeA(LPCSTR lpRootPathName) {
  // A bare drive root of a letter that is no drive (neither C nor one of
  // [Drives]) names no root, though its paths lead to "/".
  const char* r = lpRootPathName;
  // Matches "Q:", "Q:\" and "Q:/" only; a longer path such as "Q:\dir" goes on to RootFolder. The
  // null argument asks just whether the letter is mapped.
  if (r && isalpha((unsigned char)r[0]) && r[1] == ':' && (!r[2] || ((r[2] == '\\' || r[2] == '/') && !r[3])) &&
      toupper((unsigned char)r[0]) != 'C' && !zk::MappedDriveFolder(r[0], nullptr))
    return DRIVE_NO_ROOT_DIR;
  const std::string folder = RootFolder(lpRootPathName);
  if (folder.empty()) return DRIVE_NO_ROOT_DIR;
  ZkMountEntry mount;
  if (!MountOf(folder, mount)) return DRIVE_UNKNOWN;
  return KindOf(mount);
}

BOOL GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                           LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize) {
  const std::string folder = RootFolder(lpRootPathName);
  if (folder.empty()) return zk::Fail<BOOL>(ERROR_PATH_NOT_FOUND, FALSE);
  ZkMountEntry mount;
  if (!MountOf(folder, mount)) return zk::Fail<BOOL>(ERROR_PATH_NOT_FOUND, FALSE);
  // The label is copied before the file system name is checked, so ERROR_MORE_DATA can leave the
  // first buffer filled. The numeric outputs are not yet written then.
  if (!PutText(LabelOf(mount), lpVolumeNameBuffer, nVolumeNameSize) ||
      !PutText(mount.fsType, lpFileSystemNameBuffer, nFileSystemNameSize))
    return zk::Fail<BOOL>(ERROR_MORE_DATA, FALSE);
  // Built from the device numbers, not read from the volume: major 8, minor 1 gives 0x00800001.
  if (lpVolumeSerialNumber) *lpVolumeSerialNumber = (mount.major << 20) | (mount.minor & 0xFFFFFu);
  if (lpMaximumComponentLength) *lpMaximumComponentLength = 255;
  if (lpFileSystemFlags) *lpFileSystemFlags = FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES;
  return TRUE;
}

// Null or an empty string restores the default folder; the next label lookup sees the change.
void ZkSetDiskLabelFolder(LPCSTR folder) {
  std::lock_guard<std::mutex> hold(HookLock());
  LabelFolderHook() = folder ? folder : "";
}

}  // extern "C"
