// The lexical rules text reader: constants, definitions, expressions
// with their actions, and exact keywords, read in one pass with the two
// fixed tokenizers.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CExactReTable.h"
#include "CReSet.h"
#include "CReSymTable.h"
#include "ConstSymTable.h"
#include "LexSpecTokenizers.h"
#include "SLexScanner.h"

namespace {

int32_t LineOf(const text_input& input) {
  int32_t line, column;
  input.GetLineCol(line, column);
  return line;
}

// An error of the reader that shows the line being read.
CReSet::class_exception LineError(int32_t code, text_input& input, int32_t value = 0) {
  string_t<char> text = CurrentLineText(input);
  return CReSet::class_exception(code, LineOf(input), value, text.CStr(), text.Length());
}

// The character an escape token stands for.
unsigned char EscapeValue(const CLexToken& token) {
  // The token text still has its backslash, and a hex escape also its letter, so the digits begin
  // at 1 or 2: \101 and \x41 both give 65. The mask keeps the low eight bits of a larger number.
  const char* text = token.text.CStr();
  switch (token.id) {
    case kExOctalEscape: return static_cast<unsigned char>(strtoul(text + 1, nullptr, 8) & 0xFF);
    case kExHexEscape: return static_cast<unsigned char>(strtoul(text + 2, nullptr, 16) & 0xFF);
    default: break;
  }
  switch (text[1]) {
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    // Any other escaped character stands for itself, which is how a backslash or a bracket is
    // written.
    default: return static_cast<unsigned char>(text[1]);
  }
}

bool IsEscape(int32_t code) { return code == kExOctalEscape || code == kExHexEscape || code == kExCharEscape; }

// Returns 0 for a token that is no action keyword; ReadAction takes that 0 as a syntax error.
uint32_t KeywordFlag(int32_t code) {
  switch (code) {
    case kExLexeme: return RE_LEXEME;
    case kExId: return RE_ID;
    case kExEmpty: return RE_EMPTY;
    case kExExact: return RE_EXACT;
    case kExToLower: return RE_TOLOWER;
    case kExToUpper: return RE_TOUPPER;
    case kExAsLower: return RE_ASLOWER;
    case kExAsUpper: return RE_ASUPPER;
    default: return 0;
  }
}

void AppendLiterals(re_symbols& out, const char* text, int32_t length) {
  // Without the cast, a byte above 127 could be sign-extended where char is signed and land among
  // the codes for operators and classes.
  for (int32_t i = 0; i < length; ++i) out.Append(1, static_cast<unsigned char>(text[i]));
}

// Resolves the actions that take the next one's: from the last down, each
// single-bar action takes the flags and value of the next other one. The
// last one has no next: error 8 with its index (or -1 for the keywords).
template <class Record>
void ResolveNext(int32_t count, Record record, bool keywords, int32_t line) {
  if (count == 0) return;
  // Once the last record is known to hold its own action, the walk below has something to copy for
  // each earlier one.
  if (record(count - 1).flags == RE_NEXT) {
    throw CReSet::class_exception(CReSet::kLastRefersToNext, line, keywords ? -1 : count - 1);
  }
  uint32_t flags = 0;
  int32_t value = 0;
  // Going backwards settles a chain in one pass: with the actions |, |, X the last is remembered,
  // then copied to index 1 and to index 0.
  for (int32_t i = count - 1; i >= 0; --i) {
    // The record may be a temporary KeywordAction, but its members are references, so f and v
    // still refer to the table item after the temporary is gone.
    uint32_t& f = record(i).flags;
    int32_t& v = record(i).value;
    if (f == RE_NEXT) {
      f = flags;
      v = value;
    } else {
      flags = f;
      value = v;
    }
  }
}

// The action fields of an exact keyword, in the shape of a re_action.
struct KeywordAction {
  uint32_t& flags;
  int32_t& value;
};

}  // namespace

void CReSet::Parse(const string_t<char>& rules, parsegen::vector<re_action>& actions, CExactReTable& exact,
                   ConstSymTable& constants) {
  text_input input(rules);
  // Both scanners read the same text_input, so the expressions tokenizer goes on right behind the
  // section end at which ReadConstants returned.
  ReadConstants(input, constants);

  CIndexedHashTable privateSymbols;
  SLexScanner tokenizer(ExpressionsTokenizer(), &privateSymbols, &input);
  CReSymTable definitions;
  CLexToken token;
  for (;;) {
    tokenizer.NextToken(token);
    if (token.id == kExLineFeed) continue;
    if (token.id == kExSectionEnd) break;
    if (token.id == kExDefine) {
      tokenizer.NextToken(token);
      if (token.id != kExIdentifier) throw class_exception(kConstantDefinition, LineOf(input));
      // A definition is looked up while a later line is being read, so it has to stand above its
      // uses.
      CReSymTableItem* item = definitions.Define(token.text.CStr());
      ReadExpression(item->body, tokenizer, definitions, true);
      item->wrap = NeedsGroup(item->body) ? 1 : 0;
      // Bodies are copied into the bodies that use them, so a chain in which each definition uses
      // the previous one twice doubles in length at each step; the limit stops that growth.
      if (item->body.Length() > kMaxDefinitionSymbols) {
        throw class_exception(kTooLong, LineOf(input), kMaxDefinitionSymbols);
      }
      continue;
    }
    // This token is already the first one of the expression, so it is given back for
    // ReadExpression to read.
    tokenizer.Unget();
    re_symbols symbols;
    symbols.Alloc(0, 8);
    // Outside definition mode this returns with the action's opening token consumed, so ReadAction
    // starts on the token behind it.
    ReadExpression(symbols, tokenizer, definitions, false);
    re_action action = ReadAction(tokenizer, constants);
    // An exact keyword carries its value and flags in its own table and takes no entry in actions.
    if (IsExact(symbols)) {
      string_t<char> key = ExactText(symbols);
      exact.Add(key.CStr(), key.Length(), action.value, action.flags);
    } else {
      // AddExpression and actions.Add must stay paired and in this order of rules, since an action
      // is tied to its expression by position alone.
      AddExpression(symbols, LineOf(input));
      actions.Add(action);
    }
  }

  // The reading is finished here, so an error from ResolveNext shows the line where the section
  // ended, not that of the rule.
  int32_t line = LineOf(input);
  // The two lists are resolved apart: a single-bar action of an ordinary expression skips exact
  // keywords written after it and takes the action of the next ordinary one.
  ResolveNext(actions.Length(), [&](int32_t i) -> re_action& { return actions.At(i); }, false, line);
  ResolveNext(
      exact.ItemCount(),
      [&](int32_t i) {
        CExactReTableItem* item = exact.ItemAt(i);
        return KeywordAction{item->flags, item->value};
      },
      true, line);
}

void CReSet::ReadConstants(text_input& input, ConstSymTable& constants) {
  SLexScanner tokenizer(ConstantsTokenizer(), nullptr, &input);
  CLexToken token;
  for (;;) {
    tokenizer.NextToken(token);
    switch (token.id) {
      case kConstLineFeed: continue;
      case kConstSectionEnd: return;
      case kConstDefine: {
        tokenizer.NextToken(token);
        if (token.id != kConstIdentifier) throw class_exception(kConstantDefinition, LineOf(input));
        // The name is copied because the next NextToken overwrites the token.
        string_t<char> name(token.text);
        tokenizer.NextToken(token);
        int32_t value = 0;
        if (!ConstantNumber(token, value)) throw class_exception(kConstantDefinition, LineOf(input));
        constants.Add(name.CStr(), value);
        tokenizer.NextToken(token);
        // A definition must end with a line feed; even a section end directly behind the number is
        // refused.
        if (token.id != kConstLineFeed) throw class_exception(kConstantDefinition, LineOf(input));
        break;
      }
      case kConstEnum: {
        // Skips line feeds, so an enum may spread over several lines.
        auto next = [&]() {
          do {
            tokenizer.NextToken(token);
          } while (token.id == kConstLineFeed);
        };
        int32_t value = 0;
        next();
        if (token.id != kConstOpenBrace) throw class_exception(kEnumDefinition, LineOf(input));
        for (;;) {
          next();
          // An identifier is required after the brace and after each comma, so an empty enum and a
          // trailing comma are errors.
          if (token.id != kConstIdentifier) throw class_exception(kEnumDefinition, LineOf(input));
          string_t<char> name(token.text);
          next();
          if (token.id == kConstEquals) {
            next();
            if (!ConstantNumber(token, value)) throw class_exception(kEnumDefinition, LineOf(input));
            next();
          }
          if (token.id != kConstComma && token.id != kConstCloseBrace) {
            throw class_exception(kEnumDefinition, LineOf(input));
          }
          constants.Add(name.CStr(), value);
          // Names without a number count on from the previous one: { A, B = 5, C } gives 0, 5 and
          // 6.
          ++value;
          if (token.id == kConstCloseBrace) break;
        }
        break;
      }
      default: throw LineError(kSyntax, input);
    }
  }
}

void CReSet::ReadExpression(re_symbols& out, SLexScanner& tokenizer, CReSymTable& definitions,
                            bool definitionMode) {
  text_input& input = tokenizer.Reader();
  CLexToken token;
  for (;;) {
    tokenizer.NextToken(token);
    const char* text = token.text.CStr();
    switch (token.id) {
      // The tokenizer reports action keywords and numbers here too; within an expression they are
      // just their characters.
      case kExDefine: case kExLexeme: case kExId: case kExEmpty: case kExExact: case kExToLower:
      case kExToUpper: case kExOrdinary: case kExIdentifier: case kExNumber: case kExAsLower: case kExAsUpper:
        AppendLiterals(out, text, token.text.Length());
        break;
      case kExComma: case kExListOpen: case kExListClose:
        out.Append(1, static_cast<unsigned char>(text[0]));
        break;
      case kExOperator:
        // The offset keeps an operator apart from the same character as a literal: a bare |
        // becomes RE_OPERATOR + 124, a quoted one plain 124.
        out.Append(1, static_cast<unsigned short>(RE_OPERATOR + static_cast<unsigned char>(text[0])));
        break;
      case kExAnyChar: {
        if (strcmp(text, ".") != 0) throw LineError(kSyntax, input);
        char_class any;
        memset(&any, 1, sizeof any);
        // The dot matches any byte except the line feed.
        any.member['\n'] = 0;
        out.Append(1, static_cast<unsigned short>(RE_CLASS + AddClass(any, LineOf(input))));
        break;
      }
      case kExCharClass: ReadCharClass(token.text, out, LineOf(input)); break;
      // Drops the two quotes and takes the rest as it stands, so operators lose their meaning and
      // escapes are not decoded.
      case kExQuoted: AppendLiterals(out, text + 1, token.text.Length() - 2); break;
      case kExOctalEscape: case kExHexEscape: case kExCharEscape: out.Append(1, EscapeValue(token)); break;
      case kExBraceOpen: ReadBrace(out, tokenizer, definitions); break;
      case kExActionOpen:
        // A definition has no action, so there the opening token is ordinary text and the line
        // feed ends the body.
        if (!definitionMode) return;
        AppendLiterals(out, text, token.text.Length());
        break;
      case kExLineFeed: {
        if (definitionMode) return;
        // Shown on the line that lacks the action, not the one after it.
        int32_t at = input.pos;
        // LineError takes the line from the read position, so the position is moved for the call
        // and put back before the throw.
        input.pos = input.secondMark;
        CReSet::class_exception error = LineError(kNoAction, input);
        input.pos = at;
        throw error;
      }
      default: throw class_exception(kUnexpectedToken, LineOf(input), token.id);
    }
  }
}

void CReSet::ReadBrace(re_symbols& out, SLexScanner& tokenizer, CReSymTable& definitions) {
  text_input& input = tokenizer.Reader();
  CLexToken token;
  tokenizer.NextToken(token);
  if (token.id == kExIdentifier) {
    const CReSymTableItem& definition = definitions.Use(token.text.CStr());
    // Grouping keeps the body together: with a|b as the body, a use between x and y must read
    // x(a|b)y, not xa|by.
    if (definition.wrap) out.Append(1, RE_OPEN);
    out.Append(definition.body);
    if (definition.wrap) out.Append(1, RE_CLOSE);
  } else if (token.id == kExNumber) {
    int32_t n = DecimalValue(token.text.CStr());
    // A count repeats the one symbol before it, so there must be one and it must not be an
    // operator.
    if (out.Length() == 0 || (out.Data()[out.Length() - 1] & RE_OPERATOR)) throw LineError(kSyntax, input);
    unsigned short repeated = out.Data()[out.Length() - 1];
    // The symbol is taken back and written again inside a group: a{2,4} becomes (aaa?a?), two
    // required copies and two optional ones.
    out.SetLength(out.Length() - 1);
    out.Append(1, RE_OPEN);
    out.Append(n, repeated);
    tokenizer.NextToken(token);
    if (token.id == kExComma) {
      tokenizer.NextToken(token);
      if (token.id != kExNumber) throw LineError(kSyntax, input);
      int32_t m = DecimalValue(token.text.CStr());
      // The upper count must be larger than the lower, so {3,3} is refused and {3} has to be
      // written.
      if (m <= n) throw LineError(kSyntax, input);
      for (int32_t k = n; k < m; ++k) {
        out.Append(1, repeated);
        out.Append(1, RE_QUESTION);
      }
      tokenizer.NextToken(token);
    }
    out.Append(1, RE_CLOSE);
    if (token.id != kExBraceClose) throw LineError(kSyntax, input);
    return;
  } else {
    throw LineError(kSyntax, input);
  }
  // Reached after a name only; the count branch has checked its own closing brace.
  tokenizer.NextToken(token);
  if (token.id != kExBraceClose) throw LineError(kSyntax, input);
}

void CReSet::ReadCharClass(const string_t<char>& classText, re_symbols& out, int32_t line) {
  const char* p = classText.CStr();
  int32_t length = classText.Length();
  char_class table;
  memset(&table, 0, sizeof table);
  int32_t i = 1;  // behind "["
  bool negate = false;

  // Reads one item character at i: itself, or an escape read by the
  // expressions tokenizer.
  auto item = [&]() -> unsigned char {
    char c = p[i++];
    if (c != '\\') return static_cast<unsigned char>(c);
    // Running the expressions tokenizer on the rest of the class gives escapes the same meaning
    // inside brackets as outside.
    text_input rest(string_t<char>(classText, i - 1, length - (i - 1)));
    CIndexedHashTable symbols;
    SLexScanner escape(ExpressionsTokenizer(), &symbols, &rest);
    CLexToken token;
    escape.NextToken(token);
    if (!IsEscape(token.id)) throw class_exception(kBadEscape, line);
    // The backslash was already counted by i++, hence the minus one: \x41 moves rest.pos to 4 and
    // i by 3 more.
    i += rest.pos - 1;
    return EscapeValue(token);
  };

  if (i < length && p[i] == '~') {
    // A tilde alone in the brackets is the character itself; setting i to length skips the loop
    // below.
    if (i + 1 < length && p[i + 1] == ']') {
      table.member[static_cast<unsigned char>('~')] = 1;
      i = length;
    } else {
      negate = true;
      ++i;
    }
  }
  while (i < length) {
    if (p[i] == ']') break;
    // The first item is read before looking for a minus, so a minus in first place, as in [-a], is
    // a plain member.
    unsigned char low = item();
    if (i < length && p[i] == '-') {
      ++i;
      if (i >= length) break;
      unsigned char high = item();
      if (low > high) throw class_exception(kBadRange, line);
      // The counter is an int because an unsigned char would wrap from 255 to 0 and never pass a
      // high end of 255.
      for (int c = low; c <= high; ++c) table.member[c] = 1;
    } else {
      table.member[low] = 1;
    }
  }
  if (negate) {
    // Inverting after all items are read makes a negated class contain the line feed unless it is
    // listed, unlike the dot.
    for (int c = 0; c < 256; ++c) table.member[c] = !table.member[c];
  }
  out.Append(1, static_cast<unsigned short>(RE_CLASS + AddClass(table, line)));
}

re_action CReSet::ReadAction(SLexScanner& tokenizer, ConstSymTable& constants) {
  text_input& input = tokenizer.Reader();
  auto fail = [&]() { return class_exception(kActionSyntax, LineOf(input)); };
  CLexToken token;
  tokenizer.NextToken(token);
  if (token.id == kExActionClose) return re_action{0, 0};
  if (token.id == kExOperator && token.text.Length() == 1 && token.text.CStr()[0] == '|') {
    tokenizer.NextToken(token);
    if (token.id != kExActionClose) throw fail();
    // RE_NEXT is a placeholder that Parse replaces through ResolveNext once all rules are read.
    return re_action{RE_NEXT, 0};
  }
  if (token.id != kExIdentifier) throw fail();
  // The value is fetched before the next NextToken overwrites the name.
  int32_t value = constants.Value(token.text.CStr());
  tokenizer.NextToken(token);
  if (token.id == kExActionClose) return re_action{RE_CONSTANT, value};
  if (token.id != kExListOpen) throw fail();
  uint32_t flags = 0;
  tokenizer.NextToken(token);
  if (token.id == kExListClose) {
    // An empty list means the same as no list: NAME and NAME() both give RE_CONSTANT, which a list
    // with keywords does not add.
    flags = RE_CONSTANT;
  } else {
    for (;;) {
      uint32_t bit = KeywordFlag(token.id);
      // A closing parenthesis right behind a comma also ends here, as it is no keyword; a repeated
      // keyword merely sets its bit again.
      if (!bit) throw fail();
      flags |= bit;
      tokenizer.NextToken(token);
      if (token.id == kExListClose) break;
      if (token.id != kExComma) throw fail();
      tokenizer.NextToken(token);
    }
  }
  tokenizer.NextToken(token);
  if (token.id != kExActionClose) throw fail();
  return re_action{flags, value};
}
