// CStateTable: the states of a scanner automaton and the index that finds a
// state by its position set.
//
// A state is a full row of 256 transitions (0xFFFF: none), a built flag and
// the expression it accepts. Rows are complete arrays rather than sparse
// lists because scanning does one look-up per character and the image
// stores them as they are. The index keys each state by the raw bytes of
// its sorted position set, so the construction finds an existing state for
// a set in one hash look-up; its item list runs in state order, so item n
// holds the positions of state n. A scanner read from an image has no index:
// all its states are built and the positions are never needed again.
#pragma once

#include <stdint.h>

#include "CHashTable.h"
#include "CReSet.h"
#include "vector.h"

enum : uint16_t { kNoTransition = 0xFFFF };
enum : int32_t { kMaxStates = 65535, kTransitionCount = 256 };

struct state {
  parsegen::vector<unsigned short> transitions;  // 256 targets by character code, kNoTransition for none
  int32_t built;                                 // 1 once the transitions are computed
  int32_t rule;                                  // the expression accepted here, -1 for none
};
static_assert(sizeof(state) == 24, "state is a 24-byte record");

class CStateTable {
 public:
  // Appends a state with no transitions, not built, accepting nothing;
  // refuses (CDFA error 5) a state beyond the 16-bit numbering.
  int32_t AddState();
  // The state of a position set, added when new (created says so).
  int32_t FindOrAdd(const position_set& positions, bool* created = nullptr);
  void GetPositions(int32_t s, position_set& out) const;
  double FillRatio() const;
  void Clear();

  int32_t Count() const { return states.Length(); }
  state& At(int32_t s) { return states.At(s); }
  const state& At(int32_t s) const { return states.At(s); }
  // Makes the table hold exactly n states (the image reader), new ones empty.
  void Resize(int32_t n);

 private:
  parsegen::vector<state> states;  // by state number
  CIndexedHashTable index;         // position-set bytes -> state number; item n is state n
};
