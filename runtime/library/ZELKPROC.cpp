// The system class's process and account methods: starting programs (as
// the current account or as another one), the environment handed to them,
// ending processes, the account the run time runs as, credential checks
// and the enciphering of stored passwords.
//
// Programs start through the library's process services (SysServices), the
// same ones that Processor::CreateProcessA hands on to, so a script and a
// host start programs alike. Text arguments are BaseStrings: a WString is
// read as ANSI text.
#include <stdint.h>
#include <string.h>

#include <string>

#include <windows.h>

#include "Engine.h"
#include "LibArgs.h"
#include "Processor.h"
#include "SysServices.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkBind.h"
#include "ZelkError.h"

namespace {

// The creation flags a script gets without naming any: PRIORITY_CLASS_NORMAL.
constexpr uint32_t kNormalPriorityClass = 0x20;
// How long CodePassword pauses after its work, so that guessing passwords
// through it is slow.
constexpr int32_t kCodePasswordPauseMs = 100;

// The text of a BaseString argument; a String without a buffer is "".
std::string TextArgument(VarRegister& arg) {
  Variable scratch;
  int length = 0;
  const char* text = ConvertParamToString(scratch, arg, length, 0);
  std::string whole = text ? std::string(text, (size_t)(length > 0 ? length : 0)) : std::string();
  scratch.Clear();
  return whole;
}

// A password argument: held only as long as the handler runs, and wiped
// when it goes, together with the converted copy of a WString.
class SecretArgument {
 public:
  explicit SecretArgument(VarRegister& arg) {
    Variable scratch;
    int length = 0;
    const char* text = ConvertParamToString(scratch, arg, length, 0);
    if (text && length > 0) Text.assign(text, (size_t)length);
    if (scratch.GetData() && scratch.GetData() == text && length > 0) explicit_bzero((void*)text, (size_t)length);
    scratch.Clear();
  }
  ~SecretArgument() {
    if (!Text.empty()) explicit_bzero(&Text[0], Text.size());
  }
  SecretArgument(const SecretArgument&) = delete;
  SecretArgument& operator=(const SecretArgument&) = delete;
  const char* c_str() const { return Text.c_str(); }

 private:
  std::string Text;
};

// The optional arguments of Exec and ExecAsUser, in their order, each taken
// only when its type fits: an environment list, the creation flags and the
// ready-for-input flag.
struct StartOptions {
  Variable* Environment = nullptr;
  uint32_t CreationFlags = kNormalPriorityClass;
  int WaitForInputIdle = 0;
};

// Reads the optional arguments args[first] up to the object. What remains
// after the list and the flags is the ready-for-input flag, which must be a
// boolean (error 73, and FALSE, when it is not).
StartOptions ReadStartOptions(VarRegister* args, int count, int first) {
  StartOptions options;
  int last = count - 1;  // the object
  int i = first;
  if (i < last && ArgTarget(args[i]).IsVector()) options.Environment = &ArgTarget(args[i++]);
  if (i < last && ArgValue(args[i]).GetType() == ZV_INT)
    options.CreationFlags = (uint32_t)ArgValue(args[i++]).GetLongNumb();
  if (i < last) options.WaitForInputIdle = ArgBoolean(args[i]);
  return options;
}

// Zelk::Exec(object BaseString, boolean, boolean, ...): the exit code when
// it waited, else the process ID; 0 when the program could not start.
void ZelkExec(VarRegister& result, VarRegister* args, int count, void*) {
  std::string command = TextArgument(args[0]);
  int wait = ArgBoolean(args[1]);
  int hidden = ArgBoolean(args[2]);
  StartOptions options = ReadStartOptions(args, count, 3);
  // Only a list with at least one pair changes what the program gets.
  std::string block;
  bool ownEnvironment = options.Environment && options.Environment->GetDim() > 0;
  if (ownEnvironment) block = BuildEnvironmentBlock(*options.Environment);
  result = (int)ExecProcess(command.c_str(), wait, hidden, ownEnvironment ? block.data() : nullptr, 0,
                            options.CreationFlags, options.WaitForInputIdle);
}

// Zelk::ExecAsUser(object BaseString, boolean, object BaseString,
// refer object BaseString, object BaseString, ...): command, hidden, user,
// domain, password and the options of Exec. The process ID; 5 when the
// logon failed; 0 when the program could not start.
void ZelkExecAsUser(VarRegister& result, VarRegister* args, int count, void*) {
  std::string command = TextArgument(args[0]);
  int hidden = ArgBoolean(args[1]);
  std::string user = TextArgument(args[2]);
  std::string domain = TextArgument(args[3]);
  SecretArgument password(args[4]);
  StartOptions options = ReadStartOptions(args, count, 5);
  std::string block;
  if (options.Environment) block = BuildEnvironmentBlock(*options.Environment);
  result = (int)ExecProcessAsUser(command.c_str(), hidden, user.c_str(), domain.c_str(), password.c_str(),
                                  options.Environment ? block.data() : nullptr, 0, options.CreationFlags,
                                  options.WaitForInputIdle);
}

void ZelkGetEnvironment(VarRegister& result, VarRegister*, int, void*) { GetProcessEnvironment(result.GetTemp()); }

// Zelk::KillProcess(int): error 86 when the process cannot be ended.
void ZelkKillProcess(VarRegister&, VarRegister* args, int, void* context) {
  if (!TerminateProcessByID(ArgValue(args[0]).GetLongNumb())) EngineOf(context)->ZelkError(ERR_PRIVILEGE_NOT_HELD);
}

void ZelkGetProcessID(VarRegister& result, VarRegister*, int, void*) { result = (int)GetCurrentProcessId(); }

void ZelkGetUserName(VarRegister& result, VarRegister*, int, void*) { result = CurrentUserName().c_str(); }

// Zelk::CheckLogin(object BaseString, object BaseString, object BaseString):
// user, domain and password.
void ZelkCheckLogin(VarRegister& result, VarRegister* args, int, void*) {
  std::string user = TextArgument(args[0]);
  std::string domain = TextArgument(args[1]);
  SecretArgument password(args[2]);
  result.SetBool(CheckAccountLogon(user.c_str(), domain.c_str(), password.c_str()));
}

// Zelk::CodePassword(object String): the enciphered value, then a pause
// with the lock given up.
void ZelkCodePassword(VarRegister& result, VarRegister* args, int, void* context) {
  auto* processor = ProcessorOf(context);
  if (!processor) return;
  Variable& answer = result.GetTemp();
  answer.Clear();
  processor->CodePassword(ArgTarget(args[0]), answer);
  processor->Delay(kCodePasswordPauseMs);
}

}  // namespace

extern const CFuncDef kZelkProcessFunctions[] = {
    {ZelkExec, "Zelk::Exec(object BaseString, boolean, boolean, ...)"},
    {ZelkExecAsUser,
     "Zelk::ExecAsUser(object BaseString, boolean, object BaseString, refer object BaseString, "
     "object BaseString, ...)"},
    {ZelkGetEnvironment, "Zelk::GetEnvironment(void)"},
    {ZelkKillProcess, "Zelk::KillProcess(int)"},
    {ZelkGetProcessID, "Zelk::GetProcessID(void)"},
    {ZelkGetUserName, "Zelk::GetUserName(void)"},
    {ZelkCheckLogin, "Zelk::CheckLogin(object BaseString, object BaseString, object BaseString)"},
    {ZelkCodePassword, "Zelk::CodePassword(object String)"},
    {nullptr, nullptr},
};
