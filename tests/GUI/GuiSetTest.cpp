// The GUI's sorted set: order, no repeats, removal, and the exceptions of
// an index or an iterator beyond the set.
#include <gtest/gtest.h>

#include <vector>

#include "GuiSet.h"

namespace {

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
  EXPECT_THROW(++it, set_exception);
}

}  // namespace
