// lex_action: turning a match into a token, the part that the run-time
// scanner and the fixed-table tokenizers share.
//
// Text inside the engine is 8-bit Windows-1251: case conversion treats
// 192-223 / 224-255 and 168 / 184 as case pairs besides ASCII, whatever the
// process locale.
#pragma once

#include <stdint.h>

#include "CExactReTable.h"
#include "CHashTable.h"
#include "CLexToken.h"
#include "re_action.h"
#include "string_t.h"

enum LexActionResult {
  kLexSkip,     // flags 0: the match makes no token
  kLexToken,    // the token is complete
  kLexIdToken,  // the token still needs its symbol-table index
};

// Applies an action to a match: case conversion, exact look-up, the token
// code and flags, and the text. The lexeme may be converted in place.
LexActionResult ApplyLexAction(const re_action& action, string_t<char>& lexeme, const CExactReTable& exact,
                               CLexToken& token);

// The index of a text in a symbol table, entered with the next index when new.
int32_t EnterSymbol(CIndexedHashTable& table, const string_t<char>& text);

unsigned char LowerCase1251(unsigned char c);
unsigned char UpperCase1251(unsigned char c);
void ToLower1251(string_t<char>& text);
void ToUpper1251(string_t<char>& text);
