// The two fixed tokenizers of lexical rules text texts: one for the
// constants section (which the grammar reader uses for its own constants
// section as well) and one for the expressions section. Each is the
// complete automaton of its rule list, built once on first use.
#pragma once

#include <stdlib.h>

#include "CLexToken.h"
#include "SDFA_DATA.h"

// Token codes of the constants tokenizer.
enum ConstantsToken : int32_t {
  kConstLineFeed = 0,
  kConstDefine = 1,  // keyword #define
  kConstEnum = 2,    // keyword enum
  kConstOpenBrace = 3,
  kConstCloseBrace = 4,
  kConstComma = 5,
  kConstHexNumber = 6,
  kConstDecimalNumber = 7,
  kConstEquals = 8,
  kConstSectionEnd = 9,  // a line holding %%
  kConstIdentifier = 10,
  kConstDirective = 11,  // # and letters, other than #define
};

// Token codes of the expressions tokenizer.
enum ExpressionsToken : int32_t {
  kExDefine = 0,  // keyword #define
  kExLexeme = 1,
  kExId = 2,
  kExEmpty = 3,
  kExExact = 4,
  kExToLower = 5,
  kExToUpper = 6,
  kExLineFeed = 7,
  kExComma = 8,
  kExListOpen = 9,
  kExListClose = 10,
  kExBraceOpen = 11,
  kExBraceClose = 12,
  kExActionOpen = 13,
  kExActionClose = 14,
  kExSectionEnd = 15,
  kExOperator = 16,
  kExAnyChar = 17,
  kExCharClass = 18,
  kExOrdinary = 19,
  kExQuoted = 20,
  kExOctalEscape = 21,
  kExHexEscape = 22,
  kExCharEscape = 23,
  kExIdentifier = 24,
  kExDirective = 25,
  kExNumber = 26,
  kExAsLower = 27,
  kExAsUpper = 28,
};

const SDFA_DATA& ConstantsTokenizer();
const SDFA_DATA& ExpressionsTokenizer();

// The value of a decimal or hexadecimal number text of the constants
// tokenizer (the grammar and the lexical rules define constants alike).
inline int32_t DecimalValue(const char* digits) { return static_cast<int32_t>(strtoll(digits, nullptr, 10)); }
inline int32_t HexValue(const char* digits) { return static_cast<int32_t>(strtoul(digits, nullptr, 16)); }

// A number token of the constants tokenizer; false for any other token.
inline bool ConstantNumber(const CLexToken& token, int32_t& value) {
  if (token.id == kConstDecimalNumber) {
    value = DecimalValue(token.text.CStr());
    return true;
  }
  if (token.id == kConstHexNumber) {
    value = HexValue(token.text.CStr() + 2);
    return true;
  }
  return false;
}
