// The fixed tokenizer of the rule section of a grammar text. The constants
// section before it is read with the constants tokenizer of the lexical
// rules (LexSpecTokenizers.h), which knows the same `#define` and `enum`
// statements.
//
// Every token carries its text. Separators (blank, tab, line feed, carriage
// return, the apostrophe, parentheses, comma, colon and the vertical bar)
// are what split symbols: any other run of characters is one word unless
// a more particular rule matches it completely, so expr+term is a
// single word and a-b a single name.
#pragma once

#include "SDFA_DATA.h"

enum GrammarToken : int32_t {
  kGrOptionalName = 0,  // a name followed by ?
  kGrColon = 1,
  kGrBar = 2,           // separates alternatives
  kGrQuoted = 3,        // 'text'
  kGrOpen = 4,          // (
  kGrClose = 5,         // )
  kGrComma = 6,
  kGrWord = 7,          // any other run of non-separators
  kGrName = 8,
  kGrActionOpen = 9,    // {|
  kGrActionClose = 10,  // |}
  kGrSectionEnd = 11,   // %%
  kGrDecimal = 12,
  kGrHex = 13,
};

const SDFA_DATA& RulesTokenizer();
