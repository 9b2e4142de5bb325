// GSM 06.10 streams against the reference coder of libgsm-tools.
//
// toast writes the coder's native 33-byte frames and the streams write the
// 65-byte two-frame blocks of wave files, so the coded bytes themselves
// cannot be compared. The coder's analysis is the same in both packings,
// and decoding is deterministic, so the comparison is of samples: decoding
// the stream's blocks must give exactly the samples that `untoast -l` gives
// for the frames `toast -l` made of the same input. Any difference in a
// coded parameter would show there.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "AcmTestSupport.h"

using namespace acmtest;

namespace {

// A voiced, gliding signal with formant-like overtones, pauses and a little
// noise: what the coder is built for.
std::vector<int16_t> Speech(size_t count) {
  std::vector<int16_t> samples(count);
  uint32_t noise = 12345;
  double phase = 0;
  for (size_t i = 0; i < count; ++i) {
    double t = i / 8000.0;
    double pitch = 120 + 40 * sin(2 * M_PI * 1.3 * t);
    phase += 2 * M_PI * pitch / 8000.0;
    double syllable = std::max(0.0, sin(2 * M_PI * 2.5 * t));
    double voiced = sin(phase) + 0.5 * sin(3 * phase) + 0.3 * sin(7 * phase + 0.4);
    noise = noise * 1103515245u + 12345u;
    double hiss = (int32_t(noise >> 16 & 0x7FFF) - 16384) / 16384.0;
    samples[i] = int16_t(9000 * syllable * voiced + 600 * hiss);
  }
  return samples;
}

class GsmStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zkacm-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir_ = pattern;
  }
  void TearDown() override {
    for (const char* name : {"in.raw", "out.gsm", "back.raw"}) unlink((dir_ + "/" + name).c_str());
    rmdir(dir_.c_str());
  }

  // untoast -l of toast -l of the samples.
  std::vector<int16_t> Reference(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes = Bytes16(samples);
    std::ofstream(dir_ + "/in.raw", std::ios::binary).write((const char*)bytes.data(), bytes.size());
    std::string command = "toast -l -c < " + dir_ + "/in.raw > " + dir_ + "/out.gsm && untoast -l -c < " + dir_ +
                          "/out.gsm > " + dir_ + "/back.raw";
    EXPECT_EQ(0, system(command.c_str())) << "toast and untoast of libgsm-tools are needed";
    std::ifstream in(dir_ + "/back.raw", std::ios::binary);
    return Samples16(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
  }

  std::string dir_;
};

struct Stream {
  Stream(WAVEFORMATEX* source, WAVEFORMATEX* destination) {
    EXPECT_EQ(MMSYSERR_NOERROR, acmStreamOpen(&handle, 0, source, destination, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME));
  }
  ~Stream() { acmStreamClose(handle, 0); }
  HACMSTREAM handle = 0;
};

std::vector<uint8_t> Encode(const std::vector<uint8_t>& pcm, DWORD flags = ACM_STREAMCONVERTF_START) {
  WAVEFORMATEX source = Pcm(1, 8000, 16);
  GSM610WAVEFORMAT gsm = Gsm();
  Stream stream(&source, &gsm.wfx);
  std::vector<uint8_t> out;
  EXPECT_EQ(MMSYSERR_NOERROR, Convert(stream.handle, pcm, flags, &out));
  return out;
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& blocks) {
  GSM610WAVEFORMAT gsm = Gsm();
  WAVEFORMATEX pcm = Pcm(1, 8000, 16);
  Stream stream(&gsm.wfx, &pcm);
  std::vector<uint8_t> out;
  EXPECT_EQ(MMSYSERR_NOERROR, Convert(stream.handle, blocks, ACM_STREAMCONVERTF_START, &out));
  return out;
}

TEST_F(GsmStreamTest, DecodedBlocksEqualTheReferenceCoder) {
  std::vector<int16_t> speech = Speech(320 * 40);
  std::vector<uint8_t> blocks = Encode(Bytes16(speech));
  ASSERT_EQ(65u * 40, blocks.size());
  std::vector<int16_t> reference = Reference(speech);
  ASSERT_EQ(speech.size(), reference.size());
  std::vector<int16_t> decoded = Samples16(Decode(blocks));
  EXPECT_EQ(reference, decoded);
  // The coder did code something: the samples follow the input's energy.
  double energy = 0, error = 0;
  for (size_t i = 0; i < speech.size(); ++i) {
    energy += double(speech[i]) * speech[i];
    error += double(speech[i] - decoded[i]) * (speech[i] - decoded[i]);
  }
  EXPECT_LT(error, energy);
}

TEST_F(GsmStreamTest, BlocksCutAnywhereGiveTheSameBytes) {
  std::vector<uint8_t> pcm = Bytes16(Speech(320 * 6));
  std::vector<uint8_t> whole = Encode(pcm);
  WAVEFORMATEX source = Pcm(1, 8000, 16);
  GSM610WAVEFORMAT gsm = Gsm();
  Stream stream(&source, &gsm.wfx);
  std::vector<uint8_t> pieces, out;
  for (size_t at = 0; at < pcm.size(); at += 99) {
    std::vector<uint8_t> piece(pcm.begin() + at, pcm.begin() + std::min(pcm.size(), at + 99));
    ASSERT_EQ(MMSYSERR_NOERROR, Convert(stream.handle, piece, at == 0 ? ACM_STREAMCONVERTF_START : 0, &out, 4096));
    pieces.insert(pieces.end(), out.begin(), out.end());
  }
  EXPECT_EQ(whole, pieces);
}

TEST_F(GsmStreamTest, TheEndCompletesAPartialBlockWithSilence) {
  std::vector<int16_t> speech = Speech(350);
  std::vector<uint8_t> kept = Encode(Bytes16(speech));
  EXPECT_EQ(65u, kept.size());  // the last 30 samples wait for more
  std::vector<uint8_t> flushed = Encode(Bytes16(speech), ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END);
  ASSERT_EQ(130u, flushed.size());
  std::vector<int16_t> padded(speech);
  padded.resize(640, 0);
  EXPECT_EQ(Encode(Bytes16(padded)), flushed);
}

TEST_F(GsmStreamTest, GsmToEightBitPcmTakesTwoStages) {
  std::vector<int16_t> speech = Speech(320 * 10);
  std::vector<uint8_t> blocks = Encode(Bytes16(speech));
  GSM610WAVEFORMAT gsm = Gsm();
  WAVEFORMATEX eight = Pcm(1, 8000, 8);
  HACMSTREAM direct = 0;
  EXPECT_EQ(ACMERR_NOTPOSSIBLE, acmStreamOpen(&direct, 0, &gsm.wfx, &eight, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME));
  // The chain of a converting caller: PCM suggested for the source, then PCM to PCM.
  WAVEFORMATEX middle = {};
  middle.wFormatTag = WAVE_FORMAT_PCM;
  ASSERT_EQ(MMSYSERR_NOERROR, acmFormatSuggest(0, &gsm.wfx, &middle, sizeof middle, ACM_FORMATSUGGESTF_WFORMATTAG));
  Stream first(&gsm.wfx, &middle), second(&middle, &eight);
  std::vector<uint8_t> pcm16, pcm8;
  ASSERT_EQ(MMSYSERR_NOERROR, Convert(first.handle, blocks, ACM_STREAMCONVERTF_START, &pcm16));
  ASSERT_EQ(MMSYSERR_NOERROR, Convert(second.handle, pcm16, ACM_STREAMCONVERTF_START, &pcm8));
  std::vector<int16_t> reference = Reference(speech);
  ASSERT_EQ(reference.size(), pcm8.size());
  std::vector<uint8_t> expected;
  for (int16_t s : reference) expected.push_back(uint8_t((s >> 8) + 128));
  EXPECT_EQ(expected, pcm8);
}

TEST_F(GsmStreamTest, SizesCountWholeBlocks) {
  WAVEFORMATEX pcm = Pcm(1, 8000, 16);
  GSM610WAVEFORMAT gsm = Gsm();
  Stream encode(&pcm, &gsm.wfx), decode(&gsm.wfx, &pcm);
  struct Case {
    HACMSTREAM stream;
    DWORD bytes, flags;
    MMRESULT result;
    DWORD answer;
  };
  const Case cases[] = {
      {encode.handle, 640, ACM_STREAMSIZEF_SOURCE, MMSYSERR_NOERROR, 65},
      {encode.handle, 641, ACM_STREAMSIZEF_SOURCE, MMSYSERR_NOERROR, 130},
      {encode.handle, 130, ACM_STREAMSIZEF_DESTINATION, MMSYSERR_NOERROR, 1280},
      {encode.handle, 64, ACM_STREAMSIZEF_DESTINATION, ACMERR_NOTPOSSIBLE, 0},
      {decode.handle, 65, ACM_STREAMSIZEF_SOURCE, MMSYSERR_NOERROR, 640},
      {decode.handle, 66, ACM_STREAMSIZEF_SOURCE, MMSYSERR_NOERROR, 1280},
      {decode.handle, 1279, ACM_STREAMSIZEF_DESTINATION, MMSYSERR_NOERROR, 65},
  };
  for (const Case& c : cases) {
    DWORD answer = 99;
    EXPECT_EQ(c.result, acmStreamSize(c.stream, c.bytes, &answer, c.flags)) << c.bytes;
    EXPECT_EQ(c.answer, answer) << c.bytes;
  }
}

}  // namespace
