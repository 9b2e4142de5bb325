// Starting programs for the shell's "open", or writing down what would
// have been started when the tests ask for that.
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "shell/ShellItems.h"
#include "platform/zkfreshsignals.h"

extern char** environ;

namespace zk::shell {

namespace {

std::string RecordLine(const std::vector<std::string>& argv) {
  std::string line;
  for (size_t i = 0; i < argv.size(); ++i) {
    if (i) line += '\t';
    for (char c : argv[i]) {
      if (c == '\t')
        line += "\\t";
      else if (c == '\n')
        line += "\\n";
      else if (c == '\\')
        line += "\\\\";
      else
        line += c;
    }
  }
  return line + "\n";
}

// One write with O_APPEND, so lines of processes recording at once stay whole.
int Record(const char* file, const std::vector<std::string>& argv) {
  const int fd = open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  const std::string line = RecordLine(argv);
  const ssize_t written = write(fd, line.data(), line.size());
  const int error = written == static_cast<ssize_t>(line.size()) ? 0 : (written < 0 ? errno : EIO);
  close(fd);
  return error;
}

}  // namespace

int LaunchProgram(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return EINVAL;
  const char* record = getenv("ZELK_SHELL_RECORD");
  if (record && *record) return Record(record, argv);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t child = 0;
  const FreshSignals signals;
  const int error = posix_spawnp(&child, args[0], nullptr, signals.Attributes(), args.data(), environ);
  if (error) return error;
  // The program outlives the call; its end is collected so that it leaves no zombie.
  std::thread([child] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 0;
}

}  // namespace zk::shell
