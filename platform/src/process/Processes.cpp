// CreateProcessA and GetExitCodeProcess (winprocess.h) over posix_spawn.
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HandleTable.h"
#include "platform/zkfreshsignals.h"
#include "LastError.h"
#include "process/CommandLine.h"
#include "platform/winprocess.h"

// Starts child processes with posix_spawn and presents each as a waitable handle whose exit code
// can be read. CreateProcessA splits the command line, prepares file actions and environment,
// spawns, then shares the new ProcessObject between the handle table and a detached Reap thread.
// Reap blocks until the child ends, stores its code under WaitLock() and wakes the waiters;
// GetExitCodeProcess reads the code under the same lock. ZkMakeExecutable stands apart and only
// changes a file's mode.
extern char** environ;

namespace zk {
namespace {

// A kind of the layer's own, outside the shared list, like the file kinds.
const HandleKind kProcessKind = static_cast<HandleKind>(0x1102);

class ProcessObject : public KernelObject {
 public:
  explicit ProcessObject(pid_t pid) : KernelObject(kProcessKind), Pid(pid) {}
  bool IsWaitable() const override { return true; }
  bool IsSignaled() const override { return Ended; }
  const pid_t Pid;
  bool Ended = false;     // under WaitLock()
  DWORD ExitCode = STILL_ACTIVE;  // under WaitLock()
};

// Splits a run of zero-terminated entries that an empty one closes: "A=1", "B=2" and a further
// zero give two entries, the pointer moving 4 bytes for each. A null block gives none.
std::vector<std::string> EnvironmentBlock(const char* block) {
  std::vector<std::string> entries;
  for (const char* p = block; p && *p; p += entries.back().size() + 1) entries.emplace_back(p);
  return entries;
}

// Runs on a thread of its own for each child; the shared_ptr is held by value, so the object lives
// until the child ends even if its handle is closed before.
void Reap(std::shared_ptr<ProcessObject> process) {
  int status = 0;
  pid_t done;
  do {
    done = waitpid(process->Pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  DWORD code = 0;
  if (done == process->Pid) {
    if (WIFEXITED(status)) code = static_cast<DWORD>(WEXITSTATUS(status));
    // A child killed by signal 9 gets 137, the way a shell reports it; a normal exit keeps its own
    // code, 0 to 255.
    if (WIFSIGNALED(status)) code = 128u + static_cast<DWORD>(WTERMSIG(status));
  }
  {
    // Code and flag change together, so whoever holds the lock never sees Ended beside
    // STILL_ACTIVE, and both are set before the waiters wake.
    std::lock_guard<std::mutex> guard(WaitLock());
    process->ExitCode = code;
    process->Ended = true;
  }
  NotifyWaiters();
}

}  // namespace
}  // namespace zk

extern "C" {

BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPVOID, LPVOID, BOOL, DWORD,
                    LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation) {
  const std::string application = lpApplicationName ? lpApplicationName : "";
  const std::string line = lpCommandLine ? lpCommandLine : application;
  std::vector<std::string> words;
  if (!zk::SplitCommandLine(line, application, words)) return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  const std::string file = ZkNativePath(application.empty() ? words.front().c_str() : application.c_str());

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (lpStartupInfo && (lpStartupInfo->dwFlags & STARTF_USESHOWWINDOW) && lpStartupInfo->wShowWindow == SW_HIDE)
    for (int fd = 0; fd < 3; ++fd)
      posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  std::string folder;
  if (lpCurrentDirectory && *lpCurrentDirectory) {
    folder = ZkNativePath(lpCurrentDirectory);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  }
  std::vector<char*> argv;
  // argv points into the strings of words, so words must stay unchanged until the spawn call is
  // done; envp depends on entries in the same way.
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  std::vector<std::string> entries = zk::EnvironmentBlock(static_cast<const char*>(lpEnvironment));
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(&entry[0]);
  envp.push_back(nullptr);

  pid_t pid = -1;
  // A name without a slash is searched for in PATH; anything else is taken as a path.
  const bool bare = file.find('/') == std::string::npos;
  const zk::FreshSignals signals;
  // A null lpEnvironment hands on this process's variables, while a given block, even an empty
  // one, replaces them all.
  const int failed = (bare ? posix_spawnp : posix_spawn)(&pid, file.c_str(), &actions, signals.Attributes(), argv.data(),
                                                         lpEnvironment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return zk::Fail<BOOL>(ERROR_FILE_NOT_FOUND, FALSE);

  auto process = std::make_shared<zk::ProcessObject>(pid);
  std::thread(zk::Reap, process).detach();
  HANDLE handle = zk::RegisterHandle(process);
  if (!handle) return FALSE;
  if (lpProcessInformation) {
    lpProcessInformation->hProcess = handle;
    lpProcessInformation->hThread = 0;
    lpProcessInformation->dwProcessId = static_cast<DWORD>(pid);
    lpProcessInformation->dwThreadId = static_cast<DWORD>(pid);
  } else {
    // Without a place to put the handle nobody could close it; the child runs on and Reap still
    // collects it.
    CloseHandle(handle);
  }
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  auto process = zk::LookupHandleOf<zk::ProcessObject>(hProcess, zk::kProcessKind);
  if (!process || !lpExitCode) return zk::Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  std::lock_guard<std::mutex> guard(zk::WaitLock());
  *lpExitCode = process->ExitCode;
  return TRUE;
}

BOOL ZkMakeExecutable(LPCSTR lpFileName) {
  if (!lpFileName) return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  const std::string path = ZkNativePath(lpFileName);
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    zk::SetLastErrorFromErrno();
    return FALSE;
  }
  // Whoever may read the file may then run it: 0640 gives 0440, shifted to 0110, so the mode
  // becomes 0750.
  const mode_t readable = status.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
  if (chmod(path.c_str(), (status.st_mode & 07777) | (readable >> 2)) != 0) {
    zk::SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
