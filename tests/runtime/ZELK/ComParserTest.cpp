// The statement parser: the trees of every statement form, class
// declarations, type trees of method signatures, named constants, the
// errors with their detail texts, recovery that always moves on, and
// nesting that ends in an error instead of exhausting the stack.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "ComParser.h"
#include "CompilerHarness.h"
#include "OPERATOR.h"
#include "Token.h"
#include "Tree.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// Records the printed error lines and the instances handed over by
// "#define".
class RecordingParser : public LineRecorder<ComParser> {
 public:
  using LineRecorder::LineRecorder;
  // Takes the place of the engine. The tree that "#define" hands over is turned into a plain value
  // in place, so the definition can be stored and used like any folded constant, and a test can
  // recognise it by the number 77.
  void ExecuteInstance(Tree& tree) override {
    Instances++;
    // The phase has to be noted during the call, because Parse puts the caller's phase back before
    // a test could look at it.
    PhaseAtInstance = GetPhase();
    tree.SetNode(Variable((int32_t)77));  // the engine puts the instance here
    // The tree arrives as an instance node with the class name and the arguments as children. A
    // value has no use for them, so they go once the node is set.
    tree.RemoveChilds();
  }
  // Makes the parser's flag readable for the test that parses without evaluating.
  int32_t Expand() const { return ExpandFlag; }

  int Instances = 0;
  // Remains -1 until an instance arrives, so a test that reads it without a call does not see a
  // zero that looks like a recorded phase.
  int32_t PhaseAtInstance = -1;
};

// One Processor serves a whole test and often parses many texts. ParseText starts each of them
// with no error status and no recorded lines, but Token::Constants lives on between parses. A test
// that defines a name therefore affects its later parses until "#undef" or Constants.Clear()
// removes it.
class ComParserTest : public ParserFixture<RecordingParser> {
 protected:
  // The dump of the whole text's tree.
  std::string Parse(const std::string& text, int evaluate = 1) {
    // With evaluate at 1, named constants are replaced and constant expressions folded. With 0 the
    // tree keeps what was written, such as OP_MUL(2, 3).
    ParseText(text, evaluate);
    return DumpTree(Root);
  }
  // The dump of the only statement of the text, or of the root when the
  // text has another number of statements.
  std::string Statement(const std::string& text, int evaluate = 1) {
    // The root is a CMD_BLOCK over the statements of the text. Taking child 0 only when it is the
    // sole child keeps the index valid for an empty text, and a text that splits into more
    // statements than expected shows up as a differing dump.
    std::string all = Parse(text, evaluate);
    if (Root.NumbChilds() != 1) return all;
    return DumpTree(*Root.GetChilds()[0]);
  }
  // Token::Constants is looked up by this id, not by the text of the name.
  uint16_t ID(const char* name) { return Token::GetNameID(name); }
};

// A source text and the dump expected for it. In the dump an operator or command is followed by
// its children in parentheses, a name or number stands alone, and EMPTY marks a child that is
// there but holds nothing, such as the missing else of an if.
struct TreeCase {
  const char* text;
  const char* tree;
};

// Statements whose tree is checked with folding on (nothing here folds).
const TreeCase kStatements[] = {
    // expressions and lists
    {"a = b;", "OP_ASSIGN(a, b)"},
    {"a = 1, b = 2;", "OP_COMA(OP_ASSIGN(a, 1), OP_ASSIGN(b, 2))"},
    {"f(a, b), g(), h;", "OP_COMA(OP_CALL(f, a, b), OP_CALL(g), h)"},
    {"{ a; b; }", "CMD_BLOCK(a, b)"},
    {"{ }", "CMD_BLOCK()"},
    {"{ ; }", "CMD_BLOCK(EMPTY)"},
    {"{ { a; } }", "CMD_BLOCK(CMD_BLOCK(a))"},
    // branches and loops
    {"if (a) b = 1;", "CMD_IF(a, CMD_BLOCK(OP_ASSIGN(b, 1)), EMPTY)"},
    {"if (a) { b; } else c;", "CMD_IF(a, CMD_BLOCK(b), CMD_BLOCK(c))"},
    {"if (a) b; else if (c) d; else e;",
     "CMD_IF(a, CMD_BLOCK(b), CMD_BLOCK(CMD_IF(c, CMD_BLOCK(d), CMD_BLOCK(e))))"},
    {"if (a) b; else if (c) d;", "CMD_IF(a, CMD_BLOCK(b), CMD_BLOCK(CMD_IF(c, CMD_BLOCK(d), EMPTY)))"},
    {"if (a) b; else l: c;", "CMD_IF(a, CMD_BLOCK(b), CMD_BLOCK(OP_COLUMN(l), c))"},
    {"for (;;) x;", "CMD_FOR(EMPTY, EMPTY, EMPTY, CMD_BLOCK(x))"},
    {"for (i = 0, j = 1; i < n; ++i, --j) { s += i; }",
     "CMD_FOR(OP_COMA(OP_ASSIGN(i, 0), OP_ASSIGN(j, 1)), OP_LW(i, n), OP_COMA(OP_INC(i), OP_DEC(j)), "
     "CMD_BLOCK(OP_ADDAS(s, i)))"},
    {"for (new i = 0; i < n; ++i) s;",
     "CMD_FOR(CMD_NEW(OP_ASSIGN(i, 0)), OP_LW(i, n), OP_INC(i), CMD_BLOCK(s))"},
    {"while (a, b) c;", "CMD_WHILE(OP_COMA(a, b), CMD_BLOCK(c))"},
    {"while (a) { }", "CMD_WHILE(a, CMD_BLOCK())"},
    {"do a; while (b);", "CMD_DO(CMD_BLOCK(a), b)"},
    {"do { a; } while (b, c);", "CMD_DO(CMD_BLOCK(a), OP_COMA(b, c))"},
    {"switch (x) { case 1: a; b; case 2: default: c; }",
     "CMD_SWITCH(x, CMD_CASE(1, a, b), CMD_CASE(2), CMD_DEFAULT(c))"},
    {"switch (x) { }", "CMD_SWITCH(x)"},
    {"switch (x, y) { case a: { b; } }", "CMD_SWITCH(OP_COMA(x, y), CMD_CASE(a, CMD_BLOCK(b)))"},
    // jumps and simple commands
    {"break;", "CMD_BREAK()"},
    {"continue;", "CMD_CONTINUE()"},
    {"stop;", "CMD_STOP()"},
    {"end;", "CMD_ENDPROCESS()"},
    {"rollback;", "CMD_ROLLBACK()"},
    {"return;", "CMD_RETURN(EMPTY)"},
    {"return a + b;", "CMD_RETURN(OP_ADD(a, b))"},
    {"goto l;", "CMD_GOTO(l)"},
    // declarations
    {"new a;", "CMD_NEW(a)"},
    {"new a, b = 2;", "CMD_NEW(OP_COMA(a, OP_ASSIGN(b, 2)))"},
    {"global g = 1;", "CMD_GLOBAL(OP_ASSIGN(g, 1))"},
    {"delete x;", "CMD_DELETE(x)"},
    {"delete self;", "CMD_DELETE(KWD_THIS())"},
    {"delete A::f(int);", "CMD_DELETE(CMD_METHOD(OP_DCOLUMN(A, f), KWD_LONG()))"},
    {"param a, b, c;", "CMD_PARAM(a, b, c)"},
    {"param;", "CMD_PARAM()"},
    {"parest r;", "CMD_PARAMREST(r)"},
    {"trace a, b + 1;", "CMD_TRACE(a, OP_ADD(b, 1))"},
    {"cast x to y;", "CMD_CAST(x, y)"},
    {"event e, f(1);", "CMD_EVENT(e, OP_CALL(f, 1))"},
    {"handler e, f", "CMD_GLOBALHANDLER(e, f)"},
    {"onerror { a; b; }", "CMD_ONERROR(CMD_BLOCK(a, b))"},
    {"uclass A;", "CMD_UNDEFCLASS(A)"},
    // keyword forms inside expressions
    {"t = typeof(a);", "OP_ASSIGN(t, CMD_TYPEOF(a))"},
    {"typeof(a, b);", "CMD_TYPEOF(OP_COMA(a, b))"},
    {"instance A", "CMD_INSTANCE(A)"},
    {"instance A(1, b)", "CMD_INSTANCE(A, 1, b)"},
    {"instance A()", "CMD_INSTANCE(A)"},
    {"x = instance A(1);", "OP_ASSIGN(x, CMD_INSTANCE(A, 1))"},
    {"instance *f(a, b)", "CMD_INSTANCE(OP_BYADDR(f), a, b)"},
    {"instance *x", "CMD_INSTANCE(OP_BYADDR(x))"},
    {"g(instance *f(a), b);", "OP_CALL(g, CMD_INSTANCE(OP_BYADDR(f), a), b)"},
    {"simulate(a, b)(c, d);", "CMD_SIMULATE(a, b, c, d)"},
    {"simulate(a, b)();", "CMD_SIMULATE(a, b)"},
    {"x = int(y) + double(z);", "OP_ASSIGN(x, OP_ADD(KWD_LONG(y), KWD_DOUBLE(z)))"},
    {"b = boolean(1);", "OP_ASSIGN(b, KWD_BOOLEAN(1))"},
    {"self.x = 1;", "OP_ASSIGN(OP_BPOINT(KWD_THIS(), x), 1)"},
    {"self;", "KWD_THIS()"},
    // method signatures
    {"Matrix::SetRow(refer object Vector, int);",
     "CMD_METHOD(OP_DCOLUMN(Matrix, SetRow), KWD_REFERENCE(KWD_OBJECT(Vector)), KWD_LONG())"},
    {"f(pointer pointer char, object, refer, ..., any, copy, void);",
     "CMD_METHOD(f, KWD_POINTER(KWD_POINTER(KWD_CHAR())), KWD_OBJECT(), KWD_REFERENCE(), KWD_MANY(), "
     "KWD_ANY(), KWD_COPY(), KWD_VOID())"},
    {"A::f(sfunc, rfunc, func, cfunc, number, float, empty, boolean);",
     "CMD_METHOD(OP_DCOLUMN(A, f), KWD_FUNCTION(), KWD_RFUNC(), KWD_ANYFUNC(), KWD_CFUNC(), "
     "KWD_NUMBER(), KWD_FLOAT(), KWD_EMPTY(), KWD_BOOLEAN())"},
    {"f(a, int);", "CMD_METHOD(f, a, KWD_LONG())"},
};

// The rows share one parser, so each also shows that the row before it left no error or printed
// line behind. The text is streamed into every check because the loop would otherwise not tell
// which row failed.
TEST_F(ComParserTest, StatementTrees) {
  for (const TreeCase& c : kStatements) {
    EXPECT_EQ(Statement(c.text), c.tree) << c.text;
    EXPECT_EQ(Processor->GetErrorStatus(), 0u) << c.text;
    EXPECT_TRUE(Processor->Lines.empty()) << c.text << ": " << (Processor->Lines.empty() ? "" : Processor->Lines[0]);
  }
}

// A text without statements still yields a block, while a lone ";" counts as a statement and
// yields an EMPTY child. So "" has no children, ";;" has two, and "a; ; b;" has three.
TEST_F(ComParserTest, EmptyTextsAndEmptyStatements) {
  EXPECT_EQ(Parse(""), "CMD_BLOCK()");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  EXPECT_EQ(Parse("  // nothing but a comment\n"), "CMD_BLOCK()");
  EXPECT_EQ(Parse(";;"), "CMD_BLOCK(EMPTY, EMPTY)");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  EXPECT_EQ(Parse("a; ; b;"), "CMD_BLOCK(a, EMPTY, b)");
  // The root's type and code are read directly here, since the dump only proves how they are
  // printed.
  EXPECT_EQ(Root.GetType(), TREE_OPERATOR);
  EXPECT_EQ(Root.GetCode(), CMD_BLOCK);
}

// A label is a statement of its own and needs no ";" after it; the labelled statement follows as
// its sibling. In a then-branch the label alone fills the branch, so in "if (a) l: b;" the b lands
// behind the if in the root. An else-branch differs: the statement table expects the label and its
// statement together in the block.
TEST_F(ComParserTest, LabelAndStatementOnOneLine) {
  EXPECT_EQ(Parse("again: x = 1; goto again;"),
            "CMD_BLOCK(OP_COLUMN(again), OP_ASSIGN(x, 1), CMD_GOTO(again))");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  // The label of a then-branch is the whole branch.
  EXPECT_EQ(Parse("if (a) l: b;"), "CMD_BLOCK(CMD_IF(a, CMD_BLOCK(OP_COLUMN(l)), EMPTY), b)");
}

TEST_F(ComParserTest, NodesCarryTheirLines) {
  Parse("a;\n\nif (b)\n  c;\n");
  ASSERT_EQ(Root.NumbChilds(), 2);
  EXPECT_EQ(Root.GetDebug(), 0);
  EXPECT_EQ(Root.GetChilds()[0]->GetDebug(), 0);
  Tree& branch = *Root.GetChilds()[1];
  EXPECT_EQ(branch.GetDebug(), 2);
  // Condition, then-branch and an EMPTY else make three children. The assertion stops the test
  // before the indexing below could leave the array.
  ASSERT_EQ(branch.NumbChilds(), 3);
  EXPECT_EQ(branch.GetChilds()[1]->GetDebug(), 3);                   // the wrapping block
  EXPECT_EQ(branch.GetChilds()[1]->GetChilds()[0]->GetDebug(), 3);  // the statement
}

// In a class node child 0 is the name, or an OP_COLUMN of the name and its bases, and child 1 is
// the comment or EMPTY. The members start at child 2, and those after "global:" are gathered under
// one CMD_STATIC.
TEST_F(ComParserTest, ClassDeclarations) {
  EXPECT_EQ(Statement("class A : B, C { x; y; global: z; };"),
            "CMD_CLASS(OP_COLUMN(A, B, C), EMPTY, x, y, CMD_STATIC(z))");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  EXPECT_EQ(Statement("rclass A { };"), "CMD_REDEFCLASS(A, EMPTY)");
  EXPECT_EQ(Statement("class A { global: };"), "CMD_CLASS(A, EMPTY, CMD_STATIC())");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  // A class without a name is accepted: child 0 is then EMPTY, so the positions of the other
  // children do not shift.
  EXPECT_EQ(Statement("class { };"), "CMD_CLASS(EMPTY, EMPTY)");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);

  // The pending function comment becomes child 1, and is then taken.
  Parse("/** A point. **/\nclass P { x; };\nclass Q { };");
  // These two are assertions because the lines below go through child pointers that exist only if
  // both classes were parsed.
  ASSERT_EQ(Processor->GetErrorStatus(), 0u);
  ASSERT_EQ(Root.NumbChilds(), 2);
  Tree& comment = *Root.GetChilds()[0]->GetChilds()[1];
  ASSERT_EQ(comment.GetType(), TREE_VALUE);
  ASSERT_EQ(comment.Node().GetType(), ZV_STRING);
  // The stored comment is what stands between the opening and closing marks, with its inner spaces
  // kept.
  EXPECT_STREQ(comment.Node().GetData(), " A point. ");
  // Q has no comment of its own. EMPTY here shows that the comment was used up by P and does not
  // pass on to the next class.
  EXPECT_EQ(Root.GetChilds()[1]->GetChilds()[1]->GetType(), TREE_EMPTY);
}

TEST_F(ComParserTest, DefineWithAndWithoutEvaluate) {
  // The definition is folded before it is stored, 2*3 giving 6, and each use of N is replaced by
  // that value. The "#define" itself leaves an EMPTY statement, which is why the assignment is the
  // second child.
  EXPECT_EQ(Parse("#define N 2*3\nx = N;"), "CMD_BLOCK(EMPTY, OP_ASSIGN(x, 6))");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  ConstTableItem* item = Token::Constants.Look(ID("N"));
  // An assertion, since item is dereferenced in the lines that follow.
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->Definition.GetType(), TREE_VALUE);
  EXPECT_EQ(item->Definition.Node().GetType(), ZV_INT);
  EXPECT_EQ(item->Definition.Node().GetLong(), 6);
  // The same definition again changes nothing and warns of nothing.
  Parse("#define N 6");
  EXPECT_TRUE(Processor->Lines.empty());
  // "#undef" takes it away again.
  EXPECT_EQ(Parse("#undef N\nx = N;"), "CMD_BLOCK(EMPTY, OP_ASSIGN(x, N))");
  EXPECT_EQ(Token::Constants.Look(ID("N")), nullptr);
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);

  // Without evaluating, the definition is a node and names stay names.
  Token::Constants.Clear();
  // Here the product is not folded, and the name is not entered in Token::Constants, which the
  // lookup below confirms.
  EXPECT_EQ(Statement("#define N 2*3", 0), "CMD_DEFINE(N, OP_MUL(2, 3))");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  EXPECT_EQ(Token::Constants.Look(ID("N")), nullptr);
  EXPECT_EQ(Processor->Expand(), 0);
  // M is defined by an evaluating parse and stays in the table for the next two, which read the
  // same expression in both modes.
  Parse("#define M 5");
  EXPECT_EQ(Parse("x = M + 1;", 0), "CMD_BLOCK(OP_ASSIGN(x, OP_ADD(M, 1)))");
  // M becomes 5 and 5 + 1 folds to 6. The result also shows that the parse without evaluating left
  // the definition of M in place.
  EXPECT_EQ(Parse("x = M + 1;", 1), "CMD_BLOCK(OP_ASSIGN(x, 6))");
  // A definition by an expression that does not fold keeps the tree.
  EXPECT_EQ(Parse("#define E a + 1\ny = E * 2;"), "CMD_BLOCK(EMPTY, OP_ASSIGN(y, OP_MUL(OP_ADD(a, 1), 2)))");
  // "#define" and "#undef" need no ";": one that follows is an empty statement.
  EXPECT_EQ(Parse("#define K 1; #undef K; k;"), "CMD_BLOCK(EMPTY, EMPTY, EMPTY, EMPTY, k)");
}

TEST_F(ComParserTest, RedefinitionWarningNamesTheDefineLine) {
  Parse("#define N 1");
  Parse("a;\n#define N\n  2\n");
  ASSERT_EQ(Processor->Lines.size(), 1u);
  EXPECT_NE(Processor->Lines[0].find("Line: 2"), std::string::npos) << Processor->Lines[0];
  // A redefinition prints a line but is no error, so the status stays 0.
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
}

// The instance is built once, when the definition is read; the use in the second line takes the
// stored 77. During the call the phase must be kPhaseParse although the caller had set kPhaseRun.
TEST_F(ComParserTest, DefineOfAnInstanceGoesToTheEngine) {
  Processor->SetPhase(kPhaseRun);
  EXPECT_EQ(Parse("#define OBJ instance A(1 + 1)\nx = OBJ;"), "CMD_BLOCK(EMPTY, OP_ASSIGN(x, 77))");
  EXPECT_EQ(Processor->Instances, 1);
  EXPECT_EQ(Processor->PhaseAtInstance, kPhaseParse);
  // Parse restores the phase it found.
  EXPECT_EQ(Processor->GetPhase(), kPhaseRun);
  Processor->SetPhase(kPhaseGenerate);
  // This text lacks its ";", so the phase must also be restored when the parse ends with an error.
  Parse("a b");
  EXPECT_EQ(Processor->GetPhase(), kPhaseGenerate);
}

// A named constant's tree is copied at every use by a recursive walk: a
// definition too deep for it is refused.
TEST_F(ComParserTest, DeepDefinitionsAreRefused) {
  // The leading name keeps the sum from folding, so the definition becomes a chain of 100000
  // nested additions. ParseText is called directly because the dump is not needed.
  std::string chain = "#define E a";
  for (int i = 0; i < 100000; i++) chain += "+1";
  ParseText(chain + "\nx = E;");
  EXPECT_EQ(Processor->GetLastError(), ERR_STACK_OVERFLOW);
  // Only the refusal is printed; the use of E in the next line adds no second report.
  EXPECT_EQ(Processor->Lines.size(), 1u);
  EXPECT_EQ(Token::Constants.Look(ID("E")), nullptr);

  // 500 additions on a name stay within the limit, so the refusal above depends on depth and not
  // on the form of the expression.
  std::string shorter = "#define F a";
  for (int i = 0; i < 500; i++) shorter += "+1";
  ParseText(shorter + "\nx = F;");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  EXPECT_NE(Token::Constants.Look(ID("F")), nullptr);
  // A long chain of constants folds to one value first.
  std::string folded = "#define G 1";
  // With a number in front, everything is constant: 1 plus 100000 ones gives 100001, a single
  // value with no depth left. Child 1 is checked because child 0 is the EMPTY of the "#define".
  for (int i = 0; i < 100000; i++) folded += "+1";
  ParseText(folded + "\nx = G;");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  EXPECT_EQ(DumpTree(*Root.GetChilds()[1]), "OP_ASSIGN(x, 100001)");
}

// Each name is defined by the other, so replacing names without an end condition would never
// finish. Only the end of the parse, the clean status and the number of statements are fixed here;
// which name remains in the sum is left open.
TEST_F(ComParserTest, DefineAliasCyclesEnd) {
  Parse("#define a b\n#define b a\nx = a + b;");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  ASSERT_EQ(Root.NumbChilds(), 3);
}

// A text, the code of its first error and the detail text that goes with it, such as the token
// that was expected. An empty detail means that the error carries none.
struct ErrorCase {
  const char* text;
  int32_t code;
  const char* detail;
};

// The first error of each text, with its detail text.
const ErrorCase kErrors[] = {
    {"a b;", ERR_LOST_ERROR, ";"},
    {"a", ERR_LOST_ERROR, ";"},
    {"a )", ERR_LOST_ERROR, ";"},
    {"a + 1 : b;", ERR_MUST_BE_NAME, ""},
    {"}", ERR_SYNTAX_ERROR, ""},
    {"case 1: a;", ERR_SYNTAX_ERROR, ""},
    {"else a;", ERR_WRONG_POSITION, "else"},
    {"int;", ERR_WRONG_POSITION, "int"},
    {"pointer int;", ERR_WRONG_POSITION, "pointer"},
    {"x = object A;", ERR_WRONG_POSITION, "object"},
    {"if a) b;", ERR_LOST_ERROR, "("},
    {"if (a b;", ERR_LOST_ERROR, ")"},
    {"for a;", ERR_LOST_ERROR, "("},
    {"for (a; b; c d;", ERR_LOST_ERROR, ")"},
    {"for (a b; c; d) e;", ERR_LOST_ERROR, ";"},
    {"while a;", ERR_LOST_ERROR, "("},
    {"while (a b;", ERR_LOST_ERROR, ")"},
    {"do a; b;", ERR_LOST_ERROR, "while"},
    {"do a; while b;", ERR_LOST_ERROR, "("},
    {"do a; while (b) c;", ERR_LOST_ERROR, ";"},
    {"do a; while (b", ERR_LOST_ERROR, ")"},
    {"do a; while (b;", ERR_LOST_ERROR, ")"},
    {"switch (x) a;", ERR_LOST_ERROR, "{"},
    {"switch (x { case 1: a; }", ERR_LOST_ERROR, ")"},
    {"switch (x) { case 1 a; }", ERR_LOST_ERROR, ":"},
    {"switch (x) { default: a; }", ERR_LOST_ERROR, "case"},
    {"switch (x) { case 1: a; default: b; case 2: c; }", ERR_LOST_ERROR, "}"},
    {"switch (x) { case 1: a;", ERR_SYNTAX_ERROR, ""},
    {"switch (x) { a; case 1: b; }", ERR_LOST_ERROR, "case"},
    {"break", ERR_LOST_ERROR, ";"},
    {"return a b;", ERR_LOST_ERROR, ";"},
    {"goto 5;", ERR_MUST_BE_NAME, ""},
    {"new 5;", ERR_SYNTAX_ERROR, ""},
    {"global;", ERR_SYNTAX_ERROR, ""},
    {"delete 5;", ERR_MUST_BE_NAME, ""},
    {"delete a + b;", ERR_MUST_BE_NAME, ""},
    {"param a, 5;", ERR_MUST_BE_NAME, ""},
    {"parest;", ERR_MUST_BE_NAME, ""},
    {"trace;", ERR_SYNTAX_ERROR, ""},
    {"trace a,;", ERR_SYNTAX_ERROR, ""},
    {"cast a b;", ERR_SYNTAX_ERROR, ""},
    {"event a b;", ERR_SYNTAX_ERROR, ""},
    {"handler a b;", ERR_SYNTAX_ERROR, ""},
    {"onerror a;", ERR_LOST_ERROR, "{"},
    {"onerror { a;", ERR_LOST_ERROR, "}"},
    {"{ a;", ERR_LOST_ERROR, "}"},
    {"class A : 5 { };", ERR_MUST_BE_NAME, ""},
    {"class A : B, { };", ERR_MUST_BE_NAME, ""},
    {"class A x; };", ERR_LOST_ERROR, "{"},
    {"class A { 5; };", ERR_SYNTAX_ERROR, ""},
    {"class A { x y; };", ERR_LOST_ERROR, ";"},
    {"class A { global x; };", ERR_SYNTAX_ERROR, ""},
    {"class A { global: x; global: y; };", ERR_SYNTAX_ERROR, ""},
    {"class A { x; }", ERR_LOST_ERROR, ";"},
    {"#define 5 1", ERR_MUST_BE_NAME, ""},
    {"#undef 5", ERR_SYNTAX_ERROR, ""},
    {"instance 5", ERR_MUST_BE_NAME, ""},
    {"instance A(1", ERR_LOST_ERROR, ")"},
    {"t = typeof a;", ERR_LOST_ERROR, "("},
    {"t = typeof(a;", ERR_LOST_ERROR, ")"},
    {"simulate a;", ERR_LOST_ERROR, "("},
    {"simulate(a b)();", ERR_LOST_ERROR, ","},
    {"simulate(a, b c;", ERR_LOST_ERROR, ")"},
    {"simulate(a, b) c;", ERR_LOST_ERROR, "("},
    {"simulate(a, b)(c;", ERR_LOST_ERROR, ")"},
    {"x = int(a;", ERR_LOST_ERROR, ")"},
};

TEST_F(ComParserTest, ErrorsCarryCodeAndDetailText) {
  for (const ErrorCase& c : kErrors) {
    Parse(c.text);
    EXPECT_EQ(Processor->GetErrorStatus(), (uint32_t)kErrorPending) << c.text;
    // An assertion, because the first line is read right after it.
    ASSERT_FALSE(Processor->Lines.empty()) << c.text;
    // The first report is the expected one; ErrorEx holds the last one.
    const std::string first = Processor->Lines[0];
    EXPECT_NE(first.find(Processor->GetErrorName((uint16_t)c.code)), std::string::npos) << c.text << ": " << first;
    // The last code and detail belong to the first error only if there was a single report. With
    // more than one, this loop can check the first line for the error's name and nothing else.
    if (Processor->Lines.size() == 1) {
      EXPECT_EQ(Processor->GetLastError(), c.code) << c.text;
      EXPECT_STREQ(Processor->GetErrorEx(), c.detail) << c.text;
    }
  }
}

// The detail of the first report is checked by parsing only up to it: the
// owner keeps the detail of the last report only.
TEST_F(ComParserTest, FirstReportDetails) {
  for (const ErrorCase& c : kErrors) {
    Parse(c.text);
    // Rows with a single report have had their detail compared exactly by the test above.
    if (Processor->Lines.size() <= 1) continue;
    // Several reports: the first names the expected text in its line.
    const std::string first = Processor->Lines[0];
    // An empty string is found in any line, so a search for it would prove nothing.
    if (*c.detail) {
      EXPECT_NE(first.find(c.detail), std::string::npos) << c.text << ": " << first;
    }
  }
}

// The text ends after b, so both the ")" and the final ";" are absent. Only the ")" may be
// reported, once, and it must be the detail that stays.
TEST_F(ComParserTest, DoWithoutClosingParenthesisIsReported) {
  Parse("do { a; } while (b");
  ASSERT_EQ(Processor->Lines.size(), 1u);
  EXPECT_EQ(Processor->GetLastError(), ERR_LOST_ERROR);
  EXPECT_STREQ(Processor->GetErrorEx(), ")");
  EXPECT_EQ(Processor->GetErrorStatus(), (uint32_t)kErrorPending);
}

// After the default part only "}" may follow, which is why that is the expected token named in the
// report. The rest of the switch is skipped, so "case 2" gives no further report and d is read as
// an ordinary statement.
TEST_F(ComParserTest, CaseAfterDefault) {
  Parse("switch (x) { case 1: a; default: b; case 2: c; }\nd;");
  ASSERT_EQ(Processor->Lines.size(), 1u);
  EXPECT_EQ(Processor->GetLastError(), ERR_LOST_ERROR);
  EXPECT_STREQ(Processor->GetErrorEx(), "}");
  // The parse went on after the switch.
  ASSERT_EQ(Root.NumbChilds(), 2);
  EXPECT_EQ(DumpTree(*Root.GetChilds()[1]), "d");
}

TEST_F(ComParserTest, StrayTokensInASwitchMoveOn) {
  Parse("switch (x) { a = 1; { b; } c; case 1: d; e f g; default: h; }\ni;");
  // The number of reports is left open, as it depends on how far each recovery step skips. What
  // matters is the kind of the first one and that i is still found behind the switch.
  ASSERT_GE(Processor->Lines.size(), 1u);
  EXPECT_NE(Processor->Lines[0].find(Processor->GetErrorName(ERR_LOST_ERROR)), std::string::npos);
  EXPECT_EQ(Processor->GetErrorStatus(), (uint32_t)kErrorPending);
  ASSERT_EQ(Root.NumbChilds(), 2);
  EXPECT_EQ(DumpTree(*Root.GetChilds()[1]), "i");
  // Only stray tokens up to the end of the text.
  Parse("switch (x) { a b c ) ; ]");
  EXPECT_EQ(Processor->GetErrorStatus(), (uint32_t)kErrorPending);
  Parse("switch (x) { ) ) ) }");
  EXPECT_EQ(Processor->GetErrorStatus(), (uint32_t)kErrorPending);
  // Three stray tokens in a row give one report and not three.
  EXPECT_EQ(Processor->Lines.size(), 1u);
}

TEST_F(ComParserTest, RecoveryReportsSeveralDifferentErrors) {
  Parse("a b;\nelse;\nx = 1;\n}\ny = (;\n");
  // 16 ";", 17 "else", 15 for the stray "}" and 16 ")".
  ASSERT_EQ(Processor->Lines.size(), 4u);
  EXPECT_NE(Processor->Lines[0].find(Processor->GetErrorName(ERR_LOST_ERROR)), std::string::npos);
  EXPECT_NE(Processor->Lines[1].find(Processor->GetErrorName(ERR_WRONG_POSITION)), std::string::npos);
  EXPECT_NE(Processor->Lines[2].find(Processor->GetErrorName(ERR_SYNTAX_ERROR)), std::string::npos);
  EXPECT_NE(Processor->Lines[2].find("Line: 4"), std::string::npos) << Processor->Lines[2];
  EXPECT_NE(Processor->Lines[3].find(Processor->GetErrorName(ERR_LOST_ERROR)), std::string::npos);
  EXPECT_STREQ(Processor->GetErrorEx(), ")");
  EXPECT_EQ(Processor->GetErrorStatus(), (uint32_t)kErrorPending);
  // The good statement in between is in the tree.
  bool found = false;
  // The assignment is searched for instead of indexed, because this test does not fix what the
  // faulty statements leave in the tree.
  for (int32_t i = 0; i < Root.NumbChilds(); i++)
    if (DumpTree(*Root.GetChilds()[i]) == "OP_ASSIGN(x, 1)") found = true;
  EXPECT_TRUE(found);
}

// A character that begins no token ends in an error, never in a loop.
TEST_F(ComParserTest, BadCharactersEndTheParse) {
  // The bad character is put where different loops read on: in an expression, a block, a switch, a
  // class body, a condition and a signature. A loop that waits for its closing token without
  // consuming this one would never end.
  const char* kTexts[] = {"a = $b; c;", "$", "{ $ }", "switch (x) { $ }", "class A { $; };",
                          "if ($) a;", "do a; while ($);", "f(int, $);", "\x01;"};
  for (const char* text : kTexts) {
    ParseText(text);
    EXPECT_EQ(Processor->GetErrorStatus(), (uint32_t)kErrorPending) << text;
    EXPECT_FALSE(Processor->Lines.empty()) << text;
  }
}

// Random sequences of tokens: every parse ends, whatever the faults.
TEST_F(ComParserTest, RandomTextsAlwaysEnd) {
  // The pieces include openers without closers, comment marks, line ends and directives, so that
  // constructs are cut off at unusual places.
  const char* kPieces[] = {
      "a", "b", "1", "2.5", "'c'", "\"s\"", "(", ")", "[", "]", "{", "}", ";", ",", ":", "::", "=",
      "+", "-", "*", "!", "~", "&&", "||", "<<", ">>", "?", ".", "if", "else", "for", "while", "do",
      "switch", "case", "default", "break", "return", "goto", "new", "global", "delete", "param",
      "parest", "trace", "cast", "to", "event", "handler", "onerror", "class", "rclass", "uclass",
      "#define", "#undef", "instance", "typeof", "simulate", "int", "char", "pointer", "refer",
      "object", "...", "self", "void", "any", "<|", "|>", "/*", "*/", "//", "\n", "@",
      "/", "%", "**", "^^", "<", "==", "<>", "&", "|", "^", "0", "x", "1", "2", "'\\0'"};
  const int kCount = (int)(sizeof kPieces / sizeof kPieces[0]);
  // A fixed seed gives the same texts in every run, so a failing round can be repeated.
  uint32_t seed = 777;
  for (int round = 0; round < 3000; round++) {
    std::string text;
    // Between 1 and 120 pieces; the first round has 1 + 777 % 120 = 58.
    const int length = 1 + (int)(seed % 120);
    for (int i = 0; i < length; i++) {
      // The arithmetic is unsigned, so the overflow wraps in a defined way. The index below uses
      // the upper bits, since the low bits of such a generator repeat after a short period.
      seed = seed * 1103515245u + 12345u;
      text += kPieces[(seed >> 16) % kCount];
      // The space keeps neighbouring pieces apart; without it ":" and ":" would read as "::", and
      // names would run together.
      text += " ";
    }
    // Even rounds parse without evaluating, odd rounds with it.
    ParseText(text, (int)(round & 1));
    // A random "#define" would otherwise stay in the table and change the rounds after it.
    Token::Constants.Clear();
  }
  // There is nothing to compare: the test passes by getting here, and a hang or a crash is the
  // failure.
  SUCCEED();
}

TEST_F(ComParserTest, ErrorsStopFoldingAndANewParseStartsClean) {
  Parse("x = 1 + 2; a b;");
  EXPECT_EQ(Processor->GetErrorStatus(), (uint32_t)kErrorPending);
  // The sum stands before the fault and still is not folded to 3. Folding therefore has not
  // touched the first statement when the second one fails.
  EXPECT_EQ(DumpTree(*Root.GetChilds()[0]), "OP_ASSIGN(x, OP_ADD(1, 2))");
  // A parse that starts with an error pending does nothing.
  Text = "y;";
  Tree other;
  // Parse is called directly, because ParseText would start without the pending error. The tree is
  // a new one, so the empty block below can only come from this call and shows that y was never
  // read.
  Processor->Parse(Text.data(), (int32_t)Text.size(), other, 1);
  EXPECT_EQ(DumpTree(other), "CMD_BLOCK()");
  EXPECT_EQ(Processor->GetErrorStatus(), (uint32_t)kErrorPending);
}

// Hostile nesting ends in error 61 instead of exhausting the stack.
TEST_F(ComParserTest, DeepStatementNestingIsBounded) {
  // Each opener is repeated 100000 times without being closed, followed by one body. The list has
  // one entry per way for a statement to contain another, since each of them can deepen the
  // recursion.
  const struct {
    std::string opener;
    const char* body;
  } kNests[] = {
      {"{", "a;"},
      {"if (a) ", "b;"},
      {"while (a) ", "b;"},
      {"for (;;) ", "b;"},
      {"do ", "b;"},
      {"if (a) b; else ", "c;"},  // an "else if" chain
      {"if (a) b; else { ", "c;"},
      {"switch (a) { case 1: ", "b;"},
      {"onerror { ", "b;"},
      {"l: if (a) { ", "b;"},
  };
  for (const auto& nest : kNests) {
    std::string text;
    for (int i = 0; i < 100000; i++) text += nest.opener;
    text += nest.body;
    ParseText(text);
    EXPECT_EQ(Processor->GetLastError(), ERR_STACK_OVERFLOW) << nest.opener;
    // The many closers that are absent must not be reported as well: after the overflow the parse
    // stops.
    EXPECT_EQ(Processor->Lines.size(), 1u) << nest.opener;
    EXPECT_EQ(Processor->GetErrorStatus(), (uint32_t)kErrorPending) << nest.opener;
  }
  // Nesting inside the limit parses.
  std::string nested;
  for (int i = 0; i < 200; i++) nested += "if (a) { ";
  nested += "b;";
  for (int i = 0; i < 200; i++) nested += " }";
  ParseText(nested + " c;");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  // The nested if is one statement and c the other, so all 200 blocks were closed properly.
  EXPECT_EQ(Root.NumbChilds(), 2);
  // The deepest statements hold the deepest expressions.
  std::string deepest;
  // One "if" less than the limit leaves room for the call statement as the innermost level. The
  // 500 nested calls then check that expression depth still fits on the stack at that point.
  for (int i = 0; i < kMaxStatementDepth - 1; i++) deepest += "if (a) ";
  for (int i = 0; i < 500; i++) deepest += "f(";
  deepest += "x";
  for (int i = 0; i < 500; i++) deepest += ")";
  ParseText(deepest + ";");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  // A second if after the deep statement is accepted, so the level count has to come down again
  // when a statement ends.
  ParseText(deepest + "; if (a) b;");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  // One more "if" in front exceeds the limit by a single level.
  ParseText("if (a) " + deepest + ";");
  EXPECT_EQ(Processor->GetLastError(), ERR_STACK_OVERFLOW);
  // The next parse is not affected.
  EXPECT_EQ(Parse("a;"), "CMD_BLOCK(a)");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
}

// The source is flat, but every else holds a block with the next if in it, so the tree gets one
// level deeper per arm.
TEST_F(ComParserTest, ElseIfChainsBuildTheNestedTree) {
  std::string text = "if (a) b;";
  for (int i = 0; i < 300; i++) text += " else if (a) b;";
  text += " else c; d;";
  ParseText(text);
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  ASSERT_EQ(Root.NumbChilds(), 2);
  EXPECT_EQ(DumpTree(*Root.GetChilds()[1]), "d");
  Tree* node = Root.GetChilds()[0];
  int arms = 0;
  // From each if the walk goes to child 2, the else block, and on to its first statement. It ends
  // at the first node that is not an if, which has to be the final c.
  while (node->GetType() == TREE_OPERATOR && node->GetCode() == CMD_IF) {
    arms++;
    Tree* other = node->GetChilds()[2];
    ASSERT_EQ(other->GetCode(), CMD_BLOCK);
    node = other->GetChilds()[0];
  }
  // The opening if and 300 "else if" arms.
  EXPECT_EQ(arms, 301);
  EXPECT_EQ(DumpTree(*node), "c");
}

// Length alone is no error: 20000 statements are siblings in one block, and a sum of 50000
// additions is accepted in a statement, although a definition of such depth would be refused.
TEST_F(ComParserTest, ManyStatementsAndLongExpressions) {
  std::string text;
  for (int i = 0; i < 20000; i++) text += "a = a + 1;\n";
  ParseText(text);
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  EXPECT_EQ(Root.NumbChilds(), 20000);
  std::string chain = "x = a";
  for (int i = 0; i < 50000; i++) chain += " + a";
  ParseText(chain + ";");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
}

// Covers both ways of copying: the copy constructor of the derived parser, and assignment to a
// plain ComParser, which takes over only the base part. The target is built anew, so its phase can
// only come from the assignment.
TEST_F(ComParserTest, CopiesKeepThePhase) {
  Processor->SetPhase(kPhaseGenerate);
  RecordingParser copy(*Processor);
  EXPECT_EQ(copy.GetPhase(), kPhaseGenerate);
  ComParser other(Registry);
  other = copy;
  EXPECT_EQ(other.GetPhase(), kPhaseGenerate);
}

}  // namespace
