/*
 * Plays the driver's side of a long column read. A test resets the one global value through
 * Script(), fills it, and has ReadLongColumn run a real OdbcStatement over it; the statement's
 * calls then land in the SQLGetData and SQLError defined here, which hand out pieces and note what
 * was asked. Position and notes stay in the value after a read, so a value with bytes needs a new
 * Script() before it is read again.
 */
#include "PieceDriver.h"

#include <sql.h>
#include <sqlext.h>
#include <string.h>

#include "OdbcStatement.h"

namespace piecedriver {

namespace {
ScriptedValue gValue;
}  // namespace

ScriptedValue& Script() {
  gValue = ScriptedValue();
  return gValue;
}

int ReadLongColumn(int16_t sqlType, Variable& value) {
  OdbcStatement* statement = OdbcStatement::Create(nullptr);
  if (!statement) return -1;
  OdbcColumnBuffer column = {};
  int answer = -1;
  if (column.Configure(1, sqlType, 100000, 0, 1, 0) == 1 && column.longData)
    answer = statement->ReadColumn(1, column, value);
  column.Release();
  OdbcStatement::Destroy(statement);
  return answer;
}

}  // namespace piecedriver

using piecedriver::gValue;

extern "C" SQLRETURN SQL_API SQLGetData(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT cType, SQLPOINTER target,
                                        SQLLEN bufferLength, SQLLEN* length) {
  piecedriver::ScriptedValue& v = gValue;
  v.bufferLengths.push_back(bufferLength);
  if (v.null) {
    *length = SQL_NULL_DATA;
    return SQL_SUCCESS;
  }
  // The end is answered only once a piece has been handed, so an empty value first yields one
  // piece of 0 bytes.
  if (v.offset == v.bytes.size() && !v.pieces.empty()) return SQL_NO_DATA;
  const SQLLEN terminator = cType == SQL_C_CHAR ? 1 : cType == SQL_C_WCHAR ? 2 : 0;
  const size_t remaining = v.bytes.size() - v.offset;
  // A buffer of 32768 has room for 32767 bytes of text, 32766 of wide text or 32768 of binary.
  const size_t room = static_cast<size_t>(bufferLength - terminator);
  const size_t piece = remaining < room ? remaining : room;
  memcpy(target, v.bytes.data() + v.offset, piece);
  memset(static_cast<char*>(target) + piece, 0, static_cast<size_t>(terminator));
  v.offset += piece;
  v.pieces.push_back(piece);
  v.truncatedLast = piece < remaining;
  *length = v.truncatedLast && !v.totals ? SQL_NO_TOTAL : static_cast<SQLLEN>(remaining);
  return v.truncatedLast ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

extern "C" SQLRETURN SQL_API SQLError(SQLHENV, SQLHDBC, SQLHSTMT, SQLCHAR* state, SQLINTEGER* native,
                                      SQLCHAR* message, SQLSMALLINT, SQLSMALLINT* messageLength) {
  if (!gValue.truncatedLast) return SQL_NO_DATA;
  // Each cut piece is reported once; the next call then answers SQL_NO_DATA, which ends a caller's
  // loop over the errors.
  gValue.truncatedLast = false;
  memcpy(state, "01004", 6);
  *native = 0;
  message[0] = 0;
  *messageLength = 0;
  return SQL_SUCCESS;
}
