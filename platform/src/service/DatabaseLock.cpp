// The lock of the service database (winsvc.h): the file "zelksvc.lock" in
// the Windows folder under an exclusive flock, so that the system frees it
// with the process that holds it. The holder writes its user name and the
// time it took the lock into the file for the status; a file that nobody
// holds says nothing, whatever it still contains.
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/winfile.h"
#include "platform/winfileio.h"
#include "platform/winsvc.h"
#include "service/ServiceStore.h"

namespace {

using namespace zk::service;

// Guards the map and the counter below. The file itself needs no mutex, as flock decides between
// holders, also between two calls in one process.
std::mutex g_Lock;
// Each lock handed out maps to the open descriptor that holds its flock; the lock lasts as long as
// that descriptor stays open.
std::map<SC_LOCK, int> g_Locks;
SC_LOCK g_Next = 0x5D000001;

std::string LockPath() {
  std::string folder = ZkWindowsFolder();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + "zelksvc.lock";
}

// A missing entry also makes getpwuid_r return 0, with found left null, so both are tested. A user
// without an entry is named by number, such as "1000".
std::string UserName() {
  char buffer[1024];
  struct passwd entry, *found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found) return found->pw_name;
  return std::to_string(geteuid());
}

}  // namespace

extern "C" {

SC_LOCK WINAPI LockServiceDatabase(SC_HANDLE manager) {
  Entry entry;
  if (!Lookup(manager, false, SC_MANAGER_LOCK, &entry)) return 0;
  // Opening must not truncate: another holder's text may still be in the file, and it is replaced
  // only once the flock is won. O_CLOEXEC matters because a started program that inherited the
  // descriptor would keep the lock alive.
  const int fd = open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return Fail(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND), 0;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return Fail(ERROR_SERVICE_DATABASE_LOCKED), 0;
  }
  char text[320];
  const int n = snprintf(text, sizeof text, "%s\n%lld\n", UserName().c_str(), static_cast<long long>(time(nullptr)));
  // The old text is cut off first, since a shorter new one would leave its tail behind.
  if (ftruncate(fd, 0) != 0 || pwrite(fd, text, size_t(n), 0) != n) {
    close(fd);
    return Fail(ERROR_WRITE_FAULT), 0;
  }
  std::lock_guard<std::mutex> hold(g_Lock);
  const SC_LOCK lock = g_Next++;
  g_Locks[lock] = fd;
  return lock;
}

BOOL WINAPI UnlockServiceDatabase(SC_LOCK lock) {
  int fd = -1;
  {
    std::lock_guard<std::mutex> hold(g_Lock);
    auto found = g_Locks.find(lock);
    if (found == g_Locks.end()) return Fail(ERROR_INVALID_SERVICE_LOCK);
    fd = found->second;
    g_Locks.erase(found);
  }
  // The text is cleared while the flock is still held; after the close it could be the next
  // holder's text that is wiped.
  if (ftruncate(fd, 0) != 0) {}
  close(fd);
  return TRUE;
}

BOOL WINAPI QueryServiceLockStatusA(SC_HANDLE manager, LPQUERY_SERVICE_LOCK_STATUSA status, DWORD size,
                                    LPDWORD needed) {
  Entry entry;
  if (!Lookup(manager, false, SC_MANAGER_QUERY_LOCK_STATUS, &entry)) return FALSE;
  if (!needed) return Fail(ERROR_INVALID_PARAMETER);
  QUERY_SERVICE_LOCK_STATUSA record = {};
  std::string owner;
  const int fd = open(LockPath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    // The shared lock is only a probe: it fails with EWOULDBLOCK exactly while someone holds the
    // exclusive one. If it succeeds, nobody does, the text is ignored, and the close below drops
    // the probe.
    if (flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      char text[320] = {0};
      const ssize_t got = pread(fd, text, sizeof text - 1, 0);
      char* end = got > 0 ? strchr(text, '\n') : nullptr;
      if (end) {
        owner.assign(text, size_t(end - text));
        const long long since = atoll(end + 1);
        const long long now = time(nullptr);
        // Taken at 1000 and asked at 1060 gives 60; a clock that was set back gives 0.
        record.dwLockDuration = since > 0 && now > since ? DWORD(now - since) : 0;
      }
      record.fIsLocked = TRUE;
    }
    close(fd);
  }
  *needed = DWORD(sizeof record + owner.size() + 1);
  // The needed size is already stored, so a caller can ask with a null buffer first. For the owner
  // "root" it is the record plus 5 bytes.
  if (!status || size < *needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  char* text = reinterpret_cast<char*>(status) + sizeof record;
  memcpy(text, owner.c_str(), owner.size() + 1);
  // The owner's name lies in the caller's buffer right behind the record, so the pointer is valid
  // as long as that buffer is. An unlocked database gives an empty string.
  record.lpLockOwner = text;
  memcpy(status, &record, sizeof record);
  return TRUE;
}

}  // extern "C"
