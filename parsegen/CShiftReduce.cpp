// Construction of the canonical LR(1) automaton: the closure of the start
// item is state 0, and each state is filled from its items, creating the
// states its shifts and gotos lead to.
#include "CShiftReduce.h"

#include <string.h>

CShiftReduce::class_exception::class_exception(int32_t code, const char* symbol, int32_t number,
                                               const char* source, int32_t length)
    : exception_base(code), number(number), column(0) {
  name[0] = 0;
  text[0] = 0;
  if (symbol) {
    strncpy(name, symbol, symbol_exception::kNameMax);
    name[symbol_exception::kNameMax] = 0;
  }
  CopyLineText(text, source, length);
}

const char* CShiftReduce::class_exception::GetMessageText() const {
  int n = static_cast<int>(number);
  switch (code) {
    case kNotAccepted: return FormatMessage("%s", "End of parsing but not accepted.");
    case kGotoConflict: return FormatMessage("Goto conflict on nonterminal '%s' code %d", name, n);
    case kActionConflict: return FormatMessage("Action conflict on terminal '%s' code %d", name, n);
    case kNoTransition:
      return FormatMessage(
          "Cannot parse input data ( given input not described by parser grammar ). Stop on nonterminal '%s' "
          "line %d : '%s' ",
          name, n, text);
    case kNoAction:
      return FormatMessage(
          "Cannot parse input data ( given input not described by parser grammar ). Stop on terminal '%s' "
          "line %d : '%s' ",
          name, n, text);
    case kEmptyParser: return FormatMessage("%s", "Try serialize empty lexical scanner.");
    case kCallbackFailed: return FormatMessage("%s", "Same error in on_production callback.");
    case kEndlessReductions:
      return FormatMessage(
          "Cannot parse input data ( damaged parser tables reduce without end ). Stop on terminal '%s' line %d "
          ": '%s' ",
          name, n, text);
    default: return UndefinedCode(code);
  }
}

CShiftReduce::CShiftReduce() : mode(kNotConstructed) {}

CShiftReduce::~CShiftReduce() {}

void CShiftReduce::Clear() {
  grammar.Clear();
  table.Clear();
  constants.Clear();
  actions.Free();
  mode = kNotConstructed;
}

void CShiftReduce::Construct(const string_t<char>& text, CLexScanner& scanner, bool useExactRe,
                             bool fullConstruct) {
  Construct(text, scanner.Dfa().Constants(), useExactRe ? &scanner.Dfa().Exact() : nullptr, fullConstruct);
}

void CShiftReduce::Construct(const string_t<char>& text, const ConstSymTable& tokenNames,
                             const CExactReTable* exact, bool fullConstruct) {
  // Also after a failed construction (mode 0), whose tables are filled as
  // far as it came.
  Clear();
  try {
    for (int32_t i = 0; i < tokenNames.ItemCount(); ++i) {
      const CHashTableItem* item = tokenNames.ItemAt(i);
      constants.Add(item->Key, item->value);
    }
    grammar.Read(text, actions, constants, exact);

    item_set kernel(64), start(64);
    kernel.Insert(kStartItem);
    grammar.Closure(kernel, start);
    table.FindOrAddState(start);
    BuildState(0);
    if (fullConstruct) BuildAll();
  } catch (const parse_state::class_exception& e) {
    if (e.code == parse_state::kGotoConflict) throw class_exception(kGotoConflict, SymbolName(e.number), e.number);
    if (e.code == parse_state::kActionConflict) {
      throw class_exception(kActionConflict, SymbolName(e.number), e.number);
    }
    throw;
  }
  mode = fullConstruct ? kComplete : kLazy;
}

void CShiftReduce::BuildState(int32_t s) {
  if (table.State(s).built) return;
  try {
    FillState(s);
  } catch (const parse_state::class_exception&) {
    // A state left half filled would meet its own entries when it is built
    // again and report them as conflicts; emptied, it reports the grammar's
    // conflict again.
    table.State(s).gotos.SetLength(0);
    table.State(s).actions.SetLength(0);
    throw;
  }
  table.State(s).built = 1;
}

void CShiftReduce::FillState(int32_t s) {
  item_set items(64);
  table.GetStateItems(s, items);
  symbol_set symbols(64);
  for (int32_t i = 0; i < items.Length(); ++i) {
    lr_item x = items.Data()[i];
    int32_t p = ItemProduction(x), d = ItemDot(x);
    const production_t& right = grammar.Production(p);
    if (x == kAcceptItem) {
      table.State(s).AddAction(kEndOfInput, static_cast<short>(kAccept));
    } else if (d >= right.Length()) {
      table.State(s).AddAction(ItemLookahead(x), ReduceAction(p));
    } else {
      short symbol = right.At(d);
      if (!symbols.Insert(symbol).inserted) continue;
      item_set next(64);
      grammar.Goto(items, symbol, next);
      int32_t t = table.FindOrAddState(next);
      // Taken again after FindOrAddState, which may move the states.
      parse_state& state = table.State(s);
      if (symbol < 0) {
        state.AddGoto(symbol, t);
      } else {
        state.AddShift(symbol, t);
      }
    }
  }
}

void CShiftReduce::BuildAll() {
  // States are built in number order, each one numbering the new states it
  // leads to after all existing ones.
  for (int32_t s = 0; s < table.Count(); ++s) BuildState(s);
  mode = kComplete;
}

const char* CShiftReduce::SymbolName(int32_t code) const {
  if (code < 0) {
    const char* name = grammar.NonterminalName(code);
    return name ? name : "";
  }
  return TerminalName(code);
}

const char* CShiftReduce::TerminalName(int32_t code) const {
  if (code == kEndOfInput) return "$";
  const char* name = constants.NameOf(code);
  return name ? name : "";
}
