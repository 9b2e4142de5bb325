// How the service host stops a program: only one it started, a gone one
// left alone, a close request first (WM_CLOSE to its main window, SIGTERM
// without one) and a kill after the checks.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <stdlib.h>

#include <chrono>

#include <windows.h>

#include "StartedPrograms.h"
#include "TestFiles.h"

namespace {

using zelkserv::StartedPrograms;
using zelkserv::StopOutcome;
using zelkserv::StopTiming;

enum class Behaviour { EndAtOnce, CloseOnRequest, IgnoreRequest };

pid_t StartChild(Behaviour behaviour) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (behaviour == Behaviour::EndAtOnce) _exit(0);
  if (behaviour == Behaviour::IgnoreRequest) signal(SIGTERM, SIG_IGN);
  else signal(SIGTERM, SIG_DFL);
  for (;;) pause();
}

bool Alive(pid_t pid) { return kill(pid, 0) == 0; }

TEST(StartedPrograms, StopFollowsWhatTheProgramDoes) {
  struct Case {
    const char* What;
    Behaviour Does;
    StopOutcome Expected;
    double AtLeastSeconds;  // the checks' time when the program is killed
  } cases[] = {
      {"ended before the stop", Behaviour::EndAtOnce, StopOutcome::Gone, 0},
      {"ends on the close request", Behaviour::CloseOnRequest, StopOutcome::Closed, 0},
      {"ignores the close request", Behaviour::IgnoreRequest, StopOutcome::Killed, 40 * 0.005},
  };
  StopTiming timing;
  timing.Checks = 40;
  timing.IntervalMs = 5;
  for (const Case& c : cases) {
    StartedPrograms programs;
    pid_t pid = StartChild(c.Does);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(programs.Keep(pid)) << c.What;
    if (c.Does == Behaviour::EndAtOnce) {
      siginfo_t info;
      waitid(P_PID, (id_t)pid, &info, WEXITED | WNOWAIT);  // ended, not yet collected
    } else {
      usleep(20000);  // the child has its signal disposition
    }
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(programs.Stop(pid, timing), c.Expected) << c.What;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, c.AtLeastSeconds) << c.What;
    // Stopped and collected: the ID is no child of this process any more.
    int status;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), -1) << c.What;
    EXPECT_FALSE(programs.Holds(pid)) << c.What;
  }
}

// A process the table did not start is never signalled, nor is one whose
// ID was taken back by a failed start's answer.
TEST(StartedPrograms, OnlyItsOwnProgramsAreStopped) {
  StartedPrograms programs;
  pid_t stranger = StartChild(Behaviour::CloseOnRequest);
  ASSERT_GT(stranger, 0);
  StopTiming timing;
  timing.Checks = 2;
  timing.IntervalMs = 1;
  EXPECT_EQ(programs.Stop(stranger, timing), StopOutcome::NotStarted);
  EXPECT_TRUE(Alive(stranger));
  // Not a child of this process: kept out of the table.
  EXPECT_FALSE(programs.Keep(getppid()));
  EXPECT_FALSE(programs.Keep(0));
  EXPECT_FALSE(programs.Keep(5));
  kill(stranger, SIGKILL);
  waitpid(stranger, nullptr, 0);
}

// A program with a main window of its own: it ends on WM_CLOSE alone
// (SIGTERM is ignored) or on nothing at all.
enum class WindowBehaviour { CloseOnWmClose, IgnoreWmClose };

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    if (GetWindowLongA(hwnd, GWL_USERDATA) == (LONG)WindowBehaviour::CloseOnWmClose) _exit(0);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

pid_t StartWindowChild(WindowBehaviour behaviour, int ready) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  signal(SIGTERM, SIG_IGN);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = MainWindowProc;
  wc.lpszClassName = "ZELKWINDOW_STOPTEST";
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, 0, 0, 0, nullptr);
  SetWindowLongA(hwnd, GWL_USERDATA, (LONG)behaviour);
  char byte = hwnd ? 1 : 0;
  if (write(ready, &byte, 1) != 1) _exit(3);
  MSG msg;
  while (GetMessageA(&msg, 0, 0, 0) > 0) DispatchMessageA(&msg);
  _exit(0);
}

// The children are forked before this process makes a window of its own:
// a child forked later would keep its windows to itself.
TEST(StartedPrograms, MainWindowIsAskedToCloseBeforeAnySignal) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  setenv("ZELK_RUNTIME_DIR", folder.Path().c_str(), 1);
  setenv("ZELK_PROCESS_WINDOWS", "1", 1);
  struct Case {
    const char* What;
    bool HasWindow;
    WindowBehaviour Does;
    StopOutcome Expected;
  } cases[] = {
      {"closes on WM_CLOSE, ignores SIGTERM", true, WindowBehaviour::CloseOnWmClose, StopOutcome::Closed},
      {"ignores WM_CLOSE and SIGTERM", true, WindowBehaviour::IgnoreWmClose, StopOutcome::Killed},
      {"no window: SIGTERM", false, WindowBehaviour::CloseOnWmClose, StopOutcome::Closed},
  };
  pid_t pids[3];
  for (int i = 0; i < 3; i++) {
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    pids[i] = cases[i].HasWindow ? StartWindowChild(cases[i].Does, ready[1]) : StartChild(Behaviour::CloseOnRequest);
    ASSERT_GT(pids[i], 0);
    char byte = 1;
    if (cases[i].HasWindow) {
      ASSERT_EQ(1, read(ready[0], &byte, 1)) << cases[i].What;
    }
    EXPECT_EQ(1, byte) << cases[i].What;
    close(ready[0]);
    close(ready[1]);
  }
  usleep(20000);  // the signal dispositions are set
  // The host's own hidden window joins it to the other processes' windows.
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "STOPTESTHOST";
  RegisterClassA(&wc);
  HWND own = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 1, 1, 0, 0, 0, nullptr);
  ASSERT_NE(0u, own);
  StopTiming timing;
  timing.Checks = 40;
  timing.IntervalMs = 10;
  for (int i = 0; i < 3; i++) {
    StartedPrograms programs;
    ASSERT_TRUE(programs.Keep(pids[i])) << cases[i].What;
    EXPECT_EQ(cases[i].Expected, programs.Stop(pids[i], timing)) << cases[i].What;
    EXPECT_FALSE(Alive(pids[i])) << cases[i].What;
  }
  DestroyWindow(own);
  unsetenv("ZELK_RUNTIME_DIR");
  setenv("ZELK_PROCESS_WINDOWS", "0", 1);
}

}  // namespace
