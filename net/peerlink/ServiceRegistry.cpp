// The service list of the local channel (ServiceRegistry.h).
#include "ServiceRegistry.h"

#include <stdio.h>

#include <windows.h>

#include "ZelkError.h"
#include "platform/winmap.h"

namespace {

// Keeps a table of window handles and name hashes in shared memory, so that processes can find
// each other's windows by service and topic. A constructor maps the table and may claim an entry
// for a window; the destructor clears that entry and unmaps. Searches compare hashes only and hand
// back an index, which GetWindow turns into a handle and Forget can free. Other processes change
// the words at any time, so each access goes through Load, Store or Swap. When mapping fails,
// entries stays null and the searches find nothing.
const char kListName[] = "ServiceListShare";

enum Field { kWindow = 0, kServiceHash = 1, kTopicHash = 2 };

using shared_list::Load;
using shared_list::Store;
using shared_list::Swap;

void ReportListFailure(const char* step, DWORD error) {
  char text[128];
  snprintf(text, sizeof text, "%s--> Object %s Access Error #%d, PID #%d", step, kListName, (int)error,
           (int)GetCurrentProcessId());
  ZelkError(ERR_OUT_OF_MEMORY, text);
}

}  // namespace

// Null hashes like an empty string, to the start value. For "A" the byte folds to 0x61, the sum is
// 0x9E377A1A, and the rotation gives 0xE377A1A9, the same as for "a".
uint32_t ServiceHash(const char* text) {
  uint32_t hash = 0x9E3779B9u;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; p++) {
    unsigned char b = *p;
    if (b >= 'A' && b <= 'Z') b = (unsigned char)(b + ('a' - 'A'));
    hash += b;
    hash = (hash << 4) | (hash >> 28);
  }
  return hash;
}

ServiceRegistry::ServiceRegistry() { Open(); }

ServiceRegistry::ServiceRegistry(uint32_t window, const char* service, const char* topic) {
  Open();
  Enter(window, service, topic);
}

ServiceRegistry::~ServiceRegistry() {
  if (entries && ownEntry >= 0) {
    // The window word goes last: once it is 0 another process may claim the entry, and a later
    // clearing would wipe the new owner's hashes.
    Store(Word(ownEntry, kServiceHash), 0);
    Store(Word(ownEntry, kTopicHash), 0);
    Store(Word(ownEntry, kWindow), 0);
  }
  ownEntry = -1;
  if (entries) UnmapViewOfFile(entries);
  if (mapping) CloseHandle(mapping);
}

uint32_t* OpenSharedList(const char* name, DWORD size, HANDLE& mapping, void (*report)(const char* step, DWORD error)) {
  // Creating joins the list when some process holds it already, so two
  // processes that start together still share one list.
  mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
  if (!mapping) {
    report("CreateFileMapping", GetLastError());
    return nullptr;
  }
  void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  // A list of another size under the name is not this list.
  if (view && ZkViewLength(view) != (SIZE_T)size) {
    UnmapViewOfFile(view);
    view = nullptr;
    // The mapping itself succeeded here, so an error code is set for the report below to pick up.
    SetLastError(ERROR_INVALID_DATA);
  }
  if (!view) {
    report("MapViewOfFile", GetLastError());
    CloseHandle(mapping);
    mapping = 0;
    return nullptr;
  }
  return static_cast<uint32_t*>(view);
}

void ServiceRegistry::Open() { entries = OpenSharedList(kListName, LIST_SIZE, mapping, ReportListFailure); }

void ServiceRegistry::Enter(uint32_t window, const char* service, const char* topic) {
  if (!entries || window == 0) return;
  // A handle already listed (left by a dead window of the same value) keeps
  // its old entry, and this object holds none.
  for (int32_t i = 0; i < count; i++)
    if (Load(Word(i, kWindow)) == window) return;
  for (int32_t i = 0; i < count; i++) {
    // The plain read skips taken entries cheaply; when another process wins the swap, the loop
    // moves on to the next entry.
    if (Load(Word(i, kWindow)) != 0 || !Swap(Word(i, kWindow), 0, window)) continue;
    Store(Word(i, kServiceHash), ServiceHash(service));
    Store(Word(i, kTopicHash), ServiceHash(topic));
    ownEntry = i;
    return;
  }
  char text[96];
  snprintf(text, sizeof text, "Register service in list--> Object %s, PID #%d", kListName,
           (int)GetCurrentProcessId());
  ZelkError(ERR_OUT_OF_MEMORY, text);
}

int32_t ServiceRegistry::Find(int32_t from, uint32_t service, uint32_t topic, bool anyTopic) const {
  if (!entries) return -1;
  for (int32_t i = from < 0 ? 0 : from; i < count; i++) {
    if (Load(Word(i, kWindow)) == 0 || Load(Word(i, kServiceHash)) != service) continue;
    if (anyTopic || Load(Word(i, kTopicHash)) == topic) return i;
  }
  return -1;
}

int32_t ServiceRegistry::FindFirst(const char* service, const char* topic) const {
  return FindNext(-1, service, topic);
}

// Passing the last index found continues the walk: after 5 the search starts at entry 6, and -1
// starts it at entry 0.
int32_t ServiceRegistry::FindNext(int32_t after, const char* service, const char* topic) const {
  bool anyTopic = !topic || !*topic;
  return Find(after + 1, ServiceHash(service), ServiceHash(topic), anyTopic);
}

uint32_t ServiceRegistry::GetWindow(int32_t index) const {
  if (!entries || index < 0 || index >= count) return 0;
  return Load(Word(index, kWindow));
}

bool ServiceRegistry::Forget(int32_t index, uint32_t window) {
  // Window 0 is refused because swapping 0 for 0 would succeed on a free entry.
  if (!entries || index < 0 || index >= count || window == 0) return false;
  if (!Swap(Word(index, kWindow), window, 0)) return false;
  // Without this the destructor would clear an entry that another process may have claimed by
  // then.
  if (index == ownEntry) ownEntry = -1;
  return true;
}
