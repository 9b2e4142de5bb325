// The level measure of recorded blocks: the mean over the block's beginning,
// the largest distance over all of it, and the scale of each width.
#include <gtest/gtest.h>
#include <stdint.h>

#include <vector>

#include "AudioLevel.h"

namespace {

WAVEFORMATEX Pcm(uint16_t bits) {
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = 8000;
  format.wBitsPerSample = bits;
  format.nBlockAlign = static_cast<uint16_t>(bits / 8);
  format.nAvgBytesPerSec = 8000u * format.nBlockAlign;
  return format;
}

std::vector<unsigned char> Words(const std::vector<int>& samples) {
  std::vector<unsigned char> bytes;
  for (int s : samples) {
    bytes.push_back(static_cast<unsigned char>(s & 0xff));
    bytes.push_back(static_cast<unsigned char>((s >> 8) & 0xff));
  }
  return bytes;
}

float Level(uint16_t bits, const std::vector<unsigned char>& bytes) {
  WAVEFORMATEX format = Pcm(bits);
  return LevelOfBlock(format, bytes.data(), bytes.size());
}

TEST(AudioLevel, SmallBlocksOfEachWidth) {
  const struct {
    uint16_t Bits;
    std::vector<unsigned char> Bytes;
    float Expected;
  } cases[] = {
      // mean (128+128+128+255)/4 = 159 (truncated); farthest 255-159 = 96
      {8, {128, 128, 128, 255}, 96 * 0.007874016f},
      // mean 127: both ends lie 127 away
      {8, {0, 254}, 127 * 0.007874016f},
      {8, {200, 200, 200}, 0.0f},
      // mean (-32768 + 32767) / 2 = 0 (signed division); farthest 32768
      {16, Words({-32768, 32767}), 1.0f},
      // mean (100 - 300 + 50) / 3 = -50; farthest |-300 - -50| = 250
      {16, Words({100, -300, 50}), 250.0f / 32768.0f},
      // an odd byte at the end is no sample
      {16, {0x10, 0x00, 0x7f}, 0.0f},
      {16, {}, 0.0f},
      {8, {}, 0.0f},
      {24, {1, 2, 3, 4, 5, 6}, 0.0f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(Level(c.Bits, c.Bytes), c.Expected) << c.Bits << " bits";
}

// 70000 bytes of 16-bit samples: the mean is taken over the first 32768
// samples only, the distance over all 35000.
TEST(AudioLevel, SixteenBitMeanStopsAt32768SamplesButTheSearchDoesNot) {
  std::vector<int> samples(35000, 0);
  for (size_t i = 0; i < 32768; ++i) samples[i] = 1000;
  samples[34999] = -2000;
  samples[33000] = 5000;  // beyond the mean's reach, still measured
  EXPECT_FLOAT_EQ(Level(16, Words(samples)), 4000.0f / 32768.0f);
}

TEST(AudioLevel, EightBitMeanTruncatesTowardsZero) {
  // (10 + 11) / 2 = 10: the farthest byte is 11, one away.
  EXPECT_FLOAT_EQ(Level(8, {10, 11}), 1 * 0.007874016f);
}

}  // namespace
