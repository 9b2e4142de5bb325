// The packed form of recorded sound ("ZelkAudio 8" and "ZelkAudio 16"): each
// sample is quantised to a small code on a logarithmic scale (64 codes for
// 8-bit samples, 256 for 16-bit ones), the code string is packed by the
// core's LZW packer, and the first two bytes of the packed block are replaced
// by the width marker "08" or "16". The block carries no format of its own:
// the width comes from the device object whose method is called.
//
// Coding is one table look-up per sample. The four tables (two encode, two
// decode) are built once per process on first use and only read afterwards;
// the 16-bit encode table has an entry for every 16-bit sample so that no
// search runs per sample.
#pragma once

#include <stdint.h>

class Variable;

namespace mediakit {

struct AudioPackTables {
  uint8_t Encode8[256];     // unsigned 8-bit sample (128 = silence) -> code 0..63
  uint8_t Decode8[64];      // code -> the edge of its step nearest to silence
  int16_t Decode16[256];    // code -> signed 16-bit sample
  uint8_t Encode16[65536];  // 16-bit sample read as unsigned -> code 0..255
};

// The tables, built on the first call (thread-safe).
const AudioPackTables& PackTables();

// The step edges of the two scales: a(j) for j 0..32 rises from 0 to 128,
// b(j) for j 0..128 from 0 to 32768.
int PackBreakpoint8(int j);
int PackBreakpoint16(int j);

// The variant's name used in error reports: "ZelkAudio 8" or "ZelkAudio 16";
// null for a width that has no packed form.
const char* PackVariantName(int bitsPerSample);

// out becomes the packed block of the PCM samples. 0 (out unchanged) for a
// width other than 8 or 16, or when the core could not pack. A 16-bit block
// of odd length drops its last byte.
int PackAudioBlock(const unsigned char* samples, int32_t length, int bitsPerSample, Variable& out);

enum class UnpackStatus {
  Done,         // out holds the samples (an empty String when the block held none)
  NoWidth,      // a width without a packed form: nothing produced, nothing reported
  WrongMarker,  // the block does not start with the width's marker
  CoreFailed,   // the core's unpacking refused the block (it reported why)
};

// out becomes the PCM samples of the packed block. The block itself is
// never written, whatever the outcome.
UnpackStatus UnpackAudioBlock(const Variable& block, int bitsPerSample, Variable& out);

}  // namespace mediakit
