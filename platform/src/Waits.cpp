// Waiting for kernel objects, and closing handles.
//
// Every waitable object keeps its signal state under the one WaitLock(); a
// waiter checks its objects, and when none (or not all) is signalled sleeps on
// the one WaitCondition() until a change or its deadline on the monotonic
// clock. One shared condition wakes more threads than needed, but keeps
// waiting for several objects of any kind simple and correct.
#include <windows.h>

#include <chrono>
#include <vector>

#include "HandleTable.h"
#include "LastError.h"

namespace {

using Clock = std::chrono::steady_clock;

// The objects of a wait, looked up once; empty (last error set) when a handle
// is invalid or names something that cannot be waited for.
std::vector<std::shared_ptr<zk::KernelObject>> LookupWaitables(DWORD count, const HANDLE* handles) {
  std::vector<std::shared_ptr<zk::KernelObject>> objects;
  objects.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    std::shared_ptr<zk::KernelObject> object = zk::LookupHandle(handles[i]);
    if (!object || !object->IsWaitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return {};
    }
    objects.push_back(std::move(object));
  }
  return objects;
}


DWORD Wait(const std::vector<std::shared_ptr<zk::KernelObject>>& objects, bool waitAll,
           DWORD milliseconds) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock<std::mutex> guard(zk::WaitLock());
  for (;;) {
    DWORD result = zk::TrySatisfyWait(objects, waitAll);
    if (result != WAIT_TIMEOUT) return result;
    if (milliseconds == INFINITE) {
      zk::WaitCondition().wait(guard);
    } else if (Clock::now() >= deadline) {
      return WAIT_TIMEOUT;
    } else {
      zk::WaitCondition().wait_until(guard, deadline);
    }
  }
}

}  // namespace

// Under WaitLock(): the WAIT_OBJECT_0-based answer when the wait is satisfied
// now (and the objects consumed), else WAIT_TIMEOUT.
DWORD zk::TrySatisfyWait(const std::vector<std::shared_ptr<zk::KernelObject>>& objects, bool waitAll) {
  if (waitAll) {
    for (const auto& object : objects) {
      if (!object->IsSignaled()) return WAIT_TIMEOUT;
    }
    for (const auto& object : objects) object->OnWaitSatisfied();
    bool abandoned = false;
    for (const auto& object : objects) abandoned = object->TakeAbandoned() || abandoned;
    return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
  }
  for (size_t i = 0; i < objects.size(); ++i) {
    if (objects[i]->IsSignaled()) {
      objects[i]->OnWaitSatisfied();
      return (objects[i]->TakeAbandoned() ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
    }
  }
  return WAIT_TIMEOUT;
}

extern "C" {

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                             DWORD dwMilliseconds) {
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
    return zk::Fail<DWORD>(ERROR_INVALID_PARAMETER, WAIT_FAILED);
  }
  std::vector<std::shared_ptr<zk::KernelObject>> objects = LookupWaitables(nCount, lpHandles);
  if (objects.empty()) return WAIT_FAILED;
  if (bWaitAll) {
    // Windows refuses the same object twice in a wait for all.
    for (size_t i = 0; i < objects.size(); ++i) {
      for (size_t j = i + 1; j < objects.size(); ++j) {
        if (objects[i] == objects[j]) return zk::Fail<DWORD>(ERROR_INVALID_PARAMETER, WAIT_FAILED);
      }
    }
  }
  return Wait(objects, bWaitAll != FALSE, dwMilliseconds);
}

BOOL CloseHandle(HANDLE hObject) {
  std::shared_ptr<zk::KernelObject> object = zk::LookupHandle(hObject);
  if (!object || !object->ClosesWithCloseHandle()) {
    return zk::Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  }
  if (!zk::UnregisterHandle(hObject)) return zk::Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  object->OnHandleClosed();
  return TRUE;
}

}  // extern "C"
