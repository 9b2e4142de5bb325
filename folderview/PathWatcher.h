// PathWatcher.h: the thread of the path box that watches the folder names
// below the current folder and tells the path box by UM_CHECKFOLDER that
// they changed, so it can check that its folder still exists.
//
// The folder is handed over by SetFolder and copied under a lock; the thread
// follows it only when it moves to another drive (a watch covers the whole
// subtree of the folder it began with). Changes are collected and reported
// once they fall quiet for a moment, so a burst gives one report and a
// report never waits for another change. The path box answers each report
// with Acknowledge.
#pragma once

#include <mutex>
#include <string>

#include "platform/winsync.h"
#include "platform/winuser.h"

namespace folderscout {

class PathWatcher {
 public:
  PathWatcher();
  ~PathWatcher();
  PathWatcher(const PathWatcher&) = delete;
  PathWatcher& operator=(const PathWatcher&) = delete;

  // Starts the thread for the box's window (reports go there). A folder on
  // a drive that is neither fixed nor removable, or one the system gives no
  // watch for, is not watched: the thread ends at once.
  bool Start(HWND pathBox, const std::string& folder);
  void SetFolder(const std::string& folder);
  void Acknowledge();
  // Sets the stop event and waits until the thread has ended.
  void Stop();
  bool Running() const;
  // Whether Start could watch its folder.
  bool Watching() const { return first_ != INVALID_HANDLE_VALUE; }

  // A pending change is reported once no other came for this long.
  static constexpr DWORD kQuietTime = 250;

 private:
  static DWORD WINAPI ThreadMain(LPVOID self);
  void Run();
  std::string Folder() const;

  mutable std::mutex lock_;
  std::string folder_;
  HWND box_ = 0;
  HANDLE stop_ = 0;
  HANDLE acknowledge_ = 0;
  HANDLE thread_ = 0;
  HANDLE first_ = INVALID_HANDLE_VALUE;  // the watch Start made, handed to the thread
};

}  // namespace folderscout
