// Control statements and the code check: the jumps that if, loops, switch,
// goto and onerror become, where break and continue lead, jump threading
// (which must end also for a jump that reaches itself), the errors of
// unresolved jumps with their positions, and the label table.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "BCODE.h"
#include "CodeGenerator.h"
#include "CompilerHarness.h"
#include "LabTable.h"
#include "OPDEF.h"
#include "Token.h"
#include "Tree.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

class ControlFlowTest : public RegistryFixture<LineRecorder<CodeGenerator>, Vocabulary::Fresh> {
 protected:
  void TearDown() override {
    delete Code;
    RegistryFixture::TearDown();
  }

  std::string Compile(const std::string& text) {
    Text = text;
    Processor->ClearErrorStatus();
    Processor->ClearLastError();
    Processor->Lines.clear();
    Tree root;
    Processor->Parse(Text.data(), (int32_t)Text.size(), root, 1);
    EXPECT_EQ(Processor->GetErrorStatus(), 0u) << "parse of: " << text;
    delete Code;
    Code = new BCode;
    Processor->ClearErrorStatus();
    Processor->Generate(Text.data(), (int32_t)Text.size(), 0, root, *Code, 0);
    return DumpCode(*Code, false);
  }
  uint16_t Error() const { return (Processor->GetErrorStatus() & kErrorPending) ? Processor->GetLastError() : 0; }
  std::string LastLine() const { return Processor->Lines.empty() ? "" : Processor->Lines.back(); }

  BCode* Code = nullptr;
  std::string Text;
};

struct FlowCase {
  const char* text;
  const char* code;
};

// Globals are numbered in the order the code first uses them, after the
// locals; a switch's hidden selector is local 0 in those cases.
const FlowCase kFlows[] = {
    // if: without else the then-part runs straight into what follows
    {"if (a) b; c;", "LDGLOBVAR 0; FJMP 3; LDGLOBVAR 1; LDGLOBVAR 2; CRETURN 0"},
    {"if (a) b; else c;", "LDGLOBVAR 0; FJMP 4; LDGLOBVAR 1; JMP 5; LDGLOBVAR 2; CRETURN 0"},
    // loops test at the bottom, entered by one jump
    {"while (a) b;", "JMP 2; LDGLOBVAR 0; LDGLOBVAR 1; TJMP 1; CRETURN 0"},
    {"do a; while (b);", "LDGLOBVAR 0; LDGLOBVAR 1; TJMP 0; CRETURN 0"},
    {"for (i = 0; i < n; i += 1) b;",
     "PUSHCONST 0; LDGLOBVAR 0; ASSIGN 1; JMP 8; LDGLOBVAR 1; PUSHCONST 1; LDGLOBVAR 0; ADDAS 1; "
     "PUSHGLOBVAR 0; PUSHGLOBVAR 2; LW 2; TJMP 4; CRETURN 0"},
    // break leaves the loop; continue goes to the step of "for" and to the
    // condition of "while" and "do"
    {"while (a) { if (b) break; c; } d;",
     "JMP 5; LDGLOBVAR 0; FJMP 4; JMP 7; LDGLOBVAR 1; LDGLOBVAR 2; TJMP 1; LDGLOBVAR 3; CRETURN 0"},
    {"for (; a; s) { if (b) continue; c; }",
     "JMP 6; LDGLOBVAR 0; FJMP 4; JMP 5; LDGLOBVAR 1; LDGLOBVAR 2; LDGLOBVAR 3; TJMP 1; CRETURN 0"},
    {"while (a) { if (b) continue; c; }",
     "JMP 5; LDGLOBVAR 0; FJMP 4; JMP 5; LDGLOBVAR 1; LDGLOBVAR 2; TJMP 1; CRETURN 0"},
    {"do { if (b) continue; c; } while (a);",
     "LDGLOBVAR 0; FJMP 3; JMP 4; LDGLOBVAR 1; LDGLOBVAR 2; TJMP 0; CRETURN 0"},
    // an empty condition is always true: the loop jumps back
    {"for (;;) a;", "LDGLOBVAR 0; JMP 0; CRETURN 0"},
    {"for (;;) ;", "JMP 0; CRETURN 0"},
    {"while () a;", "LDGLOBVAR 0; JMP 0; CRETURN 0"},
    // (the jump to the next instruction is left by the threading pass that
    // removed the loop's entry jump)
    {"for (;;) { if (a) break; } b;", "LDGLOBVAR 0; FJMP 0; JMP 3; LDGLOBVAR 1; CRETURN 0"},
    // case 1 falls into case 2 without its test; break leaves the switch
    {"switch (s) { case 1: a; case 2: b; break; default: c; }",
     "PUSHGLOBVAR 1; LDVAR 0; ASSIGN 1; PUSHCONST 0; PUSHVAR 0; EQ 2; FJMP 9; LDGLOBVAR 2; JMP 13; "
     "PUSHCONST 1; PUSHVAR 0; EQ 2; FJMP 15; LDGLOBVAR 3; JMP 16; LDGLOBVAR 4; CRETURN 0"},
    // continue in a switch continues the loop around it; break leaves the switch only
    {"while (a) { switch (s) { case 1: continue; case 2: break; } x; }",
     "JMP 14; PUSHGLOBVAR 1; LDVAR 0; ASSIGN 1; PUSHCONST 0; PUSHVAR 0; EQ 2; FJMP 9; JMP 14; "
     "PUSHCONST 1; PUSHVAR 0; EQ 2; FJMP 13; LDGLOBVAR 2; LDGLOBVAR 3; TJMP 1; CRETURN 0"},
    // labels and goto, forward and backward; a jump to a jump is threaded
    {"goto m; x; l: y; m: goto l;", "JMP 2; LDGLOBVAR 0; LDGLOBVAR 1; JMP 2; CRETURN 0"},
    {"l: x; goto l;", "LDGLOBVAR 0; JMP 0; CRETURN 0"},
    {"l: goto l;", "JMP 0; CRETURN 0"},
    // a true "||" lands after the test of the "if", whose condition it is
    {"if (a || b) c;", "LDGLOBVAR 0; TJMP 6; PUSH 0; PUSHGLOBVAR 1; LOR 2; FJMP 7; LDGLOBVAR 2; CRETURN 0"},
    {"if (a && b) c;", "LDGLOBVAR 0; FJMP 7; PUSH 0; PUSHGLOBVAR 1; LAND 2; FJMP 7; LDGLOBVAR 2; CRETURN 0"},
    // returns
    {"return 1;", "LDCONST 0; TRETURN 0"},
    {"return;", "CRETURN 0"},
    {"goto l; return 1; l:", "JMP 3; LDCONST 0; TRETURN 0; CRETURN 0"},
    // onerror: the handler is passed over and installed after it; an error
    // resumes behind the passing jump
    {"onerror { x; } y;", "JMP 3; ONERROR -1; LDGLOBVAR 0; ONERROR 0; LDGLOBVAR 1; CRETURN 0"},
    {"goto e; onerror { x; } e: y;", "JMP 5; JMP 4; ONERROR -1; LDGLOBVAR 0; ONERROR 1; LDGLOBVAR 1; CRETURN 0"},
    {"rollback;", "ROLLBACK 0; CRETURN 0"},
};

TEST_F(ControlFlowTest, StatementsCompileToTheirJumps) {
  for (const FlowCase& c : kFlows) {
    EXPECT_EQ(Compile(c.text), c.code) << c.text;
    EXPECT_EQ(Error(), 0) << c.text << ": " << LastLine();
  }
}

TEST_F(ControlFlowTest, TwoSwitchesUseTwoHiddenLocals) {
  Compile("switch (a) { case 1: x; } switch (b) { case 1: y; }");
  ASSERT_EQ(Error(), 0) << LastLine();
  VarList& locals = Code->GetLocal();
  ASSERT_EQ(locals.Length(), 2);
  EXPECT_NE(locals.GetVarName(0), locals.GetVarName(1));
  EXPECT_STREQ(Token::GetIDName(locals.GetVarName(0)), "_?0?_");
}

struct JumpErrorCase {
  const char* text;
  uint16_t code;
  const char* line;  // the position the report names
};

const JumpErrorCase kJumpErrors[] = {
    {"a;\n\ngoto nowhere;", ERR_UNKNOWN_LABEL, "Line: 3,"},
    {"break;", ERR_UNKNOWN_LABEL, "Line: 1,"},
    {"a;\ncontinue;", ERR_UNKNOWN_LABEL, "Line: 2,"},
    {"switch (s) { case 1: continue; }", ERR_UNKNOWN_LABEL, "Line: 1,"},
    {"l: a;\nl: b;", ERR_DUBLICATE_LABEL, "Line: 1,"},
};

TEST_F(ControlFlowTest, UnresolvedJumpsAreReportedAtTheirLine) {
  for (const JumpErrorCase& c : kJumpErrors) {
    Compile(c.text);
    EXPECT_EQ(Error(), c.code) << c.text;
    EXPECT_NE(LastLine().find(c.line), std::string::npos) << c.text << ": " << LastLine();
  }
}

TEST_F(ControlFlowTest, GotoWithoutNameIsASyntaxError) {
  Tree root;
  root.SetNode(CMD_BLOCK);
  Tree* jump = new Tree(&root);
  jump->SetNode(CMD_GOTO);
  root.Add(jump);
  BCode code;
  Processor->Generate(nullptr, 0, 0, root, code, 0);
  EXPECT_EQ(Processor->GetLastError(), ERR_SYNTAX_ERROR);
}

TEST_F(ControlFlowTest, TooManyLabelsAreRefused) {
  // Labels emit no code, so only their number bounds them.
  std::string text;
  for (int i = 0; i < 32764; i++) text += "l" + std::to_string(i) + ":\n";
  Compile(text);
  EXPECT_EQ(Error(), 0) << LastLine();
  text += "last:\n";
  Compile(text);
  EXPECT_EQ(Error(), ERR_TOO_LENGTH_CODE);
}

// ---------------------------------------------------------------- the label table

TEST_F(ControlFlowTest, LabelTablePlacesRecordsAndRefusesDuplicates) {
  LabTable table;
  EXPECT_EQ(table.Insert(70, 5), 0);
  EXPECT_EQ(table.Insert(71, -3), 1);
  EXPECT_EQ(table.Get(1)->Position, -3);
  // A label only jumped to takes its position; the answer is the count.
  EXPECT_EQ(table.Insert(71, 9), 2);
  EXPECT_EQ(table.Find(71)->Position, 9);
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  EXPECT_EQ(table.Insert(70, 8), 2);
  EXPECT_EQ(Processor->GetLastError(), ERR_DUBLICATE_LABEL);
  EXPECT_EQ(table.Find(70)->Position, 5);

  EXPECT_EQ(table.GetIndex(99), -1);
  EXPECT_EQ(table.Find(99), nullptr);
  EXPECT_EQ(table.Get(2), nullptr);
  EXPECT_EQ(table.Get(-1), nullptr);
  table.Clear();
  EXPECT_EQ(table.GetCount(), 0);
}

TEST_F(ControlFlowTest, LabelTableGrowsAndCopiesAreIndependent) {
  LabTable table;
  for (uint16_t i = 0; i < 25; i++) EXPECT_EQ(table.Insert((uint16_t)(100 + i), i), i);
  EXPECT_EQ(table.GetIndex(124), 24);
  EXPECT_EQ(table.Get(24)->Position, 24);

  LabTable copy(table);
  copy.Get(0)->Position = 77;
  EXPECT_EQ(table.Get(0)->Position, 0);
  EXPECT_EQ(copy.GetCount(), 25);

  LabTable small;
  small = table;
  EXPECT_EQ(small.GetCount(), 25);
  EXPECT_EQ(small.Get(24)->Label, 124);
  small.Get(24)->Position = 1;
  EXPECT_EQ(table.Get(24)->Position, 24);
}

}  // namespace
