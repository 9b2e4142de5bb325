// Reshaping N-dimensional arrays: slices, flips, axis swaps and rotations,
// all views of the same block.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ArrayNDTestSupport.h"
#include "NumTestSupport.h"

namespace {

// Checks that reshaping rewrites only the tables and the start pointer while the elements stay
// where they are. The numbered arrays hold at each offset the offset itself, so the values read
// back through the iterators show the strides and the start in one comparison. The reference count
// leaves out the array that is asked, so 0 means a sole owner and 1 means one more view. Refusals
// are compared by message, and the shape is read again afterwards to show that it is unchanged.
typedef pwArrayND<int> A;

TEST(ArrayNDReshapeTest, SlicesShareTheSourceElements) {
  A a = Numbered<int>({4, 3});
  A row;
  // Fixing axis 1 at index 2 moves the start by 2 * 4 = 8 and leaves axis 0 with stride 1.
  row.ReduceDimArrayND(a, 1, 2);
  EXPECT_EQ(Values(row.Range()), (std::vector<int>{4}));
  EXPECT_EQ(Presented(row), (std::vector<int>{8, 9, 10, 11}));
  A column;
  column.ReduceDimArrayND(a, 0, 0);
  EXPECT_EQ(Values(column.Range()), (std::vector<int>{3}));
  EXPECT_EQ(Values(column.Tab()), (std::vector<int>{4}));
  EXPECT_EQ(Presented(column), (std::vector<int>{0, 4, 8}));
  *column.begin() = -1;
  EXPECT_EQ(a.GetPointer()[0], -1);
  a.GetPointer()[8] = -8;
  EXPECT_EQ(column.back(), -8);

  // Its own slice.
  A self = Numbered<int>({4, 3});
  // Source and target are one object, so the start 1 * 4 = 4 must come from the old tables before
  // they are replaced.
  self.ReduceDimArrayND(self, 1, 1);
  EXPECT_EQ(Presented(self), (std::vector<int>{4, 5, 6, 7}));
}

TEST(ArrayNDReshapeTest, SliceRefusalsChangeNothing) {
  A two = Numbered<int>({4, 3});
  A one = Numbered<int>({4});
  A none;
  A target = Numbered<int>({2});
  struct {
    const A* source;
    int axis, index;
    const char* text;
  } cases[] = {
      {&one, 0, 0, "Must be dimension > 1"},
      {&none, 0, 0, "out of range of dimension"},
      {&two, 2, 0, "out of range of dimension"},
      {&two, -1, 0, "out of range of dimension"},
      {&two, 0, 4, "Out of range"},
      {&two, 0, -1, "Out of range"},
  };
  // Slicing a one-axis array would leave no axis, while an array without axes gets the axis
  // message instead. Index 4 is the first one past extent 4.
  for (auto& c : cases) {
    EXPECT_EQ(BadParametersText([&] { target.ReduceDimArrayND(*c.source, c.axis, c.index); }), Invalid(c.text));
    EXPECT_EQ(BadParametersText([&] { c.source->GetReduceDimArrayND(c.axis, c.index); }), Invalid(c.text));
    EXPECT_EQ(Values(target.Range()), (std::vector<int>{2}));
  }
}

TEST(ArrayNDReshapeTest, ReturnedSliceOutlivesItsSource) {
  A* slice;
  {
    A a = Numbered<int>({4, 3});
    // The caller owns the returned array, and its reference keeps the block alive after the source
    // is destroyed.
    slice = a.GetReduceDimArrayND(1, 2);
    EXPECT_EQ(a.GetNumOfRef(), 1);
  }
  EXPECT_EQ(Presented(*slice), (std::vector<int>{8, 9, 10, 11}));
  EXPECT_EQ(slice->GetNumOfRef(), 0);
  delete slice;
}

TEST(ArrayNDReshapeTest, FlipReversesAnAxisInPlace) {
  A a = Make<int>({3}, {1, 2, 3});
  int* first = a.GetPointer();
  a.Flip(0);
  EXPECT_EQ(Presented(a), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(a.GetNumOfRef(), 0);
  a.Flip(0);
  EXPECT_EQ(Presented(a), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(a.GetPointer(), first);
  EXPECT_EQ(Values(a.Tab()), (std::vector<int>{1}));

  A thin = Numbered<int>({1, 3});
  first = thin.GetPointer();
  // With extent 1 the start moves by (1 - 1) * 1 = 0, yet the stride is still negated.
  thin.Flip(0);
  EXPECT_EQ(thin.GetPointer(), first);
  EXPECT_EQ(Values(thin.Tab()), (std::vector<int>{-1, 1}));
}

TEST(ArrayNDReshapeTest, SwapAxisTransposes) {
  A a = Numbered<int>({4, 3});
  A other;
  other.Set(a);
  // Extents and strides change places together, so the walk now takes steps of 4 first.
  a.SwapAxis(0, 1);
  EXPECT_EQ(Values(a.Range()), (std::vector<int>{3, 4}));
  EXPECT_EQ(Presented(a), (std::vector<int>{0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11}));
  // The other view of the block is not affected.
  EXPECT_EQ(Values(other.Range()), (std::vector<int>{4, 3}));
  A same = Numbered<int>({4, 3});
  same.SwapAxis(1, 1);
  EXPECT_EQ(Values(same.Tab()), (std::vector<int>{1, 4}));
  EXPECT_EQ(Presented(same), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(ArrayNDReshapeTest, RotationsOfASquare) {
  // 0 1
  // 2 3  (axis 0 across, axis 1 down)
  A a = Numbered<int>({2, 2});
  // The swap gives 0 2 over 1 3, and flipping axis 1 then gives 1 3 over 0 2.
  a.Rotate90(0, 1);
  EXPECT_EQ(Presented(a), (std::vector<int>{1, 3, 0, 2}));
  A b = Numbered<int>({2, 2});
  b.Rotate180(0, 1);
  EXPECT_EQ(Presented(b), (std::vector<int>{3, 2, 1, 0}));
}

// An axis outside the array is refused before any table is touched.
TEST(ArrayNDReshapeTest, FlipAndSwapRefuseAxesOutsideTheArray) {
  A a = Numbered<int>({4, 3});
  int* p = a.GetPointer();
  struct {
    std::function<void()> act;
  } cases[] = {
      {[&] { a.Flip(2); }}, {[&] { a.Flip(-1); }}, {[&] { a.SwapAxis(0, 2); }}, {[&] { a.SwapAxis(-1, 1); }},
      {[&] { a.Rotate90(0, 5); }},
  };
  for (auto& c : cases) {
    EXPECT_EQ(BadParametersText(c.act), Invalid("out of range of dimension"));
    EXPECT_EQ(Values(a.Range()), (std::vector<int>{4, 3}));
    EXPECT_EQ(Values(a.Tab()), (std::vector<int>{1, 4}));
    EXPECT_EQ(a.GetPointer(), p);
  }
  A none;
  EXPECT_EQ(BadParametersText([&] { none.Flip(0); }), Invalid("out of range of dimension"));
}

TEST(ArrayNDReshapeTest, WrappedMemoryStaysWrapped) {
  int outside[6] = {0, 1, 2, 3, 4, 5};
  A a;
  a.SetDirectly(outside, Ints({3, 2}));
  // The start moves to offset 3 and axis 1 gets stride -3; the outside memory is not copied.
  a.Flip(1);
  EXPECT_EQ(Presented(a), (std::vector<int>{3, 4, 5, 0, 1, 2}));
  EXPECT_TRUE(a.IsExternShared());
  A slice;
  // Index 0 counts along the flipped axis, so it selects the row at offset 3.
  slice.ReduceDimArrayND(a, 1, 0);
  EXPECT_EQ(Presented(slice), (std::vector<int>{3, 4, 5}));
}

}  // namespace
