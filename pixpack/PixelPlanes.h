// Two preparations of raw pixel bytes for display.
//
// Overlays: 16-bit little-endian samples whose data bits lie between lo and
// hi - 1 may carry single-bit overlay planes in other bits. Each asked bit
// becomes a String of one byte per sample (1 where the bit is set), and
// every sample is reduced to its data bits: shifted left by 16 - hi, then
// right by lo + 16 - hi, arithmetically for signed samples. Both shifts act
// on 16 bits; a count of 16 or more leaves 0 (or the sign in every bit),
// and a negative count, which no valid hi and lo give, shifts nothing.
//
// Planar data: three planes of samples one after the other become
// interleaved pixels; the planes start at 0, L/3 and 2L/3.
//
// These report the core's ERR_WRONG_PARAMETERS directly, not a codec error.
#pragma once

#include <stdint.h>

#include "Variable.h"

namespace pixpack {

extern const char kTooManyOverlays[];  // "Number of overlays is to mach. More then 16."
extern const char kBadOverlayBit[];    // its format: overlay number, bit
extern const char kNotThirds[];        // "Input data len must be divisible by 3."
extern const char kNotPairs[];         // "Input data len must be divisible by 2."

// One sample reduced to its data bits.
uint16_t DataBits(uint16_t sample, bool sign, int hi, int lo);

// `samples` holds the bytes of the samples and is changed in place; `bits`
// the `count` overlay bit numbers. `result` becomes a Vector of `count`
// Strings when count is 1 to 16 and is left alone otherwise.
void ExtractOverlays16(uint8_t* samples, int32_t length, bool sign, int hi, int lo, const int32_t* bits,
                       int32_t count, Variable& result);

// `out` becomes a String of `length` bytes with the samples interleaved.
void NormalizePlanar(const uint8_t* in, int32_t length, bool wide, Variable& out);

}  // namespace pixpack
