// The process-wide active thread (DebugActiveThread.h).
#include "DebugActiveThread.h"

#include <atomic>

#include "ZVConnect.h"

namespace {

std::atomic<uint32_t> ActiveThread{kActiveThreadUnset};

}  // namespace

uint32_t GetActiveThreadID() {
  // Relaxed order is enough, since no other data is published through this word.
  uint32_t id = ActiveThread.load(std::memory_order_relaxed);
  if (id != kActiveThreadUnset) return id;
  ZVConnect* registry = ZVConnect::GetConnector();
  // Without a registry the caller gets kActiveThreadUnset itself and nothing is stored, so a later
  // call tries again.
  if (!registry) return id;
  id = registry->GetMainThreadID();
  ActiveThread.store(id, std::memory_order_relaxed);
  return id;
}

void SetActiveThreadID(uint32_t threadID) { ActiveThread.store(threadID, std::memory_order_relaxed); }

uint32_t PeekActiveThreadID() { return ActiveThread.load(std::memory_order_relaxed); }
