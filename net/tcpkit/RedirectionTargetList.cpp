// The list of redirection targets (RedirectionTargetList.h).
#include "RedirectionTargetList.h"

#include <stdio.h>

#include <windows.h>

#include "ServiceRegistry.h"
#include "ZelkError.h"
#include "platform/winmap.h"

namespace {

// Keeps a table of redirection windows in memory shared between processes, without a lock. The
// window word decides whether an entry is in use: Register claims a free one by swapping that word
// from 0 and then fills in hash and process, and the searches skip entries where it is 0. Searches
// return indexes that callers feed back to continue, and a caller that finds a window dead passes
// index and window to Forget. When the mapping could not be opened, the methods find and register
// nothing.
enum Field { kWindow = 0, kNameHash = 1, kProcess = 2 };

using shared_list::Load;
using shared_list::Store;
using shared_list::Swap;

void ReportListFailure(const char* step, DWORD error) {
  char text[160];
  snprintf(text, sizeof text, "%s--> Object %s (Size 0x%x) Acces Error #%d, PID #%d", step,
           RedirectionTargetList::NAME, (unsigned)RedirectionTargetList::LIST_SIZE, (int)error,
           (int)GetCurrentProcessId());
  ZelkError(ERR_OUT_OF_MEMORY, text);
}

}  // namespace

const char* const RedirectionTargetList::NAME = "SocketRedirectionTargetsList";

// Registering and searching must use the same hash. Different names can share one, so a match is
// only a candidate.
uint32_t RedirectionNameHash(const char* name) { return ServiceHash(name); }

RedirectionTargetList::RedirectionTargetList() {
  entries = OpenSharedList(NAME, LIST_SIZE, mapping, ReportListFailure);
}

RedirectionTargetList::~RedirectionTargetList() {
  // Must come before the unmapping, because it writes to the view.
  Release();
  if (entries) UnmapViewOfFile(entries);
  if (mapping) CloseHandle(mapping);
}

bool RedirectionTargetList::Register(uint32_t window, const char* name, uint32_t processId) {
  if (!entries || window == 0) return false;
  // A window already listed is not taken as this accessor's own entry, so Release will leave it
  // alone.
  for (int32_t i = 0; i < ENTRY_COUNT; i++)
    if (Load(Word(i, kWindow)) == window) return true;
  for (int32_t i = 0; i < ENTRY_COUNT; i++) {
    // The load passes over used entries cheaply; the swap settles a race, and the loser tries the
    // next entry.
    if (Load(Word(i, kWindow)) != 0 || !Swap(Word(i, kWindow), 0, window)) continue;
    Store(Word(i, kNameHash), RedirectionNameHash(name));
    Store(Word(i, kProcess), processId);
    ownEntry = i;
    return true;
  }
  char text[96];
  snprintf(text, sizeof text, "Register service in list--> Object %s, PID #%d", NAME, (int)GetCurrentProcessId());
  ZelkError(ERR_OUT_OF_MEMORY, text);
  return false;
}

void RedirectionTargetList::Release() {
  // Hash and process stay behind, but readers ignore them while the window word is 0.
  if (entries && ownEntry >= 0) Store(Word(ownEntry, kWindow), 0);
  ownEntry = -1;
}

int32_t RedirectionTargetList::FindFirstByName(const char* name, uint32_t skipProcess) const {
  return FindNextByName(-1, name, skipProcess);
}

int32_t RedirectionTargetList::FindNextByName(int32_t after, const char* name, uint32_t skipProcess) const {
  if (!entries) return -1;
  const uint32_t hash = RedirectionNameHash(name);
  // The search starts behind the given entry: -1 begins at 0, 5 goes on at 6.
  for (int32_t i = after < 0 ? 0 : after + 1; i < ENTRY_COUNT; i++) {
    if (Load(Word(i, kWindow)) == 0 || Load(Word(i, kNameHash)) != hash) continue;
    if (skipProcess != 0 && Load(Word(i, kProcess)) == skipProcess) continue;
    return i;
  }
  return -1;
}

int32_t RedirectionTargetList::FindFirstByProcess(uint32_t processId) const {
  return FindNextByProcess(-1, processId);
}

int32_t RedirectionTargetList::FindNextByProcess(int32_t after, uint32_t processId) const {
  if (!entries) return -1;
  for (int32_t i = after < 0 ? 0 : after + 1; i < ENTRY_COUNT; i++)
    if (Load(Word(i, kWindow)) != 0 && Load(Word(i, kProcess)) == processId) return i;
  return -1;
}

uint32_t RedirectionTargetList::GetWindow(int32_t index) const {
  return entries && index >= 0 && index < ENTRY_COUNT ? Load(Word(index, kWindow)) : 0;
}

uint32_t RedirectionTargetList::GetProcess(int32_t index) const {
  return entries && index >= 0 && index < ENTRY_COUNT ? Load(Word(index, kProcess)) : 0;
}

bool RedirectionTargetList::Forget(int32_t index, uint32_t window) {
  if (!entries || index < 0 || index >= ENTRY_COUNT || window == 0) return false;
  // If the entry held 0x1234 when it was read and holds 0x5678 now, the swap fails and the
  // newcomer stays listed.
  if (!Swap(Word(index, kWindow), window, 0)) return false;
  // Otherwise a later Release would clear an entry that someone else may have claimed.
  if (index == ownEntry) ownEntry = -1;
  return true;
}
