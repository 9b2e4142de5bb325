// The shared memory objects of named mappings (NamedShares.h).
#include "NamedShares.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <set>

#include <windows.h>

#include "LastError.h"
#include "UserSockets.h"

namespace zk {
namespace {

// Where glibc's shm_open keeps its objects; only the sweep lists it.
const char kShmFolder[] = "/dev/shm";

// Serialises the steps of one folder between processes (the lock file) and,
// for process-private names, between the threads of this process.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder) {
    if (folder.empty()) {
      PrivateLock().lock();
      private_ = true;
      return;
    }
    fd_ = open((folder + "/mappings.lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      close(fd_);
      fd_ = -1;
      return;
    }
  }
  ~FolderLock() {
    if (private_) PrivateLock().unlock();
    if (fd_ >= 0) close(fd_);
  }
  bool Held() const { return private_ || fd_ >= 0; }

 private:
  static std::mutex& PrivateLock() {
    static std::mutex lock;
    return lock;
  }
  int fd_ = -1;
  bool private_ = false;
};

int LockRetrying(int fd, int operation) {
  int result;
  do {
    result = flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

// Whether a descriptor's object is the user's own and closed to everyone else.
bool OwnedAndPrivate(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

enum class Join { Joined, Missing, Refused, Removed, Failed };

// Opens an existing object under the folder lock: joins it when it is held,
// removes it when nobody holds it.
Join JoinObject(const std::string& object, int* out) {
  int fd = shm_open(object.c_str(), O_RDWR, 0);
  if (fd < 0) {
    if (errno == ENOENT) return Join::Missing;
    if (errno == EACCES) return Join::Refused;
    SetLastErrorFromErrno();
    return Join::Failed;
  }
  if (!OwnedAndPrivate(fd)) {
    close(fd);
    return Join::Refused;
  }
  // An exclusive lock is granted only while no descriptor anywhere holds the
  // object: its holders are gone.
  if (LockRetrying(fd, LOCK_EX | LOCK_NB) == 0) {
    shm_unlink(object.c_str());
    close(fd);
    return Join::Removed;
  }
  if (errno != EWOULDBLOCK || LockRetrying(fd, LOCK_SH) != 0) {
    SetLastErrorFromErrno();
    close(fd);
    return Join::Failed;
  }
  *out = fd;
  return Join::Joined;
}

// Removes the objects of a folder that nobody holds, once per process and
// folder: buffers of a process that died are never asked for by name again.
void SweepOnce(const std::string& prefix) {
  static std::mutex lock;
  static std::set<std::string> swept;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (!swept.insert(prefix).second) return;
  }
  DIR* folder = opendir(kShmFolder);
  if (!folder) return;
  while (dirent* entry = readdir(folder)) {
    if (strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    int fd = -1;
    if (JoinObject(std::string("/") + entry->d_name, &fd) == Join::Joined) {
      LockRetrying(fd, LOCK_UN);
      close(fd);
    }
  }
  closedir(folder);
}

// The folder's id: 16 hexadecimal digits drawn when the folder is first
// used and kept in "mappings.id". Not the folder's inode, which a folder
// made later in its place may get again.
bool FolderId(const std::string& folder, std::string* id) {
  const std::string path = folder + "/mappings.id";
  for (int round = 0; round < 2; round++) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      char text[17] = {0};
      ssize_t n = read(fd, text, 16);
      close(fd);
      if (n != 16 || strspn(text, "0123456789abcdef") != 16) return false;
      id->assign(text, 16);
      return true;
    }
    if (errno != ENOENT) return false;
    // Written whole under a name of this process, then linked: a process
    // that meets the id file sees it complete, and the first link wins.
    unsigned long long drawn = 0;
    int random = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (random < 0 || read(random, &drawn, sizeof drawn) != (ssize_t)sizeof drawn) {
      if (random >= 0) close(random);
      return false;
    }
    close(random);
    char text[17];
    snprintf(text, sizeof text, "%016llx", drawn);
    // Of this thread alone: another thread's draw never truncates it.
    const std::string own = path + "." + std::to_string(getpid()) + "." + std::to_string(GetCurrentThreadId());
    unlink(own.c_str());
    int out = open(own.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) return false;
    bool written = write(out, text, 16) == 16;
    close(out);
    if (written) link(own.c_str(), path.c_str());
    unlink(own.c_str());
  }
  return false;
}

}  // namespace

bool NameSharedObject(const char* name, SharedName* out) {
  if (!name || !*name || strchr(name, '/') || strchr(name, '\\')) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  std::string folder;
  std::string id;
  if (!UserRunFolder("ZELK_RUNTIME_DIR", "zelk", &folder) || !FolderId(folder, &id)) {
    folder.clear();
    id = "pid" + std::to_string(getpid());
  }
  std::string object = "/zelk." + std::to_string(geteuid()) + "." + id + "." + name;
  // The name without its slash is one file name of the shm folder.
  if (object.size() - 1 > NAME_MAX) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  out->Object = std::move(object);
  out->Folder = std::move(folder);
  return true;
}

int OpenSharedObject(const SharedName& name, bool create, uint32_t size, bool* existed) {
  FolderLock lock(name.Folder);
  if (!lock.Held()) {
    SetLastErrorFromErrno();
    return -1;
  }
  if (create && !name.Folder.empty()) {
    // "zelk.<uid>.<folder id>." without the leading slash.
    size_t end = name.Object.find('.', name.Object.find('.', strlen("/zelk.")) + 1);
    SweepOnce(name.Object.substr(1, end));
  }
  // A stale object removed on the first round makes room for the second.
  for (int round = 0; round < 2; round++) {
    if (create) {
      int fd = shm_open(name.Object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
      if (fd >= 0) {
        // The umask may have narrowed the mode; it is exactly the owner's.
        if (fchmod(fd, 0600) != 0 || ftruncate(fd, (off_t)size) != 0 || LockRetrying(fd, LOCK_SH) != 0) {
          SetLastErrorFromErrno();
          shm_unlink(name.Object.c_str());
          close(fd);
          return -1;
        }
        *existed = false;
        return fd;
      }
      if (errno != EEXIST) {
        SetLastErrorFromErrno();
        return -1;
      }
    }
    int fd = -1;
    switch (JoinObject(name.Object, &fd)) {
      case Join::Joined:
        *existed = true;
        return fd;
      case Join::Refused:
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
      case Join::Failed:
        return -1;
      case Join::Missing:
      case Join::Removed:
        if (!create) {
          SetLastError(ERROR_FILE_NOT_FOUND);
          return -1;
        }
        break;
    }
  }
  SetLastError(ERROR_ACCESS_DENIED);
  return -1;
}

void ReleaseSharedObject(int fd, const SharedName& name) {
  FolderLock lock(name.Folder);
  // Without the lock the object may stay behind; a later sweep removes it.
  if (!lock.Held() || LockRetrying(fd, LOCK_EX | LOCK_NB) != 0) return;
  int named = shm_open(name.Object.c_str(), O_RDONLY, 0);
  if (named < 0) return;
  struct stat mine, current;
  if (fstat(fd, &mine) == 0 && fstat(named, &current) == 0 && mine.st_dev == current.st_dev &&
      mine.st_ino == current.st_ino)
    shm_unlink(name.Object.c_str());
  close(named);
}

}  // namespace zk
