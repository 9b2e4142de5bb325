// The unsigned kernel: exact values of its operations, its two forms, its
// failures, and the guards against zero divisors, cut images and wrapping.
#include <string.h>

#include "BigTestSupport.h"
#include "pwExceptionCode.h"

namespace {

// Limbs are listed lowest first, so {5, 1} is 2^32 + 5 and {0, 0, 1} is 2^64.
struct ProductCase {
  Limbs a, b, product;
};

// Every row runs in both operand orders and in place, so the result may not depend on which
// operand is longer. In the first row the middle column gives 1 * 1 + 1 * 0xFFFFFFFF = 2^32, which
// leaves a 0 limb and carries 1 into the top limb, making it 2. A product with 0 must shrink to a
// single zero limb.
TEST(UnsignedIntegerProduct, LimbTable) {
  const ProductCase cases[] = {
      {{1, 1}, {0xFFFFFFFF, 1}, {0xFFFFFFFF, 0, 2}},
      {{0, 1}, {0, 1}, {0, 0, 1}},
      {{0xFFFFFFFF}, {0xFFFFFFFF}, {1, 0xFFFFFFFE}},
      {{0xFFFFFFFF, 0xFFFFFFFF}, {0xFFFFFFFF}, {1, 0xFFFFFFFF, 0xFFFFFFFE}},
      {{5, 1}, {0}, {0}},
      {{5, 1}, {1}, {5, 1}},
      {{7}, {6}, {42}},
  };
  for (const ProductCase& c : cases) {
    UnsignedInteger a = FromLimbs(c.a), b = FromLimbs(c.b);
    EXPECT_EQ(LimbsOf(a * b), c.product);
    EXPECT_EQ(LimbsOf(b * a), c.product);
    UnsignedInteger inPlace(a);
    inPlace *= b;
    EXPECT_EQ(LimbsOf(inPlace), c.product);
  }
}

TEST(UnsignedIntegerProduct, MulWordToWritesTheCarryLimb) {
  UnsignedInteger a = FromLimbs({0xFFFFFFFF, 0xFFFFFFFF});
  UnsignedInteger r;
  // The result is given its three limbs beforehand, one more than the operand, because the last
  // carry needs its own limb. Here 0xFFFFFFFF * 2 leaves 0xFFFFFFFE and carries 1, the next limb
  // becomes 0xFFFFFFFF with another carry of 1, and that carry is the third limb.
  r.Allocate(3);
  a.MulWordTo(2, r);
  EXPECT_EQ(LimbsOf(r), (Limbs{0xFFFFFFFE, 0xFFFFFFFF, 1}));
}

// Divides the two-word value high:low by d, returns the quotient and leaves the remainder in low.
// In each row high is less than d, which is what makes the quotient fit in 32 bits. For example
// 2:5 is 8589934597, and that is 3 * 0xAAAAAAAC + 1.
TEST(UnsignedIntegerDivision, DivideStepTable) {
  struct Case {
    uint32_t high, low, d, quotient, remainder;
  } const cases[] = {
      {1, 0, 2, 0x80000000, 0},
      {0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE},
      {0, 7, 3, 2, 1},
      {2, 5, 3, 0xAAAAAAAC, 1},
  };
  for (const Case& c : cases) {
    // The step overwrites its low word with the remainder, so it works on a copy of the constant
    // row.
    uint32_t low = c.low;
    EXPECT_EQ(DivideStep(c.high, &low, c.d), c.quotient) << c.high << ":" << c.low << "/" << c.d;
    EXPECT_EQ(low, c.remainder);
  }
}

// DivWord returns the quotient and turns the dividend itself into the remainder. 2^32 = 3 *
// 0x55555555 + 1, so both fit one word and both must end in the inline form.
TEST(UnsignedIntegerDivision, DivWordLeavesTheInlineRemainder) {
  UnsignedInteger a = FromLimbs({0, 1});
  UnsignedInteger q = a.DivWord(3);
  EXPECT_EQ(LimbsOf(q), Limbs{0x55555555});
  EXPECT_TRUE(q.IsInline());
  EXPECT_TRUE(a.IsInline());
  EXPECT_EQ(a.Word, 1u);
}

// The first row is 2^64 = (2^32 + 1) * (2^32 - 1) + 1. In the last row the dividend and the
// divisor share the top limb 0x80000000, so dividing by the top limb alone would suggest 2^32,
// more than a limb holds, while the true upper quotient limb is 0xFFFFFFFE. A dividend below the
// divisor gives 0 and stays as the remainder.
TEST(UnsignedIntegerDivision, DivLongTable) {
  struct Case {
    Limbs a, b, quotient, remainder;
  } const cases[] = {
      {{0, 0, 1}, {1, 1}, {0xFFFFFFFF}, {1}},
      {{5}, {0, 1}, {0}, {5}},
      {{0, 1}, {0, 1}, {1}, {0}},
      {{0xFFFFFFFF, 0xFFFFFFFF}, {0xFFFFFFFF, 1}, {0x80000000}, {0x7FFFFFFF}},
      {{0, 0, 0, 0x80000000}, {0xFFFFFFFF, 0x80000000}, {5, 0xFFFFFFFE}, {5, 0x7FFFFFF9}},
  };
  for (const Case& c : cases) {
    UnsignedInteger a = FromLimbs(c.a);
    // The dividend is replaced by the remainder here, so the check of a below no longer sees the
    // row's input.
    UnsignedInteger q = a.DivLong(FromLimbs(c.b));
    EXPECT_EQ(LimbsOf(q), c.quotient);
    EXPECT_EQ(LimbsOf(a), c.remainder);
  }
}

// A count is made of whole limbs and leftover bits: 68 is two limbs and 4 bits, so 5 becomes 0x50
// in the third limb. A right shift past the last set bit gives a single zero limb. An untrimmed
// {0, 0} keeps its width on a left shift and grows to three limbs, while a one-limb 0 stays one
// limb.
TEST(UnsignedIntegerShift, Table) {
  struct Case {
    Limbs a;
    bool left;
    uint32_t n;
    Limbs result;
  } const cases[] = {
      {{5}, true, 64, {0, 0, 5}},      {{1}, true, 33, {0, 2}},         {{0, 0, 5}, false, 64, {5}},
      {{0, 1}, false, 1, {0x80000000}}, {{0}, true, 40, {0}},           {{0, 0}, true, 32, {0, 0, 0}},
      {{5}, true, 68, {0, 0, 0x50}},    {{0, 1}, false, 64, {0}},       {{3}, true, 0, {3}},
      {{0x80000000}, true, 1, {0, 1}},  {{1, 1}, false, 33, {0}},
  };
  for (const Case& c : cases) {
    UnsignedInteger a = FromLimbs(c.a);
    if (c.left)
      a.ShiftLeft(c.n);
    else
      a.ShiftRight(c.n);
    EXPECT_EQ(LimbsOf(a), c.result) << (c.left ? "<<" : ">>") << c.n;
  }
}

TEST(UnsignedIntegerAddSub, CarryAndTrim) {
  UnsignedInteger a(0xFFFFFFFFu);
  a += 1u;
  EXPECT_EQ(LimbsOf(a), (Limbs{0, 1}));
  // The borrow empties the second limb, and the result must then return to the inline form instead
  // of keeping a zero top limb.
  UnsignedInteger b = a - 1u;
  EXPECT_TRUE(b.IsInline());
  EXPECT_EQ(b.Word, 0xFFFFFFFFu);

  UnsignedInteger c = FromLimbs({3, 4});
  c.UMinus(FromLimbs({3, 4}));
  EXPECT_TRUE(c.IsInlineZero());

  // The addend has a zero top limb, and its 1 carries through both full limbs: 2^64 - 1 + 1 needs
  // a third limb.
  UnsignedInteger d = FromLimbs({0xFFFFFFFF, 0xFFFFFFFF});
  d.UPlus(FromLimbs({1, 0}));
  EXPECT_EQ(LimbsOf(d), (Limbs{0, 0, 1}));
}

// The text shows which check refused the call: a subtrahend of equal length but larger value gives
// the plain text, a longer one gives the text with the 1.
TEST(UnsignedIntegerAddSub, FailuresKeepTheirTextsAndTheValue) {
  struct Case {
    Limbs a, b;
    std::string text;
  } const cases[] = {
      {{3, 4}, {4, 4}, "Invalid parameters : in function void UnsignedInteger::UMinus( const UnsignedInteger & b )"},
      {{3, 4}, {1, 1, 1},
       "Invalid parameters : 1 in function void UnsignedInteger::UMinus( const UnsignedInteger & b )"},
  };
  for (const Case& c : cases) {
    UnsignedInteger a = FromLimbs(c.a);
    EXPECT_EQ(BIG_MESSAGE_OF(a.UMinus(FromLimbs(c.b))), c.text);
    // A refused subtraction must leave each limb as it was, so the caller can go on using the
    // value.
    EXPECT_EQ(LimbsOf(a), c.a);
  }
  // An inline value minus a two-limb one is refused by the operators themselves, so the texts name
  // operator- and operator-= instead of UMinus.
  UnsignedInteger small(3u);
  EXPECT_EQ(BIG_MESSAGE_OF(small - FromLimbs({0, 1})),
            "Invalid parameters : in function UnsignedInteger UnsignedInteger :: operator-( const UnsignedInteger & b ) "
            "const");
  EXPECT_EQ(BIG_MESSAGE_OF(small -= FromLimbs({0, 1})),
            "Invalid parameters : in function void UnsignedInteger :: operator-=( const UnsignedInteger & b )");
  UnsignedInteger wide = FromLimbs({0, 1});
  EXPECT_EQ(BIG_MESSAGE_OF(wide.UMinus(FromLimbs({1, 1}))),
            "Invalid parameters : in function void UnsignedInteger::UMinus( const UnsignedInteger & b )");
}

// A one-limb value minus a larger word used to wrap around to a huge value.
TEST(UnsignedIntegerAddSub, OneLimbMinusLargerWordIsRefused) {
  // 3 - 5 in 32 bits would be 0xFFFFFFFE. With a plain word as operand, both operators report the
  // failure through UMinus.
  UnsignedInteger a(3u);
  EXPECT_EQ(BIG_MESSAGE_OF(a -= 5u), "Invalid parameters : in function void UnsignedInteger::UMinus( unsigned long b )");
  EXPECT_EQ(a.Word, 3u);
  EXPECT_EQ(BIG_MESSAGE_OF(a - 5u), "Invalid parameters : in function void UnsignedInteger::UMinus( unsigned long b )");
  // With an UnsignedInteger operand the same subtraction is refused in operator-= itself, hence
  // the other text.
  UnsignedInteger b(3u);
  EXPECT_EQ(BIG_MESSAGE_OF(b -= UnsignedInteger(5u)),
            "Invalid parameters : in function void UnsignedInteger :: operator-=( const UnsignedInteger & b )");
  EXPECT_EQ(b.Word, 3u);
}

// Zero top limbs do not count in a comparison: {7, 0, 0} equals 7 in either order, but {7, 0, 1}
// does not, although the low limbs agree. For operands of equal length the highest differing limb
// decides, so {5, 1} is less than {4, 2} even though 5 is more than 4.
TEST(UnsignedIntegerCompare, FormsAndUntrimmedValues) {
  EXPECT_TRUE(UnsignedInteger(7u) == FromLimbs({7, 0, 0}));
  EXPECT_TRUE(FromLimbs({7, 0, 0}) == UnsignedInteger(7u));
  EXPECT_FALSE(FromLimbs({7, 0, 1}) == UnsignedInteger(7u));
  EXPECT_TRUE(UnsignedInteger(3u) < FromLimbs({0, 1}));
  EXPECT_FALSE(FromLimbs({0, 1}) < UnsignedInteger(3u));
  EXPECT_TRUE(FromLimbs({5, 1}) < FromLimbs({6, 1}));
  EXPECT_FALSE(FromLimbs({6, 1}) < FromLimbs({6, 1}));
  EXPECT_TRUE(FromLimbs({5, 1}).IsLessSameCount(FromLimbs({4, 2})));
}

// The text runs from the top limb down without padding the limbs to eight digits. A value in
// several limbs has a space after each one, the last included, and an inline value has none. Zero
// top limbs are printed too, as in "0x0 0 7 ".
TEST(UnsignedIntegerConversion, ToDoubleAndHexText) {
  EXPECT_EQ(FromLimbs({5, 1}).ToDouble(), 4294967301.0);
  const struct {
    Limbs a;
    const char* text;
  } cases[] = {
      {{0xABC, 0x1F}, "0x1f abc "}, {{0}, "0x0"},        {{0, 1}, "0x1 0 "},
      {{0xFFFFFFFF}, "0xffffffff"},  {{7, 0, 0}, "0x0 0 7 "},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(FromLimbs(c.a)), c.text);
}

TEST(UnsignedIntegerConversion, HexTextFitsItsSizeForLongValues) {
  UnsignedInteger a = FromLimbs(Limbs(300, 0xFFFFFFFF));
  std::string text(a.HexTextSize(), '\0');
  int n = a.PrintHex(&text[0]);
  // Two characters for the 0x and nine for each limb, eight digits and a space: 2702 in all. The
  // size must be strictly larger, which leaves room for a terminator.
  EXPECT_EQ(n, 2 + 9 * 300);
  EXPECT_LT(static_cast<size_t>(n), a.HexTextSize());
}

// Free marks the value with a count of -1, and a second Free sees the mark and throws. Assignment
// releases the old limbs through Free as well, so a released value cannot be assigned to and fails
// with the same text.
TEST(UnsignedIntegerLifeCycle, SecondFreeThrows) {
  UnsignedInteger a = FromLimbs({1, 2});
  a.Free();
  EXPECT_EQ(a.Count, -1);
  EXPECT_EQ(BIG_MESSAGE_OF(a.Free()), "Invalid parameters : in function void UnsignedInteger :: Free( void )");
  EXPECT_EQ(BIG_MESSAGE_OF(a = UnsignedInteger(4u)),
            "Invalid parameters : in function void UnsignedInteger :: Free( void )");
  // The destructor of the released value does nothing (and does not throw).
}

TEST(UnsignedIntegerLifeCycle, ResizeFoldsToTheInlineForm) {
  UnsignedInteger a(9u);
  a.Resize(3);
  EXPECT_EQ(a.Count, 3);
  EXPECT_EQ(a.Limbs[0], 9u);
  a.Resize(1);
  EXPECT_TRUE(a.IsInline());
  EXPECT_EQ(a.Word, 9u);
  UnsignedInteger self = FromLimbs({1, 2});
  // Source and target are one object here, so an assignment that released the old limbs before
  // copying would lose the value.
  UnsignedInteger& alias = self;
  self = alias;
  EXPECT_EQ(LimbsOf(self), (Limbs{1, 2}));
}

// AndWith treats limbs the shorter operand lacks as 0 but keeps the count, so the third limb
// becomes 0 and stays. OrWith widens the inline 1 to three limbs. AndWord differs from both: it
// drops everything above the low limb and folds to the inline form.
TEST(UnsignedIntegerBitwise, AndOrKeepTheWidth) {
  UnsignedInteger a = FromLimbs({0xF0, 0xFF, 0x1});
  a.AndWith(FromLimbs({0x3C, 0x0F}));
  EXPECT_EQ(LimbsOf(a), (Limbs{0x30, 0x0F, 0}));
  UnsignedInteger b(1u);
  b.OrWith(FromLimbs({2, 0, 5}));
  EXPECT_EQ(LimbsOf(b), (Limbs{3, 0, 5}));
  UnsignedInteger c = FromLimbs({0xFF, 7});
  c.AndWord(0x0F);
  EXPECT_EQ(LimbsOf(c), Limbs{0x0F});
  EXPECT_TRUE(c.IsInline());
}

// Compound operations of the magnitudes.
TEST(UnsignedIntegerCompound, WordEdges) {
  UnsignedInteger a = FromLimbs({5, 1});
  a *= 0u;
  EXPECT_TRUE(a.IsInlineZero());
  UnsignedInteger b = FromLimbs({5, 1});
  b *= 1u;
  b /= 1u;
  EXPECT_EQ(LimbsOf(b), (Limbs{5, 1}));
  EXPECT_TRUE((b % 1u).IsInlineZero());
  b %= 1u;
  EXPECT_TRUE(b.IsInlineZero());
  UnsignedInteger c(0xFFFFFFFFu);
  c += UnsignedInteger(1u);
  EXPECT_EQ(LimbsOf(c), (Limbs{0, 1}));
  // 0x10000 * 0xFFFF is 0xFFFF0000, which still fits one word, so the product may not move to the
  // limb form.
  UnsignedInteger d(0x10000u);
  d *= UnsignedInteger(0xFFFFu);
  EXPECT_TRUE(d.IsInline());
  // A divisor longer than the dividend gives quotient 0, and the remainder is the whole dividend.
  UnsignedInteger e(7u);
  e /= FromLimbs({0, 1});
  EXPECT_TRUE(e.IsInlineZero());
  EXPECT_EQ(LimbsOf(UnsignedInteger(7u) % FromLimbs({0, 1})), Limbs{7});
}

// A zero operand yields the other one. Factors of whole limbs must survive: 6 * 2^64 and 9 * 2^64
// give 3 * 2^64, not 3.
TEST(UnsignedIntegerGcd, Table) {
  struct Case {
    Limbs a, b, gcd;
  } const cases[] = {
      {{12}, {18}, {6}},          {{5, 1}, {5, 1}, {5, 1}}, {{0, 0, 1}, {1}, {1}},
      {{0}, {18}, {18}},          {{18}, {0}, {18}},        {{0, 2}, {0, 4}, {0, 2}},
      {{0, 0, 6}, {0, 0, 9}, {0, 0, 3}},
  };
  for (const Case& c : cases) {
    UnsignedInteger a = FromLimbs(c.a), b = FromLimbs(c.b);
    EXPECT_EQ(LimbsOf(Gcd(a, b)), c.gcd);
    EXPECT_EQ(LimbsOf(a), c.a);  // the caller's operands are unchanged
    EXPECT_EQ(LimbsOf(b), c.b);
  }
}

// Every division by zero is refused with the run time's divide-by-zero code
// instead of reaching the machine's division.
TEST(UnsignedIntegerZeroDivisor, EveryFormThrowsTheDivideCode) {
  // Zero comes in two forms, one inline word and two zero limbs. A guard that looked only at the
  // inline word would miss the second.
  const UnsignedInteger zero(0u), wideZero = FromLimbs({0, 0});
  const UnsignedInteger small(7u), wide = FromLimbs({1, 2});
  // Returns the thrown code, 0 if nothing was thrown and -2 for an exception of another type, so a
  // missing guard and a wrong exception fail with different numbers.
  auto code = [](auto&& operation) -> int {
    try {
      operation();
    } catch (pwZelkError& e) {
      return e.Code;
    } catch (...) {
      return -2;
    }
    return 0;
  };
  const int divide = UnsignedInteger::kDivideByZero;
  EXPECT_EQ(divide, 10);
  EXPECT_EQ(code([&] { UnsignedInteger a(wide); a.DivWord(0); }), divide);
  EXPECT_EQ(code([&] { UnsignedInteger a(small); a.DivWord(0); }), divide);
  EXPECT_EQ(code([&] { uint32_t low = 1; DivideStep(0, &low, 0); }), divide);
  EXPECT_EQ(code([&] { UnsignedInteger a(wide); a.DivLong(wideZero); }), divide);
  EXPECT_EQ(code([&] { (void)(wide / 0u); }), divide);
  EXPECT_EQ(code([&] { (void)(small / zero); }), divide);
  EXPECT_EQ(code([&] { (void)(small / wideZero); }), divide);
  EXPECT_EQ(code([&] { (void)(wide % zero); }), divide);
  EXPECT_EQ(code([&] { UnsignedInteger a(wide); a /= 0u; }), divide);
  EXPECT_EQ(code([&] { UnsignedInteger a(small); a %= 0u; }), divide);
  EXPECT_EQ(code([&] { UnsignedInteger a(wide); a /= wideZero; }), divide);
  EXPECT_EQ(code([&] { UnsignedInteger a(wide); a %= wideZero; }), divide);
}

// An image is a four-byte count followed by the limbs, lowest first, each with its low byte first.
// One limb takes 8 bytes and two take 12, and both calls return the bytes used.
TEST(UnsignedIntegerImage, WriteAndRead) {
  unsigned char image[16];
  EXPECT_EQ(UnsignedInteger(5u).WriteImage(image), 8u);
  const unsigned char five[] = {1, 0, 0, 0, 5, 0, 0, 0};
  EXPECT_EQ(memcmp(image, five, 8), 0);
  EXPECT_EQ(FromLimbs({7, 1}).WriteImage(image), 12u);
  const unsigned char two[] = {2, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(memcmp(image, two, 12), 0);

  UnsignedInteger back;
  EXPECT_EQ(back.ReadImage(two, sizeof two, true), 12u);
  EXPECT_EQ(LimbsOf(back), (Limbs{7, 1}));
  const unsigned char none[] = {0, 0, 0, 0};
  // A count of 0 uses up only its own four bytes. A caller that wants zero from such an image must
  // set it itself.
  EXPECT_EQ(back.ReadImage(none, 4, true), 4u);
  EXPECT_EQ(LimbsOf(back), (Limbs{7, 1}));  // a count of 0 keeps the value
}

// The reader used to trust the count: it read past the bytes it was given
// and allocated what a corrupt count asked for.
TEST(UnsignedIntegerImage, BadImagesAreRefusedAndChangeNothing) {
  // The counts 0x3FFFFFFF and 0xFFFFFFFF matter because 4 + 4 * count wraps to 0 in 32 bits for
  // both, so a length check done in that width would let them pass. The last row is complete and
  // is refused only because trimmed asks for a nonzero top limb.
  const std::string cut = "Invalid parameters : in function unsigned UnsignedInteger :: ReadImage( const char * p ) : "
                          "the image is cut";
  const struct {
    std::vector<unsigned char> bytes;
    bool trimmed;
    std::string text;
  } cases[] = {
      {{1, 0, 0}, false, cut},
      {{1, 0, 0, 0, 5, 0, 0}, false, cut},
      {{3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}, false, cut},
      {{0xFF, 0xFF, 0xFF, 0x3F, 1, 0, 0, 0}, false, cut},
      {{0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}, false, cut},
      {{2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, true,
       "Invalid parameters : in function unsigned UnsignedInteger :: ReadImage( const char * p ) : the top limb is "
       "0"},
  };
  for (const auto& c : cases) {
    // The value starts with known limbs, so a reader that stored anything before finishing its
    // checks would be noticed.
    UnsignedInteger value = FromLimbs({9, 8});
    EXPECT_EQ(BIG_MESSAGE_OF(value.ReadImage(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), c.trimmed)),
              c.text);
    EXPECT_EQ(LimbsOf(value), (Limbs{9, 8}));
  }
  // A bit array's image keeps its zero top limbs.
  const unsigned char wide[] = {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  UnsignedInteger bits;
  EXPECT_EQ(bits.ReadImage(wide, sizeof wide, false), 12u);
  EXPECT_EQ(LimbsOf(bits), (Limbs{1, 0}));
}

}  // namespace
