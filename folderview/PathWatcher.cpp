// The path box's watcher thread.
#include "PathWatcher.h"

#include "DriveWatcher.h"
#include "platform/winchangenotify.h"
#include "platform/windrive.h"

namespace folderscout {

namespace {

bool WatchableFolder(const std::string& folder) {
  if (folder.size() < 3) return false;
  UINT type = GetDriveTypeA(folder.substr(0, 3).c_str());
  return type == DRIVE_FIXED || type == DRIVE_REMOVABLE;
}

HANDLE WatchFolder(const std::string& folder) {
  return FindFirstChangeNotificationA(folder.c_str(), TRUE, FILE_NOTIFY_CHANGE_DIR_NAME);
}

}  // namespace

PathWatcher::PathWatcher() {
  stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  acknowledge_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

PathWatcher::~PathWatcher() {
  Stop();
  CloseHandle(stop_);
  CloseHandle(acknowledge_);
}

bool PathWatcher::Start(HWND pathBox, const std::string& folder) {
  if (thread_) return false;
  box_ = pathBox;
  SetFolder(folder);
  ResetEvent(stop_);
  // The first watch is made here, so every change after Start is seen; a
  // folder that cannot be watched leaves the thread nothing to do.
  first_ = WatchableFolder(folder) ? WatchFolder(folder) : INVALID_HANDLE_VALUE;
  DWORD id = 0;
  thread_ = CreateThread(nullptr, 0, ThreadMain, this, 0, &id);
  if (!thread_ && first_ != INVALID_HANDLE_VALUE) FindCloseChangeNotification(first_);
  return thread_ != 0;
}

void PathWatcher::SetFolder(const std::string& folder) {
  std::lock_guard<std::mutex> hold(lock_);
  folder_ = folder;
}

std::string PathWatcher::Folder() const {
  std::lock_guard<std::mutex> hold(lock_);
  return folder_;
}

void PathWatcher::Acknowledge() { SetEvent(acknowledge_); }

bool PathWatcher::Running() const { return thread_ && WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT; }

void PathWatcher::Stop() {
  if (!thread_) return;
  SetEvent(stop_);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = 0;
}

DWORD WINAPI PathWatcher::ThreadMain(LPVOID self) {
  static_cast<PathWatcher*>(self)->Run();
  return 0;
}

void PathWatcher::Run() {
  std::string watched = Folder();
  HANDLE notification = first_;
  if (notification == INVALID_HANDLE_VALUE) return;
  bool pending = false;
  for (;;) {
    std::string current = Folder();
    if (notification == INVALID_HANDLE_VALUE || current.compare(0, 3, watched, 0, 3) != 0) {
      // Another drive, or the watched folder went (the box then moves to
      // an ancestor, which is watched from the next round on).
      if (notification != INVALID_HANDLE_VALUE) FindCloseChangeNotification(notification);
      notification = WatchableFolder(current) ? WatchFolder(current) : INVALID_HANDLE_VALUE;
      watched = current;
    }
    // Bounded, so that a change is reported once the changes fall quiet.
    HANDLE handles[3] = {stop_, acknowledge_, notification};
    DWORD count = notification == INVALID_HANDLE_VALUE ? 2 : 3;
    DWORD got = WaitForMultipleObjects(count, handles, FALSE, kQuietTime);
    if (got == WAIT_OBJECT_0) {
      ResetEvent(stop_);
      break;
    }
    if (got == WAIT_OBJECT_0 + 1) {
      ResetEvent(acknowledge_);
    } else if (got == WAIT_OBJECT_0 + 2) {
      pending = true;
      if (!FindNextChangeNotification(notification)) {
        FindCloseChangeNotification(notification);
        notification = INVALID_HANDLE_VALUE;
      }
    } else if (pending) {
      if (WaitForSingleObject(stop_, DriveWatcher::kReportDelay) == WAIT_OBJECT_0) {
        ResetEvent(stop_);
        break;
      }
      PostMessageA(box_, UM_CHECKFOLDER, 0, 0);
      pending = false;
    }
  }
  if (notification != INVALID_HANDLE_VALUE) FindCloseChangeNotification(notification);
}

}  // namespace folderscout
