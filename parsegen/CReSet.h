// CReSet: the regular expressions of a lexical rules text in the encoded
// form that the automaton is built from.
//
// An expression is a string of 16-bit symbols: characters (0x00-0xFF),
// character classes (0x0200 + class number), operators (0x4000 + the ASCII
// operator) and, as the last symbol, the expression's end marker (0x2000 +
// expression number). Encoding classes and end markers as symbols keeps an
// expression a flat text that the expression reader can read again and again
// (follow positions are recomputed by reading, never tabulated), and makes a
// position simply "symbol i of expression e", packed as e * 256 + i. That
// packing is where the limits come from: 256 expressions, 256 symbols per
// expression (end marker included) and 256 classes per set.
#pragma once

#include <stdint.h>

#include "Input.h"
#include "re_action.h"
#include "set.h"
#include "string_t.h"
#include "vector.h"

class CExactReTable;
class ConstSymTable;
class SLexScanner;
class CReSymTable;

// Symbol codes of encoded expressions.
enum : uint16_t {
  RE_CLASS = 0x0200,      // + class number
  RE_END = 0x2000,        // + expression number
  RE_OPERATOR = 0x4000,   // + operator character
  RE_OPEN = 0x4028,       // (
  RE_CLOSE = 0x4029,      // )
  RE_STAR = 0x402A,       // *
  RE_PLUS = 0x402B,       // +
  RE_QUESTION = 0x403F,   // ?
  RE_BAR = 0x407C,        // |
};

// Limits of the position encoding.
enum : int32_t {
  kMaxExpressions = 256,
  kMaxExpressionSymbols = 256,  // end marker included
  kMaxClasses = 256,
  kMaxDefinitionSymbols = 255,
};

typedef string_t<unsigned short> re_symbols;
typedef Input<unsigned short, re_symbols> re_input;
typedef Input<char, string_t<char>> text_input;
typedef parsegen::set<unsigned short, parsegen::GrComp> position_set;

// Byte c is nonzero when character c belongs to the class.
struct char_class {
  unsigned char member[256];
};

class CReSet {
 public:
  class class_exception : public exception_base {
   public:
    class_exception(int32_t code, int32_t line, int32_t value = 0, const char* text = nullptr, int32_t length = -1);
    const char* GetMessageText() const override;
    int32_t line;   // line of the reading position (from 1)
    int32_t value;  // second number: a symbol limit, an action index or a token code
    char text[kErrorLineTextMax + 1];  // the line concerned, or empty
  };

  // Error codes of the reader.
  enum {
    kSyntax = 1,
    kNoAction = 2,
    kUndefinedConstant = 3,
    kBadEscape = 4,
    kBadRange = 5,
    kTooLong = 6,
    kConstantDefinition = 7,
    kLastRefersToNext = 8,
    kActionSyntax = 9,
    kEnumDefinition = 10,
    kUnexpectedToken = 11,
    kTooManyExpressions = 12,
    kTooManyClasses = 13,
  };

  // Reads a whole lexical rules text into this set and the automaton's
  // other tables.
  void Parse(const string_t<char>& rules, parsegen::vector<re_action>& actions, CExactReTable& exact,
             ConstSymTable& constants);

  // Symbol i of expression e for the position e * 256 + i.
  unsigned short Symbol(unsigned short position) const;
  // A copy of the class a class symbol names.
  char_class ClassTable(unsigned short symbol) const;
  void InitialPositions(position_set& out) const;
  void FollowOfSet(position_set& out, const position_set& positions) const;
  void Clear();

  int32_t ExpressionCount() const { return expressions.Length(); }
  const re_symbols& Expression(int32_t e) const { return expressions.At(e); }
  int32_t ExpressionLine(int32_t e) const { return lines.At(e); }
  int32_t ClassCount() const { return classes.Length(); }

  // Appends an encoded expression (its end marker added here) with its line,
  // refusing more than the encoding holds.
  void AddExpression(const re_symbols& symbols, int32_t line);
  // The number of a class, appended unless an equal one exists.
  int32_t AddClass(const char_class& table, int32_t line);

  static bool IsExact(const re_symbols& symbols);
  static bool NeedsGroup(const re_symbols& symbols);
  static string_t<char> ExactText(const re_symbols& symbols);

 private:
  void ReadConstants(text_input& input, ConstSymTable& constants);
  void ReadExpression(re_symbols& out, SLexScanner& tokenizer, CReSymTable& definitions, bool definitionMode);
  // What follows "{": a definition's use or a repetition count.
  void ReadBrace(re_symbols& out, SLexScanner& tokenizer, CReSymTable& definitions);
  void ReadCharClass(const string_t<char>& classText, re_symbols& out, int32_t line);
  re_action ReadAction(SLexScanner& tokenizer, ConstSymTable& constants);

  parsegen::vector<unsigned short> lines;    // rules text line of each expression
  parsegen::vector<re_symbols> expressions;  // encoded expressions, by number
  parsegen::vector<char_class> classes;      // classes, by number
};
