// The system class's thread and message methods: starting, naming, listing
// and stopping script threads, running a function on another script thread,
// exclusive use of the global lock, the function a thread runs when it ends,
// and calling a method on every object of a class or of a named group.
//
// They are thin handlers over the processor registry (ZVConnect) and the
// processor's thread services: every script thread has a processor of its
// own, found by its thread ID. The handlers run under the global lock on the
// calling thread; the only waits (starting a thread, a call on another
// thread) give the lock up inside the processor's services.
#include <stdint.h>

#include <vector>

#include <windows.h>

#include "Engine.h"
#include "Interpreter.h"
#include "LibArgs.h"
#include "Owner.h"
#include "Processor.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkBind.h"
#include "ZelkError.h"

namespace {

// The processor of a thread ID, or null.
Owner* ThreadOwner(VarRegister& arg) {
  ZVConnect* registry = ZVConnect::GetConnector();
  return registry ? registry->FindZelk((uint32_t)ArgValue(arg).GetLongNumb()) : nullptr;
}

// The function whose text asks the script side for the members of a group.
const char kClassGroupItemsText[] = "param type; return Zelk->_GetClassGroupItems(type);";

// ---------------------------------------------------------------- threads

// Starts the thread; its ID, 0 when it could not be started.
uint32_t StartThread(void* context, VarRegister& function, VarRegister& argument) {
  Processor* processor = ProcessorOf(context);
  return processor ? processor->OpenThread(ArgTarget(function), ArgTarget(argument), 0) : 0;
}

// Zelk::OpenThread(func, object Vector).
void ZelkOpenThread(VarRegister& result, VarRegister* args, int, void* context) {
  uint32_t id = StartThread(context, args[0], args[1]);
  if (id) result = (int)id;
}

// Zelk::OpenThread(object String, func, object Vector): the new thread is
// named, unless it has ended already.
void ZelkOpenNamedThread(VarRegister& result, VarRegister* args, int, void* context) {
  uint32_t id = StartThread(context, args[1], args[2]);
  if (!id) return;
  ZVConnect* registry = ZVConnect::GetConnector();
  Owner* started = registry ? registry->FindZelk(id) : nullptr;
  const char* name = ArgText(args[0]);
  if (started && name) started->SetThreadName(name);
  result = (int)id;
}

// Zelk::KillThread(int): the thread stops at its next check. A thread
// that waits for messages is woken so that it notices at once.
void ZelkKillThread(VarRegister& result, VarRegister* args, int, void*) {
  Owner* target = ThreadOwner(args[0]);
  if (target) {
    target->OnEnd();
    ::PostThreadMessageA(target->GetThreadID(), WM_NULL, 0, 0);
  }
  result.SetBool(target != nullptr);
}

void ZelkGetThreadID(VarRegister& result, VarRegister*, int, void* context) {
  result = (int)EngineOf(context)->GetThreadID();
}

void ZelkGetNumbThreads(VarRegister& result, VarRegister*, int, void*) {
  ZVConnect* registry = ZVConnect::GetConnector();
  result = (int)(registry ? registry->GetNumbThreads() : 1);
}

// Zelk::GetThreadName(void) and Zelk::GetThreadName(int): no answer for an
// ID that no thread has.
void ZelkGetThreadName(VarRegister& result, VarRegister* args, int count, void* context) {
  Owner* owner = count >= 2 ? ThreadOwner(args[0]) : EngineOf(context);
  if (owner) result = owner->GetThreadName();
}

void ZelkGetThreadList(VarRegister& result, VarRegister*, int, void*) {
  ZVConnect* registry = ZVConnect::GetConnector();
  Variable& list = result.GetTemp();
  if (registry) registry->GetThreadList(list);
  else list.Init(ZV_VECTOR, (int32_t)0);
}

void ZelkGetThreadNameList(VarRegister& result, VarRegister*, int, void*) {
  ZVConnect* registry = ZVConnect::GetConnector();
  Variable& list = result.GetTemp();
  if (registry) registry->GetThreadNameList(list);
  else list.Init(ZV_VECTOR, (int32_t)0);
}

// Zelk::SetExclusiveCriticalSectionUsage(boolean): TRUE when an exclusive
// owner was set before; FALSE clears it, whoever set it.
void ZelkSetExclusiveCriticalSectionUsage(VarRegister& result, VarRegister* args, int, void* context) {
  int flag = ArgBoolean(args[0]);
  result.SetBool(EngineOf(context)->SetExclusiveCriticalSectionUsage(flag) != 0);
}

// Zelk::RunOnOtherThread(int, refer object Function, refer object Vector):
// the function's answer; error 80 when no thread has the ID.
void ZelkRunOnOtherThread(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* processor = ProcessorOf(context);
  if (!processor) {
    EngineOf(context)->ZelkError(ERR_UNKNOWN_ID);
    return;
  }
  Variable& answer = result.GetTemp();
  answer.Clear();
  processor->RunOnOtherThread(answer, (uint32_t)ArgValue(args[0]).GetLongNumb(), ArgTarget(args[1]),
                              ArgTarget(args[2]));
}

// Zelk::SetThreadFinalizeProc(func).
void ZelkSetThreadFinalizeProc(VarRegister&, VarRegister* args, int, void* context) {
  auto* interpreter = dynamic_cast<Interpreter*>(EngineOf(context));
  if (interpreter) interpreter->SetThreadFinalizeProc(ArgTarget(args[0]));
}

// ---------------------------------------------------------------- messages to objects

// Zelk::SendMessageToAllObjects(refer object String, refer object String,
// refer ...): class name, method name, the arguments of the calls.
void ZelkSendMessageToAllObjects(VarRegister&, VarRegister* args, int count, void* context) {
  Processor* processor = ProcessorOf(context);
  if (!processor) return;
  const char* className = ArgText(args[0]);
  const char* methodName = ArgText(args[1]);
  processor->SendMessageToAllObjects(className ? className : "", methodName ? methodName : "", args + 2,
                                     count - 3);
}

// Zelk::SendMessageToClassGroup(object String, object String, refer ...):
// the script side names the members of the group; the method runs on each
// in turn, and the answer of the last call stays.
void ZelkSendMessageToClassGroup(VarRegister& result, VarRegister* args, int count, void* context) {
  Processor* processor = ProcessorOf(context);
  if (!processor) return;
  VarRegister answer;
  // The group name goes as a copy: the script side may change its parameter.
  VarRegister group[1] = {VarRegister(ArgTarget(args[0]))};
  int failed = processor->RunFunction(answer, kClassGroupItemsText, group, 1);
  group[0].Clear();
  Variable members;
  if (answer.GetType() == VarRegister::kOwnValue) members.Move(answer.GetVar());
  else members = answer.GetVar();
  answer.Clear();
  // A failed look-up has reported itself; there is nobody to call.
  if (failed || members.GetType() == ZV_EMPTY) {
    if (!failed) processor->ZelkError(ERR_MUST_BE_VECTOR);
    members.Clear();
    return;
  }
  const char* method = ArgText(args[1]);
  if (!method) method = "";
  VarRegister* extra = args + 2;
  int extraCount = count - 3;
  // The calls reach the variables behind the extra arguments by reference.
  // A call hands back in each register what it left in its parameter, so
  // the places are kept and pointed at again before every call; else only
  // the first member would reach the caller's variables.
  std::vector<Variable*> places((size_t)extraCount, nullptr);
  for (int i = 0; i < extraCount; ++i)
    if (extra[i].GetType() & (VarRegister::kPlace | VarRegister::kConstant)) places[(size_t)i] = &extra[i].GetVar();
  auto callOn = [&](Variable& member) {
    for (int i = 0; i < extraCount; ++i)
      if (places[(size_t)i]) extra[i].PointTo(places[(size_t)i]).SetRef();
    processor->RunMethod(result, method, extra, extraCount, member);
  };
  if (!members.IsVector()) {
    // A single member given as itself.
    processor->ZelkError(ERR_MUST_BE_VECTOR);
    callOn(members);
  } else {
    // The calls may change the list; each member is looked up afresh.
    for (int32_t i = 0; i < members.GetDim(); ++i) callOn(members.GetArray()[i]);
  }
  for (int i = 0; i < extraCount; ++i)
    if (places[(size_t)i]) extra[i].PointTo(places[(size_t)i]).SetRef();
  members.Clear();
}

}  // namespace

extern const CFuncDef kZelkThreadFunctions[] = {
    {ZelkOpenThread, "Zelk::OpenThread(func, object Vector)"},
    {ZelkOpenNamedThread, "Zelk::OpenThread(object String, func, object Vector)"},
    {ZelkKillThread, "Zelk::KillThread(int)"},
    {ZelkGetThreadID, "Zelk::GetThreadID(void)"},
    {ZelkGetNumbThreads, "Zelk::GetNumbThreads(void)"},
    {ZelkGetThreadName, "Zelk::GetThreadName(void)"},
    {ZelkGetThreadName, "Zelk::GetThreadName(int)"},
    {ZelkGetThreadList, "Zelk::GetThreadList(void)"},
    {ZelkGetThreadNameList, "Zelk::GetThreadNameList(void)"},
    {ZelkSetExclusiveCriticalSectionUsage, "Zelk::SetExclusiveCriticalSectionUsage(boolean)"},
    {ZelkRunOnOtherThread, "Zelk::RunOnOtherThread(int, refer object Function, refer object Vector)"},
    {ZelkSetThreadFinalizeProc, "Zelk::SetThreadFinalizeProc(func)"},
    {ZelkSendMessageToAllObjects, "Zelk::SendMessageToAllObjects(refer object String, refer object String, refer ...)"},
    {ZelkSendMessageToClassGroup, "Zelk::SendMessageToClassGroup(object String, object String, refer ...)"},
    {nullptr, nullptr},
};
