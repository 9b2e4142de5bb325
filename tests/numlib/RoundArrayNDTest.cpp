// pwRoundArrayND: stepping forwards and backwards with wrap-around, placing,
// and addressing array elements through the cursor.
#include <gtest/gtest.h>

#include <vector>

#include "ArrayNDTestSupport.h"
#include "NumTestSupport.h"
#include "pwRoundArrayND.h"

namespace {

// Walks a cursor over small grids and checks the position per axis, the offset summed from
// position times stride, and the answer of a step: 0 when the cursor wraps past an end, 1
// otherwise. The first axis runs fastest. One cursor goes through the whole forward table, so a
// row holds only after the rows before it. Other tests place the cursor directly, refuse bad input
// and index an array window with it.
struct Step {
  std::vector<int> position;
  int offset;
  int answer;
};

TEST(RoundArrayNDTest, ForwardStepsVisitEveryPositionAndWrap) {
  // With strides 1 and 3 the offset is p0 + 3 * p1, so position (2, 1) lies at 2 + 3 = 5.
  pwRoundArrayND c(Ints({3, 2}), Ints({1, 3}));
  const Step steps[] = {
      {{1, 0}, 1, 1}, {{2, 0}, 2, 1}, {{0, 1}, 3, 1}, {{1, 1}, 4, 1}, {{2, 1}, 5, 1}, {{0, 0}, 0, 0},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(++c, s.answer);
    EXPECT_EQ(Values(c), s.position);
    EXPECT_EQ(c.GetPos(), s.offset);
  }
}

TEST(RoundArrayNDTest, BackwardStepsAndTheEnds) {
  pwRoundArrayND c(Ints({3, 2}), Ints({1, 3}));
  EXPECT_EQ(--c, 0);
  EXPECT_EQ(Values(c), (std::vector<int>{2, 1}));
  EXPECT_EQ(c.GetPos(), 5);
  // Stepping back from (0, 1) borrows from the second axis: the position becomes (2, 0) and the
  // offset goes from 3 to 2. The answer is 1 because the whole range has not wrapped.
  pwArray<int> p = Ints({0, 1});
  c.SetPos(p);
  EXPECT_EQ(--c, 1);
  EXPECT_EQ(Values(c), (std::vector<int>{2, 0}));
  EXPECT_EQ(c.GetPos(), 2);
  c.ToEnd();
  EXPECT_EQ(Values(c), (std::vector<int>{2, 1}));
  EXPECT_EQ(c.GetPos(), 5);
  c.ToBegin();
  EXPECT_EQ(Values(c), (std::vector<int>{0, 0}));
  EXPECT_EQ(c.GetPos(), 0);

  pwRoundArrayND one(Ints({4}), Ints({1}));
  pwArray<int> last = Ints({3});
  one.SetPos(last);
  EXPECT_EQ(++one, 0);
  EXPECT_EQ(Values(one), (std::vector<int>{0}));
  EXPECT_EQ(--one, 0);
  EXPECT_EQ(Values(one), (std::vector<int>{3}));
  EXPECT_EQ(one.GetPos(), 3);
}

// A refused SetPos leaves position and offset as they were.
TEST(RoundArrayNDTest, SetPosPlacesOrRefusesWithoutChange) {
  pwRoundArrayND c(Ints({3, 2}), Ints({1, 3}));
  ++c;
  pwArray<int> p = Ints({2, 1});
  c.SetPos(p);
  EXPECT_EQ(c.GetPos(), 5);
  struct {
    pwArray<int> p;
    const char* text;
  } cases[] = {
      {Ints({3, 0}), "pwRoundArrayND : Out of range."},
      {Ints({-1, 0}), "pwRoundArrayND : Out of range."},
      {Ints({1, 1, 1}), "Different range"},
      {pwArray<int>(), "Different range"},
  };
  // The cursor stands at (2, 1), not at the origin, so a refusal that had written one axis or
  // reset the cursor would show.
  for (auto& k : cases) {
    EXPECT_EQ(BadParametersText([&] { c.SetPos(k.p); }), Invalid(k.text));
    EXPECT_EQ(Values(c), (std::vector<int>{2, 1}));
    EXPECT_EQ(c.GetPos(), 5);
  }
}

TEST(RoundArrayNDTest, ConstructionRefusals) {
  pwArrayND<int> none;
  EXPECT_EQ(BadParametersText([&] { pwRoundArrayND c(none); }), Invalid("pwNewWithRef : n <= 0 "));
  // Stepping reads one stride per extent: fewer strides are refused.
  EXPECT_EQ(BadParametersText([&] { pwRoundArrayND c(Ints({3, 2}), Ints({1})); }), Invalid("Different range"));
}

TEST(RoundArrayNDTest, CursorAddressesAWindowsElements) {
  pwArrayND<int> src = Numbered<int>({5, 4});
  pwArrayND<int> w;
  // The window starts at (1, 1) of a 5 x 4 array, so its first value is 1 + 5 = 6. Offsets count
  // from that element, not from the start of the block.
  w.SetSubWindow(src, Ints({1, 1}), Ints({2, 2}));
  pwRoundArrayND c(w);
  std::vector<int> offsets, values;
  // The cursor already stands on the first element, so the body runs before the first step; the
  // wrap answers 0 and ends the loop back at the start.
  do {
    offsets.push_back(c.GetPos());
    values.push_back(w[c]);
  } while (++c);
  EXPECT_EQ(offsets, (std::vector<int>{0, 1, 5, 6}));
  EXPECT_EQ(values, (std::vector<int>{6, 7, 11, 12}));
  pwRoundArrayND copy(c);
  EXPECT_EQ(copy.GetPos(), c.GetPos());
  EXPECT_EQ(Values(copy), Values(c));
}

// The cursor keeps its own tables: the array it was made from may be
// reshaped or destroyed, and the cursor still walks the shape it was given.
TEST(RoundArrayNDTest, CursorOutlivesTheTablesOfItsArray) {
  pwRoundArrayND* c;
  {
    pwArrayND<int> a = Numbered<int>({3, 2});
    c = new pwRoundArrayND(a);
    a.Set(Ints({9}));
  }
  int steps = 0;
  while (++(*c)) ++steps;
  EXPECT_EQ(steps, 5);
  c->ToEnd();
  EXPECT_EQ(c->GetPos(), 5);
  delete c;
}

}  // namespace
