// FindFirstChangeNotificationA and its family: a directory handle of the
// change engine read with an event in its OVERLAPPED block, the event being
// the handle the caller waits on (see platform/winchangenotify.h).
#include <windows.h>

#include "platform/winchangenotify.h"

#include <sys/stat.h>

#include <map>
#include <memory>
#include <mutex>

#include "LastError.h"
#include "files/DirectoryChanges.h"

namespace {

const DWORD kDefaultSubtreeWatches = 1024;

struct Notification {
  HANDLE directory = INVALID_HANDLE_VALUE;
  HANDLE event = 0;
  BOOL subtree = FALSE;
  DWORD filter = 0;
  OVERLAPPED overlapped = {};
  DWORD bytes = 0;
  // What the records say is not needed: the signal is the news.
  alignas(4) BYTE buffer[4096];
};

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

// By event handle; the notification lives until FindCloseChangeNotification.
std::map<HANDLE, std::unique_ptr<Notification>>& Table() {
  static auto* table = new std::map<HANDLE, std::unique_ptr<Notification>>;
  return *table;
}

BOOL Request(Notification& n) {
  return ReadDirectoryChangesW(n.directory, n.buffer, sizeof n.buffer, n.subtree, n.filter, &n.bytes, &n.overlapped,
                               nullptr);
}

void Release(Notification& n) {
  // Closing the directory completes a pending read, which sets the event:
  // the event goes last.
  if (n.directory != INVALID_HANDLE_VALUE) CloseHandle(n.directory);
  if (n.event) CloseHandle(n.event);
}

}  // namespace

extern "C" {

HANDLE FindFirstChangeNotificationA(LPCSTR lpPathName, BOOL bWatchSubtree, DWORD dwNotifyFilter) {
  if (!lpPathName || dwNotifyFilter == 0) return zk::Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  const std::string path = ZkNativePath(lpPathName);
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return zk::Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
  auto n = std::make_unique<Notification>();
  n->subtree = bWatchSubtree;
  n->filter = dwNotifyFilter;
  n->event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  n->directory = zk::OpenDirectoryHandle(path);
  if (!n->event || n->directory == INVALID_HANDLE_VALUE) {
    Release(*n);
    return zk::Fail(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
  }
  n->overlapped.hEvent = n->event;
  if (bWatchSubtree) {
    const UINT budget = GetPrivateProfileIntA("ChangeNotifications", "SubtreeWatches", kDefaultSubtreeWatches, "zelk.ini");
    zk::LimitDirectoryWatch(n->directory, budget ? budget : kDefaultSubtreeWatches);
  }
  if (!Request(*n)) {
    const DWORD error = GetLastError();
    Release(*n);
    return zk::Fail(error, INVALID_HANDLE_VALUE);
  }
  const HANDLE handle = n->event;
  std::lock_guard<std::mutex> hold(TableLock());
  Table()[handle] = std::move(n);
  return handle;
}

BOOL FindNextChangeNotification(HANDLE hChangeHandle) {
  std::lock_guard<std::mutex> hold(TableLock());
  auto found = Table().find(hChangeHandle);
  if (found == Table().end()) return zk::Fail(ERROR_INVALID_HANDLE, FALSE);
  Notification& n = *found->second;
  // The event is set exactly when the last request has completed.
  if (WaitForSingleObject(n.event, 0) != WAIT_OBJECT_0) return TRUE;
  if (n.overlapped.Internal != 0 && n.overlapped.Internal != ERROR_NOTIFY_ENUM_DIR)
    return zk::Fail(static_cast<DWORD>(n.overlapped.Internal), FALSE);
  return Request(n);
}

BOOL FindCloseChangeNotification(HANDLE hChangeHandle) {
  std::unique_ptr<Notification> n;
  {
    std::lock_guard<std::mutex> hold(TableLock());
    auto found = Table().find(hChangeHandle);
    if (found == Table().end()) return zk::Fail(ERROR_INVALID_HANDLE, FALSE);
    n = std::move(found->second);
    Table().erase(found);
  }
  Release(*n);
  return TRUE;
}

}  // extern "C"
