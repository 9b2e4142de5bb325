// The persistence images of the three script classes, written and read
// little-endian without padding:
//
//   BitArray  [u32 n][n words]                      4 + 4n bytes
//   Integer   [u32 n][n limbs][u32 sign]            8 + 4n bytes
//   Qnumber   [u32 k][k limbs][u32 sign][u32 m][m limbs]   12 + 4(k + m)
//
// n, k and m are limb counts (1 for a one-limb value); a sign word other
// than 0 marks a negative value. The readers take only the bytes they are
// given: an image longer than them, untrimmed top limbs of a number, or a
// zero denominator throw BadParameters. A bit array keeps its zero top
// words, which are its width. A count of 0 reads as the value 0 in 4 bytes.
#pragma once

#include <stdint.h>

#include "Integer.h"
#include "Q.h"
#include "UnsignedInteger.h"

uint32_t IntegerImageSize(const Integer& value);
uint32_t WriteIntegerImage(const Integer& value, unsigned char* destination);
Integer ReadIntegerImage(const unsigned char* source, uint32_t length);

uint32_t QImageSize(const Q& value);
uint32_t WriteQImage(const Q& value, unsigned char* destination);
// The value read, in lowest terms.
void ReadQImage(const unsigned char* source, uint32_t length, Q& value);

UnsignedInteger ReadBitArrayImage(const unsigned char* source, uint32_t length);
