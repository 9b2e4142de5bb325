// ZelkPack: the kinds of stored value blocks, told by their headers, and the
// CRC-16 that protects them.
//
// Library modules, resources, data files and connector messages carry values
// as blocks that name their kind in their first bytes: packed blocks
// ("ZS21" stored, "ZKZ2" LZW, "ZS22" stored around packed data; "ZKZW",
// "ZS20" and "ZSTR" are older forms, still read) and serialized blocks
// ("ZKS20"). A reader that receives bytes asks GetPackType what they are and
// GetPackSize how long the block is before it hands them to the value's
// readers (Variable::LZWDecomp, Variable::UnSerialize).
//
// Every function takes the number of bytes the caller can vouch for beside
// the pointer: a header that does not fit in them is of no known kind, so
// a short or damaged block is never read past its end.
//
// Serialized blocks and "ZKZ2" blocks end with a CRC-16 of every byte before
// it: polynomial 0x8005, initial value 0, most significant bit first, no
// reflection, no final XOR, stored high byte first, so that the remainder of
// the whole block, check value included, is 0.
#pragma once

#include <stdint.h>

// The kind of a block by its first bytes.
enum PackType : int {
  PACK_ZS21 = 1,   // stored, short
  PACK_ZKZ2 = 2,   // LZW with check value
  PACK_ZKS20 = 3,  // a serialized block (not packed)
  PACK_ZS22 = 4,   // stored around packed data
  PACK_OTHER = 5,  // anything else, the older forms and "ZKZ20" included
};

// The kind of the `length` bytes at data.
PackType GetPackType(const unsigned char* data, int32_t length);
// The block size the header states: "ZS21" its i16 total, "ZS22" its u32
// total, "ZKZ2" the u32 at offset 8, "ZKS20" the u32 at offset 5; -1 for
// anything else.
int32_t GetPackSize(const unsigned char* data, int32_t length);

// The remainder of the n bytes taken as one polynomial (first byte highest)
// divided by 0x18005: the CRC of the first n - 2 bytes when the last two are
// 0, and 0 when they hold that CRC; 0 for n < 3.
uint16_t ComputeCRC16(const unsigned char* bytes, int32_t n);
// Writes the CRC of bytes 0 to p - 1 at p and p + 1, high byte first.
void StoreCRC16(unsigned char* bytes, int32_t p);
// 1 when the check value at p passes, else 0. Blocks from older writers
// carry a different check value, which is still accepted.
int CheckCRC16(const unsigned char* bytes, int32_t p);
