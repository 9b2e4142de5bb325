// The WAV reader trusts no chunk length.
#include "SoundTestSupport.h"

namespace {

// Gives the least significant byte first, as RIFF stores its lengths: 4000, which is 0xFA0,
// becomes A0 0F 00 00.
std::string Le32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// The claimed length is written as given and never checked against the body, so a case can lie
// about it. A pad byte has to be part of the body.
std::string Chunk(const std::string& id, const std::string& body, uint32_t claimed) {
  return id + Le32(claimed) + body;
}

// The form length counts the four bytes of "WAVE" besides the chunks.
std::string Form(const std::string& chunks) { return "RIFF" + Le32(uint32_t(chunks.size() + 4)) + "WAVE" + chunks; }

class WavFileTest : public SoundDeviceTest {};

TEST_F(WavFileTest, ChunksAreReadWithinTheBytesOnly) {
  const WAVEFORMATEX stereo16 = Pcm(2, 22050, 16);
  // The 16 format bytes start at 20, after the 12-byte form header and the 8-byte chunk header.
  const std::string fmt = zk::media::WavHeader(stereo16, 0).substr(20, 16);
  WAVEFORMATEX gsmFormat = stereo16;
  gsmFormat.wFormatTag = 0x31;
  const std::string gsm = zk::media::WavHeader(gsmFormat, 0).substr(20, 16);
  struct Case {
    const char* what;
    std::string bytes;
    bool accepted;
    // A plain file has its data at 12 + 8 + 16 + 8 = 44. The padded note adds 8 + 4 bytes and
    // moves it to 56. Ten data bytes in blocks of 4 leave 8, whatever length is claimed.
    size_t dataOffset, dataSize;
  } cases[] = {
      {"plain", Form(Chunk("fmt ", fmt, 16) + Chunk("data", std::string(8, 'x'), 8)), true, 44, 8},
      {"odd chunk padded", Form(Chunk("fmt ", fmt, 16) + Chunk("note", std::string("abc\0", 4), 3) + Chunk("data", "abcd", 4)),
       true, 56, 4},
      {"data cut to whole blocks", Form(Chunk("fmt ", fmt, 16) + Chunk("data", std::string(10, 'x'), 4000)),
       true, 44, 8},
      {"fmt cut", Form(Chunk("fmt ", fmt.substr(0, 10), 16)), false, 0, 0},
      {"data before fmt", Form(Chunk("data", "abcd", 4) + Chunk("fmt ", fmt, 16)), false, 0, 0},
      {"not PCM", Form(Chunk("fmt ", gsm, 16) + Chunk("data", "abcd", 4)), false, 0, 0},
      {"chunk longer than the file", Form(Chunk("fmt ", fmt, 16) + Chunk("note", "ab", 0xFFFFFFF0u)), false, 0,
       0},
      {"no form", "RIFX" + Form("").substr(4), false, 0, 0},
  };
  for (const Case& c : cases) {
    zk::media::WavContents wav{};
    const bool accepted =
        zk::media::ReadWav(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &wav);
    EXPECT_EQ(accepted, c.accepted) << c.what;
    // The contents are compared only where the file was both accepted and meant to be.
    if (!accepted || !c.accepted) continue;
    EXPECT_EQ(wav.dataOffset, c.dataOffset) << c.what;
    EXPECT_EQ(wav.dataSize, c.dataSize) << c.what;
    EXPECT_EQ(wav.format.nSamplesPerSec, 22050u) << c.what;
  }
}

}  // namespace
