// The fields of the scanner and parser images: little-endian 16-bit and
// 32-bit numbers and raw bytes, without padding or alignment.
//
// Images come from outside (serialized values), so the reader knows where
// the stored bytes end and refuses, as a damaged image, every read beyond
// that end and every count of records that cannot fit in what remains,
// before anything is allocated for them. What a damaged image raises is the
// owner's own exception, thrown by the handler the owner gives the reader.
#pragma once

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

class image_writer {
 public:
  explicit image_writer(unsigned char*& cursor) : p(cursor) {}
  void U16(uint16_t v) {
    *p++ = static_cast<unsigned char>(v);
    *p++ = static_cast<unsigned char>(v >> 8);
  }
  void U32(uint32_t v) {
    for (int k = 0; k < 4; ++k) *p++ = static_cast<unsigned char>(v >> (8 * k));
  }
  void Bytes(const void* bytes, uint32_t n) {
    if (n) memcpy(p, bytes, n);
    p += n;
  }

 private:
  unsigned char*& p;
};

class image_reader {
 public:
  // Throws the owner's damaged-image exception; it never returns.
  typedef void (*damaged_handler)();

  image_reader(const unsigned char* begin, const unsigned char* end, damaged_handler damaged)
      : p(begin), end(end), damaged(damaged) {}

  uint32_t Remaining() const { return static_cast<uint32_t>(end - p); }
  void Need(uint32_t n) const {
    if (n > Remaining()) Damaged();
  }
  uint16_t U16() {
    Need(2);
    uint16_t v = static_cast<uint16_t>(p[0] | p[1] << 8);
    p += 2;
    return v;
  }
  uint32_t U32() {
    Need(4);
    uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                 static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    p += 4;
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  // Whether n records of at least minBytes each fit in what remains.
  bool Fits(uint32_t n, uint32_t minBytes) const { return n <= Remaining() / minBytes; }
  // A count of records of at least minBytes each that must fit the rest.
  uint32_t Count(uint32_t minBytes) {
    uint32_t n = U32();
    if (!Fits(n, minBytes)) Damaged();
    return n;
  }
  const unsigned char* Bytes(uint32_t n) {
    Need(n);
    const unsigned char* at = p;
    p += n;
    return at;
  }
  const char* Chars(uint32_t n) { return reinterpret_cast<const char*>(Bytes(n)); }
  const unsigned char* Position() const { return p; }

 private:
  // A handler that returned would let the reads run past the image.
  void Damaged() const {
    damaged();
    abort();
  }

  const unsigned char* p;
  const unsigned char* end;
  damaged_handler damaged;
};
