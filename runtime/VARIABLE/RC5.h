// RC5: values enciphered under a key text, and six-bit text.
//
// An encoded value is a String whose first four bytes, left in the clear,
// give its kind:
//
//   "ZE10"  a packed "ZKZ2" block, enciphered from its fifth byte on
//   "ZE11"  a packed "ZS21" block, enciphered from its fifth byte on
//   "ZE12"  the raw bytes of a string value, enciphered
//
// The enciphered part is padded with zero bytes to a multiple of 8 and
// enciphered with RC5-32/16/16 (32-bit words, 16 rounds, a 16-byte key), one
// 8-byte block at a time and each block on its own (no chaining), because
// stored files and configuration values rely on exactly these bytes. The
// scheme is therefore unauthenticated: equal blocks encipher equally, and
// nothing but the packed kinds' own check values notices a wrong key or a
// changed byte. A "ZE10" block carries the CRC-16 of its packed block, so a
// wrong key is an error there; "ZE11" only checks its stated length (and the
// CRC of a serialized value inside); "ZE12" has no check at all, so a wrong
// key on it gives other bytes and cannot be detected without changing the
// format. The padding is not recorded: "ZE12" gives back the raw bytes with
// their padding.
//
// Six-bit text carries bytes where only printable text may go: the header
// "Z6B" and the byte count as ten decimal digits, then four characters for
// every three bytes (first byte lowest, six bits at a time from the lowest),
// and a carriage return and line feed whenever 60 characters stand on a line
// and another follows.
#pragma once

#include <stdint.h>

class Variable;

// RC5-32 with an expanded key of up to 16 rounds.
class RC5 {
 public:
  enum : int { kKeyBytes = 16, kRounds = 16, kBlockBytes = 8 };

  // Expands the 16-byte key for the number of rounds (1 to 16).
  explicit RC5(const unsigned char* key, int rounds = kRounds);

  // One block of two words, A (bytes 0-3) and B (bytes 4-7).
  void Encrypt(uint32_t& a, uint32_t& b) const;
  void Decrypt(uint32_t& a, uint32_t& b) const;
  // The n bytes (a multiple of 8) in place, block by block.
  void EncryptBlocks(unsigned char* bytes, int32_t n) const;
  void DecryptBlocks(unsigned char* bytes, int32_t n) const;

  // The 16-byte key of a key text: its bytes up to the first zero byte, at
  // most 16, repeated from the start until 16 bytes are filled. False when
  // the text has no bytes (the key is then all zero bytes).
  static bool MakeKey(const unsigned char* text, int32_t length, unsigned char* key);

 private:
  int Rounds;           // rounds of the cipher
  uint32_t S[2 * 17];   // the expanded key: 2 x (rounds + 1) words
};

// The encoding operations of values; they take the value they work on as
// their first argument.
class VarRC5 {
 public:
  // out becomes the encoded block of the value under the key text (exactly
  // a String; error 5 otherwise, and an empty key text is error 3). With
  // pack 0 a String or function value is enciphered as it stands ("ZE12");
  // otherwise the value's packed form is enciphered ("ZE10" or "ZE11"). A
  // String that itself holds a packed block is packed as its serialized
  // block, so that it comes back as the same String. 1, or 0 with out
  // unchanged.
  static int Rc5Encode(const Variable& value, Variable& out, const Variable& key, int pack);
  // value becomes the value encoded in the source (exactly a String) under
  // the key text; the source is not changed. A source without a kind is
  // deciphered as a whole. 1, or 0 after an error (5, 3, or the unpacking
  // errors of the packed kinds).
  static int Rc5Decode(Variable& value, const Variable& source, const Variable& key);
  // 1 when the value is a String or function value of more than 4 bytes
  // that starts with "ZE10", "ZE11" or "ZE12".
  static int IsEncoded(const Variable& value);

  // out becomes the six-bit text of the bytes of the string value (a
  // String, a function's text, an object's string part, also through a
  // pointer or reference); a value without text is error 78. 1 or 0.
  static int StrToSixBits(const Variable& value, Variable& out);
  // value becomes the bytes the six-bit text in the source stands for. A
  // source without the header (or with a count from 100,000,000 on) is
  // error 89, and so is a count larger than the characters that follow can
  // hold. 1 or 0 (value unchanged).
  static int SixBitsToStr(Variable& value, const Variable& source);
  // 1 when the string value is longer than 12 bytes and starts with "Z6B"
  // followed by "00" and eight more digits.
  static int IsSixBits(const Variable& value);
};
