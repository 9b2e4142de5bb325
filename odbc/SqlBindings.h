// The binding table of sqlconn is assembled from groups of records kept in
// the files of their classes, in one fixed order: the free functions
// SQLCastVector and SQLCast, SQLResult, Odbc, OdbcDs (its connection
// bindings, then its catalog bindings, then its flag bindings), OdbcStmt.
// Each group function answers its records.
#pragma once

#include "ZelkBind.h"

struct SqlBindingGroup {
  const CFuncDef* Records;  // Count records; null when Count is 0
  int Count;                // records, never the terminator
};

SqlBindingGroup SqlCastBindings();       // SQLCastVector, SQLCast
SqlBindingGroup SqlResultBindings();     // SQLResult
SqlBindingGroup OdbcBindings();          // Odbc
SqlBindingGroup OdbcDsBindings();        // OdbcDs: constructors to NativeSql
SqlBindingGroup OdbcDsCatalogBindings(); // OdbcDs: the catalog lists
SqlBindingGroup OdbcDsFlagBindings();    // OdbcDs: SetUnSerializeFlg to IsAccess
SqlBindingGroup OdbcStmtBindings();      // OdbcStmt

// The assembled table, ended by {null, null}; built on the first call.
const CFuncDef* SqlBindingTable();
