// The bounds checks of pwPArray on views with negative steps: the lowest
// element of such a view lies below its data pointer, and it must lie inside
// the block (or the named region) as much as the highest one.
#include <gtest/gtest.h>

#include "NumTestSupport.h"
#include "pwMatrix.h"
#include "pwVector.h"

namespace {

typedef pwColumnVector<double> Col;
typedef pwMatrix<double> Mat;

// A view on a block of 6 doubles: element 0 at `offset`, then `n` elements
// `stride` apart. The window is set directly, so the check alone judges it.
struct VectorCase {
  int offset, n, stride;
  int inside;
};

const VectorCase kVectorCases[] = {
    {5, 3, -2, 1},   // 5, 3, 1
    {4, 3, -2, 1},   // 4, 2, 0: the lowest element is the block's first
    {3, 3, -2, 0},   // 3, 1, -1: below the block
    {0, 2, -1, 0},   // 0, -1
    {-1, 2, -1, 0},  // the data pointer itself below the block
    {5, 6, -1, 1},   // the whole block backwards
    {6, 2, -1, 0},   // the data pointer past the end
};

TEST(ReversedViewCheckTest, VectorInABlock) {
  Col owner(6);
  for (const VectorCase& c : kVectorCases) {
    Col view;
    view.SetDirectly(owner.GetPointer() + c.offset, c.n, c.stride);
    view.SetMem(owner.GetMem());
    EXPECT_EQ(view.CheckPointer(), c.inside) << c.offset << ", " << c.n << ", " << c.stride;
    EXPECT_EQ(view.CheckPointer(nullptr, 0), c.inside) << c.offset << ", " << c.n << ", " << c.stride;
  }
}

TEST(ReversedViewCheckTest, VectorInANamedRegion) {
  double memory[6];
  for (const VectorCase& c : kVectorCases) {
    Col wrap;
    wrap.SetDirectly(memory + c.offset, c.n, c.stride);
    EXPECT_EQ(wrap.CheckPointer(memory, sizeof(memory)), c.inside) << c.offset << ", " << c.n << ", " << c.stride;
  }
  Col below;
  below.SetDirectly(memory + 3, 3, -2);
  EXPECT_EQ(BadParametersText([&] { below.CheckPointerWithThrow(memory, sizeof(memory)); }),
            Invalid("CheckPointer : Invalid pointer or range."));
}

TEST(ReversedViewCheckTest, MatrixInABlock) {
  // A 2 x 3 window on a block of 6 doubles, element (0, 0) at `offset`.
  struct Case {
    int offset, tabInColumn, tabInLine;
    int inside;
  } cases[] = {
      {5, -3, -1, 1},  // the block backwards
      {4, -3, -1, 0},  // the lowest element one below the block
      {2, 3, -1, 1},   // lines forwards, columns backwards: 2, 1, 0 and 5, 4, 3
      {1, 3, -1, 0},
      {3, -3, 1, 1},  // lines backwards: 3, 4, 5 and 0, 1, 2
      {2, -3, 1, 0},
  };
  Mat owner(2, 3);
  for (const auto& c : cases) {
    Mat view;
    view.SetDirectly(owner.GetPointer() + c.offset, 2, 3, c.tabInColumn, c.tabInLine);
    view.SetMem(owner.GetMem());
    EXPECT_EQ(view.CheckPointer(), c.inside) << c.offset << ", " << c.tabInColumn << ", " << c.tabInLine;
  }
}

}  // namespace
