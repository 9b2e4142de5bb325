// The rules of region arithmetic that do not need a GDI region: which
// operand an operator's answer comes from, and which points and rectangles
// may be handed to the GDI hit tests.
//
// An operand is in one of three states: it has no region (shape 0), it has a
// region that covers nothing (shape 6, still a GDI handle) or it has a
// region that covers something. The operators decide by a table of these
// states; only two covering operands are combined by GDI.
#pragma once

#include <stdint.h>
#include <windows.h>

namespace drawlib {

// Region shapes (the script constants MRGN_...; 6 has no constant).
enum RegionShape : int32_t {
  kRegionNone = 0,
  kRegionPolygon = 1,
  kRegionRectangle = 2,
  kRegionRound = 3,
  kRegionEllipse = 4,
  kRegionCombine = 5,
  kRegionEmpty = 6,
};

enum class RegionState { None, Empty, Covering };
enum class RegionOp { Or, Xor, Diff, And };
// What an operator answers: a new region of shape 0, a copy of an operand,
// or the GDI combination of the two.
enum class RegionAnswer { Nothing, CopyOfA, CopyOfB, Combined };

RegionState StateOfShape(int32_t shape);
RegionAnswer RegionCombineRule(RegionOp op, RegionState a, RegionState b);
// The GDI combine mode of an operator (RGN_OR, RGN_XOR, RGN_DIFF, RGN_AND).
int CombineModeOf(RegionOp op);

// Largest coordinate magnitude the hit tests accept.
constexpr int32_t kRegionTestLimit = 134217727;  // 0x7FFFFFF
// |x| and |y| at most the limit.
bool PointTestable(int32_t x, int32_t y);
// |left| at most the limit, |top|, |right| and |bottom| below it.
bool RectTestable(const RECT& rect);

}  // namespace drawlib
