// The level measure of a recorded PCM block: how far the loudest sample
// lies from the block's mean, as a fraction of full scale. The mean is taken
// over at most 8388608 bytes of 8-bit (unsigned) or 32768 samples of 16-bit
// (signed little-endian) sound, the distance over the whole block; a very
// long block therefore measures against the mean of its beginning.
#pragma once

#include <stddef.h>

#include "MediaPlatform.h"

// 0 for an empty block and for widths other than 8 and 16 bits. The caller
// checks that the format is PCM.
float LevelOfBlock(const WAVEFORMATEX& format, const unsigned char* bytes, size_t length);
