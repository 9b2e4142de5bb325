// The Huffman codec through the script calls: the exact coding of a small
// input, the two forms of the symbol set, codes longer than 32 bits, and the
// refusal of damaged, cut or lying input.
#include <algorithm>
#include <string>
#include <vector>

#include "PixpackHarness.h"

namespace {

const std::string kNotHuffman = "codec: Sorce not in Huffman coding.";

using HuffmanTest = PixpackTest;

TEST_F(HuffmanTest, CodesASmallInputExactly) {
  // Codes 0 for 61, 10 for 62 and 11 for the end; the set listed (n = 2).
  const std::string in = B({0x61, 0x61, 0x61, 0x61, 0x62, 0x62});
  const CodecAnswer coded = Call("EncodeHuff", in);
  EXPECT_EQ(coded.Bytes, B({0x48, 0x55, 0x46, 0x46, 6, 0, 0, 0, 0x05, 0x85, 0x88, 0x00, 0x30, 0x38, 0x56}));
  EXPECT_EQ(Call("DecodeHuff", coded.Bytes).Bytes, in);
  EXPECT_EQ(Call("EncodeHuff", "").Bytes, B({0x48, 0x55, 0x46, 0x46, 0, 0, 0, 0}));
}

// The first bit of the stream tells the set's form: 0 lists fewer than 32
// byte values, 1 maps all 256.
TEST_F(HuffmanTest, ThirtyTwoDistinctValuesSwitchTheSetsForm) {
  for (int distinct : {1, 31, 32, 256}) {
    std::string in;
    for (int i = 0; i < 3000; ++i) in += static_cast<char>((i * 7 + i / 5) % distinct);
    const CodecAnswer coded = Call("EncodeHuff", in);
    ASSERT_GT(coded.Bytes.size(), 8u) << distinct;
    EXPECT_EQ((static_cast<uint8_t>(coded.Bytes[8]) >> 7) == 1, distinct >= 32) << distinct;
    EXPECT_EQ(Call("DecodeHuff", coded.Bytes).Bytes, in) << distinct;
  }
}

// The widest code length of a coding, read from its code table.
uint32_t WidestCode(const std::string& coded) {
  size_t bit = 64;
  auto read = [&](int k) {
    uint32_t v = 0;
    for (int i = 0; i < k; ++i, ++bit) v = v << 1 | (static_cast<uint8_t>(coded[bit / 8]) >> (7 - bit % 8) & 1);
    return v;
  };
  int present = 1;  // the end symbol
  if (read(1)) {
    for (int s = 0; s < 256; ++s) present += static_cast<int>(read(1));
  } else {
    present += static_cast<int>(read(5)) + 1;
    bit += 8 * static_cast<size_t>(present - 1);
  }
  uint32_t widest = 0;
  for (int s = 0; s < present; ++s) {
    const uint32_t length = read(read(1) ? 8 : 5) + 1;
    widest = std::max(widest, length);
    bit += length;
  }
  return widest;
}

// Counts growing like the Fibonacci numbers (1, 1, 2, 3, 5, ...) give a
// tree as deep as the symbols are many; with the end symbol's count of 1,
// 33 byte values make codes of more than 32 bits, written with 8-bit
// length fields.
TEST_F(HuffmanTest, CodesLongerThan32BitsRoundTrip) {
  std::string in;
  uint32_t a = 1, b = 1;
  for (int symbol = 0; symbol < 33; ++symbol) {
    in += std::string(a, static_cast<char>(symbol));
    const uint32_t next = a + b;
    a = b;
    b = next;
  }
  const CodecAnswer coded = Call("EncodeHuff", in);
  ASSERT_TRUE(coded.Has);
  EXPECT_GT(WidestCode(coded.Bytes), 32u);
  const CodecAnswer decoded = Call("DecodeHuff", coded.Bytes);
  EXPECT_TRUE(decoded.Bytes == in);
  EXPECT_TRUE(decoded.Errors.empty());
}

TEST_F(HuffmanTest, RefusesWhatIsNoWholeCoding) {
  const std::string good = Call("EncodeHuff", B({0x61, 0x61, 0x61, 0x61, 0x62, 0x62})).Bytes;
  std::string longer = good, shorter = good, huge = good, collide = good;
  longer[4] = 7;
  shorter[4] = 5;
  huge[7] = 0x40;
  // The end symbol's code 11 becomes 10, the code of 62.
  collide[13] = 0x30;
  const struct {
    const char* Name;
    std::string In;
  } cases[] = {
      {"the empty coding", B({0x48, 0x55, 0x46, 0x46, 0, 0, 0, 0})},
      {"wrong magic", "HUFX" + good.substr(4)},
      {"shorter than the header", "HUF"},
      {"length field above the data", longer},
      {"length field below the data", shorter},
      {"length beyond any stream", huge},
      {"cut inside the codes", good.substr(0, 11)},
      {"cut before the end code", good.substr(0, 14)},
      {"codes that collide", collide},
  };
  for (const auto& c : cases) {
    const CodecAnswer a = Call("DecodeHuff", c.In);
    EXPECT_FALSE(a.Has) << c.Name;
    EXPECT_EQ(a.Errors, std::vector<std::string>{kNotHuffman}) << c.Name;
  }
}

}  // namespace
