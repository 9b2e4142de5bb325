// The run time's file and process services (see SysServices.h).
//
// This is the one library source that speaks to the operating system's
// process and file-status services directly: the platform layer offers no
// process creation, and a copy that must keep permissions and times and
// replace its target in one step needs the file-status calls themselves.
#include "SysServices.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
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

extern char** environ;

// The ascending sort of the Vector class (VECTSORT.cpp).
void _vQSort(Variable* v, int32_t lo, int32_t hi, int dir);
// The UTF-16 reader of a BaseString argument (WSTRING.cpp).
char16_t* ConvertParamToWString(Variable& scratch, VarRegister& arg, int& length, int codePage);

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
// Windows' last-error number for a service that this system does not offer.
constexpr int kNotImplemented = (int)ERROR_CALL_NOT_IMPLEMENTED;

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

// Starts the program of the words. The new process gets its own signal
// mask and dispositions (as a new process would elsewhere) and none of the
// run time's files beyond the standard three.
bool Spawn(std::vector<std::string>& words, const char* environment, pid_t& pid) {
  if (words.empty()) return false;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  std::vector<char*> envp;
  if (environment) {
    for (const char* p = environment; *p; p += strlen(p) + 1) envp.push_back(const_cast<char*>(p));
    envp.push_back(nullptr);
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  int failed = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(),
                            environment ? envp.data() : environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0;
}

// ---------------------------------------------------------------- accounts

void ServiceFailed(const char* service, int lastError) {
  char text[64];
  snprintf(text, sizeof text, "%s: Error #%d", service, lastError);
  ZelkWarning(ERR_CPP_ERROR, text);
}

// The logon of an account, which this system does not offer to a process:
// it fails as LogonUser fails where the service is missing. The password is
// never read, so it cannot reach any message.
void FailLogon(const std::string& user, const std::string& domain) {
  ServiceFailed("LogonUser", kNotImplemented);
  std::string account = domain.empty() ? user : domain + "\\" + user;
  ZelkError(ERR_LOGON_FAILED, account.c_str());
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

std::vector<std::string> SplitCommandLine(const char* line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (const char* p = line; p && *p; ++p) {
    char c = *p;
    if (c == '\\' && p[1] == '"') {
      word.push_back('"');
      inWord = true;
      ++p;
    } else if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word.push_back(c);
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

int32_t ExecProcess(const char* commandLine, int wait, int, const char* environment, int32_t, uint32_t, int) {
  const char* line = commandLine ? commandLine : "";
  std::vector<std::string> words = SplitCommandLine(line);
  CollectEnded();
  pid_t pid = 0;
  if (!Spawn(words, environment, pid)) {
    ZelkError(ERR_CANT_LOAD_MODULE, line);
    return 0;
  }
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
    CollectLater(pid);
  }
  LockGivenUp unlocked;
  SleepMs(kSettleMs);
  return answer;
}

int32_t ExecProcessAsUser(const char* commandLine, int hidden, const char* user, const char* domain,
                          const char*, const char* environment, int32_t passOn, uint32_t creationFlags, int) {
  if (!user || !*user) return ExecProcess(commandLine, 0, hidden, environment, passOn, creationFlags, 0);
  std::string account = user;
  std::string realm = domain ? domain : "";
  size_t backslash = account.find('\\');
  if (backslash != std::string::npos) {
    realm = account.substr(0, backslash);
    account.erase(0, backslash + 1);
  }
  FailLogon(account, realm);
  return kLogonFailed;
}

int CheckAccountLogon(const char* user, const char* domain, const char*) {
  FailLogon(user ? user : "", domain ? domain : "");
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
    Variable added(ZV_VECTOR, (int32_t)0);
    Variable first(ZV_STRING, name);
    Variable second(ZV_STRING, value);
    added.vMoveAppend(first);
    added.vMoveAppend(second);
    list.vMoveAppend(added);
  }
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
