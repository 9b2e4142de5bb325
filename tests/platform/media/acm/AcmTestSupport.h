// Helpers of the compression-manager tests: wave-format records and one
// conversion through a prepared stream header, as a caller of the
// compression manager makes it.
#ifndef ZELK_TESTS_PLATFORM_MEDIA_ACM_ACMTESTSUPPORT_H
#define ZELK_TESTS_PLATFORM_MEDIA_ACM_ACMTESTSUPPORT_H

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/winacm.h"

namespace acmtest {

inline WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
  WAVEFORMATEX f = {};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = WORD(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

inline GSM610WAVEFORMAT Gsm() {
  GSM610WAVEFORMAT g = {};
  g.wfx.wFormatTag = WAVE_FORMAT_GSM610;
  g.wfx.nChannels = 1;
  g.wfx.nSamplesPerSec = 8000;
  g.wfx.nAvgBytesPerSec = 1625;
  g.wfx.nBlockAlign = 65;
  g.wfx.cbSize = 2;
  g.wSamplesPerBlock = 320;
  return g;
}

inline std::vector<uint8_t> Bytes16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes(samples.size() * 2);
  memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

inline std::vector<int16_t> Samples16(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// Converts `input` through the stream with a header prepared for a room of
// `room` bytes (the source-based size when 0); answers the result code of
// acmStreamConvert and leaves the bytes produced in `out`.
inline MMRESULT Convert(HACMSTREAM stream, const std::vector<uint8_t>& input, DWORD flags, std::vector<uint8_t>* out,
                        DWORD room = 0) {
  std::vector<uint8_t> source(input);
  if (source.empty()) source.push_back(0);  // a header needs a buffer; its length stays 0 below
  if (room == 0 && acmStreamSize(stream, DWORD(source.size()), &room, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR)
    return MMSYSERR_ERROR;
  out->assign(room, 0);
  ACMSTREAMHEADER header = {};
  header.cbStruct = sizeof header;
  header.pbSrc = source.data();
  header.cbSrcLength = DWORD(source.size());
  header.pbDst = out->data();
  header.cbDstLength = room;
  MMRESULT prepared = acmStreamPrepareHeader(stream, &header, 0);
  if (prepared != MMSYSERR_NOERROR) return prepared;
  header.cbSrcLength = DWORD(input.size());
  MMRESULT converted = acmStreamConvert(stream, &header, flags);
  header.cbSrcLength = DWORD(source.size());
  acmStreamUnprepareHeader(stream, &header, 0);
  out->resize(converted == MMSYSERR_NOERROR ? header.cbDstLengthUsed : 0);
  return converted;
}

}  // namespace acmtest

#endif
