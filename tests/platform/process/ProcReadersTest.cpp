// The /proc readers on texts of the test's own: the fields of `stat`
// whatever the short name holds, the boot time, and the image-space sums
// of a map.
#include <gtest/gtest.h>

#include <string>

#include "process/ProcReaders.h"

namespace {

using zk::proc::ProcessStat;

TEST(ProcReaders, StatFieldsAreCountedFromTheLastParenthesis) {
  const struct {
    const char* text;
    bool ok;
    const char* comm;
  } cases[] = {
      {"4321 (zkapp) S 17 4321 17 0 -1 4194560 900 0 0 0 150 25 0 0 20 0 3 0 88001 1000 200 18446744073709551615",
       true, "zkapp"},
      {"4321 (a) (b c) R 17 4321 17 0 -1 4194560 900 0 0 0 150 25 0 0 20 0 3 0 88001", true, "a) (b c"},
      {"4321 () S 17 4321 17 0 -1 4194560 900 0 0 0 150 25 0 0 20 0 3 0 88001", true, ""},
      // Cut before the start time, no name, a word where a number belongs.
      {"4321 (zkapp) S 17 4321 17 0 -1 4194560 900 0 0 0 150 25 0 0 20 0 3 0", false, ""},
      {"4321 S 17 4321 17 0 -1 4194560 900 0 0 0 150 25 0 0 20 0 3 0 88001", false, ""},
      {"4321 (zkapp) S 17 4321 17 0 -1 4194560 900 0 0 0 1x0 25 0 0 20 0 3 0 88001", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    ProcessStat stat;
    ASSERT_EQ(zk::proc::ParseStat(c.text, &stat), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(stat.Pid, 4321);
    EXPECT_EQ(stat.Comm, c.comm);
    EXPECT_EQ(stat.ParentPid, 17);
    EXPECT_EQ(stat.UserTicks, 150u);
    EXPECT_EQ(stat.KernelTicks, 25u);
    EXPECT_EQ(stat.Threads, 3);
    EXPECT_EQ(stat.StartTicks, 88001u);
  }
}

TEST(ProcReaders, BootTimeIsTheBtimeLine) {
  uint64_t seconds = 0;
  EXPECT_TRUE(zk::proc::ParseBootTime("cpu  1 2 3\nintr 5\nbtime 1766200000\nprocesses 9\n", &seconds));
  EXPECT_EQ(seconds, 1766200000u);
  EXPECT_FALSE(zk::proc::ParseBootTime("cpu  1 2 3\nbtimes 5\n", &seconds));
  EXPECT_FALSE(zk::proc::ParseBootTime("btime soon\n", &seconds));
}

// File-backed mappings by protection; private writable ones are write
// copies; anonymous ones, the heap and the stack count nowhere.
TEST(ProcReaders, ImageSpaceSumsFileBackedMappingsByProtection) {
  const std::string maps =
      "08048000-08049000 r--p 00000000 08:01 100 /opt/zelk/bin/zkapp\n"
      "08049000-0804b000 r-xp 00001000 08:01 100 /opt/zelk/bin/zkapp\n"
      "0804b000-0804e000 rw-p 00003000 08:01 100 /opt/zelk/bin/zkapp\n"
      "0804e000-08056000 rw-p 00000000 00:00 0 [heap]\n"
      "f7000000-f7010000 rw-s 00000000 00:05 7 /dev/shm/zelk-shared (deleted)\n"
      "f7010000-f7030000 ---p 00000000 08:01 200 /usr/lib/libc.so.6\n"
      "f7030000-f7031000 rwxp 00000000 08:01 200 /usr/lib/libc.so.6\n"
      "f7031000-f7033000 rwxs 00000000 08:01 300 /tmp/code arena\n"
      "f7033000-f7037000 --xp 00000000 08:01 200 /usr/lib/libc.so.6\n"
      "f7040000-f7050000 rw-p 00000000 00:00 0\n"
      "not a map line\n"
      "ffd00000-ffd21000 rw-p 00000000 00:00 0 [stack]\n";
  const std::vector<zk::proc::Mapping> parsed = zk::proc::ParseMaps(maps);
  ASSERT_EQ(parsed.size(), 11u);
  EXPECT_EQ(parsed[4].Path, "/dev/shm/zelk-shared");
  EXPECT_EQ(parsed[7].Path, "/tmp/code arena");
  uint32_t sums[8];
  zk::proc::ImageSpace(parsed, sums);
  const uint32_t expected[8] = {0x20000, 0x1000, 0x10000, 0x3000, 0x4000, 0x2000, 0x2000, 0x1000};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(sums[i], expected[i]) << i;
}

TEST(ProcReaders, TimesInHundredNanosecondUnits) {
  EXPECT_EQ(zk::proc::TicksToUnits(150, 100), 15000000u);
  EXPECT_EQ(zk::proc::TicksToUnits(7, 3), 23333333u);
  // Boot at 2026-01-01 00:00:00 UTC, started 2.5 s later.
  EXPECT_EQ(zk::proc::StartFileTime(1767225600u, 250, 100), 116444736000000000ull + 17672256025000000ull);
}

}  // namespace
