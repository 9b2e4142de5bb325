// The result object and the casts of script values to SQL types, through
// scripts on a processor with SqlLink loaded.
#include <string>

#include "SqlTestSupport.h"

namespace {

using sqltest::RunOutcome;
using sqltest::SqlFixture;

// Keeps script errors from ending a test, so that one output shows both the error code and the
// value after the failed cast.
class Casts : public SqlFixture {
 protected:
  // Runs the lines with a handler that prints core errors as
  // "error <code>" and goes on.
  RunOutcome Cast(const std::string& lines) {
    // The handlers are registered ahead of the test's lines and for these four errors only;
    // another error stays pending and shows in the outcome's Code and Err.
    return Script(
        "global onCastError; onCastError = <| param code, text; trace \"error \", code, \"\\n\"; |>;\n"
        "handler ERR_CASTING_ERROR, onCastError; handler ERR_OUT_OF_VECTOR, onCastError;\n"
        "handler ERR_WRONG_PARAMETERS, onCastError; handler ERR_MUST_BE_BOOLEAN, onCastError;\n" +
        lines);
  }
};

// A refused cast leaves the value as it was, which is why the error rows print the old value after
// the code. For -3 a vector is turned into bytes only when the third argument is TRUE; without it
// the vector stays, and a 1 in its place is error 73. The last row shows the byte order of -11:
// 00112233, 4455 and 6677 come out reversed group by group, the remaining eight bytes in written
// order.
TEST_F(Casts, EachTypeAsTheTableSays) {
  const struct {
    const char* lines;
    const char* out;
  } cases[] = {
      {"new v = \"12\"; SQLCast(4, v); trace v + 1;", "13"},
      {"new v = << 1 >>; SQLCast(4, v); trace v;", "error 5\n<< 1 >>"},
      {"new v = TRUE; SQLCast(12, v); trace v, \"|\", v->Len();", "TRUE|4"},
      {"new v = 7; SQLCast(12, v); trace v + 1;", "8"},
      {"new v = << 1, 2 >>; SQLCast(-3, v, TRUE); trace v->Left(5);", "ZKS20"},
      {"new v = << 1, 2 >>; SQLCast(-3, v); trace v;", "<< 1, 2 >>"},
      {"new v = instance TimeDate(8, 9, 10, 0, 4, 7, 2001); SQLCast(9, v); trace v->Print();", "04/07/2001"},
      {"new v = 5; SQLCast(9, v); trace v;", "error 5\n5"},
      {"new v = \"3.5\"; SQLCast(8, v); trace v * 2;", "7"},
      {"new v = \"TRUE\"; SQLCast(-7, v); trace v;", "TRUE"},
      {"new v = 0; SQLCast(-7, v); trace v;", "FALSE"},
      {"new v = << 1 >>; SQLCast(-7, v); trace v;", "error 5\n<< 1 >>"},
      {"new v = \"AB\"; SQLCast(-6, v); trace v + 0;", "65"},
      {"new v = 1; SQLCast(-5, v); trace v;", "error 3\n1"},
      {"new v; SQLCast(4, v); trace v;", "EMPTY"},
      {"new v = 1; SQLCast(-3, v, 1); trace v;", "error 73\n1"},
      {"new v = \"00112233-4455-6677-8899-aabbccddeeff\"; SQLCast(-11, v);"
       "for (new i = 0; i < v->Len(); i += 1) trace Printf(\"%02x\", v->GetByte(i));",
       "33221100554477668899aabbccddeeff"},
  };
  for (const auto& c : cases) {
    RunOutcome o = Cast(c.lines);
    EXPECT_EQ(o.Out, c.out) << c.lines << "\n" << o.Err;
  }
}

// Two types against three values: the lengths disagree, so error 8 comes and b prints unchanged.
TEST_F(Casts, CastVectorStopsAtTheFirstFailure) {
  RunOutcome o = Cast("new a = << 1, 2 >>; new b = << 1, 2, 3 >>; SQLCastVector(a, b); trace b, \"\\n\";");
  EXPECT_EQ(o.Out, "error 8\n<< 1, 2, 3 >>\n") << o.Err;
}

// Uses Script directly, because the handlers Cast adds would take the error. The vector is global
// so that a second script can still print it after the first one failed.
TEST_F(Casts, CastVectorNamesTheFailingParameter) {
  // Without a handler the error stays pending: the loop stops there and
  // the warning names the parameter.
  RunOutcome o = Script("global v = << \"4\", << 1 >>, \"6\" >>; SQLCastVector(<< 4, 4, 4 >>, v);");
  EXPECT_EQ(o.Code, 5);
  // Parameters are counted from 1 in the warning: the vector << 1 >> at index 1 is number 2.
  EXPECT_NE(o.Err.find("parameter number 2"), std::string::npos) << o.Err;
  EXPECT_EQ(Script("trace v;").Out, "<< 4, << 1 >>, 6 >>");
}

// A name alone answers the column's index, or -1 when unknown; a name with a row reaches the cell,
// so the assignment changes r[0][1], row first. Cast on a row goes by the column types, and on a
// single value by the column given: column 2 of two is error 8, and an unknown name with a row
// error 3.
TEST_F(Casts, ResultColumnsByName) {
  RunOutcome o = Cast(R"zk(
    new r = instance SQLResult(2);
    r.ColName[0] = "id"; r.ColName[1] = "name"; r.ColType[0] = 4; r.ColType[1] = 12;
    new e; r->AppendByMove(<< 1, "one" >>); r->AppendByMove(<< e, e >>);
    trace r("name"), " ", r("nope"), " ", r->GetType("name"), "\n";
    r("name", 0) = "uno";
    trace r[0][1], "[", r->PrintField("name", 1), "][", r->PrintField(0, 0), "]\n";
    new row = << "5", TRUE >>; r->Cast(row); trace row[0] + 1, " ", row[1], "\n";
    new x = "9"; r->Cast(x, 0); trace x + 1, "\n";
    r->Cast(x, 2);
    r("nope", 0);
  )zk");
  EXPECT_EQ(o.Out, "1 -1 12\nuno[][1]\n6 TRUE\n10\nerror 8\nerror 3\n") << o.Err;
}

}  // namespace
