// Critical sections: recursive locks handed to waiters in the order they came.
//
// A free lock is taken at once. A thread that finds it held queues up and
// sleeps on a condition of its own; leaving hands the lock straight to the
// first thread in the queue (it is never free in between) and wakes only that
// one. So a holder that leaves and at once enters again queues behind the
// threads already waiting, which is what the run time's global lock relies on
// to let other script threads run (pthread mutexes promise no such thing).
// Windows' critical sections of the system's era behaved so too. The price is
// a context switch for each hand-over while threads contend.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>

namespace {

// A thread queued for the lock; lives on that thread's stack while it waits.
struct Waiter {
  std::condition_variable wake;  // signalled when the lock is handed over
  bool granted = false;          // set (under the state's lock) by the handing thread
};

struct CriticalSectionState {
  std::mutex lock;                    // guards held and queue
  bool held = false;                  // some thread owns it (or is being handed it)
  std::deque<Waiter*> queue;          // waiting threads, first come first
  std::atomic<LONG> waiters{0};       // queue.size(), readable without the lock
  std::atomic<DWORD> owner{0};        // thread id of the holder, 0 when free
  std::atomic<LONG> recursion{0};     // entries of the holder; changed only by the holder
};

CriticalSectionState* StateOf(LPCRITICAL_SECTION cs) {
  return static_cast<CriticalSectionState*>(cs->Impl);
}

// Mirrors the state into the Win32 fields for diagnostic readers.
void Publish(LPCRITICAL_SECTION cs, const CriticalSectionState& state) {
  DWORD owner = state.owner.load(std::memory_order_relaxed);
  LONG recursion = owner ? state.recursion.load(std::memory_order_relaxed) : 0;
  __atomic_store_n(&cs->OwningThread, owner, __ATOMIC_RELAXED);
  __atomic_store_n(&cs->RecursionCount, recursion, __ATOMIC_RELAXED);
  __atomic_store_n(&cs->LockCount, owner ? state.waiters.load(std::memory_order_relaxed) : -1,
                   __ATOMIC_RELAXED);
}

void TakeOwnership(LPCRITICAL_SECTION cs, CriticalSectionState& state, DWORD me) {
  state.owner.store(me, std::memory_order_relaxed);
  state.recursion.store(1, std::memory_order_relaxed);
  Publish(cs, state);
}

}  // namespace

extern "C" {

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  InitializeCriticalSectionAndSpinCount(lpCriticalSection, 0);
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection,
                                           DWORD dwSpinCount) {
  CriticalSectionState* state = new (std::nothrow) CriticalSectionState;
  if (!state) {
    // Windows raises STATUS_NO_MEMORY here; a lock that does not exist cannot
    // be used safely, so stop as loudly.
    fputs("InitializeCriticalSection: out of memory\n", stderr);
    abort();
  }
  lpCriticalSection->Impl = state;
  lpCriticalSection->LockSemaphore = 0;
  lpCriticalSection->SpinCount = dwSpinCount;
  Publish(lpCriticalSection, *state);
  return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  CriticalSectionState& state = *StateOf(lpCriticalSection);
  DWORD me = GetCurrentThreadId();
  if (state.owner.load(std::memory_order_relaxed) == me) {  // only we store our own id
    state.recursion.fetch_add(1, std::memory_order_relaxed);
    Publish(lpCriticalSection, state);
    return;
  }
  std::unique_lock<std::mutex> guard(state.lock);
  if (state.held) {
    Waiter waiter;
    state.queue.push_back(&waiter);
    ++state.waiters;
    Publish(lpCriticalSection, state);
    waiter.wake.wait(guard, [&] { return waiter.granted; });
  }
  state.held = true;
  TakeOwnership(lpCriticalSection, state, me);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  CriticalSectionState& state = *StateOf(lpCriticalSection);
  DWORD me = GetCurrentThreadId();
  if (state.owner.load(std::memory_order_relaxed) == me) {
    state.recursion.fetch_add(1, std::memory_order_relaxed);
    Publish(lpCriticalSection, state);
    return TRUE;
  }
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.held) return FALSE;
  state.held = true;
  TakeOwnership(lpCriticalSection, state, me);
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  CriticalSectionState& state = *StateOf(lpCriticalSection);
  if (state.owner.load(std::memory_order_relaxed) != GetCurrentThreadId()) return;
  if (state.recursion.fetch_sub(1, std::memory_order_relaxed) > 1) {
    Publish(lpCriticalSection, state);
    return;
  }
  std::lock_guard<std::mutex> guard(state.lock);
  state.owner.store(0, std::memory_order_relaxed);
  if (state.queue.empty()) {
    state.held = false;
  } else {
    // Hand over: the lock stays held and goes to the first waiter. Notify
    // under the lock, since the waiter's record ends as soon as it runs.
    Waiter* next = state.queue.front();
    state.queue.pop_front();
    --state.waiters;
    next->granted = true;
    next->wake.notify_one();
  }
  Publish(lpCriticalSection, state);
}

void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  delete StateOf(lpCriticalSection);
  lpCriticalSection->Impl = nullptr;
  lpCriticalSection->LockCount = -1;
  lpCriticalSection->RecursionCount = 0;
  lpCriticalSection->OwningThread = 0;
}

}  // extern "C"
