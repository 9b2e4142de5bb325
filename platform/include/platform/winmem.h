// Virtual memory in the Win32 manner: reserve address space, commit and
// decommit pages inside it, change their protection, release it whole.
//
// Built on mmap/mprotect/madvise. A reservation is a PROT_NONE mapping whose
// start is aligned to the allocation granularity (64 KiB, as on Windows); the
// layer keeps a table of reservations (start, length, per-page commit state and
// protection) so that MEM_RELEASE with size 0 knows the length and so that a
// release of an address that is not the start of a reservation fails. Pages are
// zero when committed for the first time and after every decommit, as Windows
// guarantees.
#ifndef ZELK_PLATFORM_WINMEM_H
#define ZELK_PLATFORM_WINMEM_H

#include "platform/wintypes.h"

// Allocation types (VirtualAlloc) and free types (VirtualFree).
#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_DECOMMIT 0x00004000u
#define MEM_RELEASE 0x00008000u
#define MEM_FREE 0x00010000u
#define MEM_PRIVATE 0x00020000u
#define MEM_RESET 0x00080000u
#define MEM_TOP_DOWN 0x00100000u

// Page protections. Only the low byte is a protection; PAGE_GUARD and
// PAGE_NOCACHE are accepted and ignored.
#define PAGE_NOACCESS 0x01u
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define PAGE_WRITECOPY 0x08u
#define PAGE_EXECUTE 0x10u
#define PAGE_EXECUTE_READ 0x20u
#define PAGE_EXECUTE_READWRITE 0x40u
#define PAGE_EXECUTE_WRITECOPY 0x80u
#define PAGE_GUARD 0x100u
#define PAGE_NOCACHE 0x200u

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_INTEL_PENTIUM 586

// What GetSystemInfo reports about the machine and the address space.
typedef struct _SYSTEM_INFO {
  union {
    DWORD dwOemId;  // obsolete alias of the architecture
    struct {
      WORD wProcessorArchitecture;  // PROCESSOR_ARCHITECTURE_INTEL
      WORD wReserved;
    } s;
  } u;
  DWORD dwPageSize;                     // granularity of protection and commit
  LPVOID lpMinimumApplicationAddress;   // lowest address a reservation can get
  LPVOID lpMaximumApplicationAddress;   // highest user-space address
  DWORD_PTR dwActiveProcessorMask;      // one bit per usable processor (at most 32)
  DWORD dwNumberOfProcessors;           // processors this process may run on
  DWORD dwProcessorType;                // PROCESSOR_INTEL_PENTIUM
  DWORD dwAllocationGranularity;        // alignment of reservations: 64 KiB
  WORD wProcessorLevel;                 // 6 (the P6 family and later)
  WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

// What VirtualQuery reports about the pages at an address.
typedef struct _MEMORY_BASIC_INFORMATION {
  PVOID BaseAddress;        // the address rounded down to a page
  PVOID AllocationBase;     // start of the reservation
  DWORD AllocationProtect;  // protection given when it was reserved
  SIZE_T RegionSize;        // bytes from BaseAddress with the same state and protection
  DWORD State;              // MEM_COMMIT, MEM_RESERVE or MEM_FREE
  DWORD Protect;            // protection of committed pages, else 0
  DWORD Type;               // MEM_PRIVATE for reservations, else 0
} MEMORY_BASIC_INFORMATION, *PMEMORY_BASIC_INFORMATION;

extern "C" {

// Reserves and/or commits pages. With MEM_RESERVE the address (when not null)
// is rounded down to the allocation granularity; MEM_COMMIT alone at a null
// address reserves and commits. Returns the start of the affected pages or
// null (last error set) on failure.
LPVOID VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect);

// MEM_DECOMMIT: decommits the pages of [lpAddress, lpAddress + dwSize), or the
// whole reservation when dwSize is 0 and lpAddress is its start. MEM_RELEASE:
// dwSize must be 0 and lpAddress the start of a reservation.
BOOL VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType);

// Changes the protection of the pages covering [lpAddress, lpAddress + dwSize)
// and stores the previous protection of the first page. Inside a reservation
// every page must be committed; outside one (heap blocks, static data) the
// pages are changed as they are and the previous protection is read from the
// process's mappings.
BOOL VirtualProtect(LPVOID lpAddress, SIZE_T dwSize, DWORD flNewProtect, PDWORD lpflOldProtect);

// Describes the run of pages starting at lpAddress; returns the bytes written
// (sizeof(MEMORY_BASIC_INFORMATION)) or 0.
SIZE_T VirtualQuery(LPCVOID lpAddress, PMEMORY_BASIC_INFORMATION lpBuffer, SIZE_T dwLength);

void GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);

}  // extern "C"

#endif
