// The shared heap's entry points over the C heap and over the process-wide
// pool, the string duplicators and the conversions beside them.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "PageAllocator.h"
#include "ZelkHeap.h"

namespace {

// Each test starts from a process without a pool and leaves none behind.
class CHeap : public ::testing::Test {
 protected:
  // The pool belongs to the process, not to a test object, so one left by an earlier test has to
  // go before this test starts.
  void SetUp() override { DestroyProcessPool(); }
  void TearDown() override { DestroyProcessPool(); }
};

// Sixteen classes, 8 to 128 bytes, pooled allocation on.
class PooledHeap : public CHeap {
 protected:
  void SetUp() override {
    CHeap::SetUp();
    // The pool must exist before allocation is switched to it, since switching on without one has
    // no effect. The fatal assertion keeps the test body from running with a null pool.
    ASSERT_TRUE(CreateProcessPool(16, 65536, 0));
    SetPooledAllocation(true);
    pool = GetProcessPool();
  }
  // Classes are 8 bytes apart, so a block size maps to an index: 8 gives 0, 24 gives 2 and 128
  // gives 15. Pass a multiple of 8 from 8 to 128.
  SizeClassCounters Class(int32_t blockSize) { return pool->GetClassCounters(blockSize / 8 - 1); }

  // Taken once during set-up; a test that destroys the pool must ask GetProcessPool again instead
  // of using this.
  PageAllocator* pool = nullptr;
};

void Fill(void* block, int bytes, unsigned char value) { memset(block, value, bytes); }

// Compares byte by byte with the mark Fill wrote; the count must not exceed what was filled.
bool Holds(const void* block, int bytes, unsigned char value) {
  const unsigned char* p = static_cast<const unsigned char*>(block);
  for (int i = 0; i < bytes; ++i)
    if (p[i] != value) return false;
  return true;
}

// ------------------------------------------------------------------ C heap

TEST_F(CHeap, ZeroBytesGiveABlock) {
  // The C heap path gives a block for zero bytes, unlike the pool, which returns null for the same
  // call.
  void* block = HMALLOC(0);
  EXPECT_NE(nullptr, block);
  HFREE(block);
}

TEST_F(CHeap, NegativeSizesFailAndLeaveTheBlock) {
  EXPECT_EQ(nullptr, HMALLOC(-1));
  void* block = HMALLOC(16);
  Fill(block, 16, 0x5a);
  // A refused resize returns null but does not release the block, so the caller still owns it and
  // must free it.
  EXPECT_EQ(nullptr, HREALLOC(block, -8));
  EXPECT_TRUE(Holds(block, 16, 0x5a));
  HFREE(block);
}

TEST_F(CHeap, ResizeToZeroReleasesOnce) {
  void* block = HMALLOC(100);
  // Resizing to zero is the release itself. The null result is no failure, and the block must not
  // be freed again.
  EXPECT_EQ(nullptr, HREALLOC(block, 0));
  EXPECT_EQ(nullptr, HREALLOC(nullptr, 0));
  HFREE(nullptr);
}

TEST_F(CHeap, ResizeKeepsTheBytes) {
  void* block = HMALLOC(10);
  Fill(block, 10, 0x33);
  block = HREALLOC(block, 5000);
  ASSERT_NE(nullptr, block);
  // The resize carries over the first 10 bytes; the content beyond them is undefined and is not
  // checked.
  EXPECT_TRUE(Holds(block, 10, 0x33));
  HFREE(block);
}

TEST_F(CHeap, PoolCannotBeSwitchedOnBeforeItExists) {
  SetPooledAllocation(true);
  EXPECT_FALSE(IsPooledAllocation());
  // A pool with zero classes is refused, and nothing half-built is left behind.
  EXPECT_FALSE(CreateProcessPool(0, 65536, 0));
  EXPECT_EQ(nullptr, GetProcessPool());
}

// -------------------------------------------------------------- page pool

TEST_F(PooledHeap, LargestPooledSizeAndOneMore) {
  void* last = HMALLOC(128);
  // One byte past the largest class, so the request is served by the C heap while the pool stays
  // on.
  void* beyond = HMALLOC(129);
  EXPECT_EQ(128, pool->BlockSizeOf(last));
  EXPECT_FALSE(pool->Contains(beyond));
  HFREE(beyond);  // reaches the C heap through the pool
  HFREE(last);
  EXPECT_EQ(1, Class(128).ReleaseCount);
  // The pool-wide count includes the release it passed on to the C heap, whereas the class count
  // above covers its own block alone.
  EXPECT_EQ(2, pool->GetPoolCounters().AllReleaseCount);
}

TEST_F(PooledHeap, SmallSizesShareClasses) {
  const struct {
    // Sizes round up to the next multiple of 8: 8 still fits the first class, 9 needs 16 and 25
    // needs 32.
    int size, blockSize;
  } cases[] = {{1, 8}, {4, 8}, {8, 8}, {9, 16}, {24, 24}, {25, 32}};
  for (const auto& c : cases) {
    void* block = HMALLOC(c.size);
    EXPECT_EQ(c.blockSize, pool->BlockSizeOf(block)) << c.size;
    HFREE(block);
  }
}

TEST_F(PooledHeap, ZeroBytesFailButHNewAsksForFour) {
  EXPECT_EQ(nullptr, HMALLOC(0));
  void* block = HNEW(0);
  // HNEW raises the zero to 4 bytes, which fall into the 8-byte class.
  EXPECT_EQ(8, pool->BlockSizeOf(block));
  HDELETE(block);
  HDELETE(nullptr);
}

TEST_F(PooledHeap, ResizeWithinTheClassKeepsTheBlock) {
  void* block = HMALLOC(9);
  // 9 bytes were served from the 16-byte class, so there is room for 16 without moving.
  EXPECT_EQ(block, HREALLOC(block, 16));
  EXPECT_EQ(block, HREALLOC(block, 3));  // blocks never shrink into a smaller class
  EXPECT_EQ(16, pool->BlockSizeOf(block));
  HFREE(block);
}

TEST_F(PooledHeap, ResizeBeyondTheClassCopiesAndFreesTheOldBlock) {
  // Baseline for the check that the old block returns to its class once the data has moved.
  const int32_t freeBefore = Class(16).FreeBlocks;
  void* block = HMALLOC(16);
  Fill(block, 16, 0xa7);
  // 17 bytes no longer fit the 16-byte class: a 24-byte block is taken, the bytes are copied and
  // the old block is released.
  void* grown = HREALLOC(block, 17);
  ASSERT_NE(block, grown);
  EXPECT_EQ(24, pool->BlockSizeOf(grown));
  EXPECT_TRUE(Holds(grown, 16, 0xa7));
  EXPECT_EQ(freeBefore, Class(16).FreeBlocks);
  EXPECT_EQ(1, Class(16).ReleaseCount);

  void* large = HREALLOC(grown, 1000);  // beyond the pool: to the C heap
  EXPECT_FALSE(pool->Contains(large));
  EXPECT_TRUE(Holds(large, 16, 0xa7));
  // Moving out to the C heap also hands the 24-byte block back to its class.
  EXPECT_EQ(1, Class(24).ReleaseCount);
  HFREE(large);
}

TEST_F(PooledHeap, ResizeToZeroReleasesEitherKind) {
  void* pooled = HMALLOC(40);
  void* foreign = HMALLOC(400);
  EXPECT_EQ(nullptr, HREALLOC(pooled, 0));
  EXPECT_EQ(nullptr, HREALLOC(foreign, 0));
  // The pooled block went back to its class; the 400-byte one never belonged to a class.
  EXPECT_EQ(1, Class(40).ReleaseCount);
}

TEST_F(PooledHeap, SwitchedOffPoolStillServesItsOwnBlocks) {
  void* pooled = HMALLOC(24);
  // The switch decides where new blocks come from. Existing blocks are recognised by address, so
  // the resize and free below still reach the pool.
  SetPooledAllocation(false);
  void* foreign = HMALLOC(24);
  EXPECT_FALSE(pool->Contains(foreign));
  EXPECT_EQ(pooled, HREALLOC(pooled, 20));
  HFREE(pooled);
  HFREE(foreign);
  EXPECT_EQ(1, Class(24).ReleaseCount);
}

TEST_F(PooledHeap, PoolIsCreatedOnlyOnce) {
  // Creating again reports success but ignores the new arguments, which is why the class count
  // stays 16 and does not become 4.
  EXPECT_TRUE(CreateProcessPool(4, 4096, 0));
  EXPECT_EQ(pool, GetProcessPool());
  EXPECT_EQ(16, GetProcessPool()->GetClassCount());
}

TEST_F(PooledHeap, BlocksOfATornDownPoolAreIgnored) {
  void* block = HMALLOC(8);
  ASSERT_TRUE(pool->Contains(block));
  DestroyProcessPool();
  EXPECT_FALSE(IsPooledAllocation());
  // The address belonged to the destroyed pool, so the free must do nothing and the resize must
  // return null; handing it to the C heap would free memory that heap never gave out.
  HFREE(block);
  EXPECT_EQ(nullptr, HREALLOC(block, 64));

  ASSERT_TRUE(CreateProcessPool(16, 65536, 0));
  HFREE(block);
  // The new pool must not book the old block as a release of its own.
  EXPECT_EQ(0, GetProcessPool()->GetPoolCounters().AllReleaseCount);
}

// Four threads allocate, resize and free at once; every block carries its
// owner's mark, so a block handed out twice or overlapping another shows.
class SharedPool : public CHeap {};

TEST_F(SharedPool, FourThreadsAllocateResizeAndFreeAtOnce) {
  ASSERT_TRUE(CreateProcessPool(8, 16384, 0));  // 8 to 64 bytes, four pages a class
  SetPooledAllocation(true);
  const int kThreads = 4, kOperations = 50000, kSlots = 256;
  // One element per thread, written by that thread alone and read after the joins, so no lock is
  // needed.
  std::vector<int> failures(kThreads, 0);
  auto work = [&](int thread) {
    struct Slot {
      unsigned char* block;
      int size;
    };
    std::vector<Slot> slots(kSlots, Slot{nullptr, 0});
    // A fixed seed per thread makes each thread's sequence of requests repeatable; what varies
    // between runs is the interleaving.
    uint32_t seed = 12345u + 7919u * thread;
    // Linear congruential generator with unsigned wrap-around. The shift drops the lowest bits,
    // which have short periods in such a generator.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    // About one request in ten asks for 65 to 264 bytes, beyond the largest class of 64, so blocks
    // also cross between pool and C heap.
    auto pickSize = [&] { return next() % 10 == 0 ? 65 + static_cast<int>(next() % 200) : 1 + static_cast<int>(next() % 64); };
    for (int op = 0; op < kOperations; ++op) {
      Slot& s = slots[next() % kSlots];
      // Each thread has 64 marks of its own, thread 1 using 64 to 127, for instance. Slots 64
      // apart in one thread share a mark, so an overlap between those two would go unnoticed.
      unsigned char mark = static_cast<unsigned char>(thread * 64 + (&s - slots.data()) % 64);
      if (!s.block) {
        s.size = pickSize();
        s.block = static_cast<unsigned char*>(HMALLOC(s.size));
        if (!s.block) ++failures[thread];
        else Fill(s.block, s.size, mark);
        continue;
      }
      // Checked before the block is resized or freed, so damage done by another owner since the
      // last visit is counted.
      if (!Holds(s.block, s.size, mark)) ++failures[thread];
      if (next() % 3 == 0) {
        int size = pickSize();
        unsigned char* resized = static_cast<unsigned char*>(HREALLOC(s.block, size));
        // Only the shorter of the old and new sizes is defined after a resize: going from 100 to
        // 20 bytes, 20 are compared.
        if (!resized || !Holds(resized, size < s.size ? size : s.size, mark)) ++failures[thread];
        s.block = resized;
        s.size = size;
        if (s.block) Fill(s.block, s.size, mark);
      } else {
        HFREE(s.block);
        s.block = nullptr;
      }
    }
    // Empties the slots still in use, without which the counter checks below would fail; empty
    // slots hold null, which HFREE accepts.
    for (Slot& s : slots) HFREE(s.block);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
  for (std::thread& t : threads) t.join();

  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(0, failures[t]) << "thread " << t;
  PageAllocator* pool = GetProcessPool();
  for (int32_t i = 0; i < pool->GetClassCount(); ++i) {
    SizeClassCounters c = pool->GetClassCounters(i);
    // With nothing in use, the free blocks of a class must equal its committed pages times the
    // blocks per page; fewer means a lost block, more means one freed twice.
    EXPECT_EQ(c.CommittedPages * c.BlocksPerPage, c.FreeBlocks) << "class of " << c.BlockSize << " bytes";
    EXPECT_EQ(c.AllocCount, c.ReleaseCount) << "class of " << c.BlockSize << " bytes";
  }
  // Whether a page falls empty while its class holds more free blocks than
  // its threshold depends on how the threads interleave, so this run does
  // not ask for a decommit: PageAllocatorTest pins those rules down.
}

// ------------------------------------------------------- string duplicates

TEST_F(CHeap, DuplicatesCopyTheTerminator) {
  const char* texts[] = {"", "a", "zelk heap"};
  for (const char* text : texts) {
    char* shared = ShareStrDup(text);
    char* plain = StrDup(text);
    EXPECT_STREQ(text, shared);
    EXPECT_STREQ(text, plain);
    HFREE(shared);
    HFREE(plain);
  }
  // Includes a surrogate pair, which must be copied as two plain 16-bit units.
  const unsigned short wide[] = {'Z', 0x20ac, 0xd83d, 0xde00, 0};
  unsigned short* copy = WStrDup(wide);
  // The size covers the final 0, so the terminator is compared as well.
  EXPECT_EQ(0, memcmp(wide, copy, sizeof wide));
  HFREE(copy);
  EXPECT_EQ(nullptr, StrDup(nullptr));
  EXPECT_EQ(nullptr, WStrDup(nullptr));
}

// ------------------------------------------------------------- conversions

TEST(HeapConversions, NullTextOrBufferWritesNothing) {
  // Filler values that a stray write would change; the checks at the end look for them.
  unsigned short wide[2] = {0xaaaa, 0xaaaa};
  char narrow[2] = {'#', '#'};
  const unsigned short someWide[] = {'x', 0};
  EXPECT_EQ(nullptr, _B2U(nullptr, wide));
  EXPECT_EQ(nullptr, _B2U("x", nullptr));
  EXPECT_EQ(nullptr, _U2B(nullptr, narrow));
  EXPECT_EQ(nullptr, _U2B(someWide, nullptr));
  EXPECT_EQ(0xaaaa, wide[0]);
  EXPECT_EQ('#', narrow[0]);
}

TEST(HeapConversions, EmptyTextWritesOnlyTheTerminator) {
  unsigned short wide[2] = {0xaaaa, 0xaaaa};
  char narrow[2] = {'#', '#'};
  const unsigned short emptyWide[] = {0};
  EXPECT_EQ(wide, _B2U("", wide));
  EXPECT_EQ(narrow, _U2B(emptyWide, narrow));
  EXPECT_EQ(0, wide[0]);
  // The unit after the terminator keeps its filler, so exactly one was written.
  EXPECT_EQ(0xaaaa, wide[1]);
  EXPECT_EQ(0, narrow[0]);
  EXPECT_EQ('#', narrow[1]);
}

TEST(HeapConversions, AnsiIsWindows1252BothWays) {
  const char ansi[] = "caf\xe9 \x80\x9f";
  // Windows-1252 maps 0xe9 to the same code, but 0x80 to 0x20ac and 0x9f to 0x0178, so widening
  // bytes unchanged would fail here.
  const unsigned short utf16[] = {'c', 'a', 'f', 0xe9, ' ', 0x20ac, 0x0178, 0};
  unsigned short wide[8];
  char narrow[15];
  _B2U(ansi, wide);
  EXPECT_EQ(0, memcmp(utf16, wide, sizeof utf16));
  _U2B(utf16, narrow);
  EXPECT_STREQ(ansi, narrow);

  // 0x4e00 has no Windows-1252 character and becomes a question mark, while the text after it is
  // still converted.
  const unsigned short unmapped[] = {0x4e00, 'a', 0};
  EXPECT_STREQ("?a", _U2B(unmapped, narrow));
}

TEST(HeapConversions, DoublesAtUnalignedAddressesKeepMachineOrder) {
  unsigned char bytes[9];
  doubleWS2PC(bytes + 1, 1.0);
  // 1.0 is 0x3FF0000000000000, stored here with the lowest byte first.
  const unsigned char one[8] = {0, 0, 0, 0, 0, 0, 0xf0, 0x3f};
  EXPECT_EQ(0, memcmp(one, bytes + 1, 8));
  const double values[] = {-0.0, 3.25e-300, -1.5e308, 0.1};
  for (double v : values) {
    doubleWS2PC(bytes + 1, v);
    double back = doublePC2WS(bytes + 1);
    // Compares bits instead of values, because -0.0 == 0.0 would hide a lost sign.
    EXPECT_EQ(0, memcmp(&v, &back, sizeof v)) << v;
  }
}

class FileLength : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory carries the test's name, so the tests of this fixture do not see each other's
    // files.
    dir = std::filesystem::path(::testing::TempDir()) /
          ("zelk_heap_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run may have left, since a stray file could match the
    // wildcard.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Write(const char* name, const char* bytes) {
    std::string path = (dir / name).string();
    // Binary mode keeps newlines from being expanded, so the file length equals the length of the
    // text.
    FILE* f = fopen(path.c_str(), "wb");
    fputs(bytes, f);
    fclose(f);
    return path;
  }

  std::filesystem::path dir;
};

TEST_F(FileLength, SizeOfTheFirstMatch) {
  std::string empty = Write("empty.bin", "");
  std::string five = Write("five.dat", "12345");
  EXPECT_EQ(0, GetFileLength(empty.c_str()));
  EXPECT_EQ(5, GetFileLength(five.c_str()));
  // The pattern matches five.dat alone, as the other file has a different extension.
  EXPECT_EQ(5, GetFileLength((dir / "*.dat").string().c_str()));
  // A missing file gives 0 just as an empty one does, so the result cannot tell them apart.
  EXPECT_EQ(0, GetFileLength((dir / "missing.bin").string().c_str()));
  // The cast picks the narrow overload; a bare nullptr would fit both.
  EXPECT_EQ(0, GetFileLength(static_cast<const char*>(nullptr)));
}

TEST_F(FileLength, WidePathIsConverted) {
  std::string path = Write("wide.txt", "abc");
  // One unit per byte of the path plus one for the terminator that _B2U writes.
  std::vector<unsigned short> wide(path.size() + 1);
  _B2U(path.c_str(), wide.data());
  EXPECT_EQ(3, GetFileLength(wide.data()));
  EXPECT_EQ(0, GetFileLength(static_cast<const unsigned short*>(nullptr)));
}

}  // namespace
