// pwSimpleArray<T>: construction, the whole-array resets, element access and
// the sequence operations in every storage mode; the element sizes of the
// instances and the life of class-type elements.
#include <gtest/gtest.h>

#include <vector>

#include "ArrayTestSupport.h"
#include "NumTestSupport.h"
#include "pwArray.h"

namespace {

// Exercises an array that may own a counted block, hold a window on another array's block, or wrap
// caller memory that has no block. The tests build small arrays, apply one group of operations,
// then compare the contents through Values and the storage through pointers, BlockCount and
// GetNumOfRef. BlockCount includes the array itself, so a lone owner gives 1, whereas GetNumOfRef
// gives 0 for it. Refusals are compared by message text, often followed by a look at the state
// they leave.
typedef pwSimpleArray<double> Doubles;
typedef std::vector<double> V;

TEST(SimpleArrayTest, ConstructionAndZeroLength) {
  Doubles empty;
  EXPECT_EQ(empty.begin(), nullptr);
  EXPECT_EQ(empty.Len(), 0);
  EXPECT_TRUE(empty.empty());
  // The length constructor refuses zero, unlike Init(0) and Set(0), which empty an existing array.
  EXPECT_EQ(BadParametersText([] { Doubles a(0); }), Invalid("pwNewWithRef : n <= 0 "));
  Doubles three(3);
  EXPECT_EQ(three.size(), 3);
  EXPECT_EQ(three.GetNumOfRef(), 0);
  EXPECT_EQ(three.GetMem(), three.GetPointer());
}

TEST(SimpleArrayTest, InitWithTheSameLengthKeepsAWindowAndAWrap) {
  Doubles owner = MakeArray<Doubles>({1, 2, 3});
  Doubles window;
  window.SetSubWindow(owner, 1, 2);
  // Init with the current length keeps the storage as it is, so the window still starts at the
  // owner's second element instead of getting a block of its own.
  window.Init(2);
  EXPECT_EQ(window.GetPointer(), owner.GetPointer() + 1);
  double memory[2] = {7, 8};
  Doubles wrap;
  wrap.SetDirectly(memory, 2);
  wrap.Init(2);
  EXPECT_EQ(wrap.GetPointer(), memory);
  wrap.Set(2);  // always a new block
  EXPECT_NE(wrap.GetPointer(), memory);
  EXPECT_EQ(wrap.GetNumOfRef(), 0);
}

TEST(SimpleArrayTest, ZeroAndNegativeResets) {
  Doubles a(4);
  a.Init(0);
  EXPECT_EQ(a.GetMem(), nullptr);
  EXPECT_EQ(a.GetPointer(), nullptr);
  a.Set(2);
  a.Set(0);
  EXPECT_EQ(a.Len(), 0);
  EXPECT_EQ(a.GetMem(), nullptr);
  a.Set(2);
  // The old block is given up before the count is refused: the array held two elements and is
  // empty after the failure.
  EXPECT_EQ(BadParametersText([&] { a.Init(-1); }), Invalid("pwNewWithRef : n <= 0 "));
  EXPECT_EQ(a.Len(), 0);
  EXPECT_EQ(a.GetMem(), nullptr);
}

TEST(SimpleArrayTest, PushBackOnAWindowDetachesIt) {
  Doubles owner = MakeArray<Doubles>({1, 2, 3});
  Doubles window;
  window.SetSubWindow(owner, 0, 2);
  EXPECT_EQ(BlockCount(owner), 2);
  // The window ends just before the owner's 3. Appending in place would overwrite that 3 with 9,
  // so the window moves to its own block and the owner's count falls from 2 to 1.
  window.push_back(9);
  EXPECT_EQ(Values(window), V({1, 2, 9}));
  EXPECT_EQ(window.GetNumOfRef(), 0);
  EXPECT_EQ(Values(owner), V({1, 2, 3}));
  EXPECT_EQ(BlockCount(owner), 1);
}

TEST(SimpleArrayTest, LengthChangesNeverWriteWrappedMemory) {
  double memory[3] = {1, 2, 3};
  Doubles wrap;
  wrap.SetDirectly(memory, 3);
  wrap.push_back(4);
  // Equal block and element pointers show that the array now owns its storage; a wrap has no
  // block.
  EXPECT_EQ(wrap.GetMem(), wrap.GetPointer());
  wrap.SetDirectly(memory, 3);
  wrap.insert(wrap.begin() + 1, 5);
  EXPECT_EQ(Values(wrap), V({1, 5, 2, 3}));
  wrap.SetDirectly(memory, 3);
  wrap.erase(wrap.begin());
  EXPECT_EQ(Values(wrap), V({2, 3}));
  EXPECT_EQ(wrap.GetNumOfRef(), 0);
  EXPECT_EQ(V(memory, memory + 3), V({1, 2, 3}));
}

TEST(SimpleArrayTest, EraseLeavesASharingArrayIntact) {
  Doubles owner = MakeArray<Doubles>({1, 2, 3});
  Doubles window;
  window.SetSubWindow(owner, 0, 3);
  // Closing the gap in the shared block would shift the 3 in the owner too, so the window must
  // detach first.
  window.erase(window.begin() + 1);
  EXPECT_EQ(Values(window), V({1, 3}));
  EXPECT_EQ(Values(owner), V({1, 2, 3}));
  owner.erase(owner.begin());  // now the only holder
  EXPECT_EQ(Values(owner), V({2, 3}));
}

TEST(SimpleArrayTest, RemovingFromTheEnds) {
  Doubles empty;
  // On an empty array the removals at the back do nothing, but pop_front is refused.
  empty.pop_back();
  empty.RemoveLast();
  EXPECT_EQ(empty.Len(), 0);
  EXPECT_EQ(BadParametersText([&] { empty.pop_front(); }), Invalid("Out of range"));
  Doubles a = MakeArray<Doubles>({1, 2, 3});
  EXPECT_EQ(BadParametersText([&] { a.erase(a.end()); }), Invalid("Out of range"));
  EXPECT_EQ(BadParametersText([&] { a.erase(a.begin() - 1); }), Invalid("Out of range"));
  double* next = a.erase(a.begin() + 2);
  // The result is compared with the end taken after the removal, because erase may have moved the
  // elements to another block.
  EXPECT_EQ(next, a.end());
  EXPECT_EQ(Values(a), V({1, 2}));
  a.pop_front();
  a.pop_back();
  EXPECT_EQ(a.Len(), 0);
  EXPECT_EQ(a.GetMem(), nullptr);
  Doubles one = MakeArray<Doubles>({4});
  EXPECT_EQ(one.erase(one.begin()), nullptr);
  EXPECT_EQ(one.GetMem(), nullptr);
}

TEST(SimpleArrayTest, InsertingAtEitherEnd) {
  Doubles a = MakeArray<Doubles>({1, 2});
  double* at = a.insert(a.end(), 3);
  EXPECT_EQ(at, a.begin() + 2);
  a.insert(a.begin(), 0);
  EXPECT_EQ(Values(a), V({0, 1, 2, 3}));
  a.push_front(-1);
  // The argument refers into the block that the growth replaces, so its value has to be read
  // before that block is released.
  a.push_back(a[0]);  // an element of the array itself
  EXPECT_EQ(Values(a), V({-1, 0, 1, 2, 3, -1}));
  Doubles empty;
  empty.insert(empty.begin(), 5);
  EXPECT_EQ(Values(empty), V({5}));
}

TEST(SimpleArrayTest, InsertRefusesAPositionOutsideTheElements) {
  Doubles a = MakeArray<Doubles>({1, 2});
  double* block = a.GetPointer();
  // Inserting at end() is allowed and appends; one step further is refused before the storage is
  // touched.
  EXPECT_EQ(BadParametersText([&] { a.insert(a.end() + 1, 3); }), Invalid("Out of range"));
  EXPECT_EQ(BadParametersText([&] { a.insert(a.begin() - 1, 3); }), Invalid("Out of range"));
  EXPECT_EQ(a.GetPointer(), block);
  EXPECT_EQ(Values(a), V({1, 2}));
}

TEST(SimpleArrayTest, ResizeKeepsTheFrontAndLeavesTheSameLengthShared) {
  Doubles owner = MakeArray<Doubles>({1, 2, 3});
  Doubles window;
  window.SetSubWindow(owner, 0, 3);
  window.resize(3);
  EXPECT_EQ(BlockCount(owner), 2);
  window.resize(5);
  // Just the three kept elements are compared; the test assumes nothing about the values of the
  // two new ones.
  EXPECT_EQ(V(window.begin(), window.begin() + 3), V({1, 2, 3}));
  EXPECT_EQ(window.Len(), 5);
  window.resize(1);
  EXPECT_EQ(Values(window), V({1}));
  window.resize(0);
  EXPECT_EQ(window.GetMem(), nullptr);
  EXPECT_EQ(BlockCount(owner), 1);
}

TEST(SimpleArrayTest, ClearingAWindowGivesBackItsReference) {
  Doubles owner = MakeArray<Doubles>({1, 2});
  Doubles window;
  window.SetSubWindow(owner, 1, 1);
  window.Clear();
  EXPECT_EQ(BlockCount(owner), 1);
  EXPECT_EQ(Values(owner), V({1, 2}));
}

TEST(SimpleArrayTest, AccessorsOfTheEnds) {
  const Doubles a = MakeArray<Doubles>({4, 5});
  EXPECT_EQ(a.X(), 4);
  EXPECT_EQ(a.Y(), 5);
  EXPECT_EQ(a.front(), 4);
  EXPECT_EQ(a.back(), 5);
  a.Last() = 6;  // writable through a const array
  EXPECT_EQ(a[1], 6);
}

TEST(SimpleArrayTest, ElementSizesOfTheInstances) {
  EXPECT_EQ(pwSimpleArray<char>().GetSizeOfType(), 1);
  EXPECT_EQ(pwSimpleArray<unsigned char>().GetSizeOfType(), 1);
  EXPECT_EQ(pwSimpleArray<short>().GetSizeOfType(), 2);
  EXPECT_EQ(pwSimpleArray<unsigned short>().GetSizeOfType(), 2);
  EXPECT_EQ(pwSimpleArray<int>().GetSizeOfType(), 4);
  EXPECT_EQ(pwSimpleArray<float>().GetSizeOfType(), 4);
  EXPECT_EQ(pwSimpleArray<double>().GetSizeOfType(), 8);
  EXPECT_EQ(pwSimpleArray<pwComplex>().GetSizeOfType(), 16);
  EXPECT_EQ(pwSimpleArray<pwVec2>().GetSizeOfType(), 16);
  // Four bytes for a pointer holds in a 32-bit build.
  EXPECT_EQ(pwSimpleArray<double*>().GetSizeOfType(), 4);
  pwSimpleArray<short> shorts(3);
  EXPECT_EQ(shorts.BytePositiveLength(), 6);
}

TEST(SimpleArrayTest, ClassElementsLiveExactlyAsLongAsTheirLastBlock) {
  // The counter is static and shared between tests, so it starts from a known value here.
  Counted::Live = 0;
  {
    pwSimpleArray<Counted> a(3);  // default-constructed
    EXPECT_EQ(Counted::Live, 3);
    EXPECT_EQ(CountedValues(a), std::vector<int>({0, 0, 0}));
    a[0].Value = 1;
    // The temporary is gone at the end of the statement, which leaves three copied elements and
    // the new one.
    a.push_back(Counted(4));
    EXPECT_EQ(Counted::Live, 4);  // the old block went with its three
    EXPECT_EQ(CountedValues(a), std::vector<int>({1, 0, 0, 4}));
    {
      pwSimpleArray<Counted> window;
      window.SetSubWindow(a, 1, 2);
      a.Clear();
      // The window covers two elements, yet all four stay alive, since a block's elements are
      // destroyed together by its last holder.
      EXPECT_EQ(Counted::Live, 4);  // the window keeps the block
    }
    EXPECT_EQ(Counted::Live, 0);
    // The lengths run 2, 3, 2, 1, 0, and a missed or doubled destructor call at a step would leave
    // the counter off zero.
    a.resize(2);
    a.insert(a.begin() + 1, Counted(7));
    a.erase(a.begin());
    a.pop_front();
    a.RemoveLast();
    EXPECT_EQ(Counted::Live, 0);
    // Two elements are left alive on purpose, so that the array's destructor has to bring the
    // counter back to 0.
    a.resize(2);
  }
  EXPECT_EQ(Counted::Live, 0);
}

}  // namespace
