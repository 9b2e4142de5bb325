// Signed integers and rationals: exact values, the negative zero, the
// conversions from and to double, the texts and the refused inputs.
#include <math.h>
#include <string.h>

#include "BigTestSupport.h"
#include "pwExceptionCode.h"

namespace {

// The sign is kept apart from the magnitude, so the limbs are always the absolute value, lowest
// first.
Integer Big(const Limbs& limbs, bool negative = false) { return Integer(FromLimbs(limbs), negative); }

// A Q with the given numerator and denominator, as stored (not reduced).
Q Fraction(const Integer& numerator, const UnsignedInteger& denominator) {
  // The constructor sets a denominator of 1, which is then replaced without a call to Norm. That
  // is how the tests get values such as 6/4 or 0/5.
  Q q(numerator);
  q.Denominator = denominator;
  return q;
}

// Gives the bit pattern of a double, so a result that is off by one in its last place shows up as
// a differing hex number. Copying the bytes avoids reading the double through a pointer of another
// type, which the language does not allow.
uint64_t Bits(double d) {
  uint64_t b;
  memcpy(&b, &d, 8);
  return b;
}

uint32_t Bits(float f) {
  uint32_t b;
  memcpy(&b, &f, 4);
  return b;
}

// INT32_MIN has no positive counterpart in 32 signed bits, so its magnitude 2^31 has to be formed
// as an unsigned word. Negating zero sets the flag, which leaves two stored forms of zero: they
// compare equal and neither is less than the other, but the text still shows the sign.
TEST(SignedInteger, SmallestIntAndNegativeZero) {
  Integer min(INT32_MIN);
  EXPECT_EQ(LimbsOf(min.Magnitude), Limbs{0x80000000});
  EXPECT_EQ(min.Negative, 1);
  Integer negativeZero = -Integer(0);
  EXPECT_EQ(negativeZero.Negative, 1);
  EXPECT_TRUE(negativeZero == Integer(0));
  EXPECT_TRUE(Integer(0) == negativeZero);
  EXPECT_EQ(Hex(negativeZero), "-0x0");
  EXPECT_FALSE(negativeZero < Integer(0));
  EXPECT_FALSE(Integer(0) < negativeZero);
  EXPECT_FALSE(negativeZero > Integer(0));
}

// A zero sum or difference of equal magnitudes takes the sign of the left operand: -7 - -7 and -5
// + 5 set the flag, 7 - 7 and 5 + -5 do not. A product's flag is set when the signs differ, even
// for -6 * 0. Division truncates toward zero, so -7 / 2 is -3, and the remainder follows the
// dividend: -7 % 2 is -1 and 7 % -2 is 1.
TEST(SignedInteger, ArithmeticTable) {
  struct Case {
    int32_t a, b;
    char op;
    int32_t value;
    int negative;  // the flag of the result, zero included
  } const cases[] = {
      {7, 7, '-', 0, 0},    {-7, -7, '-', 0, 1},  {3, 5, '-', -2, 1},  {-3, 5, '-', -8, 1},  {3, -5, '-', 8, 0},
      {-5, 5, '+', 0, 1},   {5, -5, '+', 0, 0},   {-3, 5, '+', 2, 0},  {-7, 2, '/', -3, 1},  {7, -2, '/', -3, 1},
      {-6, 0, '*', 0, 1},   {7, -2, '%', 1, 0},   {-7, 2, '%', -1, 1}, {-7, -2, '%', -1, 1}, {6, 7, '*', 42, 0},
  };
  for (const Case& c : cases) {
    Integer a(c.a), b(c.b), r;
    switch (c.op) {
      case '+': r = a + b; break;
      case '-': r = a - b; break;
      case '*': r = a * b; break;
      case '/': r = a / b; break;
      case '%': r = a % b; break;
    }
    EXPECT_EQ(r.ToLong(), c.value) << c.a << c.op << c.b;
    // ToLong gives 0 for either zero, so only the flag can tell them apart.
    EXPECT_EQ(r.Negative, c.negative) << c.a << c.op << c.b;
  }
}

// Different signs decide at once. For two negative values the order of the magnitudes is reversed:
// 6 is more than 5, yet -6 is less than -5.
TEST(SignedInteger, OrderingTable) {
  struct Case {
    int32_t a, b;
    bool greater, less;
  } const cases[] = {
      {5, -5, true, false}, {-5, 5, false, true}, {5, 5, false, false}, {-6, -5, false, true}, {0, 0, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Integer(c.a) > Integer(c.b), c.greater) << c.a << " " << c.b;
    EXPECT_EQ(Integer(c.a) < Integer(c.b), c.less) << c.a << " " << c.b;
  }
}

TEST(SignedInteger, TextsAndConversions) {
  EXPECT_EQ(Hex(Big({1, 1}, true)), "-0x1 1 ");
  EXPECT_EQ(Hex(Integer(31)), "0x1f");
  EXPECT_EQ(Hex(Integer(-31)), "-0x1f");
  EXPECT_EQ(Hex(Big({5, 0x10})), "0x10 5 ");
  // ToLong keeps only the low limb, so 2^32 + 5 comes out as 5 without an error.
  EXPECT_EQ(Big({5, 1}).ToLong(), 5);
  EXPECT_EQ(Integer(-1).ToLong(), -1);
  EXPECT_EQ(Big({5, 1}).ToDouble(), 4294967301.0);
  EXPECT_EQ(Big({0, 0, 1}, true).ToDouble(), -18446744073709551616.0);
  EXPECT_TRUE(Integer(5) == 5);
  EXPECT_TRUE(-Integer(0) == 0);
  EXPECT_FALSE(Integer(-5) == 5);
}

TEST(SignedInteger, ZeroDivisorThrowsTheDivideCode) {
  for (char op : {'/', '%'}) {
    // The code starts at 0, so an operation that throws nothing fails the comparison with 10. The
    // divisor of % is a negative zero, which the guard has to recognise in spite of its flag.
    int code = 0;
    try {
      Integer r = op == '/' ? Integer(7) / Integer(0) : Integer(7) % -Integer(0);
      (void)r;
    } catch (pwZelkError& e) {
      code = e.Code;
    }
    EXPECT_EQ(code, 10) << op;
  }
}

// Norm divides both parts by their common divisor, 2 for 6/4, and leaves the sign on the
// numerator. A whole number keeps the denominator 1 in its text, while zero is printed without
// one.
TEST(Rational, NormTable) {
  struct Case {
    int32_t n;
    uint32_t d;
    const char* text;
  } const cases[] = {{0, 5, "0x0"}, {6, 4, "0x3/0x2"}, {-6, 4, "-0x3/0x2"}, {10, 5, "0x2/0x1"}};
  for (const Case& c : cases) {
    Q q = Fraction(Integer(c.n), UnsignedInteger(c.d));
    q.Norm();
    EXPECT_EQ(Hex(q), c.text);
    EXPECT_TRUE(q.Denominator.IsInline());
  }
  // Zero over 5 must become zero over 1, and the sign flag survives the reduction.
  Q negativeZero = Fraction(-Integer(0), UnsignedInteger(5u));
  negativeZero.Norm();
  EXPECT_EQ(Hex(negativeZero), "-0x0");
  EXPECT_TRUE(negativeZero.Denominator.IsInlineOne());
}

// The denominator is left out only for a zero numerator. The space before the slash in "0x1 0
// /0x1" is the one that ends each limb of a longer value.
TEST(Rational, TextTable) {
  const struct {
    Q q;
    const char* text;
  } cases[] = {
      {Fraction(3, 4u), "0x3/0x4"},
      {Fraction(-3, 4u), "-0x3/0x4"},
      {Q(5), "0x5/0x1"},
      {Q(0), "0x0"},
      {-Q(0), "-0x0"},
      {Q(Big({0, 1})), "0x1 0 /0x1"},
      {Q(INT32_MIN), "-0x80000000/0x1"},
      {Fraction(Big({0, 1}), 3u), "0x1 0 /0x3"},
      {Fraction(-1, 2u), "-0x1/0x2"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(c.q), c.text);
}

// Results come out reduced: 2/3 * 3/2 is 6/6 and prints as 1/1. Dividing by a negative value moves
// its sign to the numerator, since the denominator is unsigned: 1/2 over -1/4 gives -2/1.
TEST(Rational, ArithmeticTable) {
  EXPECT_EQ(Hex(Fraction(1, 2u) + Fraction(1, 3u)), "0x5/0x6");
  Q zero = Fraction(1, 2u) - Fraction(1, 2u);
  EXPECT_EQ(Hex(zero), "0x0");
  EXPECT_TRUE(zero.IsZero());
  EXPECT_EQ(Hex(Fraction(2, 3u) * Fraction(3, 2u)), "0x1/0x1");
  EXPECT_EQ(Hex(Q(3) / Fraction(3, 4u)), "0x4/0x1");
  EXPECT_EQ(Hex(Q(1) - Fraction(1, 2u)), "0x1/0x2");
  EXPECT_EQ(Hex(Fraction(1, 2u) + Q(1)), "0x3/0x2");
  EXPECT_EQ(Hex(Fraction(1, 2u) / Fraction(-1, 4u)), "-0x2/0x1");
  EXPECT_TRUE(Fraction(1, 2u) == Fraction(1, 2u));
  EXPECT_TRUE(-Q(0) == Q(0));
  EXPECT_TRUE(Q(1) >= Q(1));
  EXPECT_TRUE(Q(1) <= Q(1));
  EXPECT_FALSE(Q(1) > Q(1));
  EXPECT_FALSE(Q(1) < Q(1));
  EXPECT_TRUE(Fraction(1, 4u) < Fraction(1, 2u));
  EXPECT_TRUE(Fraction(-1, 2u) < Fraction(-1, 4u));
  EXPECT_TRUE(Q(5) != 4);
  EXPECT_FALSE(Q(5) != 5);
}

TEST(Rational, LargeProductAndQuotientRoundTrip) {
  Q a = Fraction(Big({3, 0x80000001}), 7u);                          // a two-limb numerator over 2^63
  Q b = Fraction(Big({9, 5}, true), FromLimbs({1, 2, 3}));          // three-limb denominator
  // Results of the arithmetic are reduced, so both inputs are brought to lowest terms first.
  // Otherwise the texts compared at the end could differ for equal values.
  a.Norm();
  b.Norm();
  Q back = (a * b) / b;
  EXPECT_TRUE(back == a);
  // Comparing the texts checks the stored numerator, denominator and sign, not just that the
  // values count as equal.
  EXPECT_EQ(Hex(back), Hex(a));
}

TEST(Rational, DivisionByZeroKeepsItsText) {
  const std::string text = "Invalid parameters : Divide by zero in function Q Q::operator/( const Q & r ) const";
  EXPECT_EQ(BIG_MESSAGE_OF(Q(1) / Q(0)), text);
  EXPECT_EQ(BIG_MESSAGE_OF(Q(1) / -Q(0)), text);
  // An unreduced zero over another denominator would give a zero denominator.
  EXPECT_EQ(BIG_MESSAGE_OF(Q(1) / Fraction(0, 5u)), text);
  Q q = Fraction(3, 4u);
  EXPECT_EQ(BIG_MESSAGE_OF(q /= Q(0)), text);
  // The refused division must not have touched the left operand.
  EXPECT_EQ(Hex(q), "0x3/0x4");
}

// With 52 digits the bits beyond are cut off, while Exact keeps all 53 of a double. 1 + 2^-52
// needs the 53rd, so the first gives 1 and the second gives (2^52 + 1) / 2^52, where 2^52 is
// 0x100000 in the upper limb. A double of -0.0 becomes a plain zero without the sign.
TEST(Rational, FromDoubleTable) {
  const struct {
    double x;
    const char* truncated;  // 52 significant bits
    const char* exact;
  } cases[] = {
      {0.375, "0x3/0x8", "0x3/0x8"},
      {3.0, "0x3/0x1", "0x3/0x1"},
      {-0.5, "-0x1/0x2", "-0x1/0x2"},
      {4294967296.0, "0x1 0 /0x1", "0x1 0 /0x1"},
      {1.0 + ldexp(1.0, -52), "0x1/0x1", "0x100000 1 /0x100000 0 "},
      {-0.0, "0x0", "0x0"},
      {0.5, "0x1/0x2", "0x1/0x2"},
      {1099511627777.0, "0x100 1 /0x1", "0x100 1 /0x1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(Q(c.x, 52)), c.truncated) << c.x;
    EXPECT_EQ(Hex(Q::Exact(c.x)), c.exact) << c.x;
  }
  // 0.1 fits 52 bits: 3602879701896397 / 2^55.
  Q tenth(0.1, 52);
  EXPECT_EQ(Hex(tenth), "0xccccc cccccccd /0x800000 0 ");
}

// An infinity used to halve forever and a NaN became a negative zero.
TEST(Rational, NonFiniteDoublesAreRefused) {
  // Q::Exact reports the constructor's text too, so one message covers both ways in.
  const std::string text = "Invalid parameters : in function Q :: Q( double x, int digits ) : the number is not finite";
  for (double x : {INFINITY, -INFINITY, NAN}) {
    EXPECT_EQ(BIG_MESSAGE_OF(Q(x, 52)), text) << x;
    EXPECT_EQ(BIG_MESSAGE_OF(Q::Exact(x)), text) << x;
  }
}

// The number of digits counts significant bits, and the rest is cut off, not rounded. 1/3 with 2
// bits is 0.25 although 0.375 is nearer, and with 24 bits it ends in ...AA where the nearest float
// ends in ...AB. Negative values are cut toward zero as well, so they mirror the positive ones.
TEST(Rational, ToDoubleTable) {
  Q third = Fraction(1, 3u);
  EXPECT_EQ(Bits(static_cast<float>(third.ToDouble(24))), 0x3EAAAAAAu);
  EXPECT_EQ(Bits(Q(1.0 / 3, 52).ToDouble(52)), 0x3FD5555555555554ull);
  EXPECT_EQ(Bits(third.ToDouble(52)), 0x3FD5555555555554ull);
  EXPECT_EQ(Q(0).ToDouble(52), 0.0);
  EXPECT_EQ(Q(Big({0, 1})).ToDouble(52), 4294967296.0);
  EXPECT_EQ(Fraction(-1, 3u).ToDouble(52), -third.ToDouble(52));
  EXPECT_EQ(Fraction(7, 2u).ToDouble(52), 3.5);
  EXPECT_EQ(Fraction(1, 3u).ToDouble(2), 0.25);
}

// The fraction is dropped toward zero, so -7/2 gives -3 and -1/2 gives 0. As with integers, only
// the low limb of a larger value is returned.
TEST(Rational, ToLongTable) {
  const struct {
    Q q;
    int32_t value;
  } cases[] = {
      {Fraction(7, 2u), 3}, {Fraction(-7, 2u), -3}, {Fraction(-1, 2u), 0}, {Q(Big({5, 1})), 5}, {Q(300), 300},
  };
  for (const auto& c : cases) EXPECT_EQ(c.q.ToLong(), c.value);
}

}  // namespace

#include "BigImages.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The buffer is sized before the writer runs, so the size function and the writer must agree
// exactly: a larger write would run past the end. The check covers each caller.
Bytes IntegerImage(const Integer& v) {
  Bytes image(IntegerImageSize(v));
  EXPECT_EQ(WriteIntegerImage(v, image.data()), image.size());
  return image;
}

Bytes QImage(const Q& q) {
  Bytes image(QImageSize(q));
  EXPECT_EQ(WriteQImage(q, image.data()), image.size());
  return image;
}

// The image is that of the magnitude followed by a four-byte sign word, 12 bytes for one limb.
// Zero is written with a count of 1 and a zero limb, not with a count of 0.
TEST(Images, IntegerTable) {
  const struct {
    Integer value;
    Bytes image;
  } cases[] = {
      {Integer(5), {1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}},
      {Integer(-5), {1, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0}},
      {Integer(0), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {-Integer(0), {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
      {Integer(FromLimbs({7, 1})), {2, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IntegerImage(c.value), c.image);
    Integer back = ReadIntegerImage(c.image.data(), static_cast<uint32_t>(c.image.size()));
    EXPECT_TRUE(back == c.value);
    // Equality ignores the sign of zero, so the flag needs its own check for the -0 row.
    EXPECT_EQ(back.Negative, c.value.Negative);
  }
  // A count of 0 is zero in 8 bytes (a negative zero with a sign word);
  // an unsigned limb with its top bit set stays positive.
  const Bytes empty = {0, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(Hex(ReadIntegerImage(empty.data(), 8)), "-0x0");
  const Bytes top = {1, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0};
  EXPECT_EQ(Hex(ReadIntegerImage(top.data(), 12)), "0x80000000");
}

TEST(Images, QnumberTable) {
  // The order is numerator, sign word, denominator, the two numbers each with their own count:
  // five words or 20 bytes for -3/4.
  EXPECT_EQ(QImage(Fraction(-3, 4u)), (Bytes{1, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0}));
  EXPECT_EQ(QImage(Q(Big({0, 1}))), (Bytes{2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(QImage(-Q(0)), (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
  // A zero numerator count: the sign word follows at offset 4.
  const Bytes empty = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  Q q;
  ReadQImage(empty.data(), static_cast<uint32_t>(empty.size()), q);
  EXPECT_EQ(Hex(q), "-0x0");
  // An unreduced image is reduced; a zero denominator and a cut image are refused.
  const Bytes unreduced = {1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0};
  ReadQImage(unreduced.data(), static_cast<uint32_t>(unreduced.size()), q);
  EXPECT_EQ(Hex(q), "0x3/0x2");
  const Bytes zero = {1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(BIG_MESSAGE_OF(ReadQImage(zero.data(), static_cast<uint32_t>(zero.size()), q)),
            "Invalid parameters : in function Qnumber :: UnSerializeCPPClass : the denominator is 0");
  // Eleven bytes end inside the sign word at offset 8, so the cut is reported before the zero
  // denominator is reached.
  EXPECT_EQ(BIG_MESSAGE_OF(ReadQImage(zero.data(), 11, q)),
            "Invalid parameters : in function Qnumber :: UnSerializeCPPClass : the image is cut");
  // q still holds the 3/2 read before: the reader may not change its output when it refuses an
  // image.
  EXPECT_EQ(Hex(q), "0x3/0x2");
}

}  // namespace
