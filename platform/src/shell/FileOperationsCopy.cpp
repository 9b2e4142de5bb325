// Copies that appear whole or not at all, removals of trees, and the moves'
// renames, with the hooks that make them fail (see FileOperations.h).
#include "shell/FileOperations.h"

#include "platform/winfileop.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "LastError.h"

namespace {

// Transfers left before the failing one (0: the hook is off).
std::atomic<DWORD> g_transfersBeforeFailure{0};
std::atomic<bool> g_crossDevice{false};

bool HookFails() {
  DWORD left = g_transfersBeforeFailure.load();
  while (left != 0) {
    if (g_transfersBeforeFailure.compare_exchange_weak(left, left - 1)) return left == 1;
  }
  return false;
}

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

// rename without replacing: renameat2 where the kernel and the file system
// have it, else a look first (a race the older kernels leave open).
int RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef SYS_renameat2
  if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != ENOSYS && errno != EINVAL) return -1;
#endif
  struct stat st;
  if (lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return rename(from.c_str(), to.c_str());
}

int Rename(const std::string& from, const std::string& to, bool replace) {
  return replace ? rename(from.c_str(), to.c_str()) : RenameNoReplace(from, to);
}

void SyncFolder(const std::string& folder) {
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

DWORD ErrnoCode(int err) { return zk::Win32ErrorFromErrno(err); }

// The contents and times of an open file onto another, synced.
DWORD CopyContents(int in, int out, const struct stat& st) {
  std::vector<char> block(1 << 16);
  for (;;) {
    ssize_t n = zk::fileops::ReadSome(in, block.data(), block.size());
    if (n < 0) return ErrnoCode(errno);
    if (n == 0) break;
    if (!zk::fileops::WriteAll(out, block.data(), static_cast<size_t>(n))) return ErrnoCode(errno);
  }
  fchmod(out, st.st_mode & 0777);
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  futimens(out, times);
  if (fsync(out) != 0) return ErrnoCode(errno);
  return 0;
}

// Copies one file to `path`, which the caller made sure is free (it lies in
// a temporary tree, or is a temporary name of its own).
DWORD CopyFileTo(const std::string& source, const struct stat& st, int out) {
  int in = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return ErrnoCode(errno);
  DWORD error = CopyContents(in, out, st);
  close(in);
  return error;
}

DWORD CopyLinkTo(const std::string& source, const std::string& path) {
  std::vector<char> target(PATH_MAX + 1);
  ssize_t n = readlink(source.c_str(), target.data(), target.size() - 1);
  if (n < 0) return ErrnoCode(errno);
  target[n] = '\0';
  return symlink(target.data(), path.c_str()) == 0 ? 0 : ErrnoCode(errno);
}

DWORD CopyInto(const std::string& source, const std::string& path);

// The children of a folder into a new folder at `path` (already made).
DWORD CopyChildren(const std::string& source, const std::string& path) {
  DIR* folder = opendir(source.c_str());
  if (!folder) return ErrnoCode(errno);
  std::vector<std::string> names;
  while (dirent* entry = readdir(folder)) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
  }
  closedir(folder);
  for (const std::string& name : names) {
    if (DWORD error = CopyInto(source + "/" + name, path + "/" + name)) return error;
  }
  return 0;
}

// One entry to a free path inside a temporary tree.
DWORD CopyInto(const std::string& source, const std::string& path) {
  struct stat st;
  if (lstat(source.c_str(), &st) != 0) return ErrnoCode(errno);
  if (S_ISLNK(st.st_mode)) return CopyLinkTo(source, path);
  if (S_ISDIR(st.st_mode)) {
    if (mkdir(path.c_str(), 0700) != 0) return ErrnoCode(errno);
    DWORD error = CopyChildren(source, path);
    if (error == 0 && chmod(path.c_str(), st.st_mode & 0777) != 0) error = ErrnoCode(errno);
    return error;
  }
  // Pipes, sockets and devices have no contents that a copy could hold.
  if (!S_ISREG(st.st_mode)) return ERROR_NOT_SUPPORTED;
  int out = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (out < 0) return ErrnoCode(errno);
  DWORD error = CopyFileTo(source, st, out);
  if (close(out) != 0 && error == 0) error = ErrnoCode(errno);
  return error;
}

// A free temporary name beside the target: ".NAME.zkpart-XXXXXX".
std::string TemporaryPattern(const std::string& target) {
  const std::string folder = zk::fileops::FolderOf(target);
  return (folder.empty() ? std::string() : folder + "/") + "." + zk::fileops::NameOf(target) + ".zkpart-XXXXXX";
}

}  // namespace

namespace zk {
namespace fileops {

ssize_t ReadSome(int fd, void* buffer, size_t size) {
  if (HookFails()) {
    errno = EIO;
    return -1;
  }
  ssize_t n;
  do n = read(fd, buffer, size);
  while (n < 0 && errno == EINTR);
  return n;
}

bool WriteAll(int fd, const void* buffer, size_t size) {
  if (HookFails()) {
    errno = EIO;
    return false;
  }
  const char* at = static_cast<const char*>(buffer);
  while (size > 0) {
    ssize_t n = write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int MoveRename(const std::string& from, const std::string& to, bool replace) {
  if (g_crossDevice.load()) {
    errno = EXDEV;
    return -1;
  }
  return Rename(from, to, replace);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

DWORD CopyWhole(const std::string& source, const std::string& target, bool replace) {
  struct stat st;
  if (lstat(source.c_str(), &st) != 0) return ErrnoCode(errno);
  std::string pattern = TemporaryPattern(target);
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  DWORD error = 0;
  if (S_ISREG(st.st_mode)) {
    int out = mkstemp(name.data());
    if (out < 0) return ErrnoCode(errno);
    error = CopyFileTo(source, st, out);
    if (close(out) != 0 && error == 0) error = ErrnoCode(errno);
  } else if (S_ISDIR(st.st_mode)) {
    if (!mkdtemp(name.data())) return ErrnoCode(errno);
    error = CopyChildren(source, name.data());
    if (error == 0 && chmod(name.data(), st.st_mode & 0777) != 0) error = ErrnoCode(errno);
  } else if (S_ISLNK(st.st_mode)) {
    // mkstemp's name, freed again for the link.
    int out = mkstemp(name.data());
    if (out < 0) return ErrnoCode(errno);
    close(out);
    unlink(name.data());
    error = CopyLinkTo(source, name.data());
  } else {
    return ERROR_NOT_SUPPORTED;
  }
  if (error == 0) {
    const bool folder = S_ISDIR(st.st_mode);
    if (Rename(name.data(), target, replace && !folder) != 0) error = ErrnoCode(errno);
  }
  if (error != 0) {
    RemoveTree(name.data());
    return error;
  }
  SyncFolder(FolderOf(target));
  return 0;
}

DWORD RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return ErrnoCode(errno);
  if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0 ? 0 : ErrnoCode(errno);
  DIR* folder = opendir(path.c_str());
  if (!folder) return ErrnoCode(errno);
  std::vector<std::string> names;
  while (dirent* entry = readdir(folder)) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
  }
  closedir(folder);
  for (const std::string& name : names) {
    if (DWORD error = RemoveTree(path + "/" + name)) return error;
  }
  return rmdir(path.c_str()) == 0 ? 0 : ErrnoCode(errno);
}

}  // namespace fileops
}  // namespace zk

extern "C" {

void ZkFailFileOperationIo(DWORD n) { g_transfersBeforeFailure.store(n); }

void ZkSetFileOperationCrossDevice(BOOL crossDevice) { g_crossDevice.store(crossDevice != FALSE); }

}  // extern "C"
