// The system class's error, silent-mode, waiting and priority methods.
//
// All of them act on the calling thread's engine (the handler's context):
// its error word and last error code, the detail kept in its error buffer,
// its silent counter and its idle flag. Errors are recorded through the
// engine's own ZelkError, so the first error of a call wins and the script's
// error handlers see them as they see every other error.
//
// Waiting never holds the global lock while the thread is blocked: the lock
// is given up completely (unless a processor holds exclusive use of it, in
// which case nobody else may run anyway) and taken back with the nesting
// count it had, so that other script threads run while this one sleeps.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <windows.h>

#include "Engine.h"
#include "LibArgs.h"
#include "MemBuffer.h"
#include "Owner.h"
#include "Token.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkBind.h"
#include "ZelkError.h"

namespace {

// ---------------------------------------------------------------- error details

// The largest block the error buffer takes as a detail.
constexpr uint32_t kMaxBlockLength = 0x00FFFFFF;

// Whether the value can travel as the error's detail text: a String whose
// bytes hold no zero and that does not itself read as a serialized block.
bool IsPlainDetail(const Variable& value) {
  if (value.GetType() != ZV_STRING) return false;
  const char* text = value.GetData();
  int32_t length = value.GetLen();
  if (!text) return length == 0;
  if (memchr(text, 0, (size_t)length)) return false;
  return !VarSerial::IsSerialized(value);
}

// The serialized block of a detail value; false after an error.
bool SerializeDetail(Variable& value, Variable& block) { return VarSerial::Serialize(value, block) != 0; }

// The value a detail block was made from.
void RebuildDetail(Variable& block, Variable& value) { VarSerial::UnSerialize(value, block, 0); }

// Records the error with its detail. A plain text goes as it is; any other
// value goes as its serialized block, which the error buffer keeps whole
// and the message line leaves out.
void RecordError(Engine* engine, uint16_t code, Variable& detail) {
  if (IsPlainDetail(detail)) {
    const char* text = detail.GetData();
    engine->ZelkError(code, text ? text : "");
    return;
  }
  Variable block;
  bool serialized = SerializeDetail(detail, block);
  if (engine->GetErrorStatus() & kErrorPending) return;  // the serializer's own error stands
  // The error is recorded whatever happens to its detail: a block beyond
  // what the error buffer keeps whole goes without one.
  if (!serialized || (uint32_t)block.GetLen() > kMaxBlockLength) engine->ZelkError(code);
  else engine->ZelkError(code, block.GetData(), block.GetLen());
}

// The code that a script gives as a number, taken as a 16-bit code.
uint16_t CodeArgument(VarRegister& arg) { return (uint16_t)arg.GetVar().GetLongNumb(); }

// The text of an error name argument; a String without a buffer is "".
const char* NameArgument(VarRegister& arg) {
  const char* text = ArgText(arg);
  return text ? text : "";
}

// ---------------------------------------------------------------- error handlers

// Zelk::SetError(number) and Zelk::SetError(number, refer any).
void ZelkSetError(VarRegister&, VarRegister* args, int count, void* context) {
  Engine* engine = EngineOf(context);
  uint16_t code = CodeArgument(args[0]);
  if (count >= 3) RecordError(engine, code, ArgTarget(args[1]));
  else engine->ZelkError(code);
}

// Zelk::CSetError(refer object String[, refer any]): the code by its name,
// registered first when the table does not have it yet.
void ZelkCSetError(VarRegister&, VarRegister* args, int count, void* context) {
  Engine* engine = EngineOf(context);
  uint16_t code = engine->GetErrorNumber(NameArgument(args[0]));
  if (code == kNoErrorCode) return;
  if (count >= 3) RecordError(engine, code, ArgTarget(args[1]));
  else engine->ZelkError(code);
}

void ZelkGetError(VarRegister& result, VarRegister*, int, void* context) {
  result = (int)EngineOf(context)->GetLastError();
}

// Leaves the recorded-error flag alone: only the code is forgotten.
void ZelkClearLastErrorCode(VarRegister&, VarRegister*, int, void* context) {
  EngineOf(context)->ClearLastError();
}

void ZelkCGetError(VarRegister& result, VarRegister*, int, void* context) {
  Engine* engine = EngineOf(context);
  result = engine->GetErrorName(engine->GetLastError());
}

// Zelk::GetErrorText(int): a number outside the 16-bit codes has no text.
void ZelkGetErrorText(VarRegister& result, VarRegister* args, int, void* context) {
  int32_t code = args[0].GetVar().GetLongNumb();
  if (code < 0 || code > 0xFFFF) {
    char text[24];
    snprintf(text, sizeof text, "Error #%d", (int)code);
    result = text;
    return;
  }
  result = EngineOf(context)->GetErrorName((uint16_t)code);
}

// Zelk::CGetErrorEx(void): a serialized detail comes back as the value it
// was made from; a text as the text.
void ZelkCGetErrorEx(VarRegister& result, VarRegister*, int, void* context) {
  Engine* engine = EngineOf(context);
  const char* detail = engine->GetErrorEx();
  if (!detail) detail = "";
  if (!engine->IsErrorExBlock()) {
    result = detail;
    return;
  }
  // The error buffer knows the block's length; the bytes go through a copy,
  // since rebuilding the value may run script code that reports errors.
  int32_t length = engine->GetErrorExLength();
  Variable block(ZV_STRING, length);
  if (block.GetData()) memcpy(block.GetData(), detail, (size_t)length);
  RebuildDetail(block, result.GetTemp());
}

// Zelk::CRegError(refer object String[, refer object String]): the second
// form also names the new code as a script constant.
void ZelkCRegError(VarRegister& result, VarRegister* args, int count, void* context) {
  Engine* engine = EngineOf(context);
  int code = engine->RegisterError(NameArgument(args[0]));
  if (count >= 3 && code >= 0) {
    uint16_t id = Token::GetNameID(NameArgument(args[1]));
    if (id) engine->SetConstant(id, Variable((int32_t)code));
  }
  result = code;
}

// ---------------------------------------------------------------- silent mode

void SilentConstruct(VarRegister&, VarRegister*, int, void* context) { EngineOf(context)->IncSilent(); }

// A destructor that runs without its constructor (an object rebuilt from a
// serialized block) must not drive the counter below zero.
void SilentDestruct(VarRegister&, VarRegister*, int, void* context) {
  Engine* engine = EngineOf(context);
  if (engine->IsSilent() > 0) engine->DecSilent();
}

// ---------------------------------------------------------------- waiting

// The longest sleep a delay asks for; INFINITE is one more.
constexpr double kLongestDelayMs = 4294967294.0;

// Sleeps without the global lock, unless exclusive use keeps it here.
void SleepUnlocked(Engine* engine, DWORD milliseconds) {
  int count = Owner::IsExclusiveCriticalSection() ? 0 : engine->SysLeaveCriticalSection();
  ::Sleep(milliseconds);
  engine->SysEnterCriticalSection(count);
}

// Zelk::Delay(number): seconds, truncated to whole milliseconds. A negative
// or undefined time waits for nothing, and a huge one is cut to the longest
// finite sleep, so that no number turns into an endless wait.
void ZelkDelay(VarRegister&, VarRegister* args, int, void* context) {
  double milliseconds = args[0].GetVar().GetDoubleNumb() * 1000.0;
  if (!(milliseconds > 0)) milliseconds = 0;
  if (milliseconds > kLongestDelayMs) milliseconds = kLongestDelayMs;
  SleepUnlocked(EngineOf(context), (DWORD)milliseconds);
}

void ZelkIdle(VarRegister&, VarRegister*, int, void* context) { EngineOf(context)->Idle(); }

void ZelkFlushIdle(VarRegister&, VarRegister*, int, void* context) { EngineOf(context)->FlushIdle(); }

// How long one wait for an event blocks. There are no message queues yet,
// so no message can wake the thread: the wait is a short sleep, after which
// the idle step runs (and will handle the message once queues exist).
constexpr DWORD kEventWaitMs = 1;

// Zelk::WaitEvent(void): blocks without the lock, then runs the idle step
// with it, so that a script waiting for events never keeps other script
// threads from running.
void ZelkWaitEvent(VarRegister&, VarRegister*, int, void* context) {
  Engine* engine = EngineOf(context);
  SleepUnlocked(engine, kEventWaitMs);
  engine->Idle();
}

// Zelk::AllowIdle(boolean): the previous flag; a non-boolean is error 73
// and clears the flag.
void ZelkAllowIdle(VarRegister& result, VarRegister* args, int, void* context) {
  int previous = EngineOf(context)->SetIdle(ArgBoolean(args[0]));
  result.SetBool(previous != 0);
}

// ---------------------------------------------------------------- priorities

// The thread priorities a script may set (the thread values among the
// priority constants).
const int32_t kThreadPriorities[] = {-15, -2, -1, 0, 1, 2, 15};

bool IsThreadPriority(int32_t value) {
  for (int32_t priority : kThreadPriorities)
    if (priority == value) return true;
  return false;
}

// The platform layer offers no thread priorities, and scheduling on this
// system gives an ordinary thread nothing to raise it by; the priority is
// kept per thread so that scripts read back what they set.
thread_local int32_t ThreadPriority = 0;

void ZelkGetPriority(VarRegister& result, VarRegister*, int, void*) { result = (int)ThreadPriority; }

// Zelk::SetPriority(int): TRUE for one of the thread priorities.
void ZelkSetPriority(VarRegister& result, VarRegister* args, int, void*) {
  int32_t priority = args[0].GetVar().GetLongNumb();
  bool accepted = IsThreadPriority(priority);
  if (accepted) ThreadPriority = priority;
  result.SetBool(accepted);
}

}  // namespace

extern const CFuncDef kZelkErrorFunctions[] = {
    {ZelkSetError, "Zelk::SetError(number)"},
    {ZelkSetError, "Zelk::SetError(number, refer any)"},
    {ZelkCSetError, "Zelk::CSetError(refer object String)"},
    {ZelkCSetError, "Zelk::CSetError(refer object String, refer any)"},
    {ZelkGetError, "Zelk::GetError(void)"},
    {ZelkClearLastErrorCode, "Zelk::ClearLastErrorCode(void)"},
    {ZelkCGetError, "Zelk::CGetError(void)"},
    {ZelkGetErrorText, "Zelk::GetErrorText(int)"},
    {ZelkCGetErrorEx, "Zelk::CGetErrorEx(void)"},
    {ZelkCRegError, "Zelk::CRegError(refer object String)"},
    {ZelkCRegError, "Zelk::CRegError(refer object String, refer object String)"},
    {SilentConstruct, "Silent::Silent(void)"},
    {SilentDestruct, "Silent::~Silent(void)"},
    {ZelkDelay, "Zelk::Delay(number)"},
    {ZelkIdle, "Zelk::Idle(void)"},
    {ZelkFlushIdle, "Zelk::FlushIdle(void)"},
    {ZelkWaitEvent, "Zelk::WaitEvent(void)"},
    {ZelkAllowIdle, "Zelk::AllowIdle(boolean)"},
    {ZelkGetPriority, "Zelk::GetPriority(void)"},
    {ZelkSetPriority, "Zelk::SetPriority(int)"},
    {nullptr, nullptr},
};
