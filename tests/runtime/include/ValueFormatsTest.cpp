// The value formats and services that extensions use, reached the way an
// extension reaches them: through the public headers alone (this program
// sees no other folder of the run time). Values are serialized, packed and
// encoded through their own members and come back equal; blocks are told
// apart by their headers; the exported sort and the `BaseString` readers are
// called through their declarations.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "VarRegister.h"
#include "Variable.h"
#include "ZelkArgs.h"
#include "ZelkPack.h"

namespace {

using std::string;

// A String value holding exactly the bytes.
Variable StringOf(const string& bytes) {
  // The size is passed explicitly, so zero bytes inside the text count as content. An empty string
  // skips the copy, since there is nothing to write and the data pointer need not be usable.
  Variable v(ZV_STRING, (int32_t)bytes.size());
  if (!bytes.empty()) memcpy(v.GetData(), bytes.data(), bytes.size());
  return v;
}

string BytesOf(const Variable& v) {
  // A value without data reads as an empty string. The length comes from the value, not from a
  // terminator, so "a\0b" comes back as three bytes.
  const char* data = v.GetData();
  return data ? string(data, (size_t)v.GetLen()) : string();
}

const unsigned char* Data(const Variable& v) { return (const unsigned char*)v.GetData(); }

// Deterministic bytes over a small alphabet, so that LZW finds repeats and
// a long run fills its code table.
string Pseudo(size_t n, uint32_t seed, int alphabet) {
  string out(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    // The unsigned product wraps at 32 bits, which keeps the sequence the same on every run, and
    // the letter is taken from the upper half. Seed 3 with alphabet 4 gives 3310558080, shifted
    // 50515, remainder 3, so the first byte is 'd'. With alphabet 200 the sum passes the char
    // range and wraps, but the 200 values stay distinct.
    seed = seed * 1103515245u + 12345u;
    out[i] = (char)('a' + (seed >> 16) % alphabet);
  }
  return out;
}

// {1, "two", {3.0, empty}}
Variable NestedVector() {
  // Only element 0 is set; element 1 stays empty, so an empty value nested inside a vector is
  // covered too.
  Variable inner(ZV_VECTOR, 2);
  inner[0] = 3.0;
  Variable v(ZV_VECTOR, 0);
  Variable one(1), two(ZV_STRING, "two");
  v.vAppend(one);
  v.vAppend(two);
  v.vAppend(inner);
  return v;
}

// One kind of value with the type and block size expected of it. The value is built by a function
// so that each test starts from a fresh one.
struct Sample {
  const char* name;
  std::function<Variable()> make;
  uint16_t type;
  int32_t blockSize;  // magic 5, total 4, record, check value 2
};

// Needs a helper because the flag is set by a call after construction; an integer passed to the
// constructor gives the int sample instead.
Variable Boolean() {
  Variable v;
  v.SetBool(1);
  return v;
}

// The sizes add up from the parts: a record is 2 bytes for empty, 6 for an int, 10 for a double,
// and 6 plus the length for a string. The nested vector is 6 for itself, 6 for the int, 9 for
// "two" and 18 for the inner vector (6 + 10 + 2), so 39, and 50 with the 11 bytes around it.
const Sample kSamples[] = {
    {"empty", [] { return Variable(); }, ZV_EMPTY, 13},
    {"boolean", Boolean, ZV_BOOLEAN, 14},
    {"char", [] { return Variable('z'); }, ZV_CHAR, 14},
    {"int", [] { return Variable(-7); }, ZV_INT, 17},
    {"float", [] { return Variable(1.5f); }, ZV_FLOAT, 17},
    {"double", [] { return Variable(2.5); }, ZV_DOUBLE, 21},
    {"string with a zero byte", [] { return StringOf(string("a\0b", 3)); }, ZV_STRING, 20},
    {"nested vector", NestedVector, ZV_VECTOR, 50},
};

// ------------------------------------------------------------ serialized

TEST(SerializedValue, EveryKindComesBackEqualFromABlockOfItsExactSize) {
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.name);
    Variable value = s.make();
    // SerializeSize counts the record alone; the 11 bytes left out are the magic, the total and
    // the check value. An int gives 17 - 11 = 6.
    EXPECT_EQ(s.blockSize - 11, value.SerializeSize());
    Variable block;
    ASSERT_EQ(1, value.Serialize(block));
    ASSERT_EQ(ZV_STRING, block.GetType());
    EXPECT_EQ(s.blockSize, block.GetLen());
    EXPECT_EQ(0, memcmp(block.GetData(), "ZKS20", 5));
    EXPECT_EQ(1, block.IsSerialized());
    EXPECT_EQ(PACK_ZKS20, block.GetPackType());
    EXPECT_EQ(s.blockSize, block.GetPackSize());
    // The sum runs over the whole block including its stored check value, and an intact block then
    // yields zero.
    EXPECT_EQ(0, ComputeCRC16(Data(block), block.GetLen()));

    Variable back;
    ASSERT_EQ(1, back.UnSerialize(block));
    EXPECT_EQ(s.type, back.GetType());
    EXPECT_EQ(1, back.Equal(value));
  }
}

TEST(SerializedValue, PointersBetweenTheValuesOfABlockSurviveTheTrip) {
  Variable v(ZV_VECTOR, 2);
  v[0] = "target";
  v[1] = &v[0];
  Variable block, back;
  ASSERT_EQ(1, v.Serialize(block));
  ASSERT_EQ(1, back.UnSerialize(block));
  ASSERT_EQ(2, back.GetDim());
  ASSERT_EQ(ZV_POINTER, back[1].GetType());
  // The restored pointer must aim at the element of the new vector. An address carried over from v
  // would still read "target" here, so the text alone would not show the difference.
  EXPECT_EQ(&back[0], back[1].GetPointer());
  EXPECT_EQ("target", BytesOf(back[0]));
}

TEST(SerializedValue, APointerOutsideTheValueCannotBeWritten) {
  // The target is not part of the value being written, so a block would have no place for the
  // pointer to lead to. The call answers 0 and leaves no serialized block in the output.
  Variable outside(ZV_STRING, "x");
  Variable pointer(&outside);
  Variable out(ZV_STRING, "old");
  EXPECT_EQ(0, pointer.Serialize(out));
  EXPECT_EQ(0, out.IsSerialized());
}

TEST(SerializedValue, ABlockIsFoundAtItsOffsetAndCheckedWhole) {
  Variable value = NestedVector(), block;
  ASSERT_EQ(1, value.Serialize(block));
  const string bytes = BytesOf(block);
  // The 50-byte block lies between 3 leading and 4 trailing bytes. Its length comes from its own
  // header, so the tail is not counted, and offset 0 answers -1 because no magic stands there.
  Variable framed = StringOf("abc" + bytes + "tail");
  EXPECT_EQ((int32_t)bytes.size(), framed.GetSerializedBlockSize(3));
  EXPECT_EQ(-1, framed.GetSerializedBlockSize(0));
  Variable back;
  ASSERT_EQ(1, back.UnSerialize(framed, 3));
  EXPECT_EQ(1, back.Equal(value));

  struct Damage {
    const char* name;
    string bytes;
  };
  string lastByteChanged = bytes;
  lastByteChanged.back() ^= 1;
  // Each entry breaks a different condition: a check value off by one bit, a stated total of 50
  // with only 49 bytes present, a foreign magic, and 8 bytes where magic and total alone take 9.
  const Damage kDamaged[] = {
      {"last byte changed", lastByteChanged},
      {"one byte short", bytes.substr(0, bytes.size() - 1)},
      {"no magic", "ZKS21" + bytes.substr(5)},
      {"shorter than a header", bytes.substr(0, 8)},
  };
  for (const Damage& d : kDamaged) {
    SCOPED_TRACE(d.name);
    Variable damaged = StringOf(d.bytes), target;
    EXPECT_EQ(0, target.UnSerialize(damaged));
  }
}

TEST(SerializedValue, BlocksWrittenOneAfterAnotherAreReadInTurnFromAStream) {
  FILE* file = tmpfile();
  ASSERT_NE(nullptr, file);
  Variable first = NestedVector(), second(ZV_STRING, "second"), a, b;
  ASSERT_EQ(1, first.Serialize(a));
  ASSERT_EQ(1, second.Serialize(b));
  fwrite(a.GetData(), 1, (size_t)a.GetLen(), file);
  fwrite(b.GetData(), 1, (size_t)b.GetLen(), file);
  rewind(file);
  Variable x, y, z;
  // Each read must consume exactly one block, or the next would start in the wrong place. The
  // first ends at 50 and the second, 23 bytes long, at 73; the third finds the end of the file,
  // answers 0 and leaves the position at 73.
  EXPECT_EQ(1, x.UnSerialize(file));
  EXPECT_EQ(a.GetLen(), ftell(file));
  EXPECT_EQ(1, y.UnSerialize(file));
  EXPECT_EQ(0, z.UnSerialize(file));
  EXPECT_EQ(a.GetLen() + b.GetLen(), ftell(file));
  fclose(file);
  EXPECT_EQ(1, x.Equal(first));
  EXPECT_EQ("second", BytesOf(y));
}

TEST(SerializedValue, AFileHoldsExactlyTheLastBlockWrittenToIt) {
  const string path = testing::TempDir() + "value_formats_block.zks";
  // The long block is written first and the short one over it. If the file were not cut on the
  // second write, it would keep the length of the first instead of the 17 bytes of an int block.
  Variable longText = StringOf(Pseudo(5000, 7, 26)), number(42);
  ASSERT_EQ(1, longText.SerializeToFile(path.c_str()));
  ASSERT_EQ(1, number.SerializeToFile(path.c_str()));
  FILE* file = fopen(path.c_str(), "rb");
  ASSERT_NE(nullptr, file);
  fseek(file, 0, SEEK_END);
  EXPECT_EQ(17, ftell(file));
  fclose(file);
  Variable back;
  ASSERT_EQ(1, back.UnSerializeFromFile(path.c_str()));
  EXPECT_EQ(ZV_INT, back.GetType());
  EXPECT_EQ(42, back.GetLong());
  remove(path.c_str());
  EXPECT_EQ(0, back.UnSerializeFromFile(path.c_str()));
}

// ------------------------------------------------------------ packed

TEST(PackedValue, BytesAreStoredUnderThirtyAndPackedFromThirtyOn) {
  struct Case {
    size_t length;
    PackType kind;
  };
  // The lengths sit on both sides of the limit, with an empty text at one end and, at the other,
  // one long enough to fill the LZW code table.
  const Case kCases[] = {{0, PACK_ZS21}, {29, PACK_ZS21}, {30, PACK_ZKZ2}, {4000, PACK_ZKZ2}, {200000, PACK_ZKZ2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.length);
    // Short texts use 4 letters so that repeats occur early; the long ones use 200 so that many
    // different sequences enter the table.
    Variable text = StringOf(Pseudo(c.length, 3, c.length > 1000 ? 200 : 4)), packed;
    ASSERT_EQ(1, text.LZWComp(packed));
    EXPECT_EQ(c.kind, packed.GetPackType());
    EXPECT_EQ(c.kind, GetPackType(Data(packed), packed.GetLen()));
    EXPECT_EQ(packed.GetLen(), packed.GetPackSize());
    EXPECT_EQ(packed.GetLen(), GetPackSize(Data(packed), packed.GetLen()));
    EXPECT_EQ(1, packed.IsCompressed());
    if (c.kind == PACK_ZS21) {
      // The stored form adds a fixed 6 bytes, so 0 becomes 6 and 29 becomes 35.
      EXPECT_EQ((int32_t)c.length + 6, packed.GetLen());
    } else {
      // CheckCRC16 takes the length without the check value and reads that value from the two
      // bytes behind it, hence the 2 subtracted.
      EXPECT_EQ(1, CheckCRC16(Data(packed), packed.GetLen() - 2));
    }
    Variable back;
    ASSERT_EQ(1, back.LZWDecomp(packed));
    EXPECT_EQ(ZV_STRING, back.GetType());
    EXPECT_EQ(BytesOf(text), BytesOf(back));
  }
}

TEST(PackedValue, OtherValuesTravelAsTheirSerializedBlock) {
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.name);
    Variable value = s.make(), packed, back;
    if (s.type == ZV_STRING) continue;  // a String packs its own bytes
    ASSERT_EQ(1, value.LZWComp(packed));
    // For these values the limit applies to the serialized block, not to the content. Only the
    // nested vector, at 50 bytes, reaches it; the others tested here have at most 21 and are
    // stored.
    EXPECT_EQ(s.blockSize < 30 ? PACK_ZS21 : PACK_ZKZ2, packed.GetPackType());
    ASSERT_EQ(1, back.LZWDecomp(packed));
    EXPECT_EQ(s.type, back.GetType());
    EXPECT_EQ(1, back.Equal(value));
  }
}

TEST(PackedValue, APackedBlockIsWrappedAndComesBackUnchanged) {
  // 300 letters from an alphabet of 3 give an LZW block. Packing that block again adds an 8-byte
  // wrapper instead of compressing it twice, and one unpacking removes only the wrapper: the
  // result is the packed block, not the text.
  Variable text = StringOf(Pseudo(300, 5, 3)), packed, wrapped, back;
  ASSERT_EQ(1, text.LZWComp(packed));
  ASSERT_EQ(1, packed.LZWComp(wrapped));
  EXPECT_EQ(PACK_ZS22, wrapped.GetPackType());
  EXPECT_EQ(packed.GetLen() + 8, wrapped.GetPackSize());
  ASSERT_EQ(1, back.LZWDecomp(wrapped));
  EXPECT_EQ(BytesOf(packed), BytesOf(back));
}

TEST(PackedValue, AChangedByteOfAnLZWBlockIsRefused) {
  Variable text = StringOf(Pseudo(500, 9, 5)), packed;
  ASSERT_EQ(1, text.LZWComp(packed));
  string bytes = BytesOf(packed);
  // One flipped bit in the middle hits the coded data rather than the magic, so the block is still
  // recognised by its start and has to be refused by its content. The target must keep its old
  // value after the failure.
  bytes[bytes.size() / 2] ^= 0x10;
  Variable damaged = StringOf(bytes), back(ZV_STRING, "kept");
  EXPECT_EQ(0, back.LZWDecomp(damaged));
  EXPECT_EQ("kept", BytesOf(back));
  Variable notPacked = StringOf("plain text"), other;
  EXPECT_EQ(0, notPacked.IsCompressed());
  EXPECT_EQ(PACK_OTHER, notPacked.GetPackType());
  EXPECT_EQ(-1, notPacked.GetPackSize());
  EXPECT_EQ(0, other.LZWDecomp(notPacked));
}

TEST(PackedValue, TheCheckValueIsTheCRCOfThePublishedParameters) {
  // The two zero bytes at the end are room for the check value and are counted in the sum.
  // StoreCRC16 fills them with the high byte first, after which the sum over all 11 bytes is zero.
  // A buffer handed to it therefore needs two bytes beyond the stated length.
  unsigned char digits[11] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0};
  EXPECT_EQ(0xFEE8, ComputeCRC16(digits, 11));
  StoreCRC16(digits, 9);
  EXPECT_EQ(0xFE, digits[9]);
  EXPECT_EQ(0xE8, digits[10]);
  EXPECT_EQ(0, ComputeCRC16(digits, 11));
  EXPECT_EQ(1, CheckCRC16(digits, 9));
  digits[0] = '0';
  EXPECT_EQ(0, CheckCRC16(digits, 9));
}

// ------------------------------------------------------------ encoded

TEST(EncodedValue, AStringIsEncipheredAsItStandsAndComesBackPadded) {
  // The cipher works on blocks of 8 bytes, so the 5 bytes of "Hello" are filled up to 8, and the
  // 4-byte mark makes 12. This form comes back with its three filling zeros, so a caller who needs
  // the exact length must keep it.
  Variable text(ZV_STRING, "Hello"), key(ZV_STRING, "secret"), encoded, back;
  ASSERT_EQ(1, text.Rc5Encode(encoded, key, 0));
  EXPECT_EQ(12, encoded.GetLen());
  EXPECT_EQ(0, memcmp(encoded.GetData(), "ZE12", 4));
  EXPECT_EQ(1, encoded.IsEncoded());
  EXPECT_NE(string("Hello\0\0\0", 8), BytesOf(encoded).substr(4));
  ASSERT_EQ(1, back.Rc5Decode(encoded, key));
  EXPECT_EQ(string("Hello\0\0\0", 8), BytesOf(back));
  EXPECT_EQ(12, encoded.GetLen());  // the source is not changed
}

TEST(EncodedValue, OtherValuesArePackedFirstAndComeBackEqual) {
  Variable key(ZV_STRING, "k");
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.name);
    Variable value = s.make(), encoded, back;
    ASSERT_EQ(1, value.Rc5Encode(encoded, key, 1));
    // The kind follows the packed form: LZW from 30 bytes of the String or
    // of the serialized block on, else the stored form.
    const char* kind = s.type != ZV_STRING && s.blockSize >= 30 ? "ZE10" : "ZE11";
    EXPECT_EQ(0, memcmp(encoded.GetData(), kind, 4));
    // Behind the 4-byte mark stand whole cipher blocks.
    EXPECT_EQ(0, (encoded.GetLen() - 4) % 8);
    ASSERT_EQ(1, back.Rc5Decode(encoded, key));
    if (s.type == ZV_STRING) {
      // With packing requested, the exact bytes return without filling, unlike the unpacked form
      // of the test above.
      EXPECT_EQ(BytesOf(value), BytesOf(back));
    } else {
      EXPECT_EQ(s.type, back.GetType());
      EXPECT_EQ(1, back.Equal(value));
    }
  }
}

TEST(EncodedValue, KeyTextsAreRepeatedAndCutToSixteenBytes) {
  Variable value = NestedVector();
  // The same value is encoded each time, so the outputs can differ only through the key. The check
  // is an EXPECT because a fatal assertion returns void and cannot stand in a function that
  // returns a string.
  auto encode = [&value](const char* keyText) {
    Variable key(ZV_STRING, keyText), out;
    EXPECT_EQ(1, value.Rc5Encode(out, key, 0));
    return BytesOf(out);
  };
  // Two letters repeated eight times make the 16 key bytes; below, a text of 20 characters loses
  // its last four. Different spellings can thus be the same key, while the order of the letters
  // still matters.
  EXPECT_EQ(encode("ab"), encode("abababababababab"));
  EXPECT_EQ(encode("0123456789abcdefXYZW"), encode("0123456789abcdef"));
  EXPECT_NE(encode("ab"), encode("ba"));
}

TEST(EncodedValue, AWrongKeyOrAKeyThatIsNoStringIsRefused) {
  Variable value = StringOf(Pseudo(100, 11, 6)), key(ZV_STRING, "right"), wrong(ZV_STRING, "wrong");
  Variable encoded, back;
  // 100 bytes are enough for the LZW form, which ends in a check value; that is how a wrong key
  // shows. Text enciphered without packing has no such check.
  ASSERT_EQ(1, value.Rc5Encode(encoded, key, 1));
  EXPECT_EQ(0, back.Rc5Decode(encoded, wrong));
  Variable number(5), out(ZV_STRING, "kept");
  EXPECT_EQ(0, value.Rc5Encode(out, number, 0));
  EXPECT_EQ("kept", BytesOf(out));
}

TEST(SixBitText, BytesTravelAsPrintableLinesAndComeBack) {
  // The header is "Z6B" and the number of source bytes in ten decimal digits, 13 characters in
  // all; an empty string has nothing after it.
  Variable empty(ZV_STRING, ""), header;
  ASSERT_EQ(1, empty.StrToSixBits(header));
  EXPECT_EQ("Z6B0000000000", BytesOf(header));

  string all;
  for (int b = 0; b < 256; ++b) all += (char)b;
  Variable bytes = StringOf(all), text, back;
  ASSERT_EQ(1, bytes.StrToSixBits(text));
  const string t = BytesOf(text);
  EXPECT_EQ("Z6B0000000256", t.substr(0, 13));
  // The header counts towards the first line: 13 characters and 47 of data reach column 60, where
  // the line break stands.
  EXPECT_EQ("\r\n", t.substr(60, 2));
  EXPECT_EQ(string::npos, t.find('\\'));
  EXPECT_EQ(string::npos, t.find('<'));
  EXPECT_EQ(1, text.IsSixBits());
  ASSERT_EQ(1, back.SixBitsToStr(text));
  EXPECT_EQ(all, BytesOf(back));

  // The header claims 1000000000 bytes while only four characters follow, so the right magic alone
  // is not enough. The refused conversion leaves its target as it was.
  Variable notSixBits(ZV_STRING, "Z6B1000000000abcd"), kept(ZV_STRING, "kept");
  EXPECT_EQ(0, notSixBits.IsSixBits());
  EXPECT_EQ(0, kept.SixBitsToStr(notSixBits));
  EXPECT_EQ("kept", BytesOf(kept));
}

// ------------------------------------------------------------ services

TEST(ExportedSort, SortsAnArrayOfValuesInBothDirections) {
  struct Case {
    int dir;
    std::vector<int> expected;
  };
  // Direction -1 sorts upwards and 1 downwards. The 9 occurs twice, so equal values must both
  // survive.
  const Case kCases[] = {{-1, {-4, 0, 2, 9, 9, 13}}, {1, {13, 9, 9, 2, 0, -4}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.dir);
    const int kValues[] = {9, -4, 13, 0, 9, 2};
    Variable list(ZV_VECTOR, 6);
    for (int i = 0; i < 6; ++i) {
      if (i % 2) list[i] = (float)kValues[i];  // numbers of two types compare by value
      else list[i] = kValues[i];
    }
    // Both bounds are inclusive: 0 and 5 cover all six elements.
    _vQSort(list.GetArray(), 0, 5, c.dir);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c.expected[i], list[i].GetLongNumb()) << i;
  }
  Variable words(ZV_VECTOR, 3);
  words[0] = "pear";
  words[1] = "apple";
  words[2] = "fig";
  _vQSort(words.GetArray(), 0, 2, -1);
  EXPECT_EQ("apple", BytesOf(words[0]));
  EXPECT_EQ("fig", BytesOf(words[1]));
  EXPECT_EQ("pear", BytesOf(words[2]));
  _vQSort(nullptr, 0, 2, -1);  // nothing to sort
}

TEST(BaseStringArgument, AStringIsReadInPlaceOrWidenedFromItsCodePage) {
  Variable text(ZV_STRING, "h\xe9llo");
  Variable pointer(&text);
  // The same text is reached in two ways: one register is made from the String itself, the other
  // from the address of a Variable that points to it. Both must read alike.
  VarRegister own(text), designated(&pointer);
  struct Case {
    const char* name;
    VarRegister* arg;
  };
  const Case kCases[] = {{"own value", &own}, {"designated pointer", &designated}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Variable scratch;
    // An impossible length, so that a call which failed to set it would be noticed.
    int length = -1;
    char* narrow = ConvertParamToString(scratch, *c.arg, length, 0);
    EXPECT_EQ(5, length);
    EXPECT_EQ(string("h\xe9llo"), string(narrow, 5));
    EXPECT_EQ(ZV_EMPTY, scratch.GetType());  // a String is read unconverted

    // Code page 0 is used here, under which the single byte E9 becomes the one unit U+00E9, so the
    // length stays 5.
    char16_t* wide = ConvertParamToWString(scratch, *c.arg, length, 0);
    ASSERT_NE(nullptr, wide);
    EXPECT_EQ(5, length);
    EXPECT_EQ(std::u16string(u"h\u00e9llo"), std::u16string(wide, 5));
    scratch.Clear();
  }
  const int kUtf8 = 65001;
  // The accented letter takes two bytes here, so 6 bytes become 5 units: the length handed back
  // counts UTF-16 units, not source bytes.
  Variable utf8(ZV_STRING, "h\xc3\xa9llo");
  VarRegister arg(utf8);
  Variable scratch;
  int length = -1;
  char16_t* wide = ConvertParamToWString(scratch, arg, length, kUtf8);
  ASSERT_NE(nullptr, wide);
  EXPECT_EQ(5, length);
  EXPECT_EQ(std::u16string(u"h\u00e9llo"), std::u16string(wide, 5));
  scratch.Clear();

  Variable number(3);
  VarRegister noText(number);
  // A number is not turned into text. The length still holds 5 from the call before, so the zero
  // shows that a refusal resets it.
  EXPECT_EQ(nullptr, ConvertParamToWString(scratch, noText, length, 0));
  EXPECT_EQ(0, length);
}

}  // namespace
