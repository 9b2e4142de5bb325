// The page pool on its own: layout from the Init arguments, classes, growth
// at a full region, and the lazy decommit of empty pages.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <vector>

#include "PageAllocator.h"

namespace {

int32_t SystemPageSize() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  return static_cast<int32_t>(system.dwPageSize);
}

// Index of the page that holds a block, counted from its class's region.
int32_t PageIndexOf(const PageAllocator& pool, int32_t classIndex, const void* block) {
  const char* region = pool.GetBase() + classIndex * pool.GetRegionSize();
  return static_cast<int32_t>((static_cast<const char*>(block) - region) / pool.GetPageSize());
}

// After every block is back, each committed page holds nothing but free blocks.
void ExpectAllBlocksFree(PageAllocator& pool) {
  for (int32_t i = 0; i < pool.GetClassCount(); ++i) {
    SizeClassCounters c = pool.GetClassCounters(i);
    EXPECT_EQ(c.CommittedPages * c.BlocksPerPage, c.FreeBlocks) << "class of " << c.BlockSize << " bytes";
    EXPECT_EQ(c.AllocCount, c.ReleaseCount) << "class of " << c.BlockSize << " bytes";
  }
}

struct InitCase {
  int32_t classCount, regionRequest, pageRequest;
  bool ready;
};

TEST(PageAllocatorInit, RejectsArgumentsThatCannotDescribeAReservation) {
  const InitCase cases[] = {
      {16, 65536, 0, true},
      {1, 0, 0, true},              // region of one page
      {0, 65536, 0, false},         // no classes
      {-3, 65536, 0, false},
      {16, -1, 0, false},           // negative region
      {16, 65536, -4096, false},    // negative page
      {2, 1 << 30, 0, false},       // 2^31 bytes: beyond a signed 32-bit size
      {65536, 1 << 20, 0, false},   // 2^36 bytes: wraps in 32 bits
  };
  for (const InitCase& c : cases) {
    PageAllocator pool;
    EXPECT_EQ(c.ready, pool.Init(c.classCount, c.regionRequest, c.pageRequest))
        << c.classCount << ", " << c.regionRequest << ", " << c.pageRequest;
    if (!c.ready) {
      EXPECT_EQ(0, pool.GetReservedSize());
      void* block = pool.Alloc(8);
      EXPECT_FALSE(pool.Contains(block));
      pool.Free(block);
    }
  }
}

TEST(PageAllocatorInit, SecondInitFails) {
  PageAllocator pool;
  ASSERT_TRUE(pool.Init(4, 65536, 0));
  EXPECT_FALSE(pool.Init(8, 65536, 0));
  EXPECT_EQ(4, pool.GetClassCount());
}

TEST(PageAllocatorInit, PageAndRegionAreRoundedDownToPowersOfTwo) {
  if (SystemPageSize() != 4096) GTEST_SKIP() << "cases assume a 4096-byte system page";
  struct Case {
    int32_t regionRequest, pageRequest, pageSize, regionSize;
  };
  const Case cases[] = {
      {1 << 20, 0, 4096, 1 << 20},
      {1 << 20, 1000, 4096, 1 << 20},      // below the system page
      {1 << 20, 4096, 4096, 1 << 20},
      {1 << 20, 3 * 4096, 8192, 1 << 20},  // largest power of two not above
      {1 << 20, 100000, 65536, 1 << 20},
      {1 << 20, 200000, 131072, 1 << 20},  // beyond the reservation alignment
      {100000, 0, 4096, 65536},
      {1000, 0, 4096, 4096},               // at least one page
      {0, 0, 4096, 4096},
      {65536, 3 * 4096, 8192, 65536},
      {4096, 3 * 4096, 8192, 8192},        // a region holds at least one pool page
  };
  for (const Case& c : cases) {
    PageAllocator pool;
    ASSERT_TRUE(pool.Init(4, c.regionRequest, c.pageRequest)) << c.regionRequest << ", " << c.pageRequest;
    EXPECT_EQ(c.pageSize, pool.GetPageSize()) << c.pageRequest;
    EXPECT_EQ(c.regionSize, pool.GetRegionSize()) << c.regionRequest;
    EXPECT_EQ(4 * c.regionSize, pool.GetReservedSize());
    // Pages are found by masking addresses, so the base must be page-aligned.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(pool.GetBase()) % c.pageSize);
  }
}

TEST(PageAllocatorClasses, SizeMapsToTheSmallestClassThatHoldsIt) {
  PageAllocator pool;
  ASSERT_TRUE(pool.Init(16, 65536, 0));
  struct Case {
    uint32_t size;
    int32_t blockSize;  // 0: from the C heap
  };
  const Case cases[] = {{1, 8}, {7, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 24}, {127, 128}, {128, 128}, {129, 0}};
  for (const Case& c : cases) {
    void* block = pool.Alloc(c.size);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(c.blockSize, pool.BlockSizeOf(block)) << c.size;
    EXPECT_EQ(c.blockSize != 0, pool.Contains(block)) << c.size;
    pool.Free(block);
  }
  EXPECT_EQ(nullptr, pool.Alloc(0));
  ExpectAllBlocksFree(pool);
}

TEST(PageAllocatorClasses, ClassesWithFewerThanThreeBlocksPerPageUseTheCHeap) {
  if (SystemPageSize() != 4096) GTEST_SKIP() << "cases assume a 4096-byte system page";
  PageAllocator pool;
  // Classes up to 1368 bytes; (4096 - 16) / 3 = 1360 is the largest that fits three times.
  ASSERT_TRUE(pool.Init(171, 65536, 0));
  EXPECT_EQ(1360, pool.GetMaxPooledSize());
  void* fits = pool.Alloc(1360);
  void* tooLarge = pool.Alloc(1361);
  EXPECT_EQ(1360, pool.BlockSizeOf(fits));
  EXPECT_FALSE(pool.Contains(tooLarge));
  EXPECT_EQ(0, pool.GetClassCounters(170).CommittedPages);
  pool.Free(fits);
  pool.Free(tooLarge);
}

TEST(PageAllocatorClasses, FullRegionFallsBackToTheCHeapUntilBlocksReturn) {
  PageAllocator pool;
  ASSERT_TRUE(pool.Init(1, 0, 0));  // one class of 8 bytes, a region of one page
  const int32_t perPage = pool.GetClassCounters(0).BlocksPerPage;
  std::vector<void*> pooled;
  // The last two free blocks of a class are never handed out.
  for (int32_t i = 0; i < perPage - 2; ++i) {
    pooled.push_back(pool.Alloc(8));
    ASSERT_TRUE(pool.Contains(pooled.back())) << i;
  }
  void* spill = pool.Alloc(8);
  EXPECT_FALSE(pool.Contains(spill));
  EXPECT_EQ(2, pool.GetClassCounters(0).FreeBlocks);
  EXPECT_EQ(1, pool.GetClassCounters(0).CommitCount);  // no page left to try

  pool.Free(pooled.back());
  pooled.back() = pool.Alloc(8);
  EXPECT_TRUE(pool.Contains(pooled.back()));

  pool.Free(spill);
  for (void* block : pooled) pool.Free(block);
  ExpectAllBlocksFree(pool);
}

// Blocks of 1024 bytes: three to a page, so the threshold is 4 free blocks.
TEST(PageAllocatorPages, EmptyPageIsDecommittedOnlyAboveOneAndAHalfPagesOfFreeBlocks) {
  if (SystemPageSize() != 4096) GTEST_SKIP() << "cases assume a 4096-byte system page";
  PageAllocator pool;
  ASSERT_TRUE(pool.Init(128, 65536, 0));
  const int32_t k = 127;
  auto counters = [&] { return pool.GetClassCounters(k); };
  auto page = [&](void* block) { return PageIndexOf(pool, k, block); };
  ASSERT_EQ(3, counters().BlocksPerPage);

  void* x0 = pool.Alloc(1024);  // page 0, its fresh block
  void* x1 = pool.Alloc(1024);  // two free left: page 1 is committed
  void* x2 = pool.Alloc(1024);
  void* x3 = pool.Alloc(1024);  // page 0 is full
  EXPECT_EQ(0, page(x0));
  EXPECT_EQ(1, page(x1));
  EXPECT_EQ(0, page(x2));
  EXPECT_EQ(0, page(x3));
  EXPECT_EQ(2, counters().CommittedPages);

  pool.Free(x0);
  pool.Free(x2);
  pool.Free(x3);  // page 0 empties and becomes the candidate, nothing more
  EXPECT_EQ(5, counters().FreeBlocks);
  EXPECT_EQ(0, counters().DecommitCount);

  void* y0 = pool.Alloc(1024);
  void* y1 = pool.Alloc(1024);  // page 1 is full, page 0 still empty
  EXPECT_EQ(1, page(y0));
  EXPECT_EQ(1, page(y1));
  pool.Free(y0);  // 4 free: not above the threshold
  EXPECT_EQ(0, counters().DecommitCount);
  EXPECT_EQ(2, counters().CommittedPages);
  pool.Free(y1);  // 5 free: page 0 goes
  EXPECT_EQ(1, counters().DecommitCount);
  EXPECT_EQ(1, counters().CommittedPages);
  EXPECT_EQ(2, counters().FreeBlocks);

  void* z = pool.Alloc(1024);  // the lowest uncommitted page is committed again
  EXPECT_EQ(0, page(z));
  EXPECT_EQ(3, counters().CommitCount);
  EXPECT_EQ(2, counters().CommittedPages);

  pool.Free(x1);
  pool.Free(z);
  ExpectAllBlocksFree(pool);
}

// Blocks of 816 bytes: five to a page, threshold 7. The page committed last
// can empty and go while it still has never-used blocks.
TEST(PageAllocatorPages, DecommittedNewestPageTakesItsFreshBlocksAlong) {
  if (SystemPageSize() != 4096) GTEST_SKIP() << "cases assume a 4096-byte system page";
  PageAllocator pool;
  ASSERT_TRUE(pool.Init(102, 65536, 0));
  const int32_t k = 101;
  auto counters = [&] { return pool.GetClassCounters(k); };
  auto page = [&](void* block) { return PageIndexOf(pool, k, block); };
  ASSERT_EQ(5, counters().BlocksPerPage);

  void* a[3];
  for (void*& block : a) block = pool.Alloc(816);  // the fresh blocks of page 0
  void* x = pool.Alloc(816);                       // commits page 1, two fresh blocks stay
  EXPECT_EQ(1, page(x));
  pool.Free(a[0]);
  pool.Free(a[1]);
  pool.Free(x);     // page 1 empties
  pool.Free(a[2]);  // 10 free: page 1 goes, fresh blocks and all
  EXPECT_EQ(1, counters().DecommitCount);
  EXPECT_EQ(5, counters().FreeBlocks);

  void* b[4];
  for (void*& block : b) {
    block = pool.Alloc(816);
    memset(block, 0x11, 816);
  }
  EXPECT_EQ(0, page(b[0]));
  EXPECT_EQ(0, page(b[2]));
  EXPECT_EQ(1, page(b[3]));  // page 1 committed again
  for (void* block : b) pool.Free(block);
  ExpectAllBlocksFree(pool);
}

// Three blocks a page is where the list runs shortest while a page is cut
// out; random churn over regions of two pages commits, decommits and falls
// back to the C heap many times. Every block carries its own mark.
TEST(PageAllocatorPages, ChurnAtThreeBlocksPerPageKeepsBlocksApart) {
  if (SystemPageSize() != 4096) GTEST_SKIP() << "cases assume a 4096-byte system page";
  PageAllocator pool;
  ASSERT_TRUE(pool.Init(170, 8192, 0));
  const int kSlots = 24;
  struct Slot {
    unsigned char* block;
    uint32_t size;
  } slots[kSlots] = {};
  int spilled = 0;
  uint32_t seed = 99;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  auto holds = [](const Slot& s, unsigned char mark) {
    for (uint32_t i = 0; i < s.size; ++i)
      if (s.block[i] != mark) return false;
    return true;
  };
  for (int op = 0; op < 20000; ++op) {
    int i = next() % kSlots;
    Slot& s = slots[i];
    unsigned char mark = static_cast<unsigned char>(i + 1);
    if (s.block) {
      ASSERT_TRUE(holds(s, mark)) << "slot " << i << " at operation " << op;
      pool.Free(s.block);
      s.block = nullptr;
    } else {
      s.size = next() % 2 ? 1024 : 1360;
      s.block = static_cast<unsigned char*>(pool.Alloc(s.size));
      memset(s.block, mark, s.size);
      if (!pool.Contains(s.block)) ++spilled;
    }
  }
  for (Slot& s : slots) pool.Free(s.block);
  EXPECT_GT(spilled, 0);
  EXPECT_GT(pool.GetClassCounters(127).DecommitCount, 0);
  EXPECT_GT(pool.GetClassCounters(169).DecommitCount, 0);
  ExpectAllBlocksFree(pool);
}

TEST(PageAllocatorPages, PoolCountsEveryCallAndSumsItsClasses) {
  PageAllocator pool;
  ASSERT_TRUE(pool.Init(16, 65536, 0));
  void* a = pool.Alloc(8);
  void* b = pool.Alloc(500);         // C heap: counted by the pool, not by a class
  void* c = pool.Realloc(a, 8);      // same block
  void* d = pool.Realloc(c, 64);     // moves: Realloc, Alloc and Free are counted
  pool.Free(d);
  pool.Free(b);
  PoolCounters t = pool.GetPoolCounters();
  EXPECT_EQ(5, t.AllAllocCount);
  EXPECT_EQ(3, t.AllReleaseCount);
  EXPECT_EQ(2, t.AllocCount);
  EXPECT_EQ(2, t.ReleaseCount);
  EXPECT_EQ(16, t.CommitCount);  // the first page of every class
  EXPECT_EQ(16, t.CommittedPages);
  EXPECT_EQ(16 * pool.GetPageSize(), t.UseMemorySize + t.FreeMemorySize);
}

}  // namespace
