// Expression runs of the byte code: a run of items that computes one
// expression over frame variables, parameters and int constants and ends in
// a store, a comparison or a result left in the accumulator.
//
// The compiler's byte code pushes each operand onto the value stack, takes
// each result through the accumulator and pushes it again for the next
// operation, so `t = zr * zr - zi * zi + cr` is fifteen items. Followed
// symbolically, such a run is one tree of operations whose leaves are
// variables and constants; both engines compute the tree whole, with its
// values kept out of the registers the debugger and error reports read,
// where every variable holds an int or every one a double, and leave the
// run's own items to do it otherwise. A run never spans a jump target or an
// error handler's resume point.
#pragma once

#include <stdint.h>

#include <vector>

#include "OPDEF.h"

class BCode;

namespace Expression {

// A parameter's slot (negative for the declared ones) is kept as
// kParameter + kMostSlots + slot; slots beyond kMostSlots either way are
// not taken (native code's offsets of them would not fit).
enum : int32_t { kParameter = 0x40000000, kMostSlots = 0x100000 };
inline bool InRange(int32_t x) { return x > -kMostSlots && x < kMostSlots; }
inline int32_t Parameter(int32_t slot) { return kParameter + kMostSlots + slot; }
inline bool IsParameter(int32_t place) { return place >= kParameter; }
inline int32_t SlotOf(int32_t place) { return IsParameter(place) ? place - kParameter - kMostSlots : place; }

struct Node {
  enum Kind { kVariable, kConstant, kOperation, kNegation } What;
  // A variable's place: a frame variable's number, or for a parameter
  // Parameter(slot).
  int32_t Place = 0;
  int32_t Item = 0;     // the item that produced the node's value
  int32_t Int = 0;      // a constant's, and as a double
  double Value = 0;
  uint32_t Opcode = 0;  // an operation's
  int32_t Left = -1, Right = -1;
  bool HasVariable = false;
};

enum Ending { kNone, kStore, kInPlace, kRelation, kResult };

struct Match {
  std::vector<Node> Nodes;
  int32_t Root = -1;          // the value stored, compared (a relation node) or left
  Ending End = kNone;
  int32_t Items = 0;
  uint32_t Store = 0;         // ASSIGN, ADDAS, SUBAS, MULAS or DIVAS
  int32_t Destination = 0;    // the stored variable's place
  int32_t Operations = 0;
  // The paths the run can take: on ints (no division; a remainder only by
  // a constant that is neither 0 nor -1, whose rules stay the handler's)
  // and on doubles (no int-only operation).
  bool Ints = false, Doubles = false;
  // BC_LAND or BC_LOR for a comparison joined to the boolean before it: the
  // run begins with the push of the accumulator (`a && ...` has just left
  // the left side's answer there) and ends with the push of its own answer
  // and the join of the two; 0 otherwise.
  uint32_t Joined = 0;
};

// Operations on ints only: with a double they are the handler's.
inline bool IsIntOnly(uint32_t op) { return op == BC_REST || op == BC_BAND || op == BC_BOR || op == BC_BXOR; }
inline bool IsRelation(uint32_t op) { return op >= BC_LW && op <= BC_NEQ && op != BC_CMP; }

// Per item (and one more for the end), whether it is a jump target or an
// error handler's resume point: no run, and no fused group of native code,
// may cover one, so that every jump lands on the start of an item's code.
std::vector<uint8_t> JumpTargets(const BCode& code);

// The longest run from item i that forms one expression and ends in one of
// the endings, with at least one path (End kNone when there is none);
// `targets` marks what JumpTargets marks. From a push of the accumulator,
// only a comparison joined to it by && or || is a run.
Match Scan(BCode& code, int32_t i, const uint8_t* targets);

}  // namespace Expression
