// The programs of the service host and how they are stopped (StartedPrograms.h).
#include "StartedPrograms.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include <windows.h>

namespace zelkserv {
namespace {

struct MainWindowSearch {
  DWORD ProcessId;
  HWND Found;
};

BOOL CALLBACK IsMainWindowOf(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<MainWindowSearch*>(param);
  DWORD processId = 0;
  if (!GetWindowThreadProcessId(hwnd, &processId) || processId != search->ProcessId) return TRUE;
  char name[64] = {};
  if (GetClassNameA(hwnd, name, sizeof name) <= 0 || strncasecmp(name, "ZELKWINDOW", 10) != 0) return TRUE;
  search->Found = hwnd;
  return FALSE;
}

// The program's main window: a top-level window of a "ZELKWINDOW" class
// (in any case) of that process; 0 when it shows none to this process.
// The ID names the program itself: it is the host's child, not collected
// yet, so no other process can hold it.
HWND MainWindowOf(pid_t pid) {
  MainWindowSearch search = {(DWORD)pid, 0};
  EnumWindows(IsMainWindowOf, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

// Asks the program to close: WM_CLOSE to its main window, as closing it by
// hand does; SIGTERM only for a program without one (the hosts end on it
// the same way). False when the program cannot be reached any more.
bool AskToClose(int pidfd, pid_t pid) {
  if (HWND window = MainWindowOf(pid)) {
    if (PostMessageA(window, WM_CLOSE, 0, 0)) return true;
  }
  return pidfd_send_signal(pidfd, SIGTERM, nullptr, 0) == 0;
}

// Whether the process of the descriptor has ended, waiting at most the time.
bool EndsWithin(int pidfd, int ms) {
  pollfd wait = {pidfd, POLLIN, 0};
  for (;;) {
    int ready = poll(&wait, 1, ms);
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

// Collects the ended program if it is still this process's child; only
// that very process, never another child that took its ID.
void Collect(int pidfd) {
  siginfo_t info;
  waitid(P_PIDFD, (id_t)pidfd, &info, WEXITED | WNOHANG);
}

}  // namespace

StopTiming DefaultStopTiming() {
  StopTiming timing;
  if (const char* text = getenv("ZELK_SERVICE_STOP_CHECK_MS"); text && *text) {
    int ms = atoi(text);
    if (ms > 0) timing.IntervalMs = ms;
  }
  return timing;
}

StartedPrograms::~StartedPrograms() {
  for (auto& entry : m_Programs) close(entry.second);
}

bool StartedPrograms::Keep(pid_t pid) {
  if (pid <= 0) return false;
  // Only a child that has not been collected holds its ID, so the
  // descriptor names the program that was started.
  siginfo_t info;
  info.si_pid = 0;
  if (waitid(P_PID, (id_t)pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  int pidfd = pidfd_open(pid, 0);
  if (pidfd < 0) return false;
  std::lock_guard<std::mutex> hold(m_Lock);
  auto found = m_Programs.find(pid);
  if (found != m_Programs.end()) close(found->second);
  m_Programs[pid] = pidfd;
  return true;
}

bool StartedPrograms::Holds(pid_t pid) {
  std::lock_guard<std::mutex> hold(m_Lock);
  return m_Programs.count(pid) != 0;
}

StopOutcome StartedPrograms::Stop(pid_t pid, const StopTiming& timing) {
  int pidfd;
  {
    std::lock_guard<std::mutex> hold(m_Lock);
    auto found = m_Programs.find(pid);
    if (found == m_Programs.end()) return StopOutcome::NotStarted;
    pidfd = found->second;
    m_Programs.erase(found);
  }
  StopOutcome outcome;
  if (EndsWithin(pidfd, 0)) {
    outcome = StopOutcome::Gone;
  } else if (!AskToClose(pidfd, pid)) {
    outcome = StopOutcome::Gone;
  } else {
    outcome = StopOutcome::Killed;
    for (int i = 0; i < timing.Checks; i++) {
      if (EndsWithin(pidfd, timing.IntervalMs)) {
        outcome = StopOutcome::Closed;
        break;
      }
    }
    if (outcome == StopOutcome::Killed) {
      pidfd_send_signal(pidfd, SIGKILL, nullptr, 0);
      EndsWithin(pidfd, 5000);
    }
  }
  Collect(pidfd);
  close(pidfd);
  return outcome;
}

void StartedPrograms::StopAll(const StopTiming& timing) {
  std::vector<pid_t> ids;
  {
    std::lock_guard<std::mutex> hold(m_Lock);
    for (auto& entry : m_Programs) ids.push_back(entry.first);
  }
  for (pid_t pid : ids) Stop(pid, timing);
}

}  // namespace zelkserv
