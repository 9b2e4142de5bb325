// The parts of the expression set that serve the automaton construction.
#include "CReSet.h"

#include <string.h>

#include "CReParser.h"

CReSet::class_exception::class_exception(int32_t code, int32_t line, int32_t value, const char* source,
                                         int32_t length)
    : exception_base(code), line(line), value(value) {
  // The exception holds its own copy of the line, so the message does not depend on the rules text
  // still existing.
  CopyLineText(text, source, length);
}

const char* CReSet::class_exception::GetMessageText() const {
  int n = static_cast<int>(line);
  switch (code) {
    case kSyntax: return FormatMessage("Syntax error in line %d : %s", n, text);
    case kNoAction: return FormatMessage("Syntax error in regular expression in line %d : %s", n, text);
    case kUndefinedConstant: return FormatMessage("Undefined constant in line %d : %s", n, text);
    case kBadEscape: return FormatMessage("Bad escape sequence in line %d : %s", n, text);
    case kBadRange: return FormatMessage("Bad range in char class in line %d : %s", n, text);
    case kTooLong: return FormatMessage("Regular expresion greter then 256 symbols in line %d : %s", n, text);
    case kConstantDefinition: return FormatMessage("Error in constant definition: line %d : %s", n, text);
    case kLastRefersToNext: return FormatMessage("%s", "Last regular expresion refer to next");
    case kActionSyntax: return FormatMessage("%s", "Syntax error in action specs.");
    case kEnumDefinition: return FormatMessage("Error in enumerate definition: line %d : %s", n, text);
    case kUnexpectedToken: return FormatMessage("Unexpected token: code %d.", static_cast<int>(value));
    case kTooManyExpressions:
      return FormatMessage("More than %d regular expressions in line %d : %s", kMaxExpressions, n, text);
    case kTooManyClasses: return FormatMessage("More than %d char classes in line %d : %s", kMaxClasses, n, text);
    default: return UndefinedCode(code);
  }
}

// Undoes the packing: position 0x0305 is symbol 5 of expression 3.
unsigned short CReSet::Symbol(unsigned short position) const {
  return expressions.At(position >> 8).At(position & 0xFF);
}

// The low byte is the class number, so symbol 0x0203 names class 3.
char_class CReSet::ClassTable(unsigned short symbol) const { return classes.At(symbol & 0xFF); }

// Unites the first positions of all expressions in out. Nothing is cleared here, so positions
// already in out remain.
void CReSet::InitialPositions(position_set& out) const {
  CReParser parser;
  for (int32_t e = 0; e < expressions.Length(); ++e) parser.FirstPositions(expressions.Data()[e], e, out);
}

// Parses an expression anew for each position in it. An end marker's position adds nothing, since
// no symbol follows it. out must be a different set from positions, because it grows while
// positions is being walked.
void CReSet::FollowOfSet(position_set& out, const position_set& positions) const {
  CReParser parser;
  for (int32_t k = 0; k < positions.Length(); ++k) {
    unsigned short p = positions.Data()[k];
    parser.FollowPositions(expressions.At(p >> 8), p >> 8, p & 0xFF, out);
  }
}

void CReSet::Clear() {
  lines.Free();
  expressions.Free();
  classes.Free();
}

void CReSet::AddExpression(const re_symbols& symbols, int32_t line) {
  int32_t e = expressions.Length();
  if (e >= kMaxExpressions) throw class_exception(kTooManyExpressions, line);
  // The extra 1 is the end marker, so the caller may pass at most 255 symbols.
  if (symbols.Length() + 1 > kMaxExpressionSymbols) throw class_exception(kTooLong, line, kMaxExpressionSymbols - 1);
  re_symbols encoded(symbols);
  // The marker carries the number the expression is about to get: expression 3 ends with 0x2003.
  // It therefore has to be the list's length before the append.
  encoded.Append(1, static_cast<unsigned short>(RE_END + e));
  lines.Add(static_cast<unsigned short>(line));
  try {
    expressions.Add(encoded);
  } catch (...) {
    // lines and expressions share one numbering, so a failed append takes its line back out.
    lines.DropLast(1);
    throw;
  }
}

// Equality is bytewise over the whole table, so two tables that mark the same characters with
// different nonzero values count as two classes. The search comes before the limit, so a full set
// still answers for a class it holds.
int32_t CReSet::AddClass(const char_class& table, int32_t line) {
  for (int32_t k = 0; k < classes.Length(); ++k) {
    if (memcmp(classes.Data()[k].member, table.member, sizeof table.member) == 0) return k;
  }
  if (classes.Length() >= kMaxClasses) throw class_exception(kTooManyClasses, line);
  classes.Add(table);
  return classes.Length() - 1;
}

bool CReSet::IsExact(const re_symbols& symbols) {
  for (int32_t k = 0; k < symbols.Length(); ++k) {
    // The mask includes the operator bit 0x4000 and the class bit 0x0200, so one operator or class
    // makes the expression inexact. An empty expression passes, and the end marker's bit 0x2000 is
    // not tested.
    if (symbols.Data()[k] & 0x4300) return false;
  }
  return true;
}

// Two or more leaves need parentheses before an operator can apply to them as one: "ab" followed
// by "*" would repeat only b. A class is a single leaf, and operators, parentheses included, are
// not counted.
bool CReSet::NeedsGroup(const re_symbols& symbols) {
  int32_t leaves = 0;
  for (int32_t k = 0; k < symbols.Length(); ++k) {
    if (!(symbols.Data()[k] & RE_OPERATOR)) ++leaves;
  }
  return leaves >= 2;
}

// Keeps the low byte of each symbol, so it suits only expressions that IsExact accepts, without
// their end marker: 0x2003 would add a character 3.
string_t<char> CReSet::ExactText(const re_symbols& symbols) {
  string_t<char> text;
  text.Alloc(0, 8);
  for (int32_t k = 0; k < symbols.Length(); ++k) text.Append(1, static_cast<char>(symbols.Data()[k] & 0xFF));
  return text;
}
