// Operator codes: every code with its name, source text and precedence
// class, the codes without rows, and the report for a code without a class.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "CompilerHarness.h"
#include "OPDEF.h"
#include "OPERATOR.h"
#include "Owner.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// One expected row of the operator table. The test hands the code to the name, text and precedence
// look-ups and compares each answer with the row, so a change to a code, a spelling or a
// precedence has to be made here too.
struct OperatorRow {
  uint32_t code;
  const char* name;
  const char* text;
  int32_t precedence;  // -1: no class
};

// The rows stand in code order, but each carries its own code and the test reads that, not the
// index. A text does not identify a code: "+" is both 3 with precedence 12 and 4 with precedence
// 10, and "global" is both 84 and 85.
const OperatorRow kOperators[] = {
    {0, "OP_EMPTY", "", 0},
    {1, "OP_ASSIGN", "=", 3},
    {2, "OP_COPY", ":=", 3},
    {3, "OP_PLUS", "+", 12},
    {4, "OP_ADD", "+", 10},
    {5, "OP_MINUS", "-", 12},
    {6, "OP_SUB", "-", 10},
    {7, "OP_BYADDR", "*", 18},
    {8, "OP_MUL", "*", 11},
    {9, "OP_DIV", "/", 11},
    {10, "OP_REST", "%", 11},
    {11, "OP_POWER", "**", 14},
    {12, "OP_INC", "++", 13},
    {13, "OP_DEC", "--", 13},
    {14, "OP_ADDAS", "+=", 3},
    {15, "OP_SUBAS", "-=", 3},
    {16, "OP_MULAS", "*=", 3},
    {17, "OP_DIVAS", "/=", 3},
    {18, "OP_RESTAS", "%=", 3},
    {19, "OP_TAKEADDR", "&", 15},
    {20, "OP_BAND", "&", 9},
    {21, "OP_BOR", "|", 8},
    {22, "OP_BXOR", "^", 8},
    {23, "OP_BANDAS", "&=", 3},
    {24, "OP_BORAS", "|=", 3},
    {25, "OP_BXORAS", "^=", 3},
    {26, "OP_LAND", "&&", 6},
    {27, "OP_LOR", "||", 5},
    {28, "OP_LXOR", "^^", 5},
    {29, "OP_LW", "<", 7},
    {30, "OP_GR", ">", 7},
    {31, "OP_LWEQ", "<=", 7},
    {32, "OP_GREQ", ">=", 7},
    {33, "OP_EQ", "==", 7},
    {34, "OP_CMP", "<>", 7},
    {35, "OP_NEQ", "!=", 7},
    {36, "OP_UPOINT", ".", 19},
    {37, "OP_BPOINT", ".", 17},
    {38, "OP_UINDIRECT", ".*", 19},
    {39, "OP_BINDIRECT", ".*", 17},
    {40, "OP_INDIRECTCALL", "->*", 17},
    {41, "OP_RARROW", "->", 17},
    {42, "OP_LARROW", "<-", 3},
    {43, "OP_REPLACE", "<-<", 3},
    {44, "OP_PARENTHESIS", "()", 21},
    {45, "OP_CALL", "()", 16},
    {46, "OP_SQ", "[]", 17},
    {47, "OP_PUSHSET", "[]", 21},
    {48, "OP_COMA", ",", 1},
    {49, "OP_COMAAS", ",=", 3},
    {50, "OP_SEMICOL", ";", -1},
    {51, "OP_COLUMN", ":", 1},
    {52, "OP_DCOLUMN", "::", 20},
    {53, "OP_GLOBSCOPE", "::", 20},
    {54, "OP_TAKEREF", "@", 15},
    {55, "OP_CONCAT", "@", 10},
    {56, "OP_CONCATAS", "@=", 3},
    {57, "OP_NOT", "!", 12},
    {58, "OP_INVERS", "~", 12},
    {59, "OP_MAKEVECTOR", "<<>>", 17},
    {60, "OP_DELIMITER", ";", 1},
    {61, "OP_QMARK", "?", 4},
    {62, "OP_DESTRUCTOR", "~", 20},
    {63, "CMD_FIRST", "CMD_FIRST", 23},
    {64, "CMD_BLOCK", "{}", 23},
    {65, "CMD_TRACE", "trace", 23},
    {66, "CMD_CAST", "cast", 23},
    {67, "CMD_FOR", "for", 23},
    {68, "CMD_BREAK", "break", 23},
    {69, "CMD_STOP", "stop", 23},
    {70, "CMD_ENDPROCESS", "end", 23},
    {71, "CMD_CONTINUE", "continue", 23},
    {72, "CMD_WHILE", "while", 23},
    {73, "CMD_DO", "do", 23},
    {74, "CMD_IF", "if", 23},
    {75, "CMD_ELSE", "else", 23},
    {76, "CMD_SWITCH", "switch", 23},
    {77, "CMD_CASE", "case", 23},
    {78, "CMD_DEFAULT", "default", 23},
    {79, "CMD_PARAM", "param", 23},
    {80, "CMD_PARAMREST", "parest", 23},
    {81, "CMD_RETURN", "return", 23},
    {82, "CMD_GOTO", "goto", 23},
    {83, "CMD_NEW", "new", 23},
    {84, "CMD_GLOBAL", "global", 23},
    {85, "CMD_STATIC", "global", 23},
    {86, "CMD_DELETE", "delete", 23},
    {87, "CMD_DEFINE", "#define", 23},
    {88, "CMD_UNDEFCLASS", "uclass", 23},
    {89, "CMD_CLASS", "class", 23},
    {90, "CMD_UNDEF", "#undef", 23},
    {91, "CMD_REDEFCLASS", "rclass", 23},
    {92, "CMD_ONERROR", "onerror", 23},
    {93, "CMD_ROLLBACK", "rollback", 23},
    {94, "CMD_EVENT", "event", 23},
    {95, "CMD_GLOBALHANDLER", "handler", 23},
    {96, "CMD_METHOD", "()", 22},
    {97, "CMD_INSTANCE", "instance", 23},
    {98, "CMD_TYPEOF", "typeof", 23},
    {99, "CMD_SIMULATE", "simulate", 23},
    {100, "KWD_FIRST", "KWD_FIRST", -1},
    {101, "KWD_VOID", "void", 23},
    {102, "KWD_EMPTY", "empty", 23},
    {103, "KWD_CHAR", "char", 23},
    {104, "KWD_LONG", "int", 23},
    {105, "KWD_FLOAT", "float", 23},
    {106, "KWD_DOUBLE", "double", 23},
    {107, "KWD_NUMBER", "number", 23},
    {108, "KWD_FUNCTION", "sfunc", 23},
    {109, "KWD_RFUNC", "rfunc", 23},
    {110, "KWD_CFUNC", "cfunc", 23},
    {111, "KWD_ANYFUNC", "func", 23},
    {112, "KWD_POINTER", "pointer", 23},
    {113, "KWD_REFERENCE", "refer", 23},
    {114, "KWD_OBJECT", "object", 23},
    {115, "KWD_ANY", "any", 23},
    {116, "KWD_BOOLEAN", "boolean", 23},
    {117, "KWD_MANY", "...", 23},
    {118, "KWD_COPY", "copy", 23},
    {119, "KWD_THIS", "self", 23},
};

// Keeps the printed report lines in Lines, which lets a test count them and search their text.
class RecordingOwner : public LineRecorder<Owner> {
 public:
  using LineRecorder::LineRecorder;
};

class OperatorTest : public RegistryFixture<RecordingOwner> {
 protected:
  // Masks out a single bit, so other bits of the status word, such as the recovery mode, do not
  // count as a pending error.
  bool ErrorPending() const { return (Processor->GetErrorStatus() & kErrorPending) != 0; }
};

TEST_F(OperatorTest, EveryCodeHasItsNameTextAndClass) {
  // Codes 0 to 119 make 120 rows. A row added or dropped stops the test here, before the loop
  // could pass over an incomplete table.
  ASSERT_EQ(sizeof kOperators / sizeof kOperators[0], 120u);
  for (const OperatorRow& row : kOperators) {
    // Rows 50 and 100 leave an error pending. Without the clearing, the pending check of row 51 or
    // 101 would see the error of the row before.
    Processor->ClearErrorStatus();
    EXPECT_STREQ(GetOperatorName(row.code), row.name) << row.code;
    EXPECT_STREQ(GetOperatorText(row.code), row.text) << row.code;
    EXPECT_EQ(GetOperatorPrecedence(row.code), row.precedence) << row.code;
    // Has to follow the precedence look-up, because that call is what raises the error for a row
    // with -1. For the other rows it proves that none of the three look-ups raised one.
    EXPECT_EQ(ErrorPending(), row.precedence < 0) << row.code;
  }
}

// Pins the numeric values at the ends of the ranges. Code 120 has an enumerator although the last
// table row is 119, and the table end is one past it at 121.
TEST_F(OperatorTest, TheEnumeratorsAreTheCodes) {
  EXPECT_EQ(OP_CALL, 45u);
  EXPECT_EQ(CMD_METHOD, 96u);
  EXPECT_EQ(KWD_THIS, 119u);
  EXPECT_EQ(kCaseCommandCode, 120u);
  EXPECT_EQ(kOperatorTableEnd, 121u);
}

TEST_F(OperatorTest, CodesWithoutARowAreUnknown) {
  // 120 and 121 lie just past the last row. 0x80000000 and 0xFFFFFFFF would be negative as signed
  // 32-bit numbers, so a signed bounds check would let them through to an index before the table.
  for (uint32_t code : {120u, 121u, 122u, 1000u, 0xFFFFFFFFu, 0x80000000u}) {
    EXPECT_STREQ(GetOperatorName(code), "UNKNOWN_OPERATOR") << code;
    EXPECT_STREQ(GetOperatorText(code), "UNKNOWN_OPERATOR") << code;
  }
}

TEST_F(OperatorTest, ACodeWithoutAClassReportsError2WithTheCode) {
  struct Case {
    uint32_t code;
    const char* text;
  };
  // 50 and 100 have rows without a class, while 120 and 4000000000 have no row. The last one also
  // shows that the code is printed unsigned: as a signed 32-bit number it would read -294967296.
  const Case cases[] = {{50, "50"}, {100, "100"}, {120, "120"}, {4000000000u, "4000000000"}};
  for (const Case& c : cases) {
    // While an error is pending a further one is dropped without a line, so each case needs a
    // clear status to produce its own report.
    Processor->ClearErrorStatus();
    Processor->Lines.clear();
    EXPECT_EQ(GetOperatorPrecedence(c.code), -1) << c.code;
    EXPECT_TRUE(ErrorPending()) << c.code;
    EXPECT_EQ(Processor->GetLastError(), ERR_INNER_ERROR) << c.code;
    // An assertion, not an expectation, because the next checks read Lines[0].
    ASSERT_EQ(Processor->Lines.size(), 1u) << c.code;
    EXPECT_NE(Processor->Lines[0].find(c.text), std::string::npos) << Processor->Lines[0];
    EXPECT_NE(Processor->Lines[0].find("OPERATOR"), std::string::npos) << Processor->Lines[0];
  }
}

TEST_F(OperatorTest, OpcodeNamesIgnoreTheBreakPointBit) {
  // Bit 15 is set on a valid opcode and the name must stay the same. Opcodes are numbered apart
  // from the operator codes above: 110 is KWD_CFUNC there but has no opcode name here.
  EXPECT_STREQ(GetOpcodeName(BC_MESSAGE | 0x8000u), GetOpcodeName(BC_MESSAGE));
  EXPECT_STREQ(GetOpcodeName(110), "UNKNOWN_COMMAND");
}

}  // namespace
