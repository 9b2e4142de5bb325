/*
 * Gives the script tests direct access to the driver manager, beside the module they test. SQL can
 * run on the handle of a script's own connection, through ConnectionHandle and Exec, or on a
 * short-lived connection that QueryNumber and ExecOn open and close for one statement.
 * ListWithVersion instead drives the module's environment class under a pretended driver manager
 * version.
 */
#include "RigSql.h"

#include <sql.h>
#include <sqlext.h>

#include "OdbcConnection.h"
#include "OdbcEnvironment.h"

namespace rigsql {

void* ConnectionHandle(int32_t associationID) {
  // The partner was made by the loaded module from the same sources.
  OdbcConnection* connection = reinterpret_cast<OdbcConnection*>(static_cast<uintptr_t>(associationID));
  // An ID of 0 gives a null handle. The field is read directly, so the class layout here must
  // match the loaded module's.
  return connection ? connection->hdbc : nullptr;
}

// The statement is freed before returning, so rows of a query are dropped and only the code of
// SQLExecDirect is left.
int Exec(void* hdbc, const char* sql) {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  if (SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &statement) != SQL_SUCCESS) return SQL_ERROR;
  SQLRETURN code = SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  return code;
}

namespace {

// A connection of the test's own on an ODBC 3 environment.
struct OwnConnection {
  // Handles start null so that the destructor frees just what an early return in the constructor
  // left allocated.
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  bool open = false;
  explicit OwnConnection(const std::string& text) {
    if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) != SQL_SUCCESS) return;
    // ODBC wants the version set before a connection handle is allocated on the environment.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc) != SQL_SUCCESS) return;
    SQLRETURN code = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())),
                                      SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    open = code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO;
  }
  ~OwnConnection() {
    // ODBC requires this order: disconnect, free the connection, then free its environment.
    if (open) SQLDisconnect(dbc);
    if (dbc) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

}  // namespace

// Any step that fails leaves -1, so a query that can truly answer -1 is not distinguishable from a
// failure.
int32_t QueryNumber(const std::string& connectionText, const char* sql) {
  OwnConnection own(connectionText);
  if (!own.open) return -1;
  SQLHSTMT statement = SQL_NULL_HSTMT;
  if (SQLAllocHandle(SQL_HANDLE_STMT, own.dbc, &statement) != SQL_SUCCESS) return -1;
  int32_t number = -1;
  SQLLEN indicator = 0;
  SQLINTEGER value = 0;
  if (SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS) == SQL_SUCCESS &&
      SQLFetch(statement) == SQL_SUCCESS &&
      SQLGetData(statement, 1, SQL_C_SLONG, &value, sizeof value, &indicator) == SQL_SUCCESS)
    number = value;
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  return number;
}

bool ExecOn(const std::string& connectionText, const char* sql) {
  OwnConnection own(connectionText);
  if (!own.open) return false;
  int code = Exec(own.dbc, sql);
  // SQL_NO_DATA counts as success: ODBC 3 answers it for an UPDATE or DELETE that touches no row.
  return code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO || code == SQL_NO_DATA;
}

void ListWithVersion(int32_t version, int direction, Variable& out, void* processor) {
  OdbcEnvironment* environment = OdbcEnvironment::Create();
  if (!environment) return;
  ForceDriverManagerVersion(version);
  environment->DataSources(out, static_cast<SQLUSMALLINT>(direction), processor);
  // Set back to 0 so that later listings in this program do not run under the forced version.
  ForceDriverManagerVersion(0);
  OdbcEnvironment::Destroy(environment);
}

}  // namespace rigsql
