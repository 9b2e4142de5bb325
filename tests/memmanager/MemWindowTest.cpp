// Paged windows, blocks and series: their sizes, units brought in by faults
// and by the module's own calls, dirty runs saved on release, shadow files of
// read-only blocks, many threads on one window, and loads that fail.
#include "MemWindow.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "pwException.h"

namespace {

// The literal sizes and offsets in this file assume 4096 here, which the first test asserts.
const int32_t kPage = static_cast<int32_t>(MemPages::Size());

// The volatile access and the barred inlining make sure that memory is really touched, since the
// touch itself raises the fault under test. The result is unsigned, so it must be cast back to
// char before it is compared with file contents, or values from 0x80 up would differ.
__attribute__((noinline)) unsigned char Peek(const char* address) { return *static_cast<const volatile char*>(address); }
// Volatile keeps the store even where nothing reads the byte afterwards.
__attribute__((noinline)) void Poke(char* address, char value) { *static_cast<volatile char*>(address) = value; }

// A file whose byte i is (i * 7 + i / 4096) & 0xFF.
std::string PatternBytes(int32_t n) {
  std::string bytes(static_cast<size_t>(n), 0);
  // The products repeat every 256 bytes, so the page number is added to tell neighbouring pages
  // apart: byte 5 is 35, byte 4096 + 5 is 36. A page loaded from its neighbour's offset would
  // show.
  for (int32_t i = 0; i < n; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
  return bytes;
}

class MemWindowTest : public ::testing::Test {
 protected:
  // Temporary and shadow files follow TMPDIR, so they land in the test's own folder. The variable
  // has to be set before a block is made.
  void SetUp() override { setenv("TMPDIR", folder_.Path().c_str(), 1); }
  void TearDown() override { unsetenv("TMPDIR"); }
  TempFolder folder_;
};

TEST_F(MemWindowTest, SizesAreRoundedToWholeUnitsOfWholePages) {
  ASSERT_EQ(4096, kPage);
  // The granularity is rounded up to whole pages to give the unit, and the size to whole units:
  // 10000 with 5000 gives units of 8192, two of them, 16384 bytes in 4 pages. A granularity of
  // zero or below means one page, and a size of 0 gives no units at all.
  struct Case {
    int32_t size, granularity;
    int32_t unit, rounded, units, pages;
  } cases[] = {
      {10000, 0, 4096, 12288, 3, 3},
      {10000, 5000, 8192, 16384, 2, 4},
      {4096, -3, 4096, 4096, 1, 1},
      {0, 0, 4096, 0, 0, 0},
      {1, 65536, 65536, 65536, 1, 16},
  };
  for (const Case& c : cases) {
    pwMemFrame frame(c.size, c.granularity);
    SCOPED_TRACE(c.size);
    EXPECT_EQ(c.unit, frame.UnitSize());
    EXPECT_EQ(c.rounded, frame.RoundedSize());
    EXPECT_EQ(c.units, frame.UnitCount());
    EXPECT_EQ(c.pages, frame.PageCount());
    EXPECT_EQ(c.size, frame.RequestedSize());
  }
  // 2^20 entries of 4096 bytes each span 4 GiB, the range of a 32-bit address.
  EXPECT_EQ(1u << 20, pwMemManager::Get().PageTableEntries());
}

TEST_F(MemWindowTest, AReadCommitsReadOnlyAndALaterWriteMakesTheUnitWritableAndDirty) {
  pwMemBlock* block = pwMemManager::Get().NewBlock(10000, 0);
  pwMemFrame& frame = block->Frame();
  // Making a block takes no address range yet; Start stays null until Reserve.
  EXPECT_EQ(nullptr, frame.Start());
  ASSERT_TRUE(frame.Reserve());
  char* start = frame.Start();
  ASSERT_NE(nullptr, start);
  EXPECT_TRUE(frame.Reserve());  // connecting twice keeps the range
  EXPECT_EQ(start, frame.Start());
  // Byte 5000 lies in unit 1, which covers 4096 to 8191. A new block has nothing saved, so the
  // unit reads as zero and lacks kUnitHasData, and unit 0 stays untouched.
  EXPECT_EQ(0, Peek(start + 5000));
  EXPECT_EQ(kUnitCommitted, frame.UnitFlags(1));
  EXPECT_EQ(0, frame.UnitFlags(0));
  // The unit is present but read only, so this write faults a second time, and that fault adds the
  // writable and dirty flags.
  Poke(start + 5001, 9);
  EXPECT_EQ(kUnitCommitted | kUnitWritable | kUnitDirty | kUnitHasData, frame.UnitFlags(1));
  // Saved in the temporary file and back after a reconnection.
  frame.Release();
  // Releasing saves the dirty unit and drops every flag but kUnitHasData, which tells the next
  // load to fetch the bytes from the file.
  EXPECT_EQ(kUnitHasData, frame.UnitFlags(1));
  ASSERT_TRUE(frame.Reserve());
  // Start is asked for again, because a new reservation may lie elsewhere. The reloaded unit is
  // clean and read only once more.
  EXPECT_EQ(9, Peek(frame.Start() + 5001));
  EXPECT_EQ(kUnitCommitted | kUnitHasData, frame.UnitFlags(1));
  // The name must be taken before Remove, which ends the block.
  std::string name = block->Primary()->Name().CStr();
  EXPECT_TRUE(pwMemManager::Get().Remove(block));
  EXPECT_NE(0, access(name.c_str(), F_OK));  // the temporary file went with it
}

TEST_F(MemWindowTest, DirtyUnitsAreSavedInMaximalRuns) {
  folder_.Write("runs.bin", std::string(static_cast<size_t>(4 * kPage), '.'));
  pwMemBlock* block = pwMemManager::Get().NewBlock((folder_ / "runs.bin").c_str(), 0, 4 * kPage, false, 0);
  pwMemFrame& frame = block->Frame();
  ASSERT_TRUE(frame.Reserve());
  Poke(frame.Start() + 1, 'A');
  Poke(frame.Start() + kPage + 2, 'B');
  EXPECT_EQ('.', Peek(frame.Start() + 2 * kPage));  // read only: not saved
  Poke(frame.Start() + 3 * kPage + 3, 'C');
  int32_t before = block->Primary()->WriteCalls();
  frame.Release();
  // Units 0, 1 and 3 are dirty. The first two are neighbours and go out in one write, unit 3 in
  // another, which makes two writes and not three.
  EXPECT_EQ(before + 2, block->Primary()->WriteCalls());
  EXPECT_EQ(4 * kPage, block->Primary()->Position());  // the last run ends the file
  std::string expected(static_cast<size_t>(4 * kPage), '.');
  expected[1] = 'A';
  expected[static_cast<size_t>(kPage + 2)] = 'B';
  expected[static_cast<size_t>(3 * kPage + 3)] = 'C';
  EXPECT_TRUE(expected == folder_.Read("runs.bin"));
  pwMemManager::Get().Remove(block);
}

TEST_F(MemWindowTest, ANamedFileAtABaseOffsetTakesTheWrittenBytesThere) {
  folder_.Write("based.bin", std::string(static_cast<size_t>(3 * kPage), 'x'));
  // Window offset 0 is file offset 4096, so "hello" at window offset 10 belongs at 4106 in the
  // file, and byte 4105 keeps its x.
  pwMemBlock* block = pwMemManager::Get().NewBlock((folder_ / "based.bin").c_str(), 4096, 100, false, 0);
  pwMemFrame& frame = block->Frame();
  ASSERT_TRUE(frame.Reserve());
  EXPECT_EQ('x', Peek(frame.Start()));
  memcpy(frame.Start() + 10, "hello", 5);
  frame.Release();
  std::string content = folder_.Read("based.bin");
  EXPECT_EQ("hello", content.substr(4096 + 10, 5));
  EXPECT_EQ('x', content[4096 + 9]);
  EXPECT_EQ(static_cast<size_t>(3 * kPage), content.size());
  pwMemManager::Get().Remove(block);
}

TEST_F(MemWindowTest, AReadOnlyFileBlockKeepsItsWritesInTheShadowAndTheFileUnchanged) {
  const std::string original = PatternBytes(2 * kPage);
  folder_.Write("ro.bin", original);
  pwMemBlock* block = pwMemManager::Get().NewBlock((folder_ / "ro.bin").c_str(), 0, 2 * kPage, true, 0);
  pwMemFrame& frame = block->Frame();
  ASSERT_TRUE(frame.Reserve());
  Poke(frame.Start() + kPage + 7, 'W');
  // Page 1 is dirty, but the primary is read only, so the release sends it to the shadow. After
  // the next Reserve page 1 comes from the shadow and page 0 from the primary.
  frame.Release();
  ASSERT_TRUE(frame.Reserve());
  EXPECT_EQ('W', Peek(frame.Start() + kPage + 7));
  EXPECT_EQ(original[6], static_cast<char>(Peek(frame.Start() + 6)));
  EXPECT_TRUE(original == folder_.Read("ro.bin"));
  std::string shadow = block->Shadow()->Name().CStr();
  pwMemManager::Get().Remove(block);
  EXPECT_TRUE(original == folder_.Read("ro.bin"));
  EXPECT_NE(0, access(shadow.c_str(), F_OK));
}

TEST_F(MemWindowTest, CommittingAllUnitsLeavesNothingToFault) {
  folder_.Write("all.bin", PatternBytes(5 * kPage));
  pwMemBlock* block = pwMemManager::Get().NewBlock((folder_ / "all.bin").c_str(), 0, 5 * kPage, false, 0);
  pwMemFrame& frame = block->Frame();
  EXPECT_FALSE(frame.CommitAll(false));  // not connected
  ASSERT_TRUE(frame.Reserve());
  EXPECT_TRUE(frame.CommitAll(false));
  // The counter belongs to the manager and runs on across blocks, so only the difference to this
  // value says anything. The comparison of all five pages must not add to it.
  int32_t faults = pwMemManager::Get().FaultsServed();
  const std::string expected = PatternBytes(5 * kPage);
  EXPECT_EQ(0, memcmp(frame.Start(), expected.data(), expected.size()));
  EXPECT_EQ(faults, pwMemManager::Get().FaultsServed());
  EXPECT_EQ(kUnitCommitted | kUnitHasData, frame.UnitFlags(4));
  // Asking for write access marks the units dirty at once, although no byte has been written.
  EXPECT_TRUE(frame.CommitAll(true));
  EXPECT_EQ(kUnitCommitted | kUnitWritable | kUnitDirty | kUnitHasData, frame.UnitFlags(4));
  pwMemManager::Get().Remove(block);
}

TEST_F(MemWindowTest, SeriesCutAFileIntoFramesAndInsertNewOnesAtItsEnd) {
  folder_.Write("series.bin", PatternBytes(8192));
  pwMemBlockSeries* series = pwMemManager::Get().NewSeries((folder_ / "series.bin").c_str(), 0, 4096, 2, false);
  ASSERT_EQ(2, series->FrameCount());
  EXPECT_EQ(4096, series->FrameAt(1)->FileOffset());
  // The second argument is the place in the list, not in the file: the new frame becomes frame 0,
  // while its bytes are appended at 8192. List order and file order differ from here on.
  pwMemFrame* added = series->AddBlock(4096, 0);
  EXPECT_EQ(added, series->FrameAt(0));
  EXPECT_EQ(8192, added->FileOffset());
  EXPECT_EQ(12288u, folder_.Read("series.bin").size());
  // Index 99 lies beyond the three frames, so the new one goes to the end of the list, as frame 3.
  pwMemFrame* last = series->AddBlock(100, 99);
  EXPECT_EQ(last, series->FrameAt(3));
  EXPECT_EQ(12288, last->FileOffset());
  // The frame at file offset 4096 was number 1 and has moved to 2 by the insertion at the front.
  ASSERT_TRUE(series->FrameAt(2)->Reserve());
  EXPECT_EQ(PatternBytes(8192)[4096 + 5], static_cast<char>(Peek(series->FrameAt(2)->Start() + 5)));
  try {
    series->AddBlock(0, 0);
    FAIL();
  } catch (const BadParameters& e) {
    EXPECT_STREQ("Invalid parameters : pwMemBlockSeries:::AddBlock: invalid size", e.GetMessageText());
  }
  EXPECT_TRUE(series->RemoveFrame(added));
  // The pointer is only compared here and must not be followed after RemoveFrame. Four frames less
  // one give the three expected next, so the refused AddBlock left nothing in the list.
  EXPECT_FALSE(series->Owns(added));
  EXPECT_EQ(3, series->FrameCount());
  pwMemManager::Get().Remove(series);
  try {
    pwMemManager::Get().NewSeries((folder_ / "series.bin").c_str(), 0, 0, 2, false);
    FAIL();
  } catch (const BadParameters& e) {
    EXPECT_STREQ("Invalid parameters : pwMemBlockSeries: invalid frame size or number of frames",
                 e.GetMessageText());
  }
}

TEST_F(MemWindowTest, EightThreadsBringInEachUnitOnceAndNeverSeeItBeforeItsBytes) {
  constexpr int32_t kUnits = 10000;
  const std::string content = PatternBytes(kUnits * kPage);
  folder_.Write("threads.bin", content);
  pwMemBlock* block = pwMemManager::Get().NewBlock((folder_ / "threads.bin").c_str(), 0, kUnits * kPage, false, 0);
  pwMemFrame& frame = block->Frame();
  ASSERT_TRUE(frame.Reserve());
  char* start = frame.Start();
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value, because the loop changes it while the thread runs.
    threads.emplace_back([&, t] {
      std::vector<int32_t> order(kUnits);
      for (int32_t i = 0; i < kUnits; ++i) order[static_cast<size_t>(i)] = i;
      // The seed differs per thread, so the threads meet the units in different orders, yet each
      // order is the same in each run.
      std::mt19937 random(77 + t);
      std::shuffle(order.begin(), order.end(), random);
      for (int32_t unit : order) {
        // The offset within the unit runs from 1 to 4094 and so never hits byte 0, which the
        // writing branch changes.
        int32_t at = unit * kPage + 1 + static_cast<int32_t>(random() % (kPage - 2));
        if (random() & 1) {
          if (static_cast<char>(Peek(start + at)) != content[static_cast<size_t>(at)]) wrong.fetch_add(1);
        } else {
          // Byte 0 of each unit takes the writes; the others keep the file's bytes.
          __atomic_fetch_add(start + unit * kPage, 1, __ATOMIC_RELAXED);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(0, wrong.load());
  // Each thread visits every unit once, so none is left out. A higher count would mean that two
  // threads loaded the same unit, and a second load could overwrite an addition already made to
  // byte 0.
  EXPECT_EQ(kUnits, frame.Loads());
  pwMemManager::Get().Remove(block);
}

TEST_F(MemWindowTest, AUnitThatCannotBeLoadedIsAnErrorNeverZeros) {
  folder_.Write("cut.bin", PatternBytes(4 * kPage));
  pwMemBlock* block = pwMemManager::Get().NewBlock((folder_ / "cut.bin").c_str(), 0, 4 * kPage, false, 0);
  pwMemFrame& frame = block->Frame();
  ASSERT_TRUE(frame.Reserve());
  // The cut comes after the block has taken its size, so units 1 to 3 are still expected to have
  // data that the file no longer holds.
  ASSERT_EQ(0, truncate((folder_ / "cut.bin").c_str(), kPage));
  // The module's own calls see the failure.
  EXPECT_TRUE(frame.MakeRangePresent(0, 10, false));
  EXPECT_FALSE(frame.MakeRangePresent(2 * kPage, 10, false));
  EXPECT_EQ(kUnitHasData, frame.UnitFlags(2));  // still closed
  // A fault declines, naming the file, and the process ends.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // (The death test runs in a process of its own, with a folder of its own.)
  const std::string line = "Memory block: cannot load a page of /tmp/zelk-test-[^/]+/cut2[.]bin";
  // The failed truncate leaves with _exit(3) and prints nothing, so it cannot pass for the
  // expected death, which needs the message as well.
  EXPECT_DEATH(
      {
        folder_.Write("cut2.bin", PatternBytes(4 * kPage));
        pwMemBlock* again = pwMemManager::Get().NewBlock((folder_ / "cut2.bin").c_str(), 0, 4 * kPage, false, 0);
        again->Frame().Reserve();
        if (truncate((folder_ / "cut2.bin").c_str(), kPage) != 0) _exit(3);
        Peek(again->Frame().Start() + 3 * kPage);
      },
      line);
  pwMemManager::Get().Remove(block);
}

TEST_F(MemWindowTest, TheFilterServesOnlyItsOwnFaultsAndPassesTheRestOn) {
  pwMemBlock* block = pwMemManager::Get().NewBlock(8192, 0);
  ASSERT_TRUE(block->Frame().Reserve());
  // The answers are those of a Windows exception filter: -1 continues execution, 0 continues the
  // search and 1 executes the handler.
  struct Case {
    DWORD code, flags, parameters;
    ULONG_PTR write, address;
    int32_t answer;
  } cases[] = {
      // A read of the block: served, execution continues.
      {EXCEPTION_ACCESS_VIOLATION, 0, 2, 0, reinterpret_cast<ULONG_PTR>(block->Frame().Start()) + 10, -1},
      // Outside every window, noncontinuable, too few parameters: the run
      // time's initial filter declines access violations.
      {EXCEPTION_ACCESS_VIOLATION, 0, 2, 1, 0x24, 0},
      {EXCEPTION_ACCESS_VIOLATION, 1, 2, 0, reinterpret_cast<ULONG_PTR>(block->Frame().Start()) + 4096, 0},
      {EXCEPTION_ACCESS_VIOLATION, 0, 1, 0, reinterpret_cast<ULONG_PTR>(block->Frame().Start()) + 4096, 0},
      // A C++ exception goes on to the initial filter, which makes it error 81.
      {0xE06D7363u, 1, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    // The records are built by hand and no real fault happens. For an access violation the first
    // parameter is 0 for a read and 1 for a write, the second the address.
    EXCEPTION_RECORD record = {};
    record.ExceptionCode = c.code;
    record.ExceptionFlags = c.flags;
    record.NumberParameters = c.parameters;
    record.ExceptionInformation[0] = c.write;
    record.ExceptionInformation[1] = c.address;
    EXCEPTION_POINTERS information = {&record, nullptr};
    EXPECT_EQ(c.answer, MemFaultFilter(&information)) << std::hex << c.code << " " << c.address;
  }
  // Only the first case may have an effect. Unit 1 was the target of the noncontinuable case and
  // of the one with too few parameters, and stays closed.
  EXPECT_EQ(kUnitCommitted, block->Frame().UnitFlags(0));
  EXPECT_EQ(0, block->Frame().UnitFlags(1));
  pwMemManager::Get().Remove(block);
}

TEST_F(MemWindowTest, AWindowUsedAfterItsReleaseEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The write before the release shows that the address was served until then. Afterwards no
  // window covers it, so the fault is not handled.
  EXPECT_DEATH(
      {
        pwMemBlock* block = pwMemManager::Get().NewBlock(8192, 0);
        block->Frame().Reserve();
        char* start = block->Frame().Start();
        Poke(start, 1);
        block->Frame().Release();
        Peek(start);
      },
      "Access violation reading address 0x[0-9a-f]{8} in thread [0-9]+: not handled");
}

}  // namespace
