// Threads over pthreads, thread and process ids, sleeping and the clocks.
#include <windows.h>

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "HandleTable.h"
#include "LastError.h"
#include "win/VirtualClock.h"

namespace zk {
namespace {

constexpr HANDLE kCurrentThreadPseudoHandle = 0xFFFFFFFEu;

// A thread made by CreateThread. It is signalled when its function returns.
// The running thread holds a reference of its own, so closing the handle
// does not end the object while the thread runs.
class ThreadObject : public KernelObject {
 public:
  ThreadObject(LPTHREAD_START_ROUTINE start, LPVOID parameter, bool suspended)
      : KernelObject(HandleKind::Thread), start_(start), parameter_(parameter),
        suspendCount_(suspended ? 1 : 0) {}

  bool IsWaitable() const override { return true; }
  bool IsSignaled() const override { return finished_; }

  // Body of the new thread.
  void Run() {
    {
      std::unique_lock<std::mutex> guard(startLock_);
      threadId_ = GetCurrentThreadId();
      startChanged_.notify_all();
      startChanged_.wait(guard, [this] { return suspendCount_ == 0; });
    }
    DWORD exitCode = start_(parameter_);
    {
      std::lock_guard<std::mutex> guard(WaitLock());
      exitCode_ = exitCode;
      finished_ = true;
    }
    NotifyWaiters();
  }

  // The new thread's id, once it has started.
  DWORD WaitForThreadId() {
    std::unique_lock<std::mutex> guard(startLock_);
    startChanged_.wait(guard, [this] { return threadId_ != 0; });
    return threadId_;
  }

  // Lowers the suspend count; returns the count before.
  DWORD Resume() {
    std::lock_guard<std::mutex> guard(startLock_);
    DWORD previous = suspendCount_;
    if (suspendCount_ > 0 && --suspendCount_ == 0) startChanged_.notify_all();
    return previous;
  }

  // The kernel id of the thread; 0 before it ran.
  DWORD ThreadId() {
    std::lock_guard<std::mutex> guard(startLock_);
    return threadId_;
  }

  DWORD ExitCode() {
    std::lock_guard<std::mutex> guard(WaitLock());
    return finished_ ? exitCode_ : STILL_ACTIVE;
  }

 private:
  const LPTHREAD_START_ROUTINE start_;
  const LPVOID parameter_;
  std::mutex startLock_;                   // guards threadId_ and suspendCount_
  std::condition_variable startChanged_;  // signalled when either changes
  DWORD threadId_ = 0;                     // 0 until the thread runs
  DWORD suspendCount_;                     // the function starts when this is 0
  bool finished_ = false;                  // guarded by WaitLock()
  DWORD exitCode_ = STILL_ACTIVE;          // guarded by WaitLock()
};

void* ThreadEntry(void* argument) {
  auto* holder = static_cast<std::shared_ptr<ThreadObject>*>(argument);
  std::shared_ptr<ThreadObject> self = std::move(*holder);
  delete holder;
  self->Run();
  return nullptr;
}

thread_local DWORD tThreadId = 0;

// Thread priorities are the kernel's per-thread nice values. Levels above
// normal lower the nice value, which the kernel grants only to privileged
// processes; the call then fails instead of pretending to have raised it.
struct PriorityLevel {
  int level;
  int nice;
};
constexpr PriorityLevel kPriorityLevels[] = {
    {THREAD_PRIORITY_IDLE, 19},        {THREAD_PRIORITY_LOWEST, 10},       {THREAD_PRIORITY_BELOW_NORMAL, 5},
    {THREAD_PRIORITY_NORMAL, 0},       {THREAD_PRIORITY_ABOVE_NORMAL, -5}, {THREAD_PRIORITY_HIGHEST, -10},
    {THREAD_PRIORITY_TIME_CRITICAL, -20},
};

// The kernel id behind a thread handle (the pseudo handle: the caller); 0
// for anything else or a thread not yet running.
DWORD KernelThreadOf(HANDLE thread) {
  if (thread == kCurrentThreadPseudoHandle) return GetCurrentThreadId();
  std::shared_ptr<ThreadObject> object = LookupHandleOf<ThreadObject>(thread, HandleKind::Thread);
  return object ? object->ThreadId() : 0;
}

// After fork the child's only thread keeps its cached id otherwise.
void ForgetThreadIdInChild() { tThreadId = 0; }
[[maybe_unused]] const int kAtForkRegistered = pthread_atfork(nullptr, nullptr, ForgetThreadIdInChild);

ULONGLONG MonotonicNanoseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<ULONGLONG>(now.tv_sec) * 1000000000ull + static_cast<ULONGLONG>(now.tv_nsec);
}

}  // namespace
}  // namespace zk

using zk::ThreadObject;

extern "C" {

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (!lpStartAddress) return zk::Fail<HANDLE>(ERROR_INVALID_PARAMETER, 0);
  auto thread = std::make_shared<ThreadObject>(lpStartAddress, lpParameter,
                                               (dwCreationFlags & CREATE_SUSPENDED) != 0);
  HANDLE handle = zk::RegisterHandle(thread);
  if (handle == 0) return 0;

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (dwStackSize > 0) {
    // 0 keeps the Linux default stack; a given size is rounded up to pages.
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t size = (dwStackSize + page - 1) / page * page;
    if (size < static_cast<size_t>(PTHREAD_STACK_MIN)) size = PTHREAD_STACK_MIN;
    pthread_attr_setstacksize(&attributes, size);
  }
  auto* holder = new std::shared_ptr<ThreadObject>(thread);
  pthread_t id;
  int failed = pthread_create(&id, &attributes, zk::ThreadEntry, holder);
  pthread_attr_destroy(&attributes);
  if (failed) {
    delete holder;
    zk::UnregisterHandle(handle);
    return zk::Fail<HANDLE>(failed == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : zk::Win32ErrorFromErrno(failed), 0);
  }
  DWORD threadId = thread->WaitForThreadId();
  if (lpThreadId) *lpThreadId = threadId;
  return handle;
}

DWORD ResumeThread(HANDLE hThread) {
  std::shared_ptr<ThreadObject> thread = zk::LookupHandleOf<ThreadObject>(hThread, zk::HandleKind::Thread);
  if (!thread) return zk::Fail<DWORD>(ERROR_INVALID_HANDLE, 0xFFFFFFFFu);
  return thread->Resume();
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  if (!lpExitCode) return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  if (hThread == zk::kCurrentThreadPseudoHandle) {
    *lpExitCode = STILL_ACTIVE;
    return TRUE;
  }
  std::shared_ptr<ThreadObject> thread = zk::LookupHandleOf<ThreadObject>(hThread, zk::HandleKind::Thread);
  if (!thread) return zk::Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  *lpExitCode = thread->ExitCode();
  return TRUE;
}

BOOL SetThreadPriority(HANDLE hThread, int nPriority) {
  const zk::PriorityLevel* chosen = nullptr;
  for (const zk::PriorityLevel& level : zk::kPriorityLevels)
    if (level.level == nPriority) chosen = &level;
  if (!chosen) return zk::Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  const DWORD tid = zk::KernelThreadOf(hThread);
  if (tid == 0) return zk::Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), chosen->nice) != 0)
    return zk::Fail<BOOL>(errno == ESRCH ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED, FALSE);
  return TRUE;
}

int GetThreadPriority(HANDLE hThread) {
  const DWORD tid = zk::KernelThreadOf(hThread);
  if (tid == 0) return zk::Fail<int>(ERROR_INVALID_HANDLE, THREAD_PRIORITY_ERROR_RETURN);
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (nice == -1 && errno != 0) return zk::Fail<int>(ERROR_INVALID_HANDLE, THREAD_PRIORITY_ERROR_RETURN);
  // The level whose nice value is nearest; a tie goes to the lower level.
  int best = THREAD_PRIORITY_NORMAL, distance = 1 << 30;
  for (const zk::PriorityLevel& level : zk::kPriorityLevels) {
    const int d = level.nice > nice ? level.nice - nice : nice - level.nice;
    if (d < distance) {
      distance = d;
      best = level.level;
    }
  }
  return best;
}

HANDLE GetCurrentThread(void) { return zk::kCurrentThreadPseudoHandle; }

DWORD GetCurrentThreadId(void) {
  if (zk::tThreadId == 0) zk::tThreadId = static_cast<DWORD>(gettid());
  return zk::tThreadId;
}

DWORD GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }

void Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == 0) {
    sched_yield();
    return;
  }
  if (dwMilliseconds == INFINITE) {
    for (;;) pause();
  }
  struct timespec remaining;
  remaining.tv_sec = dwMilliseconds / 1000;
  remaining.tv_nsec = static_cast<long>(dwMilliseconds % 1000) * 1000000L;
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

BOOL SwitchToThread(void) { return sched_yield() == 0 ? TRUE : FALSE; }

// A test may switch the window system's virtual clock on; ticks then follow it.
DWORD GetTickCount(void) { return static_cast<DWORD>(GetTickCount64()); }

ULONGLONG GetTickCount64(void) {
  if (zk::win::VirtualClockOn()) return zk::win::NowMs();
  return zk::MonotonicNanoseconds() / 1000000ull;
}

namespace {
// Taken when the layer is loaded, which is the start of every program that
// links it.
const ULONGLONG gProcessStart = GetTickCount64();
}  // namespace

DWORD ZkProcessClock(void) { return static_cast<DWORD>(GetTickCount64() - gProcessStart); }

// The counter runs at 10 MHz, as on current Windows.
BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
  if (!lpPerformanceCount) return zk::Fail<BOOL>(ERROR_NOACCESS, FALSE);
  lpPerformanceCount->QuadPart = static_cast<LONGLONG>(zk::MonotonicNanoseconds() / 100ull);
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
  if (!lpFrequency) return zk::Fail<BOOL>(ERROR_NOACCESS, FALSE);
  lpFrequency->QuadPart = 10000000;
  return TRUE;
}

}  // extern "C"
