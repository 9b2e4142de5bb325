// GlobalLockGivenUp: the run time's global lock given up completely for a
// wait that may block (a sleep between polls, a blocking send, a wait for
// the next message), and taken back with the same nesting count when the
// scope ends. Under exclusive use of the lock by some processor nothing is
// given up: that processor must not see another thread run meanwhile. The
// connector's window protocol, its broker path and the program starter all
// wait through this one piece.
#pragma once

#include "Owner.h"
#include "ZVConnect.h"

class GlobalLockGivenUp {
 public:
  GlobalLockGivenUp() : owner_(GetOwner()), count_(owner_ ? owner_->SysLeaveCriticalSection() : 0) {}
  ~GlobalLockGivenUp() {
    if (owner_) owner_->SysEnterCriticalSection(count_);
  }
  GlobalLockGivenUp(const GlobalLockGivenUp&) = delete;
  GlobalLockGivenUp& operator=(const GlobalLockGivenUp&) = delete;

 private:
  Owner* owner_;
  int count_;  // the nesting count to restore
};
