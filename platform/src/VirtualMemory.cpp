// Virtual memory over mmap: reservations, commit, decommit, protection.
//
// A reservation is one PROT_NONE anonymous mapping (MAP_NORESERVE, so it costs
// no memory) aligned to the 64 KiB allocation granularity. Committing pages
// makes them accessible with mprotect; decommitting maps fresh PROT_NONE pages
// over them (MAP_FIXED), which gives their memory back and makes them read as
// zeros when committed again, as Windows guarantees. The table of
// reservations records each one's extent and, per page, whether it is
// committed and with which protection.
#include <windows.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <sched.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>

#include "LastError.h"

namespace zk {
namespace {

constexpr uintptr_t kAllocationGranularity = 0x10000;
constexpr BYTE kUncommitted = 0;  // page state in Reservation::pages

struct Reservation {
  uintptr_t base;             // first byte, aligned to the allocation granularity
  size_t size;                // bytes, a multiple of the page size
  DWORD allocationProtect;    // protection given to VirtualAlloc when reserved
  std::vector<BYTE> pages;    // per page: kUncommitted or its PAGE_* protection
};

struct ReservationTable {
  std::mutex lock;
  std::map<uintptr_t, Reservation> byBase;
};

ReservationTable& Reservations() {
  static ReservationTable* table = new ReservationTable;
  return *table;
}

uintptr_t PageSize() {
  static const uintptr_t size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return size;
}

uintptr_t RoundDown(uintptr_t value, uintptr_t unit) { return value / unit * unit; }
uintptr_t RoundUp(uintptr_t value, uintptr_t unit) { return (value + unit - 1) / unit * unit; }

struct ProtectionMapping {
  DWORD win32;  // a PAGE_* protection (low byte)
  int posix;    // the PROT_* bits that give it
};

// x86 pages cannot be executable without being readable, so PAGE_EXECUTE
// reads too, and write-copy is plain read-write for private memory.
const ProtectionMapping kProtections[] = {
    {PAGE_NOACCESS, PROT_NONE},
    {PAGE_READONLY, PROT_READ},
    {PAGE_READWRITE, PROT_READ | PROT_WRITE},
    {PAGE_WRITECOPY, PROT_READ | PROT_WRITE},
    {PAGE_EXECUTE, PROT_READ | PROT_EXEC},
    {PAGE_EXECUTE_READ, PROT_READ | PROT_EXEC},
    {PAGE_EXECUTE_READWRITE, PROT_READ | PROT_WRITE | PROT_EXEC},
    {PAGE_EXECUTE_WRITECOPY, PROT_READ | PROT_WRITE | PROT_EXEC},
};

// The PROT_* bits of a PAGE_* value, or -1 when it is not one protection.
int PosixProtection(DWORD protect) {
  DWORD base = protect & ~(PAGE_GUARD | PAGE_NOCACHE | 0x400u /* PAGE_WRITECOMBINE */);
  for (const ProtectionMapping& m : kProtections) {
    if (m.win32 == base) return m.posix;
  }
  return -1;
}

// The reservation containing [address, address + size), or null. size 0
// asks only for the one address. Call with the table locked.
Reservation* FindReservation(ReservationTable& table, uintptr_t address, uintptr_t size) {
  auto it = table.byBase.upper_bound(address);
  if (it == table.byBase.begin()) return nullptr;
  --it;
  Reservation& r = it->second;
  if (address >= r.base + r.size) return nullptr;
  if (size > r.base + r.size - address) return nullptr;
  return &r;
}

// Whether [address, address + size) touches any reservation.
bool OverlapsReservation(ReservationTable& table, uintptr_t address, uintptr_t size) {
  auto it = table.byBase.lower_bound(address + size);
  if (it == table.byBase.begin()) return false;
  --it;
  return it->second.base + it->second.size > address;
}

// Maps a fresh PROT_NONE range: at `address` (failing rather than replacing
// anything) when it is not 0, else anywhere with the granularity's alignment.
uintptr_t MapReservation(uintptr_t address, size_t size) {
  const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
  if (address) {
    void* p = mmap(reinterpret_cast<void*>(address), size, PROT_NONE, flags | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED) return 0;
    if (reinterpret_cast<uintptr_t>(p) != address) {  // a kernel that ignored the flag
      munmap(p, size);
      return 0;
    }
    return address;
  }
  size_t padded = size + kAllocationGranularity - PageSize();
  void* p = mmap(nullptr, padded, PROT_NONE, flags, -1, 0);
  if (p == MAP_FAILED) return 0;
  uintptr_t start = reinterpret_cast<uintptr_t>(p);
  uintptr_t aligned = RoundUp(start, kAllocationGranularity);
  if (aligned > start) munmap(p, aligned - start);
  uintptr_t tail = start + padded - (aligned + size);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
  return aligned;
}

// Makes the pages of [start, end) accessible with `protect`. The pages are
// zero when fresh or decommitted; committed ones keep their contents.
bool CommitPages(Reservation& r, uintptr_t start, uintptr_t end, DWORD protect) {
  if (mprotect(reinterpret_cast<void*>(start), end - start, PosixProtection(protect)) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  size_t first = (start - r.base) / PageSize();
  size_t last = (end - r.base) / PageSize();
  for (size_t i = first; i < last; ++i) r.pages[i] = static_cast<BYTE>(protect & 0xFF);
  return true;
}

bool DecommitPages(Reservation& r, uintptr_t start, uintptr_t end) {
  void* p = mmap(reinterpret_cast<void*>(start), end - start, PROT_NONE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
  if (p == MAP_FAILED) {
    SetLastErrorFromErrno();
    return false;
  }
  size_t first = (start - r.base) / PageSize();
  size_t last = (end - r.base) / PageSize();
  for (size_t i = first; i < last; ++i) r.pages[i] = kUncommitted;
  return true;
}

LPVOID Reserve(uintptr_t address, SIZE_T size, DWORD type, DWORD protect) {
  uintptr_t base = RoundDown(address, kAllocationGranularity);
  uintptr_t end = RoundUp(address + size, PageSize());
  if (end <= base) return Fail<LPVOID>(ERROR_INVALID_PARAMETER, nullptr);  // wrapped around
  size_t length = end - base;

  ReservationTable& table = Reservations();
  std::lock_guard<std::mutex> guard(table.lock);
  uintptr_t start = MapReservation(base, length);
  if (!start) return Fail<LPVOID>(address ? ERROR_INVALID_ADDRESS : ERROR_NOT_ENOUGH_MEMORY, nullptr);
  Reservation& r = table.byBase[start];
  r.base = start;
  r.size = length;
  r.allocationProtect = protect;
  r.pages.assign(length / PageSize(), kUncommitted);
  if ((type & MEM_COMMIT) && !CommitPages(r, start, start + length, protect)) {
    DWORD error = GetLastError();
    munmap(reinterpret_cast<void*>(start), length);
    table.byBase.erase(start);
    return Fail<LPVOID>(error, nullptr);
  }
  return reinterpret_cast<LPVOID>(start);
}

LPVOID CommitInReservation(uintptr_t address, SIZE_T size, DWORD protect) {
  uintptr_t start = RoundDown(address, PageSize());
  uintptr_t end = RoundUp(address + size, PageSize());
  if (end <= start) return Fail<LPVOID>(ERROR_INVALID_PARAMETER, nullptr);
  ReservationTable& table = Reservations();
  std::lock_guard<std::mutex> guard(table.lock);
  Reservation* r = FindReservation(table, start, end - start);
  if (!r) return Fail<LPVOID>(ERROR_INVALID_ADDRESS, nullptr);
  if (!CommitPages(*r, start, end, protect)) return nullptr;
  return reinterpret_cast<LPVOID>(start);
}

LPVOID ResetPages(uintptr_t address, SIZE_T size) {
  uintptr_t start = RoundDown(address, PageSize());
  uintptr_t end = RoundUp(address + size, PageSize());
  ReservationTable& table = Reservations();
  std::lock_guard<std::mutex> guard(table.lock);
  if (!FindReservation(table, start, end - start)) return Fail<LPVOID>(ERROR_INVALID_ADDRESS, nullptr);
  // The contents are of no more interest: let the kernel drop them.
  madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
  return reinterpret_cast<LPVOID>(start);
}

struct Mapping {
  uintptr_t start;
  uintptr_t end;
  DWORD protect;  // PAGE_* from the mapping's permissions
};

// The protection that a /proc/self/maps permission field stands for.
DWORD ProtectionFromPermissions(const char* perms) {
  bool r = perms[0] == 'r', w = perms[1] == 'w', x = perms[2] == 'x';
  if (x) return w ? PAGE_EXECUTE_READWRITE : (r ? PAGE_EXECUTE_READ : PAGE_EXECUTE);
  if (w) return PAGE_READWRITE;
  return r ? PAGE_READONLY : PAGE_NOACCESS;
}

// The process mappings from /proc/self/maps, in address order.
std::vector<Mapping> ProcessMappings() {
  std::vector<Mapping> mappings;
  FILE* maps = fopen("/proc/self/maps", "r");
  if (!maps) return mappings;
  char line[512];
  while (fgets(line, sizeof line, maps)) {
    unsigned long long start, end;
    char perms[5] = {0};
    if (sscanf(line, "%llx-%llx %4s", &start, &end, perms) == 3) {
      mappings.push_back({static_cast<uintptr_t>(start), static_cast<uintptr_t>(end),
                          ProtectionFromPermissions(perms)});
    }
  }
  fclose(maps);
  return mappings;
}

const Mapping* FindMapping(const std::vector<Mapping>& mappings, uintptr_t address) {
  for (const Mapping& m : mappings) {
    if (address >= m.start && address < m.end) return &m;
  }
  return nullptr;
}

bool QueryReservation(const Reservation& r, uintptr_t page, MEMORY_BASIC_INFORMATION* info) {
  size_t index = (page - r.base) / PageSize();
  size_t last = index;
  while (last + 1 < r.pages.size() && r.pages[last + 1] == r.pages[index]) ++last;
  info->BaseAddress = reinterpret_cast<PVOID>(page);
  info->AllocationBase = reinterpret_cast<PVOID>(r.base);
  info->AllocationProtect = r.allocationProtect;
  info->RegionSize = (last - index + 1) * PageSize();
  info->State = r.pages[index] == kUncommitted ? MEM_RESERVE : MEM_COMMIT;
  info->Protect = r.pages[index];
  info->Type = MEM_PRIVATE;
  return true;
}

void QueryOutsideReservations(uintptr_t page, MEMORY_BASIC_INFORMATION* info) {
  std::vector<Mapping> mappings = ProcessMappings();
  info->BaseAddress = reinterpret_cast<PVOID>(page);
  if (const Mapping* m = FindMapping(mappings, page)) {
    info->AllocationBase = reinterpret_cast<PVOID>(m->start);
    info->AllocationProtect = m->protect;
    info->RegionSize = m->end - page;
    info->State = MEM_COMMIT;
    info->Protect = m->protect;
    info->Type = MEM_PRIVATE;
    return;
  }
  uintptr_t next = 0;  // start of the next mapping above, 0 for the end of the space
  for (const Mapping& m : mappings) {
    if (m.start > page) {
      next = m.start;
      break;
    }
  }
  info->AllocationBase = nullptr;
  info->AllocationProtect = 0;
  info->RegionSize = next ? next - page : (0u - page);
  info->State = MEM_FREE;
  info->Protect = PAGE_NOACCESS;
  info->Type = 0;
}

}  // namespace
}  // namespace zk

using zk::PageSize;
using zk::RoundDown;
using zk::RoundUp;

extern "C" {

LPVOID VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect) {
  uintptr_t address = reinterpret_cast<uintptr_t>(lpAddress);
  if (dwSize == 0) return zk::Fail<LPVOID>(ERROR_INVALID_PARAMETER, nullptr);
  if (flAllocationType & MEM_RESET) {
    if (flAllocationType & ~(MEM_RESET | MEM_TOP_DOWN)) return zk::Fail<LPVOID>(ERROR_INVALID_PARAMETER, nullptr);
    return zk::ResetPages(address, dwSize);
  }
  if (!(flAllocationType & (MEM_COMMIT | MEM_RESERVE)) ||
      (flAllocationType & ~(MEM_COMMIT | MEM_RESERVE | MEM_TOP_DOWN))) {
    return zk::Fail<LPVOID>(ERROR_INVALID_PARAMETER, nullptr);
  }
  if (zk::PosixProtection(flProtect) < 0) return zk::Fail<LPVOID>(ERROR_INVALID_PARAMETER, nullptr);
  // MEM_TOP_DOWN needs nothing: Linux hands out mmap addresses from the top.
  if ((flAllocationType & MEM_RESERVE) || address == 0) {
    return zk::Reserve(address, dwSize, flAllocationType, flProtect);
  }
  return zk::CommitInReservation(address, dwSize, flProtect);
}

BOOL VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType) {
  uintptr_t address = reinterpret_cast<uintptr_t>(lpAddress);
  if (dwFreeType != MEM_DECOMMIT && dwFreeType != MEM_RELEASE) {
    return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  }
  zk::ReservationTable& table = zk::Reservations();
  std::lock_guard<std::mutex> guard(table.lock);
  zk::Reservation* r = zk::FindReservation(table, address, 0);
  if (!r) return zk::Fail<BOOL>(ERROR_INVALID_ADDRESS, FALSE);

  if (dwFreeType == MEM_RELEASE) {
    if (dwSize != 0) return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    if (address != r->base) return zk::Fail<BOOL>(ERROR_INVALID_ADDRESS, FALSE);
    if (munmap(reinterpret_cast<void*>(r->base), r->size) != 0) {
      zk::SetLastErrorFromErrno();
      return FALSE;
    }
    table.byBase.erase(r->base);
    return TRUE;
  }

  uintptr_t start, end;
  if (dwSize == 0) {
    if (address != r->base) return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    start = r->base;
    end = r->base + r->size;
  } else {
    start = RoundDown(address, PageSize());
    end = RoundUp(address + dwSize, PageSize());
    if (end <= start || end > r->base + r->size) return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  }
  return zk::DecommitPages(*r, start, end) ? TRUE : FALSE;
}

BOOL VirtualProtect(LPVOID lpAddress, SIZE_T dwSize, DWORD flNewProtect, PDWORD lpflOldProtect) {
  if (!lpflOldProtect) return zk::Fail<BOOL>(ERROR_NOACCESS, FALSE);
  if (dwSize == 0) return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  int posix = zk::PosixProtection(flNewProtect);
  if (posix < 0) return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  uintptr_t address = reinterpret_cast<uintptr_t>(lpAddress);
  uintptr_t start = RoundDown(address, PageSize());
  uintptr_t end = RoundUp(address + dwSize, PageSize());
  if (end <= start) return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);

  zk::ReservationTable& table = zk::Reservations();
  std::lock_guard<std::mutex> guard(table.lock);
  if (zk::Reservation* r = zk::FindReservation(table, start, 0)) {
    if (end > r->base + r->size) return zk::Fail<BOOL>(ERROR_INVALID_ADDRESS, FALSE);
    size_t first = (start - r->base) / PageSize();
    size_t last = (end - r->base) / PageSize();
    for (size_t i = first; i < last; ++i) {
      if (r->pages[i] == zk::kUncommitted) return zk::Fail<BOOL>(ERROR_INVALID_ADDRESS, FALSE);
    }
    DWORD old = r->pages[first];
    if (!zk::CommitPages(*r, start, end, flNewProtect)) return FALSE;
    *lpflOldProtect = old;
    return TRUE;
  }
  if (zk::OverlapsReservation(table, start, end - start)) return zk::Fail<BOOL>(ERROR_INVALID_ADDRESS, FALSE);

  // Memory the layer did not reserve (heap blocks, static data): its current
  // protection comes from the kernel's list of mappings.
  std::vector<zk::Mapping> mappings = zk::ProcessMappings();
  const zk::Mapping* m = zk::FindMapping(mappings, start);
  if (!m) return zk::Fail<BOOL>(ERROR_INVALID_ADDRESS, FALSE);
  if (mprotect(reinterpret_cast<void*>(start), end - start, posix) != 0) {
    zk::SetLastErrorFromErrno();
    return FALSE;
  }
  *lpflOldProtect = m->protect;
  return TRUE;
}

SIZE_T VirtualQuery(LPCVOID lpAddress, PMEMORY_BASIC_INFORMATION lpBuffer, SIZE_T dwLength) {
  if (!lpBuffer || dwLength < sizeof(MEMORY_BASIC_INFORMATION)) return zk::Fail<SIZE_T>(ERROR_BAD_LENGTH, 0);
  uintptr_t page = RoundDown(reinterpret_cast<uintptr_t>(lpAddress), PageSize());
  {
    zk::ReservationTable& table = zk::Reservations();
    std::lock_guard<std::mutex> guard(table.lock);
    if (zk::Reservation* r = zk::FindReservation(table, page, 0)) {
      zk::QueryReservation(*r, page, lpBuffer);
      return sizeof(MEMORY_BASIC_INFORMATION);
    }
  }
  zk::QueryOutsideReservations(page, lpBuffer);
  return sizeof(MEMORY_BASIC_INFORMATION);
}

void GetSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
  memset(lpSystemInfo, 0, sizeof *lpSystemInfo);
  lpSystemInfo->u.s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  lpSystemInfo->dwPageSize = static_cast<DWORD>(PageSize());
  lpSystemInfo->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(zk::kAllocationGranularity);
  // A 32-bit process on a 64-bit kernel has almost all of the 4 GiB; on a
  // 32-bit kernel it has the lower 3 GiB.
  struct utsname machine;
  bool wideKernel = uname(&machine) == 0 && strcmp(machine.machine, "x86_64") == 0;
  lpSystemInfo->lpMaximumApplicationAddress =
      reinterpret_cast<LPVOID>(static_cast<uintptr_t>(wideKernel ? 0xFFFEFFFFu : 0xBFFEFFFFu));
  cpu_set_t cpus;
  DWORD count = 1;
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) count = static_cast<DWORD>(CPU_COUNT(&cpus));
  if (count == 0) count = 1;
  lpSystemInfo->dwNumberOfProcessors = count;
  lpSystemInfo->dwActiveProcessorMask = count >= 32 ? 0xFFFFFFFFu : ((1u << count) - 1);
  lpSystemInfo->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
  lpSystemInfo->dwAllocationGranularity = static_cast<DWORD>(zk::kAllocationGranularity);
  lpSystemInfo->wProcessorLevel = 6;
}

}  // extern "C"
