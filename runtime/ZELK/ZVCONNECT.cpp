// The registry of processors.
#include "ZVConnect.h"

#include <string.h>

#include <atomic>
#include <new>

#include "Engine.h"
#include "EngineServices.h"
#include "Interpreter.h"
#include "Owner.h"
#include "Processor.h"
#include "Variable.h"
#include "ZelkHeap.h"

ZVConnect* ZVConnect::Current = nullptr;
HANDLE ZVConnect::EndZelkEvent = 0;

namespace {

// Scoped hold of the registry's own lock.
class Hold {
 public:
  explicit Hold(CRITICAL_SECTION& lock) : Lock(lock) { ::EnterCriticalSection(&Lock); }
  ~Hold() { ::LeaveCriticalSection(&Lock); }

 private:
  CRITICAL_SECTION& Lock;
};

// The object paths ask for the calling thread's processor all the time.
// Each thread keeps its last answer together with the registry's change
// count at the time; while the count stays the same the answer does too,
// and is given without the registry's lock, the look-up and the cast. Every
// change of what GetOwner answers (a registry made or destroyed, a
// processor added or removed, the list cleared, an engine's end) moves the
// count on, under the registry's lock where there is one. It starts at 1,
// so that a thread's first record (count 0) is always filled.
std::atomic<uint32_t> gRegistryChanges{1};

struct CallingProcessor {
  uint32_t Changes;     // the change count the answer was found at
  ZVConnect* Registry;  // the registry that answered
  Owner* Found;         // what GetOwner answered
  Engine* AsEngine;     // Found as an Engine, or null
};

thread_local CallingProcessor tCalling __attribute__((tls_model("initial-exec"))) = {0, nullptr, nullptr, nullptr};

void CountChange() { gRegistryChanges.fetch_add(1, std::memory_order_acq_rel); }

}  // namespace

void ForgetCallingProcessors() { CountChange(); }

Engine* CallingEngine() {
  ZVConnect* registry = ZVConnect::GetConnector();
  if (!registry) return nullptr;
  Owner* owner = registry->GetOwner();
  if (!owner) return nullptr;
  // A processor that is still being built (or is past its engine's end) is
  // no Engine yet; that answer is not kept, so the cast is tried again.
  CallingProcessor& calling = tCalling;
  if (calling.Found == owner && calling.AsEngine) return calling.AsEngine;
  Engine* engine = dynamic_cast<Engine*>(owner);
  if (calling.Found == owner) calling.AsEngine = engine;
  return engine;
}

ZVConnect::ZVConnect()
    : Main(nullptr),
      MainRetired(0),
      Count(0),
      AppInstance(0),
      List(nullptr),
      ListLen(0),
      ListSize(0),
      PrimaryCom(nullptr),
      StopOnError(0),
      ResInstance(0),
      Slots(new Variable[2]),
      GUI(new GUIData) {
  ::InitializeCriticalSection(&Lock);
  if (EndZelkEvent) ::CloseHandle(EndZelkEvent);
  EndZelkEvent = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  Current = this;
  CountChange();
}

ZVConnect::~ZVConnect() {
  if (Current == this) Current = nullptr;
  CountChange();
  if (Owner::pvc == this) Owner::pvc = nullptr;
  PrimaryCom = nullptr;
  if (List) HFREE(List);
  Clear();
  delete[] Slots;
  delete GUI;
  if (EndZelkEvent) ::CloseHandle(EndZelkEvent);
  EndZelkEvent = 0;
  ::DeleteCriticalSection(&Lock);
}

ZVConnect* ZVConnect::GetConnector() { return Current; }

ZVConnect::Entry* ZVConnect::Find(uint32_t threadID) {
  for (int32_t i = 0; i < ListLen; i++)
    if (List[i].ThreadID == threadID) return &List[i];
  return nullptr;
}

void ZVConnect::AddZelk(Owner* processor) {
  if (!processor) return;
  Hold hold(Lock);
  if (!Main && Count == 0) {
    Main = processor;
    MainRetired = 0;
  } else {
    uint32_t id = processor->GetThreadID();
    if (Find(id)) return;
    if (ListLen == ListSize) {
      int32_t size = ListSize + 8;
      Entry* list = List ? (Entry*)HREALLOC(List, size * (int)sizeof(Entry))
                         : (Entry*)HMALLOC(size * (int)sizeof(Entry));
      if (!list) return;
      List = list;
      ListSize = size;
    }
    List[ListLen].ThreadID = id;
    List[ListLen].Processor = processor;
    List[ListLen].Retired = 0;
    ListLen++;
  }
  Recount();
  CountChange();
}

void ZVConnect::RemoveZelk(Owner* processor) {
  if (!processor) return;
  Hold hold(Lock);
  if (processor == PrimaryCom) PrimaryCom = nullptr;
  if (processor == Main) {
    Main = nullptr;
    MainRetired = 0;
  } else {
    for (int32_t i = 0; i < ListLen; i++) {
      if (List[i].Processor != processor) continue;
      memmove(&List[i], &List[i + 1], (ListLen - i - 1) * sizeof(Entry));
      ListLen--;
      break;
    }
  }
  Recount();
  CountChange();
}

void ZVConnect::RetireZelk(Owner* processor) {
  if (!processor) return;
  Hold hold(Lock);
  if (processor == PrimaryCom) PrimaryCom = nullptr;
  if (processor == Main) MainRetired = 1;
  for (int32_t i = 0; i < ListLen; i++)
    if (List[i].Processor == processor) List[i].Retired = 1;
}

Owner* ZVConnect::FindZelk(uint32_t threadID) {
  Hold hold(Lock);
  Owner* main = VisibleMain();
  if (main && main->GetThreadID() == threadID) return main;
  Entry* entry = Find(threadID);
  return entry && !entry->Retired ? entry->Processor : nullptr;
}

Owner* ZVConnect::GetOwner() {
  CallingProcessor& calling = tCalling;
  if (calling.Changes == gRegistryChanges.load(std::memory_order_acquire) && calling.Registry == this)
    return calling.Found;
  Hold hold(Lock);
  uint32_t changes = gRegistryChanges.load(std::memory_order_acquire);
  Owner* found = Main;
  if (Count > 1) {
    Entry* entry = Find(::GetCurrentThreadId());
    if (entry) found = entry->Processor;
  }
  calling = {changes, this, found, nullptr};
  return found;
}

Owner* ZVConnect::_GetOwner() {
  Hold hold(Lock);
  Entry* entry = Find(::GetCurrentThreadId());
  return entry ? entry->Processor : Main;
}

void ZVConnect::ClearZelkList() {
  Hold hold(Lock);
  int32_t kept = 0;
  for (int32_t i = 0; i < ListLen; i++) {
    if (List[i].Retired) {
      List[kept++] = List[i];
      continue;
    }
    List[i].Processor->OnEnd();
    ::PostThreadMessageA(List[i].ThreadID, WM_NULL, 0, 0);
  }
  ListLen = kept;
  Recount();
  CountChange();
}

uint32_t ZVConnect::GetMainThreadID() {
  Hold hold(Lock);
  return Main ? Main->GetThreadID() : 0;
}

int32_t ZVConnect::GetNumbThreads() {
  Hold hold(Lock);
  return ListLen + 1;
}

template <class Action>
void ZVConnect::ForAll(Action action) {
  Hold hold(Lock);
  if (Owner* main = VisibleMain()) action(main);
  for (int32_t i = 0; i < ListLen; i++)
    if (!List[i].Retired) action(List[i].Processor);
}

void ZVConnect::GetThreadList(Variable& result) {
  Hold hold(Lock);
  result.Init(ZV_VECTOR, ListLen + 1);
  Variable* items = result.GetArray();
  if (!items) return;
  if (Main) items[0] = (int)Main->GetThreadID();
  for (int32_t i = 0; i < ListLen; i++) items[i + 1] = (int)List[i].ThreadID;
}

void ZVConnect::GetThreadNameList(Variable& result) {
  Hold hold(Lock);
  result.Init(ZV_VECTOR, ListLen + 1);
  Variable* items = result.GetArray();
  if (!items) return;
  if (Main) items[0] = Main->GetThreadName();
  for (int32_t i = 0; i < ListLen; i++) items[i + 1] = List[i].Processor->GetThreadName();
}

void ZVConnect::SetPrimaryCom(Owner* processor) {
  Hold hold(Lock);
  PrimaryCom = processor;
}

Communicator* ZVConnect::GetPrimaryCom() {
  Hold hold(Lock);
  Interpreter* interpreter = dynamic_cast<Interpreter*>(PrimaryCom);
  return interpreter ? interpreter->GetCommunicator() : nullptr;
}

void ZVConnect::EndAllThreads() {
  ForAll([](Owner* p) {
    p->OnEnd();
    // A thread waiting in its message loop sees the end flag on its next
    // message; give it one now.
    ::PostThreadMessageA(p->GetThreadID(), WM_NULL, 0, 0);
  });
  ::SetEvent(EndZelkEvent);
}

void ZVConnect::StopAllThreads() {
  ForAll([](Owner* p) {
    if (Processor* processor = dynamic_cast<Processor*>(p)) processor->Stop();
  });
}

void ZVConnect::ContinueAllThread() {
  ForAll([](Owner* p) {
    if (Processor* processor = dynamic_cast<Processor*>(p)) processor->Continue();
  });
}

void ZVConnect::BreakAllThreads() {
  ForAll([](Owner* p) { p->BreakStatus = 1; });
}

void ZVConnect::SetStopOnError(int flag) {
  StopOnError = flag;
  ForAll([flag](Owner* p) {
    Processor* processor = dynamic_cast<Processor*>(p);
    if (!processor) return;
    if (flag)
      processor->SetStopOnError();
    else
      processor->ResetStopOnError();
  });
}

void ZVConnect::UpdateWorkingCode() {
  ForAll([](Owner* p) { p->UpdateWorkingCode(); });
}

void ZVConnect::UpdatePointers(Variable* oldPlace, Variable* newPlace) {
  ForAll([oldPlace, newPlace](Owner* p) { p->UpdatePointers(oldPlace, newPlace); });
}

void ZVConnect::RemovePointer(Variable* place) {
  ForAll([place](Owner* p) { p->RemovePointer(place); });
}

void ZVConnect::SetUseRealCode(int flag) { Engine::SetUseRealCode(flag); }

void ZVConnect::Clear() {
  Slots[0].Clear();
  Slots[1].Clear();
  GUI->Clear();
}

Variable& ZVConnect::GetValueSlot(int index) { return Slots[index & 1]; }

ZVConnect* GetConnector() { return ZVConnect::GetConnector(); }

Owner* GetOwner() {
  ZVConnect* registry = ZVConnect::GetConnector();
  return registry ? registry->GetOwner() : nullptr;
}

HINSTANCE GetAppInstance() {
  ZVConnect* registry = ZVConnect::GetConnector();
  return registry ? registry->GetAppInstance() : 0;
}

HINSTANCE GetResInstance() {
  ZVConnect* registry = ZVConnect::GetConnector();
  return registry ? registry->GetResInstance() : 0;
}

HANDLE GetEndZelkEvent() { return ZVConnect::GetEndZelkEvent(); }
