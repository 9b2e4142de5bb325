/*
 * Turns a loaded text into tokens by running the automaton over it and handing each match to the
 * action of its rule. GetToken repeats Scan and ApplyAction until a match yields a token, then
 * keeps a copy in lastToken for UngetToken. Scan reports through the input's first mark and the
 * automaton's last rule, so the automaton is reset before each run. The checking methods use the
 * same scan without actions, on a text they load themselves.
 */
#include "CLexScanner.h"

#include <string.h>

#include "SLexScanner.h"
#include "lex_action.h"

CLexScanner::class_exception::class_exception(int32_t code, int32_t first, int32_t second, const char* source,
                                              int32_t length)
    : exception_base(code), first(first), second(second) {
  CopyLineText(text, source, length);
}

const char* CLexScanner::class_exception::GetMessageText() const {
  int a = static_cast<int>(first), b = static_cast<int>(second);
  switch (code) {
    case kUnrecognized: return FormatMessage("Unrecognized input in line %d, pos %d : '%s' ", a, b, text);
    case kEndOfInput: return FormatMessage("End of input : line %d, pos %d", a, b);
    case kNoSymbolTable: return FormatMessage("%s", "Symbol table absent.");
    case kBadPosition: return FormatMessage("Out of input buffer while set position to value %d", a);
    case kEmptyScanner: return FormatMessage("%s", "Try serialize empty lexical scanner.");
    case kBadImage: return FormatMessage("%s", "Wrong data for unserialize.");
    case kDoubleUnget: return FormatMessage("%s", "Double request for unget token.");
    case kPopWithoutPush: return FormatMessage("%s", "Pop state frame without push.");
    default: return UndefinedCode(code);
  }
}

CLexScanner::CLexScanner() : symbols(nullptr), ungetFlag(0), pushed(0), savedUnget(0), savedPos(0) {}

CLexScanner::~CLexScanner() {}

void CLexScanner::OnSkip(const string_t<char>&) {}

void CLexScanner::OnToken(CLexToken&) {}

void CLexScanner::LoadBuffer(const string_t<char>& text) {
  LoadBuffer(text, nullptr);
  pushed = 0;
}

void CLexScanner::LoadBuffer(const string_t<char>& text, CIndexedHashTable* symbolTable) {
  symbols = symbolTable;
  input.Load(text);
  ungetFlag = 0;
  lastToken.text.SetLength(0);
  dfa.Reset();
}

// Positive means the last step accepted, 0 that the match is unfinished or no input was left,
// negative that the automaton stopped. The stopping character has been consumed by then.
int CLexScanner::Scan() {
  int r = 0;
  while (!input.AtEnd()) {
    char c = input.GetChar();
    r = dfa.Step(static_cast<unsigned char>(c));
    if (r > 0) input.firstMark = input.pos;
    if (r < 0) break;
  }
  return r;
}

void CLexScanner::GetToken(CLexToken& out) {
  if (ungetFlag) {
    out = lastToken;
    ungetFlag = 0;
    return;
  }
  for (;;) {
    int32_t start = input.pos;
    ungetFlag = 0;
    lastToken.text.SetLength(0);
    dfa.Reset();
    Scan();
    if (dfa.LastRule() < 0) {
      int32_t line, column;
      input.GetLineCol(line, column);
      // Only a scan that began at the end of the text counts as end of input; anything consumed or
      // remaining means that no rule matched.
      if (!input.AtEnd() || input.pos > start) {
        string_t<char> lineText = CurrentLineText(input);
        throw class_exception(kUnrecognized, line, column, lineText.CStr(), lineText.Length());
      }
      throw class_exception(kEndOfInput, line, input.pos);
    }
    // If the rules match 1 and 1.5, the text 1.x is read up to x, but the mark stands at 1: the
    // lexeme is 1 and the next scan starts at the point.
    input.pos = input.firstMark;
    string_t<char> lexeme;
    lexeme.Append(input.text.Data() + start, input.firstMark - start);
    if (ApplyAction(lexeme, out)) break;
  }
  // The hook runs before the copy is taken, so an ungot token comes back with the hook's changes
  // and without a second call.
  OnToken(out);
  lastToken = out;
}

bool CLexScanner::ApplyAction(string_t<char>& lexeme, CLexToken& token) {
  const re_action& action = dfa.Actions().At(dfa.LastRule());
  LexActionResult result = ApplyLexAction(action, lexeme, dfa.Exact(), token);
  if (result == kLexSkip) {
    OnSkip(lexeme);
    return false;
  }
  if (result == kLexIdToken) {
    if (!symbols) throw class_exception(kNoSymbolTable);
    token.value = EnterSymbol(*symbols, lexeme);
  }
  return true;
}

void CLexScanner::UngetToken() {
  if (ungetFlag) throw class_exception(kDoubleUnget);
  ungetFlag = 1;
}

// There is one frame, so a second push overwrites the first. The flag and the token are saved
// together because a pending unget returns lastToken.
void CLexScanner::PushState() {
  savedUnget = ungetFlag;
  savedToken = lastToken;
  savedPos = input.pos;
  pushed = 1;
}

void CLexScanner::PopState() {
  if (!pushed) throw class_exception(kPopWithoutPush);
  ungetFlag = savedUnget;
  lastToken = savedToken;
  // LoadBuffer with a symbol table keeps the frame while replacing the text, so the saved position
  // may lie beyond the new end.
  if (savedPos < 0 || savedPos > input.end) throw class_exception(kBadPosition, savedPos);
  input.pos = savedPos;
  pushed = 0;
}

void CLexScanner::SetPos(int32_t n) {
  if (n < 0 || n > input.end) throw class_exception(kBadPosition, n);
  input.pos = n;
}

bool CLexScanner::Check(const string_t<char>& text, bool single) {
  LoadBuffer(text);
  do {
    ungetFlag = 0;
    lastToken.text.SetLength(0);
    dfa.Reset();
    int r = Scan();
    // A stop inside the text gives a negative result, so a positive one means that a single match
    // covers the whole text.
    if (single) return r > 0;
    // Nothing accepted at all (the empty text): the mark was never set.
    if (input.firstMark < 0) return false;
    input.pos = input.firstMark;
  } while (dfa.LastRule() >= 0);
  // With rules for letters only, ab1 matches up to 2, the next scan accepts nothing, and the
  // position returns to 2, short of the end at 3.
  return input.pos == input.end;
}

// An unfinished match counts as a beginning, and so does the empty text, for which Scan answers 0.
bool CLexScanner::CheckPrefix(const string_t<char>& text, bool single) {
  LoadBuffer(text);
  for (;;) {
    ungetFlag = 0;
    lastToken.text.SetLength(0);
    dfa.Reset();
    bool alive = Scan() >= 0;
    if (single || input.AtEnd()) return alive;
    if (dfa.LastRule() < 0) return false;
    input.pos = input.firstMark;
  }
}

bool CLexScanner::ContinuePrefix(string_t<char>& text) {
  if (!CheckPrefix(text, true)) return false;
  // A forced path may lead back into a state it passed; it stops before
  // that state repeats, since the forced characters would recur forever.
  parsegen::set<unsigned short, parsegen::GrComp> passed(8);
  passed.Insert(dfa.Current());
  unsigned char c;
  while (dfa.StepUnique(c) >= 0) {
    // If a leads from state 1 to 2 and b back to 1, a text ending in state 1 gains only a.
    if (!passed.Insert(dfa.Current()).inserted) break;
    text.Append(1, static_cast<char>(c));
  }
  return true;
}
