// The glue arithmetic on rectangles, and the reading of "GLUE" records.
#include <gtest/gtest.h>

#include "GlueRules.h"

namespace {

using gui::ApplyGlueRelation;
using gui::GlueRect;
using gui::GlueSides;

std::string Text(const GlueRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

TEST(GlueRules, EdgesFollowTheirReferencesFixedOrProportionally) {
  struct Case {
    const char* what;
    uint16_t relation;
    bool proportional;
    GlueSides sides;
    GlueRect expected;
  };
  const Case cases[] = {
      // The client area grows by 30 x 20: a button glued to the lower right
      // corner moves by as much, keeping its size.
      {"0x0A0A fixed", 0x0A0A, false, {{150, 70, 180, 90}, {150, 70, 180, 90}, {0, 0, 200, 100}, {0, 0, 230, 120}},
       {180, 90, 210, 110}},
      // Top and left glued to the client's top and left (0, so they stay),
      // bottom and right scaled: the client doubles, so do they.
      {"0x0909 proportional", 0x0909, true, {{10, 20, 110, 80}, {10, 20, 110, 80}, {0, 0, 200, 100}, {0, 0, 400, 200}},
       {10, 20, 220, 160}},
      // Middle reference, middle anchor: the middle scales, the size stays.
      {"0x0070 proportional", 0x0070, true, {{5, 40, 25, 60}, {5, 40, 25, 60}, {0, 0, 50, 100}, {0, 0, 50, 200}},
       {5, 90, 25, 110}},
      // The span follows that's bottom, anchored at the second edge.
      {"0x00A0 proportional", 0x00A0, true, {{0, 40, 9, 60}, {0, 40, 9, 60}, {0, 0, 9, 100}, {0, 0, 9, 150}},
       {0, 70, 9, 90}},
      // Anchored at the first edge (anchor bits 0, and 192 alike).
      {"0x0020 proportional", 0x0020, true, {{0, 40, 9, 60}, {0, 40, 9, 60}, {0, 0, 9, 100}, {0, 0, 9, 150}},
       {0, 60, 9, 80}},
      {"0x00E0 proportional", 0x00E0, true, {{0, 40, 9, 60}, {0, 40, 9, 60}, {0, 0, 9, 100}, {0, 0, 9, 150}},
       {0, 60, 9, 80}},
      // A fixed span follows that's top: the control moves, keeping size.
      {"0x0010 fixed", 0x0010, false, {{0, 40, 9, 60}, {0, 40, 9, 60}, {0, 5, 9, 15}, {0, 20, 9, 30}},
       {0, 55, 9, 75}},
      // A proportional span whose reference started at 0 does not move.
      {"0x0070 reference at 0", 0x0070, true, {{0, 40, 9, 60}, {0, 40, 9, 60}, {0, 0, 9, 0}, {0, 0, 9, 30}},
       {0, 40, 9, 60}},
      // Middles truncate toward 0: (-3 + 0) / 2 = -1, (-3 + 2) / 2 = 0.
      {"0x0003 fixed middle", 0x0003, false, {{0, 10, 9, 20}, {0, 10, 9, 20}, {0, -3, 9, 0}, {0, -3, 9, 2}},
       {0, 11, 9, 20}},
      // Proportional edges truncate toward 0: 4 / 3 * -5 = -6.67.
      {"0x0008 proportional negative", 0x0008, true, {{0, -9, 9, -5}, {0, -9, 9, -5}, {0, 0, 9, 3}, {0, 0, 9, 4}},
       {0, -9, 9, -6}},
      // The right edge glued to that's middle, horizontally.
      {"0x0C00 fixed", 0x0C00, false, {{10, 0, 90, 9}, {10, 0, 90, 9}, {0, 0, 200, 9}, {0, 0, 300, 9}},
       {10, 0, 140, 9}},
      // A fixed edge moves from where it started, not from where it is.
      {"0x0002 fixed, moved away", 0x0002, false, {{0, 10, 9, 20}, {0, 33, 9, 43}, {0, 0, 9, 50}, {0, 0, 9, 60}},
       {0, 20, 9, 43}},
      // Relation 0 and a span rule of reference 0 change nothing.
      {"0x0000", 0x0000, false, {{0, 10, 9, 20}, {1, 11, 8, 19}, {0, 0, 9, 50}, {0, 0, 9, 60}}, {1, 11, 8, 19}},
      {"0x00C0 no reference", 0x00C0, true, {{0, 10, 9, 20}, {1, 11, 8, 19}, {0, 0, 9, 50}, {0, 0, 9, 60}},
       {1, 11, 8, 19}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Text(ApplyGlueRelation(c.relation, c.proportional, c.sides)), Text(c.expected)) << c.what;
}

TEST(GlueRules, ResultsBeyondTheIntegerRangeAreHeldAtItsEnds) {
  const GlueSides far = {{0, 0, 0, 2000000000}, {0, 0, 0, 2000000000}, {0, 0, 0, 1}, {0, 0, 0, 2000000000}};
  EXPECT_EQ(ApplyGlueRelation(0x0008, true, far).bottom, INT32_MAX);
  EXPECT_EQ(ApplyGlueRelation(0x0008, false, far).bottom, INT32_MAX);
  const GlueSides low = {{0, -2000000000, 0, 0}, {0, -2000000000, 0, 0}, {0, 2000000000, 0, 0}, {0, -2000000000, 0, 0}};
  EXPECT_EQ(ApplyGlueRelation(0x0001, false, low).top, INT32_MIN);
}

std::string Records(const std::vector<uint8_t>& bytes) {
  std::string all;
  for (const gui::GlueRecord& r : gui::ReadGlueRecords(bytes.data(), bytes.size()))
    all += (all.empty() ? "" : " ") + std::to_string(r.thisId) + "/" + std::to_string(r.thatId) + "/" +
           std::to_string(r.relation);
  return all;
}

TEST(GlueRules, RecordsRunToTheFirstRelationZeroOrTheLastWholeRecord) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* expected;
  };
  const Case cases[] = {
      {"empty", {}, ""},
      {"one", {101, 0, 0xFF, 0xFF, 0x0A, 0x0A}, "101/-1/2570"},
      {"stop at relation 0",
       {1, 0, 2, 0, 9, 0, 3, 0, 0xFF, 0xFF, 0x70, 0, 4, 0, 5, 0, 0, 0, 6, 0, 7, 0, 1, 0},
       "1/2/9 3/-1/112"},
      {"a stray tail is not read", {1, 0, 2, 0, 9, 0, 3, 0}, "1/2/9"},
      {"shorter than a record", {1, 0, 2, 0, 9}, ""},
      {"ids are signed", {0x01, 0x80, 0xFE, 0xFF, 0x00, 0x01}, "-32767/-2/256"},
  };
  for (const Case& c : cases) EXPECT_EQ(Records(c.bytes), c.expected) << c.what;
  EXPECT_TRUE(gui::ReadGlueRecords(nullptr, 12).empty());
}

}  // namespace
