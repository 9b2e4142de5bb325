// CDFA: the deterministic automaton of a scanner, built from the regular
// expressions of a lexical rules text by the position method.
//
// There is no NFA and no minimisation: a state is a set of positions, its
// transitions are computed from the follow positions of its positions, and
// equal position sets meet in one state through the state index. States are
// built lazily by default: a build creates and completes only the initial
// state, and every other state gets its transitions when the scanner first
// stands in it, so a scanner that sees only part of its language never
// computes the rest. A full build completes every reachable state (needed
// before the automaton is written out). The expression set stays after the
// build because lazy states need it; an automaton read from an image has
// none and holds every state built.
//
// Among expressions that accept the same text, the lowest-numbered one (the
// one written first) wins: a state accepts the first end marker of its
// ascending position set.
#pragma once

#include <stdint.h>

#include "CExactReTable.h"
#include "CReSet.h"
#include "CStateTable.h"
#include "ConstSymTable.h"
#include "re_action.h"
#include "string_t.h"
#include "vector.h"

class CDFA {
 public:
  class class_exception : public exception_base {
   public:
    class_exception(int32_t code, int32_t line, const char* text = nullptr, int32_t value = -1);
    const char* GetMessageText() const override;
    int32_t line;   // rules text line of the failing expression (code 4: the last rule)
    int32_t value;  // -1 (code 4: the state; code 5: the state limit)
    char text[kErrorLineTextMax + 1];  // that line of the rules text
  };

  enum { kSyntax = 1, kCloseExpected = 2, kUnaryOperators = 3, kNoTransitionError = 4, kTooManyStates = 5 };
  enum Status { kEmpty = 0, kLazy = 1, kComplete = 2 };

  CDFA();

  // Builds the automaton of a lexical rules text; full builds every
  // reachable state at once.
  void Build(const string_t<char>& rules, bool full);
  void Clear();
  // Builds the states of the expressions already in the set (after a
  // reading, or after a caller encoded them directly): the initial state,
  // and with full every reachable one.
  void BuildStates(bool full);
  void BuildState(int32_t s);
  void BuildAll();
  void Reset() {
    current = 0;
    lastRule = -1;
  }
  // One transition on a character: -1 none (state unchanged), 0 into a
  // state that accepts nothing, 1 into an accepting state.
  int Step(unsigned char c);
  // Moves on the only character with a transition, answering as Step; -1
  // (nothing moves) when there is none or more than one.
  int StepUnique(unsigned char& c);

  int32_t LastRule() const { return lastRule; }
  int32_t Status() const { return status; }
  uint16_t Current() const { return current; }

  parsegen::vector<re_action>& Actions() { return actions; }
  const parsegen::vector<re_action>& Actions() const { return actions; }
  CExactReTable& Exact() { return exact; }
  const CExactReTable& Exact() const { return exact; }
  CStateTable& States() { return states; }
  const CStateTable& States() const { return states; }
  CReSet& Expressions() { return reSet; }
  const CReSet& Expressions() const { return reSet; }
  ConstSymTable& Constants() { return constants; }
  const ConstSymTable& Constants() const { return constants; }

  // For the image reader, which installs complete tables.
  void MarkComplete() { status = kComplete; }

 private:
  CDFA(const CDFA&) = delete;
  CDFA& operator=(const CDFA&) = delete;
  void StartStates(const position_set& initial, bool full);
  // Sets transition c of state s to the state of the follow positions of
  // the positions in from, when there are any.
  void Transit(int32_t s, int c, const position_set& from);

  int32_t lastRule;     // expression of the last accepting state entered since Reset, -1 none
  int32_t status;       // Status
  uint16_t current;     // the state the walk stands in
  parsegen::vector<re_action> actions;  // one per automaton expression, same index
  CExactReTable exact;                  // exact-match keywords
  CStateTable states;
  CReSet reSet;               // the expressions (none after reading an image)
  ConstSymTable constants;    // named constants of the rules text
};
