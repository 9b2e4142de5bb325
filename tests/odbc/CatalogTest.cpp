// The catalog lists of OdbcDs on a fixture database of the rig: tables, a
// view, primary and foreign keys, an index, the driver's types and columns.
#include <string>

#include "SqlTestSupport.h"

namespace {

using sqltest::RunOutcome;
using sqltest::SqlFixture;

class Catalogs : public SqlFixture {
 protected:
  // The fixture tables, made afresh, and a handler that prints the
  // module's errors.
  std::string Open() const {
    return "new ds = instance OdbcDs(\"" + MainDsn() + "\"); new st = instance OdbcStmt(ds);\n" + R"zk(
      global onError; onError = <| param code, text; trace "error ", code - ERR_SQL_ALLOC_CONNECT, "\n"; |>;
      handler ERR_SQL_PARAMETERS, onError; handler ERR_SQL_GETTABLE, onError;
      st->Exec("drop view if exists adults"); st->Exec("drop table if exists pets");
      st->Exec("drop table if exists owners");
      st->Exec("create table owners (id integer primary key, name varchar(30) not null, age integer)");
      st->Exec("create table pets (pid integer, owner integer references owners(id), kind varchar(10), primary key (pid))");
      st->Exec("create index pets_kind on pets (kind desc)");
      st->Exec("create view adults as select name from owners where age >= 18");
    )zk";
  }
};

TEST_F(Catalogs, TablesViewsAndKeys) {
  RunOutcome o = Script(Open() + R"zk(
    new t = ds->GetTablesList();
    // Other tests of the program may have left tables of their own.
    for (new i = 0; i < t->Len(); i += 1)
      if (t[i].Name == "owners" || t[i].Name == "pets")
        trace t[i].Name, " ", t[i].Type, " [", t[i].Remarks, "] ", t[i].ColumnList, "\n";
    new same = ds->GetTablesList("", "", "");
    trace same->Len() == t->Len(), "\n";
    new v = ds->GetViewesList();
    trace v->Len(), " ", v[0].Name, " ", v[0].Type, "\n";
    trace ds->GetViewesList("", "", "nothing")->Len(), "\n";
    new pk = ds->GetPrimaryKeys("", "", "pets");
    trace pk->Len(), " ", pk[0].Name, " ", pk[0].ColumnName, " ", pk[0].ColumnSeq, "\n";
    new fk = ds->GetForeignKeys("", "", "pets");
    trace fk->Len(), " ", fk[0].PkName, ".", fk[0].PkColumnName, " <- ", fk[0].FkName, ".", fk[0].FkColumnName, " ",
          fk[0].ColumnSeq, "\n";
  )zk");
  EXPECT_EQ(o.Code, 0) << o.Err;
  EXPECT_EQ(o.Out,
            "owners TABLE [EMPTY] EMPTY\npets TABLE [EMPTY] EMPTY\nTRUE\n1 adults VIEW\n0\n1 pets pid 1\n"
            "1 owners.id <- pets.owner 1\n")
      << o.Err;
}

TEST_F(Catalogs, ColumnsStatisticsAndTypes) {
  RunOutcome o = Script(Open() + R"zk(
    new c = ds->GetColumns("owners");
    for (new i = 0; i < c->Len(); i += 1)
      trace c[i].Name, " ", c[i].DataType, " ", c[i].TypeName, " ", c[i].Precision, " ", c[i].Nullable, " ",
            c[i].Scale, " ", c[i].Radix, " ", c[i].Remarks, "\n";
    new s = ds->GetStatistic("", "", "pets", 1, 0);
    for (i = 0; i < s->Len(); i += 1)
      trace s[i].Type, " ", s[i].IndexName, " ", s[i].ColumnName, " ", s[i].SeqInIndex, " ", s[i].NonUnique, " ", s[i].Collation, "\n";
    new types = ds->GetTypeInfo(4);
    trace types->Len() > 0, " ", types[0].DataType, "\n";
    ds->GetColumns("");
    ds->GetStatistic("", "", "", 1, 0);
  )zk");
  EXPECT_EQ(o.Code, Base + 11) << o.Err;
  // The driver lists the table's indexes (no row of table statistics).
  EXPECT_EQ(o.Out,
            "id 4 INTEGER 9 TRUE 10 0 EMPTY\nname 12 varchar(30) 30 FALSE 10 0 EMPTY\nage 4 INTEGER 9 TRUE 10 0 EMPTY\n"
            "3 sqlite_autoindex_0 pid 1 FALSE A\n3 pets_kind kind 1 TRUE A\nTRUE 4\nerror 11\nerror 11\n")
      << o.Err;
}

// Privileges and the row-identifying columns; numbers the driver leaves
// NULL (the cardinality and pages of index rows) read as empty values, not
// as what an earlier row held.
TEST_F(Catalogs, PrivilegesSpecialColumnsAndNullNumbers) {
  RunOutcome o = Script(Open() + R"zk(
    new p = ds->GetTablePrivelegesList("", "", "owners");
    for (new i = 0; i < p->Len(); i += 1)
      trace p[i].Name, " [", p[i].Grantor, "] [", p[i].Grantee, "] ", p[i].Privileges, " ", p[i].IsGrantable, "\n";
    new sc = ds->GetSpecialColumns(1, "", "", "pets", 0, 1);
    for (i = 0; i < sc->Len(); i += 1)
      trace sc[i].Scope, " ", sc[i].ColumnName, " ", sc[i].DataType, " ", sc[i].TypeName, " ", sc[i].PseudoColumn, "\n";
    new s = ds->GetStatistic("", "", "pets", 1, 0);
    for (i = 0; i < s->Len(); i += 1) trace s[i].Cardinality, " ", s[i].Pages, "\n";
    ds->GetSpecialColumns(1, "", "", "", 0, 1);
  )zk");
  EXPECT_EQ(o.Code, Base + 11) << o.Err;
  // The driver grants every privilege with empty names of grantor and
  // grantee and no grantable flag.
  EXPECT_EQ(o.Out,
            "owners [] [] DELETE EMPTY\nowners [] [] INSERT EMPTY\nowners [] [] REFERENCES EMPTY\n"
            "owners [] [] SELECT EMPTY\nowners [] [] UPDATE EMPTY\n2 _ROWID_ 4 integer 2\n"
            "EMPTY EMPTY\nEMPTY EMPTY\nerror 11\n")
      << o.Err;
}

}  // namespace
