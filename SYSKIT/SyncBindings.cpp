// The binding records of ZSync, Mutex, Semaphore and CriticalSection, and
// the handlers behind them.
//
// Every ZSync object has one native partner (SyncHandle): the system object,
// the locked flag of this script object's own lock and the name. Named
// mutexes and semaphores are the platform layer's cross-process objects,
// which belong to the creating user alone: the security attributes the
// original library built to open them to everyone are not built here. A
// wait gives the run time's global lock up entirely, so that other script
// threads run meanwhile, and takes it back with the same depth before it
// reports anything.
//
// The run time's end event ends a wait, but it does not lock the object:
// such a wait answers false and leaves the flag clear, since an answer of
// true would let a script believe it owned what it does not.
#include <stdint.h>

#include <new>
#include <string>

#include <windows.h>

#include "Engine.h"
#include "Owner.h"
#include "Processor.h"
#include "ToolsArgs.h"
#include "ToolsBindings.h"
#include "ToolsFrame.h"
#include "ZVConnect.h"
#include "platform/afxwin.h"

namespace systools {
namespace {

const char kClass[] = "ZSync";
const DWORD kFullSemaphoreAccess = 0x1F0003;
const DWORD kAllInput = 0x1FF;
const DWORD kPumpFlags = MWMO_ALERTABLE | MWMO_INPUTAVAILABLE;

// How a wait ended; a failure keeps the system's code for its report.
struct WaitOutcome {
  bool Locked = false;
  bool Failed = false;
  DWORD Error = 0;
};

WaitOutcome Failure() {
  WaitOutcome outcome;
  outcome.Failed = true;
  outcome.Error = GetLastError();
  return outcome;
}

// One message of the waiting thread under the global lock. False when the
// wait is to end: the processor is ending, or a quit arrived (passed on to
// the main window, or posted again, so that the application's loop ends).
bool PumpOneMessage() {
  Owner* owner = GetOwner();
  if (owner) owner->EnterCriticalSection();
  bool goOn = true;
  MSG message;
  if (owner && owner->GetEndFlagStatus()) {
    goOn = false;
  } else if (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      CWnd* main = AfxGetMainWnd();
      if (main && main->GetSafeHwnd())
        PostMessageA(main->GetSafeHwnd(), WM_QUIT, message.wParam, message.lParam);
      else
        PostQuitMessage(static_cast<int>(message.wParam));
      goOn = false;
    } else {
      Engine* engine = dynamic_cast<Engine*>(owner);
      if (!engine || !engine->PreTranslateMessage(&message)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
    }
  }
  if (owner) owner->LeaveCriticalSection();
  return goOn;
}

class SyncHandle : public ZelkAss {
 public:
  explicit SyncHandle(const std::string& name) : Name(name) {}
  ~SyncHandle() override {
    if (Handle) CloseHandle(Handle);
  }
  virtual bool IsValid() { return Handle != 0; }
  // Called without the global lock; `timeout` INFINITE for no limit.
  virtual WaitOutcome Lock(DWORD timeout, bool pump);
  // Called with the global lock; reports its own failures.
  virtual int32_t UnLock() = 0;

  HANDLE Handle = 0;
  int Locked = 0;
  std::string Name;
  // Successful locks not yet given back; a mutex is owned once per lock.
  int Takes = 0;

 private:
  WaitOutcome Take() {
    Locked = 1;
    ++Takes;
    WaitOutcome outcome;
    outcome.Locked = true;
    return outcome;
  }
};

WaitOutcome SyncHandle::Lock(DWORD timeout, bool pump) {
  if (!Handle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return Failure();
  }
  if (timeout == 0) {
    const DWORD answer = WaitForSingleObject(Handle, 0);
    if (answer == WAIT_OBJECT_0 || answer == WAIT_ABANDONED) return Take();
    if (answer == WAIT_FAILED) return Failure();
    return WaitOutcome();
  }
  HANDLE handles[2] = {Handle, GetEndZelkEvent()};
  const DWORD count = handles[1] ? 2 : 1;
  DWORD remaining = timeout;
  DWORD start = GetTickCount();
  for (;;) {
    const DWORD answer = pump ? MsgWaitForMultipleObjectsEx(count, handles, remaining, kAllInput, kPumpFlags)
                              : WaitForMultipleObjects(count, handles, FALSE, remaining);
    if (answer == WAIT_OBJECT_0 || answer == WAIT_ABANDONED_0) return Take();
    if (answer == WAIT_OBJECT_0 + 1 && count == 2) return WaitOutcome();
    if (answer == WAIT_TIMEOUT) return WaitOutcome();
    if (answer == WAIT_FAILED) return Failure();
    if (pump && answer == WAIT_OBJECT_0 + count && !PumpOneMessage()) return WaitOutcome();
    if (timeout != INFINITE) {
      const DWORD now = GetTickCount();
      const DWORD elapsed = now - start;
      remaining = elapsed >= remaining ? 0 : remaining - elapsed;
      start = now;
    }
  }
}

class MutexHandle : public SyncHandle {
 public:
  using SyncHandle::SyncHandle;
  // Every lock still held is given back, not only the last: a script that
  // locked twice and unlocked once would otherwise leave the mutex owned
  // until its thread ends, and other processes waiting.
  ~MutexHandle() override {
    if (Handle)
      while (Takes-- > 0) ReleaseMutex(Handle);
  }
  int32_t UnLock() override {
    if (!Locked) return 0;
    if (ReleaseMutex(Handle)) {
      Locked = 0;
      if (Takes > 0) --Takes;
    } else {
      SHELL_SYSTEM_ERROR();
    }
    return 0;
  }
};

class SemaphoreHandle : public SyncHandle {
 public:
  using SyncHandle::SyncHandle;
  int32_t UnLock() override {
    LONG previous = 0;
    if (!ReleaseSemaphore(Handle, 1, &previous)) {
      SHELL_SYSTEM_ERROR();
      return -1;
    }
    Locked = 0;
    return previous;
  }
};

typedef BOOL(WINAPI* TryEnterFunction)(LPCRITICAL_SECTION);

class CriticalSectionHandle : public SyncHandle {
 public:
  CriticalSectionHandle() : SyncHandle("CriticalSection") { InitializeCriticalSection(&Section); }
  ~CriticalSectionHandle() override { DeleteCriticalSection(&Section); }
  bool IsValid() override { return true; }

  WaitOutcome Lock(DWORD timeout, bool) override {
    if (timeout == INFINITE) {
      EnterCriticalSection(&Section);
      return Entered();
    }
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    TryEnterFunction tryEnter =
        kernel ? reinterpret_cast<TryEnterFunction>(GetProcAddress(kernel, "TryEnterCriticalSection")) : nullptr;
    if (kernel) FreeLibrary(kernel);
    WaitOutcome outcome;
    if (!tryEnter) {
      MissingKernel = true;
      return outcome;
    }
    if (tryEnter(&Section)) return Entered();
    if (timeout == 0) {
      SetLastError(ERROR_BUSY);
      return Failure();
    }
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeout) {
      Sleep(1);
      if (tryEnter(&Section)) return Entered();
    }
    return outcome;
  }

  int32_t UnLock() override {
    const int32_t before = Nesting;
    if (Nesting > 0) {
      --Nesting;
      LeaveCriticalSection(&Section);
    }
    if (Nesting == 0) Locked = 0;
    return before > 0 ? before : 1;
  }

  bool MissingKernel = false;

 private:
  WaitOutcome Entered() {
    ++Nesting;
    Locked = 1;
    WaitOutcome outcome;
    outcome.Locked = true;
    return outcome;
  }

  CRITICAL_SECTION Section;
  int32_t Nesting = 0;
};

SyncHandle* PartnerOf(VarRegister* args, int count) { return ZkPartnerOf<SyncHandle>(Self(args, count), kClass); }

// The first lock of a new object: a try, under the global lock.
void LockAtOnce(SyncHandle& sync) {
  const WaitOutcome outcome = sync.Lock(0, false);
  if (outcome.Failed && sync.Handle) {
    SetLastError(outcome.Error);
    SHELL_SYSTEM_ERROR();
  }
}

bool IsBoolean(VarRegister& reg) { return Designated(reg).GetType() == ZV_BOOLEAN; }

// ---- ZSync

void New(VarRegister&, VarRegister*, int, void*) {
  ShellServiceErrorText(INI_FILE_ERROR, "You can't create object of class ZSync.");
}

// An object whose constructor failed has no partner: nothing to report.
void Delete(VarRegister&, VarRegister* args, int count, void*) {
  SyncHandle* sync = dynamic_cast<SyncHandle*>(ZkPartnerOfObject(ZkObjectOf(Self(args, count).GetVar())));
  if (!sync) return;
  sync->BreakJoint();
  delete sync;
}

void IsValid(VarRegister& result, VarRegister* args, int count, void*) {
  if (SyncHandle* sync = PartnerOf(args, count)) SetBoolean(result, sync->IsValid());
}

void IsLocked(VarRegister& result, VarRegister* args, int count, void*) {
  if (SyncHandle* sync = PartnerOf(args, count)) SetBoolean(result, sync->Locked != 0);
}

void Lock(VarRegister& result, VarRegister* args, int count, void*) {
  SyncHandle* sync = PartnerOf(args, count);
  if (!sync) return;
  int32_t timeout = 0;
  bool pump = true;
  if (count >= 2) timeout = static_cast<int>(Designated(args[0]));
  if (count >= 3) pump = Designated(args[1]).IsTrue() != 0;
  const DWORD limit = timeout < 0 ? INFINITE : static_cast<DWORD>(timeout);
  Owner* owner = GetOwner();
  const int depth = owner ? owner->SysLeaveCriticalSection() : 0;
  const WaitOutcome outcome = sync->Lock(limit, pump);
  if (owner) owner->SysEnterCriticalSection(depth);
  if (auto* section = dynamic_cast<CriticalSectionHandle*>(sync)) {
    if (section->MissingKernel) {
      section->MissingKernel = false;
      ZelkError(ERR_CANT_LOAD_MODULE, "kernel32.dll");
    }
  }
  if (outcome.Failed) {
    SetLastError(outcome.Error);
    SHELL_SYSTEM_ERROR();
  }
  SetBoolean(result, outcome.Locked);
}

void UnLock(VarRegister& result, VarRegister* args, int count, void*) {
  if (SyncHandle* sync = PartnerOf(args, count)) SetInt(result, sync->UnLock());
}

// ---- the constructors

// Joins a new partner to the script object; false (error 43) when it could
// not be made.
bool Joined(SyncHandle* sync, Variable& self, void* context) {
  if (!sync) {
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, kClass);
    return false;
  }
  sync->Join(&self, context);
  return true;
}

void NewMutex(VarRegister&, VarRegister* args, int count, void* context) {
  if (!ZkHandlerObject(Self(args, count), kClass)) return;
  const int optional = count - 2;
  if (optional > 1 || (optional == 1 && !IsBoolean(args[1]))) {
    ZelkError(ERR_WRONG_PARAMETERS, kClass);
    return;
  }
  const bool lockAtOnce = optional == 1 && Designated(args[1]).IsTrue();
  MutexHandle* mutex = new (std::nothrow) MutexHandle(TextArgument(args[0]));
  if (!Joined(mutex, Self(args, count).GetVar(), context)) return;
  mutex->Handle = CreateMutexA(nullptr, FALSE, mutex->Name.c_str());
  if (!mutex->Handle) {
    SHELL_SYSTEM_ERROR();
    return;
  }
  if (lockAtOnce) LockAtOnce(*mutex);
}

void NewSemaphore(VarRegister&, VarRegister* args, int count, void* context) {
  if (!ZkHandlerObject(Self(args, count), kClass)) return;
  bool hasCount = false, hasLock = false, lockAtOnce = true;
  int32_t initial = 0;
  for (int i = 1; i < count - 1; ++i) {
    Variable& value = Designated(args[i]);
    if (value.GetType() == ZV_INT) {
      if (hasCount || value.GetLong() < 0) {
        ZelkError(ERR_WRONG_PARAMETERS, kClass);
        return;
      }
      hasCount = true;
      initial = value.GetLong();
    } else if (value.GetType() == ZV_BOOLEAN) {
      if (hasLock) {
        ZelkError(ERR_WRONG_PARAMETERS, kClass);
        return;
      }
      hasLock = true;
      lockAtOnce = value.IsTrue() != 0;
    }
  }
  SemaphoreHandle* semaphore = new (std::nothrow) SemaphoreHandle(TextArgument(args[0]));
  if (!Joined(semaphore, Self(args, count).GetVar(), context)) return;
  const char* name = semaphore->Name.c_str();
  semaphore->Handle = hasCount ? CreateSemaphoreA(nullptr, initial, initial, name)
                               : OpenSemaphoreA(kFullSemaphoreAccess, FALSE, name);
  if (!semaphore->Handle) SHELL_SYSTEM_ERROR();
  if (lockAtOnce && semaphore->Handle) LockAtOnce(*semaphore);
}

void NewCriticalSection(VarRegister&, VarRegister* args, int count, void* context) {
  if (!ZkHandlerObject(Self(args, count), kClass)) return;
  Joined(new (std::nothrow) CriticalSectionHandle(), Self(args, count).GetVar(), context);
}

const CFuncDef kRecords[] = {
    {New, "ZSync::ZSync( void )"},
    {Delete, "ZSync::~ZSync( void )"},
    {IsValid, "ZSync::IsValid( void )"},
    {IsLocked, "ZSync::IsLocked( void )"},
    {Lock, "ZSync::Lock( void )"},
    {Lock, "ZSync::Lock( int )"},
    {Lock, "ZSync::Lock( int, boolean )"},
    {UnLock, "ZSync::UnLock( void )"},
    {NewMutex, "Mutex::Mutex( refer object String, ... )"},
    {NewSemaphore, "Semaphore::Semaphore( refer object String, ... )"},
    {NewCriticalSection, "CriticalSection::CriticalSection( void )"},
};

}  // namespace
}  // namespace systools

ZkBindingGroup SyncBindings() {
  return ZkBindingGroup{systools::kRecords, static_cast<int>(sizeof systools::kRecords / sizeof systools::kRecords[0])};
}
