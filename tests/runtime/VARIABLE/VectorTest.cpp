// Vector and VVector: dimensions, the out-of-range sink, copies, ordering,
// and the editing operations with their re-location of values that lie in
// the array being changed.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "ValueTest.h"
#include "Vector.h"
#include "ZelkError.h"

namespace {

class VectorTest : public ValueTest {
 protected:
  // Resets the process-wide out-of-range sink to empty (through an
  // out-of-range read of an empty vector), so that a copy it holds does not
  // count as a live object.
  void DrainSink() {
    // An empty vector has no element zero to copy into the sink, so this read leaves the sink
    // empty. The read also records ERR_OUT_OF_VECTOR, which is why the errors are cleared
    // afterwards.
    Vector empty;
    empty[0];
    ClearErrors();
  }
};

// Sizing comes first because assigning past the end would go to the sink and be lost. Each index
// is then overwritten, so whatever v held before does not matter.
void Fill(Vector& v, const std::vector<int32_t>& values) {
  v.SetVector((int32_t)values.size());
  int32_t i = 0;
  for (int32_t x : values) v[i++] = x;
}

// An empty element reads as 0 through GetLong, so this list cannot tell an empty element from the
// int 0. Tests that care check GetType as well.
std::vector<int32_t> Ints(Vector& v) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < v.GetDim(); ++i) out.push_back(v[i].GetLong());
  return out;
}

// A value that is not a String becomes its type number in angle brackets, so one list can show
// mixed kinds: an int gives "<8>" and an empty element "<0>".
std::string Text(const Variable& v) { return v.GetType() == ZV_STRING ? v.GetData() : "<" + std::to_string(v.GetType()) + ">"; }

// Every element that owns a heap object is that object's owner.
bool SelvesHold(Vector& v) {
  for (int32_t i = 0; i < v.GetDim(); ++i) {
    // Going through GetArray avoids operator[] and with it the sink and its error.
    Variable& e = v.GetArray()[i];
    // The owner address kept in the heap object must be the element's present address. It goes
    // stale when an array is relocated or its elements shift without the object being told.
    if (IsOwningType(e.GetType()) && e.GetObject()->GetSelf() != &e) return false;
  }
  return true;
}

// A vector of the given Strings.
void FillText(Vector& v, std::initializer_list<const char*> texts) {
  v.SetVector((int32_t)texts.size());
  int32_t i = 0;
  for (const char* t : texts) v[i++] = t;
}

std::vector<std::string> Texts(Vector& v) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < v.GetDim(); ++i) out.push_back(Text(v.GetArray()[i]));
  return out;
}

// ------------------------------------------------------------ dimension

TEST_F(VectorTest, ConstructionGivesEmptyElementsOrRefusesTheDimension) {
  struct Case {
    int32_t n;
    int32_t dim;
    uint16_t error;
  };
  const Case cases[] = {
      {0, 0, 0},
      {1, 1, 0},
      {3, 3, 0},
      {-1, 0, ERR_NEGATIVE_VALUE},
      {INT32_MIN, 0, ERR_NEGATIVE_VALUE},
      {kMaxVectorDim + 1, 0, ERR_OUT_OF_MEMORY},  // 8 x n does not fit a 32-bit byte count
      {INT32_MAX, 0, ERR_OUT_OF_MEMORY},
  };
  for (const Case& c : cases) {
    ClearErrors();
    Vector v(c.n);
    EXPECT_EQ(v.GetDim(), c.dim) << c.n;
    // The array pointer is null exactly when the dimension is 0, also after a refused
    // construction.
    EXPECT_EQ(v.GetArray() == nullptr, c.dim == 0) << c.n;
    for (int32_t i = 0; i < v.GetDim(); ++i) EXPECT_EQ(v[i].GetType(), ZV_EMPTY);
    EXPECT_EQ(LastErrorCode(), c.error) << c.n;
  }
}

TEST_F(VectorTest, SetVectorKeepsElementsAndRefusesBadDimensions) {
  struct Case {
    int32_t n;
    std::vector<int32_t> after;
    uint16_t error;
  };
  // A refused dimension leaves the three old elements as they were, while 0 is a valid request
  // that frees the array. The two zeros after growing to 5 are empty elements read through
  // GetLong.
  const Case cases[] = {
      {3, {1, 2, 3}, 0},
      {5, {1, 2, 3, 0, 0}, 0},
      {1, {1}, 0},
      {0, {}, 0},
      {-2, {1, 2, 3}, ERR_NEGATIVE_VALUE},
      {kMaxVectorDim + 1, {1, 2, 3}, ERR_OUT_OF_MEMORY},
  };
  for (const Case& c : cases) {
    ClearErrors();
    Vector v;
    Fill(v, {1, 2, 3});
    v.SetVector(c.n);
    EXPECT_EQ(Ints(v), c.after) << c.n;
    EXPECT_EQ(LastErrorCode(), c.error) << c.n;
    // Ints shows 0 for an empty element and for an int 0 alike, so the type is checked separately.
    if (c.n == 5) {
      EXPECT_EQ(v[3].GetType(), ZV_EMPTY);
      EXPECT_EQ(v[4].GetType(), ZV_EMPTY);
    }
    if (c.n == 0) {
      EXPECT_EQ(v.GetArray(), nullptr);
    }
  }
}

TEST_F(VectorTest, GrowingRepointsTheOwnersOfHeapElements) {
  Vector v;
  FillText(v, {"a", "b"});
  // The sizes run 3, 100, 197 and so on up to 1943, which gives the array many chances to move in
  // memory. ASSERT stops at the first stale owner instead of going on to use it.
  for (int32_t n = 3; n <= 2000; n += 97) {
    v.SetVector(n);
    ASSERT_TRUE(SelvesHold(v)) << n;
  }
  EXPECT_EQ(Text(v[0]), "a");
  EXPECT_EQ(Text(v[1]), "b");
}

// ------------------------------------------------------------ out of range

TEST_F(VectorTest, OutOfRangeReadGivesElementZerosValueWithError8) {
  struct Case {
    int32_t index;
  };
  // Index 3 is the first one past the end. The negative and extreme values show that the check
  // covers both sides of the range.
  const Case cases[] = {{3}, {7}, {-1}, {INT32_MIN}, {INT32_MAX}};
  Vector v;
  Fill(v, {10, 20, 30});
  for (const Case& c : cases) {
    ClearErrors();
    Variable& got = v[c.index];
    EXPECT_EQ(LastErrorCode(), ERR_OUT_OF_VECTOR) << c.index;
    EXPECT_EQ(got.GetType(), ZV_INT);
    EXPECT_EQ(got.GetLong(), 10);
    // The value equals element zero's but lives at another address, so a write through the
    // reference cannot change the vector.
    EXPECT_NE(&got, &v[0]);
  }
  EXPECT_EQ(Ints(v), (std::vector<int32_t>{10, 20, 30}));
}

TEST_F(VectorTest, OutOfRangeWriteNeverReachesElementZero) {
  Vector v;
  Fill(v, {10, 20, 30});
  v[7] = 99;
  EXPECT_EQ(LastErrorCode(), ERR_OUT_OF_VECTOR);
  EXPECT_EQ(Ints(v), (std::vector<int32_t>{10, 20, 30}));
  // The sink is reset on the next out-of-range access: what was written is
  // not read back.
  ClearErrors();
  EXPECT_EQ(v[5].GetLong(), 10);
}

TEST_F(VectorTest, OutOfRangeOnAnEmptyVectorGivesEmptyAndKeepsItEmpty) {
  Vector v;
  // With no element zero to copy, the sink itself is empty.
  Variable& got = v[0];
  EXPECT_EQ(LastErrorCode(), ERR_OUT_OF_VECTOR);
  EXPECT_EQ(got.GetType(), ZV_EMPTY);
  // This assignment lands in the sink, so the vector must gain neither a dimension nor an array.
  got = 5;
  EXPECT_EQ(v.GetDim(), 0);
  EXPECT_EQ(v.GetArray(), nullptr);
  ClearErrors();
  EXPECT_EQ(v[0].GetType(), ZV_EMPTY);
}

TEST_F(VectorTest, OutOfRangeCopyOfAStringLeavesTheElementAlone) {
  Vector v;
  FillText(v, {"first", "second"});
  Variable& got = v[2];
  EXPECT_EQ(Text(got), "first");
  // Reading v[0] is in range and leaves the sink alone, so got still refers to the copy. Differing
  // object pointers prove that the string was duplicated and is not shared.
  EXPECT_NE(got.GetObject(), v[0].GetObject());
  got = "overwritten";
  EXPECT_EQ(Texts(v), (std::vector<std::string>{"first", "second"}));
  // The sink outlives v and still owns the "overwritten" string, which would otherwise count as a
  // live object once the test ends.
  DrainSink();
}

// ------------------------------------------------------------ copy, move

TEST_F(VectorTest, CopiesAreDeepAndOwnTheirObjects) {
  Vector v;
  FillText(v, {"x", "y"});
  // Growing keeps the two strings and adds an empty element, which then takes an int, so the
  // copies below cover both heap and plain values.
  v.SetVector(3);
  v[2] = 7;
  Vector copy(v);
  EXPECT_EQ(Texts(copy), (std::vector<std::string>{"x", "y", "<8>"}));
  EXPECT_EQ(copy[2].GetLong(), 7);
  EXPECT_NE(copy[0].GetObject(), v[0].GetObject());
  EXPECT_TRUE(SelvesHold(copy));

  Vector target;
  // The target starts longer than the source and holds a string of its own, so Copy has to shrink
  // it and release old contents as well as take the new ones.
  Fill(target, {1, 2, 3, 4});
  target[3] = "old";
  target.Copy(v);
  EXPECT_EQ(Texts(target), (std::vector<std::string>{"x", "y", "<8>"}));
  EXPECT_TRUE(SelvesHold(target));
  // Copying onto itself must not release the elements before they are read.
  target.Copy(target);
  EXPECT_EQ(target.GetDim(), 3);

  Vector none;
  target.Copy(none);
  EXPECT_EQ(target.GetDim(), 0);
  EXPECT_EQ(target.GetArray(), nullptr);
}

TEST_F(VectorTest, MoveTakesTheArrayAndLeavesTheOtherEmpty) {
  Vector v;
  FillText(v, {"x"});
  // Kept so that the test can tell a handed-over array from a copied one. Since the elements stay
  // at the same addresses, their owners remain right after the move.
  Variable* array = v.GetArray();
  Vector target;
  Fill(target, {1, 2});
  target.Move(v);
  EXPECT_EQ(target.GetArray(), array);
  EXPECT_EQ(Texts(target), (std::vector<std::string>{"x"}));
  EXPECT_TRUE(SelvesHold(target));
  EXPECT_EQ(v.GetDim(), 0);
  EXPECT_EQ(v.GetArray(), nullptr);
}

// ------------------------------------------------------------ comparison

TEST_F(VectorTest, OrderingsOfIntVectors) {
  enum Op { LT, LE, GT, GE, EQ, NE };
  struct Case {
    std::vector<int32_t> a;
    Op op;
    std::vector<int32_t> b;
    int expected;
  };
  // The first differing pair decides, whatever the lengths: {1, 3} is above {1, 2, 9} because 3 >
  // 2. If one vector is a prefix of the other, the shorter is lower, so {1, 2} is below {1, 2, 0}.
  const Case cases[] = {
      {{1, 2}, LT, {1, 3}, 1},    {{1, 2}, LE, {1, 2, 0}, 1}, {{1, 5}, LE, {1, 0}, 0},
      {{1, 2}, GE, {1, 2}, 1},    {{1, 2}, LT, {1, 2}, 0},    {{1, 3}, GT, {1, 2, 9}, 1},
      {{1, 2}, GT, {1, 2, 0}, 0}, {{1, 2, 0}, GE, {1, 2}, 1}, {{}, LT, {0}, 1},
      {{}, LE, {}, 1},            {{-1}, LT, {0}, 1},         {{2, 0}, GE, {1, 9}, 1},
      {{1, 2}, EQ, {1, 2}, 1},    {{1, 2}, EQ, {1, 2, 3}, 0}, {{1, 2}, NE, {1, 3}, 1},
      {{}, EQ, {}, 1},
  };
  for (const Case& c : cases) {
    Vector a, b;
    Fill(a, c.a);
    Fill(b, c.b);
    int got = 0;
    switch (c.op) {
      case LT: got = a < b; break;
      case LE: got = a <= b; break;
      case GT: got = a > b; break;
      case GE: got = a >= b; break;
      case EQ: got = a == b; break;
      case NE: got = a != b; break;
    }
    // The distance from the start of the table gives the index of the failing case.
    EXPECT_EQ(got, c.expected) << "case " << (&c - cases);
  }
  // Vectors of unequal length are compared above, so an element read past the shorter one's end
  // would have left an error here.
  EXPECT_EQ(LastErrorCode(), 0);
}

TEST_F(VectorTest, CompareIsThreeWayOverMixedKinds) {
  struct Case {
    Variable a0, a1;
    Variable b0, b1;
    int compare;
    int equal;
  };
  const Case cases[] = {
      {Variable(1), Variable(2), Variable(1), Variable(3), -1, 0},
      {Variable(1), Variable(2.0f), Variable(1.0), Variable(2), 0, 1},            // numbers by value
      {Variable((unsigned char)200), Variable(), Variable(100), Variable(), 1, 0},  // char unsigned
      {Variable(ZV_STRING, "ab"), Variable(1), Variable(ZV_STRING, "abc"), Variable(1), -1, 0},
      {Variable(ZV_STRING, "ab"), Variable(1), Variable(ZV_STRING, "ab"), Variable(1), 0, 1},
      {Variable(), Variable(1), Variable(0), Variable(1), -1, 0},  // empty below everything
  };
  for (const Case& c : cases) {
    Vector a(2), b(2);
    a[0] = c.a0;
    a[1] = c.a1;
    b[0] = c.b0;
    b[1] = c.b1;
    EXPECT_EQ(a.Compare(b), c.compare) << "case " << (&c - cases);
    // Swapping the sides must flip the sign, which tests each pair of kinds in both orders from
    // one table row.
    EXPECT_EQ(b.Compare(a), -c.compare) << "case " << (&c - cases);
    EXPECT_EQ(a.Equal(b), c.equal) << "case " << (&c - cases);
    EXPECT_EQ(a.NotEqual(b), !c.equal) << "case " << (&c - cases);
  }
  // Both hold empty elements alone, so the common part is equal and the length decides.
  Vector shorter(1), longer(2);
  EXPECT_EQ(shorter.Compare(longer), -1);
  EXPECT_EQ(longer.Compare(shorter), 1);
  EXPECT_EQ(LastErrorCode(), 0);
}

// ------------------------------------------------------------ concatenation

TEST_F(VectorTest, ConcatAppendsElementsOrTheValueItself) {
  Vector v;
  Fill(v, {1});
  Variable five(5);
  // A value that is not a vector is appended as one element, and the return value is the new
  // dimension.
  EXPECT_EQ(v.vConcat(five), 2);
  Variable pair(ZV_VECTOR, 2);
  pair[0] = 7;
  pair[1] = "eight";
  // A vector is spliced in element by element, so the dimension goes from 2 to 4 and not to 3.
  EXPECT_EQ(v.vConcat(pair), 4);
  EXPECT_EQ(v[1].GetLong(), 5);
  EXPECT_EQ(v[2].GetLong(), 7);
  EXPECT_EQ(Text(v[3]), "eight");
  EXPECT_NE(v[3].GetObject(), pair[1].GetObject());
  EXPECT_TRUE(SelvesHold(v));

  // Moving takes the elements out of pair but leaves pair a vector of dimension 2 with empty
  // elements. The moving vInsert differs: it leaves the whole source variable empty.
  EXPECT_EQ(v.vMoveConcat(pair), 6);
  EXPECT_EQ(Text(v[5]), "eight");
  EXPECT_EQ(pair.GetDim(), 2);
  EXPECT_EQ(pair[1].GetType(), ZV_EMPTY);
  EXPECT_TRUE(SelvesHold(v));

  Variable none(ZV_VECTOR, 0);
  EXPECT_EQ(v.vConcat(none), 6);
}

TEST_F(VectorTest, ConcatOfAnElementOfItselfSurvivesTheGrowth) {
  Vector v;
  FillText(v, {"a", "b"});
  // The argument is a reference into the array that is about to grow. If growth relocates the
  // array, the value has to be found again at its new place before it is copied.
  EXPECT_EQ(v.vConcat(v[0]), 3);
  // Here the source is an element of v itself, so its old slot stays behind empty: {a, b, a}
  // becomes {a, <0>, a, b}.
  EXPECT_EQ(v.vMoveConcat(v[1]), 4);
  EXPECT_EQ(Texts(v), (std::vector<std::string>{"a", "<0>", "a", "b"}));
  EXPECT_TRUE(SelvesHold(v));
}

// A value whose heap object claims a vector part of the largest dimension,
// so that growing by it would overflow.
class HugeVectorPart : public Object {
 public:
  explicit HugeVectorPart(Variable* self) : Object(nullptr, self) {}
  int IsVector() const override { return 1; }
  // No elements stand behind this claimed dimension, so a caller has to refuse the growth before
  // it reads any of them.
  int32_t GetDim() const override { return kMaxVectorDim; }
};

TEST_F(VectorTest, GrowthBeyondTheLargestDimensionIsRefused) {
  Variable huge;
  // The object is given huge as its owner and then stored in that same variable, which keeps the
  // owner relation consistent.
  huge.SetRaw(ZV_OBJECT, (uint32_t)(uintptr_t) new HugeVectorPart(&huge), kTestClassID);
  struct Case {
    int which;  // 0 vConcat, 1 vInsert
  };
  for (Case c : {Case{0}, Case{1}}) {
    ClearErrors();
    Vector v;
    Fill(v, {1, 2});
    // The wanted dimension is 2 + kMaxVectorDim. Both operations must refuse it, return the old
    // dimension and leave the elements untouched.
    int32_t dim = c.which == 0 ? v.vConcat(huge) : v.vInsert(huge, 1, 0);
    EXPECT_EQ(dim, 2);
    EXPECT_EQ(LastErrorCode(), ERR_OUT_OF_MEMORY);
    EXPECT_EQ(Ints(v), (std::vector<int32_t>{1, 2}));
  }
  huge.Clear();
}

// ------------------------------------------------------------ insertion

TEST_F(VectorTest, InsertChecksThePositionAndShiftsTheRest) {
  struct Case {
    int32_t position;
    std::vector<int32_t> after;
    uint16_t error;
  };
  // Positions 0 to the dimension are valid, and the dimension itself appends: position 2 in {1, 2}
  // gives {1, 2, 7, 8}. Position 3 is refused.
  const Case cases[] = {
      {0, {7, 8, 1, 2}, 0},
      {1, {1, 7, 8, 2}, 0},
      {2, {1, 2, 7, 8}, 0},
      {3, {1, 2}, ERR_OUT_OF_VECTOR},
      {-1, {1, 2}, ERR_OUT_OF_VECTOR},
  };
  for (const Case& c : cases) {
    ClearErrors();
    Vector v;
    Fill(v, {1, 2});
    Variable pair(ZV_VECTOR, 2);
    pair[0] = 7;
    pair[1] = 8;
    EXPECT_EQ(v.vInsert(pair, c.position, 0), (int32_t)c.after.size());
    EXPECT_EQ(Ints(v), c.after) << c.position;
    EXPECT_EQ(LastErrorCode(), c.error) << c.position;
  }
}

TEST_F(VectorTest, InsertOfAnElementBeforeItselfFindsItShifted) {
  struct Case {
    int32_t source;
    int32_t position;
    std::vector<std::string> after;
  };
  // Opening the gap moves a source at or after the position. With {2, 0}, "c" shifts from index 2
  // to 3 and must be read there; with {1, 1} the source shifts out of the very slot being filled;
  // with {0, 3} it stays put.
  const Case cases[] = {
      {2, 0, {"c", "a", "b", "c"}},
      {1, 1, {"a", "b", "b", "c"}},
      {0, 3, {"a", "b", "c", "a"}},
  };
  for (const Case& c : cases) {
    Vector v;
    FillText(v, {"a", "b", "c"});
    EXPECT_EQ(v.vInsert(v[c.source], c.position, 0), 4);
    EXPECT_EQ(Texts(v), c.after) << c.source << " at " << c.position;
    EXPECT_TRUE(SelvesHold(v));
  }
}

TEST_F(VectorTest, MovingInsertEmptiesTheSource) {
  Vector v;
  Fill(v, {1, 2});
  Variable pair(ZV_VECTOR, 2);
  pair[0] = "x";
  pair[1] = "y";
  // The last argument selects moving. The strings change owner without a copy, so their objects
  // must name the new elements, and pair ends up empty as a whole.
  EXPECT_EQ(v.vInsert(pair, 1, 1), 4);
  EXPECT_EQ(Texts(v), (std::vector<std::string>{"<8>", "x", "y", "<8>"}));
  EXPECT_EQ(pair.GetType(), ZV_EMPTY);
  EXPECT_TRUE(SelvesHold(v));

  Variable text(ZV_STRING, "z");
  EXPECT_EQ(v.vInsertElem(text, 0, 1), 5);
  EXPECT_EQ(text.GetType(), ZV_EMPTY);
  EXPECT_EQ(Text(v[0]), "z");
  EXPECT_TRUE(SelvesHold(v));
}

TEST_F(VectorTest, InsertElemInsertsAVectorAsOneElement) {
  Vector v;
  Fill(v, {1, 2});
  Variable pair(ZV_VECTOR, 2);
  pair[0] = 7;
  // Unlike vInsert, this does not splice a vector: the pair becomes one nested element and the
  // dimension grows by 1.
  EXPECT_EQ(v.vInsertElem(pair, 1, 0), 3);
  EXPECT_EQ(v[1].GetType(), ZV_VECTOR);
  EXPECT_EQ(v[1].GetDim(), 2);
  EXPECT_EQ(v[1][0].GetLong(), 7);
  EXPECT_EQ(v[2].GetLong(), 2);
  // The dimension is 3, so 3 would still append, but 4 is out of range and changes nothing.
  EXPECT_EQ(v.vInsertElem(pair, 4, 0), 3);
  EXPECT_EQ(LastErrorCode(), ERR_OUT_OF_VECTOR);
  ClearErrors();
  // The source, the int 2, moves from index 2 to 3 when the gap opens at 0, so reading its old
  // slot would insert the nested vector instead.
  EXPECT_EQ(v.vInsertElem(v[2], 0, 0), 4);
  EXPECT_EQ(v[0].GetLong(), 2);
  EXPECT_TRUE(SelvesHold(v));
}

// ------------------------------------------------------------ replacement

TEST_F(VectorTest, ReplaceOverwritesWithoutGrowing) {
  struct Case {
    std::vector<int32_t> source;  // empty: the int 9 itself
    int32_t position;
    std::vector<int32_t> after;
    uint16_t error;
  };
  // Source elements that would pass the end are dropped: {4, 5, 6, 7} at position 1 of three
  // elements writes 4 and 5 only. The position must name an existing element, so 3 is refused here
  // although vInsert would append there.
  const Case cases[] = {
      {{4, 5, 6, 7}, 1, {1, 4, 5}, 0},
      {{4, 5}, 0, {4, 5, 3}, 0},
      {{}, 2, {1, 2, 9}, 0},
      {{4}, 3, {1, 2, 3}, ERR_OUT_OF_VECTOR},
      {{4}, -1, {1, 2, 3}, ERR_OUT_OF_VECTOR},
  };
  for (const Case& c : cases) {
    ClearErrors();
    Vector v;
    Fill(v, {1, 2, 3});
    Variable source(9);
    if (!c.source.empty()) {
      source.Init(ZV_VECTOR, (int32_t)c.source.size());
      for (size_t i = 0; i < c.source.size(); ++i) source[(int32_t)i] = c.source[i];
    }
    EXPECT_EQ(v.vReplace(source, c.position, 0), 3);
    EXPECT_EQ(Ints(v), c.after) << c.position;
    EXPECT_EQ(LastErrorCode(), c.error) << c.position;
  }
}

TEST_F(VectorTest, ReplaceByMoveReleasesTheSource) {
  Vector v;
  FillText(v, {"a", "b", "c"});
  Variable pair(ZV_VECTOR, 2);
  pair[0] = "x";
  pair[1] = "y";
  EXPECT_EQ(v.vReplace(pair, 1, 1), 3);
  EXPECT_EQ(Texts(v), (std::vector<std::string>{"a", "x", "y"}));
  EXPECT_EQ(pair.GetType(), ZV_EMPTY);
  EXPECT_TRUE(SelvesHold(v));
  // The source lies in the vector being changed and is copied, so "y" stays at index 2 and index 0
  // receives a string object of its own.
  EXPECT_EQ(v.vReplace(v[2], 0, 0), 3);
  EXPECT_EQ(Texts(v), (std::vector<std::string>{"y", "x", "y"}));
  EXPECT_NE(v[0].GetObject(), v[2].GetObject());
}

// ------------------------------------------------------------ removal

TEST_F(VectorTest, RemoveChecksTheRangeAndClosesTheGap) {
  struct Case {
    int32_t position, count;
    std::vector<int32_t> after;
    uint16_t error;
  };
  // Removing nothing at position 4, just past the last element, is allowed, but position 5 is
  // refused even with count 0. The INT32_MAX rows need a check that does not add the two numbers,
  // since 2 + INT32_MAX does not fit in an int32_t.
  const Case cases[] = {
      {1, 2, {1, 4}, 0},
      {0, 1, {2, 3, 4}, 0},
      {3, 1, {1, 2, 3}, 0},
      {0, 4, {}, 0},
      {4, 0, {1, 2, 3, 4}, 0},
      {2, 5, {1, 2, 3, 4}, ERR_OUT_OF_VECTOR},
      {-1, 1, {1, 2, 3, 4}, ERR_OUT_OF_VECTOR},
      {1, -1, {1, 2, 3, 4}, ERR_OUT_OF_VECTOR},
      {5, 0, {1, 2, 3, 4}, ERR_OUT_OF_VECTOR},
      {2, INT32_MAX, {1, 2, 3, 4}, ERR_OUT_OF_VECTOR},
      {INT32_MAX, 2, {1, 2, 3, 4}, ERR_OUT_OF_VECTOR},
  };
  for (const Case& c : cases) {
    ClearErrors();
    Vector v;
    Fill(v, {1, 2, 3, 4});
    EXPECT_EQ(v.vRemove(c.position, c.count), (int32_t)c.after.size());
    EXPECT_EQ(Ints(v), c.after) << c.position << "," << c.count;
    EXPECT_EQ(LastErrorCode(), c.error) << c.position << "," << c.count;
    if (c.after.empty()) {
      EXPECT_EQ(v.GetArray(), nullptr);
    }
  }
}

TEST_F(VectorTest, RemoveOfManyElementsRepointsTheRest) {
  Vector v;
  v.SetVector(40);
  for (int32_t i = 0; i < 40; ++i) v[i] = std::to_string(i).c_str();
  // Indices 5 to 34 go, and "35" slides down to index 5. The five moved strings then need their
  // owners updated.
  EXPECT_EQ(v.vRemove(5, 30), 10);
  std::vector<std::string> expected = {"0", "1", "2", "3", "4", "35", "36", "37", "38", "39"};
  EXPECT_EQ(Texts(v), expected);
  EXPECT_TRUE(SelvesHold(v));
}

// ------------------------------------------------------------ release

// A script object whose destructor removes an element of a vector, as a
// script destructor may, and notes its own release.
class RemovingInstance : public Object {
 public:
  // A negative victim means that the instance removes nothing. Target and released are borrowed
  // pointers, so both must still be alive when the instance is destroyed.
  RemovingInstance(Variable* self, int id, Vector* target, int32_t victim, std::vector<int>* released)
      : Object(nullptr, self), Id(id), Target(target), Victim(victim), Released(released) {}
  ~RemovingInstance() override {
    Released->push_back(Id);
    // This call re-enters the vector while one of its own operations may still be releasing
    // elements, which is the situation the tests below set up.
    if (Victim >= 0) Target->vRemove(Victim, 1);
  }

 private:
  int Id;
  Vector* Target;
  int32_t Victim;
  std::vector<int>* Released;
};

// Fills v with n instances 0..n-1; instance `remover` removes the element
// at index `victim` when it is released.
void FillRemovers(Vector& v, int n, int remover, int32_t victim, std::vector<int>* released) {
  // The vector gets its full size before any instance is made, because each instance is told the
  // address of its slot and later growth could move the slots.
  v.SetVector(n);
  for (int i = 0; i < n; ++i) {
    Variable& slot = v.GetArray()[i];
    Object* o = new RemovingInstance(&slot, i, &v, i == remover ? victim : -1, released);
    slot.SetRaw(ZV_OBJECT, (uint32_t)(uintptr_t)o, kTestClassID);
  }
}

TEST_F(VectorTest, ReleasingEveryElementOnceWhileADestructorRemovesAnother) {
  struct Case {
    int remover;
    int32_t victim;
  };
  // The pairs cover a remover before its victim, one after it, and {1, 1}, where the victim index
  // is the remover's own.
  const Case cases[] = {{0, 3}, {3, 1}, {4, 0}, {1, 1}, {2, 4}};
  for (const Case& c : cases) {
    // Declared outside the inner block so that it outlives v, whose elements write to it from
    // their destructors.
    std::vector<int> released;
    {
      Vector v;
      FillRemovers(v, 5, c.remover, c.victim, &released);
      v.Clear();
      EXPECT_EQ(v.GetDim(), 0);
      EXPECT_EQ(v.GetArray(), nullptr);
    }
    // Release order is not part of the check. Sorting keeps duplicates, so an instance released
    // twice shows up as a repeated number and a leaked one as a gap.
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (std::vector<int>{0, 1, 2, 3, 4})) << c.remover << " removes " << c.victim;
  }
  EXPECT_EQ(LiveObjects(), 0);
}

TEST_F(VectorTest, ShrinkingAndRemovingSurviveDestructorsThatEditTheVector) {
  {
    std::vector<int> released;
    // Declared after released, so it is destroyed first and the surviving instances can still
    // record their release.
    Vector v;
    FillRemovers(v, 6, 4, 0, &released);  // 4 goes when shrinking to 3, and takes 0 with it
    v.SetVector(3);
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (std::vector<int>{0, 3, 4, 5}));
    // The dimension is the 3 that was asked for, although four of the six instances are gone. Just
    // 1 and 2 survive, so the third element holds no instance.
    EXPECT_EQ(v.GetDim(), 3);
    EXPECT_TRUE(SelvesHold(v));
  }
  {
    std::vector<int> released;
    Vector v;
    FillRemovers(v, 6, 2, 0, &released);  // removing 1..2 releases 2, which removes 0
    // The return value counts the nested removal too: 6 elements less the 2 requested less the 1
    // removed by the destructor gives 3.
    EXPECT_EQ(v.vRemove(1, 2), 3);
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(v.GetDim(), 3);
    EXPECT_TRUE(SelvesHold(v));
  }
  EXPECT_EQ(LiveObjects(), 0);
}

// ------------------------------------------------------------ VVector

TEST_F(VectorTest, VVectorIsAVectorObjectOfTheInstanceSize) {
  Variable owner;
  VVector* o = new VVector(3, &owner);
  owner.SetRaw(ZV_VECTOR, (uint32_t)(uintptr_t)o, CID_VECTOR);
  EXPECT_EQ(o->IsVector(), 1);
  EXPECT_EQ(o->GetDim(), 3);
  (*o)[1] = 4;
  EXPECT_EQ(o->GetArray()[1].GetLong(), 4);
  // The resize is made on the object but read back through owner, showing that the variable takes
  // its dimension from the object.
  o->SetVector(5);
  EXPECT_EQ(owner.GetDim(), 5);
  EXPECT_EQ(o->GetClassField(), nullptr);
  owner.Clear();
}

TEST_F(VectorTest, ClearedVectorWithPointersBecomesADump) {
  Variable v(ZV_VECTOR, 2);
  v[0] = "a";
  // This pointer to v is what keeps the object from simply disappearing when v is cleared.
  Variable p(&v);
  // Saved beforehand because v is empty after Clear and can no longer lead to the object.
  Object* o = v.GetObject();
  v.Clear();
  EXPECT_EQ(v.GetType(), ZV_EMPTY);
  EXPECT_TRUE(o->IsCleared());
  EXPECT_EQ(Services.Calls.RebuildAsDump, 1);
  // The object is rebuilt at the same address, so the existing pointer stays valid. Its owner is
  // now a variable of type ZV_OBJECT with class CID_DUMP, no longer v.
  EXPECT_EQ(p.GetObject(), o);
  EXPECT_EQ(o->GetSelf()->GetType(), ZV_OBJECT);
  EXPECT_EQ(o->GetSelf()->GetStoredClassID(), CID_DUMP);
  p.Clear();
  EXPECT_TRUE(Services.Deleted.empty());
}

}  // namespace
