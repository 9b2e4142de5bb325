// The packed sound form: the two scales, the code tables at their exact
// values, the width markers over the core's packed block, and the refusal
// of blocks of the other width or without a marker.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "AudioPacking.h"
#include "ValueTest.h"
#include "Variable.h"

namespace {

using mediakit::PackAudioBlock;
using mediakit::PackTables;
using mediakit::UnpackAudioBlock;
using mediakit::UnpackStatus;
typedef std::vector<unsigned char> Bytes;

class AudioPackingTest : public ValueTest {};

// The copy is skipped for an empty vector, whose data() may be null, which memcpy does not accept
// even for a length of 0.
Variable StringOf(const Bytes& bytes) {
  Variable v(ZV_STRING, (int32_t)bytes.size());
  if (!bytes.empty()) memcpy(v.GetData(), bytes.data(), bytes.size());
  return v;
}

// The length comes from GetLen, not from a terminator, so zero bytes inside a packed block
// survive. A value without data gives an empty vector.
Bytes BytesOf(const Variable& v) {
  const unsigned char* data = (const unsigned char*)v.GetData();
  return data ? Bytes(data, data + v.GetLen()) : Bytes();
}

// Each sample becomes two bytes, low byte first, so -1 gives FF FF and 71 gives 47 00.
Bytes Words(const std::vector<int>& samples) {
  Bytes out;
  for (int s : samples) {
    out.push_back((unsigned char)(s & 255));
    out.push_back((unsigned char)((s >> 8) & 255));
  }
  return out;
}

// Packs and unpacks at one width. The checks are EXPECT because gtest's ASSERT macros return
// without a value and cannot stand in a function that returns one.
Bytes RoundTrip(const Bytes& samples, int bits) {
  Variable packed, back;
  EXPECT_EQ(1, PackAudioBlock(samples.data(), (int32_t)samples.size(), bits, packed));
  EXPECT_EQ(UnpackStatus::Done, UnpackAudioBlock(packed, bits, back));
  return BytesOf(back);
}

TEST(AudioPackScales, BreakpointsRiseToTheirEnds) {
  const int a[33] = {0,  1,  2,  4,  5,  7,  8,  10, 12, 14, 16, 18, 20, 23, 26, 29,  32,
                     35, 39, 43, 47, 52, 56, 62, 67, 73, 79, 86, 93, 101, 110, 118, 128};
  for (int j = 0; j <= 32; ++j) EXPECT_EQ(a[j], mediakit::PackBreakpoint8(j)) << j;
  const int b[][2] = {{0, 0}, {1, 71}, {13, 1024}, {64, 8192}, {127, 32141}, {128, 32768}};
  for (const auto& row : b) EXPECT_EQ(row[1], mediakit::PackBreakpoint16(row[0])) << row[0];
  // The rise must be strict: two equal breakpoints would leave a step that no sample falls into.
  for (int j = 1; j <= 128; ++j) EXPECT_LT(mediakit::PackBreakpoint16(j - 1), mediakit::PackBreakpoint16(j));
}

TEST(AudioPackScales, EightBitCodes) {
  const auto& t = PackTables();
  // Each row is sample, code, decoded sample. Codes 63 down to 32 run from silence at 128 up to
  // the loudest, codes 0 to 31 from silence at 127 down. For 255 the distance 127 falls in the
  // last step, which starts at 118, so it decodes to 128 + 118 = 246; for 0 the result is 127 -
  // 118 = 9.
  const int cases[][3] = {{128, 63, 128}, {129, 62, 129}, {255, 32, 246}, {127, 0, 127}, {0, 31, 9}};
  for (const auto& c : cases) {
    EXPECT_EQ(c[1], t.Encode8[c[0]]) << c[0];
    EXPECT_EQ(c[2], t.Decode8[c[1]]) << c[0];
  }
}

TEST(AudioPackScales, SixteenBitCodes) {
  const auto& t = PackTables();
  // The rows have the same form. 71 is breakpoint 1, so 70 still has code 0. Negative samples are
  // measured by their complement: ~(-32768) = 32767 lies in the last step, which starts at 32141,
  // and ~32141 = -32142.
  const int cases[][3] = {{0, 0, 0}, {70, 0, 0}, {71, 1, 71}, {-1, 255, -1}, {-32768, 128, -32142}};
  for (const auto& c : cases) {
    // The table is indexed by the sample's bit pattern, so -1 is looked up at 65535.
    EXPECT_EQ(c[1], t.Encode16[(uint16_t)c[0]]) << c[0];
    EXPECT_EQ(c[2], t.Decode16[c[1]]) << c[0];
  }
}

// Decoding gives the edge of the sample's step nearest to silence, so a
// decoded sample never lies farther from silence than the original and
// encodes to the same code again.
TEST(AudioPackScales, DecodingIsTheStepEdgeTowardSilence) {
  const auto& t = PackTables();
  for (int s = 0; s < 256; ++s) {
    const int d = t.Decode8[t.Encode8[s]];
    // The 8-bit scale has two silence points, 128 for the upper half and 127 for the lower, so
    // each half is measured from its own.
    EXPECT_LE(abs(d - (s >= 128 ? 128 : 127)), abs(s - (s >= 128 ? 128 : 127))) << s;
    EXPECT_EQ(t.Encode8[s], t.Encode8[d]) << s;
  }
  for (int u = 0; u < 65536; ++u) {
    const int16_t s = (int16_t)u;
    const int16_t d = t.Decode16[t.Encode16[u]];
    ASSERT_EQ(s < 0, d < 0) << s;
    // The complement folds -1 to 0 and -32768 to 32767, which gives both signs the same range of
    // distances.
    ASSERT_LE(s < 0 ? ~d : d, s < 0 ? ~s : s) << s;
    ASSERT_EQ(t.Encode16[u], t.Encode16[(uint16_t)d]) << s;
  }
}

TEST_F(AudioPackingTest, RoundTripsGiveTheQuantisedSamples) {
  EXPECT_EQ((Bytes{128, 129, 246, 127, 9}), RoundTrip({128, 129, 255, 127, 0}, 8));
  EXPECT_EQ(Words({0, 0, 71, -1, -32142}), RoundTrip(Words({0, 70, 71, -1, -32768}), 16));
  // Long enough for the LZW form.
  Bytes ramp;
  // The values wrap at 256, so the ramp is a sawtooth that visits both halves of the scale.
  for (int i = 0; i < 1000; ++i) ramp.push_back((unsigned char)(i * 7));
  const Bytes back = RoundTrip(ramp, 8);
  ASSERT_EQ(ramp.size(), back.size());
  for (size_t i = 0; i < ramp.size(); ++i) EXPECT_EQ(PackTables().Decode8[PackTables().Encode8[ramp[i]]], back[i]);
}

TEST_F(AudioPackingTest, MarkersReplaceTheCoreHeader) {
  Variable small, large;
  const Bytes five = {1, 2, 3, 4, 5};
  ASSERT_EQ(1, PackAudioBlock(five.data(), 5, 8, small));
  // The width digits take the first two bytes; the two after them differ with the block, "21" for
  // these five bytes and "Z2" for the 64 equal ones below.
  EXPECT_EQ("0821", std::string(small.GetData(), 4));
  const Bytes many(64, 128);
  ASSERT_EQ(1, PackAudioBlock(many.data(), 64, 16, large));
  EXPECT_EQ("16Z2", std::string(large.GetData(), 4));
}

TEST_F(AudioPackingTest, OddSixteenBitBlockDropsItsLastByte) {
  Bytes odd = Words({1000, -1000});
  odd.push_back(0x7f);
  // Five bytes hold two whole samples, so four bytes come back.
  EXPECT_EQ(4u, RoundTrip(odd, 16).size());
}

TEST_F(AudioPackingTest, EmptyBlockUnpacksToEmptyString) {
  Variable packed, back;
  ASSERT_EQ(1, PackAudioBlock(nullptr, 0, 8, packed));
  ASSERT_EQ(UnpackStatus::Done, UnpackAudioBlock(packed, 8, back));
  EXPECT_TRUE(back.IsString());
  EXPECT_EQ(0, back.GetLen());
}

TEST_F(AudioPackingTest, WrongMarkerLeavesBlockAndResultAlone) {
  const Bytes samples(40, 200);
  Variable packed;
  ASSERT_EQ(1, PackAudioBlock(samples.data(), 40, 8, packed));
  // This copy shows that a refusal leaves the packed block unchanged byte for byte, so it can
  // still be unpacked at its right width.
  const Bytes before = BytesOf(packed);
  Variable result(ZV_STRING, "kept");
  EXPECT_EQ(UnpackStatus::WrongMarker, UnpackAudioBlock(packed, 16, result));
  EXPECT_EQ(before, BytesOf(packed));
  EXPECT_EQ("kept", std::string(result.GetData()));
  // Too short for a marker, or with a header that has no width digits: each is refused as a wrong
  // marker.
  const char* shortBlocks[] = {"", "0", "ZS21"};
  for (const char* text : shortBlocks)
    EXPECT_EQ(UnpackStatus::WrongMarker, UnpackAudioBlock(StringOf(Bytes(text, text + strlen(text))), 8, result)) << text;
}

TEST_F(AudioPackingTest, OtherWidthsProduceNothing) {
  const Bytes samples(12, 0);
  Variable out(ZV_STRING, "kept");
  EXPECT_EQ(0, PackAudioBlock(samples.data(), 12, 24, out));
  // The width is judged before the marker: these twelve zero bytes carry no marker either, yet the
  // answer is NoWidth.
  EXPECT_EQ(UnpackStatus::NoWidth, UnpackAudioBlock(StringOf(samples), 4, out));
  EXPECT_EQ("kept", std::string(out.GetData()));
  EXPECT_EQ(nullptr, mediakit::PackVariantName(12));
  EXPECT_STREQ("ZelkAudio 16", mediakit::PackVariantName(16));
}

// A forged block whose code words lie outside the scale plays silence.
TEST_F(AudioPackingTest, CodesOutsideTheScaleDecodeAsSilence) {
  // Read as 16-bit code words, low byte first, these are 65535 and 256, both beyond the last code
  // 255. Read as 8-bit codes, only the two 0xff lie outside the 64 codes, and 0 and 1 decode
  // normally.
  Variable codes = StringOf({0xff, 0xff, 0x00, 0x01}), packed, back;
  ASSERT_EQ(1, codes.LZWComp(packed));
  // Writing the width digits over the first two bytes turns a block straight from the core into
  // one that passes the marker check.
  memcpy(packed.GetData(), "16", 2);
  ASSERT_EQ(UnpackStatus::Done, UnpackAudioBlock(packed, 16, back));
  EXPECT_EQ(Words({0, 0}), BytesOf(back));
  memcpy(packed.GetData(), "08", 2);
  ASSERT_EQ(UnpackStatus::Done, UnpackAudioBlock(packed, 8, back));
  EXPECT_EQ((Bytes{128, 128, PackTables().Decode8[0], PackTables().Decode8[1]}), BytesOf(back));
}

TEST_F(AudioPackingTest, DamagedBlockIsRefusedByTheCore) {
  const Bytes samples(100, 30);
  Variable packed, back(ZV_STRING, "kept");
  ASSERT_EQ(1, PackAudioBlock(samples.data(), 100, 8, packed));
  // Both changed bytes lie behind the four marker bytes, so the width check passes and the core
  // has to find the damage.
  packed.GetData()[packed.GetLen() - 1] ^= 0x55;
  packed.GetData()[6] ^= 0x55;
  EXPECT_EQ(UnpackStatus::CoreFailed, UnpackAudioBlock(packed, 8, back));
  EXPECT_TRUE(ErrorPending());
  ClearErrors();
}

}  // namespace
