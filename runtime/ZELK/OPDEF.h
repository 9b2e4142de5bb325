// OPDEF: the instruction codes of the byte code and their listing names.
//
// An instruction is identified by its `BINARY_CODE`; the number range says
// how its code items carry the operands, so the ranges are part of the
// encoding: below `BC_ONEOPERAND` an instruction has no operand, up to
// `BC_TWOOPERAND` one (the item's operand field), up to `BC_THREEOPERAND`
// two and above it three (both in a second item). The three markers and
// `BC_ENTER` never stand in byte code.
//
// Names, and the opcodes that operators convert to, are looked up through
// tables that are sorted on first use and searched by bisection, so that each
// table reads in the order it was written and needs no care when codes are
// added.
#pragma once

#include <stdint.h>

enum BINARY_CODE : uint32_t {
  BC_NOP = 0,
  BC_PUSH = 1,
  BC_PUSHTHIS = 2,
  BC_LDTHIS = 3,
  BC_END = 4,
  BC_STOP = 5,
  BC_ASSIGN = 6,
  BC_COPY = 7,
  BC_ADDAS = 8,
  BC_SUBAS = 9,
  BC_MULAS = 10,
  BC_DIVAS = 11,
  BC_RESTAS = 12,
  BC_BANDAS = 13,
  BC_BORAS = 14,
  BC_BXORAS = 15,
  BC_CONNECTAS = 16,
  BC_CONCATAS = 17,
  BC_MOVE = 18,
  BC_REPLACE = 19,
  BC_SQ = 20,
  BC_ADD = 21,
  BC_SUB = 22,
  BC_MUL = 23,
  BC_DIV = 24,
  BC_REST = 25,
  BC_POWER = 26,
  BC_BAND = 27,
  BC_BOR = 28,
  BC_BXOR = 29,
  BC_LAND = 30,
  BC_LOR = 31,
  BC_LXOR = 32,
  BC_LW = 33,
  BC_GR = 34,
  BC_LWEQ = 35,
  BC_GREQ = 36,
  BC_EQ = 37,
  BC_CMP = 38,
  BC_NEQ = 39,
  BC_CONCAT = 40,
  BC_INC = 41,
  BC_DEC = 42,
  BC_NOT = 43,
  BC_REVERS = 44,
  BC_TOCHAR = 45,
  BC_TOLONG = 46,
  BC_TOFLOAT = 47,
  BC_TODOUBLE = 48,
  BC_TOFUNCTION = 49,
  BC_TORFUNC = 50,
  BC_TONUMBER = 51,
  BC_TOBOOLEAN = 52,
  BC_PLUS = 53,
  BC_MINUS = 54,
  BC_BYADDR = 55,
  BC_TAKEADDR = 56,
  BC_TAKEREF = 57,
  BC_TAKEMPOINTER = 58,
  BC_TYPEOF = 59,
  BC_THISDELETE = 60,
  BC_ROLLBACK = 61,
  BC_TRETURN = 62,
  BC_CRETURN = 63,
  BC_CAST = 64,
  BC_ENTER = 65,
  BC_ONEOPERAND = 66,
  BC_LDVAR = 67,
  BC_LDCONST = 68,
  BC_LDPARVAR = 69,
  BC_LDGLOBVAR = 70,
  BC_PUSHVAR = 71,
  BC_PUSHCONST = 72,
  BC_PUSHPARVAR = 73,
  BC_PUSHGLOBVAR = 74,
  BC_VARDELETE = 75,
  BC_DESTRDELETE = 76,
  BC_CPYCNSTRDEL = 77,
  BC_ONERROR = 78,
  BC_MAKEGLOBAL = 79,
  BC_LDDESTRUCTOR = 80,
  BC_MKDESTRUCTOR = 81,
  BC_MKCOPYCONSTR = 82,
  BC_LDCOPYCONSTR = 83,
  BC_DEFCLASS = 84,
  BC_UNDEFCLASS = 85,
  BC_REDEFCLASS = 86,
  BC_PARAMREST = 87,
  BC_LDMETHOD = 88,
  BC_MKMETHOD = 89,
  BC_MAKEVECTOR = 90,
  BC_SIMULATE = 91,
  BC_TRACE = 92,
  BC_JMP = 93,
  BC_TJMP = 94,
  BC_FJMP = 95,
  BC_METHDELETE = 96,
  BC_CALL = 97,
  BC_PUSHTHISMEMBER = 98,
  BC_LDTHISMEMBER = 99,
  BC_TWOOPERAND = 100,
  BC_EVENT = 101,
  BC_GLOBALHANDLER = 102,
  BC_LDCLASSMEMBER = 103,
  BC_LDMEMBER = 104,
  BC_PUSHCLASSMEMBER = 105,
  BC_PUSHMEMBER = 106,
  BC_CREATE = 107,
  BC_THREEOPERAND = 108,
  BC_MESSAGE = 109,
};

// Number of slots of the dispatch table: one per code 0 to 109.
enum : uint32_t { kBinaryCodeCount = 110 };

// The operand classes. The handler table casts each slot to the shape of its
// class, so a code outside all four (`BC_ENTER` and the three markers) has no
// handler and must never reach the engine.
inline bool IsZeroOperandCode(uint32_t code) { return code < BC_ENTER; }
inline bool IsOneOperandCode(uint32_t code) { return code > BC_ONEOPERAND && code < BC_TWOOPERAND; }
inline bool IsTwoOperandCode(uint32_t code) { return code > BC_TWOOPERAND && code < BC_THREEOPERAND; }
inline bool IsThreeOperandCode(uint32_t code) { return code == BC_MESSAGE; }
// Whether a code may stand in byte code at all.
inline bool IsByteCodeOpcode(uint32_t code) {
  return IsZeroOperandCode(code) || IsOneOperandCode(code) || IsTwoOperandCode(code) || IsThreeOperandCode(code);
}

// Whether an instruction of this code occupies two code items (the
// two- and three-operand classes).
inline bool IsTwoItemCode(uint32_t code) { return IsTwoOperandCode(code) || IsThreeOperandCode(code); }

// The contract between dispatcher and handler on the instruction pointer.
// The dispatcher advances IP by one after every handler, so a handler that
// moves IP writes one less than where execution is to go on.
enum : int32_t {
  // What the dispatcher adds to IP after each handler.
  kDispatchStep = 1,
  // Written by a return: the step makes it kEndOfCodeIP, which ends the loop
  // as long as a function holds at most kEndOfCodeIP items.
  kReturnIP = 32766,
  kEndOfCodeIP = kReturnIP + kDispatchStep,
  // The error jump target when none is installed.
  kNoErrorJump = -1,
};

// What a jump to the instruction index target writes into IP.
inline int32_t JumpIP(int32_t target) { return target - kDispatchStep; }

// A row of a name table: a text and the 32-bit code it names.
struct CodeName {
  const char* Name;
  int32_t Code;
};

// A row of the operator conversion table: an `OPERATOR` code and the opcode
// that the code generator emits for it by default.
struct ConvertTable {
  int32_t Operator;
  int32_t Opcode;
};

// The opcode for an `OPERATOR` code; `BC_NOP` for an operator without a row.
// The table is sorted by operator code on the first call.
BINARY_CODE ConvertOperator(uint32_t code);

// The `BC_` name of an instruction word; bit 15 (the break-point mark) is
// ignored. "UNKNOWN_COMMAND" for a code without a row.
const char* GetOpcodeName(uint32_t word);
