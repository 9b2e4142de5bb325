// The manager calls (winsvc.h): the services' entries in the registry
// store, the daemon start and the controls over the service's socket.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

#include <string>
#include <vector>

#include "platform/winfile.h"
#include "platform/winreg.h"
#include "platform/winsvc.h"
#include "platform/zkfreshsignals.h"
#include "process/CommandLine.h"
#include "service/ServiceChannel.h"
#include "service/ServiceStore.h"

namespace {

using namespace zk::service;

constexpr int kDefaultStartWaitMs = 30000;
// The descriptors the daemon finds its ready pipe and, when it runs as
// another user, its listening socket on.
constexpr int kReadyFd = 3;
constexpr int kListenFd = 4;

// The user a service runs as when its account is not the system's.
struct RunAs {
  bool Other = false;  // another user than the starter
  uid_t Uid = 0;
  gid_t Gid = 0;
  std::vector<gid_t> Groups;
  std::string Name, Home;
};

// The account's user; false with ERROR_SERVICE_LOGON_FAILED when it is no
// user here, or when it is another user and the starter is not root, who
// alone can start a program as someone else.
bool ResolveAccount(const std::string& account, RunAs* user) {
  if (account.empty()) return true;
  std::string name = account;
  const size_t slash = name.find('\\');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  char buffer[4096];
  struct passwd entry, *found = nullptr;
  if (getpwnam_r(name.c_str(), &entry, buffer, sizeof buffer, &found) != 0 || !found)
    return Fail(ERROR_SERVICE_LOGON_FAILED);
  if (found->pw_uid == geteuid()) return true;
  if (geteuid() != 0) return Fail(ERROR_SERVICE_LOGON_FAILED);
  user->Other = true;
  user->Uid = found->pw_uid;
  user->Gid = found->pw_gid;
  user->Name = found->pw_name;
  user->Home = found->pw_dir ? found->pw_dir : "/";
  int count = 64;
  user->Groups.resize(size_t(count));
  if (getgrouplist(found->pw_name, found->pw_gid, user->Groups.data(), &count) < 0) {
    user->Groups.resize(size_t(count));
    if (getgrouplist(found->pw_name, found->pw_gid, user->Groups.data(), &count) < 0) count = 0;
  }
  user->Groups.resize(size_t(count));
  return true;
}

int StartWaitMs() {
  const char* text = getenv("ZELK_SERVICE_START_WAIT_MS");
  int ms = text && *text ? atoi(text) : kDefaultStartWaitMs;
  return ms > 0 ? ms : kDefaultStartWaitMs;
}

int64_t ElapsedMs(const timespec& since) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000;
}

// The daemon's environment: the starter's, with the service's variables,
// and without a display for a service that is not interactive.
std::vector<std::string> DaemonEnvironment(const std::string& service, bool interactive, const RunAs& user) {
  auto named = [](const char* entry, const char* name) {
    size_t n = strlen(name);
    return strncmp(entry, name, n) == 0 && entry[n] == '=';
  };
  std::vector<std::string> entries;
  for (char** at = environ; at && *at; at++) {
    if (named(*at, kNameVariable) || named(*at, kReadyVariable)) continue;
    if (!interactive && (named(*at, "ZELK_DISPLAY") || named(*at, "DISPLAY"))) continue;
    if (user.Other && (named(*at, kListenVariable) || named(*at, "HOME") || named(*at, "USER") ||
                       named(*at, "LOGNAME")))
      continue;
    entries.push_back(*at);
  }
  if (user.Other) {
    entries.push_back(std::string(kListenVariable) + "=" + std::to_string(kListenFd));
    entries.push_back("HOME=" + user.Home);
    entries.push_back("USER=" + user.Name);
    entries.push_back("LOGNAME=" + user.Name);
  }
  entries.push_back(std::string(kNameVariable) + "=" + service);
  entries.push_back(std::string(kReadyVariable) + "=" + std::to_string(kReadyFd));
  if (!interactive) entries.push_back("ZELK_DISPLAY=headless");
  return entries;
}

// The program and arguments of an image path: a path that names a program
// as a whole is that program alone (its blanks are part of its name);
// otherwise the path is a command line, split as the lines of started
// programs are, without a shell. False when no program can be run.
bool ProgramWords(const std::string& imagePath, std::vector<std::string>* words) {
  words->clear();
  const std::string whole = ZkNativePath(imagePath.c_str());
  if (access(whole.c_str(), X_OK) == 0) {
    words->push_back(whole);
    return true;
  }
  if (!zk::SplitCommandLine(imagePath, "", *words)) return false;
  (*words)[0] = ZkNativePath((*words)[0].c_str());
  return access((*words)[0].c_str(), X_OK) == 0;
}

// The daemon's side of the start, in the second child: only system calls,
// since the starter may have other threads. It never returns.
[[noreturn]] void BecomeDaemon(char* const* argv, const char* output, int readyPipe, int listener,
                               const RunAs& user, char* const* environment) {
  // The pipe on descriptor 3 lives on in the program; one that was made
  // there keeps its close-on-exec flag through dup2, so it is cleared. The
  // listener was made with descriptors above 4 (see StartServiceA).
  if (readyPipe == kReadyFd ? fcntl(kReadyFd, F_SETFD, 0) < 0 : dup2(readyPipe, kReadyFd) < 0) _exit(127);
  if (listener >= 0 && dup2(listener, kListenFd) < 0) _exit(127);
  int null = open("/dev/null", O_RDONLY);
  int out = open(output, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0600);
  if (null < 0 || out < 0) _exit(127);
  dup2(null, 0);
  dup2(out, 1);
  dup2(out, 2);
  close_range(listener >= 0 ? kListenFd + 1 : kReadyFd + 1, ~0u, 0);
  // The output file and the socket stay open in the starter's folder; the
  // program itself runs as the account's user with its groups.
  if (user.Other && (setgroups(user.Groups.size(), user.Groups.data()) != 0 || setgid(user.Gid) != 0 ||
                     setuid(user.Uid) != 0))
    _exit(127);
  if (chdir("/") != 0) _exit(127);
  zk::ClearSignalState();
  execve(argv[0], argv, environment);
  const char failed = 'X';
  if (write(kReadyFd, &failed, 1) < 0) {}
  _exit(127);
}

}  // namespace

extern "C" {

SC_HANDLE WINAPI OpenSCManagerA(LPCSTR machine, LPCSTR database, DWORD access) {
  if (!IsLocalMachine(machine)) return Fail(RPC_S_SERVER_UNAVAILABLE), 0;
  if (database && *database && strcmp(database, "ServicesActive") != 0) return Fail(ERROR_INVALID_NAME), 0;
  if (MayChange()) return NewHandle(std::string(), SC_MANAGER_ALL_ACCESS);
  if (access & ~kManagerReadAccess) return Fail(ERROR_ACCESS_DENIED), 0;
  return NewHandle(std::string(), access);
}

SC_HANDLE WINAPI CreateServiceA(SC_HANDLE manager, LPCSTR name, LPCSTR displayName, DWORD, DWORD type,
                                DWORD startType, DWORD errorControl, LPCSTR binaryPath, LPCSTR, LPDWORD,
                                LPCSTR dependencies, LPCSTR account, LPCSTR password) {
  Entry entry;
  if (!Lookup(manager, false, SC_MANAGER_CREATE_SERVICE, &entry)) return 0;
  if (!ValidName(name)) return Fail(ERROR_INVALID_NAME), 0;
  if ((type & ~SERVICE_INTERACTIVE_PROCESS) != SERVICE_WIN32_OWN_PROCESS || startType > SERVICE_DISABLED ||
      !binaryPath || !*binaryPath)
    return Fail(ERROR_INVALID_PARAMETER), 0;
  HKEY key = 0;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyOf(name).c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    const bool marked = ReadNumber(key, "DeleteFlag", 0) != 0;
    RegCloseKey(key);
    // A marked entry of a service that has stopped is gone already.
    if (!marked || (key = OpenServiceKey(name)) != 0) {
      if (key) RegCloseKey(key);
      return Fail(marked ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_EXISTS), 0;
    }
  }
  const char* shown = displayName && *displayName ? displayName : name;
  if (!ServiceNamed(shown, name).empty() || !ServiceNamed(name, name).empty())
    return Fail(ERROR_DUPLICATE_SERVICE_NAME), 0;
  std::string kept;
  if (!CheckedAccount(account, password, &kept)) return 0;
  // Only the system account's services may meet the desktop.
  if (!kept.empty() && (type & SERVICE_INTERACTIVE_PROCESS)) return Fail(ERROR_INVALID_PARAMETER), 0;
  DWORD disposition = 0;
  LSTATUS result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, KeyOf(name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                   &key, &disposition);
  if (result != ERROR_SUCCESS) return Fail(DWORD(result)), 0;
  result = RegSetValueExA(key, "DisplayName", 0, REG_SZ, (const BYTE*)shown, DWORD(strlen(shown) + 1));
  if (result == ERROR_SUCCESS)
    result = RegSetValueExA(key, "ImagePath", 0, REG_EXPAND_SZ, (const BYTE*)binaryPath, DWORD(strlen(binaryPath) + 1));
  if (result == ERROR_SUCCESS) result = RegSetValueExA(key, "Type", 0, REG_DWORD, (const BYTE*)&type, 4);
  if (result == ERROR_SUCCESS) result = RegSetValueExA(key, "Start", 0, REG_DWORD, (const BYTE*)&startType, 4);
  if (result == ERROR_SUCCESS) result = RegSetValueExA(key, "ErrorControl", 0, REG_DWORD, (const BYTE*)&errorControl, 4);
  if (result == ERROR_SUCCESS && dependencies && *dependencies)
    result = RegSetValueExA(key, "DependOnService", 0, REG_MULTI_SZ, (const BYTE*)dependencies,
                            DWORD(ListLength(dependencies)));
  if (result == ERROR_SUCCESS && !kept.empty())
    result = RegSetValueExA(key, "ObjectName", 0, REG_SZ, (const BYTE*)kept.c_str(), DWORD(kept.size() + 1));
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, KeyOf(name).c_str());
    return Fail(DWORD(result)), 0;
  }
  return NewHandle(name, SERVICE_ALL_ACCESS);
}

SC_HANDLE WINAPI OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access) {
  Entry entry;
  if (!Lookup(manager, false, 0, &entry)) return 0;
  if (!ValidName(name)) return Fail(ERROR_INVALID_NAME), 0;
  const bool mayChange = MayChange();
  if (!mayChange && (access & ~kServiceReadAccess)) return Fail(ERROR_ACCESS_DENIED), 0;
  HKEY key = OpenServiceKey(name);
  if (!key) return 0;
  RegCloseKey(key);
  return NewHandle(name, mayChange ? SERVICE_ALL_ACCESS : access);
}

BOOL WINAPI CloseServiceHandle(SC_HANDLE handle) {
  if (!ForgetHandle(handle)) return Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

BOOL WINAPI DeleteService(SC_HANDLE service) {
  Entry entry;
  if (!Lookup(service, true, DELETE, &entry)) return FALSE;
  HKEY key = OpenServiceKey(entry.Service);
  if (!key) return FALSE;
  const bool marked = ReadNumber(key, "DeleteFlag", 0) != 0;
  RegCloseKey(key);
  if (marked) return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
  if (Running(entry.Service)) {
    HKEY writable = 0;
    LSTATUS result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyOf(entry.Service).c_str(), 0, KEY_ALL_ACCESS, &writable);
    const DWORD flag = 1;
    if (result == ERROR_SUCCESS) {
      result = RegSetValueExA(writable, "DeleteFlag", 0, REG_DWORD, (const BYTE*)&flag, 4);
      RegCloseKey(writable);
    }
    return result == ERROR_SUCCESS ? TRUE : Fail(DWORD(result));
  }
  LSTATUS result = RegDeleteKeyA(HKEY_LOCAL_MACHINE, KeyOf(entry.Service).c_str());
  if (result != ERROR_SUCCESS) return Fail(result == ERROR_FILE_NOT_FOUND ? ERROR_SERVICE_DOES_NOT_EXIST : DWORD(result));
  return TRUE;
}

BOOL WINAPI StartServiceA(SC_HANDLE service, DWORD, LPCSTR*) {
  Entry entry;
  if (!Lookup(service, true, SERVICE_START, &entry)) return FALSE;
  HKEY key = OpenServiceKey(entry.Service);
  if (!key) return FALSE;
  std::string program;
  const bool named = ReadText(key, "ImagePath", &program) && !program.empty();
  const DWORD type = ReadNumber(key, "Type", SERVICE_WIN32_OWN_PROCESS);
  const DWORD startType = ReadNumber(key, "Start", SERVICE_DEMAND_START);
  std::string account;
  ReadText(key, "ObjectName", &account);
  RegCloseKey(key);
  if (!named) return Fail(ERROR_FILE_NOT_FOUND);
  if (startType == SERVICE_DISABLED) return Fail(ERROR_SERVICE_DISABLED);
  RunAs user;
  if (!ResolveAccount(account, &user)) return FALSE;
  std::string folder;
  if (!RunFolder(&folder)) return Fail(ERROR_ACCESS_DENIED);
  const std::string socketPath = SocketPath(folder, entry.Service.c_str());
  SERVICE_STATUS status;
  if (Exchange(socketPath, SERVICE_CONTROL_INTERROGATE, &status) != ERROR_SERVICE_NOT_ACTIVE)
    return Fail(ERROR_SERVICE_ALREADY_RUNNING);
  std::vector<std::string> words;
  if (!ProgramWords(program, &words)) return Fail(ERROR_FILE_NOT_FOUND);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // A program of another user cannot listen in this user's folder: the
  // socket is made here and handed to it.
  int listener = -1;
  if (user.Other) {
    const int made = Listen(socketPath);
    if (made < 0) return Fail(ERROR_ACCESS_DENIED);
    listener = fcntl(made, F_DUPFD_CLOEXEC, kListenFd + 1);
    close(made);
    if (listener < 0) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) {
    if (listener >= 0) close(listener);
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  const std::string output = OutputPath(folder, entry.Service.c_str());
  std::vector<std::string> environment =
      DaemonEnvironment(entry.Service, (type & SERVICE_INTERACTIVE_PROCESS) != 0, user);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t first = fork();
  if (first < 0) {
    close(ready[0]);
    close(ready[1]);
    if (listener >= 0) close(listener);
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  if (first == 0) {
    // The daemon is the grandchild: its own session, and no parent that
    // would have to reap it.
    close(ready[0]);
    setsid();
    pid_t second = fork();
    if (second != 0) _exit(second < 0 ? 1 : 0);
    BecomeDaemon(argv.data(), output.c_str(), ready[1], listener, user, envp.data());
  }
  close(ready[1]);
  if (listener >= 0) close(listener);
  int childStatus = 0;
  while (waitpid(first, &childStatus, 0) < 0 && errno == EINTR) {}

  // The pipe ends without a byte when the program ends (or closes it)
  // before its dispatcher listens.
  const int waitMs = StartWaitMs();
  timespec since;
  clock_gettime(CLOCK_MONOTONIC, &since);
  char answer = 0;
  ssize_t got = -1;
  for (;;) {
    int64_t left = waitMs - ElapsedMs(since);
    if (left <= 0) break;
    pollfd wait = {ready[0], POLLIN, 0};
    int woken = poll(&wait, 1, int(left));
    if (woken < 0 && errno == EINTR) continue;
    if (woken <= 0) break;
    got = read(ready[0], &answer, 1);
    if (got < 0 && errno == EINTR) continue;
    break;
  }
  close(ready[0]);
  if (got == 1 && answer == kReadyByte) return TRUE;
  if (got == 1) return Fail(ERROR_FILE_NOT_FOUND);
  if (got == 0) return Fail(ERROR_PROCESS_ABORTED);
  return Fail(ERROR_SERVICE_REQUEST_TIMEOUT);
}

BOOL WINAPI ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status) {
  DWORD needed = SERVICE_USER_DEFINED_CONTROL;
  switch (control) {
    case SERVICE_CONTROL_STOP: needed = SERVICE_STOP; break;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE: needed = SERVICE_PAUSE_CONTINUE; break;
    case SERVICE_CONTROL_INTERROGATE: needed = SERVICE_INTERROGATE; break;
    default: break;
  }
  Entry entry;
  if (!Lookup(service, true, needed, &entry)) return FALSE;
  if (!status || control == SERVICE_CONTROL_SHUTDOWN) return Fail(ERROR_INVALID_PARAMETER);
  std::string folder;
  if (!RunFolder(&folder)) return Fail(ERROR_ACCESS_DENIED);
  SERVICE_STATUS answered = {};
  DWORD result = Exchange(SocketPath(folder, entry.Service.c_str()), control, &answered);
  if (result == ERROR_SERVICE_NOT_ACTIVE) return Fail(result);
  *status = answered;
  return result == ERROR_SUCCESS ? TRUE : Fail(result);
}

BOOL WINAPI QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status) {
  Entry entry;
  if (!Lookup(service, true, SERVICE_QUERY_STATUS, &entry)) return FALSE;
  if (!status) return Fail(ERROR_INVALID_PARAMETER);
  std::string folder;
  if (!RunFolder(&folder)) return Fail(ERROR_ACCESS_DENIED);
  *status = CurrentStatus(entry.Service);
  return TRUE;
}

}  // extern "C"
