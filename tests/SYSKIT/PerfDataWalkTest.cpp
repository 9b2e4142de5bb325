// The walk over performance data on blocks of the test's own: a whole one
// read back, and blocks whose records claim more than they hold, which end
// the walk instead of reading past them.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "PerfDataWalk.h"

namespace {

using systools::FindCounterIndex;
using systools::PerfDataWalk;

// Writes one 32-bit field at a byte offset and grows the buffer with zeros when the field lies
// past its end. Bytes outside the field stay as they were, so the same helper builds a block and
// later damages one field of it.
void Put(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4, 0);
  memcpy(b.data() + at, &v, 4);
}

// A block with one object type (title 230) of two counters (6: 8 bytes at
// 8, 784: 4 bytes at 16) and two instances "ab" (PID 7, 15000000 units)
// and "c" (PID 9).
std::vector<uint8_t> SmallBlock() {
  std::vector<uint8_t> b(88, 0);
  Put(b, 24, 88);  // header length
  Put(b, 28, 1);   // object types
  const size_t o = 88;
  // The definition part is 144 bytes: a 64-byte object header and two counter records of 40 bytes
  // each. The first instance therefore starts at o + 144, which is offset 232 of the block.
  Put(b, o + 4, 64 + 80);
  Put(b, o + 8, 64);
  Put(b, o + 12, 230);
  Put(b, o + 32, 2);
  Put(b, o + 40, 2);
  Put(b, o + 64, 40);
  Put(b, o + 68, 6);
  // A counter's data offset sits 36 bytes into its record and counts from the start of an
  // instance's counter block, not from the object.
  Put(b, o + 100, 8);
  Put(b, o + 104, 40);
  Put(b, o + 108, 784);
  Put(b, o + 140, 16);
  size_t at = o + 144;
  const struct {
    const char16_t* name;
    uint32_t bytes, pid;
    uint64_t units;
  } instances[] = {{u"ab", 6, 7, 15000000u}, {u"c", 4, 9, 0x100000000ull}};
  for (const auto& i : instances) {
    Put(b, at, 32);
    Put(b, at + 16, 24);
    Put(b, at + 20, i.bytes);
    // Makes room for the name before the copy below, which does not grow the buffer. The zero fill
    // also supplies the terminator: "ab" claims 6 bytes, but only 4 are copied.
    b.resize(at + 32, 0);
    memcpy(b.data() + at + 24, i.name, i.bytes - 2);
    at += 32;
    Put(b, at, 24);
    // The 64-bit value goes in as two halves, low one first, at offset 8 of the counter block; the
    // PID follows at 16.
    Put(b, at + 8, static_cast<uint32_t>(i.units));
    Put(b, at + 12, static_cast<uint32_t>(i.units >> 32));
    Put(b, at + 16, i.pid);
    b.resize(at + 24, 0);
    at += 24;
  }
  // Both total lengths can be written only now that the end is known: 144 + 2 * (32 + 24) = 256
  // for the object, 344 for the block.
  Put(b, o, static_cast<uint32_t>(at - o));
  Put(b, 20, static_cast<uint32_t>(at));
  return b;
}

TEST(PerfDataWalk, ReadsAWholeBlock) {
  const std::vector<uint8_t> b = SmallBlock();
  PerfDataWalk walk(b.data(), b.size());
  PerfDataWalk::ObjectQuery outcome;
  const size_t object = walk.FindObject(230, &outcome);
  ASSERT_EQ(outcome, PerfDataWalk::Found);
  EXPECT_EQ(object, 88u);
  const size_t time = walk.FindCounter(object, 6), id = walk.FindCounter(object, 784);
  ASSERT_NE(time, PerfDataWalk::kNone);
  ASSERT_NE(id, PerfDataWalk::kNone);
  EXPECT_EQ(walk.FindCounter(object, 786), PerfDataWalk::kNone);
  EXPECT_EQ(walk.InstanceCount(object), 2u);
  size_t instance = walk.FirstInstance(object);
  EXPECT_EQ(walk.InstanceName(object, instance), u"ab");
  EXPECT_EQ(walk.Counter32(object, instance, id), 7u);
  // 15000000 units of 100 ns make 1.5 seconds.
  EXPECT_DOUBLE_EQ(static_cast<double>(walk.Counter64(object, instance, time)) * 1e-7, 1.5);
  instance = walk.NextInstance(object, instance);
  EXPECT_EQ(walk.InstanceName(object, instance), u"c");
  EXPECT_EQ(walk.Counter32(object, instance, id), 9u);
  // The low half of this value is zero, so a reader that dropped the high half would return 0.
  EXPECT_EQ(walk.Counter64(object, instance, time), 0x100000000ull);
  EXPECT_EQ(walk.NextInstance(object, instance), PerfDataWalk::kNone);
  walk.FindObject(786, &outcome);
  EXPECT_EQ(outcome, PerfDataWalk::ObjectNotFound);
}

// Each damage, and what of the walk is left.
TEST(PerfDataWalk, ClaimsBeyondTheRecordsEndTheWalk) {
  const struct {
    const char* what;
    size_t at;
    uint32_t value;
    bool object, counter, second, named;
    uint32_t firstPid;
  } cases[] = {
      {"no object types", 28, 0, false, false, false, false, 0},
      {"header beyond the block", 24, 0xFFFFFFF0u, false, false, false, false, 0},
      {"counters beyond the object", 88 + 8, 0x7FFFFFF0u, true, false, false, false, 0},
      {"a counter of length 0 before the one sought", 88 + 64, 0, true, false, false, false, 0},
      {"counter offset beyond its block", 88 + 104 + 36, 0x7FFFFFFFu, true, true, true, true, 0},
      {"instance longer than the object", 88 + 144, 0x10000u, true, true, false, false, 0},
      {"counter block longer than the object", 88 + 176, 0x10000u, true, true, false, true, 0},
      {"name beyond the instance", 88 + 144 + 20, 0x100u, true, true, true, false, 7},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> b = SmallBlock();
    // One field is overwritten in a fresh block for each case, so no damage carries over to the
    // next.
    Put(b, c.at, c.value);
    PerfDataWalk walk(b.data(), b.size());
    PerfDataWalk::ObjectQuery outcome;
    const size_t object = walk.FindObject(230, &outcome);
    EXPECT_EQ(object != PerfDataWalk::kNone, c.object) << c.what;
    // The damaged first counter record must also hide the second, since 784 is reached only by
    // stepping over it. The remaining columns of such a row are not checked.
    if (!c.counter && object != PerfDataWalk::kNone) {
      EXPECT_EQ(walk.FindCounter(object, 784), PerfDataWalk::kNone) << c.what;
      continue;
    }
    if (!c.object) continue;
    const size_t id = walk.FindCounter(object, 784);
    const size_t first = walk.FirstInstance(object);
    // A value that cannot be reached reads as 0, which is why the expected PID is 0 in the rows
    // where the instance, its counter block or the counter's offset is damaged.
    EXPECT_EQ(walk.Counter32(object, first, id), c.firstPid) << c.what;
    EXPECT_EQ(walk.NextInstance(object, first) != PerfDataWalk::kNone, c.second) << c.what;
    EXPECT_EQ(walk.InstanceName(object, first), c.named ? u"ab" : u"") << c.what;
  }
  PerfDataWalk empty(nullptr, 0);
  PerfDataWalk::ObjectQuery outcome;
  EXPECT_EQ(empty.FindObject(230, &outcome), PerfDataWalk::kNone);
  EXPECT_EQ(outcome, PerfDataWalk::NoObjectTypes);
}

TEST(PerfDataWalk, CounterIndexesAreFoundByTheirExactName) {
  // The literals are split after "\0" because a following octal digit would join the escape:
  // "\0230" would be read as "\023" and "0". "Odd" is not found because its index, "12x", is not a
  // plain number.
  const char text[] = "6\0% Processor Time\0" "230\0Process\0" "786\0Process Address Space\0" "12x\0Odd\0\0";
  const struct {
    const char* name;
    int32_t index;
  } cases[] = {
      {"Process", 230}, {"% Processor Time", 6}, {"Process Address Space", 786},
      {"process", -1},  {"Process ", -1},        {"Odd", -1},
      {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(FindCounterIndex(text, sizeof text, c.name), c.index) << c.name;
  // A text cut inside a pair finds nothing beyond the cut.
  EXPECT_EQ(FindCounterIndex(text, 24, "Process"), -1);
  // The first pair takes 19 bytes and "230" with its terminator 4, so "Process" starts at 23 and
  // its terminator is byte 30. A length of 24 keeps only its "P"; 31 is the shortest that holds
  // the whole pair.
  EXPECT_EQ(FindCounterIndex(text, 31, "Process"), 230);
}

}  // namespace
