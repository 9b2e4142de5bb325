// Long columns read in pieces, against the scripted driver of
// PieceDriver.h: the piece sizes and buffer lengths asked, an unknown total
// (SQL_NO_TOTAL) read as a known one, NULL and empty values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OdbcValueSupport.h"
#include "PieceDriver.h"

// The SQL types of long columns (sql.h stays out of this file).
constexpr int16_t kLongText = -1, kLongBinary = -4, kLongWide = -10;

namespace {

using odbctest::Bytes;
using odbctest::WideData;

using piecedriver::ReadLongColumn;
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
    piecedriver::ScriptedValue& driver = piecedriver::Script();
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
  piecedriver::ScriptedValue& driver = piecedriver::Script();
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
  piecedriver::ScriptedValue& driver = piecedriver::Script();
  driver.null = true;
  for (int16_t type : {kLongText, kLongBinary, kLongWide}) {
    Variable cell;
    ASSERT_EQ(ReadLongColumn(type, cell), 1);
    EXPECT_EQ(cell.GetType(), ZV_EMPTY) << type;
  }
  EXPECT_EQ(driver.bufferLengths.size(), 3u);

  piecedriver::Script();
  Variable empty;
  ASSERT_EQ(ReadLongColumn(kLongText, empty), 1);
  EXPECT_TRUE(empty.IsString());
  EXPECT_EQ(empty.GetLen(), 0);
}

}  // namespace
