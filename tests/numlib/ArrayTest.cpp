// pwArray<T>: construction and assignment, element-wise arithmetic, the
// universal comparisons and the reductions, and what differs between the
// nine element types.
#include <gtest/gtest.h>
#include <limits.h>

#include <vector>

#include "ArrayTestSupport.h"
#include "NumTestSupport.h"
#include "pwArray.h"

namespace {

// Arrays are built from literal lists, put through one operator or method, and read back as
// vectors for comparison. Calls that must be refused run inside a lambda, and the text that comes
// back is compared with the expected message; several tests then read the operand again to show
// that nothing was written. Windows made with SetSubWindow share the block of another array, so a
// write through one is seen through the other, and the assignment and overlap tests depend on
// this. The later tests repeat the arithmetic for element types that wrap, are complex or are
// plane vectors.
typedef pwArray<double> Doubles;
typedef pwArray<int> Ints;
typedef std::vector<double> V;

// The fixed list type lets a call mix literals such as {2.5, 4}; handed straight to MakeArray,
// they would give two candidates for T and fail to compile.
Doubles D(std::initializer_list<double> values) { return MakeArray<Doubles>(values); }
Ints I(std::initializer_list<int> values) { return MakeArray<Ints>(values); }

TEST(ArrayTest, ConstructionAndAssignment) {
  // A length of 0 is refused by the sized constructors, so an empty array comes from the default
  // constructor, which holds no block.
  EXPECT_EQ(BadParametersText([] { Doubles a(0); }), Invalid("pwNewWithRef : n <= 0 "));
  EXPECT_EQ(BadParametersText([] { Doubles a(0, 1.0); }), Invalid("pwNewWithRef : n <= 0 "));
  EXPECT_EQ(Doubles().GetMem(), nullptr);
  EXPECT_EQ(Values(Doubles(2, 1.5)), V({1.5, 1.5}));

  Doubles viewed = D({1, 2, 3, 4});
  Doubles window;
  window.SetSubWindow(viewed, 0, 3);
  // Copying a window gives the copy a block of its own, so the write to copy[0] leaves viewed[0]
  // at 1.
  Doubles copy(window);
  copy[0] = 9;
  EXPECT_EQ(viewed[0], 1);

  // With equal lengths, assignment writes through the window into the shared block: the first
  // three elements of viewed change and the fourth keeps its 4.
  window = D({7, 8, 9});
  EXPECT_EQ(Values(viewed), V({7, 8, 9, 4}));
  Doubles wide;
  wide.SetSubWindow(viewed, 0, 4);
  // Here the lengths differ, 4 against 3, so the window leaves the shared block for another one
  // and viewed keeps its values.
  wide = D({5, 6, 7});
  EXPECT_EQ(Values(wide), V({5, 6, 7}));
  EXPECT_EQ(Values(viewed), V({7, 8, 9, 4}));
  wide = Doubles();
  EXPECT_EQ(wide.Len(), 0);
}

TEST(ArrayTest, OperandsOfDifferentLengths) {
  Doubles a = D({1, 2, 3}), b = D({1, 2});
  const std::string different = Invalid("Different range");
  EXPECT_EQ(BadParametersText([&] { a + b; }), different);
  EXPECT_EQ(BadParametersText([&] { a - b; }), different);
  EXPECT_EQ(BadParametersText([&] { a * b; }), different);
  EXPECT_EQ(BadParametersText([&] { a / b; }), different);
  // The in-place forms must compare lengths before the first write; the check of a further down
  // would otherwise find changed elements.
  EXPECT_EQ(BadParametersText([&] { a += b; }), different);
  EXPECT_EQ(BadParametersText([&] { a /= b; }), different);
  EXPECT_EQ(BadParametersText([&] { a < b; }), different);
  EXPECT_EQ(BadParametersText([&] { a >= b; }), different);
  EXPECT_EQ(BadParametersText([&] { a.ScalarMul(b); }), different);
  EXPECT_EQ(Values(a), V({1, 2, 3}));
  // Equality does not refuse different lengths, unlike the order comparisons: such arrays are
  // simply unequal.
  EXPECT_EQ(a == b, 0);
  EXPECT_EQ(a != b, 1);
}

TEST(ArrayTest, ArithmeticWithArraysAndValues) {
  Doubles a = D({10, 20}), b = D({4, 5});
  EXPECT_EQ(Values(a + b), V({14, 25}));
  EXPECT_EQ(Values(a - b), V({6, 15}));
  EXPECT_EQ(Values(a * b), V({40, 100}));
  EXPECT_EQ(Values(a / b), V({2.5, 4}));
  EXPECT_EQ(Values(a + 1.0), V({11, 21}));
  EXPECT_EQ(Values(a - 1.0), V({9, 19}));
  EXPECT_EQ(Values(a * 2.0), V({20, 40}));
  EXPECT_EQ(Values(a / 4.0), V({2.5, 5}));
  EXPECT_EQ(Values(a), V({10, 20}));
  // Step by step: {6, 15}, then {3, 7.5}, then {12, 37.5}, then {13, 38.5}.
  a -= b;
  a /= 2.0;
  a *= b;
  a += 1.0;
  EXPECT_EQ(Values(a), V({13, 38.5}));
  // The value 13 has to be taken before the first write. Read again through the reference after
  // a[0] became 0, it would leave the second element at 38.5 instead of 25.5.
  a -= a[0];  // an element of the array itself
  EXPECT_EQ(Values(a), V({0, 25.5}));
  // Two empty operands have equal lengths, so nothing is refused and the result is again an array
  // without a block.
  Doubles none;
  EXPECT_EQ((none + none).Len(), 0);
  EXPECT_EQ((none * 3.0).GetMem(), nullptr);
}

// Two windows of one block as the operands of the in-place operators: the
// operand is read as it was before the first write, whichever window lies
// higher, as vectors and matrices read theirs.
TEST(ArrayTest, InPlaceArithmeticReadsAnOverlappingOperandAsItWas) {
  enum Op { kAdd, kSub, kMul, kDiv };
  // target and source are the first elements of two windows, both n long, in the same block of
  // six. In the first case {2, 4, 8} += {1, 2, 4} gives {3, 6, 12}; a plain ascending loop would
  // read back its own 3 and store 7 in place of 6.
  struct Case {
    int target, source, n;
    Op op;
    V expected;
  } cases[] = {
      {1, 0, 3, kAdd, {1, 3, 6, 12, 16, 32}},    // the target one above the source
      {2, 0, 3, kAdd, {1, 2, 5, 10, 20, 32}},    // two above
      {1, 0, 3, kDiv, {1, 2, 2, 2, 16, 32}},
      {0, 1, 3, kSub, {-1, -2, -4, 8, 16, 32}},  // the target below the source
      {0, 0, 3, kMul, {1, 4, 16, 8, 16, 32}},    // the same window
      {3, 0, 3, kAdd, {1, 2, 4, 9, 18, 36}},     // side by side
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh block, since the operators write into it.
    Doubles block = D({1, 2, 4, 8, 16, 32});
    Doubles target, source;
    target.SetSubWindow(block, c.target, c.n);
    source.SetSubWindow(block, c.source, c.n);
    if (c.op == kAdd) target += source;
    if (c.op == kSub) target -= source;
    if (c.op == kMul) target *= source;
    if (c.op == kDiv) target /= source;
    // The whole block is compared, so a write outside the target window shows as well.
    EXPECT_EQ(Values(block), c.expected) << c.target << " " << c.source << " " << c.op;
  }

  // The integer types' wrapping arithmetic takes the same road.
  Ints ints = I({1, 2, 3, 4, 5});
  Ints above, below;
  above.SetSubWindow(ints, 1, 3);
  below.SetSubWindow(ints, 0, 3);
  // {2, 3, 4} times {1, 2, 3} is {2, 6, 12}; reading the products already written would make the
  // last one 4 * 6 = 24.
  above *= below;
  EXPECT_EQ(Values(ints), std::vector<int>({1, 2, 6, 12, 5}));
}

TEST(ArrayTest, ComparisonsAreUniversal) {
  Doubles a = D({1, 7}), b = D({2, 6});
  // An order comparison answers 1 only if it holds for every pair. Here 1 < 2 holds but 7 < 6 does
  // not, and 1 >= 2 fails too, so both answers are 0 and neither operator is the negation of the
  // other.
  EXPECT_EQ(a < b, 0);
  EXPECT_EQ(a >= b, 0);
  EXPECT_EQ(D({1, 2}) < D({2, 3}), 1);
  EXPECT_EQ(D({1, 2}) <= D({1, 3}), 1);
  EXPECT_EQ(D({1, 2}) == D({1, 2}), 1);
  // The exception is !=, which is the negation of ==: one differing pair is enough, though the
  // first elements are equal.
  EXPECT_EQ(D({1, 2}) != D({1, 3}), 1);
  EXPECT_EQ(a > 0.5, 1);
  EXPECT_EQ(a < 7.0, 0);
  EXPECT_EQ(a <= 7.0, 1);
  EXPECT_EQ(D({3, 3}) == 3.0, 1);
  EXPECT_EQ(D({3, 4}) != 3.0, 1);
  Doubles x, y;
  EXPECT_EQ(x == y, 1);
  EXPECT_EQ(x != y, 0);
  // Without elements no pair can fail, so all four order comparisons hold at once, while != stays
  // the opposite of ==.
  EXPECT_EQ(x < y, 1);
  EXPECT_EQ(x > y, 1);
  EXPECT_EQ(x <= y, 1);
  EXPECT_EQ(x >= y, 1);
  EXPECT_EQ(x == 1.0, 1);
  EXPECT_EQ(x != 1.0, 0);
  EXPECT_EQ(x < 1.0, 1);
}

TEST(ArrayTest, Reductions) {
  EXPECT_EQ(D({1, 2, 3}).ScalarMul(D({4, 5, 6})), 32);
  EXPECT_EQ(D({2, 3, 4}).Mul(), 24);
  EXPECT_EQ(D({2, 3, 4}).Sum(), 9);
  const std::string zero = Invalid("Array length is zero.");
  Doubles none;
  // An empty array has no sum or product here: the reductions refuse it rather than answer 0 or 1.
  EXPECT_EQ(BadParametersText([&] { none.ScalarMul(none); }), zero);
  EXPECT_EQ(BadParametersText([&] { none.Mul(); }), zero);
  EXPECT_EQ(BadParametersText([&] { none.Sum(); }), zero);
  // When the lengths differ and one of them is zero, the difference is what gets reported.
  EXPECT_EQ(BadParametersText([&] { none.ScalarMul(D({1, 2})); }), Invalid("Different range"));
}

TEST(ArrayTest, IntegerResultsWrapToTheElementType) {
  // 100 + 100 = 200 does not fit a signed byte and wraps to 200 - 256 = -56.
  EXPECT_EQ(MakeArray<pwArray<char>>({char(100), char(100)}).Sum(), char(-56));
  EXPECT_EQ((MakeArray<pwArray<unsigned char>>({(unsigned char)200}) / MakeArray<pwArray<unsigned char>>({(unsigned char)7}))[0], 28);
  // Integer division truncates toward zero, so -3.5 becomes -3 and not -4.
  EXPECT_EQ((I({-7}) / I({2}))[0], -3);
  // Plain signed overflow is undefined in C++, so the operators must produce the wrapped value by
  // other means.
  EXPECT_EQ((I({INT_MAX}) + 1)[0], INT_MIN);
  EXPECT_EQ((I({INT_MIN}) - 1)[0], INT_MAX);
  // The product is 2 to the power 32, whose low 32 bits are all zero.
  EXPECT_EQ(I({65536, 65536}).Mul(), 0);
  // The true quotient, 2147483648, is one more than INT_MAX. A bare division would be undefined
  // and traps on some processors, so this divisor needs its own treatment.
  EXPECT_EQ((I({INT_MIN}) / -1)[0], INT_MIN);
  EXPECT_EQ((MakeArray<pwArray<short>>({short(-32768)}) / short(-1))[0], -32768);
  // 65535 * 65535 + 2 * 3, modulo 65536.
  EXPECT_EQ(MakeArray<pwArray<unsigned short>>({(unsigned short)65535, (unsigned short)2})
                .ScalarMul(MakeArray<pwArray<unsigned short>>({(unsigned short)65535, (unsigned short)3})),
            7);
}

TEST(ArrayTest, IntegerDivisionByZeroIsRefusedBeforeAnythingChanges) {
  const std::string refused = Invalid("Divide by zero.");
  Ints a = I({6, 8});
  EXPECT_EQ(BadParametersText([&] { a / 0; }), refused);
  EXPECT_EQ(BadParametersText([&] { a /= 0; }), refused);
  // The zero is the second divisor, so all divisors must be looked at before dividing: otherwise
  // the in-place form below would already have stored 6 / 2 = 3.
  EXPECT_EQ(BadParametersText([&] { a / I({2, 0}); }), refused);
  EXPECT_EQ(BadParametersText([&] { a /= I({2, 0}); }), refused);
  EXPECT_EQ(Values(a), std::vector<int>({6, 8}));
  pwArray<unsigned char> bytes = MakeArray<pwArray<unsigned char>>({(unsigned char)1});
  EXPECT_EQ(BadParametersText([&] { bytes /= (unsigned char)0; }), refused);
  pwArray<short> shorts = MakeArray<pwArray<short>>({short(1)});
  EXPECT_EQ(BadParametersText([&] { shorts / MakeArray<pwArray<short>>({short(0)}); }), refused);
  Ints none;
  EXPECT_EQ((none / 0).Len(), 0);  // no division happens
  // Floating division follows IEEE.
  EXPECT_EQ((D({1}) / 0.0)[0], HUGE_VAL);
}

TEST(ArrayTest, ComplexElements) {
  typedef pwArray<pwComplex> Complexes;
  Complexes a = MakeArray<Complexes>({pwComplex(1, 2)});
  // (1 + 2i)(3 + 4i) = (3 - 8) + (4 + 6)i = -5 + 10i.
  a *= MakeArray<Complexes>({pwComplex(3, 4)});
  EXPECT_TRUE(a[0] == pwComplex(-5, 10));
  EXPECT_TRUE(MakeArray<Complexes>({pwComplex(1, 2), pwComplex(3, 4)}).Mul() == pwComplex(-5, 10));
  // Complex numbers are ordered by modulus, here 5 < 6; comparing real parts would give 3 < 0 and
  // the answer 0.
  EXPECT_EQ(MakeArray<Complexes>({pwComplex(3, 4)}) < pwComplex(0, 6), 1);
  Complexes q = MakeArray<Complexes>({pwComplex(-5, 10)}) / pwComplex(3, 4);
  EXPECT_TRUE(q[0] == pwComplex(1, 2));
  EXPECT_TRUE(MakeArray<Complexes>({pwComplex(0, 1)}).ScalarMul(MakeArray<Complexes>({pwComplex(0, 1)})) ==
              pwComplex(-1, 0));  // no conjugation
  Complexes m = MakeArray<Complexes>({pwComplex(3, 4), pwComplex(0, 1)});
  // The moduli are 5 and 1, which decides both indices.
  EXPECT_EQ(m.MaxIndex(), 0);
  EXPECT_EQ(m.MinIndex(), 1);
  EXPECT_TRUE(m.Sum() == pwComplex(3, 5));
  EXPECT_TRUE(m.Mul() == pwComplex(-4, 3));
}

TEST(ArrayTest, PlaneVectorElements) {
  typedef pwArray<pwVec2> Vectors;
  Vectors a = MakeArray<Vectors>({pwVec2(1, 5)});
  // Vectors compare component by component: 1 < 2 but 5 > 2, so neither < nor >= holds.
  EXPECT_EQ(a < pwVec2(2, 2), 0);
  EXPECT_EQ(a >= pwVec2(2, 2), 0);
  // The result is a vector, each component summed on its own: 1 * 5 + 3 * 7 = 26 and 2 * 6 + 4 * 8
  // = 44.
  pwVec2 s = MakeArray<Vectors>({pwVec2(1, 2), pwVec2(3, 4)}).ScalarMul(MakeArray<Vectors>({pwVec2(5, 6), pwVec2(7, 8)}));
  EXPECT_TRUE(s == pwVec2(26, 44));
  EXPECT_TRUE(MakeArray<Vectors>({pwVec2(1, 2), pwVec2(3, 4)}).Mul() == pwVec2(3, 8));
  EXPECT_TRUE((a / pwVec2(2, 4))[0] == pwVec2(0.5, 1.25));
}

// The same answers from every arithmetic instance that can hold the values.
template <class T>
class ArithmeticInstanceTest : public ::testing::Test {};
typedef ::testing::Types<char, unsigned char, short, unsigned short, int, float, double> ArithmeticTypes;
TYPED_TEST_SUITE(ArithmeticInstanceTest, ArithmeticTypes);

TYPED_TEST(ArithmeticInstanceTest, SameAnswersForSmallValues) {
  typedef pwArray<TypeParam> A;
  // Small distinct values fit every listed type and give one clear maximum, minimum and median; no
  // step wraps, even for the unsigned types.
  A a = MakeArray<A>({TypeParam(3), TypeParam(1), TypeParam(2)});
  EXPECT_EQ(a.MaxIndex(), 0);
  EXPECT_EQ(a.MinIndex(), 1);
  EXPECT_EQ(a.Sum(), TypeParam(6));
  EXPECT_EQ(a.Mul(), TypeParam(6));
  EXPECT_EQ(a.Median(), TypeParam(2));
  EXPECT_EQ((a - a).Sum(), TypeParam(0));
}

TEST(ArrayTest, SignednessDecidesTheOrder) {
  typedef pwArray<unsigned char> Bytes;
  typedef pwArray<char> Chars;
  EXPECT_EQ(MakeArray<Bytes>({(unsigned char)200, (unsigned char)100}) > MakeArray<Bytes>({(unsigned char)100, (unsigned char)50}), 1);
  // The bytes of 200 and 100 again, but as a signed char the first is -56, and -56 > 100 fails.
  EXPECT_EQ(MakeArray<Chars>({char(-56), char(100)}) > MakeArray<Chars>({char(100), char(50)}), 0);
  pwArray<unsigned short> u = MakeArray<pwArray<unsigned short>>({(unsigned short)0, (unsigned short)1, (unsigned short)65535});
  // GetNoPositive keeps the length and puts 0 in place of positive elements. 65535 is positive as
  // an unsigned short; the same bits as a short are -1 and stay.
  EXPECT_EQ(Values(u.GetNoPositive()), std::vector<unsigned short>({0, 0, 0}));
  pwArray<short> s = MakeArray<pwArray<short>>({short(0), short(1), short(-1)});
  EXPECT_EQ(Values(s.GetNoPositive()), std::vector<short>({0, 0, -1}));
}

}  // namespace
