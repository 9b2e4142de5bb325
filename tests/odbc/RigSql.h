// What the script-level tests do on the driver manager beside the module:
// SQL run on a connection a script made, rows counted on a connection of
// their own. Neutral ground like the module's frame header: the callers
// include the platform's headers, the implementation the driver manager's.
#pragma once

#include <stdint.h>

#include <string>

class Variable;

namespace rigsql {

// The connection handle of an OdbcDs object's native partner (its
// association ID).
void* ConnectionHandle(int32_t associationID);

// Runs the SQL on that connection; its answer is SQL_SUCCESS (0) or
// SQL_SUCCESS_WITH_INFO (1) when it worked.
int Exec(void* hdbc, const char* sql);

// The first column of the first row of the query, read as a number on a
// new connection to the data source (auto-commit on); -1 on failure.
int32_t QueryNumber(const std::string& connectionText, const char* sql);

// Runs SQL on a new connection to the data source; true when it worked.
bool ExecOn(const std::string& connectionText, const char* sql);

// The data sources of a new environment of this program's own copy of the
// module, listed in the direction (2 all, 31 user, 32 system) as if the
// driver manager had the version (major * 100 + minor); records made on
// the processor.
void ListWithVersion(int32_t version, int direction, Variable& out, void* processor);

}  // namespace rigsql
