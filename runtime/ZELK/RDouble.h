// Double expressions of the native-code generator.
//
// The byte code computes `t = zr * zr - zi * zi + cr` one operation at a
// time: each result goes into the accumulator, is pushed onto the value
// stack and is taken off again by the next operation, and every double on
// that way lives in an 8-byte block of its own. Where a run of items forms
// one expression over frame variables, parameters and int constants (+, -,
// *, /, unary minus) and ends in a store into one of them (`=`, `+=`, `-=`, `*=`,
// `/=`), a comparison (with the jump after it) or a result left in the
// accumulator, the generator puts a fast path in front of the run: machine
// code that checks that every variable read holds a double, computes the
// whole expression in SSE2 registers and boxes only the one result that
// others can see, in place where a double was, and leaves the engine as the
// run's instructions would have left it.
//
// The checks come before any effect: a variable that holds anything but a
// double, a zero or NaN divisor, a NaN in a comparison, an accumulator with
// heap data other than a double, or a list of double blocks that cannot
// take or give one sends the run to its own code (its fused groups and
// templates), which computes it as always, errors and messages included.
// A run never spans a jump target or an error handler's resume point.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

class BCode;

struct RDoubleRegion {
  int32_t Items = 0;           // items covered, 0 for no region
  std::vector<uint8_t> Code;   // the fast path, its exits and addresses unfilled
  // The rel32 fields to fill: the slow exit (the run's own code) and the
  // end (the code of the item after the run).
  std::vector<int32_t> SlowFields, EndFields;
  // The 32-bit fields that hold the absolute address of a position of the
  // fast path itself (its doubles kept after the code): field, position.
  std::vector<int32_t> SelfFields, SelfPositions;
  int32_t Length() const { return (int32_t)((Code.size() + 1) & ~(size_t)1); }
};

// The region that begins at item i, if any (Items 0 otherwise). `targets`
// marks, per item, a jump target or an error handler's resume point.
RDoubleRegion RMatchDoubleRegion(BCode& code, int32_t i, const uint8_t* targets);

// Writes the fast path at `at`, the code position `position`, with the code
// positions of its slow exit and of its end.
void REmitDoubleRegion(uint8_t* at, int32_t position, const RDoubleRegion& region, int32_t slow, int32_t end);
