#include "GrammarTokenizer.h"

#include "re_action.h"

namespace {

// Name characters: letters (the upper half of the 8-bit code page counts as
// letters), digits and the underscore; a name starts with no digit, and runs
// of hyphens may stand inside it. A word is any run of characters that are
// no separator; the escape character (27) is neither and starts no token.
#define NAME_START "[A-Za-z_\xC0-\xFF]"
#define NAME_CHAR "[A-Za-z0-9_\xC0-\xFF]"
#define NAME NAME_START "(-*" NAME_CHAR ")*"
#define WORD_CHAR "[~\\t\\n\\r\x1B '(),:|]"

const SDFA_RULE kRules[] = {
    {"[\\t\\n\\r ]", 0, 0},                           // blank (skipped)
    {"//.*", 0, 0},                                   // comment (skipped)
    {"%%", RE_LEXEME, kGrSectionEnd},                 //
    {"(:)", RE_LEXEME, kGrColon},                     //
    {"(\\|)", RE_LEXEME, kGrBar},                     //
    {"'[~\\n\\r\x1B']+'", RE_LEXEME, kGrQuoted},      //
    {"(\\()", RE_LEXEME, kGrOpen},                    //
    {"(\\))", RE_LEXEME, kGrClose},                   //
    {"(,)", RE_LEXEME, kGrComma},                     //
    {"{\\|", RE_LEXEME, kGrActionOpen},               //
    {"\\|}", RE_LEXEME, kGrActionClose},              //
    {NAME "\\?", RE_LEXEME, kGrOptionalName},         //
    {NAME, RE_LEXEME, kGrName},                       //
    {"[0-9]+", RE_LEXEME, kGrDecimal},                //
    {"0[xX][0-9A-Fa-f]+", RE_LEXEME, kGrHex},         //
    {WORD_CHAR "+", RE_LEXEME, kGrWord},              //
};

#undef NAME_START
#undef NAME_CHAR
#undef NAME
#undef WORD_CHAR

}  // namespace

const SDFA_DATA& RulesTokenizer() {
  static const CStaticTable table(kRules, sizeof kRules / sizeof kRules[0], nullptr);
  return table.Data();
}
