/*
 * Turns a scanner match and its action into a token. ApplyLexAction converts the lexeme's case,
 * lets an exact look-up replace the code and flags, and only then reads the flags to decide what
 * the token carries. When it answers kLexIdToken, the token lacks its symbol number, which
 * EnterSymbol can supply from a text and a table. The case helpers work byte by byte, so a text
 * keeps its length.
 */
#include "lex_action.h"

unsigned char LowerCase1251(unsigned char c) {
  if (c < 128) return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
  if (c >= 192 && c <= 223) return static_cast<unsigned char>(c + 32);
  if (c == 168) return 184;
  return c;
}

unsigned char UpperCase1251(unsigned char c) {
  if (c < 128) return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
  if (c >= 224) return static_cast<unsigned char>(c - 32);
  if (c == 184) return 168;
  return c;
}

void ToLower1251(string_t<char>& text) {
  for (int32_t i = 0; i < text.Length(); ++i) {
    text.Data()[i] = static_cast<char>(LowerCase1251(static_cast<unsigned char>(text.Data()[i])));
  }
}

void ToUpper1251(string_t<char>& text) {
  for (int32_t i = 0; i < text.Length(); ++i) {
    text.Data()[i] = static_cast<char>(UpperCase1251(static_cast<unsigned char>(text.Data()[i])));
  }
}

// A skipped match leaves token.id untouched, so callers must test the result before reading it.
LexActionResult ApplyLexAction(const re_action& action, string_t<char>& lexeme, const CExactReTable& exact,
                               CLexToken& token) {
  uint32_t flags = action.flags;
  token.flags = flags;
  token.text.SetLength(0);
  if (flags == 0) return kLexSkip;

  // Lower case wins when both conversion flags are set.
  if (flags & RE_TOLOWER) {
    ToLower1251(lexeme);
  } else if (flags & RE_TOUPPER) {
    ToUpper1251(lexeme);
  }

  const CExactReTableItem* keyword = nullptr;
  if (flags & RE_EXACT) {
    bool converted = (flags & (RE_TOLOWER | RE_TOUPPER)) != 0;
    // A lexeme already converted is looked up as it stands, and the RE_AS flags are then ignored.
    if (converted || !(flags & (RE_ASLOWER | RE_ASUPPER))) {
      keyword = exact.Find(lexeme);
    } else {
      // The converted copy serves the look-up only; the token keeps the match.
      string_t<char> copy(lexeme);
      if (flags & RE_ASLOWER) {
        ToLower1251(copy);
      } else {
        ToUpper1251(copy);
      }
      keyword = exact.Find(copy);
    }
  }
  // The keyword's flags replace the action's entirely; a keyword with flags 0 still makes a token,
  // without text.
  if (keyword) {
    token.id = keyword->value;
    token.flags = keyword->flags;
  } else {
    token.id = action.value;
  }

  // The order of these tests ranks the flags: empty beats lexeme, and lexeme beats id.
  if (token.flags & RE_CONSTANT) token.flags |= RE_EMPTY;
  if (token.flags & RE_EMPTY) return kLexToken;
  if (token.flags & RE_LEXEME) {
    token.text = lexeme;
    return kLexToken;
  }
  if (token.flags & RE_ID) return kLexIdToken;
  return kLexToken;
}

int32_t EnterSymbol(CIndexedHashTable& table, const string_t<char>& text) {
  const char* key = text.CStr();
  // The terminator is part of the key, so "if" is entered with length 3; look-ups must count it
  // too.
  int32_t length = text.Length() + 1;
  if (CHashTableItem* item = table.LookStr(key, length)) return item->value;
  return table.AddIndexed(key, length)->value;
}
