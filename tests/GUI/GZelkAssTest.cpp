// The join of native GUI objects to script objects, listed by kind.
#include <gtest/gtest.h>

#include "GZelkAss.h"
#include "ProcessorHarness.h"

namespace {

// Checks how native GZelkAss objects are joined to script objects and listed by kind. SetGType
// picks one of the static lists, Join enters the object there, and GetObjectList turns a list into
// a script vector of pointers. The lists outlive a test, so each test must break or destroy its
// joins before it ends; otherwise the counts in later tests are wrong.
class GZelkAssTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("class Thing { v; }; global a, b; a = instance Thing(); b = instance Thing();"), 0) << P->Err;
  }
  Variable* Global(const char* name) { return P->GetGlobalVar(name); }
  int32_t Listed(GZelkAssType kind) {
    Variable list;
    GZelkAss::GetObjectList(list, kind);
    // Returning -1 tells a result that is no vector from an empty one.
    const int32_t n = list.GetType() == ZV_VECTOR ? list.GetDim() : -1;
    list.Clear();
    return n;
  }
};

TEST_F(GZelkAssTest, AnEmptyListGivesAnEmptyVector) {
  Variable list;
  GZelkAss::GetObjectList(list, GZA_TASKBAR_ICON);
  ASSERT_EQ(list.GetType(), ZV_VECTOR);
  EXPECT_EQ(list.GetDim(), 0);
}

TEST_F(GZelkAssTest, JoinedObjectsOfAKindAreListedAsPointersToTheLiveObjects) {
  GZelkAss first, second, menu;
  first.SetGType(GZA_CONTROL);
  second.SetGType(GZA_CONTROL);
  menu.SetGType(GZA_MENU);
  first.Join(Global("a"), &first);
  second.Join(Global("b"), &second);
  // One script object may be joined by two natives: "a" stands in the control list and in the menu
  // list at once.
  menu.Join(Global("a"), &menu);
  EXPECT_EQ(GZelkAss::Lists[GZA_CONTROL].GetnItems(), 2);
  EXPECT_EQ(Listed(GZA_MENU), 1);

  Variable list;
  GZelkAss::GetObjectList(list, GZA_CONTROL);
  ASSERT_EQ(list.GetDim(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(list.GetArray()[i].GetType(), ZV_POINTER) << i;
  // The elements designate the live objects themselves.
  bool seenA = false, seenB = false;
  // The order of the elements is left open, so both are searched for.
  for (int i = 0; i < 2; ++i) {
    ZObject* target = list.GetArray()[i].GetZObject();
    seenA = seenA || target == Global("a")->GetZObject();
    seenB = seenB || target == Global("b")->GetZObject();
  }
  EXPECT_TRUE(seenA && seenB);
  list.Clear();

  second.BreakJoint();
  EXPECT_EQ(GZelkAss::Lists[GZA_CONTROL].GetnItems(), 1);
  EXPECT_EQ(Listed(GZA_CONTROL), 1);
  // Breaking again, and destroying, are no-ops for the list.
  second.BreakJoint();
  first.BreakJoint();
  menu.BreakJoint();
  EXPECT_EQ(GZelkAss::Lists[GZA_CONTROL].GetnItems(), 0);
  EXPECT_EQ(GZelkAss::Lists[GZA_MENU].GetnItems(), 0);
}

TEST_F(GZelkAssTest, AnObjectWhoseScriptObjectIsGoneIsSkipped) {
  GZelkAss* native = new GZelkAss;
  native->SetGType(GZA_WINDOW);
  native->Join(Global("b"), native);
  // Overwriting b drops its script object while the native is still joined. The list keeps its
  // entry, but the script vector leaves it out until the destructor removes it.
  ASSERT_EQ(Run("b = 0;"), 0);
  EXPECT_EQ(GZelkAss::Lists[GZA_WINDOW].GetnItems(), 1);
  EXPECT_EQ(Listed(GZA_WINDOW), 0);
  delete native;
  EXPECT_EQ(GZelkAss::Lists[GZA_WINDOW].GetnItems(), 0);
}

TEST_F(GZelkAssTest, WithoutAKindNothingIsListedAndACopyIsUnjoinedButSharesTheKind) {
  GZelkAss plain;
  plain.Join(Global("a"), &plain);
  EXPECT_NE(plain.GetObjectID(), 0);
  // This relies on the earlier tests having left all lists empty.
  for (int kind = 0; kind < GZA_KIND_COUNT; ++kind) EXPECT_EQ(GZelkAss::Lists[kind].GetnItems(), 0) << kind;
  plain.BreakJoint();

  GZelkAss source;
  source.SetGType(GZA_DIALOG);
  source.Join(Global("a"), &source);
  // Copying and assigning take over the kind but not the join, so the list still counts the source
  // alone.
  GZelkAss copy(source);
  EXPECT_EQ(copy.GetObjectID(), 0);
  EXPECT_EQ(copy.GetList(), &GZelkAss::Lists[GZA_DIALOG]);
  EXPECT_EQ(GZelkAss::Lists[GZA_DIALOG].GetnItems(), 1);
  GZelkAss assigned;
  assigned = source;
  EXPECT_EQ(assigned.GetObjectID(), 0);
  EXPECT_EQ(assigned.GetList(), &GZelkAss::Lists[GZA_DIALOG]);
  source.BreakJoint();
  EXPECT_EQ(GZelkAss::Lists[GZA_DIALOG].GetnItems(), 0);
}

TEST_F(GZelkAssTest, JoiningANullObjectLeavesItUnjoinedAndUnlisted) {
  GZelkAss native;
  native.SetGType(GZA_CONTROL);
  native.Join(nullptr, &native);
  EXPECT_EQ(native.GetObjectID(), 0);
  EXPECT_EQ(GZelkAss::Lists[GZA_CONTROL].GetnItems(), 0);
}

}  // namespace
