// pwArray<T>: extremes, the median, linear and binary search with insertion,
// sign clipping, and the byte image with its checked reader.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "ArrayTestSupport.h"
#include "NumTestSupport.h"
#include "pwArray.h"
#include "pwString.h"

namespace {

// Exercises the searching, clipping and serialising methods of the one-dimensional array on int,
// short, double, complex and vector elements. Case tables hold the input beside the expected
// result and, where a method reorders or inserts, the expected contents afterwards. The image
// tests write an array as a four-byte count followed by its elements and read it back with and
// without a stated buffer length. Refused reads are followed by a look at the old contents, which
// must have survived.
typedef pwArray<int> Ints;
typedef pwArray<double> Doubles;
typedef std::vector<int> V;
typedef std::vector<unsigned char> Bytes;

Ints I(std::initializer_list<int> values) { return MakeArray<Ints>(values); }

TEST(ArraySearchTest, MedianCases) {
  struct Case {
    V before;
    int median;
    V after;
  } cases[] = {
      {{5, 1, 4, 2}, 2, {1, 2, 4, 5}},
      {{9, 8, 7, 6, 5}, 7, {5, 6, 7, 8, 9}},
      {{3}, 3, {3}},
  };
  // For an even length the lower middle element is the answer, index (4 - 1) / 2 = 1 in the first
  // case. Median works in place, so the order of the elements changes too.
  for (const Case& c : cases) {
    Ints a;
    a.Set(static_cast<int>(c.before.size()));
    std::copy(c.before.begin(), c.before.end(), a.begin());
    EXPECT_EQ(a.Median(), c.median);
    EXPECT_EQ(Values(a), c.after);
  }
  Ints empty;
  EXPECT_EQ(BadParametersText([&] { empty.Median(); }), Invalid("Lenght of array is equl zero."));
  Ints owner = I({1, 2});
  Ints none;
  // A window of length 0 onto a block that has elements is refused just like an array without a
  // block.
  none.SetSubWindow(owner, 1, 0);
  EXPECT_EQ(BadParametersText([&] { none.Median(); }), Invalid("Lenght of array is equl zero."));
}

TEST(ArraySearchTest, MedianPartitionsArraysWithManyEqualElements) {
  uint32_t seed = 12345;
  for (int n = 1; n <= 24; ++n) {
    for (int trial = 0; trial < 40; ++trial) {
      Ints a(n);
      for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Only five different values occur, which forces many ties. The higher bits are taken
        // because the low bits of such a generator repeat quickly, and unsigned arithmetic makes
        // the overflow well defined.
        a[i] = static_cast<int>((seed >> 16) % 5);
      }
      V sorted = Values(a);
      std::sort(sorted.begin(), sorted.end());
      int k = (n - 1) / 2;
      ASSERT_EQ(a.Median(), sorted[k]) << n;
      // Only a partition is required: nothing larger before the median, nothing smaller after it.
      // Sorting the result then shows that no element was lost or doubled.
      V after = Values(a);
      for (int i = 0; i < k; ++i) ASSERT_LE(after[i], after[k]);
      for (int i = k + 1; i < n; ++i) ASSERT_GE(after[i], after[k]);
      std::sort(after.begin(), after.end());
      ASSERT_EQ(after, sorted);
    }
  }
}

TEST(ArraySearchTest, Extremes) {
  // Among equal extremes the first index is returned.
  EXPECT_EQ(I({1, 5, 5}).MaxIndex(), 1);
  EXPECT_EQ(I({2, 1, 1}).MinIndex(), 1);
  EXPECT_EQ(I({4}).Max(), 4);
  EXPECT_EQ(I({4, -3}).Min(), -3);
  const std::string zero = Invalid("Array length is zero.");
  Ints empty;
  EXPECT_EQ(BadParametersText([&] { empty.MaxIndex(); }), zero);
  EXPECT_EQ(BadParametersText([&] { empty.MinIndex(); }), zero);
  EXPECT_EQ(BadParametersText([&] { empty.Max(); }), zero);
  EXPECT_EQ(BadParametersText([&] { empty.Min(); }), zero);

  EXPECT_EQ(Values(I({1, 5}).Max(I({3, 2}))), V({3, 5}));
  EXPECT_EQ(Values(I({1, 5}).Min(I({3, 2}))), V({1, 2}));
  EXPECT_EQ(BadParametersText([] { I({1, 5}).Max(I({1, 2, 3})); }), Invalid("Different range"));
  EXPECT_EQ(BadParametersText([] { I({1, 5}).Min(I({1, 2, 3})); }), Invalid("Different range"));
  // Two empty arrays have equal lengths, so the element-wise form gives an empty result where the
  // single extreme is refused.
  EXPECT_EQ(empty.Max(empty).Len(), 0);

  typedef pwArray<pwVec2> Vectors;
  EXPECT_EQ(MakeArray<Vectors>({pwVec2(1, 1), pwVec2(2, 0), pwVec2(3, 3)}).MaxIndex(), 2);
  // One vector is greater only if both components are, so (2, 0) does not displace (1, 1), while
  // (3, 3) above does.
  EXPECT_EQ(MakeArray<Vectors>({pwVec2(1, 1), pwVec2(2, 0)}).MaxIndex(), 0);
  Vectors m = MakeArray<Vectors>({pwVec2(1, 1)}).Max(MakeArray<Vectors>({pwVec2(0, 2)}));
  EXPECT_TRUE(m[0] == pwVec2(0, 2));  // a[0] is not greater in both components
}

TEST(ArraySearchTest, LinearSearch) {
  EXPECT_EQ(I({1, 3, 3}).Find(3), 1);
  EXPECT_EQ(I({1, 3, 3}).Find(4), -1);
  EXPECT_EQ(Ints().Find(0), -1);
}

TEST(ArraySearchTest, BinarySearch) {
  struct Case {
    V array;
    int value, order, expected;
  } cases[] = {
      {{1, 3, 5, 7}, 5, 1, 2}, {{1, 3, 5, 7}, 4, 1, -1}, {{1, 3, 5, 7}, 1, 1, 0}, {{1, 3, 5, 7}, 7, 1, 3},
      {{7, 5, 3, 1}, 3, 0, 2}, {{7, 5, 3, 1}, 8, 0, -1}, {{2, 2, 2, 2, 2}, 2, 1, 2}, {{}, 2, 1, -1},
  };
  for (const Case& c : cases) {
    Ints a;
    if (!c.array.empty()) a.Set(static_cast<int>(c.array.size()));
    std::copy(c.array.begin(), c.array.end(), a.begin());
    // Order 1 means ascending and 0 descending. Among equal elements the result is the one the
    // halving meets first, the middle index 2 of five, and not the first as in the linear search.
    EXPECT_EQ(a.FindB(c.value, c.order), c.expected) << c.value;
  }
}

TEST(ArraySearchTest, InsertIfNotExist) {
  struct Case {
    V before;
    int value, order, index, found;
    V after;
  } cases[] = {
      {{1, 3, 5, 7}, 4, 1, 2, 0, {1, 3, 4, 5, 7}}, {{1, 3, 5, 7}, 5, 1, 2, 1, {1, 3, 5, 7}},
      {{1, 3}, 0, 1, 0, 0, {0, 1, 3}},             {{1, 3, 5, 7}, 8, 1, 4, 0, {1, 3, 5, 7, 8}},
      {{}, 9, 1, 0, 0, {9}},                       {{7, 5, 3}, 4, 0, 2, 0, {7, 5, 4, 3}},
  };
  for (const Case& c : cases) {
    Ints a;
    if (!c.before.empty()) a.Set(static_cast<int>(c.before.size()));
    std::copy(c.before.begin(), c.before.end(), a.begin());
    // Starting from -1 shows that the call sets the flag in both outcomes, to 0 or to 1.
    int found = -1;
    // The result is the index where the value stands afterwards, whether it was found or inserted:
    // 4 goes between 3 and 5 at index 2, and 8 is appended at index 4.
    EXPECT_EQ(a.InsertIfNotExistB(c.value, found, c.order), c.index) << c.value;
    EXPECT_EQ(found, c.found) << c.value;
    EXPECT_EQ(Values(a), c.after) << c.value;
  }
  Ints sorted;
  int found;
  // Nine values go in, but the second 1 and the second 5 are found and not inserted, so seven
  // remain.
  for (int v : {5, 1, 4, 1, 9, 2, 6, 5, 3}) sorted.InsertIfNotExistB(v, found, 1);
  EXPECT_EQ(Values(sorted), V({1, 2, 3, 4, 5, 6, 9}));
  sorted.InsertIfNotExistB(sorted[0], found, 1);  // a value inside the array itself
  EXPECT_EQ(found, 1);
}

TEST(ArraySearchTest, SignClipping) {
  Doubles d = MakeArray<Doubles>({-1.0, 0.0, 2.0});
  // Elements on the wrong side of zero become zero in a new array; the source is compared below
  // and is unchanged.
  EXPECT_EQ(Values(d.GetNoPositive()), std::vector<double>({-1, 0, 0}));
  EXPECT_EQ(Values(d.GetNoNegative()), std::vector<double>({0, 0, 2}));
  EXPECT_EQ(Values(d), std::vector<double>({-1, 0, 2}));
  pwArray<unsigned char> u = MakeArray<pwArray<unsigned char>>({(unsigned char)0, (unsigned char)3});
  // An unsigned element cannot be negative, so removing the positive ones leaves zeros only.
  EXPECT_EQ(Values(u.GetNoPositive()), Bytes({0, 0}));
  EXPECT_EQ(Values(u.GetNoNegative()), Bytes({0, 3}));
  pwArray<pwComplex> c = MakeArray<pwArray<pwComplex>>({pwComplex(1, -1), pwComplex(0, 0)});
  pwArray<pwComplex> cp = c.GetNoPositive(), cn = c.GetNoNegative();
  // The complex value (1, -1) counts as positive and is cleared, whereas the vector (1, -2) below
  // has mixed signs, counts as neither, and passes through both calls.
  EXPECT_TRUE(cp[0] == pwComplex(0, 0) && cp[1] == pwComplex(0, 0));
  EXPECT_TRUE(cn[0] == pwComplex(1, -1));
  pwArray<pwVec2> v = MakeArray<pwArray<pwVec2>>({pwVec2(1, 2), pwVec2(1, -2), pwVec2(-1, -2)});
  pwArray<pwVec2> vp = v.GetNoPositive(), vn = v.GetNoNegative();
  EXPECT_TRUE(vp[0] == pwVec2(0, 0) && vp[1] == pwVec2(1, -2) && vp[2] == pwVec2(-1, -2));
  EXPECT_TRUE(vn[0] == pwVec2(1, 2) && vn[1] == pwVec2(1, -2) && vn[2] == pwVec2(0, 0));
  EXPECT_EQ(Ints().GetNoPositive().GetMem(), nullptr);
}

// The buffer is sized by MemSize and the count from ToMem is compared with it, so a disagreement
// between the two shows up at once.
template <class A>
Bytes Image(const A& a) {
  Bytes bytes(a.MemSize());
  EXPECT_EQ(a.ToMem(bytes.data()), a.MemSize());
  return bytes;
}

TEST(ArraySearchTest, ImagesOfShortsComplexesAndEmptyArrays) {
  pwArray<short> s = MakeArray<pwArray<short>>({short(1), short(-2)});
  EXPECT_EQ(s.MemSize(), 8);
  // The count 2 takes four bytes and each short two, low byte first, which makes 4 + 2 * 2 = 8; -2
  // is stored as FE FF.
  EXPECT_EQ(Image(s), Bytes({0x02, 0, 0, 0, 0x01, 0x00, 0xFE, 0xFF}));
  EXPECT_EQ(Image(pwArray<short>()), Bytes({0, 0, 0, 0}));

  pwArray<pwComplex> c = MakeArray<pwArray<pwComplex>>({pwComplex(1, 2)});
  Bytes expected(20);
  const int32_t one = 1;
  const double parts[2] = {1.0, 2.0};
  memcpy(expected.data(), &one, 4);
  // The doubles follow the count directly, without padding up to a multiple of 8, so they are
  // copied as bytes to offset 4.
  memcpy(expected.data() + 4, parts, 16);
  EXPECT_EQ(Image(c), expected);
  // Two doubles for each vector: 4 + 3 * 16 = 52.
  EXPECT_EQ(pwArray<pwVec2>(3).MemSize(), 52);
}

TEST(ArraySearchTest, ReadingAnImage) {
  Bytes image = {0x02, 0, 0, 0, 0x01, 0x00, 0xFE, 0xFF};
  pwArray<short> viewed = MakeArray<pwArray<short>>({short(7), short(8), short(9)});
  pwArray<short> window;
  window.SetSubWindow(viewed, 1, 2);
  // The count equals the window's length, so the elements are written through into the viewed
  // array, whose first element lies outside the window and stays 7.
  EXPECT_EQ(window.FromMem(image.data()), 8);
  EXPECT_EQ(Values(viewed), std::vector<short>({7, 1, -2}));

  pwArray<short> three = MakeArray<pwArray<short>>({short(7), short(8), short(9)});
  short* old = three.GetPointer();
  // Here the count 2 differs from the length 3, so the array takes a new block.
  EXPECT_EQ(three.FromMem(image.data(), 8), 8);
  EXPECT_EQ(Values(three), std::vector<short>({1, -2}));
  EXPECT_NE(three.GetPointer(), old);

  Bytes empty = {0, 0, 0, 0};
  // A count of zero is a valid image: four bytes are consumed and the block is given up.
  EXPECT_EQ(three.FromMem(empty.data()), 4);
  EXPECT_EQ(three.GetMem(), nullptr);
  EXPECT_EQ(three.Len(), 0);

  // A round trip, with bytes to spare behind the image.
  pwArray<pwVec2> points = MakeArray<pwArray<pwVec2>>({pwVec2(1, 2), pwVec2(-3, 0.5)});
  Bytes bytes = Image(points);
  bytes.push_back(0xAA);
  pwArray<pwVec2> back;
  // The result is the number of bytes consumed, 4 + 2 * 16 = 36, not the 37 available, so a caller
  // can go on reading behind the image.
  EXPECT_EQ(back.FromMem(bytes.data(), static_cast<int>(bytes.size())), 36);
  EXPECT_EQ(back == points, 1);
}

TEST(ArraySearchTest, CheckedReaderRefusesImagesItsBytesCannotHold) {
  const std::string shortImage = Invalid("pwArray<T>::FromMem : image exceeds the buffer");
  struct Case {
    Bytes image;
    int available;
    std::string text;
  } cases[] = {
      {{}, 0, shortImage},
      {{2, 0, 0}, 3, shortImage},
      {{2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0}, 11, shortImage},  // two ints need 12 bytes
      {{2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}, 8, shortImage},
      {{0xFF, 0xFF, 0xFF, 0x7F}, 4, shortImage},  // two thousand million elements
      {{0xFF, 0xFF, 0xFF, 0xFF}, 4, Invalid("pwNewWithRef : n <= 0 ")},
      {{0, 0, 0, 0}, -1, shortImage},
  };
  for (const Case& c : cases) {
    Ints a = I({5, 6});
    int* block = a.GetPointer();
    Bytes image = c.image;
    // The padding puts real bytes behind the stated length, so the refusal has to come from the
    // length argument alone. It also gives the empty image a buffer to point to.
    image.resize(16);
    EXPECT_EQ(BadParametersText([&] { a.FromMem(image.data(), c.available); }), c.text) << c.available;
    // The same address shows that the refusal came before the old block was replaced.
    EXPECT_EQ(a.GetPointer(), block);
    EXPECT_EQ(Values(a), V({5, 6}));
  }
}

TEST(ArraySearchTest, StringsReadTheirImageThroughTheCheckedReader) {
  Bytes image = {3, 0, 0, 0, 'a', 'b', 'c'};
  pwString s;
  // The count 3 needs 4 + 3 = 7 bytes, so 6 is one short and the string stays empty.
  EXPECT_EQ(BadParametersText([&] { s.FromMem(image.data(), 6); }),
            Invalid("pwArray<T>::FromMem : image exceeds the buffer"));
  EXPECT_EQ(s.Len(), 0);
  EXPECT_EQ(s.FromMem(image.data(), 7), 7);
  EXPECT_TRUE(s == "abc");
}

TEST(ArraySearchTest, TrustedReaderRefusesCountsNoImageCanHave) {
  // A count whose image would pass 2 GB is refused before anything is
  // allocated; a negative one before the old block is given back.
  Bytes huge = {0xFF, 0xFF, 0xFF, 0x3F, 0, 0, 0, 0};
  Doubles a = MakeArray<Doubles>({1.0});
  // This overload gets no length, so only the count can be judged: 0x3FFFFFFF doubles would take
  // more than 8 thousand million bytes.
  EXPECT_EQ(BadParametersText([&] { a.FromMem(huge.data()); }),
            Invalid("pwArray<T>::FromMem : image exceeds the buffer"));
  // Read as a signed number with the low byte first, these bytes are -2.
  Bytes negative = {0xFE, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(BadParametersText([&] { a.FromMem(negative.data()); }), Invalid("pwNewWithRef : n <= 0 "));
  EXPECT_EQ(Values(a), std::vector<double>({1.0}));
}

}  // namespace
