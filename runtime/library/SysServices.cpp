// The run time's file and process services (see SysServices.h).
//
// This is the one library source that speaks to the operating system's
// process, account and file-status services directly: the platform layer
// offers no process creation and no accounts, and a copy that must keep
// permissions and times and replace its target in one step needs the
// file-status calls themselves.
#include "SysServices.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/close_range.h>
#include <pwd.h>
#include <security/pam_appl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include <windows.h>

#include "Engine.h"
#include "LibArgs.h"
#include "Owner.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"
#include "platform/winfile.h"
#include "platform/zkfreshsignals.h"

extern char** environ;

namespace {

// ---------------------------------------------------------------- the lock

// Gives the calling processor's hold of the global lock up for a blocking
// step and takes it back with the same depth when the object goes.
class LockGivenUp {
 public:
  LockGivenUp() : Holder(GetOwner()), Depth(Holder ? Holder->SysLeaveCriticalSection() : 0) {}
  ~LockGivenUp() {
    if (Holder) Holder->SysEnterCriticalSection(Depth);
  }
  LockGivenUp(const LockGivenUp&) = delete;
  LockGivenUp& operator=(const LockGivenUp&) = delete;

 private:
  Owner* Holder;
  int Depth;
};

void SleepMs(int milliseconds) {
  struct timespec pause = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// ---------------------------------------------------------------- file names

// The whole text of a file-name value (see ConvertFileName).
std::string NameText(const Variable& name) {
  Variable scratch;
  VarRegister arg(const_cast<Variable*>(&name));
  int length = 0;
  const char* text = ConvertParamToString(scratch, arg, length, 0);
  std::string whole = text ? std::string(text, strnlen(text, (size_t)(length > 0 ? length : 0))) : std::string();
  scratch.Clear();
  return whole;
}

// The whole UTF-16 text of a file-name value, up to its first zero unit.
std::u16string WideNameText(const Variable& name) {
  Variable scratch;
  VarRegister arg(const_cast<Variable*>(&name));
  int length = 0;
  const char16_t* units = ConvertParamToWString(scratch, arg, length, 0);
  std::u16string whole;
  for (int i = 0; units && i < length; ++i) {
    char16_t unit;
    // A WString's units need not be aligned in its Data.
    memcpy(&unit, units + i, sizeof unit);
    if (unit == 0) break;
    whole.push_back(unit);
  }
  scratch.Clear();
  return whole;
}

// The conversion shared by every form: at most kFileNameLimit units, each
// '/' turned into a backslash; a longer name is refused with the empty text.
template <class Unit>
int CopyConvertedName(Unit* out, const Unit* name, size_t n) {
  out[0] = 0;
  if (n > (size_t)kFileNameLimit) return 0;
  for (size_t i = 0; i < n; ++i) out[i] = name[i] == '/' ? Unit('\\') : name[i];
  out[n] = 0;
  return 1;
}

// ---------------------------------------------------------------- copies

constexpr size_t kCopyBlock = 32768;
constexpr size_t kSmallCopyBlock = 256;

// Moves every byte of `in` to `out`: 0, ERR_FILE_READ_ERROR or
// ERR_FILE_WRITE_ERROR.
int CopyBytes(FILE* in, FILE* out) {
  char small[kSmallCopyBlock];
  char* block = static_cast<char*>(malloc(kCopyBlock));
  size_t size = block ? kCopyBlock : sizeof small;
  char* buffer = block ? block : small;
  int failure = 0;
  for (;;) {
    size_t n = fread(buffer, 1, size, in);
    if (n > 0 && fwrite(buffer, 1, n, out) != n) {
      failure = ERR_FILE_WRITE_ERROR;
      break;
    }
    if (n < size) {
      if (ferror(in)) failure = ERR_FILE_READ_ERROR;
      break;
    }
  }
  free(block);
  return failure;
}

// Messages name a file by its native path, whatever form it was given in.
int RefuseFile(const std::string& name) {
  ZelkError(ERR_FILE_OPEN_ERROR, ZkNativePath(name.c_str()).c_str());
  return 0;
}

// ---------------------------------------------------------------- programs

// An answer of ExecProcessAsUser when the logon failed.
constexpr int32_t kLogonFailed = 5;
// How long one step of waiting for a program lasts, how often the program
// is looked at within it, and the pause before the start is over.
constexpr int kWaitStepMs = 100;
constexpr int kWaitPollMs = 5;
constexpr int kSettleMs = 100;
// The longest wait for a program to be ready for input.
constexpr int kReadyWaitMs = 100000;

enum class WaitOutcome { Ended, Running, Failed };

// Waits at most one step for the program to end.
WaitOutcome WaitStep(pid_t pid, int& status) {
  for (int waited = 0;; waited += kWaitPollMs) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WaitOutcome::Ended;
    if (done < 0 && errno != EINTR) return WaitOutcome::Failed;
    if (waited >= kWaitStepMs) return WaitOutcome::Running;
    SleepMs(kWaitPollMs);
  }
}

// The exit code of an ended program; a signal ends one with 128 plus its
// number, as shells report it, so that an abnormal end never reads as 0.
int32_t ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 0;
}

// Programs started without waiting: each is collected by the next start
// after it ended, so that it leaves no entry behind in the process table
// for long, while its starter may still wait for it itself in between.
std::mutex gUncollectedLock;
std::vector<pid_t> gUncollected;

void CollectEnded() {
  std::lock_guard<std::mutex> hold(gUncollectedLock);
  auto ended = [](pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) != 0;  // ended now, or collected by someone else
  };
  gUncollected.erase(std::remove_if(gUncollected.begin(), gUncollected.end(), ended), gUncollected.end());
}

void CollectLater(pid_t pid) {
  std::lock_guard<std::mutex> hold(gUncollectedLock);
  gUncollected.push_back(pid);
}

const char kNullDevice[] = "/dev/null";

// The argument vector of the words (pointers into them).
std::vector<char*> ArgumentVector(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  return argv;
}

// The entries of an environment block, closed by a null; the run time's
// own environment when there is no block.
std::vector<char*> EnvironmentVector(const char* environment) {
  std::vector<char*> envp;
  if (!environment) {
    for (char** entry = environ; entry && *entry; ++entry) envp.push_back(*entry);
  } else {
    for (const char* p = environment; *p; p += strlen(p) + 1) envp.push_back(const_cast<char*>(p));
  }
  envp.push_back(nullptr);
  return envp;
}

// Starts the program of the words. The new process gets its own signal
// mask and dispositions (as a new process would elsewhere) and none of the
// run time's files beyond the standard three; a hidden one has the null
// device as those three.
bool Spawn(std::vector<std::string>& words, const char* environment, int hidden, pid_t& pid, int* error = nullptr) {
  if (error) *error = ENOENT;
  if (words.empty()) return false;
  std::vector<char*> argv = ArgumentVector(words);
  std::vector<char*> envp;
  if (environment) envp = EnvironmentVector(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (hidden) {
    posix_spawn_file_actions_addopen(&actions, 0, kNullDevice, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, kNullDevice, O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, kNullDevice, O_WRONLY, 0);
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  const zk::FreshSignals signals;
  int failed = posix_spawnp(&pid, argv[0], &actions, signals.Attributes(), argv.data(),
                            environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error) *error = failed;
  return failed == 0;
}

// The priority classes among the creation flags and the nice values that
// stand for them, the highest class first (it wins when several are set).
struct PriorityClass {
  uint32_t Flag;
  int Nice;
};
const PriorityClass kPriorityClasses[] = {
    {0x100, -20},  // PRIORITY_CLASS_REALTIME
    {0x80, -10},   // PRIORITY_CLASS_HIGH
    {0x40, 19},    // PRIORITY_CLASS_IDLE
};

// Gives the started program the priority of its class. A raise the process
// may not make fails, and the program keeps the run time's priority, as a
// real-time class without the privilege gives a lower one elsewhere.
void ApplyPriority(pid_t pid, uint32_t creationFlags) {
  int nice = 0;
  if (ProgramNiceValue(creationFlags, nice)) setpriority(PRIO_PROCESS, (id_t)pid, nice);
}

// The state letter of a process ('R', 'S', 'D', 'Z', ...), 0 when it cannot
// be read (the process is gone).
char ProcessState(pid_t pid) {
  char path[32];
  snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
  int descriptor = open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return 0;
  char text[512];
  ssize_t n = read(descriptor, text, sizeof text - 1);
  close(descriptor);
  if (n <= 0) return 0;
  text[n] = 0;
  // "pid (name) state ...": the name may hold blanks and parentheses.
  const char* close = strrchr(text, ')');
  return close && close[1] == ' ' ? close[2] : 0;
}

// The nearest thing to a program ready for input: it waits for something
// (a read, a poll, a message) for the first time, or it ended, or the
// longest wait passed. The lock is given up meanwhile.
void WaitUntilReady(pid_t pid) {
  LockGivenUp unlocked;
  for (int waited = 0; waited < kReadyWaitMs; waited += kWaitPollMs) {
    char state = ProcessState(pid);
    if (state == 'S' || state == 'Z' || state == 'X' || state == 0) return;
    SleepMs(kWaitPollMs);
  }
}

// ---------------------------------------------------------------- accounts

// The authentication service's name. Without rules of its own under this
// name the system uses its default rules.
const char kLogonService[] = "zelk";

// Windows' last-error numbers for the failures of a logon, as scripts know
// them from the warning text.
constexpr int kLogonFailure = 1326;       // wrong password or unknown user
constexpr int kAccountRestriction = 1327; // the account may not log on now
constexpr int kPasswordExpired = 1330;
constexpr int kNoneMapped = 1332;         // no such account
constexpr int kNoLogonServers = 1311;     // the service's data cannot be reached
constexpr int kPrivilegeNotHeld = 1314;
constexpr int kNoSuchDomain = 1355;
constexpr int kAccountExpired = 1793;

void ServiceFailed(const char* service, int lastError) {
  char text[64];
  snprintf(text, sizeof text, "%s: Error #%d", service, lastError);
  ZelkWarning(ERR_CPP_ERROR, text);
}

std::string AccountName(const std::string& user, const std::string& domain) {
  return domain.empty() ? user : domain + "\\" + user;
}

// A failed logon: the service's failure as warning 81, then error 87
// naming the account. No password is ever among what is reported.
void FailLogon(int lastError, const std::string& user, const std::string& domain) {
  ServiceFailed("LogonUser", lastError);
  ZelkError(ERR_LOGON_FAILED, AccountName(user, domain).c_str());
}

// Overwrites a secret where the compiler cannot drop the writes.
void Wipe(void* data, size_t size) {
  if (data && size) explicit_bzero(data, size);
}

std::string HostName() {
  char name[256] = {0};
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

// This machine's accounts are its only ones: no domain, ".", or its host
// name (in full or up to its first dot), in any case.
bool IsLocalDomain(const std::string& domain) {
  if (domain.empty() || domain == ".") return true;
  std::string host = HostName();
  std::string shortHost = host.substr(0, host.find('.'));
  return strcasecmp(domain.c_str(), host.c_str()) == 0 || strcasecmp(domain.c_str(), shortHost.c_str()) == 0;
}

// A name the authentication service takes as the name of its rules file:
// letters, digits, '.', '_' and '-', not starting with a dot, so that it
// can never name a file outside the service's folder.
bool IsServiceName(const char* service) {
  if (!service || !*service || *service == '.' || strlen(service) > 64) return false;
  for (const char* c = service; *c; ++c)
    if (!isalnum((unsigned char)*c) && *c != '.' && *c != '_' && *c != '-') return false;
  return true;
}

// Whether this process may give a new process another user and other
// groups: both capabilities in its effective set.
bool MaySwitchAccounts() {
  struct __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  struct __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return geteuid() == 0;
  auto effective = [&](int capability) {
    return (data[CAP_TO_INDEX(capability)].effective & CAP_TO_MASK(capability)) != 0;
  };
  return effective(CAP_SETUID) && effective(CAP_SETGID);
}

// What the service's answers mean as Windows' logon failures.
struct ServiceFailure {
  int Result;
  int LastError;
};
const ServiceFailure kServiceFailures[] = {
    {PAM_ACCT_EXPIRED, kAccountExpired},
    {PAM_NEW_AUTHTOK_REQD, kPasswordExpired},
    {PAM_AUTHTOK_EXPIRED, kPasswordExpired},
    {PAM_PERM_DENIED, kAccountRestriction},
    {PAM_AUTHINFO_UNAVAIL, kNoLogonServers},
    {PAM_CRED_INSUFFICIENT, kPrivilegeNotHeld},
};

int LastErrorOfService(int result) {
  for (const ServiceFailure& failure : kServiceFailures)
    if (failure.Result == result) return failure.LastError;
  // A wrong password, an unknown user and every other refusal look alike,
  // so that a caller cannot tell which accounts exist.
  return kLogonFailure;
}

// The service's questions: the password for a hidden answer, the user name
// for a visible one; notices get no answer. Each answer is a copy that the
// service wipes and frees.
struct Credentials {
  const char* User;
  const char* Password;
};

int AnswerService(int count, const struct pam_message** messages, struct pam_response** answers, void* data) {
  if (count <= 0 || !answers || !data) return PAM_CONV_ERR;
  const Credentials* credentials = static_cast<const Credentials*>(data);
  auto* list = static_cast<struct pam_response*>(calloc((size_t)count, sizeof(struct pam_response)));
  if (!list) return PAM_BUF_ERR;
  for (int i = 0; i < count; ++i) {
    const char* answer = nullptr;
    if (messages[i]->msg_style == PAM_PROMPT_ECHO_OFF) answer = credentials->Password;
    else if (messages[i]->msg_style == PAM_PROMPT_ECHO_ON) answer = credentials->User;
    if (!answer) continue;
    list[i].resp = strdup(answer);
    if (list[i].resp) continue;
    for (int k = 0; k < i; ++k) {
      if (list[k].resp) Wipe(list[k].resp, strlen(list[k].resp));
      free(list[k].resp);
    }
    free(list);
    return PAM_BUF_ERR;
  }
  *answers = list;
  return PAM_SUCCESS;
}

// Asks the authentication service whether the password is the account's
// and the account may log on now. PAM_SUCCESS or the service's failure.
// The lock is given up meanwhile: a refusal takes the service seconds.
int AskService(const char* service, const std::string& user, const char* password) {
  // Without a name the service would ask for one.
  if (user.empty()) return PAM_USER_UNKNOWN;
  Credentials credentials = {user.c_str(), password ? password : ""};
  struct pam_conv conversation = {AnswerService, &credentials};
  LockGivenUp unlocked;
  pam_handle_t* handle = nullptr;
  int result = pam_start(service, user.c_str(), &conversation, &handle);
  if (result != PAM_SUCCESS) return result;
  result = pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
  if (result == PAM_SUCCESS) result = pam_acct_mgmt(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
  pam_end(handle, result);
  return result;
}

// The user, group and supplementary groups a program of the account runs
// with.
struct AccountIdentity {
  uid_t User = 0;
  gid_t Group = 0;
  std::vector<gid_t> Groups;
};

bool FindIdentity(const std::string& user, AccountIdentity& identity) {
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(4096);
  int failed;
  while ((failed = getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (failed != 0 || !found) return false;
  identity.User = entry.pw_uid;
  identity.Group = entry.pw_gid;
  int count = 32;
  for (int tries = 0; tries < 8; ++tries) {
    identity.Groups.assign((size_t)count, 0);
    int asked = count;
    if (getgrouplist(user.c_str(), identity.Group, identity.Groups.data(), &asked) >= 0) {
      identity.Groups.resize((size_t)asked);
      return true;
    }
    count = asked > count ? asked : count * 2;
  }
  return false;
}

// ---------------------------------------------------------------- starting as another account

// Windows' last-error numbers for a program that could not be started.
struct StartFailure {
  int Errno;
  int LastError;
};
const StartFailure kStartFailures[] = {
    {ENOENT, 2},    // ERROR_FILE_NOT_FOUND
    {ENOTDIR, 3},   // ERROR_PATH_NOT_FOUND
    {EACCES, 5},    // ERROR_ACCESS_DENIED
    {EPERM, 1314},  // ERROR_PRIVILEGE_NOT_HELD
    {ENOMEM, 8},    // ERROR_NOT_ENOUGH_MEMORY
    {ENOEXEC, 193}, // ERROR_BAD_EXE_FORMAT
    {E2BIG, 206},   // ERROR_FILENAME_EXCED_RANGE
};

int LastErrorOfStart(int error) {
  for (const StartFailure& failure : kStartFailures)
    if (failure.Errno == error) return failure.LastError;
  return 31;  // ERROR_GEN_FAILURE
}

// The new process's own part, between fork and exec: only calls that are
// safe after a fork of a threaded process. A failure is written to the
// report pipe, which the exec closes when it succeeds.
[[noreturn]] void BecomeProgram(char** argv, char** envp, const AccountIdentity& identity, int hidden,
                                int nice, bool niced, int report) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction standard;
  memset(&standard, 0, sizeof standard);
  standard.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &standard, nullptr);
  int error = 0;
  if (hidden) {
    int device = open(kNullDevice, O_RDWR);
    if (device < 0) error = errno;
    for (int stream = 0; !error && stream < 3; ++stream)
      if (dup2(device, stream) < 0) error = errno;
    if (device > 2) close(device);
  }
  // None of the run time's files beyond the standard three reach the
  // program.
  if (!error && syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int descriptor = 3; descriptor < 1024; ++descriptor)
      if (descriptor != report) close(descriptor);
  }
  if (!error && niced) setpriority(PRIO_PROCESS, 0, nice);
  // The groups first: once the user is changed, no group may be changed.
  if (!error && setgroups(identity.Groups.size(), identity.Groups.data()) != 0) error = errno;
  if (!error && setgid(identity.Group) != 0) error = errno;
  if (!error && setuid(identity.User) != 0) error = errno;
  if (!error) {
    execvpe(argv[0], argv, envp);
    error = errno;
  }
  while (write(report, &error, sizeof error) < 0 && errno == EINTR) {
  }
  _exit(127);
}

// Starts the program of the words as the account. 0 when it runs, else the
// errno of the failed step.
int SpawnAs(std::vector<std::string>& words, const char* environment, const AccountIdentity& identity,
            int hidden, uint32_t creationFlags, pid_t& pid) {
  if (words.empty()) return ENOENT;
  // Everything the new process needs is made before the fork: after it only
  // the calls that are safe there run.
  std::vector<char*> argv = ArgumentVector(words);
  std::vector<char*> envp = EnvironmentVector(environment);
  int nice = 0;
  bool niced = ProgramNiceValue(creationFlags, nice) != 0;
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  pid = fork();
  if (pid == 0) BecomeProgram(argv.data(), envp.data(), identity, hidden, nice, niced, report[1]);
  int error = pid < 0 ? errno : 0;
  close(report[1]);
  if (pid > 0) {
    ssize_t n;
    int failure = 0;
    while ((n = read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    if (n == (ssize_t)sizeof failure) {
      error = failure ? failure : ENOEXEC;
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  close(report[0]);
  return error;
}

// ---------------------------------------------------------------- environment

// The text of an element of a {name, value} pair; null when the pair is
// none or the element no text.
const char* PairText(Variable& pair, int index) {
  if (!pair.IsVector() || pair.GetDim() < 2) return nullptr;
  Variable& element = *pair.GetArray()[index].FollowIndirect();
  int32_t length = 0;
  const char* text = ArgText(element, length);
  if (!text && element.IsString()) text = "";
  return text;
}

// Sorts the {name, value} pairs in ascending value order and writes them
// as an environment block.
std::string WriteSortedBlock(Variable& list) {
  if (list.GetDim() > 1) _vQSort(list.GetArray(), 0, list.GetDim() - 1, -1);
  std::string block;
  for (int32_t k = 0; k < list.GetDim(); ++k) {
    Variable* entry = list.GetArray()[k].GetArray();
    const char* name = entry[0].GetData();
    const char* value = entry[1].GetData();
    block += name ? name : "";
    block += '=';
    block += value ? value : "";
    block += '\0';
  }
  block += '\0';
  return block;
}

}  // namespace

// ---------------------------------------------------------------- file names

int ConvertFileName(char* out, const Variable& name) { return ConvertFileName(out, NameText(name).c_str()); }

int ConvertFileName(char* out, const char* name) { return CopyConvertedName(out, name, name ? strlen(name) : 0); }

int ConvertFileName(char16_t* out, const Variable& name) {
  const std::u16string text = WideNameText(name);
  return CopyConvertedName(out, text.c_str(), text.size());
}

int CopyFileContents(Variable& target, Variable& source) {
  char from[kFileNameLimit + 1], to[kFileNameLimit + 1];
  if (!ConvertFileName(from, source)) return RefuseFile(NameText(source));
  if (!ConvertFileName(to, target)) return RefuseFile(NameText(target));
  const std::string fromPath = ZkNativePath(from), toPath = ZkNativePath(to);

  struct stat sourceInfo;
  if (stat(fromPath.c_str(), &sourceInfo) != 0 || S_ISDIR(sourceInfo.st_mode)) return RefuseFile(from);
  // The copy keeps the permissions of the target it replaces; a new target
  // gets the source's.
  mode_t mode = sourceInfo.st_mode & 0777;
  struct stat targetInfo;
  if (stat(toPath.c_str(), &targetInfo) == 0) {
    if (S_ISDIR(targetInfo.st_mode)) return RefuseFile(to);
    mode = targetInfo.st_mode & 0777;
  }
  FILE* in = fopen(fromPath.c_str(), "rb");
  if (!in) return RefuseFile(from);
  std::string temporary = toPath + ".XXXXXX";
  int descriptor = mkstemp(&temporary[0]);
  FILE* out = descriptor >= 0 ? fdopen(descriptor, "wb") : nullptr;
  if (!out) {
    if (descriptor >= 0) {
      close(descriptor);
      unlink(temporary.c_str());
    }
    fclose(in);
    return RefuseFile(to);
  }

  int failure;
  {
    LockGivenUp unlocked;
    failure = CopyBytes(in, out);
    if (!failure && fflush(out) != 0) failure = ERR_FILE_WRITE_ERROR;
    if (!failure) {
      fchmod(descriptor, mode);
      struct timespec times[2] = {{0, UTIME_OMIT}, sourceInfo.st_mtim};
      futimens(descriptor, times);
    }
    fclose(in);
    if (fclose(out) != 0 && !failure) failure = ERR_FILE_WRITE_ERROR;
    if (!failure && rename(temporary.c_str(), toPath.c_str()) != 0) failure = ERR_FILE_WRITE_ERROR;
    if (failure) unlink(temporary.c_str());
  }
  if (!failure) return 1;
  ZelkError(failure, (failure == ERR_FILE_READ_ERROR ? fromPath : toPath).c_str());
  return 0;
}

// ---------------------------------------------------------------- programs

int32_t ExecProcess(const char* commandLine, int wait, int hidden, const char* environment, int32_t,
                    uint32_t creationFlags, int waitForInputIdle) {
  const char* line = commandLine ? commandLine : "";
  std::vector<std::string> words = SplitCommandLine(line);
  CollectEnded();
  pid_t pid = 0;
  int failure = 0;
  if (!Spawn(words, environment, hidden, pid, &failure)) {
    ZelkError(ERR_CANT_LOAD_MODULE, line);
    // The answer stays 0; the last error says why, for the callers that
    // tell a missing program from other failures.
    SetLastError((DWORD)LastErrorOfStart(failure));
    return 0;
  }
  ApplyPriority(pid, creationFlags);
  int32_t answer = (int32_t)pid;
  if (wait) {
    Engine* engine = dynamic_cast<Engine*>(GetOwner());
    int status = 0;
    WaitOutcome outcome;
    for (;;) {
      {
        LockGivenUp unlocked;
        outcome = WaitStep(pid, status);
      }
      if (outcome != WaitOutcome::Running) break;
      if (engine) engine->DoIdle();
    }
    if (outcome == WaitOutcome::Ended) answer = ExitCode(status);
  } else {
    if (waitForInputIdle) WaitUntilReady(pid);
    CollectLater(pid);
  }
  LockGivenUp unlocked;
  SleepMs(kSettleMs);
  return answer;
}

int ProgramNiceValue(uint32_t creationFlags, int& nice) {
  for (const PriorityClass& priority : kPriorityClasses) {
    if (!(creationFlags & priority.Flag)) continue;
    nice = priority.Nice;
    return 1;
  }
  return 0;
}

namespace {

// The logon of ExecProcessAsUser: the account must be this machine's, the
// process allowed to switch to it, the password right and the account
// known. Reports its failure itself (warning 81, then error 86 or 87).
bool LogOnToSwitch(const std::string& user, const std::string& domain, const char* password,
                   AccountIdentity& identity) {
  if (!IsLocalDomain(domain)) {
    FailLogon(kNoSuchDomain, user, domain);
    return false;
  }
  if (!MaySwitchAccounts()) {
    ServiceFailed("LogonUser", kPrivilegeNotHeld);
    std::string text = "starting a program as " + AccountName(user, domain) +
                       " needs root or the capabilities CAP_SETUID and CAP_SETGID";
    ZelkError(ERR_PRIVILEGE_NOT_HELD, text.c_str());
    return false;
  }
  int result = AskService(kLogonService, user, password);
  if (result != PAM_SUCCESS) {
    FailLogon(LastErrorOfService(result), user, domain);
    return false;
  }
  if (!FindIdentity(user, identity)) {
    FailLogon(kNoneMapped, user, domain);
    return false;
  }
  return true;
}

// Appends the pair {name, value} to an environment list.
void AppendPair(Variable& list, const char* name, const char* value) {
  Variable pair(ZV_VECTOR, (int32_t)0);
  Variable first(ZV_STRING, name);
  Variable second(ZV_STRING, value);
  pair.vMoveAppend(first);
  pair.vMoveAppend(second);
  list.vMoveAppend(pair);
}

// Appends the pair unless the list has one of that name (compared
// exactly).
void AddPairIfAbsent(Variable& list, const char* name, const char* value) {
  for (int32_t k = 0; k < list.GetDim(); ++k) {
    const char* existing = list.GetArray()[k].GetArray()[0].GetData();
    if (existing && strcmp(existing, name) == 0) return;
  }
  AppendPair(list, name, value);
}

}  // namespace

int32_t ExecProcessAsUser(const char* commandLine, int hidden, const char* user, const char* domain,
                          const char* password, const char* environment, int32_t passOn, uint32_t creationFlags,
                          int waitForInputIdle) {
  if (!user || !*user) return ExecProcess(commandLine, 0, hidden, environment, passOn, creationFlags, 0);
  std::string account = user;
  std::string realm = domain ? domain : "";
  size_t backslash = account.find('\\');
  if (backslash != std::string::npos) {
    realm = account.substr(0, backslash);
    account.erase(0, backslash + 1);
  }
  AccountIdentity identity;
  if (!LogOnToSwitch(account, realm, password, identity)) return kLogonFailed;

  std::string block;
  if (!environment) {
    Variable list;
    GetProcessEnvironment(list);
    AddPairIfAbsent(list, "USERNAME", account.c_str());
    AddPairIfAbsent(list, "USERDOMAIN", (realm.empty() ? HostName() : realm).c_str());
    block = WriteSortedBlock(list);
    list.Clear();
  }
  const char* line = commandLine ? commandLine : "";
  std::vector<std::string> words = SplitCommandLine(line);
  CollectEnded();
  pid_t pid = 0;
  int failure = SpawnAs(words, environment ? environment : block.data(), identity, hidden, creationFlags, pid);
  if (failure) {
    ServiceFailed("CreateProcessAsUser", LastErrorOfStart(failure));
    ZelkError(ERR_CANT_LOAD_MODULE, line);
    return 0;
  }
  if (waitForInputIdle) WaitUntilReady(pid);
  CollectLater(pid);
  LockGivenUp unlocked;
  SleepMs(kSettleMs);
  return (int32_t)pid;
}

int AskLogonService(const char* service, const char* user, const char* domain, const char* password) {
  if (!IsServiceName(service)) return kNoLogonServers;
  if (!IsLocalDomain(domain ? domain : "")) return kNoSuchDomain;
  int result = AskService(service, user ? user : "", password);
  return result == PAM_SUCCESS ? 0 : LastErrorOfService(result);
}

int CheckAccountLogon(const char* user, const char* domain, const char* password) {
  int lastError = AskLogonService(kLogonService, user, domain, password);
  if (!lastError) return 1;
  FailLogon(lastError, user ? user : "", domain ? domain : "");
  return 0;
}

// ---------------------------------------------------------------- environment

void GetProcessEnvironment(Variable& list) {
  list.Init(ZV_VECTOR, (int32_t)0);
  for (char** entry = environ; entry && *entry; ++entry) {
    const char* text = *entry;
    const char* equals = text[0] ? strchr(text + 1, '=') : nullptr;
    std::string name = equals ? std::string(text, (size_t)(equals - text)) : std::string(text);
    Variable pair(ZV_VECTOR, (int32_t)0);
    Variable first(ZV_STRING, name.c_str());
    Variable second(ZV_STRING, equals ? equals + 1 : "");
    pair.vMoveAppend(first);
    pair.vMoveAppend(second);
    list.vMoveAppend(pair);
  }
}

std::string BuildEnvironmentBlock(Variable& scriptList) {
  Variable list;
  GetProcessEnvironment(list);
  int32_t known = list.GetDim();
  // The script's list is read, never changed: a script may hand the same
  // list to every program it starts.
  Variable* pairs = scriptList.GetArray();
  for (int32_t i = 0; pairs && i < scriptList.GetDim(); ++i) {
    Variable& pair = *pairs[i].FollowIndirect();
    const char* name = PairText(pair, 0);
    const char* value = PairText(pair, 1);
    if (!name || !*name || !value) continue;
    bool replaced = false;
    for (int32_t k = 0; k < known; ++k) {
      Variable* entry = list.GetArray()[k].GetArray();
      const char* existing = entry[0].GetData();
      if (!existing || strcasecmp(existing, name) != 0) continue;
      entry[1] = value;
      replaced = true;
    }
    if (replaced) continue;
    AppendPair(list, name, value);
  }
  std::string block = WriteSortedBlock(list);
  list.Clear();
  return block;
}

int TerminateProcessByID(int32_t processID) {
  if (processID <= 0) return 0;
  return kill((pid_t)processID, SIGKILL) == 0;
}

std::string CurrentUserName() {
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[1024];
  if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name &&
      found->pw_name[0])
    return found->pw_name;
  return "everyone";
}
