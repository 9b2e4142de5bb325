// Line numbers after named constants whose values are folded while the text
// is still being read: a "#define" of an expression (or of an instance) is
// folded as soon as it is parsed, and the lines that later statements, error
// positions, class declarations and compiled code carry must stay those of
// the text. Each folded definition line must count as exactly one line, as
// an empty line in its place does.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "ComParser.h"
#include "CompilerHarness.h"
#include "Func.h"
#include "ProcessorHarness.h"
#include "Token.h"
#include "Tree.h"
#include "Variable.h"
#include "ZelkError.h"

namespace {

// ---------------------------------------------------------------- the parser

class DefineParser : public LineRecorder<ComParser> {
 public:
  using LineRecorder::LineRecorder;
};

class DefineLineParseTest : public ParserFixture<DefineParser> {
 protected:
  // The "Line: N," part of every printed line, in order.
  std::vector<std::string> ReportedLines() {
    std::vector<std::string> lines;
    for (const std::string& text : Processor->Lines) {
      size_t at = text.find("Line: ");
      lines.push_back(at == std::string::npos ? text : text.substr(at, text.find(',', at) + 1 - at));
    }
    return lines;
  }
};

TEST_F(DefineLineParseTest, ErrorsAfterFoldedDefinitionsNameTheirOwnLine) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;  // the positions printed, in order
  } cases[] = {
      // A syntax error of the next statement.
      {"#define N 2*3\nx = ;\n", {"Line: 2,"}},
      // A folding error found after the whole text was read.
      {"#define N 2*3\nx = N;\ny = !5;\n", {"Line: 3,"}},
      // Two folded definitions; a comment and an empty line between.
      {"#define A 1+1\n#define B A*2 // four\n\nx = ;\n", {"Line: 4,"}},
      // A value that needs no folding moved nothing before either.
      {"#define V 5\nx = ;\n", {"Line: 2,"}},
      // The redefinition warning names the line of its "#define", the
      // error after it its own.
      {"#define R 1+1\n#define R 2+2\nx = ;\n", {"Line: 2,", "Line: 3,"}},
      // A folding error inside the value itself names the "#define".
      {"\n#define F !5\nx = ;\n", {"Line: 2,"}},
  };
  for (const Case& c : cases) {
    Token::Constants.Clear();
    ParseText(c.text);
    EXPECT_EQ(ReportedLines(), c.lines) << c.text;
  }
}

TEST_F(DefineLineParseTest, StatementsAfterADefinitionCarryTheirLines) {
  ParseText("#define N 2*3\nx = N;\n\ny = 1 + 1;\n");
  ASSERT_EQ(Processor->GetErrorStatus(), 0u);
  std::vector<int> lines;
  std::vector<std::string> statements;
  for (int32_t i = 0; i < Root.NumbChilds(); i++) {
    Tree& child = *Root.GetChilds()[i];
    if (child.GetType() == TREE_EMPTY) continue;
    statements.push_back(DumpTree(child));
    lines.push_back(child.GetDebug());
  }
  EXPECT_EQ(statements, (std::vector<std::string>{"OP_ASSIGN(x, 6)", "OP_ASSIGN(y, 2)"}));
  EXPECT_EQ(lines, (std::vector<int>{1, 3}));
  // The folded node keeps the line of the statement it stood in.
  EXPECT_EQ(Root.GetChilds()[Root.NumbChilds() - 1]->GetChilds()[1]->GetDebug(), 3);
}

TEST_F(DefineLineParseTest, FoldingLeavesTheLexerWhereItWas) {
  ParseText("#define N 2*3\nx = 1;");
  // The whole text was read: the lexer stands on its last line.
  EXPECT_EQ(Processor->GetLineNumber(), 1);
  ParseText("x = 1 + 2;\n\n");
  EXPECT_EQ(Processor->GetLineNumber(), 2);
}

// ---------------------------------------------------------------- the engine

class DefineLineRunTest : public ProcessorFixture<> {
 protected:
  void TearDown() override {
    Token::Constants.Clear();
    ProcessorFixture::TearDown();
  }
  VFunc* Function(const char* global) {
    Variable* value = P->GetGlobalVar(global);
    return value ? value->GetFunction() : nullptr;
  }
  // The distinct lines of a function's code, in item order.
  std::vector<int> CodeLines(VFunc* function) {
    std::vector<int> lines;
    BCode* code = function ? function->GetCode() : nullptr;
    for (uint32_t i = 0; code && i < code->GetDebugLen(); i++) {
      const int line = code->GetDebug((uint16_t)i);
      if (lines.empty() || lines.back() != line) lines.push_back(line);
    }
    return lines;
  }
};

TEST_F(DefineLineRunTest, DivisionByZeroAfterAFoldedDefinition) {
  EXPECT_EQ(ERR_DIVIDE_BY_ZERO, Run("#define N 2*3\ntrace N, \"\\n\";\nnew z = 0;\nnew y = 1/z;\n"));
  EXPECT_EQ("6\n", P->Out);
  EXPECT_NE(std::string::npos, P->Err.find("Line: 4,  new y = 1/z;")) << P->Err;
}

// Each prefix is one line of the text; the lines after it must be counted
// the same whatever the prefix is.
TEST_F(DefineLineRunTest, AFoldedDefinitionCountsAsOneLine) {
  ASSERT_EQ(0, Run("class Point { v; };\nnew Point::Point(void) = <| self.v = 1; |>;\n")) << P->Err;
  const char* const prefixes[] = {
      "\n",
      "#define N 2*3\n",
      "#define N (1 + 2) * 3 - 4 // folded\n",
      "#define P instance Point\n",
      "#define Q instance Point()\n",
  };
  int run = 0;
  for (const char* prefix : prefixes) {
    // A class of its own for each run: a class is declared once.
    const std::string box = "Box" + std::to_string(run++);
    const std::string body =
        "class " + box + " { w; };\n"
        "global f = <| new a = 1;\n"
        "  a = a + 1;\n"
        "  return a; |>;\n"
        "new z = 0;\n"
        "new y = 1 / z;\n";
    Token::Constants.Clear();
    P->ClearOutput();
    EXPECT_EQ(ERR_DIVIDE_BY_ZERO, Run((std::string(prefix) + body).c_str())) << prefix;
    EXPECT_NE(std::string::npos, P->Err.find("Line: 7,  new y = 1 / z;")) << prefix << P->Err;
    EXPECT_EQ(1, P->GetClassLineNumber(box.c_str())) << prefix;
    VFunc* f = Function("f");
    ASSERT_NE(nullptr, f) << prefix;
    EXPECT_EQ(2, f->GetStartLine()) << prefix;
    P->ClearErrorStatus();
    P->ClearLastError();
    VarRegister result;
    EXPECT_EQ(0, P->RunFunction(result, "f();", nullptr, 0)) << prefix;
    result.Clear();
    EXPECT_EQ((std::vector<int>{0, 1, 2}), CodeLines(f)) << prefix;
    P->ClearErrorStatus();
    P->ClearLastError();
  }
}

TEST_F(DefineLineRunTest, ErrorsInsideAFunctionAfterADefinition) {
  EXPECT_EQ(ERR_DIVIDE_BY_ZERO,
            Run("#define N 2*3\nglobal g = <| new z = 0;\n  z = N / z; |>;\ng();\n"));
  EXPECT_NE(std::string::npos, P->Err.find("Line: 3,    z = N / z;")) << P->Err;
}

// A constant that stays an expression is copied into every use; the copy
// is code of the line it is used on, wherever the "#define" stood.
TEST_F(DefineLineRunTest, AnExpressionConstantTakesTheLineOfItsUse) {
  EXPECT_EQ(ERR_DIVIDE_BY_ZERO, Run("#define Q 1 / z\nnew z = 0;\n\nnew y = Q;\n"));
  EXPECT_NE(std::string::npos, P->Err.find("Line: 4,  new y = Q;")) << P->Err;

  P->ClearOutput();
  P->ClearErrorStatus();
  P->ClearLastError();
  EXPECT_EQ(ERR_DIVIDE_BY_ZERO, Run("#define Q 1 / z\nglobal h = <| new z = 0;\n  return Q; |>;\nh();\n"));
  EXPECT_NE(std::string::npos, P->Err.find("Line: 3,    return Q;")) << P->Err;
}

}  // namespace
