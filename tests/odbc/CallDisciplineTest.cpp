// The statement layer's own logic without a driver: where the markers of
// a text are, and the call discipline of an asynchronous statement (the
// driver answers "still executing" and messages are pumped meanwhile).
#include <gtest/gtest.h>

#include "OdbcStatement.h"
#include "SqlText.h"

namespace {

TEST(ParameterMarkers, CountOnlyOutsideQuotes) {
  const struct {
    const char* text;
    int32_t markers;
  } cases[] = {
      {"select 1", 0},          {"? ?", 2},
      {"values ('?', ?)", 1},   {"values ('it''s ?', ?)", 1},
      {"where \"a?\" = ?", 1},  {"values ('unclosed ?", 0},
      {"", 0},                  {"?,?,?", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(CountParameterMarkers(c.text), c.markers) << c.text;
  EXPECT_EQ(CountParameterMarkers(nullptr), 0);
}

// A statement without a connection: its answers count as success.
class CallDiscipline : public ::testing::Test {
 protected:
  void SetUp() override { statement = OdbcStatement::Create(nullptr); }
  void TearDown() override { OdbcStatement::Destroy(statement); }
  OdbcStatement* statement = nullptr;
};

TEST_F(CallDiscipline, SynchronousCallsOnce) {
  int calls = 0;
  EXPECT_EQ(statement->CallODBC([&] {
    ++calls;
    return static_cast<SQLRETURN>(SQL_STILL_EXECUTING);
  }),
            SQL_STILL_EXECUTING);
  EXPECT_EQ(calls, 1);
}

TEST_F(CallDiscipline, AsynchronousRepeatsWhileExecutingAndRefusesReentry) {
  statement->synchronous = 0;
  int calls = 0;
  SQLRETURN inner = SQL_SUCCESS;
  int innerCalls = 0;
  SQLRETURN answer = statement->CallODBC([&] {
    ++calls;
    EXPECT_EQ(statement->busy, 1);
    // A script reaching the statement from a pumped message.
    inner = statement->CallODBC([&] {
      ++innerCalls;
      return static_cast<SQLRETURN>(SQL_SUCCESS);
    });
    return static_cast<SQLRETURN>(calls < 3 ? SQL_STILL_EXECUTING : SQL_SUCCESS);
  });
  EXPECT_EQ(answer, SQL_SUCCESS);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(inner, OdbcStatement::kBusyAnswer);
  EXPECT_EQ(innerCalls, 0);
  EXPECT_EQ(statement->busy, 0);
  EXPECT_EQ(statement->Check(inner), 0);
  EXPECT_EQ(statement->Check(answer), 1);
}

TEST_F(CallDiscipline, AWaitingCallOfTheConnectionTurnsOthersAway) {
  statement->synchronous = 0;
  statement->ownGate.waiting = 1;  // another call of the connection serves messages
  int calls = 0;
  EXPECT_EQ(statement->CallODBC([&] {
    ++calls;
    return static_cast<SQLRETURN>(SQL_SUCCESS);
  }),
            OdbcStatement::kBusyAnswer);
  EXPECT_EQ(calls, 0);
  statement->ownGate.waiting = 0;
}

TEST_F(CallDiscipline, WithoutAHandleNothingIsAllocated) {
  EXPECT_EQ(statement->allocated, 0);
  EXPECT_EQ(statement->Close(), 0);
  EXPECT_EQ(statement->synchronous, 1);
}

}  // namespace
