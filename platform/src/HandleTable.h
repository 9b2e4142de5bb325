// Layer-internal: the handle table that gives every kernel object its HANDLE.
//
// A HANDLE is a 32-bit id, not a pointer, so that scripts can keep it in an
// `int`. The low 20 bits hold the slot index plus one, bits 20-30 a generation
// that grows each time a slot is reused, so that a stale handle to a closed
// object is refused (ERROR_INVALID_HANDLE) instead of reaching its successor.
// Bit 31 is always clear: a handle is positive, never 0, never
// INVALID_HANDLE_VALUE and never a pseudo handle (0xFFFFFFFE, ...).
//
// The table holds shared references: a call that looked an object up keeps it
// alive while it works on it, even when another thread closes the handle.
//
// Waitable objects (events, threads, later mutexes, semaphores, processes)
// share one wait mechanism: their signal state is read and changed only under
// WaitLock(), and whoever changes it calls NotifyWaiters() afterwards.
#ifndef ZELK_PLATFORM_SRC_HANDLETABLE_H
#define ZELK_PLATFORM_SRC_HANDLETABLE_H

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zk {

// What a handle names. New kinds are added here as the layer grows.
enum class HandleKind {
  Event,
  Thread,
  Find,    // a FindFirstFileA search; closed with FindClose
  Module,  // the executable or a loaded library; closed with FreeLibrary
  // The window system's objects (windows themselves have a range of their own).
  Menu,
  AcceleratorTable,  // closed with DestroyAcceleratorTable
  Cursor,
  Icon,
  // The drawing layer's objects.
  DC,
  Bitmap,
  Pen,
  Brush,
  Font,
  Palette,
  Region,
  MetaFile,
  EnhMetaFile,
  GlobalBlock,
  // The sound devices (waveInOpen, waveOutOpen, mixerOpen).
  WaveIn,
  WaveOut,
  Mixer,
  ImageList,
  Printer,  // OpenPrinterA; closed with ClosePrinter
  GlContext,  // wglCreateContext; closed with wglDeleteContext
  RegistryKey,  // RegCreateKeyExA / RegOpenKeyExA; closed with RegCloseKey
  Token,  // OpenProcessToken
  Policy,  // LsaOpenPolicy; closed with LsaClose
  VolumeSearch,  // FindFirstVolumeA; closed with FindVolumeClose
  AcmStream,  // acmStreamOpen; closed with acmStreamClose
  // Named objects shared between processes (sync/NamedSync.cpp).
  Mutex,
  Semaphore,
};

// Base of every object a HANDLE names.
class KernelObject {
 public:
  explicit KernelObject(HandleKind kind) : kind_(kind) {}
  virtual ~KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;

  HandleKind Kind() const { return kind_; }

  // Whether CloseHandle may close it (find and module handles have their own
  // closing calls, as on Windows).
  virtual bool ClosesWithCloseHandle() const { return true; }
  // Called by CloseHandle once the handle is gone from the table, for an
  // object that must release threads still using it (a completion port's
  // waiters).
  virtual void OnHandleClosed() {}

  // Waitable objects override these three; the last two are called with
  // WaitLock() held.
  virtual bool IsWaitable() const { return false; }
  virtual bool IsSignaled() const { return false; }
  // What a satisfied wait does to the object (an auto-reset event resets).
  virtual void OnWaitSatisfied() {}
  // After OnWaitSatisfied: whether the wait took the object from an owner
  // that ended without releasing it (WAIT_ABANDONED); the answer is given
  // once.
  virtual bool TakeAbandoned() { return false; }

 private:
  HandleKind kind_;
};

// Under WaitLock(): the answer of a wait for the objects when it is
// satisfied now, the objects consumed (WAIT_OBJECT_0 + i, or
// WAIT_ABANDONED_0 + i for a mutex whose owner died), else WAIT_TIMEOUT.
// WaitForMultipleObjects and the message waits share it.
DWORD TrySatisfyWait(const std::vector<std::shared_ptr<KernelObject>>& objects, bool waitAll);

// Enters the object into the table; 0 (with ERROR_NOT_ENOUGH_MEMORY) when the
// table is full.
HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);

// The object a handle names, or null for 0, stale or unknown handles.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);

// The object when it is of the given kind, else null.
template <class T>
std::shared_ptr<T> LookupHandleOf(HANDLE handle, HandleKind kind) {
  std::shared_ptr<KernelObject> object = LookupHandle(handle);
  if (!object || object->Kind() != kind) return nullptr;
  return std::static_pointer_cast<T>(object);
}

// Removes the handle; false when it names nothing.
bool UnregisterHandle(HANDLE handle);

// Calls visit for every registered object, in handle order, until it answers
// true; returns that handle or 0. The table is locked meanwhile: visit must
// not call back into the table.
HANDLE FindHandle(const std::function<bool(const KernelObject&)>& visit);

// Process-local object names (CreateEventA and friends). FindNamedObject
// gives the live object of that name, or null. NameObject gives the name to
// `candidate` unless a live object has it already, and returns the object
// that has the name afterwards (so a caller that gets back another object
// lost a race and reports ERROR_ALREADY_EXISTS).
std::shared_ptr<KernelObject> FindNamedObject(const std::string& name);
std::shared_ptr<KernelObject> NameObject(const std::string& name,
                                         const std::shared_ptr<KernelObject>& candidate);

// The one lock and condition of all waits.
std::mutex& WaitLock();
void NotifyWaiters();
std::condition_variable& WaitCondition();

}  // namespace zk

#endif
