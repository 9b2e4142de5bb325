// How the service host stops a program: only one it started, a gone one
// left alone, a close request first and a kill after the checks.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>

#include "StartedPrograms.h"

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

}  // namespace
