// VAR_RC5: values enciphered with RC5 under a key text, and six-bit text.
#include <stdio.h>
#include <string.h>

#include "Packing.h"
#include "RC5.h"
#include "String.h"
#include "Variable.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

namespace {

// ------------------------------------------------------------------ RC5

const uint32_t kP32 = 0xB7E15163u;
const uint32_t kQ32 = 0x9E3779B9u;

// Only the low five bits of n count, so Encrypt can pass a whole data word: n = 33 rotates by 1.
// Zero is answered separately because shifting a 32-bit value by 32 is undefined in C++.
uint32_t RotL(uint32_t x, uint32_t n) {
  n &= 31;
  return n ? (x << n) | (x >> (32 - n)) : x;
}

uint32_t RotR(uint32_t x, uint32_t n) {
  n &= 31;
  return n ? (x >> n) | (x << (32 - n)) : x;
}

// Builds the word low byte first whatever the host's byte order, so bytes 01 02 03 04 give
// 0x04030201. Together with WriteWord this keeps enciphered text portable between machines.
uint32_t ReadWord(const unsigned char* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

void WriteWord(unsigned char* p, uint32_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
  p[2] = (unsigned char)(v >> 16);
  p[3] = (unsigned char)(v >> 24);
}

// The length is compared before memcmp runs, so data shorter than the magic is never read past its
// end.
bool StartsWith(const unsigned char* data, int32_t length, const char* magic) {
  int32_t n = (int32_t)strlen(magic);
  return data && length >= n && memcmp(data, magic, n) == 0;
}

// The key of a key value that is exactly a String; false after error 5 or
// (an empty key text) error 3.
bool KeyOf(const Variable& key, unsigned char* out) {
  if (key.GetType() != ZV_STRING) {
    ZelkCastingError(key, ZV_STRING);
    return false;
  }
  if (!RC5::MakeKey((const unsigned char*)key.GetData(), key.GetLen(), out)) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return false;
  }
  return true;
}

// A String of n bytes (zero-filled) whose buffer the caller fills; null
// after error 1.
unsigned char* NewBytes(Variable& out, int32_t n) {
  if (n < 0 || n > kMaxStringLength) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return nullptr;
  }
  // The extra byte stays zero and ends the text. The returned pointer leads into the buffer handed
  // to out, so callers write through it only while out still holds it.
  char* buffer = (char*)HMALLOC(n + 1);
  if (!buffer) return nullptr;
  memset(buffer, 0, n + 1);
  out.Use(buffer, n + 1);
  return (unsigned char*)buffer;
}

// A copy of `length` bytes at the front of a zero-padded String whose bytes
// from `from` on fill whole cipher blocks.
unsigned char* PaddedCopy(Variable& out, const unsigned char* bytes, int32_t length, int32_t from, int32_t& total) {
  int64_t body = length - from;
  // Rounds the part behind `from` up to whole blocks, in 64 bits. With 8-byte blocks, length 15
  // and from 4 leave a body of 11, which grows to 16 and makes a total of 20. An empty body adds
  // nothing.
  int64_t padded = from + (body + RC5::kBlockBytes - 1) / RC5::kBlockBytes * RC5::kBlockBytes;
  if (padded > kMaxStringLength) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return nullptr;
  }
  total = (int32_t)padded;
  unsigned char* data = NewBytes(out, total);
  if (data && length) memcpy(data, bytes, length);
  return data;
}

// ---------------------------------------------------------- six-bit text

// Each 6-bit value v is the character v + 35 ('#' to 'b'), except that the
// two characters that would be a backslash or a less-than sign, which some
// carriers treat specially, are written as 'c' and 'e'.
struct SixBitsTable {
  char Char[64];
  SixBitsTable() {
    for (int v = 0; v < 64; ++v) {
      char c = (char)(v + 35);
      // Value 57 would be the backslash and 25 the less-than sign. Their substitutes lie beyond
      // 'b', the character of value 63, so no two values share a character.
      if (c == '\\') c = 'c';
      else if (c == '<') c = 'e';
      Char[v] = c;
    }
  }
};

// The table is built on the first call, which lets the constructor of SixBitsReverse use it
// without depending on the order of static initialization.
const SixBitsTable& Forward() {
  static const SixBitsTable table;
  return table;
}

// The header is "Z6B" and ten decimal digits. The line length counts the header's characters but
// not the CR LF pairs.
enum : int32_t { kSixBitsHeader = 13, kSixBitsLine = 60 };

// The 6-bit value of each character, -1 for characters outside the table.
// A backslash and a less-than sign as written by a plain encoder also read
// as their values.
struct SixBitsReverse {
  int8_t Value[256];
  SixBitsReverse() {
    memset(Value, -1, sizeof(Value));
    for (int i = 0; i < 64; ++i) Value[(unsigned char)Forward().Char[i]] = (int8_t)i;
    // Added after the loop, so two characters now read as 57, 'c' and the backslash, and two as
    // 25, 'e' and the less-than sign.
    Value[(unsigned char)'\\'] = '\\' - 35;
    Value[(unsigned char)'<'] = '<' - 35;
  }
};

const SixBitsReverse& Reverse() {
  static const SixBitsReverse table;
  return table;
}

// The count of a six-bit header, or -1 when the text has none.
int32_t SixBitsCount(const unsigned char* text, int32_t length) {
  // The two zeros after "Z6B" are the first of the ten digits. Only eight are left to vary, so the
  // count is at most 99999999 and cannot overflow 32 bits.
  if (!text || length <= kSixBitsHeader - 1 || memcmp(text, "Z6B00", 5) != 0) return -1;
  int32_t count = 0;
  for (int i = 3; i < kSixBitsHeader; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    count = count * 10 + (text[i] - '0');
  }
  return count;
}

}  // namespace

// ------------------------------------------------------------------ RC5

RC5::RC5(const unsigned char* key, int rounds) : Rounds(rounds < 1 ? 1 : rounds > kRounds ? kRounds : rounds) {
  const int words = kKeyBytes / 4;
  // One pair of subkeys is added before the first round and one pair is used in each round: 12
  // rounds would take 26 words.
  const int t = 2 * (Rounds + 1);
  uint32_t l[words];
  // Reads kKeyBytes bytes without a length check; the key must be a full one, as MakeKey fills it.
  for (int i = 0; i < words; ++i) l[i] = ReadWord(key + 4 * i);
  S[0] = kP32;
  for (int i = 1; i < t; ++i) S[i] = S[i - 1] + kQ32;
  uint32_t a = 0, b = 0;
  int i = 0, j = 0;
  // Three passes over the longer of the two arrays, the shorter one wrapping round more often.
  // With 26 subkeys and 4 key words that is 78 steps, and each subkey is mixed three times.
  for (int k = 0; k < 3 * (t > words ? t : words); ++k) {
    // The new a goes into the next line, both in the sum and in the rotation count, so these two
    // lines cannot change places.
    a = S[i] = RotL(S[i] + a + b, 3);
    b = l[j] = RotL(l[j] + a + b, a + b);
    i = (i + 1) % t;
    j = (j + 1) % words;
  }
}

// The second line of a round already uses the new x. Decrypt therefore has to undo y before x and
// run the rounds from last to first. Additions wrap modulo 2^32, which the subtractions there
// reverse exactly.
void RC5::Encrypt(uint32_t& a, uint32_t& b) const {
  uint32_t x = a + S[0], y = b + S[1];
  for (int i = 1; i <= Rounds; ++i) {
    x = RotL(x ^ y, y) + S[2 * i];
    y = RotL(y ^ x, x) + S[2 * i + 1];
  }
  a = x;
  b = y;
}

void RC5::Decrypt(uint32_t& a, uint32_t& b) const {
  uint32_t x = a, y = b;
  for (int i = Rounds; i >= 1; --i) {
    y = RotR(y - S[2 * i + 1], x) ^ x;
    x = RotR(x - S[2 * i], y) ^ y;
  }
  a = x - S[0];
  b = y - S[1];
}

// Each block is enciphered on its own, with nothing carried to the next. A tail shorter than a
// block would stay as it is; callers avoid one by sizing the data with PaddedCopy.
void RC5::EncryptBlocks(unsigned char* bytes, int32_t n) const {
  for (int32_t at = 0; at + kBlockBytes <= n; at += kBlockBytes) {
    uint32_t a = ReadWord(bytes + at), b = ReadWord(bytes + at + 4);
    Encrypt(a, b);
    WriteWord(bytes + at, a);
    WriteWord(bytes + at + 4, b);
  }
}

void RC5::DecryptBlocks(unsigned char* bytes, int32_t n) const {
  for (int32_t at = 0; at + kBlockBytes <= n; at += kBlockBytes) {
    uint32_t a = ReadWord(bytes + at), b = ReadWord(bytes + at + 4);
    Decrypt(a, b);
    WriteWord(bytes + at, a);
    WriteWord(bytes + at + 4, b);
  }
}

// Takes the text up to its first zero byte or kKeyBytes bytes and repeats it to fill the key:
// "abc" becomes "abcabc" and so on. Characters beyond kKeyBytes have no effect.
bool RC5::MakeKey(const unsigned char* text, int32_t length, unsigned char* key) {
  memset(key, 0, kKeyBytes);
  int32_t n = 0;
  while (text && n < length && n < kKeyBytes && text[n]) ++n;
  // A null text, an empty one and one that starts with a zero byte all end here; going on would
  // divide by zero in the remainder below.
  if (!n) return false;
  for (int i = 0; i < kKeyBytes; ++i) key[i] = text[i % n];
  return true;
}

// ------------------------------------------------------ encoded values

int VarRC5::Rc5Encode(const Variable& value, Variable& out, const Variable& key, int pack) {
  unsigned char keyBytes[RC5::kKeyBytes];
  if (!KeyOf(key, keyBytes)) return 0;
  RC5 cipher(keyBytes);

  Variable encoded;
  int32_t total = 0;
  unsigned char* data = nullptr;
  // Only text with pack 0 takes the raw form "ZE12". Any other value goes through LZWComp even
  // when pack is 0.
  if (!pack && IsTextType(value.GetType())) {
    const unsigned char* bytes = (const unsigned char*)value.GetData();
    int32_t length = bytes ? value.GetLen() : 0;
    if (length > kMaxStringLength - 4) {
      ZelkError(ERR_OUT_OF_MEMORY);
      return 0;
    }
    Variable raw;
    unsigned char* front = NewBytes(raw, length + 4);
    if (!front) return 0;
    memcpy(front, "ZE12", 4);
    if (length) memcpy(front + 4, bytes, length);
    // The length of the text is not stored, so padding comes back as part of it: 5 bytes are
    // padded to 8, and Rc5Decode returns them followed by three zero bytes.
    data = PaddedCopy(encoded, front, length + 4, 4, total);
  } else {
    Variable packed;
    if (!VarPack::LZWComp(value, packed)) return 0;
    // A String that already held a packed block comes out as "ZS22", which
    // has no encoded kind: its serialized block is packed instead, which
    // unpacks to the same String.
    if (VarPack::GetPackType(packed) == PACK_ZS22 && !VarPack::PackValue(value, packed)) return 0;
    const unsigned char* bytes = (const unsigned char*)packed.GetData();
    data = PaddedCopy(encoded, bytes, packed.GetLen(), 4, total);
  }
  if (!data) return 0;
  // The four magic bytes stay readable, because Rc5Decode picks its path from them before it
  // deciphers anything.
  cipher.EncryptBlocks(data + 4, total - 4);
  if (!memcmp(data, "ZKZ2", 4)) memcpy(data, "ZE10", 4);
  else if (!memcmp(data, "ZS21", 4)) memcpy(data, "ZE11", 4);
  // out is touched only here, so it keeps its value when an earlier step fails, and it may be the
  // same object as value or key.
  out.Move(encoded);
  return 1;
}

int VarRC5::Rc5Decode(Variable& value, const Variable& source, const Variable& key) {
  if (source.GetType() != ZV_STRING) {
    ZelkCastingError(source, ZV_STRING);
    return 0;
  }
  unsigned char keyBytes[RC5::kKeyBytes];
  if (!KeyOf(key, keyBytes)) return 0;
  RC5 cipher(keyBytes);

  const unsigned char* bytes = (const unsigned char*)source.GetData();
  int32_t length = bytes ? source.GetLen() : 0;
  const char* packedKind = nullptr;
  bool raw = false;
  if (StartsWith(bytes, length, "ZE10")) packedKind = "ZKZ2";
  else if (StartsWith(bytes, length, "ZE11")) packedKind = "ZS21";
  else raw = StartsWith(bytes, length, "ZE12");
  // Without a known magic the whole source is taken as cipher blocks from its first byte.
  int32_t from = packedKind || raw ? 4 : 0;

  Variable copy;
  int32_t total = 0;
  unsigned char* data = PaddedCopy(copy, bytes, length, from, total);
  if (!data) return 0;
  cipher.DecryptBlocks(data + from, total - from);

  if (packedKind) {
    // Reverses the renaming done in Rc5Encode, since LZWDecomp expects the magic of the packed
    // block.
    memcpy(data, packedKind, 4);
    return VarPack::LZWDecomp(value, copy);
  }
  if (raw) {
    Variable text;
    unsigned char* body = NewBytes(text, total - 4);
    if (!body) return 0;
    memcpy(body, data + 4, total - 4);
    value.Move(text);
    return 1;
  }
  // Unmarked text is returned with its padding. As with "ZE12", no check value exists here, so a
  // different key yields other bytes and still returns 1.
  value.Move(copy);
  return 1;
}

int VarRC5::IsEncoded(const Variable& value) {
  if (!IsTextType(value.GetType())) return 0;
  const unsigned char* bytes = (const unsigned char*)value.GetData();
  int32_t length = bytes ? value.GetLen() : 0;
  // A bare magic with no body does not count as encoded, although Rc5Decode turns a bare "ZE12"
  // into an empty String.
  if (length <= 4) return 0;
  return StartsWith(bytes, length, "ZE10") || StartsWith(bytes, length, "ZE11") || StartsWith(bytes, length, "ZE12");
}

// ---------------------------------------------------------- six-bit text

int VarRC5::StrToSixBits(const Variable& value, Variable& out) {
  const unsigned char* bytes = (const unsigned char*)value.GetData();
  if (!bytes && !value.IsStrFunc()) {
    ZelkError(ERR_MUST_BE_STRING);
    return 0;
  }
  int32_t length = bytes ? value.GetLen() : 0;
  int64_t characters = kSixBitsHeader + (int64_t)(length + 2) / 3 * 4;
  // A break is written only ahead of a further character, hence the minus one. For 100 bytes there
  // are 13 + 136 = 149 characters and two breaks, 153 in all.
  int64_t size = characters + 2 * ((characters - 1) / kSixBitsLine);
  if (size > kMaxStringLength) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return 0;
  }
  Variable text;
  unsigned char* data = NewBytes(text, (int32_t)size);
  if (!data) return 0;
  char header[kSixBitsHeader + 1];
  snprintf(header, sizeof(header), "Z6B%010d", (int)length);
  int32_t at = 0, line = 0;
  // Breaks the line before the 61st character, not after the 60th. This must agree with the size
  // computed above, because the writes are not bounds-checked.
  auto put = [&](char c) {
    if (line == kSixBitsLine) {
      data[at++] = '\r';
      data[at++] = '\n';
      line = 0;
    }
    data[at++] = (unsigned char)c;
    ++line;
  };
  // The header goes through put as well, so the first line has room for only 47 characters of
  // data.
  for (int i = 0; i < kSixBitsHeader; ++i) put(header[i]);
  for (int32_t i = 0; i < length; i += 3) {
    uint32_t group = bytes[i];
    if (i + 1 < length) group |= (uint32_t)bytes[i + 1] << 8;
    if (i + 2 < length) group |= (uint32_t)bytes[i + 2] << 16;
    // Lowest six bits first: "ABC" forms the group 0x434241, whose values 1, 9, 52 and 16 are
    // written as "$,W3". A short last group still gives four characters; the count in the header
    // tells the reader which bytes to drop.
    for (int k = 0; k < 4; ++k) put(Forward().Char[(group >> (6 * k)) & 63]);
  }
  out.Move(text);
  return 1;
}

int VarRC5::SixBitsToStr(Variable& value, const Variable& source) {
  const unsigned char* text = (const unsigned char*)source.GetData();
  int32_t length = text ? source.GetLen() : 0;
  int32_t count = SixBitsCount(text, length);
  if (count < 0) {
    ZelkError(ERR_NON_6_BIT_STRING);
    return 0;
  }
  // The count comes from the text itself: it is believed only as far as the
  // characters behind the header can carry bytes.
  int64_t characters = 0;
  for (int32_t i = kSixBitsHeader; i < length; ++i)
    if (text[i] != '\r' && text[i] != '\n') ++characters;
  // Four characters carry three bytes, and a started group counts as full: 4 characters allow a
  // count up to 3, while 5 allow up to 6.
  if ((int64_t)count > (characters + 3) / 4 * 3) {
    ZelkError(ERR_NON_6_BIT_STRING);
    return 0;
  }
  Variable result;
  unsigned char* data = NewBytes(result, count);
  if (!data) return 0;
  const SixBitsReverse& reverse = Reverse();
  int32_t out = 0;
  uint32_t group = 0;
  int filled = 0;
  auto store = [&]() {
    // The limit on out drops the filler bytes of the last group and keeps the writes inside the
    // buffer.
    for (int k = 0; k < 3 && out < count; ++k) data[out++] = (unsigned char)(group >> (8 * k));
    group = 0;
    filled = 0;
  };
  for (int32_t i = kSixBitsHeader; i < length && out < count; ++i) {
    if (text[i] == '\r' || text[i] == '\n') continue;
    int8_t v = reverse.Value[text[i]];
    // A character outside the table counts as value 0 instead of being skipped, so the characters
    // after it keep their places in the group.
    group |= (uint32_t)(v < 0 ? 0 : v) << (6 * filled);
    if (++filled == 4) store();
  }
  // A last group cut short gives the bytes its characters reach.
  if (filled) store();
  value.Move(result);
  return 1;
}

// Looks at the header alone; SixBitsToStr can still refuse a text accepted here when too few
// characters follow it.
int VarRC5::IsSixBits(const Variable& value) {
  const unsigned char* text = (const unsigned char*)value.GetData();
  int32_t length = text ? value.GetLen() : 0;
  return SixBitsCount(text, length) >= 0;
}

// ------------------------------------------------------ the value's members

int Variable::Rc5Encode(Variable& out, const Variable& key, int pack) const {
  return VarRC5::Rc5Encode(*this, out, key, pack);
}
// The decoding members write into this value, while the encoding ones read it. Source and target
// may be the same object, because the result is built separately and moved in last.
int Variable::Rc5Decode(const Variable& source, const Variable& key) { return VarRC5::Rc5Decode(*this, source, key); }
int Variable::IsEncoded() const { return VarRC5::IsEncoded(*this); }
int Variable::StrToSixBits(Variable& out) const { return VarRC5::StrToSixBits(*this, out); }
int Variable::SixBitsToStr(const Variable& source) { return VarRC5::SixBitsToStr(*this, source); }
int Variable::IsSixBits() const { return VarRC5::IsSixBits(*this); }
