// Console control events over signals: a watcher thread waits for the
// signals with sigwait and calls the handler routines on its own thread, as
// Windows calls them on a thread it creates.
#include <windows.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/winconsole.h"

namespace {

struct ConsoleControl {
  std::mutex Lock;
  std::vector<PHANDLER_ROUTINE> Handlers;  // in order of addition
  bool WatcherStarted = false;
  sigset_t Signals;
};

ConsoleControl& State() {
  static ConsoleControl* state = new ConsoleControl;  // lives as long as the watcher
  return *state;
}

DWORD EventOf(int signal) {
  switch (signal) {
    case SIGINT: return CTRL_C_EVENT;
    case SIGHUP: return CTRL_CLOSE_EVENT;
    default: return CTRL_SHUTDOWN_EVENT;
  }
}

void* Watch(void*) {
  ConsoleControl& state = State();
  while (true) {
    int signal = 0;
    if (sigwait(&state.Signals, &signal) != 0) continue;
    std::vector<PHANDLER_ROUTINE> handlers;
    {
      std::lock_guard<std::mutex> hold(state.Lock);
      handlers = state.Handlers;
    }
    bool handled = false;
    for (auto it = handlers.rbegin(); it != handlers.rend() && !handled; ++it) handled = (*it)(EventOf(signal)) != 0;
    if (!handled) _exit(128 + signal);
  }
  return nullptr;
}

}  // namespace

extern "C" BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
  if (!handler) return FALSE;
  ConsoleControl& state = State();
  std::lock_guard<std::mutex> hold(state.Lock);
  if (!add) {
    auto it = std::find(state.Handlers.rbegin(), state.Handlers.rend(), handler);
    if (it == state.Handlers.rend()) return FALSE;
    state.Handlers.erase(std::next(it).base());
    return TRUE;
  }
  if (!state.WatcherStarted) {
    sigemptyset(&state.Signals);
    sigaddset(&state.Signals, SIGINT);
    sigaddset(&state.Signals, SIGHUP);
    sigaddset(&state.Signals, SIGTERM);
    if (pthread_sigmask(SIG_BLOCK, &state.Signals, nullptr) != 0) return FALSE;
    pthread_t watcher;
    if (pthread_create(&watcher, nullptr, Watch, nullptr) != 0) return FALSE;
    pthread_detach(watcher);
    state.WatcherStarted = true;
  }
  state.Handlers.push_back(handler);
  return TRUE;
}
