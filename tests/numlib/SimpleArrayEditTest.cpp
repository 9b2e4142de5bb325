// pwSimpleArray<T> editing: windows, wrapping, moving, copying, assignment,
// the length-changing edits, the rotations, reversal and the sub-ranges.
#include <gtest/gtest.h>

#include <vector>

#include "ArrayTestSupport.h"
#include "NumTestSupport.h"
#include "pwArray.h"

namespace {

// Applies edits to small arrays and checks the values together with the storage behind them. An
// array here owns its block, is a window that shares a counted block through SetSubWindow, or
// wraps plain memory through SetDirectly and has no block (GetMem is null). Edits that keep the
// length, such as rotations, reversal and equal-length assignment, write through to the viewed
// elements. Removing, or assigning or replacing with another length, leaves the viewed elements as
// they were. Block pointers and reference counts show which of the two happened, and refused calls
// are checked by their text.
typedef pwSimpleArray<int> Ints;
typedef std::vector<int> V;

Ints Make(std::initializer_list<int> values) { return MakeArray<Ints>(values); }

TEST(SimpleArrayEditTest, InsertAtEveryIndexAndRefusedOnes) {
  // An index equal to the length appends: inserting 9 at 2 into {1, 2} gives {1, 2, 9}. Index 3 is
  // the first one refused.
  struct Case {
    int index;
    V expected;
  } cases[] = {{0, {9, 1, 2}}, {1, {1, 9, 2}}, {2, {1, 2, 9}}};
  for (const Case& c : cases) {
    Ints a = Make({1, 2});
    EXPECT_EQ(a.Insert(9, c.index), c.index);
    EXPECT_EQ(Values(a), c.expected) << c.index;
  }
  Ints empty;
  EXPECT_EQ(empty.Insert(5, 0), 0);
  EXPECT_EQ(Values(empty), V({5}));
  for (int bad : {-1, 3, 1 << 30}) {
    Ints a = Make({1, 2});
    // Comparing the block pointer afterwards shows that the index is refused before the array is
    // reallocated.
    int* block = a.GetPointer();
    EXPECT_EQ(BadParametersText([&] { a.Insert(9, bad); }), Invalid("Out of range")) << bad;
    EXPECT_EQ(a.GetPointer(), block);
    EXPECT_EQ(Values(a), V({1, 2}));
  }
}

TEST(SimpleArrayEditTest, RemoveLeavesViewedAndWrappedElementsAlone) {
  Ints one = Make({4});
  one.Remove(0);
  EXPECT_EQ(one.Len(), 0);
  EXPECT_EQ(one.GetMem(), nullptr);

  Ints owner = Make({1, 2, 3, 4});
  Ints window;
  window.SetSubWindow(owner, 1, 3);
  // Closing the gap in place would turn the owner into 1, 3, 4, 4, because the window looks at its
  // last three elements.
  window.Remove(0);
  EXPECT_EQ(Values(window), V({3, 4}));
  EXPECT_EQ(Values(owner), V({1, 2, 3, 4}));

  int memory[3] = {5, 6, 7};
  Ints wrap;
  wrap.SetDirectly(memory, 3);
  wrap.Remove(1);
  EXPECT_EQ(Values(wrap), V({5, 7}));
  EXPECT_EQ(V(memory, memory + 3), V({5, 6, 7}));

  // The wrap has two elements left after the removal above, so index 2 is now just past its end.
  for (int bad : {-1, 2}) {
    EXPECT_EQ(BadParametersText([&] { wrap.Remove(bad); }), Invalid("Out of range")) << bad;
  }
  Ints empty;
  EXPECT_EQ(BadParametersText([&] { empty.Remove(0); }), Invalid("Out of range"));
}

TEST(SimpleArrayEditTest, CyclicShifts) {
  // Shifts beyond the length go round: 4 on three elements acts as 1. A negative shift changes
  // nothing; it does not turn into a shift the other way.
  struct Case {
    int shift;
    V right;
    V left;
  } cases[] = {
      {1, {3, 1, 2}, {2, 3, 1}}, {2, {2, 3, 1}, {3, 1, 2}}, {4, {3, 1, 2}, {2, 3, 1}},
      {0, {1, 2, 3}, {1, 2, 3}}, {3, {1, 2, 3}, {1, 2, 3}}, {-1, {1, 2, 3}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    Ints right = Make({1, 2, 3}), left = Make({1, 2, 3});
    right.CycleRightShift(c.shift);
    left.CycleLeftShift(c.shift);
    EXPECT_EQ(Values(right), c.right) << c.shift;
    EXPECT_EQ(Values(left), c.left) << c.shift;
  }
}

// With length 0, taking the shift modulo the length would divide by zero, so both forms of empty
// array are tried: one without a block, and a window of no elements placed at the end of a block.
TEST(SimpleArrayEditTest, ShiftingAnEmptyArrayChangesNothing) {
  Ints empty;
  empty.CycleRightShift(1);
  empty.CycleLeftShift(5);
  EXPECT_EQ(empty.Len(), 0);
  Ints owner = Make({1, 2});
  Ints none;
  none.SetSubWindow(owner, 2, 0);
  none.CycleRightShift(3);
  EXPECT_EQ(Values(owner), V({1, 2}));
}

TEST(SimpleArrayEditTest, ReorderingWorksWhereTheElementsLie) {
  Ints owner = Make({1, 2, 3, 4});
  Ints window;
  window.SetSubWindow(owner, 1, 3);
  // The window holds 2, 3, 4 and becomes 3, 4, 2 in the owner's own block. Reversing it then gives
  // 2, 4, 3, while the owner's first element stays outside both edits.
  window.CycleLeftShift(1);
  EXPECT_EQ(Values(owner), V({1, 3, 4, 2}));
  window.InverseOrder();
  EXPECT_EQ(Values(owner), V({1, 2, 4, 3}));
}

TEST(SimpleArrayEditTest, InverseOrderForEveryLengthAndElementKind) {
  struct Case {
    V before, after;
  } cases[] = {{{}, {}}, {{1}, {1}}, {{1, 2}, {2, 1}}, {{1, 2, 3}, {3, 2, 1}}, {{1, 2, 3, 4}, {4, 3, 2, 1}}};
  for (const Case& c : cases) {
    Ints a;
    if (!c.before.empty()) a.Set(static_cast<int>(c.before.size()));
    for (size_t i = 0; i < c.before.size(); ++i) a[static_cast<int>(i)] = c.before[i];
    a.InverseOrder();
    EXPECT_EQ(Values(a), c.after);
  }
  pwSimpleArray<pwComplex> complex = MakeArray<pwSimpleArray<pwComplex>>({pwComplex(1, 2), pwComplex(3, 4)});
  complex.InverseOrder();
  EXPECT_TRUE(complex[0] == pwComplex(3, 4));
  EXPECT_TRUE(complex[1] == pwComplex(1, 2));
  // Live is shared by the tests that use Counted, so it is set to 0 first. It is read again after
  // the inner scope has destroyed the array, where a lost or doubly destroyed element would leave
  // it off 0.
  Counted::Live = 0;
  {
    pwSimpleArray<Counted> counted = CountedArray({1, 2, 3});
    counted.InverseOrder();
    EXPECT_EQ(CountedValues(counted), V({3, 2, 1}));
  }
  EXPECT_EQ(Counted::Live, 0);
}

TEST(SimpleArrayEditTest, SubRangesAreIndependentCopies) {
  Ints a = Make({1, 2, 3});
  Ints left = a.Left(3), mid = a.Mid(0, 3), right = a.Right(1), inner = a.Mid(1, 1);
  // Overwriting the source would show through in a sub-range that was a view, including those of
  // full length, where sharing the block would be easy.
  a.Fill(0);
  EXPECT_EQ(Values(left), V({1, 2, 3}));
  EXPECT_EQ(Values(mid), V({1, 2, 3}));
  EXPECT_EQ(Values(right), V({3}));
  EXPECT_EQ(Values(inner), V({2}));
  // GetNumOfRef gives 0 for a block with a single holder, where BlockCount gives 1.
  EXPECT_EQ(left.GetNumOfRef(), 0);
}

TEST(SimpleArrayEditTest, SubRangesOutsideTheArrayAreRefused) {
  const std::string left = Invalid("pwSimpleArray<T>::Left: Out of Range");
  const std::string right = Invalid("pwSimpleArray<T>::Right: Out of Range");
  const std::string mid = Invalid("pwSimpleArray<T>::Mid: Out of Range");
  Ints a = Make({1, 2, 3});
  EXPECT_EQ(BadParametersText([&] { a.Left(0); }), left);
  EXPECT_EQ(BadParametersText([&] { a.Left(4); }), left);
  EXPECT_EQ(BadParametersText([&] { a.Right(0); }), right);
  EXPECT_EQ(BadParametersText([&] { a.Right(4); }), right);
  EXPECT_EQ(BadParametersText([&] { a.Mid(3, 1); }), mid);
  EXPECT_EQ(BadParametersText([&] { a.Mid(-1, 1); }), mid);
  EXPECT_EQ(BadParametersText([&] { a.Mid(0, 0); }), mid);
  // Here start plus count exceeds the int range, so a bounds check that adds the two would
  // overflow instead of finding the range too long.
  EXPECT_EQ(BadParametersText([&] { a.Mid(1, INT32_MAX); }), mid);
}

TEST(SimpleArrayEditTest, ConcatOfArrays) {
  Ints a = Make({1, 2});
  // Source and target are the same array, so the length to append has to be fixed before the
  // target grows.
  a.Concat(a);
  EXPECT_EQ(Values(a), V({1, 2, 1, 2}));
  int* block = a.GetPointer();
  a.Concat(Ints());
  EXPECT_EQ(a.GetPointer(), block);
  Ints owner = Make({1, 2, 3});
  Ints window;
  window.SetSubWindow(owner, 1, 2);
  owner.Concat(window);  // reads the old block through the window
  EXPECT_EQ(Values(owner), V({1, 2, 3, 2, 3}));
}

TEST(SimpleArrayEditTest, SourcesThatViewTheTargetWithoutAReference) {
  // Wrapped views of the target's own block keep their elements readable
  // while the target rebuilds itself.
  Ints a = Make({1, 2, 3});
  // A view set directly adds no reference, so the count of the block cannot tell that the view
  // still needs it. The old elements must be read before the block is released.
  Ints view;
  view.SetDirectly(a.GetPointer() + 1, 2);
  a.Concat(view);
  EXPECT_EQ(Values(a), V({1, 2, 3, 2, 3}));
  // The edit before may have moved the array to another block, so the view is pointed at the
  // current one again before each use.
  view.SetDirectly(a.GetPointer(), 2);
  // Elements 1 to 3 of {1, 2, 3, 2, 3} give way to the viewed {1, 2}, which leaves {1, 1, 2, 3}.
  // The source overlaps the replaced range.
  a.Replace(1, 3, view);
  EXPECT_EQ(Values(a), V({1, 1, 2, 3}));
  view.SetDirectly(a.GetPointer() + 2, 2);
  a = view;
  EXPECT_EQ(Values(a), V({2, 3}));
}

TEST(SimpleArrayEditTest, AssignmentWritesInPlaceOnlyAtEqualLength) {
  Ints owner = Make({1, 2, 3, 4});
  Ints window;
  window.SetSubWindow(owner, 1, 3);
  window = Make({7, 8, 9});
  EXPECT_EQ(Values(owner), V({1, 7, 8, 9}));
  // Two values do not fit a window of three, so the window leaves the shared block and the owner's
  // count drops to 1.
  window = Make({5, 6});
  EXPECT_EQ(Values(window), V({5, 6}));
  EXPECT_EQ(Values(owner), V({1, 7, 8, 9}));
  EXPECT_EQ(BlockCount(owner), 1);
  window = Ints();
  EXPECT_EQ(window.GetMem(), nullptr);
}

TEST(SimpleArrayEditTest, CopiesOwnTheirElements) {
  Ints owner = Make({1, 2, 3});
  Ints window;
  window.SetSubWindow(owner, 0, 2);
  Ints copy(window);
  copy[0] = 9;
  // This write reaches the owner through the window, but not the copy, which took its elements
  // when it was constructed.
  window[1] = 8;
  EXPECT_EQ(Values(copy), V({9, 2}));
  EXPECT_EQ(Values(owner), V({1, 8, 3}));
  EXPECT_EQ(BadParametersText([] { Ints a(0, 1); }), Invalid("pwNewWithRef : n <= 0 "));
  Ints filled(2, 7);
  EXPECT_EQ(Values(filled), V({7, 7}));
}

TEST(SimpleArrayEditTest, WindowBounds) {
  Ints owner = Make({1, 2, 3});
  Ints window;
  // A start equal to the length is accepted with count 0. The empty window still holds a
  // reference, hence the count of 2.
  window.SetSubWindow(owner, 3, 0);
  EXPECT_EQ(window.Len(), 0);
  EXPECT_EQ(BlockCount(owner), 2);
  EXPECT_EQ(BadParametersText([&] { window.SetSubWindow(owner, 1, 3); }),
            Invalid("pwSimpleArray<T>::Set : out of range."));
  EXPECT_EQ(BadParametersText([&] { window.SetSubWindow(owner, -1, 1); }),
            Invalid("pwSimpleArray<T>::Set : out of range."));
  window.SetSubWindow(owner, 0, 3);
  window.SetSubWindow(window, 1, 1);  // narrows its own view
  EXPECT_EQ(Values(window), V({2}));
  EXPECT_EQ(BlockCount(owner), 2);
}

TEST(SimpleArrayEditTest, SwapAndMoveCarryTheStorageModes) {
  Ints owner = Make({1, 2, 3});
  Ints window;
  window.SetSubWindow(owner, 1, 2);
  int memory[1] = {9};
  Ints wrap;
  wrap.SetDirectly(memory, 1);
  // Swapping exchanges pointer, length and block together, so the reference passes to the other
  // array and the count stays at 2.
  window.swap(wrap);
  EXPECT_EQ(window.GetPointer(), memory);
  EXPECT_EQ(window.GetMem(), nullptr);
  EXPECT_EQ(wrap.GetPointer(), owner.GetPointer() + 1);
  EXPECT_EQ(BlockCount(owner), 2);

  Ints moved;
  moved.Move(wrap);
  EXPECT_EQ(Values(moved), V({2, 3}));
  EXPECT_EQ(moved.GetMem(), owner.GetMem());
  EXPECT_EQ(BlockCount(owner), 2);
  EXPECT_EQ(wrap.Len(), 0);
  EXPECT_EQ(wrap.GetMem(), nullptr);
  EXPECT_EQ(wrap.GetPointer(), nullptr);
  // The owner gives up its own reference and takes over the one from moved, so the count goes from
  // 2 to 1 without the block being freed in between. It now starts at the second element of that
  // block.
  owner.Move(moved);  // the same block: one reference fewer
  EXPECT_EQ(BlockCount(owner), 1);
  EXPECT_EQ(Values(owner), V({2, 3}));
}

TEST(SimpleArrayEditTest, ReplaceCases) {
  // Count 0 inserts, so start 3 on three elements appends; an empty source removes the range, and
  // removing all three leaves an empty array.
  struct Case {
    V before;
    int start, count;
    V source, after;
  } cases[] = {
      {{1, 2, 3, 4}, 1, 2, {9}, {1, 9, 4}},
      {{1, 2, 3}, 1, 1, {8, 9}, {1, 8, 9, 3}},
      {{1, 2, 3}, 3, 0, {9}, {1, 2, 3, 9}},
      {{1, 2, 3}, 0, 3, {}, {}},
      {{1, 2, 3}, 0, 1, {}, {2, 3}},
      {{1, 2, 3}, 1, 2, {8, 9}, {1, 8, 9}},
  };
  for (const Case& c : cases) {
    Ints a, source;
    a.Set(static_cast<int>(c.before.size()));
    std::copy(c.before.begin(), c.before.end(), a.begin());
    if (!c.source.empty()) source.Set(static_cast<int>(c.source.size()));
    std::copy(c.source.begin(), c.source.end(), source.begin());
    a.Replace(c.start, c.count, source);
    EXPECT_EQ(Values(a), c.after) << c.start << "," << c.count;
  }
}

TEST(SimpleArrayEditTest, ReplaceOfEqualCountWritesInPlace) {
  Ints owner = Make({1, 2, 3});
  Ints window;
  window.SetSubWindow(owner, 0, 3);
  window.Replace(1, 2, Make({8, 9}));
  EXPECT_EQ(window.GetMem(), owner.GetMem());
  EXPECT_EQ(Values(owner), V({1, 8, 9}));
}

TEST(SimpleArrayEditTest, ShrinkingReplaceLeavesTheSharedBlockAlone) {
  Ints owner = Make({1, 2, 3, 4, 5});
  Ints window;
  window.SetSubWindow(owner, 0, 5);
  // Two elements shrink to one. Done in place, this would write 9 into the owner, which has to
  // keep 1, 2, 3, 4, 5.
  window.Replace(0, 2, Make({9}));
  EXPECT_EQ(Values(window), V({9, 3, 4, 5}));
  EXPECT_EQ(Values(owner), V({1, 2, 3, 4, 5}));
  int memory[3] = {1, 2, 3};
  Ints wrap;
  wrap.SetDirectly(memory, 3);
  wrap.Replace(0, 3, Make({7}));
  EXPECT_EQ(Values(wrap), V({7}));
  EXPECT_EQ(V(memory, memory + 3), V({1, 2, 3}));
}

TEST(SimpleArrayEditTest, ReplaceRefusesARangeOutsideTheArray) {
  // Start 3 with count 0 would still be an append, but start 4 is past the end even for an empty
  // range. In the last case start plus count overflows an int.
  struct Case {
    int start, count;
  } cases[] = {{-1, 1}, {0, -1}, {2, 2}, {4, 0}, {1, INT32_MAX}};
  for (const Case& c : cases) {
    Ints a = Make({1, 2, 3});
    EXPECT_EQ(BadParametersText([&] { a.Replace(c.start, c.count, Make({9})); }),
              Invalid("pwSimpleArray<T>::Replace: Out of Range"))
        << c.start << "," << c.count;
    EXPECT_EQ(Values(a), V({1, 2, 3}));
  }
}

TEST(SimpleArrayEditTest, CopyMakesSharedStoragePrivate) {
  Ints owner = Make({1, 2, 3});
  int* block = owner.GetPointer();
  // A sole holder of its block has nothing to detach from, so Copy keeps the pointer; the window
  // below shares its block and gets a new one of just its 2 elements.
  owner.Copy();
  EXPECT_EQ(owner.GetPointer(), block);
  Ints window;
  window.SetSubWindow(owner, 1, 2);
  window.Copy();
  EXPECT_NE(window.GetPointer(), owner.GetPointer() + 1);
  EXPECT_EQ(pwMemLength(window.GetMem()), 2);
  EXPECT_EQ(window.GetNumOfRef(), 0);
  EXPECT_EQ(BlockCount(owner), 1);
  Ints none;
  none.SetSubWindow(owner, 0, 0);
  // An empty window has no elements to copy, so it drops its reference and ends without a block.
  none.Copy();
  EXPECT_EQ(none.GetMem(), nullptr);
  EXPECT_EQ(none.GetPointer(), nullptr);
}

TEST(SimpleArrayEditTest, ReSet) {
  Ints a = Make({1, 2});
  a.ReSet(4);
  EXPECT_EQ(a.Len(), 4);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(a[1], 2);
  EXPECT_EQ(BadParametersText([&] { a.ReSet(-1); }), Invalid("pwNewWithRef : n <= 0 "));
  EXPECT_EQ(a.Len(), 4);
  Counted::Live = 0;
  {
    pwSimpleArray<Counted> counted = CountedArray({5});
    // The kept 5 is followed by two default elements of value 0. Live must be 3, so the element in
    // the old block has been destroyed.
    counted.ReSet(3);
    EXPECT_EQ(CountedValues(counted), V({5, 0, 0}));
    EXPECT_EQ(Counted::Live, 3);
  }
  EXPECT_EQ(Counted::Live, 0);
}

TEST(SimpleArrayEditTest, SetWithAValueAlwaysMakesANewBlock) {
  Ints owner = Make({1, 2});
  Ints window;
  window.SetSubWindow(owner, 0, 2);
  // The fill value comes from the window itself, so the 2 has to outlast the change of block.
  window.Set(2, window[1]);
  EXPECT_EQ(Values(window), V({2, 2}));
  EXPECT_EQ(Values(owner), V({1, 2}));
  // Unlike a refused ReSet, which keeps the length, a refused Set with a value leaves the array
  // empty and without a block.
  EXPECT_EQ(BadParametersText([&] { window.Set(0, 1); }), Invalid("pwNewWithRef : n <= 0 "));
  EXPECT_EQ(window.GetMem(), nullptr);
  window.Fill(3);  // an empty array stays so
  EXPECT_EQ(window.Len(), 0);
}

}  // namespace
