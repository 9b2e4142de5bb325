/*
 * Translates between five-character SQLSTATE codes, their row numbers and their texts over one
 * constant table. A caller turns a code into a number once, then uses that number to fetch the
 * text or get the code back. The number is not stored in the row but follows from its position, so
 * the order of the rows is part of the interface. Nothing here is written after start-up, and the
 * pointers handed out refer to string literals, so callers neither free them nor copy them to keep
 * them.
 */
#include "SqlStates.h"

#include <string.h>

namespace {

// A new row belongs at the end, together with a higher kSqlStateCount, because inserting or moving
// one renumbers the rows after it. Too many rows for the count do not compile, but too few leave
// null codes at the end, which the search would pass to strcmp. In the texts, \x92 ends before the
// "s" only because "s" is no hexadecimal digit; a letter from a to f there would be read into the
// escape.
struct SqlStateRow {
  const char* Code;  // five characters
  const char* Text;  // code-page 1252
};

// Row n of the table is kRows[n - 1].
const SqlStateRow kRows[kSqlStateCount] = {
    {"01000", "General warning"},
    {"08S01", "Communication link failure"},
    {"S1000", "General error"},
    {"S1010", "Function sequence error (DM)"},
    {"01002", "Disconnect error"},
    {"08003", "Connection not open\t(DM)"},
    {"25000", "Invalid transaction state"},
    {"IM001", "Driver does not support this function (DM)"},
    {"S1001", "Memory allocation failure"},
    {"08007", "Connection failure during transaction"},
    {"S1012", "Invalid transaction operation code\t(DM)"},
    {"S1C00", "Driver not capable"},
    {"01004", "Data truncated"},
    {"01S00", "Invalid connection string attribute"},
    {"01S02", "Option value changed"},
    {"08001", "Unable to connect to data source"},
    {"08002", "Connection in use (DM)"},
    {"08004", "Data source rejected establishment of connection"},
    {"28000", "Invalid authorization specification"},
    {"IM002", "Data source not found and no default driver specified (DM)"},
    {"IM003", "Specified driver could not be loaded (DM)"},
    {"IM004", "Driver\x92s SQLAllocEnv failed (DM)"},
    {"IM005", "Driver\x92s SQLAllocConnect failed (DM)"},
    {"IM006", "Driver\x92s SQLSetConnectOption failed (DM)"},
    {"IM007", "No data source or driver specified; dialog prohibited"},
    {"IM008", "Dialog failed (DM)"},
    {"IM009", "Unable to load translation DLL"},
    {"IM010", "Data source name too long (DM)"},
    {"IM011", "Driver name too long (DM)"},
    {"IM012", "DRIVER keyword syntax error (DM)"},
    {"S1090", "Invalid string or buffer length\t(DM)"},
    {"S1110", "Invalid driver completion (DM)"},
    {"S1T00", "Timeout expired"},
    {"S1103", "Direction option out of range (DM)"},
    {"24000", "Invalid cursor state"},
    {"S1009", "Invalid argument value"},
    {"S1011", "Operation invalid at this time"},
    {"S1092", "Option type out of range (DM)"},
    {"22003", "Numeric value out of range"},
    {"S1096", "Information type out of range (DM)"},
    {"S1008", "Operation canceled"},
    {"01S01", "Error in row"},
    {"01S03", "No rows updated or deleted"},
    {"01S04", "More than one row updated or deleted"},
    {"21S02", "Degree of derived table does not match column list"},
    {"22005", "Error in assignment"},
    {"22008", "Datetime field overflow"},
    {"23000", "Integrity constraint violation"},
    {"42000", "Syntax error or access violation"},
    {"S0023", "No default for columns"},
    {"S1107", "Row value out of range"},
    {"S1109", "Invalid cursor position"},
    {"S1002", "Invalid column number (DM)"},
    {"S1091", "Descriptor type out of range (DM)"},
    {"01S06", "Attempt to fetch before the result set returned the first rowset"},
    {"07006", "Restricted data type attribute violation"},
    {"22002", "Indicator variable required but not supplied"},
    {"22012", "Division by zero"},
    {"40001", "Serialization failure"},
    {"S1106", "Fetch type out of range (DM)"},
    {"S1111", "Invalid bookmark value"},
    {"34000", "Invalid cursor name"},
    {"3C000", "Duplicate cursor name"},
    {"S1015", "No cursor name available"},
    {"S1100", "Uniqueness option type out of range (DM)"},
    {"S1101", "Accuracy option type out of range (DM)"},
    {"21S01",
     "Insert value list does not match column list. The argument contained an INSERT statement and the number of "
     "values to be inserted did not match the degree of the derived table."},
    {"37000", "Syntax error or access violation"},
    {"S0001", "Base table or view already exists"},
    {"S0002", "Base table not found"},
    {"S0011", "Index already exists"},
    {"S0012", "Index not found"},
    {"S0021", "Column already exists"},
    {"S0022", "Column not found"},
    {"01006", "Privilege not revoked"},
    {"07001", "Wrong number of parameters"},
    {"07S01",
     "Invalid use of default parameter. A parameter value was SQL_DEFAULT_PARAM, and the corresponding parameter was "
     "not a parameter for an ODBC canonical procedure invocation."},
    {"S1105", "Invalid parameter type"},
    {"S1093", "Invalid parameter number (DM)"},
};

// Also what a caller gets for number 0, so an unlisted code still yields printable text.
const char kUnknownState[] = "Unknown SQL State";

}  // namespace

// Searches the rows from the top and answers position plus one: "08S01" matches at i = 1 and gives
// 2.
int32_t SQLStateIndex(const char* state) {
  if (!state) return 0;
  // The comparison is exact and respects case, so "im001" or a code with a trailing blank finds no
  // row.
  for (int32_t i = 0; i < kSqlStateCount; ++i)
    if (strcmp(kRows[i].Code, state) == 0) return i + 1;
  return 0;
}

// Never answers null, unlike SQLStateCode, so the result can be shown without a check.
const char* SQLStateText(int32_t number) {
  // Both ends are tested because number is signed: 0 would otherwise read kRows[-1], and 80 one
  // row past the end.
  if (number < 1 || number > kSqlStateCount) return kUnknownState;
  return kRows[number - 1].Text;
}

// Reverses SQLStateIndex for listed codes: 2 reads kRows[1] and gives "08S01" again.
const char* SQLStateCode(int32_t number) {
  // Null, not a placeholder text, keeps an unknown number distinct from a real code; callers must
  // test for it.
  if (number < 1 || number > kSqlStateCount) return nullptr;
  return kRows[number - 1].Code;
}
