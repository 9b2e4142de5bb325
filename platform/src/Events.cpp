// Events: manual-reset and auto-reset, optionally named within the process.
#include <windows.h>

#include "HandleTable.h"
#include "LastError.h"

namespace zk {
namespace {

class EventObject : public KernelObject {
 public:
  EventObject(bool manualReset, bool signaled)
      : KernelObject(HandleKind::Event), manualReset_(manualReset), signaled_(signaled) {}

  bool IsWaitable() const override { return true; }
  bool IsSignaled() const override { return signaled_; }
  // An auto-reset event is consumed by the wait it satisfies. The state is a flag, not a count, so
  // two Set calls before a wait still release just one.
  void OnWaitSatisfied() override {
    if (!manualReset_) signaled_ = false;
  }

  // Both called with WaitLock() held.
  void Set() { signaled_ = true; }
  void Reset() { signaled_ = false; }

 private:
  const bool manualReset_;  // stays signalled until ResetEvent
  bool signaled_;           // guarded by WaitLock()
};

std::shared_ptr<EventObject> LookupEvent(HANDLE handle) {
  return LookupHandleOf<EventObject>(handle, HandleKind::Event);
}

}  // namespace
}  // namespace zk

using zk::EventObject;

extern "C" {

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName) {
  auto event = std::make_shared<EventObject>(bManualReset != FALSE, bInitialState != FALSE);
  std::shared_ptr<zk::KernelObject> object = event;
  if (lpName && *lpName) {
    // If the name is already taken, the object holding it comes back instead; the new event is
    // dropped, and the caller's reset mode and initial state have no effect.
    object = zk::NameObject(lpName, event);
    // Names are shared with other kinds of object, so the one found need not be an event.
    if (object->Kind() != zk::HandleKind::Event) return zk::Fail<HANDLE>(ERROR_INVALID_HANDLE, 0);
  }
  HANDLE handle = zk::RegisterHandle(object);
  // Leaves before the line below could replace the failure's error with success.
  if (handle == 0) return 0;
  // As on Windows, the last error tells a caller whether the name was new.
  SetLastError(object == event ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return handle;
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR lpName) {
  if (!lpName || !*lpName) return zk::Fail<HANDLE>(ERROR_INVALID_PARAMETER, 0);
  std::shared_ptr<zk::KernelObject> object = zk::FindNamedObject(lpName);
  if (!object) return zk::Fail<HANDLE>(ERROR_FILE_NOT_FOUND, 0);
  // The kind is checked before a handle exists, so a refusal leaves nothing to close.
  if (object->Kind() != zk::HandleKind::Event) return zk::Fail<HANDLE>(ERROR_INVALID_HANDLE, 0);
  return zk::RegisterHandle(object);
}

BOOL SetEvent(HANDLE hEvent) {
  std::shared_ptr<EventObject> event = zk::LookupEvent(hEvent);
  if (!event) return zk::Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  {
    // The flag changes under the lock that guards it, and the block ends first so that waiters are
    // notified with the lock released.
    std::lock_guard<std::mutex> guard(zk::WaitLock());
    event->Set();
  }
  zk::NotifyWaiters();
  return TRUE;
}

BOOL ResetEvent(HANDLE hEvent) {
  std::shared_ptr<EventObject> event = zk::LookupEvent(hEvent);
  if (!event) return zk::Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  // Clearing the flag cannot satisfy a wait, so nobody is notified.
  std::lock_guard<std::mutex> guard(zk::WaitLock());
  event->Reset();
  return TRUE;
}

}  // extern "C"
