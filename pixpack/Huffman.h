// The Huffman codec: a static code built for the very input and stored in
// front of the coded data.
//
// The coded form is "HUFF", the decoded length (32-bit little-endian) and a
// bit stream, most significant bit first: the set of byte values that have a
// code (a 5-bit count and the values when fewer than 32, else a 256-bit
// map), then for each symbol with a code, ascending and the end symbol 256
// last, a width flag, the code length less one in 5 bits (length up to 32)
// or 8 bits, and the code bits; then the codes of the data and of symbol
// 256, zero-filled to a byte. Since every code is spelt out, the decoder
// rebuilds the tree from the codes alone and never repeats the encoder's
// construction.
//
// The decoder takes only what the input proves: a length field beyond what
// the bit stream can hold (one bit a byte at best), codes that collide,
// a walk into a missing branch, a stream that ends before symbol 256, and a
// decoded length other than the field are refused with the codec's error.
#pragma once

#include <stdint.h>

#include "Variable.h"

namespace pixpack {

extern const char kNotHuffman[];  // "Sorce not in Huffman coding."

// A tree node: a byte value 0-255, the end symbol 256 or an inner node 257.
struct HuffNode {
  int32_t Symbol;   // kHuffInner for an inner node
  uint32_t Count;   // occurrences (encoder only)
  int32_t Left;     // child index in the node pool, -1 when absent (step 1)
  int32_t Right;    // child index, -1 when absent (step 0)
};

// The code of one symbol as a 256-bit number: byte 0 holds the lowest eight
// bits, bit 0 of byte 0 is the code's last step.
struct HuffCode {
  uint8_t Bits[32];
  uint32_t Length;  // 0: the symbol has no code
  uint8_t Present;  // the decoder has read a code for it
  int Bit(uint32_t step) const;  // step 0 is the first, most significant
};

const int32_t kHuffEnd = 256;
const int32_t kHuffInner = 257;
const int32_t kHuffSymbols = 257;

bool EncodeHuff(const uint8_t* in, int32_t length, Variable& out);
bool DecodeHuff(const uint8_t* in, int32_t length, Variable& out);

}  // namespace pixpack
