// Expression runs in native code (the runs themselves: ExprScan.h).
//
// The byte code computes `t = zr * zr - zi * zi + cr` one operation at a
// time: each result goes into the accumulator, is pushed onto the value
// stack and is taken off again by the next operation, and every double on
// that way lives in an 8-byte block of its own. For a run that computes one
// expression, the generator puts a fast path in front of the run's items:
// machine code that reads the first variable's type and takes the int path
// (the variables' payloads in the outgoing-argument slots, the value in
// eax, wrapping as the operations' routines do) or the double path (every
// variable in an SSE2 register of its own), computes the whole expression
// there, stores or compares its result, and leaves the engine as the run's
// items would have left it; a double result is boxed only where others can
// see it, in place where a double was.
//
// The checks come before any effect: a variable of another type, a zero or
// NaN divisor, a NaN in a comparison, an accumulator with heap data other
// than a double, a list of double blocks that cannot take or give one, or
// a parameter that designates a constant sends the run to its own items
// (their fused groups and templates), which compute it as always, errors
// and messages included.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "RX86.h"

class BCode;

struct RDoubleRegion : RMachineCode {  // a run's fast path
  int32_t Items = 0;           // items covered, 0 for no region
  // A comparison joined by && or || to the accumulator's boolean: the
  // comparison's own region follows the push of that boolean, so that the
  // slow path, taken when the accumulator holds anything else, still has it.
  bool Encloses = false;
};

// The region that begins at item i, if any (Items 0 otherwise). `targets`
// marks, per item, a jump target or an error handler's resume point.
RDoubleRegion RMatchDoubleRegion(BCode& code, int32_t i, const uint8_t* targets);

// Writes the fast path at `at`, the code position `position`, with the code
// positions of its slow exit and of its end.
void REmitDoubleRegion(uint8_t* at, int32_t position, const RDoubleRegion& region, int32_t slow, int32_t end);
