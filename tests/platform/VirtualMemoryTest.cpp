// Reservations, commit and decommit, protection, and the system information.
#include <windows.h>

#include <gtest/gtest.h>

#include <string.h>

namespace {

// Drives VirtualAlloc, VirtualFree, VirtualProtect and VirtualQuery through reserving, committing,
// protecting, decommitting and releasing memory, and checks the results, the error codes and the
// bytes themselves. Fixture tests each get a fresh reservation with nothing committed and work at
// page offsets inside it; the other tests allocate for themselves or use static or heap memory.
// Pages must be committed before they are touched, and a release takes the base address with size
// 0. The expected numbers assume 4096-byte pages and a 65536-byte allocation granularity, which
// one test checks.
constexpr SIZE_T kReservation = 16 * 65536;  // 1 MiB

SYSTEM_INFO SystemInfo() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info;
}

class VirtualMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = SystemInfo().dwPageSize;
    base_ = static_cast<BYTE*>(VirtualAlloc(nullptr, kReservation, MEM_RESERVE | MEM_TOP_DOWN, PAGE_NOACCESS));
    // If this fails, the test body is skipped but TearDown still runs, which is why TearDown
    // checks `base_`.
    ASSERT_NE(base_, nullptr);
  }
  void TearDown() override {
    if (base_) {
      // Size 0 releases the whole reservation, including pages a test has committed, so the tests
      // need not decommit anything.
      EXPECT_TRUE(VirtualFree(base_, 0, MEM_RELEASE));
    }
  }

  // Reads each byte up to the first nonzero one, so the range must be committed and readable. An
  // empty range counts as zero.
  bool AllZero(const BYTE* p, SIZE_T n) {
    for (SIZE_T i = 0; i < n; ++i) {
      if (p[i]) return false;
    }
    return true;
  }

  DWORD page_ = 0;
  BYTE* base_ = nullptr;
};

TEST(SystemInfoTest, DescribesA32BitIntelMachine) {
  SYSTEM_INFO info = SystemInfo();
  EXPECT_EQ(info.u.s.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
  EXPECT_EQ(info.dwPageSize, 4096u);
  EXPECT_EQ(info.dwAllocationGranularity, 65536u);
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
  EXPECT_NE(info.dwActiveProcessorMask, 0u);
  // The lowest 64 KiB are kept out of use, so pointers close to null never point into an
  // allocation.
  EXPECT_EQ(info.lpMinimumApplicationAddress, reinterpret_cast<LPVOID>(0x10000));
  // An upper limit above 0x7FFFFFFF means that more than 2 GiB of address space can be used, so
  // addresses may have the top bit set.
  EXPECT_GT(reinterpret_cast<uintptr_t>(info.lpMaximumApplicationAddress), 0x7FFFFFFFu);
  EXPECT_EQ(sizeof(void*), 4u) << "the platform layer is built for 32-bit x86";
}

TEST_F(VirtualMemoryTest, ReservationIsAlignedToTheAllocationGranularity) {
  EXPECT_EQ(reinterpret_cast<uintptr_t>(base_) % 65536, 0u);
  MEMORY_BASIC_INFORMATION info;
  // VirtualQuery returns the number of bytes it filled in; 0 would mean failure.
  ASSERT_EQ(VirtualQuery(base_, &info, sizeof info), sizeof info);
  EXPECT_EQ(info.State, MEM_RESERVE);
  EXPECT_EQ(info.AllocationBase, base_);
  // A region runs for as long as the pages share the same state, so an untouched reservation is
  // reported as a single piece.
  EXPECT_EQ(info.RegionSize, kReservation);
}

TEST_F(VirtualMemoryTest, CommittedPagesAreZeroAndWritable) {
  BYTE* p = static_cast<BYTE*>(VirtualAlloc(base_ + 3 * page_, 2 * page_, MEM_COMMIT, PAGE_READWRITE));
  ASSERT_EQ(p, base_ + 3 * page_);
  EXPECT_TRUE(AllZero(p, 2 * page_));
  memset(p, 0xAB, 2 * page_);
  EXPECT_EQ(p[2 * page_ - 1], 0xAB);

  MEMORY_BASIC_INFORMATION info;
  VirtualQuery(p, &info, sizeof info);
  EXPECT_EQ(info.State, MEM_COMMIT);
  EXPECT_EQ(info.Protect, PAGE_READWRITE);
  // The pages on both sides are still only reserved, so the region stops after the two committed
  // ones, at 8192 bytes.
  EXPECT_EQ(info.RegionSize, 2 * page_);
}

TEST_F(VirtualMemoryTest, CommitRoundsToWholePages) {
  // A commit of 10 bytes from the middle of a page commits that whole page.
  BYTE* p = static_cast<BYTE*>(VirtualAlloc(base_ + page_ + 100, 10, MEM_COMMIT, PAGE_READWRITE));
  // Offset 4196 rounds down to 4096, and the end at 4206 rounds up to 8192, so exactly the second
  // page is committed.
  ASSERT_EQ(p, base_ + page_);
  p[0] = 1;
  p[page_ - 1] = 2;
}

TEST_F(VirtualMemoryTest, RecommittedPageReadsZero) {
  BYTE* p = static_cast<BYTE*>(VirtualAlloc(base_, page_, MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(p, nullptr);
  // Filled with a nonzero value first, so zeros after the second commit cannot be left over from
  // the first.
  memset(p, 0x5A, page_);
  ASSERT_TRUE(VirtualFree(p, page_, MEM_DECOMMIT));

  MEMORY_BASIC_INFORMATION info;
  VirtualQuery(p, &info, sizeof info);
  // Decommitting gives up the contents but keeps the addresses reserved, which is why the same
  // page can be committed again below.
  EXPECT_EQ(info.State, MEM_RESERVE);

  ASSERT_EQ(VirtualAlloc(p, page_, MEM_COMMIT, PAGE_READWRITE), p);
  EXPECT_TRUE(AllZero(p, page_));
}

TEST_F(VirtualMemoryTest, CommittingAgainKeepsTheContents) {
  BYTE* p = static_cast<BYTE*>(VirtualAlloc(base_, page_, MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(p, nullptr);
  p[7] = 42;
  // Committing a page that is already committed succeeds and must not clear it, unlike a commit
  // after a decommit.
  ASSERT_EQ(VirtualAlloc(p, page_, MEM_COMMIT, PAGE_READWRITE), p);
  EXPECT_EQ(p[7], 42);
}

TEST_F(VirtualMemoryTest, DecommitWithSizeZeroAtTheBaseDecommitsEverything) {
  BYTE* p = static_cast<BYTE*>(VirtualAlloc(base_, kReservation, MEM_COMMIT, PAGE_READWRITE));
  ASSERT_EQ(p, base_);
  // Marks the very last byte, to show that the decommit reaches the end of the reservation.
  p[kReservation - 1] = 9;
  // Size 0 stands for the whole reservation here and needs its base address.
  ASSERT_TRUE(VirtualFree(base_, 0, MEM_DECOMMIT));
  ASSERT_EQ(VirtualAlloc(base_ + kReservation - page_, page_, MEM_COMMIT, PAGE_READWRITE),
            base_ + kReservation - page_);
  EXPECT_EQ(base_[kReservation - 1], 0);
}

TEST_F(VirtualMemoryTest, CommitOutsideTheReservationFails) {
  SetLastError(0);
  // Starts in the last page and asks for two, so the second would lie past the end; the call fails
  // as a whole.
  EXPECT_EQ(VirtualAlloc(base_ + kReservation - page_, 2 * page_, MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
}

TEST_F(VirtualMemoryTest, ReleaseNeedsTheBaseAndSizeZero) {
  // MEM_RELEASE cannot free a part, so a size is refused even when it equals the full reservation.
  // These refused calls must leave the reservation intact, because TearDown releases it.
  EXPECT_FALSE(VirtualFree(base_, kReservation, MEM_RELEASE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(VirtualFree(base_ + page_, 0, MEM_RELEASE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
}

TEST(VirtualFreeTest, ReleaseOfMemoryThatIsNoReservationFails) {
  // A static variable lies in the program's own data, which VirtualAlloc never handed out.
  static int notReserved = 0;
  SetLastError(0);
  EXPECT_FALSE(VirtualFree(&notReserved, 0, MEM_RELEASE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
}

TEST(VirtualFreeTest, ReleasedAddressIsNoLongerAReservation) {
  void* p = VirtualAlloc(nullptr, 65536, MEM_RESERVE, PAGE_NOACCESS);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
  EXPECT_FALSE(VirtualFree(p, 0, MEM_RELEASE));
}

TEST(VirtualAllocTest, CommitAtNullReservesAndCommits) {
  BYTE* p = static_cast<BYTE*>(VirtualAlloc(nullptr, 10000, MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(p, nullptr);
  p[0] = 1;
  // 10000 bytes take three pages (12288 bytes), and this byte lies in the third.
  p[9999] = 2;
  EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
}

TEST(VirtualAllocTest, ReserveAtAGivenAddress) {
  // Find free space, give it back, and ask for that address again.
  BYTE* probe = static_cast<BYTE*>(VirtualAlloc(nullptr, 4 * 65536, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(probe, nullptr);
  ASSERT_TRUE(VirtualFree(probe, 0, MEM_RELEASE));
  // The end, 65536 + 123 + 65536 = 131195, still falls inside the 262144 bytes the probe found
  // free.
  BYTE* p = static_cast<BYTE*>(VirtualAlloc(probe + 65536 + 123, 65536, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_EQ(p, probe + 65536);  // rounded down to the granularity
  p[0] = 1;
  // The same range cannot be reserved twice.
  EXPECT_EQ(VirtualAlloc(p, 65536, MEM_RESERVE, PAGE_NOACCESS), nullptr);
  EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
}

TEST(VirtualAllocTest, RefusesBadArguments) {
  EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_RESERVE, PAGE_NOACCESS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // 0x3 combines PAGE_NOACCESS and PAGE_READONLY, but a protection must be exactly one of the
  // basic values.
  EXPECT_EQ(VirtualAlloc(nullptr, 4096, MEM_RESERVE, 0x3), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(VirtualAlloc(nullptr, 4096, MEM_DECOMMIT, PAGE_READWRITE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(VirtualMemoryTest, ProtectReportsThePreviousProtection) {
  BYTE* p = static_cast<BYTE*>(VirtualAlloc(base_, 2 * page_, MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(p, nullptr);
  p[0] = 0xC3;
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(p, 2 * page_, PAGE_EXECUTE_READ, &old));
  EXPECT_EQ(old, PAGE_READWRITE);
  EXPECT_EQ(p[0], 0xC3);  // still readable
  // One byte is enough to change its whole page; the second page keeps PAGE_EXECUTE_READ.
  ASSERT_TRUE(VirtualProtect(p, 1, PAGE_READWRITE, &old));
  EXPECT_EQ(old, PAGE_EXECUTE_READ);

  MEMORY_BASIC_INFORMATION info;
  VirtualQuery(p, &info, sizeof info);
  EXPECT_EQ(info.Protect, PAGE_READWRITE);
  // The two pages now differ in protection, so the region ends after the first.
  EXPECT_EQ(info.RegionSize, page_);
  VirtualQuery(p + page_, &info, sizeof info);
  EXPECT_EQ(info.Protect, PAGE_EXECUTE_READ);
}

TEST_F(VirtualMemoryTest, ProtectOfUncommittedPagesFails) {
  DWORD old;
  // The page is reserved but not committed, so it has no protection to change.
  EXPECT_FALSE(VirtualProtect(base_, page_, PAGE_READWRITE, &old));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
}

TEST_F(VirtualMemoryTest, GeneratedCodeRunsAfterProtectingItExecutable) {
  // mov eax, 42 ; ret
  const BYTE code[] = {0xB8, 42, 0, 0, 0, 0xC3};
  BYTE* p = static_cast<BYTE*>(VirtualAlloc(base_, page_, MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(p, nullptr);
  // The bytes must be copied while the page is writable; after the change to PAGE_EXECUTE_READ
  // this would fault.
  memcpy(p, code, sizeof code);
  DWORD old;
  ASSERT_TRUE(VirtualProtect(p, sizeof code, PAGE_EXECUTE_READ, &old));
  auto function = reinterpret_cast<int (*)()>(p);
  // An int result comes back in eax, which the generated code loads with 42.
  EXPECT_EQ(function(), 42);
}

TEST(VirtualProtectTest, WorksOnHeapBlocks) {
  // The run time makes heap blocks of generated code executable (and back).
  BYTE* block = new BYTE[100];
  DWORD old = 0;
  // Protection applies to whole pages, and these may hold other heap blocks too, so the memory has
  // to stay writable.
  ASSERT_TRUE(VirtualProtect(block, 100, PAGE_EXECUTE_READWRITE, &old));
  EXPECT_EQ(old, PAGE_READWRITE);
  block[0] = 1;
  DWORD again = 0;
  // Puts the first protection back before the block returns to the heap.
  ASSERT_TRUE(VirtualProtect(block, 100, old, &again));
  EXPECT_EQ(again, PAGE_EXECUTE_READWRITE);
  delete[] block;
}

TEST(VirtualProtectTest, NeedsAPlaceForTheOldProtection) {
  static BYTE data[16];
  EXPECT_FALSE(VirtualProtect(data, sizeof data, PAGE_READWRITE, nullptr));
}

}  // namespace
