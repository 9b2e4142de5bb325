// The two native ways of the database benchmark, on the same rows as the
// script way (bench_odbc.zk): row i (1..N) is (i, i * 0.25, "row i"),
// inserted with bound parameters in one transaction and fetched back in
// id order.
//
//   bench_odbc odbc ROWS [CONNECTION]   the driver manager directly: one
//       SQLPrepare, three SQLBindParameter, SQLExecute per row, SQLEndTran,
//       then SQLFetch into bound columns (default connection: the rig's main
//       data source; run it under odbc_rig_exec);
//   bench_odbc sqlite ROWS [FILE]       sqlite3's own C API: one prepared
//       statement, bind and step per row between BEGIN and COMMIT, then a
//       step per row, with the driver's synchronous setting (default: a
//       fresh file in a temporary folder);
//   bench_odbc expect ROWS              the row count and checksum a correct
//       run answers, computed without a database.
//
// Every way prints one line
//   way NAME rows COUNT check CHECKSUM insert MS fetch MS
// that run.sh reads. The checksum folds the id, four times the double and
// the number in the text of every fetched row in order, so rows lost,
// reordered or changed on the way show in it; the script folds the same.
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "OdbcRig.h"

namespace {

constexpr long long kModulus = 1000003;

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Tally {
  long long rows = 0;
  long long check = 0;
  // One fetched row; `name` is the text column as fetched, null for NULL.
  void Add(long long id, double value, const char* name) {
    long long named = -1;
    if (name && strncmp(name, "row ", 4) == 0) named = atoll(name + 4);
    check = (check * 31 + id) % kModulus;
    check = (check * 31 + static_cast<long long>(value * 4)) % kModulus;
    check = (check * 31 + named) % kModulus;
    ++rows;
  }
};

void Report(const char* way, const Tally& tally, double insertMs, double fetchMs) {
  printf("way %s rows %lld check %lld insert %.1f fetch %.1f\n", way, tally.rows, tally.check, insertMs, fetchMs);
}

int Fail(const char* way, const char* what) {
  fprintf(stderr, "bench_odbc %s: %s\n", way, what);
  return 1;
}

// ---- the driver manager directly

// The first diagnostic record of a handle, for the message of a failure.
std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = {0};
  SQLCHAR text[512] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length))) return "no diagnostic";
  return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text);
}

int RunOdbc(long long rows, const char* connection) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  SQLCHAR out[1024];
  SQLSMALLINT outLength = 0;
  if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connection, SQL_NTS, out, sizeof out, &outLength,
                                      SQL_DRIVER_NOPROMPT)))
    return Fail("odbc", Diagnostic(SQL_HANDLE_DBC, dbc).c_str());
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  auto failed = [&](SQLRETURN answer, const char* what) {
    if (SQL_SUCCEEDED(answer)) return false;
    fprintf(stderr, "bench_odbc odbc: %s: %s\n", what, Diagnostic(SQL_HANDLE_STMT, stmt).c_str());
    return true;
  };
  if (failed(SQLExecDirect(stmt, (SQLCHAR*)"drop table if exists bench", SQL_NTS), "drop") ||
      failed(SQLExecDirect(stmt, (SQLCHAR*)"create table bench (id integer primary key, value double, name varchar(40))",
                           SQL_NTS),
             "create"))
    return 1;

  SQLINTEGER id = 0;
  double value = 0;
  char name[48];
  SQLLEN nameLength = SQL_NTS;
  const double start = NowMs();
  SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
  if (failed(SQLPrepare(stmt, (SQLCHAR*)"insert into bench values (?, ?, ?)", SQL_NTS), "prepare") ||
      failed(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, nullptr), "bind") ||
      failed(SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &value, 0, nullptr), "bind") ||
      failed(SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, name, sizeof name, &nameLength),
             "bind"))
    return 1;
  for (long long i = 1; i <= rows; ++i) {
    id = static_cast<SQLINTEGER>(i);
    value = static_cast<double>(i) * 0.25;
    snprintf(name, sizeof name, "row %lld", i);
    if (failed(SQLExecute(stmt), "insert")) return 1;
  }
  if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT)))
    return Fail("odbc", Diagnostic(SQL_HANDLE_DBC, dbc).c_str());
  const double inserted = NowMs() - start;
  SQLFreeStmt(stmt, SQL_RESET_PARAMS);

  Tally tally;
  const double fetchStart = NowMs();
  if (failed(SQLExecDirect(stmt, (SQLCHAR*)"select id, value, name from bench order by id", SQL_NTS), "select") ||
      failed(SQLBindCol(stmt, 1, SQL_C_SLONG, &id, 0, nullptr), "bind column") ||
      failed(SQLBindCol(stmt, 2, SQL_C_DOUBLE, &value, 0, nullptr), "bind column") ||
      failed(SQLBindCol(stmt, 3, SQL_C_CHAR, name, sizeof name, &nameLength), "bind column"))
    return 1;
  SQLRETURN answer;
  while (SQL_SUCCEEDED(answer = SQLFetch(stmt))) tally.Add(id, value, nameLength == SQL_NULL_DATA ? nullptr : name);
  if (answer != SQL_NO_DATA) return Fail("odbc", Diagnostic(SQL_HANDLE_STMT, stmt).c_str());
  const double fetched = NowMs() - fetchStart;
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  Report("odbc", tally, inserted, fetched);
  return 0;
}

// ---- sqlite3's own interface

int RunSqlite(long long rows, const char* given) {
  std::string folder, file;
  if (given) {
    file = given;
  } else {
    char pattern[] = "/tmp/zelk-bench-sqlite-XXXXXX";
    if (!mkdtemp(pattern)) return Fail("sqlite", "no temporary folder");
    folder = pattern;
    file = folder + "/bench.sqlite";
  }
  sqlite3* db = nullptr;
  int status = 1;
  auto failed = [&](int code, const char* what) {
    if (code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW) return false;
    fprintf(stderr, "bench_odbc sqlite: %s: %s\n", what, sqlite3_errmsg(db));
    return true;
  };
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* select = nullptr;
  Tally tally;
  double inserted = 0, fetched = 0;
  if (failed(sqlite3_open(file.c_str(), &db), "open") ||
      // The ODBC driver opens its connections with synchronous = NORMAL
      // (one sync less per commit than sqlite3's own default, FULL);
      // the same here, so that the ways differ by their interfaces only.
      failed(sqlite3_exec(db, "pragma synchronous = normal", nullptr, nullptr, nullptr), "synchronous") ||
      failed(sqlite3_exec(db, "drop table if exists bench", nullptr, nullptr, nullptr), "drop") ||
      failed(sqlite3_exec(db, "create table bench (id integer primary key, value double, name varchar(40))", nullptr,
                          nullptr, nullptr),
             "create"))
    goto done;
  {
    const double start = NowMs();
    if (failed(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), "begin") ||
        failed(sqlite3_prepare_v2(db, "insert into bench values (?, ?, ?)", -1, &insert, nullptr), "prepare"))
      goto done;
    char name[48];
    for (long long i = 1; i <= rows; ++i) {
      const int length = snprintf(name, sizeof name, "row %lld", i);
      sqlite3_bind_int(insert, 1, static_cast<int>(i));
      sqlite3_bind_double(insert, 2, static_cast<double>(i) * 0.25);
      sqlite3_bind_text(insert, 3, name, length, SQLITE_STATIC);
      if (failed(sqlite3_step(insert), "insert")) goto done;
      sqlite3_reset(insert);
    }
    if (failed(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), "commit")) goto done;
    inserted = NowMs() - start;
  }
  {
    const double start = NowMs();
    if (failed(sqlite3_prepare_v2(db, "select id, value, name from bench order by id", -1, &select, nullptr), "select"))
      goto done;
    int code;
    while ((code = sqlite3_step(select)) == SQLITE_ROW)
      tally.Add(sqlite3_column_int(select, 0), sqlite3_column_double(select, 1),
                reinterpret_cast<const char*>(sqlite3_column_text(select, 2)));
    if (failed(code, "fetch")) goto done;
    fetched = NowMs() - start;
  }
  Report("sqlite", tally, inserted, fetched);
  status = 0;
done:
  sqlite3_finalize(insert);
  sqlite3_finalize(select);
  sqlite3_close(db);
  if (!folder.empty()) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) unlink((file + suffix).c_str());
    rmdir(folder.c_str());
  }
  return status;
}

int Expect(long long rows) {
  Tally tally;
  char name[48];
  for (long long i = 1; i <= rows; ++i) {
    snprintf(name, sizeof name, "row %lld", i);
    tally.Add(i, static_cast<double>(i) * 0.25, name);
  }
  Report("expect", tally, 0, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const long long rows = argc > 2 ? atoll(argv[2]) : 0;
  // The ids are 32-bit integers in every way, the script's included.
  if (argc < 3 || rows < 1 || rows > 1000000) {
    fprintf(stderr, "usage: bench_odbc odbc|sqlite|expect ROWS (1 to 1000000) [CONNECTION|FILE]\n");
    return 2;
  }
  const char* extra = argc > 3 ? argv[3] : nullptr;
  if (strcmp(argv[1], "odbc") == 0) return RunOdbc(rows, extra ? extra : odbcrig::OdbcRig::Dsn(odbcrig::kMainDsn).c_str());
  if (strcmp(argv[1], "sqlite") == 0) return RunSqlite(rows, extra);
  if (strcmp(argv[1], "expect") == 0) return Expect(rows);
  fprintf(stderr, "bench_odbc: no way named %s\n", argv[1]);
  return 2;
}
