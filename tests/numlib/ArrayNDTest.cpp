// pwArrayND<T>: storage kinds, windows, wrapping, moving, copying, filling,
// coordinates and iterators.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ArrayNDTestSupport.h"
#include "NumTestSupport.h"

namespace {

// Follows arrays through the ways they get, share and give up storage, using numbered elements so
// that values double as offsets in the block. Windows and wrapped memory are views that write
// through to their source; Copy and the copy constructor produce dense storage of their own. The
// reference count and the block address show which of the two happened, and the iterators show
// which elements a shape presents and in what order. Refusals are checked by message, for windows
// also by rereading the target.
typedef pwArrayND<int> A;

TEST(ArrayNDTest, DefaultArrayHasNothingToWalk) {
  A a;
  EXPECT_EQ(a.size(), 0);
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.GetPointer(), nullptr);
  EXPECT_TRUE(a.IsCon());
  // No axes means no elements to allocate, so the call is refused rather than passing as a fill of
  // nothing.
  EXPECT_EQ(BadParametersText([&] { a.Fill(1); }), Invalid("pwNewWithRef : n <= 0 "));
  EXPECT_EQ(BadParametersText([&] { A b(a); }), Invalid("pwArrayNDAbs:MkTabFromRange:Array length is zero."));
  EXPECT_EQ(BadParametersText([&] { a.Copy(); }), Invalid("pwArrayNDAbs:MkTabFromRange:Array length is zero."));
  EXPECT_EQ(BadParametersText([&] { A b(Ints({2, 0})); }), Invalid("pwNewWithRef : n <= 0 "));
  // Comparing the iterators must work without axes and with a null data pointer, so that a loop
  // over an empty array ends at once.
  EXPECT_TRUE(a.begin() == a.end());
}

TEST(ArrayNDTest, DenseArrayLayoutAndIteration) {
  A a = Numbered<int>({4, 3});
  EXPECT_EQ(Values(a.Tab()), (std::vector<int>{1, 4}));
  EXPECT_EQ(a.size(), 12);
  EXPECT_EQ(&a.back() - a.GetPointer(), 11);
  EXPECT_EQ(Presented(a), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  // Only the address is taken here; it lies one step past the last element at offset 11.
  EXPECT_EQ(&*a.end() - a.GetPointer(), 12);
  a.Fill(7);
  EXPECT_EQ(Presented(a), std::vector<int>(12, 7));
}

TEST(ArrayNDTest, SubWindowSharesTheSourceBlock) {
  A src = Numbered<int>({5, 4});
  EXPECT_EQ(src.GetNumOfRef(), 0);
  {
    A w;
    // The window starts at 1 * 1 + 1 * 5 = 6 and keeps the source strides. After a run of two
    // elements the increment to the next row is 5 - 2 = 3.
    w.SetSubWindow(src, Ints({1, 1}), Ints({2, 2}));
    EXPECT_EQ(w.GetPointer() - src.GetPointer(), 6);
    EXPECT_EQ(Values(w.Tab()), (std::vector<int>{1, 5}));
    EXPECT_EQ(Values(w.GetForTab()), (std::vector<int>{1, 3}));
    EXPECT_EQ(w.GetEndPos(), 7);
    EXPECT_FALSE(w.IsCon());
    EXPECT_EQ(Presented(w), (std::vector<int>{6, 7, 11, 12}));
    EXPECT_EQ(src.GetNumOfRef(), 1);
    *w.begin() = -1;
    EXPECT_EQ(src.GetPointer()[6], -1);

    // Copy construction packs the elements, so stride 5 becomes 2 and the new array has its own
    // block.
    A dense(w);
    EXPECT_EQ(Presented(dense), (std::vector<int>{-1, 7, 11, 12}));
    EXPECT_EQ(Values(dense.Tab()), (std::vector<int>{1, 2}));
    EXPECT_FALSE(dense.IsShared());

    // The extents the window already has: it stays where it is.
    int* before = w.GetPointer();
    // Equal extents leave the strides and the shared block alone, so Init does not detach a view.
    w.Init(Ints({2, 2}));
    EXPECT_EQ(w.GetPointer(), before);
    EXPECT_EQ(src.GetNumOfRef(), 1);
  }
  // Destroying the window gave its reference back.
  EXPECT_EQ(src.GetNumOfRef(), 0);
}

// A refused window changes nothing: shape, data pointer and block stay.
TEST(ArrayNDTest, RefusedWindowKeepsTheOldShape) {
  A src = Numbered<int>({5, 4});
  A w;
  w.SetSubWindow(src, Ints({1, 1}), Ints({2, 2}));
  int* before = w.GetPointer();
  struct {
    std::function<void()> act;
    const char* text;
  } cases[] = {
      {[&] { w.SetSubWindow(src, Ints({1, 1, 1}), Ints({2, 2})); }, "Different range"},
      {[&] { w.SetSubWindow(src, Ints({4, 3}), Ints({2, 2})); }, "CheckPointer : Invalid pointer or range."},
      {[&] { w.Set(src, -1, Ints({2, 2})); }, "CheckPointer : Invalid pointer or range."},
      {[&] { w.Set(src, 0, Ints({3, 3}), Ints({1})); }, "Different range"},
      {[&] { w.Set(src, 0, Ints({30}), Ints({1})); }, "CheckPointer : Invalid pointer or range."},
      {[&] { w.SetDirectly(nullptr, Ints({3, 3}), Ints({1})); }, "Different range"},
      {[&] { w.SetDirectly(nullptr, pwArray<int>()); }, "pwArrayNDAbs:MkTabFromRange:Array length is zero."},
      {[&] { w.Set(Ints({3, 0})); }, "pwNewWithRef : n <= 0 "},
      {[&] { w.Set(pwArray<int>()); }, "pwArrayNDAbs:MkTabFromRange:Array length is zero."},
  };
  // The window at (4, 3) would reach index 5 on axis 0, offset -1 lies before the block, and 30
  // elements do not fit into 20. Since the reference count and block are compared too, a call that
  // let go of the old storage before its checks would fail here.
  for (auto& c : cases) {
    EXPECT_EQ(BadParametersText(c.act), Invalid(c.text));
    EXPECT_EQ(Values(w.Range()), (std::vector<int>{2, 2}));
    EXPECT_EQ(Values(w.Tab()), (std::vector<int>{1, 5}));
    EXPECT_EQ(w.GetEndPos(), 7);
    EXPECT_EQ(w.GetPointer(), before);
    EXPECT_EQ(w.GetMem(), src.GetMem());
    EXPECT_EQ(src.GetNumOfRef(), 1);
  }
}

TEST(ArrayNDTest, AssignmentWritesIntoAWindowOrReplacesTheStorage) {
  A src = Numbered<int>({5, 4});
  A w;
  w.SetSubWindow(src, Ints({1, 1}), Ints({2, 2}));
  A four = Make<int>({2, 2}, {100, 101, 102, 103});
  // Equal extents make the assignment write in place through the window's strides, to offsets 6,
  // 7, 11 and 12 of the source.
  w = four;
  EXPECT_EQ(src.GetPointer()[6], 100);
  EXPECT_EQ(src.GetPointer()[7], 101);
  EXPECT_EQ(src.GetPointer()[11], 102);
  EXPECT_EQ(src.GetPointer()[12], 103);
  A nine = Numbered<int>({3, 3});
  int* old = nine.GetPointer();
  // Different extents make the target take new storage and the shape of the source.
  nine = four;
  EXPECT_NE(nine.GetPointer(), old);
  EXPECT_EQ(Values(nine.Range()), (std::vector<int>{2, 2}));
  EXPECT_EQ(Presented(nine), (std::vector<int>{100, 101, 102, 103}));
  A none;
  EXPECT_EQ(BadParametersText([&] { nine = none; }), Invalid("pwArrayNDAbs:MkTabFromRange:Array length is zero."));
  A other;
  // The message depends on the target: with extents of its own it fails on the empty stride table,
  // without them on the allocation.
  EXPECT_EQ(BadParametersText([&] { other = none; }), Invalid("pwNewWithRef : n <= 0 "));
}

// Assigning a flipped view of an array to the array itself gives the view's
// values, not a mix of old and overwritten ones.
TEST(ArrayNDTest, AssignmentFromAViewOfTheSameBlock) {
  A a = Make<int>({4}, {1, 2, 3, 4});
  A reversed;
  reversed.Set(a);
  reversed.Flip(0);
  // The view reads offsets 3, 2, 1, 0 of the block being written. Copying element by element
  // without a temporary would give 4, 3, 3, 4.
  a = reversed;
  EXPECT_EQ(Presented(a), (std::vector<int>{4, 3, 2, 1}));
}

TEST(ArrayNDTest, CopyDetachesOnlyWhatIsShared) {
  A alone = Numbered<int>({2, 3});
  int* p = alone.GetPointer();
  // A sole owner has nothing to detach from, so its elements stay in place and pointers to them
  // remain valid.
  alone.Copy();
  EXPECT_EQ(alone.GetPointer(), p);

  A src = Numbered<int>({5, 4});
  A w;
  w.SetSubWindow(src, Ints({1, 1}), Ints({2, 2}));
  // The detached window becomes dense and returns its reference; the write below no longer reaches
  // the source.
  w.Copy();
  EXPECT_EQ(src.GetNumOfRef(), 0);
  EXPECT_FALSE(w.IsShared());
  EXPECT_TRUE(w.IsCon());
  EXPECT_EQ(Presented(w), (std::vector<int>{6, 7, 11, 12}));
  *w.begin() = -5;
  EXPECT_EQ(src.GetPointer()[6], 6);

  int outside[6] = {1, 2, 3, 4, 5, 6};
  A wrapped;
  wrapped.SetDirectly(outside, Ints({3, 2}));
  EXPECT_TRUE(wrapped.IsExternShared());
  // Wrapped memory belongs to someone else, so it counts as shared and Copy takes storage of its
  // own.
  wrapped.Copy();
  EXPECT_FALSE(wrapped.IsExternShared());
  EXPECT_NE(wrapped.GetPointer(), outside);
  EXPECT_EQ(Presented(wrapped), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

// The source of Move is left without axes, so a later Fill cannot write
// through its null data pointer.
TEST(ArrayNDTest, MoveLeavesTheSourceEmpty) {
  A source = Numbered<int>({2, 3});
  int* p = source.GetPointer();
  void* block = source.GetMem();
  A target;
  // The block changes hands without an extra reference, so the count stays 0.
  target.Move(source);
  EXPECT_EQ(target.GetPointer(), p);
  EXPECT_EQ(target.GetMem(), block);
  EXPECT_EQ(target.GetNumOfRef(), 0);
  EXPECT_EQ(Presented(target), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(source.GetPointer(), nullptr);
  EXPECT_EQ(source.GetMem(), nullptr);
  EXPECT_EQ(source.GetDim(), 0);
  EXPECT_EQ(source.size(), 0);
  EXPECT_EQ(source.GetEndPos(), 0);
  EXPECT_EQ(BadParametersText([&] { source.Fill(9); }), Invalid("pwNewWithRef : n <= 0 "));
  // Moving onto itself must not run the step that empties the source.
  target.Move(target);
  EXPECT_EQ(target.GetPointer(), p);
}

TEST(ArrayNDTest, ClearReleasesTheBlock) {
  A src = Numbered<int>({3, 3});
  A view;
  view.Set(src);
  EXPECT_EQ(src.GetNumOfRef(), 1);
  view.clear();
  EXPECT_EQ(src.GetNumOfRef(), 0);
  EXPECT_EQ(view.GetDim(), 0);
  EXPECT_EQ(view.size(), 0);
  EXPECT_EQ(view.GetPointer(), nullptr);
}

TEST(ArrayNDTest, MakeCoordFindsTheIndexVector) {
  A a = Numbered<int>({3, 4, 5});
  pwArray<int> coord;
  // The offset is split by strides {1, 3, 12}: 37 = 3 * 12 + 0 * 3 + 1, which gives {1, 0, 3}.
  a.MakeCoord(coord, a.GetPointer() + 37);
  EXPECT_EQ(Values(coord), (std::vector<int>{1, 0, 3}));
  a.SwapAxis(0, 2);
  EXPECT_EQ(Values(a.Range()), (std::vector<int>{5, 4, 3}));
  EXPECT_EQ(Values(a.Tab()), (std::vector<int>{12, 3, 1}));
  // The largest stride now belongs to axis 0 and still has to be divided out first; going by axis
  // order from the last would put 37 on axis 2, whose extent is 3.
  a.MakeCoord(coord, a.GetPointer() + 37);
  EXPECT_EQ(Values(coord), (std::vector<int>{3, 0, 1}));

  A b = Numbered<int>({4, 3});
  b.SwapAxis(0, 1);
  // With strides {4, 1}, 6 = 1 * 4 + 2.
  b.MakeCoord(coord, b.GetPointer() + 6);
  EXPECT_EQ(Values(coord), (std::vector<int>{1, 2}));
  A one = Numbered<int>({5});
  one.MakeCoord(coord, one.GetPointer() + 4);
  EXPECT_EQ(Values(coord), (std::vector<int>{4}));

  // A zero stride gives index 0 on its axis rather than a division trap.
  A src = Numbered<int>({6});
  A flat;
  // Both rows lie on the same three elements, so the index on axis 1 cannot be told from the
  // address.
  flat.Set(src, 0, Ints({3, 2}), Ints({1, 0}));
  flat.MakeCoord(coord, flat.GetPointer() + 2);
  EXPECT_EQ(Values(coord), (std::vector<int>{2, 0}));
}

// An iterator keeps its own copies of the walking tables: reshaping the
// array while the walk goes on does not make it read freed tables.
TEST(ArrayNDTest, IteratorSurvivesAReshapeOfItsArray) {
  A src = Numbered<int>({5, 4});
  A w;
  w.SetSubWindow(src, Ints({1, 1}), Ints({2, 2}));
  A::const_iterator it = static_cast<const A&>(w).begin();
  A::const_iterator end = static_cast<const A&>(w).end();
  // The source array still holds the block, so the elements stay readable; only the window's
  // tables are replaced during the walk.
  w.Set(Ints({7, 7, 7}));
  std::vector<int> seen;
  for (; it != end; ++it) seen.push_back(*it);
  EXPECT_EQ(seen, (std::vector<int>{6, 7, 11, 12}));
}

// Under a flipped axis the end pointer of a 3 x 2 array is its first
// element, and under a zero stride every element's; the iterators still
// stop after the last element, not before the first.
TEST(ArrayNDTest, IterationEndsAfterTheLastElementWhateverTheStrides) {
  A a = Numbered<int>({3, 2});
  a.Flip(1);
  // The walk starts at offset 3 and its last element is offset 2, or -1 from the start; one step
  // further is 0. Comparing pointers alone would end the loop before it began.
  EXPECT_EQ(a.GetEndPos(), 0);
  EXPECT_EQ(Presented(a), (std::vector<int>{3, 4, 5, 0, 1, 2}));
  A src = Numbered<int>({2});
  A repeated;
  repeated.Set(src, 1, Ints({3}), Ints({0}));
  EXPECT_EQ(Presented(repeated), (std::vector<int>{1, 1, 1}));
  int count = 0;
  // The three visits hit the same element, which goes from 1 to 1 + 1 + 2 + 3 = 7.
  for (A::iterator it = repeated.begin(); it != repeated.end(); ++it) *it += ++count;
  EXPECT_EQ(src.GetPointer()[1], 7);
}

template <class T>
class ArrayNDTypedTest : public ::testing::Test {};
// The suite runs once for each type in this list; the values used are small enough for the
// unsigned char case.
typedef ::testing::Types<unsigned char, short, unsigned short, int, unsigned int, float, double> ElementTypes;
TYPED_TEST_SUITE(ArrayNDTypedTest, ElementTypes);

TYPED_TEST(ArrayNDTypedTest, EveryElementTypeStoresAndViews) {
  typedef pwArrayND<TypeParam> T;
  T a = Numbered<TypeParam>({3, 2});
  EXPECT_EQ(a.GetSizeOfType(), static_cast<int>(sizeof(TypeParam)));
  T w;
  w.SetSubWindow(a, Ints({1, 0}), Ints({2, 2}));
  EXPECT_EQ(Presented(w), (std::vector<TypeParam>{1, 2, 4, 5}));
  // Filling goes through the window's strides, so the elements 0 and 3 in the first column keep
  // their values.
  w.Fill(9);
  EXPECT_EQ(Presented(a), (std::vector<TypeParam>{0, 9, 9, 3, 9, 9}));
  // New gives an array without axes that the caller must delete, here through the base class
  // pointer.
  pwArrayNDAbs* fresh = a.New();
  EXPECT_EQ(fresh->GetDim(), 0);
  delete fresh;
}

}  // namespace
