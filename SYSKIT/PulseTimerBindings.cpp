// The binding records of PulseTimer, and the handlers behind them.
//
// A pulse timer is a thread timer of the window system: its ticks arrive as
// messages of the thread that set it and run whenever that thread dispatches
// (its message loop or a pumped wait). The module's one timer procedure
// finds the tick's partner through a table of 1024 slots, {timer
// identifier, partner}, a slot being free while its identifier is 0. The
// table is shared by every script thread of the process, so it has a lock of
// its own; the partners themselves are used on their own thread only.
#include <stdint.h>

#include <mutex>
#include <set>
#include <new>
#include <string>

#include <windows.h>

#include "Owner.h"
#include "Processor.h"
#include "ToolsArgs.h"
#include "ToolsBindings.h"
#include "ToolsFrame.h"
#include "ZVConnect.h"

namespace systools {
namespace {

const char kClass[] = "PulseTimer";
const int kTimerSlots = 1024;

class PulseTimerState : public ZelkAss {
 public:
  explicit PulseTimerState(bool reentrant);
  ~PulseTimerState() override;

  bool Reentrant;
  bool Busy = false;
  UINT_PTR TimerID = 0;
  int CallbackFlag = 0;
  std::string Method;
  Variable Function;
  int32_t CallbackObject = 0;
  int32_t Interval = 0;
};

struct TimerSlot {
  UINT_PTR ID;
  PulseTimerState* Partner;
};

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

TimerSlot TimerTable[kTimerSlots];

// The partners alive now: a tick's call may free its own timer.
std::set<const PulseTimerState*>& LivePartners() {
  static std::set<const PulseTimerState*> live;
  return live;
}

bool IsLive(const PulseTimerState* timer) {
  std::lock_guard<std::mutex> guard(TableLock());
  return LivePartners().count(timer) != 0;
}

bool TakeSlot(UINT_PTR id, PulseTimerState* partner) {
  std::lock_guard<std::mutex> guard(TableLock());
  for (TimerSlot& slot : TimerTable) {
    if (slot.ID) continue;
    slot = TimerSlot{id, partner};
    return true;
  }
  return false;
}

void FreeSlot(UINT_PTR id) {
  std::lock_guard<std::mutex> guard(TableLock());
  for (TimerSlot& slot : TimerTable)
    if (slot.ID == id) slot = TimerSlot{0, nullptr};
}

PulseTimerState* SlotPartner(UINT_PTR id) {
  std::lock_guard<std::mutex> guard(TableLock());
  for (const TimerSlot& slot : TimerTable)
    if (slot.ID == id) return slot.Partner;
  return nullptr;
}

// Stops the timer; false when none ran or the system refused the kill
// (reported).
bool Release(PulseTimerState& timer) {
  if (!timer.TimerID) return false;
  const BOOL killed = KillTimer(0, timer.TimerID);
  FreeSlot(timer.TimerID);
  timer.TimerID = 0;
  if (!killed) SHELL_SYSTEM_ERROR();
  return killed != FALSE;
}

PulseTimerState::PulseTimerState(bool reentrant) : Reentrant(reentrant) {
  std::lock_guard<std::mutex> guard(TableLock());
  LivePartners().insert(this);
}

PulseTimerState::~PulseTimerState() {
  {
    std::lock_guard<std::mutex> guard(TableLock());
    LivePartners().erase(this);
  }
  if (TimerID) {
    KillTimer(0, TimerID);
    FreeSlot(TimerID);
  }
  Function.Clear();
}

void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD time) {
  PulseTimerState* timer = SlotPartner(id);
  if (!timer) return;
  if (!timer->Reentrant && timer->Busy) return;
  Owner* owner = GetOwner();
  Processor* processor = dynamic_cast<Processor*>(owner);
  if (!processor) return;
  owner->EnterCriticalSection();
  timer->Busy = true;
  Variable* self = timer->GetZelkObject();
  VarRegister args[3];
  if (self) {
    Variable pointer(self);
    args[0].GetVar().Move(pointer);
  }
  args[1].GetVar() = static_cast<int>(id);
  args[2].GetVar() = static_cast<int>(time);
  VarRegister scratch;
  processor->SaveRegister();
  if (!timer->CallbackFlag) {
    if (self) processor->RunMethod(scratch, "OnTimer", args, 3, *self);
  } else if (timer->CallbackObject) {
    Variable* target = processor->GetObject(timer->CallbackObject);
    if (target) {
      processor->RunMethod(scratch, timer->Method.c_str(), args, 3, *target);
    } else {
      Release(*timer);
      ShellServiceErrorText(INI_FILE_ERROR, "Callback object not found.");
    }
  } else {
    processor->RunFunction(scratch, timer->Function, args, 3);
  }
  processor->RestoreRegister();
  scratch.GetVar().Clear();
  if (IsLive(timer)) timer->Busy = false;
  owner->LeaveCriticalSection();
}

// Starts the timer with the interval (0: the stored one); its identifier,
// 0 on failure.
UINT_PTR Start(PulseTimerState& timer, int32_t interval) {
  Release(timer);
  if (interval < 0) {
    ZelkError(ERR_WRONG_PARAMETERS, kClass);
    return 0;
  }
  if (interval > 0) timer.Interval = interval;
  if (timer.Interval < 1) {
    ZelkError(ERR_WRONG_PARAMETERS, kClass);
    return 0;
  }
  const UINT_PTR id = SetTimer(0, 0, static_cast<UINT>(timer.Interval), Tick);
  if (!id) {
    SHELL_SYSTEM_ERROR();
    return 0;
  }
  if (!TakeSlot(id, &timer)) {
    KillTimer(0, id);
    ShellServiceErrorText(INI_FILE_ERROR, "Too many timers instances");
    return 0;
  }
  timer.TimerID = id;
  return id;
}

PulseTimerState* PartnerOf(VarRegister* args, int count) {
  return ZkPartnerOf<PulseTimerState>(Self(args, count), kClass);
}

void New(VarRegister&, VarRegister* args, int count, void* context) {
  if (!ZkHandlerObject(Self(args, count), kClass)) return;
  const bool reentrant = count >= 2 && Designated(args[0]).IsTrue();
  PulseTimerState* timer = new (std::nothrow) PulseTimerState(reentrant);
  if (!timer) {
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, kClass);
    return;
  }
  timer->Join(&Self(args, count).GetVar(), context);
}

void Delete(VarRegister&, VarRegister* args, int count, void*) {
  PulseTimerState* timer = PartnerOf(args, count);
  if (!timer) return;
  timer->BreakJoint();
  delete timer;
}

void SetCallBackFunc(VarRegister&, VarRegister* args, int count, void*) {
  PulseTimerState* timer = PartnerOf(args, count);
  if (!timer) return;
  timer->CallbackFlag = 1;
  timer->Method.clear();
  timer->CallbackObject = 0;
  timer->Function.Clear();
  timer->Function = Designated(args[0]);
}

void SetCallBackMethod(VarRegister&, VarRegister* args, int count, void*) {
  PulseTimerState* timer = PartnerOf(args, count);
  if (!timer) return;
  timer->CallbackFlag = 1;
  timer->Function.Clear();
  timer->Method = TextArgument(args[0]);
  ZObject* object = ZkObjectOf(args[1].GetVar());
  timer->CallbackObject = object ? object->GetID() : 0;
}

void SetTimerHandler(VarRegister& result, VarRegister* args, int count, void*) {
  PulseTimerState* timer = PartnerOf(args, count);
  if (timer) SetInt(result, static_cast<int32_t>(Start(*timer, static_cast<int>(Designated(args[0])))));
}

void RestartTimer(VarRegister& result, VarRegister* args, int count, void*) {
  PulseTimerState* timer = PartnerOf(args, count);
  if (timer) SetInt(result, static_cast<int32_t>(Start(*timer, 0)));
}

void ReleaseTimer(VarRegister& result, VarRegister* args, int count, void*) {
  PulseTimerState* timer = PartnerOf(args, count);
  if (timer) SetBoolean(result, Release(*timer));
}

const CFuncDef kRecords[] = {
    {New, "PulseTimer::PulseTimer( void )"},
    {New, "PulseTimer::PulseTimer( boolean )"},
    {Delete, "PulseTimer::~PulseTimer( void )"},
    {SetCallBackFunc, "PulseTimer::SetCallBackFunc( func )"},
    {SetCallBackMethod, "PulseTimer::SetCallBackMethod( refer object String, refer any )"},
    {SetTimerHandler, "PulseTimer::SetTimer( int )"},
    {RestartTimer, "PulseTimer::RestartTimer( void )"},
    {ReleaseTimer, "PulseTimer::ReleaseTimer( void )"},
};

}  // namespace
}  // namespace systools

ZkBindingGroup PulseTimerBindings() {
  return ZkBindingGroup{systools::kRecords, static_cast<int>(sizeof systools::kRecords / sizeof systools::kRecords[0])};
}
