// Fused instruction groups of the native-code generator.
//
// The compiler's byte code pushes both operands of an operation onto the
// value stack and takes the result through the accumulator, so `i < n` in a
// loop is four instructions (push, push, compare, jump) and `s = s + 1` six.
// Where such a group works on frame variables, parameters and int
// constants, the generator puts a fast path in front of the group's own
// templates: machine code that checks that the operands are ints (and that
// nothing needs releasing), does the work on the variables directly and
// jumps past the group, leaving the engine in the state the group's
// instructions would have left it in. When a check fails, the fast path
// falls into the group's templates, which run as always; so every other
// type, every error and every message stays theirs. An operation on
// numbers has a second fast path for a double with an int or a double,
// computed in SSE2 registers, which the int path's failed checks enter.
//
// A group never spans a jump target or an error handler's resume point, so
// every jump still lands on the start of an instruction's code.
#pragma once

#include <stdint.h>

class BCode;

// One group: how many items it covers and the fast path's pieces with
// their operands.
struct RFusedGroup {
  enum { kMostFragments = 16 };
  int32_t Items = 0;      // items covered, 0 for no group
  int32_t Count = 0;      // fragments
  int32_t Fragments[kMostFragments];
  int32_t Operands[kMostFragments][2];  // per fragment, its operand holes in order
  int32_t Target = -1;    // the item a conditional jump of the group goes to
  int32_t DoubleStart = -1;  // the first fragment of the double path, -1 for none
  int32_t Length = 0;     // bytes of the fast path, padded to even
};

// The int value of constant x of the code, when it is one.
bool RIntConstant(BCode& code, int32_t x, int32_t& value);

// The group that begins at item i, if any (Items 0 otherwise). `targets`
// marks, per item, a jump target or an error handler's resume point.
RFusedGroup RMatchGroup(BCode& code, int32_t i, const uint8_t* targets);

// Writes the fast path of the group at `at`, the code position `position`,
// with the code positions of its slow part (the group's own templates),
// of the instruction after the group and of the jump target.
void REmitGroup(uint8_t* at, int32_t position, const RFusedGroup& group, int32_t slow, int32_t end,
                int32_t target);
