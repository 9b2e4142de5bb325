// The handle table, the process-local object names and the wait lock.
#include "HandleTable.h"

#include <map>
#include <vector>

#include "LastError.h"

namespace zk {
namespace {

// Hands out 32-bit handles for shared objects kept in one process-wide table of slots. Registering
// fills a free or new slot and packs its index and generation into the handle; look-up and removal
// unpack the handle and check both against the slot. Removal advances the generation, so the old
// handle stops matching before the slot is filled again. Names live in a separate map under the
// same lock, while waits use a lock and condition of their own.
constexpr uint32_t kIndexBits = 20;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kGenerationMask = 0x7FF;   // 11 bits: bits 20-30
constexpr uint32_t kMaxSlots = kIndexMask - 1;  // index + 1 must fit the index bits

struct Slot {
  std::shared_ptr<KernelObject> object;  // null while the slot is free
  uint32_t generation = 0;               // the generation its current handle carries
};

struct Table {
  std::mutex lock;
  std::vector<Slot> slots;
  std::vector<uint32_t> freeSlots;  // indices of free slots, reused last-in first-out
  // Weak references, so a name alone doesn't keep its object alive.
  std::map<std::string, std::weak_ptr<KernelObject>> names;
};

// Never destroyed: handles may be used from static destructors and from
// threads still running at exit.
Table& TheTable() {
  static Table* table = new Table;
  return *table;
}

HANDLE MakeHandle(uint32_t index, uint32_t generation) {
  // Index 4 with generation 2 gives 0x200005; SlotOf takes 5 - 1 = 4 and 0x200005 >> 20 = 2 back
  // out. Adding one keeps slot 0 with generation 0 from yielding the null handle.
  return (generation << kIndexBits) | (index + 1);
}

// The slot index of a handle whose generation matches, or -1.
long SlotOf(const Table& table, HANDLE handle) {
  if (handle == 0 || (handle & 0x80000000u)) return -1;
  uint32_t low = handle & kIndexMask;
  if (low == 0) return -1;
  uint32_t index = low - 1;
  if (index >= table.slots.size()) return -1;
  const Slot& slot = table.slots[index];
  if (!slot.object || slot.generation != (handle >> kIndexBits)) return -1;
  return static_cast<long>(index);
}

}  // namespace

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> guard(table.lock);
  uint32_t index;
  if (!table.freeSlots.empty()) {
    index = table.freeSlots.back();
    table.freeSlots.pop_back();
  } else {
    if (table.slots.size() >= kMaxSlots) return Fail<HANDLE>(ERROR_NOT_ENOUGH_MEMORY, 0);
    index = static_cast<uint32_t>(table.slots.size());
    table.slots.emplace_back();
  }
  Slot& slot = table.slots[index];
  slot.object = std::move(object);
  return MakeHandle(index, slot.generation);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> guard(table.lock);
  long index = SlotOf(table, handle);
  if (index < 0) return nullptr;
  return table.slots[index].object;
}

bool UnregisterHandle(HANDLE handle) {
  Table& table = TheTable();
  // Declared outside the locked block because the last reference may go here: a destructor that
  // called back into the table would deadlock on the non-recursive mutex.
  std::shared_ptr<KernelObject> dropped;  // destroyed after the lock is given up
  {
    std::lock_guard<std::mutex> guard(table.lock);
    long index = SlotOf(table, handle);
    if (index < 0) return false;
    Slot& slot = table.slots[index];
    dropped = std::move(slot.object);
    slot.object.reset();
    // The mask wraps 2047 to 0, which keeps bit 31 of later handles clear.
    slot.generation = (slot.generation + 1) & kGenerationMask;
    table.freeSlots.push_back(static_cast<uint32_t>(index));
  }
  return true;
}

HANDLE FindHandle(const std::function<bool(const KernelObject&)>& visit) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> guard(table.lock);
  for (uint32_t index = 0; index < table.slots.size(); ++index) {
    const Slot& slot = table.slots[index];
    if (slot.object && visit(*slot.object)) return MakeHandle(index, slot.generation);
  }
  return 0;
}

std::shared_ptr<KernelObject> FindNamedObject(const std::string& name) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.names.find(name);
  if (it == table.names.end()) return nullptr;
  std::shared_ptr<KernelObject> object = it->second.lock();
  // The last owner is gone, so the expired entry is dropped on the way.
  if (!object) table.names.erase(it);
  return object;
}

std::shared_ptr<KernelObject> NameObject(const std::string& name,
                                         const std::shared_ptr<KernelObject>& candidate) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> guard(table.lock);
  // A new name gets an empty entry here, whose lock() gives null just as an expired one does, so
  // both are taken over by the candidate. Test and claim share one lock, so of two racing callers
  // the second gets the first one's object.
  std::weak_ptr<KernelObject>& entry = table.names[name];
  if (std::shared_ptr<KernelObject> existing = entry.lock()) return existing;
  entry = candidate;
  return candidate;
}

std::mutex& WaitLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::condition_variable& WaitCondition() {
  static std::condition_variable* condition = new std::condition_variable;
  return *condition;
}

// Wakes all threads, since they share one condition: waking just one could pick a thread that
// waits for a different object.
void NotifyWaiters() { WaitCondition().notify_all(); }

}  // namespace zk
