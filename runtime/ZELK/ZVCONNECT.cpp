// The registry of processors.
#include "ZVConnect.h"

#include <string.h>

#include "Owner.h"
#include "ZelkHeap.h"

ZVConnect* ZVConnect::Current = nullptr;

namespace {

// Scoped hold of the registry's own lock.
class Hold {
 public:
  explicit Hold(CRITICAL_SECTION& lock) : Lock(lock) { ::EnterCriticalSection(&Lock); }
  ~Hold() { ::LeaveCriticalSection(&Lock); }

 private:
  CRITICAL_SECTION& Lock;
};

}  // namespace

ZVConnect::ZVConnect()
    : Main(nullptr), Count(0), AppInstance(0), List(nullptr), ListLen(0), ListSize(0) {
  ::InitializeCriticalSection(&Lock);
  Current = this;
}

ZVConnect::~ZVConnect() {
  if (Current == this) Current = nullptr;
  if (Owner::pvc == this) Owner::pvc = nullptr;
  if (List) HFREE(List);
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
    ListLen++;
  }
  Recount();
}

void ZVConnect::RemoveZelk(Owner* processor) {
  if (!processor) return;
  Hold hold(Lock);
  if (processor == Main) {
    Main = nullptr;
  } else {
    for (int32_t i = 0; i < ListLen; i++) {
      if (List[i].Processor != processor) continue;
      memmove(&List[i], &List[i + 1], (ListLen - i - 1) * sizeof(Entry));
      ListLen--;
      break;
    }
  }
  Recount();
}

Owner* ZVConnect::FindZelk(uint32_t threadID) {
  Hold hold(Lock);
  if (Main && Main->GetThreadID() == threadID) return Main;
  Entry* entry = Find(threadID);
  return entry ? entry->Processor : nullptr;
}

Owner* ZVConnect::GetOwner() {
  Hold hold(Lock);
  if (Count <= 1) return Main;
  Entry* entry = Find(::GetCurrentThreadId());
  return entry ? entry->Processor : Main;
}

Owner* ZVConnect::_GetOwner() {
  Hold hold(Lock);
  Entry* entry = Find(::GetCurrentThreadId());
  return entry ? entry->Processor : Main;
}

void ZVConnect::ClearZelkList() {
  Hold hold(Lock);
  for (int32_t i = 0; i < ListLen; i++) List[i].Processor->OnEnd();
  ListLen = 0;
  Recount();
}

uint32_t ZVConnect::GetMainThreadID() {
  Hold hold(Lock);
  return Main ? Main->GetThreadID() : 0;
}

int32_t ZVConnect::GetNumbThreads() {
  Hold hold(Lock);
  return ListLen + 1;
}

ZVConnect* GetConnector() { return ZVConnect::GetConnector(); }

Owner* GetOwner() {
  ZVConnect* registry = ZVConnect::GetConnector();
  return registry ? registry->GetOwner() : nullptr;
}

HINSTANCE GetAppInstance() {
  ZVConnect* registry = ZVConnect::GetConnector();
  return registry ? registry->GetAppInstance() : 0;
}
