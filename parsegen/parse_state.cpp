/*
 * Fills and queries the goto and action sets of one parser state. The Add methods rely on the set
 * refusing a second entry for a symbol, and the Get methods search by symbol alone. Every failure
 * is thrown as a class_exception that carries the error code and the symbol, from which
 * GetMessageText builds its text.
 */
#include "parse_state.h"

const char* parse_state::class_exception::GetMessageText() const {
  int n = static_cast<int>(number);
  switch (code) {
    case kNoTransition: return FormatMessage("No transition : %d ", n);
    case kNoAction: return FormatMessage("No parser action : %d ", n);
    case kGotoConflict: return FormatMessage("Goto conflict on nonterminal code %d", n);
    case kActionConflict: return FormatMessage("Action conflict on terminal code %d", n);
    case kFakeGotoConflict:
      return FormatMessage("Fake goto conflict on nonterminal code %d (this is inner error)", n);
    case kFakeActionConflict:
      return FormatMessage("Fake action conflict on terminal code %d (this is inner error)", n);
    case kBadImage: return FormatMessage("%s", "Wrong data for unserialize.");
    default: return UndefinedCode(code);
  }
}

void parse_state::AddGoto(int32_t nonterminal, int32_t target) {
  parsegen::pair<short, unsigned short> entry = {static_cast<short>(nonterminal), static_cast<unsigned short>(target)};
  goto_set::InsertResult r = gotos.Insert(entry);
  if (r.inserted) return;
  // A refused insert gives the position of the entry already there, which stays unchanged. With -3
  // -> 7 present, adding -3 -> 7 again raises error 5 and -3 -> 9 raises error 3.
  bool same = gotos.At(r.position).second == entry.second;
  throw class_exception(same ? kFakeGotoConflict : kGotoConflict, nonterminal);
}

void parse_state::AddAction(int32_t terminal, short action) {
  parsegen::pair<short, short> entry = {static_cast<short>(terminal), action};
  action_set::InsertResult r = actions.Insert(entry);
  if (r.inserted) return;
  bool same = actions.At(r.position).second == entry.second;
  throw class_exception(same ? kFakeActionConflict : kActionConflict, terminal);
}

int32_t parse_state::GetGoto(int32_t nonterminal) const {
  // The 0 is only a filler, as the search compares first members.
  parsegen::pair<short, unsigned short> key = {static_cast<short>(nonterminal), 0};
  int32_t at = gotos.Find(key);
  if (at >= gotos.Length()) throw class_exception(kNoTransition, nonterminal);
  // Targets are stored unsigned, so state 40000 comes back as 40000.
  return gotos.At(at).second;
}

int32_t parse_state::GetAction(int32_t terminal) const {
  parsegen::pair<short, short> key = {static_cast<short>(terminal), 0};
  int32_t at = actions.Find(key);
  if (at >= actions.Length()) throw class_exception(kNoAction, terminal);
  // An answer of 5 shifts to state 5, while -4 reduces by production 3.
  return actions.At(at).second;
}
