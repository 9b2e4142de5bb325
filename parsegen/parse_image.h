// The fields of a parser image: little-endian 16-bit and 32-bit numbers and
// raw bytes, without padding or alignment.
//
// Images come from outside (serialized values), so the reader knows where
// the stored bytes end and refuses, as a damaged image, every read beyond
// that end and every count of records that cannot fit in what remains,
// before anything is allocated for them.
#pragma once

#include <stdint.h>
#include <string.h>

#include "CParseTable.h"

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
  image_reader(const unsigned char* begin, const unsigned char* end) : p(begin), end(end) {}

  uint32_t Remaining() const { return static_cast<uint32_t>(end - p); }
  void Need(uint32_t n) const {
    if (n > Remaining()) throw CParseTable::class_exception(CParseTable::kBadImage);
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
  const unsigned char* Bytes(uint32_t n) {
    Need(n);
    const unsigned char* at = p;
    p += n;
    return at;
  }
  const unsigned char* Position() const { return p; }

 private:
  const unsigned char* p;
  const unsigned char* end;
};
