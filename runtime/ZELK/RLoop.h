// Loops of native code that keep their int variables in machine registers.
//
// Between two instructions the generated code keeps every value in the
// frame's registers, where a debugger, an error handler or another thread
// may read it, so each statement of a loop loads its variables, checks their
// types and stores them again. A loop whose items are all int work on frame
// variables (loads, int constants, pushes, + - * & | ^, unary -, a
// remainder by a constant, comparisons, && and ||, stores and += -= *=,
// jumps, and reads and stores of the elements of vectors held in frame
// variables) can run without any of that. The generator writes such a loop a second time, as
// machine code after the function's items, and the jump by which the
// compiler enters the loop (at its condition) goes there instead: that code
// checks once that every variable the loop touches holds its own int (or
// its vector) and the accumulator no heap data, loads the variables into
// ecx, edi and ebp (the two used most into ecx and edi, and ebp the frame
// base, when there are more than three: the others are then read and
// written in place), and runs the whole loop on them. Nothing in such a
// loop reaches anyone else, so the frame needs to be right only where the
// loop is left or others may look:
//  - at a jump out of the loop (its end, a break), the variables are
//    written back, the accumulator is given what the items would have left
//    in it, and the jump goes on to the target's code;
//  - at a jump back, the hand-over test of the main loop is made; when a
//    thread waits for the lock or a stop, break or step is asked for, the
//    state is written back the same way and the main loop's hand-over
//    routine runs (it leaves the function for a stop or an end), after
//    which the registers are loaded again;
//  - where an element's index is outside its vector, or the element is not
//    an int (to read) or holds heap data (to overwrite), the state is
//    written back as it was at the start of the statement, which nothing
//    before the check has changed, and the loop's own items go on from that
//    statement;
//  - when a check at the entry fails, the loop's own items run it.
// Either way the next entry of the loop tries the registers again. The
// values a program sees are those of the items one by one: ints wrap as
// the operations' routines wrap them.
#pragma once

#include <stdint.h>

#include <utility>
#include <vector>

#include "RX86.h"

class BCode;

struct RLoop : RMachineCode {
  int32_t Begin = -1;  // the first item of the loop (the back jump's target), -1 for none
  int32_t Last = -1;   // the back jump
  int32_t Entry = -1;  // the item the entering jump goes to; a failed entry check goes on there
  // rel32 fields that leave for an item's code: field, item.
  std::vector<std::pair<int32_t, int32_t>> ItemFields;
  // rel32 fields of calls of the hand-over routine.
  std::vector<int32_t> PollFields;
  bool Found() const { return Begin >= 0; }
};

// Per item, the loop that the item (a jump) enters, if any (!Found()).
// `targets` marks, per item, a jump target or an error handler's resume
// point. Where two loops share an entering jump, the larger one is kept.
std::vector<RLoop> RMatchLoops(BCode& code, const uint8_t* targets);

// Writes the loop's code at `at`, the code position `position`, with the
// code positions of the items (count + 1 of them).
void REmitLoop(uint8_t* at, int32_t position, const RLoop& loop, const int32_t* offsets);
