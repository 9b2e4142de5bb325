// Process-wide dispatch of access violations to vectored exception handlers.
//
// Memory faults arrive as SIGSEGV (and SIGBUS, when a file shrinks under a
// mapping). The layer installs one SA_SIGINFO handler for both the first time
// a handler is added, keeping the actions that were there before. For every
// fault it builds the record a Win32 filter expects: code
// EXCEPTION_ACCESS_VIOLATION, continuable (flags 0), the faulting instruction
// as the address, and two parameters: 0 for a read or 1 for a write (bit 1 of
// the x86 page-fault error code), then the address that was touched. The
// handlers are asked in order; the first that answers
// EXCEPTION_CONTINUE_EXECUTION resumes the faulting instruction, which it must
// have made possible. When none does, one line on standard error names the
// address and the thread, and the signal goes on to the action that was
// installed before (a sanitizer's handler is called with the signal; the
// default action is put back so that the fault, repeated, ends the process).
// A fault is never resumed unrepaired.
//
// Handlers run inside the signal handler, on the faulting thread, which may
// be any thread of the process (one without a script processor or the run
// time's global lock included). They must be async-signal-safe: no
// allocation, no locks that the interrupted code may hold; system calls such
// as mmap, mprotect, pread and futex are fine. The dispatch itself allocates
// nothing and takes no lock: the handler table is a fixed array of atomics.
//
// Fault windows: the kernel does not fault on a buffer that a system call
// reads or writes, it answers EFAULT. Code that serves a range of addresses on
// first touch registers the range as a fault window, and the file functions
// (ReadFile, WriteFile) touch the pages of a buffer inside a window from user
// space before they hand it to the kernel.
#ifndef ZELK_PLATFORM_WINFAULT_H
#define ZELK_PLATFORM_WINFAULT_H

#include "platform/wintypes.h"

#define EXCEPTION_ACCESS_VIOLATION 0xC0000005u
#define EXCEPTION_NONCONTINUABLE 0x1u
#define EXCEPTION_MAXIMUM_PARAMETERS 15

// Answers of exception filters and vectored handlers.
#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_CONTINUE_EXECUTION (-1)

typedef struct _EXCEPTION_RECORD {
  DWORD ExceptionCode;                    // EXCEPTION_ACCESS_VIOLATION for memory faults
  DWORD ExceptionFlags;                   // 0: continuable; EXCEPTION_NONCONTINUABLE
  struct _EXCEPTION_RECORD* ExceptionRecord;  // a nested record; always null here
  PVOID ExceptionAddress;                 // the instruction that raised it
  DWORD NumberParameters;                 // entries of ExceptionInformation in use
  ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];  // access violation: {0 read / 1 write, address}
} EXCEPTION_RECORD, *PEXCEPTION_RECORD;

typedef struct _EXCEPTION_POINTERS {
  PEXCEPTION_RECORD ExceptionRecord;
  PVOID ContextRecord;  // the interrupted machine context (a ucontext_t here); null for C++ exceptions
} EXCEPTION_POINTERS, *PEXCEPTION_POINTERS;

typedef LONG (*PVECTORED_EXCEPTION_HANDLER)(PEXCEPTION_POINTERS ExceptionInfo);

extern "C" {

// Adds a handler in front of the others (First nonzero) or behind them and
// answers a handle for RemoveVectoredExceptionHandler, or null when the
// table (64 entries) is full. The first call installs the signal handlers.
PVOID AddVectoredExceptionHandler(ULONG First, PVECTORED_EXCEPTION_HANDLER Handler);
// Removes the handler the handle names; 0 when it names none. A handler
// running on another thread at that moment may still finish its call.
ULONG RemoveVectoredExceptionHandler(PVOID Handle);

// Registers [start, start + size) as a range whose pages a handler makes
// present on first touch; FALSE for an empty range or when it overlaps one
// registered before.
BOOL ZkRegisterFaultWindow(LPVOID start, SIZE_T size);
// Removes the window that starts at the address; FALSE when there is none.
BOOL ZkUnregisterFaultWindow(LPVOID start);
// Makes the pages of [buffer, buffer + size) that lie in fault windows
// present by touching them: reads when `forWrite` is FALSE; otherwise a
// locked add of 0 to one byte per page, which faults as a write and keeps
// the bytes. Used before a system call reads or fills the buffer.
void ZkTouchFaultWindows(LPCVOID buffer, SIZE_T size, BOOL forWrite);

// A paged window: address space whose pages a fault handler brings in. The
// code sees `Start`, inaccessible until opened with ZkProtectWindowPages; the
// handler fills the same memory through `Fill`, always writable, while the
// pages at `Start` are still closed, so no thread sees a page before its
// bytes. The window is registered as a fault window while it exists.
typedef struct _ZK_PAGED_WINDOW {
  LPVOID Start;     // what the code uses; PAGE_NOACCESS at creation
  LPVOID Fill;      // the same pages, read-write, for the handler only
  SIZE_T Size;      // bytes, a multiple of the page size
  INT_PTR Memory;   // reserved; -1 (the views alone keep the memory)
} ZK_PAGED_WINDOW, *PZK_PAGED_WINDOW;

// Size is rounded up to pages; FALSE (and the window cleared) when the
// address space or the memory cannot be had.
BOOL ZkCreatePagedWindow(SIZE_T size, PZK_PAGED_WINDOW window);
// Unregisters and unmaps both views and frees the memory.
BOOL ZkDestroyPagedWindow(PZK_PAGED_WINDOW window);
// PAGE_NOACCESS, PAGE_READONLY or PAGE_READWRITE for the pages of
// [address, address + size) at Start. Safe inside a fault handler.
BOOL ZkProtectWindowPages(LPVOID address, SIZE_T size, DWORD protect);

// Waits while the 4-byte word at Address equals the one at CompareAddress
// (AddressSize must be 4), or until woken; TRUE when woken or unequal,
// FALSE on a time-out (dwMilliseconds, INFINITE for none). With
// WakeByAddressAll, a futex: safe inside a fault handler.
BOOL WaitOnAddress(volatile void* Address, PVOID CompareAddress, SIZE_T AddressSize, DWORD dwMilliseconds);
void WakeByAddressAll(PVOID Address);
// Writes the text and a line end to standard error, inside a fault handler too.
void ZkFaultReport(LPCSTR text);

}  // extern "C"

#endif
