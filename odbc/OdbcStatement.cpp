// The statement object: its life, options, the execution of SQL text with
// bound parameters (long ones sent at execution time), cursor names and
// positioning.
#include "OdbcStatement.h"

#include <new>
#include <string.h>

#include "OdbcValues.h"
#include "ZelkHeap.h"

namespace {

// A value of a long type with this many bytes or more is sent after SQLExecute through SQLPutData;
// a shorter one is bound directly.
constexpr int32_t kLongParameterThreshold = 32767;

// Type 0 means that no type is known yet. It counts as text so that a type requested by the script
// can take its place.
bool IsTextSqlType(int32_t type) {
  switch (type) {
    case 0:
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
      return true;
    default:
      return false;
  }
}

// The next marker at or after `at` that lies outside quoted literals ('...')
// and quoted names ("..."), null when none. A doubled quote inside a literal
// closes and reopens it, which leaves it inside.
const char* NextMarker(const char* at) {
  // The scan has to start outside any quotes. Callers that go on at the byte after a marker keep
  // to this, since a marker is found only outside them. In a = '?' and b = ? the first question
  // mark is passed over and the second returned.
  char quote = 0;
  for (; at && *at; ++at) {
    if (quote) {
      if (*at == quote) quote = 0;
    } else if (*at == '\'' || *at == '"') {
      quote = *at;
    } else if (*at == '?') {
      return at;
    }
  }
  return nullptr;
}

// Whether a parameter value is one whose SQL type the driver should tell.
bool WantsDescription(Variable& value) {
  Variable& v = *value.FollowIndirect();
  return v.GetType() == ZV_EMPTY || v.GetType() == ZV_STRING || IsWStringInstance(v);
}

// Whether the value is a String with a zero byte among its bytes: such a
// String is binary, and a driver that took it as text would keep only the
// bytes before the first zero.
bool HoldsZeroByte(Variable& value) {
  Variable& v = *value.FollowIndirect();
  return v.GetType() == ZV_STRING && v.GetLen() > 0 && memchr(v.GetData(), 0, v.GetLen()) != nullptr;
}

}  // namespace

int32_t CountParameterMarkers(const char* text) {
  int32_t count = 0;
  for (const char* at = NextMarker(text); at; at = NextMarker(at + 1)) ++count;
  return count;
}

// The memory comes from HMALLOC and the object is built in place, so it must be ended by Destroy,
// which runs the destructor and then HFREE. A plain delete would not match.
OdbcStatement* OdbcStatement::Create(OdbcConnection* connection) {
  void* block = HMALLOC(sizeof(OdbcStatement));
  if (!block) return nullptr;
  return new (block) OdbcStatement(connection);
}

void OdbcStatement::Destroy(OdbcStatement* statement) {
  if (!statement) return;
  statement->~OdbcStatement();
  HFREE(statement);
}

OdbcStatement::OdbcStatement(OdbcConnection* owner) : connection(owner) {
  processor = OdbcCallingProcessor();
  if (!connection) return;
  henv = connection->henv;
  hdbc = connection->hdbc;
  unSerializeFlag = connection->unSerializeFlag;
  // The statement joins its connection even when the handle cannot be allocated. Such an object
  // exists with `allocated` at 0, which Close, SetOption and GetOption answer with 0.
  connection->AddStatement(this);
  if (Check(SQLAllocStmt(hdbc, &hstmt)) == 1 && hstmt != SQL_NULL_HSTMT) {
    allocated = 1;
  } else {
    hstmt = SQL_NULL_HSTMT;
    ReportError(SQL_ERR_OPEN_STMT);
  }
}

OdbcStatement::~OdbcStatement() {
  if (allocated) {
    // The driver holds pointers into the column and parameter buffers, so the handle lets go of
    // them before the memory is freed below.
    Check(SQLFreeStmt(hstmt, SQL_UNBIND));
    Check(SQLFreeStmt(hstmt, SQL_RESET_PARAMS));
    if (!Check(SQLFreeStmt(hstmt, SQL_DROP))) ReportError(SQL_ERR_CLOSE_STMT);
    allocated = 0;
    hstmt = SQL_NULL_HSTMT;
  }
  // The connection is left only after the handle is gone, because Check and ReportError both go
  // through it.
  if (connection) connection->Release(this);
  connection = nullptr;
  FreeColumns();
  FreeParameters();
}

void OdbcStatement::FreeColumns() {
  // The array comes from HMALLOC and no destructors run for it, so each column gives up its own
  // memory before the block is freed.
  for (int32_t i = 0; columns && i < columnCount; ++i) columns[i].Release();
  if (columns) HFREE(columns);
  if (rowStatus) HFREE(rowStatus);
  columns = nullptr;
  rowStatus = nullptr;
  columnCount = 0;
  boundRowset = 0;
}

void OdbcStatement::Unbind() {
  // The driver must forget the buffers first, or a later fetch would write into freed memory.
  if (allocated) SQLFreeStmt(hstmt, SQL_UNBIND);
  FreeColumns();
}

void OdbcStatement::FreeParameters() {
  for (int32_t i = 0; parameters && i < parameterCount; ++i) parameters[i].Release();
  if (parameters) HFREE(parameters);
  parameters = nullptr;
  parameterCount = 0;
}

int OdbcStatement::Check(SQLRETURN answer) {
  // A busy answer counts as a failure without asking the connection, so nothing is reported for it
  // here.
  if (answer == kBusyAnswer) return 0;
  if (!connection) return answer == SQL_NO_DATA_FOUND ? -1 : 1;
  return connection->CheckRetCode(answer, hstmt);
}

void OdbcStatement::ReportError(int32_t code) {
  if (connection) connection->ReportError(code);
  else ReportModuleError(code);
}

namespace {

// One step of an operation: the answer checked, the local code reported on
// failure (a busy statement has reported its own error already).
bool Succeeded(OdbcStatement& statement, SQLRETURN answer, int32_t code) {
  if (answer == OdbcStatement::kBusyAnswer) return false;
  // Any answer of Check other than 0 passes, so the -1 it can give for "no data" is not a failure.
  if (statement.Check(answer) != 0) return true;
  statement.ReportError(code);
  return false;
}

}  // namespace

// Gives up the handle and all buffers, while the object itself lives on and stays with its
// connection. A second call does nothing.
void OdbcStatement::DropHandle() {
  if (!allocated) return;
  Check(SQLFreeStmt(hstmt, SQL_UNBIND));
  Check(SQLFreeStmt(hstmt, SQL_DROP));
  allocated = 0;
  hstmt = SQL_NULL_HSTMT;
  FreeColumns();
  FreeParameters();
}

int OdbcStatement::Close() {
  if (!allocated) return 0;
  // The handle stays allocated and can be used again. The column buffers are freed only once the
  // unbinding has succeeded, and the first step that fails ends the loop with the later steps not
  // done.
  for (SQLUSMALLINT option : {SQL_UNBIND, SQL_RESET_PARAMS, SQL_CLOSE}) {
    if (!Check(SQLFreeStmt(hstmt, option))) {
      ReportError(SQL_ERR_CLOSE_STMT);
      return 0;
    }
    if (option == SQL_UNBIND) FreeColumns();
  }
  return 1;
}

int OdbcStatement::SetOption(int32_t option, int32_t value) {
  if (option < SQL_QUERY_TIMEOUT || option > SQL_USE_BOOKMARKS) {
    ReportModuleError(SQL_ERR_OPTION, "Wrong Parameter Type");
    return 0;
  }
  if (!allocated) return 0;
  if (option == SQL_ASYNC_ENABLE) synchronous = value == SQL_ASYNC_ENABLE_ON ? 0 : 1;
  if (!Check(SQLSetStmtOption(hstmt, static_cast<SQLUSMALLINT>(option), static_cast<SQLULEN>(value)))) {
    ReportError(SQL_ERR_OPTION);
    return 0;
  }
  // ExtendedFetch keeps the driver's rowset within the bound buffers; it
  // has to know what the script set.
  if (option == SQL_ROWSET_SIZE) rowsetSize = value;
  return 1;
}

int OdbcStatement::GetOption(int32_t option, Variable& result) {
  if (option < SQL_QUERY_TIMEOUT || option > SQL_USE_BOOKMARKS) {
    ReportModuleError(SQL_ERR_OPTION, "Wrong Parameter Type");
    return 0;
  }
  if (!allocated) return 0;
  SQLULEN value = 0;
  if (!Check(SQLGetStmtOption(hstmt, static_cast<SQLUSMALLINT>(option), &value))) {
    ReportError(SQL_ERR_OPTION);
    return 0;
  }
  // Reading an option also refreshes the local copies, so they follow what the driver really uses.
  if (option == SQL_ASYNC_ENABLE) synchronous = value == SQL_ASYNC_ENABLE_ON ? 0 : 1;
  if (option == SQL_ROWSET_SIZE) rowsetSize = static_cast<int32_t>(value);
  result = static_cast<int>(value);
  return 1;
}

int OdbcStatement::ExecuteStatement(const char* text, Variable* values, int32_t count, Variable* requestedTypes) {
  // A cursor left open by an earlier query (its rows fetched to the end, or
  // not) would make the driver manager refuse the new text with 24000.
  if (allocated && !busy) SQLFreeStmt(hstmt, SQL_CLOSE);
  // The bindings of the last execution still point into the old parameter array, which
  // BindParameters is about to free, so they are dropped first.
  if (!Succeeded(*this, CallODBC([&] { return SQLFreeStmt(hstmt, SQL_RESET_PARAMS); }), SQL_ERR_FEE_STMT))
    return 0;
  SQLCHAR* sql = reinterpret_cast<SQLCHAR*>(const_cast<char*>(text ? text : ""));
  // The text is prepared before the parameters are bound, because SQLDescribeParam needs a
  // prepared statement.
  if (!Succeeded(*this, CallODBC([&] { return SQLPrepare(hstmt, sql, SQL_NTS); }), SQL_ERR_PREPARE)) return 0;
  if (values && count > 0 && !BindParameters(text, values, count, requestedTypes)) return 0;
  SQLRETURN answer = CallODBC([&] { return SQLExecute(hstmt); });
  if (answer != SQL_NEED_DATA) return Succeeded(*this, answer, SQL_ERR_EXECUTE) ? 1 : 0;
  // The driver asks for the long parameters one at a time. Each SQLParamData hands back the
  // pointer that was bound for the next one, and the call after the last value runs the statement
  // and gives its final answer.
  SQLPOINTER token = nullptr;
  answer = CallODBC([&] { return SQLParamData(hstmt, &token); });
  while (answer == SQL_NEED_DATA) {
    if (!PutLongParameter(token)) return 0;
    answer = CallODBC([&] { return SQLParamData(hstmt, &token); });
  }
  return Succeeded(*this, answer, SQL_ERR_SETPARAM) ? 1 : 0;
}

int OdbcStatement::BindParameters(const char* text, Variable* values, int32_t n, Variable* requestedTypes) {
  FreeParameters();
  parameters = static_cast<OdbcParameter*>(HMALLOC(static_cast<int>(sizeof(OdbcParameter) * n)));
  if (!parameters) {
    ReportCoreError(1);
    return 0;
  }
  // FreeParameters releases all n entries even when binding stops early, so entries not yet set
  // must be zeroed.
  memset(parameters, 0, sizeof(OdbcParameter) * n);
  parameterCount = n;

  Variable* types = requestedTypes ? requestedTypes->FollowIndirect() : nullptr;
  const bool typed = types && types->IsVector() && types->GetDim() > 0;
  // One empty or string value is enough to have the markers described; when all values bring their
  // own type, the driver is not asked.
  bool describe = false;
  if (NextMarker(text))
    for (int32_t i = 0; i < n && !describe; ++i) describe = WantsDescription(values[i]);

  int32_t i = 0;
  for (const char* marker = NextMarker(text); marker; marker = NextMarker(marker + 1), ++i) {
    // There are more markers than values: with two markers and one value this is reached at i = 1,
    // and what was bound so far is undone. Extra values are not an error and stay unbound.
    if (i >= n) {
      ReportModuleError(SQL_ERR_PARAMETERS);
      Unbind();
      SQLFreeStmt(hstmt, SQL_RESET_PARAMS);
      SQLFreeStmt(hstmt, SQL_CLOSE);
      return 0;
    }
    SQLSMALLINT sqlType = 0;
    bool describedType = false;
    if (describe) {
      SQLSMALLINT described = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      SQLRETURN answer = CallODBC([&] {
        return SQLDescribeParam(hstmt, static_cast<SQLUSMALLINT>(i + 1), &described, &size, &digits, &nullable);
      });
      // When one description fails, the driver is not asked again for the remaining markers, whose
      // type then starts at 0.
      if (Check(answer) == 1) {
        sqlType = described;
        describedType = true;
      } else {
        describe = false;
      }
    }
    // A requested type replaces only an unknown or a text type. A marker described as SQL_INTEGER,
    // for example, keeps that type whatever the script asked for.
    if (typed && IsTextSqlType(sqlType)) {
      if (i < types->GetDim()) {
        sqlType = static_cast<SQLSMALLINT>(types->GetArray()[i].GetLongNumb());
        // The type is now the script's choice, so the zero byte rule below must not undo it.
        describedType = false;
      } else {
        ReportCoreError(77);
      }
    }
    // The driver describes the marker, not the value: a String holding a
    // zero byte keeps the binary type it takes by itself, which only a
    // type the script asked for overrides.
    if (describedType && IsTextSqlType(sqlType) && HoldsZeroByte(values[i])) sqlType = 0;
    if (typed && DbmsKind() == DBMS_ORACLE && sqlType == SQL_WLONGVARCHAR) sqlType = SQL_WVARCHAR;
    OdbcParameter& p = parameters[i];
    if (!p.SetValue(sqlType, values[i], synchronous, DbmsKind())) {
      SQLFreeStmt(hstmt, SQL_RESET_PARAMS);
      return 0;
    }
    SQLPOINTER pointer = p.data;
    SQLLEN* indicator = &p.length;
    // The bound pointer becomes the address of the entry, which SQLParamData later returns as its
    // token. The indicator holds the coded length: 40000 bytes become -40100. The driver reads
    // pointer and indicator only at execution, so the array must neither move nor be freed before
    // then.
    if ((p.sqlType == SQL_LONGVARBINARY || p.sqlType == SQL_LONGVARCHAR) && p.length >= kLongParameterThreshold) {
      p.indicator = SQL_LEN_DATA_AT_EXEC(p.length);
      pointer = &p;
      indicator = &p.indicator;
    } else {
      p.indicator = p.length;
    }
    SQLRETURN answer = CallODBC([&] {
      return SQLBindParameter(hstmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, p.cType, p.sqlType,
                              p.columnSize, 0, pointer, 0, indicator);
    });
    if (!Succeeded(*this, answer, SQL_ERR_PARAMETERS)) return 0;
  }
  return 1;
}

int OdbcStatement::PutLongParameter(SQLPOINTER token) {
  OdbcParameter* p = static_cast<OdbcParameter*>(token);
  // The token is accepted only when it points to the exact start of an entry of the current array:
  // first the bounds are checked, then the distance must be a whole multiple of the entry size.
  if (!parameters || p < parameters || p >= parameters + parameterCount ||
      (reinterpret_cast<char*>(p) - reinterpret_cast<char*>(parameters)) % sizeof(OdbcParameter) != 0) {
    ReportModuleError(SQL_ERR_EXECUTE, "LoadLongParameter");
    return 0;
  }
  // The whole value goes out in one piece, so each token needs just one call.
  SQLRETURN answer = CallODBC([&] { return SQLPutData(hstmt, p->data, p->length); });
  return Succeeded(*this, answer, SQL_ERR_LONGPARAM) ? 1 : 0;
}

int OdbcStatement::SetPos(int32_t row, int32_t operation, int32_t lock) {
  SQLRETURN answer = CallODBC([&] {
    return SQLSetPos(hstmt, static_cast<SQLSETPOSIROW>(row), static_cast<SQLUSMALLINT>(operation),
                     static_cast<SQLUSMALLINT>(lock));
  });
  return Succeeded(*this, answer, SQL_ERR_SETPOS) ? 1 : 0;
}

int OdbcStatement::SetCursorName(const char* text) {
  SQLCHAR* name = reinterpret_cast<SQLCHAR*>(const_cast<char*>(text ? text : ""));
  if (!Check(SQLSetCursorName(hstmt, name, SQL_NTS))) {
    ReportError(SQL_ERR_CURSORNAME);
    return 0;
  }
  return 1;
}

int OdbcStatement::GetCursorName(Variable& result) {
  // The driver is told of 128 bytes, one fewer than there are, so the last byte can be set to zero
  // whatever it wrote.
  SQLCHAR name[129] = {0};
  SQLSMALLINT length = 0;
  if (!Check(SQLGetCursorName(hstmt, name, 128, &length))) {
    ReportError(SQL_ERR_CURSORNAME);
    return 0;
  }
  name[128] = 0;
  result = reinterpret_cast<const char*>(name);
  return 1;
}

int OdbcStatement::RowCount(Variable& result) {
  SQLLEN count = 0;
  if (!Succeeded(*this, CallODBC([&] { return SQLRowCount(hstmt, &count); }), SQL_ERR_ROW_COUNT)) return 0;
  // The count is narrowed to an int for the script. A driver that cannot tell the number of rows
  // gives -1.
  result = static_cast<int>(count);
  return 1;
}

int OdbcStatement::NumResultCols(Variable& result) {
  SQLSMALLINT count = 0;
  if (!Succeeded(*this, CallODBC([&] { return SQLNumResultCols(hstmt, &count); }), SQL_ERR_NUM_RES_COLUMNS))
    return 0;
  // A statement that yields no result set gives 0 here, which is not an error.
  result = static_cast<int>(count);
  return 1;
}
