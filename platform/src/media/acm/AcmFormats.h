// Layer-internal: the wave formats the compression manager's driver knows.
//
// A format is read once into a FormatInfo, so that every call checks the
// same rules: PCM is 1 or 2 channels of 8 or 16 bits at 1..384000 samples a
// second with the block alignment those imply; GSM 06.10 is mono 8000 Hz,
// 65-byte blocks of 320 samples, 1625 bytes a second, with the two extra
// bytes that give the samples per block. Other records are Unknown.
#ifndef ZELK_PLATFORM_SRC_MEDIA_ACM_ACMFORMATS_H
#define ZELK_PLATFORM_SRC_MEDIA_ACM_ACMFORMATS_H

#include <windows.h>

#include "platform/winacm.h"

#include <string>

namespace zk {
namespace acm {

enum class FormatKind { Unknown, Pcm, Gsm };

struct FormatInfo {
  FormatKind Kind = FormatKind::Unknown;
  unsigned Channels = 0;
  unsigned SamplesPerSec = 0;
  unsigned BitsPerSample = 0;
  unsigned BlockAlign = 0;  // bytes of one PCM frame or one GSM block
};

constexpr unsigned kGsmBlockBytes = 65;
constexpr unsigned kGsmBlockSamples = 320;
constexpr unsigned kGsmSampleRate = 8000;
constexpr unsigned kMaxPcmRate = 384000;

// What the record describes; Unknown for null, other tags and inconsistent
// fields.
FormatInfo ReadFormat(const WAVEFORMATEX* format);

// Bytes of the record with its extra bytes (18 for PCM, 20 for GSM).
DWORD FormatBytes(FormatKind kind);

// Fills `out` (room `room` bytes) with the complete record of the format;
// false when it does not fit.
bool WriteFormat(const FormatInfo& info, WAVEFORMATEX* out, DWORD room);

// The dialog's texts: the tag name ("PCM", "GSM 6.10") and the format
// ("8000 Hz, 16 bits, mono").
std::string FormatTagName(FormatKind kind);
std::string FormatText(const FormatInfo& info);

}  // namespace acm
}  // namespace zk

#endif
