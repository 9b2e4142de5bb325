// The debug connector's request executor (DebugRequests.h).
#include "DebugRequests.h"

#include <atomic>
#include <mutex>
#include <new>
#include <unordered_map>

#include "DebugActiveThread.h"
#include "DebugCarryOver.h"
#include "Interpreter.h"
#include "Processor.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"

namespace {

std::atomic<DWORD> CarryOverLimit{30000};

// The sleep between two looks at a carried request.
const DWORD kPollMilliseconds = 10;

// A request on its way to another thread. Holders: the asking thread until
// it stops waiting, and the target's handler while it runs the request.
// The request and the answer are values of the run time, so they are made,
// read and freed under the global lock only.
struct CarriedRequest {
  uint32_t Serial = 0;  // names the record in its message with the address
  std::atomic<int32_t> Done{0};
  int Holders = 1;  // guarded by Waiting's lock
  Variable Request;
  Variable Answer;
};

// The records that wait for their handler. A record leaves the set when the
// handler takes it or when its asker gives up, whichever comes first.
// A freed record's address may come back for a new one: the serial keeps a
// late message of the old one from taking it.
std::mutex WaitingLock;
std::unordered_map<CarriedRequest*, uint32_t> Waiting;
uint32_t LastSerial = 0;

void Release(CarriedRequest* record) {
  bool last;
  {
    std::lock_guard<std::mutex> hold(WaitingLock);
    last = --record->Holders == 0;
  }
  if (last) delete record;
}

// Takes the record for its handler when it is still waiting.
CarriedRequest* TakeForHandler(WPARAM wParam, LPARAM lParam) {
  auto* record = reinterpret_cast<CarriedRequest*>(lParam);
  std::lock_guard<std::mutex> hold(WaitingLock);
  auto found = Waiting.find(record);
  if (found == Waiting.end() || found->second != (uint32_t)wParam) return nullptr;
  Waiting.erase(found);
  ++record->Holders;
  return record;
}

// Whether the asker found the record still waiting (and withdrew it).
bool WithdrawForAsker(CarriedRequest* record) {
  std::lock_guard<std::mutex> hold(WaitingLock);
  return Waiting.erase(record) != 0;
}

bool IsLevelRequest(int32_t code) {
  switch (code) {
    case kDebugRunOnLevel:
    case kDebugRunOnLevelSys:
    case kDebugRunOnLevelSysSafe:
    case kDebugRunOnLevelSysSilent:
    case kDebugRunOnAbsLevel:
    case kDebugRunOnAbsLevelSys:
    case kDebugRunOnAbsLevelSysSafe:
    case kDebugRunOnAbsLevelSysSilent:
      return true;
    default:
      return false;
  }
}

bool IsAbsoluteLevel(int32_t code) { return code >= kDebugRunOnAbsLevel && code <= kDebugRunOnAbsLevelSysSilent; }

bool IsSafe(int32_t code) {
  return code == kDebugRunOnLevelSysSafe || code == kDebugRunSysSafe || code == kDebugRunOnAbsLevelSysSafe;
}

bool IsSilent(int32_t code) {
  return code == kDebugRunOnLevelSysSilent || code == kDebugRunSysSilent || code == kDebugRunOnAbsLevelSysSilent;
}

// Sys, and with it every Safe and Silent variant.
bool IsSys(int32_t code) {
  switch (code) {
    case kDebugRunSys:
    case kDebugRunOnLevelSys:
    case kDebugRunOnAbsLevelSys:
      return true;
    default:
      return IsSafe(code) || IsSilent(code);
  }
}

// The script argument: a Vector selects the function form.
void Evaluate(Processor* processor, VarRegister& result, Variable& script, bool onLevel, int32_t level) {
  Variable* items = nullptr;
  int32_t count = 0;
  if (debugcarry::Elements(script, items, count)) {
    if (onLevel)
      processor->RunOnLevel(result, items, count, level);
    else
      processor->ProcessRequest(result, items, count);
    return;
  }
  const char* text = script.GetData();
  if (!text) return;
  if (onLevel)
    processor->RunOnLevel(result, text, level);
  else
    processor->ProcessRequest(result, text, nullptr, 0);
}

// A running request (1, 4, 7, 8, 13, 15, 18 to 23) with its variant steps
// in their order.
void RunScript(Processor* processor, int32_t code, Variable* items, int32_t count, VarRegister& result) {
  const bool safe = IsSafe(code), silent = IsSilent(code), sys = IsSys(code);
  const bool onLevel = IsLevelRequest(code);
  if (safe) processor->EnterCriticalSection();
  const int stopOnError = processor->GetStopOnError();
  if (sys) processor->ResetStopOnError();
  if (silent) processor->IncSilent();
  int32_t level = -1;
  if (onLevel && count > 2) {
    level = items[2].IsNumber() ? debugcarry::Number(items[2]) : -1;
    if (IsAbsoluteLevel(code) && level != -1) level = processor->GetStackDepth() - level - 1;
  }
  if (!onLevel || count > 2) Evaluate(processor, result, items[1], onLevel, level);
  if (sys && stopOnError) processor->SetStopOnError();
  if (silent) processor->DecSilent();
  if (safe) processor->LeaveCriticalSection();
}

// The request on this thread. Under the global lock.
void RunHere(Processor* processor, int32_t code, Variable* items, int32_t count, Variable& answer) {
  VarRegister result;
  switch (code) {
    case kDebugUpdate: {
      Variable* parts = nullptr;
      int32_t n = 0;
      if (debugcarry::Elements(items[1], parts, n) && n >= 3)
        processor->Update(result, parts[0].GetData(), debugcarry::Number(parts[1]), parts[2].GetData());
      break;
    }
    case kDebugUpdateFile:
    {
      processor->UpdateFile(result, items[1].GetData());
      // True or false, however the processor records it.
      const int read = result.GetVar().GetLongNumb() != 0;
      result.ClearVar();
      result.GetTemp().SetBool(read);
      break;
    }
    case kDebugGetStatus:
      result = (int)processor->GetStatus();
      break;
    case kDebugRunFile:
      result = processor->RunFile(items[1].GetData());
      break;
    case kDebugSetActiveThread: {
      uint32_t id = (uint32_t)debugcarry::Number(items[1]);
      ZVConnect* registry = ZVConnect::GetConnector();
      SetActiveThreadID(debugcarry::FindProcessor(id) ? id : (registry ? registry->GetMainThreadID() : id));
      break;
    }
    case kDebugGetActiveThread:
      result = (unsigned int)GetActiveThreadID();
      break;
    case kDebugGetDebugThread:
      result = (unsigned int)::GetCurrentThreadId();
      break;
    default:
      RunScript(processor, code, items, count, result);
      break;
  }
  // A pointer or a reference answers what it designates.
  Variable& designated = result;
  Variable value(designated);
  result.ClearVar();
  answer.Move(value);
}

// Carries the request to the active thread and waits for its answer, at
// most the carry-over limit. Under the global lock, which is given up
// completely for the wait.
void CarryOver(Processor* processor, uint32_t activeThread, Variable& request, Variable& answer) {
  Processor* target = debugcarry::FindProcessor(activeThread);
  if (!target) {
    ZVConnect* registry = ZVConnect::GetConnector();
    activeThread = registry ? registry->GetMainThreadID() : 0;
    SetActiveThreadID(activeThread);
    target = debugcarry::FindProcessor(activeThread);
    if (!target) return;
  }
  if (target == processor) {
    Variable* items = nullptr;
    int32_t count = 0;
    if (debugcarry::Elements(request, items, count) && count >= 2)
      RunHere(processor, debugcarry::Number(items[0]), items, count, answer);
    return;
  }
  HWND window = debugcarry::ConnectorWindow(target);
  if (!window) return;
  auto* record = new (std::nothrow) CarriedRequest;
  if (!record) return;
  record->Request = request;
  {
    std::lock_guard<std::mutex> hold(WaitingLock);
    record->Serial = ++LastSerial;
    Waiting.emplace(record, record->Serial);
  }
  target->SetRequestToInterrupt();
  const DWORD limit = debugcarry::Limit();
  const DWORD start = ::GetTickCount();
  int count = processor->SysLeaveCriticalSection();
  DWORD_PTR reply = 0;
  ::SendMessageTimeoutA(window, WM_DEBUG_REQUEST, (WPARAM)record->Serial, (LPARAM)(uintptr_t)record,
                        SMTO_NORMAL, limit, &reply);
  while (!record->Done.load(std::memory_order_acquire) && ::GetTickCount() - start < limit) {
    ::Sleep(kPollMilliseconds);
    MSG message;
    if (::PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageA(&message);
    }
  }
  processor->SysEnterCriticalSection(count);
  if (record->Done.load(std::memory_order_acquire)) {
    answer.Move(record->Answer);
  } else if (WithdrawForAsker(record)) {
    // The handler never took it: the interrupt request it was given is
    // withdrawn here, from the target if it is still there.
    if (Processor* still = debugcarry::FindProcessor(activeThread)) still->ResetRequestToInterrupt();
  }
  Release(record);
}

}  // namespace

DebugDisposition ExecuteDebugRequest(Processor* processor, Variable& request, const DebugPeer& peer,
                                     VarRegister& answer) {
  answer.ClearVar();
  const uint32_t active = GetActiveThreadID();
  if (!ZVConnect::GetConnector() || !processor) return kDebugAnswered;
  processor->EnterCriticalSection();
  DebugDisposition disposition = kDebugAnswered;
  Variable* items = nullptr;
  int32_t count = 0;
  if (debugcarry::Elements(request, items, count) && count >= 2) {
    const int32_t code = debugcarry::Number(items[0]);
    if (code < kDebugRun || code > kDebugRunOnAbsLevelSysSilent || (code >= 9 && code <= 12)) {
      disposition = kDebugForJoinedObject;
    } else if (!peer.Checked) {
      // Nothing of the debuggee is touched for a peer nobody vouched for.
    } else if (code == kDebugSetActiveThread || code == kDebugGetActiveThread || code == kDebugGetDebugThread ||
               active == ::GetCurrentThreadId()) {
      RunHere(processor, code, items, count, answer.GetTemp());
    } else {
      Variable carried;
      CarryOver(processor, active, request, carried);
      answer.GetTemp().Move(carried);
    }
  }
  processor->LeaveCriticalSection();
  return disposition;
}

LRESULT HandleCarriedDebugRequest(Processor* processor, WPARAM wParam, LPARAM lParam) {
  CarriedRequest* record = TakeForHandler(wParam, lParam);
  if (record && processor) processor->ResetRequestToInterrupt();
  ::ReplyMessage(0);
  if (!record) return 0;
  if (processor) {
    processor->EnterCriticalSection();
    Variable* items = nullptr;
    int32_t count = 0;
    if (debugcarry::Elements(record->Request, items, count) && count >= 2)
      RunHere(processor, debugcarry::Number(items[0]), items, count, record->Answer);
    record->Done.store(1, std::memory_order_release);
    Release(record);
    processor->LeaveCriticalSection();
  } else {
    record->Done.store(1, std::memory_order_release);
    Release(record);
  }
  return 0;
}

void SetCarryOverLimit(DWORD milliseconds) { CarryOverLimit.store(milliseconds, std::memory_order_relaxed); }

DWORD GetCarryOverLimit() { return CarryOverLimit.load(std::memory_order_relaxed); }

DWORD debugcarry::Limit() { return GetCarryOverLimit(); }

int32_t PortForDirectLink() { return 0; }
