// The freedesktop trash: where a deletion with undo puts an item, and the
// ".trashinfo" record written before it goes (FileOperationsTrashInfo.cpp
// reads such records).
//
// The home trash ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash) takes
// items of its own file system. An item elsewhere goes to the top of its
// file system: ".Trash/UID" when the administrator made ".Trash" (a real
// folder with the sticky bit), else ".Trash-UID", made for the user alone.
// The record is created exclusively first, so two deletions of one name
// never share it, and its name decides the item's name in "files".
#include "shell/FileOperations.h"

#include "platform/winfileop.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "LastError.h"

namespace {

struct Trash {
  std::string folder;  // holding "files" and "info"
  std::string top;     // the file system's top for relative paths, "" for absolute ones
};

bool MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0) return true;
  struct stat st;
  return errno == EEXIST && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder and its missing parents, for the user alone.
bool MakeFolders(const std::string& path) {
  if (MakeFolder(path)) return true;
  if (errno != ENOENT) return false;
  const std::string parent = zk::fileops::FolderOf(path);
  return !parent.empty() && parent != path && MakeFolders(parent) && MakeFolder(path);
}

bool MakeTrash(const Trash& trash) {
  return MakeFolders(trash.folder) && MakeFolder(trash.folder + "/files") && MakeFolder(trash.folder + "/info");
}

std::string HomeTrash() {
  const char* data = getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/Trash";
  const char* home = getenv("HOME");
  if (!home || home[0] != '/') return std::string();
  return std::string(home) + "/.local/share/Trash";
}

// The folder whose file system holds `path` and whose parent is on another
// one (or is itself): the top of that file system.
std::string TopOf(const std::string& real, dev_t device) {
  std::string top = real;
  for (;;) {
    std::string parent = zk::fileops::FolderOf(top);
    struct stat st;
    if (parent.empty() || parent == top || stat(parent.c_str(), &st) != 0 || st.st_dev != device) return top;
    top = parent;
  }
}

// Where the item goes, made when missing; empty folder when there is none.
Trash TrashFor(const std::string& path, const struct stat& item) {
  const std::string home = HomeTrash();
  if (!home.empty()) {
    // The home trash's own file system: its nearest existing folder's.
    std::string probe = home;
    struct stat st;
    while (!probe.empty() && stat(probe.c_str(), &st) != 0) probe = zk::fileops::FolderOf(probe);
    if (!probe.empty() && st.st_dev == item.st_dev) {
      Trash trash{home, ""};
      if (MakeTrash(trash)) return trash;
      return Trash();
    }
  }
  char real[PATH_MAX];
  if (!realpath(zk::fileops::FolderOf(path).c_str(), real)) return Trash();
  const std::string top = TopOf(real, item.st_dev);
  const std::string uid = std::to_string(getuid());
  const std::string shared = (top == "/" ? std::string() : top) + "/.Trash";
  struct stat st;
  if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    Trash trash{shared + "/" + uid, top};
    if (MakeTrash(trash)) return trash;
  }
  Trash own{(top == "/" ? std::string() : top) + "/.Trash-" + uid, top};
  struct stat made;
  if (MakeTrash(own) && lstat(own.folder.c_str(), &made) == 0 && made.st_uid == getuid()) return own;
  return Trash();
}

bool Unreserved(unsigned char c) {
  return isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
}

std::string Escaped(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (Unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string LocalTimeText(time_t now) {
  struct tm local;
  localtime_r(&now, &local);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// Creates info/NAME.trashinfo exclusively for the first free NAME ("x",
// "x.2", "x.3", ...), answering that name, or "" with errno.
std::string ClaimRecord(const Trash& trash, const std::string& name, const std::string& record) {
  for (int n = 1; n < 10000; ++n) {
    const std::string candidate = n == 1 ? name : name + "." + std::to_string(n);
    const std::string info = trash.folder + "/info/" + candidate + ".trashinfo";
    int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::string();
    }
    struct stat taken;
    // A name already in "files" without a record is not free either.
    if (lstat((trash.folder + "/files/" + candidate).c_str(), &taken) == 0) {
      close(fd);
      unlink(info.c_str());
      continue;
    }
    const bool written = zk::fileops::WriteAll(fd, record.data(), record.size()) && fsync(fd) == 0;
    const int err = errno;
    if (close(fd) != 0 || !written) {
      unlink(info.c_str());
      errno = written ? errno : err;
      return std::string();
    }
    return candidate;
  }
  errno = EEXIST;
  return std::string();
}

}  // namespace

namespace zk {
namespace fileops {

DWORD MoveToTrash(const std::string& path) {
  struct stat item;
  if (lstat(path.c_str(), &item) != 0) return Win32ErrorFromErrno(errno);
  char realFolder[PATH_MAX];
  if (!realpath(FolderOf(path).empty() ? "." : FolderOf(path).c_str(), realFolder)) return Win32ErrorFromErrno(errno);
  const std::string original = (strcmp(realFolder, "/") == 0 ? std::string() : std::string(realFolder)) + "/" +
                               NameOf(path);
  const Trash trash = TrashFor(path, item);
  if (trash.folder.empty()) return ERROR_ACCESS_DENIED;
  std::string recorded = original;
  if (!trash.top.empty() && trash.top != "/") recorded = original.substr(trash.top.size() + 1);
  else if (!trash.top.empty()) recorded = original.substr(1);
  const std::string record =
      "[Trash Info]\nPath=" + Escaped(recorded) + "\nDeletionDate=" + LocalTimeText(time(nullptr)) + "\n";
  const std::string name = ClaimRecord(trash, NameOf(path), record);
  if (name.empty()) return Win32ErrorFromErrno(errno);
  // The item is moved by rename alone: a trash on another file system would
  // mean a copy, which is not what the trash promises.
  if (rename(path.c_str(), (trash.folder + "/files/" + name).c_str()) != 0) {
    const int err = errno;
    unlink((trash.folder + "/info/" + name + ".trashinfo").c_str());
    return Win32ErrorFromErrno(err);
  }
  return 0;
}

}  // namespace fileops
}  // namespace zk
