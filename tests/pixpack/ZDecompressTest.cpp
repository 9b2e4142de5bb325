// The .Z decoder through the script call: the header's exact failures and
// warning, the smallest streams, damaged codes, and what ncompress's
// compress writes at every width, with and without block mode, decoding to
// its input.
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PixpackHarness.h"
#include "string_t.h"

namespace {

using ZDecompressTest = PixpackTest;

TEST_F(ZDecompressTest, HeaderFailuresHaveTheirTexts) {
  const struct {
    const char* Name;
    std::string In;
    std::string Error;
  } cases[] = {
      {"empty", "", "Unexpected end of data."},
      {"one byte", B({0x1F}), "Unexpected end of data."},
      {"the magic alone", B({0x1F, 0x9D}), "Unexpected end of data."},
      {"gzip", B({0x1F, 0x8B}), "This is not lzw data. Megic is 1f8b. Must be 1f9d."},
      {"two bytes, no magic", B({0x01, 0x02}), "This is not lzw data. Megic is 12. Must be 1f9d."},
      {"17 bits", B({0x1F, 0x9D, 0x91, 0x61, 0x00}), "\ncompressed with 17 bits, can only handle 16 bits\n"},
      {"first code 256", B({0x1F, 0x9D, 0x90, 0x00, 0x01}), "corrupt input."},
      // 61, then 300 while the next free entry is 257.
      {"code above the free entry", B({0x1F, 0x9D, 0x90, 0x61, 0x58, 0x02}), "corrupt input."},
  };
  for (const auto& c : cases) {
    const CodecAnswer a = Call("ZDecompress", c.In);
    EXPECT_FALSE(a.Has) << c.Name;
    EXPECT_EQ(a.Errors, std::vector<std::string>{"codec: " + c.Error}) << c.Name;
  }
}

TEST_F(ZDecompressTest, SmallestStreams) {
  // No codes at all; then 61 and 257, the entry that the second code itself
  // makes (three equal bytes).
  EXPECT_TRUE(Call("ZDecompress", B({0x1F, 0x9D, 0x90})).Has);
  EXPECT_EQ(Call("ZDecompress", B({0x1F, 0x9D, 0x90})).Bytes, "");
  EXPECT_EQ(Call("ZDecompress", B({0x1F, 0x9D, 0x90, 0x61, 0x02, 0x02})).Bytes, "aaa");
}

TEST_F(ZDecompressTest, UndefinedFlagBitsWarnAndDecode) {
  P->ClearOutput();
  const CodecAnswer a = Call("ZDecompress", B({0x1F, 0x9D, 0xB0, 0x61, 0x02, 0x02}));
  EXPECT_EQ(a.Bytes, "aaa");
  EXPECT_TRUE(a.Errors.empty());
  EXPECT_NE(P->Err.find("Undefined flags 0x20 in the compress header."), std::string::npos) << P->Err;
}

TEST(ZStringT, RangeAndTexts) {
  pixpack::string_t s(3);
  EXPECT_EQ(s.length(), 3);
  EXPECT_EQ(s[2], 0);
  s.append(reinterpret_cast<const uint8_t*>("xyz"), 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data()), 6), std::string("\0\0\0xyz", 6));
  try {
    s[6] = 1;
    ADD_FAILURE() << "no exception";
  } catch (const pixpack::class_exception& e) {
    EXPECT_EQ(e.code, 1);
    EXPECT_STREQ(e.Text(), "out of string range");
  }
  EXPECT_STREQ(pixpack::class_exception(2).Text(), "out of memory");
  EXPECT_STREQ(pixpack::class_exception(7).Text(), "Undefined exception code 7.");
}

// ---- ncompress's compress as the peer

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A few MB that make compress clear its table: text of a small vocabulary,
// then bytes of a pseudo-random run (the ratio falls, a CLEAR follows),
// then text again.
std::string ClearingInput() {
  static const char* const kWords[] = {"table", "code", "width", "clear", "prefix", "suffix", "stream", "window"};
  std::string text;
  uint32_t seed = 7;
  auto next = [&seed]() { return seed = seed * 1103515245u + 12345u; };
  while (text.size() < 1000000) {
    text += kWords[next() >> 16 & 7];
    text += next() >> 20 & 1 ? ' ' : '\n';
  }
  std::string noise;
  while (noise.size() < 600000) noise += static_cast<char>(next() >> 16);
  return text + noise + text;
}

class CompressPeerTest : public PixpackTest {
 protected:
  void SetUp() override {
    PixpackTest::SetUp();
    if (system("command -v compress >/dev/null 2>&1") != 0) GTEST_SKIP() << "no compress (ncompress)";
    char folder[] = "/tmp/pixpack-compress-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    Folder = folder;
  }
  void TearDown() override {
    if (!Folder.empty()) system(("rm -rf " + Folder).c_str());
    PixpackTest::TearDown();
  }
  // What compress writes for the input with the given switches.
  std::string Compressed(const std::string& input, const std::string& switches) {
    const std::string in = Folder + "/in", out = Folder + "/in.Z";
    std::ofstream(in, std::ios::binary) << input;
    const std::string command = "compress -c " + switches + " < " + in + " > " + out;
    // compress answers 2 when the output is no smaller; it still writes it.
    const int status = system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 2)) << command;
    return ReadFile(out);
  }
  // Whether compress -d gives back exactly the input.
  bool PeerRestores(const std::string& z, const std::string& input) {
    const std::string in = Folder + "/peer.Z", out = Folder + "/peer";
    std::ofstream(in, std::ios::binary) << z;
    const std::string command = "compress -dc < " + in + " > " + out + " 2>/dev/null";
    return system(command.c_str()) == 0 && ReadFile(out) == input;
  }
  std::string Folder;
};

// Whatever compress wrote that its own decoder (compress -d) restores, ours
// restores too: every width from 10 to 16 in block mode, and the -C files
// that use no table entry. Its other -C files it cannot read back itself
// (its encoder starts the table at 257 even without block mode), nor its
// -b9 files (its decoder widens to 10 bits at a full 9-bit table); those
// stay outside the comparison, but for a small -b9 file, which ours reads,
// keeping 9 bits at the largest width.
TEST_F(CompressPeerTest, WhatCompressRestoresDecodesToTheInput) {
  std::string small;
  for (int i = 0; i < 200; ++i) small += "abcab" + std::to_string(i % 13);
  const std::string big = ClearingInput();
  const std::string empty;
  const struct {
    const char* Name;
    const std::string& In;
  } inputs[] = {{"empty", empty}, {"small", small}, {"clearing", big}};
  int compared = 0;
  for (int bits = 9; bits <= 16; ++bits)
    for (const char* mode : {"", "-C"})
      for (const auto& input : inputs) {
        const std::string switches = "-b" + std::to_string(bits) + " " + mode;
        const std::string z = Compressed(input.In, switches);
        ASSERT_GE(z.size(), 3u) << switches;
        const bool restored = PeerRestores(z, input.In);
        if (bits >= 10 && !*mode) EXPECT_TRUE(restored) << input.Name << " " << switches;
        if (!restored && !(bits == 9 && !*mode && &input.In == &small)) continue;
        ++compared;
        const CodecAnswer a = Call("ZDecompress", z);
        EXPECT_TRUE(a.Errors.empty()) << input.Name << " " << switches << " " << a.Errors.front();
        EXPECT_TRUE(a.Bytes == input.In)
            << input.Name << " " << switches << ": " << a.Bytes.size() << " of " << input.In.size() << " bytes";
      }
  EXPECT_GE(compared, 7 * 3 + 1);
}

// A stream cut anywhere decodes to a prefix of its input, reading nothing
// past its end.
TEST_F(CompressPeerTest, CutStreamsGiveAPrefix) {
  std::string in;
  for (int i = 0; i < 3000; ++i) in += "window" + std::to_string(i % 97);
  const std::string z = Compressed(in, "-b12");
  for (size_t cut : {size_t(3), size_t(4), size_t(100), z.size() / 2, z.size() - 1}) {
    const CodecAnswer a = Call("ZDecompress", z.substr(0, cut));
    EXPECT_TRUE(a.Has) << cut;
    EXPECT_EQ(in.compare(0, a.Bytes.size(), a.Bytes), 0) << cut;
    EXPECT_LT(a.Bytes.size(), in.size()) << cut;
  }
}

}  // namespace
