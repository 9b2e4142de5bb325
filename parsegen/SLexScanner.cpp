/*
 * Turns text into tokens by walking a fixed transition table and keeping the longest match.
 * NextToken saves the token's start in secondMark, notes in firstMark where the latest accepting
 * state was reached, rewinds pos to it and lets ApplyAction finish the token or ask for another
 * round. The marks and pos live in the text_input, which other readers may share, so Unget works
 * only until something else moves secondMark.
 */
#include "SLexScanner.h"

#include <string.h>

#include "lex_action.h"

SLexScanner::class_exception::class_exception(int32_t code, int32_t line, int32_t column, const char* source,
                                              int32_t length)
    : exception_base(code), line(line), column(column) {
  CopyLineText(text, source, length);
}

const char* SLexScanner::class_exception::GetMessageText() const {
  switch (code) {
    case kSyntax:
      return FormatMessage("Syntax error : line %d, pos %d", static_cast<int>(line), static_cast<int>(column));
    case kUnexpectedEnd:
      return FormatMessage("Unexpected end of specification : line %d, pos %d", static_cast<int>(line),
                           static_cast<int>(column));
    default: return UndefinedCode(code);
  }
}

// Runs while an error is being prepared, so a failing GetLine gives an empty line instead of
// replacing that error.
string_t<char> CurrentLineText(text_input& input) {
  string_t<char> line;
  try {
    input.GetLine(line, -1);
  } catch (const exception_base&) {
    line.SetLength(0);
  }
  if (line.Length() > kErrorLineTextMax) line.SetLength(kErrorLineTextMax);
  return line;
}

SLexScanner::SLexScanner(const SDFA_DATA& data, CIndexedHashTable* symbolTable, text_input* reader)
    : lastRule(-1),
      current(0),
      stateCount(static_cast<unsigned char>(data.NUMBER_OF_STATES)),
      table(data.static_table),
      fare(data.fare_vector),
      record(&data),
      symbols(symbolTable),
      input(reader) {
  // The vector ends at the first entry with a null text; a null vector leaves the keyword table
  // empty.
  for (const SYM_ACT_PAIR* k = data.exact_re_vector; k && k->text; ++k) {
    exact.Add(k->text, static_cast<int32_t>(strlen(k->text)), k->code, k->flags);
  }
}

void SLexScanner::NextToken(CLexToken& token) {
  string_t<char> text;
  for (;;) {
    input->secondMark = input->pos;
    text.SetLength(0);
    current = 0;
    lastRule = -1;
    int32_t accepted = 0;
    while (!input->AtEnd()) {
      char c = input->GetChar();
      text.Append(1, c);
      unsigned char next = table[current][static_cast<unsigned char>(c)];
      if (next == kStaticNoTransition || next >= stateCount) break;
      current = next;
      if (fare[current] >= 0) {
        lastRule = fare[current];
        accepted = text.Length();
        input->firstMark = input->pos;
      }
    }
    if (lastRule < 0) {
      int32_t line, column;
      input->GetLineCol(line, column);
      // With no characters read and none left, the text has simply run out. That also throws, so
      // callers meet the end as kUnexpectedEnd and not as a special token.
      if (text.Length() > 0 || !input->AtEnd()) {
        string_t<char> lineText = CurrentLineText(*input);
        throw class_exception(kSyntax, line, column, lineText.CStr(), lineText.Length());
      }
      throw class_exception(kUnexpectedEnd, line, column);
    }
    // Gives back what was read past the last accepting state: if a rule accepts after 2 characters
    // and the 4th has no transition, pos drops back by 2 and the lexeme is cut to 2.
    input->pos = input->firstMark;
    text.SetLength(accepted);
    if (ApplyAction(text, token)) return;
  }
}

// Needs a lastRule of 0 or more, since it indexes the action vector. False means the lexeme was
// skipped and NextToken reads on.
bool SLexScanner::ApplyAction(string_t<char>& lexeme, CLexToken& token) {
  LexActionResult result = ApplyLexAction(record->re_action_vector[lastRule], lexeme, exact, token);
  if (result == kLexSkip) return false;
  if (result == kLexIdToken) {
    // None of the fixed tables has an id rule without a table to fill.
    token.value = symbols ? EnterSymbol(*symbols, lexeme) : -1;
  }
  return true;
}
