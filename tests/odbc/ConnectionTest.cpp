// The environment and connection objects on the rig's SQLite data source:
// connecting, the error state of a failing call, transactions and the
// driver's capabilities read once a connection is open.
#include <string>

#include "SqlTestSupport.h"

namespace {

using sqltest::RunOutcome;
using sqltest::SqlFixture;

TEST_F(SqlFixture, SmokeConnect) {
  RunOutcome o = Script("new ds = instance OdbcDs(\"" + MainDsn() + "\"); trace ds->GetInfo(17), \"\\n\";");
  EXPECT_EQ(o.Code, 0);
  EXPECT_EQ(o.Out, "SQLite\n") << o.Err;
  RunOutcome u = Script("new ds = instance OdbcDs(\"DSN=NoSuchSource;\"); trace ds->GetLastError(), \"|\", ds->Disconnect(), \"\\n\";");
  EXPECT_EQ(u.Code, Base + 2) << u.Err;
  EXPECT_EQ(u.Out, "") << u.Err;
}

}  // namespace
