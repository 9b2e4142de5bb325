// The parse tree: construction, deep copies and assignment, the shape
// operations, the child index with its error codes, comparison of trees and
// the text dump.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "Token.h"
#include "Tree.h"
#include "ValueTest.h"
#include "ZelkError.h"

namespace {

// Exercises the tree class by building small trees with the helpers, changing or copying them, and
// then reading back their links, contents and error codes. The helpers return heap nodes without a
// parent. Add hands such a node to its parent, which from then on releases it, so a test deletes
// only the root or a tree it never attached. Expected trees are compared with the equality
// operator, which ignores line numbers, so tests that care about lines check GetDebug or the dump
// text. Where values are strings, LiveObjects shows whether releasing nodes also released their
// contents.
class TreeTest : public ValueTest {
 protected:
  // A node of the given content; the caller owns it.
  static Tree* Name(const char* name, uint16_t line = 0) {
    // The node starts without a parent; Add sets that link when the node is put under another one.
    Tree* node = new Tree(line, nullptr);
    node->SetNode(Token::GetNameID(name));
    return node;
  }
  static Tree* Value(const Variable& value, uint16_t line = 0) {
    Tree* node = new Tree(line, nullptr);
    node->SetNode(value);
    return node;
  }
  // Takes over the operands and appends them in list order, so the first one becomes child 0.
  // Deleting the returned node releases them too.
  static Tree* Operator(OPERATOR code, std::vector<Tree*> operands, uint16_t line = 0) {
    Tree* node = new Tree(line, nullptr);
    node->SetNode(code);
    for (Tree* operand : operands) node->Add(operand);
    return node;
  }
  // x + 2 * y, as a parser builds it.
  static Tree* Expression(int32_t factor = 2) {
    // Tests reach into this shape by index: x is [0], the product is [1], the factor is [1][0] and
    // y is [1][1].
    return Operator(OP_ADD, {Name("x"), Operator(OP_MUL, {Value(Variable(factor)), Name("y")})});
  }

  // Every node of the subtree points at its own parent.
  static void ExpectParentsLinked(Tree& node) {
    // Checks the links below the node but not the node's own parent, which callers compare
    // themselves. It recurses once per level, so it suits shallow trees only.
    for (int32_t i = 0; i < node.NumbChilds(); i++) {
      EXPECT_EQ(node.GetChilds()[i]->GetParent(), &node);
      ExpectParentsLinked(*node.GetChilds()[i]);
    }
  }

  std::string Dump(Tree* tree) {
    // The process id keeps test processes that run at the same time from writing to the same file.
    std::string path = ::testing::TempDir() + "tree_" + std::to_string(GetCurrentProcessId()) + ".txt";
    // Text left by an earlier run must not end up in the result.
    remove(path.c_str());
    SaveTreeToFile(tree, path.c_str());
    // Binary mode hands over the bytes as written, so the expected texts compare exact line ends.
    // If no file was produced, the result is an empty string.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    remove(path.c_str());
    return text.str();
  }
};

// ---------------------------------------------------------------- construction

TEST_F(TreeTest, NewNodesAreEmptyUnderTheirParent) {
  Tree root;
  // Naming a parent in the constructor sets only the upward link. The root still reports zero
  // children below, so it will not try to delete these stack objects.
  Tree child(&root);
  Tree lined(17, &root);
  struct Case {
    const char* form;
    Tree& node;
    Tree* parent;
    uint16_t line;
  } cases[] = {
      {"default", root, nullptr, 0},
      {"parent", child, &root, 0},
      {"line and parent", lined, &root, 17},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.node.GetType(), TREE_EMPTY) << c.form;
    EXPECT_EQ(c.node.GetCode(), OP_EMPTY) << c.form;
    EXPECT_EQ(c.node.Node().GetType(), ZV_EMPTY) << c.form;
    EXPECT_EQ(c.node.NumbChilds(), 0) << c.form;
    EXPECT_EQ(c.node.GetChilds(), nullptr) << c.form;
    EXPECT_EQ(c.node.Last(), nullptr) << c.form;
    EXPECT_EQ(c.node.GetParent(), c.parent) << c.form;
    EXPECT_EQ(c.node.GetDebug(), c.line) << c.form;
  }
}

TEST_F(TreeTest, SetNodeMakesTheThreeContentKinds) {
  Tree node;
  node.SetNode(Variable(ZV_STRING, "abc"));
  EXPECT_EQ(node.GetType(), TREE_VALUE);
  EXPECT_EQ(node.Node().GetType(), ZV_STRING);
  EXPECT_STREQ(node.Node().GetData(), "abc");

  // Setting an operator drops the string held before, which the empty value below confirms.
  node.SetNode(OP_CALL);
  EXPECT_EQ(node.GetType(), TREE_OPERATOR);
  EXPECT_EQ(node.GetCode(), OP_CALL);
  EXPECT_EQ(node.Node().GetType(), ZV_EMPTY);

  // The cast selects the overload for name IDs. The ID is kept as an int value, so only the node
  // type tells a name from a number.
  node.SetNode(static_cast<uint16_t>(4711));
  EXPECT_EQ(node.GetType(), TREE_NAME);
  EXPECT_EQ(node.Node().GetType(), ZV_INT);
  EXPECT_EQ(node.Node().GetLong(), 4711);

  // Changes the kind alone; the stored value stays readable, unlike after Clear.
  node.SetNodeType(TREE_EMPTY);
  EXPECT_EQ(node.GetType(), TREE_EMPTY);
  EXPECT_EQ(node.Node().GetLong(), 4711);
  // The largest 16-bit line number must come back unsigned and not as -1.
  node.SetDebug(65535);
  EXPECT_EQ(node.GetDebug(), 65535);
}

// ---------------------------------------------------------------- shape

TEST_F(TreeTest, AddAppendsInOrderPastEveryGrowthStep) {
  Tree root;
  std::vector<Tree*> added;
  for (int32_t i = 0; i < 13; i++) {
    added.push_back(Value(Variable(i)));
    EXPECT_EQ(root.Add(added.back()), 1);
    EXPECT_EQ(root.Last(), added.back());
  }
  ASSERT_EQ(root.NumbChilds(), 13);
  // The second pass runs after the last append, so it shows that earlier children kept their
  // address, order and parent while the list grew.
  for (int32_t i = 0; i < 13; i++) {
    EXPECT_EQ(&root[i], added[i]);
    EXPECT_EQ(root[i].Node().GetLong(), i);
    EXPECT_EQ(root[i].GetParent(), &root);
  }
  // A null child is refused with 0 and leaves the list as it was, without raising an error.
  EXPECT_EQ(root.Add(nullptr), 0);
  EXPECT_EQ(root.NumbChilds(), 13);
  EXPECT_FALSE(ErrorPending());
}

TEST_F(TreeTest, ChildIndexOutsideTheChildrenReportsAndAnswersTheNode) {
  struct Case {
    int32_t children;
    int32_t index;
    uint16_t error;
  } cases[] = {
      {0, 0, ERR_SYNTAX_ERROR},  // the operand the parser left out
      {0, 1, ERR_INNER_ERROR},
      {0, -1, ERR_INNER_ERROR},
      {2, 2, ERR_INNER_ERROR},
      {2, -1, ERR_INNER_ERROR},
      {1, 1, ERR_INNER_ERROR},
  };
  for (const Case& c : cases) {
    // Each case must see its own code and not one left by the case before.
    ClearErrors();
    Tree node;
    for (int32_t i = 0; i < c.children; i++) node.Add(new Tree);
    // The operator returns a reference, so it needs some node to answer with even for a bad index.
    // Index 0 of a childless node gets the syntax error; the other bad indexes get the inner
    // error.
    EXPECT_EQ(&node[c.index], &node) << c.children << " children, index " << c.index;
    EXPECT_EQ(LastErrorCode(), c.error) << c.children << " children, index " << c.index;
  }
  ClearErrors();
}

TEST_F(TreeTest, RemoveDestroysOneChildAndClosesTheGap) {
  struct Case {
    int32_t index;
    std::vector<int32_t> left;
  } cases[] = {
      {0, {1, 2}}, {1, {0, 2}}, {2, {0, 1}},
      {3, {0, 1, 2}},  // the count itself
      {-1, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    Tree root;
    // String values make a removed but unreleased child visible in the LiveObjects count. Removing
    // index 1 from "0", "1", "2" must leave "0" and "2" at positions 0 and 1.
    for (int32_t i = 0; i < 3; i++) root.Add(Value(MakeString(std::to_string(i).c_str())));
    root.Remove(c.index);
    ASSERT_EQ(root.NumbChilds(), static_cast<int32_t>(c.left.size())) << "index " << c.index;
    for (size_t i = 0; i < c.left.size(); i++)
      EXPECT_STREQ(root[i].Node().GetData(), std::to_string(c.left[i]).c_str()) << "index " << c.index;
  }
  // Each root went out of scope at the end of its loop pass, so no string may remain here.
  EXPECT_EQ(LiveObjects(), 0);
  // Unlike the index operator, Remove ignores an index outside the children without reporting it.
  EXPECT_FALSE(ErrorPending());
}

TEST_F(TreeTest, RemoveChildsAndClearReleaseTheSubtreeAndKeepTheParent) {
  Tree parent;
  Tree* node = Expression();
  parent.Add(node);
  node->SetNode(MakeString("held"));
  node->SetDebug(9);

  // Removes only what hangs below; the node's own value and line survive.
  node->RemoveChilds();
  EXPECT_EQ(node->NumbChilds(), 0);
  EXPECT_EQ(node->GetChilds(), nullptr);
  EXPECT_EQ(node->GetType(), TREE_VALUE);
  EXPECT_EQ(node->GetDebug(), 9);

  node->Add(Expression());
  // Resets content, line and children together, but the node stays attached to its parent.
  node->Clear();
  EXPECT_EQ(node->GetType(), TREE_EMPTY);
  EXPECT_EQ(node->GetCode(), OP_EMPTY);
  EXPECT_EQ(node->Node().GetType(), ZV_EMPTY);
  EXPECT_EQ(node->NumbChilds(), 0);
  EXPECT_EQ(node->GetChilds(), nullptr);
  EXPECT_EQ(node->GetDebug(), 0);
  EXPECT_EQ(node->GetParent(), &parent);
  // Both nodes still exist here, so the string must have been released by Clear and not by a
  // destructor.
  EXPECT_EQ(LiveObjects(), 0);
}

TEST_F(TreeTest, MoveDownPushesTheContentIntoANewOnlyChild) {
  Tree parent;
  parent.Add(Name("before"));
  Tree* node = Expression();
  parent.Add(node);
  parent.Add(Name("after"));
  node->SetDebug(3);
  // These addresses are kept to prove later that the operands were relinked under the new node and
  // not copied.
  Tree* x = &(*node)[0];
  Tree* product = &(*node)[1];

  node->MoveDown(8);

  EXPECT_EQ(node->GetParent(), &parent);
  // The node keeps its address and its place between its siblings, so pointers to it stay valid.
  EXPECT_EQ(&parent[1], node);
  EXPECT_EQ(parent.NumbChilds(), 3);
  EXPECT_EQ(node->GetType(), TREE_EMPTY);
  EXPECT_EQ(node->GetCode(), OP_EMPTY);
  EXPECT_EQ(node->GetDebug(), 8);
  ASSERT_EQ(node->NumbChilds(), 1);
  Tree& moved = (*node)[0];
  EXPECT_EQ(moved.GetParent(), node);
  EXPECT_EQ(moved.GetType(), TREE_OPERATOR);
  EXPECT_EQ(moved.GetCode(), OP_ADD);
  EXPECT_EQ(moved.GetDebug(), 3);
  ASSERT_EQ(moved.NumbChilds(), 2);
  EXPECT_EQ(&moved[0], x);
  EXPECT_EQ(&moved[1], product);
  EXPECT_EQ(x->GetParent(), &moved);
  EXPECT_EQ(product->GetParent(), &moved);

  // The parsers then add the operator's second operand.
  node->SetNode(OP_SUB);
  // The moved sum is already child 0, so this becomes child 1 and the tree reads (x + 2 * y) - 1.
  node->Add(Value(Variable(1)));
  Tree* expected = Operator(OP_SUB, {Expression(), Value(Variable(1))});
  EXPECT_TRUE(*node == *expected);
  delete expected;
}

TEST_F(TreeTest, ADegenerateTreeOfAMillionLevelsIsReleasedWithoutRecursion) {
  Tree* root = Name("leaf");
  for (int32_t i = 0; i < 1000000; i++) {
    // Each pass puts one new level above the leaf while root stays the top node. The cast wraps
    // line numbers past 65535, which does not matter here.
    root->MoveDown(static_cast<uint16_t>(i));
    root->SetNode(OP_MINUS);
  }
  EXPECT_EQ(root->GetCode(), OP_MINUS);
  // A destructor calling itself once per level would need a million nested calls and could exhaust
  // the stack.
  delete root;
  EXPECT_FALSE(ErrorPending());
}

// ---------------------------------------------------------------- copies

TEST_F(TreeTest, CopiesAreDeepAndLinkedToTheirOwnNodes) {
  Tree holder;
  Tree* source = Operator(OP_CALL, {Name("f", 4), Value(MakeString("text"), 5), Expression()}, 4);
  Tree first(*source);
  Tree second(*source, &holder);

  for (Tree* copy : {&first, &second}) {
    EXPECT_TRUE(*copy == *source);
    EXPECT_EQ((*copy)[1].GetDebug(), 5);
    EXPECT_NE(&(*copy)[0], &(*source)[0]);
    // Different data pointers show that the string itself was duplicated, not shared between the
    // trees.
    EXPECT_NE((*copy)[1].Node().GetData(), (*source)[1].Node().GetData());
    ExpectParentsLinked(*copy);
  }
  EXPECT_EQ(first.GetParent(), nullptr);
  EXPECT_EQ(second.GetParent(), &holder);

  // Changing the source leaves the copies as they were.
  (*source)[2][1][0].SetNode(Variable(3));
  // The factor in the source's third operand went from 2 to 3, so only the source differs now.
  EXPECT_FALSE(first == *source);
  EXPECT_TRUE(first == second);
  delete source;
  // The source is gone by now, so the copy must own its text.
  EXPECT_STREQ(first[1].Node().GetData(), "text");
}

TEST_F(TreeTest, AssignmentCopiesAndKeepsTheParent) {
  Tree parent;
  Tree* target = Name("old");
  parent.Add(target);
  Tree* source = Expression();
  *target = *source;
  EXPECT_TRUE(*target == *source);
  EXPECT_EQ(target->GetParent(), &parent);
  ExpectParentsLinked(*target);

  *target = *target;
  // Self-assignment must not release the content before it has been read.
  EXPECT_TRUE(*target == *source);
  delete source;
}

// Constant folding replaces a node by one of its own operands: the operand
// must be copied before the node's subtree is released.
TEST_F(TreeTest, AssignmentFromInsideTheOwnSubtree) {
  Tree parent;
  Tree* node = Operator(OP_PARENTHESIS, {Expression()});
  parent.Add(node);
  *node = (*node)[0];
  Tree* expected = Expression();
  EXPECT_TRUE(*node == *expected);
  EXPECT_EQ(node->GetParent(), &parent);
  ExpectParentsLinked(*node);

  // And from a node above it: the copy holds the old content once.
  Tree& x = (*node)[0];
  x = *node;
  // The reference stays usable because assignment replaces the content of the node and not the
  // node itself.
  EXPECT_EQ(x.GetCode(), OP_ADD);
  // The first operand of x + 2 * y was replaced by the whole sum, giving (x + 2 * y) + 2 * y.
  Tree* nested = Operator(OP_ADD, {Expression(), Operator(OP_MUL, {Value(Variable(2)), Name("y")})});
  EXPECT_TRUE(*node == *nested);
  ExpectParentsLinked(*node);
  delete expected;
  delete nested;
  EXPECT_EQ(LiveObjects(), 0);
}

// ---------------------------------------------------------------- comparison

TEST_F(TreeTest, SeparatelyBuiltTreesOfOneExpressionAreEqual) {
  Tree* a = Expression();
  Tree* b = Expression();
  Tree* other = Expression(3);
  EXPECT_TRUE(*a == *b);
  EXPECT_FALSE(*a != *b);
  EXPECT_FALSE(*a == *other);
  EXPECT_TRUE(*a != *other);
  delete a;
  delete b;
  delete other;
}

TEST_F(TreeTest, TreesDifferingInShapeAreUnequal) {
  Tree* base = Expression();
  struct Case {
    const char* change;
    void (*apply)(Tree& t);
  } cases[] = {
      {"kind", [](Tree& t) { t.SetNodeType(TREE_EMPTY); }},
      {"code", [](Tree& t) { t.SetNode(OP_SUB); }},
      {"child count", [](Tree& t) { t.Add(new Tree); }},
      {"leaf name", [](Tree& t) { t[1][1].SetNode(Token::GetNameID("z")); }},
      {"leaf kind", [](Tree& t) { t[0].SetNodeType(TREE_VALUE); }},
  };
  for (const Case& c : cases) {
    // Every case starts from a fresh copy, so exactly one difference is tested at a time.
    Tree changed(*base);
    c.apply(changed);
    EXPECT_FALSE(changed == *base) << c.change;
    // Both directions are tried because a comparison that walks only the left tree's children
    // could miss an extra one on the right.
    EXPECT_FALSE(*base == changed) << c.change;
  }
  // The line is no part of the comparison.
  Tree relined(*base);
  relined[1].SetDebug(99);
  EXPECT_TRUE(relined == *base);
  delete base;
}

TEST_F(TreeTest, LeafValuesCompareByTypeAndBits) {
  // A NaN must differ even from a copy of itself, so floating-point leaves follow numeric
  // comparison and not plain bit equality.
  const float floatNaN = nanf("");
  const double doubleNaN = nan("");
  Variable yes, two;
  yes.SetTrue();
  two.SetRaw(ZV_BOOLEAN, 2, 0);  // true, with other bits
  struct Case {
    const char* pair;
    Variable a;
    Variable b;
    bool equal;
  } cases[] = {
      {"ints", Variable(5), Variable(5), true},
      {"other ints", Variable(5), Variable(6), false},
      {"chars", Variable('a'), Variable('a'), true},
      {"other chars", Variable('a'), Variable('b'), false},
      {"floats", Variable(0.5f), Variable(0.5f), true},
      {"float NaNs", Variable(floatNaN), Variable(floatNaN), false},
      {"doubles", Variable(0.25), Variable(0.25), true},
      {"double NaNs", Variable(doubleNaN), Variable(doubleNaN), false},
      {"booleans by their bits", yes, two, false},
      {"same booleans", yes, yes, true},
      {"int and double of one value", Variable(1), Variable(1.0), true},
      {"int and other double", Variable(1), Variable(1.5), false},
      {"strings", MakeString("ab"), MakeString("ab"), true},
      {"other strings", MakeString("ab"), MakeString("abc"), false},
      {"empties", Variable(), Variable(), true},
      {"boolean and int", yes, Variable(1), false},
  };
  for (const Case& c : cases) {
    Tree a, b;
    a.SetNode(c.a);
    b.SetNode(c.b);
    // Int and double compare by value, so 1 equals 1.0 but not 1.5. A boolean does not equal an
    // int, and two true booleans with different raw bits are unequal.
    EXPECT_EQ(a == b, c.equal) << c.pair;
    EXPECT_EQ(a != b, !c.equal) << c.pair;
  }
  EXPECT_FALSE(ErrorPending());
}

// ---------------------------------------------------------------- dump

TEST_F(TreeTest, DumpOfABlockWithOneName) {
  // The number after # is the node's line. Two bar lines follow a node that has children, and one
  // bar line separates siblings.
  Tree* root = Operator(CMD_BLOCK, {Name("x", 1)}, 0);
  EXPECT_EQ(Dump(root),
            "\n"
            "--> CMD_BLOCK   #0\n"
            "   |\n"
            "   |\n"
            "   |--> x : Name   #1\n");
  delete root;
}

TEST_F(TreeTest, DumpBelowALastChildHasASpaceInItsColumn) {
  // The product is the last child, so no sibling follows and the column above its children holds a
  // space instead of a bar.
  Tree* root = Operator(OP_ADD, {Value(Variable(1), 3), Operator(OP_MUL, {Name("x", 4), Value(Variable(2), 5)}, 4)}, 3);
  EXPECT_EQ(Dump(root),
            "\n"
            "--> OP_ADD   #3\n"
            "   |\n"
            "   |\n"
            "   |--> 1 : Value   #3\n"
            "   |\n"
            "   |--> OP_MUL   #4\n"
            "       |\n"
            "       |\n"
            "       |--> x : Name   #4\n"
            "       |\n"
            "       |--> 2 : Value   #5\n");
  delete root;
}

TEST_F(TreeTest, DumpBelowAMiddleChildKeepsItsBranchLine) {
  // Built directly because the helpers would give it content, and the dump must show an empty node
  // that still has a child.
  Tree* first = new Tree(1, nullptr);
  first->Add(Name("y", 2));
  Tree* root = Operator(CMD_BLOCK, {first, Value(MakeString("s"), 3)}, 0);
  EXPECT_EQ(Dump(root),
            "\n"
            "--> CMD_BLOCK   #0\n"
            "   |\n"
            "   |\n"
            "   |--> EMPTY_NODE   #1\n"
            "   |   |\n"
            "   |   |\n"
            "   |   |--> y : Name   #2\n"
            "   |\n"
            "   |--> s : Value   #3\n");
  delete root;
}

TEST_F(TreeTest, DumpOfAnUnknownKindReportsAndEndsThatNode) {
  Tree* odd = Operator(OP_NOT, {Name("hidden")}, 1);
  // The value 7 matches no kind the dump can write. Neither this node nor its child "hidden"
  // appears, yet the sibling after it is still written.
  odd->SetNodeType(static_cast<TREE_TYPE>(7));
  Tree* root = Operator(CMD_IF, {odd, Name("z", 2)}, 0);
  EXPECT_EQ(Dump(root),
            "\n"
            "--> CMD_IF   #0\n"
            "   |\n"
            "   |\n"
            "   |\n"
            "   |--> z : Name   #2\n");
  EXPECT_EQ(LastErrorCode(), ERR_INNER_ERROR);
  ClearErrors();
  delete root;
}

// The prefix is not bounded by a fixed buffer: a node 70 levels down (past
// the 63 that 256 characters hold) still gets its whole prefix.
TEST_F(TreeTest, DumpOfADeepTreeKeepsTheWholePrefix) {
  Tree* root = Name("deep", 70);
  // Counting down makes each line number equal the final depth: the root ends with 0 and the leaf
  // keeps 70.
  for (int32_t level = 69; level >= 0; level--) {
    root->MoveDown(static_cast<uint16_t>(level));
    root->SetNode(OP_MINUS);
  }
  std::string text = Dump(root);
  // A node at depth n is preceded by 4 * n - 1 columns, here 279. They are all spaces because each
  // node on the way is an only child.
  std::string expected = std::string(4 * 70 - 1, ' ') + "|--> deep : Name   #70\n";
  // Must stop the test here, since the subtraction below would wrap around for a shorter text.
  ASSERT_GE(text.size(), expected.size());
  EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
  delete root;
}

TEST_F(TreeTest, DumpIntoAFileThatCannotBeOpenedWritesNothing) {
  Tree* root = Expression();
  std::string path = ::testing::TempDir() + "no_such_folder_" + std::to_string(GetCurrentProcessId()) + "/tree.txt";
  // The folder does not exist, so opening fails; the call must return without creating anything.
  SaveTreeToFile(root, path.c_str());
  std::ifstream file(path);
  EXPECT_FALSE(file.good());
  SaveTreeToFile(nullptr, path.c_str());
  SaveTreeToFile(root, nullptr);
  // A failed open, a null tree and a null path are all passed over without raising an error.
  EXPECT_FALSE(ErrorPending());
  delete root;
}

}  // namespace
