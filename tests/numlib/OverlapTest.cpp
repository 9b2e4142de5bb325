// The spans of strided windows and the pairwise walk over two runs of one
// block: what the arrays, vectors, matrices and the solver rely on to read a
// source as it was.
#include <gtest/gtest.h>

#include <vector>

#include "pwOverlap.h"

namespace {

// A window on `memory` of 8-byte elements: element 0 at `offset`, then one
// or two axes (a count of 1 on the second axis leaves it out).
struct SpanCase {
  int offset, step, count, step2, count2;
  int low, high;  // the span in bytes from the start of memory
};

const SpanCase kSpans[] = {
    {0, 1, 1, 0, 1, 0, 8},      // one element
    {2, 1, 3, 0, 1, 16, 40},    // three adjacent
    {1, 3, 3, 0, 1, 8, 64},     // stride 3: elements 1, 4, 7
    {7, -2, 4, 0, 1, 8, 64},    // reversed: 7, 5, 3, 1
    {4, 0, 5, 0, 1, 32, 40},    // stride 0: one element five times
    {0, 1, 3, 4, 2, 0, 56},     // 2 x 3 line after line: 0 ... 2 and 4 ... 6
    {0, 2, 2, 1, 2, 0, 32},     // 2 x 2 transposed view: 0, 2 and 1, 3
    {9, -1, 3, -4, 2, 24, 80},  // both axes backwards: 9, 8, 7 and 5, 4, 3
};

TEST(OverlapTest, SpanCoversTheLowestToTheHighestElement) {
  double memory[16];
  const uintptr_t base = reinterpret_cast<uintptr_t>(memory);
  for (const SpanCase& c : kSpans) {
    pwSpan s(memory + c.offset, sizeof(double), c.step, c.count);
    s.Along(c.step2, c.count2);
    EXPECT_EQ(static_cast<int>(s.Low - base), c.low) << c.offset << " " << c.step << " " << c.count;
    EXPECT_EQ(static_cast<int>(s.High - base), c.high) << c.offset << " " << c.step << " " << c.count;
  }
}

TEST(OverlapTest, WindowsOverlapWhenTheirSpansShareAByte) {
  double memory[16];
  struct Case {
    int offsetA, stepA, countA, offsetB, stepB, countB;
    bool overlaps;
  } cases[] = {
      {0, 1, 3, 3, 1, 3, false},                              // side by side
      {0, 1, 3, 2, 1, 3, true},                               // the last of one is the first of the other
      {0, 2, 3, 1, 2, 3, true},                               // interleaved without a common element: still counted
      {6, -1, 3, 7, 1, 2, false},                             // a reversed run that ends where the other begins
      {6, -1, 3, 6, 1, 2, true},  {5, 0, 4, 0, 1, 5, false},  // stride 0 just above a run
  };
  for (const Case& c : cases) {
    pwSpan a(memory + c.offsetA, sizeof(double), c.stepA, c.countA);
    pwSpan b(memory + c.offsetB, sizeof(double), c.stepB, c.countB);
    EXPECT_EQ(a.Overlaps(b), c.overlaps) << c.offsetA << " " << c.offsetB;
    EXPECT_EQ(b.Overlaps(a), c.overlaps) << c.offsetA << " " << c.offsetB;
  }
}

TEST(OverlapTest, PairwiseWalkReadsEverySourceElementBeforeItIsWritten) {
  // to[i] = to[i] * 10 + from[i] over runs of one block of 0 ... 7.
  struct Case {
    int to, from, n;
    std::vector<int> expected;
  } cases[] = {
      {1, 0, 4, {0, 10, 21, 32, 43, 5, 6, 7}},  // the target above the source
      {0, 1, 4, {1, 12, 23, 34, 4, 5, 6, 7}},   // below
      {2, 2, 3, {0, 1, 22, 33, 44, 5, 6, 7}},   // the same run
      {4, 0, 4, {0, 1, 2, 3, 40, 51, 62, 73}},  // apart
      {3, 3, 0, {0, 1, 2, 3, 4, 5, 6, 7}},      // nothing
  };
  for (const Case& c : cases) {
    std::vector<int> block = {0, 1, 2, 3, 4, 5, 6, 7};
    pwEachPair(block.data() + c.to, block.data() + c.from, c.n, [](int& e, const int& x) { e = e * 10 + x; });
    EXPECT_EQ(block, c.expected) << c.to << " " << c.from;
  }
}

}  // namespace
