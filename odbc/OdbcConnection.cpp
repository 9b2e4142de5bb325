/*
 * Runs one ODBC connection from handle allocation to release and turns the driver's return codes
 * into error text that a script can read. CheckRetCode files the code and, for errors and
 * warnings, has CollectErrors drain the messages; ReportError raises a module error from that
 * shared state. Later calls overwrite the state, so an error has to be reported before the driver
 * is asked anything else. Connect stores the completed connection string, with which Reconnect and
 * CreateCopy log on again without a prompt. RequestDelete and Release decide through busyCount and
 * deletePending when Destroy runs.
 */
#include "OdbcConnection.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "OdbcEnvironment.h"
#include "OdbcStatement.h"
#include "SqlFrame.h"
#include "SqlStates.h"
#include "ZelkErrorMark.h"
#include "ZelkHeap.h"

namespace {

// The output of SQLDriverConnect, in characters with the terminator.
constexpr SQLSMALLINT kConnectOutput = 1024;
// Disconnect rolls an open transaction back at most this many times.
constexpr int kDisconnectAttempts = 10;
// Option 1203: the switch one server's driver reads as integrated
// security; set off on every new connection.
constexpr SQLUSMALLINT kIntegratedSecurity = 1203;

const char kInvalidHandle[] = "Invalid handle HDBC";
const char kNeedData[] = "Request Need Data";
const char kUnknownRetcode[] = "Unknown RETCODE";
const char kUnknownInfoType[] = "Unknown InfoType ID";

void SetText(Variable& value, const char* text) {
  value.Clear();
  value.Init(ZV_STRING, text);
}

// Entries must stay within one byte: InfoKindOf passes sizeof as the number of elements, which
// holds for uint8_t tables alone.
const uint8_t kShortTypes[] = {0,  1,  9,  12, 15, 22, 23, 24, 28,  30,  31,  32,  33,  34, 35,
                               46, 74, 75, 84, 85, 88, 97, 98, 99, 100, 101, 106, 107, 114};
const uint8_t kTextTypes[] = {2,  6,  7,  10, 11, 13, 14, 16, 17, 18, 19, 20, 21, 25,  27,  29,  36,
                              37, 38, 39, 40, 41, 42, 45, 47, 73, 77, 87, 89, 90, 94, 103, 111, 113};

bool Listed(const uint8_t* types, size_t n, int32_t type) {
  for (size_t i = 0; i < n; ++i)
    if (types[i] == type) return true;
  return false;
}

}  // namespace

// A type in neither table counts as a 32-bit number. So 9 is INFO_SHORT, 2 is INFO_TEXT, 3 is
// INFO_LONG by default, and 116 is INFO_UNKNOWN.
int32_t InfoKindOf(int32_t type) {
  if (type < 0 || type > 115) return INFO_UNKNOWN;
  if (Listed(kShortTypes, sizeof kShortTypes, type)) return INFO_SHORT;
  if (Listed(kTextTypes, sizeof kTextTypes, type)) return INFO_TEXT;
  return INFO_LONG;
}

int32_t DbmsKindOf(const char* dbmsName) {
  if (!dbmsName) return DBMS_OTHER;
  size_t n = strlen(dbmsName);
  char* upper = static_cast<char*>(malloc(n + 1));
  if (!upper) return DBMS_OTHER;
  // The loop runs to n inclusive to copy the terminator that strstr needs. The cast to unsigned
  // char keeps toupper defined for characters above 127.
  for (size_t i = 0; i <= n; ++i) upper[i] = static_cast<char>(toupper(static_cast<unsigned char>(dbmsName[i])));
  int32_t kind = DBMS_OTHER;
  if (strstr(upper, "ORACLE")) kind = DBMS_ORACLE;
  // Not an else branch: a name containing both words ends as DBMS_ACCESS.
  if (strstr(upper, "ACCESS")) kind = DBMS_ACCESS;
  free(upper);
  return kind;
}

OdbcConnection* OdbcConnection::Create(OdbcEnvironment* environment) {
  void* block = HMALLOC(sizeof(OdbcConnection));
  if (!block) return nullptr;
  // Built in place on the run time's heap, which is why Destroy calls the destructor by hand and
  // then HFREE; a plain delete would not match.
  OdbcConnection* connection = new (block) OdbcConnection(environment);
  // Off, whatever the driver makes of the number; only checked.
  connection->CheckRetCode(SQLSetConnectOption(connection->hdbc, kIntegratedSecurity, 0));
  return connection;
}

OdbcConnection* OdbcConnection::CreateCopy(OdbcConnection& source) {
  void* block = HMALLOC(sizeof(OdbcConnection));
  if (!block) return nullptr;
  OdbcConnection* connection = new (block) OdbcConnection(source.env);
  if (source.connectString) connection->connectString = StrDup(source.connectString);
  // Copied because Reconnect, unlike Connect, does not ask the database for its name again.
  connection->dbmsKind = source.dbmsKind;
  connection->unSerializeFlag = 1;
  // A source that never connected has no string, so the copy stays unconnected without an error.
  // If the logon fails, Reconnect reports it and the caller still receives the connection object.
  connection->Reconnect();
  return connection;
}

void OdbcConnection::Destroy(OdbcConnection* connection) {
  if (!connection) return;
  connection->~OdbcConnection();
  HFREE(connection);
}

OdbcConnection::OdbcConnection(OdbcEnvironment* environment) {
  lastError.Init(ZV_STRING, "");
  Open(environment);
}

void OdbcConnection::Open(OdbcEnvironment* environment) {
  if (!environment || !environment->valid) return;
  henv = environment->henv;
  // Set before the handle is requested, because CollectErrors returns early while allocated is 0
  // and the messages of a failed SQLAllocConnect would be lost.
  allocated = 1;
  if (!CheckRetCode(SQLAllocConnect(henv, &hdbc))) ReportModuleError(SQL_ERR_ALLOC_CONNECT);
  env = environment;
  // Pairs with env->Release in the destructor, which runs whether or not the handle was obtained.
  env->AddUse();
  SQLCHAR version[255] = {0};
  SQLSMALLINT length = 0;
  if (CheckRetCode(SQLGetInfo(hdbc, SQL_ODBC_VER, version, sizeof version, &length)) == 1)
    odbcVersion = OdbcVersionNumber(reinterpret_cast<char*>(version), odbcVersion);
  // SQL_GETDATA_EXTENSIONS is answered by the driver, so it is read once
  // a connection is open (ReadGetDataExtensions), not here.
}

OdbcConnection::~OdbcConnection() {
  if (connectString) HFREE(connectString);
  connectString = nullptr;
  if (allocated) {
    // The driver manager refuses to free a handle that is still connected, so the disconnect comes
    // first. The environment is released last, since its handle must outlive the connection's.
    Disconnect();
    if (!CheckRetCode(SQLFreeConnect(hdbc))) ReportError(SQL_ERR_FREE_CONNECT);
    hdbc = SQL_NULL_HDBC;
    allocated = 0;
  }
  if (env) env->Release();
  env = nullptr;
  lastError.Clear();
}

// With no statements left the object is gone when this returns, so the caller must not touch it
// afterwards. Otherwise the last Release destroys it.
void OdbcConnection::RequestDelete() {
  if (busyCount == 0)
    Destroy(this);
  else
    deletePending = 1;
}

void OdbcConnection::AddStatement(OdbcStatement* statement) {
  ++busyCount;
  if (!statement) return;
  statement->nextOnConnection = statements;
  statements = statement;
}

void OdbcConnection::Release(OdbcStatement* statement) {
  // Walking the links rather than the statements lets the head and an inner entry be unlinked in
  // the same way. A null statement skips the walk and just gives back its count.
  for (OdbcStatement** link = &statements; statement && *link; link = &(*link)->nextOnConnection)
    if (*link == statement) {
      *link = statement->nextOnConnection;
      statement->nextOnConnection = nullptr;
      break;
    }
  if (busyCount > 0) --busyCount;
  // May destroy this very object, so nothing can follow it here and callers must not use the
  // connection after their last Release.
  if (busyCount == 0 && deletePending) Destroy(this);
}

// The -1 for "no data" is true in a plain test: callers that write !CheckRetCode accept it, and
// those that need real data compare with 1. SQL_SUCCESS leaves lastError and sqlState as an
// earlier call set them.
int OdbcConnection::CheckRetCode(SQLRETURN code, SQLHSTMT statement) {
  retCode = code;
  switch (code) {
    case SQL_INVALID_HANDLE:
      SetText(lastError, kInvalidHandle);
      return 0;
    case SQL_ERROR:
      CollectErrors(statement);
      return 0;
    case SQL_SUCCESS:
      return 1;
    case SQL_SUCCESS_WITH_INFO:
      CollectErrors(statement);
      return 1;
    case SQL_STILL_EXECUTING:
      return 0;
    case SQL_NEED_DATA:
      SetText(lastError, kNeedData);
      return 0;
    case SQL_NO_DATA_FOUND:
      return -1;
    default:
      SetText(lastError, kUnknownRetcode);
      return 0;
  }
}

void OdbcConnection::CollectErrors(SQLHSTMT statement) {
  SetText(lastError, "");
  stateGathered = false;
  if (!allocated) return;
  // Each SQLError call removes one message from the queue, and the loop ends when none is left.
  // Its code is deliberately not passed to CheckRetCode, which would overwrite retCode and call
  // back into here. Messages "A" and "B" give "A", CR LF, "B", with the state of "B".
  for (;;) {
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLCHAR message[512] = {0};
    SQLSMALLINT length = 0;
    SQLRETURN got = SQLError(henv, hdbc, statement, state, &native, message, sizeof message - 1, &length);
    if (got != SQL_SUCCESS && got != SQL_SUCCESS_WITH_INFO) break;
    memcpy(sqlState, state, sizeof state);
    stateGathered = true;
    if (lastError.GetLen() > 0) lastError.sConcat("\r\n");
    message[sizeof message - 1] = 0;
    lastError.sConcat(reinterpret_cast<char*>(message));
  }
}

void OdbcConnection::ClearLastError() {
  SetText(lastError, "");
  stateGathered = false;
}

void OdbcConnection::ReportError(int32_t code) {
  if (lastError.GetLen() > 0)
    ReportModuleError(code, lastError.GetData());
  else if (stateGathered)
    ReportModuleError(code, SQLStateText(SQLStateIndex(sqlState)));
  else
    ReportModuleError(code);  // sqlState is an earlier call's: the error's own text
}

// The old connectString is freed before the driver call, so text must not point to it; Reconnect
// exists for logging on with the stored string.
int OdbcConnection::Connect(const char* text, SQLHWND window) {
  if (!text) return 0;
  if (connectString) HFREE(connectString);
  connectString = nullptr;
  SQLCHAR output[kConnectOutput] = {0};
  SQLSMALLINT outputLength = 0;
  const SQLUSMALLINT completion = window ? SQL_DRIVER_COMPLETE_REQUIRED : SQL_DRIVER_NOPROMPT;
  // The length parameter is a signed 16-bit number, so a longer text is passed as its first 32767
  // characters instead of a wrapped, possibly negative length.
  SQLRETURN code = SQLDriverConnect(hdbc, window, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)),
                                    static_cast<SQLSMALLINT>(strlen(text) > 32767 ? 32767 : strlen(text)), output,
                                    kConnectOutput - 1, &outputLength, completion);
  if (!CheckRetCode(code)) {
    ReportError(SQL_ERR_CONNECT);
    return 0;
  }
  output[kConnectOutput - 1] = 0;
  // The driver's completed text is kept rather than the caller's, so that values entered in a
  // prompt are there for a later logon without a window.
  connectString = StrDup(reinterpret_cast<char*>(output));
  ReadGetDataExtensions();
  Variable name;
  const ErrorMark mark;
  if (!GetInfo(name, SQL_DBMS_NAME) || !name.GetData()) {
    name.Clear();
    if (!mark.Failed()) ReportError(SQL_ERR_CONNECT);  // GetInfo's own error stands
    return 0;
  }
  // The kind follows the database now connected: a connection that served
  // another kind before must not keep its answer.
  dbmsKind = DbmsKindOf(name.GetData());
  name.Clear();
  return 1;
}

int OdbcConnection::Reconnect() {
  if (!connectString) return 0;
  SQLCHAR output[kConnectOutput] = {0};
  SQLSMALLINT outputLength = 0;
  SQLRETURN code = SQLDriverConnect(hdbc, nullptr, reinterpret_cast<SQLCHAR*>(connectString), SQL_NTS, output,
                                    kConnectOutput - 1, &outputLength, SQL_DRIVER_NOPROMPT);
  if (!CheckRetCode(code)) {
    ReportError(SQL_ERR_CONNECT);
    return 0;
  }
  ReadGetDataExtensions();
  return 1;
}

void OdbcConnection::ReadGetDataExtensions() {
  SQLUINTEGER mask = 0;
  SQLSMALLINT length = 0;
  getDataExtensions = 0;
  // A driver that cannot say leaves the mask 0 and its messages in lastError.
  if (CheckRetCode(SQLGetInfo(hdbc, SQL_GETDATA_EXTENSIONS, &mask, sizeof mask, &length)) == 1)
    getDataExtensions = mask;
}

int OdbcConnection::Disconnect() {
  if (!allocated) return 1;
  // A statement waiting in a call of its own must keep its handle.
  if (pumpGate.Busy()) {
    ReportModuleError(SQL_ERR_CONNECTION_BUSY);
    return 0;
  }
  for (OdbcStatement* s = statements; s; s = s->nextOnConnection) s->DropHandle();
  for (int attempt = 1; attempt <= kDisconnectAttempts; ++attempt) {
    if (CheckRetCode(SQLDisconnect(hdbc)) == 1) return 1;
    switch (SQLStateIndex(sqlState)) {
      case 2:  // 08S01 communication link failure
      case 6:  // 08003 connection not open
      case 8:  // IM001 function not supported
        return 1;
      case 7:  // 25000 invalid transaction state
        // An open transaction blocks the disconnect, so it is rolled back and the loop tries
        // again. After the tenth rollback the connection counts as closed without another attempt.
        Rollback();
        if (attempt == kDisconnectAttempts) return 1;
        break;
      default:
        ReportError(SQL_ERR_DISCONNECT);
        return 0;
    }
  }
  return 1;
}

int OdbcConnection::Commit() {
  if (!CheckRetCode(SQLEndTran(SQL_HANDLE_DBC, hdbc, SQL_COMMIT))) {
    ReportError(SQL_ERR_TRN);
    return 0;
  }
  return 1;
}

int OdbcConnection::Rollback() {
  if (!CheckRetCode(SQLEndTran(SQL_HANDLE_DBC, hdbc, SQL_ROLLBACK))) {
    ReportError(SQL_ERR_TRN);
    return 0;
  }
  return 1;
}

bool OdbcConnection::GetInfo(Variable& answer, SQLUSMALLINT type) {
  char buffer[1024];
  // Zeroed, and one byte is withheld from the driver, so that a text answer ends inside the
  // buffer.
  memset(buffer, 0, sizeof buffer);
  SQLSMALLINT length = 0;
  if (!CheckRetCode(SQLGetInfo(hdbc, type, buffer, sizeof buffer - 1, &length))) {
    ReportError(SQL_ERR_GET_INFO);
    return false;
  }
  answer.Clear();
  switch (InfoKindOf(type)) {
    case INFO_SHORT: {
      uint16_t number;
      memcpy(&number, buffer, sizeof number);
      // Widened without a sign: the bits FFFF answer 65535. The 32-bit case below is signed, so
      // FFFFFFFF answers -1.
      answer = static_cast<int>(number);
      return true;
    }
    case INFO_TEXT:
      answer.Init(ZV_STRING, buffer);
      return true;
    case INFO_LONG: {
      int32_t number;
      memcpy(&number, buffer, sizeof number);
      answer = static_cast<int>(number);
      return true;
    }
    default:
      SetText(lastError, kUnknownInfoType);
      ReportError(SQL_ERR_GET_INFO);
      return false;
  }
}
