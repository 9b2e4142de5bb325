// Splitting and starting a local server's command (ComServerStart.h).
#include "com/remote/ComServerStart.h"
#include "process/CommandLine.h"
#include "platform/zkfreshsignals.h"

#include <spawn.h>
#include <stdlib.h>

#include "platform/winfile.h"

// Turns a command string into an argument list, spawns that program with this process's
// environment, and reads how long to wait for it. The list must come from SplitServerCommand,
// whose first entry is the native program path.
extern char** environ;

namespace zk::comremote {
namespace {

constexpr int kDefaultWaitMs = 30000;

}  // namespace

bool SplitServerCommand(const std::string& command, std::vector<std::string>* argv) {
  if (!SplitCommandLine(command, std::string(), *argv)) return false;
  argv->front() = ZkNativePath(argv->front().c_str());
  argv->push_back("-Embedding");
  return true;
}

pid_t StartServerProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const FreshSignals signals;
  // posix_spawn doesn't search PATH, so args[0] must be a path. The pointers borrow argv's
  // strings.
  if (posix_spawn(&pid, args[0], nullptr, signals.Attributes(), args.data(), environ) != 0) return -1;
  return pid;
}

int ServerWaitMilliseconds() {
  const char* text = getenv("ZELK_COM_SERVER_WAIT_MS");
  if (!text || !*text) return kDefaultWaitMs;
  char* end = nullptr;
  const long ms = strtol(text, &end, 10);
  // "500" gives 500 and "0" no wait; "5s", "-1" and "600001" fall back to the default.
  if (*end || ms < 0 || ms > 600000) return kDefaultWaitMs;
  return int(ms);
}

}  // namespace zk::comremote
