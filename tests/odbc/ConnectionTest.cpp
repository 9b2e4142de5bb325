// OdbcDs on the rig's SQLite data sources, as scripts use it: connecting,
// the error state of a failing call with its SQLSTATE, options,
// information, transactions, the flags, copies and reconnection.
#include <string>

#include "RigSql.h"
#include "SqlTestSupport.h"

namespace {

using sqltest::RunOutcome;
using sqltest::SqlFixture;

// Runs small scripts against the rig's SQLite data sources and compares everything they print.
// Errors raised on the way appear in the same text as lines of the form "sql code: message" or
// "core code: message", so a comparison fixes their order among the traces as well as their
// wording. Most tests build their own OdbcDs inside one script; the transaction test instead keeps
// one in a global variable, because it alternates between scripts and native calls on the same
// connection.
TEST_F(SqlFixture, SmokeConnect) {
  RunOutcome o = Script("new ds = instance OdbcDs(\"" + MainDsn() + "\"); trace ds->GetInfo(17), \"\\n\";");
  EXPECT_EQ(o.Code, 0);
  EXPECT_EQ(o.Out, "SQLite\n") << o.Err;
}

// The failed constructor still leaves an object that can be asked for its error: SQLSTATE IM002,
// which SQLState() gives as index 20. Disconnect answers TRUE although nothing was opened, since a
// connection that is not open counts as closed.
TEST_F(SqlFixture, UnknownDataSourceFailsWithTheDriverManagersText) {
  const std::string out = Traced(
                                 "new ds = instance OdbcDs(\"DSN=NoSuchSource;\");\n"
                                 "trace ds->GetSQLStateText(), \" \", ds->SQLState(), \"\\n\";\n"
                                 "trace ds->Disconnect(), \"\\n\";\n");
  EXPECT_EQ(out,
            "sql 2: [unixODBC][Driver Manager]Data source name not found and no default driver specified\n"
            "IM002 20\n"
            "TRUE\n");
}

// The text of a script that connects `ds` to the main data source.
std::string Connected() { return "new ds = instance OdbcDs(\"" + odbcrig::OdbcRig::Dsn(odbcrig::kMainDsn) + "\");\n"; }

// Type 17 is a text, while 1 and 81 are a short and a long number in the driver's interface; both
// widths reach the script as int.
TEST_F(SqlFixture, InformationByKind) {
  EXPECT_EQ(Traced(Connected() +
                   "trace ds->GetInfo(17), \" \", typeof(ds->GetInfo(17)), \"\\n\";\n"
                   "trace typeof(ds->GetInfo(1)), \" \", typeof(ds->GetInfo(81)), \"\\n\";\n"
                   "trace ds->GetODBCVersion(), \"\\n\";\n"),
            "SQLite String\nint int\n03.52\n");
}

// Types of 116 and more fail with error 6 both ways: with the driver
// manager's message where it refuses the type, with "Unknown InfoType ID"
// where it answers it.
TEST_F(SqlFixture, InformationTypeAbove115IsError6) {
  const std::string refused = Traced(Connected() + "ds->GetInfo(116); trace ds->GetSQLStateText(), \"\\n\";\n");
  EXPECT_EQ(refused, "sql 6: [SQLite]unsupported info option 116\nS1C00\n");
  EXPECT_EQ(Traced(Connected() + "ds->GetInfo(10000); trace ds->GetLastError(), \"\\n\";\n"),
            "sql 6: Unknown InfoType ID\nUnknown InfoType ID\n");
}

// Function 0 asks for the whole table, a Vector of 100 flags indexed by function number, so
// all[13] and GetFunctions(13) must agree. A number far outside the table, 999, still answers a
// boolean.
TEST_F(SqlFixture, FunctionsOfTheDriver) {
  EXPECT_EQ(Traced(Connected() +
                   "new all = ds->GetFunctions(0);\n"
                   "trace typeof(all), \" \", all->Len(), \" \", all[13], \" \", typeof(all[99]), \"\\n\";\n"
                   "trace ds->GetFunctions(13), \" \", typeof(ds->GetFunctions(999)), \"\\n\";\n"),
            "Vector 100 TRUE boolean\nTRUE boolean\n");
}

// Both directions report code 5 but with different texts: setting option 200 gives the fixed
// "Wrong Parameter Type" and answers EMPTY, while reading it passes on the driver's own message,
// which then replaces the earlier last error.
TEST_F(SqlFixture, UnknownOptionIsWrongParameterType) {
  EXPECT_EQ(Traced(Connected() +
                   "trace ds->SetOption(200, 1), \"\\n\";\n"
                   "trace ds->GetLastError(), \"\\n\";\n"
                   "ds->GetOption(200); trace ds->GetLastError(), \"\\n\";\n"),
            "sql 5: Wrong Parameter Type\nEMPTY\nWrong Parameter Type\n"
            "sql 5: [SQLite]unsupported connect option 200\n[SQLite]unsupported connect option 200\n");
}

// Option 102 is auto-commit, on for a new connection. The arguments of trace are evaluated from
// left to right, so the one line shows 1 before the change, TRUE for the change and 0 after it.
TEST_F(SqlFixture, OptionsReadBackByKind) {
  EXPECT_EQ(Traced(Connected() +
                   "trace ds->GetOption(102), \" \", ds->SetOption(102, 0), \" \", ds->GetOption(102), \"\\n\";\n"
                   "trace typeof(ds->GetOption(105)), \"\\n\";\n"),
            "1 TRUE 0\nString\n");
}

// With auto-commit off, RollBack undoes an insert and Commit keeps one.
TEST_F(SqlFixture, TransactionsEndByRollBackAndCommit) {
  // The table may be left from an earlier run, so it is created only if absent and then emptied;
  // the counts below rely on starting from zero rows.
  ASSERT_TRUE(rigsql::ExecOn(MainDsn(), "CREATE TABLE IF NOT EXISTS tx (n INTEGER)"));
  ASSERT_TRUE(rigsql::ExecOn(MainDsn(), "DELETE FROM tx"));
  // The global variable keeps the connection, with auto-commit off, alive after this script ends,
  // for the scripts and native calls that follow.
  ASSERT_EQ(Traced("global keep = instance OdbcDs(\"" + MainDsn() + "\"); trace keep->SetOption(102, 0), \"\\n\";"),
            "TRUE\n");
  Variable* ds = P->GetGlobalVar("keep");
  ASSERT_NE(ds, nullptr);
  // The inserts must go through the script object's own handle: a row inserted over another
  // connection would lie outside the transaction that RollBack and Commit end.
  void* hdbc = rigsql::ConnectionHandle(ds->GetAssID());
  ASSERT_NE(hdbc, nullptr);
  EXPECT_EQ(rigsql::Exec(hdbc, "INSERT INTO tx VALUES (1)"), 0);
  EXPECT_EQ(Traced("trace keep->RollBack(), \"\\n\";"), "TRUE\n");
  EXPECT_EQ(rigsql::QueryNumber(MainDsn(), "SELECT COUNT(*) FROM tx"), 0);
  EXPECT_EQ(rigsql::Exec(hdbc, "INSERT INTO tx VALUES (2)"), 0);
  EXPECT_EQ(Traced("trace keep->Commit(), \"\\n\";"), "TRUE\n");
  EXPECT_EQ(rigsql::QueryNumber(MainDsn(), "SELECT COUNT(*) FROM tx"), 1);
  // The value 2 shows that the one remaining row is the committed one and not the row rolled back
  // before.
  EXPECT_EQ(rigsql::QueryNumber(MainDsn(), "SELECT n FROM tx"), 2);
  // Disconnecting inside an open transaction rolls it back and closes.
  EXPECT_EQ(rigsql::Exec(hdbc, "INSERT INTO tx VALUES (3)"), 0);
  EXPECT_EQ(Traced("trace keep->Disconnect(), \"\\n\";"), "TRUE\n");
  EXPECT_EQ(rigsql::QueryNumber(MainDsn(), "SELECT COUNT(*) FROM tx"), 1);
}

TEST_F(SqlFixture, ErrorStateOfAFailingCall) {
  const std::string out = Traced(Connected() +
                                 "trace ds->GetRetCode(), \" [\", ds->GetSQLStateText(), \"] \", ds->SQLState(), \" \", "
                                 "ds->CSQLState(), \"\\n\";\n"
                                 "ds->GetInfo(116);\n"
                                 "trace ds->GetRetCode(), \" \", ds->GetSQLStateText(), \" \", ds->SQLState(), \" \", "
                                 "ds->CSQLState(), \"\\n\";\n");
  // The error line of GetInfo(116) stands between the two traced lines, so the second is found by
  // its leading return code -1. The state goes from 0 with an empty SQLSTATE to S1C00, index 12.
  const size_t second = out.find("\n-1 ");
  ASSERT_NE(second, std::string::npos) << out;
  EXPECT_EQ(out.substr(0, out.find('\n')), "0 [] 0 Unknown SQL State");
  EXPECT_EQ(out.substr(second + 1), "-1 S1C00 12 Driver not capable\n");
}

// The semicolon inside the quoted literal must come back untouched.
TEST_F(SqlFixture, NativeSqlAnswersTheDriversText) {
  EXPECT_EQ(Traced(Connected() + "trace \"[\", ds->NativeSql(\"SELECT 'a;b' FROM t\"), \"]\\n\";\n"),
            "[SELECT 'a;b' FROM t]\n");
}

// The flag starts as TRUE and follows each setting, but ReConnect puts it back to TRUE even after
// FALSE was set. SQLite counts as neither Oracle nor Access.
TEST_F(SqlFixture, FlagsAndTheirReset) {
  EXPECT_EQ(Traced(Connected() +
                   "trace ds->GetUnSerializeFlg(), \" \";\n"
                   "ds->SetUnSerializeFlg(FALSE); trace ds->GetUnSerializeFlg(), \" \";\n"
                   "ds->SetUnSerializeFlg(TRUE); trace ds->GetUnSerializeFlg(), \"\\n\";\n"
                   "ds->SetUnSerializeFlg(FALSE); ds->ReConnect(); trace ds->GetUnSerializeFlg(), \" \", ds->GetInfo(17), \"\\n\";\n"
                   "trace ds->IsOracle(), \" \", ds->IsAccess(), \"\\n\";\n"),
            "TRUE FALSE TRUE\nTRUE SQLite\nFALSE FALSE\n");
}

// The source is disconnected before the copy is first used, so the answer can only come from a
// connection of the copy's own. Initialising a variable from the copy gives a working object too.
TEST_F(SqlFixture, CopiesReconnectOnTheirOwn) {
  EXPECT_EQ(Traced(Connected() +
                   "new other = instance OdbcDs(ds);\n"
                   "ds->Disconnect();\n"
                   "trace other->GetInfo(17), \"\\n\";\n"
                   "new third = other; trace third->GetInfo(17), \"\\n\";\n"),
            "SQLite\nSQLite\n");
}

// Information type 2 is the data source name, which tells the two sources apart although the
// driver is the same. The object is disconnected before it connects again.
TEST_F(SqlFixture, ConnectToAnotherSourceOnTheSameObject) {
  EXPECT_EQ(Traced("new ds = instance OdbcDs();\n"
                   "trace ds->ConnectTo(\"DSN=ZelkRigWide;\"), \" \", ds->GetInfo(2), \"\\n\";\n"
                   "trace ds->Disconnect(), \" \", ds->ConnectTo(\"" + MainDsn() + "\"), \" \", ds->GetInfo(2), \"\\n\";\n"),
            "TRUE ZelkRigWide\nTRUE TRUE ZelkRig\n");
}

// A window argument that is no object, or an object without a window.
TEST_F(SqlFixture, ConnectToWithAWindowThatIsNone) {
  EXPECT_EQ(Traced("new ds = instance OdbcDs();\n"
                   "ds->ConnectTo(\"" + MainDsn() + "\", 5);\n"
                   "ds->ConnectTo(\"" + MainDsn() + "\", instance Odbc());\n"),
            "core 40: \ncore 43: GWnd\ncore 43: GWnd\n");
}

// Without an Odbc in OdbcDs::ODBC the object gets no connection.
TEST_F(SqlFixture, MissingEnvironmentIsError43) {
  // With the environment replaced by 0, construction reports the missing Odbc, and the later
  // method call reports a missing OdbcDs because the object has no connection behind it. Assigning
  // a new Odbc is enough for the next object to connect.
  EXPECT_EQ(Traced("OdbcDs::ODBC = 0;\n"
                   "new ds = instance OdbcDs();\n"
                   "ds->GetLastError();\n"
                   "OdbcDs::ODBC = instance Odbc();\n"
                   "trace instance OdbcDs(\"" + MainDsn() + "\")->GetInfo(17), \"\\n\";\n"),
            "core 43: Odbc\ncore 43: OdbcDs\nSQLite\n");
}

}  // namespace
