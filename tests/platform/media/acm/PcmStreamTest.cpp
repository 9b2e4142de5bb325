// PCM to PCM streams: widths, channels and rates, block borders, sizes,
// the destination room and the header discipline.
#include <gtest/gtest.h>

#include <cmath>

#include "AcmTestSupport.h"

using namespace acmtest;

namespace {

// Checks PCM to PCM conversion down to single bytes: sample arithmetic, rate changes, state
// carried between calls, size answers and the rules for headers. A Stream opens its handle on
// construction, keeps the open's result and closes the handle when it goes out of scope.
// ConvertAll puts a whole input through a fresh stream, and the border test compares that with the
// same input fed in pieces. The later tests fill an ACMSTREAMHEADER by hand, where the order is
// prepare, convert as often as wanted, unprepare, all on one stream.
struct Stream {
  Stream(WAVEFORMATEX source, WAVEFORMATEX destination) {
    // Both records are parameters that end with this constructor, so the tests count on the stream
    // working without these addresses afterwards.
    result = acmStreamOpen(&handle, 0, &source, &destination, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME);
  }
  ~Stream() {
    // The handle is 0 after a failed open, and a test that closes the stream itself sets it to 0
    // to prevent a second close.
    if (handle) acmStreamClose(handle, 0);
  }
  MMRESULT result;
  HACMSTREAM handle = 0;
};

// The destination is sized by acmStreamSize from the whole input. Without the end flag, output
// that still depends on later input is missing from the result.
std::vector<uint8_t> ConvertAll(WAVEFORMATEX source, WAVEFORMATEX destination, const std::vector<uint8_t>& input,
                         DWORD flags) {
  Stream stream(source, destination);
  EXPECT_EQ(MMSYSERR_NOERROR, stream.result);
  std::vector<uint8_t> out;
  EXPECT_EQ(MMSYSERR_NOERROR, Convert(stream.handle, input, flags, &out));
  return out;
}

TEST(PcmStream, ConvertsWidthsChannelsAndRates) {
  const DWORD start = ACM_STREAMCONVERTF_START, end = ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END;
  struct Case {
    const char* what;
    WAVEFORMATEX source, destination;
    std::vector<uint8_t> input, output;
    DWORD flags;
  };
  // 8-bit samples are unsigned around 128: 0xFF becomes (255 - 128) * 256 = 32512, and back, -1
  // has the high byte -1 and gives 127. The stereo mean drops its fraction towards zero, so -3 and
  // 0 give -1. From 8000 to 12000 Hz, output frame n lies at source position n * 2 / 3: frame 1 at
  // 0.67 gives 200, and frame 5 at 3.33 lies past the last source frame, so the end flag repeats
  // 900.
  const Case cases[] = {
      {"8 to 16 bits", Pcm(1, 8000, 8), Pcm(1, 8000, 16), {0x80, 0xFF, 0x00, 0x81},
       Bytes16({0, 32512, -32768, 256}), start},
      {"16 to 8 bits keeps the high byte", Pcm(1, 8000, 16), Pcm(1, 8000, 8), Bytes16({0, 32767, -32768, -1, 255, 256}),
       {128, 255, 0, 127, 128, 129}, start},
      {"mono to stereo repeats", Pcm(1, 8000, 16), Pcm(2, 8000, 16), Bytes16({100, -5}), Bytes16({100, 100, -5, -5}),
       start},
      {"stereo to mono takes the mean", Pcm(2, 8000, 16), Pcm(1, 8000, 16), Bytes16({100, 300, -3, 0}),
       Bytes16({200, -1}), start},
      {"stereo 8 bits to mono 16", Pcm(2, 8000, 8), Pcm(1, 8000, 16), {0x80, 0x82, 0xFF, 0x01},
       Bytes16({256, 0}), start},
      {"doubling the rate interpolates; the last half waits for more", Pcm(1, 8000, 16), Pcm(1, 16000, 16),
       Bytes16({0, 100, 200}), Bytes16({0, 50, 100, 150, 200}), start},
      {"the end repeats the last frame", Pcm(1, 8000, 16), Pcm(1, 16000, 16), Bytes16({0, 100, 200}),
       Bytes16({0, 50, 100, 150, 200, 200}), end},
      {"halving the rate takes every other frame", Pcm(1, 16000, 16), Pcm(1, 8000, 16), Bytes16({0, 10, 20, 30, 40}),
       Bytes16({0, 20, 40}), end},
      {"8000 to 12000 Hz", Pcm(1, 8000, 16), Pcm(1, 12000, 16), Bytes16({0, 300, 600, 900}),
       Bytes16({0, 200, 400, 600, 800, 900}), end},
      {"a partial frame is kept back", Pcm(2, 8000, 16), Pcm(2, 8000, 16), {1, 0, 2, 0, 3}, {1, 0, 2, 0}, start},
  };
  for (const Case& c : cases) EXPECT_EQ(c.output, ConvertAll(c.source, c.destination, c.input, c.flags)) << c.what;
}

// Speech-like test signal: two drifting tones under an envelope.
std::vector<int16_t> Tones(size_t count, double rate) {
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) {
    // The envelope swings between 0 and 1, so the sum below stays within 12000 + 5000 = 17000 and
    // cannot overflow the 16-bit cast.
    double t = i / rate, envelope = 0.5 + 0.5 * sin(2 * M_PI * 3 * t);
    samples[i] = int16_t(12000 * envelope * sin(2 * M_PI * (180 + 40 * t) * t) + 5000 * sin(2 * M_PI * 1100 * t));
  }
  return samples;
}

TEST(PcmStream, BlockBordersChangeNothing) {
  const WAVEFORMATEX pairs[][2] = {
      {Pcm(2, 44100, 16), Pcm(1, 8000, 8)},
      {Pcm(1, 8000, 16), Pcm(2, 11025, 16)},
      {Pcm(1, 22050, 8), Pcm(1, 48000, 16)},
  };
  for (const auto& pair : pairs) {
    std::vector<int16_t> tones = Tones(4410, pair[0].nSamplesPerSec);
    std::vector<uint8_t> input;
    for (int16_t s : tones) {
      // This branch writes one byte per sample and no channel copies, which suits the table
      // because its only 8-bit source is mono. An 8-bit stereo pair would need a channel loop here
      // too.
      if (pair[0].wBitsPerSample == 8) {
        input.push_back(uint8_t((s >> 8) + 128));
      } else {
        for (int channel = 0; channel < pair[0].nChannels; ++channel) {
          // Samples are stored low byte first, the order of 16-bit PCM; for stereo the same sample
          // goes to both channels.
          input.push_back(uint8_t(s & 0xFF));
          input.push_back(uint8_t(uint16_t(s) >> 8));
        }
      }
    }
    // The end flag is left out here and in the pieces below, so both ways hold back the same tail
    // and can be compared byte for byte.
    std::vector<uint8_t> whole = ConvertAll(pair[0], pair[1], input, ACM_STREAMCONVERTF_START);
    Stream stream(pair[0], pair[1]);
    std::vector<uint8_t> pieces, out;
    for (size_t at = 0, n = 0; at < input.size(); at += n) {
      // Sizes run from 1 to 333 bytes, and the added 1 guarantees progress. The first piece is 1
      // byte and the second 1 + 7919 % 333 = 261, so 16-bit frames are split at once and the
      // stream must keep the fragment for the next call.
      n = std::min<size_t>(input.size() - at, 1 + (at * 7919) % 333);  // uneven pieces, frames cut through
      std::vector<uint8_t> piece(input.begin() + at, input.begin() + at + n);
      // Start is given for the first piece only, since it would discard the fragment and the rate
      // position. The fixed room is far larger than a piece needs and avoids sizing by a piece
      // that may be less than one frame.
      ASSERT_EQ(MMSYSERR_NOERROR, Convert(stream.handle, piece, at == 0 ? ACM_STREAMCONVERTF_START : 0, &out, 65536));
      pieces.insert(pieces.end(), out.begin(), out.end());
    }
    EXPECT_EQ(whole, pieces) << pair[0].nSamplesPerSec << " -> " << pair[1].nSamplesPerSec;
    // In the first pair 4410 frames at 44100 Hz should give 800 at 8000 Hz, and the tolerance is 1
    // + 8000 / 44100, about 1.18 frames.
    double expected = double(tones.size()) * pair[1].nSamplesPerSec / pair[0].nSamplesPerSec;
    // Without the end, the output frames after the last source frame wait.
    double waiting = 1.0 + double(pair[1].nSamplesPerSec) / pair[0].nSamplesPerSec;
    EXPECT_NEAR(expected, double(whole.size()) / pair[1].nBlockAlign, waiting);
  }
}

// If the second start kept the old state, the 2000 would still be the neighbour of the new 0 and
// an interpolated frame between them would lead the output. Three frames come out because the half
// step after 100 waits for more input.
TEST(PcmStream, StartForgetsTheStreamSoFar) {
  Stream stream(Pcm(1, 8000, 16), Pcm(1, 16000, 16));
  std::vector<uint8_t> out;
  ASSERT_EQ(MMSYSERR_NOERROR, Convert(stream.handle, Bytes16({1000, 2000}), ACM_STREAMCONVERTF_START, &out));
  ASSERT_EQ(MMSYSERR_NOERROR, Convert(stream.handle, Bytes16({0, 100}), ACM_STREAMCONVERTF_START, &out));
  EXPECT_EQ(Bytes16({0, 50, 100}), out);
}

TEST(PcmStream, SizesBothWays) {
  struct Case {
    WAVEFORMATEX source, destination;
    DWORD bytes, flags, answer;
  };
  // With equal rates the answer is a plain frame count: 10 mono bytes are 10 frames of 4 bytes, 40
  // in all. With the rate doubled, 200 bytes are 100 frames, giving 200 and one extra, 201 * 2 =
  // 402. The way back adds no such margin: 400 bytes are 200 frames, from 100 source frames or 200
  // bytes.
  const Case cases[] = {
      {Pcm(1, 8000, 16), Pcm(1, 8000, 8), 100, ACM_STREAMSIZEF_SOURCE, 50},
      {Pcm(1, 8000, 16), Pcm(1, 8000, 8), 50, ACM_STREAMSIZEF_DESTINATION, 100},
      {Pcm(1, 8000, 8), Pcm(2, 8000, 16), 10, ACM_STREAMSIZEF_SOURCE, 40},
      // A rate change may give one frame more than the proportion.
      {Pcm(1, 8000, 16), Pcm(1, 16000, 16), 200, ACM_STREAMSIZEF_SOURCE, 402},
      {Pcm(1, 8000, 16), Pcm(1, 16000, 16), 400, ACM_STREAMSIZEF_DESTINATION, 200},
  };
  for (const Case& c : cases) {
    Stream stream(c.source, c.destination);
    DWORD answer = 0;
    EXPECT_EQ(MMSYSERR_NOERROR, acmStreamSize(stream.handle, c.bytes, &answer, c.flags));
    EXPECT_EQ(c.answer, answer) << c.bytes;
  }
  Stream stream(Pcm(1, 8000, 8), Pcm(1, 8000, 16));
  DWORD answer = 0;
  EXPECT_EQ(MMSYSERR_INVALFLAG, acmStreamSize(stream.handle, 10, &answer, 2));
  // One byte cannot hold a single 16-bit frame, so no source size would fit.
  EXPECT_EQ(ACMERR_NOTPOSSIBLE, acmStreamSize(stream.handle, 1, &answer, ACM_STREAMSIZEF_DESTINATION));
  EXPECT_EQ(MMSYSERR_INVALHANDLE, acmStreamSize(0, 10, &answer, ACM_STREAMSIZEF_SOURCE));
}

TEST(PcmStream, ASmallDestinationGetsTheRestNextTimeAndNothingPastItsEnd) {
  Stream stream(Pcm(1, 8000, 8), Pcm(1, 8000, 16));
  std::vector<uint8_t> source = {0x81, 0x82, 0x83};
  uint8_t room[8];
  memset(room, 0xEE, sizeof room);
  ACMSTREAMHEADER header = {};
  header.cbStruct = sizeof header;
  header.pbSrc = source.data();
  header.cbSrcLength = 3;
  header.pbDst = room;
  header.cbDstLength = 4;
  ASSERT_EQ(MMSYSERR_NOERROR, acmStreamPrepareHeader(stream.handle, &header, 0));
  EXPECT_EQ(DWORD(ACMSTREAMHEADER_STATUSF_PREPARED), header.fdwStatus);
  ASSERT_EQ(MMSYSERR_NOERROR, acmStreamConvert(stream.handle, &header, ACM_STREAMCONVERTF_START));
  // All three source bytes count as used although only two samples fit the 4 bytes; the stream
  // holds the third. A caller must therefore not send it again.
  EXPECT_EQ(3u, header.cbSrcLengthUsed);
  EXPECT_EQ(4u, header.cbDstLengthUsed);
  EXPECT_TRUE(header.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE);
  EXPECT_EQ(std::vector<uint8_t>({0, 1, 0, 2, 0xEE, 0xEE}), std::vector<uint8_t>(room, room + 6));
  // An empty source asks only for what is held back. The lengths may be shorter than those
  // prepared, and the header needs no second prepare.
  header.cbSrcLength = 0;
  ASSERT_EQ(MMSYSERR_NOERROR, acmStreamConvert(stream.handle, &header, 0));
  EXPECT_EQ(2u, header.cbDstLengthUsed);
  // 0x83 becomes 0x0300 and overwrites the first two bytes; the next two still show the sample
  // 0x0200 from the first call, and the filler behind them is untouched.
  EXPECT_EQ(std::vector<uint8_t>({0, 3, 0, 2, 0xEE}), std::vector<uint8_t>(room, room + 5));
  EXPECT_EQ(MMSYSERR_NOERROR, acmStreamUnprepareHeader(stream.handle, &header, 0));
}

TEST(PcmStream, HeadersArePreparedByTheirOwnStream) {
  Stream a(Pcm(1, 8000, 8), Pcm(1, 8000, 16)), b(Pcm(1, 8000, 8), Pcm(1, 8000, 16));
  uint8_t source[4] = {1, 2, 3, 4}, room[8];
  ACMSTREAMHEADER header = {};
  header.cbStruct = sizeof header;
  header.pbSrc = source;
  header.cbSrcLength = 4;
  header.pbDst = room;
  header.cbDstLength = 8;
  EXPECT_EQ(ACMERR_UNPREPARED, acmStreamConvert(a.handle, &header, 0));
  EXPECT_EQ(ACMERR_UNPREPARED, acmStreamUnprepareHeader(a.handle, &header, 0));
  ASSERT_EQ(MMSYSERR_NOERROR, acmStreamPrepareHeader(a.handle, &header, 0));
  // A header prepared by another stream is reported as a wrong handle, while one that was never
  // prepared gives ACMERR_UNPREPARED above.
  EXPECT_EQ(MMSYSERR_INVALHANDLE, acmStreamConvert(b.handle, &header, 0));
  EXPECT_EQ(MMSYSERR_INVALHANDLE, acmStreamPrepareHeader(b.handle, &header, 0));
  // The prepared lengths are upper limits for later calls. The refused calls leave the header
  // usable, as the conversion after them shows.
  header.cbDstLength = 9;  // longer than prepared
  EXPECT_EQ(MMSYSERR_INVALPARAM, acmStreamConvert(a.handle, &header, 0));
  header.cbDstLength = 8;
  EXPECT_EQ(MMSYSERR_INVALFLAG, acmStreamConvert(a.handle, &header, 0x100));
  EXPECT_EQ(MMSYSERR_NOERROR, acmStreamConvert(a.handle, &header, 0));
  EXPECT_EQ(MMSYSERR_NOERROR, acmStreamUnprepareHeader(a.handle, &header, 0));
  // The full record has 84 bytes, so 80 is refused before anything is prepared.
  header.cbStruct = 80;
  EXPECT_EQ(MMSYSERR_INVALPARAM, acmStreamPrepareHeader(a.handle, &header, 0));

  HACMSTREAM closed = a.handle;
  ASSERT_EQ(MMSYSERR_NOERROR, acmStreamClose(closed, 0));
  // The destructor would otherwise close the handle again; the copy in closed serves the checks on
  // a stale handle.
  a.handle = 0;
  EXPECT_EQ(MMSYSERR_INVALHANDLE, acmStreamClose(closed, 0));
  // The header still carries the bad cbStruct of 80, so the expected code also shows that the
  // handle is checked before the record.
  EXPECT_EQ(MMSYSERR_INVALHANDLE, acmStreamPrepareHeader(closed, &header, 0));
}

TEST(PcmStream, BlockAlignConvertsWholeFramesOnly) {
  Stream stream(Pcm(2, 8000, 16), Pcm(1, 8000, 16));
  std::vector<uint8_t> source = Bytes16({10, 20, 30, 40});
  // The ninth byte starts a third frame of 4 bytes that never completes. With BLOCKALIGN it is
  // reported as unused, 8 of 9, and the caller has to send it again with the next data. The two
  // whole frames give the means 15 and 35.
  source.push_back(7);
  uint8_t room[8] = {};
  ACMSTREAMHEADER header = {};
  header.cbStruct = sizeof header;
  header.pbSrc = source.data();
  header.cbSrcLength = DWORD(source.size());
  header.pbDst = room;
  header.cbDstLength = sizeof room;
  ASSERT_EQ(MMSYSERR_NOERROR, acmStreamPrepareHeader(stream.handle, &header, 0));
  ASSERT_EQ(MMSYSERR_NOERROR,
            acmStreamConvert(stream.handle, &header, ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_BLOCKALIGN));
  EXPECT_EQ(8u, header.cbSrcLengthUsed);
  EXPECT_EQ(Bytes16({15, 35}), std::vector<uint8_t>(room, room + header.cbDstLengthUsed));
  acmStreamUnprepareHeader(stream.handle, &header, 0);
}

}  // namespace
