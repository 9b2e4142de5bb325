// parse_state: one state of an LR(1) automaton, as the parse loop reads it.
//
// Two sorted sets of 16-bit pairs: the gotos (nonterminal code -> target
// state) and the actions (terminal code -> action), each searched by
// bisection on its first member. An action is one signed 16-bit number:
// 1 … 32767 shifts and goes to that state (state 0 is never a target),
// kAccept accepts, and -1 … -1023 reduces by the production that is its
// bitwise complement. Keeping all three in one number makes the action set
// a flat array of 4-byte pairs, which is also its image. A set holds at
// most one entry per symbol: a second, different entry is a conflict and is
// reported, never resolved.
#pragma once

#include <stdint.h>

#include "exception_base.h"
#include "set.h"

class image_reader;
class image_writer;

typedef parsegen::set<parsegen::pair<short, unsigned short>, parsegen::GrComp> goto_set;
typedef parsegen::set<parsegen::pair<short, short>, parsegen::GrComp> action_set;

enum : int32_t {
  kAccept = -32768,  // the action that accepts the input
  kMaxShiftTarget = 32767,
};

// The production an action reduces by, for actions that are no shift and
// no accept.
inline int32_t ReducedProduction(int32_t action) { return -1 - action; }
inline short ReduceAction(int32_t production) { return static_cast<short>(-1 - production); }

struct parse_state {
  class class_exception : public exception_base {
   public:
    class_exception(int32_t code, int32_t number) : exception_base(code), number(number) {}
    const char* GetMessageText() const override;
    int32_t number;  // the symbol concerned
  };

  enum {
    kNoTransition = 1,
    kNoAction = 2,
    kGotoConflict = 3,
    kActionConflict = 4,
    kFakeGotoConflict = 5,
    kFakeActionConflict = 6,
    kBadImage = 7,
  };

  // Records a goto; error 3 when another target is present, 5 when the
  // same one is.
  void AddGoto(int32_t nonterminal, int32_t target);
  // Records a shift; error 4 when another action is present, 6 when the
  // same one is.
  void AddShift(int32_t terminal, int32_t target) { AddAction(terminal, static_cast<short>(target)); }
  // Records any action, with the errors of AddShift.
  void AddAction(int32_t terminal, short action);
  // The target on a nonterminal; error 1 when there is none.
  int32_t GetGoto(int32_t nonterminal) const;
  // The action on a terminal, as a signed 16-bit number; error 2 when none.
  int32_t GetAction(int32_t terminal) const;

  // The state's image: its goto count and pairs, then its action count and
  // pairs, in set order.
  uint32_t ImageSize() const { return 8 + 4 * static_cast<uint32_t>(gotos.Length() + actions.Length()); }
  void WriteImage(image_writer& out) const;
  // Reads a state of a table of stateCount states into this empty one;
  // error 7 for a count or a target that the image cannot hold.
  void ReadImage(image_reader& in, int32_t stateCount);

  int32_t built = 0;       // 1 once every goto and action is recorded
  goto_set gotos{64};      // ascending by nonterminal code
  action_set actions{64};  // ascending by terminal code
};
static_assert(sizeof(parse_state) == 36, "parse_state is a 36-byte record");
