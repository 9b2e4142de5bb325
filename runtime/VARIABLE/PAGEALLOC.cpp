// The page-pooled small-block allocator; see PageAllocator.h for the layout.
#include "PageAllocator.h"

#include <windows.h>

#include <limits.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Both arguments are positive.
uint32_t FloorPowerOfTwo(uint32_t v) { return 1u << (31 - __builtin_clz(v)); }
int32_t Log2(uint32_t powerOfTwo) { return __builtin_ctz(powerOfTwo); }

// The page header takes 16 bytes; two listed blocks and one fresh block must
// fit behind it.
const int32_t kPageHeaderSize = sizeof(PageHeader);
const int32_t kMinBlocksPerPage = 3;

// Links block directly before at in a circular list.
void LinkBefore(FreeBlock* block, FreeBlock* at) {
  block->Next = at;
  block->Prev = at->Prev;
  at->Prev->Next = block;
  at->Prev = block;
}

}  // namespace

static_assert(sizeof(PageHeader) == 16, "the page header is four 32-bit words");

// ---------------------------------------------------------------- SizeClass

PageHeader* SizeClass::NextListedPage(PageHeader* page) {
  PageHeader* p = page->Next;
  while (p != page && !p->FirstFree) p = p->Next;
  return p;
}

PageHeader* SizeClass::PrevListedPage(PageHeader* page) {
  PageHeader* p = page->Prev;
  while (p != page && !p->FirstFree) p = p->Prev;
  return p;
}

FreeBlock* SizeClass::PrepareNewPage(PageHeader* page) {
  char* first = FirstBlock(page);
  FreeBlock* b0 = reinterpret_cast<FreeBlock*>(first);
  FreeBlock* b1 = reinterpret_cast<FreeBlock*>(first + BlockSize);
  b0->Next = b0->Prev = b1;
  b1->Next = b1->Prev = b0;
  page->FirstFree = b0;
  page->Used = 0;
  FreshBlock = first + 2 * BlockSize;
  FreshLimit = first + (BlocksPerPage - 1) * BlockSize;
  return b0;
}

bool SizeClass::CommitPage() {
  ++CommitCount;
  // Lowest index first, so that a decommitted page is reused before the
  // region grows any further.
  int32_t index = 0;
  while (index < PagesPerRegion && CommitMap[index]) ++index;
  if (index == PagesPerRegion) return false;
  PageHeader* page = reinterpret_cast<PageHeader*>(RegionBase + (static_cast<uint32_t>(index) << PageShift));
  if (!VirtualAlloc(page, PageSize, MEM_COMMIT, PAGE_READWRITE)) return false;
  CommitMap[index] = 1;

  page->Next = RingAnchor;
  page->Prev = RingAnchor->Prev;
  RingAnchor->Prev->Next = page;
  RingAnchor->Prev = page;

  // The new group goes where ring order puts it: before the group of the next
  // page that has one. Another page always has one, as the list is never
  // shorter than two blocks.
  FreeBlock* at = NextListedPage(page)->FirstFree;
  FreeBlock* b0 = PrepareNewPage(page);
  FreeBlock* b1 = b0->Next;
  b0->Prev = at->Prev;
  at->Prev->Next = b0;
  b1->Next = at;
  at->Prev = b1;

  FreeBlocks += BlocksPerPage;
  --UncommittedPages;
  return true;
}

void SizeClass::DecommitEmptyPage() {
  PageHeader* page = EmptyPage;
  ++DecommitCount;
  CommitMap[PageIndex(page)] = 0;
  if (FreshBlock && PageOf(FreshBlock) == page) FreshBlock = nullptr;

  // An empty page always has listed blocks (its blocks 0 and 1 are never
  // fresh), and the threshold guarantees listed blocks elsewhere too.
  FreeBlock* first = page->FirstFree;
  if (FreeHead == first) FreeHead = PrevListedPage(page)->FirstFree;
  FreeBlock* after = NextListedPage(page)->FirstFree;
  FreeBlock* before = first->Prev;
  before->Next = after;
  after->Prev = before;

  page->Prev->Next = page->Next;
  page->Next->Prev = page->Prev;
  if (RingAnchor == page) RingAnchor = page->Next;

  FreeBlocks -= BlocksPerPage;
  VirtualFree(page, PageSize, MEM_DECOMMIT);
  EmptyPage = nullptr;
  ++UncommittedPages;
}

// ------------------------------------------------------------ PageAllocator

PageAllocator::PageAllocator()
    : ClassCount(0),
      MaxPooled(0),
      ReservedSize(0),
      Classes(nullptr),
      ClassOfSize(nullptr),
      Base(nullptr),
      PageSize(0),
      RegionSize(0),
      PagesPerRegion(0),
      PageMask(0),
      PageShift(0),
      RegionShift(0),
      AllAllocCount(0),
      AllReleaseCount(0),
      Reservation(nullptr) {}

PageAllocator::~PageAllocator() { ReleaseMemory(false); }

bool PageAllocator::Init(int32_t classCount, int32_t regionRequest, int32_t pageRequest) {
  if (Classes || Base) return false;
  if (classCount <= 0 || regionRequest < 0 || pageRequest < 0) return false;

  SYSTEM_INFO system;
  GetSystemInfo(&system);
  uint32_t page = system.dwPageSize;
  if (pageRequest > 0 && FloorPowerOfTwo(pageRequest) > page) page = FloorPowerOfTwo(pageRequest);
  uint32_t region = regionRequest > 0 ? FloorPowerOfTwo(regionRequest) : 0;
  if (region < page) region = page;
  // Every region must lie inside one reservation that a signed 32-bit size
  // can describe; a product that wraps would place regions outside it.
  uint64_t reserved = static_cast<uint64_t>(classCount) * region;
  if (reserved > INT32_MAX) return false;

  ClassCount = classCount;
  PageSize = static_cast<int32_t>(page);
  PageShift = Log2(page);
  PageMask = ~static_cast<uintptr_t>(page - 1);
  RegionSize = static_cast<int32_t>(region);
  RegionShift = Log2(region);
  PagesPerRegion = RegionSize / PageSize;
  ReservedSize = static_cast<int32_t>(reserved);
  int32_t largestFitting = (PageSize - kPageHeaderSize) / kMinBlocksPerPage / 8 * 8;
  int32_t largest = 8 * classCount;
  MaxPooled = largest < largestFitting ? largest : largestFitting;

  Classes = static_cast<SizeClass*>(calloc(classCount, sizeof(SizeClass)));
  ClassOfSize = static_cast<SizeClass**>(malloc((largest + 1) * sizeof(SizeClass*)));
  if (!Classes || !ClassOfSize) {
    ReleaseMemory(false);
    return false;
  }

  char* raw = static_cast<char*>(VirtualAlloc(nullptr, ReservedSize, MEM_RESERVE | MEM_TOP_DOWN, PAGE_NOACCESS));
  // The page of a block is found with one AND, so the base must be aligned to
  // the pool's page, which may be larger than the system's.
  if (raw && (reinterpret_cast<uintptr_t>(raw) & (page - 1))) {
    VirtualFree(raw, 0, MEM_RELEASE);
    raw = static_cast<char*>(
        VirtualAlloc(nullptr, static_cast<uint32_t>(ReservedSize) + page, MEM_RESERVE | MEM_TOP_DOWN, PAGE_NOACCESS));
  }
  if (!raw) {
    ReleaseMemory(false);
    return false;
  }
  Reservation = raw;
  Base = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + page - 1) & PageMask);

  ClassOfSize[0] = nullptr;
  for (int32_t size = 1; size <= largest; ++size) {
    ClassOfSize[size] = &Classes[(size - 1) / 8];
    if (size % 8 == 0 && !InitClass(size / 8 - 1)) {
      ReleaseMemory(false);
      return false;
    }
  }
  return true;
}

bool PageAllocator::InitClass(int32_t index) {
  SizeClass& c = Classes[index];
  c.RegionBase = Base + static_cast<uint32_t>(index) * static_cast<uint32_t>(RegionSize);
  c.BlockSize = 8 * (index + 1);
  c.PageSize = PageSize;
  c.BlocksPerPage = (PageSize - kPageHeaderSize) / c.BlockSize;
  c.ReleaseThreshold = c.BlocksPerPage + c.BlocksPerPage / 2;
  c.PagesPerRegion = PagesPerRegion;
  c.UncommittedPages = PagesPerRegion;
  c.PageMask = PageMask;
  c.PageShift = PageShift;
  // A class too large for three blocks a page never serves a block and so
  // commits nothing: its sizes go to the C heap.
  if (c.BlockSize > MaxPooled) return true;

  c.CommitMap = static_cast<uint8_t*>(calloc(PagesPerRegion, 1));
  if (!c.CommitMap) return false;
  c.CommitCount = 1;
  if (!VirtualAlloc(c.RegionBase, PageSize, MEM_COMMIT, PAGE_READWRITE)) {
    free(c.CommitMap);
    c.CommitMap = nullptr;
    return false;
  }
  c.CommitMap[0] = 1;
  --c.UncommittedPages;
  PageHeader* page = reinterpret_cast<PageHeader*>(c.RegionBase);
  page->Next = page->Prev = page;
  c.RingAnchor = page;
  c.FreeHead = c.PrepareNewPage(page);
  c.FreeBlocks = c.BlocksPerPage;
  return true;
}

void PageAllocator::ReleaseMemory(bool keepAddressRange) {
  if (Classes) {
    for (int32_t i = 0; i < ClassCount; ++i) free(Classes[i].CommitMap);
  }
  free(Classes);
  free(ClassOfSize);
  Classes = nullptr;
  ClassOfSize = nullptr;
  ClassCount = 0;
  MaxPooled = 0;
  if (Reservation) {
    if (keepAddressRange)
      VirtualFree(Base, ReservedSize, MEM_DECOMMIT);
    else
      VirtualFree(Reservation, 0, MEM_RELEASE);
    Reservation = nullptr;
  }
  if (!keepAddressRange) {
    Base = nullptr;
    ReservedSize = 0;
  }
}

void PageAllocator::Teardown() { ReleaseMemory(false); }

void PageAllocator::Retire() { ReleaseMemory(true); }

void* PageAllocator::Alloc(uint32_t size) {
  if (size == 0) return nullptr;
  ++AllAllocCount;
  if (size <= static_cast<uint32_t>(MaxPooled)) {
    std::lock_guard<std::mutex> hold(Lock);
    if (void* block = TakeBlock(size)) return block;
  }
  return malloc(size);
}

void* PageAllocator::TakeBlock(uint32_t size) {
  SizeClass& c = *ClassOfSize[size];
  if (c.FreeBlocks == 2 && (c.UncommittedPages == 0 || !c.CommitPage())) return nullptr;
  ++c.AllocCount;
  --c.FreeBlocks;

  char* block;
  PageHeader* page;
  if (c.FreshBlock) {
    block = c.FreshBlock;
    c.FreshBlock = block == c.FreshLimit ? nullptr : block + c.BlockSize;
    page = c.PageOf(block);
    ++page->Used;
  } else {
    FreeBlock* head = c.FreeHead;
    FreeBlock* next = head->Next;
    head->Prev->Next = next;
    next->Prev = head->Prev;
    c.FreeHead = next;
    page = c.PageOf(head);
    // Without fresh blocks a page's blocks are used or listed, so a full page
    // is one whose group has just lost its last block.
    page->FirstFree = ++page->Used == c.BlocksPerPage ? nullptr : next;
    block = reinterpret_cast<char*>(head);
  }
  if (page == c.EmptyPage) c.EmptyPage = nullptr;
  return block;
}

void* PageAllocator::Realloc(void* block, uint32_t size) {
  ++AllAllocCount;
  if (!Contains(block)) return realloc(block, size);
  int32_t oldSize = BlockSizeOf(block);
  if (oldSize == 0) return nullptr;  // the pool was retired: the block's bytes are gone
  if (size <= static_cast<uint32_t>(oldSize)) return block;
  void* moved = Alloc(size);
  if (!moved) return nullptr;
  memcpy(moved, block, oldSize);
  Free(block);
  return moved;
}

void PageAllocator::Free(void* block) {
  ++AllReleaseCount;
  if (!Contains(block)) {
    free(block);
    return;
  }
  std::lock_guard<std::mutex> hold(Lock);
  if (Classes) ReturnBlock(block);
}

void PageAllocator::ReturnBlock(void* block) {
  SizeClass& c = Classes[static_cast<uint32_t>(static_cast<char*>(block) - Base) >> RegionShift];
  ++c.FreeBlocks;
  ++c.ReleaseCount;
  if (c.EmptyPage && c.FreeBlocks > c.ReleaseThreshold) c.DecommitEmptyPage();

  PageHeader* page = c.PageOf(block);
  FreeBlock* freed = static_cast<FreeBlock*>(block);
  if (--page->Used == 0) c.EmptyPage = page;
  if (FreeBlock* first = page->FirstFree) {
    // Behind the group's first block: the group stays together and its
    // first block stays first.
    freed->Prev = first;
    freed->Next = first->Next;
    first->Next->Prev = freed;
    first->Next = freed;
    return;
  }
  PageHeader* next = SizeClass::NextListedPage(page);
  page->FirstFree = freed;
  if (next == page) {
    freed->Next = freed->Prev = freed;
    c.FreeHead = freed;
  } else {
    LinkBefore(freed, next->FirstFree);
  }
}

int32_t PageAllocator::BlockSizeOf(const void* block) const {
  if (!Classes || !Contains(block)) return 0;
  return Classes[static_cast<uint32_t>(static_cast<const char*>(block) - Base) >> RegionShift].BlockSize;
}

SizeClassCounters PageAllocator::CountersOf(const SizeClass& c) const {
  SizeClassCounters s;
  s.BlockSize = c.BlockSize;
  s.BlocksPerPage = c.BlocksPerPage;
  s.CommitCount = c.CommitCount;
  s.DecommitCount = c.DecommitCount;
  s.AllocCount = c.AllocCount;
  s.ReleaseCount = c.ReleaseCount;
  s.CommittedPages = c.PagesPerRegion - c.UncommittedPages;
  s.FreeBlocks = c.FreeBlocks;
  s.FreeMemorySize = c.FreeBlocks * c.BlockSize;
  s.UseMemorySize = s.CommittedPages * c.PageSize - s.FreeMemorySize;
  return s;
}

SizeClassCounters PageAllocator::GetClassCounters(int32_t index) {
  std::lock_guard<std::mutex> hold(Lock);
  if (index < 0 || index >= ClassCount) return SizeClassCounters();
  return CountersOf(Classes[index]);
}

PoolCounters PageAllocator::GetPoolCounters() {
  std::lock_guard<std::mutex> hold(Lock);
  PoolCounters t = PoolCounters();
  t.AllAllocCount = AllAllocCount;
  t.AllReleaseCount = AllReleaseCount;
  for (int32_t i = 0; i < ClassCount; ++i) {
    SizeClassCounters s = CountersOf(Classes[i]);
    t.AllocCount += s.AllocCount;
    t.ReleaseCount += s.ReleaseCount;
    t.CommitCount += s.CommitCount;
    t.DecommitCount += s.DecommitCount;
    t.CommittedPages += s.CommittedPages;
    t.FreeMemorySize += s.FreeMemorySize;
  }
  t.UseMemorySize = t.CommittedPages * PageSize - t.FreeMemorySize;
  return t;
}
