// Shared buffers: names, growth by the n + 7 rule, records read across
// processes, and a receiver that never reads past its view whatever the
// length word says.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include <windows.h>

#include "PeerlinkTestSupport.h"
#include "SharedBuffer.h"
#include "ZelkError.h"
#include "platform/winmap.h"

namespace {

using SharedBufferTest = PeerlinkTest;

// Tells whether a mapping of this name exists. The handle is closed at once so that the probe
// itself does not keep the name alive.
bool NameIsHeld(const char* name) {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
  if (mapping) CloseHandle(mapping);
  return mapping != 0;
}

TEST_F(SharedBufferTest, NameIsTheLow28BitsInSevenHexDigits) {
  struct Case {
    uint32_t share;
    const char* name;
  };
  // The top four bits are dropped, so 0x12345678 gives 2345678, and short numbers are padded with
  // zeros to seven digits.
  const Case cases[] = {
      {0x12345678u, "p2345678"}, {0x00000000u, "p0000000"}, {0xFFFFFFFFu, "pfffffff"}, {0x00000ABCu, "p0000abc"},
  };
  for (const Case& c : cases) {
    char name[16];
    // Filling the array first shows that ShareName writes the closing zero itself; a name takes 9
    // bytes with it.
    memset(name, 'x', sizeof name);
    SharedBuffer::ShareName((int32_t)c.share, name);
    EXPECT_STREQ(name, c.name);
  }
}

TEST_F(SharedBufferTest, NewBufferIsTheFirstSizeUnderItsOwnName) {
  SharedBuffer first, second;
  ASSERT_NE(first.GetData(), nullptr);
  EXPECT_EQ(first.GetLen(), 10240);
  EXPECT_EQ(first.IsReadOnly(), 0);
  EXPECT_EQ(ZkViewLength(first.GetData()), 10240u);
  EXPECT_EQ(first.RecordLength(), 0u);
  // Two buffers of one thread never share an identifier.
  EXPECT_NE(first.GetShare(), second.GetShare());
  char name[9];
  first.GetShareName(name);
  EXPECT_TRUE(NameIsHeld(name));
  EXPECT_EQ(P->Err, "");
}

TEST_F(SharedBufferTest, ByteFormBeyond10233BytesRecreatesTheBuffer) {
  struct Case {
    uint32_t n;
    bool recreated;
    int32_t size;
  };
  // The size needed is n + 7: 10233 + 7 = 10240 just fits the first size, while 10234 + 7 = 10241
  // forces a new buffer of exactly that size.
  const Case cases[] = {{10233, false, 10240}, {10234, true, 10241}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    SharedBuffer buffer;
    // Identifier and name are taken before Fill, since a recreated buffer gets new ones.
    int32_t before = buffer.GetShare();
    char oldName[9];
    buffer.GetShareName(oldName);
    std::string form(c.n, 'v');
    uint32_t command = 508;
    ASSERT_TRUE(buffer.Fill(form.data(), c.n, &command));
    // Fill adds the RECREATED flag to the caller's command when the buffer was replaced, and
    // leaves the command as it was otherwise.
    EXPECT_EQ(command, c.recreated ? (508u | SharedBuffer::RECREATED) : 508u);
    EXPECT_EQ(buffer.GetLen(), c.size);
    EXPECT_EQ(ZkViewLength(buffer.GetData()), (SIZE_T)c.size);
    EXPECT_EQ(buffer.GetShare() != before, c.recreated);
    // The old buffer's name goes with it.
    EXPECT_EQ(NameIsHeld(oldName), !c.recreated);
    EXPECT_EQ(buffer.RecordLength(), c.n);

    // The reader must be opened after Fill, by the identifier the buffer has now.
    SharedBuffer reader(buffer.GetShare());
    const uint8_t* bytes = nullptr;
    uint32_t n = 0;
    ASSERT_EQ(reader.TakeRecord(&bytes, &n), SharedBuffer::Record::Ready);
    EXPECT_EQ(n, c.n);
    EXPECT_EQ(std::string((const char*)bytes, n), form);
    buffer.Release();
    // The reader's view was opened before the release and sees it all the same, as both map one
    // buffer.
    EXPECT_EQ(reader.TakeRecord(&bytes, &n), SharedBuffer::Record::Free);
  }
}

TEST_F(SharedBufferTest, GrowingAnswersOneZeroOrMinusOne) {
  SharedBuffer own;
  // SetLen answers 1 when the present size is enough, 0 when the buffer grew and -1 when it
  // cannot. Asking for 100 bytes does not shrink it.
  EXPECT_EQ(own.SetLen(10240), 1);
  EXPECT_EQ(own.SetLen(100), 1);
  EXPECT_EQ(own.GetLen(), 10240);
  EXPECT_EQ(own.SetLen(20000), 0);
  EXPECT_EQ(own.GetLen(), 20000);
  // The larger size stays for later messages.
  EXPECT_EQ(own.SetLen(15000), 1);
  // A buffer opened by identifier is read-only: it gives its length as 0 and refuses both SetLen
  // and Fill.
  SharedBuffer reader(own.GetShare());
  EXPECT_EQ(reader.IsReadOnly(), 1);
  EXPECT_EQ(reader.GetLen(), 0);
  EXPECT_EQ(reader.SetLen(10), -1);
  uint32_t command = 0;
  EXPECT_FALSE(reader.Fill("x", 1, &command));
}

TEST_F(SharedBufferTest, ReceiverInAnotherProcessReadsTheRecord) {
  SharedBuffer sender;
  const char value[] = "ZKS20 a value in byte form";
  uint32_t command = 507;
  ASSERT_TRUE(sender.Fill(value, sizeof value - 1, &command));
  int32_t share = sender.GetShare();
  // The child answers with a number: 1 for no ready record, 2 for wrong bytes or no zero after
  // them. The record was sent without its closing zero, yet the receiver must find one.
  int code = InChild([share, &value] {
    SharedBuffer receiver(share);
    const uint8_t* bytes = nullptr;
    uint32_t n = 0;
    if (receiver.TakeRecord(&bytes, &n) != SharedBuffer::Record::Ready) return 1;
    if (n != sizeof value - 1 || memcmp(bytes, value, n) != 0 || bytes[n] != 0) return 2;
    return 0;
  });
  EXPECT_EQ(code, 0);
}

TEST_F(SharedBufferTest, LengthWordIsCheckedAgainstTheView) {
  // The sender's view holds 10240 bytes: a record of n bytes needs 4 + n + 1.
  struct Case {
    uint32_t word;
    bool zeroAfter;
    SharedBuffer::Record expected;
  };
  // 4 + 10235 + 1 = 10240 fills the view exactly, and 10236 is one byte too many. 0xFFFFFFFB + 5
  // wraps to 0 in 32 bits, so a check that simply added up would let it through.
  const Case cases[] = {
      {0, true, SharedBuffer::Record::Free},
      {10235, true, SharedBuffer::Record::Ready},
      {10235, false, SharedBuffer::Record::Damaged},
      {10236, true, SharedBuffer::Record::Damaged},
      {0x7FFFFFFFu, true, SharedBuffer::Record::Damaged},
      {0xFFFFFFFFu, true, SharedBuffer::Record::Damaged},
      {0xFFFFFFFBu, true, SharedBuffer::Record::Damaged},
  };
  SharedBuffer sender;
  SharedBuffer receiver(sender.GetShare());
  uint8_t* raw = sender.GetData();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // Filling with 'b' makes sure that the byte after the record is zero only where the case puts
    // one.
    memset(raw, 'b', 10240);
    memcpy(raw, &c.word, 4);
    // The bound keeps the test's own write inside the view: for 10235 it lands on byte 10239, the
    // last.
    if (c.zeroAfter && c.word <= 10235) raw[4 + c.word] = 0;
    const uint8_t* bytes = nullptr;
    uint32_t n = 0;
    EXPECT_EQ(receiver.TakeRecord(&bytes, &n), c.expected);
    if (c.expected == SharedBuffer::Record::Ready) {
      EXPECT_EQ(n, c.word);
      // The record is not copied: the pointer leads into the receiver's own view, just after the
      // length word.
      EXPECT_EQ(bytes, receiver.GetData() + 4);
    }
  }
}

TEST_F(SharedBufferTest, UnknownIdentifierIsReportedAndReadsNothing) {
  // The name keeps the low 28 bits, so 0x0BADF00D is looked for as pbadf00d.
  SharedBuffer missing(0x0BADF00D);
  EXPECT_EQ(missing.GetData(), nullptr);
  EXPECT_TRUE(Reported("File pbadf00d Access Error #2, PID #" + Pid())) << P->Err;
  EXPECT_EQ(Error(), ERR_FILE_OPEN_ERROR);
  const uint8_t* bytes = nullptr;
  uint32_t n = 0;
  // With no view there is no length word to read, and the answer is Free rather than Damaged.
  EXPECT_EQ(missing.TakeRecord(&bytes, &n), SharedBuffer::Record::Free);
}

}  // namespace
