// CodecStream: the byte reader and writer of one coding run of the
// run-length and Huffman codecs.
//
// The source is read from a fixed byte view; reading past its end is never
// possible: GetByte answers -1 once no byte is left, and so do the bit
// readers. The destination is a String value that the stream writes at a
// write position moving by the stride (1, or the sample size when the bytes
// of one sample come from different segments). When the room left is less
// than a stride the String grows by a tenth of its length (at least the
// stride), so long outputs grow in few steps; Trim then cuts it after the
// last written byte. A String that cannot grow (memory exhausted: the run
// time has reported it) stops the writer: PutByte answers false from then
// on and Failed() tells the caller to give no result.
//
// Bits are written and read most significant first: the output bit buffer
// holds pending bits in its low OutBits bits, the input bit buffer holds
// unread bits in its low InBits bits.
#pragma once

#include <stdint.h>

#include "Variable.h"

namespace pixpack {

class CodecStream {
 public:
  // A stream over source bytes [at, at + length) into `destination`, which
  // the caller has made a String with room for `room` bytes from `start`.
  CodecStream(const uint8_t* at, int32_t length, Variable& destination, int32_t start, int32_t stride);

  bool PutByte(uint8_t b);
  // The next source byte, or -1 when none is left.
  int GetByte();
  // Cuts the destination after the last written byte.
  void Trim();

  // Appends the low `count` bits of `bits` (count at most 24).
  bool PutBits(uint32_t bits, int count);
  // Writes a pending partial byte, its bits high and zeros below.
  bool FlushBits();
  // The next bit (0 or 1), or -1 at the end of the source.
  int GetBit();
  // The next k bits (k from 1 to 8), or -1 when fewer are left.
  int GetBits(int k);

  int32_t Left() const { return Left_; }
  int32_t WritePosition() const { return Write_; }
  // Starts writing anew at `start` (the destination keeps its length).
  void Restart(int32_t start);
  // Reads the source view [at, at + length) from now on.
  void Reread(const uint8_t* at, int32_t length);
  bool Failed() const { return Failed_; }

 private:
  bool Grow();

  const uint8_t* Read_;    // the next source byte
  int32_t Left_;           // source bytes left to read
  Variable& Destination_;  // a String
  int32_t Write_;          // the next destination byte
  int32_t Room_;           // destination bytes left from the write position
  int32_t Stride_;         // distance between two written bytes, at least 1
  uint8_t OutBits_ = 0;    // pending output bits (below 8 between calls)
  uint32_t OutBuffer_ = 0;
  uint8_t InBits_ = 0;     // unread input bits (below 8 between calls)
  uint32_t InBuffer_ = 0;
  bool Failed_ = false;    // the destination could not grow
};

}  // namespace pixpack
