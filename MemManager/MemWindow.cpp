// Paged memory windows, blocks, series and the manager.
#include "MemWindow.h"

#include <string.h>

#include "Engine.h"
#include "pwException.h"
#include "pwMemory.h"

namespace {

// The acquire load pairs with the release store in MakePresent: a thread that sees a unit
// committed also sees the bytes loaded into it.
unsigned char LoadFlags(const unsigned char* flag) { return __atomic_load_n(flag, __ATOMIC_ACQUIRE); }

// The manager singleton; read by the fault path, hence atomic.
std::atomic<pwMemManager*> gManager{nullptr};
// The filter that was installed before ours; faults that no frame serves are passed on to it.
ZelkExceptFilter gPreviousFilter = nullptr;

}  // namespace

// ---------------------------------------------------------------- pwMemFrame

pwMemFrame::pwMemFrame(int32_t size, int32_t granularity) {
  const int32_t page = static_cast<int32_t>(MemPages::Size());
  if (size < 0) throw BadParameters("negative size of memory block");
  Requested = size;
  // Grain keeps the granularity as asked, and Unit is that rounded up to whole pages, since
  // protection can only change by page. A granularity below 1 means one page.
  Grain = granularity < 1 ? page : granularity;
  Unit = static_cast<int32_t>(MemPages::RoundUp(static_cast<uint32_t>(Grain)));
  // Computed in 64 bits so the rounding cannot overflow before the limit is checked. Size 10000
  // with granularity 5000 and 4096-byte pages gives Unit 8192, Rounded 16384, 2 units and 4 pages.
  int64_t rounded = static_cast<int64_t>(Unit) * ((static_cast<int64_t>(size) + Unit - 1) / Unit);
  if (rounded > 0x7FFFF000) throw BadParameters("size of memory block too large");
  Rounded = static_cast<int32_t>(rounded);
  Units = Rounded / Unit;
  Pages = static_cast<int32_t>(static_cast<uint32_t>(Rounded) >> MemPages::Shift());
  // A frame of size 0 is valid but has no units; Reserve answers false for it.
  if (Units > 0) {
    Flags = pwSimpleArray<unsigned char>(Units, 0);
  }
}

// The window must be gone before the frame is, or the manager's page table would keep pointing at
// freed memory.
pwMemFrame::~pwMemFrame() { Close(); }

void pwMemFrame::Close() {
  if (IsConnected()) {
    // Contents are saved only into a file that outlives the storage and may be written. A
    // temporary file is about to be deleted, and changes over a read-only file have no lasting
    // place, so both are dropped.
    pwMemFile* primary = OwnerStorage ? OwnerStorage->Primary() : nullptr;
    if (primary && !primary->DeleteOnClose && !primary->ReadOnly) Release();
    else Drop();
  }
}

unsigned char pwMemFrame::UnitFlags(int32_t unit) const {
  // A unit outside the frame answers 0, the same as one that was not touched.
  if (unit < 0 || unit >= Units) return 0;
  return LoadFlags(Flags.GetPointer() + unit);
}

// Takes address space without loading anything: all units start closed, and the first access to
// each one faults and brings it in through MakePresent. A frame that is already connected keeps
// its window.
bool pwMemFrame::Reserve() {
  MemLockGuard lock;
  if (IsConnected()) return true;
  if (Rounded == 0) return false;
  ZK_PAGED_WINDOW window;
  if (!ZkCreatePagedWindow(static_cast<SIZE_T>(Rounded), &window)) return false;
  Window = window;
  // A reconnected unit starts closed again, keeping only whether it has data.
  for (int32_t i = 0; i < Units; ++i) Flags.GetPointer()[i] &= kUnitHasData;
  // Published last with release order, so a thread that sees the frame connected also sees its
  // window and cleared flags. The pages enter the manager's table after that, and from then on
  // faults find the frame.
  Connected.store(true, std::memory_order_release);
  pwMemManager::Get().Register(this);
  return true;
}

// Gives the window back without saving. Units that had data keep that mark, so after a new Reserve
// they are read from the storage again, without the changes dropped here.
void pwMemFrame::Drop() {
  MemLockGuard lock;
  if (!IsConnected()) return;
  pwMemManager& manager = pwMemManager::Get();
  {
    // Closing the gate waits for loads in progress and holds back new ones. Once it opens, a late
    // fault no longer finds this frame, so the window can be destroyed outside the gate.
    MemGateGuard gate(manager);
    Connected.store(false, std::memory_order_release);
    manager.Unregister(this);
  }
  ZkDestroyPagedWindow(&Window);
  for (int32_t i = 0; i < Units; ++i) Flags.GetPointer()[i] &= kUnitHasData;
}

// Like Drop, but changed units are first written to the owner's storage. Saving happens after the
// frame is disconnected and before the window is destroyed, while the bytes are still mapped.
void pwMemFrame::Release() {
  MemLockGuard lock;
  if (!IsConnected()) return;
  pwMemManager& manager = pwMemManager::Get();
  {
    // No fault may load into the window while it goes away.
    MemGateGuard gate(manager);
    Connected.store(false, std::memory_order_release);
    manager.Unregister(this);
  }
  if (OwnerStorage) {
    const unsigned char* flags = Flags.GetPointer();
    // Saving reads through the fill view, the same one LoadUnit writes through, rather than the
    // view whose protection is switched unit by unit.
    const char* fill = static_cast<const char*>(Window.Fill);
    for (int32_t i = 0; i < Units;) {
      if (!(flags[i] & kUnitDirty)) {
        ++i;
        continue;
      }
      // Neighbouring dirty units are saved by one call: with units 0, 1 and 3 dirty there are two
      // writes, one of two units and one of a single unit.
      int32_t first = i;
      while (i < Units && (flags[i] & kUnitDirty)) ++i;
      int32_t offset = first * Unit;
      OwnerStorage->WriteBack(Offset + offset, fill + offset, (i - first) * Unit);
    }
  }
  ZkDestroyPagedWindow(&Window);
  // Only the has-data mark survives, so a reconnected frame reads the saved bytes back on first
  // access.
  for (int32_t i = 0; i < Units; ++i) Flags.GetPointer()[i] &= kUnitHasData;
}

bool pwMemFrame::SetUnitProtection(int32_t firstUnit, int32_t count, DWORD protect) {
  // Widened before multiplying, as a byte offset can approach 2 GB. Units are whole pages, so the
  // change does not spill into a neighbour.
  return ZkProtectWindowPages(Start() + static_cast<size_t>(firstUnit) * Unit, static_cast<SIZE_T>(count) * Unit,
                              protect) != FALSE;
}

// Fills the unit through the fill view while it is closed, then opens it.
// The caller has claimed the unit (kUnitLoading set).
bool pwMemFrame::LoadUnit(int32_t unit, unsigned char flags, bool write) {
  char* fill = static_cast<char*>(Window.Fill) + static_cast<size_t>(unit) * Unit;
  // A unit that was never written and has no file content is not read; it is simply opened as the
  // new window provides it.
  if ((flags & kUnitHasData) && OwnerStorage) {
    // Leaving here keeps the unit closed, so half-read bytes are not visible to the program.
    if (!OwnerStorage->ReadIn(Offset + unit * Unit, fill, Unit)) return false;
  }
  LoadCount.fetch_add(1);
  // After a read access the unit is opened read-only on purpose: the first write then faults
  // again, and that second fault is what marks the unit dirty.
  return SetUnitProtection(unit, 1, write ? PAGE_READWRITE : PAGE_READONLY);
}

// Brings one unit to the state an access needs. A unit being loaded is waited for, a loaded one is
// at most upgraded to writable, and a closed one is claimed and loaded by a single thread. Callers
// run it between EnterFault and LeaveFault so the window cannot vanish meanwhile.
bool pwMemFrame::MakePresent(int32_t unit, bool write) {
  if (unit < 0 || unit >= Units || !IsConnected()) return false;
  unsigned char* flag = Flags.GetPointer() + unit;
  for (;;) {
    unsigned char flags = LoadFlags(flag);
    if (flags & kUnitLoading) {
      // Wake is sampled before the flag is checked again. If the loader finishes in between, Wake
      // no longer equals `seen` and the wait returns at once instead of sleeping through the
      // wake-up.
      int seen = __atomic_load_n(&Wake, __ATOMIC_ACQUIRE);
      __atomic_fetch_add(&Waiters, 1, __ATOMIC_ACQ_REL);
      if (LoadFlags(flag) & kUnitLoading) WaitOnAddress(&Wake, &seen, sizeof seen, INFINITE);
      __atomic_fetch_sub(&Waiters, 1, __ATOMIC_ACQ_REL);
      continue;
    }
    if (flags & kUnitCommitted) {
      if (!write || (flags & kUnitWritable)) return true;
      // The flags change only after the protection did, so a failed upgrade leaves the unit
      // read-only and unmarked. Two threads upgrading together do no harm, as both steps give the
      // same result twice.
      if (!SetUnitProtection(unit, 1, PAGE_READWRITE)) return false;
      __atomic_fetch_or(flag, kUnitWritable | kUnitDirty | kUnitHasData, __ATOMIC_ACQ_REL);
      return true;
    }
    // Of several threads faulting on the same closed unit, one wins this exchange and loads it;
    // the others go round again and find it loading or loaded.
    if (!__atomic_compare_exchange_n(flag, &flags, static_cast<unsigned char>(flags | kUnitLoading), false,
                                     __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
      continue;
    bool loaded = LoadUnit(unit, flags, write);
    // Starts from the flags before the claim, which drops the loading mark. On failure the unit is
    // back in its old state, and a later access may try again.
    unsigned char after = flags;
    if (loaded) after |= kUnitCommitted | (write ? kUnitWritable | kUnitDirty | kUnitHasData : 0);
    __atomic_store_n(flag, after, __ATOMIC_RELEASE);
    __atomic_fetch_add(&Wake, 1, __ATOMIC_ACQ_REL);
    // A waiter counts itself before it checks the flag again, so one that
    // is not counted yet will see the unit loaded.
    if (__atomic_load_n(&Waiters, __ATOMIC_ACQUIRE)) WakeByAddressAll(&Wake);
    return loaded;
  }
}

// Loads the units under a byte range ahead of use, so that failure comes back as false rather than
// as an access violation. Units loaded before a failure stay loaded. An empty range succeeds even
// on a frame without a window.
bool pwMemFrame::MakeRangePresent(int32_t offset, int32_t n, bool write) {
  if (n <= 0) return true;
  // Written as a subtraction because offset + n could overflow; past this check the sum is known
  // to fit.
  if (!IsConnected() || offset < 0 || offset > Rounded - n) return false;
  pwMemManager& manager = pwMemManager::Get();
  manager.EnterFault();
  bool ok = true;
  // The last unit is found from the last byte, not the end: with 4096-byte units, offset 4000 and
  // n 200 touch units 0 and 1.
  for (int32_t unit = offset / Unit; ok && unit <= (offset + n - 1) / Unit; ++unit) ok = MakePresent(unit, write);
  manager.LeaveFault();
  return ok;
}

bool pwMemFrame::HandleFault(bool write, uintptr_t address) {
  if (!IsConnected()) return false;
  uintptr_t start = reinterpret_cast<uintptr_t>(Window.Start);
  // The lower bound is tested first because the unsigned subtraction would wrap for an address
  // below the window.
  if (address < start || address - start >= static_cast<uintptr_t>(Rounded)) return false;
  return MakePresent(static_cast<int32_t>((address - start) / Unit), write);
}

// Decides whether the next load of each unit reads the storage; units already loaded keep their
// bytes. The updates are atomic because the same flag byte also carries the loading state.
void pwMemFrame::SetHasData(bool on) {
  for (int32_t i = 0; i < Units; ++i) {
    if (on) __atomic_fetch_or(Flags.GetPointer() + i, kUnitHasData, __ATOMIC_ACQ_REL);
    else __atomic_fetch_and(Flags.GetPointer() + i, static_cast<unsigned char>(~kUnitHasData), __ATOMIC_ACQ_REL);
  }
}

// With `write` set, each unit becomes dirty, so a later Release saves the whole window as one run
// even where nothing was changed.
bool pwMemFrame::CommitAll(bool write) {
  if (Units == 0) return true;
  if (!IsConnected()) return false;
  pwMemManager& manager = pwMemManager::Get();
  manager.EnterFault();
  bool ok = true;
  for (int32_t unit = 0; ok && unit < Units; ++unit) ok = MakePresent(unit, write);
  manager.LeaveFault();
  return ok;
}

// ---------------------------------------------------------------- pwMemBlock

pwMemBlock::pwMemBlock(int32_t size, int32_t granularity) : Window(size, granularity) {
  // The units are not marked as having data: a fresh temporary file holds nothing worth reading,
  // so a first access skips the file.
  InitTemporary(false);
  Window.OwnerStorage = this;
  Window.Offset = 0;
  Resize(size);
}

pwMemBlock::pwMemBlock(const char* name, int32_t baseOffset, int32_t size, bool readOnly, int32_t granularity)
    : Window(size, granularity) {
  // The window member is built before this body runs, so a bad size is refused before any file is
  // opened or created.
  InitNamed(name, baseOffset, readOnly, false);
  Window.OwnerStorage = this;
  Window.Offset = baseOffset;
  // The content is already in the file, so the first access to each unit must read it.
  Window.SetHasData(true);
}

// The window first: it may still save into the files.
pwMemBlock::~pwMemBlock() { Window.Close(); }

// ---------------------------------------------------------------- pwMemBlockSeries

pwMemBlockSeries::pwMemBlockSeries() { InitTemporary(true); }

pwMemBlockSeries::pwMemBlockSeries(const char* name, int32_t baseOffset, int32_t frameSize, int32_t frameCount,
                                   bool readOnly) {
  InitNamed(name, baseOffset, readOnly, true);
  if (frameSize < 1 || frameCount < 1)
    throw BadParameters("pwMemBlockSeries: invalid frame size or number of frames");
  FrameSize = frameSize;
  for (int32_t i = 0; i < frameCount; ++i) {
    pwMemFrame* frame = new pwMemFrame(frameSize, 0);
    frame->OwnerStorage = this;
    // Frames follow one another in the file: with base 4096 and frame size 8192, frame 2 starts at
    // 20480. Appending before the ring's head keeps the list in that order.
    frame->Offset = baseOffset + i * frameSize;
    frame->SetHasData(true);
    Append(frame, &Ring);
  }
}

// Frames are deleted here, before the base class deletes the files, because closing a frame may
// still write to them.
pwMemBlockSeries::~pwMemBlockSeries() {
  Node* node = Ring.next;
  while (node != &Ring) {
    Node* next = node->next;
    delete node->frame;
    delete node;
    node = next;
  }
  Ring.next = Ring.previous = &Ring;
  Count = 0;
}

// The ring's own node is the sentinel, so passing it as `before` appends at the end, and an empty
// ring needs no special case.
void pwMemBlockSeries::Append(pwMemFrame* frame, Node* before) {
  Node* node = new Node{before, before->previous, frame};
  before->previous->next = node;
  before->previous = node;
  ++Count;
}

pwMemFrame* pwMemBlockSeries::AddBlock(int32_t size, int32_t position) {
  if (size < 1) throw BadParameters("pwMemBlockSeries:::AddBlock: invalid size");
  // The position affects list order alone; the file space is taken at the end of the storage.
  // Among three frames, position 1 makes the new one second, 0 or less puts it first, and 9 puts
  // it last.
  Node* at = Ring.next;
  for (int32_t i = 0; i < position && at != &Ring; ++i) at = at->next;
  pwMemFrame* frame = new pwMemFrame(size, 0);
  // The storage's own size, not the primary's: a read-only primary does not
  // grow, and two frames must never share file bytes.
  int32_t offset = StorageSize();
  try {
    MemGateGuard gate(pwMemManager::Get());  // the shadow map may be re-made
    Resize(offset + frame->RoundedSize());
  } catch (...) {
    delete frame;
    throw;
  }
  // Owner and offset are set once the storage has grown. With 8192 bytes stored and 4096-byte
  // pages, a frame of 5000 gets offset 8192 and the storage becomes 16384.
  frame->OwnerStorage = this;
  frame->Offset = offset;
  Append(frame, at);
  return frame;
}

// The pointer is only compared until it is found, so an unknown frame gives false. Deleting the
// frame may save it first. Its bytes in the storage are not reclaimed, and the other frames keep
// their offsets.
bool pwMemBlockSeries::RemoveFrame(pwMemFrame* frame) {
  for (Node* node = Ring.next; node != &Ring; node = node->next) {
    if (node->frame != frame) continue;
    node->previous->next = node->next;
    node->next->previous = node->previous;
    delete node;
    --Count;
    delete frame;
    return true;
  }
  return false;
}

// Compares addresses without following `frame`, so it can be asked about one that no longer
// exists.
bool pwMemBlockSeries::Owns(const pwMemFrame* frame) const {
  for (Node* node = Ring.next; node != &Ring; node = node->next)
    if (node->frame == frame) return true;
  return false;
}

// A negative index answers the first frame, an index past the end null.
pwMemFrame* pwMemBlockSeries::FrameAt(int32_t i) const {
  Node* node = Ring.next;
  for (; i > 0 && node != &Ring; --i) node = node->next;
  return node == &Ring ? nullptr : node->frame;
}

// Stops at the first frame that fails, which includes one without a window; frames before it stay
// loaded.
bool pwMemBlockSeries::CommitAll(bool write) {
  for (Node* node = Ring.next; node != &Ring; node = node->next)
    if (!node->frame->CommitAll(write)) return false;
  return true;
}

// ---------------------------------------------------------------- pwMemManager

CRITICAL_SECTION& pwMemManager::Lock() {
  // Allocated once and not freed, so the lock still works while other static objects are
  // destroyed. A critical section can be entered again by its owner, which nested calls such as
  // RemoveAll, Remove and Unregister depend on.
  static CRITICAL_SECTION* lock = [] {
    CRITICAL_SECTION* section = new CRITICAL_SECTION;
    InitializeCriticalSection(section);
    return section;
  }();
  return *lock;
}

pwMemManager::pwMemManager() {
  // One entry per page of a 32-bit address space: with a shift of 12 that is 1 << 20, or 1048576
  // entries. A fault then finds its frame by one lookup, without a lock.
  TableEntries = 1u << (32 - MemPages::Shift());
  Table = static_cast<std::atomic<pwMemFrame*>*>(pwMalloc(TableEntries * sizeof(std::atomic<pwMemFrame*>)));
  memset(static_cast<void*>(Table), 0, TableEntries * sizeof(std::atomic<pwMemFrame*>));
}

pwMemManager::~pwMemManager() {
  // Must come before the table is freed, since closing frames clears their entries in it.
  RemoveAll();
  pwFree(Table);
}

pwMemManager& pwMemManager::Get() {
  pwMemManager* manager = gManager.load(std::memory_order_acquire);
  if (manager) return *manager;
  MemLockGuard lock;
  // Checked again under the lock, as another thread may have created the manager while this one
  // waited.
  manager = gManager.load(std::memory_order_acquire);
  if (!manager) {
    manager = new pwMemManager;
    // Stored before the filter is installed, so the filter finds a manager from its first call.
    gManager.store(manager, std::memory_order_release);
    gPreviousFilter = SetZelkExceptFilter(MemFaultFilter);
  }
  return *manager;
}

// Null until the first Get. The fault filter uses this so that a fault does not create the
// manager.
pwMemManager* pwMemManager::Existing() { return gManager.load(std::memory_order_acquire); }

template <class T>
T* pwMemManager::List(T* storage) {
  Node* node = new Node{&Ring, Ring.previous, storage};
  Ring.previous->next = node;
  Ring.previous = node;
  ++Live;
  return storage;
}

pwMemBlock* pwMemManager::NewBlock(int32_t size, int32_t granularity) {
  MemLockGuard lock;
  // The storage is listed after its constructor has finished, so one that throws leaves the list
  // unchanged. The list then owns it until Remove.
  return List(new pwMemBlock(size, granularity));
}

pwMemBlock* pwMemManager::NewBlock(const char* name, int32_t baseOffset, int32_t size, bool readOnly,
                                   int32_t granularity) {
  MemLockGuard lock;
  return List(new pwMemBlock(name, baseOffset, size, readOnly, granularity));
}

pwMemBlockSeries* pwMemManager::NewSeries() {
  MemLockGuard lock;
  return List(new pwMemBlockSeries);
}

pwMemBlockSeries* pwMemManager::NewSeries(const char* name, int32_t baseOffset, int32_t frameSize,
                                          int32_t frameCount, bool readOnly) {
  MemLockGuard lock;
  return List(new pwMemBlockSeries(name, baseOffset, frameSize, frameCount, readOnly));
}

// A plain address search that does not follow `storage`, which lets callers test a pointer that
// may be stale.
bool pwMemManager::IsLive(const pwMemStorage* storage) const {
  for (Node* node = Ring.next; node != &Ring; node = node->next)
    if (node->storage == storage) return true;
  return false;
}

pwMemBlockSeries* pwMemManager::SeriesOwning(const pwMemFrame* frame) const {
  for (Node* node = Ring.next; node != &Ring; node = node->next) {
    if (!node->storage->IsSeries()) continue;
    // The cast is valid because IsSeries was just asked of a listed, hence living, storage.
    pwMemBlockSeries* series = static_cast<pwMemBlockSeries*>(node->storage);
    if (series->Owns(frame)) return series;
  }
  return nullptr;
}

pwMemBlock* pwMemManager::BlockWithFrame(const pwMemFrame* frame) const {
  for (Node* node = Ring.next; node != &Ring; node = node->next) {
    if (node->storage->IsSeries()) continue;
    pwMemBlock* block = static_cast<pwMemBlock*>(node->storage);
    // A block's frame is a member of the block, so its address identifies the block.
    if (&block->Frame() == frame) return block;
  }
  return nullptr;
}

bool pwMemManager::Remove(pwMemStorage* storage) {
  MemLockGuard lock;
  for (Node* node = Ring.next; node != &Ring; node = node->next) {
    if (node->storage != storage) continue;
    // Unlinked before it is deleted, so the list does not hold a storage that is being destroyed.
    // An unknown pointer is not followed and gives false.
    node->previous->next = node->next;
    node->next->previous = node->previous;
    delete node;
    --Live;
    delete storage;
    return true;
  }
  return false;
}

void pwMemManager::RemoveAll() {
  MemLockGuard lock;
  while (Ring.next != &Ring) Remove(Ring.next->storage);
}

void pwMemManager::Register(pwMemFrame* frame) {
  MemLockGuard lock;
  uintptr_t first = reinterpret_cast<uintptr_t>(frame->Start()) >> MemPages::Shift();
  // Each page of the window gets an entry: with 4096-byte pages, a window of 4 pages at 0x10000000
  // fills entries 0x10000 to 0x10003.
  for (int32_t i = 0; i < frame->PageCount(); ++i) Table[first + i].store(frame, std::memory_order_release);
}

// Needs the window's address, so it has to run before the window is destroyed.
void pwMemManager::Unregister(pwMemFrame* frame) {
  MemLockGuard lock;
  uintptr_t first = reinterpret_cast<uintptr_t>(frame->Start()) >> MemPages::Shift();
  for (int32_t i = 0; i < frame->PageCount(); ++i) {
    pwMemFrame* expected = frame;
    // Clears an entry only if it still names this frame; one that has passed to another frame is
    // left alone.
    Table[first + i].compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
  }
}

pwMemFrame* pwMemManager::FrameAt(uintptr_t address) const {
  return Table[address >> MemPages::Shift()].load(std::memory_order_acquire);
}

// Answers true when the page is now accessible and the access can be repeated. The lookup happens
// after EnterFault, so the frame found cannot be disconnected while it is being served.
bool pwMemManager::HandleFault(bool write, uintptr_t address) {
  EnterFault();
  pwMemFrame* frame = FrameAt(address);
  bool served = frame && frame->HandleFault(write, address);
  if (served) Served.fetch_add(1);
  if (frame && !served && frame->IsConnected() && frame->Owner()) {
    // A unit that cannot be loaded is never handed out as zeros.
    char line[MAX_PATH + 64] = "Memory block: cannot load a page of ";
    const char* name = frame->Owner()->Primary()->Name().CStr();
    size_t used = strlen(line);
    for (size_t i = 0; name[i] && used < sizeof line - 1; ++i) line[used++] = name[i];
    line[used] = 0;
    ZkFaultReport(line);
  }
  LeaveFault();
  return served;
}

void pwMemManager::EnterFault() {
  for (;;) {
    // Counts itself first and looks at the gate second. If the gate is closed, the count is taken
    // back so that CloseGate is not kept waiting, and the thread sleeps until the gate opens and
    // then tries again.
    __atomic_fetch_add(&InFlight, 1, __ATOMIC_ACQ_REL);
    if (__atomic_load_n(&Closed, __ATOMIC_ACQUIRE) == 0) return;
    LeaveFault();
    int closed = 1;
    WaitOnAddress(&Closed, &closed, sizeof closed, INFINITE);
  }
}

void pwMemManager::LeaveFault() {
  __atomic_fetch_sub(&InFlight, 1, __ATOMIC_ACQ_REL);
  // A wake-up is needed only while someone is closing the gate, so the usual path stays cheap.
  if (__atomic_load_n(&Closed, __ATOMIC_ACQUIRE)) WakeByAddressAll(&InFlight);
}

// Returns when no load is in flight. A thread between EnterFault and LeaveFault must not call
// this, as it would wait for its own count.
void pwMemManager::CloseGate() {
  __atomic_store_n(&Closed, 1, __ATOMIC_RELEASE);
  for (;;) {
    int inFlight = __atomic_load_n(&InFlight, __ATOMIC_ACQUIRE);
    if (inFlight == 0) return;
    // The 10 ms limit makes the loop look at the count again even without a wake-up.
    WaitOnAddress(&InFlight, &inFlight, sizeof inFlight, 10);
  }
}

void pwMemManager::OpenGate() {
  // Cleared before waking, so the sleepers in EnterFault find the gate open when they count
  // themselves again.
  __atomic_store_n(&Closed, 0, __ATOMIC_RELEASE);
  WakeByAddressAll(&Closed);
}

int32_t MemFaultFilter(EXCEPTION_POINTERS* information) {
  const EXCEPTION_RECORD* record = information->ExceptionRecord;
  pwMemManager* manager = pwMemManager::Existing();
  // Only continuable access violations are considered. The first parameter is 0 for a read and the
  // second is the address touched; after success the faulting instruction runs again and finds its
  // page.
  if (manager && record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->ExceptionFlags == 0 &&
      record->NumberParameters >= 2 &&
      manager->HandleFault(record->ExceptionInformation[0] != 0, record->ExceptionInformation[1]))
    return EXCEPTION_CONTINUE_EXECUTION;
  return gPreviousFilter ? gPreviousFilter(information) : EXCEPTION_CONTINUE_SEARCH;
}
