// The table of named constants: items own their definitions (parse trees),
// copies of items and tables copy the trees, and the process-wide instance.
#include <gtest/gtest.h>

#include "TABLES.h"
#include "Token.h"
#include "Tree.h"
#include "ValueTest.h"

namespace {

class ConstTableTest : public ValueTest {
 protected:
  // Sets the definition of a name to the constant "<text>" + (x).
  static void Define(ConstTable& table, uint16_t name, const char* text) {
    ConstTableItem* item = static_cast<ConstTableItem*>(table.InsertWord(name));
    ASSERT_NE(item, nullptr);
    Tree& definition = item->Definition;
    definition.SetNode(OP_ADD);
    // Both children are created with the definition as their parent and handed over by Add. The
    // tree releases them later, so the test does not delete them.
    Tree* left = new Tree(&definition);
    left->SetNode(Variable(ZV_STRING, text));
    definition.Add(left);
    Tree* right = new Tree(&definition);
    // The sum name + 1 has type int; the cast back to uint16_t selects the SetNode for names, not
    // the one for values. Name 300 thus refers to name 301.
    right->SetNode(static_cast<uint16_t>(name + 1));
    definition.Add(right);
  }
  // The result of Look is used without a null check, so the name must already be in the table.
  static Tree& DefinitionOf(ConstTable& table, uint16_t name) { return table.Look(name)->Definition; }
};

TEST_F(ConstTableTest, ANewItemHoldsAnEmptyTree) {
  ConstTable table;
  ConstTableItem* item = static_cast<ConstTableItem*>(table.InsertWord(300));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Key, 300);
  EXPECT_EQ(item->Definition.GetType(), TREE_EMPTY);
  EXPECT_EQ(item->Definition.NumbChilds(), 0);
  EXPECT_EQ(item->Definition.GetParent(), nullptr);
  EXPECT_EQ(item->GetValue(), &item->Definition);
  EXPECT_EQ(table.Look(300), item);
  EXPECT_EQ(table.Look(301), nullptr);
}

TEST_F(ConstTableTest, RemovingOrClearingReleasesTheDefinitions) {
  ConstTable table;
  Define(table, 300, "first");
  Define(table, 400, "second");
  // Each definition adds one counted object, its string; the name on the right side adds none. Two
  // definitions therefore give 2, and removing one gives 1.
  EXPECT_EQ(LiveObjects(), 2);
  EXPECT_EQ(table.RemoveWord(300), 1);
  EXPECT_EQ(LiveObjects(), 1);
  table.Clear();
  EXPECT_EQ(LiveObjects(), 0);
  // Leaves an item in the table on purpose, so that the destructor has a tree to release when the
  // test ends.
  Define(table, 500, "left for the destructor");
}

TEST_F(ConstTableTest, CopyValueCopiesTheTree) {
  ConstTable table;
  Define(table, 300, "source");
  ConstTableItem* target = static_cast<ConstTableItem*>(table.InsertWord(301));
  target->CopyValue(table.Look(300));
  EXPECT_TRUE(target->Definition == DefinitionOf(table, 300));
  // The copied root stays without a parent, while its children must point to the new root and not
  // to the one they were copied from.
  EXPECT_EQ(target->Definition.GetParent(), nullptr);
  EXPECT_NE(&target->Definition[0], &DefinitionOf(table, 300)[0]);
  EXPECT_EQ(target->Definition[0].GetParent(), &target->Definition);

  // Changing the source's child after the copy shows that no node is shared.
  DefinitionOf(table, 300)[0].SetNode(Variable(7));
  EXPECT_STREQ(target->Definition[0].Node().GetData(), "source");
}

TEST_F(ConstTableTest, AssignedTablesHoldTheirOwnTrees) {
  ConstTable source;
  Define(source, 300, "a");
  Define(source, 1301, "b");  // same bucket as 300 in 1001 buckets
  ConstTable copy(source);
  // The copy already holds both names here, so the assignment has to replace its contents: the
  // count stays 2 and does not become 4.
  copy = source;
  ASSERT_EQ(copy.GetnItems(), 2);
  for (uint16_t name : {300, 1301}) {
    EXPECT_TRUE(DefinitionOf(copy, name) == DefinitionOf(source, name)) << name;
    EXPECT_NE(&DefinitionOf(copy, name), &DefinitionOf(source, name)) << name;
  }
  source.Clear();
  EXPECT_STREQ(DefinitionOf(copy, 300)[0].Node().GetData(), "a");
  EXPECT_STREQ(DefinitionOf(copy, 1301)[0].Node().GetData(), "b");
  // The right child holds the name id set by Define, 1301 + 1 = 1302.
  EXPECT_EQ(DefinitionOf(copy, 1301)[1].Node().GetLong(), 1302);
}

TEST_F(ConstTableTest, TheProcessWideTableHas1001Buckets) {
  EXPECT_EQ(Token::Constants.GetnBuckets(), 1001u);
  Define(Token::Constants, 777, "process");
  EXPECT_EQ(DefinitionOf(Token::Constants, 777).NumbChilds(), 2);
  // This table outlives the test, so the entry is taken out again to keep other tests from finding
  // it.
  EXPECT_EQ(Token::Constants.RemoveWord(777), 1);
  EXPECT_EQ(Token::Constants.Look(777), nullptr);
}

}  // namespace
