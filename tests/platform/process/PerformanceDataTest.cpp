// The performance data of the registry: the counter names, the blocks'
// published layout field by field, and the query's answers for short
// buffers and unknown objects.
#include <gtest/gtest.h>
#include <stddef.h>
#include <string.h>
#include <unistd.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/winperf.h"
#include "platform/winreg.h"
#include "platform/winversion.h"
#include "process/PerformanceData.h"
#include "process/ProcReaders.h"

namespace {

// Checks the registry's performance data at three levels: the text of counter names, a block built
// from made-up processes, and the answers of RegQueryValueExA with the samples of running
// processes behind them. The layout test follows the lengths and offsets stored in the block from
// one part to the next, with Dword reading a 32-bit field at a byte position. A last, separate
// test covers the switch of the reported Windows version.
uint32_t Dword(const std::string& block, size_t at) {
  uint32_t value;
  memcpy(&value, block.data() + at, 4);
  return value;
}

TEST(PerformanceData, CounterNamesArePairsEndedByAnEmptyText) {
  const std::string names = zk::perf::CounterNames();
  // The literal is split before each number because \0 followed by digits would be read as one
  // longer octal escape: "\0230" would start with the character \023.
  const char kFirst[] = "6\0% Processor Time\0" "230\0Process\0" "784\0ID Process\0" "786\0Process Address Space\0"
                        "820\0Image Space No Access\0";
  // The first zero ends the last name and the second is the empty text that ends the list. The
  // sizeof - 1 below leaves out the terminator that the language adds to a literal.
  const char kLast[] = "834\0Image Space Exec Write Copy\0\0";
  EXPECT_EQ(names.substr(0, sizeof kFirst - 1), std::string(kFirst, sizeof kFirst - 1));
  EXPECT_EQ(names.substr(names.size() - (sizeof kLast - 1)), std::string(kLast, sizeof kLast - 1));
}

// Two processes in both objects: every offset and length of the layout.
TEST(PerformanceData, BlockFollowsThePublishedLayout) {
  std::vector<zk::perf::ProcessSample> samples(2);
  samples[0].Pid = 1;
  samples[0].Name = "init";
  // The value needs more than 32 bits, so the checks below see both halves of the 8-byte counter:
  // 5 in the low word and 1 in the high one.
  samples[0].ProcessorUnits = 0x100000005ull;
  samples[1].Pid = 4242;
  samples[1].Name = "zkapp-worker";
  for (int i = 0; i < 8; ++i) samples[1].ImageSpace[i] = 0x1000u * (i + 1);
  std::string block;
  ASSERT_TRUE(zk::perf::BuildBlock("230 786", samples, &block));
  EXPECT_EQ(block.substr(0, 8), std::string("P\0E\0R\0F\0", 8));
  EXPECT_EQ(Dword(block, 20), block.size());  // total
  EXPECT_EQ(Dword(block, 28), 2u);            // object types
  // The block's header says where the first object starts, and that place must be a multiple of 8.
  const size_t process = Dword(block, 24);
  EXPECT_EQ(process % 8, 0u);
  EXPECT_EQ(Dword(block, 84), 88u);  // the system name right after the header
  // The process object: header 64, two counters of 40, then the instances.
  EXPECT_EQ(Dword(block, process + 4), 64u + 2 * 40u);
  EXPECT_EQ(Dword(block, process + 8), 64u);
  EXPECT_EQ(Dword(block, process + 12), 230u);
  EXPECT_EQ(Dword(block, process + 32), 2u);
  EXPECT_EQ(Dword(block, process + 40), 2u);
  // The counter definitions follow the 64-byte object header, 40 bytes each: the first at 64, the
  // second at 104, and the instances from 144 on.
  const size_t time = process + 64, id = process + 104;
  EXPECT_EQ(Dword(block, time + 4), 6u);
  EXPECT_EQ(Dword(block, time + 32), 8u);  // size
  EXPECT_EQ(Dword(block, id + 4), 784u);
  const size_t first = process + 144;
  EXPECT_EQ(Dword(block, first), 40u);       // 24 + "init" and its zero in UTF-16, to 8 bytes
  EXPECT_EQ(Dword(block, first + 16), 24u);  // name offset
  EXPECT_EQ(Dword(block, first + 20), 10u);  // name bytes
  EXPECT_EQ(block.substr(first + 24, 10), std::string("i\0n\0i\0t\0\0\0", 10));
  const size_t counters = first + 40;
  EXPECT_EQ(Dword(block, counters), 24u);
  // The definition's field at 36 gives the value's place, counted from the start of an instance's
  // counter block. The same offset serves each instance.
  EXPECT_EQ(Dword(block, counters + Dword(block, time + 36)), 5u);
  EXPECT_EQ(Dword(block, counters + Dword(block, time + 36) + 4), 1u);
  EXPECT_EQ(Dword(block, counters + Dword(block, id + 36)), 1u);
  const size_t second = counters + 24;
  // The name is 12 letters and a zero, so 24 + 26 = 50 bytes, rounded up to 56.
  EXPECT_EQ(Dword(block, second), 56u);  // 24 + 13 units
  EXPECT_EQ(Dword(block, second + 56 + Dword(block, id + 36)), 4242u);
  // The object's total length covers its definitions and both instances with their counters: 144 +
  // (40 + 24) + (56 + 24) = 288.
  EXPECT_EQ(Dword(block, process), second + 56 + 24 - process);
  // The address-space object: ID Process and the eight image counters.
  const size_t spaces = process + Dword(block, process);
  EXPECT_EQ(Dword(block, spaces + 12), 786u);
  EXPECT_EQ(Dword(block, spaces + 32), 9u);
  EXPECT_EQ(spaces + Dword(block, spaces), block.size());
  // The last instance's counters close the block: a 4-byte length and nine 4-byte values make 40.
  const size_t lastCounters = block.size() - 40;
  for (int i = 0; i < 8; ++i) {
    // The 1 skips the definition of ID Process. The name numbers go up in twos, from 820 for the
    // first image counter to 834 for the eighth.
    const size_t definition = spaces + 64 + 40 * (1 + i);
    EXPECT_EQ(Dword(block, definition + 4), 820u + 2 * i);
    EXPECT_EQ(Dword(block, lastCounters + Dword(block, definition + 36)), 0x1000u * (i + 1));
  }
  // Unknown objects are left out; a word that is no index is refused.
  ASSERT_TRUE(zk::perf::BuildBlock("999", samples, &block));
  // An unknown object number still gives a valid block, only with no objects in it.
  EXPECT_EQ(Dword(block, 28), 0u);
  EXPECT_FALSE(zk::perf::BuildBlock("230 Process", samples, &block));
}

TEST(PerformanceData, QueryAnswersTheNeededSizeAndMoreData) {
  DWORD type = 0, size = 0;
  // Without a buffer the query succeeds and gives the size, here that of the complete name list.
  ASSERT_EQ(RegQueryValueExA(HKEY_PERFORMANCE_DATA, "Counter 009", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_MULTI_SZ);
  EXPECT_EQ(size, zk::perf::CounterNames().size());
  std::vector<BYTE> small(16);
  DWORD smallSize = 16;
  // A buffer that is too small gives ERROR_MORE_DATA and a larger size to try.
  EXPECT_EQ(RegQueryValueExA(HKEY_PERFORMANCE_DATA, "230", nullptr, &type, small.data(), &smallSize),
            LSTATUS(ERROR_MORE_DATA));
  EXPECT_GT(smallSize, 16u);
  // Processes can start between the two queries, so the second buffer has 64 KB to spare.
  std::vector<BYTE> data(smallSize + 65536);
  DWORD got = static_cast<DWORD>(data.size());
  ASSERT_EQ(RegQueryValueExA(HKEY_PERFORMANCE_DATA, "230", nullptr, &type, data.data(), &got), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  // The total length stored inside the block must agree with the size that the query reports.
  EXPECT_EQ(Dword(std::string(data.begin(), data.begin() + got), 20), got);
  EXPECT_EQ(RegQueryValueExA(HKEY_PERFORMANCE_DATA, "Help 009", nullptr, &type, nullptr, &size),
            LSTATUS(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegCloseKey(HKEY_PERFORMANCE_DATA), ERROR_SUCCESS);
}

// The address space of this process: the sums of its own maps.
TEST(PerformanceData, ImageSpaceOfThisProcessComesFromItsMaps) {
  const std::vector<zk::perf::ProcessSample> samples = zk::perf::SampleProcesses(true);
  std::string maps;
  ASSERT_TRUE(zk::proc::ReadFile("/proc/self/maps", &maps));
  uint32_t expected[8];
  // The expected sums are taken after the samples, so they agree only while nothing that counts
  // towards them is mapped or unmapped in between.
  zk::proc::ImageSpace(zk::proc::ParseMaps(maps), expected);
  bool found = false;
  for (const zk::perf::ProcessSample& s : samples) {
    if (s.Pid != static_cast<uint32_t>(getpid())) continue;
    found = true;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s.ImageSpace[i], expected[i]) << i;
    EXPECT_GT(s.ImageSpace[5], 0u);  // the program's own code
  }
  // Without this check the test would pass when its own process is missing from the samples, as
  // the loop would then compare nothing.
  EXPECT_TRUE(found);
}

// The rows depend on their order. A refused switch keeps the version set before it, so the third
// and fourth rows still expect the 4.10 build 2222 of the second.
TEST(ReportedVersion, MajorVersionSwitchTable) {
  const struct {
    DWORD platform, major;
    BOOL accepted;
    DWORD minor, build, packed;
  } cases[] = {
      {VER_PLATFORM_WIN32_NT, 4, TRUE, 0, 1381, 0x05650004u},
      {VER_PLATFORM_WIN32_WINDOWS, 4, TRUE, 10, 2222, 0x88AE0A04u},
      {VER_PLATFORM_WIN32_WINDOWS, 5, FALSE, 10, 2222, 0x88AE0A04u},
      {VER_PLATFORM_WIN32_NT, 3, FALSE, 10, 2222, 0x88AE0A04u},
      {VER_PLATFORM_WIN32_NT, 5, TRUE, 1, 2600, 0x0A280105u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZkSetReportedVersion(c.platform, c.major), c.accepted) << c.platform << " " << c.major;
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwMinorVersion, c.minor);
    EXPECT_EQ(info.dwBuildNumber, c.build);
    // The packed form has the major version in the lowest byte, the minor in the next and the
    // build in the high word: 5, 1 and 2600 (0x0A28) give 0x0A280105. For the Windows platform the
    // top bit is set as well, so 2222 (0x08AE) appears as 0x88AE.
    EXPECT_EQ(GetVersion(), c.packed);
  }
}

}  // namespace
