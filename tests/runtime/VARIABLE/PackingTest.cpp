// Packing: the CRC-16 of stored blocks, the kinds and sizes of packed blocks,
// LZW packing and unpacking, the stored forms, packed serialized values, and
// the refusal of damaged or lying blocks.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "MemBuffer.h"
#include "Packing.h"
#include "ValueTest.h"
#include "Variable.h"
#include "ZelkError.h"

namespace {

using std::string;
typedef std::vector<unsigned char> Bytes;

class PackingTest : public ValueTest {};

Bytes Of(const string& s) { return Bytes(s.begin(), s.end()); }

// A String value holding exactly the bytes.
Variable StringOf(const Bytes& bytes) {
  // The value is created by length and then filled, so zero bytes in the data are kept and do not
  // end the string.
  Variable v(ZV_STRING, (int32_t)bytes.size());
  // The data pointer of an empty vector may be null, and memcpy must not be given a null pointer
  // even for 0 bytes.
  if (!bytes.empty()) memcpy(v.GetData(), bytes.data(), bytes.size());
  return v;
}

Bytes BytesOf(const Variable& v) {
  const unsigned char* data = (const unsigned char*)v.GetData();
  return data ? Bytes(data, data + v.GetLen()) : Bytes();
}

// Deterministic pseudo-random bytes (a linear congruential generator).
Bytes Random(size_t n, uint32_t seed, int range = 256) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Takes the bits from 16 up, because the low bits of such a generator repeat after short
    // periods. A small range gives few different bytes and so long repeated phrases.
    out[i] = (unsigned char)((seed >> 16) % range);
  }
  return out;
}

// The CRC exactly as the register form divides: a 24-bit register starts
// with the first three bytes, and each step clears the top byte by XORing
// the polynomial under each set bit, then shifts the next byte in. This is
// the reference the table-driven form is checked against.
uint16_t RegisterRemainder(const Bytes& b) {
  // Fewer than three bytes cannot fill the register; the answer is 0 by definition, and
  // ComputeCRC16 is expected to agree for two bytes.
  if (b.size() < 3) return 0;
  uint32_t reg = (b[0] << 16) | (b[1] << 8) | b[2];
  // Runs one round more than there are bytes left, because the register has to be reduced once
  // more after the last byte has come in. The break then keeps b[i] from being read past the end.
  for (size_t i = 3; i <= b.size(); ++i) {
    // The polynomial has 17 bits, with its top bit at position 16. Shifted by bit - 16 that top
    // bit lands on the bit being tested, so the XOR clears it; for bit 23 the shift is 7.
    for (int bit = 23; bit >= 16; --bit)
      if (reg & (1u << bit)) reg ^= 0x18005u << (bit - 16);
    if (i == b.size()) break;
    reg = ((reg << 8) | b[i]) & 0xFFFFFF;
  }
  return (uint16_t)reg;
}

// ------------------------------------------------------------------ CRC-16

TEST_F(PackingTest, CRCOfTheNineDigitsIsTheCheckValueOfThePublishedParameters) {
  Bytes digits = Of("123456789");
  // UpdateCRC16 acts as if two zero bytes followed the data, while ComputeCRC16 divides the bytes
  // as they stand. That is why the second check has to append two zeros, and passes 11, to reach
  // the same 0xFEE8.
  EXPECT_EQ(0xFEE8, UpdateCRC16(0, digits.data(), 9));
  digits.push_back(0);
  digits.push_back(0);
  EXPECT_EQ(0xFEE8, ComputeCRC16(digits.data(), 11));
  // Writes the check value into the two bytes behind the given length, here 9 and 10, so the
  // buffer must have room for them. The remainder over data and check value together is then 0.
  StoreCRC16(digits.data(), 9);
  EXPECT_EQ(0xFE, digits[9]);  // high byte first
  EXPECT_EQ(0xE8, digits[10]);
  EXPECT_EQ(0, ComputeCRC16(digits.data(), 11));
  EXPECT_EQ(1, CheckCRC16(digits.data(), 9));
}

TEST_F(PackingTest, CRCIsTheRemainderOfTheWholePolynomial) {
  // Three bytes just fill the register with nothing to shift in; 4 and 5 add one and two steps.
  for (size_t n : {3u, 4u, 5u, 17u, 256u, 1000u}) {
    Bytes b = Random(n, (uint32_t)n);
    EXPECT_EQ(RegisterRemainder(b), ComputeCRC16(b.data(), (int32_t)n)) << n;
  }
  unsigned char two[2] = {0x12, 0x34};
  EXPECT_EQ(0, ComputeCRC16(two, 2));
}

TEST_F(PackingTest, CheckCRCRefusesEveryFlippedByteAndAcceptsTheLegacyValue) {
  Bytes block = Random(40, 7);
  StoreCRC16(block.data(), 38);
  // The loop also reaches bytes 38 and 39, so damage to the check value itself is refused too.
  for (size_t i = 0; i < block.size(); ++i) {
    Bytes damaged = block;
    damaged[i] ^= 0x01;
    EXPECT_EQ(0, CheckCRC16(damaged.data(), 38)) << i;
  }
  // Older writers stored another value; their blocks still read.
  uint16_t legacy = LegacyCRC16(block.data(), 38);
  // If both values happened to be equal, accepting the block below would prove nothing about the
  // legacy form.
  ASSERT_NE(legacy, (uint16_t)((block[38] << 8) | block[39]));
  block[38] = (unsigned char)(legacy >> 8);
  block[39] = (unsigned char)legacy;
  EXPECT_EQ(1, CheckCRC16(block.data(), 38));
  block[39] ^= 0x80;
  EXPECT_EQ(0, CheckCRC16(block.data(), 38));
}

TEST_F(PackingTest, LegacyValueCoversOnlyTheFirstEighthOfTheBlock) {
  // Its walk takes one bit per byte of the length: bytes far behind the
  // start do not enter it, which is why the proper CRC is written instead.
  Bytes block = Random(80, 3);
  // 78 bytes give a walk of 78 bits, which ends within the tenth byte. Byte 60 lies far behind
  // that and byte 1 inside it.
  uint16_t before = LegacyCRC16(block.data(), 78);
  block[60] ^= 0xFF;
  EXPECT_EQ(before, LegacyCRC16(block.data(), 78));
  block[1] ^= 0x01;
  EXPECT_NE(before, LegacyCRC16(block.data(), 78));
}

// A buffer that says it is not addressable whole and hands out at most one
// CRC window at a time, as a file mapping does.
class WindowedBuffer : public MemBuffer {
 public:
  WindowedBuffer(unsigned char* data, int32_t size) : MemBuffer(data, size) {}
  unsigned char* At(int32_t offset, int32_t n) override {
    if (n > kCRCWindow) {
      // Counts the requests that were too large, so a test can show that the code under test kept
      // within the window, and did not just cope with a null answer.
      ++Oversized;
      return nullptr;
    }
    return MemBuffer::At(offset, n);
  }
  int IsWhole() override { return 0; }
  int Oversized = 0;
};

TEST_F(PackingTest, CRCOfABufferNotAddressableWholeIsComputedInWindows) {
  // One full window and 1000 bytes more, so the calculation has to carry its remainder from one
  // window to the next. The block has two further bytes for the check value.
  const int32_t p = kCRCWindow + 1000;
  Bytes block = Random(p + 2, 11);
  Bytes copy = block;
  // The copy is computed in one piece and serves as the reference for the value stored through the
  // windows.
  StoreCRC16(copy.data(), p);

  WindowedBuffer windowed(block.data(), p + 2);
  StoreCRC16(windowed, p);
  EXPECT_EQ(copy[p], block[p]);
  EXPECT_EQ(copy[p + 1], block[p + 1]);
  EXPECT_EQ(1, CheckCRC16(windowed, p));
  // Damage behind the first window must be noticed; a check that stopped after one window would
  // still accept the block.
  block[kCRCWindow + 10] ^= 4;  // in the second window
  EXPECT_EQ(0, CheckCRC16(windowed, p));
  EXPECT_EQ(0, windowed.Oversized);

  MemBuffer whole(copy.data(), p + 2);
  EXPECT_EQ(1, CheckCRC16(whole, p));
  // The buffer ends at p + 2, but for p + 1 bytes of data the check value would take up p + 1 and
  // p + 2.
  EXPECT_EQ(0, CheckCRC16(whole, p + 1));  // the check value would lie outside
}

// ----------------------------------------------------------- block kinds

TEST_F(PackingTest, KindsAndSizesByTheHeader) {
  // The totals are stored low byte first: 23 00 after ZS21 is 0x23, and 10 00 00 01 after ZS22 is
  // 0x01000010. In a ZKZ2 block the total comes after the unpacked length, at offset 8, and in
  // ZKS20 it follows the five letters. A size of -1 means that no total can be read.
  struct Case {
    Bytes bytes;
    PackType type;
    int32_t size;
  } cases[] = {
      {Of(string("ZS21\x23\x00", 6)), PACK_ZS21, 0x23},
      {Of(string("ZS22\x10\x00\x00\x01", 8)), PACK_ZS22, 0x01000010},
      {Of(string("ZKZ2\x40\x00\x00\x00\x21\x43\x00\x00\x00\x20\x09", 15)), PACK_ZKZ2, 0x4321},
      // An unpacked length with the low byte 0x30 still reads as "ZKZ2".
      {Of(string("ZKZ20\x00\x00\x00\x21\x43\x00\x00\x00\x20\x09", 15)), PACK_ZKZ2, 0x4321},
      {Of(string("ZKS20\x11\x00\x00\x00\x00\x00", 11)), PACK_ZKS20, 17},
      {Of(string("ZKZ20\x11\x00\x00\x00\x00\x00", 11)), PACK_OTHER, -1},
      {Of("ZKZW\x05\x00\x00\x00"), PACK_OTHER, -1},
      {Of("ZS20abc"), PACK_OTHER, -1},
      {Of("ZSTRabc"), PACK_OTHER, -1},
      {Of("ZS2"), PACK_OTHER, -1},
      {Of("ZS21"), PACK_ZS21, -1},  // the kind, but no room for the total
      {Of("hello"), PACK_OTHER, -1},
  };
  for (const Case& c : cases) {
    string name(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(c.type, GetPackType(c.bytes.data(), (int32_t)c.bytes.size())) << name;
    EXPECT_EQ(c.size, GetPackSize(c.bytes.data(), (int32_t)c.bytes.size())) << name;
    Variable v = StringOf(c.bytes);
    EXPECT_EQ(c.type, VarPack::GetPackType(v)) << name;
    EXPECT_EQ(c.size, VarPack::GetPackSize(v)) << name;
  }
  // A value that is not a string has no block kind, whatever its contents.
  Variable number(5);
  EXPECT_EQ(PACK_OTHER, VarPack::GetPackType(number));
  EXPECT_EQ(-1, VarPack::GetPackSize(number));
}

TEST_F(PackingTest, IsCompressedKnowsEveryMagicOfAString) {
  // This question is wider than GetPackType: ZS20, ZSTR and ZKZW count as compressed here although
  // GetPackType files them under PACK_OTHER. Four characters are needed, so "ZS2" is not enough.
  struct Case {
    const char* text;
    int compressed;
  } cases[] = {{"ZS20x", 1}, {"ZSTRx", 1}, {"ZS21x", 1}, {"ZS22x", 1}, {"ZKZ2x", 1},
               {"ZKZWx", 1}, {"ZKS20", 0}, {"ZS2", 0},   {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(c.compressed, VarPack::IsCompressed(MakeString(c.text))) << c.text;
  // The same bytes inside a script function are program text, not a packed block.
  Variable function(ZV_SFUNC, "ZS21x");
  EXPECT_EQ(0, VarPack::IsCompressed(function));
  EXPECT_EQ(PACK_OTHER, VarPack::GetPackType(function));
}

// ---------------------------------------------------------------- packing

TEST_F(PackingTest, TwentyNineBytesAreStoredAndThirtyArePacked) {
  Bytes bytes29 = Random(29, 1);
  Variable out;
  ASSERT_EQ(1, VarPack::LZWComp(StringOf(bytes29), out));
  // The stored form is a header of 6 bytes and the data unchanged, so the total is 6 + 29 = 35, or
  // 0x23.
  Bytes expected = Of(string("ZS21\x23\x00", 6));
  expected.insert(expected.end(), bytes29.begin(), bytes29.end());
  EXPECT_EQ(expected, BytesOf(out));
  EXPECT_EQ(ZV_STRING, out.GetType());

  Bytes bytes30 = Random(30, 1);
  ASSERT_EQ(1, VarPack::LZWComp(StringOf(bytes30), out));
  Bytes packed = BytesOf(out);
  // 17 is the 15-byte header plus the 2 bytes of the check value; the code blocks stand between
  // them.
  ASSERT_GE(packed.size(), 17u);
  EXPECT_EQ(Of("ZKZ2"), Bytes(packed.begin(), packed.begin() + 4));
  EXPECT_EQ(PACK_ZKZ2, VarPack::GetPackType(out));
  EXPECT_EQ((int32_t)packed.size(), VarPack::GetPackSize(out));
  EXPECT_EQ(30, packed[4] | packed[5] << 8 | packed[6] << 16 | packed[7] << 24);
  EXPECT_EQ(0x00, packed[12]);
  EXPECT_EQ(0x20, packed[13]);  // table size 8192
  EXPECT_EQ(9, packed[14]);     // first width
  // The check value closes the block, so the remainder over the whole block is 0.
  EXPECT_EQ(0, ComputeCRC16(packed.data(), (int32_t)packed.size()));

  Variable back;
  ASSERT_EQ(1, VarPack::LZWDecomp(back, out));
  EXPECT_EQ(bytes30, BytesOf(back));
  EXPECT_EQ(0, LastErrorCode());
}

TEST_F(PackingTest, ThreeEqualBytesGiveTheExactCodeStream) {
  // CLEAR, 'a', then the new entry 258 for "aa" (the code that equals the
  // next free code when read back), END; nine bits each, least significant
  // bit first, in one block that includes the partly filled last byte.
  Bytes input = Of("aaa");
  Variable out;
  // PackLZW is called directly because LZWComp would merely store an input this short. The total
  // of 23 is a header of 15, one count byte, 5 code bytes and 2 for the check value: four codes of
  // nine bits are 36 bits, which need 5 bytes.
  ASSERT_EQ(1, PackLZW(input.data(), 3, out).Pack());
  Bytes expected = {'Z', 'K', 'Z', '2', 3, 0, 0, 0, 23, 0, 0, 0, 0x00, 0x20, 9,
                    5,   0x00, 0xC3, 0x08, 0x0C, 0x08, 0x0A, 0xF3};
  EXPECT_EQ(expected, BytesOf(out));
  Variable back;
  ASSERT_EQ(1, VarPack::LZWDecomp(back, out));
  EXPECT_EQ(input, BytesOf(back));
}

TEST_F(PackingTest, RoundTripsRestoreTheBytesExactly) {
  // The first two inputs are below the 30-byte limit and take the stored form; the others go
  // through LZW. The four-symbol input builds long phrases, while the noise uses up the 8192
  // entries again and again and so exercises the clearing of the table.
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", Bytes()},
      {"one byte", Bytes(1, 0)},
      {"one repeated byte", Bytes(100000, 'a')},
      {"text", Of(string(2000, ' ') + "the quick brown fox jumps over the lazy dog")},
      {"few symbols", Random(300000, 5, 4)},
      {"noise that fills the table many times", Random(400000, 9)},
      {"zero bytes inside", Of(string("ab\0\0cd\0", 7) + string(100, '\0'))},
  };
  for (const Case& c : cases) {
    Variable packed;
    ASSERT_EQ(1, VarPack::LZWComp(StringOf(c.bytes), packed)) << c.name;
    Variable back;
    ASSERT_EQ(1, VarPack::LZWDecomp(back, packed)) << c.name;
    EXPECT_EQ(ZV_STRING, back.GetType()) << c.name;
    EXPECT_TRUE(c.bytes == BytesOf(back)) << c.name;
    EXPECT_EQ(0, LastErrorCode()) << c.name;
  }
}

TEST_F(PackingTest, RepetitiveInputPacksSmall) {
  Variable packed;
  ASSERT_EQ(1, VarPack::LZWComp(StringOf(Bytes(100000, 'a')), packed));
  // On one repeated byte each code covers one byte more than the code before it, so n codes cover
  // about n * n / 2 bytes. Some 447 codes are enough for 100000 bytes, roughly 530 bytes at nine
  // and ten bits each.
  EXPECT_LT(packed.GetLen(), 1000);
}

TEST_F(PackingTest, SmallTablesClearOftenAndStillRoundTrip) {
  // Codes 0 to 257 are taken by the bytes, CLEAR and END, so a table of 512 has just 254 free
  // entries and is cleared very often.
  for (int32_t table : {512, 1024, 16384}) {
    Bytes input = Random(50000, (uint32_t)table);
    Variable packed;
    ASSERT_EQ(1, PackLZW(input.data(), (int32_t)input.size(), packed, table).Pack()) << table;
    Variable back;
    // The unpacker is not told the table size; it has to take it from the header of the block.
    UnPackLZW2 unpack(back, packed);
    ASSERT_EQ(1, unpack.Unpack()) << table;
    // -2 is the status left behind by a complete run, as opposed to -1 after a refused block.
    EXPECT_EQ(-2, unpack.GetStatus());
    EXPECT_TRUE(input == BytesOf(back)) << table;
  }
}

TEST_F(PackingTest, PackLZWRefusesMissingDataAndTablesItCannotWrite) {
  // Holds an int, so a refused packer that wrote to its result after all would be noticed by the
  // type.
  Variable out(7);
  PackLZW none(nullptr, 10, out);
  EXPECT_EQ(ERR_CANT_COMPRESS_NONSTRING, LastErrorCode());
  EXPECT_EQ(0, none.Pack());
  EXPECT_EQ(ZV_INT, out.GetType());
  ClearErrors();
  unsigned char byte = 'x';
  PackLZW empty(&byte, 0, out);
  EXPECT_EQ(ERR_CANT_COMPRESS_NONSTRING, LastErrorCode());
  ClearErrors();
  // A table of 2^k + 1 entries would hand out a last code one bit too wide.
  for (int32_t table : {513, 256, 32768}) {
    // 256 has no room for CLEAR and END, which are codes 256 and 257. 32768 does not fit the
    // header's signed 16-bit field: it would read back as a negative size, which unpacking
    // refuses.
    EXPECT_EQ(0, PackLZW(&byte, 1, out, table).Pack()) << table;
    EXPECT_EQ(ERR_WRONG_PARAMETERS, LastErrorCode()) << table;
    ClearErrors();
  }
  // Eight bits cannot express CLEAR, which is 256, so a first width below nine is refused.
  EXPECT_EQ(0, PackLZW(&byte, 1, out, 8192, 8).Pack());
  EXPECT_EQ(ZV_INT, out.GetType());
}

TEST_F(PackingTest, PackedBlocksAreWrappedAndComeBackUnchanged) {
  Variable zkz2, zs21;
  ASSERT_EQ(1, VarPack::LZWComp(StringOf(Random(100, 2)), zkz2));
  ASSERT_EQ(1, VarPack::LZWComp(MakeString("short"), zs21));
  Variable zs22;
  // The input already is a packed block, so it is not packed again but wrapped, even though it is
  // short enough for the ZS21 form.
  ASSERT_EQ(1, VarPack::LZWComp(zs21, zs22));
  for (Variable* inner : {&zkz2, &zs21, &zs22}) {
    Bytes bytes = BytesOf(*inner);
    Variable wrapped;
    ASSERT_EQ(1, VarPack::LZWComp(*inner, wrapped));
    Bytes image = BytesOf(wrapped);
    // The wrapping adds 8 bytes: four letters and a total of four bytes.
    ASSERT_EQ(bytes.size() + 8, image.size());
    EXPECT_EQ(Of("ZS22"), Bytes(image.begin(), image.begin() + 4));
    EXPECT_EQ((int32_t)image.size(), VarPack::GetPackSize(wrapped));
    EXPECT_EQ(bytes, Bytes(image.begin() + 8, image.end()));
    Variable back;
    // One call takes off one layer. The result is the inner block as it was, still packed, and not
    // the text inside it.
    ASSERT_EQ(1, VarPack::LZWDecomp(back, wrapped));
    EXPECT_EQ(bytes, BytesOf(back));
  }
}

TEST_F(PackingTest, PackingAndUnpackingIntoTheSameValue) {
  Bytes input = Random(5000, 4, 16);
  Variable v = StringOf(input);
  // Source and result are the same value here, so the result must not be replaced before the input
  // has been read to its end.
  ASSERT_EQ(1, VarPack::LZWComp(v, v));
  EXPECT_EQ(PACK_ZKZ2, VarPack::GetPackType(v));
  ASSERT_EQ(1, VarPack::LZWDecomp(v, v));
  EXPECT_TRUE(input == BytesOf(v));
}

// ------------------------------------------------------- the stored forms

TEST_F(PackingTest, StoredFormsGiveTheirBytes) {
  // ZS20 and ZSTR carry no total, so all that follows the four letters is data. A ZS21 total of 9
  // is a header of 6 and 3 bytes, and a ZS22 total of 10 is a header of 8 and 2 bytes.
  struct Case {
    Bytes block;
    string bytes;
  } cases[] = {
      {Of("ZS20abc"), "abc"},
      {Of("ZSTRabc"), "abc"},
      {Of("ZS20"), ""},
      {Of(string("ZS21\x09\x00xyzTAIL", 13)), "xyz"},  // the bytes behind the total are not part of it
      {Of(string("ZS22\x0a\x00\x00\x00pqTAIL", 14)), "pq"},
  };
  for (const Case& c : cases) {
    Variable back;
    ASSERT_EQ(1, VarPack::LZWDecomp(back, StringOf(c.block))) << c.bytes;
    EXPECT_EQ(c.bytes, string(back.GetData(), back.GetLen()));
  }
}

TEST_F(PackingTest, StoredTotalsOutsideTheDataAreRefused) {
  // The first block has 9 bytes but claims 10; the second claims 5, less than its own header of 6.
  // ff ff reads as -1 because the 16-bit total is signed.
  const char* cases[] = {
      "ZS21\x0a\x00xyz",              // total beyond the data
      "ZS21\x05\x00xyz",              // total inside the header
      "ZS21\xff\xffxyz",              // negative total
      "ZS21\x06",                     // header cut short
      "ZS22\x0c\x00\x00\x00pq",       // total beyond the data
      "ZS22\x07\x00\x00\x00pq",       // total inside the header
      "ZS22\xff\xff\xff\xffpq",       // huge total
      "ZS22\x08\x00",                 // header cut short
  };
  // The literals contain zero bytes, so their lengths cannot be measured and are listed here. The
  // two arrays must keep the same order.
  const size_t lengths[] = {9, 9, 9, 5, 10, 10, 10, 6};
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    Variable back(3);
    EXPECT_EQ(0, VarPack::LZWDecomp(back, StringOf(Of(string(cases[i], lengths[i]))))) << i;
    EXPECT_EQ(ERR_ITS_NOT_COMPRESSED_BUFFER, LastErrorCode()) << i;
    // A refused block leaves the result alone: it is still the int it was before the call.
    EXPECT_EQ(ZV_INT, back.GetType()) << i;
    ClearErrors();
  }
}

TEST_F(PackingTest, UnpackingNeedsAStringWithAKnownMagic) {
  Variable values[] = {Variable(5), Variable(ZV_SFUNC, "ZS20abc"), MakeString("ZS2"), MakeString("hello"),
                       MakeString("ZKS20xxxxxx")};
  for (Variable& packed : values) {
    Variable back;
    EXPECT_EQ(0, VarPack::LZWDecomp(back, packed));
    EXPECT_EQ(ERR_ITS_NOT_COMPRESSED_BUFFER, LastErrorCode());
    ClearErrors();
  }
  Variable out;
  UnPackLZW unpack(out, MakeString("ZS21\x07\x00x"));
  // The constructor reports the refusal. The object stays usable: its status is -1, and Unpack
  // answers 0 without starting.
  EXPECT_EQ(ERR_ITS_NOT_COMPRESSED_BUFFER, LastErrorCode());
  EXPECT_EQ(-1, unpack.GetStatus());
  EXPECT_EQ(0, unpack.Unpack());
}

// -------------------------------------------------------- damaged blocks

TEST_F(PackingTest, EveryChangedByteOfAZKZ2BlockIsACRCError) {
  Variable packed;
  ASSERT_EQ(1, VarPack::LZWComp(StringOf(Random(200, 8, 8)), packed));
  Bytes block = BytesOf(packed);
  for (size_t i = 0; i < block.size(); ++i) {
    Bytes damaged = block;
    // Apart from the four letters, each byte is covered by the check value. Damage to the lengths
    // or the table size is therefore reported as a CRC error as well, before those fields can
    // mislead the unpacker.
    damaged[i] ^= 0x10;
    Variable back(3);
    EXPECT_EQ(0, VarPack::LZWDecomp(back, StringOf(damaged))) << i;
    // A changed magic is no longer a packed block at all.
    EXPECT_EQ(i < 4 ? ERR_ITS_NOT_COMPRESSED_BUFFER : ERR_CRC_ERROR, LastErrorCode()) << i;
    EXPECT_EQ(ZV_INT, back.GetType()) << i;
    ClearErrors();
  }
  // The block has lost the second byte of its check value, so its stored total reaches past the
  // data.
  Bytes cut(block.begin(), block.end() - 1);
  Variable back;
  EXPECT_EQ(0, VarPack::LZWDecomp(back, StringOf(cut)));
  EXPECT_EQ(ERR_CRC_ERROR, LastErrorCode());
}

// Codes into blocks, as a foreign writer might produce them: each code with
// its own width, least significant bit first, in blocks of `blockSize`.
Bytes CodeBlocks(const std::vector<std::pair<uint32_t, int>>& codes, size_t blockSize = 255) {
  Bytes stream;
  uint32_t acc = 0;
  int bits = 0;
  for (auto [code, width] : codes) {
    // At most 7 bits are left over from the code before, so a nine-bit code always fits the 32-bit
    // accumulator.
    acc |= code << bits;
    bits += width;
    while (bits >= 8) {
      stream.push_back((unsigned char)acc);
      acc >>= 8;
      bits -= 8;
    }
  }
  // The last byte is filled up with zero bits on top.
  if (bits) stream.push_back((unsigned char)acc);
  Bytes out;
  // The block length is written as a single byte, so blockSize must lie between 1 and 255.
  for (size_t at = 0; at < stream.size(); at += blockSize) {
    size_t n = stream.size() - at < blockSize ? stream.size() - at : blockSize;
    out.push_back((unsigned char)n);
    out.insert(out.end(), stream.begin() + at, stream.begin() + at + n);
  }
  return out;
}

// An old-form block (no total, no check value) over the code blocks.
Bytes ZKZW(uint32_t unpacked, const Bytes& blocks, int16_t table = 8192, uint8_t width = 9) {
  Bytes out = Of("ZKZW");
  for (int i = 0; i < 4; ++i) out.push_back((unsigned char)(unpacked >> (8 * i)));
  out.push_back((unsigned char)table);
  // The cast keeps the shift on an unsigned number, so a negative size is written as its plain 16
  // bits: -8192 becomes 00 E0.
  out.push_back((unsigned char)((uint16_t)table >> 8));
  out.push_back(width);
  out.insert(out.end(), blocks.begin(), blocks.end());
  return out;
}

// A current block with a correct check value over the code blocks, so that
// only the stream itself can be at fault.
Bytes ZKZ2(uint32_t unpacked, const Bytes& blocks) {
  Bytes out = Of("ZKZ2");
  // 15 bytes of header and 2 of check value surround the blocks, and the stored total counts them
  // all.
  uint32_t total = (uint32_t)(15 + blocks.size() + 2);
  for (int i = 0; i < 4; ++i) out.push_back((unsigned char)(unpacked >> (8 * i)));
  for (int i = 0; i < 4; ++i) out.push_back((unsigned char)(total >> (8 * i)));
  out.push_back(0x00);
  out.push_back(0x20);
  out.push_back(9);
  out.insert(out.end(), blocks.begin(), blocks.end());
  out.push_back(0);
  out.push_back(0);
  // The two zeros appended above are the room for the check value, so the length passed leaves
  // them out.
  StoreCRC16(out.data(), (int32_t)out.size() - 2);
  return out;
}

TEST_F(PackingTest, OldBlocksAreUnpackedWithoutACheck) {
  // "abab" + "ab" through entry 258 ("ab") and a second CLEAR.
  Bytes blocks = CodeBlocks({{256, 9}, {'a', 9}, {'b', 9}, {258, 9}, {256, 9}, {256, 9}, {'c', 9}, {257, 9}}, 3);
  Variable back;
  // Eight codes of nine bits make 9 bytes, cut into three blocks of 3, so codes run across the
  // block borders. The output is a, b and ab, then c after the CLEARs: the 5 bytes declared.
  ASSERT_EQ(1, VarPack::LZWDecomp(back, StringOf(ZKZW(5, blocks))));
  EXPECT_EQ("ababc", string(back.GetData(), back.GetLen()));
  // END before the declared length leaves zero bytes behind.
  ASSERT_EQ(1, VarPack::LZWDecomp(back, StringOf(ZKZW(4, CodeBlocks({{'x', 9}, {257, 9}}))))) ;
  EXPECT_EQ(string("x\0\0\0", 4), string(back.GetData(), back.GetLen()));
  ASSERT_EQ(1, VarPack::LZWDecomp(back, StringOf(ZKZW(0, CodeBlocks({{257, 9}})))));
  EXPECT_EQ(0, back.GetLen());
  EXPECT_EQ(0, LastErrorCode());
}

TEST_F(PackingTest, BrokenStreamsAreRefused) {
  typedef std::vector<std::pair<uint32_t, int>> Codes;
  // With 'a' read first, the next free code is 258, so 259 cannot exist yet. In the row that
  // overruns its length, a, b and entry 258 ("ab") make 4 bytes where 3 were declared. The block
  // with count 200 has just two bytes behind it.
  struct Case {
    const char* name;
    uint32_t unpacked;
    Bytes blocks;
  } cases[] = {
      {"code above the next free code", 4, CodeBlocks({{'a', 9}, {259, 9}, {257, 9}})},
      {"entry code as the first code", 4, CodeBlocks({{256, 9}, {258, 9}, {257, 9}})},
      {"table code right after CLEAR", 4,
       CodeBlocks({{'a', 9}, {256, 9}, {300, 9}, {257, 9}})},
      {"end of the input before the declared length", 10, CodeBlocks({{'a', 9}, {'b', 9}})},
      {"output past the declared length", 3, CodeBlocks({{'a', 9}, {'b', 9}, {258, 9}, {257, 9}})},
      {"block count beyond the input", 4, Bytes{200, 0x61, 0x00}},
      {"no code at all", 4, Bytes()},
      {"declared length the stream cannot hold", 100000, CodeBlocks({{'a', 9}, {258, 9}, {257, 9}})},
      {"declared length above any string", 0xFFFFFFF0u, CodeBlocks(Codes(40, {'a', 9}))},
  };
  for (const Case& c : cases) {
    Variable back(3);
    EXPECT_EQ(0, VarPack::LZWDecomp(back, StringOf(ZKZW(c.unpacked, c.blocks)))) << c.name;
    EXPECT_EQ(ERR_DECOMPRESS_ERROR10, LastErrorCode()) << c.name;
    EXPECT_EQ(ZV_INT, back.GetType()) << c.name;
    ClearErrors();
    // The same stream with a correct check value gets past the CRC test, so the failure comes from
    // decoding; the current form reports it under a code of its own.
    EXPECT_EQ(0, VarPack::LZWDecomp(back, StringOf(ZKZ2(c.unpacked, c.blocks)))) << c.name;
    EXPECT_EQ(ERR_DECOMPRESS_ERROR, LastErrorCode()) << c.name;
    ClearErrors();
  }
}

TEST_F(PackingTest, HeadersWithoutAUsableTableAreRefused) {
  // 258 is refused because the bytes, CLEAR and END already take codes 0 to 257, leaving no entry
  // to fill. The first width has to be nine, so 10 is refused as well as 1 and 0.
  struct Case {
    int16_t table;
    uint8_t width;
  } cases[] = {{0, 9}, {-8192, 9}, {258, 9}, {8192, 10}, {8192, 1}, {8192, 0}};
  Bytes blocks = CodeBlocks({{'a', 9}, {257, 9}});
  for (const Case& c : cases) {
    Variable back;
    EXPECT_EQ(0, VarPack::LZWDecomp(back, StringOf(ZKZW(1, blocks, c.table, c.width)))) << c.table << "/" << (int)c.width;
    EXPECT_EQ(ERR_DECOMPRESS_ERROR10, LastErrorCode());
    ClearErrors();
  }
  Variable back;
  // Seven bytes are less than the 11-byte header of the old form.
  EXPECT_EQ(0, VarPack::LZWDecomp(back, MakeString("ZKZWabc")));
  EXPECT_EQ(ERR_DECOMPRESS_ERROR10, LastErrorCode());
  ClearErrors();
  // The four letters alone name the kind, but there is no check value to compare, which counts as
  // a CRC error.
  EXPECT_EQ(0, VarPack::LZWDecomp(back, MakeString("ZKZ2")));
  EXPECT_EQ(ERR_CRC_ERROR, LastErrorCode());
}

// ------------------------------------------------ packed serialized values

TEST_F(PackingTest, EmptyScriptFunctionPacksToTheTwentyThreeByteBlock) {
  Variable function(ZV_SFUNC, "");
  Variable packed;
  ASSERT_EQ(1, VarPack::LZWComp(function, packed));
  // The outer ZS21 total of 23 is its header of 6 and the serialized function of 17 bytes. The
  // inner part starts with ZKZ20 and its own total, 17, and ends with its own check value.
  Bytes expected = {'Z', 'S', '2', '1', 23, 0, 'Z', 'K', 'Z', '2', '0', 17, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0x9E, 0x34};
  EXPECT_EQ(expected, BytesOf(packed));
  Variable back;
  ASSERT_EQ(1, VarPack::LZWDecomp(back, packed));
  // Unpacking also unserializes, so the function itself comes back and not a string of its bytes.
  EXPECT_EQ(ZV_SFUNC, back.GetType());
  EXPECT_EQ(0, back.GetLen());
}

TEST_F(PackingTest, OtherValuesComeBackAsThemselves) {
  // Mixes an int, a string and a double, so an element that is an object of its own has to survive
  // the trip too.
  Variable vector(ZV_VECTOR, (int32_t)3);
  vector[0] = 42;
  vector[1] = MakeString("inner");
  vector[2] = 2.5;
  Variable values[] = {Variable(17), Variable(1.25), Variable(ZV_RFUNC, "return 1;"), vector};
  for (Variable& value : values) {
    Variable packed;
    ASSERT_EQ(1, VarPack::LZWComp(value, packed)) << value.GetType();
    Variable back;
    ASSERT_EQ(1, VarPack::LZWDecomp(back, packed)) << value.GetType();
    EXPECT_EQ(value.GetType(), back.GetType());
    EXPECT_EQ(1, value.Equal(back)) << value.GetType();
  }
  // A vector large enough for LZW.
  Variable big(ZV_VECTOR, (int32_t)200);
  for (int32_t i = 0; i < 200; ++i) big[i] = i;
  Variable packed;
  ASSERT_EQ(1, VarPack::LZWComp(big, packed));
  // The size that decides between storing and LZW is that of the serialized bytes, and 200
  // elements exceed the limit by far.
  EXPECT_EQ(PACK_ZKZ2, VarPack::GetPackType(packed));
  Variable back;
  ASSERT_EQ(1, VarPack::LZWDecomp(back, packed));
  EXPECT_EQ(1, big.Equal(back));
  EXPECT_EQ(0, LastErrorCode());
}

TEST_F(PackingTest, ADamagedPackedValueGivesItsBytesAndError46) {
  Bytes inner = {'Z', 'K', 'Z', '2', '0', 17, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0x9E, 0x35};  // check value off by one
  // 0x17 is 23, the right total, and ZS21 carries no check value of its own. The outer layer is
  // therefore accepted, and the damage is found when the inner bytes are unserialized.
  Bytes block = Of(string("ZS21\x17\x00", 6));
  block.insert(block.end(), inner.begin(), inner.end());
  Variable back(3);
  EXPECT_EQ(0, VarPack::LZWDecomp(back, StringOf(block)));
  EXPECT_EQ(ERR_UNSERIALIZE_ERROR, LastErrorCode());
  // Unlike the refusals above, this failure does replace the result: the bytes were unpacked
  // correctly and are handed over as a string, although the call answers 0.
  EXPECT_EQ(ZV_STRING, back.GetType());
  EXPECT_EQ(inner, BytesOf(back));
}

}  // namespace
