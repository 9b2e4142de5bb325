// Opcodes: the operand class of every code, the instruction-pointer contract
// of the dispatcher, and the opcode that every operator converts to.
#include <gtest/gtest.h>

#include <stdint.h>

#include "OPDEF.h"
#include "OPERATOR.h"

namespace {

// Checks the opcode definitions and the operator conversion against two tables written out by
// hand. The first table lists the opcodes in numeric order with their operand class, so it pins
// their numbers as well. The second lists the operators that have an opcode of their own, and
// HasRow turns it round to test that the remaining ones convert to BC_NOP. Between them, small
// tests fix the instruction-pointer arithmetic that jumps and returns share with the dispatcher. A
// new opcode or operator needs its row here, and a new conversion also a new row count.
enum OperandClass { kZero, kOne, kTwo, kThree, kNone };

struct ClassRow {
  uint32_t code;
  OperandClass operands;  // kNone: never stands in byte code
};

// The position of a row matters: row i must hold the code with the number i, so a new opcode goes
// in at its numeric place. BC_ENTER, BC_ONEOPERAND, BC_TWOOPERAND and BC_THREEOPERAND have numbers
// too, but are no instructions, hence kNone.
const ClassRow kClasses[] = {
    {BC_NOP, kZero},
    {BC_PUSH, kZero},
    {BC_PUSHTHIS, kZero},
    {BC_LDTHIS, kZero},
    {BC_END, kZero},
    {BC_STOP, kZero},
    {BC_ASSIGN, kZero},
    {BC_COPY, kZero},
    {BC_ADDAS, kZero},
    {BC_SUBAS, kZero},
    {BC_MULAS, kZero},
    {BC_DIVAS, kZero},
    {BC_RESTAS, kZero},
    {BC_BANDAS, kZero},
    {BC_BORAS, kZero},
    {BC_BXORAS, kZero},
    {BC_CONNECTAS, kZero},
    {BC_CONCATAS, kZero},
    {BC_MOVE, kZero},
    {BC_REPLACE, kZero},
    {BC_SQ, kZero},
    {BC_ADD, kZero},
    {BC_SUB, kZero},
    {BC_MUL, kZero},
    {BC_DIV, kZero},
    {BC_REST, kZero},
    {BC_POWER, kZero},
    {BC_BAND, kZero},
    {BC_BOR, kZero},
    {BC_BXOR, kZero},
    {BC_LAND, kZero},
    {BC_LOR, kZero},
    {BC_LXOR, kZero},
    {BC_LW, kZero},
    {BC_GR, kZero},
    {BC_LWEQ, kZero},
    {BC_GREQ, kZero},
    {BC_EQ, kZero},
    {BC_CMP, kZero},
    {BC_NEQ, kZero},
    {BC_CONCAT, kZero},
    {BC_INC, kZero},
    {BC_DEC, kZero},
    {BC_NOT, kZero},
    {BC_REVERS, kZero},
    {BC_TOCHAR, kZero},
    {BC_TOLONG, kZero},
    {BC_TOFLOAT, kZero},
    {BC_TODOUBLE, kZero},
    {BC_TOFUNCTION, kZero},
    {BC_TORFUNC, kZero},
    {BC_TONUMBER, kZero},
    {BC_TOBOOLEAN, kZero},
    {BC_PLUS, kZero},
    {BC_MINUS, kZero},
    {BC_BYADDR, kZero},
    {BC_TAKEADDR, kZero},
    {BC_TAKEREF, kZero},
    {BC_TAKEMPOINTER, kZero},
    {BC_TYPEOF, kZero},
    {BC_THISDELETE, kZero},
    {BC_ROLLBACK, kZero},
    {BC_TRETURN, kZero},
    {BC_CRETURN, kZero},
    {BC_CAST, kZero},
    {BC_ENTER, kNone},
    {BC_ONEOPERAND, kNone},
    {BC_LDVAR, kOne},
    {BC_LDCONST, kOne},
    {BC_LDPARVAR, kOne},
    {BC_LDGLOBVAR, kOne},
    {BC_PUSHVAR, kOne},
    {BC_PUSHCONST, kOne},
    {BC_PUSHPARVAR, kOne},
    {BC_PUSHGLOBVAR, kOne},
    {BC_VARDELETE, kOne},
    {BC_DESTRDELETE, kOne},
    {BC_CPYCNSTRDEL, kOne},
    {BC_ONERROR, kOne},
    {BC_MAKEGLOBAL, kOne},
    {BC_LDDESTRUCTOR, kOne},
    {BC_MKDESTRUCTOR, kOne},
    {BC_MKCOPYCONSTR, kOne},
    {BC_LDCOPYCONSTR, kOne},
    {BC_DEFCLASS, kOne},
    {BC_UNDEFCLASS, kOne},
    {BC_REDEFCLASS, kOne},
    {BC_PARAMREST, kOne},
    {BC_LDMETHOD, kOne},
    {BC_MKMETHOD, kOne},
    {BC_MAKEVECTOR, kOne},
    {BC_SIMULATE, kOne},
    {BC_TRACE, kOne},
    {BC_JMP, kOne},
    {BC_TJMP, kOne},
    {BC_FJMP, kOne},
    {BC_METHDELETE, kOne},
    {BC_CALL, kOne},
    {BC_PUSHTHISMEMBER, kOne},
    {BC_LDTHISMEMBER, kOne},
    {BC_TWOOPERAND, kNone},
    {BC_EVENT, kTwo},
    {BC_GLOBALHANDLER, kTwo},
    {BC_LDCLASSMEMBER, kTwo},
    {BC_LDMEMBER, kTwo},
    {BC_PUSHCLASSMEMBER, kTwo},
    {BC_PUSHMEMBER, kTwo},
    {BC_CREATE, kTwo},
    {BC_THREEOPERAND, kNone},
    {BC_MESSAGE, kThree},
};

// Asks the four range tests and answers the class whose test holds, or kNone if none does. Adding
// up their answers first catches overlapping ranges, which the chain of ifs would hide by
// answering the first match.
OperandClass ClassOf(uint32_t code) {
  int classes = IsZeroOperandCode(code) + IsOneOperandCode(code) + IsTwoOperandCode(code) + IsThreeOperandCode(code);
  EXPECT_LE(classes, 1) << code;
  if (IsZeroOperandCode(code)) return kZero;
  if (IsOneOperandCode(code)) return kOne;
  if (IsTwoOperandCode(code)) return kTwo;
  if (IsThreeOperandCode(code)) return kThree;
  return kNone;
}

TEST(OpcodeTest, EveryCodeHasItsOperandClass) {
  // Fatal, because the loop below runs to kBinaryCodeCount and would read past a table that is too
  // short.
  ASSERT_EQ(sizeof kClasses / sizeof kClasses[0], (size_t)kBinaryCodeCount);
  for (uint32_t i = 0; i < kBinaryCodeCount; i++) {
    const ClassRow& row = kClasses[i];
    // Also fatal: one missing or misplaced row shifts those after it, and their failures would say
    // nothing new.
    ASSERT_EQ(row.code, i);
    EXPECT_EQ(ClassOf(row.code), row.operands) << GetOpcodeName(row.code);
    // A code may stand in byte code exactly when it has an operand class, so the zero-operand
    // codes count and the four kNone rows do not.
    EXPECT_EQ(IsByteCodeOpcode(row.code), row.operands != kNone) << GetOpcodeName(row.code);
    // Codes with three operands count as two-item codes as well, BC_MESSAGE for example; those
    // with one operand or none do not.
    EXPECT_EQ(IsTwoItemCode(row.code), row.operands == kTwo || row.operands == kThree) << GetOpcodeName(row.code);
  }
}

TEST(OpcodeTest, CodesBeyondTheSetBelongToNoClass) {
  // The first value is the number just past the last opcode, where a range test with an upper
  // bound one too high would fail; the last is the largest 32-bit value.
  const uint32_t codes[] = {kBinaryCodeCount, 111u, 0x7FFFu, 0xFFFFFFFFu};
  for (uint32_t code : codes) {
    EXPECT_EQ(ClassOf(code), kNone) << code;
    EXPECT_FALSE(IsByteCodeOpcode(code)) << code;
  }
}

TEST(OpcodeTest, AJumpLandsOnItsTargetAfterTheDispatcherStep) {
  const int32_t targets[] = {0, 1, 2, 41, 32766};
  // The dispatcher adds its step after an instruction, a jump included, so a jump must store its
  // target less that step. For target 0 the stored value is -1, so it has to be signed.
  for (int32_t target : targets) EXPECT_EQ(JumpIP(target) + kDispatchStep, target);
  // The sum above would hold for any step; this line fixes the step at 1.
  EXPECT_EQ(JumpIP(10), 9);
}

TEST(OpcodeTest, AReturnLeavesIPAtTheEndOfTheLongestCode) {
  EXPECT_EQ(kReturnIP, 32766);
  // A return uses the same rule as a jump: it stores 32766, and the dispatcher's step brings it to
  // 32767, the end mark.
  EXPECT_EQ(kReturnIP + kDispatchStep, kEndOfCodeIP);
  EXPECT_EQ(kEndOfCodeIP, 32767);
}

// Instruction indexes start at 0, so a negative value cannot be confused with a real target.
TEST(OpcodeTest, NoErrorJumpIsMinusOne) { EXPECT_EQ(kNoErrorJump, -1); }

struct ConvertRow {
  uint32_t op;
  BINARY_CODE code;
};

// Unlike the opcode table, this one is not tied to numeric order. Several operators may share an
// opcode: OP_BPOINT and OP_BINDIRECT both load a member, OP_INDIRECTCALL and OP_RARROW both give
// BC_MESSAGE. OP_EMPTY has a row although its opcode is BC_NOP, the answer for operators without
// one.
const ConvertRow kConversions[] = {
    {OP_EMPTY, BC_NOP},
    {OP_ASSIGN, BC_ASSIGN},
    {OP_COPY, BC_COPY},
    {OP_PLUS, BC_PLUS},
    {OP_ADD, BC_ADD},
    {OP_MINUS, BC_MINUS},
    {OP_SUB, BC_SUB},
    {OP_BYADDR, BC_BYADDR},
    {OP_MUL, BC_MUL},
    {OP_DIV, BC_DIV},
    {OP_REST, BC_REST},
    {OP_POWER, BC_POWER},
    {OP_INC, BC_INC},
    {OP_DEC, BC_DEC},
    {OP_ADDAS, BC_ADDAS},
    {OP_SUBAS, BC_SUBAS},
    {OP_MULAS, BC_MULAS},
    {OP_DIVAS, BC_DIVAS},
    {OP_RESTAS, BC_RESTAS},
    {OP_TAKEADDR, BC_TAKEADDR},
    {OP_BAND, BC_BAND},
    {OP_BOR, BC_BOR},
    {OP_BXOR, BC_BXOR},
    {OP_BANDAS, BC_BANDAS},
    {OP_BORAS, BC_BORAS},
    {OP_BXORAS, BC_BXORAS},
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
    {OP_BPOINT, BC_LDMEMBER},
    {OP_BINDIRECT, BC_LDMEMBER},
    {OP_INDIRECTCALL, BC_MESSAGE},
    {OP_RARROW, BC_MESSAGE},
    {OP_LARROW, BC_MOVE},
    {OP_REPLACE, BC_REPLACE},
    {OP_CALL, BC_CALL},
    {OP_SQ, BC_SQ},
    {OP_COMAAS, BC_CONNECTAS},
    {OP_TAKEREF, BC_TAKEREF},
    {OP_CONCAT, BC_CONCAT},
    {OP_CONCATAS, BC_CONCATAS},
    {OP_NOT, BC_NOT},
    {OP_INVERS, BC_REVERS},
    {CMD_TRACE, BC_TRACE},
    {CMD_CAST, BC_CAST},
    {CMD_STOP, BC_STOP},
    {CMD_ENDPROCESS, BC_END},
    {CMD_CLASS, BC_DEFCLASS},
    {CMD_REDEFCLASS, BC_REDEFCLASS},
    {CMD_INSTANCE, BC_CREATE},
    {CMD_TYPEOF, BC_TYPEOF},
    {KWD_CHAR, BC_TOCHAR},
    {KWD_LONG, BC_TOLONG},
    {KWD_FLOAT, BC_TOFLOAT},
    {KWD_DOUBLE, BC_TODOUBLE},
    {KWD_NUMBER, BC_TONUMBER},
    {KWD_FUNCTION, BC_TOFUNCTION},
    {KWD_RFUNC, BC_TORFUNC},
    {KWD_BOOLEAN, BC_TOBOOLEAN},
    {KWD_THIS, BC_LDTHIS},
};

TEST(OpcodeTest, EveryOperatorWithARowConvertsToItsOpcode) {
  // Adding or dropping a row must change this number too, so the table cannot shrink unnoticed.
  ASSERT_EQ(sizeof kConversions / sizeof kConversions[0], 67u);
  for (const ConvertRow& row : kConversions)
    EXPECT_EQ(ConvertOperator(row.op), row.code) << GetOperatorName(row.op);
}

// Separates the operators of the table from the rest, so that each operator number up to the table
// end is covered by exactly one of the two expectations.
bool HasRow(uint32_t op) {
  for (const ConvertRow& row : kConversions)
    if (row.op == op) return true;
  return false;
}

TEST(OpcodeTest, EveryOtherOperatorConvertsToNop) {
  // The end value itself is included: it has no row and must convert to BC_NOP like the gaps
  // before it.
  for (uint32_t op = 0; op <= kOperatorTableEnd; op++) {
    if (HasRow(op)) continue;
    EXPECT_EQ(ConvertOperator(op), BC_NOP) << op;
  }
}

TEST(OpcodeTest, OperatorsOutOfPlaceConvertToNop) {
  // Names some operators without a conversion outright and adds large numbers up to the 32-bit
  // maximum, which must give BC_NOP and not a stray match.
  const uint32_t ops[] = {CMD_ELSE, CMD_CASE, CMD_DEFAULT, KWD_VOID, OP_DESTRUCTOR,
                          kCaseCommandCode, kOperatorTableEnd, 1000u, 0xFFFFFFFFu};
  for (uint32_t op : ops) EXPECT_EQ(ConvertOperator(op), BC_NOP) << op;
}

TEST(OpcodeTest, ConversionsRepeatAfterTheFirstSort) {
  // Asks for the whole table twice, since an answer must not depend on earlier conversions, such
  // as a lookup table being put in order on first use. The pass number in the message tells which
  // round failed.
  for (int pass = 0; pass < 2; pass++)
    for (const ConvertRow& row : kConversions) EXPECT_EQ(ConvertOperator(row.op), row.code) << pass;
}

}  // namespace
