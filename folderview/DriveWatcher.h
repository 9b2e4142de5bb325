// DriveWatcher.h: what keeps the folder tree in line with the drives: the
// hidden window that hears the system's device-change broadcasts
// (CDriveNotifyWnd) and the thread that watches the folder structure of
// every fixed and removable drive the tree shows (DriveWatcher).
//
// Neither touches the tree: both post the control's private messages to the
// tree's window, whose handlers run on the UI thread. The thread reads the
// tree's drive list through a callback that hands out a copy, so the tree
// may rebuild its list at any time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/afxwin.h"
#include "platform/winsync.h"

namespace folderscout {

// The control's private messages (WM_USER based).
inline constexpr UINT UM_CHECKFOLDER = 0x464;   // path watcher -> path box: the folders below changed
inline constexpr UINT UM_DRIVECHANGED = 0x46C;  // wParam: a DriveChange code, lParam: drive index (A = 0)
inline constexpr UINT UM_DRIVECONTENT = 0x473;  // wParam: drive letter; folders on it changed
inline constexpr UINT UM_DRIVEWATCHED = 0x475;  // wParam: drive letter; its watch has begun

enum DriveChange : WPARAM { kDriveRemoved = 0, kDriveArrived = 1, kDriveUnwatchable = 2, kDriveReread = 3 };

// A hidden top-level window of class "Notif_WINDOW" that turns volume
// arrivals and removals into UM_DRIVECHANGED for its target.
class CDriveNotifyWnd : public CWnd {
 public:
  static constexpr const char* kClassName = "Notif_WINDOW";
  static constexpr const char* kWindowName = "NOTIFWND";
  static constexpr DWORD kStyle = 0x80880000;  // WS_POPUP | WS_BORDER | WS_SYSMENU

  explicit CDriveNotifyWnd(HWND target) : target_(target) {}
  BOOL CreateNotifyWindow();
  HWND Target() const { return target_; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  HWND target_;
};

// The drive watcher thread of a tree. Start it once; Rescan makes it read
// the drive list again and renew its watches (each renewed drive is
// reported with UM_DRIVECONTENT, so a change between the old watch and the
// new one is still read); Stop ends it (the destructor stops it too).
class DriveWatcher {
 public:
  // Fills the list with the roots of the tree's top-level items ("D:\")
  // and answers whether the tree is ready; a tree that is not keeps the
  // watcher on its previous list.
  using DriveListSource = std::function<bool(std::vector<std::string>*)>;

  DriveWatcher();
  ~DriveWatcher();
  DriveWatcher(const DriveWatcher&) = delete;
  DriveWatcher& operator=(const DriveWatcher&) = delete;

  bool Start(HWND tree, DriveListSource source);
  void Rescan();
  // Sets the stop event and waits for the thread. Its waits always include
  // that event and it never sleeps long, so it ends; it is never killed.
  void Stop();
  bool Running() const { return thread_ != 0; }

  // How long a report waits after its change, so that a burst of changes
  // gives one report.
  static constexpr DWORD kReportDelay = 100;

 private:
  static DWORD WINAPI ThreadMain(LPVOID self);
  void Run();

  HANDLE stop_ = 0;
  HANDLE rescan_ = 0;
  HANDLE thread_ = 0;
  HWND tree_ = 0;
  DriveListSource source_;
};

// Whether the drive watcher watches this drive root: fixed and removable
// drives only, and never A:.
bool IsWatchableDrive(const std::string& root);

}  // namespace folderscout
