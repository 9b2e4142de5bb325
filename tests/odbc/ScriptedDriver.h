// A driver of the test program's own: the program defines SQLGetData and
// SQLError itself (ScriptedDriver.cpp), so the calls of the statement and
// connection layers reach the scripted value and messages below instead of
// the driver manager. The value is handed piece by piece as a real driver
// does (the terminator of text in every piece, 01004 while more is left),
// its remaining length answered either exactly or as SQL_NO_TOTAL, which
// SQLite never does; the messages are answered in order, as a driver keeps
// several for one call. Kept free of the driver manager's headers, like
// OdbcBuffers.h, so that the tests can use the processor harness.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

class Variable;

namespace scripted {

struct ScriptedValue {
  std::string bytes;
  bool null = false;
  bool totals = true;  // false: SQL_NO_TOTAL while more is left
  // What the reading asked and got: the buffer length of every call and
  // the bytes of every piece handed.
  std::vector<long> bufferLengths;
  std::vector<size_t> pieces;
  size_t offset = 0;
  bool truncatedLast = false;
  // Messages SQLError answers before any 01004: SQLSTATE and text.
  std::vector<std::pair<std::string, std::string>> messages;
};

// The value the next reading meets, fresh.
ScriptedValue& Script();

// Reads it as a long column of the SQL type through a statement without a
// connection (its processor the calling thread's): ReadColumn's answer.
int ReadLongColumn(int16_t sqlType, Variable& value);

// What a connection (on an environment of the driver manager) collects from
// the scripted messages: its lastError, and its sqlState in `state`.
std::string CollectedErrors(std::string& state);

}  // namespace scripted
