// The receiver of directory-change events: the interface that the watcher
// engine delivers to and that every sink of servicekit implements.
//
// A sink is reference counted (a watch holds one reference on its caller's
// sink for its whole life) and remembers the one engine it serves, with the
// number of that engine's watches that deliver to it: a sink serves one
// engine at a time, so attaching it to a second engine first ends its
// watches on the first. The slots keep their order, which is part of the
// interface: 1 added, 2 removed, 3 renamed, 4 modified, 5 read error,
// 6 watch started, 7 watch stopped, 8 filter question. Paths are full native
// paths in the ANSI code page, joined by "/" (JoinChangePath).
//
// To end a sink that watches may still hold, its owner calls EndWatches()
// and then Release(); a derived class that wants its own slot 7 to see the
// watch-stopped notices of that ending calls EndWatches() at the start of
// its destructor, since the base destructor's call only reaches the
// defaults.
#pragma once

#include <windows.h>

#include <string>

class WatcherEngine;

class ChangeSink {
 public:
  ChangeSink();
  ChangeSink(const ChangeSink&) = delete;
  ChangeSink& operator=(const ChangeSink&) = delete;
  // Removes every watch that still delivers to this sink.
  virtual ~ChangeSink();

  // The slots; the defaults of 1 to 7 do nothing, 8 answers true.
  virtual void OnFileAdded(const char* path);
  virtual void OnFileRemoved(const char* path);
  virtual void OnFileNameChanged(const char* oldPath, const char* newPath);
  virtual void OnFileModified(const char* path);
  virtual void OnReadDirectoryChangesError(DWORD error, const char* directory);
  virtual void OnWatchStarted(DWORD status, const char* directory);
  virtual void OnWatchStopped(const char* directory);
  virtual bool OnFilterNotification(int kind, const char* firstName, const char* secondName);

  LONG AddRef();
  // Deletes the sink when the count reaches 0; answers the new count.
  LONG Release();

  // The directory whose batch is being delivered, set before each batch.
  void SetChangedDirectory(const char* directory);
  std::string ChangedDirectory() const;

  // Called by the engine when a watch that delivers here has started: a
  // sink serving another engine first loses its watches there.
  void AttachEngine(WatcherEngine* engine);
  // Called by the engine when such a watch has ended: at 0 the sink forgets
  // the engine.
  void DetachEngine(WatcherEngine* engine);
  // The engine served, null when none.
  WatcherEngine* Engine() const;
  // How many watches of that engine deliver here.
  LONG WatchCount() const;
  // Removes every watch that delivers to this sink from the engine it
  // serves; safe to call more than once.
  void EndWatches();

 private:
  volatile LONG References;       // starts at 1
  mutable CRITICAL_SECTION Lock;  // guards ChangedName, Served and Watches
  std::string ChangedName;
  WatcherEngine* Served;  // null when serving none
  LONG Watches;           // watches of Served that deliver here
};
