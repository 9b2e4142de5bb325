/*
 * Holds the rule and keyword lists of two scanners and compiles each pair into a table when its
 * function is first called. Rules with flags and code 0 match text that yields no token, while
 * line feeds do yield one, so line ends stay visible to the reader of the tokens. Words such as
 * enum have no rule of their own: the identifier rule matches them and the keyword list supplies
 * the code.
 */
#include "LexSpecTokenizers.h"

namespace {

// The characters that make ordinary text in an expression: everything but
// blanks and the characters that mean something there.
#define ORDINARY "[~\\t\\n\\r '()*+,.<>?\\[\\\\\\]{|}]"

// The section end takes in its own line feed, so no kConstLineFeed follows it, and %% without a
// line feed after it does not match that rule. On 0x1F the decimal rule matches only the 0, the
// hexadecimal rule all four characters.
const SDFA_RULE kConstantsRules[] = {
    {"[\\t\\r ]", 0, 0},                                      // blank (skipped)
    {"//.*", 0, 0},                                           // comment (skipped)
    {"(\\n)", RE_CONSTANT, kConstLineFeed},                   //
    {"(,)", RE_CONSTANT, kConstComma},                        //
    {"(=)", RE_CONSTANT, kConstEquals},                       //
    {"({)", RE_CONSTANT, kConstOpenBrace},                    //
    {"(})", RE_CONSTANT, kConstCloseBrace},                   //
    {"%%[\\t\\r ]*\\n", RE_CONSTANT, kConstSectionEnd},       //
    {"[0-9]+", RE_LEXEME, kConstDecimalNumber},               //
    {"0[xX][0-9A-Fa-f]+", RE_LEXEME, kConstHexNumber},        //
    {"[A-Za-z_][0-9A-Za-z_]*", RE_LEXEME | RE_EXACT, kConstIdentifier},  // keyword enum by look-up
    {"#[A-Za-z_]+", RE_EXACT, kConstDirective},               // keyword #define by look-up
};

const SYM_ACT_PAIR kConstantsKeywords[] = {
    {kConstDefine, RE_CONSTANT, "#define"},
    {kConstEnum, RE_CONSTANT, "enum"},
    {0, 0, nullptr},
};

// Concatenation binds loosest in this notation, so the escape inside the bracket class needs its
// own parentheses; without them the alternative would end at the backslash. As it stands, [a\]b]
// is one token, because an escaped bracket does not close the class. The number rule takes at most
// two digits, so 123 matches in full only as ordinary text.
const SDFA_RULE kExpressionsRules[] = {
    {"[\\t\\r ]", 0, 0},                               // blank (skipped)
    {"//.*", 0, 0},                                    // comment (skipped)
    {"(\\n)", RE_CONSTANT, kExLineFeed},               //
    {"(,)", RE_LEXEME, kExComma},                      //
    {"(<)", RE_LEXEME, kExListOpen},                   //
    {"(>)", RE_LEXEME, kExListClose},                  //
    {"({)", RE_CONSTANT, kExBraceOpen},                //
    {"(})", RE_CONSTANT, kExBraceClose},               //
    {"({\\|)", RE_LEXEME, kExActionOpen},              //
    {"(\\|})", RE_LEXEME, kExActionClose},             //
    {"%%[\\t\\r ]*\\n", RE_CONSTANT, kExSectionEnd},   //
    {"[()*+?|]", RE_LEXEME, kExOperator},              //
    {"[.]", RE_LEXEME, kExAnyChar},                    //
    {"\\[([~\\n\\\\\\]]|(\\\\.))+\\]", RE_LEXEME, kExCharClass},       // bracket class
    {"[A-Za-z_][0-9A-Za-z_]*", RE_LEXEME | RE_EXACT, kExIdentifier},  // keywords by look-up
    {"#[A-Za-z_]+", RE_EXACT, kExDirective},           // #define by look-up
    {"\\\\[0-7][0-7]?[0-7]?", RE_LEXEME, kExOctalEscape},
    {"\\\\(x|X)[0-9A-Fa-f][0-9A-Fa-f]?", RE_LEXEME, kExHexEscape},
    {"\\\\.", RE_LEXEME, kExCharEscape},               //
    {"'[~\\n\\r']+'", RE_LEXEME, kExQuoted},           //
    {"[0-9][0-9]?", RE_LEXEME, kExNumber},             //
    {ORDINARY "+", RE_LEXEME, kExOrdinary},            //
    {"(\\[|\\])", RE_LEXEME, kExOrdinary},             // a lone bracket
};

const SYM_ACT_PAIR kExpressionsKeywords[] = {
    {kExDefine, RE_LEXEME, "#define"}, {kExLexeme, RE_LEXEME, "lexeme"},   {kExId, RE_LEXEME, "id"},
    {kExEmpty, RE_LEXEME, "empty"},    {kExExact, RE_LEXEME, "exact"},     {kExToLower, RE_LEXEME, "tolower"},
    {kExToUpper, RE_LEXEME, "toupper"}, {kExAsLower, RE_LEXEME, "aslower"}, {kExAsUpper, RE_LEXEME, "asupper"},
    {0, 0, nullptr},
};

#undef ORDINARY

}  // namespace

const SDFA_DATA& ConstantsTokenizer() {
  static const CStaticTable table(kConstantsRules, sizeof kConstantsRules / sizeof kConstantsRules[0],
                                  kConstantsKeywords);
  return table.Data();
}

// The rule count follows the array, but a list whose automaton needs more than 255 states makes
// this call throw.
const SDFA_DATA& ExpressionsTokenizer() {
  static const CStaticTable table(kExpressionsRules, sizeof kExpressionsRules / sizeof kExpressionsRules[0],
                                  kExpressionsKeywords);
  return table.Data();
}
