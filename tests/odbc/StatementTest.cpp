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

// Disconnect with statements alive, one of them after a query: the
// connection is closed (a new statement is refused with 08003), and the
// statements left end without a report, also the one the script keeps to
// its end.
TEST_F(Statements, DisconnectClosesAConnectionWhoseStatementsLive) {
  RunOutcome o = Script(Open() + R"zk(
    st->Exec("drop table if exists dz");
    st->Exec("create table dz (a integer)");
    trace st->Exec("select a from dz")->Len(), "\n";
    new other = instance OdbcStmt(ds);
    handler ERR_SQL_OPEN_STMT, onError;
    trace ds->Disconnect(), "\n";
    new late = instance OdbcStmt(ds);
    trace ds->GetSQLStateText(), "\n";
    other = 0;
    trace "gone\n";
  )zk");
  EXPECT_EQ(o.Out, "0\nTRUE\nerror 8 '[unixODBC][Driver Manager]Connection not open'\n08003\ngone\n") << o.Err;
  EXPECT_EQ(o.Code, Base + 8) << o.Err;  // the statement made after the close
  EXPECT_EQ(o.Err.find("Close Statement"), std::string::npos) << o.Err;
  EXPECT_EQ(o.Err.find("Disconnect"), std::string::npos) << o.Err;
}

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

// Values never become SQL text: quotes, a statement of their own and
// markers inside literals are stored verbatim, and the table survives.
TEST_F(Statements, ValuesStayValuesAndLiteralMarkersAreNoMarkers) {
  RunOutcome o = Script(Open() + R"zk(
    st->Exec("drop table if exists q");
    st->Exec("create table q (a varchar(40), b varchar(40))");
    trace st->Exec("insert into q values ('what?', ?)", << "it's" >>), "\n";
    trace st->Exec("insert into q values (?, 'x''?''y')", << "'; DROP TABLE q; --" >>), "\n";
    trace st->Exec("insert into q values (?, \"?\")", << "?" >>), "\n";
    new r = st->Exec("select a, b from q order by rowid");
    for (new i = 0; i < r->Len(); i += 1) trace "[", r[i][0], "][", r[i][1], "]\n";
  )zk");
  EXPECT_EQ(o.Code, 0) << o.Err;
  // SQLite takes a double-quoted word that names no column as a text.
  EXPECT_EQ(o.Out, "1\n1\n1\n[what?][it's]\n['; DROP TABLE q; --][x'?'y]\n[?][?]\n");
}

TEST_F(Statements, MarkersAgainstValues) {
  RunOutcome o = Script(Open() + R"zk(
    st->Exec("drop table if exists m");
    st->Exec("create table m (a integer, b integer)");
    trace st->Exec("insert into m values (?, ?)", << 1, 2, 3 >>), "\n";
    trace st->Exec("insert into m values (?, ?)", << 4 >>), "\n";
    new r = st->Exec("select a, b from m");
    trace r->Len(), r[0], "\n";
  )zk");
  // Two markers, three values: the third is not used. One value: error 11,
  // and only that: the handler took it, and the Exec ends there.
  EXPECT_EQ(o.Code, Base + 11) << o.Err;
  EXPECT_EQ(o.Out, "1\nerror 11 ''\nEMPTY\n1<< 1, 2 >>\n");
}

// Long values: a 70000-character text comes back whole through the
// 32768-byte pieces, a 40000-character parameter goes at execution time,
// and 256 characters go as a long text where 255 do not.
TEST_F(Statements, LongValuesInPieces) {
  RunOutcome o = Script(Open() + R"zk(
    st->Exec("drop table if exists l");
    st->Exec("create table l (n integer, x text)");
    new sizes = << 255, 256, 32766, 40000, 70000 >>;
    for (new i = 0; i < sizes->Len(); i += 1) {
      new s = instance String(sizes[i]); s->SetString(65 + i);
      st->Exec("insert into l values (?, ?)", << i, s >>);
    }
    new r = st->Exec("select n, x, length(x) from l order by n");
    for (i = 0; i < r->Len(); i += 1) {
      new expect = instance String(sizes[i]); expect->SetString(65 + i);
      trace r[i][1]->Len(), " ", r[i][2], " ", r[i][1] == expect, "\n";
    }
  )zk");
  EXPECT_EQ(o.Code, 0) << o.Err;
  EXPECT_EQ(o.Out, "255 255 TRUE\n256 256 TRUE\n32766 32766 TRUE\n40000 40000 TRUE\n70000 70000 TRUE\n");
}

TEST_F(Statements, FiveThousandRowsInOneResult) {
  RunOutcome o = Script(Open() + R"zk(
    st->Exec("drop table if exists f");
    st->Exec("create table f (n integer)");
    ds->SetOption(102, 0);
    for (new i = 0; i < 5000; i += 1) st->Exec("insert into f values (?)", << i >>);
    ds->Commit();
    new r = st->Exec("select n from f order by n");
    trace r->Len(), " ", r[0][0], " ", r[4999][0], " ", r.ColName, "\n";
    trace st->Exec("update f set n = n + 1 where n < ?", << 10 >>), "\n";
  )zk");
  EXPECT_EQ(o.Code, 0) << o.Err;
  EXPECT_EQ(o.Out, "5000 0 4999 << n >>\n10\n");
}

TEST_F(Statements, SerializedValuesInBinaryColumns) {
  RunOutcome o = Script(Open() + R"zk(
    st->Exec("drop table if exists s");
    st->Exec("create table s (v blob)");
    st->Exec("insert into s values (?)", << << 1, "two", 3.5 >> >>);
    new r = st->Exec("select v from s");
    trace r[0][0], "\n";
    st->SetUnSerializeFlg(FALSE);
    r = st->Exec("select v from s");
    trace r[0][0]->Left(5), " ", st->GetUnSerializeFlg(), "\n";
  )zk");
  EXPECT_EQ(o.Code, 0) << o.Err;
  EXPECT_EQ(o.Out, "<< 1, two, 3.5 >>\nZKS20 FALSE\n");
}

TEST_F(Statements, OptionsAndSynchronousMode) {
  RunOutcome o = Script(Open() + R"zk(
    trace st->IsSync(), "\n";
    trace st->SetOption(13, 0), "\n";
    trace st->GetOption(0), "\n";
    st->SetOption(4, 1);
    trace st->IsSync(), "\n";
  )zk");
  EXPECT_EQ(o.Out.substr(0, 36), "TRUE\nerror 5 'Wrong Parameter Type'\n") << o.Err;
  EXPECT_NE(o.Out.find("\n0\n"), std::string::npos) << o.Out;
  EXPECT_EQ(o.Out.substr(o.Out.size() - 6), "FALSE\n") << o.Out;
}

// The driver's errors reach the script with their SQLSTATE and text, each
// once: the Exec that failed reports no error of its own after it.
TEST_F(Statements, DriverErrorsWithTheirStates) {
  RunOutcome o = Script(Open() + R"zk(
    st->Exec("drop table if exists u");
    st->Exec("create table u (k integer primary key)");
    st->Exec("selec 1");
    trace ds->CSQLState(), "|", ds->GetLastError(), "\n";
    st->Exec("insert into u values (?)", << 1 >>);
    st->Exec("insert into u values (?)", << 1 >>);
    trace ds->CSQLState(), "|", ds->GetLastError(), "\n";
    new fresh = instance OdbcStmt(ds);
    fresh->Fetch();
    trace ds->CSQLState(), "|", ds->SQLState(), "|", ds->GetSQLStateText(), "\n";
  )zk");
  EXPECT_EQ(o.Code, Base + 18) << o.Err;
  EXPECT_EQ(o.Out,
            "error 12 '[SQLite]near \"selec\": syntax error (1)'\n"
            "General error|[SQLite]near \"selec\": syntax error (1)\n"
            "error 12 '[SQLite]UNIQUE constraint failed: u.k (19)'\n"
            "General error|[SQLite]UNIQUE constraint failed: u.k (19)\n"
            "error 18 '[unixODBC][Driver Manager]Function sequence error'\n"
            "Function sequence error (DM)|4|S1010\n");
}

// A rowset of three rows comes in one ExtendedFetch as pairs [row, status];
// a String of 256 characters goes as a long text (the choice of binary for
// a String with a NUL inside is tested on the parameter buffers).
TEST_F(Statements, RowsetsAndTheKindsOfStrings) {
  RunOutcome o = Script(Open() + R"zk(
    st->Exec("drop table if exists rs");
    st->Exec("create table rs (n integer, v varchar(10))");
    for (new i = 1; i <= 4; i += 1) st->Exec("insert into rs values (?, ?)", << i, "v" >>);
    st->Prepare("select n, v from rs order by n");
    new r = st->BindColumn(3);
    trace st->ExtendedFetch(1, 0, TRUE), "\n";
    trace st->ExtendedFetch(r, 1, 0, FALSE), " ", r->Len(), " ", r[0], "\n";
    trace st->ExtendedFetch(r, 1, 0, FALSE), " ", r->Len(), "\n";
    new long = instance String(256); long->SetString(120);
    st->Exec("drop table if exists kinds");
    st->Exec("create table kinds (v)");
    st->Exec("insert into kinds values (?)", << long >>);
    st->Exec("insert into kinds values (?)", << "short" >>);
    new k = st->Exec("select typeof(v), length(v) from kinds order by rowid");
    for (i = 0; i < k->Len(); i += 1) trace k[i][0], " ", k[i][1], "\n";
  )zk");
  EXPECT_EQ(o.Code, 0) << o.Err;
  EXPECT_EQ(o.Out,
            "<< << << 1, v >>, 0 >>, << << 2, v >>, 0 >>, << << 3, v >>, 0 >> >>\n"
            "TRUE 1 << 4, v >>\nFALSE 1\ntext 256\ntext 5\n")
      << o.Err;
}

// A statement whose rows were fetched to the end (its cursor still open)
// takes a new text at once.
TEST_F(Statements, ANewTextClosesTheOpenCursor) {
  RunOutcome o = Script(Open() + R"zk(
    st->Exec("drop table if exists k");
    st->Exec("create table k (n integer)");
    st->Exec("insert into k values (?)", << 1 >>);
    st->Prepare("select n from k");
    new r = st->BindColumn();
    while (st->Fetch(r)) {}
    trace r->Len(), " ", st->Prepare("select count(*) from k"), " ", st->Fetch(), "\n";
  )zk");
  EXPECT_EQ(o.Code, 0) << o.Err;
  EXPECT_EQ(o.Out, "1 TRUE << << 1 >> >>\n") << o.Err;
}

TEST_F(Statements, ColumnDescriptionsAndAttributes) {
  RunOutcome o = Script(Open() + R"zk(
    st->Exec("drop table if exists c");
    st->Exec("create table c (id integer not null, name varchar(30))");
    st->Prepare("select id, name from c");
    new d = st->DescribeCol(1);
    trace d.Name, " ", d.DataType, " ", d.Precision, " ", d.Scale, " ", d.Nullable, "\n";
    new a = st->GetColAttributes(0);
    trace a.Name, " ", a.Type, " ", a.Table, " ", a.TypeName, " ", a.Nullable, " ", a.Unsigned, "\n";
    trace st->GetColAttributes(1, 1), " ", st->GetColAttributes(1, 2), " ", st->GetColAttributes(1, 10), "\n";
    st->GetColAttributes(0, 19);
  )zk");
  EXPECT_EQ(o.Code, Base + 11) << o.Err;
  EXPECT_EQ(o.Out, "name 12 30 0 1\nid 4 c INTEGER 0 FALSE\nname 12 TRUE\nerror 11 ''\n") << o.Err;
}

// The second data source reports text as the wide types: WString values
// go and come back wide, and a wide value is stored without a closing zero.
TEST_F(Statements, WideTextThroughTheWideSource) {
  RunOutcome o = Script(std::string("new ds = instance OdbcDs(\"") + odbcrig::OdbcRig::Dsn(odbcrig::kWideDsn) +
                        R"zk("); new st = instance OdbcStmt(ds);
    st->Exec("drop table if exists w");
    st->Exec("create table w (v varchar(20))");
    new text = instance WString("caf");
    st->Exec("insert into w values (?)", << text >>);
    new r = st->Exec("select v, length(v) from w");
    trace r.ColType[0], " ", r[0][1], " ", r[0][0] == text, "\n";
    new s = st->Exec("select count(*) from w where v = ?", << text >>);
    trace s[0][0], "\n";
    new e;
    new asked = st->Exec("select v from w", << e >>, << 0 >>, << -9 >>);
    trace asked.ColType[0], " ", asked[0][0] == text, " ", asked[0][0].Data->Len(), "\n";
  )zk");
  EXPECT_EQ(o.Code, 0) << o.Err;
  // The driver manager hands an old-style application the narrow type; asked
  // for the wide one, the column reads as a WString (3 units, 7 bytes).
  EXPECT_EQ(o.Out, "12 3 TRUE\n1\n-9 TRUE 7\n") << o.Err;
}

// A text run after an earlier result (read by Exec, or closed) meets no
// buffer of that result: Fetch only moves the cursor and GetData reads the
// new columns, where the earlier result's last row came back before.
TEST_F(Statements, AnEarlierResultLeavesNoValuesBehind) {
  RunOutcome o = Script(Open() + R"zk(
    st->Exec("drop table if exists sx");
    st->Exec("create table sx (a integer, b varchar(5))");
    st->Exec("insert into sx values (?, ?)", << 1, "one" >>);
    st->Exec("insert into sx values (?, ?)", << 2, "two" >>);
    new r = st->Exec("select a, b from sx order by a");
    st->Prepare("select b, a from sx order by a");
    trace st->Fetch(), " ", st->GetData(0), " ", st->GetData(1), "\n";
    st->Prepare("select a, b from sx order by a");
    st->BindColumn();
    trace st->Fetch(), "\n";
    st->Close();
    st->Prepare("select b, a from sx order by a desc");
    trace st->Fetch(), " ", st->GetData(0), " ", st->GetData(1), "\n";
  )zk");
  EXPECT_EQ(o.Code, 0) << o.Err;
  EXPECT_EQ(o.Out, "<< EMPTY >> one 1\n<< << 1, one >> >>\n<< EMPTY >> two 2\n") << o.Err;
}

// The driver's other column types: the declared type, the type the driver
// reports, and a value and a NULL read back by Exec (with the value's
// kind), by ExtendedFetch on a rowset of three (pairs [row, status]) and by
// GetData. A long binary column read by GetData after an Exec of the same
// statement came back empty while the earlier result's buffers were in use.
TEST_F(Statements, DeclaredTypesReadBackByEveryPath) {
  RunOutcome o = Script(Open() + R"zk(
    new declared = << "tinyint", "smallint", "bigint", "bit", "real", "float", "char(4)", "varbinary(8)",
                      "longvarbinary", "blob" >>;
    new values = << 7, -300, 1234567890123, TRUE, 1.25, 2.5, "ab", "bin", "long bin", "x" >>;
    new e;
    for (new i = 0; i < declared->Len(); i += 1) {
      st->Exec("drop table if exists ty");
      st->Exec(Printf("create table ty (n integer, v %s)", declared[i]));
      st->Exec("insert into ty values (?, ?)", << 1, values[i] >>);
      st->Exec("insert into ty values (?, ?)", << 2, e >>);
      new r = st->Exec("select v from ty order by n");
      trace declared[i], " ", r.ColType[0], " [", r[0][0], "] ", typeof(r[0][0]), " [", r[1][0], "] |";
      st->Prepare("select v from ty order by n"); st->BindColumn(3);
      trace " ", st->ExtendedFetch(1, 0, TRUE), " |";
      new one = instance OdbcStmt(ds);
      one->Prepare("select v from ty order by n");
      one->Fetch(); new g = one->GetData(0); one->Fetch();
      trace " [", g, "] ", typeof(g), " [", one->GetData(0), "]\n";
    }
  )zk");
  EXPECT_EQ(o.Code, 0) << o.Err;
  // The driver reports real and float as double, char(n) as varchar, and
  // hands bigint as text; a long column makes the rowset one row.
  EXPECT_EQ(o.Out,
            "tinyint -6 [\\0x7] char [EMPTY] | << << << \\0x7 >>, 0 >>, << << EMPTY >>, 0 >> >> | [\\0x7] char [EMPTY]\n"
            "smallint 5 [-300] int [EMPTY] | << << << -300 >>, 0 >>, << << EMPTY >>, 0 >> >> | [-300] int [EMPTY]\n"
            "bigint -5 [1234567890123] String [EMPTY] | << << << 1234567890123 >>, 0 >>, << << EMPTY >>, 0 >> >> |"
            " [1234567890123] String [EMPTY]\n"
            "bit -7 [TRUE] boolean [EMPTY] | << << << TRUE >>, 0 >>, << << EMPTY >>, 0 >> >> | [TRUE] boolean [EMPTY]\n"
            "real 8 [1.25] double [EMPTY] | << << << 1.25 >>, 0 >>, << << EMPTY >>, 0 >> >> | [1.25] double [EMPTY]\n"
            "float 8 [2.5] double [EMPTY] | << << << 2.5 >>, 0 >>, << << EMPTY >>, 0 >> >> | [2.5] double [EMPTY]\n"
            "char(4) 12 [ab] String [EMPTY] | << << << ab >>, 0 >>, << << EMPTY >>, 0 >> >> | [ab] String [EMPTY]\n"
            "varbinary(8) -3 [bin] String [EMPTY] | << << << bin >>, 0 >>, << << EMPTY >>, 0 >> >> | [bin] String [EMPTY]\n"
            "longvarbinary -4 [long bin] String [EMPTY] | << << << long bin >>, 0 >> >> | [long bin] String [EMPTY]\n"
            "blob -2 [x] String [EMPTY] | << << << x >>, 0 >>, << << EMPTY >>, 0 >> >> | [x] String [EMPTY]\n")
      << o.Err;
}

// A binding the driver refuses half way (it has no GUIDs) is taken back
// whole: Fetch only moves the cursor and GetData reads every column, where
// the columns after the refused one had no buffers at all.
TEST_F(Statements, ARefusedBindingIsTakenBackWhole) {
  RunOutcome o = Script(Catching() + "new ds = instance OdbcDs(\"" + MainDsn() + "\"); new st = instance OdbcStmt(ds);\n" +
                        R"zk(
    st->Exec("drop table if exists pb");
    st->Exec("create table pb (a varchar(10), b varchar(10), c varchar(10))");
    st->Exec("insert into pb values (?, ?, ?)", << "x", "y", "z" >>);
    st->Prepare("select a, b, c from pb");
    new r = st->BindColumn(1, << 12, -11, 12 >>);
    trace r.ColType, " ", st->Fetch(), " ", st->GetData(0), st->GetData(1), st->GetData(2), "\n";
  )zk");
  EXPECT_EQ(o.Code, Base + 17) << o.Err;
  EXPECT_EQ(o.Out, "sql 17: [SQLite]invalid type -11\n<< 12, -11, EMPTY >> << EMPTY >> xyz\n") << o.Err;
}

// SQLite keeps values longer than a column's declared size, and reports a
// column without a size as 255 characters wide: such a value comes back
// whole by Exec, Fetch and GetData, where it was cut at the declared size.
// Rows of a rowset keep what their element holds.
TEST_F(Statements, ValuesBeyondTheDeclaredSizeComeBackWhole) {
  RunOutcome o = Script(Open() + R"zk(
    st->Exec("drop table if exists pc");
    st->Exec("create table pc (u, v varchar, w varchar(3), b varbinary(2))");
    global whole = instance String(600); whole->SetString(65);
    st->Exec("insert into pc values (?, ?, ?, ?)", << whole, whole, "abcdef", "binary" >>);
    global Show = <| param row; trace row[0] == whole, " ", row[1] == whole, " ", row[2], " ", row[3], "\n"; |>;
    new r = st->Exec("select u, v, w, b from pc");
    trace r.ColType, "\n";
    Show(r[0]);
    st->Prepare("select u, v, w, b from pc"); r = st->BindColumn(); st->Fetch(r); Show(r[0]);
    new one = instance OdbcStmt(ds);
    one->Prepare("select u, v, w, b from pc"); one->Fetch();
    Show(<< one->GetData(0), one->GetData(1), one->GetData(2), one->GetData(3) >>);
    st->Prepare("select u, v, w, b from pc"); st->BindColumn(3);
    new rows = st->ExtendedFetch(1, 0, FALSE);
    trace rows[0][0]->Len(), " ", rows[0][1]->Len(), " ", rows[0][2], " ", rows[0][3], "\n";
  )zk");
  EXPECT_EQ(o.Code, 0) << o.Err;
  EXPECT_EQ(o.Out,
            "<< 12, 12, 12, -3 >>\nTRUE TRUE abcdef binary\nTRUE TRUE abcdef binary\nTRUE TRUE abcdef binary\n"
            "255 255 abc bi\n")
      << o.Err;
}

// On the wide source a wide value longer than the column's declared size
// comes back whole as well, by Exec and by GetData.
TEST_F(Statements, WideValuesBeyondTheDeclaredSize) {
  RunOutcome o = Script(std::string("new ds = instance OdbcDs(\"") + odbcrig::OdbcRig::Dsn(odbcrig::kWideDsn) +
                        R"zk("); new st = instance OdbcStmt(ds);
    st->Exec("drop table if exists wc");
    st->Exec("create table wc (v varchar(3))");
    new text = instance WString("wider than three");
    st->Exec("insert into wc values (?)", << text >>);
    new e;
    new r = st->Exec("select v from wc", << e >>, << 0 >>, << -9 >>);
    trace r.ColType[0], " ", r[0][0] == text, "\n";
    st->Prepare("select v from wc"); st->Fetch();
    new g = st->GetData(0);
    trace typeof(g), " ", g == "wider than three", "\n";
  )zk");
  EXPECT_EQ(o.Code, 0) << o.Err;
  // GetData takes the type the driver manager reports: the narrow one.
  EXPECT_EQ(o.Out, "-9 TRUE\nString TRUE\n") << o.Err;
}

}  // namespace
