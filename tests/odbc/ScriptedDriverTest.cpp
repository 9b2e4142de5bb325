// Against the scripted driver of ScriptedDriver.h: long columns read in
// pieces (the piece sizes and buffer lengths asked, an unknown total read as
// a known one, NULL and empty values) and the messages of one failing call
// collected together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OdbcValueSupport.h"
#include "ScriptedDriver.h"

// The SQL types of long columns (sql.h stays out of this file).
constexpr int16_t kLongText = -1, kLongBinary = -4, kLongWide = -10;

namespace {

using odbctest::Bytes;
using odbctest::WideData;

using scripted::ReadLongColumn;
using PieceReading = odbctest::ValueFixture;

std::string Filled(size_t n) {
  std::string text(n, 'x');
  for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

// Every piece is asked into the 32768-byte area with its own size, never
// more; text pieces lose their terminator, and an unknown total reads the
// same as a known one.
TEST_F(PieceReading, PiecesOfLongTextAndBinary) {
  const struct {
    int16_t sqlType;
    size_t size;
    bool totals;
    std::vector<size_t> pieces;
  } cases[] = {
      {kLongText, 70000, true, {32767, 32767, 4466}},
      {kLongText, 70000, false, {32767, 32767, 4466}},
      {kLongText, 32767, false, {32767}},
      {kLongBinary, 70000, true, {32768, 32768, 4464}},
      {kLongBinary, 70000, false, {32768, 32768, 4464}},
      {kLongBinary, 32768, false, {32768}},
      {kLongBinary, 32769, false, {32768, 1}},
  };
  for (const auto& c : cases) {
    scripted::ScriptedValue& driver = scripted::Script();
    driver.bytes = Filled(c.size);
    driver.totals = c.totals;
    Variable value;
    ASSERT_EQ(ReadLongColumn(c.sqlType, value), 1) << c.size;
    EXPECT_EQ(driver.pieces, c.pieces) << c.sqlType << " " << c.size << " " << c.totals;
    EXPECT_EQ(driver.bufferLengths, std::vector<long>(c.pieces.size(), 32768)) << c.size;
    EXPECT_EQ(Bytes(value), driver.bytes) << c.sqlType << " " << c.size << " " << c.totals;
  }
}

TEST_F(PieceReading, WideTextInPiecesOfWholeUnits) {
  scripted::ScriptedValue& driver = scripted::Script();
  std::u16string units(20000, u'\u00e9');
  units[19999] = u'z';
  driver.bytes = odbctest::Utf16(units);
  driver.totals = false;
  Variable value;
  ASSERT_EQ(ReadLongColumn(kLongWide, value), 1);
  EXPECT_EQ(driver.pieces, (std::vector<size_t>{32766, 7234}));
  EXPECT_EQ(odbctest::ClassOf(value), "WString");
  EXPECT_EQ(WideData(value), driver.bytes + std::string(1, '\0'));
}

// NULL is an empty value; an empty value of the driver an empty String.
TEST_F(PieceReading, NullAndEmptyValues) {
  scripted::ScriptedValue& driver = scripted::Script();
  driver.null = true;
  for (int16_t type : {kLongText, kLongBinary, kLongWide}) {
    Variable cell;
    ASSERT_EQ(ReadLongColumn(type, cell), 1);
    EXPECT_EQ(cell.GetType(), ZV_EMPTY) << type;
  }
  EXPECT_EQ(driver.bufferLengths.size(), 3u);

  scripted::Script();
  Variable empty;
  ASSERT_EQ(ReadLongColumn(kLongText, empty), 1);
  EXPECT_TRUE(empty.IsString());
  EXPECT_EQ(empty.GetLen(), 0);
}

// Every message of a call in lastError, joined by CR LF; the state is the
// last message's.
TEST(ScriptedMessages, JoinedByLinesWithTheLastState) {
  const struct {
    std::vector<std::pair<std::string, std::string>> messages;
    const char* text;
    const char* state;
  } cases[] = {
      {{{"01000", "A"}, {"S1000", "B"}}, "A\r\nB", "S1000"},
      {{{"08003", "only"}}, "only", "08003"},
      {{{"01004", "x"}, {"22001", "y"}, {"42000", "z"}}, "x\r\ny\r\nz", "42000"},
      {{}, "", ""},
  };
  for (const auto& c : cases) {
    scripted::Script().messages = c.messages;
    std::string state;
    EXPECT_EQ(scripted::CollectedErrors(state), c.text);
    EXPECT_EQ(state, c.state) << c.text;
  }
}

}  // namespace
