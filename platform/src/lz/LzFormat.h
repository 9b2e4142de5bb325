// Layer-internal: the compressed-file format that LZOpenFileA and LZCopy
// read, and its expander.
//
// A compressed file is a 14-byte header and a stream of tokens:
//   0  8 bytes  magic 'S' 'Z' 'D' 'D' 0x88 0xF0 0x27 0x33
//   8  1 byte   method, 'A' (the only one there is)
//   9  1 byte   the last character of the original name (0: none kept);
//               GetExpandedNameA puts it in place of the '_' that ends the
//               compressed file's name
//  10  4 bytes  length of the expanded data (little-endian)
// The tokens come in groups of up to eight behind a control byte, read from
// its lowest bit up: a set bit is one literal byte, a clear bit a copy of
// two bytes b0 b1 from a 4096-byte ring of what was written: position
// b0 | (b1 & 0xF0) << 4, length (b1 & 0x0F) + 3. The ring starts filled
// with blanks and writing starts at 4096 - 16, so a copy may reach bytes
// never written and gets blanks from them.
//
// The expander is fed the bytes behind the header in pieces of any size
// and keeps its state between them; it never writes more than the header's
// length, so a file promising less than its tokens hold cannot grow the
// output, and the caller learns a file cut short from Complete().
#ifndef ZELK_PLATFORM_SRC_LZ_LZFORMAT_H
#define ZELK_PLATFORM_SRC_LZ_LZFORMAT_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace zk::lz {

constexpr size_t kHeaderSize = 14;
constexpr uint8_t kMagic[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr uint8_t kMethodA = 'A';
constexpr size_t kRingSize = 4096;
constexpr size_t kRingStart = kRingSize - 16;

struct Header {
  uint8_t Method = 0;    // kMethodA for a file this layer expands
  char LastChar = 0;     // the original name's last character, 0 for none
  uint32_t Length = 0;   // bytes of the expanded data
};

// Whether the bytes begin with the magic; the header is read into `header`
// when at least kHeaderSize bytes are there.
bool ReadHeader(const uint8_t* bytes, size_t size, Header& header);

class Expander {
 public:
  explicit Expander(uint32_t length);

  // Expands the next piece of the token stream onto the end of `out`.
  void Feed(const uint8_t* bytes, size_t size, std::vector<uint8_t>& out);
  // Whether the expanded data has reached the header's length.
  bool Complete() const { return written_ == length_; }
  uint32_t Written() const { return written_; }

 private:
  void Put(uint8_t byte, std::vector<uint8_t>& out);

  uint32_t length_;
  uint32_t written_ = 0;
  uint8_t ring_[kRingSize];
  size_t position_ = kRingStart;
  unsigned control_ = 0;   // the control byte's bits still to use, above a marker bit
  bool haveFirst_ = false; // the first byte of a copy token has been read
  uint8_t first_ = 0;
};

// The whole file in memory: false for bytes that are no compressed file of
// method 'A', or whose tokens end before the header's length.
bool ExpandImage(const uint8_t* bytes, size_t size, std::vector<uint8_t>& out);

}  // namespace zk::lz

#endif
