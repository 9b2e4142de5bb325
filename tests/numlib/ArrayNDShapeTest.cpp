// pwArrayNDAbs: strides, walking increments, the walk itself, index steps,
// the neighbourhood tables, segment clipping and the range image.
#include <gtest/gtest.h>
#include <string.h>

#include <initializer_list>
#include <random>
#include <vector>

#include "NumTestSupport.h"
#include "pwArrayNDAbs.h"

namespace {

// Tests the arithmetic of an N-dimensional shape without any element storage. A stub subclass
// fills in the abstract operations, so extents and strides go in and derived tables, sizes and
// offsets come out as plain numbers. WalkOffsets replays the increments the way an iterator has
// to, which ties the strides, the increments and the end position together. The small helpers turn
// lists and vectors into tables and back so that whole tables can be compared at once; an empty
// list gives a table that was never initialised.
pwArray<int> Ints(std::initializer_list<int> values) {
  pwArray<int> a;
  if (values.size() == 0) return a;
  a.Init(static_cast<int>(values.size()));
  int i = 0;
  for (int v : values) a[i++] = v;
  return a;
}

std::vector<int> Values(const pwArray<int>& a) { return std::vector<int>(a.begin(), a.end()); }

// A shape without storage: the abstract operations only record what the
// rotations ask for.
class Shape : public pwArrayNDAbs {
 public:
  Shape() {}
  explicit Shape(const pwArray<int>& range) : pwArrayNDAbs(range) {}
  Shape(const pwArray<int>& range, const pwArray<int>& tab) : pwArrayNDAbs(range, tab) {}
  // Equal extents keep the present strides. An empty range on a shape without axes is accepted
  // here, because Set would refuse it and an image with no axes could not be read.
  void Init(const pwArray<int>& range) override {
    if (!SameExtents(range) && !(range.Len() == 0 && GetDim() == 0)) Set(range);
  }
  // Only the request is recorded, as 100 plus the axis; extents and strides stay as they are.
  void Flip(int axis) override { Calls.push_back(100 + axis); }
  // Both axes go into one number, so a swap of 0 and 1 is recorded as 201. This is unambiguous for
  // single-digit axes.
  void SwapAxis(int a, int b) override { Calls.push_back(200 + 10 * a + b); }
  void* Pointer() const override { return 0; }
  int GetSizeOfType() const override { return 1; }
  void Copy() override {}
  std::vector<int> Calls;

 protected:
  void SetMem(void*) override {}
};

// The offsets that the walk of a shape visits, and where it ends.
std::vector<int> WalkOffsets(const pwArrayNDAbs& a, int* end) {
  // Needs at least one axis, since range[0] and step[0] are read without a check.
  std::vector<int> seen;
  int n = a.GetDim();
  std::vector<int> idx(n, 0);
  const pwArray<int>& range = a.Range();
  const pwArray<int>& step = a.GetForTab();
  int p = 0;
  for (;;) {
    // The position also advances after the last element of a run, and the increments of the higher
    // axes allow for that. With extents {2, 2} and strides {1, 5} the run ends at 2, and the
    // increment 3 leads to 5.
    for (int i = 0; i < range[0]; ++i, p += step[0]) seen.push_back(p);
    int j = 1;
    // A wrapped axis goes back to index 0 without moving the position; only the axis that takes
    // the carry adds its increment.
    for (; j < n; ++j) {
      if (++idx[j] < range[j]) {
        p += step[j];
        break;
      }
      idx[j] = 0;
    }
    if (j >= n) break;
  }
  *end = p;
  return seen;
}

// The using-declarations make the stepping methods callable from the tests, and the constructor
// starts from any index vector, even an empty one.
class IndexProbe : public pwArrayNDAbs::Index {
 public:
  explicit IndexProbe(std::initializer_list<int> v) { pwArray<int>::operator=(Ints(v)); }
  using Index::Dec;
  using Index::Inc;
  using Index::Set;
};

// An empty walk means that only the end of the walk is compared, not the offsets on the way.
struct LayoutCase {
  std::vector<int> range, tab;
  std::vector<int> forTab;
  int endPos, size;
  bool con;
  std::vector<int> walk;
};

pwArray<int> FromVector(const std::vector<int>& v) {
  pwArray<int> a;
  if (!v.empty()) {
    a.Init(static_cast<int>(v.size()));
    for (size_t i = 0; i < v.size(); ++i) a[static_cast<int>(i)] = v[i];
  }
  return a;
}

TEST(ArrayNDShapeTest, StridesIncrementsAndWalks) {
  const LayoutCase cases[] = {
      {{3, 4, 5}, {1, 3, 12}, {1, 0, 0}, 60, 60, true, {}},
      {{2, 2}, {1, 5}, {1, 3}, 7, 4, false, {0, 1, 5, 6}},
      {{2, 3}, {1, -2}, {1, -4}, -2, 6, false, {0, 1, -2, -1, -4, -3}},
      {{4}, {7}, {7}, 28, 4, true, {0, 7, 14, 21}},
      {{4}, {-3}, {-3}, -12, 4, true, {0, -3, -6, -9}},
  };
  // Past axis 0 an increment is the stride less what the axis before has covered: extents {2, 3}
  // on strides {1, -2} give -2 - 2 * 1 = -4. The end lies one step of axis 0 past the last
  // element, here -3 + 1 = -2.
  for (const LayoutCase& c : cases) {
    Shape s(FromVector(c.range), FromVector(c.tab));
    EXPECT_EQ(Values(s.GetForTab()), c.forTab);
    EXPECT_EQ(s.GetEndPos(), c.endPos);
    EXPECT_EQ(s.GetSize(), c.size);
    // A single axis counts as contiguous even at stride 7 or -3; with more axes, the contiguous
    // case is the one whose later increments are 0.
    EXPECT_EQ(s.IsCon(), c.con);
    int end = 0;
    std::vector<int> walk = WalkOffsets(s, &end);
    EXPECT_EQ(end, c.endPos);
    if (!c.walk.empty()) {
      EXPECT_EQ(walk, c.walk);
    }
  }
  Shape dense(Ints({3, 4, 5}));
  EXPECT_EQ(Values(dense.Tab()), (std::vector<int>{1, 3, 12}));
  // The second argument is the stride given to axis 0.
  EXPECT_EQ(Values(pwArrayNDAbs::MkTabFromRange(Ints({4}), 7)), (std::vector<int>{7}));
  Shape negative(Ints({2, 3}), Ints({1, -2}));
  // The offsets run from 2 * -2 = -4 up to 1. The positive length is one past the highest offset,
  // the negative length the lowest offset itself.
  EXPECT_EQ(negative.PositiveLength(), 2);
  EXPECT_EQ(negative.NegativeLength(), -4);
}

TEST(ArrayNDShapeTest, DefaultShapeAndItsRefusals) {
  Shape s;
  EXPECT_EQ(s.GetDim(), 0);
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_EQ(s.GetEndPos(), 0);
  EXPECT_TRUE(s.IsCon());
  EXPECT_EQ(BadParametersText([&] { s.PositiveLength(); }), Invalid("Array length is zero."));
  EXPECT_EQ(BadParametersText([&] { s.NegativeLength(); }), Invalid("Array length is zero."));
  // The extra parentheses keep this an object definition; without them it would declare a function
  // named t.
  EXPECT_EQ(BadParametersText([&] { Shape t((pwArray<int>())); }),
            Invalid("pwArrayNDAbs:MkTabFromRange:Array length is zero."));
  EXPECT_EQ(BadParametersText([&] { Shape t(Ints({2, 2}), Ints({1})); }), Invalid("Different range"));
  EXPECT_EQ(s.IsArrayND(), 1);
  EXPECT_EQ(s.GetCurMask(), -1);
  // The base class ignores the mask that is set and goes on answering -1.
  s.SetCurMask(5);
  EXPECT_EQ(s.GetCurMask(), -1);
  EXPECT_TRUE(s.IsEqualCurMask(nullptr, 3));
  EXPECT_FALSE(s.IsInheritFromPictureND());
  EXPECT_EQ(s.IsSegm(), 0);
  EXPECT_EQ(s.GetSegm(), nullptr);
  EXPECT_EQ(s.New(), nullptr);
}

// A refused Set leaves extents, strides and the derived fields as they were.
TEST(ArrayNDShapeTest, RefusedSetLeavesTheShapeWhole) {
  Shape s(Ints({2, 2}), Ints({1, 5}));
  EXPECT_EQ(BadParametersText([&] { s.Set(pwArray<int>()); }),
            Invalid("pwArrayNDAbs:MkTabFromRange:Array length is zero."));
  EXPECT_EQ(BadParametersText([&] { s.Set(Ints({3, 3, 3}), Ints({1, 3})); }), Invalid("Different range"));
  EXPECT_EQ(Values(s.Range()), (std::vector<int>{2, 2}));
  EXPECT_EQ(Values(s.Tab()), (std::vector<int>{1, 5}));
  EXPECT_EQ(Values(s.GetForTab()), (std::vector<int>{1, 3}));
  EXPECT_EQ(s.GetEndPos(), 7);
  EXPECT_EQ(s.GetSize(), 4);
  // Setting extents alone drops the custom strides {1, 5} in favour of dense ones.
  s.Set(Ints({3, 4}));
  EXPECT_EQ(Values(s.Tab()), (std::vector<int>{1, 3}));
  EXPECT_EQ(s.GetSize(), 12);
  // The extents are written in place, so AfterModifyRange has to follow before the size is read: 3
  // * 2 = 6.
  s.ModifyRange()[1] = 2;
  s.AfterModifyRange();
  EXPECT_EQ(s.GetSize(), 6);
}

TEST(ArrayNDShapeTest, IndexCarryAndBorrow) {
  const int range[] = {3, 2, 4};
  struct {
    std::initializer_list<int> from;
    bool up;
    std::vector<int> to;
    int axis;
  } cases[] = {
      {{2, 0, 1}, true, {0, 1, 1}, 1},
      {{2, 1, 3}, true, {0, 0, 0}, 0},
      {{0, 0, 1}, false, {2, 1, 0}, 2},
      {{0, 0, 0}, false, {2, 1, 3}, 0},
  };
  // The result is the axis where the carry or borrow stopped. From {2, 0, 1} axis 0 wraps to 0 and
  // axis 1 takes the carry, giving 1; when the whole index wraps round, the answer is 0.
  for (auto& c : cases) {
    IndexProbe idx(c.from);
    EXPECT_EQ(c.up ? idx.Inc(range) : idx.Dec(range), c.axis);
    EXPECT_EQ(Values(idx), c.to);
  }
  Shape s(Ints({3, 2, 4}));
  IndexProbe idx({});
  // True asks for the last index, extent - 1 on each axis, and false for the first. The index
  // starts empty, so Set must also give it its length.
  idx.Set(&s, true);
  EXPECT_EQ(Values(idx), (std::vector<int>{2, 1, 3}));
  idx.Set(&s, false);
  EXPECT_EQ(Values(idx), (std::vector<int>{0, 0, 0}));
}

TEST(ArrayNDShapeTest, NeighbourhoodTablesOnStridesOneAndFive) {
  pwArray<int> tab = Ints({1, 5}), out;
  pwArrayNDAbs::MkTabFor4Link(tab, out);
  EXPECT_EQ(Values(out), (std::vector<int>{1, -1, 5, -5}));
  // The entries are the sums of -1, 0 or 1 times each stride, axis 0 varying fastest and the
  // centre left out: 3 * 3 - 1 = 8.
  pwArrayNDAbs::MkTabFor8Link(tab, out);
  EXPECT_EQ(Values(out), (std::vector<int>{-6, -5, -4, -1, 1, 4, 5, 6}));
  // These are the offsets of a 2 x 3 box counted from its first corner, 0 and 1 in rows 5 apart.
  pwArrayNDAbs::MkTabForAp(tab, Ints({2, 3}), out);
  EXPECT_EQ(Values(out), (std::vector<int>{0, 1, 5, 6, 10, 11}));
  pwArrayNDAbs::MkTabForVertexLink(tab, out);
  EXPECT_EQ(Values(out), (std::vector<int>{0, 1, 5, 6}));
  // Rcurs2 appends to the table, so the 42 must survive in front. What follows are pairs of
  // neighbours of the centre that lie one stride apart, such as -6 with -5 and -6 with -1.
  out = Ints({42});
  pwArrayNDAbs::Rcurs2(tab, out);
  EXPECT_EQ(Values(out), (std::vector<int>{42, -6, -5, -6, -1, -5, -4, -4, 1, -1, 4, 1, 6, 4, 5, 5, 6}));

  pwArray<int> three = Ints({1, 4, 16});
  pwArrayNDAbs::MkTabFor8Link(three, out);
  EXPECT_EQ(out.Len(), 26);
  EXPECT_EQ(out[0], -21);
  EXPECT_EQ(out[25], 21);
  out.Clear();
  pwArrayNDAbs::Rcurs2(three, out);
  // A 3 x 3 x 3 block has 54 such pairs; the 6 that touch the centre drop out, and 48 pairs make
  // 96 entries.
  EXPECT_EQ(out.Len(), 96);
  out.Clear();
  pwArrayNDAbs::Rcurs2(Ints({1}), out);
  EXPECT_EQ(out.Len(), 0);
}

// With a zero stride other positions share the centre's offset; each still
// gets its entry, so nothing of an earlier table survives.
TEST(ArrayNDShapeTest, ZeroStrideLeavesNoStaleEightLinkEntries) {
  // The old contents 999 would show up if an entry were skipped. The centre is left out by its
  // position, not by its offset 0, so the rows give -1 0 1, then -1 1, then -1 0 1.
  pwArray<int> out(8, 999);
  pwArrayNDAbs::MkTabFor8Link(Ints({1, 0}), out);
  EXPECT_EQ(Values(out), (std::vector<int>{-1, 0, 1, -1, 1, -1, 0, 1}));
}

TEST(ArrayNDShapeTest, TableBuildersRefuseEmptyTables) {
  pwArray<int> out;
  pwArray<int> none;
  EXPECT_EQ(BadParametersText([&] { pwArrayNDAbs::MkTabFor8Link(none, out); }), Invalid("Array length is zero."));
  EXPECT_EQ(BadParametersText([&] { pwArrayNDAbs::MkTabForAp(none, none, out); }), Invalid("Array length is zero."));
  EXPECT_EQ(BadParametersText([&] { pwArrayNDAbs::MkTabForAp(Ints({1}), Ints({2, 2}), out); }),
            Invalid("Different range"));
  EXPECT_EQ(BadParametersText([&] { pwArrayNDAbs::MkTabForVertexLink(none, out); }),
            Invalid("pwNewWithRef : n <= 0 "));
  EXPECT_EQ(BadParametersText([&] { pwArrayNDAbs::Rcurs2(none, out); }), Invalid("Array length is zero."));
  // This builder is the exception: no strides simply give no neighbours, without a refusal.
  pwArrayNDAbs::MkTabFor4Link(none, out);
  EXPECT_EQ(out.Len(), 0);
}

struct ClipCase {
  std::vector<int> range;
  std::vector<int> p1, p2;
  int answer;
  std::vector<int> q1, q2;  // the endpoints afterwards when the answer is 1
};

TEST(ArrayNDShapeTest, SegmentClipping) {
  const ClipCase cases[] = {
      {{10, 5}, {-5, 2}, {5, 2}, 1, {0, 2}, {5, 2}},
      {{10, 5}, {-3, 1}, {-1, 7}, 0, {}, {}},
      {{10, 5}, {2, -10}, {2, 20}, 1, {2, 0}, {2, 4}},
      {{10, 5}, {2, 20}, {2, -10}, 1, {2, 4}, {2, 0}},
      {{10, 5}, {3, 3}, {4, 1}, 1, {3, 3}, {4, 1}},
      {{10, 5}, {-10, -10}, {20, 20}, 1, {0, 0}, {4, 4}},
      // The truncated steps walk round the corner without reaching the box:
      // the segment misses it, and the answer after the last pass is 0.
      {{5, 9}, {-20, 3}, {36, -7}, 0, {}, {}},
  };
  // Clipping moves the endpoints in place and keeps their order, so a segment that runs from high
  // to low still does afterwards. From (-10, -10) to (20, 20) the extent 5 of axis 1 is the
  // tighter limit, which ends the segment at (4, 4).
  for (const ClipCase& c : cases) {
    Shape s(FromVector(c.range));
    pwArray<int> p1 = FromVector(c.p1), p2 = FromVector(c.p2);
    EXPECT_EQ(s.GetLineWithin(p1, p2), c.answer);
    if (c.answer == 1) {
      EXPECT_EQ(Values(p1), c.q1);
      EXPECT_EQ(Values(p2), c.q2);
    }
  }
  Shape s(Ints({10, 5}));
  // Both the points and the shape must have two axes; first a point breaks this, then the shape.
  pwArray<int> a = Ints({1, 2, 3}), b = Ints({1, 2});
  EXPECT_EQ(BadParametersText([&] { s.GetLineWithin(a, b); }), Invalid("Dimension must equal 2 in GetLine."));
  Shape three(Ints({2, 2, 2}));
  pwArray<int> c = Ints({1, 2});
  EXPECT_EQ(BadParametersText([&] { three.GetLineWithin(c, b); }), Invalid("Dimension must equal 2 in GetLine."));
}

// Callers draw between the answered endpoints: an answer of 1 must never
// come with an endpoint outside the box.
TEST(ArrayNDShapeTest, RandomSegmentsNeverAnswerOneWithAnEndpointOutside) {
  // The fixed seed repeats the same trials on each run with the same library, and the braced lists
  // draw their numbers from left to right.
  std::mt19937 random(20261219);
  // Coordinates reach far outside the largest box on either side, so clipping is needed often;
  // extents start at 1 to include boxes with a single column or row.
  std::uniform_int_distribution<int> extent(1, 40), coordinate(-100, 140);
  int accepted = 0;
  for (int trial = 0; trial < 200000; ++trial) {
    Shape s(Ints({extent(random), extent(random)}));
    pwArray<int> p1 = Ints({coordinate(random), coordinate(random)});
    pwArray<int> p2 = Ints({coordinate(random), coordinate(random)});
    if (!s.GetLineWithin(p1, p2)) continue;
    ++accepted;
    for (const pwArray<int>* p : {&p1, &p2}) {
      ASSERT_GE((*p)[0], 0);
      ASSERT_LT((*p)[0], s.Range()[0]);
      ASSERT_GE((*p)[1], 0);
      ASSERT_LT((*p)[1], s.Range()[1]);
    }
  }
  // Guards against an empty pass: a routine that always answered 0 would skip the checks above.
  EXPECT_GT(accepted, 1000);
}

TEST(ArrayNDShapeTest, RangeImage) {
  Shape s(Ints({3, 4}));
  unsigned char image[12];
  // Four bytes for the number of axes and four for each extent, low byte first: 4 + 2 * 4 = 12.
  EXPECT_EQ(s.MemSize(), 12);
  EXPECT_EQ(s.ToMem(image), 12);
  const unsigned char want[12] = {2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
  EXPECT_EQ(memcmp(image, want, 12), 0);
  Shape none;
  EXPECT_EQ(none.MemSize(), 4);
  unsigned char empty[4] = {9, 9, 9, 9};
  EXPECT_EQ(none.ToMem(empty), 4);
  EXPECT_EQ(memcmp(empty, "\0\0\0\0", 4), 0);

  Shape back;
  EXPECT_EQ(back.FromMem(image), 12);
  EXPECT_EQ(Values(back.Range()), (std::vector<int>{3, 4}));
  // The image holds no strides, so reading it builds dense ones.
  EXPECT_EQ(Values(back.Tab()), (std::vector<int>{1, 3}));
}

// Images that come from outside are checked before Init sees them.
TEST(ArrayNDShapeTest, CheckedRangeImageRefusesBadImages) {
  struct {
    std::vector<unsigned char> bytes;
    const char* text;
  } cases[] = {
      {{2, 0, 0}, "pwArrayNDAbs::FromMem : image exceeds the buffer"},
      {{2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0}, "pwArrayNDAbs::FromMem : image exceeds the buffer"},
      {{0xff, 0xff, 0xff, 0xff}, "pwNewWithRef : n <= 0 "},
      {{0xff, 0xff, 0xff, 0x7f}, "pwArrayNDAbs::FromMem : image exceeds the buffer"},
      {{1, 0, 0, 0, 0, 0, 0, 0}, "pwArrayNDAbs::FromMem : extent out of range"},
      {{1, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff}, "pwArrayNDAbs::FromMem : extent out of range"},
  };
  // The count needs four bytes and two extents need twelve, so 3 and 11 bytes fall short. The
  // count 0x7fffffff must be refused although four times its value does not fit in an int. Extents
  // 0 and -2 are refused by value, and the old extent 5 stays.
  for (auto& c : cases) {
    Shape s(Ints({5}));
    EXPECT_EQ(BadParametersText([&] { s.FromMem(c.bytes.data(), static_cast<int>(c.bytes.size())); }),
              Invalid(c.text));
    EXPECT_EQ(Values(s.Range()), (std::vector<int>{5}));
  }
  Shape s;
  const unsigned char none[4] = {0, 0, 0, 0};
  EXPECT_EQ(s.FromMem(none, 4), 4);
  EXPECT_EQ(s.GetDim(), 0);
}

TEST(ArrayNDShapeTest, RotationsCallSwapAndFlipInOrder) {
  Shape s(Ints({2, 3}));
  s.Rotate90(0, 1);
  s.Rotate180(0, 1);
  // A quarter turn is a swap followed by a flip of the second axis; a half turn flips both axes
  // and swaps nothing.
  EXPECT_EQ(s.Calls, (std::vector<int>{201, 101, 100, 101}));
}

}  // namespace
