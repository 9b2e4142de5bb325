// libFuzzer entry point for the compression manager's streams. The input is
// a source and a destination record (20 bytes each, room for the GSM
// record), a suggestion flag byte, then blocks: a length (two bytes, little
// endian, at most 2047), a flag byte (START, END, BLOCKALIGN) and a room
// byte, followed by that many bytes. Whatever the formats, nothing may be
// read or written outside the buffers, the used counts must stay within the
// header's lengths, and a suggested format must be one the records allow.
#include <stddef.h>
#include <stdint.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/winacm.h"

namespace {

constexpr size_t kRecord = 20;

void Suggest(const std::vector<uint8_t>& source, const uint8_t* wanted, uint8_t flagByte) {
  std::vector<uint8_t> out(wanted, wanted + kRecord);
  DWORD flags = DWORD(flagByte & 0x0F) << 16;
  WAVEFORMATEX* src = (WAVEFORMATEX*)const_cast<uint8_t*>(source.data());
  if (acmFormatSuggest(0, src, (WAVEFORMATEX*)out.data(), DWORD(out.size()), flags) != MMSYSERR_NOERROR) return;
  // The suggestion must open a stream from the source.
  HACMSTREAM stream = 0;
  if (acmStreamOpen(&stream, 0, src, (WAVEFORMATEX*)out.data(), nullptr, 0, 0, 0) != MMSYSERR_NOERROR) std::abort();
  acmStreamClose(stream, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 * kRecord + 1) return 0;
  std::vector<uint8_t> source(data, data + kRecord), destination(data + kRecord, data + 2 * kRecord);
  Suggest(source, data + kRecord, data[2 * kRecord]);
  HACMSTREAM stream = 0;
  if (acmStreamOpen(&stream, 0, (WAVEFORMATEX*)source.data(), (WAVEFORMATEX*)destination.data(), nullptr, 0, 0,
                    ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR)
    return 0;
  size_t at = 2 * kRecord + 1;
  while (at + 4 <= size) {
    size_t length = (data[at] | (data[at + 1] << 8)) & 0x7FF;
    uint8_t flagByte = data[at + 2];
    DWORD room = DWORD(data[at + 3]) * 8 + 1;
    at += 4;
    length = std::min(length, size - at);
    // Exactly sized copies, so that any access past them is seen.
    std::vector<uint8_t> input(data + at, data + at + length);
    at += length;
    if (input.empty()) input.push_back(0);
    std::vector<uint8_t> output(room);
    DWORD sized = 0;
    acmStreamSize(stream, DWORD(input.size()), &sized, flagByte & 1);
    ACMSTREAMHEADER header = {};
    header.cbStruct = sizeof header;
    header.pbSrc = input.data();
    header.cbSrcLength = DWORD(input.size());
    header.pbDst = output.data();
    header.cbDstLength = room;
    if (acmStreamPrepareHeader(stream, &header, 0) != MMSYSERR_NOERROR) std::abort();
    DWORD flags = 0;
    if (flagByte & 2) flags |= ACM_STREAMCONVERTF_START;
    if (flagByte & 4) flags |= ACM_STREAMCONVERTF_END;
    if (flagByte & 8) flags |= ACM_STREAMCONVERTF_BLOCKALIGN;
    if (acmStreamConvert(stream, &header, flags) != MMSYSERR_NOERROR) std::abort();
    if (header.cbSrcLengthUsed > header.cbSrcLength || header.cbDstLengthUsed > header.cbDstLength) std::abort();
    if (acmStreamUnprepareHeader(stream, &header, 0) != MMSYSERR_NOERROR) std::abort();
  }
  acmStreamClose(stream, 0);
  return 0;
}
