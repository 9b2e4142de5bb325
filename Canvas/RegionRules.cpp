/*
 * Chooses, by table, where the answer of a region operator comes from, and checks coordinates
 * before a hit test. A shape is first reduced to a state, two states and an operator then select
 * the answer, and the GDI combine mode matters when that answer is Combined.
 */
#include "RegionRules.h"

namespace drawlib {
namespace {

// Widens before negating, since the negative of INT32_MIN does not fit in 32 bits.
int64_t Magnitude(int32_t v) { return v < 0 ? -static_cast<int64_t>(v) : v; }

// The answers are indexed by the value of RegionOp, so both must keep the same order.
struct Row {
  bool (*matches)(RegionState a, RegionState b);
  RegionAnswer answer[4];  // for Or, Xor, Diff, And
};

bool HasRegion(RegionState s) { return s != RegionState::None; }

// The first row that matches decides: an empty a with an empty b takes the
// first one.
const Row kRows[] = {
    {[](RegionState a, RegionState b) { return a != RegionState::Covering && HasRegion(b); },
     {RegionAnswer::CopyOfB, RegionAnswer::CopyOfB, RegionAnswer::Nothing, RegionAnswer::Nothing}},
    {[](RegionState a, RegionState b) { return HasRegion(a) && b != RegionState::Covering; },
     {RegionAnswer::CopyOfA, RegionAnswer::CopyOfA, RegionAnswer::CopyOfA, RegionAnswer::Nothing}},
    {[](RegionState a, RegionState b) { return a == RegionState::None && b == RegionState::None; },
     {RegionAnswer::Nothing, RegionAnswer::Nothing, RegionAnswer::Nothing, RegionAnswer::Nothing}},
    {[](RegionState a, RegionState b) { return a == RegionState::Covering && b == RegionState::Covering; },
     {RegionAnswer::Combined, RegionAnswer::Combined, RegionAnswer::Combined, RegionAnswer::Combined}},
};

}  // namespace

RegionState StateOfShape(int32_t shape) {
  if (shape == kRegionNone) return RegionState::None;
  if (shape == kRegionEmpty) return RegionState::Empty;
  return RegionState::Covering;
}

// Empty with Covering takes the first row, so Or copies b and Diff gives Nothing; Covering with
// Empty falls to the second, where Diff copies a. The rows cover the nine pairs of states.
RegionAnswer RegionCombineRule(RegionOp op, RegionState a, RegionState b) {
  for (const Row& row : kRows)
    if (row.matches(a, b)) return row.answer[static_cast<int>(op)];
  return RegionAnswer::Nothing;
}

int CombineModeOf(RegionOp op) {
  static const int kModes[] = {RGN_OR, RGN_XOR, RGN_DIFF, RGN_AND};
  return kModes[static_cast<int>(op)];
}

bool PointTestable(int32_t x, int32_t y) { return Magnitude(x) <= kRegionTestLimit && Magnitude(y) <= kRegionTestLimit; }

bool RectTestable(const RECT& rect) {
  return Magnitude(rect.left) <= kRegionTestLimit && Magnitude(rect.top) < kRegionTestLimit &&
         Magnitude(rect.right) < kRegionTestLimit && Magnitude(rect.bottom) < kRegionTestLimit;
}

}  // namespace drawlib
