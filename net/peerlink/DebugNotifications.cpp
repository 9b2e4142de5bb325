// Notifications of debuggers and loggers (DebugNotifications.h), and the
// helpers that the request executor shares (DebugCarryOver.h).
#include "DebugNotifications.h"

#include "DebugActiveThread.h"
#include "DebugCarryOver.h"
#include "DebugRequests.h"
#include "Interpreter.h"
#include "Processor.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

// For a value that is no vector, items and count stay untouched, so callers start them at null and
// 0.
bool debugcarry::Elements(Variable& value, Variable*& items, int32_t& count) {
  if (!value.IsVector()) return false;
  items = value.GetArray();
  count = value.GetDim();
  return items != nullptr && count >= 0;
}

int32_t debugcarry::Number(const Variable& value) { return value.IsNumber() ? value.GetLongNumb() : 0; }

bool debugcarry::BooleanArgument(const Variable& value, int& isBoolean) {
  isBoolean = value.GetType() == ZV_BOOLEAN;
  return isBoolean && value.IsTrue();
}

Processor* debugcarry::FindProcessor(uint32_t threadID) {
  ZVConnect* registry = ZVConnect::GetConnector();
  // The cast yields null for a null pointer as well as for an object of another type, so callers
  // need only one test.
  return registry ? dynamic_cast<Processor*>(registry->FindZelk(threadID)) : nullptr;
}

HWND debugcarry::ConnectorWindow(Processor* processor) {
  auto* interpreter = dynamic_cast<Interpreter*>(processor);
  Communicator* com = interpreter ? interpreter->GetCommunicator() : nullptr;
  return com ? (HWND)com->GetConnectorWnd() : 0;
}

namespace {

// These are the codes ApplyStepCommand handles. A step code added there but not here would run
// from the calling thread instead of being carried to the active one.
bool IsStepCommand(int32_t code) {
  return code == kNotifyStep || code == kNotifyBlock || code == kNotifyStopAfterReturn || code == kNotifyIPStep;
}

// The switch of 113, 118 and 122: a boolean's truth, else error 73 and off.
bool SwitchArgument(Variable* items, int32_t count) {
  int isBoolean = 0;
  // With only one element the && stops before items[1] is read and isBoolean stays 0, so a missing
  // argument is reported like one of the wrong type.
  bool on = count > 1 && debugcarry::BooleanArgument(items[1], isBoolean);
  if (!isBoolean) ZelkError(ERR_MUST_BE_BOOLEAN);
  return on;
}

// Sends a step command to the active thread's connector window and waits
// for it there, at most the carry-over limit, without the global lock.
void CarryStep(Processor* processor, uint32_t activeThread, int32_t code) {
  Processor* target = debugcarry::FindProcessor(activeThread);
  // The active thread has no processor any more: the main thread takes its place, and storing it
  // sends later notifications there too.
  if (!target) {
    ZVConnect* registry = ZVConnect::GetConnector();
    uint32_t mainThread = registry ? registry->GetMainThreadID() : 0;
    SetActiveThreadID(mainThread);
    target = debugcarry::FindProcessor(mainThread);
    if (!target) return;
  }
  // After that fallback the target can be the caller's own processor, which needs no message.
  if (target == processor) {
    ApplyStepCommand(processor, code);
    return;
  }
  HWND window = debugcarry::ConnectorWindow(target);
  if (!window) return;
  // The target's thread may need the lock before it can answer. The count returned here must go
  // back to SysEnterCriticalSection, so that the lock is restored as it was.
  int count = processor ? processor->SysLeaveCriticalSection() : 0;
  // The code travels by value in lParam, so a send that times out leaves no pointer behind. The
  // reply is not read.
  DWORD_PTR reply = 0;
  ::SendMessageTimeoutA(window, WM_DEBUG_STEP, 0, (LPARAM)code, SMTO_NORMAL, debugcarry::Limit(), &reply);
  if (processor) processor->SysEnterCriticalSection(count);
}

void ApplyToTarget(Processor* target, int32_t code, Variable* items, int32_t count) {
  switch (code) {
    case kNotifyStop: target->Stop(); break;
    case kNotifyContinue: target->Continue(); break;
    case kNotifyBreak: target->Break(); break;
    case kNotifyStopOnError:
      if (SwitchArgument(items, count))
        target->SetStopOnError();
      else
        target->ResetStopOnError();
      break;
    case kNotifyClearError: target->ClearErrorStatus(); break;
    case kNotifyCallTrace:
      if (SwitchArgument(items, count))
        target->EnableCallTrace();
      else
        target->DisableCallTrace();
      break;
    // Step codes get here only when the active thread is the calling one; ApplyDebugNotification
    // carries the others over. Unknown codes fall through to ApplyStepCommand, which ignores them.
    default: ApplyStepCommand(target, code); break;
  }
}

}  // namespace

void ApplyDebugNotification(Processor* processor, Variable& notification) {
  ZVConnect* registry = ZVConnect::GetConnector();
  const uint32_t active = GetActiveThreadID();
  Variable* items = nullptr;
  int32_t count = 0;
  if (!registry || !debugcarry::Elements(notification, items, count) || count < 1) return;
  const int32_t code = debugcarry::Number(items[0]);
  // The codes for all threads act first: they need neither a second element nor an active thread.
  switch (code) {
    case kNotifyEndAll: registry->EndAllThreads(); return;
    case kNotifyStopAll: registry->StopAllThreads(); return;
    case kNotifyBreakAll: registry->BreakAllThreads(); return;
    case kNotifyContinueAll: registry->ContinueAllThread(); return;
    case kNotifyStopOnErrorAll: registry->SetStopOnError(SwitchArgument(items, count)); return;
    default: break;
  }
  // From here exactly two elements are required, even for codes that never read the second: a
  // vector holding kNotifyStop alone is ignored.
  if (count != 2) return;
  const bool here = active == ::GetCurrentThreadId();
  if (IsStepCommand(code) && !here) {
    CarryStep(processor, active, code);
    return;
  }
  // On the active thread the given processor is used without a lookup; otherwise a thread without
  // a processor drops the notification.
  Processor* target = here ? processor : debugcarry::FindProcessor(active);
  if (target) ApplyToTarget(target, code, items, count);
}

void ApplyStepCommand(Processor* processor, int32_t code) {
  if (!processor) return;
  switch (code) {
    case kNotifyStep: processor->Step(); break;
    case kNotifyBlock: processor->Block(); break;
    case kNotifyStopAfterReturn: processor->StopAfterReturn(); break;
    case kNotifyIPStep: processor->IPStep(); break;
    default: break;
  }
}

// Acts on the given processor whatever the active thread is. Here kNotifyEndAll ends this one
// processor, while ApplyDebugNotification ends all threads for the same code.
void ApplyLogNotification(Processor* processor, Variable& notification) {
  Variable* items = nullptr;
  int32_t count = 0;
  if (!processor || !debugcarry::Elements(notification, items, count) || count != 2) return;
  switch (debugcarry::Number(items[0])) {
    case kNotifyContinue: processor->Continue(); break;
    case kNotifyEndAll: processor->End(); break;
    case kNotifyClearError: processor->ClearErrorStatus(); break;
    default: break;
  }
}
