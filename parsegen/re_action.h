// re_action: what a scanner does with a match of one regular expression.
//
// One record per automaton expression, at the expression's number: a set of
// flag bits saying which token the match makes, and the token code. Flags 0
// mean the match is skipped text. The bits are part of the scanner image and
// of the exported scanner tables, so their values are fixed.
#pragma once

#include <stdint.h>

enum : uint32_t {
  RE_NEXT = 0x001,      // takes the action of the next expression of its kind (never left in a finished table)
  RE_EMPTY = 0x002,     // the token carries no text
  RE_LEXEME = 0x004,    // the token carries the matched text
  RE_ID = 0x008,        // the text goes into the symbol table; the token carries its index
  RE_TOLOWER = 0x010,   // the text is converted to lower case
  RE_TOUPPER = 0x020,   // the text is converted to upper case
  RE_CONSTANT = 0x040,  // a bare token code (the scanner adds RE_EMPTY)
  RE_EXACT = 0x080,     // the text is looked up among the exact keywords
  RE_ASLOWER = 0x100,   // the exact look-up compares a lower-case copy
  RE_ASUPPER = 0x200,   // the exact look-up compares an upper-case copy
};

#pragma pack(push, 1)
struct re_action {
  uint32_t flags;  // RE_* bits; 0 skips the match
  int32_t value;   // the token code
};
#pragma pack(pop)
static_assert(sizeof(re_action) == 8, "re_action is an 8-byte image record");
