// UnsignedInteger: the non-negative integer of any size behind Integer,
// Qnumber and BitArray.
//
// A value is two 32-bit words: a count and either the value itself or a
// pointer to its limbs (32-bit words, least significant first):
//
//   count 0      one limb, held inline in Word; zero is count 0, Word 0
//   count >= 2   Limbs points to exactly `count` limbs from pwMalloc
//   count -1     released; only Free (which then throws) may meet it
//
// A count of 1 never stays: resizing to one limb folds the limb back inline.
// So a one-limb value costs no heap block, and the operators take plain
// 32-bit paths for it. The arithmetic keeps its results trimmed (the top
// limb is not 0), which lets the limb count order values. Bit arrays may
// keep zero top limbs: equality copes with them, the ordering needs trimmed
// values.
//
// The word product and the two-limb division use 64-bit arithmetic, which
// gives the same words as a 16-bit-halves product would. A divisor of zero
// never reaches the machine's division: it throws pwZelkError with the run
// time's divide-by-zero code, and the handler frame reports it.
//
// Misuse throws BadParameters with a text naming the operation; heap
// exhaustion throws pwErrNoMemory. Temporaries are released on every path.
#pragma once

#include <stddef.h>
#include <stdint.h>

class UnsignedInteger {
 public:
  // The run time's code for a division by zero, carried by the pwZelkError
  // that a zero divisor throws.
  static const int kDivideByZero = 10;

  UnsignedInteger(uint32_t word = 0) : Count(0), Word(word) {}
  UnsignedInteger(const UnsignedInteger& other);
  UnsignedInteger(UnsignedInteger&& other) noexcept : Count(other.Count), Word(other.Word) {
    other.Count = 0;
    other.Word = 0;
  }
  // Releases the limbs; a value already released is left alone (a
  // destructor cannot report the double release that Free reports).
  ~UnsignedInteger();

  // Releases the current limbs as Free does, then copies the other value.
  UnsignedInteger& operator=(const UnsignedInteger& other);
  UnsignedInteger& operator=(UnsignedInteger&& other);
  // Releases the limbs and holds the word inline.
  UnsignedInteger& operator=(uint32_t word);

  // Releases the limbs and marks the value released; a released value
  // throws "in function void UnsignedInteger :: Free( void )".
  void Free();
  // Count n and n limbs of undefined contents; for a value holding none.
  void Allocate(int32_t n);
  // n limbs (n <= 1 folds the value inline); new limbs are undefined.
  void Resize(int32_t n);

  // --- the representation -------------------------------------------------
  bool IsInline() const { return Count == 0; }
  bool IsReleased() const { return Count == -1; }
  // Limbs held: 1 for the inline form.
  int32_t Length() const { return Count == 0 ? 1 : Count; }
  uint32_t* Data() { return Count == 0 ? &Word : Limbs; }
  const uint32_t* Data() const { return Count == 0 ? &Word : Limbs; }
  uint32_t Limb(int32_t i) const { return Data()[i]; }
  // The one-limb value 0 (the inline form only).
  bool IsInlineZero() const { return Count == 0 && Word == 0; }
  bool IsInlineOne() const { return Count == 0 && Word == 1; }
  // Zero in any form, zero top limbs included.
  bool IsZero() const;
  // The number of significant bits; 0 for zero.
  uint32_t BitLength() const;

  // --- array primitives ---------------------------------------------------
  void UPlus(const UnsignedInteger& b);
  void UPlus(uint32_t w);
  // b must not be greater than this; a greater b throws and leaves this
  // unchanged.
  void UMinus(const UnsignedInteger& b);
  void UMinus(uint32_t w);
  void UMul(uint32_t w);
  // r = this * w into r's block of at least Length() + 1 limbs.
  void MulWordTo(uint32_t w, UnsignedInteger& r) const;
  UnsignedInteger MulArray(const UnsignedInteger& b) const;
  // Returns the quotient; this becomes the remainder, inline.
  UnsignedInteger DivWord(uint32_t d);
  // Returns the quotient; this becomes the remainder.
  UnsignedInteger DivLong(const UnsignedInteger& b);
  bool IsLessSameCount(const UnsignedInteger& b) const;
  int LeadingZeros() const;
  void AndWith(const UnsignedInteger& b);
  void OrWith(const UnsignedInteger& b);
  void AndWord(uint32_t w);

  // --- operators with a word ------------------------------------------------
  UnsignedInteger& operator+=(uint32_t w);
  UnsignedInteger& operator-=(uint32_t w);
  UnsignedInteger operator+(uint32_t w) const;
  UnsignedInteger operator-(uint32_t w) const;
  UnsignedInteger operator*(uint32_t w) const;
  UnsignedInteger operator/(uint32_t d) const;
  UnsignedInteger operator%(uint32_t d) const;
  UnsignedInteger& operator*=(uint32_t w);
  UnsignedInteger& operator/=(uint32_t d);
  UnsignedInteger& operator%=(uint32_t d);

  // --- operators with a value ------------------------------------------------
  UnsignedInteger operator+(const UnsignedInteger& b) const;
  UnsignedInteger operator-(const UnsignedInteger& b) const;
  UnsignedInteger operator*(const UnsignedInteger& b) const;
  UnsignedInteger operator/(const UnsignedInteger& b) const;
  UnsignedInteger operator%(const UnsignedInteger& b) const;
  UnsignedInteger& operator+=(const UnsignedInteger& b);
  UnsignedInteger& operator-=(const UnsignedInteger& b);
  UnsignedInteger& operator*=(const UnsignedInteger& b);
  UnsignedInteger& operator/=(const UnsignedInteger& b);
  UnsignedInteger& operator%=(const UnsignedInteger& b);
  bool operator<(const UnsignedInteger& b) const;
  // Value equality for any forms, zero top limbs included.
  bool operator==(const UnsignedInteger& b) const;
  bool operator!=(const UnsignedInteger& b) const { return !(*this == b); }
  // -1, 0 or 1 as this is below, equal to or above b (any forms).
  static int Compare(const UnsignedInteger& a, const UnsignedInteger& b);

  void ShiftLeft(uint32_t n);
  void ShiftRight(uint32_t n);
  double ToDouble() const;

  // --- text and image -------------------------------------------------------
  // The room PrintHex needs, the terminating zero included; counted in 64
  // bits, since nine characters a limb pass 4 GB for the widest values.
  uint64_t HexTextSize() const { return 2 + 9 * static_cast<uint64_t>(Length()) + 1; }
  // "0x" and the limbs as "%lx" (a multi-limb value: each limb from the top
  // followed by a blank); zero-terminated; returns the length.
  int PrintHex(char* buffer) const;

  // The image: [u32 n][n limbs], little-endian; 4 + 4n bytes.
  uint32_t ImageSize() const { return 4 + 4 * static_cast<uint32_t>(Length()); }
  uint32_t WriteImage(unsigned char* destination) const;
  // Reads an image from at most `available` bytes and returns the bytes
  // read. An image longer than the bytes, or (with `trimmed`) one whose top
  // limb is 0, throws BadParameters and leaves the value as it was. A count
  // of 0 leaves the value as it was and reads 4 bytes.
  uint32_t ReadImage(const unsigned char* source, uint32_t available, bool trimmed);

  // The trimmed value of the n limbs (n >= 1).
  static UnsignedInteger FromArray(const uint32_t* limbs, int32_t n);

  int32_t Count;  // 0: one inline limb; >= 2: limbs on the heap; -1: released
  union {
    uint32_t Word;    // the value, when Count is 0
    uint32_t* Limbs;  // Count limbs from pwMalloc, least significant first
  };

 private:
  // Drops zero top limbs (folding to the inline form when one is left).
  void Trim();
  // DivLong for long operands: divide and conquer over blocks of the
  // divisor's length.
  UnsignedInteger DivLongRecursive(const UnsignedInteger& b);
  // a = q b + r for a normalised b of n limbs and a < b * 2^(32 m), n >= m.
  static void DivideRecursive(const UnsignedInteger& a, const UnsignedInteger& b, int32_t m, UnsignedInteger& q,
                              UnsignedInteger& r);
  // Takes over the other's limbs; the other becomes the inline 0.
  void Take(UnsignedInteger& other);
  void ReleaseLimbs();
};

// The two-limb number high * 2^32 + low divided by d (high below d): returns
// the quotient and leaves the remainder in low. A d of 0 throws.
uint32_t DivideStep(uint32_t high, uint32_t* low, uint32_t d);

// The greatest common divisor; a zero operand answers the other one.
UnsignedInteger Gcd(UnsignedInteger a, UnsignedInteger b);
