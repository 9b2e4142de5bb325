// Driver calls that may answer SQL_STILL_EXECUTING: the statement and
// catalog functions of a connection switched to asynchronous execution.
//
// Such a call is repeated with the same arguments until it answers
// something else. Between two repetitions the thread's messages are served
// (one per round, through PumpMessage) and the thread waits a short while
// for the next message, so a long query neither freezes the windows nor
// spins a processor. When the run time ends its script threads the waiting
// stops: the statement is cancelled and the call answers SQL_ERROR.
//
// Window procedures run while a call waits, and scripts with them. A
// script that reaches a call of the same connection then would run a
// second driver call in the middle of the first one; the gate of the
// connection turns it away instead (the caller reports error 19,
// SQL_CONNECTION_BUSY).
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <stdint.h>

#include "SqlFrame.h"

// Counts the calls of one connection that wait between repetitions.
struct OdbcPumpGate {
  int32_t waiting = 0;  // calls now serving messages; a new call is refused while above 0
  bool Busy() const { return waiting > 0; }
};

// Runs the call until it answers anything but SQL_STILL_EXECUTING; the
// statement (may be null) is cancelled when the run time ends meanwhile.
template <class Call>
SQLRETURN RepeatWhileStillExecuting(OdbcPumpGate& gate, SQLHSTMT statement, Call call) {
  SQLRETURN code = call();
  while (code == SQL_STILL_EXECUTING) {
    ++gate.waiting;
    PumpMessage();
    const bool goOn = PauseWhileExecuting();
    --gate.waiting;
    if (!goOn) {
      if (statement) SQLCancel(statement);
      return SQL_ERROR;
    }
    code = call();
  }
  return code;
}
