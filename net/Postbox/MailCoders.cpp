#include "MailCoders.h"

#include <string.h>

namespace postbox {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The decoder's values: the alphabet's positions; "=" and every other
// character 0.
struct DecodeTable {
  unsigned char Value[256];
  DecodeTable() {
    memset(Value, 0, sizeof Value);
    for (int i = 0; i < 64; ++i) Value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
  }
};
const DecodeTable kDecode;

enum : size_t { kUULineBytes = 45 };

// The UU character of a 6-bit value: value + 32, with 0 as the backquote.
inline char UUChar(unsigned value) { return value ? static_cast<char>(value + 32) : '`'; }
inline unsigned UUValue(unsigned char c) { return (c - 32u) & 63u; }

}  // namespace

size_t TextLength(const unsigned char* data, size_t size) {
  if (!data) return 0;
  const void* zero = memchr(data, 0, size);
  return zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - data) : size;
}

std::string CutAtZero(std::string bytes) {
  size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  return bytes;
}

std::string Base64Encode(const unsigned char* data, size_t size) {
  size = TextLength(data, size);
  std::string out;
  out.resize((size + 2) / 3 * 4);
  char* at = &out[0];
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    unsigned group = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    *at++ = kAlphabet[group >> 18];
    *at++ = kAlphabet[(group >> 12) & 63];
    *at++ = kAlphabet[(group >> 6) & 63];
    *at++ = kAlphabet[group & 63];
  }
  if (size - i == 1) {
    unsigned group = data[i] << 16;
    *at++ = kAlphabet[group >> 18];
    *at++ = kAlphabet[(group >> 12) & 63];
    *at++ = '=';
    *at++ = '=';
  } else if (size - i == 2) {
    unsigned group = (data[i] << 16) | (data[i + 1] << 8);
    *at++ = kAlphabet[group >> 18];
    *at++ = kAlphabet[(group >> 12) & 63];
    *at++ = kAlphabet[(group >> 6) & 63];
    *at++ = '=';
  }
  return out;
}

std::string Base64Decode(const unsigned char* data, size_t size) {
  size = TextLength(data, size);
  std::string out;
  out.reserve(size / 4 * 3);
  for (size_t i = 0; i + 4 <= size; i += 4) {
    const unsigned char* g = data + i;
    if ((g[0] | g[1] | g[2] | g[3]) & 0x80) return std::string();
    unsigned group = (kDecode.Value[g[0]] << 18) | (kDecode.Value[g[1]] << 12) | (kDecode.Value[g[2]] << 6) |
                     kDecode.Value[g[3]];
    out += static_cast<char>(group >> 16);
    if (g[2] == '=') break;
    out += static_cast<char>((group >> 8) & 0xFF);
    if (g[3] == '=') break;
    out += static_cast<char>(group & 0xFF);
  }
  return CutAtZero(std::move(out));
}

std::string UUEncode(const unsigned char* data, size_t size) {
  size = TextLength(data, size);
  if (size == 0) return std::string();
  std::string out;
  out.reserve((size + kUULineBytes - 1) / kUULineBytes * 64);
  for (size_t line = 0; line < size; line += kUULineBytes) {
    size_t n = size - line < kUULineBytes ? size - line : kUULineBytes;
    out += UUChar(static_cast<unsigned>(n));
    for (size_t i = 0; i < n; i += 3) {
      const unsigned char* b = data + line + i;
      unsigned b0 = b[0], b1 = i + 1 < n ? b[1] : 0, b2 = i + 2 < n ? b[2] : 0;
      out += UUChar(b0 >> 2);
      out += UUChar(((b0 << 4) | (b1 >> 4)) & 63);
      out += UUChar(((b1 << 2) | (b2 >> 6)) & 63);
      out += UUChar(b2 & 63);
    }
    out += "\r\n";
  }
  out.pop_back();
  return out;
}

std::string UUDecode(const unsigned char* data, size_t size) {
  size = TextLength(data, size);
  std::string out;
  out.reserve(size / 4 * 3);
  size_t at = 0;
  // The code of the character at `at`, or the value 0 once the input has
  // ended: a line cut short decodes as zero bits.
  auto next = [&]() -> unsigned { return at < size ? UUValue(data[at++]) : 0u; };
  while (at < size) {
    if (data[at] < 32) {
      ++at;
      continue;
    }
    unsigned n = UUValue(data[at++]);
    if (n == 0) break;
    for (unsigned kept = 0; kept < n; kept += 3) {
      unsigned c0 = next(), c1 = next(), c2 = next(), c3 = next();
      unsigned char bytes[3] = {static_cast<unsigned char>((c0 << 2) | (c1 >> 4)),
                                static_cast<unsigned char>((c1 << 4) | (c2 >> 2)),
                                static_cast<unsigned char>((c2 << 6) | c3)};
      unsigned take = n - kept < 3 ? n - kept : 3;
      out.append(reinterpret_cast<const char*>(bytes), take);
    }
  }
  return CutAtZero(std::move(out));
}

}  // namespace postbox
