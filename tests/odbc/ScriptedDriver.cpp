// The scripted driver of ScriptedDriver.h.
#include "ScriptedDriver.h"

#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <string.h>

#include "OdbcConnection.h"
#include "OdbcEnvironment.h"
#include "OdbcStatement.h"

namespace scripted {

namespace {
// Shared by the helpers and the two ODBC functions below, which ignore their handles: one script
// serves whatever statement or connection calls.
ScriptedValue gValue;
}  // namespace

// Assigns over the same object, so a reference from an earlier call stays valid but shows the
// fresh value.
ScriptedValue& Script() {
  gValue = ScriptedValue();
  return gValue;
}

// Answers -1 also when Configure does not set the column up as long data, so a test cannot pass on
// the ordinary column path. The column and the statement are released either way.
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

std::string CollectedErrors(std::string& state) {
  std::string text = "<no connection>";
  OdbcEnvironment* environment = OdbcEnvironment::Create();
  OdbcConnection* connection = environment ? OdbcConnection::Create(environment) : nullptr;
  if (connection) {
    connection->CollectErrors(SQL_NULL_HSTMT);
    text = connection->lastError.GetData() ? connection->lastError.GetData() : "<none>";
    state = connection->sqlState;
    OdbcConnection::Destroy(connection);
  }
  if (environment) OdbcEnvironment::Destroy(environment);
  return text;
}

}  // namespace scripted

using scripted::gValue;

extern "C" SQLRETURN SQL_API SQLGetData(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT cType, SQLPOINTER target,
                                        SQLLEN bufferLength, SQLLEN* length) {
  scripted::ScriptedValue& v = gValue;
  v.bufferLengths.push_back(bufferLength);
  if (v.null) {
    *length = SQL_NULL_DATA;
    return SQL_SUCCESS;
  }
  if (v.offset == v.bytes.size() && !v.pieces.empty()) return SQL_NO_DATA;
  const SQLLEN terminator = cType == SQL_C_CHAR ? 1 : cType == SQL_C_WCHAR ? 2 : 0;
  const size_t remaining = v.bytes.size() - v.offset;
  const size_t room = static_cast<size_t>(bufferLength - terminator);
  const size_t piece = remaining < room ? remaining : room;
  memcpy(target, v.bytes.data() + v.offset, piece);
  memset(static_cast<char*>(target) + piece, 0, static_cast<size_t>(terminator));
  v.offset += piece;
  v.pieces.push_back(piece);
  // The length answered counts what was left before this piece: 70000 bytes of text read into
  // 32768-byte buffers answer 70000, 37233 and 4466.
  v.truncatedLast = piece < remaining;
  *length = v.truncatedLast && !v.totals ? SQL_NO_TOTAL : static_cast<SQLLEN>(remaining);
  return v.truncatedLast ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

extern "C" SQLRETURN SQL_API SQLError(SQLHENV, SQLHDBC, SQLHSTMT, SQLCHAR* state, SQLINTEGER* native,
                                      SQLCHAR* message, SQLSMALLINT room, SQLSMALLINT* messageLength) {
  // Each call uses up one message, so a caller looping until SQL_NO_DATA gets them in order and
  // then stops.
  if (!gValue.messages.empty()) {
    const auto next = gValue.messages.front();
    gValue.messages.erase(gValue.messages.begin());
    // Six bytes are the five characters of an SQLSTATE and the closing zero, so a scripted state
    // must have five.
    memcpy(state, next.first.c_str(), 6);
    *native = 0;
    // A long text is cut to the caller's room, while the length answered stays that of the whole
    // text.
    snprintf(reinterpret_cast<char*>(message), static_cast<size_t>(room), "%s", next.second.c_str());
    *messageLength = static_cast<SQLSMALLINT>(next.second.size());
    return SQL_SUCCESS;
  }
  if (!gValue.truncatedLast) return SQL_NO_DATA;
  gValue.truncatedLast = false;
  memcpy(state, "01004", 6);
  *native = 0;
  message[0] = 0;
  *messageLength = 0;
  return SQL_SUCCESS;
}
