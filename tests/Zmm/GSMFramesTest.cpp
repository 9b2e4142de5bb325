// GSM 06.10 frames: the size rules of the script methods, the frame layout,
// refused frames, and agreement with the command-line coder of the same
// library (toast/untoast) on generated speech-like samples.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "GSMFrames.h"

namespace {

using namespace mediakit;
typedef std::vector<unsigned char> Bytes;

// Voiced-sounding samples: a falling pitch with harmonics under a syllable
// envelope, plus a little noise, as 16-bit little-endian bytes.
Bytes Speech(int samples) {
  Bytes out;
  // The seed is fixed, so every run produces the same samples and a failure can be repeated.
  uint32_t seed = 12345;
  for (int i = 0; i < samples; ++i) {
    const double t = i / 8000.0;
    const double pitch = 180.0 - 40.0 * t;
    const double envelope = 0.5 + 0.5 * sin(2 * M_PI * 3.0 * t);
    double v = 0;
    for (int h = 1; h <= 4; ++h) v += sin(2 * M_PI * pitch * h * t) / h;
    seed = seed * 1103515245u + 12345u;
    // The noise runs from -256 to 255. The four harmonics add up to at most 1 + 1/2 + 1/3 + 1/4,
    // about 2.08, so a sample stays below some 12800 and cannot overflow 16 bits.
    const int noise = (int)((seed >> 16) % 512) - 256;
    const int s = (int)(6000.0 * envelope * v) + noise;
    out.push_back((unsigned char)(s & 255));
    out.push_back((unsigned char)((s >> 8) & 255));
  }
  return out;
}

// The shell's own lookup answers through its exit status; its output is thrown away to keep the
// test log readable.
bool HaveTool(const char* name) {
  const std::string probe = std::string("command -v ") + name + " >/dev/null 2>&1";
  return system(probe.c_str()) == 0;
}

// The tool's output for the bytes on its input.
Bytes RunTool(const std::string& command, const Bytes& input) {
  // mkstemp writes the chosen name over the X's, so the templates must be writable arrays and not
  // string literals.
  char in[] = "/tmp/zmm-gsm-inXXXXXX";
  char out[] = "/tmp/zmm-gsm-outXXXXXX";
  const int fi = mkstemp(in), fo = mkstemp(out);
  EXPECT_EQ((ssize_t)input.size(), write(fi, input.data(), input.size()));
  // Both descriptors are closed before the command runs, because the shell opens the files again
  // by name. The files stay until the unlink calls below.
  close(fi);
  close(fo);
  const std::string line = command + " < " + in + " > " + out;
  EXPECT_EQ(0, system(line.c_str()));
  Bytes result;
  if (FILE* f = fopen(out, "rb")) {
    unsigned char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) result.insert(result.end(), buffer, buffer + n);
    fclose(f);
  }
  unlink(in);
  unlink(out);
  return result;
}

TEST(GsmFrames, SizeRules) {
  // The offset counts samples of two bytes: 160 x 2 + 320 = 640 fits, while 161 x 2 + 320 = 642
  // exceeds 641.
  const struct { int32_t length, offset; bool fits; } samples[] = {
      {320, 0, true}, {320, 1, false}, {319, 0, false}, {640, 160, true}, {641, 161, false}, {640, -1, false}};
  for (const auto& c : samples) EXPECT_EQ(c.fits, GsmSamplesFit(c.length, c.offset)) << c.length << "@" << c.offset;
  // Here the offset counts bytes, so 1 + 33 = 34 fits and 2 + 33 does not.
  const struct { int32_t length, offset; bool fits; } frames[] = {
      {33, 0, true}, {32, 0, false}, {34, 1, true}, {34, 2, false}, {33, -1, false}};
  for (const auto& c : frames) EXPECT_EQ(c.fits, GsmFrameFits(c.length, c.offset)) << c.length << "@" << c.offset;
  // Only whole units count: 700 bytes hold two blocks of 320, giving 2 x 33 = 66, and 65 bytes
  // hold one frame.
  EXPECT_EQ(66, GsmEncodedSize(700));
  EXPECT_EQ(0, GsmEncodedSize(319));
  EXPECT_EQ(640, GsmDecodedSize(66));
  EXPECT_EQ(320, GsmDecodedSize(65));
}

TEST(GsmFrames, FramesCarryTheMagicAndDecodeBack) {
  // Encoder and decoder are separate objects because GSM 06.10 carries filter state from frame to
  // frame; each direction needs its own.
  GsmCoder encoder, decoder;
  ASSERT_TRUE(encoder.IsValid());
  const Bytes speech = Speech(1600);
  Bytes frames(GsmEncodedSize((int32_t)speech.size()));
  encoder.EncodeBlock(speech.data(), (int32_t)speech.size(), frames.data());
  for (size_t i = 0; i < frames.size(); i += kGsmFrameBytes) EXPECT_EQ(0xD, frames[i] >> 4) << i;
  Bytes back(GsmDecodedSize((int32_t)frames.size()));
  decoder.DecodeBlock(frames.data(), (int32_t)frames.size(), back.data());
  // Lossy, but the decoded signal follows the original's energy.
  double original = 0, decoded = 0;
  // The codec does not keep the waveform, so sums of absolute sample values are compared, within
  // half and one and a half times the original.
  for (size_t i = 0; i < back.size(); i += 2) {
    original += fabs((double)(int16_t)(speech[i] | speech[i + 1] << 8));
    decoded += fabs((double)(int16_t)(back[i] | back[i + 1] << 8));
  }
  EXPECT_GT(decoded, original * 0.5);
  EXPECT_LT(decoded, original * 1.5);
}

TEST(GsmFrames, RefusedFrameLeavesItsSamplesZero) {
  GsmCoder encoder, decoder, reference;
  const Bytes speech = Speech(320);
  Bytes frames(66);
  encoder.EncodeBlock(speech.data(), 640, frames.data());
  // Byte 33 is the first of the second frame. Replacing its upper half spoils the magic and leaves
  // the data bits alone.
  frames[33] = (unsigned char)(0x50 | (frames[33] & 0x0F));
  Bytes back(640, 0), first(320, 0);
  decoder.DecodeBlock(frames.data(), 66, back.data());
  // A fresh coder decodes the first frame by itself, which shows that the refused second frame
  // does not disturb the samples before it.
  ASSERT_TRUE(reference.DecodeFrame(frames.data(), first.data()));
  EXPECT_EQ(first, Bytes(back.begin(), back.begin() + 320));
  EXPECT_EQ(Bytes(320, 0), Bytes(back.begin() + 320, back.end()));
}

// Needs toast and untoast on the path and is skipped without them. The comparison is exact in both
// directions: 8000 samples make 50 frames, and a single wrong bit or lost state would show.
TEST(GsmFrames, BlocksMatchTheCommandLineCoder) {
  if (!HaveTool("toast") || !HaveTool("untoast")) GTEST_SKIP() << "toast/untoast not installed";
  const Bytes speech = Speech(8000);
  GsmCoder encoder, decoder;
  Bytes frames(GsmEncodedSize((int32_t)speech.size()));
  encoder.EncodeBlock(speech.data(), (int32_t)speech.size(), frames.data());
  // With -l the tools take and give linear 16-bit samples, and with -c they write to standard
  // output, where RunTool collects it.
  EXPECT_EQ(RunTool("toast -l -c", speech), frames);
  Bytes samples(GsmDecodedSize((int32_t)frames.size()));
  decoder.DecodeBlock(frames.data(), (int32_t)frames.size(), samples.data());
  EXPECT_EQ(RunTool("untoast -l -c", frames), samples);
}

}  // namespace
