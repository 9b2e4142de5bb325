// OdbcConnection: the native partner of a script OdbcDs object, one ODBC
// connection, and the error state of everything done through it.
//
// Every driver call of the module on the connection or on one of its
// statements passes through CheckRetCode, which keeps the return code in
// retCode and, for errors and warnings, the driver's messages in lastError
// (joined by CR LF) with the SQLSTATE of the last one in sqlState. A script
// reads them through OdbcDs; ReportError raises a module error with them.
//
// Ownership: the script object owns the connection through the join; the
// connection counts in its environment's useCount, and each statement made
// on it counts in busyCount. Whichever of script object and last statement
// lets go last destroys it (RequestDelete, Release). The object lives on the
// run time's heap (Create, CreateCopy, Destroy).
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <stdint.h>

#include "OdbcAsync.h"
#include "Variable.h"
#include "ZelkJoin.h"

class OdbcEnvironment;
class OdbcStatement;

// dbmsKind: what the module tells apart about the database behind it.
enum OdbcDbmsKind : int32_t {
  DBMS_OTHER = 0,
  DBMS_ORACLE = 1,
  DBMS_ACCESS = 2,
};

class OdbcConnection : public ZelkAss {
 public:
  // A connection handle on the environment (none when it is not valid).
  static OdbcConnection* Create(OdbcEnvironment* environment);
  // A new handle on the source's environment that reconnects with the
  // source's connection string, keeping its dbmsKind.
  static OdbcConnection* CreateCopy(OdbcConnection& source);
  static void Destroy(OdbcConnection* connection);

  void RequestDelete();
  // A statement made on the connection counts in busyCount; a listed one
  // (all that OdbcStatement makes) also loses its handle when the
  // connection closes.
  void AddStatement(OdbcStatement* statement = nullptr);
  void Release(OdbcStatement* statement = nullptr);

  // 1 for success (with or without information), -1 for SQL_NO_DATA, 0
  // for every other code; records the code and the messages.
  int CheckRetCode(SQLRETURN code, SQLHSTMT statement = SQL_NULL_HSTMT);
  // Refills lastError and sqlState from the messages waiting on the
  // environment, the connection and the statement.
  void CollectErrors(SQLHSTMT statement);
  // Module error `code` with lastError, or the standard text of sqlState
  // when there are no messages.
  void ReportError(int32_t code);
  // lastError emptied, as the handlers that start a new request do.
  void ClearLastError();

  // 1 when connected (the window, 0 for none, lets the driver manager
  // prompt), else 0.
  int Connect(const char* text, SQLHWND window);
  int Reconnect();
  // 1 when the connection is closed or counts as closed. The statements
  // made on it give up their handles first: a driver refuses to close a
  // connection whose statements still hold prepared work (25000), and the
  // driver manager frees every statement of a closed connection anyway.
  // 0 after module error 19 while a call of the connection is waiting.
  int Disconnect();
  int Commit();
  int Rollback();

  // One SQLGetInfo value as an int or a String by the type's kind; false,
  // after module error 6, when there is none.
  bool GetInfo(Variable& answer, SQLUSMALLINT type);

  SQLHENV henv = SQL_NULL_HENV;         // the environment's handle; null when that is not valid
  SQLHDBC hdbc = SQL_NULL_HDBC;         // null without a valid environment
  int32_t allocated = 0;                // 1 once a connection handle was asked for
  int32_t odbcVersion = 100;            // driver manager, major * 100 + minor
  char sqlState[10] = {0};              // SQLSTATE of the last message (five characters)
  bool stateGathered = false;           // sqlState came with the messages now in lastError
  Variable lastError;                   // String: the messages of the last failing or warning call
  int16_t retCode = 0;                  // the last code checked
  OdbcEnvironment* env = nullptr;       // null without a valid environment
  char* connectString = nullptr;        // completed text of the last Connect (run-time heap)
  int32_t busyCount = 0;                // statements using the connection
  int32_t deletePending = 0;            // the script object died while statements lived
  uint32_t getDataExtensions = 0;       // SQL_GETDATA_EXTENSIONS of the connected driver
  int32_t unSerializeFlag = 1;          // whether binary columns' serialized values are rebuilt
  int32_t dbmsKind = DBMS_OTHER;
  OdbcPumpGate pumpGate;                // up while a call of the connection serves messages (OdbcAsync.h)
  OdbcStatement* statements = nullptr;  // the listed statements, chained by nextOnConnection

  ~OdbcConnection() override;

 private:
  explicit OdbcConnection(OdbcEnvironment* environment);
  // Steps shared by both constructions: the handle, the version.
  void Open(OdbcEnvironment* environment);
  // Asks the connected driver what SQLGetData can do.
  void ReadGetDataExtensions();
};

// The kind of database a DBMS name tells (upper-cased, ORACLE before
// ACCESS), DBMS_OTHER for any other name.
int32_t DbmsKindOf(const char* dbmsName);

// How SQLGetInfo answers an information type: as a 16-bit number, a text
// or a 32-bit number; kUnknownInfo for types of 116 and more.
enum OdbcInfoKind : int32_t { INFO_UNKNOWN = 0, INFO_SHORT = 1, INFO_TEXT = 2, INFO_LONG = 3 };
int32_t InfoKindOf(int32_t type);
