// OPERATOR: the codes of parse-tree nodes, with the names that dumps and
// listings print, the source texts that the formatter prints and the
// precedence classes that the expression parser builds its token table from.
//
// The number ranges are part of the meaning: 0-62 are expression operators,
// 63-99 statements and 100-119 type and parameter keywords, with CMD_FIRST
// and KWD_FIRST as range markers that no tree holds. One text may belong to
// a unary and a binary code ("-" is OP_MINUS and OP_SUB), so texts do not
// identify codes; only the code does.
#pragma once

#include <stdint.h>

enum OPERATOR : uint32_t {
  OP_EMPTY = 0,
  OP_ASSIGN = 1,
  OP_COPY = 2,
  OP_PLUS = 3,
  OP_ADD = 4,
  OP_MINUS = 5,
  OP_SUB = 6,
  OP_BYADDR = 7,
  OP_MUL = 8,
  OP_DIV = 9,
  OP_REST = 10,
  OP_POWER = 11,
  OP_INC = 12,
  OP_DEC = 13,
  OP_ADDAS = 14,
  OP_SUBAS = 15,
  OP_MULAS = 16,
  OP_DIVAS = 17,
  OP_RESTAS = 18,
  OP_TAKEADDR = 19,
  OP_BAND = 20,
  OP_BOR = 21,
  OP_BXOR = 22,
  OP_BANDAS = 23,
  OP_BORAS = 24,
  OP_BXORAS = 25,
  OP_LAND = 26,
  OP_LOR = 27,
  OP_LXOR = 28,
  OP_LW = 29,
  OP_GR = 30,
  OP_LWEQ = 31,
  OP_GREQ = 32,
  OP_EQ = 33,
  OP_CMP = 34,
  OP_NEQ = 35,
  OP_UPOINT = 36,
  OP_BPOINT = 37,
  OP_UINDIRECT = 38,
  OP_BINDIRECT = 39,
  OP_INDIRECTCALL = 40,
  OP_RARROW = 41,
  OP_LARROW = 42,
  OP_REPLACE = 43,
  OP_PARENTHESIS = 44,
  OP_CALL = 45,
  OP_SQ = 46,
  OP_PUSHSET = 47,
  OP_COMA = 48,
  OP_COMAAS = 49,
  OP_SEMICOL = 50,
  OP_COLUMN = 51,
  OP_DCOLUMN = 52,
  OP_GLOBSCOPE = 53,
  OP_TAKEREF = 54,
  OP_CONCAT = 55,
  OP_CONCATAS = 56,
  OP_NOT = 57,
  OP_INVERS = 58,
  OP_MAKEVECTOR = 59,
  OP_DELIMITER = 60,
  OP_QMARK = 61,
  OP_DESTRUCTOR = 62,
  CMD_FIRST = 63,
  CMD_BLOCK = 64,
  CMD_TRACE = 65,
  CMD_CAST = 66,
  CMD_FOR = 67,
  CMD_BREAK = 68,
  CMD_STOP = 69,
  CMD_ENDPROCESS = 70,
  CMD_CONTINUE = 71,
  CMD_WHILE = 72,
  CMD_DO = 73,
  CMD_IF = 74,
  CMD_ELSE = 75,
  CMD_SWITCH = 76,
  CMD_CASE = 77,
  CMD_DEFAULT = 78,
  CMD_PARAM = 79,
  CMD_PARAMREST = 80,
  CMD_RETURN = 81,
  CMD_GOTO = 82,
  CMD_NEW = 83,
  CMD_GLOBAL = 84,
  CMD_STATIC = 85,
  CMD_DELETE = 86,
  CMD_DEFINE = 87,
  CMD_UNDEFCLASS = 88,
  CMD_CLASS = 89,
  CMD_UNDEF = 90,
  CMD_REDEFCLASS = 91,
  CMD_ONERROR = 92,
  CMD_ROLLBACK = 93,
  CMD_EVENT = 94,
  CMD_GLOBALHANDLER = 95,
  CMD_METHOD = 96,
  CMD_INSTANCE = 97,
  CMD_TYPEOF = 98,
  CMD_SIMULATE = 99,
  KWD_FIRST = 100,
  KWD_VOID = 101,
  KWD_EMPTY = 102,
  KWD_CHAR = 103,
  KWD_LONG = 104,
  KWD_FLOAT = 105,
  KWD_DOUBLE = 106,
  KWD_NUMBER = 107,
  KWD_FUNCTION = 108,
  KWD_RFUNC = 109,
  KWD_CFUNC = 110,
  KWD_ANYFUNC = 111,
  KWD_POINTER = 112,
  KWD_REFERENCE = 113,
  KWD_OBJECT = 114,
  KWD_ANY = 115,
  KWD_BOOLEAN = 116,
  KWD_MANY = 117,
  KWD_COPY = 118,
  KWD_THIS = 119,
};

enum : uint32_t {
  // The command code of "case" and "default" in the expression parser's
  // token table; it has neither name nor text.
  kCaseCommandCode = 120,
  // The code of the row that ends the operator name and text tables.
  kOperatorTableEnd = 121,
};

// The name of a code ("OP_CALL"); "UNKNOWN_OPERATOR" for a code without a
// row.
const char* GetOperatorName(uint32_t code);
// The source text of a code ("()"); "UNKNOWN_OPERATOR" for a code without a
// row.
const char* GetOperatorText(uint32_t code);
// The precedence class of a code, 0-23, a higher class binding tighter. -1
// for a code without a class, after reporting error 2 with the code.
int32_t GetOperatorPrecedence(uint32_t code);
