// zksvc: installs, removes, starts, controls and queries a service.
//
//   zksvc install NAME PROGRAM [DISPLAY-NAME [auto|demand|disabled]]
//   zksvc uninstall|start|stop|pause|continue|status NAME
//
// What it prints on success is the service's state and the controls it
// accepts ("RUNNING 5"; start waits while the start is pending); a failure prints the Win32 error number on
// standard error and ends with exit code 1 (2 for a wrong command line).
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/winsvc.h"

namespace {

const char* StateName(DWORD state) {
  switch (state) {
    case SERVICE_STOPPED: return "STOPPED";
    case SERVICE_START_PENDING: return "START_PENDING";
    case SERVICE_STOP_PENDING: return "STOP_PENDING";
    case SERVICE_RUNNING: return "RUNNING";
    case SERVICE_CONTINUE_PENDING: return "CONTINUE_PENDING";
    case SERVICE_PAUSE_PENDING: return "PAUSE_PENDING";
    case SERVICE_PAUSED: return "PAUSED";
  }
  return "UNKNOWN";
}

int Usage() {
  fputs("usage: zksvc install NAME PROGRAM [DISPLAY-NAME [auto|demand|disabled]]\n"
        "       zksvc uninstall|start|stop|pause|continue|status NAME\n",
        stderr);
  return 2;
}

int Failed(const char* what) {
  fprintf(stderr, "zksvc: %s failed: error %u\n", what, (unsigned)GetLastError());
  return 1;
}

int PrintStatus(const SERVICE_STATUS& status) {
  printf("%s %u\n", StateName(status.dwCurrentState), (unsigned)status.dwControlsAccepted);
  return 0;
}

// A start returns once the service's dispatcher listens; the service
// then reports its start. The tool waits while the start is pending, at
// most 30 s.
bool AwaitStart(SC_HANDLE service, SERVICE_STATUS* status) {
  constexpr int kStepMs = 20, kLimitMs = 30000;
  for (int waited = 0;; waited += kStepMs) {
    if (!QueryServiceStatus(service, status)) return false;
    if (status->dwCurrentState != SERVICE_START_PENDING || waited >= kLimitMs) return true;
    usleep(kStepMs * 1000);
  }
}

int Install(SC_HANDLE manager, int argc, char** argv) {
  if (argc < 4 || argc > 6) return Usage();
  // The daemon starts in the root folder, so the program is kept by its
  // full path.
  char program[PATH_MAX];
  if (!realpath(argv[3], program)) {
    fprintf(stderr, "zksvc: no program %s\n", argv[3]);
    return 1;
  }
  DWORD start = SERVICE_DEMAND_START;
  if (argc == 6) {
    if (strcmp(argv[5], "auto") == 0) start = SERVICE_AUTO_START;
    else if (strcmp(argv[5], "demand") == 0) start = SERVICE_DEMAND_START;
    else if (strcmp(argv[5], "disabled") == 0) start = SERVICE_DISABLED;
    else return Usage();
  }
  SC_HANDLE service = CreateServiceA(manager, argv[2], argc >= 5 ? argv[4] : argv[2], SERVICE_ALL_ACCESS,
                                     SERVICE_WIN32_OWN_PROCESS, start, SERVICE_ERROR_NORMAL, program, nullptr,
                                     nullptr, nullptr, nullptr, nullptr);
  if (!service) return Failed("install");
  CloseServiceHandle(service);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) return Failed("open the manager");
  if (command == "install") return Install(manager, argc, argv);
  if (argc != 3) return Usage();
  SC_HANDLE service = OpenServiceA(manager, argv[2], SERVICE_ALL_ACCESS);
  if (!service) return Failed(command.c_str());
  SERVICE_STATUS status = {};
  int code = 0;
  if (command == "uninstall") {
    code = DeleteService(service) ? 0 : Failed("uninstall");
  } else if (command == "start") {
    code = StartServiceA(service, 0, nullptr) && AwaitStart(service, &status) ? PrintStatus(status)
                                                                              : Failed("start");
  } else if (command == "status") {
    code = QueryServiceStatus(service, &status) ? PrintStatus(status) : Failed("status");
  } else if (command == "stop" || command == "pause" || command == "continue") {
    const DWORD control = command == "stop"    ? SERVICE_CONTROL_STOP
                          : command == "pause" ? SERVICE_CONTROL_PAUSE
                                               : SERVICE_CONTROL_CONTINUE;
    code = ControlService(service, control, &status) ? PrintStatus(status) : Failed(command.c_str());
  } else {
    code = Usage();
  }
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return code;
}
