// CLexToken: one token as the scanners hand it out.
//
// The action flags that were applied (a keyword's own flags when an exact
// look-up found it), the token code, the symbol-table index for tokens of
// the id flag, and the text for tokens of the lexeme flag (empty otherwise).
#pragma once

#include <stdint.h>

#include "string_t.h"

struct CLexToken {
  uint32_t flags = 0;    // RE_* bits applied; RE_EMPTY is added to bare codes
  int32_t id = 0;        // the token code
  int32_t value = 0;     // symbol-table index (RE_ID tokens)
  string_t<char> text;   // the matched text (RE_LEXEME tokens), else empty
};
