// Threads, waits and locks in the Win32 manner, over pthreads.
//
// Kernel objects (events, threads) live in the layer's handle table and are
// named by 32-bit HANDLE ids. All waitable objects share one wait mechanism
// (a process-wide mutex and condition variable over a monotonic clock), so
// that WaitForSingleObject and WaitForMultipleObjects treat every kind alike.
// Event names are process-local: the same name in the same process gives the
// same object (ERROR_ALREADY_EXISTS). Mutex and semaphore names are shared
// with the user's other processes (sync/NamedSync.cpp): the waits try those
// objects again every few milliseconds while somebody waits for them.
//
// A CRITICAL_SECTION is a recursive lock that hands itself to waiting threads
// in the order they came: a holder that leaves and enters again while others
// wait gets it back only after them. The run time's global lock relies on
// that to let waiting script threads run.
#ifndef ZELK_PLATFORM_WINSYNC_H
#define ZELK_PLATFORM_WINSYNC_H

#include "platform/wintypes.h"

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64
#define STILL_ACTIVE 259u
#define CREATE_SUSPENDED 0x00000004u
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000u

// A recursive, fair lock. The Win32 fields are kept with their meanings so
// that diagnostic code can read them; they are written only by the lock's
// owner or under its internal lock and are informative for other threads.
typedef struct _RTL_CRITICAL_SECTION {
  void* Impl;            // the layer's lock state, made by InitializeCriticalSection
  LONG LockCount;        // -1 when free, else the number of threads waiting for it
  LONG RecursionCount;   // how many times the owner has entered it (0 when free)
  DWORD OwningThread;    // GetCurrentThreadId of the owner, 0 when free
  HANDLE LockSemaphore;  // unused, always 0
  ULONG_PTR SpinCount;   // the spin count given at initialisation (not used)
} CRITICAL_SECTION, *LPCRITICAL_SECTION, *PCRITICAL_SECTION;

typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef LPTHREAD_START_ROUTINE PTHREAD_START_ROUTINE;

extern "C" {

// Critical sections. Leaving one that the caller does not hold is ignored.
void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// Events. A manual-reset event stays signalled until ResetEvent; an
// auto-reset event releases one waiter and resets itself.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCSTR lpName);
HANDLE OpenEventA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);

// Mutexes and semaphores, named across the user's processes or unnamed
// (null or empty name) within the process. A named object is open to its
// creating user only, whatever the security attributes ask; a name that
// another kind of object holds is ERROR_INVALID_HANDLE; a mutex whose owner
// thread ended without releasing it is taken with WAIT_ABANDONED.
#define SYNCHRONIZE 0x00100000u
#define MUTEX_ALL_ACCESS 0x001F0001u
#define SEMAPHORE_ALL_ACCESS 0x001F0003u
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
HANDLE OpenMutexA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
BOOL ReleaseMutex(HANDLE hMutex);  // ERROR_NOT_OWNER unless the calling thread owns it
HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount, LONG lMaximumCount,
                        LPCSTR lpName);
HANDLE OpenSemaphoreA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
// ERROR_TOO_MANY_POSTS (298) when the count would pass the maximum.
BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount);

// Waits. dwMilliseconds may be INFINITE; 0 tests without waiting.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);

// Closes any handle of the handle table (not module or find handles, which
// have their own closing calls). The object lives on while a wait uses it.
BOOL CloseHandle(HANDLE hObject);

// Threads. The thread handle is signalled when the thread's function returns.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                    LPDWORD lpThreadId);
DWORD ResumeThread(HANDLE hThread);
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
HANDLE GetCurrentThread(void);  // the pseudo handle 0xFFFFFFFE
// Thread priorities, as the thread's nice value (0 normal, -10 highest).
// Raising above normal needs a privileged process here; otherwise it fails
// with ERROR_ACCESS_DENIED and the priority stays as it was.
#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF
BOOL SetThreadPriority(HANDLE hThread, int nPriority);
int GetThreadPriority(HANDLE hThread);
DWORD GetCurrentThreadId(void);  // the kernel thread id: nonzero, stable for the thread's life
DWORD GetCurrentProcessId(void);
void Sleep(DWORD dwMilliseconds);  // Sleep(0) yields the processor
BOOL SwitchToThread(void);

// Time. GetTickCount counts milliseconds on a monotonic clock (it wraps after
// 49.7 days, as on Windows); the performance counter counts nanoseconds.
DWORD GetTickCount(void);
ULONGLONG GetTickCount64(void);
// Milliseconds of wall-clock time since the process started: what the
// standard library's clock() counted on the original platform (on Linux
// clock() counts processor time instead).
DWORD ZkProcessClock(void);
BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);

// Atomic operations with full barriers, as on Windows.
inline LONG InterlockedIncrement(LONG volatile* Addend) {
  return __atomic_add_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* Addend) {
  return __atomic_sub_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(LONG volatile* Target, LONG Value) {
  return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* Addend, LONG Value) {
  return __atomic_fetch_add(Addend, Value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange, LONG Comparand) {
  __atomic_compare_exchange_n(Destination, &Comparand, Exchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return Comparand;
}
inline PVOID InterlockedExchangePointer(PVOID volatile* Target, PVOID Value) {
  return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* Destination, PVOID Exchange,
                                               PVOID Comparand) {
  __atomic_compare_exchange_n(Destination, &Comparand, Exchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return Comparand;
}

}  // extern "C"

#endif
