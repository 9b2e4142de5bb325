// The native wave-format record that AudioIn, AudioOut and the converters
// hand to the sound devices: a zero-filled block holding a WAVEFORMATEX and
// its extra format bytes.
//
// The block has the room of the largest format any installed converter
// reports (acmMetrics, ACM_METRIC_MAX_SIZE_FORMAT), so that a converter or
// the format dialog can write any format into it. Extra bytes longer than
// that room grow the block to hold them: the record is never written past
// its end.
#pragma once

#include <stdint.h>
#include <windows.h>

#include <vector>

#include "MediaPlatform.h"

class Processor;
class Variable;

class WaveFormatRecord {
 public:
  // A zero-filled record of the converters' room.
  WaveFormatRecord();

  // The converters' largest format size, asked once; never below the
  // WAVEFORMATEX itself.
  static uint32_t Room();

  WAVEFORMATEX* Format() { return reinterpret_cast<WAVEFORMATEX*>(Block.data()); }
  const WAVEFORMATEX* Format() const { return reinterpret_cast<const WAVEFORMATEX*>(Block.data()); }
  uint32_t Size() const { return static_cast<uint32_t>(Block.size()); }
  bool IsPCM() const { return Format()->wFormatTag == WAVE_FORMAT_PCM; }

  // Reads the fields of an AudioFormat object (Tag, Channels, SamplesPerSec,
  // BitsPerSample, BlockAlign, AvgBytesPerSec as numbers, ExData as the
  // extra bytes when it holds a value).
  void ReadFrom(Variable& audioFormat);
  // Makes `target` a new AudioFormat instance holding the record.
  void WriteTo(Variable& target, Processor* processor) const;

  // The first nine 16-bit words and the extra bytes are equal.
  bool operator==(const WaveFormatRecord& other) const;
  bool operator!=(const WaveFormatRecord& other) const { return !(*this == other); }

 private:
  std::vector<uint8_t> Block;
};
