// The conversions from the driver's texts and date records into script
// values, and back from date objects for parameters.
#include <gtest/gtest.h>

#include "OdbcBuffers.h"
#include "OdbcCatalogFields.h"
#include "OdbcValueSupport.h"
#include "OdbcValues.h"

using namespace odbctest;

namespace {

class OdbcValues : public ValueFixture {};

struct TrimCase {
  const char* text;
  int32_t length;
  bool empty;          // the value ends empty (no String)
  std::string expect;  // the String's bytes otherwise
};

// The length is looked at before the text: -1 means NULL and leaves an empty value, while 0, or
// blanks alone, gives a String of no bytes. Blanks and zero bytes go from the end only, so " a b "
// keeps its first blank and "x\0y" its inner zero.
TEST_F(OdbcValues, TrimmedTextDropsClosingBlanksAndZeros) {
  const TrimCase cases[] = {
      {"abc  ", 5, false, "abc"},      {"   ", 3, false, ""},      {"abc", -1, true, ""},
      {"abc", 0, false, ""},           {"ab\0\0 ", 5, false, "ab"}, {" a b ", 5, false, " a b"},
      {"abcdef", 3, false, "abc"},     {"x\0y", 3, false, std::string("x\0y", 3)},
  };
  for (const TrimCase& c : cases) {
    // Starting from 7 shows that a NULL clears the old value rather than leaving it.
    Variable value(static_cast<int32_t>(7));
    SetTrimmedText(value, c.text, c.length);
    if (c.empty) {
      EXPECT_EQ(value.GetType(), ZV_EMPTY) << c.text;
      continue;
    }
    ASSERT_EQ(value.GetType(), ZV_STRING) << c.text;
    EXPECT_EQ(Bytes(value), c.expect) << c.text;
  }
}

// Lengths count bytes, two to a unit: "abcd" with length 4 keeps only "ab". A length of 0 still
// makes a WString, one without units.
TEST_F(OdbcValues, TrimmedWideTextMakesWString) {
  struct Case {
    std::u16string units;
    int32_t length;  // bytes; -1 NULL
    std::u16string kept;
  };
  const Case cases[] = {
      {u"ab  ", 8, u"ab"}, {u"\u20ac x", 6, u"\u20ac x"}, {std::u16string(u"a\0\0", 3), 6, u"a"}, {u"   ", 6, u""},
      {u"abc", 0, u""},    {u"abcd", 4, u"ab"},
  };
  for (const Case& c : cases) {
    Variable value;
    SetTrimmedWideText(value, c.units.data(), c.length);
    ASSERT_EQ(ClassOf(value), "WString");
    // Data: the units and one zero byte, the class's own layout.
    EXPECT_EQ(WideData(value), Utf16(c.kept) + std::string(1, '\0'));
  }
  // NULL makes no object: the old 3 gives way to an empty value, and no core error is raised.
  Variable value(static_cast<int32_t>(3));
  SetTrimmedWideText(value, u"abc", -1);
  EXPECT_EQ(value.GetType(), ZV_EMPTY);
  EXPECT_EQ(Error(), 0);
}

// The vectors put the day first and end the time in milliseconds, while the driver's fraction
// counts billionths of a second: 123456789 becomes 123. A plain time carries no fraction and
// answers 0 there.
TEST_F(OdbcValues, DateTimeAndStampBecomeObjects) {
  Variable date, time, stamp;
  MakeDateValue(date, OdbcDateParts{2024, 2, 29});
  MakeTimeValue(time, OdbcTimeParts{13, 45, 10});
  MakeTimeDateValue(stamp, OdbcStampParts{1999, 12, 31, 23, 59, 58, 123456789});
  EXPECT_EQ(ClassOf(date), "Date");
  EXPECT_EQ(VectorOf(P, date, "GetDateAsVector"), "29,2,2024");
  EXPECT_EQ(ClassOf(time), "Time");
  EXPECT_EQ(VectorOf(P, time, "GetTimeAsVector"), "13,45,10,0");
  EXPECT_EQ(ClassOf(stamp), "TimeDate");
  EXPECT_EQ(VectorOf(P, stamp, "GetDateAsVector"), "31,12,1999");
  EXPECT_EQ(VectorOf(P, stamp, "GetTimeAsVector"), "23,59,58,123");
  EXPECT_EQ(Error(), 0);
}

TEST_F(OdbcValues, DatePartsReadBackFromObjects) {
  Variable stamp;
  // 250000000 billionths are exactly 250 milliseconds, so the fraction comes back unchanged.
  MakeTimeDateValue(stamp, OdbcStampParts{2001, 7, 4, 8, 9, 10, 250000000});
  OdbcStampParts parts = {};
  ASSERT_TRUE(ReadStampParts(stamp, parts));
  EXPECT_EQ(parts.year, 2001);
  EXPECT_EQ(parts.month, 7);
  EXPECT_EQ(parts.day, 4);
  EXPECT_EQ(parts.hour, 8);
  EXPECT_EQ(parts.minute, 9);
  EXPECT_EQ(parts.second, 10);
  EXPECT_EQ(parts.fraction, 250000000u);
  EXPECT_TRUE(IsInstanceOfExactly(stamp, "TimeDate"));
  EXPECT_FALSE(IsInstanceOfExactly(stamp, "Date"));  // derived classes are not the class
}

// The euro sign has a byte of its own in the code page, 0x80; U+4E00 has none and becomes a
// question mark. Three units thus give three bytes.
TEST_F(OdbcValues, WideToAnsiUsesTheCodePage) {
  char out[8] = {};
  EXPECT_EQ(WideToAnsi(u"\u20ac\u4e00a", 3, out, sizeof out), 3);
  EXPECT_EQ(std::string(out, 3), "\x80?a");
}

}  // namespace

namespace {

TEST_F(OdbcValues, CatalogFieldsReadNullAsEmpty) {
  struct Case {
    CatalogFieldKind kind;
    std::string bytes;
    OdbcLen length;
    uint16_t type;   // of the value made
    int32_t number;  // its number (texts: their length)
  };
  // The bytes fe ff, low byte first, are -2 signed and 65534 unsigned. A 2 is TRUE as FIELD_FLAG
  // but FALSE as FIELD_FLAG1, so the two kinds are not interchangeable.
  const Case cases[] = {
      {FIELD_INT16, std::string("\xfe\xff", 2), 2, ZV_INT, -2},   {FIELD_UINT16, std::string("\xfe\xff", 2), 2, ZV_INT, 65534},
      {FIELD_INT32, std::string("\x01\x00\x01\x00", 4), 4, ZV_INT, 65537},
      {FIELD_FLAG, std::string("\x02\x00", 2), 2, ZV_BOOLEAN, 1}, {FIELD_FLAG1, std::string("\x02\x00", 2), 2, ZV_BOOLEAN, 0},
      {FIELD_CHAR, "D", 1, ZV_CHAR, 'D'},                         {FIELD_TEXT, "ab  ", 4, ZV_STRING, 2},
      {FIELD_TEXT, "abcdefgh", 100, ZV_STRING, 7},  // cut by the driver to the buffer of 8
      // NULL cells: empty, not the bytes the previous row left behind
      {FIELD_INT16, std::string("\x05\x00", 2), -1, ZV_EMPTY, 0}, {FIELD_FLAG, std::string("\x01\x00", 2), -1, ZV_EMPTY, 0},
      {FIELD_INT32, std::string("\x05\x00\x00\x00", 4), -1, ZV_EMPTY, 0}, {FIELD_TEXT, "abc", -1, ZV_EMPTY, 0},
      {FIELD_TEXT, "abc", 0, ZV_STRING, 0},
  };
  for (const Case& c : cases) {
    unsigned char buffer[8] = {};
    // Eight letters fill the buffer without a closing zero, so ReadCatalogField has to hold the
    // length of 100 to the buffer itself: 8 less one for the terminator gives 7.
    memcpy(buffer, c.bytes.data(), c.bytes.size() < 8 ? c.bytes.size() : 8);
    Variable value(static_cast<int32_t>(77));
    ReadCatalogField(c.kind, 8, buffer, c.length, value);
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " length " << c.length);
    ASSERT_EQ(value.GetType(), c.type);
    if (c.type == ZV_STRING) {
      EXPECT_EQ(value.GetLen(), c.number);
    } else if (c.type != ZV_EMPTY) {
      EXPECT_EQ(value.GetType() == ZV_CHAR ? value.GetChar() : value.GetLong(), c.number);
    }
  }
}

}  // namespace
