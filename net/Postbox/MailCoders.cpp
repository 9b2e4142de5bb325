/*
 * Turns byte strings into Base64 or uuencoded text and back. All four coders first shorten their
 * input with TextLength, so a zero byte ends it. The encoders work out the size of the result
 * beforehand and write it through a raw pointer, which makes the size formulas and the loops
 * depend on each other. The decoders allocate an upper bound, shrink to the bytes really written
 * and pass the result through CutAtZero. Nothing is kept between calls except a constant decoding
 * table.
 */
#include "MailCoders.h"

#include <string.h>

namespace postbox {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The decoder's values: the alphabet's positions; "=" and every other
// character 0.
struct DecodeTable {
  // One entry for every value of an unsigned char, so no input byte can index outside the table.
  unsigned char Value[256];
  DecodeTable() {
    memset(Value, 0, sizeof Value);
    for (int i = 0; i < 64; ++i) Value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
  }
};
const DecodeTable kDecode;

// 45 bytes are 15 groups of three and become 60 characters; the count character of such a line is
// 45 + 32 = 77, 'M'.
enum : size_t { kUULineBytes = 45 };

// The UU character of a 6-bit value: value + 32, with 0 as the backquote.
inline char UUChar(unsigned value) { return value ? static_cast<char>(value + 32) : '`'; }
// Undoes UUChar: 'M' gives 77 - 32 = 45. The mask turns the backquote (96 - 32 = 64) into 0, as it
// does a space, and keeps every other code within 0 to 63.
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
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters. Size 0 gives 0, and
  // then nothing below writes.
  out.resize((size + 2) / 3 * 4);
  char* at = &out[0];
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    // Three bytes form 24 bits, read as four 6-bit values: "Man" gives 19, 22, 5, 46, which is
    // "TWFu".
    unsigned group = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    *at++ = kAlphabet[group >> 18];
    *at++ = kAlphabet[(group >> 12) & 63];
    *at++ = kAlphabet[(group >> 6) & 63];
    *at++ = kAlphabet[group & 63];
  }
  // Eight bits fill one character and two bits of the next; the other four bits are zero, so "M"
  // becomes "TQ==".
  if (size - i == 1) {
    unsigned group = data[i] << 16;
    *at++ = kAlphabet[group >> 18];
    *at++ = kAlphabet[(group >> 12) & 63];
    *at++ = '=';
    *at++ = '=';
  } else if (size - i == 2) {
    // Sixteen bits need three characters, the last with two zero bits: "Ma" becomes "TWE=".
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
  // Up to three trailing characters that form no whole group are ignored: 10 characters reserve 6
  // bytes.
  std::string out(size / 4 * 3, '\0');
  unsigned char* at = reinterpret_cast<unsigned char*>(&out[0]);
  const unsigned char* const begin = at;
  for (size_t i = 0; i + 4 <= size; i += 4) {
    const unsigned char* g = data + i;
    // Also drops what earlier groups have already decoded.
    if ((g[0] | g[1] | g[2] | g[3]) & 0x80) return std::string();
    unsigned group = (kDecode.Value[g[0]] << 18) | (kDecode.Value[g[1]] << 12) | (kDecode.Value[g[2]] << 6) |
                     kDecode.Value[g[3]];
    *at++ = static_cast<unsigned char>(group >> 16);
    // The first byte of the group is already written, so "TQ==" yields just "M". Anything after
    // the padding is not looked at.
    if (g[2] == '=') break;
    *at++ = static_cast<unsigned char>(group >> 8);
    if (g[3] == '=') break;
    *at++ = static_cast<unsigned char>(group);
  }
  out.resize(static_cast<size_t>(at - begin));
  return CutAtZero(std::move(out));
}

std::string UUEncode(const unsigned char* data, size_t size) {
  size = TextLength(data, size);
  // Without this return the - 1 in the length below would wrap around for an empty input.
  if (size == 0) return std::string();
  // Every line: its count, four characters per three bytes, CR LF; the
  // last LF is left out.
  const size_t fullLines = size / kUULineBytes, rest = size % kUULineBytes;
  // For 46 bytes: one full line of 63 characters, then 1 + 4 + 2 = 7 for the remaining byte, less
  // the last LF, gives 69.
  const size_t length = fullLines * (1 + 60 + 2) + (rest ? 1 + (rest + 2) / 3 * 4 + 2 : 0) - 1;
  // One character more than the result, because the loop writes the last LF too and the final
  // resize removes it.
  std::string out(length + 1, '\0');
  char* at = &out[0];
  for (size_t line = 0; line < size; line += kUULineBytes) {
    size_t n = size - line < kUULineBytes ? size - line : kUULineBytes;
    *at++ = UUChar(static_cast<unsigned>(n));
    const unsigned char* b = data + line;
    size_t i = 0;
    for (; i + 3 <= n; i += 3, b += 3) {
      unsigned b0 = b[0], b1 = b[1], b2 = b[2];
      // "Cat" splits into 16, 54, 5, 52 and is written as "0V%T".
      at[0] = UUChar(b0 >> 2);
      at[1] = UUChar(((b0 << 4) | (b1 >> 4)) & 63);
      at[2] = UUChar(((b1 << 2) | (b2 >> 6)) & 63);
      at[3] = UUChar(b2 & 63);
      at += 4;
    }
    if (i < n) {
      // One or two bytes are left here, so the third is always missing. Missing bytes count as
      // zero instead of being read past the input; the line's count tells the decoder to drop
      // them.
      unsigned b0 = b[0], b1 = i + 1 < n ? b[1] : 0, b2 = 0;
      at[0] = UUChar(b0 >> 2);
      at[1] = UUChar(((b0 << 4) | (b1 >> 4)) & 63);
      at[2] = UUChar(((b1 << 2) | (b2 >> 6)) & 63);
      at[3] = UUChar(b2 & 63);
      at += 4;
    }
    *at++ = '\r';
    *at++ = '\n';
  }
  out.resize(length);
  return out;
}

std::string UUDecode(const unsigned char* data, size_t size) {
  size = TextLength(data, size);
  // A line of count n takes at least 1 + 4 * ceil(n / 3) characters, so it
  // yields at most three bytes for four characters; only the last line may
  // be cut short, and it yields at most 63 bytes.
  std::string out(size / 4 * 3 + 64, '\0');
  unsigned char* to = reinterpret_cast<unsigned char*>(&out[0]);
  const unsigned char* const begin = to;
  size_t at = 0;
  while (at < size) {
    // Passes over the CR LF between lines. Inside a line no code is skipped; each one is taken as
    // a value by UUValue.
    if (data[at] < 32) {
      ++at;
      continue;
    }
    // Can be up to 63, so lines longer than the encoder's 45 bytes are accepted.
    unsigned n = UUValue(data[at++]);
    if (n == 0) break;
    for (unsigned kept = 0; kept < n; kept += 3) {
      unsigned c[4];
      if (at + 4 <= size) {
        c[0] = UUValue(data[at]);
        c[1] = UUValue(data[at + 1]);
        c[2] = UUValue(data[at + 2]);
        c[3] = UUValue(data[at + 3]);
        at += 4;
      } else {
        // A line cut short by the end of the input: the missing characters
        // are zero bits, and nothing past the input is read.
        for (unsigned& v : c) v = at < size ? UUValue(data[at++]) : 0u;
      }
      // The casts cut off the high bits that already went into the byte before.
      unsigned char bytes[3] = {static_cast<unsigned char>((c[0] << 2) | (c[1] >> 4)),
                                static_cast<unsigned char>((c[1] << 4) | (c[2] >> 2)),
                                static_cast<unsigned char>((c[2] << 6) | c[3])};
      // A group always uses up four characters but may keep fewer bytes: a count of 4 keeps 3 from
      // the first group and 1 from the second.
      unsigned take = n - kept < 3 ? n - kept : 3;
      for (unsigned k = 0; k < take; ++k) *to++ = bytes[k];
    }
  }
  out.resize(static_cast<size_t>(to - begin));
  return CutAtZero(std::move(out));
}

}  // namespace postbox
