// Runs a command on the hermetic rig: odbc_rig_exec [NAME=value ...] -- command [arguments]
// makes the rig's temporary ini files and SQLite file, sets the rig's
// variables and the given ones, runs the command, removes the rig again
// and answers the command's exit code (125 when it could not be run).
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "OdbcRig.h"

int main(int argc, char** argv) {
  int at = 1;
  std::vector<std::string> assignments;
  for (; at < argc && strcmp(argv[at], "--") != 0; ++at) assignments.push_back(argv[at]);
  if (at + 1 >= argc) return 125;
  odbcrig::OdbcRig rig;
  for (const std::string& assignment : assignments) {
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos) return 125;
    setenv(assignment.substr(0, eq).c_str(), assignment.substr(eq + 1).c_str(), 1);
  }
  const pid_t child = fork();
  if (child < 0) return 125;
  if (child == 0) {
    execvp(argv[at + 1], argv + at + 1);
    _exit(125);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return 125;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
