// The access-list writer that administrators and the broker's script tests
// use (scripts/write_access_list.zk): what it saves is what the broker
// reads and decides by.
#include <gtest/gtest.h>

#include <string>

#include "AccessListFixture.h"

namespace {

using AccessListScriptTest = AccessListFixture;

// Runs the script's text and a call to its function as one program, then lets AccessList read the
// file back, so writer and reader are checked against each other.
TEST_F(AccessListScriptTest, WrittenListIsTheBrokersList) {
  const std::string script = ReadFile(WRITE_ACCESS_LIST_SCRIPT);
  ASSERT_FALSE(script.empty());
  const std::string path = Folder / "zkacclst.dat";
  ASSERT_EQ(0, Run((script + "WriteAccessList(\"" + path +
                    "\", << << \"alice\", \"her password\", TRUE >>, << \"bob\", \"\", FALSE >>,"
                    " << \"Carol\", \"pw\", FALSE >> >>);")
                       .c_str()))
      << P->Err;
  AccessList access;
  access.ReadAccessListFile(path.c_str());
  ASSERT_EQ(3, access.Entries().GetDim());
  struct Case {
    const char* account;
    const char* password;
    int start;
    int granted;
  };
  // Bob's stored password is empty, so any text admits him but an empty one does not, and his
  // FALSE right refuses a start. Account names and passwords are compared by case.
  const Case cases[] = {
      {"alice", "her password", 1, 1}, {"alice", "her Password", 0, 0}, {"bob", "whatever", 0, 1},
      {"bob", "whatever", 1, 0},       {"bob", "", 0, 0},               {"Carol", "pw", 0, 1},
      {"Carol", "pw", 1, 0},           {"carol", "pw", 0, 0},
  };
  for (const Case& c : cases) {
    Variable password(ZV_STRING, c.password);
    EXPECT_EQ(c.granted, access.CheckAccess(c.account, password, c.start))
        << c.account << "/" << c.password << "/" << c.start;
    // Drops the warnings a refusal leaves, along with the error status, so each case starts fresh.
    TakeReports();
  }
}

}  // namespace
