// Compile-time constant folding: which operators fold, the types and values
// they give by the run-time operations, error 73 for logic on constants
// that are not booleans, vector literals, folding of "#define" values, and
// trees too deep for a recursive walk.
#include <gtest/gtest.h>

#include <math.h>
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

// Makes the parser's folding steps callable from the tests, so they can be run on hand-built trees
// as well as through a full parse.
class FoldingParser : public LineRecorder<ComParser> {
 public:
  using LineRecorder::LineRecorder;
  using ComParser::DEF_Execute;
  using ComParser::Execute;
  using ComParser::ExecuteBinary;
  using ComParser::ExecuteUnary;
  using ComParser::ExecuteVector;
};

class ConstantFoldTest : public ParserFixture<FoldingParser> {
 protected:
  void SetUp() override {
    ParserFixture::SetUp();
    // The engine predefines the boolean constants; here the test does.
    Variable yes;
    yes.SetBool(1);
    Variable no;
    no.SetBool(0);
    // The names must be constants before the first parse, since folding can work with "true" and
    // "false" just when their values are known.
    Processor->SetConstant(Token::GetNameID("true"), yes);
    Processor->SetConstant(Token::GetNameID("false"), no);
  }
  // The folded right side of "x = expression;".
  const Tree& Fold(const std::string& expression) {
    // Wraps the expression in an assignment and parses it with evaluation on. The returned
    // reference points into Root, which the next parse replaces, so a caller must finish with one
    // result, or copy what it needs, before folding again.
    ParseText("x = " + expression + ";");
    // Static, so that the reference outlives the call. If the parse did not give one statement
    // with two children, the caller gets this empty tree and its check of the node type fails,
    // instead of an index running past the children.
    static Tree none;
    if (Root.NumbChilds() != 1) return none;
    Tree& assignment = *Root.GetChilds()[0];
    if (assignment.NumbChilds() != 2) return none;
    return *assignment.GetChilds()[1];
  }
  std::string FoldDump(const std::string& expression) { return DumpTree(Fold(expression)); }
};

TEST_F(ConstantFoldTest, SameTypeArithmetic) {
  // The product folds first: 2 * 3 = 6, then 1 + 6 = 7 and 7 - 4 = 3.
  const Tree& sum = Fold("1 + 2 * 3 - 4");
  ASSERT_EQ(sum.GetType(), TREE_VALUE);
  // The operator node itself turns into the value: its operator code is cleared and its operands
  // are gone.
  EXPECT_EQ(sum.GetCode(), OP_EMPTY);
  EXPECT_EQ(sum.NumbChilds(), 0);
  EXPECT_EQ(sum.Node().GetType(), ZV_INT);
  EXPECT_EQ(sum.Node().GetLong(), 3);
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);

  const Tree& rest = Fold("7 % 2");
  ASSERT_EQ(rest.GetType(), TREE_VALUE);
  EXPECT_EQ(rest.Node().GetType(), ZV_INT);
  EXPECT_EQ(rest.Node().GetLong(), 1);

  EXPECT_EQ(Fold("7 / 2").Node().GetLong(), 3);
  // In binary 6 is 110 and 3 is 011, so the three results are 010, 111 and 101.
  EXPECT_EQ(Fold("6 & 3").Node().GetLong(), 2);
  EXPECT_EQ(Fold("6 | 3").Node().GetLong(), 7);
  EXPECT_EQ(Fold("6 ^ 3").Node().GetLong(), 5);
  EXPECT_EQ(Fold("~5").Node().GetLong(), -6);
  EXPECT_EQ(Fold("+5").Node().GetLong(), 5);
  EXPECT_EQ(Fold("-5").Node().GetLong(), -5);
  EXPECT_EQ(Fold("- -5").Node().GetLong(), 5);
  EXPECT_EQ(Fold("(2 + 3) * 4").GetType(), TREE_OPERATOR);  // parentheses are not folded
  // The sum inside folds to 5, but the parenthesis node around it is not a value. The
  // multiplication therefore has an operand that is no constant and stays.
  EXPECT_EQ(FoldDump("(2 + 3) * 4"), "OP_MUL(OP_PARENTHESIS(5), 4)");

  // The type is copied out because the next Fold replaces the tree. Comparing with it avoids
  // fixing which floating type a literal gets.
  const uint16_t literal = Fold("1.5").Node().GetType();
  const Tree& product = Fold("1.5 * 2.0");
  ASSERT_EQ(product.GetType(), TREE_VALUE);
  EXPECT_EQ(product.Node().GetType(), literal);
  EXPECT_DOUBLE_EQ(product.Node().GetDoubleNumb(), 3.0);
}

TEST_F(ConstantFoldTest, MixedTypesPromote) {
  // The promoting operation gives the type of the larger operand.
  const uint16_t literal = Fold("2.5").Node().GetType();
  const Tree& mixed = Fold("1 + 2.5");
  ASSERT_EQ(mixed.GetType(), TREE_VALUE);
  EXPECT_EQ(mixed.Node().GetType(), literal);
  EXPECT_DOUBLE_EQ(mixed.Node().GetDoubleNumb(), 3.5);
  // A double operand makes the result a double.
  Processor->SetConstant(Token::GetNameID("HALF"), Variable(0.5));
  const Tree& wide = Fold("1 + HALF");
  ASSERT_EQ(wide.GetType(), TREE_VALUE);
  EXPECT_EQ(wide.Node().GetType(), ZV_DOUBLE);
  EXPECT_DOUBLE_EQ(wide.Node().GetDouble(), 1.5);
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);

  const Tree& chars = Fold("'a' + 1");
  ASSERT_EQ(chars.GetType(), TREE_VALUE);
  EXPECT_TRUE(chars.Node().IsNumber());
  // The character takes part as its code: 97 + 1 = 98, which is 'b'.
  EXPECT_EQ(chars.Node().GetLongNumb(), 'b');
}

TEST_F(ConstantFoldTest, UnaryMinusOfACharKeepsTheChar) {
  // The minus folds away without an effect: the result is a plain value with both the type and the
  // content of the operand.
  const Tree& minus = Fold("-'a'");
  ASSERT_EQ(minus.GetType(), TREE_VALUE);
  EXPECT_EQ(minus.Node().GetType(), ZV_CHAR);
  EXPECT_EQ(minus.Node().GetChar(), 'a');
}

TEST_F(ConstantFoldTest, PowerGivesAFloat) {
  const Tree& power = Fold("2 ** 3");
  ASSERT_EQ(power.GetType(), TREE_VALUE);
  // Two integers still give a float, so the result is read with GetFloat and not with GetLong.
  EXPECT_EQ(power.Node().GetType(), ZV_FLOAT);
  EXPECT_FLOAT_EQ(power.Node().GetFloat(), 8.0f);
}

TEST_F(ConstantFoldTest, ComparisonsGiveBooleans) {
  const struct {
    const char* text;
    int answer;
  } kCases[] = {
      {"1 < 2", 1},      {"2 < 1", 0},        {"1 > 2", 0},       {"2 >= 2", 1},
      {"2 <= 1", 0},     {"3 == 3", 1},       {"3 != 3", 0},      {"-1 < 1", 1},
      {"'a' < 'b'", 1},  {"'\\xff' > 'a'", 1}, {"1.5 < 2.5", 1},   {"2.5 == 2.5", 1},
      {"1 < 2.5", 1},    {"2.5 > 1", 1},      {"true == true", 1}, {"true != false", 1},
      {"\"a\" < \"b\"", 1}, {"\"a\" == \"a\"", 1},
  };
  // The case '\xff' > 'a' fixes that characters compare as unsigned codes, 255 against 97; as a
  // signed byte the left side would be -1 and the answer would flip.
  for (const auto& c : kCases) {
    const Tree& result = Fold(c.text);
    ASSERT_EQ(result.GetType(), TREE_VALUE) << c.text;
    EXPECT_EQ(result.Node().GetType(), ZV_BOOLEAN) << c.text;
    EXPECT_EQ(result.Node().GetLong() != 0, c.answer != 0) << c.text;
    EXPECT_EQ(Processor->GetErrorStatus(), 0u) << c.text;
  }
  // "<>" is a three-way comparison: it gives an integer that is -1, 0 or 1 for less, equal and
  // greater, not a boolean.
  const Tree& order = Fold("1 <> 2");
  ASSERT_EQ(order.GetType(), TREE_VALUE);
  EXPECT_EQ(order.Node().GetType(), ZV_INT);
  EXPECT_EQ(order.Node().GetLong(), -1);
  EXPECT_EQ(Fold("2 <> 2").Node().GetLong(), 0);
  EXPECT_EQ(Fold("3 <> 2").Node().GetLong(), 1);
}

TEST_F(ConstantFoldTest, ComparisonsWithNaNAreFalseExceptUnequal) {
  // NaN and one as doubles, as a "#define" would hold them: two values of
  // one type are compared by the folding itself.
  Processor->SetConstant(Token::GetNameID("NAN"), Variable(std::nan("")));
  Processor->SetConstant(Token::GetNameID("ONE"), Variable(1.0));
  // ONE >= NAN puts the NaN on the right, so the rule is tested for both sides. None of these may
  // be computed as the negation of the opposite comparison, which would turn false into true.
  const char* kFalse[] = {"NAN < ONE", "NAN > ONE", "NAN <= ONE", "ONE >= NAN", "NAN == NAN"};
  for (const char* text : kFalse) {
    const Tree& result = Fold(text);
    ASSERT_EQ(result.GetType(), TREE_VALUE) << text;
    EXPECT_EQ(result.Node().GetType(), ZV_BOOLEAN) << text;
    EXPECT_EQ(result.Node().GetLong(), 0) << text;
  }
  EXPECT_EQ(Fold("NAN != NAN").Node().GetLong(), 1);
  EXPECT_EQ(Fold("NAN != ONE").Node().GetLong(), 1);
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
}

TEST_F(ConstantFoldTest, LogicNeedsBooleans) {
  // The error does not stop the folding: 5 counts as false, so its negation is 1 and the node
  // still becomes a boolean value.
  const Tree& negation = Fold("!5");
  ASSERT_EQ(negation.GetType(), TREE_VALUE);
  EXPECT_EQ(negation.Node().GetType(), ZV_BOOLEAN);
  EXPECT_EQ(negation.Node().GetLong(), 1);
  EXPECT_EQ(Processor->GetLastError(), ERR_MUST_BE_BOOLEAN);
  EXPECT_EQ(Processor->GetErrorStatus(), (uint32_t)kErrorPending);
  EXPECT_EQ(Processor->Lines.size(), 1u);

  // A true left side does not decide "&&", so the right side is checked as well. The 5 is reported
  // and counts as false, which makes the result 0.
  const Tree& both = Fold("true && 5");
  ASSERT_EQ(both.GetType(), TREE_VALUE);
  EXPECT_EQ(both.Node().GetType(), ZV_BOOLEAN);
  EXPECT_EQ(both.Node().GetLong(), 0);
  EXPECT_EQ(Processor->GetLastError(), ERR_MUST_BE_BOOLEAN);

  // Only the operand that decides is checked.
  Fold("false && 5");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  EXPECT_EQ(Fold("false && 5").Node().GetLong(), 0);
  Fold("true || 5");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  EXPECT_EQ(Fold("true || 5").Node().GetLong(), 1);
  // The left side is looked at first, so 5 is reported even though the right side makes the answer
  // 1.
  EXPECT_EQ(Fold("5 || true").Node().GetLong(), 1);
  EXPECT_EQ(Processor->GetLastError(), ERR_MUST_BE_BOOLEAN);
  EXPECT_EQ(Fold("false || 5").Node().GetLong(), 0);
  EXPECT_EQ(Processor->GetLastError(), ERR_MUST_BE_BOOLEAN);
  // Exclusive or needs both operands. The 1 is reported and counts as false, and false ^^ true
  // gives 1.
  EXPECT_EQ(Fold("1 ^^ true").Node().GetLong(), 1);
  EXPECT_EQ(Processor->GetLastError(), ERR_MUST_BE_BOOLEAN);

  const struct {
    const char* text;
    // 0 or 1 is the expected boolean; -1 marks an expression that must remain an operator.
    int answer;
  } kClean[] = {
      {"!true", 0},          {"!false", 1},         {"true && true", 1}, {"true && false", 0},
      {"false || false", 0}, {"false || true", 1},  {"true ^^ true", 0}, {"true ^^ false", 1},
      {"!(1 < 2)", -1},  // the parentheses stay, so nothing folds at the top
  };
  for (const auto& c : kClean) {
    const Tree& result = Fold(c.text);
    EXPECT_EQ(Processor->GetErrorStatus(), 0u) << c.text;
    if (c.answer < 0) {
      EXPECT_EQ(result.GetType(), TREE_OPERATOR) << c.text;
      continue;
    }
    ASSERT_EQ(result.GetType(), TREE_VALUE) << c.text;
    EXPECT_EQ(result.Node().GetType(), ZV_BOOLEAN) << c.text;
    EXPECT_EQ(result.Node().GetLong(), c.answer) << c.text;
  }
}

TEST_F(ConstantFoldTest, FoldingErrorsNameTheNodeLine) {
  ParseText("a = 1;\nb = 2;\nc = !5;\n");
  ASSERT_EQ(Processor->Lines.size(), 1u);
  EXPECT_NE(Processor->Lines[0].find("Line: 3,"), std::string::npos) << Processor->Lines[0];
}

TEST_F(ConstantFoldTest, DivisionByZeroIsReportedAsAtRunTime) {
  Fold("1 / 0");
  EXPECT_EQ(Processor->GetLastError(), ERR_DIVIDE_BY_ZERO);
  // Compares the pending bit alone, so other bits in the status do not matter here.
  EXPECT_EQ(Processor->GetErrorStatus() & kErrorPending, (uint32_t)kErrorPending);
  Fold("5 % 0");
  EXPECT_EQ(Processor->GetLastError(), ERR_DIVIDE_BY_ZERO);
}

TEST_F(ConstantFoldTest, ConcatenationAndOtherOperatorsAreNotFolded) {
  EXPECT_EQ(FoldDump("\"ab\" @ \"cd\""), "OP_CONCAT(ab, cd)");
  // Constant parts fold even when the expression around them cannot: 1 * 2 becomes 2 below the sum
  // with the name a.
  EXPECT_EQ(FoldDump("a + 1 * 2"), "OP_ADD(a, 2)");
  EXPECT_EQ(FoldDump("f(1 + 1, 2 * 3)"), "OP_CALL(f, 2, 6)");
  EXPECT_EQ(FoldDump("1 + 2 + a"), "OP_ADD(3, a)");
  // Chains group from the left, so this is (a + 1) + 2, and neither sum has two constant operands.
  // In the line before, (1 + 2) + a has such a pair and gives 3.
  EXPECT_EQ(FoldDump("a + 1 + 2"), "OP_ADD(OP_ADD(a, 1), 2)");
  // A constant condition does not select a branch; the operator keeps all three parts and folds
  // inside them.
  EXPECT_EQ(FoldDump("1 ? 2 + 3 : 4"), "OP_QMARK(1, 5, 4)");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
}

TEST_F(ConstantFoldTest, StatementsAreFoldedInside) {
  // The condition 1 < 2 becomes TRUE, but both branches stay in the tree, as the dump below shows.
  ParseText("if (1 < 2) { y = 2 * 3; } else { return -1; }\nwhile (a) b = 3 + 4;");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  ASSERT_EQ(Root.NumbChilds(), 2);
  EXPECT_EQ(DumpTree(*Root.GetChilds()[0]),
            "CMD_IF(TRUE, CMD_BLOCK(OP_ASSIGN(y, 6)), CMD_BLOCK(CMD_RETURN(-1)))");
  EXPECT_EQ(DumpTree(*Root.GetChilds()[1]), "CMD_WHILE(a, CMD_BLOCK(OP_ASSIGN(b, 7)))");
  // Without evaluating nothing folds.
  ParseText("y = 2 * 3;", 0);
  EXPECT_EQ(DumpTree(*Root.GetChilds()[0]), "OP_ASSIGN(y, OP_MUL(2, 3))");
}

TEST_F(ConstantFoldTest, VectorLiterals) {
  // Items keep their own types: the vector holds two integers and a character, and the item 2 + 1
  // is folded to 3 before the vector is built.
  const Tree& vector = Fold("<< 1, 2 + 1, 'c' >>");
  ASSERT_EQ(vector.GetType(), TREE_VALUE);
  ASSERT_EQ(vector.Node().GetType(), ZV_VECTOR);
  ASSERT_EQ(vector.Node().GetDim(), 3);
  Variable* items = vector.Node().GetArray();
  EXPECT_EQ(items[0].GetType(), ZV_INT);
  EXPECT_EQ(items[0].GetLong(), 1);
  EXPECT_EQ(items[1].GetLong(), 3);
  EXPECT_EQ(items[2].GetType(), ZV_CHAR);
  EXPECT_EQ(items[2].GetChar(), 'c');
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);

  // One item that is not a constant is enough to keep the whole literal as an operator for the
  // running code.
  EXPECT_EQ(FoldDump("<< 1, x >>"), "OP_MAKEVECTOR(1, x)");
  // The inner literal becomes a value first and then counts as a single item, so the outer vector
  // has 2 items and not 3.
  const Tree& nested = Fold("<< << 1, 2 >>, \"s\" >>");
  ASSERT_EQ(nested.GetType(), TREE_VALUE);
  ASSERT_EQ(nested.Node().GetDim(), 2);
  EXPECT_EQ(nested.Node().GetArray()[0].GetType(), ZV_VECTOR);
  EXPECT_EQ(nested.Node().GetArray()[0].GetDim(), 2);
  EXPECT_EQ(nested.Node().GetArray()[1].GetType(), ZV_STRING);

  const Tree& empty = Fold("<< >>");
  ASSERT_EQ(empty.GetType(), TREE_VALUE);
  EXPECT_EQ(empty.Node().GetType(), ZV_VECTOR);
  EXPECT_EQ(empty.Node().GetDim(), 0);
}

TEST_F(ConstantFoldTest, DefineValuesAreFolded) {
  // Each definition is folded when it is read: N is 6, M is 6 + 1 = 7, and x is 7 * 6 = 42.
  // Pasting the texts instead would give 2 * 3 + 1 * 2 * 3 = 12. The two definitions take the
  // first two places in Root, so the assignment is child 2.
  ParseText("#define N 2 * 3\n#define M N + 1\nx = M * N;");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  EXPECT_EQ(DumpTree(*Root.GetChilds()[2]), "OP_ASSIGN(x, 42)");
  ConstTableItem* m = Token::Constants.Look(Token::GetNameID("M"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Definition.GetType(), TREE_VALUE);
  EXPECT_EQ(m->Definition.Node().GetLong(), 7);
  // A faulty value defines nothing.
  ParseText("#define BAD !5\n");
  EXPECT_EQ(Processor->GetLastError(), ERR_MUST_BE_BOOLEAN);
  EXPECT_EQ(Token::Constants.Look(Token::GetNameID("BAD")), nullptr);
}

TEST_F(ConstantFoldTest, TheFoldingOperationsOnTheirOwn) {
  // Builds 2 * 5 + 1 by hand. The left operand is still an unfolded product, so ExecuteBinary has
  // to fold it to 10 before it can add 1 and get 11.
  Tree tree;
  tree.SetNode(OP_ADD);
  Tree* left = new Tree(&tree);
  left->SetNode(OP_MUL);
  for (int32_t n : {2, 5}) {
    Tree* factor = new Tree(left);
    factor->SetNode(Variable(n));
    left->Add(factor);
  }
  tree.Add(left);
  Tree* right = new Tree(&tree);
  right->SetNode(Variable((int32_t)1));
  tree.Add(right);
  Processor->ExecuteBinary(OP_ADD, tree);
  ASSERT_EQ(tree.GetType(), TREE_VALUE);
  EXPECT_EQ(tree.Node().GetLong(), 11);

  Tree unary;
  unary.SetNode(OP_MINUS);
  Tree* operand = new Tree(&unary);
  operand->SetNode(Variable(2.5f));
  unary.Add(operand);
  Processor->ExecuteUnary(OP_MINUS, unary);
  ASSERT_EQ(unary.GetType(), TREE_VALUE);
  EXPECT_FLOAT_EQ(unary.Node().GetFloat(), -2.5f);

  // A vector operator without children must give an empty vector value, as "<< >>" does in a
  // parsed text.
  Tree vector;
  vector.SetNode(OP_MAKEVECTOR);
  Processor->ExecuteVector(vector);
  ASSERT_EQ(vector.GetType(), TREE_VALUE);
  EXPECT_EQ(vector.Node().GetType(), ZV_VECTOR);

  // A name stays a name; an operator of names is left alone.
  Tree name;
  name.SetNode((uint16_t)Token::GetNameID("q"));
  Processor->Execute(name);
  EXPECT_EQ(name.GetType(), TREE_NAME);
}

// Random expressions of constants: folding gives a value or reports an
// error, never a fault.
TEST_F(ConstantFoldTest, RandomConstantExpressions) {
  // The operands mix types that do not fit together, zeros for division, empty vectors and the
  // plain name x, so that rounds also reach errors and partly folded trees.
  const char* kOperands[] = {"0", "1", "7", "-3", "2.5", "0.0", "'a'", "'\\0'", "\"s\"", "true",
                             "false", "<< 1, 2 >>", "<< >>", "x"};
  const char* kOperators[] = {"+", "-", "*", "/", "%", "**", "&", "|", "^", "&&", "||", "^^",
                              "<", ">", "<=", ">=", "==", "!=", "<>", "@"};
  const char* kUnary[] = {"", "", "-", "+", "!", "~"};
  const int kOperandCount = (int)(sizeof kOperands / sizeof kOperands[0]);
  const int kOperatorCount = (int)(sizeof kOperators / sizeof kOperators[0]);
  const int kUnaryCount = (int)(sizeof kUnary / sizeof kUnary[0]);
  // A fixed seed gives the same 3000 expressions in each run, so a failure can be repeated.
  uint32_t seed = 4242;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so the upper half of the number
    // is used.
    return seed >> 16;
  };
  for (int round = 0; round < 3000; round++) {
    std::string text = kUnary[next() % kUnaryCount];
    text += kOperands[next() % kOperandCount];
    // Adds 0 to 5 further operands, each behind an operator and a possible unary sign.
    const int terms = (int)(next() % 6);
    for (int i = 0; i < terms; i++) {
      text += std::string(" ") + kOperators[next() % kOperatorCount] + " ";
      text += kUnary[next() % kUnaryCount];
      text += kOperands[next() % kOperandCount];
    }
    // About one round in three puts the expression into a vector literal, so folding of items
    // meets the same random input.
    if (next() % 3 == 0) text = "<< " + text + ", " + kOperands[next() % kOperandCount] + " >>";
    ParseText("y = " + text + ";");
  }
  // The results are not compared; the test passes when every parse has returned.
  SUCCEED();
}

// A left chain of binary operators is a tree as deep as it is long; the
// folding walks it without recursion.
TEST_F(ConstantFoldTest, DeepTreesFoldWithoutRecursion) {
  std::string chain = "1";
  // One leading 1 and 100000 additions give 100001, which proves that each level was folded and
  // none skipped.
  for (int i = 0; i < 100000; i++) chain += "+1";
  const Tree& sum = Fold(chain);
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
  ASSERT_EQ(sum.GetType(), TREE_VALUE);
  EXPECT_EQ(sum.Node().GetLong(), 100001);

  // The name at the bottom of the chain keeps every level from folding, so the tree stays 100000
  // operators deep. This covers the walk over a deep tree that does not shrink on the way.
  std::string unfolded = "a";
  for (int i = 0; i < 100000; i++) unfolded += "+1";
  ParseText("x = " + unfolded + ";");
  EXPECT_EQ(Processor->GetErrorStatus(), 0u);
}

}  // namespace

// Floating numbers have no remainder operation: such a remainder stays for
// the running code, which reports the missing operator, instead of folding
// to the left value or to a division-by-zero error.
TEST_F(ConstantFoldTest, FloatingRemaindersAreLeftToRunTime) {
  // One floating operand on either side is enough to keep the operator. With 1.5 % 0 the type has
  // to be considered before the zero, or the division error would be reported here.
  for (const char* text : {"7.0 % 2", "7.0 % 2.0", "7 % 2.5", "1.5 % 0"}) {
    const Tree& rest = Fold(text);
    EXPECT_EQ(rest.GetType(), TREE_OPERATOR) << text;
    EXPECT_EQ(rest.GetCode(), OP_REST) << text;
    EXPECT_EQ(Processor->GetErrorStatus(), 0u) << text;
  }
}
