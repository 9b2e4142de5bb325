// Statements on the rig's SQLite data source, end to end through scripts:
// values sent as bound parameters and read back by every reading path,
// parameter markers, long values in pieces, options and the driver's
// errors.
#include <string>

#include "SqlTestSupport.h"

namespace {

using sqltest::RunOutcome;
using sqltest::SqlFixture;

// A connection `ds` and a statement `st` on the main data source, and a
// handler that prints the module's errors as "error <local code> '<text>'".
class Statements : public SqlFixture {
 protected:
  std::string Open() const {
    return "global onError; new ds = instance OdbcDs(\"" + MainDsn() +
           "\"); new st = instance OdbcStmt(ds);\n"
           "onError = <| param code, text; trace \"error \", code - ERR_SQL_ALLOC_CONNECT, \" '\", text, "
           "\"'\\n\"; |>;\n"
           "handler ERR_SQL_PARAMETERS, onError; handler ERR_SQL_EXECUTE, onError; handler ERR_SQL_OPTION, onError;\n"
           "handler ERR_SQL_PREPARE, onError; handler ERR_SQL_GET_DATA, onError;\n";
  }
};

// One row of every column type the driver has, and one of NULLs, read back
// by Exec, by Fetch, by ExtendedFetch with status and by GetData.
TEST_F(Statements, EveryTypeReadsBackByEveryPath) {
  const std::string setup = Open() + R"zk(
    st->Exec("drop table if exists t");
    st->Exec("create table t (i integer, d double, v varchar(20), x text, dt date, tm time, ts timestamp, b blob)");
    new e;
    st->Exec("insert into t values (?, ?, ?, ?, ?, ?, ?, ?)", << -7, 2.5, "abc", "long text",
      instance Date(29, 2, 2024), instance Time(13, 45, 10, 0), instance TimeDate(8, 9, 10, 250, 4, 7, 2001),
      << 1, "two" >> >>);
    st->Exec("insert into t values (?, ?, ?, ?, ?, ?, ?, ?)", << e, e, e, e, e, e, e, e >>);
    global Show = <| param row, full;
      for (new c = 0; c < 8; c += 1) {
        new printed = FALSE;
        if (full) { if (c >= 4) { if (c <= 6) { trace row[c]->Print(), "|"; printed = TRUE; } } }
        if (!printed) trace row[c], "|";
      }
      trace "\n";
    |>;
  )zk";
  const std::string expect =
      "-7|2.5|abc|long text|29/02/2024|13:45:10|04/07/2001 08:09:10|<< 1, two >>|\n"
      "EMPTY|EMPTY|EMPTY|EMPTY|EMPTY|EMPTY|EMPTY|EMPTY|\n";
  RunOutcome types = Script(setup + R"zk(new r = st->Exec("select * from t"); trace r.ColType, r->Len(), "\n";)zk");
  ASSERT_EQ(types.Code, 0) << types.Err;
  EXPECT_EQ(types.Out, "<< 4, 8, 12, -1, 9, 10, 11, -2 >>2\n");

  const std::string paths[] = {
      R"zk(new r = st->Exec("select * from t"); Show(r[0], TRUE); Show(r[1], FALSE);)zk",
      R"zk(st->Prepare("select * from t"); new r = st->BindColumn(); new rows = st->Fetch(); st->Fetch(r);
         Show(rows[0], TRUE); Show(r[0], FALSE); trace st->Fetch(r), r->Len(), "\n";)zk",
      R"zk(st->Prepare("select * from t"); new r = st->BindColumn(3);
         new first = st->ExtendedFetch(1, 0, TRUE); new second = st->ExtendedFetch(1, 0, TRUE);
         Show(first[0][0], TRUE); Show(second[0][0], FALSE);
         trace first->Len(), second->Len(), first[0][1], second[0][1], "\n";)zk",
      // Without bound columns Fetch only moves the cursor; GetData reads each.
      R"zk(st->Prepare("select * from t"); new row = << e, e, e, e, e, e, e, e >>;
         st->Fetch(); for (new c = 0; c < 8; c += 1) row[c] = st->GetData(c); Show(row, TRUE);
         st->Fetch(); for (c = 0; c < 8; c += 1) row[c] = st->GetData(c); Show(row, FALSE);)zk",
  };
  // A text column is read in pieces, never bound: the rowset shrinks to one row.
  const std::string tails[] = {"", "FALSE1\n", "1100\n", ""};
  for (int i = 0; i < 4; ++i) {
    RunOutcome o = Script(setup + paths[i]);
    EXPECT_EQ(o.Code, 0) << o.Err;
    EXPECT_EQ(o.Out, expect + tails[i]) << paths[i];
  }
}

}  // namespace
