/*
 * Measures the peak of a PCM block in two passes, one for the mean and one for the largest
 * distance from it.
 */
#include "AudioLevel.h"

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>

float LevelOfBlock(const WAVEFORMATEX& format, const unsigned char* bytes, size_t length) {
  if (!bytes || length == 0) return 0.0f;
  if (format.wBitsPerSample == 8) {
    // The cap keeps the sum within 32 bits: 8388608 times 255 is 2139095040.
    const size_t n = std::min<size_t>(length, 8388608);
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += bytes[i];
    const uint8_t mean = static_cast<uint8_t>(sum / n);
    int largest = 0;
    for (size_t i = 0; i < length; ++i) largest = std::max(largest, std::abs(static_cast<int>(bytes[i]) - mean));
    // The factor is 1/127, so a distance of 127 gives about 1.
    return static_cast<float>(largest) * 0.007874016f;
  }
  if (format.wBitsPerSample == 16) {
    const size_t samples = length / 2;
    if (samples == 0) return 0.0f;
    auto sample = [bytes](size_t i) {
      return static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    };
    // At most 32768 samples of magnitude 32768 sum to 2^30, which fits int32_t.
    const size_t n = std::min<size_t>(samples, 32768);
    int32_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += sample(i);
    const int16_t mean = static_cast<int16_t>(sum / static_cast<int32_t>(n));
    int largest = 0;
    for (size_t i = 0; i < samples; ++i) largest = std::max(largest, std::abs(sample(i) - mean));
    return static_cast<float>(largest) * (1.0f / 32768.0f);
  }
  return 0.0f;
}
