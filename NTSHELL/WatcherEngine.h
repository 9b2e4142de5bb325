// The directory-change watcher engine: any number of watched directories,
// each with one overlapped ReadDirectoryChangesW outstanding, all bound to
// one completion port served by one worker thread.
//
// The worker never calls the caller's sink itself: every watch wraps it in a
// DelayedChangeSink that carries each call to the thread owning the hidden
// dispatch window (or to the message thread), so script code runs only on
// a thread the script owns. Starting and stopping a watch are handshakes
// with the worker over the watch's event: a start waits without pumping
// (the worker's start notice only posts), a stop pumps the caller's
// messages, because the worker waits inside the watch-stopped notice until
// the dispatching thread has run it, and that thread may be the caller.
//
// No port and no worker exist until the first watch; UnwatchAll ends the
// worker and closes the port, and the next watch makes both again.
#pragma once

#include <windows.h>

#include <vector>

class ChangeSink;
struct WatchRecord;

class WatcherEngine {
 public:
  // windowDispatch: non-zero delivers through the hidden window, zero
  // through the message thread. filterFlags 0 is stored as 8.
  WatcherEngine(BYTE windowDispatch, DWORD filterFlags);
  WatcherEngine(const WatcherEngine&) = delete;
  WatcherEngine& operator=(const WatcherEngine&) = delete;
  // UnwatchAll, then the port is closed if still open.
  virtual ~WatcherEngine();

  // Hooks run on the worker thread around its loop; they do nothing here.
  virtual void OnThreadStart();
  virtual void OnThreadEnd();

  // Stores the flags for watches started afterwards (0 is stored as 8) and
  // answers the previous ones.
  DWORD SetFilterFlags(DWORD flags);
  DWORD GetFilterFlags() const;

  // Watches a directory (an existing watch of it is replaced) for the
  // system's change-notification filter bits, delivering to sink; include
  // and exclude are ";"-separated wildcard patterns, each may be null.
  // Answers a system error code, 0 for success, also left as the thread's
  // last error: 87 (empty directory, filter 0, no sink), 161 (no such
  // directory), 14 (no memory), 164 (no thread), or what the system said.
  DWORD WatchDirectory(const char* directory, DWORD notifyFilter, ChangeSink* sink, BOOL watchSubtree,
                       const char* include, const char* exclude);
  // Directories compare without regard to case, trailing backslash and all.
  bool IsWatching(const char* directory);
  // Stops and removes that watch; true when there was one.
  bool Unwatch(const char* directory);
  // Stops and removes every watch that delivers to sink; true when any.
  bool UnwatchSink(ChangeSink* sink);
  // Stops and removes every watch and ends the worker; false when no
  // worker existed.
  bool UnwatchAll();

 private:
  friend DWORD WINAPI WatcherThread(LPVOID engine);

  void RunWorker();
  void Serve(WatchRecord* record, BOOL succeeded, DWORD bytes, DWORD error);
  void StopAndDelete(size_t slot);
  void SweepFailed();
  WatchRecord* Find(const char* directory, size_t* slot);

  HANDLE Port;    // null until the first watch
  HANDLE Thread;  // the worker, null until the first watch
  DWORD ThreadId;
  std::vector<WatchRecord*> Records;  // a removed record leaves a null slot
  CRITICAL_SECTION Lock;              // guards Records
  BYTE WindowDispatch;
  DWORD FilterFlags;
};
