// Cursor names, positioning within a rowset and the full description of
// result columns, through scripts on the rig's SQLite data source.
#include <string>

#include "SqlTestSupport.h"

namespace {

using sqltest::RunOutcome;
using sqltest::SqlFixture;

class Cursors : public SqlFixture {
 protected:
  // `ds` and `st` on the main data source, a table of four rows, and
  // Catching()'s handlers.
  std::string Open() const {
    return Catching() + "new ds = instance OdbcDs(\"" + MainDsn() + "\"); new st = instance OdbcStmt(ds);\n" + R"zk(
      st->Exec("drop table if exists cur");
      st->Exec("create table cur (id integer not null, name varchar(30), price double)");
      new names = << "one", "two", "three", "four" >>;
      for (new i = 1; i <= 4; i += 1) st->Exec("insert into cur values (?, ?, ?)", << i, names[i - 1], i * 1.5 >>);
    )zk";
  }
};

// The driver manager makes a name for every statement; the SQLite driver
// takes no name of the script's, and a statement that has run a text
// without a result is refused before the driver is asked.
TEST_F(Cursors, NamesAndTheirRefusals) {
  RunOutcome o = Script(Open() + R"zk(
    new named = instance OdbcStmt(ds);
    new given = named->GetCursorName();
    trace typeof(given), " ", given->Left(4), " ", given != instance OdbcStmt(ds)->GetCursorName(), "\n";
    named->SetCursorName("orders_cursor");
    trace ds->SQLState(), " ", ds->GetSQLStateText(), " ", named->GetCursorName() == given, "\n";
    st->SetCursorName("late");
    trace ds->SQLState(), " ", ds->GetSQLStateText(), "\n";
  )zk");
  EXPECT_EQ(o.Code, Base + 23) << o.Err;
  EXPECT_EQ(o.Out,
            "String CUR_ TRUE\n"
            "sql 23: [unixODBC][Driver Manager]Driver does not support this function\n8 IM001 TRUE\n"
            "sql 23: [unixODBC][Driver Manager]Invalid cursor state\n35 24000\n")
      << o.Err;
}

// Positioning needs a fetched rowset (before one the driver manager
// refuses it); a row beyond the rowset is the driver's error. Both are
// reported as code 22.
TEST_F(Cursors, PositionWithinTheRowset) {
  RunOutcome o = Script(Open() + R"zk(
    st->Prepare("select id, name from cur order by id");
    new r = st->BindColumn(3);
    st->SetPos(1, 0, 0);
    trace ds->SQLState(), "\n";
    trace st->ExtendedFetch(1, 0, FALSE)->Len(), "\n";
    st->SetPos(1, 0, 0);
    trace ds->GetLastError(), "|\n";
    st->SetPos(9, 0, 0);
  )zk");
  EXPECT_EQ(o.Code, Base + 22) << o.Err;
  EXPECT_EQ(o.Out,
            "sql 22: [unixODBC][Driver Manager]Invalid cursor state\n35\n3\n|\n"
            "sql 22: [SQLite]row out of range\n")
      << o.Err;
}

// All eighteen attributes of each column in one record, and a column the
// result does not have: code 15 with the driver's text, for the record
// (made all the same, its fields empty) and for the description alike.
TEST_F(Cursors, EveryAttributeOfAColumn) {
  RunOutcome o = Script(Open() + R"zk(
    st->Prepare("select id, name, price from cur");
    for (new c = 0; c < 3; c += 1) {
      new a = st->GetColAttributes(c);
      trace a.AutoIncrement, "|", a.CaseSensitive, "|", a.DisplaySize, "|", a.Label, "|", a.Length, "|", a.Money, "|",
            a.Name, "|", a.Nullable, "|[", a.Owner, "]|", a.Precision, "|[", a.Qualifier, "]|", a.Scale, "|",
            a.Searchable, "|", a.Table, "|", a.Type, "|", a.TypeName, "|", a.Unsigned, "|", a.Updatable, "\n";
    }
    new bad = st->GetColAttributes(7);
    trace typeof(bad), " ", bad.Name, "\n";
    st->DescribeCol(7);
  )zk");
  EXPECT_EQ(o.Code, Base + 15) << o.Err;
  // The driver calls every column unsigned but the integer one.
  EXPECT_EQ(o.Out,
            "FALSE|TRUE|10|id|10|FALSE|id|0|[]|10|[]|0|3|cur|4|INTEGER|FALSE|TRUE\n"
            "FALSE|TRUE|30|name|30|FALSE|name|1|[]|30|[]|0|3|cur|12|varchar|TRUE|TRUE\n"
            "FALSE|TRUE|54|price|54|FALSE|price|1|[]|15|[]|0|3|cur|8|double|TRUE|TRUE\n"
            "sql 15: [SQLite]invalid column\nSQLColumnAttr EMPTY\nsql 15: [SQLite]invalid column\n")
      << o.Err;
}

// The rowset size a script sets as a statement option is the driver's:
// a later binding for fewer rows sets it back, so that each ExtendedFetch
// brings only the rows the buffers hold (three rows into the buffers of
// one wrote past them and skipped two rows of the result).
TEST_F(Cursors, RowsetSizeOptionAndTheBuffers) {
  RunOutcome o = Script(Open() + R"zk(
    st->SetOption(9, 3);
    st->Prepare("select id, name from cur order by id");
    st->BindColumn();
    trace st->ExtendedFetch(1, 0, FALSE), " ", st->ExtendedFetch(1, 0, FALSE), "\n";
    st->Prepare("select id, name from cur order by id");
    st->BindColumn(2);
    st->SetOption(9, 4);
    trace st->ExtendedFetch(1, 0, FALSE), " ", st->GetOption(9), "\n";
    st->SetOption(9, 1);
    trace st->ExtendedFetch(1, 0, FALSE), "\n";
  )zk");
  EXPECT_EQ(o.Code, 0) << o.Err;
  EXPECT_EQ(o.Out, "<< << 1, one >> >> << << 2, two >> >>\n<< << 1, one >>, << 2, two >> >> 2\n<< << 3, three >> >>\n")
      << o.Err;
}

}  // namespace
