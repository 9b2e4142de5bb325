// The signal state that every program the system starts begins with, that
// of a new process: nothing blocked, every disposition default.
//
// The console-control watcher takes SIGINT, SIGHUP and SIGTERM by sigwait,
// so a host keeps them blocked in its threads; a blocked set and ignored
// signals survive exec, and a program started with them could not be ended
// by SIGTERM or Ctrl+C. Every start, the layer's and the run time's own, goes
// through these attributes (or, in a forked child, ClearSignalState before
// its exec).
#ifndef ZELK_PLATFORM_ZKFRESHSIGNALS_H
#define ZELK_PLATFORM_ZKFRESHSIGNALS_H

#include <spawn.h>

namespace zk {

class FreshSignals {
 public:
  FreshSignals();
  ~FreshSignals();
  FreshSignals(const FreshSignals&) = delete;
  FreshSignals& operator=(const FreshSignals&) = delete;
  const posix_spawnattr_t* Attributes() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// For a forked child before its exec; async-signal-safe.
void ClearSignalState();

}  // namespace zk

#endif
