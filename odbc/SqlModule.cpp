// The extension's numbered exports: identification text, binding table,
// error table and the initialisation hook that gives OdbcDs its one ODBC
// environment. The classes are declared by the library module SqlLink,
// which loads this extension, so the binding table runs no declaration
// text.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "Processor.h"
#include "SqlBindings.h"
#include "SqlFrame.h"
#include "ZelkExtension.h"
#include "platform/winlibrary.h"

namespace {

const ZkErrorRecord kErrors[] = {
    {SQL_ERR_ALLOC_CONNECT, "SQL Allocation of connection failed", "SQL_ALLOC_CONNECT"},
    {SQL_ERR_FREE_CONNECT, "SQL Free connection failed", "SQL_FREE_CONNECT"},
    {SQL_ERR_CONNECT, "SQL Connection failed", "SQL_CONNECT"},
    {SQL_ERR_DISCONNECT, "SQL Disconnection failed", "SQL_DISCONNECT"},
    {SQL_ERR_TRN, "SQL Transaction failed", "SQL_TRN"},
    {SQL_ERR_OPTION, "SQL Set option error", "SQL_OPTION"},
    {SQL_ERR_GET_INFO, "SQL GetInfo failed", "SQL_GET_INFO"},
    {SQL_ERR_CLOSE_STMT, "SQL 'Close Statement' failed", "SQL_CLOSE_STMT"},
    {SQL_ERR_OPEN_STMT, "SQL 'Open Statement' failed", "SQL_OPEN_STMT"},
    {SQL_ERR_CANCEL_STMT, "SQL 'Cancel Statement' failed", "SQL_CANCEL_STMT"},
    {SQL_ERR_GETTABLE, "SQL GetTable failed", "SQL_GETTABLE"},
    {SQL_ERR_PARAMETERS, "SQL Wrong Parameters", "SQL_PARAMETERS"},
    {SQL_ERR_EXECUTE, "SQL Execute Statement failed", "SQL_EXECUTE"},
    {SQL_ERR_NUM_RES_COLUMNS, "SQL GetNumResColumns failed", "SQL_NUM_RES_COLUMNS"},
    {SQL_ERR_ROW_COUNT, "SQL RowCount failed", "SQL_ROW_COUNT"},
    {SQL_ERR_DESCRIBE_COL, "SQL DescribeColumn failed", "SQL_DESCRIBE_COL"},
    {SQL_ERR_INNER_ERROR, "SqlLink DLL Inner Error", "SQL_INNER_ERROR"},
    {SQL_ERR_BIND_COL, "SQL BindColumn failed", "SQL_BIND_COL"},
    {SQL_ERR_GET_DATA, "SQL GetData failed", "SQL_GET_DATA"},
    {SQL_ERR_CONNECTION_BUSY, "SQL connection busy", "SQL_CONNECTION_BUSY"},
    {SQL_ERR_GET_TYPEINFO, "SQL GetTypeInfo failed", "SQL_GET_TYPEINFO"},
    {SQL_ERR_SINTAX, "SQL Syntax Error", "SQL_SINTAX"},
    {SQL_ERR_SETPOS, "SQL SetPos failed", "SQL_SETPOS"},
    {SQL_ERR_CURSORNAME, "SQL Set/Get CursorName function failed", "SQL_CURSORNAME"},
    {SQL_ERR_FEE_STMT, "SQL Free Statement resources failed", "SQL_FEE_STMT"},
    {SQL_ERR_PREPARE, "SQL Prepare to exec statement failed", "SQL_PREPARE"},
    {SQL_ERR_SETPARAM, "SQL Transfer parameters failed", "SQL_SETPARAM"},
    {SQL_ERR_LONGPARAM, "SQL Transfer long parameter failed", "SQL_LONGPARAM"},
    {0, nullptr, nullptr},
};
static_assert(sizeof kErrors / sizeof kErrors[0] == SQL_ERR_COUNT + 1, "28 records and the end record");

const char kInitialisation[] = "OdbcDs::ODBC = instance Odbc();\r\n";

}  // namespace

const CFuncDef* SqlBindingTable() {
  static std::vector<CFuncDef> table;
  if (table.empty()) {
    const SqlBindingGroup groups[] = {
        SqlCastBindings(),    SqlResultBindings(),     OdbcBindings(),     OdbcDsBindings(),
        OdbcDsCatalogBindings(), OdbcDsFlagBindings(), OdbcStmtBindings(),
    };
    for (const SqlBindingGroup& g : groups)
      for (int i = 0; i < g.Count; ++i) table.push_back(g.Records[i]);
    table.push_back(CFuncDef{nullptr, nullptr});
  }
  return table.data();
}

// The module handle, as the entry point of a Windows library keeps it.
extern "C" __attribute__((visibility("default"))) HMODULE ZelkSystemGetLibInst() {
  return static_cast<HMODULE>(reinterpret_cast<uintptr_t>(SqlModule()));
}

// The identification text with ".a" appended, copied as strncpy copies: a
// buffer no longer than the text gets no terminating zero.
ZK_ORDINAL_EXPORT(2)(char* buffer, int size) -> char* {
  SqlModule();
  char text[128];
  snprintf(text, sizeof text, "ZELK Support DLL v3.7 |ZELK version:%d.%02d.%02d.a", ZELK_VERSION_MAJOR,
           ZELK_VERSION_MINOR, ZELK_VERSION_RELEASE);
  if (buffer && size > 0) strncpy(buffer, text, static_cast<size_t>(size));
  return buffer;
}

ZK_ORDINAL_EXPORT(3)(Processor*) -> const CFuncDef* { return SqlBindingTable(); }

ZK_ORDINAL_EXPORT(4)() -> const ZkErrorRecord* { return kErrors; }

// Gives OdbcDs the process's one ODBC environment; the answer of the run is
// not looked at (a failure leaves OdbcDs::ODBC without an Odbc, which the
// OdbcDs constructors report).
ZK_ORDINAL_EXPORT(5)(Processor* processor) -> void {
  SqlModule();
  if (!processor) return;
  VarRegister result;
  processor->RunFunction(result, kInitialisation, nullptr, 0);
  result.Clear();
}
