// GIF files byte by byte for the codec's tests: a builder of files from
// their parts and of LZW data from codes with chosen widths, a parser that
// finds the parts of a written file again, and a plain LZW decoder of the
// code stream written here from the file format alone, which reports every
// code with its width so that tests can see clear codes and 12-bit codes.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

namespace giftest {

using Bytes = std::vector<uint8_t>;

inline void PutWord(Bytes& b, int v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

// Codes (value, width) packed least significant bit first.
inline Bytes PackCodes(const std::vector<std::pair<int, int>>& codes) {
  Bytes out;
  uint32_t acc = 0;
  int bits = 0;
  for (auto [code, width] : codes) {
    acc |= uint32_t(code) << bits;
    bits += width;
    while (bits >= 8) {
      out.push_back(uint8_t(acc));
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) out.push_back(uint8_t(acc));
  return out;
}

// Data bytes as sub-blocks of up to `size` bytes, then the zero count
// (left out when `terminate` is false).
inline Bytes SubBlocks(const Bytes& data, size_t size = 255, bool terminate = true) {
  Bytes out;
  for (size_t at = 0; at < data.size(); at += size) {
    size_t n = std::min(size, data.size() - at);
    out.push_back(uint8_t(n));
    out.insert(out.end(), data.begin() + at, data.begin() + at + n);
  }
  if (terminate) out.push_back(0);
  return out;
}

// A colour table of n entries, entry i = (i, 2i, 3i) mod 256 unless given.
inline Bytes Table(int n) {
  Bytes t;
  for (int i = 0; i < n; ++i) {
    t.push_back(uint8_t(i));
    t.push_back(uint8_t(2 * i));
    t.push_back(uint8_t(3 * i));
  }
  return t;
}

struct GifParts {
  std::string signature = "GIF89a";
  int screenWidth = 0, screenHeight = 0;
  uint8_t screenPacked = 0;
  Bytes globalTable;
  Bytes beforeImage;  // extensions and any other bytes
  int left = 0, top = 0, width = 0, height = 0;
  uint8_t imagePacked = 0;
  Bytes localTable;
  int minimumCodeSize = 2;
  Bytes data;  // the sub-blocks with their terminator
  bool trailer = true;
};

inline Bytes BuildGif(const GifParts& p) {
  Bytes b(p.signature.begin(), p.signature.end());
  PutWord(b, p.screenWidth);
  PutWord(b, p.screenHeight);
  b.push_back(p.screenPacked);
  b.push_back(0);
  b.push_back(0);
  b.insert(b.end(), p.globalTable.begin(), p.globalTable.end());
  b.insert(b.end(), p.beforeImage.begin(), p.beforeImage.end());
  b.push_back(0x2C);
  PutWord(b, p.left);
  PutWord(b, p.top);
  PutWord(b, p.width);
  PutWord(b, p.height);
  b.push_back(p.imagePacked);
  b.insert(b.end(), p.localTable.begin(), p.localTable.end());
  b.push_back(uint8_t(p.minimumCodeSize));
  b.insert(b.end(), p.data.begin(), p.data.end());
  if (p.trailer) b.push_back(0x3B);
  return b;
}

// What a file written by the codec holds, found again.
struct WrittenGif {
  bool ok = false;
  std::string signature;
  int screenWidth = 0, screenHeight = 0;
  uint8_t screenPacked = 0;
  Bytes table;
  int width = 0, height = 0;
  uint8_t imagePacked = 0;
  int minimumCodeSize = 0;
  std::vector<int> blockSizes;
  Bytes data;  // the sub-blocks' bytes joined
  bool trailer = false;
};

inline WrittenGif ParseWritten(const Bytes& b) {
  WrittenGif g;
  if (b.size() < 13) return g;
  g.signature.assign(b.begin(), b.begin() + 6);
  g.screenWidth = b[6] | (b[7] << 8);
  g.screenHeight = b[8] | (b[9] << 8);
  g.screenPacked = b[10];
  size_t at = 13;
  if (g.screenPacked & 0x80) {
    size_t n = size_t(3) << ((g.screenPacked & 7) + 1);
    if (at + n > b.size()) return g;
    g.table.assign(b.begin() + at, b.begin() + at + n);
    at += n;
  }
  if (at + 11 > b.size() || b[at] != 0x2C) return g;
  g.width = b[at + 5] | (b[at + 6] << 8);
  g.height = b[at + 7] | (b[at + 8] << 8);
  g.imagePacked = b[at + 9];
  g.minimumCodeSize = b[at + 10];
  at += 11;
  while (at < b.size() && b[at] != 0) {
    size_t n = b[at];
    if (at + 1 + n > b.size()) return g;
    g.blockSizes.push_back(int(n));
    g.data.insert(g.data.end(), b.begin() + at + 1, b.begin() + at + 1 + n);
    at += 1 + n;
  }
  if (at >= b.size()) return g;
  g.trailer = at + 2 == b.size() && b[at + 1] == 0x3B;
  g.ok = true;
  return g;
}

// A decode of the code stream by the format's rules alone.
struct PlainDecode {
  bool ok = false;
  Bytes pixels;
  std::vector<std::pair<int, int>> codes;  // every code read, with its width
  int clears = 0;                          // clear codes after the first
  int widest = 0;
};

inline PlainDecode DecodePlain(const Bytes& data, int minimum) {
  PlainDecode d;
  const int clear = 1 << minimum, end = clear + 1;
  std::vector<int> prefix(4096, -1);
  std::vector<uint8_t> suffix(4096, 0);
  for (int i = 0; i < clear; ++i) suffix[i] = uint8_t(i);
  int width = minimum + 1, next = clear + 2, previous = -1;
  size_t bit = 0;
  auto string = [&](int code) {
    Bytes s;
    for (int c = code; c >= 0; c = prefix[c]) s.push_back(suffix[c]);
    return Bytes(s.rbegin(), s.rend());
  };
  for (;;) {
    if (bit + width > data.size() * 8) return d;
    int code = 0;
    for (int i = 0; i < width; ++i, ++bit)
      if (data[bit / 8] & (1 << (bit % 8))) code |= 1 << i;
    d.codes.push_back({code, width});
    d.widest = std::max(d.widest, width);
    if (code == clear) {
      if (d.codes.size() > 1) ++d.clears;
      width = minimum + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) {
      d.ok = true;
      return d;
    }
    Bytes s;
    if (previous < 0) {
      if (code >= clear) return d;
      s = string(code);
    } else if (code < next) {
      s = string(code);
      if (next < 4096) prefix[next] = previous, suffix[next] = s[0], ++next;
    } else if (code == next) {
      s = string(previous);
      s.push_back(s[0]);
      if (next < 4096) prefix[next] = previous, suffix[next] = s[0], ++next;
    } else {
      return d;
    }
    if (next == (1 << width) && width < 12) ++width;
    d.pixels.insert(d.pixels.end(), s.begin(), s.end());
    previous = code;
  }
}

inline Bytes ReadFile(const std::string& path) {
  Bytes b;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return b;
  int c;
  while ((c = fgetc(f)) != EOF) b.push_back(uint8_t(c));
  fclose(f);
  return b;
}

inline void WriteFile(const std::string& path, const Bytes& b) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  if (!b.empty()) fwrite(b.data(), 1, b.size(), f);
  fclose(f);
}

}  // namespace giftest
