/*
 * Starts the running program again through /proc/self/exe, filtered to the current case, and reads
 * its output and errors from one pipe until it closes or the time is up. The copy is then reaped
 * and judged by its exit status and by the result line in its output. A variable in the copy's
 * environment makes the same function return true there.
 */
#include "FreshProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace zktest {
namespace {

// Set in the copy's environment, so that the copy never starts another.
const char kMarker[] = "ZELK_TEST_FRESH_PROCESS";

}  // namespace

bool RunsInFreshProcess(int seconds) {
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  if (getenv(kMarker) || unit.test_to_run_count() <= 1) return true;
  const ::testing::TestInfo& test = *unit.current_test_info();
  const std::string name = std::string(test.test_suite_name()) + "." + test.name();

  int out[2];
  // Close-on-exec keeps both pipe ends out of the copy; only the duplicates made as descriptors 1
  // and 2 stay open in it.
  if (pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe for the fresh copy of the program";
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  std::string marker = std::string(kMarker) + "=1";
  std::vector<char*> env{&marker[0]};
  for (char** entry = environ; *entry; ++entry) env.push_back(*entry);
  env.push_back(nullptr);
  std::string program = "/proc/self/exe", filter = "--gtest_filter=" + name, color = "--gtest_color=no";
  char* argv[] = {&program[0], &filter[0], &color[0], nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  // While this end is open the read below cannot see the end of the output, and each run would
  // last until the time limit.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    ADD_FAILURE() << "the fresh copy of the program did not start";
    return false;
  }

  std::string output;
  bool ended = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    pollfd p = {out[0], POLLIN, 0};
    if (left <= 0 || poll(&p, 1, (int)left) != 1) break;
    char chunk[4096];
    const ssize_t n = read(out[0], chunk, sizeof chunk);
    if (n <= 0) {
      ended = true;
      break;
    }
    output.append(chunk, (size_t)n);
  }
  close(out[0]);
  // Must come before waitpid, which would otherwise block on a copy that hangs.
  if (!ended) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);

  // Exit status 0 is not enough, as a filter that matches nothing also exits with 0. The space
  // after the name keeps a longer name from matching.
  if (!ended) {
    ADD_FAILURE() << name << " did not end within " << seconds << " s in a fresh copy of the program:\n" << output;
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << name << " failed in a fresh copy of the program:\n" << output;
  } else if (output.find("[       OK ] " + name + " ") == std::string::npos &&
             output.find("[  SKIPPED ] " + name + " ") == std::string::npos) {
    ADD_FAILURE() << name << " did not run in a fresh copy of the program:\n" << output;
  }
  return false;
}

}  // namespace zktest
