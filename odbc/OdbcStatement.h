// OdbcStatement: the native partner of a script OdbcStmt, one statement
// handle on an OdbcConnection with its bound result columns and parameters.
//
// Every driver call on the statement goes through one discipline (CallODBC):
// a statement in synchronous mode calls once; in asynchronous mode it marks
// itself busy and, while the driver answers SQL_STILL_EXECUTING, pumps the
// thread's messages, pauses and asks again, so a window of the script stays
// alive; a script that reaches the same statement from such a message gets
// the module's error 19 instead of a second driver call. The wait ends when
// the run time ends its script threads (the call is cancelled). The answer
// then goes through the connection's CheckRetCode, which keeps the driver's
// messages for the script.
//
// Ownership: the script object owns the statement through the join; the
// statement counts in its connection's busyCount, so the connection lives
// until the last statement made on it is gone. Column buffers, the row
// status array and the parameters are the statement's, on the run-time
// heap, and are freed with it (Create and Destroy place the object there).
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <stdint.h>

#include "OdbcAsync.h"
#include "OdbcBuffers.h"
#include "OdbcConnection.h"
#include "SqlFrame.h"
#include "SqlText.h"
#include "Variable.h"
#include "ZelkJoin.h"

class Processor;

class OdbcStatement : public ZelkAss {
 public:
  // A statement on the connection (a handle from SQLAllocStmt; without
  // one, after error 8, every driver operation fails). A null connection
  // makes a statement without a handle, whose calls count as succeeded:
  // the discipline's own tests use it.
  static OdbcStatement* Create(OdbcConnection* connection);
  static void Destroy(OdbcStatement* statement);

  // The discipline: one call, or calls repeated while the driver is still
  // executing, with the thread's messages pumped in between. The driver's
  // last answer; kBusyAnswer (module error 19 reported) when the statement
  // is already in a call.
  template <class Call>
  SQLRETURN CallODBC(Call call);
  // CheckRetCode of the connection for the answer: 1 success, -1 no data,
  // 0 failure; the busy answer is a failure, and without a connection every
  // other answer counts as success.
  int Check(SQLRETURN answer);
  // Module error `code` with the connection's message text.
  void ReportError(int32_t code);

  int Close();
  // The connection closes: the handle is freed now, and every later driver
  // operation of the statement fails as on a statement without a handle.
  void DropHandle();
  int SetOption(int32_t option, int32_t value);
  int GetOption(int32_t option, Variable& result);
  // Resets the parameters, prepares the text, binds the values (when
  // count is above 0) with the requested SQL types (a Vector or null) and
  // executes, sending long parameters at execution time.
  int ExecuteStatement(const char* text, Variable* values, int32_t count, Variable* requestedTypes);
  int BindParameters(const char* text, Variable* values, int32_t count, Variable* requestedTypes);
  int PutLongParameter(SQLPOINTER token);
  int SetPos(int32_t row, int32_t operation, int32_t lock);
  int SetCursorName(const char* text);
  int GetCursorName(Variable& result);
  int RowCount(Variable& result);
  int NumResultCols(Variable& result);

  // ---- result columns and rows
  // Binds the result columns for a rowset of `rowset` rows; the result
  // becomes an SQLResult with the names and types, or the row count for a
  // statement without result columns.
  int BindColumn(Variable& result, int32_t rowset, Variable* requestedColumnTypes);
  // 1 a row (into `row`, a Vector of the column values), -1 no more, 0 error.
  int Fetch(Variable& row);
  int ExtendedFetch(Variable& rows, int32_t fetchType, int32_t rowNumber, bool withStatus);
  // Reads an unbound column (from 1) of the current row into the value.
  int ReadColumn(int32_t column, OdbcColumnBuffer& buffer, Variable& value);
  // Reads the whole value of column c (from 1) of the current row, whose
  // element the driver filled with a cut value of known length: `have`
  // bytes of it already read from the element (0: read from the start, as
  // for a bound column). False when it could not; the value is untouched.
  bool ReadWholeValue(int32_t c, const OdbcColumnBuffer& column, int32_t have, Variable& value);
  // Reads column `index` (from 0) of the current row without the bindings.
  int GetData(Variable& value, int32_t index);
  // Executes the text and fetches every row into an SQLResult (or answers
  // the row count).
  int Execute(Variable& result, const char* text, Variable* values, int32_t count, Variable* requestedTypes,
              Variable* requestedColumnTypes);

  // ---- column descriptions
  int DescribeCol(Variable& value, int32_t index);
  int GetColAttribute(Variable& value, int32_t index, int32_t attribute);
  int GetColAttributes(Variable& value, int32_t index);

  // The answer CallODBC gives while the statement is in a call.
  static constexpr SQLRETURN kBusyAnswer = -32000;

  SQLHENV henv = SQL_NULL_HENV;        // the connection's environment handle
  SQLHDBC hdbc = SQL_NULL_HDBC;        // the connection handle
  SQLHSTMT hstmt = SQL_NULL_HSTMT;     // the statement handle
  int32_t allocated = 0;               // 1 once SQLAllocStmt succeeded
  OdbcConnection* connection = nullptr;  // counts this statement in busyCount
  OdbcColumnBuffer* columns = nullptr;   // one per bound result column
  SQLUSMALLINT* rowStatus = nullptr;     // one per rowset row, from SQLExtendedFetch
  int32_t columnCount = 0;
  OdbcParameter* parameters = nullptr;
  int32_t parameterCount = 0;
  Processor* processor = nullptr;      // makes the result objects
  int32_t rowsetSize = 1;              // SQL_ROWSET_SIZE as the driver has it now
  int32_t boundRowset = 0;             // rows the bound buffers hold (0: none bound)
  int32_t synchronous = 1;             // 0 while asynchronous execution is on
  int32_t busy = 0;                    // 1 inside an asynchronous call
  int32_t unSerializeFlag = 1;         // whether binary cells' serialized values are rebuilt
  OdbcPumpGate ownGate;                // the gate of a statement without a connection
  OdbcStatement* nextOnConnection = nullptr;  // the connection's next listed statement

 private:
  explicit OdbcStatement(OdbcConnection* connection);
  ~OdbcStatement() override;
  void FreeColumns();
  void FreeParameters();
  // Takes the bindings of the result columns back from the driver and frees
  // their buffers with them: a buffer the driver no longer writes would
  // otherwise give the rows of the next text the values of an earlier one.
  void Unbind();
  // The connection's dbmsKind (DBMS_OTHER without one).
  int32_t DbmsKind() const { return connection ? connection->dbmsKind : DBMS_OTHER; }
  // The row value of rowset row r: bound columns from their buffers, the
  // others read from the driver.
  bool ReadRowValue(Variable& row, int32_t r);
  // The statement's processor, asked to make an instance of the class with
  // the int argument (or none when argCount is 0).
  bool MakeObject(Variable& out, const char* className, int32_t argument, int argCount);
};


template <class Call>
SQLRETURN OdbcStatement::CallODBC(Call call) {
  OdbcPumpGate& gate = connection ? connection->pumpGate : ownGate;
  if (busy || gate.Busy()) {
    ReportModuleError(SQL_ERR_CONNECTION_BUSY);
    return kBusyAnswer;
  }
  if (synchronous) return call();
  busy = 1;
  SQLRETURN answer = RepeatWhileStillExecuting(gate, hstmt, call);
  busy = 0;
  return answer;
}
