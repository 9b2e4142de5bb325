// RC5: the cipher against published vectors, keys made from key texts,
// encoded values of the three kinds and their errors, and six-bit text.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "Packing.h"
#include "RC5.h"
#include "ValueTest.h"
#include "Variable.h"
#include "ZelkError.h"

namespace {

using std::string;
typedef std::vector<unsigned char> Bytes;

class RC5Test : public ValueTest {};

// Reads two digits per byte. The loop tests both characters of a pair, so it stops at the
// terminator and a single digit left at the end is dropped.
Bytes Hex(const char* hex) {
  Bytes out;
  for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) out.push_back((unsigned char)std::stoi(string(hex + i, 2), nullptr, 16));
  return out;
}

// The copy is skipped for an empty text, so memcpy never depends on the pointer GetData gives for
// a String of no bytes.
Variable StringOf(const string& bytes) {
  Variable v(ZV_STRING, (int32_t)bytes.size());
  if (!bytes.empty()) memcpy(v.GetData(), bytes.data(), bytes.size());
  return v;
}

// Gives an empty string for a value without data, which lets failure messages use it on numbers
// too.
string Text(const Variable& v) { return v.GetData() ? string(v.GetData(), v.GetLen()) : string(); }

// ------------------------------------------------------------------ cipher

TEST_F(RC5Test, TwelveRoundsMatchThePublishedVectors) {
  // RC5-32/12/16 from the cipher's description; each plaintext is the
  // previous ciphertext.
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"00000000000000000000000000000000", "0000000000000000", "21A5DBEE154B8F6D"},
      {"915F4619BE41B2516355A50110A9CE91", "21A5DBEE154B8F6D", "F7C013AC5B2B8952"},
      {"783348E75AEB0F2FD7B169BB8DC16787", "F7C013AC5B2B8952", "2F42B3B70369FC92"},
  };
  // Both calls work in place on the same 8 bytes: the block holds the ciphertext after the first
  // and must be the plaintext again after the second. The 12 is passed explicitly because the
  // default number of rounds gives other ciphertext.
  for (const Case& c : cases) {
    Bytes key = Hex(c.key), block = Hex(c.plain);
    RC5 cipher(key.data(), 12);
    cipher.EncryptBlocks(block.data(), 8);
    EXPECT_EQ(Hex(c.cipher), block) << c.key;
    cipher.DecryptBlocks(block.data(), 8);
    EXPECT_EQ(Hex(c.plain), block) << c.key;
  }
}

TEST_F(RC5Test, SixteenRoundBlocksAreIndependentAndReversible) {
  Bytes key = Hex("0102030405060708090A0B0C0D0E0F10");
  RC5 cipher(key.data());
  // Three blocks, the first two equal and the third different, so both chaining and a loop that
  // stops after one block would show.
  Bytes data = Hex("00112233445566770011223344556677AABBCCDDEEFF0011");
  Bytes original = data;
  cipher.EncryptBlocks(data.data(), (int32_t)data.size());
  EXPECT_NE(original, data);
  // No chaining: equal blocks encipher equally.
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 8, data.begin() + 8));
  // Same key and same first block, but 12 rounds: the result must differ from the default
  // cipher's, which proves that the argument takes effect.
  RC5 twelve(key.data(), 12);
  Bytes other = original;
  twelve.EncryptBlocks(other.data(), 8);
  EXPECT_FALSE(std::equal(data.begin(), data.begin() + 8, other.begin()));
  cipher.DecryptBlocks(data.data(), (int32_t)data.size());
  EXPECT_EQ(original, data);
}

// The text ends at its first zero byte or after 16 bytes, and what remains is repeated until the
// key is full: "abc" fits five times and a final "a" makes sixteen. "xy\0zz" is given with its
// length of 5, yet counts as "xy".
TEST_F(RC5Test, KeyTextsAreCutAndRepeatedToSixteenBytes) {
  struct Case {
    string text;
    string key;
  } cases[] = {
      {"ab", "abababababababab"},
      {"abababababababab", "abababababababab"},
      {"abc", "abcabcabcabcabca"},
      {"0123456789abcdefGHIJ", "0123456789abcdef"},
      {string("xy\0zz", 5), "xyxyxyxyxyxyxyxy"},
      {"k", "kkkkkkkkkkkkkkkk"},
  };
  for (const Case& c : cases) {
    unsigned char key[16];
    ASSERT_TRUE(RC5::MakeKey((const unsigned char*)c.text.data(), (int32_t)c.text.size(), key)) << c.text;
    EXPECT_EQ(c.key, string((char*)key, 16)) << c.text;
  }
  unsigned char key[16];
  // A null pointer, a length of 0 and a leading zero byte leave nothing to repeat, so MakeKey
  // returns false instead of producing a key.
  EXPECT_FALSE(RC5::MakeKey((const unsigned char*)"", 0, key));
  EXPECT_FALSE(RC5::MakeKey((const unsigned char*)"\0abc", 4, key));
  EXPECT_FALSE(RC5::MakeKey(nullptr, 5, key));
}

// ------------------------------------------------------- encoded values

TEST_F(RC5Test, AFiveByteStringWithoutPackingIsOneBlockOfKindZE12) {
  // The last argument, 0, turns packing off. The image is then the four letters of the kind, in
  // clear, and the text filled with zero bytes to a multiple of 8: 4 + 8 = 12 for "hello".
  Variable out;
  ASSERT_EQ(1, VarRC5::Rc5Encode(MakeString("hello"), out, MakeString("secret"), 0));
  string image = Text(out);
  ASSERT_EQ(12u, image.size());
  EXPECT_EQ("ZE12", image.substr(0, 4));
  // The expected block is built from MakeKey and the bare cipher, so the comparison ties Rc5Encode
  // to both of them.
  unsigned char key[16];
  RC5::MakeKey((const unsigned char*)"secret", 6, key);
  Bytes block = {'h', 'e', 'l', 'l', 'o', 0, 0, 0};
  RC5(key).EncryptBlocks(block.data(), 8);
  EXPECT_EQ(string(block.begin(), block.end()), image.substr(4));
  EXPECT_EQ(1, VarRC5::IsEncoded(out));

  Variable back;
  ASSERT_EQ(1, VarRC5::Rc5Decode(back, out, MakeString("secret")));
  EXPECT_EQ(ZV_STRING, back.GetType());
  EXPECT_EQ(string("hello\0\0\0", 8), Text(back));  // the padding is not recorded
}

// "ab" is repeated to sixteen bytes, and the third key loses its "1234" after the sixteenth. Equal
// images also show that encoding is deterministic: the same text and key bytes give the same
// output, with nothing random mixed in.
TEST_F(RC5Test, KeysThatMakeTheSameSixteenBytesAreTheSameKey) {
  Variable a, b, c;
  ASSERT_EQ(1, VarRC5::Rc5Encode(MakeString("some text to hide"), a, MakeString("ab"), 0));
  ASSERT_EQ(1, VarRC5::Rc5Encode(MakeString("some text to hide"), b, MakeString("abababababababab"), 0));
  ASSERT_EQ(1, VarRC5::Rc5Encode(MakeString("some text to hide"), c, MakeString("abababababababab1234"), 0));
  EXPECT_EQ(Text(a), Text(b));
  EXPECT_EQ(Text(a), Text(c));
}

TEST_F(RC5Test, PackedValuesComeBackEqual) {
  Variable vector(ZV_VECTOR, (int32_t)3);
  vector[0] = 7;
  vector[1] = MakeString("inside");
  vector[2] = 0.5;
  Variable big(ZV_VECTOR, (int32_t)100);
  for (int32_t i = 0; i < 100; ++i) big[i] = i * 3;
  // With packing on, the kind depends on the value: the vectors and the long text are expected as
  // ZE10, and the number, the short String and the function as ZE11.
  struct Case {
    const char* name;
    Variable value;
    const char* kind;
  } cases[] = {
      {"int", Variable(12345), "ZE11"},
      {"small vector", vector, "ZE10"},
      {"big vector", big, "ZE10"},
      {"short String", MakeString("short"), "ZE11"},
      {"long String", MakeString("a String long enough to be packed with LZW, repeated, repeated"), "ZE10"},
      {"function", Variable(ZV_SFUNC, "return 1;"), "ZE11"},
  };
  Variable key = MakeString("k3y");
  for (Case& c : cases) {
    Variable out;
    ASSERT_EQ(1, VarRC5::Rc5Encode(c.value, out, key, 1)) << c.name;
    EXPECT_EQ(c.kind, Text(out).substr(0, 4)) << c.name;
    // The kind stays outside the cipher, so the bytes after the first four must fill whole blocks.
    EXPECT_EQ(0, (out.GetLen() - 4) % 8) << c.name;
    Variable back;
    ASSERT_EQ(1, VarRC5::Rc5Decode(back, out, key)) << c.name;
    EXPECT_EQ(c.value.GetType(), back.GetType()) << c.name;
    // Type and content both match, even for "short" with its 5 bytes: unlike ZE12, the packed
    // kinds restore the exact length.
    EXPECT_EQ(1, c.value.Equal(back)) << c.name;
    EXPECT_EQ(0, LastErrorCode()) << c.name;
  }
}

TEST_F(RC5Test, AStringHoldingAPackedBlockComesBackUnchanged) {
  // Packing wraps such a String in "ZS22", a form with no encoded kind; it
  // is encoded through its serialized block instead.
  Variable inner;
  // Sets up the special case: the source must itself be a String that carries a packed block,
  // which the next check confirms.
  ASSERT_EQ(1, VarPack::LZWComp(MakeString("tiny"), inner));
  ASSERT_EQ(PACK_ZS21, VarPack::GetPackType(inner));
  Variable out;
  ASSERT_EQ(1, VarRC5::Rc5Encode(inner, out, MakeString("key"), 1));
  EXPECT_EQ(1, VarRC5::IsEncoded(out));
  Variable back;
  ASSERT_EQ(1, VarRC5::Rc5Decode(back, out, MakeString("key")));
  EXPECT_EQ(ZV_STRING, back.GetType());
  // The result is the packed block and not "tiny": decoding undoes its own packing and leaves the
  // block inside alone.
  EXPECT_EQ(Text(inner), Text(back));
}

TEST_F(RC5Test, DecodingLeavesTheSourceUnchanged) {
  Variable key = MakeString("twice");
  Variable out;
  ASSERT_EQ(1, VarRC5::Rc5Encode(Variable(99), out, key, 1));
  // A copy of the bytes, because a decoder working in place on the source would spoil the second
  // decoding.
  string before = Text(out);
  Variable first, second;
  ASSERT_EQ(1, VarRC5::Rc5Decode(first, out, key));
  EXPECT_EQ(before, Text(out));
  ASSERT_EQ(1, VarRC5::Rc5Decode(second, out, key));
  EXPECT_EQ(99, second.GetLong());
  // Into the source itself.
  ASSERT_EQ(1, VarRC5::Rc5Decode(out, out, key));
  // Target and source were the same Variable here, so the result may replace the target only after
  // the source has been read.
  EXPECT_EQ(99, out.GetLong());
}

TEST_F(RC5Test, AWrongKeyIsDetectedWhereTheFormatCarriesACheck) {
  Variable big(ZV_VECTOR, (int32_t)50);
  for (int32_t i = 0; i < 50; ++i) big[i] = i;
  Variable out;
  ASSERT_EQ(1, VarRC5::Rc5Encode(big, out, MakeString("right"), 1));
  ASSERT_EQ("ZE10", Text(out).substr(0, 4));
  // Starts as a number, so the type check after the failed call shows that the target was left
  // untouched.
  Variable back(1);
  EXPECT_EQ(0, VarRC5::Rc5Decode(back, out, MakeString("wrong")));
  EXPECT_EQ(ERR_CRC_ERROR, LastErrorCode());
  EXPECT_EQ(ZV_INT, back.GetType());
  // The error state lasts until it is cleared, and the last check of this test expects none.
  ClearErrors();

  // The raw kind has no check: other bytes come back, without an error.
  ASSERT_EQ(1, VarRC5::Rc5Encode(MakeString("password"), out, MakeString("right"), 0));
  ASSERT_EQ(1, VarRC5::Rc5Decode(back, out, MakeString("wrong")));
  EXPECT_NE("password", Text(back));
  // "password" fills one block exactly, so no padding is involved and the length is 8 whatever the
  // key.
  EXPECT_EQ(8, back.GetLen());
  EXPECT_EQ(0, LastErrorCode());
}

TEST_F(RC5Test, ASourceWithoutAKindIsDecipheredAsAWhole) {
  unsigned char key[16];
  RC5::MakeKey((const unsigned char*)"whole", 5, key);
  Bytes data = {'1', '2', '3', '4', '5', '6', '7', '8', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  RC5(key).EncryptBlocks(data.data(), 16);
  if (data[0] == 'Z') data[0] = 'Y';  // keep it free of a kind
  // Taken after the possible change of the first byte, so the expected plaintext belongs to the
  // bytes really passed to Rc5Decode.
  Bytes expected = data;
  RC5(key).DecryptBlocks(expected.data(), 16);
  Variable back;
  ASSERT_EQ(1, VarRC5::Rc5Decode(back, StringOf(string(data.begin(), data.end())), MakeString("whole")));
  EXPECT_EQ(string(expected.begin(), expected.end()), Text(back));
  // Bytes short of a block are padded first.
  ASSERT_EQ(1, VarRC5::Rc5Decode(back, MakeString("abc"), MakeString("whole")));
  // Three bytes are filled up to one block of 8, and the result keeps that length.
  EXPECT_EQ(8, back.GetLen());
}

// The target begins as a number and must still be one after the refusals. Errors are cleared
// between calls, or a code left by one call could satisfy the check of the next. Function values
// are refused both as key and as source although they carry text; IsEncoded, in contrast, accepts
// a function.
TEST_F(RC5Test, KeysAndSourcesMustBeStringsAndKeysMustHaveBytes) {
  Variable out(5);
  EXPECT_EQ(0, VarRC5::Rc5Encode(MakeString("x"), out, Variable(3), 0));
  EXPECT_EQ(ERR_CASTING_ERROR, LastErrorCode());
  EXPECT_EQ(ZV_INT, out.GetType());
  ClearErrors();
  EXPECT_EQ(0, VarRC5::Rc5Encode(MakeString("x"), out, Variable(ZV_SFUNC, "key"), 0));
  EXPECT_EQ(ERR_CASTING_ERROR, LastErrorCode());
  ClearErrors();
  // An empty key would encipher under sixteen zero bytes: refused.
  EXPECT_EQ(0, VarRC5::Rc5Encode(MakeString("x"), out, MakeString(""), 0));
  EXPECT_EQ(ERR_WRONG_PARAMETERS, LastErrorCode());
  EXPECT_EQ(ZV_INT, out.GetType());
  ClearErrors();
  EXPECT_EQ(0, VarRC5::Rc5Decode(out, Variable(ZV_SFUNC, "ZE12abcdefgh"), MakeString("k")));
  EXPECT_EQ(ERR_CASTING_ERROR, LastErrorCode());
  ClearErrors();
  EXPECT_EQ(0, VarRC5::Rc5Decode(out, MakeString("ZE12abcdefgh"), Variable(1)));
  EXPECT_EQ(ERR_CASTING_ERROR, LastErrorCode());
  ClearErrors();
  EXPECT_EQ(0, VarRC5::Rc5Decode(out, MakeString("ZE12abcdefgh"), MakeString("")));
  EXPECT_EQ(ERR_WRONG_PARAMETERS, LastErrorCode());
  EXPECT_EQ(ZV_INT, out.GetType());
}

TEST_F(RC5Test, DamagedPackedKindsGiveTheUnpackingErrors) {
  Variable key = MakeString("key");
  Variable out;
  ASSERT_EQ(1, VarRC5::Rc5Encode(MakeString("a short one"), out, key, 1));
  ASSERT_EQ("ZE11", Text(out).substr(0, 4));
  // Cut to the kind alone: the stored total no longer fits.
  Variable back;
  // Nothing follows the kind, so there is no block to decipher and the failure comes from the
  // unpacking step. The two packed kinds report it differently: ZE11 as not compressed, ZE10 as a
  // checksum error.
  EXPECT_EQ(0, VarRC5::Rc5Decode(back, MakeString("ZE11"), key));
  EXPECT_EQ(ERR_ITS_NOT_COMPRESSED_BUFFER, LastErrorCode());
  ClearErrors();
  EXPECT_EQ(0, VarRC5::Rc5Decode(back, MakeString("ZE10"), key));
  EXPECT_EQ(ERR_CRC_ERROR, LastErrorCode());
}

// This is a test of prefix and length, not of content: "ZE12x" passes although one byte is no
// whole block. Four letters alone fail, ZE13 is no kind, and a value without text gives 0.
TEST_F(RC5Test, IsEncodedNeedsAKindAndMoreThanFourBytes) {
  struct Case {
    Variable value;
    int encoded;
  } cases[] = {
      {MakeString("ZE12"), 0}, {MakeString("ZE12x"), 1}, {MakeString("ZE10x"), 1},  {MakeString("ZE11x"), 1},
      {MakeString("ZE13x"), 0}, {Variable(ZV_SFUNC, "ZE10abc"), 1},               {Variable(5), 0},
  };
  for (Case& c : cases) EXPECT_EQ(c.encoded, VarRC5::IsEncoded(c.value)) << Text(c.value);
}

// ---------------------------------------------------------- six-bit text

TEST_F(RC5Test, SixBitTextImages) {
  // The header is "Z6B" and the byte count in ten digits. Three bytes form a 24-bit number, first
  // byte lowest, which is cut into four six-bit values from the low end, each written as the
  // character 35 above it. "abc" is 0x636261, giving 33, 9, 54 and 24, hence "D,Y;". A short last
  // group is filled with zero bits and still takes four characters. Values 57 and 25 would be a
  // backslash and a less-than sign, so they get 'c' and 'e'.
  struct Case {
    string bytes;
    string text;
  } cases[] = {
      {"", "Z6B0000000000"},
      {string(1, '\0'), "Z6B0000000001####"},
      {"abc", "Z6B0000000003D,Y;"},
      {"\xff\xff\xff", "Z6B0000000003bbbb"},
      {"\xfb\xff", "Z6B0000000002^b2#"},
      {"abcabcabcabc", "Z6B0000000012D,Y;D,Y;D,Y;D,Y;"},
      // The values that would be a backslash and a less-than sign are written
      // as 'c' and 'e'.
      {"\x79\x9e\xe7", "Z6B0000000003cccc"},
      {"\x59\x96\x65", "Z6B0000000003eeee"},
  };
  for (const Case& c : cases) {
    Variable out;
    ASSERT_EQ(1, VarRC5::StrToSixBits(StringOf(c.bytes), out));
    EXPECT_EQ(c.text, Text(out));
    Variable back;
    // The filling characters do not come back as bytes: the count in the header cuts the result to
    // its original length.
    ASSERT_EQ(1, VarRC5::SixBitsToStr(back, out));
    EXPECT_EQ(c.bytes, Text(back));
  }
}

TEST_F(RC5Test, SixBitLinesBreakAfterSixtyCharacters) {
  // 13 + 48 = 61 characters: the 61st goes onto a second line.
  Variable out;
  ASSERT_EQ(1, VarRC5::StrToSixBits(StringOf(string(36, 'a')), out));
  string text = Text(out);
  // 36 bytes are 12 groups of four characters. 61 characters and one two-byte line break make 63.
  // The header counts towards the first line.
  ASSERT_EQ(63u, text.size());
  EXPECT_EQ("\r\n", text.substr(60, 2));
  // 57 characters stay on one line, with no break at the end.
  ASSERT_EQ(1, VarRC5::StrToSixBits(StringOf(string(33, 'a')), out));
  EXPECT_EQ(13u + 44u, Text(out).size());
  // 140 bytes need 47 groups, the last one short, so 188 characters. With the header that is 201:
  // three full lines of 60 and a rest of 21, hence three breaks. They stand at 60, 122 and 184,
  // since a full line with its break takes 62 bytes.
  ASSERT_EQ(1, VarRC5::StrToSixBits(StringOf(string(3 * 47 - 1, 'z')), out));
  text = Text(out);
  EXPECT_EQ(13u + 188u + 2u * 3u, text.size());
  for (size_t at = 60; at < text.size(); at += 62) EXPECT_EQ("\r\n", text.substr(at, 2)) << at;
}

TEST_F(RC5Test, SixBitRoundTrips) {
  // The sizes 1 to 4 and 44 to 46 cover every remainder of a division by 3, and the larger ones
  // run over many lines.
  for (int32_t n : {1, 2, 3, 4, 44, 45, 46, 300, 5000}) {
    string bytes(n, '\0');
    // 37 is odd, so 256 consecutive positions give 256 different byte values; the runs of 300 and
    // 5000 therefore contain each value.
    for (int32_t i = 0; i < n; ++i) bytes[i] = (char)(i * 37 + n);
    Variable out;
    ASSERT_EQ(1, VarRC5::StrToSixBits(StringOf(bytes), out)) << n;
    EXPECT_EQ(1, VarRC5::IsSixBits(out)) << n;
    string text = Text(out);
    EXPECT_EQ(string::npos, text.find_first_of("\\<")) << n;
    Variable back;
    ASSERT_EQ(1, VarRC5::SixBitsToStr(back, out)) << n;
    EXPECT_EQ(bytes, Text(back)) << n;
  }
}

// A function gives its bare text, without the marks Print adds, and a pointer gives the text of
// its target. A number has no text and is refused.
TEST_F(RC5Test, SixBitTextOfOtherStringValues) {
  Variable function(ZV_SFUNC, "abc");
  Variable out;
  ASSERT_EQ(1, VarRC5::StrToSixBits(function, out));
  EXPECT_EQ("Z6B0000000003D,Y;", Text(out));
  Variable text = MakeString("abc");
  Variable pointer(&text);
  ASSERT_EQ(1, VarRC5::StrToSixBits(pointer, out));
  EXPECT_EQ("Z6B0000000003D,Y;", Text(out));
  Variable number(5);
  EXPECT_EQ(0, VarRC5::StrToSixBits(number, out));
  EXPECT_EQ(ERR_MUST_BE_STRING, LastErrorCode());
}

// A plain backslash reads as 57 and a less-than sign as 25, the same as 'c' and 'e', so both
// spellings decode alike. In the cut group, 'D' is 33 and ',' is 9: 33 + 9 * 64 = 0x261, which
// gives the bytes 0x61 and 0x02. The count decides where reading ends, so a count of 1 yields just
// "a".
TEST_F(RC5Test, SixBitReadingIsLenientWhereItIsSafe) {
  struct Case {
    string text;
    string bytes;
  } cases[] = {
      {"Z6B0000000003D\r\n,Y\n;", "abc"},            // line breaks anywhere
      {"Z6B0000000003\\\\\\\\", "\x79\x9e\xe7"},     // a plain backslash and less-than sign
      {"Z6B0000000003<<<<", "\x59\x96\x65"},
      {"Z6B0000000002D,", string("a\x02", 2)},       // a last group cut short: its bits as far as they go
      {"Z6B0000000001D,Y;D,Y;", "a"},                // groups beyond the count add nothing
  };
  for (const Case& c : cases) {
    Variable back;
    ASSERT_EQ(1, VarRC5::SixBitsToStr(back, StringOf(c.text))) << c.text;
    EXPECT_EQ(c.bytes, Text(back)) << c.text;
  }
}

TEST_F(RC5Test, SixBitTextWithoutAUsableHeaderIsRefused) {
  const char* cases[] = {
      "Z6B000000000",         // 12 bytes: too short
      "X6B0000000001AAAA",    // wrong magic
      "Z6B0100000000AAAA",    // counts from 100,000,000 on
      "Z6B00000a0001AAAA",    // not a number
      "Z6B0000099999AAAA",    // more bytes than the characters can hold
      "Z6B0000000005AAAA",    // one byte more than four characters hold
  };
  for (const char* text : cases) {
    // Made anew as a number for each text, so the type check below shows that a refusal does not
    // touch the target.
    Variable back(4);
    EXPECT_EQ(0, VarRC5::SixBitsToStr(back, MakeString(text))) << text;
    EXPECT_EQ(ERR_NON_6_BIT_STRING, LastErrorCode()) << text;
    EXPECT_EQ(ZV_INT, back.GetType()) << text;
    ClearErrors();
  }
  // Reading reports a value without text with the same error as a bad header, while StrToSixBits
  // uses ERR_MUST_BE_STRING for it.
  Variable back;
  EXPECT_EQ(0, VarRC5::SixBitsToStr(back, Variable(3)));
  EXPECT_EQ(ERR_NON_6_BIT_STRING, LastErrorCode());
}

// A bare header with a count of zero is enough. Apart from the 12-character text, the refused ones
// have the full 13 characters, so it is the count limit, the non-digit or the wrong magic that
// rejects them, not their length.
TEST_F(RC5Test, IsSixBitsTestsTheHeader) {
  struct Case {
    const char* text;
    int sixBits;
  } cases[] = {{"Z6B0000000000", 1}, {"Z6B000000000", 0}, {"Z6B0100000000", 0}, {"Z6B00000000x0", 0}, {"hello world!!", 0}};
  for (const Case& c : cases) EXPECT_EQ(c.sixBits, VarRC5::IsSixBits(MakeString(c.text))) << c.text;
  EXPECT_EQ(0, VarRC5::IsSixBits(Variable(7)));
}

}  // namespace
