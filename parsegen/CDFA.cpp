/*
 * Builds the scanner's state table from lexical rules and walks it one character at a time. Build
 * parses the rules and passes the initial positions to StartStates; BuildState groups a state's
 * positions by character, and Transit turns each group into a target state. Step and StepUnique
 * build the current state if it is not built yet, so the expression set must outlive a lazy build.
 * They share current and lastRule, which Reset returns to state 0 and no rule.
 */
#include "CDFA.h"

#include <string.h>

#include "CReParser.h"

CDFA::class_exception::class_exception(int32_t code, int32_t line, const char* source, int32_t value)
    : exception_base(code), line(line), value(value) {
  text[0] = 0;
  if (source) {
    strncpy(text, source, kErrorLineTextMax);
    // strncpy adds no terminator when the source has kErrorLineTextMax or more characters.
    text[kErrorLineTextMax] = 0;
  }
}

const char* CDFA::class_exception::GetMessageText() const {
  switch (code) {
    case kSyntax: return FormatMessage("Syntax error in regular expression : '%s'.", text);
    case kCloseExpected: return FormatMessage("Symbol ')' expected in regular expression : '%s'.", text);
    case kUnaryOperators: return FormatMessage("Unar operators sequence in regular expression : '%s'.", text);
    case kNoTransitionError:
      return FormatMessage("No transition : last accepted re %d, state no. %d", static_cast<int>(line),
                           static_cast<int>(value));
    case kTooManyStates:
      return FormatMessage("Too many automaton states (more than %d).", static_cast<int>(value));
    default: return UndefinedCode(code);
  }
}

CDFA::CDFA() : lastRule(-1), status(kEmpty), current(0) {}

void CDFA::Clear() {
  reSet.Clear();
  states.Clear();
  constants.Clear();
  actions.Free();
  exact.Clear();
  status = kEmpty;
  Reset();
}

void CDFA::Build(const string_t<char>& rules, bool full) {
  if (status != kEmpty) Clear();
  reSet.Parse(rules, actions, exact, constants);

  position_set initial(8);
  try {
    reSet.InitialPositions(initial);
  } catch (const CReParser::class_exception& e) {
    // Report the expression by its rules text line.
    int32_t line = reSet.ExpressionLine(e.expression);
    text_input reader(rules);
    string_t<char> lineText;
    try {
      reader.GetLine(lineText, line - 1);
    } catch (const exception_base&) {
      // Failing to fetch the line must not hide the expression error, which is then thrown with an
      // empty text.
      lineText.SetLength(0);
    }
    throw class_exception(e.code, line, lineText.CStr());
  }
  StartStates(initial, full);
}

void CDFA::BuildStates(bool full) {
  position_set initial(8);
  reSet.InitialPositions(initial);
  StartStates(initial, full);
}

void CDFA::StartStates(const position_set& initial, bool full) {
  // The walk begins at state 0, so the state table must be empty here for the initial set to get
  // that number.
  int32_t s0 = states.FindOrAdd(initial);
  Reset();
  BuildState(s0);
  if (full) BuildAll();
  status = full ? kComplete : kLazy;
}

void CDFA::Transit(int32_t s, int c, const position_set& from) {
  position_set follow(8);
  reSet.FollowOfSet(follow, from);
  if (follow.Length() == 0) return;
  bool created = false;
  int32_t target = states.FindOrAdd(follow, &created);
  // The row is looked up after FindOrAdd, so no reference into the table is held while it grows.
  states.At(s).transitions.Data()[c] = static_cast<unsigned short>(target);
  if (!created) return;
  for (int32_t k = 0; k < follow.Length(); ++k) {
    unsigned short symbol = reSet.Symbol(follow.Data()[k]);
    if (symbol & RE_END) {
      states.At(target).rule = symbol & 0xFF;
      break;
    }
  }
}

void CDFA::BuildState(int32_t s) {
  if (states.At(s).built) return;
  position_set positions(8);
  states.GetPositions(s, positions);

  // Class positions are split off: each class joins the group of every
  // literal it contains and is then handled once per remaining character.
  parsegen::vector<char_class> classes;
  parsegen::vector<unsigned short> classPositions;
  parsegen::vector<unsigned short> literals;
  for (int32_t k = 0; k < positions.Length(); ++k) {
    unsigned short p = positions.Data()[k];
    unsigned short symbol = reSet.Symbol(p);
    if (symbol & RE_CLASS) {
      classes.Add(reSet.ClassTable(symbol));
      classPositions.Add(p);
    } else {
      literals.Add(p);
    }
  }

  // Marks literals already placed in a group, so that each character gets a single Transit call.
  parsegen::vector<char> taken;
  taken.SetLength(literals.Length());
  for (int32_t k = 0; k < literals.Length(); ++k) {
    if (taken.Data()[k]) continue;
    taken.Data()[k] = 1;
    unsigned short symbol = reSet.Symbol(literals.Data()[k]);
    // An end marker consumes no character and so gives no transition.
    if (symbol & RE_END) continue;
    int c = symbol & 0xFF;
    position_set group(8);
    group.Insert(literals.Data()[k]);
    for (int32_t j = k + 1; j < literals.Length(); ++j) {
      if (!taken.Data()[j] && reSet.Symbol(literals.Data()[j]) == symbol) {
        taken.Data()[j] = 1;
        group.Insert(literals.Data()[j]);
      }
    }
    for (int32_t j = 0; j < classes.Length(); ++j) {
      if (classes.Data()[j].member[c]) {
        group.Insert(classPositions.Data()[j]);
        // Cleared in the local copy so that the loop below does not replace this transition with
        // one lacking the literal: for the literal a beside a class a to z, a is settled here and
        // b to z below.
        classes.Data()[j].member[c] = 0;
      }
    }
    Transit(s, c, group);
  }

  if (classes.Length()) {
    for (int c = 0; c < 256; ++c) {
      position_set group(8);
      for (int32_t j = 0; j < classes.Length(); ++j) {
        if (classes.Data()[j].member[c]) {
          group.Insert(classPositions.Data()[j]);
          classes.Data()[j].member[c] = 0;
        }
      }
      if (group.Length()) Transit(s, c, group);
    }
  }
  states.At(s).built = 1;
}

void CDFA::BuildAll() {
  int32_t first = 0;
  while (first < states.Count() && states.At(first).built) ++first;
  for (;;) {
    // Building can append states, so each round covers those the last one added: if state 0 adds
    // three, the next round builds 1 to 3.
    int32_t count = states.Count();
    for (int32_t s = first; s < count; ++s) BuildState(s);
    if (states.Count() == count) break;
    first = count;
  }
  status = kComplete;
}

int CDFA::Step(unsigned char c) {
  if (!states.At(current).built) BuildState(current);
  unsigned short target = states.At(current).transitions.Data()[c];
  if (target == kNoTransition) return -1;
  current = target;
  int32_t rule = states.At(target).rule;
  if (rule < 0) return 0;
  // Kept when later steps enter non-accepting states, so after a dead end it still names the last
  // accepted rule.
  lastRule = rule;
  return 1;
}

int CDFA::StepUnique(unsigned char& c) {
  if (!states.At(current).built) BuildState(current);
  const unsigned short* row = states.At(current).transitions.Data();
  int found = -1;
  for (int k = 0; k < 256; ++k) {
    if (row[k] == kNoTransition) continue;
    // A second possible character makes the move ambiguous; c and current are still untouched.
    if (found >= 0) return -1;
    found = k;
  }
  if (found < 0) return -1;
  c = static_cast<unsigned char>(found);
  current = row[found];
  int32_t rule = states.At(current).rule;
  if (rule < 0) return 0;
  lastRule = rule;
  return 1;
}
