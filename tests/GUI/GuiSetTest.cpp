// The GUI's sorted set: order, no repeats, removal, and the exceptions of
// an index or an iterator beyond the set.
#include <gtest/gtest.h>

#include <vector>

#include "GuiSet.h"

namespace {

// Checks the sorted set through its public calls: inserting out of order, walking, looking up by
// value or position, and removing. Values and positions are separate things here, and misuse of a
// position or iterator is reported by a set_exception whose code selects the message.
TEST(GuiSet, KeepsItsElementsSortedWithoutRepeats) {
  set_t<int32_t> s;
  const struct {
    int32_t value;
    bool added;
  } inserts[] = {{513, true}, {15, true}, {1200, true}, {513, false}, {-1, true}};
  for (const auto& c : inserts) EXPECT_EQ(s.insert(c.value), c.added) << c.value;
  std::vector<int32_t> walked;
  for (int32_t v : s) walked.push_back(v);
  EXPECT_EQ(walked, (std::vector<int32_t>{-1, 15, 513, 1200}));
  EXPECT_TRUE(s.contains(513));
  EXPECT_FALSE(s.contains(514));
  EXPECT_TRUE(s.remove(15));
  EXPECT_FALSE(s.remove(15));
  EXPECT_EQ(s.size(), 3);
  EXPECT_EQ(s.at(1), 513);
}

TEST(GuiSet, BeyondTheSetThrows) {
  set_t<int32_t> s;
  s.insert(4);
  try {
    s.at(1);
    ADD_FAILURE();
  } catch (const set_exception& e) {
    EXPECT_EQ(e.code, 1);
    EXPECT_STREQ(e.message(), "Out of set range");
  }
  auto it = s.end();
  try {
    *it;
    ADD_FAILURE();
  } catch (const set_exception& e) {
    EXPECT_EQ(e.code, 3);
    EXPECT_STREQ(e.message(), "Iterator out of set range");
  }
  // Stepping past the end throws just as reading there does.
  EXPECT_THROW(++it, set_exception);
}

}  // namespace

namespace {

TEST(GuiSet, FindsPositionsAndKeepsTheRoomItWasGiven) {
  set_t<int32_t> s;
  for (int32_t v : {40, 10, 30, 20}) s.insert(v);
  const struct {
    int32_t value;
    int32_t at;
  } cases[] = {{10, 0}, {20, 1}, {30, 2}, {40, 3}, {5, -1}, {25, -1}, {45, -1}};
  // Positions follow sorted order, not insertion: 40 went in first but is found at 3. Absent
  // values give -1, whether below, between or above the elements.
  for (const auto& c : cases) EXPECT_EQ(s.find(c.value), c.at) << c.value;
  s.reserve(64);
  EXPECT_EQ(s.capacity(), 64);
  s.clear();
  EXPECT_EQ(s.find(10), -1);
  EXPECT_EQ(s.capacity(), 64);
}

}  // namespace
