// A driver of the test program's own for long columns read in pieces: the
// program defines SQLGetData and SQLError itself (PieceDriver.cpp), so the
// statement layer's calls reach this scripted value instead of the driver
// manager. It hands the value piece by piece as a real driver does (the
// terminator of text in every piece, 01004 while more is left) and answers
// the remaining length either exactly or as SQL_NO_TOTAL, which SQLite never
// does. Kept free of the driver manager's headers, like OdbcBuffers.h, so
// that the tests can use the processor harness.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

class Variable;

namespace piecedriver {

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
};

// The value the next reading meets, fresh.
ScriptedValue& Script();

// Reads it as a long column of the SQL type through a statement without a
// connection (its processor the calling thread's): ReadColumn's answer.
int ReadLongColumn(int16_t sqlType, Variable& value);

}  // namespace piecedriver
