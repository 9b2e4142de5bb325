// The service program's side: the dispatcher, the control handler's
// registration and the status it reports (winsvc.h).
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "LastError.h"
#include "platform/winsvc.h"
#include "platform/winsync.h"
#include "service/ServiceChannel.h"

namespace {

using namespace zk::service;

// A control request must arrive soon after its connection.
constexpr int kRequestWaitMs = 5000;
// A process runs one service at a time, so one constant is enough; it is not 0, which reports a
// failed registration.
constexpr SERVICE_STATUS_HANDLE kStatusHandle = 1;
constexpr DWORD kFirstWaitHintMs = 2000;

// The process's single dispatcher. Lock guards the fields that the dispatcher's thread and the
// service's threads share; Main and Arguments are set before the service thread is created and are
// read there without it.
struct Dispatch {
  std::mutex Lock;
  bool Active = false;
  std::string Name;
  LPHANDLER_FUNCTION Handler = nullptr;
  SERVICE_STATUS Status = {};
  int Wake[2] = {-1, -1};  // SetServiceStatus wakes the accept loop for a stop
  LPSERVICE_MAIN_FUNCTIONA Main = nullptr;
  char* Arguments[2] = {nullptr, nullptr};
};

Dispatch& State() {
  // Never destroyed, so service threads that still run while the process exits can go on using the
  // mutex and the status.
  static Dispatch* state = new Dispatch;
  return *state;
}

DWORD WINAPI RunServiceMain(LPVOID) {
  Dispatch& state = State();
  // The service gets its name as the only argument, and the second slot stays null to end the
  // list. Returning from here does not end the dispatcher; only a reported SERVICE_STOPPED does.
  state.Main(1, state.Arguments);
  return 0;
}

// Whether the status lets the control reach the handler; the error the
// caller gets otherwise.
DWORD Admission(DWORD control, const SERVICE_STATUS& status, bool hasHandler) {
  // Asking for the status works even before a handler is registered, so a starting service can
  // already be queried.
  if (control == SERVICE_CONTROL_INTERROGATE) return ERROR_SUCCESS;
  const bool pending = status.dwCurrentState == SERVICE_START_PENDING ||
                       status.dwCurrentState == SERVICE_STOP_PENDING;
  // While a start or stop is pending and nothing is accepted, every other control is refused here,
  // even the service's own codes.
  if (!hasHandler || (pending && status.dwControlsAccepted == 0)) return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
  DWORD needed = 0;
  switch (control) {
    case SERVICE_CONTROL_STOP: needed = SERVICE_ACCEPT_STOP; break;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE: needed = SERVICE_ACCEPT_PAUSE_CONTINUE; break;
    case SERVICE_CONTROL_SHUTDOWN: needed = SERVICE_ACCEPT_SHUTDOWN; break;
    default:
      // The codes 128-255 are the service's own.
      return control >= 128 && control <= 255 ? ERROR_SUCCESS : ERROR_INVALID_SERVICE_CONTROL;
  }
  // A running service that accepts only SERVICE_ACCEPT_STOP lets a stop through, while a pause
  // ends here with ERROR_INVALID_SERVICE_CONTROL.
  return (status.dwControlsAccepted & needed) ? ERROR_SUCCESS : ERROR_INVALID_SERVICE_CONTROL;
}

// One control connection; true when the service has stopped.
bool Serve(int fd) {
  Dispatch& state = State();
  unsigned char request[4];
  if (!PeerIsUser(fd) || !ReadExactly(fd, request, 4, kRequestWaitMs)) return false;
  // The request is the control code with its lowest byte first, as Put32 writes it: 1, 0, 0, 0 is
  // control 1.
  const DWORD control = DWORD(request[0]) | DWORD(request[1]) << 8 | DWORD(request[2]) << 16 | DWORD(request[3]) << 24;
  SERVICE_STATUS status;
  LPHANDLER_FUNCTION handler;
  {
    // Only copies are taken under the lock. The handler must run without it, because it usually
    // calls SetServiceStatus, which takes the same mutex and would deadlock.
    std::lock_guard<std::mutex> hold(state.Lock);
    status = state.Status;
    handler = state.Handler;
  }
  DWORD result = Admission(control, status, handler != nullptr);
  // An interrogation passes admission without a handler too, hence the second test.
  if (result == ERROR_SUCCESS && handler) handler(control);
  {
    // Read again, so that the answer carries what the handler has just reported and not the state
    // before the control.
    std::lock_guard<std::mutex> hold(state.Lock);
    status = state.Status;
  }
  unsigned char answer[kAnswerBytes];
  // A refused control is answered as well, with its error and the current status.
  EncodeAnswer(result, status, answer);
  WriteExactly(fd, answer, sizeof answer);
  return status.dwCurrentState == SERVICE_STOPPED;
}

bool Stopped() {
  Dispatch& state = State();
  std::lock_guard<std::mutex> hold(state.Lock);
  return state.Status.dwCurrentState == SERVICE_STOPPED;
}

}  // namespace

extern "C" {

BOOL WINAPI StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA* table) {
  const char* name = getenv(kNameVariable);
  const char* ready = getenv(kReadyVariable);
  if (!name || !*name || !table || !table[0].lpServiceProc) {
    SetLastError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
    return FALSE;
  }
  Dispatch& state = State();
  {
    std::lock_guard<std::mutex> hold(state.Lock);
    // Checked and set under one lock, so that of two simultaneous calls only one becomes the
    // dispatcher.
    if (state.Active) {
      SetLastError(ERROR_SERVICE_ALREADY_RUNNING);
      return FALSE;
    }
    state.Active = true;
  }
  // Copied before the variables are removed below, since getenv returns a pointer into the
  // environment.
  const std::string serviceName = name;
  const int readyFd = ready ? atoi(ready) : -1;
  const char* given = getenv(kListenVariable);
  const int givenFd = given && *given ? atoi(given) : -1;
  // The programs the service starts are no services themselves.
  unsetenv(kNameVariable);
  unsetenv(kReadyVariable);
  unsetenv(kListenVariable);

  // A socket handed over by the starter lives in the starter's folder,
  // which this program may not enter: it is used as it is and left there.
  std::string folder;
  int listener = -1;
  // Descriptors 0 to 2 are the standard streams, and atoi gives 0 for text that is no number;
  // neither is taken for a socket.
  if (givenFd > 2) {
    listener = givenFd;
    fcntl(listener, F_SETFD, FD_CLOEXEC);
  } else if (RunFolder(&folder)) {
    listener = Listen(SocketPath(folder, serviceName.c_str()));
  }
  if (listener < 0 || pipe2(state.Wake, O_CLOEXEC) != 0) {
    if (listener >= 0) close(listener);
    // Closing the pipe without writing the byte tells the waiting starter that the start failed;
    // StartServiceA then reads an end of file.
    if (readyFd > 2) close(readyFd);
    std::lock_guard<std::mutex> hold(state.Lock);
    state.Active = false;
    SetLastError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
    return FALSE;
  }
  // The byte goes out only once the socket listens. A control sent right after it waits in the
  // socket's queue until the loop below accepts it, and by then the state is filled in.
  if (readyFd > 2) {
    if (write(readyFd, &kReadyByte, 1) != 1) {}
    close(readyFd);
  }
  {
    std::lock_guard<std::mutex> hold(state.Lock);
    state.Name = serviceName;
    state.Handler = nullptr;
    state.Status = {};
    state.Status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    state.Status.dwCurrentState = SERVICE_START_PENDING;
    // Until the program reports, its starter sees a start in progress
    // that should show in two seconds.
    state.Status.dwWaitHint = kFirstWaitHintMs;
    state.Main = table[0].lpServiceProc;
    // Frees the copy of an earlier dispatcher run; on the first run it is null.
    free(state.Arguments[0]);
    state.Arguments[0] = strdup(serviceName.c_str());
  }
  HANDLE thread = CreateThread(nullptr, 0, RunServiceMain, nullptr, 0, nullptr);
  if (thread) CloseHandle(thread);

  // The stop is looked for before each wait, so one reported from any thread, with or without a
  // control, ends the loop.
  while (thread && !Stopped()) {
    pollfd waits[2] = {{listener, POLLIN, 0}, {state.Wake[0], POLLIN, 0}};
    // The wait has no time limit, so a stop reported by the service's own thread would go
    // unnoticed without the wake pipe.
    int woken = poll(waits, 2, -1);
    if (woken < 0 && errno == EINTR) continue;
    if (woken < 0) break;
    if (waits[1].revents) {
      char drain[16];
      // The bytes carry no meaning; they are taken out so that poll does not return for them
      // again.
      if (read(state.Wake[0], drain, sizeof drain) < 0) {}
      continue;
    }
    if (!(waits[0].revents & POLLIN)) continue;
    const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Connections are served one after another on this thread, and the handler runs here too, so a
    // slow handler holds up the next control.
    Serve(fd);
    close(fd);
  }

  close(listener);
  // The folder is set only when this program made the socket itself; a socket handed over is left
  // to its starter.
  if (!folder.empty()) unlink(SocketPath(folder, serviceName.c_str()).c_str());
  // SetServiceStatus writes to the pipe under this lock. Closing the ends and clearing Active in
  // one hold keeps it from writing to a closed or reused descriptor.
  std::lock_guard<std::mutex> hold(state.Lock);
  close(state.Wake[0]);
  close(state.Wake[1]);
  state.Wake[0] = state.Wake[1] = -1;
  state.Active = false;
  state.Handler = nullptr;
  if (!thread) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

SERVICE_STATUS_HANDLE WINAPI RegisterServiceCtrlHandlerA(LPCSTR name, LPHANDLER_FUNCTION handler) {
  Dispatch& state = State();
  std::lock_guard<std::mutex> hold(state.Lock);
  if (!state.Active) {
    SetLastError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
    return 0;
  }
  // Names are compared without regard to case. A later valid call replaces the handler.
  if (!name || strcasecmp(name, state.Name.c_str()) != 0 || !handler) {
    SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return 0;
  }
  state.Handler = handler;
  return kStatusHandle;
}

BOOL WINAPI SetServiceStatus(SERVICE_STATUS_HANDLE handle, LPSERVICE_STATUS status) {
  Dispatch& state = State();
  std::lock_guard<std::mutex> hold(state.Lock);
  // A status counts only after a handler is registered and while the dispatcher is active, which
  // also means that the wake pipe is open.
  if (handle != kStatusHandle || !state.Active || !state.Handler) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!status) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The whole record replaces the old one, so the service must fill in every field each time.
  state.Status = *status;
  if (status->dwCurrentState == SERVICE_STOPPED) {
    const char wake = 1;
    if (write(state.Wake[1], &wake, 1) < 0) {}
  }
  return TRUE;
}

}  // extern "C"
