// The column and parameter buffers on their own: the layout of every SQL
// type, reading rows the driver would have written, and filling parameters
// from every kind of script value.
#include <gtest/gtest.h>
#include <string.h>

#include "OdbcBuffers.h"
#include "OdbcValueSupport.h"
#include "OdbcValues.h"
#include "ZelkHeap.h"

using namespace odbctest;

namespace {

// Runs column and parameter buffers against hand-made bytes and script values, without a database.
// On the column side, Configure lays out the rows, Put plays the driver by writing an element and
// its length entry, and ReadRow turns that row into a Variable. On the parameter side, SetValue
// fills the record that ExpectParameter compares field by field. One test joins the two by copying
// a parameter's bytes into a column and reading them back. Configure has to run before Put,
// because Put takes its row offset from elementSize.
class OdbcBuffers : public ValueFixture {
 protected:
  // Tests that fill only one of the two buffers still release both, and this happens before the
  // base fixture is torn down.
  void TearDown() override {
    column.Release();
    parameter.Release();
    ValueFixture::TearDown();
  }
  // Row `row` of the column holds the bytes with the length entry.
  void Put(int32_t row, const void* bytes, size_t count, OdbcLen length) {
    // Nothing checks bounds here: count must fit the element, or the bytes spill into the next
    // row. With 6-byte elements row 1 starts at offset 6. The length is given apart from count so
    // that a test can report more than was written, or -1 for NULL.
    memcpy(column.BindTarget() + row * column.elementSize, bytes, count);
    column.lengths[row] = length;
  }
  OdbcColumnBuffer column = {};
  OdbcParameter parameter = {};
};

// Checks the pure layout calculation, with no buffer allocated. Heap size is rows times element
// plus a closing area: 20 rows of type 12, size 10, need 20 * 11 + 1 = 221 bytes. Types -8 and -9
// close with two bytes, so 4 rows of 22 need 90. One row of a fixed-size type stays inline with
// heap 0, and long columns take 32768 bytes whatever the row count.
TEST(OdbcColumnLayout, FollowsTheTypeTable) {
  struct Case {
    int32_t rows;
    int16_t type;
    OdbcULen size;
    int16_t digits;
    int32_t dbms;
    int16_t cType;
    int32_t element;
    int64_t heap;  // 0: inline
    int32_t longData;
  };
  // In the NUMERIC and DECIMAL rows, digits after the point force a double (8). Without them the
  // precision picks the smallest C type: 5 gives 4 bytes, 4 and 3 give 2 bytes, 2 gives one byte.
  // Precision 1 becomes a bit (-7) only when dbms is 1.
  const Case cases[] = {
      {1, -11, 36, 0, 0, -11, 37, 38, 0},       {3, -11, 36, 0, 0, -11, 37, 112, 0},
      {1, -10, 1000, 0, 0, -8, 32768, 32768, 1}, {5, -10, 1000, 0, 0, -8, 32768, 32768, 1},
      {1, -9, 10, 0, 0, -8, 22, 24, 0},          {4, -8, 10, 0, 0, -8, 22, 90, 0},
      {1, -7, 1, 0, 0, -7, 1, 0, 0},             {7, -7, 1, 0, 0, -7, 1, 8, 0},
      {1, -6, 3, 0, 0, -6, 1, 0, 0},             {1, -5, 19, 0, 0, 1, 20, 21, 0},
      {1, 1, 10, 0, 0, 1, 11, 12, 0},            {20, 12, 10, 0, 0, 1, 11, 221, 0},
      {1, -4, 100000, 0, 0, -2, 32768, 32768, 1}, {1, -3, 16, 0, 0, -2, 16, 17, 0},
      {2, -2, 16, 0, 0, -2, 16, 33, 0},          {1, -1, 65535, 0, 0, 1, 32768, 32768, 1},
      {1, 4, 10, 0, 0, 4, 4, 0, 0},              {3, 4, 10, 0, 0, 4, 4, 13, 0},
      {1, 5, 5, 0, 0, 5, 2, 0, 0},               {1, 6, 15, 0, 0, 8, 8, 0, 0},
      {1, 8, 15, 0, 0, 8, 8, 0, 0},              {1, 7, 7, 0, 0, 7, 4, 0, 0},
      {1, 9, 10, 0, 0, 9, 6, 0, 0},              {2, 10, 8, 0, 0, 10, 6, 13, 0},
      {1, 11, 23, 3, 0, 11, 16, 0, 0},           {1, 0, 10, 0, 0, 99, 254, 256, 0},
      {3, 77, 10, 0, 0, 99, 255, 766, 0},
      // NUMERIC and DECIMAL by their digits
      {1, 2, 10, 2, 0, 8, 8, 0, 0},              {1, 2, 5, 0, 0, 4, 4, 0, 0},
      {1, 3, 4, 0, 0, 5, 2, 0, 0},               {1, 2, 3, 0, 0, 5, 2, 0, 0},
      {1, 2, 2, 0, 0, -6, 1, 0, 0},              {1, 2, 1, 0, 1, -7, 1, 0, 0},
      {1, 2, 1, 0, 0, -6, 1, 0, 0},              {1, 2, 1, 0, 2, -6, 1, 0, 0},
      {6, 2, 2, 0, 0, -6, 1, 7, 0},              {6, 3, 1, 0, 0, -6, 1, 7, 0},
  };
  for (const Case& c : cases) {
    OdbcColumnLayout layout = DescribeColumnLayout(c.rows, c.type, c.size, c.digits, c.dbms);
    SCOPED_TRACE(testing::Message() << "type " << c.type << " size " << c.size << " rows " << c.rows);
    EXPECT_TRUE(layout.configured);
    EXPECT_EQ(layout.cType, c.cType);
    EXPECT_EQ(layout.elementSize, c.element);
    EXPECT_EQ(layout.heapBytes, c.heap);
    EXPECT_EQ(layout.longData, c.longData);
    // C type 99 marks an SQL type the table does not know. Such a column still gets a configured
    // layout with a text-like element, so known and configured have to be tested separately.
    EXPECT_EQ(layout.known, c.cType != 99);
  }
  EXPECT_FALSE(DescribeColumnLayout(1, 2, 0, 0, 0).configured);  // NUMERIC(0) is not laid out
  // A size the 32-bit layout cannot hold gets no layout instead of a wrapped one.
  EXPECT_FALSE(DescribeColumnLayout(10, 12, 0x7FFFFFFFu, 0, 0).configured);
}

// The lengths array has one entry more than there are rows, hence the inclusive loop bound, and
// all 21 entries start at zero.
TEST_F(OdbcBuffers, ConfigureGivesLengthsForEveryRowAndOne) {
  ASSERT_EQ(column.Configure(20, 12, 10, 0, 1, 0), 1);
  EXPECT_EQ(column.rows, 20);
  EXPECT_NE(column.buffer, nullptr);
  for (int i = 0; i <= 20; ++i) EXPECT_EQ(column.lengths[i], 0);
  // Every row's element and the closing byte lie inside the area.
  memset(column.buffer, 'x', 221);
  // The same object is configured twice without a Release in between, so Configure itself has to
  // drop the old area. One 4-byte integer then fits inline and leaves buffer null.
  ASSERT_EQ(column.Configure(1, 4, 10, 0, 1, 0), 1);  // again: the heap area is freed
  EXPECT_EQ(column.buffer, nullptr);
  EXPECT_EQ(column.data, column.inlineArea);
  EXPECT_EQ(column.Configure(1, 0, 10, 0, 1, 0), 0);  // unknown type
}

TEST_F(OdbcBuffers, ReadsNumbersFlagsAndDates) {
  ASSERT_EQ(column.Configure(3, 4, 10, 0, 1, 0), 1);
  const int32_t numbers[] = {99999, -7, 0};
  for (int i = 0; i < 3; ++i) Put(i, &numbers[i], 4, 4);
  // Only the length entry changes; the four bytes of row 2 still hold a valid 0, which would read
  // as an int if the -1 were ignored.
  column.lengths[2] = -1;  // NULL: an empty value, not the bytes left in the buffer
  Variable value;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(column.ReadRow(value, i), 1);
    EXPECT_EQ(value.GetType(), ZV_INT);
    EXPECT_EQ(value.GetLong(), numbers[i]);
  }
  ASSERT_EQ(column.ReadRow(value, 2), 1);
  EXPECT_EQ(value.GetType(), ZV_EMPTY);
  // A recognisable value goes in first, so that a read past the last row (valid rows are 0 to 2)
  // can be seen to leave it alone.
  value = static_cast<int32_t>(5);
  EXPECT_EQ(column.ReadRow(value, 3), 0);  // past the rows: untouched
  EXPECT_EQ(value.GetLong(), 5);

  struct Case {
    int16_t type;
    OdbcULen size;
    int32_t dbms;
    unsigned char bytes[8];
    uint16_t expectType;
    double expect;
  };
  // The bytes are little-endian: 0x39, 0x30 is 0x3039, or 12345. Any nonzero bit reads as 1. A
  // one-byte NUMERIC is signed, so 0xfb is 251 - 256 = -5 and comes back as an int, while 42 stays
  // a char. Type -6 is unsigned and keeps 200 as a char.
  const Case cases[] = {
      {5, 5, 0, {0xfe, 0xff}, ZV_INT, -2},         {2, 4, 0, {0x39, 0x30}, ZV_INT, 12345},
      {-7, 1, 0, {2}, ZV_BOOLEAN, 1},              {-7, 1, 0, {0}, ZV_BOOLEAN, 0},
      {2, 1, 1, {1}, ZV_BOOLEAN, 1},               {2, 1, 0, {9}, ZV_CHAR, 9},
      {-6, 3, 0, {200}, ZV_CHAR, 200},             {2, 2, 0, {42}, ZV_CHAR, 42},
      // Negative NUMERIC values of one or two digits keep their sign.
      {2, 2, 0, {0xfb}, ZV_INT, -5},               {3, 1, 0, {0x9d}, ZV_INT, -99},
      {8, 15, 0, {0, 0, 0, 0, 0, 0, 0xf8, 0x3f}, ZV_DOUBLE, 1.5},
      {7, 7, 0, {0, 0, 0x20, 0x40}, ZV_FLOAT, 2.5},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(column.Configure(1, c.type, c.size, 0, 1, c.dbms), 1) << c.type;
    // Copies a whole element from an 8-byte array, so a case with an element wider than 8 bytes
    // would read past it. Bytes not listed in a case are zero.
    Put(0, c.bytes, column.elementSize, column.elementSize);
    ASSERT_EQ(column.ReadRow(value, 0), 1);
    EXPECT_EQ(value.GetType(), c.expectType) << c.type;
    const double read = value.GetType() == ZV_BOOLEAN ? value.GetLong() : value.GetDoubleNumb();
    EXPECT_EQ(read, c.expect) << c.type;
    column.lengths[0] = -1;
    ASSERT_EQ(column.ReadRow(value, 0), 1);
    EXPECT_EQ(value.GetType(), ZV_EMPTY) << c.type;
  }

  ASSERT_EQ(column.Configure(2, 11, 23, 3, 1, 0), 1);
  // The last field counts nanoseconds: 6000000 is 6 milliseconds, the final 6 in the expected time
  // vector.
  const OdbcStampParts stamp = {2020, 1, 2, 3, 4, 5, 6000000};
  Put(0, &stamp, sizeof stamp, 16);
  Put(1, &stamp, sizeof stamp, -1);
  ASSERT_EQ(column.ReadRow(value, 0), 1);
  EXPECT_EQ(ClassOf(value), "TimeDate");
  EXPECT_EQ(VectorOf(P, value, "GetTimeAsVector"), "3,4,5,6");
  ASSERT_EQ(column.ReadRow(value, 1), 1);
  EXPECT_EQ(value.GetType(), ZV_EMPTY);
  EXPECT_EQ(Error(), 0);
}

// Covers the rule that a reported length is only a claim. Row 0 loses its trailing blanks, and row
// 1 reports 40 but is cut to the 5 characters that fit before the terminator in a 6-byte element.
TEST_F(OdbcBuffers, ReadsTextsCutToTheElement) {
  ASSERT_EQ(column.Configure(3, 12, 5, 0, 1, 0), 1);  // 6 bytes a row
  Put(0, "ab   ", 6, 5);
  Put(1, "abcde", 6, 40);  // truncated by the driver: its whole length
  Put(2, "", 1, 0);
  Variable value;
  const char* expect[] = {"ab", "abcde", ""};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(column.ReadRow(value, i), 1);
    EXPECT_EQ(value.GetType(), ZV_STRING);
    EXPECT_EQ(Bytes(value), expect[i]);
  }
  column.lengths[2] = -4;  // no total known: the element less its terminator
  ASSERT_EQ(column.ReadRow(value, 2), 1);
  EXPECT_EQ(Bytes(value), "");

  // Three characters and a terminator at two bytes each make the 8-byte element. The reported 100
  // is cut to 3 units, and the resulting WString data are those 6 bytes plus one zero byte, 7 in
  // all.
  ASSERT_EQ(column.Configure(1, -9, 3, 0, 1, 0), 1);  // 8 bytes
  const std::u16string wide = u"\u00e9t\u00e9";
  Put(0, wide.data(), 6, 100);
  ASSERT_EQ(column.ReadRow(value, 0), 1);
  EXPECT_EQ(ClassOf(value), "WString");
  EXPECT_EQ(WideData(value), Utf16(wide) + std::string(1, '\0'));
}

// A binary cell is rebuilt into a value only if it starts with the four marker bytes, the flag is
// on and the rest can be unserialized. With the flag off the marker is still stripped. When
// unserializing fails, as for "OZSRabc", the marker stays and the whole cell is returned.
TEST_F(OdbcBuffers, BinaryCellsAndTheSerialMarker) {
  Variable vector(ZV_VECTOR, 2);
  vector[0] = static_cast<int32_t>(1);
  vector[1] = "two";
  Variable block;
  ASSERT_TRUE(vector.Serialize(block));
  const std::string serialized = Bytes(block);
  const std::string marked = std::string("OZSR", 4) + serialized;

  struct Case {
    std::string bytes;
    int unSerialize;
    bool rebuilt;        // a Vector comes back
    std::string expect;  // otherwise the String's bytes
  };
  const Case cases[] = {
      {marked, 1, true, ""},
      {marked, 0, false, serialized},       // the flag off: the serialized String
      {serialized, 1, false, serialized},   // no marker: bytes as they are
      {std::string("OZSRabc", 7), 1, false, std::string("OZSRabc", 7)},
      {std::string("a\0b", 3), 1, false, std::string("a\0b", 3)},
  };
  Variable value;
  for (const Case& c : cases) {
    ASSERT_EQ(column.Configure(1, -3, 200, 0, c.unSerialize, 0), 1);
    // Every case has to fit the 200-byte element configured above, the serialized vector included.
    Put(0, c.bytes.data(), c.bytes.size(), static_cast<OdbcLen>(c.bytes.size()));
    ASSERT_EQ(column.ReadRow(value, 0), 1);
    if (c.rebuilt) {
      ASSERT_TRUE(value.IsVector());
      EXPECT_EQ(value.GetDim(), 2);
      EXPECT_EQ(value[0].GetLong(), 1);
      EXPECT_EQ(Bytes(value[1]), "two");
    } else {
      EXPECT_EQ(Bytes(value), c.expect);
    }
  }
  // Goes on with the column left by the last loop pass, which is still configured with one
  // 200-byte row.
  column.lengths[0] = -1;
  ASSERT_EQ(column.ReadRow(value, 0), 1);
  EXPECT_EQ(value.GetType(), ZV_EMPTY);
  // A length beyond the element is taken as the element.
  column.lengths[0] = 100000;
  ASSERT_EQ(column.ReadRow(value, 0), 1);
  // Binary elements have no terminator, so the cut gives the full 200 bytes, not 199 as it would
  // for text.
  EXPECT_EQ(value.GetLen(), 200);
  EXPECT_EQ(Error(), 0);
}

// A long column configures successfully and an unknown one does not, yet ReadRow returns 0 for
// both and empties the value. That differs from a row out of range, which leaves the value
// untouched, so value is set to 1 before each read.
TEST_F(OdbcBuffers, LongAndUnknownColumnsAreNotRead) {
  Variable value(static_cast<int32_t>(1));
  ASSERT_EQ(column.Configure(1, -1, 100000, 0, 1, 0), 1);
  EXPECT_EQ(column.longData, 1);
  EXPECT_EQ(column.ReadRow(value, 0), 0);
  EXPECT_EQ(value.GetType(), ZV_EMPTY);
  value = static_cast<int32_t>(1);
  EXPECT_EQ(column.Configure(1, 0, 10, 0, 1, 0), 0);
  EXPECT_EQ(column.ReadRow(value, 0), 0);
  EXPECT_EQ(value.GetType(), ZV_EMPTY);
}

// The expected state of a parameter after SetValue. A length of -1 means NULL and 0 means an empty
// value; in both cases bytes is not compared.
struct ParameterCase {
  const char* name;
  int16_t sqlType;
  int16_t cType;
  OdbcULen columnSize;
  OdbcLen length;
  std::string bytes;  // the data's first `length` bytes
};

void ExpectParameter(const OdbcParameter& p, const ParameterCase& c) {
  SCOPED_TRACE(c.name);
  EXPECT_EQ(p.sqlType, c.sqlType);
  EXPECT_EQ(p.cType, c.cType);
  EXPECT_EQ(p.columnSize, c.columnSize);
  EXPECT_EQ(p.length, c.length);
  // The guard also keeps -1 from being converted into a huge string size. A failed ASSERT in here
  // only leaves this helper, and the calling test carries on.
  if (c.length > 0) {
    ASSERT_NE(p.data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data), c.length), c.bytes);
  }
}

// The value's own type decides the SQL type, even against the request: a double requested as 12
// still goes as 8. Only an empty value takes the requested type, or 1 when none is given, with C
// type 99 and length -1.
TEST_F(OdbcBuffers, SimpleValuesBecomeParameters) {
  // Named variables, because the expected bytes are read from their addresses in the machine's own
  // representation.
  int32_t n = -5;
  float f = 1.25f;
  double d = 2.75;
  struct Case {
    Variable value;
    int16_t requested;
    ParameterCase expect;
  };
  Variable t;
  t.SetBool(1);
  const Case cases[] = {
      {Variable(), 0, {"empty", 1, 99, 0, -1, ""}},
      {Variable(), 12, {"empty typed", 12, 99, 0, -1, ""}},
      {t, 0, {"boolean", -7, -7, 5, 1, "\x01"}},
      {Variable('A'), 0, {"char", -6, -6, 5, 1, "A"}},
      {Variable(n), 4, {"int", 4, 4, 10, 4, std::string(reinterpret_cast<char*>(&n), 4)}},
      {Variable(f), 0, {"float", 7, 7, 14, 4, std::string(reinterpret_cast<char*>(&f), 4)}},
      {Variable(d), 12, {"double", 8, 8, 22, 8, std::string(reinterpret_cast<char*>(&d), 8)}},
  };
  for (const Case& c : cases) {
    Variable value(c.value);
    ASSERT_EQ(parameter.SetValue(c.requested, value, 1, 0), 1);
    ExpectParameter(parameter, c.expect);
  }
}

// Without a requested type, content and length decide. Text up to 255 bytes is 12 and from 256 on
// -1; an embedded zero byte switches to binary, -3 for 3 bytes and -4 for 300. A requested type is
// kept as the SQL type, but with 4 the characters travel as binary.
TEST_F(OdbcBuffers, StringsChooseTextOrBinary) {
  struct Case {
    std::string text;
    int16_t requested;
    int32_t dbms;
    ParameterCase expect;
  };
  const std::string s255(255, 'a'), s256(256, 'a');
  const Case cases[] = {
      {"it's", 0, 0, {"text", 12, 1, 4, 4, "it's"}},
      {s255, 0, 0, {"255", 12, 1, 255, 255, s255}},
      {s256, 0, 0, {"256", -1, 1, 256, 256, s256}},
      {std::string("a\0b", 3), 0, 0, {"nul", -3, -2, 3, 3, std::string("a\0b", 3)}},
      {std::string(300, '\0'), 0, 0, {"long nul", -4, -2, 300, 300, std::string(300, '\0')}},
      {"", 0, 0, {"empty", 12, 1, 0, 0, ""}},
      {"", 0, 1, {"empty oracle", 12, 1, 1, 1, std::string(1, '\0')}},
      {"x", -9, 0, {"wide requested", -9, 1, 1, 1, "x"}},
      {"0123456789abcdef", -11, 0, {"guid", -11, -11, 16, 16, "0123456789abcdef"}},
      {"12", 4, 0, {"int requested", 4, -2, 2, 2, "12"}},
  };
  for (int borrow = 0; borrow <= 1; ++borrow) {
    for (const Case& c : cases) {
      // Built by size and memcpy, since a C string would end at the first zero byte. The value has
      // to live until the checks are done, because a borrowed parameter points into it.
      Variable value(ZV_STRING, static_cast<int32_t>(c.text.size()));
      if (!c.text.empty()) memcpy(value.GetData(), c.text.data(), c.text.size());
      ASSERT_EQ(parameter.SetValue(c.requested, value, borrow, c.dbms), 1);
      ExpectParameter(parameter, c.expect);
      // Borrowed data are the String's own characters; a copy lies on the heap.
      if (borrow) EXPECT_EQ(reinterpret_cast<char*>(parameter.data), value.GetData()) << c.expect.name;
      else EXPECT_EQ(parameter.data, parameter.buffer) << c.expect.name;
    }
  }
}

// Dates, times and stamps ignore the requested type as numbers do: the time is asked for as 12 and
// still goes as 10. The data are the raw records, 6 bytes for three 16-bit fields and 16 for a
// stamp with its 32-bit fraction.
TEST_F(OdbcBuffers, DatesGoAsTheirRecords) {
  Variable date, time, stamp;
  MakeDateValue(date, OdbcDateParts{2024, 2, 29});
  MakeTimeValue(time, OdbcTimeParts{13, 45, 10});
  // A TimeDate with 250 milliseconds sends the fraction 250000000.
  MakeTimeDateValue(stamp, OdbcStampParts{2001, 7, 4, 8, 9, 10, 250000000});
  const OdbcDateParts d = {2024, 2, 29};
  const OdbcTimeParts t = {13, 45, 10};
  const OdbcStampParts s = {2001, 7, 4, 8, 9, 10, 250000000};
  ASSERT_EQ(parameter.SetValue(0, date, 1, 0), 1);
  ExpectParameter(parameter, {"date", 9, 9, 10, 6, std::string(reinterpret_cast<const char*>(&d), 6)});
  ASSERT_EQ(parameter.SetValue(12, time, 1, 0), 1);
  ExpectParameter(parameter, {"time", 10, 10, 8, 6, std::string(reinterpret_cast<const char*>(&t), 6)});
  ASSERT_EQ(parameter.SetValue(0, stamp, 1, 0), 1);
  ExpectParameter(parameter, {"stamp", 11, 11, 29, 16, std::string(reinterpret_cast<const char*>(&s), 16)});
  EXPECT_EQ(Error(), 0);
}

// A wide string stays wide unless a narrow type (12 or -1) is requested or dbms is 2, which sends
// narrow bytes even under the requested type -9. In the narrow form the euro sign becomes 0x80 and
// the character with no counterpart becomes a question mark.
TEST_F(OdbcBuffers, WideStringsGoWideOrAsAnsi) {
  Variable wide;
  const std::u16string units = u"\u20ac\u4e00b";
  SetTrimmedWideText(wide, units.data(), 6);
  struct Case {
    int16_t requested;
    int32_t dbms;
    ParameterCase expect;
  };
  // Data holds 7 bytes: column size 8; the wide value goes without its
  // closing zero unit, so that the stored text has none.
  const Case cases[] = {
      {0, 0, {"wide", -9, -8, 8, 6, Utf16(units)}},
      {-10, 0, {"wide long", -10, -8, 8, 6, Utf16(units)}},
      {12, 0, {"ansi", 12, 1, 3, 3, "\x80?b"}},
      {-1, 0, {"ansi long", -1, 1, 3, 3, "\x80?b"}},
      {-9, 2, {"access", -9, 1, 3, 3, "\x80?b"}},
  };
  for (int borrow = 0; borrow <= 1; ++borrow)
    for (const Case& c : cases) {
      ASSERT_EQ(parameter.SetValue(c.requested, wide, borrow, c.dbms), 1);
      ExpectParameter(parameter, c.expect);
    }
  Variable empty;
  SetTrimmedWideText(empty, u"", 0);
  ASSERT_EQ(parameter.SetValue(0, empty, 0, 0), 1);
  // An empty wide string is sent with length 0, not as NULL with -1, and still has column size 2.
  ExpectParameter(parameter, {"empty wide", -9, -8, 2, 0, ""});
}

// A value with no SQL type of its own is sent as the marker followed by its serialized form, the
// same format ReadRow recognises in a binary cell.
TEST_F(OdbcBuffers, OtherValuesTravelSerializedAndReadBack) {
  Variable vector(ZV_VECTOR, 3);
  vector[0] = static_cast<int32_t>(1);
  vector[1] = "two";
  vector[2] = 3.5;
  Variable block;
  ASSERT_TRUE(vector.Serialize(block));
  // The four extra bytes are the marker in front of the serialized block.
  const OdbcLen total = block.GetLen() + 4;
  ASSERT_EQ(parameter.SetValue(0, vector, 1, 0), 1);
  ExpectParameter(parameter, {"vector", -3, -2, static_cast<OdbcULen>(total), total,
                              std::string("OZSR", 4) + Bytes(block)});
  // Through a binary column of the same bytes and back.
  ASSERT_EQ(column.Configure(1, -3, 200, 0, 1, 0), 1);
  Put(0, parameter.data, parameter.length, parameter.length);
  Variable back;
  ASSERT_EQ(column.ReadRow(back, 0), 1);
  ASSERT_TRUE(back.IsVector());
  EXPECT_EQ(back.GetDim(), 3);
  EXPECT_EQ(Bytes(back[1]), "two");
  EXPECT_EQ(back[2].GetDoubleNumb(), 3.5);

  // Enough elements to push the serialized form over the limit for -3, so the SQL type becomes the
  // long binary -4 with the marker still in front.
  Variable big(ZV_VECTOR, 300);
  for (int i = 0; i < 300; ++i) big[i] = static_cast<int32_t>(i);
  ASSERT_EQ(parameter.SetValue(0, big, 1, 0), 1);
  EXPECT_EQ(parameter.sqlType, -4);
  EXPECT_EQ(memcmp(parameter.data, "OZSR", 4), 0);
}

}  // namespace
