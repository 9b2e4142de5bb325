// Which operand a region operator answers, and the hit-test limits.
#include <gtest/gtest.h>

#include "RegionRules.h"

namespace {

using namespace drawlib;
using A = RegionAnswer;
using S = RegionState;

// Checks the decision rules behind the region operators and hit tests as plain values, without
// creating a region. One test runs operand states through every operator, one maps shape codes to
// states and operators to GDI combine modes, and one probes the coordinate limits from both sides.
// The tests share no state, so they can run in any order.
TEST(RegionRulesTest, OperatorTable) {
  struct Case {
    // None and Empty are distinct operands: Empty minus None answers a copy of a, while None minus
    // Empty answers nothing.
    S a, b;
    A orA, xorA, diffA, andA;
  } cases[] = {
      {S::None, S::Covering, A::CopyOfB, A::CopyOfB, A::Nothing, A::Nothing},
      {S::Empty, S::Covering, A::CopyOfB, A::CopyOfB, A::Nothing, A::Nothing},
      {S::None, S::Empty, A::CopyOfB, A::CopyOfB, A::Nothing, A::Nothing},
      {S::Empty, S::Empty, A::CopyOfB, A::CopyOfB, A::Nothing, A::Nothing},  // first row wins
      {S::Covering, S::None, A::CopyOfA, A::CopyOfA, A::CopyOfA, A::Nothing},
      {S::Covering, S::Empty, A::CopyOfA, A::CopyOfA, A::CopyOfA, A::Nothing},
      {S::Empty, S::None, A::CopyOfA, A::CopyOfA, A::CopyOfA, A::Nothing},
      {S::None, S::None, A::Nothing, A::Nothing, A::Nothing, A::Nothing},
      {S::Covering, S::Covering, A::Combined, A::Combined, A::Combined, A::Combined},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.a) << " op " << static_cast<int>(c.b));
    EXPECT_EQ(RegionCombineRule(RegionOp::Or, c.a, c.b), c.orA);
    EXPECT_EQ(RegionCombineRule(RegionOp::Xor, c.a, c.b), c.xorA);
    EXPECT_EQ(RegionCombineRule(RegionOp::Diff, c.a, c.b), c.diffA);
    EXPECT_EQ(RegionCombineRule(RegionOp::And, c.a, c.b), c.andA);
  }
}

TEST(RegionRulesTest, ShapesAndModes) {
  EXPECT_EQ(StateOfShape(0), S::None);
  EXPECT_EQ(StateOfShape(6), S::Empty);
  for (int shape = 1; shape <= 5; ++shape) EXPECT_EQ(StateOfShape(shape), S::Covering) << shape;
  EXPECT_EQ(CombineModeOf(RegionOp::Or), RGN_OR);
  EXPECT_EQ(CombineModeOf(RegionOp::Xor), RGN_XOR);
  EXPECT_EQ(CombineModeOf(RegionOp::Diff), RGN_DIFF);
  EXPECT_EQ(CombineModeOf(RegionOp::And), RGN_AND);
}

TEST(RegionRulesTest, HitTestLimits) {
  // L + 1 and -L - 1 still fit in int32_t, so the points just past the limit are computed without
  // overflow. INT32_MIN has no positive counterpart in 32 bits, which would catch a check that
  // negates the coordinate.
  const int32_t L = 134217727;
  struct P {
    int32_t x, y;
    bool ok;
  } points[] = {{L, -L, true}, {-L, L, true}, {L + 1, 0, false}, {0, -L - 1, false}, {INT32_MIN, 0, false}, {0, 0, true}};
  for (const P& p : points) EXPECT_EQ(PointTestable(p.x, p.y), p.ok) << p.x << "," << p.y;
  // The left edge may reach the limit, the other three must stay below it.
  struct R {
    // Most rows push one edge to or past the limit, so a wrong answer points at that edge.
    RECT r;
    bool ok;
  } rects[] = {
      {{-L, 0, 10, 10}, true},      {{L, 0, 10, 10}, true},        {{-L - 1, 0, 10, 10}, false},
      {{0, -L, 10, 10}, false},     {{0, 0, L, 10}, false},        {{0, 0, 10, -L}, false},
      {{0, L - 1, L - 1, L - 1}, true}, {{INT32_MIN, 0, 1, 1}, false},
  };
  for (const R& r : rects) EXPECT_EQ(RectTestable(r.r), r.ok) << r.r.left << "," << r.r.top << "," << r.r.right << "," << r.r.bottom;
}

}  // namespace
