// ServiceRegistry: a process's access to the service list, the table in
// which every named connector of the user enters its window with the hashes
// of its service name and topic, so that a client finds candidate windows
// without asking every window there is.
//
// The list is the named mapping "ServiceListShare" of exactly 0x18000
// bytes: 8192 entries of 12 bytes, entry i at offset 12 * i, each three
// little-endian u32 words {window handle, service hash, topic hash}; a
// window of 0 marks a free entry, and a new list is all zero. It is shared
// by the processes of one user (the platform's named mappings are the
// owner's alone) and read without a lock.
//
// Entries are taken by compare-and-swap of the window word from 0 to the
// window, so two processes that enter at the same moment never take the
// same entry; the hashes follow the window. A searcher may therefore meet a
// window whose hashes are a moment old, which costs it no more than a
// candidate that the name check by message then turns down. An entry is
// freed by its owner (hashes cleared first, then the window), or by a
// searcher that found its window dead, again by compare-and-swap, so that
// it never frees an entry that somebody has taken since.
//
// The hash of a name (32 bits, wrapping): start with 0x9E3779B9; for each
// byte, add it with A to Z folded to a to z and rotate left by 4. Only
// Latin letters fold, so names that differ in the case of any other letter
// hash apart.
#pragma once

#include <stdint.h>

#include <windows.h>

uint32_t ServiceHash(const char* text);

// Opens the named mapping of exactly `size` bytes, creating it (all zero)
// when no process holds it, and maps it whole; the service list and the
// lists built like it share this. The view, with its handle in `mapping`;
// after a failure null and `mapping` 0, with `report` told the failing step
// and its error. A mapping of another size under the name is a failure.
uint32_t* OpenSharedList(const char* name, DWORD size, HANDLE& mapping, void (*report)(const char* step, DWORD error));

// The words of such a list: other processes write them at any time, so
// every access is one aligned 32-bit access and the writes are full
// barriers.
namespace shared_list {
inline uint32_t Load(const uint32_t* word) { return *reinterpret_cast<const volatile uint32_t*>(word); }
inline void Store(uint32_t* word, uint32_t value) {
  InterlockedExchange(reinterpret_cast<LONG volatile*>(word), (LONG)value);
}
inline bool Swap(uint32_t* word, uint32_t expected, uint32_t value) {
  return InterlockedCompareExchange(reinterpret_cast<LONG volatile*>(word), (LONG)value, (LONG)expected) ==
         (LONG)expected;
}
}  // namespace shared_list

class ServiceRegistry {
 public:
  enum : int32_t {
    ENTRY_COUNT = 8192,
    ENTRY_SIZE = 12,
    LIST_SIZE = ENTRY_COUNT * ENTRY_SIZE,  // 0x18000
  };

  // Opens the list (creating it when no process holds it) for searching.
  ServiceRegistry();
  // Opens the list and enters the window under the service and topic.
  ServiceRegistry(uint32_t window, const char* service, const char* topic);
  // Removes the own entry and closes the list.
  ~ServiceRegistry();
  ServiceRegistry(const ServiceRegistry&) = delete;
  ServiceRegistry& operator=(const ServiceRegistry&) = delete;

  bool IsOpen() const { return entries != nullptr; }
  // The index of this object's entry; -1 when it holds none.
  int32_t GetOwnEntry() const { return ownEntry; }

  // The first entry, by index, of a listed window with the service's hash and
  // the topic's, or any topic when the topic is empty (or null); -1 when
  // there is none.
  int32_t FindFirst(const char* service, const char* topic) const;
  // The same test from the entry after `after` on.
  int32_t FindNext(int32_t after, const char* service, const char* topic) const;
  // The window of an entry (0 when free or out of range).
  uint32_t GetWindow(int32_t index) const;
  // Frees the entry when it still holds that window: a searcher that found
  // the window dead, or of another class, gives the entry back.
  bool Forget(int32_t index, uint32_t window);

 private:
  void Open();
  void Enter(uint32_t window, const char* service, const char* topic);
  int32_t Find(int32_t from, uint32_t service, uint32_t topic, bool anyTopic) const;
  uint32_t* Word(int32_t index, int field) const { return entries + index * 3 + field; }

  HANDLE mapping = 0;           // the mapping "ServiceListShare"; 0 when none
  uint32_t* entries = nullptr;  // the whole list mapped; null when none
  int32_t count = ENTRY_COUNT;  // entries in the list
  int32_t ownEntry = -1;        // index of this object's entry, -1 when none
};
