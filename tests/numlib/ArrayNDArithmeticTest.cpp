// pwArrayND<T>: arithmetic in place, equality, extremes, the median and the
// memory image.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "ArrayNDTestSupport.h"
#include "NumTestSupport.h"

namespace {

// Checks pwArrayND where it changes elements in place, compares them, picks extremes or the
// median, and converts itself to and from bytes. Arrays are built dense, then often seen through
// Set, Flip, SwapAxis or SetSubWindow, so that strided views take the same paths as dense blocks.
// Presented reads the elements back in iteration order. Refusals are captured as text, and many
// tests then read the target again to show what the refusal left behind. The image tests write
// arrays out with Image and build the expected or malformed bytes with Words.
typedef pwArrayND<int> A;

TEST(ArrayNDArithmeticTest, IntegerArithmeticWrapsAndTruncates) {
  pwArrayND<unsigned char> u8 = Make<unsigned char>({1}, {200});
  // 200 + 100 is 300, which an unsigned char keeps as 300 - 256 = 44.
  u8 += 100;
  EXPECT_EQ(u8.front(), 44);
  pwArrayND<short> i16 = Make<short>({1}, {-32768});
  i16 /= -1;
  EXPECT_EQ(i16.front(), -32768);
  A i32 = Make<int>({2}, {7, INT32_MIN});
  // Quotients truncate toward zero, so 7 / -2 is -3 and not -4.
  i32 /= -2;
  EXPECT_EQ(Presented(i32), (std::vector<int>{-3, 1 << 30}));
  A smallest = Make<int>({1}, {INT32_MIN});
  // The true quotient, 2147483648, does not fit an int, and a plain C++ division here would be
  // undefined. The operator has to handle a divisor of -1 so that the smallest value comes back
  // unchanged.
  smallest /= -1;
  EXPECT_EQ(smallest.front(), INT32_MIN);
  pwArrayND<unsigned int> u32 = Make<unsigned int>({1}, {7});
  u32 /= 2;
  EXPECT_EQ(u32.front(), 3u);
  pwArrayND<unsigned short> u16 = Make<unsigned short>({2}, {65535, 3});
  u16 *= 2;
  EXPECT_EQ(Presented(u16), (std::vector<unsigned short>{65534, 6}));
  pwArrayND<float> f = Make<float>({1}, {1});
  // Only integer divisors of zero are refused; a floating-point one follows IEEE rules and gives
  // infinity.
  f /= 0.0f;
  EXPECT_TRUE(isinf(f.front()));
}

// An integer divisor of zero is refused before anything is written, in the
// library's own words instead of a trap.
TEST(ArrayNDArithmeticTest, IntegerDivisionByZeroIsRefused) {
  A a = Make<int>({3}, {6, 8, 10});
  EXPECT_EQ(BadParametersText([&] { a /= 0; }), Invalid("Divide by zero."));
  // The zero sits second on purpose: had the division begun before the divisors were checked, the
  // first element would already be 6 / 2 = 3.
  EXPECT_EQ(BadParametersText([&] { a /= Make<int>({3}, {2, 0, 2}); }), Invalid("Divide by zero."));
  EXPECT_EQ(Presented(a), (std::vector<int>{6, 8, 10}));
  pwArrayND<unsigned char> b = Make<unsigned char>({2}, {1, 2});
  EXPECT_EQ(BadParametersText([&] { b /= 0; }), Invalid("Divide by zero."));
  // A divisor that views the array itself and reaches 0 during the walk.
  A c = Make<int>({2}, {1, 2});
  A reversed;
  // Set makes reversed a view of c's own elements, so after the flip it presents 2, 1. The first
  // step stores 1 / 2 = 0 in c, and the second step then finds that 0 as its divisor. No check
  // made beforehand could see it.
  reversed.Set(c);
  reversed.Flip(0);
  EXPECT_EQ(BadParametersText([&] { c /= reversed; }), Invalid("Divide by zero."));
  // The first quotient stays written, so a refusal in mid-walk does not restore the array.
  EXPECT_EQ(c.front(), 0);
}

TEST(ArrayNDArithmeticTest, ArrayOperandsAndTheirRefusals) {
  A a = Make<int>({2, 2}, {1, 2, 3, 4});
  a += a;
  EXPECT_EQ(Presented(a), (std::vector<int>{2, 4, 6, 8}));
  a -= Make<int>({2, 2}, {1, 1, 1, 1});
  a *= Make<int>({2, 2}, {2, 2, 2, 2});
  EXPECT_EQ(Presented(a), (std::vector<int>{2, 6, 10, 14}));
  a /= Make<int>({2, 2}, {2, 3, 5, 7});
  EXPECT_EQ(Presented(a), (std::vector<int>{1, 2, 2, 2}));
  // The operand has four elements as well, but extents must agree axis by axis; an equal element
  // count is not enough.
  EXPECT_EQ(BadParametersText([&] { a += Make<int>({4, 1}); }), Invalid("Different range"));
  EXPECT_EQ(BadParametersText([&] { a += Make<int>({4}); }), Invalid("Different dimension"));
  A none;
  EXPECT_EQ(BadParametersText([&] { none += none; }), Invalid("pwNewWithRef : n <= 0 "));
  EXPECT_EQ(BadParametersText([&] { none += 1; }), Invalid("pwNewWithRef : n <= 0 "));
  // A value that is one of the elements is read afresh at every element.
  A b = Make<int>({3}, {2, 5, 7});
  // The argument refers to the first element, which becomes 2 + 2 = 4 before the others are
  // reached, giving 5 + 4 = 9 and 7 + 4 = 11.
  b += b.front();
  EXPECT_EQ(Presented(b), (std::vector<int>{4, 9, 11}));
}

TEST(ArrayNDArithmeticTest, EqualityIgnoresStrides) {
  A a = Make<int>({3}, {1, 2, 3});
  A flipped;
  flipped.Set(a);
  flipped.Flip(0);
  EXPECT_EQ(flipped == Make<int>({3}, {3, 2, 1}), 1);
  EXPECT_EQ(flipped != Make<int>({3}, {3, 2, 1}), 0);
  // Unlike the arithmetic operators, comparison answers 0 for differing extents or dimensions
  // instead of refusing.
  EXPECT_EQ(Make<int>({2, 2}, {1, 2, 3, 4}) == Make<int>({4, 1}, {1, 2, 3, 4}), 0);
  EXPECT_EQ(Make<int>({2, 2}, {1, 2, 3, 4}) == Make<int>({4}, {1, 2, 3, 4}), 0);
  EXPECT_EQ(a == Make<int>({3}, {1, 2, 4}), 0);
}

TEST(ArrayNDArithmeticTest, MinMaxAndTheirRefusal) {
  A one = Make<int>({1}, {5});
  EXPECT_EQ(one.Min(), 5);
  EXPECT_EQ(one.Max(), 5);
  A a = Make<int>({2, 3}, {4, -2, 9, 0, 9, -2});
  int lo = 0, hi = 0;
  a.MinAndMax(lo, hi);
  EXPECT_EQ(lo, -2);
  EXPECT_EQ(hi, 9);
  EXPECT_EQ(a.Min(), -2);
  EXPECT_EQ(a.Max(), 9);
  A none;
  // A marker value that shows the refused MinAndMax writes nothing to lo.
  lo = hi = 77;
  EXPECT_EQ(BadParametersText([&] { none.Min(); }), Invalid("ArrayND range is empty."));
  EXPECT_EQ(BadParametersText([&] { none.Max(); }), Invalid("ArrayND range is empty."));
  EXPECT_EQ(BadParametersText([&] { none.MinAndMax(lo, hi); }), Invalid("ArrayND range is empty."));
  EXPECT_EQ(lo, 77);
}

TEST(ArrayNDArithmeticTest, MedianIsTheLowerMiddleElement) {
  struct {
    std::vector<int> values;
    int median;
  } cases[] = {
      {{5, 1, 4, 2}, 2}, {{5, 1, 4, 2, 3}, 3}, {{7}, 7}, {{2, 2, 2, 1}, 2}, {{3, 1, 2, 6, 5, 4}, 3},
  };
  for (auto& c : cases) {
    pwArrayND<int> a(Ints({static_cast<int>(c.values.size())}));
    std::copy(c.values.begin(), c.values.end(), a.GetPointer());
    EXPECT_EQ(a.Median(), c.median);
    // The selection must not reorder the array it reads.
    EXPECT_EQ(Presented(a), c.values);
  }
  // Compared as signed, 0xffffffff would rank as -1 and the median would be 1, as in the signed
  // case below.
  pwArrayND<unsigned int> u = Make<unsigned int>({3}, {0xffffffffu, 1, 2});
  EXPECT_EQ(u.Median(), 2u);
  A s = Make<int>({3}, {-1, 1, 2});
  EXPECT_EQ(s.Median(), 1);
  // NaN ranks above every number.
  pwArrayND<double> d = Make<double>({3}, {NAN, 1, 2});
  EXPECT_EQ(d.Median(), 2.0);
  A none;
  EXPECT_EQ(BadParametersText([&] { none.Median(); }), Invalid("pwNewWithRef : n <= 0 "));
}

template <class T>
class ArrayNDMedianTest : public ::testing::Test {};
typedef ::testing::Types<unsigned char, short, unsigned short, int, unsigned int, float, double> ElementTypes;
TYPED_TEST_SUITE(ArrayNDMedianTest, ElementTypes);

// The selection against std::nth_element on random arrays, with few and with
// many repeated values, dense and seen through a window.
TYPED_TEST(ArrayNDMedianTest, AgreesWithNthElementOnRandomArrays) {
  // The fixed seed repeats the same arrays on each run, so a reported trial number can be
  // reproduced.
  std::mt19937 random(1729);
  for (int trial = 0; trial < 400; ++trial) {
    int n0 = 1 + static_cast<int>(random() % 9), n1 = 1 + static_cast<int>(random() % 7);
    // Values below 250 fit an unsigned char, and signed types get -125 to 124. A spread of 4
    // forces many ties.
    int spread = trial % 2 ? 4 : 250;
    pwArrayND<TypeParam> a(Ints({n0 + 1, n1}));
    for (int i = 0; i < a.size(); ++i) {
      int v = static_cast<int>(random() % spread);
      if (std::numeric_limits<TypeParam>::is_signed) v -= spread / 2;
      a.GetPointer()[i] = static_cast<TypeParam>(v);
    }
    pwArrayND<TypeParam> w;
    // The window leaves out index 0 of the first axis, which varies fastest, so with n1 above 1
    // its elements have gaps between them in memory.
    w.SetSubWindow(a, Ints({1, 0}), Ints({n0, n1}));
    for (pwArrayND<TypeParam>* x : {&a, &w}) {
      std::vector<TypeParam> values = Presented(*x);
      std::vector<TypeParam> sorted = values;
      // Rank of the lower middle: 4 elements give index 1, 5 give index 2.
      size_t m = (sorted.size() - 1) / 2;
      std::nth_element(sorted.begin(), sorted.begin() + m, sorted.end());
      ASSERT_EQ(x->Median(), sorted[m]) << trial;
      ASSERT_EQ(Presented(*x), values);
    }
  }
}

std::vector<unsigned char> Image(const A& a) {
  std::vector<unsigned char> bytes(a.MemSize());
  EXPECT_EQ(a.ToMem(bytes.data()), a.MemSize());
  return bytes;
}

// Packs 32-bit words in the machine's own byte order, matching an image's header and int elements.
std::vector<unsigned char> Words(std::initializer_list<int32_t> words) {
  std::vector<unsigned char> bytes(4 * words.size());
  int i = 0;
  for (int32_t w : words) memcpy(&bytes[4 * i++], &w, 4);
  return bytes;
}

TEST(ArrayNDArithmeticTest, MemoryImageInIterationOrder) {
  A a = Make<int>({2, 3}, {10, 11, 12, 13, 14, 15});
  // One word for the number of axes, two for the extents and six for the elements: 9 x 4 = 36
  // bytes.
  EXPECT_EQ(a.MemSize(), 36);
  EXPECT_EQ(Image(a), Words({2, 2, 3, 10, 11, 12, 13, 14, 15}));
  A none;
  EXPECT_EQ(Image(none), Words({0}));
  std::vector<unsigned char> zero = Words({0});
  EXPECT_EQ(none.FromMem(zero.data()), 4);
  EXPECT_EQ(none.GetDim(), 0);

  // The first axis varies fastest, so the swapped array walks the former second axis in steps of
  // two: 10, 12, 14, then 11, 13, 15.
  a.SwapAxis(0, 1);
  std::vector<unsigned char> transposed = Image(a);
  EXPECT_EQ(transposed, Words({2, 3, 2, 10, 12, 14, 11, 13, 15}));
  A back;
  EXPECT_EQ(back.FromMem(transposed.data()), 36);
  EXPECT_TRUE(back.IsCon());
  EXPECT_EQ(Values(back.Range()), (std::vector<int>{3, 2}));
  EXPECT_EQ(back == a, 1);

  pwArrayND<double> d = Make<double>({2}, {0.5, -2});
  std::vector<unsigned char> bytes(d.MemSize());
  EXPECT_EQ(d.ToMem(bytes.data()), 24);
  double second;
  // The header takes 8 bytes and the first double 8 more, so the second starts at byte 16.
  memcpy(&second, &bytes[16], 8);
  EXPECT_EQ(second, -2.0);
}

TEST(ArrayNDArithmeticTest, ImageIntoAWindow) {
  A big = Numbered<int>({4, 4});
  A w;
  w.SetSubWindow(big, Ints({1, 1}), Ints({2, 2}));
  std::vector<unsigned char> image = Words({2, 2, 2, -1, -2, -3, -4});
  // Equal extents let the image be written through the window into big's block, at offsets 5, 6, 9
  // and 10.
  EXPECT_EQ(w.FromMem(image.data(), static_cast<int>(image.size())), 28);
  EXPECT_EQ(big.GetPointer()[5], -1);
  EXPECT_EQ(big.GetPointer()[10], -4);
  std::vector<unsigned char> other = Words({1, 3, 7, 8, 9});
  // Another shape does not fit the window, so w gets elements of its own and lets go of big's
  // block, which keeps the earlier values.
  EXPECT_EQ(w.FromMem(other.data(), static_cast<int>(other.size())), 20);
  EXPECT_EQ(big.GetNumOfRef(), 0);
  EXPECT_EQ(Presented(w), (std::vector<int>{7, 8, 9}));
  EXPECT_EQ(big.GetPointer()[5], -1);
}

// Images from outside are checked before the array changes: cut short,
// negative counts, extents below 1, products that no buffer holds.
TEST(ArrayNDArithmeticTest, CheckedImageRefusesBadImagesBeforeReading) {
  // Each image trips one check. Extents -1 x -1 multiply to a plausible 1, so signs must be tested
  // per extent. 65536 x 65536 and 2048 cubed would wrap to 0 in 32 bits and seem to fit.
  struct {
    std::vector<unsigned char> bytes;
    const char* text;
  } cases[] = {
      {{1, 0}, "pwArrayNDAbs::FromMem : image exceeds the buffer"},
      {Words({-1}), "pwNewWithRef : n <= 0 "},
      {Words({3, 2, 2}), "pwArrayNDAbs::FromMem : image exceeds the buffer"},
      {Words({1, 0}), "pwArrayNDAbs::FromMem : extent out of range"},
      {Words({2, -1, -1, 5}), "pwArrayNDAbs::FromMem : extent out of range"},
      {Words({2, 2, 2, 1, 2, 3}), "pwArrayND<T>::FromMem : image exceeds the buffer"},
      {Words({2, 65536, 65536, 1}), "pwArrayND<T>::FromMem : image exceeds the buffer"},
      {Words({3, 2048, 2048, 2048, 0}), "pwArrayND<T>::FromMem : image exceeds the buffer"},
  };
  for (auto& c : cases) {
    A a = Make<int>({2}, {4, 5});
    int* p = a.GetPointer();
    EXPECT_EQ(BadParametersText([&] { a.FromMem(c.bytes.data(), static_cast<int>(c.bytes.size())); }),
              Invalid(c.text));
    // An unchanged pointer shows the refusal came before any reallocation.
    EXPECT_EQ(a.GetPointer(), p);
    EXPECT_EQ(Presented(a), (std::vector<int>{4, 5}));
  }
  // The unchecked reader takes the image's own length and refuses alike.
  A a = Make<int>({2}, {4, 5});
  std::vector<unsigned char> zeroExtent = Words({2, 3, 0});
  EXPECT_EQ(BadParametersText([&] { a.FromMem(zeroExtent.data()); }),
            Invalid("pwArrayNDAbs::FromMem : extent out of range"));
  A withAxes = Make<int>({2}, {4, 5});
  std::vector<unsigned char> noAxes = Words({0});
  // An image without axes is accepted by an empty array, as tested above, but refused by one that
  // has axes.
  EXPECT_EQ(BadParametersText([&] { withAxes.FromMem(noAxes.data(), 4); }),
            Invalid("pwArrayNDAbs:MkTabFromRange:Array length is zero."));
  EXPECT_EQ(Presented(withAxes), (std::vector<int>{4, 5}));
}

}  // namespace
