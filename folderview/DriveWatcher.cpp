// The device-change window and the drive watcher thread of the folder tree.
#include "DriveWatcher.h"

#include <algorithm>

#include "platform/winchangenotify.h"
#include "platform/windevice.h"
#include "platform/windrive.h"

namespace folderscout {

BOOL CDriveNotifyWnd::CreateNotifyWindow() {
  WNDCLASSA wc = {};
  if (!GetClassInfoA(0, kClassName, &wc)) {
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = AfxWndProc;
    wc.hCursor = LoadCursorA(0, IDC_ARROW);
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = kClassName;
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return FALSE;
  }
  if (!CreateEx(0, kClassName, kWindowName, kStyle, 0, 0, 100, 40, 0, 0)) return FALSE;
  SetWindowTextA(m_hWnd, kWindowName);
  ::ShowWindow(m_hWnd, SW_HIDE);
  return TRUE;
}

LRESULT CDriveNotifyWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DEVICECHANGE) {
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    if ((wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE) && header &&
        header->dbch_devicetype == DBT_DEVTYP_VOLUME) {
      DWORD mask = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(lParam)->dbcv_unitmask;
      if (mask) {
        // Only the lowest drive of the mask is reported.
        int index = 0;
        while (!(mask & (1u << index))) ++index;
        PostMessageA(target_, UM_DRIVECHANGED, wParam == DBT_DEVICEARRIVAL ? kDriveArrived : kDriveRemoved,
                     index);
      }
    }
    // The window only listens: it never refuses a removal query, or no
    // device could be taken out while a folder view is open.
    return TRUE;
  }
  if (message == WM_QUERYOPEN) return FALSE;  // stays minimised or hidden
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_RESTORE) return 0;
  return CWnd::WindowProc(message, wParam, lParam);
}

bool IsWatchableDrive(const std::string& root) {
  if (root.size() < 3 || root[0] == 'A' || root[0] == 'a') return false;
  UINT type = GetDriveTypeA(root.c_str());
  return type == DRIVE_FIXED || type == DRIVE_REMOVABLE;
}

DriveWatcher::DriveWatcher() {
  stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  rescan_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

DriveWatcher::~DriveWatcher() {
  Stop();
  CloseHandle(stop_);
  CloseHandle(rescan_);
}

bool DriveWatcher::Start(HWND tree, DriveListSource source) {
  if (thread_) return false;
  tree_ = tree;
  source_ = std::move(source);
  ResetEvent(stop_);
  DWORD id = 0;
  thread_ = CreateThread(nullptr, 0, ThreadMain, this, 0, &id);
  return thread_ != 0;
}

void DriveWatcher::Rescan() { SetEvent(rescan_); }

void DriveWatcher::Stop() {
  if (!thread_) return;
  SetEvent(stop_);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = 0;
}

DWORD WINAPI DriveWatcher::ThreadMain(LPVOID self) {
  static_cast<DriveWatcher*>(self)->Run();
  return 0;
}

namespace {

HANDLE WatchDrive(const std::string& root) {
  return FindFirstChangeNotificationA(root.c_str(), TRUE, FILE_NOTIFY_CHANGE_DIR_NAME);
}

WPARAM Letter(const std::string& root) { return static_cast<unsigned char>(root[0]); }
LPARAM Index(const std::string& root) { return static_cast<unsigned char>(root[0]) - 'A'; }

}  // namespace

void DriveWatcher::Run() {
  // The wait set: the stop and rescan events, then one notification per
  // watched drive, in the order of `watched`.
  constexpr size_t kMaxHandles = 100;
  std::vector<HANDLE> handles = {stop_, rescan_};
  std::vector<std::string> watched, candidates;
  for (;;) {
    std::vector<std::string> drives;
    if (source_(&drives)) {
      candidates.clear();
      for (const std::string& root : drives)
        if (IsWatchableDrive(root)) candidates.push_back(root);
    }
    // Renew the watched drives still wanted; let the others go.
    for (size_t k = 0; k < watched.size();) {
      bool wanted = std::find(candidates.begin(), candidates.end(), watched[k]) != candidates.end();
      HANDLE renewed = wanted ? WatchDrive(watched[k]) : INVALID_HANDLE_VALUE;
      FindCloseChangeNotification(handles[2 + k]);
      if (renewed != INVALID_HANDLE_VALUE) {
        handles[2 + k] = renewed;
        // A change the old watch had seen but not yet reported, or one made
        // before the new watch began, reaches no handle any more: the drive
        // is read again once, so nothing in between is lost.
        PostMessageA(tree_, UM_DRIVECONTENT, Letter(watched[k]), 0);
        ++k;
        continue;
      }
      handles.erase(handles.begin() + 2 + static_cast<std::ptrdiff_t>(k));
      if (WaitForSingleObject(stop_, kReportDelay) == WAIT_OBJECT_0) break;
      PostMessageA(tree_, UM_DRIVECHANGED, kDriveUnwatchable, Index(watched[k]));
      watched.erase(watched.begin() + static_cast<std::ptrdiff_t>(k));
    }
    for (size_t c = 0; c < candidates.size();) {
      const std::string root = candidates[c];
      if (std::find(watched.begin(), watched.end(), root) != watched.end()) {
        ++c;
        continue;
      }
      HANDLE h = handles.size() < kMaxHandles ? WatchDrive(root) : INVALID_HANDLE_VALUE;
      if (h == INVALID_HANDLE_VALUE) {
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(c));
        continue;
      }
      handles.push_back(h);
      watched.push_back(root);
      PostMessageA(tree_, UM_DRIVEWATCHED, Letter(root), 0);
      ++c;
    }
    bool rescan = false;
    while (!rescan) {
      DWORD got = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);
      if (got == WAIT_OBJECT_0) {
        ResetEvent(stop_);
        for (size_t k = 2; k < handles.size(); ++k) FindCloseChangeNotification(handles[k]);
        return;
      }
      if (got == WAIT_OBJECT_0 + 1) {
        ResetEvent(rescan_);
        rescan = true;
      } else if (got >= WAIT_OBJECT_0 + 2 && got < WAIT_OBJECT_0 + handles.size()) {
        size_t k = got - WAIT_OBJECT_0 - 2;
        // The stop event cuts the report's delay short.
        if (WaitForSingleObject(stop_, kReportDelay) == WAIT_OBJECT_0) continue;
        PostMessageA(tree_, UM_DRIVECONTENT, Letter(watched[k]), 0);
        if (!FindNextChangeNotification(handles[2 + k])) rescan = true;
      } else {
        rescan = true;
      }
    }
  }
  for (size_t k = 2; k < handles.size(); ++k) FindCloseChangeNotification(handles[k]);
  ResetEvent(stop_);
}

}  // namespace folderscout
