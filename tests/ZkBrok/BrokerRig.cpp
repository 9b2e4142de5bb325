// The rig's folder, processes and client (BrokerRig.h).
#include "BrokerRig.h"

// Builds the surroundings in which the broker tests run and talk to real processes. RunInRig makes
// a temporary root folder, names it in ZKBROK_RIG_ROOT, runs the test body and removes the folder.
// Within the body, MakeBrokerHost lays out one broker's folders, its Environment() points a
// program at them, and Spawned starts that program with its output in a file. RigClient then finds
// a broker and exchanges commands with it, serving the thread's messages while it waits.
std::string ReadText(const std::string& path) {
  std::string text;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return text;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
  fclose(file);
  return text;
}

// Replaces the file's whole content. A file that cannot be opened is passed over silently, so the
// caller notices only by what is missing later.
void WriteText(const std::string& path, const std::string& text) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return;
  fwrite(text.data(), 1, text.size(), file);
  fclose(file);
}

int RunInRig(int (*body)(int, char**), int argc, char** argv) {
  // The first process of a process namespace of its own: what the runner
  // made. Elsewhere the brokers would meet the machine's own port 1987.
  if (getpid() != 1) {
    fprintf(stderr, "the broker rig runs only through tests/net/RunInNetns.sh\n");
    return 77;
  }
  char folder[] = "/tmp/zkbrok-rig-XXXXXX";
  if (!mkdtemp(folder)) return 77;
  setenv("ZKBROK_RIG_ROOT", folder, 1);
  // Process IDs of a new namespace start at 1, and a start result below
  // 33 reads as a start error: the programs the rig starts get larger
  // ones.
  for (int i = 0; i < 40; i++) {
    // Each child takes the next free ID and is reaped at once; after 40 of them the next program's
    // ID is well above 33. _exit keeps the child from flushing output buffers copied from the
    // parent.
    const pid_t burnt = fork();
    if (burnt == 0) _exit(0);
    if (burnt > 0) waitpid(burnt, nullptr, 0);
  }
  const int code = body(argc, argv);
  std::string remove = std::string("rm -rf '") + folder + "'";
  if (system(remove.c_str()) != 0) fprintf(stderr, "rig folder %s left behind\n", folder);
  return code;
}

Spawned::Spawned(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                 const std::string& output)
    : output_(output) {
  std::vector<std::string> names(environment);
  for (char** e = environ; *e; e++) {
    const std::string entry = *e;
    // The key keeps its "=", so a given "ZELK_WINDIR=" replaces just that variable and not one
    // whose name merely begins the same way. Given settings win over inherited ones.
    const std::string key = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& given : environment) replaced |= given.compare(0, key.size(), key) == 0;
    if (!replaced) names.push_back(entry);
  }
  std::vector<char*> argv, envp;
  std::vector<std::string> argCopy(args);
  // The pointers lead into argCopy and names, so both must be complete before this and live until
  // posix_spawn returns.
  for (std::string& a : argCopy) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  for (std::string& e : names) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // Standard error copies descriptor 1, so it must come after the file is opened there; the other
  // way round it would go to the test's own output.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // After a failed start pid_ is 0, which makes Wait answer -1 and Signal and Kill do nothing.
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
  posix_spawn_file_actions_destroy(&actions);
}

int Spawned::Wait(int ms) {
  // Looks every 10 ms, and at least once even for 0 ms, so Wait(0) asks whether the process still
  // runs.
  for (int waited = 0; pid_ > 0 && waited <= ms; waited += 10) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The ID is forgotten once reaped, as the system may give it to another process that Kill
      // would then hit. A second Wait therefore answers -1.
      pid_ = 0;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    usleep(10000);
  }
  return -1;
}

void Spawned::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = 0;
}

BrokerHost MakeBrokerHost(const std::string& root, const std::string& name) {
  BrokerHost host;
  const std::string base = root + "/" + name;
  host.RunDir = base + "/run";
  host.WinDir = base + "/win";
  host.DataDir = base + "/dat";
  // mkdir makes one level only, so the base folder has to come first.
  mkdir(base.c_str(), 0700);
  mkdir(host.RunDir.c_str(), 0700);
  mkdir(host.WinDir.c_str(), 0700);
  mkdir(host.DataDir.c_str(), 0700);
  WriteText(host.WinDir + "/zelk.ini", "[ZelkInterp]\nZelkDat=" + host.DataDir + "\n");
  host.Log = host.DataDir + "/zkbrok.log";
  host.Grants = base + "/grants";
  WriteText(host.Grants, "");
  return host;
}

// Built from the fields at each call, so a test may change RunDir after MakeBrokerHost and before
// the start.
std::vector<std::string> BrokerHost::Environment() const {
  return {"ZELK_RUNTIME_DIR=" + RunDir, "ZELK_WINDIR=" + WinDir, "ZELK_PROCESS_WINDOWS=1", "ZELK_DISPLAY=headless",
          "ZKBROK_TEST_GRANTS=" + Grants};
}

HWND RigClient::FindBroker() {
  ConnectTo("", "", "", "ZkBroker", "ZelkObjectBroker", "");
  return peerWnd;
}

bool RigClient::Ask(unsigned short command, Variable& value, Variable& answerValue, int ms) {
  // Set before sending, since the answer may arrive while Send is still running; clearing the old
  // answer keeps it from being taken for the new one.
  waiting = 1;
  answerArrived = 0;
  answer->Clear();
  if (!Send(peerWnd, command, value, 0)) {
    waiting = 0;
    return false;
  }
  // Also stops when the peer is gone, so a broker that disconnects ends the wait early with false.
  ServeUntil([&] { return answerArrived != 0 || !peerWnd || !IsWindow(peerWnd); }, ms);
  const bool arrived = answerArrived != 0;
  waiting = answerArrived = 0;
  if (arrived) answerValue.Move(*answer);
  return arrived;
}
