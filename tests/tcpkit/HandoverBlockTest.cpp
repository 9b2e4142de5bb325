// Hand-over blocks: the identifier and name, growth under a new name, the
// opener's read-only view and its bounded reads, and the reports of a block
// that cannot be opened.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include <windows.h>

#include "HandoverBlock.h"
#include "RedirectionFixture.h"
#include "platform/winmap.h"

namespace {

using HandoverBlockTest = RedirectionTest;

bool NameIsHeld(uint32_t id) {
  char name[9];
  HandoverBlock::NameOf(id, name);
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
  if (mapping) CloseHandle(mapping);
  return mapping != 0;
}

TEST(HandoverBlockNames, IdentifierAndNameAsTheSourceMakesThem) {
  struct Case {
    uint32_t Identifier;
    const char* Name;
  } cases[] = {
      {0x12345678u, "s2345678"}, {0x00000000u, "s0"}, {0xFFFFFFFFu, "sfffffff"}, {0x00000ABCu, "sabc"},
      {0x10000001u, "s1"},
  };
  for (const Case& c : cases) {
    char name[9];
    memset(name, 'x', sizeof name);
    HandoverBlock::NameOf(c.Identifier, name);
    EXPECT_STREQ(c.Name, name);
  }
  EXPECT_EQ(((1000u + 7u) << 10) + 4242u, HandoverBlock::MakeIdentifier(1000, 7, 4242));
  // Modulo 2^32: the high bits of the time fall off.
  EXPECT_EQ(0x00000400u + 5u, HandoverBlock::MakeIdentifier(0x00400000u, 1, 5));
}

TEST_F(HandoverBlockTest, CreatorGrowsUnderANewNameAndOpenerReadsWhatItWrote) {
  HandoverBlock source;
  ASSERT_TRUE(source.Create());
  EXPECT_EQ(10240u, source.GetSize());
  EXPECT_FALSE(source.IsOpened());
  const uint32_t first = source.GetIdentifier();
  EXPECT_TRUE(NameIsHeld(first));
  ASSERT_TRUE(source.WriteName("Worker"));
  EXPECT_EQ(first, source.GetIdentifier());
  {
    HandoverBlock target;
    ASSERT_TRUE(target.Open(first));
    EXPECT_TRUE(target.IsOpened());
    EXPECT_EQ(10240u, target.GetSize());
    std::string name;
    ASSERT_TRUE(target.ReadName(&name));
    EXPECT_EQ("Worker", name);
    EXPECT_FALSE(target.WriteName("x"));
    EXPECT_FALSE(target.Grow(20000));
  }
  // A name with its zero one byte beyond the block.
  const std::string longName(10240, 'n');
  ASSERT_TRUE(source.WriteName(longName.c_str()));
  EXPECT_EQ(10241u, source.GetSize());
  EXPECT_NE(first, source.GetIdentifier());
  EXPECT_FALSE(NameIsHeld(first));
  HandoverBlock target;
  ASSERT_TRUE(target.Open(source.GetIdentifier()));
  std::string name;
  ASSERT_TRUE(target.ReadName(&name));
  EXPECT_EQ(longName, name);
  // The record fits any block made for a name.
  unsigned char record[372], copy[372];
  for (int i = 0; i < 372; i++) record[i] = (unsigned char)i;
  ASSERT_TRUE(source.WriteRecord(record));
  ASSERT_TRUE(target.ReadRecord(copy));
  EXPECT_EQ(0, memcmp(record, copy, 372));
}

TEST_F(HandoverBlockTest, OpenerTakesNothingPastItsView) {
  // A block another program made: too small for a record, a name without its zero.
  HANDLE foreign = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, "s5a5a");
  ASSERT_NE((HANDLE)0, foreign);
  char* bytes = static_cast<char*>(MapViewOfFile(foreign, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  memset(bytes, 'z', 16);
  HandoverBlock target;
  ASSERT_TRUE(target.Open(0x5a5a));
  EXPECT_EQ(16u, target.GetSize());
  std::string name;
  EXPECT_FALSE(target.ReadName(&name));
  unsigned char record[372];
  EXPECT_FALSE(target.ReadRecord(record));
  UnmapViewOfFile(bytes);
  CloseHandle(foreign);
}

TEST_F(HandoverBlockTest, MissingBlockIsReportedWithItsName) {
  HandoverBlock target;
  EXPECT_FALSE(target.Open(0x1234abc));
  EXPECT_FALSE(target.IsHeld());
  EXPECT_TRUE(Reported("Object s1234abc Acces Error #2, PID #" + Pid())) << P->Err;
}

TEST_F(HandoverBlockTest, NameHeldByAnotherBlockIsDrawnAgain) {
  HandoverBlock first, second;
  ASSERT_TRUE(first.Create());
  ASSERT_TRUE(second.Create());
  // Made within one clock tick the two would share a name; they never do.
  EXPECT_NE(first.GetIdentifier() & 0x0FFFFFFFu, second.GetIdentifier() & 0x0FFFFFFFu);
  ASSERT_TRUE(first.WriteName("one"));
  ASSERT_TRUE(second.WriteName("two"));
  HandoverBlock reader;
  ASSERT_TRUE(reader.Open(first.GetIdentifier()));
  std::string name;
  ASSERT_TRUE(reader.ReadName(&name));
  EXPECT_EQ("one", name);
}

}  // namespace
