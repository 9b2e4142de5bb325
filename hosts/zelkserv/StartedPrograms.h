// StartedPrograms: the programs the service host started, each kept by a
// process file descriptor (pidfd) taken while the program was still the
// host's unreaped child.
//
// A stop reaches only a program of this table, through its descriptor, so
// a process ID that a program left behind and the system gave to another
// process is never signalled. Stopping asks the program to close by posting
// WM_CLOSE to its main window (a top-level window of a "ZELKWINDOW" class
// in that process, reached through the windows of other processes), and
// with SIGTERM only when it shows no such window (a program of another
// kind, or one that runs with its windows kept to itself); it then waits
// for the program to end, looking every interval up to a number of checks,
// and kills it (SIGKILL). A program that already ended is left alone and
// only collected.
#pragma once

#include <sys/types.h>

#include <map>
#include <mutex>

namespace zelkserv {

struct StopTiming {
  int Checks = 300;
  int IntervalMs = 100;
};

// The timing of a stop: 300 checks, the interval from
// $ZELK_SERVICE_STOP_CHECK_MS when set (tests shorten it), else 100 ms.
StopTiming DefaultStopTiming();

enum class StopOutcome {
  NotStarted,  // no program of the table has that process ID
  Gone,        // it had ended already; nothing was sent
  Closed,      // it ended after the close request
  Killed,      // it did not end within the checks and was killed
};

class StartedPrograms {
 public:
  StartedPrograms() = default;
  ~StartedPrograms();
  StartedPrograms(const StartedPrograms&) = delete;
  StartedPrograms& operator=(const StartedPrograms&) = delete;

  // Takes the program into the table; false when the ID is no child of
  // this process that can still be reached (a failed start's answer).
  bool Keep(pid_t pid);
  bool Holds(pid_t pid);
  StopOutcome Stop(pid_t pid, const StopTiming& timing);
  // Stops every program still in the table.
  void StopAll(const StopTiming& timing);

 private:
  std::mutex m_Lock;
  std::map<pid_t, int> m_Programs;  // process ID -> pidfd
};

}  // namespace zelkserv
