// OdbcEnvironment: the native partner of a script Odbc object, one ODBC
// environment of the driver manager.
//
// The environment is allocated the ODBC 2.x way (SQLAllocEnv, no version
// attribute), so the driver manager answers with the 2.x SQLSTATEs that the
// module's SQLSTATE table lists. Connections made on it (OdbcConnection)
// count themselves in useCount; the object outlives its script object while
// any of them lives, and is destroyed by whichever of the two lets go last.
// Like every native object of the module it lives on the run time's heap:
// Create and Destroy pair HMALLOC and HFREE with construction.
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <stdint.h>

#include "Variable.h"
#include "ZelkJoin.h"

class OdbcEnvironment : public ZelkAss {
 public:
  // A new environment on the run time's heap; null when no memory.
  static OdbcEnvironment* Create();
  // Destruction and release of the heap block.
  static void Destroy(OdbcEnvironment* environment);

  // The script object died: destroyed at once without connections, else
  // when the last connection releases it.
  void RequestDelete();
  // A connection made on the environment starts and ends.
  void AddUse() { ++useCount; }
  void Release();

  // 1 for SQL_SUCCESS; for SQL_SUCCESS_WITH_INFO one message goes to the
  // processor's error output and the answer is 1; 0 for any other code.
  int CheckEnvRetCode(SQLRETURN code);

  // The data sources in the direction (SQL_FETCH_FIRST, _USER, _SYSTEM) as
  // a Vector of DataSourceSpec records; the drivers as DriverSpec records.
  void DataSources(Variable& answer, SQLUSMALLINT direction, void* context);
  void Drivers(Variable& answer, void* context);

  SQLHENV henv = SQL_NULL_HENV;  // null when allocation failed
  int32_t valid = 0;             // 1 when henv was allocated
  int32_t deletePending = 0;     // the script object died while connections lived
  int32_t useCount = 0;          // OdbcConnection objects made on this environment

  ~OdbcEnvironment() override;

 private:
  OdbcEnvironment();
};

// The driver-manager version as major * 100 + minor from an SQL_ODBC_VER
// text ("03.52.0000" is 352); `fallback` when the text is null. A missing
// second part adds nothing.
int32_t OdbcVersionNumber(const char* text, int32_t fallback);

// Whether a data-source name has a key under "Software\ODBC\ODBC.INI" of the
// user's (machine false) or the machine's registry, which only driver
// managers below 3.00 make necessary. This system keeps no such keys: the
// answer is always false.
bool OdbcIniKeyExists(bool machine, const char* name);

// For tests: a driver-manager version that DataSources uses in place of the
// one the driver manager answers (0: none forced).
void ForceDriverManagerVersion(int32_t version);
