// Mutexes and semaphores shared between processes.
//
// Each object is one record in shared memory: a named object's record is the
// POSIX shared memory object of its name (NamedShares.h: owner-only, gone
// with its last holder, another user's object refused), an unnamed one's an
// anonymous mapping. The record holds
//   - a robust, process-shared pthread mutex: the mutex itself, and for a
//     semaphore the guard of its maximum. When its holder ends the next
//     locker gets EOWNERDEAD, which a mutex answers as WAIT_ABANDONED;
//   - the owner (process id, thread id) and the recursion of a mutex;
//   - a process-shared POSIX semaphore and its maximum.
// The creator fills the record and writes the kind's magic last; a joiner
// waits briefly for the magic, and a magic of another kind (or none, as in a
// file mapping of that name) is ERROR_INVALID_HANDLE.
//
// The layer's waits sleep on one condition that only this process signals.
// Another process's release cannot wake it, so a wait that finds a named
// object taken asks for polling: a thread of the layer then wakes all
// waiters every few milliseconds, and goes idle again as soon as a round
// passes with nobody asking.
//
// Taking happens in IsSignaled (a waiter must not lose the object between
// looking and taking). When a wait for all objects then fails on another
// object, the taken one stays with the waiting thread, which finds it again
// on its next look.
#include <errno.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "HandleTable.h"
#include "LastError.h"
#include "NamedShares.h"

namespace zk {
namespace {

const uint32_t kMutexMagic = 0x584D4B5A;      // "ZKMX"
const uint32_t kSemaphoreMagic = 0x4D534B5A;  // "ZKSM"
const int kPollMs = 4;
const int kJoinPatienceMs = 200;

struct SyncRecord {
  uint32_t Magic;
  pthread_mutex_t Lock;
  uint32_t OwnerProcess;
  uint32_t OwnerThread;
  int32_t Recursion;
  sem_t Count;
  int32_t Maximum;
};

// ---- polling for other processes' releases

struct Poller {
  std::mutex Lock;
  std::condition_variable Wake;
  bool Started = false;
  std::atomic<bool> Wanted{false};
};

Poller& ThePoller() {
  static Poller* poller = [] {
    Poller* made = new Poller();
    // A forked child has none of the parent's threads: it starts its own.
    pthread_atfork(nullptr, nullptr, [] {
      Poller& p = ThePoller();
      new (&p.Lock) std::mutex();
      new (&p.Wake) std::condition_variable();
      p.Started = false;
      p.Wanted = false;
    });
    return made;
  }();
  return *poller;
}

void PollLoop() {
  Poller& poller = ThePoller();
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(poller.Lock);
      poller.Wake.wait(guard, [&] { return poller.Wanted.load(); });
    }
    while (poller.Wanted.exchange(false)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      NotifyWaiters();
    }
  }
}

// Called by a waiter that found its object taken (under WaitLock()).
void WantPolling() {
  Poller& poller = ThePoller();
  if (poller.Wanted.exchange(true)) return;
  std::lock_guard<std::mutex> guard(poller.Lock);
  if (!poller.Started) {
    poller.Started = true;
    std::thread(PollLoop).detach();
  }
  poller.Wake.notify_one();
}

// ---- the record

// Locks the record's pthread mutex without waiting; EOWNERDEAD is mended
// and reported through *abandoned. Answers whether it is held now.
bool TryLockRecord(SyncRecord* record, bool* abandoned) {
  int result = pthread_mutex_trylock(&record->Lock);
  if (result == EOWNERDEAD) {
    pthread_mutex_consistent(&record->Lock);
    *abandoned = true;
    result = 0;
  }
  return result == 0;
}

void LockRecord(SyncRecord* record) {
  if (pthread_mutex_lock(&record->Lock) == EOWNERDEAD) pthread_mutex_consistent(&record->Lock);
}

bool InitRecord(SyncRecord* record, bool shared, uint32_t magic, LONG count, LONG maximum) {
  pthread_mutexattr_t attributes;
  if (pthread_mutexattr_init(&attributes) != 0) return false;
  pthread_mutexattr_setpshared(&attributes, shared ? PTHREAD_PROCESS_SHARED : PTHREAD_PROCESS_PRIVATE);
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
  const bool made = pthread_mutex_init(&record->Lock, &attributes) == 0;
  pthread_mutexattr_destroy(&attributes);
  if (!made) return false;
  record->OwnerProcess = 0;
  record->OwnerThread = 0;
  record->Recursion = 0;
  record->Maximum = maximum;
  if (sem_init(&record->Count, shared ? 1 : 0, static_cast<unsigned>(count)) != 0) return false;
  __atomic_store_n(&record->Magic, magic, __ATOMIC_RELEASE);
  return true;
}

// The record's magic once its creator has written it; 0 after the patience.
uint32_t AwaitMagic(SyncRecord* record) {
  for (int waited = 0; waited < kJoinPatienceMs; ++waited) {
    const uint32_t magic = __atomic_load_n(&record->Magic, __ATOMIC_ACQUIRE);
    if (magic) return magic;
    usleep(1000);
  }
  return 0;
}

// One handle's view of a record.
class SyncObject : public KernelObject {
 public:
  SyncObject(HandleKind kind, SyncRecord* record, int fd, SharedName name)
      : KernelObject(kind), record_(record), fd_(fd), name_(std::move(name)) {}
  ~SyncObject() override {
    munmap(record_, sizeof(SyncRecord));
    if (fd_ >= 0) {
      ReleaseSharedObject(fd_, name_);
      close(fd_);
    }
  }
  bool IsWaitable() const override { return true; }
  SyncRecord* Record() const { return record_; }

 protected:
  SyncRecord* record_;

 private:
  int fd_;  // -1 for an unnamed object
  SharedName name_;
};

uint32_t ThisProcess() { return static_cast<uint32_t>(getpid()); }

class MutexObject : public SyncObject {
 public:
  using SyncObject::SyncObject;

  bool OwnedHere() const {
    return record_->OwnerThread == GetCurrentThreadId() && record_->OwnerProcess == ThisProcess();
  }
  bool IsSignaled() const override {
    if (OwnedHere()) return true;
    bool abandoned = false;
    if (!TryLockRecord(record_, &abandoned)) {
      WantPolling();
      return false;
    }
    record_->OwnerProcess = ThisProcess();
    record_->OwnerThread = GetCurrentThreadId();
    record_->Recursion = 0;
    abandoned_ = abandoned;
    return true;
  }
  void OnWaitSatisfied() override { record_->Recursion++; }
  bool TakeAbandoned() override {
    const bool abandoned = abandoned_;
    abandoned_ = false;
    return abandoned;
  }
  bool Release() {
    if (!OwnedHere() || record_->Recursion <= 0) return Fail<bool>(ERROR_NOT_OWNER, false);
    if (--record_->Recursion == 0) {
      record_->OwnerThread = 0;
      record_->OwnerProcess = 0;
      pthread_mutex_unlock(&record_->Lock);
    }
    return true;
  }

 private:
  mutable bool abandoned_ = false;  // under WaitLock(), from IsSignaled to TakeAbandoned
};

class SemaphoreObject : public SyncObject {
 public:
  using SyncObject::SyncObject;

  bool IsSignaled() const override {
    if (credit_ == GetCurrentThreadId()) return true;
    if (sem_trywait(&record_->Count) != 0) {
      WantPolling();
      return false;
    }
    credit_ = GetCurrentThreadId();
    return true;
  }
  void OnWaitSatisfied() override { credit_ = 0; }
  bool Release(LONG count, LONG* previous) {
    if (count <= 0) return Fail<bool>(ERROR_INVALID_PARAMETER, false);
    LockRecord(record_);
    int value = 0;
    sem_getvalue(&record_->Count, &value);
    const bool fits = static_cast<int64_t>(value) + count <= record_->Maximum;
    if (fits)
      for (LONG i = 0; i < count; ++i) sem_post(&record_->Count);
    pthread_mutex_unlock(&record_->Lock);
    if (!fits) return Fail<bool>(ERROR_TOO_MANY_POSTS, false);
    if (previous) *previous = value;
    return true;
  }

 private:
  mutable DWORD credit_ = 0;  // the thread that took a count no wait has used yet
};

struct Opened {
  SyncRecord* Record = nullptr;
  int Fd = -1;
  SharedName Name;
  bool Existed = false;
};

// Maps the record of a name (made when `create` and missing) or, for no
// name, a fresh anonymous one. False with the last error set.
bool OpenRecord(const char* name, bool create, uint32_t magic, LONG count, LONG maximum, Opened* out) {
  const bool named = name && *name;
  if (!named) {
    void* at = mmap(nullptr, sizeof(SyncRecord), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return Fail<bool>(ERROR_NOT_ENOUGH_MEMORY, false);
    out->Record = static_cast<SyncRecord*>(at);
    if (!InitRecord(out->Record, false, magic, count, maximum)) {
      munmap(at, sizeof(SyncRecord));
      return Fail<bool>(ERROR_NOT_ENOUGH_MEMORY, false);
    }
    return true;
  }
  if (!NameSharedObject(name, &out->Name)) return false;
  out->Fd = OpenSharedObject(out->Name, create, sizeof(SyncRecord), &out->Existed);
  if (out->Fd < 0) return false;
  struct stat info;
  void* at = MAP_FAILED;
  if (fstat(out->Fd, &info) == 0 && info.st_size >= static_cast<off_t>(sizeof(SyncRecord)))
    at = mmap(nullptr, sizeof(SyncRecord), PROT_READ | PROT_WRITE, MAP_SHARED, out->Fd, 0);
  bool good = at != MAP_FAILED;
  if (good) {
    out->Record = static_cast<SyncRecord*>(at);
    if (!out->Existed)
      good = InitRecord(out->Record, true, magic, count, maximum);
    else
      good = AwaitMagic(out->Record) == magic;
  }
  if (good) return true;
  if (at != MAP_FAILED) munmap(at, sizeof(SyncRecord));
  ReleaseSharedObject(out->Fd, out->Name);
  close(out->Fd);
  return Fail<bool>(ERROR_INVALID_HANDLE, false);
}

template <class T>
HANDLE Register(HandleKind kind, Opened& opened) {
  auto object = std::make_shared<T>(kind, opened.Record, opened.Fd, opened.Name);
  HANDLE handle = RegisterHandle(object);
  if (handle) SetLastError(opened.Existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

}  // namespace
}  // namespace zk

extern "C" {

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName) {
  zk::Opened opened;
  if (!zk::OpenRecord(lpName, true, zk::kMutexMagic, 0, 1, &opened)) return 0;
  // A mutex that existed is joined as it is: the initial owner is ignored.
  if (bInitialOwner && !opened.Existed) {
    bool abandoned = false;
    if (zk::TryLockRecord(opened.Record, &abandoned)) {
      opened.Record->OwnerProcess = zk::ThisProcess();
      opened.Record->OwnerThread = GetCurrentThreadId();
      opened.Record->Recursion = 1;
    }
  }
  return zk::Register<zk::MutexObject>(zk::HandleKind::Mutex, opened);
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR lpName) {
  if (!lpName || !*lpName) return zk::Fail<HANDLE>(ERROR_INVALID_PARAMETER, 0);
  zk::Opened opened;
  if (!zk::OpenRecord(lpName, false, zk::kMutexMagic, 0, 1, &opened)) return 0;
  return zk::Register<zk::MutexObject>(zk::HandleKind::Mutex, opened);
}

BOOL ReleaseMutex(HANDLE hMutex) {
  auto mutex = zk::LookupHandleOf<zk::MutexObject>(hMutex, zk::HandleKind::Mutex);
  if (!mutex) return zk::Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  bool released;
  {
    std::lock_guard<std::mutex> guard(zk::WaitLock());
    released = mutex->Release();
  }
  if (released) zk::NotifyWaiters();
  return released ? TRUE : FALSE;
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCSTR lpName) {
  if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount)
    return zk::Fail<HANDLE>(ERROR_INVALID_PARAMETER, 0);
  zk::Opened opened;
  if (!zk::OpenRecord(lpName, true, zk::kSemaphoreMagic, lInitialCount, lMaximumCount, &opened)) return 0;
  return zk::Register<zk::SemaphoreObject>(zk::HandleKind::Semaphore, opened);
}

HANDLE OpenSemaphoreA(DWORD, BOOL, LPCSTR lpName) {
  if (!lpName || !*lpName) return zk::Fail<HANDLE>(ERROR_INVALID_PARAMETER, 0);
  zk::Opened opened;
  if (!zk::OpenRecord(lpName, false, zk::kSemaphoreMagic, 0, 1, &opened)) return 0;
  return zk::Register<zk::SemaphoreObject>(zk::HandleKind::Semaphore, opened);
}

BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount) {
  auto semaphore = zk::LookupHandleOf<zk::SemaphoreObject>(hSemaphore, zk::HandleKind::Semaphore);
  if (!semaphore) return zk::Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  if (!semaphore->Release(lReleaseCount, lpPreviousCount)) return FALSE;
  zk::NotifyWaiters();
  return TRUE;
}

}  // extern "C"
