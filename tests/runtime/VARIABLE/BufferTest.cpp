// The growable buffers: growth steps, return values and terminators.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "Buffer.h"

namespace {

// Pins down the sizes, lengths and return values that Buffer, IntBuffer, LongBuffer and Stack show
// to their callers. Each test builds its own objects, so no state passes between tests and their
// order does not matter. Contents copies by length instead of stopping at the first zero, so
// embedded zero bytes take part in the comparisons. Capacities are compared exactly, so a changed
// growth formula fails here even when the stored bytes are right.
std::string Contents(const Buffer& b) { return std::string(b.GetData(), b.GetLen()); }

TEST(Buffer, ConstructionGivesAnEmptyTerminatedBlock) {
  struct Case {
    int32_t requested;
    int32_t capacity;
  };
  const Case cases[] = {{0, 1}, {1, 1}, {512, 512}};
  for (const Case& c : cases) {
    Buffer b(c.requested);
    EXPECT_EQ(b.GetSize(), c.capacity);
    EXPECT_EQ(b.GetLen(), 0);
    EXPECT_STREQ(b.GetData(), "");
  }
  EXPECT_EQ(Buffer().GetSize(), 128);
}

TEST(Buffer, GrowsByTheLargerOfATwentiethAnd4096PlusTheRoom) {
  struct Case {
    int32_t capacity;
    int32_t filled;  // bytes added first
    int32_t added;   // then these
    int32_t grownCapacity;
  };
  // A twentieth of 100 is 5, so the 4096 step wins; a twentieth of 200000 is 10000, which beats
  // 4096.
  const Case cases[] = {
      {100, 98, 1, 100},                    // 98 + 1 < 100: no growth
      {100, 99, 1, 100 + 4096 + 1},         // the terminator needs room too
      {100, 0, 100, 100 + 4096 + 100},
      {200000, 199999, 10, 200000 + 10000 + 10},
  };
  for (const Case& c : cases) {
    Buffer b(c.capacity);
    b.AppendData('a', c.filled);
    b.AppendData('b', c.added);
    EXPECT_EQ(b.GetSize(), c.grownCapacity) << c.capacity << " " << c.filled;
    EXPECT_EQ(b.GetLen(), c.filled + c.added);
    EXPECT_EQ(b.GetData()[b.GetLen()], 0);
  }
}

TEST(Buffer, SingleByteGrowthHasNoRoomTerm) {
  Buffer b(4);
  b.AddData("abc");
  // Three characters and the terminator fill the four bytes, so this one forces growth. AppendData
  // would have ended at 4 + 4096 + 1.
  EXPECT_EQ(b.AddData('d'), 4);
  EXPECT_EQ(b.GetSize(), 4 + 4096);
  EXPECT_STREQ(b.GetData(), "abcd");
}

TEST(Buffer, AppendingReturnsTheNewLengthExceptForNothing) {
  Buffer b(8);
  EXPECT_EQ(b.AddData("hello"), 5);
  EXPECT_EQ(b.AddData("xyz", 0), 0);  // not the length
  EXPECT_EQ(b.AddData(""), 0);
  // Unlike AddData, AppendData answers a zero or negative count with the unchanged length.
  EXPECT_EQ(b.AppendData('-', 0), 5);
  EXPECT_EQ(b.AppendData('-', -3), 5);
  EXPECT_EQ(b.AppendData('-', 2), 7);
  EXPECT_EQ(b.PrintInt(-42), 10);
  EXPECT_EQ(b.AddData(' '), 11);
  EXPECT_EQ(Contents(b), "hello---42 ");
}

TEST(Buffer, AppendsBinaryWideAndOtherBuffers) {
  Buffer b;
  const char bytes[] = {'a', 0, 'b'};
  b.AddData(bytes, 3);
  const unsigned short wide[] = {'x', 0x20AC, 0};
  b.AddData(wide);
  // Three raw bytes plus two 16-bit units make seven. The units are stored low byte first, so
  // 0x20AC appears as AC 20, and the closing zero unit is not counted.
  EXPECT_EQ(Contents(b), std::string("a\0b" "x\0\xAC\x20", 7));

  Buffer other;
  other.AddData("12");
  b.Clear();
  b.AddData(other);
  b.AddData(b);  // itself
  EXPECT_EQ(Contents(b), "1212");
}

TEST(Buffer, PrintfGrowsPastATooSmallHint) {
  Buffer b(16);
  b.AddData("<");
  std::string big(5000, 'z');
  // The hint of 1 is far below the 5002 characters written. The result is the whole length, 1 +
  // 5000 + 2, not the count just printed.
  EXPECT_EQ(b.Printf(1, "%s>%d", big.c_str(), 7), 5003);
  EXPECT_EQ(Contents(b), "<" + big + ">7");
  EXPECT_EQ(b.Printf(100, " %04x", 0xAB), 5008);
  EXPECT_EQ(Contents(b), "<" + big + ">7 00ab");
}

TEST(Buffer, SetLenCutsBelowTheCapacityAndGrowsOtherwise) {
  Buffer b(10);
  b.AddData("abcdef");
  b.SetLen(3);
  EXPECT_EQ(Contents(b), "abc");
  EXPECT_EQ(b.GetData()[3], 0);

  b.SetLen(50);  // the capacity becomes 50, the length stays
  EXPECT_EQ(b.GetSize(), 50);
  EXPECT_EQ(b.GetLen(), 3);
}

TEST(Buffer, SetSizeFreeAndReuse) {
  Buffer b(10);
  b.AddData("abcdefgh");
  // Four bytes hold three characters and the terminator, so the length drops from 8 to 3.
  EXPECT_EQ(b.SetSize(4), 1);  // shrinking below the length clamps it
  EXPECT_EQ(b.GetSize(), 4);
  EXPECT_EQ(Contents(b), "abc");

  b.SetSize(0);
  EXPECT_EQ(b.GetSize(), 0);
  EXPECT_EQ(b.GetLen(), 0);
  EXPECT_STREQ(b.GetData(), "");

  EXPECT_EQ(b.AddData("again"), 5);  // a freed buffer grows from nothing
  EXPECT_EQ(b.GetSize(), 4096 + 5);
  b.Free();
  b.SetSize(20);
  EXPECT_EQ(b.GetSize(), 20);
  EXPECT_EQ(b.GetLen(), 0);
}

TEST(IntBuffer, ItemsGoToEvenPositions) {
  IntBuffer items;
  EXPECT_EQ(items.GetBuffer().GetSize(), 512);
  items.GetBuffer().AddData('x');  // an odd length
  // The byte at offset 0 is padded to two, so the item lands at index 1 and the returned count of
  // 2 includes that leading slot.
  EXPECT_EQ(items.AddData(0x1234), 2);
  EXPECT_EQ(items.AddData(0xABCD), 3);
  EXPECT_EQ(items.GetLen(), 3);
  EXPECT_EQ(items.GetData()[1], 0x1234);
  EXPECT_EQ(items.GetData()[2], 0xABCD);
  EXPECT_EQ(items.GetBuffer().GetData()[1], 0);  // the padding byte
}

TEST(IntBuffer, GrowsToTwiceTheStepAboveTheCapacity) {
  IntBuffer items(2);  // 4 bytes
  items.AddData(1);
  EXPECT_EQ(items.GetBuffer().GetSize(), 4);
  EXPECT_EQ(items.AddData(2), 2);
  EXPECT_EQ(items.GetBuffer().GetSize(), 2 * (4 + 4096));
  // 5000 items take 10000 bytes, more than the 8200 reached above, so the loop crosses another
  // growth.
  for (int i = 3; i <= 5000; i++) ASSERT_EQ(items.AddData((unsigned short)i), i);
  EXPECT_EQ(items.GetData()[4999], 5000);
}

TEST(LongBuffer, ItemsGoToMultiplesOfFour) {
  LongBuffer items;
  EXPECT_EQ(items.GetBuffer().GetSize(), 1024);
  items.GetBuffer().AddData("abc", 3);
  EXPECT_EQ(items.AddData(0xDEADBEEF), 2);
  EXPECT_EQ(items.GetData()[1], 0xDEADBEEFu);

  LongBuffer small(1);
  EXPECT_EQ(small.AddData(7), 1);
  EXPECT_EQ(small.GetBuffer().GetSize(), 4 * (4 + 4096));
}

TEST(Stack, PopsInReverseAndZeroWhenEmpty) {
  Stack s(2);
  EXPECT_EQ(s.Pop(), 0);
  // Values run from 1 to 100 and are never zero, so a stored item cannot be mistaken for the zero
  // that an empty stack gives.
  for (int i = 0; i < 5000; i++) s.Push((char)(i % 100 + 1));
  EXPECT_EQ(s.GetLen(), 5000);
  for (int i = 4999; i >= 0; i--) ASSERT_EQ(s.Pop(), (char)(i % 100 + 1));
  EXPECT_EQ(s.Pop(), 0);
  s.Push('a');
  s.Clear();
  EXPECT_EQ(s.Pop(), 0);
}

}  // namespace
