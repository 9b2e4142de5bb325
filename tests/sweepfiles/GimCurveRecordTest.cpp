// The curve record's operations and the 16-bit quantisation.
#include <math.h>
#include <string.h>

#include "GimCurveRecord.h"
#include "GimTestFiles.h"

namespace {

using gimtest::Record;

TEST(GimQuantisation, FactorIsTheFloatOfBits37800100) {
  const float factor = GimQuantumFactor();
  uint32_t bits;
  memcpy(&bits, &factor, 4);
  EXPECT_EQ(bits, 0x37800100u);
  EXPECT_DOUBLE_EQ(factor, 1.0 / 65536 + 1.0 / 2147483648.0);
}

// The maximum of a range codes 65534 or 65533, never 65535, and the minimum
// 0; both read back within two quanta.
TEST(GimQuantisation, RangeEndsCodeBelow65535) {
  const struct {
    float min, max;
  } ranges[] = {{0, 1}, {-1, 1}, {0.9f, 1.4f}, {-1e30f, 1e30f}, {1e-20f, 3e-20f}, {100, 100.5f}, {-7, -3}, {0, 65535}};
  for (const auto& r : ranges) {
    const float q = GimQuantum(r.min, r.max);
    const uint16_t top = GimEncode(r.max, r.min, q);
    EXPECT_TRUE(top == 65534 || top == 65533) << r.min << ".." << r.max << " -> " << top;
    EXPECT_EQ(GimEncode(r.min, r.min, q), 0);
    EXPECT_NEAR(GimDecode(top, r.min, q), r.max, 2 * q) << r.min << ".." << r.max;
    EXPECT_EQ(GimDecode(0, r.min, q), r.min);
  }
}

TEST(GimQuantisation, EmptyRangeCodesEverythingZero) {
  const float q = GimQuantum(2.5f, 2.5f);
  EXPECT_EQ(q, 0.0f);
  EXPECT_EQ(GimEncode(2.5f, 2.5f, q), 0);
  EXPECT_EQ(GimEncode(7.0f, 2.5f, q), 0);
  EXPECT_EQ(GimDecode(0, 2.5f, q), 2.5f);
}

// Values outside the range and NaN are held to the range instead of
// wrapping into the codes of other values.
TEST(GimQuantisation, ValuesOutsideTheRangeAreHeldToIt) {
  const float q = GimQuantum(0, 1);
  EXPECT_EQ(GimEncode(-0.5f, 0, q), 0);
  EXPECT_EQ(GimEncode(3.0f, 0, q), 65534);
  EXPECT_EQ(GimEncode(NAN, 0, q), 0);
  EXPECT_EQ(GimEncode(0.5f, 0, q), 32767);
}

TEST(GimRecord, AllocateZeroesAndResetForgets) {
  Record r;
  EXPECT_EQ(GimMinY(r.R), 1e37f);
  EXPECT_EQ(GimMaxY(r.R), -1e37f);
  EXPECT_EQ(r.R.Sweeps, 1);
  ASSERT_TRUE(GimAllocate(r.R, 3));
  EXPECT_EQ(r.R.Count, 3);
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(r.R.X[i] + r.R.Y[i], 0.0f);
  r.R.Y[0] = 2;
  r.R.Y[1] = -4;
  r.R.X[2] = 9;
  EXPECT_EQ(GimMinY(r.R), -4);
  EXPECT_EQ(GimMaxY(r.R), 2);
  EXPECT_EQ(GimLastX(r.R), 9);
  GimReset(r.R);
  EXPECT_EQ(r.R.X, nullptr);
  EXPECT_EQ(r.R.Count, 0);
}

// The counts are 16-bit: a record of more than 32767 points is refused,
// not cut to another count.
TEST(GimRecord, CountsBeyondSixteenBitsAreRefused) {
  Record r;
  EXPECT_TRUE(GimAllocate(r.R, 32767));
  EXPECT_EQ(r.R.Count, 32767);
  EXPECT_FALSE(GimAllocate(r.R, 32768));
  EXPECT_EQ(r.R.X, nullptr);
  EXPECT_EQ(r.R.Count, 0);
  EXPECT_FALSE(GimAllocate(r.R, -1));
}

TEST(GimRecord, CommentStopsAtTheLineEndAndTheLimit) {
  Record r;
  const struct {
    const char* text;
    int limit;
    const char* kept;
  } cases[] = {{"hello\r\nworld", 511, "hello"}, {"one\ntwo", 511, "one"}, {"abcdef", 3, "abc"}, {"", 511, ""}};
  for (const auto& c : cases) {
    GimSetComment(r.R, c.text, c.limit);
    EXPECT_STREQ(r.R.Comment, c.kept);
  }
  std::string longText(600, 'c');
  GimSetComment(r.R, longText.c_str());
  EXPECT_EQ(strlen(r.R.Comment), 511u);
}

}  // namespace
