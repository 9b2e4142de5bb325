// Names, texts and precedence classes of the operator codes.
#include "OPERATOR.h"

#include <stdio.h>
#include <stdlib.h>

#include "OPDEF.h"
#include "ZelkError.h"

namespace {

// In code order as written, but looked up only after sorting by code, so a
// row may be added anywhere.
CodeName g_operatorNames[] = {
    {"OP_EMPTY", OP_EMPTY},
    {"OP_ASSIGN", OP_ASSIGN},
    {"OP_COPY", OP_COPY},
    {"OP_PLUS", OP_PLUS},
    {"OP_ADD", OP_ADD},
    {"OP_MINUS", OP_MINUS},
    {"OP_SUB", OP_SUB},
    {"OP_BYADDR", OP_BYADDR},
    {"OP_MUL", OP_MUL},
    {"OP_DIV", OP_DIV},
    {"OP_REST", OP_REST},
    {"OP_POWER", OP_POWER},
    {"OP_INC", OP_INC},
    {"OP_DEC", OP_DEC},
    {"OP_ADDAS", OP_ADDAS},
    {"OP_SUBAS", OP_SUBAS},
    {"OP_MULAS", OP_MULAS},
    {"OP_DIVAS", OP_DIVAS},
    {"OP_RESTAS", OP_RESTAS},
    {"OP_TAKEADDR", OP_TAKEADDR},
    {"OP_BAND", OP_BAND},
    {"OP_BOR", OP_BOR},
    {"OP_BXOR", OP_BXOR},
    {"OP_BANDAS", OP_BANDAS},
    {"OP_BORAS", OP_BORAS},
    {"OP_BXORAS", OP_BXORAS},
    {"OP_LAND", OP_LAND},
    {"OP_LOR", OP_LOR},
    {"OP_LXOR", OP_LXOR},
    {"OP_LW", OP_LW},
    {"OP_GR", OP_GR},
    {"OP_LWEQ", OP_LWEQ},
    {"OP_GREQ", OP_GREQ},
    {"OP_EQ", OP_EQ},
    {"OP_CMP", OP_CMP},
    {"OP_NEQ", OP_NEQ},
    {"OP_UPOINT", OP_UPOINT},
    {"OP_BPOINT", OP_BPOINT},
    {"OP_UINDIRECT", OP_UINDIRECT},
    {"OP_BINDIRECT", OP_BINDIRECT},
    {"OP_INDIRECTCALL", OP_INDIRECTCALL},
    {"OP_RARROW", OP_RARROW},
    {"OP_LARROW", OP_LARROW},
    {"OP_REPLACE", OP_REPLACE},
    {"OP_PARENTHESIS", OP_PARENTHESIS},
    {"OP_CALL", OP_CALL},
    {"OP_SQ", OP_SQ},
    {"OP_PUSHSET", OP_PUSHSET},
    {"OP_COMA", OP_COMA},
    {"OP_COMAAS", OP_COMAAS},
    {"OP_SEMICOL", OP_SEMICOL},
    {"OP_COLUMN", OP_COLUMN},
    {"OP_DCOLUMN", OP_DCOLUMN},
    {"OP_GLOBSCOPE", OP_GLOBSCOPE},
    {"OP_TAKEREF", OP_TAKEREF},
    {"OP_CONCAT", OP_CONCAT},
    {"OP_CONCATAS", OP_CONCATAS},
    {"OP_NOT", OP_NOT},
    {"OP_INVERS", OP_INVERS},
    {"OP_MAKEVECTOR", OP_MAKEVECTOR},
    {"OP_DELIMITER", OP_DELIMITER},
    {"OP_QMARK", OP_QMARK},
    {"OP_DESTRUCTOR", OP_DESTRUCTOR},
    {"CMD_FIRST", CMD_FIRST},
    {"CMD_BLOCK", CMD_BLOCK},
    {"CMD_TRACE", CMD_TRACE},
    {"CMD_CAST", CMD_CAST},
    {"CMD_FOR", CMD_FOR},
    {"CMD_BREAK", CMD_BREAK},
    {"CMD_STOP", CMD_STOP},
    {"CMD_ENDPROCESS", CMD_ENDPROCESS},
    {"CMD_CONTINUE", CMD_CONTINUE},
    {"CMD_WHILE", CMD_WHILE},
    {"CMD_DO", CMD_DO},
    {"CMD_IF", CMD_IF},
    {"CMD_ELSE", CMD_ELSE},
    {"CMD_SWITCH", CMD_SWITCH},
    {"CMD_CASE", CMD_CASE},
    {"CMD_DEFAULT", CMD_DEFAULT},
    {"CMD_PARAM", CMD_PARAM},
    {"CMD_PARAMREST", CMD_PARAMREST},
    {"CMD_RETURN", CMD_RETURN},
    {"CMD_GOTO", CMD_GOTO},
    {"CMD_NEW", CMD_NEW},
    {"CMD_GLOBAL", CMD_GLOBAL},
    {"CMD_STATIC", CMD_STATIC},
    {"CMD_DELETE", CMD_DELETE},
    {"CMD_DEFINE", CMD_DEFINE},
    {"CMD_UNDEFCLASS", CMD_UNDEFCLASS},
    {"CMD_CLASS", CMD_CLASS},
    {"CMD_UNDEF", CMD_UNDEF},
    {"CMD_REDEFCLASS", CMD_REDEFCLASS},
    {"CMD_ONERROR", CMD_ONERROR},
    {"CMD_ROLLBACK", CMD_ROLLBACK},
    {"CMD_EVENT", CMD_EVENT},
    {"CMD_GLOBALHANDLER", CMD_GLOBALHANDLER},
    {"CMD_METHOD", CMD_METHOD},
    {"CMD_INSTANCE", CMD_INSTANCE},
    {"CMD_TYPEOF", CMD_TYPEOF},
    {"CMD_SIMULATE", CMD_SIMULATE},
    {"KWD_FIRST", KWD_FIRST},
    {"KWD_VOID", KWD_VOID},
    {"KWD_EMPTY", KWD_EMPTY},
    {"KWD_CHAR", KWD_CHAR},
    {"KWD_LONG", KWD_LONG},
    {"KWD_FLOAT", KWD_FLOAT},
    {"KWD_DOUBLE", KWD_DOUBLE},
    {"KWD_NUMBER", KWD_NUMBER},
    {"KWD_FUNCTION", KWD_FUNCTION},
    {"KWD_RFUNC", KWD_RFUNC},
    {"KWD_CFUNC", KWD_CFUNC},
    {"KWD_ANYFUNC", KWD_ANYFUNC},
    {"KWD_POINTER", KWD_POINTER},
    {"KWD_REFERENCE", KWD_REFERENCE},
    {"KWD_OBJECT", KWD_OBJECT},
    {"KWD_ANY", KWD_ANY},
    {"KWD_BOOLEAN", KWD_BOOLEAN},
    {"KWD_MANY", KWD_MANY},
    {"KWD_COPY", KWD_COPY},
    {"KWD_THIS", KWD_THIS},
    {"", (int32_t)kOperatorTableEnd},
};

// It holds one row for each of the codes 0-119, as the name table does, and the two are sorted
// separately. The array is not const because the first look-up reorders it in place. The end row
// must stay last: the count stops there, so a row written after it is neither sorted nor found.
// The range markers have no source text and carry their own names, while CMD_GLOBAL and CMD_STATIC
// both print as "global".
CodeName g_operatorTexts[] = {
    {"", OP_EMPTY},
    {"=", OP_ASSIGN},
    {":=", OP_COPY},
    {"+", OP_PLUS},
    {"+", OP_ADD},
    {"-", OP_MINUS},
    {"-", OP_SUB},
    {"*", OP_BYADDR},
    {"*", OP_MUL},
    {"/", OP_DIV},
    {"%", OP_REST},
    {"**", OP_POWER},
    {"++", OP_INC},
    {"--", OP_DEC},
    {"+=", OP_ADDAS},
    {"-=", OP_SUBAS},
    {"*=", OP_MULAS},
    {"/=", OP_DIVAS},
    {"%=", OP_RESTAS},
    {"&", OP_TAKEADDR},
    {"&", OP_BAND},
    {"|", OP_BOR},
    {"^", OP_BXOR},
    {"&=", OP_BANDAS},
    {"|=", OP_BORAS},
    {"^=", OP_BXORAS},
    {"&&", OP_LAND},
    {"||", OP_LOR},
    {"^^", OP_LXOR},
    {"<", OP_LW},
    {">", OP_GR},
    {"<=", OP_LWEQ},
    {">=", OP_GREQ},
    {"==", OP_EQ},
    {"<>", OP_CMP},
    {"!=", OP_NEQ},
    {".", OP_UPOINT},
    {".", OP_BPOINT},
    {".*", OP_UINDIRECT},
    {".*", OP_BINDIRECT},
    {"->*", OP_INDIRECTCALL},
    {"->", OP_RARROW},
    {"<-", OP_LARROW},
    {"<-<", OP_REPLACE},
    {"()", OP_PARENTHESIS},
    {"()", OP_CALL},
    {"[]", OP_SQ},
    {"[]", OP_PUSHSET},
    {",", OP_COMA},
    {",=", OP_COMAAS},
    {";", OP_SEMICOL},
    {":", OP_COLUMN},
    {"::", OP_DCOLUMN},
    {"::", OP_GLOBSCOPE},
    {"@", OP_TAKEREF},
    {"@", OP_CONCAT},
    {"@=", OP_CONCATAS},
    {"!", OP_NOT},
    {"~", OP_INVERS},
    {"<<>>", OP_MAKEVECTOR},
    {";", OP_DELIMITER},
    {"?", OP_QMARK},
    {"~", OP_DESTRUCTOR},
    {"CMD_FIRST", CMD_FIRST},
    {"{}", CMD_BLOCK},
    {"trace", CMD_TRACE},
    {"cast", CMD_CAST},
    {"for", CMD_FOR},
    {"break", CMD_BREAK},
    {"stop", CMD_STOP},
    {"end", CMD_ENDPROCESS},
    {"continue", CMD_CONTINUE},
    {"while", CMD_WHILE},
    {"do", CMD_DO},
    {"if", CMD_IF},
    {"else", CMD_ELSE},
    {"switch", CMD_SWITCH},
    {"case", CMD_CASE},
    {"default", CMD_DEFAULT},
    {"param", CMD_PARAM},
    {"parest", CMD_PARAMREST},
    {"return", CMD_RETURN},
    {"goto", CMD_GOTO},
    {"new", CMD_NEW},
    {"global", CMD_GLOBAL},
    {"global", CMD_STATIC},
    {"delete", CMD_DELETE},
    {"#define", CMD_DEFINE},
    {"uclass", CMD_UNDEFCLASS},
    {"class", CMD_CLASS},
    {"#undef", CMD_UNDEF},
    {"rclass", CMD_REDEFCLASS},
    {"onerror", CMD_ONERROR},
    {"rollback", CMD_ROLLBACK},
    {"event", CMD_EVENT},
    {"handler", CMD_GLOBALHANDLER},
    {"()", CMD_METHOD},
    {"instance", CMD_INSTANCE},
    {"typeof", CMD_TYPEOF},
    {"simulate", CMD_SIMULATE},
    {"KWD_FIRST", KWD_FIRST},
    {"void", KWD_VOID},
    {"empty", KWD_EMPTY},
    {"char", KWD_CHAR},
    {"int", KWD_LONG},
    {"float", KWD_FLOAT},
    {"double", KWD_DOUBLE},
    {"number", KWD_NUMBER},
    {"sfunc", KWD_FUNCTION},
    {"rfunc", KWD_RFUNC},
    {"cfunc", KWD_CFUNC},
    {"func", KWD_ANYFUNC},
    {"pointer", KWD_POINTER},
    {"refer", KWD_REFERENCE},
    {"object", KWD_OBJECT},
    {"any", KWD_ANY},
    {"boolean", KWD_BOOLEAN},
    {"...", KWD_MANY},
    {"copy", KWD_COPY},
    {"self", KWD_THIS},
    {"", (int32_t)kOperatorTableEnd},
};

// Both tables answer with this text for a missing code, so a look-up never yields null and its
// result can be printed without a check.
const char kUnknownOperator[] = "UNKNOWN_OPERATOR";

// The value lies below every real class. Zero could not serve, since it is the class of OP_EMPTY.
enum : int32_t { kNoClass = -1 };

// Indexed by code.
const int32_t kPrecedence[] = {
    0,  // OP_EMPTY
    3,  // OP_ASSIGN
    3,  // OP_COPY
    12,  // OP_PLUS
    10,  // OP_ADD
    12,  // OP_MINUS
    10,  // OP_SUB
    18,  // OP_BYADDR
    11,  // OP_MUL
    11,  // OP_DIV
    11,  // OP_REST
    14,  // OP_POWER
    13,  // OP_INC
    13,  // OP_DEC
    3,  // OP_ADDAS
    3,  // OP_SUBAS
    3,  // OP_MULAS
    3,  // OP_DIVAS
    3,  // OP_RESTAS
    15,  // OP_TAKEADDR
    9,  // OP_BAND
    8,  // OP_BOR
    8,  // OP_BXOR
    3,  // OP_BANDAS
    3,  // OP_BORAS
    3,  // OP_BXORAS
    6,  // OP_LAND
    5,  // OP_LOR
    5,  // OP_LXOR
    7,  // OP_LW
    7,  // OP_GR
    7,  // OP_LWEQ
    7,  // OP_GREQ
    7,  // OP_EQ
    7,  // OP_CMP
    7,  // OP_NEQ
    19,  // OP_UPOINT
    17,  // OP_BPOINT
    19,  // OP_UINDIRECT
    17,  // OP_BINDIRECT
    17,  // OP_INDIRECTCALL
    17,  // OP_RARROW
    3,  // OP_LARROW
    3,  // OP_REPLACE
    21,  // OP_PARENTHESIS
    16,  // OP_CALL
    17,  // OP_SQ
    21,  // OP_PUSHSET
    1,  // OP_COMA
    3,  // OP_COMAAS
    kNoClass,  // OP_SEMICOL
    1,  // OP_COLUMN
    20,  // OP_DCOLUMN
    20,  // OP_GLOBSCOPE
    15,  // OP_TAKEREF
    10,  // OP_CONCAT
    3,  // OP_CONCATAS
    12,  // OP_NOT
    12,  // OP_INVERS
    17,  // OP_MAKEVECTOR
    1,  // OP_DELIMITER
    4,  // OP_QMARK
    20,  // OP_DESTRUCTOR
    23,  // CMD_FIRST
    23,  // CMD_BLOCK
    23,  // CMD_TRACE
    23,  // CMD_CAST
    23,  // CMD_FOR
    23,  // CMD_BREAK
    23,  // CMD_STOP
    23,  // CMD_ENDPROCESS
    23,  // CMD_CONTINUE
    23,  // CMD_WHILE
    23,  // CMD_DO
    23,  // CMD_IF
    23,  // CMD_ELSE
    23,  // CMD_SWITCH
    23,  // CMD_CASE
    23,  // CMD_DEFAULT
    23,  // CMD_PARAM
    23,  // CMD_PARAMREST
    23,  // CMD_RETURN
    23,  // CMD_GOTO
    23,  // CMD_NEW
    23,  // CMD_GLOBAL
    23,  // CMD_STATIC
    23,  // CMD_DELETE
    23,  // CMD_DEFINE
    23,  // CMD_UNDEFCLASS
    23,  // CMD_CLASS
    23,  // CMD_UNDEF
    23,  // CMD_REDEFCLASS
    23,  // CMD_ONERROR
    23,  // CMD_ROLLBACK
    23,  // CMD_EVENT
    23,  // CMD_GLOBALHANDLER
    22,  // CMD_METHOD
    23,  // CMD_INSTANCE
    23,  // CMD_TYPEOF
    23,  // CMD_SIMULATE
    kNoClass,  // KWD_FIRST
    23,  // KWD_VOID
    23,  // KWD_EMPTY
    23,  // KWD_CHAR
    23,  // KWD_LONG
    23,  // KWD_FLOAT
    23,  // KWD_DOUBLE
    23,  // KWD_NUMBER
    23,  // KWD_FUNCTION
    23,  // KWD_RFUNC
    23,  // KWD_CFUNC
    23,  // KWD_ANYFUNC
    23,  // KWD_POINTER
    23,  // KWD_REFERENCE
    23,  // KWD_OBJECT
    23,  // KWD_ANY
    23,  // KWD_BOOLEAN
    23,  // KWD_MANY
    23,  // KWD_COPY
    23,  // KWD_THIS
};

// The array takes its size from its initialisers, and GetOperatorPrecedence accepts every code
// below kCaseCommandCode as an index, so a missing entry would let it read past the end. Only the
// number of entries is checked, not their order: a new class has to stand at the position of its
// code, and later codes move with it.
static_assert(sizeof kPrecedence / sizeof kPrecedence[0] == kCaseCommandCode,
              "one precedence class for each code 0-119");

// Sorting and searching share this comparison, which they must, because bisection only works in
// the order that the sort produced. It reads nothing but the code, so the search key needs no
// name.
int CompareCodes(const void* a, const void* b) {
  int32_t left = static_cast<const CodeName*>(a)->Code;
  int32_t right = static_cast<const CodeName*>(b)->Code;
  // The codes are compared rather than subtracted because a difference can overflow. A look-up of
  // 0x80000000, for example, arrives here as -2147483648, and taking 119 from that does not fit in
  // 32 bits.
  return left > right ? 1 : (left < right ? -1 : 0);
}

// A table of rows ended by the end row, counted and sorted on first use.
struct SortedTable {
  // Points at one of the static arrays above, which is not owned but is reordered in place.
  CodeName* Rows;
  size_t Count;  // rows before the end row; 0 until the first look-up

  // The first call counts and sorts the rows; later calls go straight to the bisection. The
  // returned pointer is to a string literal, so it stays valid and the caller must not free it.
  // Codes have to be unique within a table, since with two rows of one code the bisection may
  // return either.
  const char* Find(uint32_t code) {
    // A count of zero doubles as the mark that the rows are still in written order.
    if (!Count) {
      // The end is recognised by its code, 121, and not by its text. For both tables here the loop
      // stops at 120 rows.
      size_t rows = 0;
      while (Rows[rows].Code != (int32_t)kOperatorTableEnd) rows++;
      // The end row is left out of the sort and so keeps its place behind the others.
      qsort(Rows, rows, sizeof(CodeName), CompareCodes);
      // Set only after the sort, so that a count other than zero implies sorted rows. As it
      // excludes the end row, looking up 121 gives the unknown text.
      Count = rows;
    }
    // The search compares whole rows, so the code is wrapped in one. A code above 0x7FFFFFFF turns
    // negative in the cast and matches no row.
    CodeName key = {nullptr, (int32_t)code};
    const CodeName* row = static_cast<const CodeName*>(bsearch(&key, Rows, Count, sizeof(CodeName), CompareCodes));
    return row ? row->Name : kUnknownOperator;
  }
};

// The zero count makes the first look-up sort this table; g_texts below has its own count and is
// sorted at its own first look-up.
SortedTable g_names = {g_operatorNames, 0};
SortedTable g_texts = {g_operatorTexts, 0};

}  // namespace

const char* GetOperatorName(uint32_t code) { return g_names.Find(code); }

const char* GetOperatorText(uint32_t code) { return g_texts.Find(code); }

// Unlike names and texts, classes are read by direct index, so no sorting is involved.
int32_t GetOperatorPrecedence(uint32_t code) {
  // For example, OP_ADD (4) gives 10 and OP_MUL (8) gives 11, so multiplication binds tighter. The
  // code is unsigned, so the upper bound is the only check needed; 120 already falls outside.
  int32_t precedence = code < kCaseCommandCode ? kPrecedence[code] : kNoClass;
  // Two cases meet here: a code past the table, and the entries inside it that are marked as
  // having no class, OP_SEMICOL (50) and KWD_FIRST (100).
  if (precedence == kNoClass) {
    // The longest 32-bit number, 4294967295, takes 10 digits and a terminator, so 16 characters
    // are enough.
    char text[16];
    snprintf(text, sizeof text, "%u", (unsigned)code);
    ::ZelkError(ERR_INNER_ERROR, __LINE__, "OPERATOR", text);
  }
  return precedence;
}
