// Paged memory windows, the blocks and series built of them, and the manager
// that owns the page table and the fault filter.
//
// A window (pwMemFrame) is a range of address space cut into units of whole
// pages. Its units are brought in on first touch: a read makes a unit
// present read-only, a write makes it writable and dirty, and dirty units go
// back to the owner's file when the window is released. The bytes come from
// the owner's storage (MemStorage.h) into a second, always writable view of
// the same memory while the unit is still closed; only then is the unit
// opened, so no thread can see a unit before its bytes.
//
// Unit flags are bytes changed atomically: 0x01 committed, 0x04 writable,
// 0x10 dirty, 0x40 has data (the file holds the unit's content), and 0x02
// while one thread loads the unit (the others wait for it on the window's
// wake word). A unit that is present when a thread comes to it is left alone.
//
// Faults arrive in the platform's signal handler, on any thread, at any point
// of its code. So the fault path takes no lock and allocates nothing: it
// finds the window in the page table (one atomic pointer per system page of
// the 32-bit space), claims the unit, reads it with positional reads and
// opens it with mprotect. The module lock guards everything else; changes
// that a fault must not see half done (releasing a window, re-making a
// shadow map) close the manager's fault gate and wait for the faults in
// flight first.
#pragma once

#include <stdint.h>
#include <windows.h>

#include <atomic>

#include "MemStorage.h"
#include "pwSimpleArray.h"

enum : unsigned char {
  kUnitCommitted = 0x01,
  kUnitLoading = 0x02,
  kUnitWritable = 0x04,
  kUnitDirty = 0x10,
  kUnitHasData = 0x40,
};

class pwMemFrame {
 public:
  pwMemFrame(int32_t size, int32_t granularity);
  virtual ~pwMemFrame();

  // Connect: reserves and registers the range. Connecting a connected frame
  // answers true and changes nothing.
  bool Reserve();
  // Disconnect: dirty units written back, the range released.
  void Release();
  // What destruction does: Release, or for a temporary or read-only file
  // the range released without saving.
  void Close();
  // The fault of an access at the address: whether the unit is present now.
  bool HandleFault(bool write, uintptr_t address);
  bool MakePresent(int32_t unit, bool write);
  // Makes the units under [offset, offset + n) present for the access, for
  // the module's own handlers; false when one cannot be loaded.
  bool MakeRangePresent(int32_t offset, int32_t n, bool write);
  void SetHasData(bool on);
  bool CommitAll(bool write);

  bool IsConnected() const { return Connected.load(std::memory_order_acquire); }
  char* Start() const { return static_cast<char*>(Window.Start); }
  int32_t RequestedSize() const { return Requested; }
  int32_t RoundedSize() const { return Rounded; }
  int32_t UnitSize() const { return Unit; }
  int32_t UnitCount() const { return Units; }
  int32_t PageCount() const { return Pages; }
  int32_t Granularity() const { return Grain; }
  int32_t FileOffset() const { return Offset; }
  unsigned char UnitFlags(int32_t unit) const;
  int32_t Loads() const { return LoadCount.load(); }  // units filled so far
  pwMemStorage* Owner() const { return OwnerStorage; }

  pwMemStorage* OwnerStorage = nullptr;  // loads and saves the data; null for none
  int32_t Offset = 0;                    // absolute offset in the owner's primary of byte 0

 private:
  // Releases the range without saving (a temporary or read-only file).
  void Drop();
  bool LoadUnit(int32_t unit, unsigned char flags, bool write);
  bool SetUnitProtection(int32_t firstUnit, int32_t count, DWORD protect);

  std::atomic<bool> Connected{false};  // the range is reserved and registered
  ZK_PAGED_WINDOW Window = {nullptr, nullptr, 0, -1};  // the range and its fill view
  int32_t Rounded;                     // requested size rounded up to whole units
  int32_t Units;                       // Rounded / Unit
  int32_t Pages;                       // Rounded >> page shift
  int32_t Requested;                   // what Len answers
  int32_t Grain;                       // the granularity given, or the page size
  int32_t Unit;                        // Grain rounded up to pages
  pwSimpleArray<unsigned char> Flags;  // per unit, changed with atomics
  int Wake = 0;                        // futex word: bumped when a load ends
  int Waiters = 0;                     // threads waiting on Wake
  std::atomic<int32_t> LoadCount{0};
};

class pwMemBlock : public pwMemStorage {
 public:
  // A temporary block.
  pwMemBlock(int32_t size, int32_t granularity);
  // A block on a named file.
  pwMemBlock(const char* name, int32_t baseOffset, int32_t size, bool readOnly, int32_t granularity);
  ~pwMemBlock() override;
  bool IsSeries() const override { return false; }
  pwMemFrame& Frame() { return Window; }

 private:
  pwMemFrame Window;
};

class pwMemBlockSeries : public pwMemStorage {
 public:
  pwMemBlockSeries();
  pwMemBlockSeries(const char* name, int32_t baseOffset, int32_t frameSize, int32_t frameCount, bool readOnly);
  ~pwMemBlockSeries() override;
  bool IsSeries() const override { return true; }

  pwMemFrame* AddBlock(int32_t size, int32_t position);
  bool RemoveFrame(pwMemFrame* frame);
  bool Owns(const pwMemFrame* frame) const;
  bool CommitAll(bool write);
  int32_t FrameCount() const { return Count; }
  pwMemFrame* FrameAt(int32_t i) const;

 private:
  struct Node {
    Node* next;
    Node* previous;
    pwMemFrame* frame;
  };
  void Append(pwMemFrame* frame, Node* before);

  int32_t FrameSize = 0;
  Node Ring{&Ring, &Ring, nullptr};  // sentinel of the frame list
  int32_t Count = 0;
};

class pwMemManager {
 public:
  pwMemManager();
  ~pwMemManager();

  // The manager; created on first use.
  static pwMemManager& Get();
  // The manager when it exists (the fault path and shut-down ask).
  static pwMemManager* Existing();

  pwMemBlock* NewBlock(int32_t size, int32_t granularity);
  pwMemBlock* NewBlock(const char* name, int32_t baseOffset, int32_t size, bool readOnly, int32_t granularity);
  pwMemBlockSeries* NewSeries();
  pwMemBlockSeries* NewSeries(const char* name, int32_t baseOffset, int32_t frameSize, int32_t frameCount,
                              bool readOnly);
  // Deletes the storage; false when it is not one of the manager's.
  bool Remove(pwMemStorage* storage);
  bool IsLive(const pwMemStorage* storage) const;
  // The live series that owns the frame, or null; the live block whose window
  // it is, or null. Call with the module lock held.
  pwMemBlockSeries* SeriesOwning(const pwMemFrame* frame) const;
  pwMemBlock* BlockWithFrame(const pwMemFrame* frame) const;
  // Deletes every storage left (the module's unloading).
  void RemoveAll();
  int32_t Count() const { return Live; }

  void Register(pwMemFrame* frame);
  void Unregister(pwMemFrame* frame);
  pwMemFrame* FrameAt(uintptr_t address) const;
  uint32_t PageTableEntries() const { return TableEntries; }
  int32_t FaultsServed() const { return Served.load(); }
  // Whether a fault at the address was served.
  bool HandleFault(bool write, uintptr_t address);

  // The gate between faults (and the module's own loads) and the changes they
  // must not see half done. Enter/Leave nest; Close waits for all to leave.
  void EnterFault();
  void LeaveFault();
  void CloseGate();
  void OpenGate();

  // The module lock: a recursive critical section.
  static CRITICAL_SECTION& Lock();

 private:
  struct Node {
    Node* next;
    Node* previous;
    pwMemStorage* storage;
  };
  template <class T>
  T* List(T* storage);

  Node Ring{&Ring, &Ring, nullptr};  // sentinel of the list of live storages
  int32_t Live = 0;
  std::atomic<pwMemFrame*>* Table = nullptr;  // one entry per system page of the 32-bit space
  uint32_t TableEntries = 0;
  int InFlight = 0;  // faults and loads inside the gate
  int Closed = 0;    // futex word: 1 while a change runs
  std::atomic<int32_t> Served{0};  // faults answered with a present unit
};

// Holds the module lock for a scope.
class MemLockGuard {
 public:
  MemLockGuard() { EnterCriticalSection(&pwMemManager::Lock()); }
  ~MemLockGuard() { LeaveCriticalSection(&pwMemManager::Lock()); }
  MemLockGuard(const MemLockGuard&) = delete;
  MemLockGuard& operator=(const MemLockGuard&) = delete;
};

// Holds the fault gate closed for a scope.
class MemGateGuard {
 public:
  explicit MemGateGuard(pwMemManager& manager) : Manager(manager) { Manager.CloseGate(); }
  ~MemGateGuard() { Manager.OpenGate(); }
 private:
  pwMemManager& Manager;
};

// The exception filter chained into the run time's.
int32_t MemFaultFilter(EXCEPTION_POINTERS* information);
