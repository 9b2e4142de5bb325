// RLE2 and DICOM RLE through the script calls: the exact coded bytes, the
// round trip, and the refusals of damaged, cut or lying input.
#include <string>
#include <vector>

#include "PixpackHarness.h"

namespace {

const std::string kRLE2 = "RLE2";
const std::string kNotRLE2 = "codec: Source not in RLE2";
const std::string kWrongDicom = "codec: Wrong data format.";

std::string Repeat(int value, int n) { return std::string(static_cast<size_t>(n), static_cast<char>(value)); }

using RunLengthTest = PixpackTest;

TEST_F(RunLengthTest, EncodesExactBytes) {
  std::string everyValue, everyPair = B({0, 0});
  for (int v = 0; v < 256; ++v) everyValue += static_cast<char>(v);
  for (int v = 1; v < 256; ++v) everyPair += Repeat(v, 2);
  const struct {
    const char* Name;
    std::string In;
    std::string Out;
  } cases[] = {
      {"empty", "", kRLE2 + B({0, 0, 0, 0})},
      // Runs of 256 and 44, M the absent 0.
      {"300 sevens", Repeat(7, 300), kRLE2 + B({0x2C, 1, 0, 0, 0, 0, 0xFF, 7, 0, 0x2B, 7})},
      {"three stay literal", B({0x41, 0x41, 0x41, 0x42}), kRLE2 + B({4, 0, 0, 0, 0, 0x41, 0x41, 0x41, 0x42})},
      // Every value once: M is 0 and escapes its one occurrence.
      {"every value", everyValue, kRLE2 + B({0, 1, 0, 0, 0, 0, 0}) + everyValue.substr(1)},
      // Every value twice: M is 0 again, its run of two becomes M 01.
      {"every value twice", everyPair, kRLE2 + B({0, 2, 0, 0, 0, 0, 1}) + everyPair.substr(2)},
  };
  for (const auto& c : cases) {
    const CodecAnswer coded = Call("EncodeRLE2", c.In);
    EXPECT_TRUE(coded.Has) << c.Name;
    EXPECT_EQ(coded.Bytes, c.Out) << c.Name;
    EXPECT_TRUE(coded.Errors.empty()) << c.Name;
    if (c.In.empty()) continue;
    const CodecAnswer decoded = Call("DecodeRLE2", coded.Bytes);
    EXPECT_EQ(decoded.Bytes, c.In) << c.Name;
  }
}

TEST_F(RunLengthTest, LongMixedInputRoundTrips) {
  std::string in;
  for (int i = 0; i < 5000; ++i) in += Repeat(i % 7 == 0 ? 0 : i % 256, 1 + i % 300 / 10);
  const CodecAnswer coded = Call("EncodeRLE2", in);
  ASSERT_TRUE(coded.Has);
  EXPECT_LT(coded.Bytes.size(), in.size());
  EXPECT_EQ(Call("DecodeRLE2", coded.Bytes).Bytes, in);
}

TEST_F(RunLengthTest, RefusesWhatIsNoWholeRLE2) {
  const struct {
    const char* Name;
    std::string In;
  } cases[] = {
      {"empty", ""},
      {"the empty coding", kRLE2 + B({0, 0, 0, 0})},
      {"wrong magic", "RLE1" + B({1, 0, 0, 0, 0, 7})},
      {"shorter than the header", "RLE2" + B({1, 0})},
      {"negative length", kRLE2 + B({0xFF, 0xFF, 0xFF, 0xFF, 0, 7})},
      {"no marker", kRLE2 + B({1, 0, 0, 0})},
      {"cut after the marker escape", kRLE2 + B({4, 0, 0, 0, 0, 0})},
      {"cut before the run value", kRLE2 + B({4, 0, 0, 0, 0, 0, 3})},
      {"tokens longer than the field", kRLE2 + B({2, 0, 0, 0, 0, 7, 7, 7})},
      {"tokens shorter than the field", kRLE2 + B({4, 0, 0, 0, 0, 7, 7, 7})},
      // A field of 2 GB that eight bytes of tokens could never fill.
      {"length beyond the tokens", kRLE2 + B({0, 0, 0, 0x7F, 0, 0, 0xFF, 7})},
  };
  for (const auto& c : cases) {
    const CodecAnswer a = Call("DecodeRLE2", c.In);
    EXPECT_FALSE(a.Has) << c.Name;
    EXPECT_EQ(a.Errors, std::vector<std::string>{kNotRLE2}) << c.Name;
  }
}

// A DICOM RLE block: the count, the offsets of the segments (a 64-byte
// header as the standard lays it out), then the segments.
std::string Dicom(const std::vector<std::string>& segments) {
  std::string header(64, '\0');
  auto put = [&header](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<char>(v >> (8 * i));
  };
  put(0, static_cast<uint32_t>(segments.size()));
  std::string body;
  for (size_t k = 0; k < segments.size(); ++k) {
    put(4 + 4 * static_cast<int>(k), static_cast<uint32_t>(64 + body.size()));
    body += segments[k];
  }
  return header + body;
}

TEST_F(RunLengthTest, DicomSegmentsInterleaveInEitherOrder) {
  // Segment 0 a literal run of 01 02, segment 1 one of 03 04.
  const std::string two = Dicom({B({1, 1, 2}), B({1, 3, 4})});
  const struct {
    const char* Name;
    std::string In;
    std::string Extra;
    std::string Out;
  } cases[] = {
      {"two segments", two, "", B({1, 3, 2, 4})},
      {"order 1", two, ", 1", B({3, 1, 4, 2})},
      {"order 0", two, ", 0", B({1, 3, 2, 4})},
      // A repeat of five, the no-op -128, a trailing control byte ignored.
      {"repeat and no-op", Dicom({B({0xFC, 9, 0x80, 0, 8, 0x05})}), "", B({9, 9, 9, 9, 9, 8})},
      // The last segment decodes shorter: the result is n times its length.
      {"cut to the last segment", Dicom({B({2, 1, 2, 3}), B({0, 4})}), "", B({1, 4})},
      // A shorter segment before a longer last one leaves zeros.
      {"zeros behind a short segment", Dicom({B({0, 1}), B({1, 3, 4})}), "", B({1, 3, 0, 4})},
  };
  for (const auto& c : cases) {
    const CodecAnswer a = Call("DecodeDicomRLE", c.In, c.Extra);
    EXPECT_EQ(a.Bytes, c.Out) << c.Name;
    EXPECT_TRUE(a.Errors.empty()) << c.Name;
  }
}

// Two segments of 350000 bytes each outgrow the decoder's first 600000.
TEST_F(RunLengthTest, DicomOutputGrowsBeyondItsFirstRoom) {
  std::string high, low;
  for (int i = 0; i < 350000 / 125; ++i) {
    high += B({0x84, i & 0xFF});  // 125 copies
    low += B({0x84, 0x5A});
  }
  const CodecAnswer a = Call("DecodeDicomRLE", Dicom({high, low}));
  ASSERT_EQ(a.Bytes.size(), 700000u);
  EXPECT_EQ(a.Bytes.substr(0, 4), B({0, 0x5A, 0, 0x5A}));
  EXPECT_EQ(a.Bytes.substr(699998), B({(350000 / 125 - 1) & 0xFF, 0x5A}));
  EXPECT_TRUE(a.Errors.empty());
}

TEST_F(RunLengthTest, DicomRefusesABadHeaderWithAnEmptyString) {
  std::string sixteen = Dicom({B({0, 1})});
  sixteen[0] = 16;
  std::string backwards = Dicom({B({0, 1}), B({0, 2})});
  backwards[4] = 66;
  backwards[8] = 64;
  std::string beyond = Dicom({B({0, 1})});
  beyond[4] = 67;
  const struct {
    const char* Name;
    std::string In;
  } cases[] = {
      {"count 0", std::string(64, '\0') + B({0, 1})},
      {"count 16", sixteen},
      {"offset beyond the input", beyond},
      {"offsets running backwards", backwards},
      {"shorter than the count", B({1, 0})},
      {"shorter than the offsets", B({2, 0, 0, 0, 8, 0, 0, 0})},
      {"literal run cut by the segment's end", Dicom({B({4, 1, 2})})},
  };
  for (const auto& c : cases) {
    const CodecAnswer a = Call("DecodeDicomRLE", c.In);
    EXPECT_TRUE(a.Has) << c.Name;
    EXPECT_EQ(a.Bytes, "") << c.Name;
    EXPECT_EQ(a.Errors, std::vector<std::string>{kWrongDicom}) << c.Name;
  }
}

}  // namespace
