// The native region: shapes and their boxes, copies, moves, hit tests and
// the operators.
#include <gtest/gtest.h>
#include <windows.h>

#include "Region.h"

namespace {

using drawlib::RegionOp;

// Drives Region through real GDI regions and reads back its shape code, bounding box and handle.
// Each test builds its own regions, so nothing carries over between them. The codes seen here are
// 0 for no region, 1 polygon, 2 rectangle, 3 rounded rectangle, 4 ellipse, 5 combined and 6 empty.
// Code 6 still holds a region and code 0 does not, a difference that copying, equality and the
// operators all have to keep.
RECT R(LONG l, LONG t, LONG r, LONG b) { return RECT{l, t, r, b}; }

void ExpectBox(const Region& region, RECT want) {
  const RECT& box = region.GetBox();
  EXPECT_EQ(box.left, want.left);
  EXPECT_EQ(box.top, want.top);
  EXPECT_EQ(box.right, want.right);
  EXPECT_EQ(box.bottom, want.bottom);
}

TEST(RegionTest, ShapesAndTheirBoxes) {
  Region region;
  EXPECT_EQ(region.GetShape(), 0);
  EXPECT_FALSE(region.HasRegion());
  EXPECT_TRUE(region.Rect(R(30, 40, 10, 20)));  // corners in either order
  EXPECT_EQ(region.GetShape(), 2);
  ExpectBox(region, R(10, 20, 30, 40));
  // A rectangle without width succeeds as an empty region, and its box becomes all zeros instead
  // of keeping 10, 10, 10, 20.
  EXPECT_TRUE(region.Rect(R(10, 10, 10, 20)));
  EXPECT_EQ(region.GetShape(), 6);
  EXPECT_TRUE(region.HasRegion());
  ExpectBox(region, R(0, 0, 0, 0));
  // Unlike Rect, a flat ellipse fails, and the region held before the call is gone afterwards.
  EXPECT_FALSE(region.Ellipse(R(10, 10, 10, 20)));
  EXPECT_EQ(region.GetShape(), 0);
  EXPECT_FALSE(region.HasRegion());
  EXPECT_TRUE(region.Ellipse(R(0, 0, 20, 10)));
  EXPECT_EQ(region.GetShape(), 4);
  ExpectBox(region, R(0, 0, 20, 10));
  EXPECT_TRUE(region.Round(R(0, 0, 20, 20), 6, 6));
  EXPECT_EQ(region.GetShape(), 3);
  EXPECT_FALSE(region.Round(R(5, 5, 5, 9), 2, 2));
  EXPECT_EQ(region.GetShape(), 0);
  const POINT two[2] = {{0, 0}, {10, 10}};
  EXPECT_FALSE(region.Polygon(two, 2));
  EXPECT_EQ(region.GetShape(), 0);
  // Three points are enough in number, but they lie on one line and enclose no area, so this fails
  // like the two-point case.
  const POINT flat[3] = {{0, 0}, {10, 0}, {20, 0}};
  EXPECT_FALSE(region.Polygon(flat, 3));
  EXPECT_EQ(region.GetShape(), 0);
  const POINT square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_TRUE(region.Polygon(square, 4));
  EXPECT_EQ(region.GetShape(), 1);
  ExpectBox(region, R(0, 0, 10, 10));
  EXPECT_TRUE(region.MakeEmpty());
  EXPECT_EQ(region.GetShape(), 6);
  region.Reset();
  EXPECT_EQ(region.GetShape(), 0);
  EXPECT_EQ(region.GetHandle(), 0u);
}

TEST(RegionTest, MoveToPutsTheBoxCorner) {
  Region region;
  region.Rect(R(10, 20, 30, 40));
  // The arguments are the new top left corner, not an offset: the box moves by 90 and 30 and stays
  // 20 by 20.
  region.MoveTo(100, 50);
  ExpectBox(region, R(100, 50, 120, 70));
  EXPECT_EQ(region.GetShape(), 2);
  Region none;
  none.MoveTo(5, 5);
  ExpectBox(none, R(0, 0, 0, 0));
  EXPECT_FALSE(none.HasRegion());
}

TEST(RegionTest, HitTestsAndTheirLimits) {
  const LONG L = 134217727;
  Region region;
  EXPECT_FALSE(region.IsInRegion(POINT{0, 0}));
  // The top starts one inside the limit, so the rectangle tested below with its top at -L does
  // overlap this region and can only be refused by the limit.
  region.Rect(R(-L, -L + 1, 10, 10));
  EXPECT_TRUE(region.IsInRegion(POINT{0, 0}));
  EXPECT_TRUE(region.IsInRegion(POINT{-L, 0}));
  // The right edge is exclusive: x = 10 is already outside.
  EXPECT_FALSE(region.IsInRegion(POINT{10, 0}));
  EXPECT_FALSE(region.IsInRegion(POINT{-L - 1, 0}));
  EXPECT_TRUE(region.IsInRegion(R(-L, 0, 5, 5)));    // left at the limit: asked
  EXPECT_FALSE(region.IsInRegion(R(0, -L, 5, 5)));   // top at the limit: no
  EXPECT_FALSE(region.IsInRegion(R(20, 20, 30, 30)));
}

TEST(RegionTest, CopiesOwnTheirRegions) {
  // Allocated on the heap so that the source can be destroyed before its copies are examined.
  Region* source = new Region;
  source->Ellipse(R(0, 0, 20, 10));
  Region copy(*source);
  Region assigned;
  assigned = *source;
  EXPECT_NE(copy.GetHandle(), source->GetHandle());
  delete source;
  for (Region* r : {&copy, &assigned}) {
    EXPECT_EQ(r->GetShape(), 4);
    ExpectBox(*r, R(0, 0, 20, 10));
    // GetObjectType answers 0 for a handle that no longer exists, so this shows that deleting the
    // source left the copy's region alive.
    EXPECT_EQ(GetObjectType(r->GetHandle()), static_cast<DWORD>(OBJ_REGION));
    EXPECT_TRUE(r->IsInRegion(POINT{10, 5}));
  }
  Region empty;
  empty.MakeEmpty();
  Region emptyCopy(empty);
  EXPECT_EQ(emptyCopy.GetShape(), 6);
  Region none, noneCopy(none);
  EXPECT_EQ(noneCopy.GetShape(), 0);
}

TEST(RegionTest, Equality) {
  Region a, b;
  EXPECT_TRUE(Region::Equal(a, b));  // both without a region
  b.MakeEmpty();
  // Having no region differs from having an empty one, whichever side it is on.
  EXPECT_FALSE(Region::Equal(a, b));
  EXPECT_FALSE(Region::Equal(b, a));
  a.Rect(R(0, 0, 10, 10));
  b.Rect(R(0, 0, 10, 10));
  EXPECT_TRUE(Region::Equal(a, b));
  const POINT square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  b.Polygon(square, 4);
  // Equality goes by the area covered, not by the shape code: a is a rectangle (2) and b a polygon
  // (1).
  EXPECT_TRUE(Region::Equal(a, b));
  b.Rect(R(0, 0, 10, 11));
  EXPECT_FALSE(Region::Equal(a, b));
}

TEST(RegionTest, Operators) {
  Region rect, same, none, empty, other;
  rect.Rect(R(0, 0, 10, 10));
  same.Rect(R(0, 0, 10, 10));
  other.Rect(R(5, 0, 20, 10));
  empty.MakeEmpty();
  struct Case {
    const char* name;
    RegionOp op;
    const Region* a;
    const Region* b;
    // A result that is a copy of one operand keeps that operand's code, such as 2 for none | rect,
    // while a real combination gets 5. When rect - same leaves no area, the result is 0, not 6.
    int32_t shape;
    // The box bounds the whole result, gaps included: rect ^ other leaves x from 0 to 5 and from
    // 10 to 20, so its box runs from 0 to 20.
    RECT box;
  } cases[] = {
      {"rect - same", RegionOp::Diff, &rect, &same, 0, R(0, 0, 0, 0)},
      {"rect | same", RegionOp::Or, &rect, &same, 5, R(0, 0, 10, 10)},
      {"none | rect", RegionOp::Or, &none, &rect, 2, R(0, 0, 10, 10)},
      {"rect & none", RegionOp::And, &rect, &none, 0, R(0, 0, 0, 0)},
      {"rect ^ other", RegionOp::Xor, &rect, &other, 5, R(0, 0, 20, 10)},
      {"rect & other", RegionOp::And, &rect, &other, 5, R(5, 0, 10, 10)},
      {"rect - other", RegionOp::Diff, &rect, &other, 5, R(0, 0, 5, 10)},
      {"empty ^ rect", RegionOp::Xor, &empty, &rect, 2, R(0, 0, 10, 10)},
      {"rect - empty", RegionOp::Diff, &rect, &empty, 2, R(0, 0, 10, 10)},
      {"empty | empty", RegionOp::Or, &empty, &empty, 6, R(0, 0, 0, 0)},
      {"none | none", RegionOp::Or, &none, &none, 0, R(0, 0, 0, 0)},
      {"empty - none", RegionOp::Diff, &empty, &none, 6, R(0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Region result;
    result.Rect(R(1, 1, 2, 2));  // whatever it held goes
    Region::Combine(c.op, *c.a, *c.b, result);
    EXPECT_EQ(result.GetShape(), c.shape);
    ExpectBox(result, c.box);
    EXPECT_EQ(result.HasRegion(), c.shape != 0);
  }
  EXPECT_EQ(rect.GetShape(), 2);  // the operands stay
  ExpectBox(rect, R(0, 0, 10, 10));
}

}  // namespace
