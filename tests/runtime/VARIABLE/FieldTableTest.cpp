// Field tables and their synonym lists, the variable and member lists of
// byte code, and the value tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FIELDTAB.h"
#include "Token.h"
#include "ValueTest.h"
#include "ZelkError.h"

namespace {

// The index answered when a name is missing and also when it is ambiguous; only the error state
// separates the two.
const uint16_t kNone = 0xFFFF;
// Class IDs for the tests. They have to stay consecutive, since one test uses the distance from A
// as an index.
const uint16_t A = 100, B = 101, C = 102;

class FieldTableTest : public ValueTest {};

// Lists the (class, index) pairs of one name in list order. The first node is embedded in the item
// and the others hang on Next, so the walk starts at the address of List. The item must not be
// null.
std::vector<std::pair<uint16_t, uint16_t>> Nodes(FieldTableItem* item) {
  std::vector<std::pair<uint16_t, uint16_t>> nodes;
  for (SinonimList* node = &item->List; node; node = node->Next) nodes.push_back({node->ClassID, node->Index});
  return nodes;
}

// ---------------------------------------------------------------- field tables

TEST_F(FieldTableTest, ANameDeclaredByTwoClassesIsFoundOnlyWithItsClass) {
  const uint16_t name = Token::GetNameID("width");
  FieldTable t;
  t.Insert(A, name, 0);
  t.Insert(B, name, 3);
  EXPECT_EQ(t.Find(A, name), 0);
  EXPECT_EQ(t.Find(B, name), 3);
  // A class that did not declare the name is no ambiguity: nothing is found and no error is
  // raised.
  EXPECT_EQ(t.Find(C, name), kNone);
  EXPECT_FALSE(ErrorPending());

  // SilentFind comes first because Find leaves an error pending, which would spoil the check that
  // SilentFind raised none.
  EXPECT_EQ(t.SilentFind(name), kNone);
  EXPECT_FALSE(ErrorPending());
  EXPECT_EQ(t.Find(name), kNone);
  EXPECT_EQ(LastErrorCode(), ERR_AMBIGIOUS_MEMBER_ACCESS);
  EXPECT_EQ(LastErrorText(), "width");
}

TEST_F(FieldTableTest, ANameDeclaredOnceOrNeverNeedsNoClass) {
  const uint16_t once = Token::GetNameID("height");
  const uint16_t never = Token::GetNameID("depth");
  FieldTable t;
  t.Insert(B, once, 4);
  struct Case {
    uint16_t name;
    uint16_t index;
  };
  // A name that was never declared raises no error even from Find; the check after the loop covers
  // both cases.
  for (const Case& c : {Case{once, 4}, Case{never, kNone}}) {
    EXPECT_EQ(t.Find(c.name), c.index);
    EXPECT_EQ(t.SilentFind(c.name), c.index);
  }
  EXPECT_FALSE(ErrorPending());
}

TEST_F(FieldTableTest, InsertingAClassAgainKeepsOneNodeWithTheLaterIndex) {
  // The repeated class is in turn the first, the middle and the last node, each time in a fresh
  // table, as the embedded head and the linked nodes could behave differently.
  for (uint16_t again : {A, B, C}) {
    FieldTable t;
    t.Insert(A, 7, 0);
    t.Insert(B, 7, 1);
    t.Insert(C, 7, 2);
    FieldTableItem* item = t.Insert(again, 7, 9);
    ASSERT_NE(item, nullptr);
    std::vector<std::pair<uint16_t, uint16_t>> expected = {{A, 0}, {B, 1}, {C, 2}};
    // For B this is 101 - 100 = 1, so the expected list becomes {A, 0}, {B, 9}, {C, 2}.
    expected[again - A].second = 9;
    EXPECT_EQ(Nodes(item), expected) << again;
    // The table holds one item per name, however many classes declare it.
    EXPECT_EQ(t.GetnItems(), 1);
  }
}

TEST_F(FieldTableTest, CopiesOfListsAndTablesAreIndependent) {
  FieldTable t;
  t.Insert(A, 7, 0);
  t.Insert(B, 7, 1);
  t.Insert(A, 8, 2);
  FieldTable copy;
  copy = t;
  // One change adds a node and the next one overwrites the index in the first node; neither may
  // show in the copy.
  t.Insert(C, 7, 5);
  t.Insert(A, 7, 6);
  EXPECT_EQ(Nodes(copy.Look(7)), (std::vector<std::pair<uint16_t, uint16_t>>{{A, 0}, {B, 1}}));
  EXPECT_EQ(copy.Find(8), 2);

  SinonimList list;
  list.Init(1, A);
  SinonimList* second = new SinonimList;
  second->Init(2, B);
  list.Append(second);
  SinonimList duplicate(list);
  EXPECT_EQ(duplicate.Length(), 2);
  // The same length with a different Next means that the nodes behind the head were duplicated,
  // not shared.
  EXPECT_NE(duplicate.Next, list.Next);
  EXPECT_EQ(duplicate.GetIndex(B), 2);
  EXPECT_EQ(duplicate.IsInList(C), nullptr);
  SinonimList& same = duplicate;
  // Assigning a list to itself must not release the nodes it is about to read.
  duplicate = same;
  EXPECT_EQ(duplicate.Length(), 2);
}

// ---------------------------------------------------------------- variable lists

TEST_F(FieldTableTest, VarListFindsEntriesByNameAndBlock) {
  VarList list;
  EXPECT_EQ(list.Capacity(), 20);
  EXPECT_EQ(list.AddName(70, 0), 0);
  EXPECT_EQ(list.AddName(70, 1), 1);
  EXPECT_EQ(list.AddName(71, -1), 2);
  // The pair of name and block is already at index 1, so that index comes back and the length
  // stays at 3.
  EXPECT_EQ(list.AddName(70, 1), 1);
  EXPECT_EQ(list.Length(), 3);
  EXPECT_EQ(list.Find(70, 1), 1);
  EXPECT_EQ(list.Find(70, 2), -1);
  struct Case {
    int index;
    uint16_t name;
    int16_t block;
  };
  // The indexes -1 and 3 lie just outside the three entries and give 0 for both name and block.
  // Since 0 is also a real block, as in entry 0, the block alone does not reveal a bad index.
  const Case cases[] = {{0, 70, 0}, {1, 70, 1}, {2, 71, -1}, {-1, 0, 0}, {3, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(list.GetVarName(c.index), c.name) << c.index;
    EXPECT_EQ(list.GetVarBlock(c.index), c.block) << c.index;
  }
}

TEST_F(FieldTableTest, ListsGrowBy20Entries) {
  VarList vars;
  MemberList members;
  for (uint16_t n = 1; n <= 20; ++n) {
    vars.AddName(n, -1);
    members.AddName(A, n);
  }
  EXPECT_EQ(vars.Capacity(), 20);
  EXPECT_EQ(members.Capacity(), 20);
  // The 21st entry no longer fits into 20, so the capacity goes to 40 and the entry takes index
  // 20.
  EXPECT_EQ(vars.AddName(21, -1), 20);
  EXPECT_EQ(members.AddName(A, 21), 20);
  EXPECT_EQ(vars.Capacity(), 40);
  EXPECT_EQ(members.Capacity(), 40);
  EXPECT_EQ(vars.GetVarName(20), 21);
  EXPECT_EQ(members.GetMemberName(20), 21);
  // The last entry from before the growth must have been carried over.
  EXPECT_EQ(vars.GetVarName(19), 20);
}

TEST_F(FieldTableTest, ListCopiesAreExact) {
  VarList vars;
  vars.AddName(5, 2);
  vars.AddName(6, -1);
  VarList copy(vars);
  EXPECT_EQ(copy.Length(), 2);
  // A copy gets only the room it needs, 2 instead of 20, so the next name makes it grow to 2 + 20
  // = 22.
  EXPECT_EQ(copy.Capacity(), 2);
  EXPECT_EQ(copy.GetVarName(1), 6);
  EXPECT_EQ(copy.GetVarBlock(0), 2);
  EXPECT_EQ(copy.AddName(7, 0), 2);  // a trimmed copy grows again
  EXPECT_EQ(copy.Capacity(), 22);

  VarList empty;
  // Copying an empty list leaves no capacity at all, and adding to it still has to work.
  VarList emptyCopy(empty);
  EXPECT_EQ(emptyCopy.Capacity(), 0);
  EXPECT_EQ(emptyCopy.AddName(1, 0), 0);
  VarList& sameVars = vars;
  vars = sameVars;
  EXPECT_EQ(vars.Length(), 2);

  MemberList members;
  members.AddName(A, 7);
  members.AddName(B, 7);
  MemberList memberCopy;
  memberCopy = members;
  EXPECT_EQ(memberCopy.Capacity(), 2);
  EXPECT_EQ(memberCopy.Find(B, 7), 1);
  EXPECT_EQ(memberCopy.Find(C, 7), -1);
  EXPECT_EQ(memberCopy.GetClassName(0), A);
  // Index 2 equals the length and is already out of range.
  EXPECT_EQ(memberCopy.GetClassName(2), 0);
  EXPECT_EQ(memberCopy.GetMemberName(memberCopy.Length()), 0);
  EXPECT_EQ(memberCopy.GetMemberName(-1), 0);
}

TEST_F(FieldTableTest, ClearKeepsTheArrayAndTrimTrailShrinksIt) {
  VarList vars;
  MemberList members;
  for (uint16_t n = 1; n <= 3; ++n) {
    vars.AddName(n, 0);
    members.AddName(A, n);
  }
  vars.TrimTrail();
  members.TrimTrail();
  EXPECT_EQ(vars.Capacity(), 3);
  EXPECT_EQ(members.Capacity(), 3);
  EXPECT_EQ(vars.GetVarName(2), 3);
  EXPECT_EQ(members.GetMemberName(2), 3);
  vars.Clear();
  members.Clear();
  EXPECT_EQ(vars.Length(), 0);
  EXPECT_EQ(vars.Capacity(), 3);
  EXPECT_EQ(members.Capacity(), 3);
  // Clear left the length at 0 and the capacity at 3, so trimming now drops the whole array. The
  // additions below then start from capacity 0.
  vars.TrimTrail();
  members.TrimTrail();
  EXPECT_EQ(vars.Capacity(), 0);
  EXPECT_EQ(members.Capacity(), 0);
  EXPECT_EQ(vars.AddName(9, 0), 0);
  EXPECT_EQ(members.AddName(B, 9), 0);
  EXPECT_EQ(members.GetClassName(0), B);
}

TEST_F(FieldTableTest, PrintVarNameMarksBlocksOnlyOfRepeatedNames) {
  const uint16_t x = Token::GetNameID("x");
  const uint16_t y = Token::GetNameID("y");
  VarList list;
  list.AddName(x, 0);   // 0
  list.AddName(x, 1);   // 1
  list.AddName(y, 2);   // 2: alone, in block 2
  list.AddName(x, 12);  // 3
  list.AddName(x, -1);  // 4
  struct Case {
    int index;
    const char* text;
  };
  // The block is added with three digits only when the name occurs more than once and its block is
  // above 0. So x in block 12 gives "x@012", x in block 0 or -1 stays plain, and y stays plain
  // although it is in block 2.
  const Case cases[] = {{0, "x"}, {1, "x@001"}, {2, "y"}, {3, "x@012"}, {4, "x"}, {5, ""}, {-1, ""}};
  for (const Case& c : cases) EXPECT_STREQ(list.PrintVarName(c.index), c.text) << c.index;
  // The text lies in one static buffer, so it has to be used or copied before the next call
  // overwrites it.
  EXPECT_EQ(list.PrintVarName(1), VarList::PrintBuffer);
}

// ---------------------------------------------------------------- value tables

TEST_F(FieldTableTest, ValueTablesOwnAndCopyTheirValues) {
  VarTable globals;
  Variable* g = &static_cast<VarTableUIDItem*>(globals.InsertWord(70))->Value;
  EXPECT_EQ(g->GetType(), ZV_EMPTY);
  *g = MakeString("text");
  EXPECT_EQ(globals.Look(70), g);
  EXPECT_EQ(globals.Look(71), nullptr);
  // LookPtr goes the other way, from the address of a value to the item that holds it.
  EXPECT_EQ(globals.LookPtr(g), globals.LookWord(70));

  VarTable copy;
  copy = globals;
  Variable* c = copy.Look(70);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, g);
  EXPECT_STREQ(c->GetData(), "text");
  // The String object itself was copied, so releasing one table's value leaves the other's intact.
  EXPECT_NE(c->GetObject(), g->GetObject());

  VarIDTable deferred;
  *static_cast<Variable*>(deferred.InsertLong(-5)->GetValue()) = MakeString("parked");
  EXPECT_STREQ(deferred.Look(-5)->GetData(), "parked");
  EXPECT_EQ(deferred.RemoveLong(-5), 1);
  EXPECT_EQ(globals.RemoveWord(70), 1);
  // The fixture checks that every String object was released.
}

}  // namespace
