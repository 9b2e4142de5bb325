// A service program for the tests of NTShell's service methods. What it
// does comes from its service's name, the only thing a service is given:
//   "...quick..."    running at once; stops at once
//   "...slow..."     five checkpoints 300 ms apart (wait hint 1000 ms)
//                    before it runs, three before it stops
//   "...stalled..."  stays start-pending at checkpoint 0 (hint 2000 ms)
//                    until it is stopped
//   "...locker..."   holds the service database's lock while it runs
//   "...late..."     reports nothing for its first second, then runs
// Every one accepts the stop control, and first writes the user it runs as
// ("uid N") to its output.
#include <stdio.h>
#include <strings.h>
#include <string.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/winsvc.h"

namespace {

enum class Kind { Quick, Slow, Stalled, Locker, Late };

SERVICE_STATUS_HANDLE g_Handle = 0;
SERVICE_STATUS g_Status = {};
std::mutex g_Lock;
std::condition_variable g_Stop;
bool g_StopAsked = false;
Kind g_Kind = Kind::Quick;

void Report(DWORD state, DWORD checkpoint, DWORD hint) {
  std::lock_guard<std::mutex> hold(g_Lock);
  g_Status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  g_Status.dwCurrentState = state;
  g_Status.dwControlsAccepted = state == SERVICE_STOPPED ? 0 : SERVICE_ACCEPT_STOP;
  g_Status.dwCheckPoint = checkpoint;
  g_Status.dwWaitHint = hint;
  SetServiceStatus(g_Handle, &g_Status);
}

void WINAPI Control(DWORD control) {
  // An interrogation is answered with the status last reported.
  if (control != SERVICE_CONTROL_STOP) return;
  // The stop's first step is reported before the handler returns, so the
  // stopper's first reading sees it and waits.
  Report(SERVICE_STOP_PENDING, 1, 1000);
  std::lock_guard<std::mutex> hold(g_Lock);
  g_StopAsked = true;
  g_Stop.notify_all();
}

Kind KindOf(const char* name) {
  std::string lower = name ? name : "";
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  if (lower.find("slow") != std::string::npos) return Kind::Slow;
  if (lower.find("stalled") != std::string::npos) return Kind::Stalled;
  if (lower.find("locker") != std::string::npos) return Kind::Locker;
  if (lower.find("late") != std::string::npos) return Kind::Late;
  return Kind::Quick;
}

void WINAPI ServiceMain(DWORD argc, LPSTR* argv) {
  const char* name = argc > 0 ? argv[0] : "";
  printf("uid %u\n", static_cast<unsigned>(getuid()));
  fflush(stdout);
  g_Kind = KindOf(name);
  g_Handle = RegisterServiceCtrlHandlerA(name, Control);
  if (!g_Handle) return;
  SC_HANDLE manager = 0;
  SC_LOCK lock = 0;
  switch (g_Kind) {
    case Kind::Slow:
      for (DWORD step = 1; step <= 5; ++step) {
        Report(SERVICE_START_PENDING, step, 1000);
        usleep(300 * 1000);
      }
      Report(SERVICE_RUNNING, 0, 0);
      break;
    case Kind::Stalled:
      Report(SERVICE_START_PENDING, 0, 2000);
      break;
    case Kind::Locker:
      Report(SERVICE_START_PENDING, 1, 2000);
      manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_LOCK);
      lock = manager ? LockServiceDatabase(manager) : 0;
      Report(lock ? SERVICE_RUNNING : SERVICE_STOPPED, 0, 0);
      if (!lock) return;
      break;
    case Kind::Late:
      usleep(1000 * 1000);
      Report(SERVICE_RUNNING, 0, 0);
      break;
    case Kind::Quick:
      Report(SERVICE_RUNNING, 0, 0);
      break;
  }
  {
    std::unique_lock<std::mutex> hold(g_Lock);
    g_Stop.wait(hold, [] { return g_StopAsked; });
  }
  if (g_Kind == Kind::Slow) {
    for (DWORD step = 2; step <= 3; ++step) {
      usleep(300 * 1000);
      Report(SERVICE_STOP_PENDING, step, 1000);
    }
    usleep(300 * 1000);
  }
  // Given up before the stop is reported, so that whoever saw the stop
  // finds the database free.
  if (lock) UnlockServiceDatabase(lock);
  if (manager) CloseServiceHandle(manager);
  Report(SERVICE_STOPPED, 0, 0);
}

}  // namespace

int main() {
  static char name[] = "";
  const SERVICE_TABLE_ENTRYA table[] = {{name, ServiceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherA(table) ? 0 : 1;
}
