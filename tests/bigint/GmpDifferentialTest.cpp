// The kernel against GMP: fixed-seed random operands of 1 to 200 limbs (up to
// 2,000 for products, quotients and greatest common divisors) and the limb
// edge values, through every operation that GMP has an equivalent of.
#include <gmp.h>
#include <math.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "BigTestSupport.h"

namespace {

// Ties a GMP integer's memory to a scope. Copying is deleted because a copied mpz_t would share
// its limb pointer, and both destructors would then clear it.
class Mpz {
 public:
  Mpz() { mpz_init(Value); }
  ~Mpz() { mpz_clear(Value); }
  Mpz(const Mpz&) = delete;
  Mpz& operator=(const Mpz&) = delete;
  // An mpz_t is an array of one structure, so it decays to a pointer and the same member serves as
  // input and output of GMP calls.
  mpz_t Value;
};

// The arguments say least significant word first (-1), 4 bytes a word, native byte order and no
// unused bits. The result is never negative.
void ToMpz(const UnsignedInteger& u, mpz_t out) { mpz_import(out, u.Length(), -1, 4, 0, 0, u.Data()); }

// A zero with Negative set becomes GMP's plain 0, which has no sign.
void ToMpz(const Integer& v, mpz_t out) {
  ToMpz(v.Magnitude, out);
  if (v.Negative) mpz_neg(out, out);
}

Limbs LimbsOfMpz(const mpz_t z) {
  // Rounds the bit length up to whole limbs: 33 bits give (33 + 31) / 32 = 2. For zero,
  // mpz_sizeinbase gives 1 and mpz_export writes nothing, which leaves the single limb 0 that the
  // kernel uses for zero.
  size_t count = (mpz_sizeinbase(z, 2) + 31) / 32;
  Limbs limbs(count ? count : 1, 0);
  mpz_export(limbs.data(), &count, -1, 4, 0, 0, z);
  return limbs;
}

// The hexadecimal text of the kernel's rule, made from GMP's limbs.
std::string HexOfMpz(const mpz_t z) {
  Limbs limbs = LimbsOfMpz(z);
  std::string text = "0x";
  char word[16];
  // One limb prints without a trailing space. With more, each limb is followed by a space, top
  // limb first and without zero padding, so 2^32 is "0x1 0 ".
  if (limbs.size() == 1) {
    snprintf(word, sizeof word, "%x", limbs[0]);
    return text + word;
  }
  for (size_t i = limbs.size(); i-- > 0;) {
    snprintf(word, sizeof word, "%x ", limbs[i]);
    text += word;
  }
  return text;
}

// The kernel value and GMP's agree limb for limb (so also in trimming).
void ExpectSame(const UnsignedInteger& u, const mpz_t z, const char* what) {
  // mpz_export ignores the sign, so a negative expected value would otherwise compare as its
  // magnitude.
  ASSERT_GE(mpz_sgn(z), 0) << what;
  EXPECT_EQ(LimbsOf(u), LimbsOfMpz(z)) << what;
  // Equal limbs are not enough: a value of one limb must also be held in the inline form.
  if (u.Length() == 1) {
    EXPECT_TRUE(u.IsInline()) << what;
  }
}

void ExpectSame(const Integer& v, const mpz_t z, const char* what) {
  Mpz magnitude;
  mpz_abs(magnitude.Value, z);
  ExpectSame(v.Magnitude, magnitude.Value, what);
  // The sign of a zero is not compared, since the kernel can keep one there and GMP cannot.
  if (mpz_sgn(z) != 0) {
    EXPECT_EQ(v.Negative != 0, mpz_sgn(z) < 0) << what;
  }
}

// Makes the operands from one generator with a fixed seed, so a failure comes back on the next
// run. Each draw moves the generator on: adding or removing one in a test changes the operands
// that follow it there.
class Operands {
 public:
  Operands() : Random(20261219) {}

  // A trimmed value of 1 to `limbs` limbs; one in eight is a limb edge.
  UnsignedInteger Next(int limbs) {
    std::uniform_int_distribution<int> length(1, limbs);
    int n = length(Random);
    if (Random() % 8 == 0) return Edge(n);
    Limbs value(n);
    for (uint32_t& limb : value) limb = Pattern();
    // Keeps the top limb nonzero, as an untrimmed operand would not match GMP limb for limb. It
    // also turns a lone 0 into 1, so Next gives zero only through Edge.
    if (value.back() == 0) value.back() = 1;
    return FromLimbs(value);
  }

  // A random value of exactly n limbs.
  UnsignedInteger Exactly(int n) {
    Limbs value(n);
    for (uint32_t& limb : value) limb = Pattern();
    if (value.back() == 0) value.back() = 1;
    return FromLimbs(value);
  }

  // The sign is drawn without regard to the value, so a zero can be asked for as negative.
  Integer NextSigned(int limbs) { return Integer(Next(limbs), Random() % 2 == 0); }

  // 0, 1, 0xFFFFFFFF, 2^(32k) - 1, 2^(32k), 2^(32k) + 1.
  UnsignedInteger Edge(int n) {
    switch (Random() % 6) {
      case 0: return UnsignedInteger(0u);
      case 1: return UnsignedInteger(1u);
      case 2: return UnsignedInteger(0xFFFFFFFFu);
      case 3: return FromLimbs(Limbs(n, 0xFFFFFFFF));
      // This case and the next have n + 1 limbs, one more than asked for: n = 2 gives 2^64, whose
      // limbs are {0, 0, 1}.
      case 4: return PowerOfTwo(32u * n);
      default: return PowerOfTwo(32u * n) + 1u;
    }
  }

  // Uses the same mix as the limbs, so 0 and 0xFFFFFFFF turn up often as single-word operands too.
  uint32_t Word() { return Pattern(); }
  uint32_t Below(uint32_t n) { return Random() % n; }

 private:
  // Mostly random words, with runs of all-zero and all-one limbs that reach
  // the carry and borrow chains.
  uint32_t Pattern() {
    switch (Random() % 10) {
      case 0: return 0;
      case 1: return 0xFFFFFFFF;
      default: return static_cast<uint32_t>(Random());
    }
  }
  std::mt19937 Random;
};

const int kRounds = 400;

TEST(GmpDifferential, SumsAndDifferences) {
  Operands operands;
  for (int i = 0; i < kRounds; ++i) {
    Integer a = operands.NextSigned(200), b = operands.NextSigned(200);
    Mpz x, y, expected;
    ToMpz(a, x.Value);
    ToMpz(b, y.Value);
    mpz_add(expected.Value, x.Value, y.Value);
    ExpectSame(a + b, expected.Value, "add");
    mpz_sub(expected.Value, x.Value, y.Value);
    ExpectSame(a - b, expected.Value, "sub");
    // The unsigned in-place forms, the smaller from the larger.
    UnsignedInteger big = a.Magnitude, small = b.Magnitude;
    // An unsigned difference has no negative result, so the larger value must be on the left.
    if (big < small) std::swap(big, small);
    Mpz u, v;
    ToMpz(big, u.Value);
    ToMpz(small, v.Value);
    UnsignedInteger sum(big);
    sum += small;
    mpz_add(expected.Value, u.Value, v.Value);
    ExpectSame(sum, expected.Value, "+=");
    UnsignedInteger difference(big);
    if (!(difference.IsInline() && !small.IsInline())) {
      difference -= small;
      mpz_sub(expected.Value, u.Value, v.Value);
      ExpectSame(difference, expected.Value, "-=");
    }
    uint32_t w = operands.Word();
    mpz_add_ui(expected.Value, u.Value, w);
    ExpectSame(big + w, expected.Value, "+ word");
  }
}

TEST(GmpDifferential, Products) {
  Operands operands;
  for (int i = 0; i < kRounds; ++i) {
    // Every twentieth round, 20 of the 400, allows operands of up to 2,000 limbs; doing so in each
    // round would make the test slow.
    int limbs = i % 20 == 0 ? 2000 : 200;
    Integer a = operands.NextSigned(limbs), b = operands.NextSigned(limbs);
    Mpz x, y, expected;
    ToMpz(a, x.Value);
    ToMpz(b, y.Value);
    mpz_mul(expected.Value, x.Value, y.Value);
    ExpectSame(a * b, expected.Value, "mul");
    uint32_t w = operands.Word();
    mpz_mul_ui(expected.Value, x.Value, w);
    // x carries the sign of a, but the kernel products below are made from its magnitude.
    mpz_abs(expected.Value, expected.Value);
    ExpectSame(a.Magnitude * w, expected.Value, "mul word");
    UnsignedInteger inPlace(a.Magnitude);
    inPlace *= w;
    ExpectSame(inPlace, expected.Value, "*= word");
  }
}

// Balanced and unbalanced products around the sizes where the product
// splits its operands, with all-ones limbs for the longest carry chains.
TEST(GmpDifferential, ProductsAtTheSplitSizes) {
  Operands operands;
  const int sizes[] = {31, 32, 33, 63, 64, 65, 127, 500, 1001};
  for (int n : sizes) {
    // The second operand is as long as the first, about half, over twice as long, or 32 limbs. For
    // n = 65 that is 65, 33, 133 and 32.
    for (int m : {n, n / 2 + 1, 2 * n + 3, 32}) {
      for (int ones = 0; ones < 2; ++ones) {
        UnsignedInteger a = ones ? FromLimbs(Limbs(n, 0xFFFFFFFF)) : operands.Exactly(n);
        UnsignedInteger b = ones ? FromLimbs(Limbs(m, 0xFFFFFFFF)) : operands.Exactly(m);
        Mpz x, y, expected;
        ToMpz(a, x.Value);
        ToMpz(b, y.Value);
        mpz_mul(expected.Value, x.Value, y.Value);
        ExpectSame(a * b, expected.Value, "split product");
      }
    }
  }
}

TEST(GmpDifferential, TruncatedQuotientsAndRemainders) {
  Operands operands;
  for (int i = 0; i < kRounds; ++i) {
    int limbs = i % 20 == 0 ? 2000 : 200;
    Integer a = operands.NextSigned(limbs), b = operands.NextSigned(limbs);
    // Edge can give 0, and GMP aborts the program on a division by zero, so the divisor becomes 3
    // with its sign kept.
    if (b.Magnitude.IsZero()) b = Integer(UnsignedInteger(3u), b.Negative);
    // Making the dividend a multiple of b plus a little gives a quotient about as long as the old
    // a, even where b is the longer of the two.
    if (i % 3 == 0) a = a * b + Integer(operands.Next(limbs / 4 + 1));  // long quotients too
    Mpz x, y, q, r;
    ToMpz(a, x.Value);
    ToMpz(b, y.Value);
    // The tdiv functions round toward zero, as the kernel does: -7 / 2 is -3 with remainder -1.
    mpz_tdiv_qr(q.Value, r.Value, x.Value, y.Value);
    ExpectSame(a / b, q.Value, "tdiv_q");
    ExpectSame(a % b, r.Value, "tdiv_r");
    // The remainder keeps the dividend's sign, zero included.
    EXPECT_EQ((a % b).Negative, a.Negative);
    // The primitives leave the remainder in the dividend.
    UnsignedInteger dividend(a.Magnitude);
    // The divisor's form picks the primitive: an inline value has its one limb in Word, a longer
    // one goes to DivLong. The call changes the dividend, so it works on a copy and a stays whole
    // for the checks below.
    UnsignedInteger quotient = b.Magnitude.IsInline() ? dividend.DivWord(b.Magnitude.Word)
                                                      : dividend.DivLong(b.Magnitude);
    mpz_abs(q.Value, q.Value);
    mpz_abs(r.Value, r.Value);
    ExpectSame(quotient, q.Value, "quotient primitive");
    ExpectSame(dividend, r.Value, "remainder primitive");
    // Setting the lowest bit keeps the divisor from being 0, which Word() returns quite often.
    uint32_t d = operands.Word() | 1;
    mpz_tdiv_qr_ui(q.Value, r.Value, x.Value, d);
    mpz_abs(q.Value, q.Value);
    mpz_abs(r.Value, r.Value);
    ExpectSame(a.Magnitude / d, q.Value, "word quotient");
    ExpectSame(a.Magnitude % d, r.Value, "word remainder");
  }
}

// Quotients and remainders around the sizes where long division divides and
// conquers, with remainders of 0 and of the divisor less one (where the
// quotient estimates need their corrections) and all-ones operands.
TEST(GmpDifferential, QuotientsAtTheSplitSizes) {
  Operands operands;
  const int sizes[] = {47, 48, 49, 95, 96, 97, 200, 777};
  for (int n : sizes) {
    for (int qn : {47, 48, 49, n, n + 1, 2 * n + 5}) {
      // Kind 0 leaves remainder 0 and kind 1 the largest one, b - 1. Kind 2 adds a value of half
      // the divisor's limbs, which is below b, so the quotient is still q. Kind 3 is an exact
      // product of all-ones numbers.
      for (int kind = 0; kind < 4; ++kind) {
        UnsignedInteger b = kind == 3 ? FromLimbs(Limbs(n, 0xFFFFFFFF)) : operands.Exactly(n);
        UnsignedInteger q = kind == 3 ? FromLimbs(Limbs(qn, 0xFFFFFFFF)) : operands.Exactly(qn);
        UnsignedInteger a = q * b;
        if (kind == 1) a += b - 1u;
        if (kind == 2) a += operands.Exactly(n / 2);
        Mpz x, y, eq, er;
        ToMpz(a, x.Value);
        ToMpz(b, y.Value);
        mpz_tdiv_qr(eq.Value, er.Value, x.Value, y.Value);
        // DivLong overwrites its dividend with the remainder, so this copy is the dividend before
        // the call and the remainder after it.
        UnsignedInteger remainder(a);
        UnsignedInteger quotient = remainder.DivLong(b);
        ExpectSame(quotient, eq.Value, "split quotient");
        ExpectSame(remainder, er.Value, "split remainder");
      }
    }
  }
}

TEST(GmpDifferential, ShiftsAndComparisons) {
  Operands operands;
  for (int i = 0; i < kRounds; ++i) {
    UnsignedInteger a = operands.Next(200);
    // Up to 1,999 bits, or 62 whole limbs and 15 bits, so shorter values are shifted right to 0.
    uint32_t bits = operands.Below(2000);
    Mpz x, expected;
    ToMpz(a, x.Value);
    UnsignedInteger left(a), right(a);
    left.ShiftLeft(bits);
    right.ShiftRight(bits);
    mpz_mul_2exp(expected.Value, x.Value, bits);
    ExpectSame(left, expected.Value, "mul_2exp");
    // Rounding down equals dropping the bits here, as x is not negative.
    mpz_fdiv_q_2exp(expected.Value, x.Value, bits);
    ExpectSame(right, expected.Value, "fdiv_q_2exp");

    // Two random values are hardly ever equal, so every fourth round compares a value with its
    // equal to reach the true side of ==.
    Integer s = operands.NextSigned(200), t = i % 4 == 0 ? s : operands.NextSigned(200);
    Mpz y, z;
    ToMpz(s, y.Value);
    ToMpz(t, z.Value);
    int cmp = mpz_cmp(y.Value, z.Value);
    EXPECT_EQ(s > t, cmp > 0);
    EXPECT_EQ(s < t, cmp < 0);
    EXPECT_EQ(s == t, cmp == 0);
    int ucmp = mpz_cmpabs(y.Value, z.Value);
    EXPECT_EQ(s.Magnitude < t.Magnitude, ucmp < 0);
    EXPECT_EQ(s.Magnitude == t.Magnitude, ucmp == 0);
  }
}

TEST(GmpDifferential, GreatestCommonDivisors) {
  Operands operands;
  for (int i = 0; i < kRounds / 2; ++i) {
    int limbs = i % 25 == 0 ? 2000 : 200;
    // Unrelated random numbers mostly have a tiny common divisor. Multiplying both by the same
    // value in even rounds makes the result long as well.
    UnsignedInteger common = operands.Next(limbs / 4 + 1);
    // Either operand can be 0. GMP then returns the other one, and 0 when both are 0, so Gcd has
    // to do the same.
    UnsignedInteger a = operands.Next(limbs), b = operands.Next(limbs);
    if (i % 2 == 0) {
      a = a * common;
      b = b * common;
    }
    Mpz x, y, expected;
    ToMpz(a, x.Value);
    ToMpz(b, y.Value);
    mpz_gcd(expected.Value, x.Value, y.Value);
    ExpectSame(Gcd(a, b), expected.Value, "gcd");
  }
}

// The hard cases of Euclid's algorithm: consecutive Fibonacci numbers (every
// quotient 1), equal operands, one a multiple of the other, powers of two.
TEST(GmpDifferential, GreatestCommonDivisorEdges) {
  Operands operands;
  std::vector<std::pair<UnsignedInteger, UnsignedInteger>> pairs;
  UnsignedInteger f0(0u), f1(1u);
  for (int k = 0; k < 3000; ++k) {
    // The sum is taken before f0 is replaced, since both old values go into it.
    UnsignedInteger next = f0 + f1;
    f0 = std::move(f1);
    f1 = std::move(next);
    // After round k the pair is F(k+2) and F(k+1), so the first one kept is F(501) and F(500). Six
    // pairs are kept, each with the divisor 1.
    if (k % 500 == 499) pairs.emplace_back(f1, f0);
  }
  for (int n : {2, 5, 40, 300}) {
    UnsignedInteger a = operands.Exactly(n), b = operands.Exactly(n / 2 + 1);
    pairs.emplace_back(a, a);
    pairs.emplace_back(a * b, b);
    pairs.emplace_back(b, a * b + 1u);
    // The smaller power is the divisor: n = 2 pairs 2^71 with 2^35 and gives 2^35.
    pairs.emplace_back(PowerOfTwo(32u * n + 7), PowerOfTwo(32u * n / 2 + 3));
    // The divisor of two all-ones numbers is all ones too, over the common divisor of their
    // lengths: 5 and 3 limbs give 0xFFFFFFFF.
    pairs.emplace_back(FromLimbs(Limbs(n, 0xFFFFFFFF)), FromLimbs(Limbs(n / 2 + 1, 0xFFFFFFFF)));
  }
  for (const auto& p : pairs) {
    Mpz x, y, expected;
    ToMpz(p.first, x.Value);
    ToMpz(p.second, y.Value);
    mpz_gcd(expected.Value, x.Value, y.Value);
    ExpectSame(Gcd(p.first, p.second), expected.Value, "gcd edge");
    // The result may not depend on which operand is the larger, so each pair runs both ways round.
    ExpectSame(Gcd(p.second, p.first), expected.Value, "gcd edge swapped");
  }
}

TEST(GmpDifferential, HexText) {
  Operands operands;
  for (int i = 0; i < kRounds; ++i) {
    Integer a = operands.NextSigned(200);
    Mpz x, magnitude;
    ToMpz(a, x.Value);
    mpz_abs(magnitude.Value, x.Value);
    EXPECT_EQ(Hex(a.Magnitude), HexOfMpz(magnitude.Value));
    // The minus sign stands before the 0x, and a zero with Negative set is expected as "-0x0".
    EXPECT_EQ(Hex(a), (a.Negative ? "-" : "") + HexOfMpz(magnitude.Value));
  }
}

// The counterpart of Mpz for GMP's rationals, not copyable for the same reason.
class Mpq {
 public:
  Mpq() { mpq_init(Value); }
  ~Mpq() { mpq_clear(Value); }
  Mpq(const Mpq&) = delete;
  Mpq& operator=(const Mpq&) = delete;
  mpq_t Value;
};

void ToMpq(const Q& q, mpq_t out) {
  ToMpz(q.Numerator, mpq_numref(out));
  ToMpz(q.Denominator, mpq_denref(out));
  // GMP's rational functions expect operands in lowest terms with a positive denominator, and
  // writing the two parts directly does not ensure that. The denominator must not be 0 here.
  mpq_canonicalize(out);
}

// The kernel's rational is GMP's canonical one, numerator and denominator.
void ExpectSame(const Q& q, const mpq_t expected, const char* what) {
  ExpectSame(q.Numerator, mpq_numref(expected), what);
  ExpectSame(q.Denominator, mpq_denref(expected), what);
}

TEST(GmpDifferential, RationalArithmetic) {
  Operands operands;
  for (int i = 0; i < kRounds / 2; ++i) {
    Q a(operands.NextSigned(12)), b(operands.NextSigned(12));
    a.Denominator = operands.Next(12);
    b.Denominator = operands.Next(12);
    // Next can return 0, which is no denominator; it is replaced before Norm runs and before the
    // value goes to GMP.
    if (a.Denominator.IsZero()) a.Denominator = 1u;
    if (b.Denominator.IsZero()) b.Denominator = 7u;
    a.Norm();
    b.Norm();
    Mpq x, y, expected;
    ToMpq(a, x.Value);
    ToMpq(b, y.Value);
    mpq_add(expected.Value, x.Value, y.Value);
    ExpectSame(a + b, expected.Value, "q add");
    mpq_sub(expected.Value, x.Value, y.Value);
    ExpectSame(a - b, expected.Value, "q sub");
    mpq_mul(expected.Value, x.Value, y.Value);
    ExpectSame(a * b, expected.Value, "q mul");
    // GMP aborts on a zero divisor, so the quotient is checked only for a nonzero b.
    if (!b.IsZero()) {
      mpq_div(expected.Value, x.Value, y.Value);
      ExpectSame(a / b, expected.Value, "q div");
    }
    int cmp = mpq_cmp(x.Value, y.Value);
    EXPECT_EQ(a > b, cmp > 0);
    EXPECT_EQ(a < b, cmp < 0);
    EXPECT_EQ(a == b, cmp == 0);
    // To double: truncated to 53 bits by GMP, to 52 here.
    double reference = mpq_get_d(x.Value);
    if (reference != 0 && fabs(reference) > 1e-300 && fabs(reference) < 1e300) {
      uint64_t bits;
      memcpy(&bits, &reference, 8);
      // Clearing the lowest of the 53 significant bits leaves 52. A double stores sign and
      // magnitude apart, so this truncates toward zero for negative values too.
      bits &= ~uint64_t(1);
      memcpy(&reference, &bits, 8);
      EXPECT_EQ(a.ToDouble(52), reference);
    }
  }
}

TEST(GmpDifferential, RationalsFromDoubles) {
  std::mt19937_64 random(1219);
  for (int i = 0; i < 2000; ++i) {
    uint64_t bits = random();
    // The mask clears the 11 exponent bits and keeps the sign and the 52 fraction bits. Random
    // bits alone would have a zero exponent only about once in 2,048 draws.
    if (i % 4 == 0) bits &= 0x800FFFFFFFFFFFFFull;  // subnormals and zeros
    double x;
    memcpy(&x, &bits, 8);
    // Infinities and NaNs have no rational value, and mpq_set_d cannot take them.
    if (!isfinite(x)) continue;
    Mpq expected;
    // The conversion is exact, as a finite double is an integer times a power of two: 0.75 gives
    // 3/4.
    mpq_set_d(expected.Value, x);
    ExpectSame(Q::Exact(x), expected.Value, "exact");
    // 52 significant bits: the lowest significand bit of a normal double is
    // dropped; a subnormal has no more than 52.
    double truncated = x;
    if (fpclassify(x) == FP_NORMAL) {
      uint64_t cleared = bits & ~uint64_t(1);
      memcpy(&truncated, &cleared, 8);
    }
    mpq_set_d(expected.Value, truncated);
    ExpectSame(Q(x, 52), expected.Value, "52 bits");
  }
}

}  // namespace
