// Names of the instruction codes for listings, and the opcodes that the code
// generator emits for operators.
#include "OPDEF.h"

#include <stdlib.h>

#include "OPERATOR.h"

namespace {

// In the order of the instruction set, with the few rows that the table has
// always kept out of place; sorted by code on first use.
CodeName g_opcodeNames[] = {
    {"BC_NOP", BC_NOP},
    {"BC_PUSH", BC_PUSH},
    {"BC_PUSHTHIS", BC_PUSHTHIS},
    {"BC_LDTHIS", BC_LDTHIS},
    {"BC_END", BC_END},
    {"BC_STOP", BC_STOP},
    {"BC_ASSIGN", BC_ASSIGN},
    {"BC_COPY", BC_COPY},
    {"BC_ADDAS", BC_ADDAS},
    {"BC_SUBAS", BC_SUBAS},
    {"BC_MULAS", BC_MULAS},
    {"BC_DIVAS", BC_DIVAS},
    {"BC_RESTAS", BC_RESTAS},
    {"BC_BANDAS", BC_BANDAS},
    {"BC_BORAS", BC_BORAS},
    {"BC_BXORAS", BC_BXORAS},
    {"BC_CONNECTAS", BC_CONNECTAS},
    {"BC_CONCATAS", BC_CONCATAS},
    {"BC_MOVE", BC_MOVE},
    {"BC_REPLACE", BC_REPLACE},
    {"BC_SQ", BC_SQ},
    {"BC_ADD", BC_ADD},
    {"BC_SUB", BC_SUB},
    {"BC_MUL", BC_MUL},
    {"BC_DIV", BC_DIV},
    {"BC_REST", BC_REST},
    {"BC_POWER", BC_POWER},
    {"BC_BAND", BC_BAND},
    {"BC_BOR", BC_BOR},
    {"BC_BXOR", BC_BXOR},
    {"BC_LAND", BC_LAND},
    {"BC_LOR", BC_LOR},
    {"BC_LXOR", BC_LXOR},
    {"BC_LW", BC_LW},
    {"BC_GR", BC_GR},
    {"BC_LWEQ", BC_LWEQ},
    {"BC_GREQ", BC_GREQ},
    {"BC_EQ", BC_EQ},
    {"BC_CMP", BC_CMP},
    {"BC_NEQ", BC_NEQ},
    {"BC_CONCAT", BC_CONCAT},
    {"BC_INC", BC_INC},
    {"BC_DEC", BC_DEC},
    {"BC_NOT", BC_NOT},
    {"BC_REVERS", BC_REVERS},
    {"BC_TOCHAR", BC_TOCHAR},
    {"BC_TOLONG", BC_TOLONG},
    {"BC_TOFLOAT", BC_TOFLOAT},
    {"BC_TODOUBLE", BC_TODOUBLE},
    {"BC_TOFUNCTION", BC_TOFUNCTION},
    {"BC_TORFUNC", BC_TORFUNC},
    {"BC_TONUMBER", BC_TONUMBER},
    {"BC_TOBOOLEAN", BC_TOBOOLEAN},
    {"BC_PLUS", BC_PLUS},
    {"BC_MINUS", BC_MINUS},
    {"BC_BYADDR", BC_BYADDR},
    {"BC_TAKEADDR", BC_TAKEADDR},
    {"BC_TAKEMPOINTER", BC_TAKEMPOINTER},
    {"BC_TAKEREF", BC_TAKEREF},
    {"BC_TYPEOF", BC_TYPEOF},
    {"BC_THISDELETE", BC_THISDELETE},
    {"BC_ROLLBACK", BC_ROLLBACK},
    {"BC_TRETURN", BC_TRETURN},
    {"BC_CRETURN", BC_CRETURN},
    {"BC_ENTER", BC_ENTER},
    {"BC_ONEOPERAND", BC_ONEOPERAND},
    {"BC_LDVAR", BC_LDVAR},
    {"BC_LDCONST", BC_LDCONST},
    {"BC_LDPARVAR", BC_LDPARVAR},
    {"BC_LDGLOBVAR", BC_LDGLOBVAR},
    {"BC_PUSHVAR", BC_PUSHVAR},
    {"BC_PUSHCONST", BC_PUSHCONST},
    {"BC_PUSHPARVAR", BC_PUSHPARVAR},
    {"BC_PUSHGLOBVAR", BC_PUSHGLOBVAR},
    {"BC_VARDELETE", BC_VARDELETE},
    {"BC_DESTRDELETE", BC_DESTRDELETE},
    {"BC_CPYCNSTRDEL", BC_CPYCNSTRDEL},
    {"BC_ONERROR", BC_ONERROR},
    {"BC_MAKEGLOBAL", BC_MAKEGLOBAL},
    {"BC_LDDESTRUCTOR", BC_LDDESTRUCTOR},
    {"BC_MKDESTRUCTOR", BC_MKDESTRUCTOR},
    {"BC_MKCOPYCONSTR", BC_MKCOPYCONSTR},
    {"BC_LDCOPYCONSTR", BC_LDCOPYCONSTR},
    {"BC_DEFCLASS", BC_DEFCLASS},
    {"BC_UNDEFCLASS", BC_UNDEFCLASS},
    {"BC_REDEFCLASS", BC_REDEFCLASS},
    {"BC_PARAMREST", BC_PARAMREST},
    {"BC_LDMETHOD", BC_LDMETHOD},
    {"BC_MKMETHOD", BC_MKMETHOD},
    {"BC_MAKEVECTOR", BC_MAKEVECTOR},
    {"BC_SIMULATE", BC_SIMULATE},
    {"BC_TRACE", BC_TRACE},
    {"BC_JMP", BC_JMP},
    {"BC_TJMP", BC_TJMP},
    {"BC_FJMP", BC_FJMP},
    {"BC_METHDELETE", BC_METHDELETE},
    {"BC_CALL", BC_CALL},
    {"BC_PUSHTHISMEMBER", BC_PUSHTHISMEMBER},
    {"BC_LDTHISMEMBER", BC_LDTHISMEMBER},
    {"BC_GLOBALHANDLER", BC_GLOBALHANDLER},
    {"BC_TWOOPERAND", BC_TWOOPERAND},
    {"BC_EVENT", BC_EVENT},
    {"BC_CAST", BC_CAST},
    {"BC_LDCLASSMEMBER", BC_LDCLASSMEMBER},
    {"BC_LDMEMBER", BC_LDMEMBER},
    {"BC_PUSHCLASSMEMBER", BC_PUSHCLASSMEMBER},
    {"BC_PUSHMEMBER", BC_PUSHMEMBER},
    {"BC_CREATE", BC_CREATE},
    {"BC_THREEOPERAND", BC_THREEOPERAND},
    {"BC_MESSAGE", BC_MESSAGE},
    {"", (int32_t)kBinaryCodeCount},
};

// Stands in for the name of a code that has no row, so the lookup gives its caller readable text
// and not null.
const char kUnknownCommand[] = "UNKNOWN_COMMAND";

// The sort and the later binary search both use this order and have to agree on it. Only Code is
// read, which is why a search key may leave its name null.
int CompareCodes(const void* a, const void* b) {
  int32_t left = static_cast<const CodeName*>(a)->Code;
  int32_t right = static_cast<const CodeName*>(b)->Code;
  // Compared and not subtracted, because a difference of two int32_t values can overflow:
  // 2147483647 minus -1 does not fit, and the sign would then be unreliable.
  return left > right ? 1 : (left < right ? -1 : 0);
}

// Rows up to the end row; counted and sorted on the first call.
size_t g_opcodeRows = 0;

// Grouped as the operators are read, not by code; sorted by operator code on
// the first conversion.
ConvertTable g_convertTable[] = {
    {OP_EMPTY, BC_NOP},
    {KWD_THIS, BC_LDTHIS},

    {OP_ASSIGN, BC_ASSIGN},
    {OP_COPY, BC_COPY},
    {OP_ADDAS, BC_ADDAS},
    {OP_SUBAS, BC_SUBAS},
    {OP_MULAS, BC_MULAS},
    {OP_DIVAS, BC_DIVAS},
    {OP_RESTAS, BC_RESTAS},
    {OP_BANDAS, BC_BANDAS},
    {OP_BORAS, BC_BORAS},
    {OP_BXORAS, BC_BXORAS},
    {OP_COMAAS, BC_CONNECTAS},
    {OP_CONCATAS, BC_CONCATAS},
    {OP_LARROW, BC_MOVE},
    {OP_REPLACE, BC_REPLACE},
    {OP_SQ, BC_SQ},

    {OP_ADD, BC_ADD},
    {OP_SUB, BC_SUB},
    {OP_MUL, BC_MUL},
    {OP_DIV, BC_DIV},
    {OP_REST, BC_REST},
    {OP_POWER, BC_POWER},
    {OP_BAND, BC_BAND},
    {OP_BOR, BC_BOR},
    {OP_BXOR, BC_BXOR},
    {OP_LAND, BC_LAND},
    {OP_LOR, BC_LOR},
    {OP_LXOR, BC_LXOR},
    {OP_LW, BC_LW},
    {OP_GR, BC_GR},
    {OP_LWEQ, BC_LWEQ},
    {OP_GREQ, BC_GREQ},
    {OP_EQ, BC_EQ},
    {OP_CMP, BC_CMP},
    {OP_NEQ, BC_NEQ},
    {OP_CONCAT, BC_CONCAT},

    {OP_PLUS, BC_PLUS},
    {OP_MINUS, BC_MINUS},
    {OP_BYADDR, BC_BYADDR},
    {OP_TAKEADDR, BC_TAKEADDR},
    {OP_TAKEREF, BC_TAKEREF},
    {OP_INC, BC_INC},
    {OP_DEC, BC_DEC},
    {OP_NOT, BC_NOT},
    {OP_INVERS, BC_REVERS},

    {OP_BPOINT, BC_LDMEMBER},
    {OP_BINDIRECT, BC_LDMEMBER},
    {OP_RARROW, BC_MESSAGE},
    {OP_INDIRECTCALL, BC_MESSAGE},
    {OP_CALL, BC_CALL},
    {CMD_INSTANCE, BC_CREATE},

    {CMD_TRACE, BC_TRACE},
    {CMD_CAST, BC_CAST},
    {CMD_STOP, BC_STOP},
    {CMD_ENDPROCESS, BC_END},
    {CMD_TYPEOF, BC_TYPEOF},
    {CMD_CLASS, BC_DEFCLASS},
    {CMD_REDEFCLASS, BC_REDEFCLASS},

    {KWD_CHAR, BC_TOCHAR},
    {KWD_LONG, BC_TOLONG},
    {KWD_FLOAT, BC_TOFLOAT},
    {KWD_DOUBLE, BC_TODOUBLE},
    {KWD_FUNCTION, BC_TOFUNCTION},
    {KWD_RFUNC, BC_TORFUNC},
    {KWD_NUMBER, BC_TONUMBER},
    {KWD_BOOLEAN, BC_TOBOOLEAN},

    {(int32_t)kOperatorTableEnd, BC_NOP},
};

// Orders rows by operator alone, for the sort as well as the search. Two rows with the same
// operator would compare equal and bsearch could return either, so a new row needs an operator
// that the table does not hold yet.
int CompareOperators(const void* a, const void* b) {
  int32_t left = static_cast<const ConvertTable*>(a)->Operator;
  int32_t right = static_cast<const ConvertTable*>(b)->Operator;
  return left > right ? 1 : (left < right ? -1 : 0);
}

// Rows before the end row; 0 until the first conversion counts and sorts them.
size_t g_convertRows = 0;

}  // namespace

// Finds the name by binary search in the table, which the first call puts in order. The result
// points to static text, so the caller must not free it.
const char* GetOpcodeName(uint32_t word) {
  // Zero doubles as the mark that the table is still in its written order; later calls go straight
  // to the search.
  if (!g_opcodeRows) {
    // The count has no other bound than the end row's code, so that row has to stay last: a row
    // added behind it would be neither sorted nor found.
    size_t rows = 0;
    while (g_opcodeNames[rows].Code != (int32_t)kBinaryCodeCount) rows++;
    // The end row is left out of the sort and so keeps its place. It is outside the search too, so
    // a word equal to kBinaryCodeCount does not yield its empty name.
    qsort(g_opcodeNames, rows, sizeof(CodeName), CompareCodes);
    g_opcodeRows = rows;
  }
  // Bit 15 is cleared before the search, so 0x8005 and 0x0005 give the same name. Higher bits stay
  // in the key: 0x10005 is looked up as it is.
  CodeName key = {nullptr, (int32_t)(word & ~0x8000u)};
  const CodeName* row =
      static_cast<const CodeName*>(bsearch(&key, g_opcodeNames, g_opcodeRows, sizeof(CodeName), CompareCodes));
  return row ? row->Name : kUnknownCommand;
}

// Several operators may share an opcode: OP_BPOINT and OP_BINDIRECT both give BC_LDMEMBER. The
// table therefore cannot be read backwards to get one operator for an opcode.
BINARY_CODE ConvertOperator(uint32_t code) {
  if (!g_convertRows) {
    size_t rows = 0;
    while (g_convertTable[rows].Operator != (int32_t)kOperatorTableEnd) rows++;
    // The rows are written in groups, and bsearch could miss existing operators if it ran before
    // this sort.
    qsort(g_convertTable, rows, sizeof(ConvertTable), CompareOperators);
    g_convertRows = rows;
  }
  // The cast matches the signed type of the rows. No bit is masked here, unlike in the name
  // lookup, so the whole code has to match; the BC_NOP in the key only fills the field and is not
  // compared.
  ConvertTable key = {(int32_t)code, BC_NOP};
  const ConvertTable* row = static_cast<const ConvertTable*>(
      bsearch(&key, g_convertTable, g_convertRows, sizeof(ConvertTable), CompareOperators));
  // An operator without a row gives BC_NOP, the same result as OP_EMPTY, so a caller cannot tell
  // the two apart from the return value.
  return row ? (BINARY_CODE)row->Opcode : BC_NOP;
}
