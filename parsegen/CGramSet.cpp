// The grammar reader: the constants section with the constants tokenizer,
// then the rules with the rule-section tokenizer, both over one input so
// that lines count from the start of the whole text.
#include "CGramSet.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "GrammarTokenizer.h"
#include "LexSpecTokenizers.h"
#include "SLexScanner.h"

namespace {

// Nonterminals have negative codes, so only 0 to kMaxTerminal may stand for a terminal in a right
// side.
bool IsTerminalCode(int32_t value) { return value >= 0 && value <= kMaxTerminal; }

// The largest leaf position a signed byte holds.
enum : int32_t { kMaxLeaf = 127 };

}  // namespace

// The state of one reading of the rule section.
struct CGramSet::Reading {
  Reading(text_input& input, ConstSymTable& constants, const CExactReTable* exact,
          parsegen::vector<prod_action>& actions)
      : input(input), tokenizer(RulesTokenizer(), nullptr, &input), constants(constants), exact(exact),
        actions(actions), linePos(0), line(1) {}

  // Overwrites the one shared token, so a caller that needs the text beyond the next call must
  // copy it first.
  int32_t Next() {
    tokenizer.NextToken(token);
    return token.id;
  }

  // The line of the reading position. Productions record it one after the
  // other, so it is counted on from where it was last asked.
  unsigned short Line() {
    if (input.pos < linePos) {
      linePos = 0;
      line = 1;
    }
    const char* text = input.text.CStr();
    for (; linePos < input.pos; ++linePos) {
      if (text[linePos] == '\n') ++line;
    }
    return static_cast<unsigned short>(line);
  }

  text_input& input;
  SLexScanner tokenizer;
  ConstSymTable& constants;
  // May be null, in which case no name or literal matches a keyword.
  const CExactReTable* exact;
  parsegen::vector<prod_action>& actions;
  CLexToken token;
  int32_t linePos;  // position up to which lines are counted
  int32_t line;     // line at linePos
};

CGramSet::class_exception::class_exception(int32_t code, int32_t line, int32_t column, const char* source,
                                           int32_t length)
    : exception_base(code), line(line), column(column) {
  CopyLineText(text, source, length);
}

const char* CGramSet::class_exception::GetMessageText() const {
  int n = static_cast<int>(line);
  switch (code) {
    case kConstantsSyntax: return FormatMessage("Syntax error in grammar specs : line %d : '%s'.", n, text);
    case kRuleSyntax: return FormatMessage("Syntax error in grammar expression: line %d : '%s'.", n, text);
    case kTooLong:
      return FormatMessage("Grammar expression greter then %d symbols in line %d : '%s'.",
                           static_cast<int>(kMaxRightSide), n, text);
    case kTooManyProductions:
      return FormatMessage("Number grammar expressions greter then %d.", static_cast<int>(kMaxProductions));
    case kConstantDefinition: return FormatMessage("Error in constant definition: line %d : '%s'.", n, text);
    case kActionSyntax: return FormatMessage("Syntax error in action specs : line %d : '%s'.", n, text);
    case kEnumDefinition: return FormatMessage("Error in enumerate definition: line %d : '%s'.", n, text);
    case kValueRange: return FormatMessage("Out of value range in constant: '%s' ", text);
    case kNotNonterminal: return FormatMessage("First must be nonterminal: line %d : '%s'.", n, text);
    case kLeafRange:
      return FormatMessage("Action definition not consistent with gramar: line %d : '%s'.", n, text);
    case kUndefinedNonterminal: return FormatMessage("No production for nonterminal: '%s' line %d.", text, n);
    case kTooManyNonterminals: return FormatMessage("To much nonterminals: line %d : '%s'.", n, text);
    case kAmbiguousLeaf:
      return FormatMessage(
          "In production leaf list must be one nonterminal by default : production for '%s' line %d .", text, n);
    case kActionLost: return FormatMessage("Action lost: line %d : '%s'.", n, text);
    default: return UndefinedCode(code);
  }
}

// Takes line, column and line text from where the reading stands when the error is noticed, so it
// must be called before more input is read.
CGramSet::class_exception CGramSet::LineError(int32_t code, text_input& input) {
  int32_t line, column;
  input.GetLineCol(line, column);
  string_t<char> text = CurrentLineText(input);
  return class_exception(code, line, column, text.CStr(), text.Length());
}

CGramSet::class_exception CGramSet::PositionError(int32_t code, const text_input& input) {
  int32_t line, column;
  input.GetLineCol(line, column);
  return class_exception(code, line, column);
}

CGramSet::CGramSet() : firstReady(false) {}

// Nothing here empties the actions a caller passed to Read; production p pairs with action p, so
// both must start empty for another Read.
void CGramSet::Clear() {
  productions.SetLength(0);
  lines.SetLength(0);
  nonterminals.Clear();
  links.SetLength(0);
  suffixBase.SetLength(0);
  suffixFirst.SetLength(0);
  suffixReady.SetLength(0);
  optionals.Clear();
  firstReady = false;
}

// Nonterminal codes count down from -1 while items count up from 0: code -3 is item 2. Zero and
// positive codes give null.
const char* CGramSet::NonterminalName(int32_t code) const {
  const CNontermTableItem* item = code < 0 ? nonterminals.Item(-code - 1) : nullptr;
  return item ? item->Key : nullptr;
}

// Reads both sections, then completes the set in a fixed order. ExpandOptionals comes first
// because it adds productions whose actions still need their leaves; ResolveActions then fills in
// the actions and leaf lists, and Check goes last since it tests those lists and the nonterminals
// the expansion defined.
void CGramSet::Read(const string_t<char>& text, parsegen::vector<prod_action>& actions, ConstSymTable& constants,
                    const CExactReTable* exact) {
  text_input input(text);
  ReadConstants(input, constants);

  Reading r(input, constants, exact, actions);
  for (;;) {
    int32_t head = r.Next();
    if (head == kGrSectionEnd) break;
    if (head != kGrName) throw LineError(kNotNonterminal, input);
    CNontermTableItem* left = GetNonterminal(r.token.text.CStr(), 1);
    int32_t c = left->value;
    if (c < kMinNonterminal) throw class_exception(kTooManyNonterminals, -c);
    GrowLinks(c);
    // Production 0 derives the augmented start from the first rule's left side, which makes that
    // nonterminal the start symbol. It is added directly, not through AddProduction, so it gets no
    // entry in the links, and the later passes start at production 1.
    if (productions.Length() == 0) {
      prod_action start;
      start.kind = PA_START;
      start.left = static_cast<int16_t>(kAugmentedStart);
      start.length = 1;
      production_t right;
      right.Append(1, static_cast<short>(c));
      actions.Add(start);
      lines.Add(r.Line());
      productions.Add(right);
    }
    if (r.Next() != kGrColon) throw LineError(kRuleSyntax, input);
    for (;;) {
      production_t symbols;
      // True means an action block has opened, which ends the rule; false means a bar, and another
      // alternative follows. A rule with two alternatives and one block thus gives two
      // productions, the first marked PA_NO_ACTION until ResolveActions.
      bool closed = ReadAlternative(r, symbols);
      prod_action record;
      if (closed) {
        record = ReadAction(r, c, symbols.Length());
      } else {
        record.kind = PA_NO_ACTION;
        record.left = static_cast<int16_t>(c);
        record.length = static_cast<uint32_t>(symbols.Length());
      }
      AddProduction(actions, record, symbols, r.Line());
      if (closed) break;
    }
  }
  ExpandOptionals(r);
  ResolveActions(actions);
  Check(actions);
}

// Stops right after the section end, leaving the shared input where the rule tokenizer has to
// begin. A definition must end with its line, while empty lines between definitions are skipped.
void CGramSet::ReadConstants(text_input& input, ConstSymTable& constants) {
  SLexScanner tokenizer(ConstantsTokenizer(), nullptr, &input);
  CLexToken token;
  for (;;) {
    tokenizer.NextToken(token);
    switch (token.id) {
      case kConstLineFeed: break;
      case kConstSectionEnd: return;
      case kConstDefine: {
        tokenizer.NextToken(token);
        if (token.id != kConstIdentifier) throw PositionError(kConstantDefinition, input);
        // Copied because reading the number overwrites token.
        string_t<char> name(token.text);
        int32_t value;
        tokenizer.NextToken(token);
        if (!ConstantNumber(token, value)) throw PositionError(kConstantDefinition, input);
        constants.Add(name.CStr(), value);
        tokenizer.NextToken(token);
        if (token.id != kConstLineFeed) throw PositionError(kConstantDefinition, input);
        break;
      }
      case kConstEnum: ReadEnum(tokenizer, input, constants); break;
      default: throw PositionError(kConstantsSyntax, input);
    }
  }
}

// Reads a brace list that may span lines, since next skips line feeds. A name without a number
// takes the previous value plus one: A, B = 5, C gives 0, 5 and 6. An empty list or a comma before
// the closing brace is an error, because a name must come there.
void CGramSet::ReadEnum(SLexScanner& tokenizer, text_input& input, ConstSymTable& constants) {
  CLexToken token;
  auto next = [&]() {
    do {
      tokenizer.NextToken(token);
    } while (token.id == kConstLineFeed);
    return token.id;
  };
  int32_t value = 0;
  if (next() != kConstOpenBrace) throw PositionError(kEnumDefinition, input);
  for (;;) {
    if (next() != kConstIdentifier) throw PositionError(kEnumDefinition, input);
    string_t<char> name(token.text);
    int32_t after = next();
    if (after == kConstEquals) {
      next();
      if (!ConstantNumber(token, value)) throw PositionError(kEnumDefinition, input);
      after = next();
    }
    if (after != kConstComma && after != kConstCloseBrace) throw PositionError(kEnumDefinition, input);
    constants.Add(name.CStr(), value);
    ++value;
    if (after == kConstCloseBrace) return;
  }
}

bool CGramSet::ReadAlternative(Reading& r, production_t& symbols) {
  for (;;) {
    // A reference to the token's text, so after r.Next() below it shows the token just read.
    const string_t<char>& text = r.token.text;
    switch (r.Next()) {
      case kGrName: symbols.Append(1, static_cast<short>(AddSymbol(r, text.CStr()))); break;
      case kGrOptionalName:
        // Registered once however often it is used; the name keeps its question mark here, and
        // ExpandOptionals later gives it its productions.
        if (!optionals.Find(text.CStr())) optionals.Add(text.CStr(), 0);
        symbols.Append(1, static_cast<short>(AddSymbol(r, text.CStr())));
        break;
      case kGrQuoted:
        symbols.Append(1, static_cast<short>(LiteralSymbol(r, text.CStr() + 1, text.Length() - 2)));
        break;
      case kGrOpen:
      case kGrClose:
      case kGrComma:
      case kGrWord:
      case kGrActionClose:
        symbols.Append(1, static_cast<short>(LiteralSymbol(r, text.CStr(), text.Length())));
        break;
      case kGrBar: return false;
      case kGrActionOpen: return true;
      // A colon here means the rule before it never got its action block, and the next rule's name
      // was already taken as a symbol.
      case kGrColon: throw LineError(kActionLost, r.input);
      default: throw LineError(kRuleSyntax, r.input);
    }
  }
}

int32_t CGramSet::LiteralSymbol(Reading& r, const char* text, int32_t length) {
  const CExactReTableItem* item = r.exact ? r.exact->Find(text, length) : nullptr;
  if (!item) throw LineError(kRuleSyntax, r.input);
  // Codes beyond the terminals would read as the end of input or as
  // nonterminals once they are 16-bit symbols.
  if (!IsTerminalCode(item->value)) throw LineError(kValueRange, r.input);
  return item->value;
}

// Looks a name up as a keyword, then as a constant, so the keyword wins if both exist. An unknown
// name becomes a nonterminal not yet defined, which lets rules refer to later ones; Check reports
// those that never get a rule.
int32_t CGramSet::AddSymbol(Reading& r, const char* name) {
  int32_t length = static_cast<int32_t>(strlen(name));
  const CHashTableItem* terminal = r.exact ? r.exact->Find(name, length) : nullptr;
  if (!terminal) terminal = r.constants.Look(name);
  if (terminal) {
    if (!IsTerminalCode(terminal->value)) throw class_exception(kValueRange);
    return terminal->value;
  }
  CNontermTableItem* item = GetNonterminal(name, 0);
  if (item->value < kMinNonterminal) throw class_exception(kTooManyNonterminals, -item->value);
  return item->value;
}

// The defined mark is only raised here, so a use after the rule cannot undo it.
CNontermTableItem* CGramSet::GetNonterminal(const char* name, int32_t defined) {
  CNontermTableItem* item = nonterminals.Find(name);
  if (!item) return nonterminals.Add(name, defined);
  if (defined) item->defined = 1;
  return item;
}

// The block's form sets the kind: empty gives PA_NO_LEAVES, a name alone gives PA_NODE with
// PA_NO_LEAVES, and a written list adds PA_LEAVES, with or without a name before it.
// ResolveActions later replaces the forms without leaves by explicit lists.
prod_action CGramSet::ReadAction(Reading& r, int32_t left, int32_t length) {
  prod_action record;
  record.left = static_cast<int16_t>(left);
  record.length = static_cast<uint32_t>(length);
  switch (r.Next()) {
    case kGrActionClose: record.kind = PA_NO_LEAVES; return record;
    case kGrName:
      record.code = static_cast<uint32_t>(r.constants.Value(r.token.text.CStr()));
      record.kind = PA_NODE;
      switch (r.Next()) {
        case kGrActionClose: record.kind = PA_NODE | PA_NO_LEAVES; return record;
        case kGrOpen: ReadLeafList(r, record); return record;
        default: throw LineError(kActionSyntax, r.input);
      }
    case kGrOpen: ReadLeafList(r, record); return record;
    default: throw LineError(kActionSyntax, r.input);
  }
}

void CGramSet::ReadLeafList(Reading& r, prod_action& record) {
  int32_t t = r.Next();
  // An empty list is allowed and differs from a missing one: it keeps no leaves, whereas a missing
  // one is filled in by ResolveActions.
  if (t != kGrClose) {
    for (;;) {
      if (t != kGrDecimal) throw LineError(kActionSyntax, r.input);
      int64_t leaf = strtoll(r.token.text.CStr(), nullptr, 10);
      // A position that a signed byte cannot hold lies beyond every right side.
      if (leaf > kMaxLeaf) throw PositionError(kLeafRange, r.input);
      record.leaves.Add(static_cast<char>(leaf));
      t = r.Next();
      if (t == kGrClose) break;
      if (t != kGrComma) throw LineError(kActionSyntax, r.input);
      t = r.Next();
    }
  }
  // Or-ed in so that a PA_NODE set by ReadAction stays.
  record.kind |= PA_LEAVES;
  if (r.Next() != kGrActionClose) throw LineError(kActionSyntax, r.input);
}

// Code -3 uses entry 2, so three entries must exist before AddProduction indexes them.
void CGramSet::GrowLinks(int32_t code) {
  while (links.Length() < -code) links.Add(nonterm_link());
}

// Keeps actions, lines and productions in step under one index, and lists the new production under
// its left side, whose link entry GrowLinks must have made. The limit counts production 0 too.
void CGramSet::AddProduction(parsegen::vector<prod_action>& actions, const prod_action& record,
                             const production_t& symbols, unsigned short line) {
  actions.Add(record);
  lines.Add(line);
  productions.Add(symbols);
  int32_t p = productions.Length() - 1;
  links.At(-record.left - 1).productions.Add(p);
  if (productions.Length() > kMaxProductions) throw class_exception(kTooManyProductions);
}

void CGramSet::ExpandOptionals(Reading& r) {
  for (int32_t i = 0; i < optionals.ItemCount(); ++i) {
    const CHashTableItem* optional = optionals.ItemAt(i);
    // Marked as defined because the two productions below are its rule: x? becomes x, or nothing.
    CNontermTableItem* item = GetNonterminal(optional->Key, 1);
    int32_t c = item->value;
    if (c < kMinNonterminal) throw class_exception(kTooManyNonterminals, -c);
    GrowLinks(c);
    // The name without its question mark.
    string_t<char> base(string_t<char>(optional->Key), 0, optional->KeyLength - 2);

    prod_action record;
    // With length 1 this resolves to leaf 1, passing the value of the symbol up; with length 0 it
    // resolves to no leaves.
    record.kind = PA_NO_LEAVES;
    record.left = static_cast<int16_t>(c);
    record.length = 1;
    production_t one;
    one.Append(1, static_cast<short>(AddSymbol(r, base.CStr())));
    AddProduction(r.actions, record, one, kOptionalLine);

    record.length = 0;
    AddProduction(r.actions, record, production_t(), kOptionalEmptyLine);
  }
}

void CGramSet::ResolveActions(parsegen::vector<prod_action>& actions) {
  // Every alternative gets the action block that closes its rule.
  uint32_t kind = 0;
  uint32_t code = static_cast<uint32_t>(-1);
  parsegen::vector<char> leaves;
  // Runs backwards so the closing alternative, which holds the block, is met before the ones
  // written ahead of it. Production 0 keeps its PA_START.
  for (int32_t p = actions.Length() - 1; p >= 1; --p) {
    prod_action& record = actions.At(p);
    if (record.kind != PA_NO_ACTION) {
      kind = record.kind;
      code = record.code;
      leaves = record.leaves;
    } else {
      record.kind = kind;
      record.code = code;
      record.leaves = leaves;
    }
  }

  // Defaults are filled in only after the blocks are shared out, because they depend on each
  // production's own length: a bare node name over alternatives of 1 and 3 symbols gives leaves 1,
  // and 1 2 3.
  for (int32_t p = 1; p < actions.Length(); ++p) {
    prod_action& record = actions.At(p);
    if (record.kind == (PA_NODE | PA_NO_LEAVES)) {
      record.leaves.SetLength(0);
      for (uint32_t i = 1; i <= record.length; ++i) record.leaves.Add(static_cast<char>(i));
      record.kind = PA_NODE | PA_LEAVES;
    } else if (record.kind == PA_NO_LEAVES) {
      record.leaves.SetLength(0);
      if (record.length == 1) {
        record.leaves.Add(1);
      } else {
        // The value passed up is that of the only nonterminal.
        const production_t& right = productions.At(p);
        // One-based position of the nonterminal, 0 while none is found: terminal, nonterminal,
        // terminal gives 2. A right side without one gets an empty list.
        int32_t found = 0;
        for (int32_t i = 0; i < right.Length(); ++i) {
          if (right.Data()[i] >= 0) continue;
          if (found) {
            throw class_exception(kAmbiguousLeaf, lines.At(p), 0, NonterminalName(record.left));
          }
          found = i + 1;
        }
        if (found) record.leaves.Add(static_cast<char>(found));
      }
      record.kind = PA_LEAVES;
    }
  }
}

void CGramSet::Check(const parsegen::vector<prod_action>& actions) {
  for (int32_t p = 1; p < productions.Length(); ++p) {
    if (productions.At(p).Length() > kMaxRightSide) throw class_exception(kTooLong, lines.At(p));
    CheckLeafList(actions.At(p), p);
  }
  for (int32_t k = 0; k < nonterminals.ItemCount(); ++k) {
    const CNontermTableItem* item = nonterminals.Item(k);
    if (item->defined) continue;
    int32_t line = 0;
    for (int32_t p = 1; p < productions.Length() && !line; ++p) {
      const production_t& right = productions.At(p);
      for (int32_t i = 0; i < right.Length(); ++i) {
        if (right.Data()[i] == item->value) {
          line = lines.At(p);
          break;
        }
      }
    }
    throw class_exception(kUndefinedNonterminal, line, 0, item->Key);
  }
}

// Leaves are one-based positions in the right side. A written list shared with a shorter
// alternative is tested against that one's length: leaf 3 fails for an alternative of 2 symbols.
void CGramSet::CheckLeafList(const prod_action& record, int32_t p) {
  for (int32_t i = 0; i < record.leaves.Length(); ++i) {
    int32_t leaf = record.leaves.Data()[i];
    if (leaf < 1 || leaf > static_cast<int32_t>(record.length)) throw class_exception(kLeafRange, lines.At(p));
  }
}
