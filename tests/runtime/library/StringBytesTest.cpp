// Script tests of the byte-level methods of the built-in class `String`:
// single bytes, fill and zero test, number fields, bitwise operators, byte
// translation, the check value, the hash and the six-bit text. Like the
// text methods' tests, each case is one script with a row of calls, and each
// error case traces the object and the answer from its onerror block.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>

#include "ScriptCases.h"
#include "ScriptHarness.h"
#include "String.h"
#include "StringLib.h"
#include "ZelkError.h"

namespace {

// Runs short scripts through the engine and compares what they trace with fixed text, for the
// byte-level methods of `String`. Two tables feed the two parameterized suites: rows that should
// succeed, and rows whose call must fail with a given error number and leave its object as it was.
// Two fixture tests then check what a script row cannot show: the static sink byte that an
// out-of-range write lands in, and the hash against a reference computed here in C++. The script
// engine behind `E` links all of them.
class StringBytesTraceTest : public TraceCaseTest {};

TEST_P(StringBytesTraceTest, Traces) { RunCase(); }

// gtest ties a table to a suite through the fixture class, so this empty subclass keeps the byte
// rows apart from other tables built on ErrorCaseTest.
class StringBytesErrorTest : public ErrorCaseTest {};

TEST_P(StringBytesErrorTest, ReportsAndChangesNothing) { RunCase(); }

// Non-printing bytes appear in the expected text as a written code such as \0x19. The six-bit
// header is 13 characters: Z6B00 and an eight-digit byte count. "abc" (97, 98, 99) gives the
// values 33, 9, 54 and 24, and plus 35 these are "D,Y;". The byte 57 of "9" would give 57 + 35 =
// 92, a backslash, so that row searches for one. The 256 bytes need 86 groups, thus 13 + 344 = 357
// characters, and five line breaks of two bytes make 367.
const TraceCase kByteCases[] = {
    {"GetByte, PutByte and GetLastByte",
     "new s = \"abc\"; s->PutByte(1, 66 + 256); trace s, \"|\", s->GetByte(2), \"|\", s->GetLastByte(), \"|\","
     "s->GetByte(0);",
     "aBc|c|c|a"},
    {"ClearString, SetString and IsZero keep the length",
     "new s = \"abc\"; trace s->IsZero(), \"|\"; s->ClearString(); trace s->Len(), s->IsZero(), \"|\";"
     "s->SetString(65 + 256); trace s, \"|\", \"\"->IsZero(); new e = \"\"; e->ClearString(); e->SetString(1);"
     "trace \"|\", e->Len();",
     "FALSE|3TRUE|AAA|TRUE|0"},
    {"XLat maps through the pairs, the later of a repeated byte winning, up to a zero byte of from",
     "new s = \"abcd\"; trace s->XLat(\"abca\", \"xyzw\"), \"|\", s, \"|\"; new f = \"a\" @ 0 @ \"b\";"
     "trace \"ab\"->XLat(f, \"xyz\"), \"|[\", \"\"->XLat(\"\", \"\"), \"]\";",
     "wyzd|abcd|xb|[]"},
    {"GetCRC: 0 below three bytes, the published value of abc",
     "trace \"ab\"->GetCRC(), \"|\", \"abc\"->GetCRC(), \"|\", \"\"->GetCRC();", "0|9955|0"},
    {"GetCRC: a block that ends in its check value, high byte first, checks to 0",
     "new t = \"hello, world\" @ 0 @ 0; new c = t->GetCRC(); new k = \"hello, world\" @ (c % 256) @ (c / 256);"
     "trace k->GetCRC(), \"|\", c > 0;",
     "0|TRUE"},
    {"GetHash: every byte of a full 12-byte block takes part",
     "new base = \"abcdefghijkl\"; new h = base->GetHash(); new n = 0; new i = 0; new t = \"\";"
     "while (i < 12) { t = base; t->PutByte(i, 48); if (t->GetHash() != h) n += 1; i += 1; } trace n;",
     "12"},
    {"ToSixBits of no bytes is the header alone",
     "new e = \"\"; new t = e->ToSixBits(); trace t, \"|\", t->Len(), \"|\", t->IsSixBits(), \"|\","
     "t->FromSixBits()->Len();",
     "Z6B0000000000|13|TRUE|0"},
    {"ToSixBits writes four characters per group of three bytes, never a backslash or a less-than sign",
     "new s = \"9\" @ 25 @ \"ABC\"; new t = s->ToSixBits(); new bs = \"\" @ 92; new lt = \"\" @ 60;"
     "trace t->Len(), \"|\", t->Left(13), \"|\", t->Find(bs), t->Find(lt), \"|\", t->FromSixBits(), \"|\","
     "\"A\"->ToSixBits()->Len(), \"|\", s;",
     "21|Z6B0000000005|-1-1|9\\0x19ABC|17|9\\0x19ABC"},
    {"ToSixBits writes each 6-bit value plus 35, low bits first",
     "trace \"A\"->ToSixBits(), \"|\", \"abc\"->ToSixBits();",
     "Z6B0000000001$$##|Z6B0000000003D,Y;"},
    {"ToSixBits breaks lines at 60 characters, header included, and reads them back",
     "new s = \"\"; new i = 0; while (i < 256) { s @= i; i += 1; } new t = s->ToSixBits();"
     "new cr = \"\" @ 13; new lf = \"\" @ 10; trace t->Len(), \"|\", t->Find(cr), \" \", t->Find(lf), \" \","
     "t->Find(cr, 62), \"|\", t->FromSixBits() == s, \"|\", \"abcdefghijkl\"->ToSixBits()->Len();",
     "367|60 61 122|TRUE|29"},
    {"IsSixBits wants more than 12 bytes beginning with Z6B00",
     "trace \"Z6B0000000000\"->IsSixBits(), \"Z6B000000000\"->IsSixBits(), \"Z6B0100000000\"->IsSixBits(),"
     "\"z6B0000000000\"->IsSixBits();",
     "TRUEFALSEFALSEFALSE"},
    {"Int16ToString grows an empty text and stores little-endian",
     "new s = \"\"; trace s->Int16ToString(3, 0x11234), \"|\", s, \"|\", s->Len();",
     "2|\\0x00\\0x00\\0x004\\0x12|5"},
    {"FloatToString overwrites four bytes of a longer text and keeps its length",
     "new s = \"abcdefgh\"; trace s->FloatToString(0, 1.5), \"|\", s, \"|\", s->Len(), \"|\"; new f = 0;"
     "trace s->StringToFloat(0, f), \"|\", f, \"|\", typeof(f);",
     "4|\\0x00\\0x00\xC0?efgh|8|4|1.5|float"},
    {"Int32 and double fields round trip",
     "new s = \"\"; trace s->Int32ToString(1, -2), s->DoubleToString(5, 2.25), \"|\", s->Len(), \"|\";"
     "new n = 0; new d = 0; trace s->StringToInt32(1, n), s->StringToDouble(5, d), \"|\", n, \"|\", d, \"|\", typeof(d);",
     "48|13|48|-2|2.25|double"},
    {"16-bit fields read signed and unsigned",
     "new s = \"ab\"; s->PutByte(0, 255); s->PutByte(1, 255); new u = 0; new i = 0;"
     "trace s->StringToUInt16(0, u), s->StringToInt16(0, i), \"|\", u, \"|\", i;",
     "22|65535|-1"},
    {"bitwise operators make new strings of equal length",
     "new s = \"AB\"; trace s | \"  \", \"|\", \"ab\" & \"__\", \"|\", s ^ \"  \", \"|\", s;",
     "ab|AB|ab|AB"},
    {"compound bitwise operators change the object and answer a reference to it",
     "new s = \"AB\"; (s |= \"  \") ^= \"  \"; trace s, \"|\"; s &= \"a_\"; trace s, \"|\"; s ^= s; trace s->IsZero();",
     "AB|AB|TRUE"},
};

INSTANTIATE_TEST_SUITE_P(ByteMethods, StringBytesTraceTest, ::testing::ValuesIn(kByteCases));

// r must exist before the onerror block that traces it, and s before both. A call that fails but
// still answers would replace "unset" and so fail the row.
#define ON_ERROR "new r = \"unset\"; onerror { trace s, \"|\", r; return; }; "

// The error number belongs to each operator: | and & of unequal lengths give ERR_MUST_BE_STRING,
// while ^ and the three compound forms give ERR_OUT_OF_BUFFER. The 16-bit read at position 2 of
// "abc" finds one byte where two are needed; it writes out its own onerror block to show that the
// target t is still 7.
const ErrorCase kByteErrors[] = {
    {"GetByte beyond the end", "new s = \"abc\"; " ON_ERROR "r = s->GetByte(3);", ERR_OUT_OF_BUFFER, "abc|unset"},
    {"GetByte at a negative position", "new s = \"abc\"; " ON_ERROR "r = s->GetByte(-1);", ERR_OUT_OF_BUFFER,
     "abc|unset"},
    {"PutByte beyond the end", "new s = \"abc\"; " ON_ERROR "s->PutByte(3, 65);", ERR_OUT_OF_BUFFER, "abc|unset"},
    {"GetLastByte of an empty text", "new s = \"\"; " ON_ERROR "r = s->GetLastByte();", ERR_OUT_OF_BUFFER, "|unset"},
    {"XLat of unequal tables", "new s = \"abc\"; " ON_ERROR "r = s->XLat(\"ab\", \"x\");", ERR_OUT_OF_BUFFER,
     "abc|unset"},
    {"FromSixBits of a text without the header", "new s = \"Z6B1000000000abc\"; " ON_ERROR "r = s->FromSixBits();",
     ERR_NON_6_BIT_STRING, "Z6B1000000000abc|unset"},
    {"FromSixBits of a count that the characters cannot hold", "new s = \"Z6B0000000099AB\"; " ON_ERROR
     "r = s->FromSixBits();", ERR_NON_6_BIT_STRING, "Z6B0000000099AB|unset"},
    {"storing a field at a negative position", "new s = \"abc\"; " ON_ERROR "r = s->Int16ToString(-1, 5);",
     ERR_WRONG_PARAMETERS, "abc|unset"},
    {"storing a double at a negative position", "new s = \"abc\"; " ON_ERROR "r = s->DoubleToString(-1, 5);",
     ERR_WRONG_PARAMETERS, "abc|unset"},
    {"reading a 16-bit field that crosses the end leaves the target",
     "new s = \"abc\"; new t = 7; new r = \"unset\"; onerror { trace s, \"|\", r, \"|\", t; return; };"
     "r = s->StringToInt16(2, t);",
     ERR_OUT_OF_BUFFER, "abc|unset|7"},
    {"reading a double from a short text", "new s = \"abc\"; new t = 7; " ON_ERROR "r = s->StringToDouble(0, t);",
     ERR_OUT_OF_BUFFER, "abc|unset"},
    {"reading at a negative position", "new s = \"abc\"; new t = 7; " ON_ERROR "r = s->StringToInt32(-1, t);",
     ERR_OUT_OF_BUFFER, "abc|unset"},
    {"| of unequal lengths", "new s = \"abc\"; " ON_ERROR "r = s | \"abcd\";", ERR_MUST_BE_STRING, "abc|unset"},
    {"& of unequal lengths", "new s = \"abc\"; " ON_ERROR "r = s & \"abcd\";", ERR_MUST_BE_STRING, "abc|unset"},
    {"^ of unequal lengths", "new s = \"abc\"; " ON_ERROR "r = s ^ \"abcd\";", ERR_OUT_OF_BUFFER, "abc|unset"},
    {"|= of unequal lengths", "new s = \"abc\"; " ON_ERROR "s |= \"abcd\";", ERR_OUT_OF_BUFFER, "abc|unset"},
    {"&= of unequal lengths", "new s = \"abc\"; " ON_ERROR "s &= \"ab\";", ERR_OUT_OF_BUFFER, "abc|unset"},
    {"^= of unequal lengths", "new s = \"abc\"; " ON_ERROR "s ^= \"\";", ERR_OUT_OF_BUFFER, "abc|unset"},
};

INSTANTIATE_TEST_SUITE_P(ByteMethods, StringBytesErrorTest, ::testing::ValuesIn(kByteErrors));

// Outside the text the sink byte takes the place of the byte: a
// write lands there, never in memory beside the text.
TEST_F(ScriptTest, OutOfRangeBytesUseTheSinkByte) {
  // The sink is static and outlives a script, so it is zeroed first: an 'A' found later can only
  // come from this run. It is zeroed again at the end to leave nothing for other tests.
  String::NoBuffer = 0;
  E->Run("new s = \"abc\"; s->PutByte(7, 65);");
  EXPECT_EQ('A', String::NoBuffer);
  String::NoBuffer = 0;
}

// The hash is the published lookup2 function (initial value 0). The
// reference below is written the published way, one switch with fall-through
// over the tail, as a second, independent form of it.
uint32_t ReferenceLookup2(const unsigned char* k, uint32_t length) {
  uint32_t a = 0x9e3779b9, b = 0x9e3779b9, c = 0, len = length;
// Changes its three arguments in place. The steps rely on uint32_t: subtraction wraps modulo 2^32
// and right shifts bring in zeros, which signed variables would not guarantee.
#define MIX(a, b, c)  \
  {                   \
    a -= b; a -= c; a ^= (c >> 13); \
    b -= c; b -= a; b ^= (a << 8);  \
    c -= a; c -= b; c ^= (b >> 13); \
    a -= b; a -= c; a ^= (c >> 12); \
    b -= c; b -= a; b ^= (a << 16); \
    c -= a; c -= b; c ^= (b >> 5);  \
    a -= b; a -= c; a ^= (c >> 3);  \
    b -= c; b -= a; b ^= (a << 10); \
    c -= a; c -= b; c ^= (b >> 15); \
  }
  while (len >= 12) {
    // Building each word from single bytes, lowest first, gives the same value on any host byte
    // order. The casts matter because a byte promotes to int, where a shift by 24 could reach the
    // sign bit.
    a += (k[0] + ((uint32_t)k[1] << 8) + ((uint32_t)k[2] << 16) + ((uint32_t)k[3] << 24));
    b += (k[4] + ((uint32_t)k[5] << 8) + ((uint32_t)k[6] << 16) + ((uint32_t)k[7] << 24));
    c += (k[8] + ((uint32_t)k[9] << 8) + ((uint32_t)k[10] << 16) + ((uint32_t)k[11] << 24));
    MIX(a, b, c);
    k += 12;
    len -= 12;
  }
  // Adds the whole length, not the rest in len. It takes the low end of c, which is why the tail
  // bytes of c below start at bit 8 and k[8] is shifted by 8.
  c += length;
  // Entering at the number of bytes left adds that byte and all before it: len 2 adds k[1] and
  // k[0] to a, len 11 runs every case, len 0 adds nothing.
  switch (len) {
    case 11: c += ((uint32_t)k[10] << 24); [[fallthrough]];
    case 10: c += ((uint32_t)k[9] << 16); [[fallthrough]];
    case 9: c += ((uint32_t)k[8] << 8); [[fallthrough]];
    case 8: b += ((uint32_t)k[7] << 24); [[fallthrough]];
    case 7: b += ((uint32_t)k[6] << 16); [[fallthrough]];
    case 6: b += ((uint32_t)k[5] << 8); [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += ((uint32_t)k[3] << 24); [[fallthrough]];
    case 3: a += ((uint32_t)k[2] << 16); [[fallthrough]];
    case 2: a += ((uint32_t)k[1] << 8); [[fallthrough]];
    case 1: a += k[0]; [[fallthrough]];
    default: break;
  }
  // Runs for every input, so the empty text is mixed once and a 12-byte text twice.
  MIX(a, b, c);
#undef MIX
  return c;
}

TEST_F(ScriptTest, GetHashIsLookup2OfTheBytes) {
  // The lengths cover the block borders: 0, 1, 11 (the longest tail), 12 (one block, no tail), 13
  // (a block and one byte) and 30 (two blocks and a tail of six).
  const char* texts[] = {"", "a", "abcdefghijk", "abcdefghijkl", "abcdefghijklm", "Four score and seven years ago"};
  for (const char* text : texts) {
    E->ClearOutput();
    // The text goes into a script literal as it stands, so a new entry must not hold a quote or a
    // backslash.
    std::string source = std::string("trace \"") + text + "\"->GetHash();";
    ASSERT_EQ(0, E->Run(source.c_str())) << E->Errors();
    // The expected value is printed as a signed 32-bit number, so a hash from 2^31 up is negative:
    // 0xFFFFFFFF would read -1.
    int32_t expected = (int32_t)ReferenceLookup2((const unsigned char*)text, (uint32_t)strlen(text));
    EXPECT_EQ(std::to_string(expected), E->Output()) << text;
  }
}

}  // namespace
