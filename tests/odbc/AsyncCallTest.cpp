// Calls that answer SQL_STILL_EXECUTING: repeated with a pause until they
// answer something else, and a call of the same connection made while one
// waits is turned away.
#include <gtest/gtest.h>

#include <chrono>

#include "OdbcAsync.h"

namespace {

TEST(StillExecuting, RepeatsWithAPauseUntilTheCallEnds) {
  OdbcPumpGate gate;
  int calls = 0;
  const auto start = std::chrono::steady_clock::now();
  SQLRETURN code = RepeatWhileStillExecuting(gate, SQL_NULL_HSTMT, [&]() -> SQLRETURN {
    ++calls;
    return calls < 5 ? SQL_STILL_EXECUTING : SQL_SUCCESS_WITH_INFO;
  });
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(code, SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(gate.waiting, 0);
  // Four pauses of about 10 ms each, not a busy loop.
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 20);
}

// The driver call itself runs with the gate down; the pauses between
// repetitions, where messages are served, hold it up (PumpFrameTest.cpp
// looks from a message served there).
TEST(StillExecuting, TheGateIsDownAroundTheCalls) {
  OdbcPumpGate gate;
  int calls = 0;
  bool busyInside = true;
  RepeatWhileStillExecuting(gate, SQL_NULL_HSTMT, [&]() -> SQLRETURN {
    ++calls;
    if (calls == 2) busyInside = gate.Busy();
    return calls < 3 ? SQL_STILL_EXECUTING : SQL_SUCCESS;
  });
  EXPECT_FALSE(busyInside);
  EXPECT_FALSE(gate.Busy());
}

TEST(StillExecuting, AnswersOtherCodesAtOnce) {
  for (SQLRETURN answer : {SQL_SUCCESS, SQL_ERROR, SQL_NO_DATA, SQL_NEED_DATA, SQL_INVALID_HANDLE}) {
    OdbcPumpGate gate;
    int calls = 0;
    EXPECT_EQ(RepeatWhileStillExecuting(gate, SQL_NULL_HSTMT, [&]() -> SQLRETURN {
                ++calls;
                return answer;
              }),
              answer);
    EXPECT_EQ(calls, 1);
  }
}

}  // namespace

// ---- for PumpFrameTest.cpp, which serves messages and cannot include the
// driver manager's headers

namespace asyncprobe {

OdbcPumpGate* CurrentGate = nullptr;

bool GateBusy() { return CurrentGate && CurrentGate->Busy(); }

int RunStillExecuting(int rounds) {
  OdbcPumpGate gate;
  CurrentGate = &gate;
  int calls = 0;
  RepeatWhileStillExecuting(gate, SQL_NULL_HSTMT, [&]() -> SQLRETURN {
    ++calls;
    return calls <= rounds ? SQL_STILL_EXECUTING : SQL_SUCCESS;
  });
  CurrentGate = nullptr;
  return calls;
}

}  // namespace asyncprobe
