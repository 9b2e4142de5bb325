// PageAllocator: the page-pooled small-block heap that a script can switch on
// beside the C heap.
//
// One reservation of address space is cut into N regions of one power-of-two
// size, one region per size class (blocks of 8, 16, ..., 8 x N bytes), laid
// out in class order. So the class of a pooled block is (address - base) >>
// region shift and its page is address & page mask: blocks carry no header,
// and every address outside the reservation is known to be a C-heap block.
// A region is committed one page at a time as its class grows. A page whose
// blocks are all free again is decommitted lazily, only once its class holds
// more than one and a half pages of free blocks, so that traffic at a page
// boundary does not commit and decommit the same page over and over.
//
// A committed page opens with a 16-byte `PageHeader`; blocks of the class
// follow back to back. The committed pages of a class form a circular ring.
// All listed free blocks of a class form one circular doubly linked list,
// grouped by page in ring order, and each page points at the first block of
// its group, so a block is linked in or a page cut out without searching the
// list. The never-used tail of the page committed last ("fresh" blocks) is
// handed out before any listed block: new blocks stay together and older
// pages get the chance to run empty. The list never holds fewer than two
// blocks, which is what lets a class tell "must grow" from its free count
// alone (exactly two free blocks means two listed and no fresh ones).
//
// The layout needs at least three blocks per page (two listed, one fresh), so
// sizes whose class fits fewer are served by the C heap, like sizes above
// 8 x N.
//
// The pool has its own lock: the heap is shared by threads that run outside
// the run time's global lock (file copies, extensions, network threads). The
// lock is held only for the list and ring work, never across a C-heap call.
#pragma once

#include <stdint.h>

#include <atomic>
#include <mutex>

class Variable;

// What a listed free block holds in its first eight bytes.
struct FreeBlock {
  FreeBlock* Next;  // next listed block of the class (circular)
  FreeBlock* Prev;  // previous listed block of the class
};

// The first 16 bytes of every committed page.
struct PageHeader {
  PageHeader* Next;      // next committed page of the class (circular ring)
  PageHeader* Prev;      // previous committed page of the class
  FreeBlock* FirstFree;  // first block of this page's group in the free list, or null
  int32_t Used;          // blocks of this page handed out and not yet returned
};

// One size class: its region, its page ring and its free list.
class SizeClass {
 public:
  // Commits the lowest uncommitted page of the region and makes its blocks
  // available; false when the commit fails.
  bool CommitPage();
  // Decommits the empty-page candidate, which must exist.
  void DecommitEmptyPage();

  // Blocks of a page, the page of a block, and walks along the ring to the
  // nearest page that has listed blocks (the page itself when none other has).
  char* FirstBlock(PageHeader* page) const { return reinterpret_cast<char*>(page + 1); }
  PageHeader* PageOf(const void* block) const {
    return reinterpret_cast<PageHeader*>(reinterpret_cast<uintptr_t>(block) & PageMask);
  }
  static PageHeader* NextListedPage(PageHeader* page);
  static PageHeader* PrevListedPage(PageHeader* page);
  int32_t PageIndex(const PageHeader* page) const {
    return static_cast<int32_t>((reinterpret_cast<const char*>(page) - RegionBase) >> PageShift);
  }
  // Lays out blocks 0 and 1 of a new page as a circle of two and points the
  // fresh block at block 2.
  FreeBlock* PrepareNewPage(PageHeader* page);

  FreeBlock* FreeHead;      // first block of some page's group; the list is never shorter than 2
  PageHeader* RingAnchor;   // a committed page: the first one, moved on when it is decommitted
  char* RegionBase;         // reservation base + class index x region size
  int32_t BlockSize;        // 8 x (class index + 1)
  int32_t PageSize;         // copy of the pool's page size
  int32_t BlocksPerPage;    // (page size - 16) / block size
  int32_t ReleaseThreshold; // free blocks above which the empty-page candidate is decommitted
  int32_t PagesPerRegion;   // copy of the pool's value
  int32_t UncommittedPages; // pages of the region not committed now
  uintptr_t PageMask;       // copy of the pool's value
  int32_t PageShift;        // copy of the pool's value
  int32_t FreeBlocks;       // listed blocks plus fresh blocks
  char* FreshBlock;         // next never-used block of the page committed last, or null
  char* FreshLimit;         // last block of that page (still handed out)
  PageHeader* EmptyPage;    // the page that emptied last, while it stays empty; or null
  uint8_t* CommitMap;       // one byte per page of the region: 1 committed; null for an unused class
  int32_t CommitCount;      // 1 for the first page, raised at every attempt to commit one
  int32_t DecommitCount;    // pages decommitted
  int32_t AllocCount;       // blocks handed out by this class
  int32_t ReleaseCount;     // blocks returned to this class
};

// Counters of one class, as the system object reports them to scripts.
struct SizeClassCounters {
  int32_t BlockSize;        // the class's granularity
  int32_t BlocksPerPage;
  int32_t CommitCount;
  int32_t DecommitCount;
  int32_t AllocCount;
  int32_t ReleaseCount;
  int32_t CommittedPages;   // pages per region - uncommitted pages
  int32_t FreeBlocks;
  int32_t FreeMemorySize;   // free blocks x block size
  int32_t UseMemorySize;    // committed pages x page size - free memory
};

// Counters of the whole pool: its own two counts and the sums over classes.
struct PoolCounters {
  int32_t AllAllocCount;    // every Alloc and Realloc call, served from the pool or not
  int32_t AllReleaseCount;  // every Free call, pooled block or not
  int32_t AllocCount;       // sum of the classes' allocation counts
  int32_t ReleaseCount;     // sum of the classes' release counts
  int32_t CommitCount;
  int32_t DecommitCount;
  int32_t CommittedPages;
  int32_t FreeMemorySize;
  int32_t UseMemorySize;    // committed pages x page size - free memory
};

class PageAllocator {
 public:
  PageAllocator();
  ~PageAllocator();
  PageAllocator(const PageAllocator&) = delete;
  PageAllocator& operator=(const PageAllocator&) = delete;

  // Lays out the pool: classCount classes, regions of the largest power of
  // two not above regionRequest (at least one page), pages of the largest
  // power of two not above pageRequest when that exceeds the system page.
  // False, with nothing left allocated, when the arguments cannot describe a
  // reservation or any step fails.
  bool Init(int32_t classCount, int32_t regionRequest, int32_t pageRequest);
  // Null for size 0; the C heap serves what the pool cannot.
  void* Alloc(uint32_t size);
  void* Realloc(void* block, uint32_t size);
  void Free(void* block);
  // Releases every page, the reservation and the arrays: every pooled block
  // dies with it.
  void Teardown();
  // Like Teardown, but the address range stays reserved without access, so a
  // block that somebody still holds is never mistaken for a C-heap block and
  // no other mapping can take its addresses.
  void Retire();

  bool Contains(const void* block) const {
    return static_cast<uintptr_t>(static_cast<const char*>(block) - Base) < static_cast<uintptr_t>(ReservedSize);
  }
  // The block size of a pooled block; 0 for any other address.
  int32_t BlockSizeOf(const void* block) const;
  int32_t GetClassCount() const { return ClassCount; }
  int32_t GetMaxPooledSize() const { return MaxPooled; }
  int32_t GetPageSize() const { return PageSize; }
  int32_t GetRegionSize() const { return RegionSize; }
  const char* GetBase() const { return Base; }
  int32_t GetReservedSize() const { return ReservedSize; }
  SizeClassCounters GetClassCounters(int32_t index);
  PoolCounters GetPoolCounters();
  // Makes the result a ZelkMemoryAllocStat instance holding the pool's and
  // every class's counters, declaring the two statistics classes through the
  // calling thread's processor when they do not exist yet.
  void GetStat(Variable& result);

 private:
  bool InitClass(int32_t index);
  void ReleaseMemory(bool keepAddressRange);
  // The pool's work on its own memory, called with the lock held.
  void* TakeBlock(uint32_t size);
  void ReturnBlock(void* block);
  SizeClassCounters CountersOf(const SizeClass& cls) const;

  int32_t ClassCount;       // N
  int32_t MaxPooled;        // 8 x N, lowered to the largest block that fits three times in a page
  int32_t ReservedSize;     // N x region size
  SizeClass* Classes;       // N records
  SizeClass** ClassOfSize;  // 8 x N + 1 entries: size s maps to class ceil(s / 8) - 1
  char* Base;               // start of the reserved address space, aligned to the page size
  int32_t PageSize;         // commit unit: a power of two, at least the system page
  int32_t RegionSize;       // address space of one class: a power of two, whole pages
  int32_t PagesPerRegion;
  uintptr_t PageMask;       // ~(page size - 1)
  int32_t PageShift;        // log2 of the page size
  int32_t RegionShift;      // log2 of the region size
  std::atomic<int32_t> AllAllocCount;    // every Alloc and Realloc call; counted outside the lock
  std::atomic<int32_t> AllReleaseCount;  // every Free call
  char* Reservation;        // what VirtualAlloc returned: Base, or below it when Base had to be aligned
  std::mutex Lock;          // guards everything above that changes after Init
};

// The process-wide pool that the system object drives and that HMALLOC,
// HREALLOC and HFREE consult. Creating is done once: while a pool exists,
// later calls change nothing. True when a pool exists after the call.
bool CreateProcessPool(int32_t classCount, int32_t regionRequest, int32_t pageRequest);
// New blocks come from the pool when it exists and this is on.
void SetPooledAllocation(bool on);
bool IsPooledAllocation();
// The pool, or null.
PageAllocator* GetProcessPool();
// Tears the process-wide pool down on request (tests, or a host that knows
// nothing holds pooled blocks any more); no other thread may be using the heap
// meanwhile. Blocks of the pool released later are ignored. The library itself
// never does this at unload: static tables of this and other modules may still
// release pooled blocks while the process exits, so the pool is left to the OS.
void DestroyProcessPool();
