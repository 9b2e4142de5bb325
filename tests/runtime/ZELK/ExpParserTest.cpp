// The expression parser: the trees that precedence, associativity, unary
// operators, brackets, calls, indexing, member access and scoped names give,
// the errors with their detail texts and source positions, and the recovery
// that lets the next different error be reported.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "CompilerHarness.h"
#include "ExpParser.h"
#include "OPERATOR.h"
#include "Token.h"
#include "Tree.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// Records the printed error lines and lets a test choose the file and
// function that the position names.
class RecordingParser : public LineRecorder<ExpParser> {
 public:
  using LineRecorder::LineRecorder;
  // An empty name is passed on as null, meaning that no file is known. The position then names the
  // function instead.
  const char* GetFileName() override { return File.empty() ? nullptr : File.c_str(); }
  // Null here makes the position say 'UNKNOWN'.
  const char* _GetCurrentFunctionName() override {
    return Function.empty() ? nullptr : Function.c_str();
  }
  using ExpParser::ParseE;

  std::string File;
  std::string Function;
};

class ExpParserTest : public RegistryFixture<RecordingParser, Vocabulary::Fresh> {
 protected:
  // The reports of the previous text are cleared first, because one parser serves all rows of a
  // table. The parser gets a pointer and a length, so the characters are kept in a member that
  // outlives this call. The last step reads the first token, since ParseE starts from the current
  // token and does not fetch one.
  void Start(const std::string& text) {
    Text = text;
    Processor->ClearReports();
    Processor->Initialize(Text.data(), (int32_t)Text.size());
    Processor->GetToken();
  }
  // The dump of the first expression of the text.
  std::string Parse(const std::string& text) {
    // Only the dump outlives the call; the tree is local. The error state and the current token
    // stay in the processor, and the tests read them there until the next Start.
    Start(text);
    Tree tree;
    Processor->ParseE(tree, 0);
    return DumpTree(tree);
  }

  std::string Text;
};

// The tree is written as DumpTree prints it: the operator with its operands in order, a leaf by
// its bare text, and EMPTY for a node that was never filled.
struct TreeCase {
  const char* text;
  const char* tree;
};

// Some rows differ from C. In "a | b == c" the bit operator binds tighter than the comparison,
// giving OP_EQ(OP_BOR(a, b), c), and "^" binds looser than "|". Unary minus is weaker than "**",
// so "-a ** b" negates the power, but stronger than "*". Round brackets keep a node of their own,
// OP_PARENTHESIS, even around a single expression.
const TreeCase kTrees[] = {
    // associativity
    {"a = b = c", "OP_ASSIGN(a, OP_ASSIGN(b, c))"},
    {"a - b - c", "OP_SUB(OP_SUB(a, b), c)"},
    {"a ** b ** c", "OP_POWER(a, OP_POWER(b, c))"},
    {"x += y -= z", "OP_ADDAS(x, OP_SUBAS(y, z))"},
    {"a <- b <- c", "OP_LARROW(OP_LARROW(a, b), c)"},
    {"a ,= b ,= c", "OP_COMAAS(a, OP_COMAAS(b, c))"},
    {"a.b.c", "OP_BPOINT(OP_BPOINT(a, b), c)"},
    // precedence
    {"a + b * c", "OP_ADD(a, OP_MUL(b, c))"},
    {"a * b + c", "OP_ADD(OP_MUL(a, b), c)"},
    {"a || b && c", "OP_LOR(a, OP_LAND(b, c))"},
    {"a | b == c", "OP_EQ(OP_BOR(a, b), c)"},
    {"a & b | c ^ d", "OP_BXOR(OP_BOR(OP_BAND(a, b), c), d)"},
    {"a < b != c", "OP_NEQ(OP_LW(a, b), c)"},
    {"a @ b * c", "OP_CONCAT(a, OP_MUL(b, c))"},
    {"a = b ? c : d", "OP_ASSIGN(a, OP_QMARK(b, c, d))"},
    {"a ? b : c = d", "OP_QMARK(a, b, OP_ASSIGN(c, d))"},
    {"a ? b ? c : d : e", "OP_QMARK(a, OP_QMARK(b, c, d), e)"},
    {"1 + 2 * 3", "OP_ADD(1, OP_MUL(2, 3))"},
    // unary operators
    {"-a * b", "OP_MUL(OP_MINUS(a), b)"},
    {"-a ** b", "OP_MINUS(OP_POWER(a, b))"},
    {"*p.x", "OP_BPOINT(OP_BYADDR(p), x)"},
    {"&a.b", "OP_TAKEADDR(OP_BPOINT(a, b))"},
    {"!a && ~b", "OP_LAND(OP_NOT(a), OP_INVERS(b))"},
    {"++a", "OP_INC(a)"},
    {"- - a", "OP_MINUS(OP_MINUS(a))"},
    {"@a", "OP_TAKEREF(a)"},
    {".x", "OP_UPOINT(x)"},
    {"- ;", "OP_MINUS(EMPTY)"},
    {";", "EMPTY"},
    // brackets, calls, indexing, member access
    {"f()", "OP_CALL(f)"},
    {"f(a, b)", "OP_CALL(f, a, b)"},
    {"f(a)(b)", "OP_CALL(OP_CALL(f, a), b)"},
    {"a[1]", "OP_SQ(a, 1)"},
    {"a[i][j]", "OP_SQ(OP_SQ(a, i), j)"},
    {"a.f(x)", "OP_CALL(OP_BPOINT(a, f), x)"},
    {"f(a)[1].m", "OP_BPOINT(OP_SQ(OP_CALL(f, a), 1), m)"},
    {"p->m", "OP_RARROW(p, m)"},
    {"(a + b) * c", "OP_MUL(OP_PARENTHESIS(OP_ADD(a, b)), c)"},
    {"(a, b)", "OP_PARENTHESIS(a, b)"},
    {"()", "OP_PARENTHESIS()"},
    {"[ ]", "OP_PUSHSET()"},
    {"[1, 2]", "OP_PUSHSET(1, 2)"},
    {"<< 1, 2 >>", "OP_MAKEVECTOR(1, 2)"},
    {"f(a = b)", "OP_CALL(f, OP_ASSIGN(a, b))"},
    // scoped names
    {"A::b", "OP_DCOLUMN(A, b)"},
    {"A::b(1)", "OP_CALL(OP_DCOLUMN(A, b), 1)"},
    {"A::~A", "OP_DESTRUCTOR(A)"},
    {"A::()", "OP_DCOLUMN(A, ())"},
    {"A::[]", "OP_DCOLUMN(A, [])"},
    {"A::+", "OP_DCOLUMN(A, +)"},
    {"A::\"m\"", "OP_DCOLUMN(A, m)"},
    {"::x", "OP_GLOBSCOPE(x)"},
    // "::" binds tighter than "." (classes 20 and 17), so the member name
    // is the scoped one.
    {"a.b::c", "OP_BPOINT(a, OP_DCOLUMN(b, c))"},
};

TEST_F(ExpParserTest, TreesFollowPrecedenceAndAssociativity) {
  for (const TreeCase& c : kTrees) {
    EXPECT_EQ(Parse(c.text), c.tree) << c.text;
    // The status is checked as well as the tree, so a row cannot pass by giving the right shape
    // along with an error.
    EXPECT_EQ(Processor->GetErrorStatus(), 0u) << c.text;
  }
}

TEST_F(ExpParserTest, ExpressionStopsBeforeTheDelimiter) {
  EXPECT_EQ(Parse("a + b; c"), "OP_ADD(a, b)");
  EXPECT_EQ(Processor->GetType(), TT_SEMICOL);
  // Two names in a row are no error at this level: "b" is not an operator, so the expression ends
  // after "a" and leaves "b" as the current token for the caller.
  EXPECT_EQ(Parse("a b"), "a");
  EXPECT_EQ(Processor->GetType(), TT_NAME);
}

// The detail is the missing token for ERR_LOST_ERROR and an empty text for the other codes.
struct ErrorCase {
  const char* text;
  int32_t code;
  const char* detail;
};

// The code depends on what was due. After the comma in "f(a,)" an operand must follow, which is a
// syntax error; in "f(a" the argument is complete and only ")" is missing. An index takes one
// expression, so "a[1, 2]" misses its "]" at the comma. The left side of "::" must be a plain
// name, which rules out "A::b::c", where it is already a scoped one.
const ErrorCase kErrors[] = {
    {"f(a,)", ERR_SYNTAX_ERROR, ""},
    {"f(a,", ERR_SYNTAX_ERROR, ""},
    {"(a,)", ERR_SYNTAX_ERROR, ""},
    {"f(a", ERR_LOST_ERROR, ")"},
    {"(a", ERR_LOST_ERROR, ")"},
    {"[a", ERR_LOST_ERROR, "]"},
    {"<< 1, 2", ERR_LOST_ERROR, ">>"},
    {"a[1, 2]", ERR_LOST_ERROR, "]"},
    {"a + ;", ERR_SYNTAX_ERROR, ""},
    {"a * )", ERR_SYNTAX_ERROR, ""},
    {"", ERR_SYNTAX_ERROR, ""},
    {"a + if", ERR_SYNTAX_ERROR, ""},
    {"case", ERR_SYNTAX_ERROR, ""},
    {"x ? y", ERR_LOST_ERROR, ":"},
    {"(a.b)::c", ERR_MUST_BE_NAME, ""},
    {"5::x", ERR_MUST_BE_NAME, ""},
    {"A::b::c", ERR_MUST_BE_NAME, ""},
    {"A::if", ERR_MUST_BE_NAME, ""},
    // ";" has an operator row but no operator method name.
    {"A::;", ERR_SYNTAX_ERROR, ""},
    {"A::~1", ERR_MUST_BE_NAME, ""},
    {"A::~B", ERR_SYNTAX_ERROR, ""},
    {"A::(", ERR_SYNTAX_ERROR, ""},
    {"A::[1]", ERR_SYNTAX_ERROR, ""},
    {"A::1", ERR_SYNTAX_ERROR, ""},
};

TEST_F(ExpParserTest, ErrorsCarryCodeAndMissingText) {
  for (const ErrorCase& c : kErrors) {
    Parse(c.text);
    // The flag is masked out, since the status word can carry other bits beside it.
    EXPECT_EQ(Processor->GetErrorStatus() & kErrorPending, kErrorPending) << c.text;
    EXPECT_EQ(Processor->GetLastError(), c.code) << c.text;
    EXPECT_STREQ(Processor->GetErrorEx(), c.detail) << c.text;
    // One fault prints one line, however many levels of the parser it passes through on the way
    // out.
    EXPECT_EQ(Processor->Lines.size(), 1u) << c.text;
  }
}

TEST_F(ExpParserTest, KeywordsGoToParseC) {
  // The type keyword is skipped here and leaves the node empty.
  EXPECT_EQ(Parse("int"), "EMPTY");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  EXPECT_EQ(Processor->GetType(), TT_END);
}

// Cuts off whatever precedes the position, so the tests do not depend on the error's own text. A
// line without a position gives an empty string, which fails the comparison.
std::string PositionOf(const std::string& line) {
  size_t at = line.find("Zelk ");
  return at == std::string::npos ? std::string() : line.substr(at);
}

TEST_F(ExpParserTest, PositionNamesFunctionLineAndSource) {
  // The fault is the ";" on the second line. Only that source line is quoted, with its
  // indentation: two of the four spaces after "Line: 2," are separators and two belong to the
  // text.
  Parse("a + b +\n  c * ;\nd");
  ASSERT_EQ(Processor->Lines.size(), 1u);
  EXPECT_EQ(PositionOf(Processor->Lines[0]), "Zelk Function: 'UNKNOWN',  Line: 2,    c * ;\r\n");

  Processor->Function = "main";
  Parse("x +\r\n)");
  ASSERT_EQ(Processor->Lines.size(), 1u);
  EXPECT_EQ(PositionOf(Processor->Lines[0]), "Zelk Function: 'main',  Line: 2,  )\r\n");
}

TEST_F(ExpParserTest, PositionNamesFileAndCountsTheFirstLine) {
  Processor->File = "lib.zk";
  // The value is added to the line number within the text, which starts at 1. The fault is on the
  // second line, so 10 + 2 gives 12.
  Processor->SetFirstLine(10);
  Parse("\n f(a");
  ASSERT_EQ(Processor->Lines.size(), 1u);
  EXPECT_EQ(PositionOf(Processor->Lines[0]), "Zelk File: 'lib.zk',  Line: 12,   f(a\r\n");
}

TEST_F(ExpParserTest, LongNamesAndLinesStayInsideTheWorkArea) {
  // Both names and the source line are far longer than the report may be. The file name is cut to
  // 96 characters, and the whole position must stay below 512. The source excerpt still begins at
  // the start of its line.
  Processor->File = std::string(1000, 'f');
  Processor->Function = std::string(1000, 'g');
  Parse("a + " + std::string(600, ' ') + ";");
  ASSERT_EQ(Processor->Lines.size(), 1u);
  const std::string position = PositionOf(Processor->Lines[0]);
  EXPECT_LT(position.size(), 256u + 256u);
  EXPECT_EQ(position.find("Zelk File: '" + std::string(96, 'f') + "',  Line: 1,  a + "), 0u);
}

// Traced by statement: "f(a,)" prints a syntax error, "g(b,)" repeats the same code and stays
// silent, and "h(c" lacks its ")", a different code that prints again. Three faults thus give two
// lines.
TEST_F(ExpParserTest, RecoveryReportsOnlyTheNextDifferentError) {
  Start("f(a,) ; g(b,) ; h(c");
  for (int statement = 0; statement < 3; statement++) {
    Tree tree;
    Processor->ParseE(tree, 0);
    Processor->TryRecoverError();
    if (statement < 2) {
      // Compared as a whole and not masked: recovery has to clear the pending flag and leave the
      // recovery mode as the only bit.
      EXPECT_EQ(Processor->GetErrorStatus(), (uint32_t)kRecoveryMode);
      // Recovery stops at a delimiter and leaves it current.
      while (Processor->GetType() != TT_SEMICOL && Processor->GetType() != TT_END) Processor->GetToken();
      Processor->GetToken();
    }
  }
  ASSERT_EQ(Processor->Lines.size(), 2u);
  EXPECT_NE(Processor->Lines[0].find(Processor->GetErrorName(ERR_SYNTAX_ERROR)), std::string::npos);
  EXPECT_NE(Processor->Lines[1].find(Processor->GetErrorName(ERR_LOST_ERROR)), std::string::npos);
  EXPECT_EQ(Processor->GetType(), TT_END);
}

TEST_F(ExpParserTest, RecoveryWithoutAnErrorChangesNothing) {
  Start("a b ;");
  Tree tree;
  Processor->ParseE(tree, 0);
  // Without an error no token may be skipped, so "b" is still current afterwards.
  Processor->TryRecoverError();
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  EXPECT_EQ(Processor->GetType(), TT_NAME);
}

TEST_F(ExpParserTest, RecoverySkipsToTheClosingToken) {
  Start("a + if x y ) z");
  Tree tree;
  Processor->ParseE(tree, 0);
  // The error is raised at "if". Recovery passes over "if x y" and stops with ")" current but not
  // consumed, so the next GetToken returns the name "z".
  Processor->TryRecoverError();
  EXPECT_EQ(Processor->GetType(), TT_RPAREN);
  EXPECT_EQ(Processor->GetToken(), TT_NAME);
}

// Hostile nesting ends in an error instead of exhausting the stack.
TEST_F(ExpParserTest, DeepNestingIsBounded) {
  // Three ways to nest are tried: open brackets, prefix operators and, through the
  // right-associative "=", a chain of assignments. Each must meet the depth limit.
  Parse(std::string(100000, '(') + "a");
  EXPECT_EQ(Processor->GetLastError(), ERR_STACK_OVERFLOW);
  Parse(std::string(100000, '-') + "a");
  EXPECT_EQ(Processor->GetLastError(), ERR_STACK_OVERFLOW);
  std::string chain;
  for (int i = 0; i < 50000; i++) chain += "a=";
  Parse(chain + "a");
  EXPECT_EQ(Processor->GetLastError(), ERR_STACK_OVERFLOW);

  // 200 levels must still parse, so the limit may not be lowered past that. It also shows that the
  // overflows before it leave no error behind once a new text is started.
  std::string nested = std::string(200, '(') + "a" + std::string(200, ')');
  Parse(nested);
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
}

// A left-associative operator wraps the tree built so far instead of descending a level, so 20000
// terms do not come near the depth limit.
TEST_F(ExpParserTest, LeftChainsAreNotNested) {
  std::string chain = "a";
  for (int i = 0; i < 20000; i++) chain += "+a";
  Start(chain);
  Tree tree;
  Processor->ParseE(tree, 0);
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  // The chain grows to the left: the right operand is always the name.
  EXPECT_EQ(tree.GetCode(), OP_ADD);
  EXPECT_EQ(DumpTree(*tree.GetChilds()[1]), "a");
}

// A token's meaning depends on its place, so "-" is OP_MINUS as a prefix and OP_SUB between
// operands. Left is 0 for "**", in line with its grouping to the right. The prefix class of "*" is
// 18, above the 17 of ".", which is why "*p.x" takes the member of what p points to.
TEST_F(ExpParserTest, TableLookUps) {
  EXPECT_EQ(ExpParser::GetUnary(TT_MINUS), OP_MINUS);
  EXPECT_EQ(ExpParser::GetBinary(TT_MINUS), OP_SUB);
  EXPECT_EQ(ExpParser::GetBinary(TT_NEQ), OP_NEQ);
  EXPECT_EQ(ExpParser::GetBinary(TT_CMP), OP_CMP);
  EXPECT_EQ(ExpParser::GetCommand(TT_KW_INT), KWD_LONG);
  EXPECT_EQ(ExpParser::GetCommand(TT_KW_CASE), (OPERATOR)kCaseCommandCode);
  EXPECT_EQ(ExpParser::GetUnary(TT_KW_DEFAULT), CMD_DEFAULT);
  // A token with no prefix meaning gives OP_EMPTY, and a kind without a row, such as 500, still
  // gets a usable answer with Left set to 1.
  EXPECT_EQ(ExpParser::GetUnary(TT_NAME), OP_EMPTY);
  EXPECT_EQ(ExpParser::GetTokenSpec(500).Left, 1u);
  EXPECT_EQ(ExpParser::GetTokenSpec(TT_POWER).Left, 0u);
  EXPECT_EQ(ExpParser::GetTokenSpec(TT_POWER).BinaryClass, 14);
  EXPECT_EQ(ExpParser::GetTokenSpec(TT_LPAREN).Closing, (uint32_t)TT_RPAREN);
  EXPECT_EQ(ExpParser::GetTokenSpec(TT_COMA).BinaryClass, 1);
  EXPECT_EQ(ExpParser::GetTokenSpec(TT_MUL).UnaryClass, 18);
  EXPECT_EQ(ExpParser::SpecIndex[TT_NONE], -1);
  EXPECT_EQ(ExpParser::SpecIndex[TT_ASSIGN], 1);
  // The table holds one row more than SpecLen counts: an end mark of kind TT_NONE, which has no
  // index of its own (-1).
  EXPECT_EQ(ExpParser::Spec[ExpParser::SpecLen].Kind, (uint32_t)TT_NONE);
}

}  // namespace
