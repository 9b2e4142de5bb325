/*
 * Prepares raw samples for display in two independent ways. ExtractOverlays16 checks the count and
 * builds the planes before it touches a sample, then in one pass reads the overlay bits of a
 * sample and writes its reduced value back in place. NormalizePlanar copies three planes into a
 * new String as interleaved pixels with one or two bytes per sample.
 */
#include "PixelPlanes.h"

#include <stdio.h>
#include <string.h>

#include "ZelkError.h"

namespace pixpack {

const char kTooManyOverlays[] = "Number of overlays is to mach. More then 16.";
const char kBadOverlayBit[] = "Bad overlays bit. More then 16 or less then 0. Overlay number %d bit %d.";
const char kNotThirds[] = "Input data len must be divisible by 3.";
const char kNotPairs[] = "Input data len must be divisible by 2.";

namespace {

const int32_t kMostOverlays = 16;

uint16_t ShiftLeft16(uint16_t v, int count) {
  if (count <= 0) return v;
  return count >= 16 ? 0 : static_cast<uint16_t>(v << count);
}

uint16_t ShiftRight16(uint16_t v, int count, bool arithmetic) {
  if (count <= 0) return v;
  // A shift by 15 already fills the 16 bits with the sign, so larger counts end there.
  if (arithmetic) return static_cast<uint16_t>(static_cast<int16_t>(v) >> (count >= 16 ? 15 : count));
  return count >= 16 ? 0 : static_cast<uint16_t>(v >> count);
}

uint16_t SampleAt(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

void PutSample(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

uint16_t DataBits(uint16_t sample, bool sign, int hi, int lo) {
  // With hi 12 and lo 4, 0xABCD becomes 0xBCD0 and then 0x00BC, or 0xFFBC when signed.
  return ShiftRight16(ShiftLeft16(sample, 16 - hi), lo + 16 - hi, sign);
}

void ExtractOverlays16(uint8_t* samples, int32_t length, bool sign, int hi, int lo, const int32_t* bits,
                       int32_t count, Variable& result) {
  // An odd last byte is no sample and stays as it is.
  const int32_t n = samples ? length / 2 : 0;
  if (count > kMostOverlays) {
    ZelkError(ERR_WRONG_PARAMETERS, kTooManyOverlays);
    return;
  }
  uint8_t* planes[kMostOverlays];
  uint32_t masks[kMostOverlays];
  if (count > 0) {
    result.Init(ZV_VECTOR, count);
    for (int32_t i = 0; i < count; ++i) {
      if (bits[i] < 0 || bits[i] > 16) {
        char text[160];
        snprintf(text, sizeof text, kBadOverlayBit, static_cast<int>(i + 1), static_cast<int>(bits[i]));
        ZelkError(ERR_WRONG_PARAMETERS, text);
        return;
      }
      Variable& plane = result[i];
      plane.Init(ZV_STRING, n);
      planes[i] = reinterpret_cast<uint8_t*>(plane.GetData());
      if (plane.GetLen() != n || (n && !planes[i])) return;  // no memory: reported by the run time
      masks[i] = 1u << bits[i];
    }
  }
  for (int32_t j = 0; j < n; ++j) {
    const uint16_t sample = SampleAt(samples + 2 * j);
    // Sign extension makes bit 16 read as the sign of a signed sample; in an unsigned one it is 0.
    const uint32_t wide = sign ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(sample))) : sample;
    for (int32_t i = 0; i < count; ++i) planes[i][j] = (wide & masks[i]) != 0;
    PutSample(samples + 2 * j, DataBits(sample, sign, hi, lo));
  }
}

void NormalizePlanar(const uint8_t* in, int32_t length, bool wide, Variable& out) {
  if (!in) length = 0;
  if (length % 3) ZelkError(ERR_WRONG_PARAMETERS, kNotThirds);
  out.Init(ZV_STRING, length);
  uint8_t* to = reinterpret_cast<uint8_t*>(out.GetData());
  if (out.GetLen() != length || !to) return;
  // From a length of 2^30 on, doubling would overflow 32 bits, hence the wider product.
  const uint8_t* plane[3] = {in, in + length / 3, in + static_cast<int64_t>(length) * 2 / 3};
  if (!wide) {
    for (int32_t i = 0; i < length / 3; ++i)
      for (int k = 0; k < 3; ++k) to[3 * i + k] = plane[k][i];
    return;
  }
  if (length % 2) ZelkError(ERR_WRONG_PARAMETERS, kNotPairs);
  // Sample k of pixel i starts at byte 2 * (3 * i + k), so the third one of pixel 1 goes to byte
  // 10.
  for (int32_t i = 0; i < length / 6; ++i)
    for (int k = 0; k < 3; ++k) memcpy(to + 2 * (3 * i + k), plane[k] + 2 * i, 2);
}

}  // namespace pixpack
