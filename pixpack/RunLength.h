// The run-length codecs: the module's own RLE2 format and the decoding of
// DICOM RLE pixel data.
//
// RLE2 is "RLE2", the decoded length (32-bit little-endian) and, for a
// non-empty input, a marker byte M followed by tokens: a byte other than M
// stands for itself, M c (c from 0 to 2) for c + 1 copies of M, M c V (c
// from 3 to 255) for c + 1 copies of V. The encoder picks the rarest byte
// value as M, so that escapes are rare.
//
// DICOM RLE is a header of a segment count n (1 to 15) and n segment
// offsets, then n PackBits segments; segment k holds byte k of every n-byte
// sample, the most significant first.
//
// The decoders take only what the input proves: a length field larger than
// the tokens could ever produce, a token cut off by the end of the input, or
// tokens that decode to another length than the field states are refused
// with the codec's error, and nothing is read outside the input.
#pragma once

#include <stdint.h>

#include "Variable.h"

namespace pixpack {

extern const char kNotRLE2[];         // "Source not in RLE2"
extern const char kWrongDicomData[];  // "Wrong data format."

// Each answers true with the made String in `out`; false after reporting
// (out then holds nothing useful).
bool EncodeRLE2(const uint8_t* in, int32_t length, Variable& out);
bool DecodeRLE2(const uint8_t* in, int32_t length, Variable& out);
// `reversed`: segment k goes to byte n - 1 - k of each sample instead.
// A refused input leaves `out` an empty String.
bool DecodeDicomRLE(const uint8_t* in, int32_t length, bool reversed, Variable& out);

}  // namespace pixpack
