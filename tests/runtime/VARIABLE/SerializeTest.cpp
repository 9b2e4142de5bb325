// The serialized form of values without script objects: the exact byte
// images of small blocks, round trips of every value kind through memory
// and files, pointers inside a block, the old "ZKSER" form, and damaged or
// hostile blocks, which must be refused with error 46 or 82 and never read
// outside the data (the sanitizer build runs these too).
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Func.h"
#include "MemBuffer.h"
#include "ValueTest.h"
#include "Variable.h"
#include "ZelkError.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// Copies by length, not up to a terminator, because blocks contain zero bytes.
Bytes BytesOf(const Variable& block) {
  const unsigned char* data = (const unsigned char*)block.GetData();
  return Bytes(data, data + block.GetLen());
}

Variable StringOf(const Bytes& bytes) {
  Variable s(ZV_STRING, (int32_t)bytes.size());
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty()) memcpy(s.GetData(), bytes.data(), bytes.size());
  return s;
}

// Overwrites four bytes in place, lowest byte first: 13 becomes 0D 00 00 00. The vector must
// already reach to at + 4.
void PutU32(Bytes& b, size_t at, uint32_t n) {
  for (int i = 0; i < 4; ++i) b[at + i] = (unsigned char)(n >> (8 * i));
}
// Lowest byte first, as in a record's type word: 0x0300 becomes 00 03.
void AppendU16(Bytes& b, uint16_t n) {
  b.push_back((unsigned char)n);
  b.push_back((unsigned char)(n >> 8));
}
void AppendU32(Bytes& b, uint32_t n) {
  for (int i = 0; i < 4; ++i) b.push_back((unsigned char)(n >> (8 * i)));
}

// A current-form block around a hand-made record, with a valid length and
// check value, so that only the record is wrong.
Bytes Block(const Bytes& record) {
  // Five magic characters, then four zero bytes at offsets 5 to 8 that hold the place of the
  // length.
  Bytes b = {'Z', 'K', 'S', '2', '0', 0, 0, 0, 0};
  b.insert(b.end(), record.begin(), record.end());
  // The length covers the whole block, and the two check bytes are not yet appended, hence the +
  // 2. A two-byte record gives 9 + 2 + 2 = 13. This must come before the check value, which also
  // covers the length.
  PutU32(b, 5, (uint32_t)(b.size() + 2));
  uint16_t crc = VarSerial::CRC16(b.data(), (int32_t)b.size());
  // The check value is stored high byte first, the reverse of the length's order.
  b.push_back((unsigned char)(crc >> 8));
  b.push_back((unsigned char)crc);
  return b;
}

// The process id keeps test runs going on at the same time from sharing a file.
std::string TempPath(const char* name) {
  return ::testing::TempDir() + "serialize_" + std::to_string(getpid()) + "_" + name;
}

// A file that cannot be examined gives -1, which matches no real size.
long FileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? (long)info.st_size : -1;
}

// Tests of good values go through RoundTrip, and tests of bad bytes through ExpectRefused, which
// also checks the error code.
class SerializeTest : public ValueTest {
 protected:
  // Serializes, checks the block, reads it back into `back`.
  void RoundTrip(Variable& value, Variable& back) {
    Variable block;
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller goes on
    // with whatever `back` then holds.
    ASSERT_EQ(1, VarSerial::Serialize(value, block));
    ASSERT_TRUE(block.IsString());
    // The 11 bytes around a record are 5 of magic, 4 of length and 2 of check value.
    EXPECT_EQ(VarSerial::SerializeSize(value) + 11, block.GetLen());
    EXPECT_EQ(1, VarSerial::IsSerialized(block));
    EXPECT_EQ(block.GetLen(), VarSerial::GetSerializedBlockSize(block, 0));
    ASSERT_EQ(1, VarSerial::UnSerialize(back, block));
    EXPECT_FALSE(ErrorPending()) << LastErrorCode();
  }
  // Reading the bytes fails with the code.
  void ExpectRefused(const Bytes& bytes, uint16_t code, const char* what) {
    // Errors are cleared first, so the code compared below comes from this read, and cleared again
    // for the next call.
    ClearErrors();
    Variable source = StringOf(bytes);
    Variable back;
    EXPECT_EQ(0, VarSerial::UnSerialize(back, source)) << what;
    EXPECT_EQ(code, LastErrorCode()) << what;
    ClearErrors();
  }
};

// ---------------------------------------------------------------- byte images

TEST(SerializeCRCTest, PublishedCheckValue) {
  // The array also holds a terminating zero, so the length 9 is passed to leave it out of the sum.
  const unsigned char digits[] = "123456789";
  EXPECT_EQ(0xFEE8, VarSerial::CRC16(digits, 9));
}

TEST_F(SerializeTest, ExactBlocksOfSmallValues) {
  struct Case {
    const char* Name;
    Variable Value;
    Bytes Image;
  };
  // Each image is magic, length, record and check value. For int 7 the length is 0x11 = 17: 5 + 4
  // + 6 + 2, where the record is the type word 08 00 and four bytes of value. The string has type
  // word 00 02, a four-byte length of 2 and its text, so its block takes 19 bytes. These bytes fix
  // the stored format: a change here means that existing blocks would read differently.
  Case cases[] = {
      {"empty", Variable(), {0x5A, 0x4B, 0x53, 0x32, 0x30, 0x0D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9E, 0x52}},
      {"int 7",
       Variable((int32_t)7),
       {0x5A, 0x4B, 0x53, 0x32, 0x30, 0x11, 0x00, 0x00, 0x00, 0x08, 0x00, 0x07, 0x00, 0x00, 0x00, 0x31, 0xF3}},
      {"empty script function",
       Variable(ZV_SFUNC, ""),
       {0x5A, 0x4B, 0x53, 0x32, 0x30, 0x11, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1D, 0xBE}},
      {"String ab",
       Variable(ZV_STRING, "ab"),
       {0x5A, 0x4B, 0x53, 0x32, 0x30, 0x13, 0x00, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00, 0x00, 0x00, 0x61, 0x62, 0x79,
        0x8A}},
  };
  for (Case& c : cases) {
    Variable block;
    ASSERT_EQ(1, VarSerial::Serialize(c.Value, block)) << c.Name;
    EXPECT_EQ(c.Image, BytesOf(block)) << c.Name;
  }
}

TEST_F(SerializeTest, RecordSizes) {
  Variable vector(ZV_VECTOR, (int32_t)2);
  vector[0] = (int32_t)1;
  vector[1] = "abc";
  struct Case {
    const char* Name;
    Variable Value;
    // Each record starts with a two-byte type word. Strings and functions add a four-byte length
    // and their text, so "hello" takes 2 + 4 + 5 = 11. A vector adds a four-byte count and then
    // its elements' whole records: 6, then 6 for the int and 9 for "abc", 21 in all.
    int32_t Size;
  } cases[] = {
      {"empty", Variable(), 2},
      {"char", Variable('x'), 3},
      {"int", Variable((int32_t)1), 6},
      {"float", Variable(1.5f), 6},
      {"double", Variable(2.5), 10},
      {"String", Variable(ZV_STRING, "hello"), 11},
      {"function", Variable(ZV_SFUNC, "return 1;"), 15},
      {"vector", vector, 6 + 6 + 9},
  };
  for (Case& c : cases) EXPECT_EQ(c.Size, VarSerial::SerializeSize(c.Value)) << c.Name;
}

// ---------------------------------------------------------------- round trips

TEST_F(SerializeTest, EveryKindReadsBackEqual) {
  // The explicit length keeps both zero bytes, one of them at the end, where code that stops at a
  // terminator would lose them.
  std::string withZeros("a\0b\0", 4);
  Variable binary(ZV_STRING, (int32_t)withZeros.size());
  memcpy(binary.GetData(), withZeros.data(), withZeros.size());
  Variable nested(ZV_VECTOR, (int32_t)3);
  nested[0] = 2.25;
  nested[1].Init(ZV_VECTOR, (int32_t)1);
  nested[1][0] = "inner";
  Variable boolean;
  boolean.SetBool(1);
  Variable values[] = {Variable(),
                       boolean,
                       Variable('q'),
                       Variable((int32_t)-123456),
                       Variable(-0.75f),
                       Variable(1e300),
                       Variable(ZV_STRING, ""),
                       binary,
                       Variable(ZV_VECTOR, (int32_t)0),
                       nested};
  for (Variable& value : values) {
    Variable back;
    RoundTrip(value, back);
    // The kind is compared on its own, besides the comparison of values.
    EXPECT_EQ(value.GetType(), back.GetType());
    EXPECT_TRUE(value.Equal(back)) << Variable::GetTypeName(value.GetType());
  }
}

TEST_F(SerializeTest, FunctionsReadBackAsTextWithoutCode) {
  // Both script function kinds must keep their own type, and compiled code is not part of the
  // block, so GetCode is null after reading.
  for (ZVARTYPE kind : {ZV_SFUNC, ZV_RFUNC}) {
    Variable function(kind, "param a; return a + 1;");
    Variable back;
    RoundTrip(function, back);
    ASSERT_EQ(kind, back.GetType());
    EXPECT_STREQ("param a; return a + 1;", back.GetData());
    EXPECT_EQ(CID_SFUNCTION, back.GetStoredClassID());
    ASSERT_NE(nullptr, back.GetFunction());
    EXPECT_EQ(nullptr, back.GetFunction()->GetCode());
  }
}

TEST_F(SerializeTest, PointerInsideTheBlockPointsToTheNewValue) {
  Variable vector(ZV_VECTOR, (int32_t)2);
  vector[0] = "target";
  vector[1] = &vector[0];
  ASSERT_EQ(ZV_POINTER, vector[1].GetType());
  Variable back;
  RoundTrip(vector, back);
  ASSERT_EQ(ZV_VECTOR, back.GetType());
  ASSERT_EQ(ZV_POINTER, back[1].GetType());
  // The pointer must lead to the element just read, not back to the vector that was written.
  EXPECT_EQ(&back[0], back[1].GetPointer());
  EXPECT_STREQ("target", back[0].GetData());
  // Both pointers are cleared while the elements they point to still exist.
  back[1].Clear();
  vector[1].Clear();
}

TEST_F(SerializeTest, PointerOutsideTheValueFailsWithError44) {
  Variable outside(ZV_STRING, "elsewhere");
  Variable vector(ZV_VECTOR, (int32_t)1);
  vector[0] = &outside;
  Variable block(ZV_STRING, "old");
  EXPECT_EQ(0, VarSerial::Serialize(vector, block));
  EXPECT_EQ(ERR_CANT_SERIALIZE_POINTER, LastErrorCode());
  // After the failure the target must not hold something that passes for a finished block.
  EXPECT_EQ(0, VarSerial::IsSerialized(block));
  vector[0].Clear();
}

TEST_F(SerializeTest, ReferenceReadsBackAsACopy) {
  Variable target(ZV_STRING, "referred");
  Variable reference;
  // The reference shares the target's object. A block holds the value itself, so reading gives a
  // plain string with an object of its own.
  reference.Init(ZV_REFER, target.GetObject());
  Variable back;
  RoundTrip(reference, back);
  EXPECT_EQ(ZV_STRING, back.GetType());
  EXPECT_STREQ("referred", back.GetData());
  EXPECT_NE(target.GetObject(), back.GetObject());
  reference.Clear();
}

TEST_F(SerializeTest, BlockAtAnOffsetAndReadingIntoTheSource) {
  Variable value(ZV_STRING, "payload");
  Variable block;
  ASSERT_EQ(1, VarSerial::Serialize(value, block));
  Bytes padded = {'x', 'y', 'z'};
  Bytes image = BytesOf(block);
  padded.insert(padded.end(), image.begin(), image.end());
  Variable source = StringOf(padded);
  Variable back;
  // Three foreign bytes stand before the block, so reading starts at offset 3. The size reported
  // below is that of the block alone, without the offset.
  ASSERT_EQ(1, VarSerial::UnSerialize(back, source, 3));
  EXPECT_STREQ("payload", back.GetData());
  EXPECT_EQ((int32_t)image.size(), VarSerial::GetSerializedBlockSize(source, 3));
  // The block's own value may be the target.
  ASSERT_EQ(1, VarSerial::UnSerialize(block, block));
  EXPECT_STREQ("payload", block.GetData());
}

TEST_F(SerializeTest, WritingTooDeepANestingFailsWithError61) {
  Variable root(ZV_VECTOR, (int32_t)1);
  Variable* level = &root;
  // Each step puts a one-element vector into the last one and moves down into it, which ends ten
  // levels past kMaxDepth with the root not counted.
  for (int i = 0; i < VarSerial::kMaxDepth + 10; ++i) {
    (*level)[0].Init(ZV_VECTOR, (int32_t)1);
    level = &(*level)[0];
  }
  Variable block;
  EXPECT_EQ(0, VarSerial::Serialize(root, block));
  EXPECT_EQ(ERR_STACK_OVERFLOW, LastErrorCode());
}

TEST_F(SerializeTest, NativeHandlerCannotBeWritten) {
  Variable handler(nullptr, 0, nullptr);
  // Skipped when the constructor yields another kind for a null handler, since there is then
  // nothing to test.
  if (handler.GetType() != ZV_CFUNC) GTEST_SKIP() << "no cfunc value without a handler";
  Variable block;
  EXPECT_EQ(0, VarSerial::Serialize(handler, block));
  EXPECT_EQ(ERR_CANT_SERIALIZE_POINTER, LastErrorCode());
}

// ---------------------------------------------------------------- damaged input

TEST_F(SerializeTest, HeadersThatAreNoBlock) {
  // Eight bytes cannot hold the five magic characters and the four-byte length.
  ExpectRefused({'Z', 'K', 'S', '2', '0', 13, 0, 0}, ERR_NOT_SERIALIZED_ERROR, "shorter than a header");
  // As long as the smallest whole block, 13 bytes, so its size is no reason to refuse it; the
  // third character is.
  ExpectRefused({'Z', 'K', 'Q', '2', '0', 13, 0, 0, 0, 0, 0, 0, 0}, ERR_NOT_SERIALIZED_ERROR, "other magic");
  Variable number((int32_t)5);
  Variable back;
  EXPECT_EQ(0, VarSerial::UnSerialize(back, number));
  EXPECT_EQ(ERR_NOT_SERIALIZED_ERROR, LastErrorCode());
  // A value that is no string has no block size, and the answer is -1.
  EXPECT_EQ(-1, VarSerial::GetSerializedBlockSize(number, 0));
  EXPECT_EQ(0, VarSerial::IsSerialized(Variable(ZV_STRING, "ZKS2")));
}

TEST_F(SerializeTest, ChangedLastByteAndOneByteShortAreError46) {
  Variable value(ZV_STRING, "check me");
  Variable block;
  ASSERT_EQ(1, VarSerial::Serialize(value, block));
  Bytes image = BytesOf(block);
  Bytes changed = image;
  // The last byte is the low half of the check value, so only the check can fail here.
  changed.back() ^= 0x01;
  ExpectRefused(changed, ERR_UNSERIALIZE_ERROR, "last byte changed");
  // The stored length now asks for one byte more than the data has.
  Bytes shorter(image.begin(), image.end() - 1);
  ExpectRefused(shorter, ERR_UNSERIALIZE_ERROR, "one byte short");
}

TEST_F(SerializeTest, EverySingleByteChangeIsRefused) {
  Variable vector(ZV_VECTOR, (int32_t)4);
  vector[0] = "text";
  vector[1] = 3.5;
  vector[2].Init(ZV_VECTOR, (int32_t)1);
  vector[2][0] = (int32_t)9;
  vector[3] = &vector[0];
  Variable block;
  ASSERT_EQ(1, VarSerial::Serialize(vector, block));
  Bytes image = BytesOf(block);
  for (size_t i = 0; i < image.size(); ++i) {
    // The masks change the lowest bit, the highest bit and all eight bits. A 16-bit CRC detects
    // every error that lies within one byte, so no position may get through. The error code is not
    // compared, because it depends on which part of the block was hit.
    for (unsigned char flip : {0x01, 0x80, 0xFF}) {
      Bytes damaged = image;
      damaged[i] ^= flip;
      Variable source = StringOf(damaged);
      Variable back;
      EXPECT_EQ(0, VarSerial::UnSerialize(back, source)) << "byte " << i;
      ClearErrors();
    }
  }
  vector[3].Clear();
}

TEST_F(SerializeTest, HostileRecordsWithValidCheckValues) {
  struct Case {
    const char* Name;
    Bytes Record;
  };
  Bytes hugeVector, hugeString, hugeFunction, pointerOut, pointerMiddle, unknownType, trailing, hugeObject;
  AppendU16(hugeVector, ZV_VECTOR);
  // The count promises far more elements than the block has bytes, so it has to be checked against
  // the data that is left.
  AppendU32(hugeVector, 0x7FFFFFFF);
  AppendU16(hugeString, ZV_STRING);
  // Taken as a signed 32-bit number this length is -16, so a test for "too large" alone would miss
  // it.
  AppendU32(hugeString, 0xFFFFFFF0);
  AppendU16(hugeFunction, ZV_SFUNC);
  // Five bytes of text are announced and a single one follows.
  AppendU32(hugeFunction, 5);
  hugeFunction.push_back('x');
  // A vector of a string and a pointer to offset 9000, far outside.
  AppendU16(pointerOut, ZV_VECTOR);
  AppendU32(pointerOut, 2);
  AppendU16(pointerOut, ZV_STRING);
  AppendU32(pointerOut, 0);
  AppendU16(pointerOut, ZV_POINTER);
  AppendU32(pointerOut, 9000);
  // A pointer into the middle of a record (offset 10: not a record start).
  AppendU16(pointerMiddle, ZV_VECTOR);
  AppendU32(pointerMiddle, 2);
  AppendU16(pointerMiddle, ZV_STRING);
  AppendU32(pointerMiddle, 0);
  AppendU16(pointerMiddle, ZV_POINTER);
  // Counted from the record's start, the three records begin at 0, 6 and 12; counted from the
  // block's start, at 9, 15 and 21. Offset 10 is none of these, though it lies within the data.
  AppendU32(pointerMiddle, 10);
  AppendU16(unknownType, 0x0300);
  AppendU16(trailing, ZV_EMPTY);
  // The empty value is complete after its two-byte type word, so this byte belongs to no record.
  trailing.push_back(0);
  AppendU16(hugeObject, ZV_OBJECT);
  // As a signed number this field count is -1.
  AppendU32(hugeObject, 0xFFFFFFFF);
  Case cases[] = {
      {"a vector count beyond the data", hugeVector},
      {"a string length beyond the data", hugeString},
      {"a function text one byte short", hugeFunction},
      {"a pointer offset out of range", pointerOut},
      {"a pointer to no record", pointerMiddle},
      {"an unknown type word", unknownType},
      {"bytes after the record", trailing},
      {"an instance field count beyond the data", hugeObject},
  };
  // Block gives every record a correct length and check value, so the refusal has to come from
  // reading the record itself.
  for (Case& c : cases) ExpectRefused(Block(c.Record), ERR_UNSERIALIZE_ERROR, c.Name);
}

TEST_F(SerializeTest, DeepNestingIsRefusedWithoutOverflowingTheStack) {
  Bytes record;
  // Every count here is true and the data is complete, 100000 * 6 + 2 bytes; only the depth is
  // wrong. The reader reports it with error 46, while the writer uses 61 for its own depth limit.
  for (int i = 0; i < 100000; ++i) {
    AppendU16(record, ZV_VECTOR);
    AppendU32(record, 1);
  }
  AppendU16(record, ZV_EMPTY);
  ExpectRefused(Block(record), ERR_UNSERIALIZE_ERROR, "100000 nested vectors");
}

TEST_F(SerializeTest, InstanceWithoutProcessorIsError47) {
  // Switches the processor off for this one read; the record itself describes an instance without
  // fields.
  Services.Processor = false;
  Bytes record;
  AppendU16(record, ZV_OBJECT);
  AppendU32(record, 0);
  record.push_back(1);
  record.push_back('C');
  record.push_back(0);
  record.push_back(0);
  ExpectRefused(Block(record), ERR_CANT_UNSERIALIZE_OBJECT_WITHOUT_ZELK, "instance");
  // Reached even when the read gives a wrong answer, because ExpectRefused uses only EXPECT
  // checks.
  Services.Processor = true;
}

// Mutated blocks as a fuzzer would make them: the reader must answer without
// crashing or reading outside the data (the sanitizer build checks the latter).
TEST_F(SerializeTest, MutatedCorpusNeverCrashes) {
  Variable vector(ZV_VECTOR, (int32_t)3);
  vector[0] = "corpus";
  vector[1] = (int32_t)77;
  vector[2] = &vector[0];
  Variable block;
  ASSERT_EQ(1, VarSerial::Serialize(vector, block));
  vector[2].Clear();
  Bytes seed = BytesOf(block);
  // A fixed start value makes all 3000 runs the same each time, so a failure can be repeated.
  uint32_t state = 12345;
  auto next = [&state] {
    // Unsigned arithmetic wraps at 32 bits, which is the generator's modulus. The lowest bits of
    // such a generator repeat after short periods, so the next line drops eight of them.
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (int run = 0; run < 3000; ++run) {
    Bytes mutated = seed;
    int edits = 1 + (int)(next() % 4);
    for (int e = 0; e < edits; ++e) {
      // The remainder needs a vector that is not empty; the check at the end of the loop keeps it
      // so.
      size_t at = next() % mutated.size();
      switch (next() % 4) {
        case 0: mutated[at] = (unsigned char)next(); break;
        case 1: mutated.erase(mutated.begin() + at); break;
        case 2: mutated.insert(mutated.begin() + at, (unsigned char)next()); break;
        // Cuts the block after the chosen byte, so at least one byte remains. Only the erase above
        // can empty the vector.
        default: mutated.resize(at + 1); break;
      }
      if (mutated.empty()) mutated.push_back(0);
    }
    // Half of the runs repair the check value so the record itself is parsed.
    if (run % 2 && mutated.size() >= 11) {
      // The order is the same as in Block: first the length, then the check value that covers it.
      // Blocks under 11 bytes have no room for both fields around a record and stay as they are.
      PutU32(mutated, 5, (uint32_t)mutated.size());
      uint16_t crc = VarSerial::CRC16(mutated.data(), (int32_t)mutated.size() - 2);
      mutated[mutated.size() - 2] = (unsigned char)(crc >> 8);
      mutated[mutated.size() - 1] = (unsigned char)crc;
    }
    Variable source = StringOf(mutated);
    Variable back;
    // The result is not compared, because a mutated block with a repaired check value can be
    // valid, for example with one letter of "corpus" changed.
    VarSerial::UnSerialize(back, source);
    VarSerial::GetSerializedBlockSize(source, 0);
    ClearErrors();
  }
}

// ---------------------------------------------------------------- old form

TEST_F(SerializeTest, OldFormRecords) {
  // The old form has a one-byte type code after its magic, and neither a length nor a check value.
  // Code 4 is an int, and 2A 00 00 00 is 42. The block size of 10 is therefore found from the
  // record: 5 + 1 + 4.
  Bytes intRecord = {'Z', 'K', 'S', 'E', 'R', 4, 0x2A, 0, 0, 0};
  // Code 10 is a vector with a count of 2; code 7 is a string with its length and "hi"; code 6 is
  // a double, whose eight bytes are added below.
  Bytes vectorRecord = {'Z', 'K', 'S', 'E', 'R', 10, 2, 0, 0, 0, 7, 2, 0, 0, 0, 'h', 'i', 6};
  for (int i = 0; i < 8; ++i) vectorRecord.push_back(0);
  vectorRecord[vectorRecord.size() - 1] = 0x40;  // 2.0 as a double
  Variable source = StringOf(intRecord);
  Variable back;
  ASSERT_EQ(1, VarSerial::UnSerialize(back, source));
  EXPECT_EQ(ZV_INT, back.GetType());
  EXPECT_EQ(42, back.GetLong());
  EXPECT_EQ(10, VarSerial::GetSerializedBlockSize(source, 0));
  EXPECT_EQ(1, VarSerial::IsSerialized(source));

  source = StringOf(vectorRecord);
  // Reads into the variable that still holds 42, so the earlier value must be replaced.
  ASSERT_EQ(1, VarSerial::UnSerialize(back, source));
  ASSERT_EQ(ZV_VECTOR, back.GetType());
  ASSERT_EQ(2, back.GetDim());
  EXPECT_STREQ("hi", back[0].GetData());
  EXPECT_EQ(2.0, back[1].GetDouble());

  ExpectRefused({'Z', 'K', 'S', 'E', 'R', 1, 0, 0, 0, 0}, ERR_UNSERIALIZE_ERROR, "old pointer");
  ExpectRefused({'Z', 'K', 'S', 'E', 'R', 9, 0, 0, 0, 0}, ERR_UNSERIALIZE_ERROR, "old cfunc");
  ExpectRefused({'Z', 'K', 'S', 'E', 'R', 12, 0, 0, 0, 0}, ERR_UNSERIALIZE_ERROR, "unknown code");
  // The length is 65535 and no text follows.
  ExpectRefused({'Z', 'K', 'S', 'E', 'R', 7, 0xFF, 0xFF, 0, 0}, ERR_UNSERIALIZE_ERROR, "old string too long");
}

// ---------------------------------------------------------------- files

TEST_F(SerializeTest, FileRoundTripCutsTheFileToTheBlock) {
  std::string path = TempPath("cut.zks");
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  // The new block takes only 11 + 6 + 5 = 22 bytes, so without cutting the file nearly all of
  // these 5000 would stay behind it.
  std::string stale(5000, 'S');
  fwrite(stale.data(), 1, stale.size(), f);
  fclose(f);
  Variable value(ZV_STRING, "small");
  ASSERT_EQ(1, VarSerial::SerializeToFile(value, path.c_str()));
  EXPECT_EQ(VarSerial::SerializeSize(value) + 11, FileSize(path));
  Variable back;
  ASSERT_EQ(1, VarSerial::UnSerializeFromFile(back, path.c_str()));
  EXPECT_STREQ("small", back.GetData());
  unlink(path.c_str());
}

TEST_F(SerializeTest, LargeFileIsReadThroughMovingViews) {
  std::string path = TempPath("large.zks");
  Variable vector(ZV_VECTOR, (int32_t)3);
  // 3145745 bytes, a little over three mebibytes and no whole number of them.
  vector[0].Init(ZV_STRING, (int32_t)(3 * 1048576 + 17));
  memset(vector[0].GetData(), 'L', vector[0].GetLen());
  vector[1] = (int32_t)5;
  // The pointer's record comes after the long string, so reading it must lead back to a value that
  // began more than three mebibytes earlier.
  vector[2] = &vector[0];
  ASSERT_EQ(1, VarSerial::SerializeToFile(vector, path.c_str()));
  Variable back;
  ASSERT_EQ(1, VarSerial::UnSerializeFromFile(back, path.c_str()));
  ASSERT_EQ(ZV_VECTOR, back.GetType());
  EXPECT_EQ(vector[0].GetLen(), back[0].GetLen());
  // The last character shows that the text was read to its end.
  EXPECT_EQ('L', back[0].GetData()[back[0].GetLen() - 1]);
  EXPECT_EQ(5, back[1].GetLong());
  EXPECT_EQ(&back[0], back[2].GetPointer());
  back[2].Clear();
  vector[2].Clear();
  unlink(path.c_str());
}

// Reading opens the file for reading only. (Under a root account the
// permission bits do not stop a read-write open, so there the test shows
// only that the read path works.)
TEST_F(SerializeTest, ReadOnlyFileReads) {
  std::string path = TempPath("readonly.zks");
  Variable value((int32_t)99);
  ASSERT_EQ(1, VarSerial::SerializeToFile(value, path.c_str()));
  ASSERT_EQ(0, chmod(path.c_str(), 0444));
  Variable back;
  EXPECT_EQ(1, VarSerial::UnSerializeFromFile(back, path.c_str()));
  EXPECT_EQ(99, back.GetLong());
  EXPECT_FALSE(ErrorPending());
  // Removing a file needs write permission on its directory, not on the file, so mode 0444 does
  // not prevent it.
  unlink(path.c_str());
}

TEST_F(SerializeTest, FileErrors) {
  std::string missing = TempPath("missing.zks");
  Variable back;
  EXPECT_EQ(0, VarSerial::UnSerializeFromFile(back, missing.c_str()));
  EXPECT_EQ(ERR_FILE_OPEN_ERROR, LastErrorCode());
  // The error text is the path that could not be opened.
  EXPECT_EQ(missing, LastErrorText());
  ClearErrors();

  std::string other = TempPath("other.zks");
  FILE* f = fopen(other.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  // These 22 characters are longer than the smallest block, so the file is refused for its magic
  // and not for its size.
  fputs("not a serialized block", f);
  fclose(f);
  EXPECT_EQ(0, VarSerial::UnSerializeFromFile(back, other.c_str()));
  EXPECT_EQ(ERR_NOT_SERIALIZED_ERROR, LastErrorCode());
  ClearErrors();

  Variable value(ZV_STRING, "damaged on disk");
  ASSERT_EQ(1, VarSerial::SerializeToFile(value, other.c_str()));
  f = fopen(other.c_str(), "r+b");
  ASSERT_NE(nullptr, f);
  // The nine header bytes and the type word end at offset 10, so offset 12 is the second byte of
  // the string's length. Writing '!' (0x21) there turns 15 into 0x210F = 8463. The mode "r+b"
  // changes the byte in place and keeps the rest of the file.
  fseek(f, 12, SEEK_SET);
  fputc('!', f);
  fclose(f);
  EXPECT_EQ(0, VarSerial::UnSerializeFromFile(back, other.c_str()));
  EXPECT_EQ(ERR_UNSERIALIZE_ERROR, LastErrorCode());
  unlink(other.c_str());
}

TEST_F(SerializeTest, BlocksReadOneAfterAnotherFromAStream) {
  std::string path = TempPath("stream.zks");
  FILE* f = fopen(path.c_str(), "w+b");
  ASSERT_NE(nullptr, f);
  const char* texts[] = {"first", "second block", "third"};
  for (const char* text : texts) {
    Variable value(ZV_STRING, text);
    Variable block;
    ASSERT_EQ(1, VarSerial::Serialize(value, block));
    // Blocks follow each other without separators, so each read must leave the position exactly
    // behind its own block for the next one to succeed.
    fwrite(block.GetData(), 1, block.GetLen(), f);
  }
  const unsigned char old[] = {'Z', 'K', 'S', 'E', 'R', 4, 3, 0, 0, 0};
  // The old form stores no length, so the reader has to find the end of this block from the record
  // itself, without taking any of "tail".
  fwrite(old, 1, sizeof old, f);
  fputs("tail", f);
  // C requires a repositioning between writing to a stream and reading from it.
  rewind(f);
  for (const char* text : texts) {
    Variable back;
    ASSERT_EQ(1, VarSerial::UnSerialize(back, f));
    EXPECT_STREQ(text, back.GetData());
  }
  Variable back;
  ASSERT_EQ(1, VarSerial::UnSerialize(back, f));
  EXPECT_EQ(3, back.GetLong());
  long before = ftell(f);
  EXPECT_EQ(0, VarSerial::UnSerialize(back, f));
  EXPECT_EQ(ERR_NOT_SERIALIZED_ERROR, LastErrorCode());
  // A refused read puts the position back, so the caller can still read those bytes in another
  // way.
  EXPECT_EQ(before, ftell(f));
  fclose(f);
  unlink(path.c_str());
}

// ---------------------------------------------------------------- MemBuffer

TEST(MemBufferTest, RequestsOutsideTheBlockAnswerNull) {
  unsigned char data[16] = {0};
  MemBuffer buffer(data, 16);
  EXPECT_EQ(data, buffer.Reserve(10));
  EXPECT_EQ(10, buffer.GetPosition());
  // 10 + 7 is one more than 16. The refusal must leave the position at 10, so that the request for
  // the last 6 bytes still fits exactly.
  EXPECT_EQ(nullptr, buffer.Reserve(7));
  EXPECT_EQ(10, buffer.GetPosition());
  EXPECT_EQ(data + 10, buffer.Reserve(6));
  EXPECT_EQ(nullptr, buffer.At(-1, 1));
  EXPECT_EQ(nullptr, buffer.At(1, -1));
  // The sum of offset and length would exceed the largest int32_t, so the bounds check must not
  // rely on adding them.
  EXPECT_EQ(nullptr, buffer.At(0x7FFFFFFF, 2));
  EXPECT_EQ(data + 15, buffer.At(15, 1));
  // Refused requests do not change this answer.
  EXPECT_EQ(1, buffer.IsWhole());
}

}  // namespace
