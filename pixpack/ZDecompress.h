// The decoder of Unix compress (.Z) data: LZW with codes of 9 to 16 bits.
//
// The header is 1F 9D and a flags byte (bits 0-4 the largest code width,
// bit 7 block mode: code 256 clears the table). Codes are packed least
// significant bit first in groups of eight, a group filling n bytes at
// width n; a width change and a CLEAR skip the rest of the group, which is
// why the decoder counts bit positions from the start of a window that it
// re-bases at those points. Input is consumed through a window of 32768
// bytes (plus 64 of look-behind), output collected in blocks of 16384.
//
// The tables (65536 prefixes and suffixes) are allocated once with the
// module and shared by all decodings; the run time's global lock lets only
// one run at a time. A prefix chain is followed at most as deep as the
// stack holds, so a damaged table can neither loop nor overrun it.
#pragma once

#include <stdint.h>

#include "string_t.h"

namespace pixpack {

class ZDecoder {
 public:
  ZDecoder();
  // Decodes the input into `out`; false after reporting the failure. May
  // throw class_exception (2) when `out` cannot grow.
  bool Decode(const uint8_t* in, int32_t length, string_t& out);

  static const int kWindow = 32768;
  static const int kLookBehind = 64;
  static const int kBlock = 16384;

 private:
  int32_t Fill(int32_t* size);  // appends the next input bytes to the window
  bool Flush(string_t& out);

  uint16_t Prefix_[65536];
  uint8_t Suffix_[65536];
  uint8_t Stack_[65536 + 256];
  uint8_t Window_[kWindow + kLookBehind + 4];  // 4: reads of a code's 3 bytes stay inside
  uint8_t Block_[kBlock];
  int32_t BlockUsed_ = 0;
  const uint8_t* In_ = nullptr;
  int32_t InLeft_ = 0;
};

// The module's one decoder.
ZDecoder& ModuleZDecoder();

}  // namespace pixpack
