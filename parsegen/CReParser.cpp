/*
 * Parses one encoded expression by recursive descent and adds the wanted positions to the caller's
 * set during the parse. The two public methods set mode and target, and Run resets the remaining
 * shared state, so one parser can serve many parses in turn. Each routine fills a node for its
 * part, and the caller merges it with its neighbour's. Follow positions arise at two places: where
 * two parts of a sequence meet, and where a repetition returns to its start.
 */
#include "CReParser.h"

const char* CReParser::class_exception::GetMessageText() const {
  int e = static_cast<int>(expression);
  switch (code) {
    case kSyntax: return FormatMessage("Syntax error in regular expression: number %d.", e);
    case kCloseExpected: return FormatMessage("Symbol ')' expected in regular expression: number %d.", e);
    case kUnaryOperators: return FormatMessage("Unar operators sequence in regular expression: number %d.", e);
    default: return UndefinedCode(code);
  }
}

void CReParser::FirstPositions(const re_symbols& expression, int32_t e, position_set& result) {
  mode = kFirstMode;
  target = 0xFFFF;
  Run(expression, e, result);
}

void CReParser::FollowPositions(const re_symbols& expression, int32_t e, int32_t i, position_set& result) {
  mode = kFollowMode;
  target = static_cast<uint16_t>(i);
  Run(expression, e, result);
}

void CReParser::Run(const re_symbols& expression, int32_t e, position_set& result) {
  input.Load(expression);
  expressionNumber = e;
  depth = 0;
  out = &result;
  try {
    node whole;
    ParseSequence(whole);
  } catch (const re_input::class_exception&) {
    // Reading past the last symbol: the expression is cut short.
    throw class_exception(kSyntax, expressionNumber);
  }
  if (depth != 0) throw class_exception(kSyntax, expressionNumber);
}

// Reads and steps back, so it has GetChar's limit at the end of the input; callers test AtEnd
// first.
unsigned short CReParser::Peek() {
  unsigned short symbol = input.GetChar();
  --input.pos;
  return symbol;
}

void CReParser::Unite(position_set& into, const position_set& from) {
  for (int32_t k = 0; k < from.Length(); ++k) into.Insert(from.Data()[k]);
}

void CReParser::AddPositions(const position_set& indexes) {
  for (int32_t k = 0; k < indexes.Length(); ++k) {
    // Index 5 of expression 2 becomes 2 * 256 + 5 = 517. The largest pair, 255 and 255, gives
    // 65535 and still fits 16 bits.
    out->Insert(static_cast<unsigned short>(expressionNumber * 256 + indexes.Data()[k]));
  }
}

void CReParser::ParseSequence(node& result) {
  ParseAlternation(result);
  if (input.AtEnd()) {
    // The last item must be the bare end marker; a missing marker, or one with an operator after
    // it, is refused.
    if (result.kind != kEndLeaf) throw class_exception(kSyntax, expressionNumber);
    return;
  }
  if (Peek() == RE_CLOSE) {
    // A ")" that closes no group would silently cut the expression short.
    if (depth == 0) throw class_exception(kSyntax, expressionNumber);
    return;
  }
  node right;
  ParseSequence(right);
  // This must precede the change of result.last below. In "ab?c" the symbols a, b, ? and c have
  // indexes 0 to 3, and right.first is {1, 3} because "b?" is nullable, so both are added for
  // target 0.
  if (mode == kFollowMode && result.last.Contains(target)) AddPositions(right.first);

  if (result.nullable) Unite(result.first, right.first);
  // When the right part can be empty, the left part's last symbols can also end the whole.
  if (right.nullable) {
    Unite(right.last, result.last);
  }
  result.last = right.last;
  result.nullable = result.nullable && right.nullable;
  result.kind = kSequence;
  // The target is the leftmost leaf, so only sequences that begin with it add their first set;
  // nested groups may add the same positions again, which the set absorbs.
  if (mode == kFirstMode && result.first.Contains(target)) AddPositions(result.first);
}

void CReParser::ParseAlternation(node& result) {
  ParsePostfix(result);
  if (input.AtEnd() || Peek() != RE_BAR) return;
  input.GetChar();
  node right;
  ParseAlternation(right);
  // The marker ends the whole expression and cannot be a branch, so "a|" followed directly by it
  // is refused.
  if (right.kind == kEndLeaf) throw class_exception(kSyntax, expressionNumber);
  Unite(result.first, right.first);
  Unite(result.last, right.last);
  result.nullable = result.nullable || right.nullable;
  result.kind = kAlternation;
}

void CReParser::ParsePostfix(node& result) {
  ParseAtom(result);
  if (input.AtEnd()) return;
  unsigned short op = Peek();
  if (op != RE_STAR && op != RE_PLUS && op != RE_QUESTION) return;
  input.GetChar();
  // A group around a single item keeps that item's kind, so "(a*)+" is refused here while "(a*b)+"
  // passes. In "a**" the second operator reaches ParseAtom instead, which raises kSyntax.
  if (result.kind == kStar || result.kind == kPlus || result.kind == kQuestion) {
    throw class_exception(kUnaryOperators, expressionNumber);
  }
  // A repetition leads from its last symbols back to its first: in "(ab)+" index 2, the b, is
  // followed by index 1, the a. A question mark makes no such loop.
  if (op != RE_QUESTION && mode == kFollowMode && result.last.Contains(target)) AddPositions(result.first);
  if (op == RE_STAR) {
    result.kind = kStar;
    result.nullable = true;
  } else if (op == RE_PLUS) {
    result.kind = kPlus;
  } else {
    result.kind = kQuestion;
    result.nullable = true;
  }
}

void CReParser::ParseAtom(node& result) {
  // Taken before GetChar moves past the symbol. Operators and parentheses use up indexes too, so
  // positions match places in the stored text.
  int32_t index = input.pos;
  unsigned short symbol = input.GetChar();
  if (symbol & RE_OPERATOR) {
    if (symbol != RE_OPEN) throw class_exception(kSyntax, expressionNumber);
    ++depth;
    ParseSequence(result);
    if (input.GetChar() != RE_CLOSE) throw class_exception(kCloseExpected, expressionNumber);
    --depth;
    return;
  }
  result.kind = (symbol & RE_END) ? kEndLeaf : kLeaf;
  result.nullable = false;
  result.first.SetLength(0);
  result.last.SetLength(0);
  result.first.Insert(static_cast<unsigned short>(index));
  result.last.Insert(static_cast<unsigned short>(index));
  if (mode == kFirstMode && target == 0xFFFF) target = static_cast<uint16_t>(index);
}
