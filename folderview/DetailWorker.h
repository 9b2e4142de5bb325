// DetailWorker.h: the file list's background worker.
//
// It walks the list's items and posts UM_ITEMDETAILS for each, so that the
// UI thread fills in the type, icon and added columns of those still
// without an image; with a change notification on the folder it also posts
// UM_LISTCHANGED when the folder's content changes. It never reads the list
// nor sends to it: the UI thread's answers arrive through its own queue,
// so stopping the worker is setting an event and waiting for its end,
// which takes at most one wait step (3 ms) whether or not the UI thread
// serves messages meanwhile; no thread is ever terminated. Each worker
// posts with its generation, so requests still queued when it stopped are
// recognised and dropped.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

namespace folderscout {

class DetailWorker {
 public:
  // watch: also watch folder (its names and sizes, no sub-folders).
  DetailWorker(HWND list, UINT itemsMessage, UINT changedMessage, const std::string& folder, bool watch,
               UINT generation);
  ~DetailWorker();  // stops the thread
  DetailWorker(const DetailWorker&) = delete;
  DetailWorker& operator=(const DetailWorker&) = delete;

  bool Start();
  // Walks items 0 .. itemCount - 1 (again, from the first).
  void Wake(int itemCount);
  // Ends the thread and waits for its end.
  void Stop();
  bool Running() const { return thread_ != 0; }
  bool Watching() const { return watching_; }
  UINT Generation() const { return generation_; }

 private:
  static DWORD WINAPI ThreadProc(LPVOID self);
  void Run();

  HWND list_;
  UINT itemsMessage_, changedMessage_;
  std::string folder_;
  bool watch_;
  UINT generation_;
  HANDLE stop_ = 0, wake_ = 0;
  HANDLE notification_ = INVALID_HANDLE_VALUE;
  HANDLE thread_ = 0;
  std::atomic<int> itemCount_{0};
  std::atomic<bool> watching_{false};
};

}  // namespace folderscout
