// The registry functions over the store files.
//
// Every call reads the store anew, so that changes of other processes are
// seen at once. A change takes the lock file beside the store (flock, so
// other threads and processes wait), reads the store, changes it, writes
// the whole store to a new file and renames that over the old one: a reader
// needs no lock, and a crash leaves the old store or the new one. A damaged
// store is refused with ERROR_BADDB and never replaced, so that nothing in
// it is lost by a change made without it.
//
// HKEY_CURRENT_USER lives in a store of its own for each user, so that one
// user's keys are neither seen nor changed by another; the other roots share
// the machine's store in the Windows folder. HKEY_USERS holds no keys of its
// own: ".DEFAULT" and the user's SID below it are HKEY_CURRENT_USER by
// other names, and nothing else can be made there.
#include <windows.h>

#include "platform/wincomobj.h"
#include "platform/wincomtypes.h"
#include "platform/winperf.h"
#include "platform/winreg.h"
#include "platform/winsecurity.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "HandleTable.h"
#include "LastError.h"
#include "process/PerformanceData.h"
#include "registry/RegistryStore.h"

std::string ZkWindowsFolder();

namespace zk {
namespace {

using registry::Key;
using registry::Value;

const char kStoreName[] = "zelkreg.dat";
const char kUsersRoot[] = "HKEY_USERS";
const char kCurrentUserRoot[] = "HKEY_CURRENT_USER";
const char kMachineRoot[] = "HKEY_LOCAL_MACHINE";
const char kDefaultUser[] = ".DEFAULT";

// The rights that change a key: asked for HKEY_LOCAL_MACHINE by anyone but
// root, they are refused.
const REGSAM kChangeRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | 0x0020u /* KEY_CREATE_LINK */ |
                             0x00010000u /* DELETE */ | 0x00040000u /* WRITE_DAC */ |
                             0x00080000u /* WRITE_OWNER */ | 0x10000000u /* GENERIC_ALL */ |
                             0x40000000u /* GENERIC_WRITE */;

std::string MachineStorePath() { return ZkWindowsFolder() + "/" + kStoreName; }

std::string HomeFolder() {
  const char* home = getenv("HOME");
  if (home && *home == '/') return home;
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "/";
}

}  // namespace

namespace registry {

std::string UserStorePath() {
  const char* windows = getenv("ZELK_WINDIR");
  if (windows && *windows)
    return ZkWindowsFolder() + "/zelkreg-" + std::to_string(static_cast<unsigned long>(geteuid())) + ".dat";
  const char* config = getenv("XDG_CONFIG_HOME");
  const std::string folder = (config && *config == '/') ? std::string(config) : HomeFolder() + "/.config";
  return folder + "/zelk/" + kStoreName;
}

std::string UserSidText() {
  std::vector<BYTE> sid = ZkUserSidBytes(geteuid());
  LPSTR text = nullptr;
  if (!ConvertSidToStringSidA(sid.data(), &text) || !text) return std::string();
  std::string result(text);
  LocalFree(HLOCAL(reinterpret_cast<uintptr_t>(text)));
  return result;
}

}  // namespace registry

namespace {

// An open key: the path of names from the store's root.
class RegistryKeyObject : public KernelObject {
 public:
  explicit RegistryKeyObject(std::vector<std::string> path)
      : KernelObject(HandleKind::RegistryKey), path(std::move(path)) {}
  bool ClosesWithCloseHandle() const override { return false; }
  const std::vector<std::string> path;
};

// The path a handle names; false for a handle that names no key.
bool PathOf(HKEY hKey, std::vector<std::string>* path) {
  if (hKey == HKEY_USERS) {
    *path = {kUsersRoot};
    return true;
  }
  if (const char* root = registry::RootName(hKey)) {
    *path = {root};
    return true;
  }
  auto key = LookupHandleOf<RegistryKeyObject>(hKey, HandleKind::RegistryKey);
  if (!key) return false;
  *path = key->path;
  return true;
}

// The path with HKEY_USERS' names of the user's own keys put back to
// HKEY_CURRENT_USER.
std::vector<std::string> Canonical(std::vector<std::string> path) {
  if (path.size() >= 2 && path[0] == kUsersRoot &&
      (registry::SameName(path[1], kDefaultUser) || registry::SameName(path[1], registry::UserSidText()))) {
    path.erase(path.begin());
    path[0] = kCurrentUserRoot;
  }
  return path;
}

bool IsUsersRoot(const std::vector<std::string>& path) { return path.size() == 1 && path[0] == kUsersRoot; }

// A key below HKEY_USERS that is none of the user's names: there is none.
bool IsOtherUser(const std::vector<std::string>& path) { return path.size() > 1 && path[0] == kUsersRoot; }

// HKEY_LOCAL_MACHINE is the machine's: only root changes it.
bool MayChange(const std::vector<std::string>& path) {
  return !(path.empty() || path[0] == kUsersRoot || (path[0] == kMachineRoot && geteuid() != 0));
}

std::string StorePathOf(const std::vector<std::string>& path) {
  return !path.empty() && path[0] == kCurrentUserRoot ? registry::UserStorePath() : MachineStorePath();
}

Key* Resolve(Key* root, const std::vector<std::string>& path) {
  Key* key = root;
  for (const std::string& name : path) {
    key = key->FindSubkey(name);
    if (!key) return nullptr;
  }
  return key;
}

// Splits "a\b\c" into its names: a trailing '\' is allowed, an empty name
// elsewhere is ERROR_BAD_PATHNAME and a name too long ERROR_INVALID_PARAMETER.
DWORD SplitPath(LPCSTR sub, std::vector<std::string>* names) {
  if (!sub || !*sub) return ERROR_SUCCESS;
  std::string s(sub);
  if (s.back() == '\\') s.pop_back();
  size_t start = 0;
  while (true) {
    size_t end = s.find('\\', start);
    std::string name = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (name.empty()) return ERROR_BAD_PATHNAME;
    if (name.size() > ZK_REG_MAX_KEY_NAME) return ERROR_INVALID_PARAMETER;
    names->push_back(name);
    if (end == std::string::npos) return ERROR_SUCCESS;
    start = end + 1;
  }
}

// Reads the store file: an absent file is an empty store.
DWORD LoadStore(const std::string& file, std::unique_ptr<Key>* store) {
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR) return Win32ErrorFromErrno(errno);
    *store = registry::EmptyStore();
    return ERROR_SUCCESS;
  }
  std::string bytes;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, size_t(n));
  int err = errno;
  close(fd);
  if (n < 0) return Win32ErrorFromErrno(err);
  *store = registry::ReadStore(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return *store ? ERROR_SUCCESS : ERROR_BADDB;
}

void MakeFolder(const std::string& folder, mode_t mode) {
  for (size_t next = 1; next != std::string::npos;) {
    next = folder.find('/', next + 1);
    mkdir(folder.substr(0, next).c_str(), mode);
  }
}

std::string FolderOf(const std::string& file) { return file.substr(0, file.rfind('/')); }

// A change of the store: holds the lock file from construction to
// destruction; Save puts the changed store in place.
class StoreChange {
 public:
  // A user's own store is the user's alone, and so is its folder unless
  // that is the Windows folder, which the machine's store shares.
  explicit StoreChange(const std::string& file)
      : file_(file), mode_(file == MachineStorePath() ? 0644 : 0600) {
    MakeFolder(FolderOf(file_), FolderOf(file_) == ZkWindowsFolder() ? 0755 : 0700);
    lock_ = open((file_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, mode_);
    if (lock_ < 0) {
      status_ = Win32ErrorFromErrno(errno);
      return;
    }
    while (flock(lock_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        status_ = Win32ErrorFromErrno(errno);
        return;
      }
    }
    status_ = LoadStore(file_, &store_);
  }
  ~StoreChange() {
    if (lock_ >= 0) close(lock_);  // closing releases the lock
  }
  StoreChange(const StoreChange&) = delete;
  StoreChange& operator=(const StoreChange&) = delete;

  DWORD Status() const { return status_; }
  Key* Root() { return store_.get(); }

  DWORD Save() {
    const std::string bytes = registry::WriteStore(*store_);
    const std::string& path = file_;
    const std::string fresh = path + ".new";
    int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode_);
    if (fd < 0) return Win32ErrorFromErrno(errno);
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        int err = errno;
        close(fd);
        unlink(fresh.c_str());
        return n < 0 ? Win32ErrorFromErrno(err) : DWORD(ERROR_DISK_FULL);
      }
      done += size_t(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0) {
      int err = errno;
      unlink(fresh.c_str());
      return Win32ErrorFromErrno(err);
    }
    if (rename(fresh.c_str(), path.c_str()) != 0) {
      int err = errno;
      unlink(fresh.c_str());
      return Win32ErrorFromErrno(err);
    }
    return ERROR_SUCCESS;
  }

 private:
  const std::string file_;
  const mode_t mode_;
  int lock_ = -1;
  DWORD status_ = ERROR_SUCCESS;
  std::unique_ptr<Key> store_;
};

// The canonical path a handle names; false for a handle that names no key.
bool HandlePath(HKEY hKey, std::vector<std::string>* path) {
  if (!PathOf(hKey, path)) return false;
  *path = Canonical(std::move(*path));
  return true;
}

// The key of a path in a loaded store, with the error for none.
DWORD KeyAt(Key* root, const std::vector<std::string>& path, Key** key) {
  *key = Resolve(root, path);
  return *key ? DWORD(ERROR_SUCCESS) : DWORD(ERROR_KEY_DELETED);
}

DWORD NewHandle(std::vector<std::string> path, PHKEY result) {
  HANDLE h = RegisterHandle(std::make_shared<RegistryKeyObject>(std::move(path)));
  if (!h) return ERROR_NOT_ENOUGH_MEMORY;
  *result = h;
  return ERROR_SUCCESS;
}

// Copies a name with its 0 into a buffer of *size characters; *size gets
// the length without the 0.
DWORD CopyName(const std::string& name, LPSTR buffer, LPDWORD size) {
  if (!buffer || !size) return ERROR_INVALID_PARAMETER;
  if (name.size() + 1 > *size) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.data(), name.size());
  buffer[name.size()] = 0;
  *size = DWORD(name.size());
  return ERROR_SUCCESS;
}

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Copies a value's data as RegQueryValueExA does: with a null buffer only
// the size; ERROR_MORE_DATA and the size when the buffer is too small. Text
// stored without its closing 0 gets one when the buffer has room for it
// (not counted), so that a caller reading it as a C string stays inside.
DWORD CopyData(const Value& v, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  if (type) *type = v.type;
  if (!size) return ERROR_SUCCESS;
  const DWORD needed = DWORD(v.data.size());
  if (!data) {
    *size = needed;
    return ERROR_SUCCESS;
  }
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, v.data.data(), needed);
  if (IsText(v.type) && *size > needed && (needed == 0 || v.data.back() != 0)) data[needed] = 0;
  *size = needed;
  return ERROR_SUCCESS;
}

std::string ValueName(LPCSTR name) { return name ? std::string(name) : std::string(); }

DWORD CreateKey(HKEY hKey, LPCSTR lpSubKey, REGSAM access, PHKEY phkResult, LPDWORD disposition) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> names;
  if (DWORD e = SplitPath(lpSubKey, &names)) return e;
  std::vector<std::string> path;
  if (!PathOf(hKey, &path)) return ERROR_INVALID_HANDLE;
  std::vector<std::string> full = path;
  full.insert(full.end(), names.begin(), names.end());
  full = Canonical(std::move(full));
  path = Canonical(std::move(path));
  if (IsUsersRoot(full)) {
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
    return NewHandle(std::move(full), phkResult);
  }
  if (IsOtherUser(full)) return ERROR_ACCESS_DENIED;
  const std::string file = StorePathOf(full);
  // Most creations find the key there already: look without the lock first.
  std::unique_ptr<Key> store;
  if (DWORD e = LoadStore(file, &store)) return e;
  if (!IsUsersRoot(path) && !Resolve(store.get(), path)) return ERROR_KEY_DELETED;
  if (Resolve(store.get(), full)) {
    if (!MayChange(full) && (access & kChangeRights)) return ERROR_ACCESS_DENIED;
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
    return NewHandle(std::move(full), phkResult);
  }
  if (!MayChange(full)) return ERROR_ACCESS_DENIED;
  StoreChange change(file);
  if (DWORD e = change.Status()) return e;
  // Below HKEY_USERS the walk starts at the user's root.
  const size_t start = IsUsersRoot(path) ? 1 : path.size();
  Key* key = Resolve(change.Root(), std::vector<std::string>(full.begin(), full.begin() + long(start)));
  if (!key) return ERROR_KEY_DELETED;
  bool created = false;
  for (size_t i = start; i < full.size(); ++i) {
    bool made;
    key = key->AddSubkey(full[i], &made);
    created = created || made;
  }
  if (created)
    if (DWORD e = change.Save()) return e;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return NewHandle(std::move(full), phkResult);
}

// Opens the store of a handle's key for a change of it: Status() tells.
struct KeyChange {
  std::vector<std::string> path;
  std::unique_ptr<StoreChange> change;
  Key* key = nullptr;

  DWORD Begin(HKEY hKey) {
    if (!HandlePath(hKey, &path)) return ERROR_INVALID_HANDLE;
    if (!MayChange(path) || IsOtherUser(path)) return ERROR_ACCESS_DENIED;
    change.reset(new StoreChange(StorePathOf(path)));
    if (DWORD e = change->Status()) return e;
    return KeyAt(change->Root(), path, &key);
  }
};

// Reads the store of a handle's key and finds the key in it; *users tells
// a handle of HKEY_USERS itself, which has no key in a store.
DWORD ReadKey(HKEY hKey, std::unique_ptr<Key>* store, Key** key, bool* users) {
  std::vector<std::string> path;
  if (!HandlePath(hKey, &path)) return ERROR_INVALID_HANDLE;
  *users = IsUsersRoot(path);
  if (*users) return ERROR_SUCCESS;
  if (DWORD e = LoadStore(StorePathOf(path), store)) return e;
  return KeyAt(store->get(), path, key);
}

}  // namespace
}  // namespace zk

extern "C" {

LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired, LPSECURITY_ATTRIBUTES,
                        PHKEY phkResult, LPDWORD lpdwDisposition) {
  return LSTATUS(zk::CreateKey(hKey, lpSubKey, samDesired, phkResult, lpdwDisposition));
}

LSTATUS RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  return LSTATUS(zk::CreateKey(hKey, lpSubKey, KEY_ALL_ACCESS, phkResult, nullptr));
}

LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> names;
  if (DWORD e = zk::SplitPath(lpSubKey, &names)) return LSTATUS(e == ERROR_BAD_PATHNAME ? ERROR_FILE_NOT_FOUND : e);
  std::vector<std::string> path;
  if (!zk::PathOf(hKey, &path)) return ERROR_INVALID_HANDLE;
  std::vector<std::string> base = zk::Canonical(path);
  path.insert(path.end(), names.begin(), names.end());
  path = zk::Canonical(std::move(path));
  if (zk::IsUsersRoot(path)) return LSTATUS(zk::NewHandle(std::move(path), phkResult));
  if (zk::IsOtherUser(path)) return ERROR_FILE_NOT_FOUND;
  std::unique_ptr<zk::Key> store;
  if (DWORD e = zk::LoadStore(zk::StorePathOf(path), &store)) return LSTATUS(e);
  if (!zk::IsUsersRoot(base) && !zk::Resolve(store.get(), base)) return ERROR_KEY_DELETED;
  if (!zk::Resolve(store.get(), path)) return ERROR_FILE_NOT_FOUND;
  if (!zk::MayChange(path) && (samDesired & zk::kChangeRights)) return ERROR_ACCESS_DENIED;
  return LSTATUS(zk::NewHandle(std::move(path), phkResult));
}

LSTATUS RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  return RegOpenKeyExA(hKey, lpSubKey, 0, KEY_ALL_ACCESS, phkResult);
}

LSTATUS RegCloseKey(HKEY hKey) {
  if (hKey == HKEY_PERFORMANCE_DATA) return ERROR_SUCCESS;
  if (hKey == HKEY_USERS || zk::registry::RootName(hKey)) return ERROR_SUCCESS;
  if (!zk::LookupHandleOf<zk::RegistryKeyObject>(hKey, zk::HandleKind::RegistryKey)) return ERROR_INVALID_HANDLE;
  zk::UnregisterHandle(hKey);
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  if (!lpData && cbData) return ERROR_NOACCESS;
  const std::string name = zk::ValueName(lpValueName);
  if (name.size() > ZK_REG_MAX_VALUE_NAME) return ERROR_INVALID_PARAMETER;
  zk::KeyChange change;
  if (DWORD e = change.Begin(hKey)) return LSTATUS(e);
  change.key->SetValue(name, dwType, std::string(reinterpret_cast<const char*>(lpData), cbData));
  return LSTATUS(change.change->Save());
}

LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData) {
  if (hKey == HKEY_PERFORMANCE_DATA) return zk::perf::QueryValue(lpValueName, lpType, lpData, lpcbData);
  std::unique_ptr<zk::Key> store;
  zk::Key* key = nullptr;
  bool users = false;
  if (DWORD e = zk::ReadKey(hKey, &store, &key, &users)) return LSTATUS(e);
  const zk::Value* v = users ? nullptr : key->FindValue(zk::ValueName(lpValueName));
  if (!v) return ERROR_FILE_NOT_FOUND;
  return LSTATUS(zk::CopyData(*v, lpType, lpData, lpcbData));
}

LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR lpClass,
                      LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  std::unique_ptr<zk::Key> store;
  zk::Key* key = nullptr;
  bool users = false;
  if (DWORD e = zk::ReadKey(hKey, &store, &key, &users)) return LSTATUS(e);
  // HKEY_USERS lists the user's two names, in the order of names.
  const std::vector<std::string> userNames = {zk::kDefaultUser, zk::registry::UserSidText()};
  const size_t count = users ? userNames.size() : key->subkeys.size();
  if (dwIndex >= count) return ERROR_NO_MORE_ITEMS;
  const std::string& name = users ? userNames[dwIndex] : key->subkeys[dwIndex]->name;
  if (DWORD e = zk::CopyName(name, lpName, lpcchName)) return LSTATUS(e);
  // Keys have no class and the store keeps no times.
  if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = 0;
  if (lpcchClass) *lpcchClass = 0;
  if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

LSTATUS RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                      LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  std::unique_ptr<zk::Key> store;
  zk::Key* key = nullptr;
  bool users = false;
  if (DWORD e = zk::ReadKey(hKey, &store, &key, &users)) return LSTATUS(e);
  if (users || dwIndex >= key->values.size()) return ERROR_NO_MORE_ITEMS;
  const zk::Value& v = key->values[dwIndex];
  if (DWORD e = zk::CopyName(v.name, lpValueName, lpcchValueName)) return LSTATUS(e);
  return LSTATUS(zk::CopyData(v, lpType, lpData, lpcbData));
}

LSTATUS RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> names;
  if (DWORD e = zk::SplitPath(lpSubKey, &names)) return LSTATUS(e == ERROR_BAD_PATHNAME ? ERROR_FILE_NOT_FOUND : e);
  std::vector<std::string> path;
  if (!zk::PathOf(hKey, &path)) return ERROR_INVALID_HANDLE;
  std::vector<std::string> base = zk::Canonical(path);
  path.insert(path.end(), names.begin(), names.end());
  path = zk::Canonical(std::move(path));
  // The predefined roots stay, and so do HKEY_USERS' names of the user.
  if (path.size() < 2 || !zk::MayChange(path)) return ERROR_ACCESS_DENIED;
  if (zk::IsOtherUser(path)) return ERROR_FILE_NOT_FOUND;
  zk::StoreChange change(zk::StorePathOf(path));
  if (DWORD e = change.Status()) return LSTATUS(e);
  if (!zk::IsUsersRoot(base) && !zk::Resolve(change.Root(), base)) return ERROR_KEY_DELETED;
  zk::Key* target = zk::Resolve(change.Root(), path);
  if (!target) return ERROR_FILE_NOT_FOUND;
  if (!target->subkeys.empty()) return ERROR_ACCESS_DENIED;
  const std::string name = path.back();
  path.pop_back();
  zk::Resolve(change.Root(), path)->RemoveSubkey(name);
  return LSTATUS(change.Save());
}

LSTATUS RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  zk::KeyChange change;
  if (DWORD e = change.Begin(hKey)) return LSTATUS(e);
  if (!change.key->RemoveValue(zk::ValueName(lpValueName))) return ERROR_FILE_NOT_FOUND;
  return LSTATUS(change.change->Save());
}

}  // extern "C"

namespace zk {
namespace registry {

// One change of the store, so that texts appended by two processes at once
// both arrive: a read and a write of the value apart would lose one.
DWORD AppendMultiText(HKEY root, const char* subKey, const char* valueName, const std::vector<std::string>& texts) {
  std::vector<std::string> names;
  if (DWORD e = SplitPath(subKey, &names)) return e;
  std::vector<std::string> path;
  if (!HandlePath(root, &path)) return ERROR_INVALID_HANDLE;
  if (!MayChange(path) || IsOtherUser(path)) return ERROR_ACCESS_DENIED;
  StoreChange change(StorePathOf(path));
  if (DWORD e = change.Status()) return e;
  Key* key = Resolve(change.Root(), path);
  if (!key) return ERROR_KEY_DELETED;
  for (const std::string& name : names) {
    bool made;
    key = key->AddSubkey(name, &made);
  }
  const std::string name = ValueName(valueName);
  std::string data;
  if (const Value* old = key->FindValue(name)) {
    // A value of another kind is no list to add to, and is not replaced.
    if (old->type != REG_MULTI_SZ) return ERROR_INVALID_DATA;
    data = old->data;
    if (!data.empty() && data.back() == 0) data.pop_back();  // the list's closing zero
  }
  for (const std::string& text : texts) data.append(text.c_str(), text.size() + 1);
  data.push_back(0);
  key->SetValue(name, REG_MULTI_SZ, std::move(data));
  return change.Save();
}

}  // namespace registry
}  // namespace zk
