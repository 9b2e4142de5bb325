/*
 * Implements unsigned numbers of any size as arrays of 32-bit limbs, lowest first. Count tells the
 * storage: 0 means one limb held inline in Word, 2 or more a heap block owned by the object, and
 * -1 a value ended by Free; a count of 1 is passing, until Trim or Resize brings the limb inline.
 * The operators send one-limb operands to the word routines and longer ones to the limb loops. The
 * Div routines leave the remainder in the object they are called on and return the quotient, and
 * the division operators and Gcd build on that.
 */
#include "UnsignedInteger.h"

#include <stdio.h>
#include <string.h>

#include <utility>

#include "pwException.h"
#include "pwExceptionCode.h"
#include "pwMemory.h"

namespace {

const char kFreeText[] = "in function void UnsignedInteger :: Free( void )";
const char kMinusValueLonger[] = "1 in function void UnsignedInteger::UMinus( const UnsignedInteger & b )";
const char kMinusValue[] = "in function void UnsignedInteger::UMinus( const UnsignedInteger & b )";
const char kMinusWord[] = "in function void UnsignedInteger::UMinus( unsigned long b )";
const char kMinusAssign[] = "in function void UnsignedInteger :: operator-=( const UnsignedInteger & b )";
const char kMinusOperator[] =
    "in function UnsignedInteger UnsignedInteger :: operator-( const UnsignedInteger & b ) const";
const char kDivideStepRange[] = "in function unsigned long DivideStep( unsigned long high, unsigned long * low, "
                                "unsigned long d ) : high is not below d";
const char kImageCut[] = "in function unsigned UnsignedInteger :: ReadImage( const char * p ) : the image is cut";
const char kImageUntrimmed[] =
    "in function unsigned UnsignedInteger :: ReadImage( const char * p ) : the top limb is 0";
const char kSourceName[] = "UnsignedInteger";

// The most limbs one block may hold: its byte size must fit 32 bits.
const int32_t kMaxLimbs = 0x3FFFFFFF;

// Divisors and quotients of at least this many limbs (both) are divided by
// divide and conquer, smaller ones by schoolbook division.
const int32_t kRecursiveLimbs = 48;

[[noreturn]] void ThrowDivideByZero(int line, const char* operation) {
  char text[160];
  snprintf(text, sizeof text, "Divide by zero in function %s", operation);
  throw pwZelkError(UnsignedInteger::kDivideByZero, line, pwString(const_cast<char*>(kSourceName)),
                    pwString(text));
}

uint32_t* AllocateLimbs(int64_t n) {
  // The count stays 64-bit until this test, since 4 * n must fit the 32-bit size given to
  // pwMalloc; 0x3FFFFFFF limbs are 0xFFFFFFFC bytes.
  if (n > kMaxLimbs) throw pwErrNoMemory(UINT32_MAX);
  return static_cast<uint32_t*>(pwMalloc(static_cast<uint32_t>(n) * 4u));
}

int CountLeadingZeros(uint32_t word) { return word == 0 ? 32 : __builtin_clz(word); }

// The limb count without zero top limbs (at least 1).
int32_t SignificantLength(const uint32_t* limbs, int32_t n) {
  while (n > 1 && limbs[n - 1] == 0) --n;
  return n;
}

// Limbs of a temporary on the numeric library's heap.
class LimbBuffer {
 public:
  explicit LimbBuffer(int64_t n) : Limbs(AllocateLimbs(n > 0 ? n : 1)) {}
  ~LimbBuffer() { pwFree(Limbs); }
  uint32_t& operator[](int32_t i) { return Limbs[i]; }
  uint32_t* Limbs;
  LimbBuffer(const LimbBuffer&) = delete;
  LimbBuffer& operator=(const LimbBuffer&) = delete;
};

void PutWord(unsigned char* p, uint32_t w) {
  p[0] = static_cast<unsigned char>(w);
  p[1] = static_cast<unsigned char>(w >> 8);
  p[2] = static_cast<unsigned char>(w >> 16);
  p[3] = static_cast<unsigned char>(w >> 24);
}

uint32_t GetWord(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// "%lx" of a word, without leading zeros; returns the characters written.
int PutHex(char* out, uint32_t w) {
  static const char kDigits[] = "0123456789abcdef";
  // Rounds the bit length up to whole hexadecimal digits: 0x1a has 5 bits, so (5 + 3) / 4 = 2. No
  // terminator is written.
  int digits = w == 0 ? 1 : (32 - __builtin_clz(w) + 3) / 4;
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = kDigits[w & 15];
    w >>= 4;
  }
  return digits;
}

}  // namespace

// --- life cycle ---------------------------------------------------------------

UnsignedInteger::UnsignedInteger(const UnsignedInteger& other) : Count(0), Word(0) {
  if (other.Count >= 2) {
    uint32_t* limbs = AllocateLimbs(other.Count);
    memcpy(limbs, other.Limbs, static_cast<size_t>(other.Count) * 4);
    Limbs = limbs;
    Count = other.Count;
  } else {
    Count = other.Count;
    Word = other.Word;
  }
}

UnsignedInteger::~UnsignedInteger() {
  if (Count > 0) pwFree(Limbs);
}

void UnsignedInteger::Free() {
  if (Count == -1) throw BadParameters(kFreeText);
  if (Count != 0) pwFree(Limbs);
  // The -1 marks the value as ended: a second Free, a Resize or an assignment then throws instead
  // of touching the freed block.
  Count = -1;
  Word = 0;
}

void UnsignedInteger::ReleaseLimbs() {
  if (Count == -1) throw BadParameters(kFreeText);
  if (Count != 0) pwFree(Limbs);
  Count = 0;
  Word = 0;
}

// Takes over the other's storage without allocating. The old content of this object is not
// released here, so callers run ReleaseLimbs first; the other becomes an inline 0 and its
// destructor frees nothing.
void UnsignedInteger::Take(UnsignedInteger& other) {
  Count = other.Count;
  Word = other.Word;
  other.Count = 0;
  other.Word = 0;
}

UnsignedInteger& UnsignedInteger::operator=(const UnsignedInteger& other) {
  if (this == &other) return *this;
  if (Count == -1) throw BadParameters(kFreeText);
  // The copy is made before the old limbs go, so an allocation failure leaves this value intact;
  // from there on nothing allocates.
  UnsignedInteger copy(other);
  ReleaseLimbs();
  Take(copy);
  return *this;
}

UnsignedInteger& UnsignedInteger::operator=(UnsignedInteger&& other) {
  if (this == &other) return *this;
  ReleaseLimbs();
  Take(other);
  return *this;
}

UnsignedInteger& UnsignedInteger::operator=(uint32_t word) {
  ReleaseLimbs();
  Word = word;
  return *this;
}

// Neither frees an old block nor clears the new one: it is for a fresh value whose limbs the
// caller then writes.
void UnsignedInteger::Allocate(int32_t n) {
  Limbs = AllocateLimbs(n);
  Count = n;
}

// Changes the number of limbs while keeping the lowest ones. Limbs gained by growing are
// undefined, so the callers fill them, and the block may move, so pointers taken from Data earlier
// are stale. Shrinking to one limb moves it from the block into Word and frees the block.
void UnsignedInteger::Resize(int32_t n) {
  if (Count == -1) throw BadParameters(kFreeText);
  if (n <= 1) {
    // A block of one limb exists only while a result is being built.
    if (Count >= 1) {
      uint32_t w = Limbs[0];
      pwFree(Limbs);
      Count = 0;
      Word = w;
    }
    return;
  }
  if (n == Count) return;
  if (n > kMaxLimbs) throw pwErrNoMemory(UINT32_MAX);
  if (Count == 0) {
    uint32_t* limbs = AllocateLimbs(n);
    limbs[0] = Word;
    Limbs = limbs;
  } else {
    Limbs = static_cast<uint32_t*>(pwRealloc(Limbs, static_cast<uint32_t>(n) * 4u));
  }
  Count = n;
}

void UnsignedInteger::Trim() {
  if (Count < 1) return;
  int32_t n = SignificantLength(Limbs, Count);
  // Limbs 5, 0, 0 have one significant limb, so Resize(1) brings the 5 inline; a count of 1 is
  // brought inline even when nothing is trimmed.
  if (n < Count || Count == 1) Resize(n);
}

bool UnsignedInteger::IsZero() const {
  const uint32_t* a = Data();
  for (int32_t i = Length() - 1; i >= 0; --i)
    if (a[i]) return false;
  return true;
}

uint32_t UnsignedInteger::BitLength() const {
  int32_t n = SignificantLength(Data(), Length());
  // Zero top limbs were skipped above, so untrimmed values count correctly: limbs 0, 1 (2^32) give
  // 32 * 1 + 32 - 31 = 33.
  uint32_t top = Limb(n - 1);
  if (top == 0) return 0;
  return 32u * static_cast<uint32_t>(n - 1) + 32u - static_cast<uint32_t>(CountLeadingZeros(top));
}

// --- addition and subtraction --------------------------------------------------------

void UnsignedInteger::UPlus(const UnsignedInteger& b) {
  if (&b == this) {
    UnsignedInteger copy(b);
    UPlus(copy);
    return;
  }
  int32_t n = Length(), m = b.Length();
  if (n < m) {
    Resize(m);
    memset(Limbs + n, 0, static_cast<size_t>(m - n) * 4);
    n = m;
  }
  uint32_t* a = Data();
  const uint32_t* bd = b.Data();
  uint64_t carry = 0;
  for (int32_t i = 0; i < m; ++i) {
    carry += static_cast<uint64_t>(a[i]) + bd[i];
    a[i] = static_cast<uint32_t>(carry);
    carry >>= 32;
  }
  for (int32_t i = m; carry && i < n; ++i) carry = ++a[i] == 0;
  // A carry past the top adds one limb worth 1: 0xFFFFFFFF plus 1 leaves limb 0 at 0 and limb 1 at
  // 1. The new limb is written through Limbs rather than a, because Resize may move the block.
  if (carry) {
    Resize(n + 1);
    Limbs[n] = 1;
  }
}

void UnsignedInteger::UPlus(uint32_t w) {
  uint32_t* a = Data();
  int32_t n = Length();
  uint32_t sum = a[0] + w;
  // An unsigned sum that wrapped is smaller than either operand, which shows the carry.
  bool carry = sum < w;
  a[0] = sum;
  for (int32_t i = 1; carry && i < n; ++i) carry = ++a[i] == 0;
  if (carry) {
    Resize(n + 1);
    Limbs[n] = 1;
  }
}

void UnsignedInteger::UMinus(const UnsignedInteger& b) {
  if (&b == this) {
    ReleaseLimbs();
    return;
  }
  int32_t n = Length(), m = b.Length();
  if (m > n) throw BadParameters(kMinusValueLonger);
  // Refused before any limb changes, so a failed subtraction loses nothing.
  if (Compare(*this, b) < 0) throw BadParameters(kMinusValue);
  uint32_t* a = Data();
  const uint32_t* bd = b.Data();
  uint32_t borrow = 0;
  for (int32_t i = 0; i < m; ++i) {
    // When the limb is too small the 64-bit difference wraps and its top bit is 1, which is the
    // borrow: 0 - 1 stores 0xFFFFFFFF and borrows 1.
    uint64_t d = static_cast<uint64_t>(a[i]) - bd[i] - borrow;
    a[i] = static_cast<uint32_t>(d);
    borrow = static_cast<uint32_t>(d >> 63);
  }
  // Only a limb that was 0 passes the borrow on, turning into 0xFFFFFFFF; the comparison above
  // guarantees that the borrow ends inside the number.
  for (int32_t i = m; borrow && i < n; ++i) borrow = a[i]-- == 0;
  Trim();
}

void UnsignedInteger::UMinus(uint32_t w) {
  if (w == 0) return;
  if (Compare(*this, UnsignedInteger(w)) < 0) throw BadParameters(kMinusWord);
  uint32_t* a = Data();
  bool borrow = a[0] < w;
  a[0] -= w;
  for (int32_t i = 1; borrow && i < Length(); ++i) borrow = a[i]-- == 0;
  Trim();
}

UnsignedInteger& UnsignedInteger::operator+=(uint32_t w) {
  UPlus(w);
  return *this;
}

UnsignedInteger& UnsignedInteger::operator-=(uint32_t w) {
  // The one-limb form refuses a larger word as the multi-limb form does,
  // instead of wrapping around.
  UMinus(w);
  return *this;
}

UnsignedInteger UnsignedInteger::operator+(uint32_t w) const {
  UnsignedInteger r(*this);
  r += w;
  return r;
}

UnsignedInteger UnsignedInteger::operator-(uint32_t w) const {
  UnsignedInteger r(*this);
  r -= w;
  return r;
}

UnsignedInteger UnsignedInteger::operator+(const UnsignedInteger& b) const {
  if (b.IsInline()) return *this + b.Word;
  if (IsInline()) return b + Word;
  UnsignedInteger r(*this);
  r.UPlus(b);
  return r;
}

UnsignedInteger UnsignedInteger::operator-(const UnsignedInteger& b) const {
  if (b.IsInline()) return *this - b.Word;
  if (IsInline()) throw BadParameters(kMinusOperator);
  UnsignedInteger r(*this);
  r.UMinus(b);
  return r;
}

UnsignedInteger& UnsignedInteger::operator+=(const UnsignedInteger& b) {
  UPlus(b);
  return *this;
}

UnsignedInteger& UnsignedInteger::operator-=(const UnsignedInteger& b) {
  if (b.IsInline()) {
    if (IsInline() && Word < b.Word) throw BadParameters(kMinusAssign);
    UMinus(b.Word);
  } else {
    if (IsInline()) throw BadParameters(kMinusAssign);
    UMinus(b);
  }
  return *this;
}

// --- multiplication -----------------------------------------------------------

void UnsignedInteger::UMul(uint32_t w) {
  if (w == 0) {
    ReleaseLimbs();
    return;
  }
  // An inline value is returned unmultiplied, because its product may need a second limb;
  // operator*= handles that case through operator*.
  if (w == 1 || IsInline()) return;
  uint32_t carry = 0;
  for (int32_t i = 0; i < Count; ++i) {
    uint64_t p = static_cast<uint64_t>(Limbs[i]) * w + carry;
    Limbs[i] = static_cast<uint32_t>(p);
    carry = static_cast<uint32_t>(p >> 32);
  }
  if (carry) {
    int32_t n = Count;
    Resize(n + 1);
    Limbs[n] = carry;
  }
}

// Writes straight into r.Limbs, so r needs a block with room for one limb more than this value;
// r.Count is set afterwards to the limbs really used.
void UnsignedInteger::MulWordTo(uint32_t w, UnsignedInteger& r) const {
  const uint32_t* a = Data();
  int32_t n = Length();
  uint32_t carry = 0;
  for (int32_t i = 0; i < n; ++i) {
    uint64_t p = static_cast<uint64_t>(a[i]) * w + carry;
    r.Limbs[i] = static_cast<uint32_t>(p);
    carry = static_cast<uint32_t>(p >> 32);
  }
  r.Count = n;
  if (carry) r.Limbs[r.Count++] = carry;
}

namespace {

// Operands of at least this many limbs (both) are multiplied by Karatsuba's
// split, smaller ones limb by limb.
const int32_t kKaratsubaLimbs = 32;

// r[0 .. rn) += a[0 .. an), an <= rn; the carry out of r is dropped (the
// callers know the sum fits).
void AddInto(uint32_t* r, int32_t rn, const uint32_t* a, int32_t an) {
  uint64_t carry = 0;
  int32_t i = 0;
  for (; i < an; ++i) {
    carry += static_cast<uint64_t>(r[i]) + a[i];
    r[i] = static_cast<uint32_t>(carry);
    carry >>= 32;
  }
  for (; carry && i < rn; ++i) carry = ++r[i] == 0;
}

// r[0 .. rn) -= a[0 .. an), an <= rn; the callers know a <= r.
void SubtractFrom(uint32_t* r, int32_t rn, const uint32_t* a, int32_t an) {
  uint32_t borrow = 0;
  int32_t i = 0;
  for (; i < an; ++i) {
    uint64_t d = static_cast<uint64_t>(r[i]) - a[i] - borrow;
    r[i] = static_cast<uint32_t>(d);
    borrow = static_cast<uint32_t>(d >> 63);
  }
  for (; borrow && i < rn; ++i) borrow = r[i]-- == 0;
}

// r[0 .. n + m) = a[0 .. n) * b[0 .. m), limb by limb.
void MulBasecase(const uint32_t* a, int32_t n, const uint32_t* b, int32_t m, uint32_t* r) {
  memset(r, 0, static_cast<size_t>(n + m) * 4);
  for (int32_t j = 0; j < m; ++j) {
    uint64_t bj = b[j];
    // A zero limb adds nothing, and row[n], which earlier rows did not reach, stays 0 from the
    // memset.
    if (bj == 0) continue;
    uint32_t carry = 0;
    uint32_t* row = r + j;
    for (int32_t i = 0; i < n; ++i) {
      // The largest value, (2^32 - 1)^2 + 2 * (2^32 - 1), is exactly 2^64 - 1, so product, old
      // limb and carry together never overflow.
      uint64_t p = a[i] * bj + row[i] + carry;
      row[i] = static_cast<uint32_t>(p);
      carry = static_cast<uint32_t>(p >> 32);
    }
    row[n] = carry;
  }
}

void MulLimbs(const uint32_t* a, int32_t n, const uint32_t* b, int32_t m, uint32_t* r);

// r[0 .. 2n) = a * b for two operands of n limbs: a = a1 B^l + a0 and
// b = b1 B^l + b0 give a b = z2 B^2l + (z1 - z2 - z0) B^l + z0 with
// z1 = (a0 + a1)(b0 + b1).
void MulKaratsuba(const uint32_t* a, const uint32_t* b, int32_t n, uint32_t* r) {
  if (n < kKaratsubaLimbs) {
    MulBasecase(a, n, b, n, r);
    return;
  }
  // For n = 33 the lower half has l = 17 limbs and the upper h = 16. Both half products lie side
  // by side in r, the lower in r[0 .. 34) and the upper in r[34 .. 66).
  int32_t l = (n + 1) / 2, h = n - l;
  MulKaratsuba(a, b, l, r);
  MulKaratsuba(a + l, b + l, h, r + 2 * l);
  // The sums of the halves can carry, hence one limb more than l.
  LimbBuffer sa(l + 1), sb(l + 1), z1(2 * l + 2);
  memcpy(sa.Limbs, a, static_cast<size_t>(l) * 4);
  memcpy(sb.Limbs, b, static_cast<size_t>(l) * 4);
  sa[l] = sb[l] = 0;
  AddInto(sa.Limbs, l + 1, a + l, h);
  AddInto(sb.Limbs, l + 1, b + l, h);
  MulKaratsuba(sa.Limbs, sb.Limbs, l + 1, z1.Limbs);
  // Both half products are taken from z1 before the sum goes into r + l, since that addition
  // overwrites part of each.
  SubtractFrom(z1.Limbs, 2 * l + 2, r, 2 * l);
  SubtractFrom(z1.Limbs, 2 * l + 2, r + 2 * l, 2 * h);
  int32_t used = SignificantLength(z1.Limbs, 2 * l + 2);
  AddInto(r + l, 2 * n - l, z1.Limbs, used);
}

// r[0 .. n + m) = a * b for operands of any lengths: the longer one is cut
// into pieces of the shorter one's length.
void MulLimbs(const uint32_t* a, int32_t n, const uint32_t* b, int32_t m, uint32_t* r) {
  if (n < m) {
    MulLimbs(b, m, a, n, r);
    return;
  }
  if (m < kKaratsubaLimbs) {
    MulBasecase(a, n, b, m, r);
    return;
  }
  memset(r, 0, static_cast<size_t>(n + m) * 4);
  LimbBuffer piece(2 * static_cast<int64_t>(m));
  // With n = 100 and m = 40 the pieces start at 0, 40 and 80 and have 40, 40 and 20 limbs; full
  // pieces go to Karatsuba and the short rest to a further MulLimbs. Neighbouring products overlap
  // in r by m limbs, so they are added, not copied.
  for (int32_t at = 0; at < n; at += m) {
    int32_t length = n - at < m ? n - at : m;
    if (length == m)
      MulKaratsuba(a + at, b, m, piece.Limbs);
    else
      MulLimbs(b, m, a + at, length, piece.Limbs);
    AddInto(r + at, n + m - at, piece.Limbs, m + length);
  }
}

}  // namespace

UnsignedInteger UnsignedInteger::MulArray(const UnsignedInteger& b) const {
  int32_t n = Length(), m = b.Length();
  UnsignedInteger r;
  r.Allocate(n + m);
  MulLimbs(Data(), n, b.Data(), m, r.Limbs);
  r.Trim();
  return r;
}

UnsignedInteger UnsignedInteger::operator*(uint32_t w) const {
  if (w == 0) return UnsignedInteger(0);
  if (w == 1) return *this;
  if (IsInline()) {
    // 0xFFFFFFFF * 2 = 0x1FFFFFFFE: the low half stays in limb 0 and the high half, 1, becomes
    // limb 1.
    uint64_t p = static_cast<uint64_t>(Word) * w;
    UnsignedInteger r(static_cast<uint32_t>(p));
    if (p >> 32) {
      r.Resize(2);
      r.Limbs[1] = static_cast<uint32_t>(p >> 32);
    }
    return r;
  }
  UnsignedInteger r;
  r.Allocate(Count + 1);
  MulWordTo(w, r);
  r.Resize(r.Count);  // the block shrinks to exactly the limbs written
  return r;
}

UnsignedInteger UnsignedInteger::operator*(const UnsignedInteger& b) const {
  if (b.IsInline()) return *this * b.Word;
  if (IsInline()) return b * Word;
  return MulArray(b);
}

UnsignedInteger& UnsignedInteger::operator*=(uint32_t w) {
  if (w == 1) return *this;
  if (w == 0 || !IsInline()) {
    UMul(w);
    return *this;
  }
  UnsignedInteger r = *this * w;
  *this = std::move(r);
  return *this;
}

UnsignedInteger& UnsignedInteger::operator*=(const UnsignedInteger& b) {
  // The product is built apart, so b may be this same object.
  UnsignedInteger r = *this * b;
  *this = std::move(r);
  return *this;
}

// --- division -----------------------------------------------------------------

uint32_t DivideStep(uint32_t high, uint32_t* low, uint32_t d) {
  if (d == 0) ThrowDivideByZero(__LINE__, "unsigned long DivideStep( unsigned long high, unsigned long * low, "
                                          "unsigned long d )");
  // A high word below d is what makes the quotient fit in 32 bits; with high = d it would be at
  // least 2^32.
  if (high >= d) throw BadParameters(kDivideStepRange);
  uint64_t n = static_cast<uint64_t>(high) << 32 | *low;
  *low = static_cast<uint32_t>(n % d);
  return static_cast<uint32_t>(n / d);
}

UnsignedInteger UnsignedInteger::DivWord(uint32_t d) {
  if (d == 0) ThrowDivideByZero(__LINE__, "UnsignedInteger UnsignedInteger :: DivWord( unsigned long d )");
  if (IsInline()) {
    UnsignedInteger q(Word / d);
    Word %= d;
    return q;
  }
  int32_t n = SignificantLength(Limbs, Count);
  UnsignedInteger q;
  q.Allocate(n);
  uint32_t remainder = 0;
  // Works from the top limb down; each remainder is below d, which meets DivideStep's condition
  // for the next limb. Limbs 0, 1 (2^32) divided by 2 give 0 remainder 1, then 2^32 / 2 =
  // 0x80000000.
  for (int32_t i = n - 1; i >= 0; --i) {
    uint32_t low = Limbs[i];
    q.Limbs[i] = DivideStep(remainder, &low, d);
    remainder = low;
  }
  q.Trim();
  *this = remainder;
  return q;
}

UnsignedInteger UnsignedInteger::FromArray(const uint32_t* limbs, int32_t n) {
  // n must be at least 1, as limbs[0] is read in any case; a result of one limb is kept inline.
  n = SignificantLength(limbs, n);
  if (n <= 1) return UnsignedInteger(limbs[0]);
  UnsignedInteger r;
  r.Allocate(n);
  memcpy(r.Limbs, limbs, static_cast<size_t>(n) * 4);
  return r;
}

namespace {

// x mod 2^(32 k).
UnsignedInteger LowLimbs(const UnsignedInteger& x, int32_t k) {
  return x.Length() <= k ? x : UnsignedInteger::FromArray(x.Data(), k);
}

// x div 2^(32 k).
UnsignedInteger HighLimbs(const UnsignedInteger& x, int32_t k) {
  UnsignedInteger r(x);
  r.ShiftRight(32u * static_cast<uint32_t>(k));
  return r;
}

// x * 2^(32 k).
UnsignedInteger Raised(const UnsignedInteger& x, int32_t k) {
  UnsignedInteger r(x);
  r.ShiftLeft(32u * static_cast<uint32_t>(k));
  return r;
}

}  // namespace

// The recursive division of Burnikel and Ziegler: the upper half of the
// quotient comes from the dividend's upper part and the divisor's upper
// half, is corrected (at most twice) against the divisor's lower half, and
// the lower half of the quotient follows the same way from what is left.
void UnsignedInteger::DivideRecursive(const UnsignedInteger& a, const UnsignedInteger& b, int32_t m,
                                      UnsignedInteger& q, UnsignedInteger& r) {
  // m is the limb count of b, whose top bit is set, and a must be below b * 2^(32 m). For so short
  // a divisor DivLong takes its schoolbook path, so the call does not come back here.
  if (m < kRecursiveLimbs) {
    r = a;
    q = r.DivLong(b);
    return;
  }
  int32_t k = m / 2;
  UnsignedInteger b1 = HighLimbs(b, k), b0 = LowLimbs(b, k);
  UnsignedInteger q1, r1;
  // With decimal digits for limbs, a = 3000, b = 59 and k = 1: 30 / 5 gives q1 = 6, r1 = 0, so x =
  // 0 and y = 540. Adding 590 makes x = 590, q1 = 5, and x - y leaves 50. The second half gives 5
  // / 5 = 1, then z = 0 against w = 9, corrected to q0 = 0, z = 50. The result is q = 50, r = 50.
  DivideRecursive(HighLimbs(a, 2 * k), b1, m - k, q1, r1);
  UnsignedInteger x = Raised(r1, 2 * k) + LowLimbs(a, 2 * k);
  UnsignedInteger y = Raised(q1 * b0, k);
  if (x < y) {
    UnsignedInteger step = Raised(b, k);
    do {
      x += step;
      q1 -= 1u;
    } while (x < y);
  }
  // After this, x is a less q1 * b * 2^(32 k), the part that the lower half of the quotient still
  // has to divide.
  x -= y;
  UnsignedInteger q0, r0;
  DivideRecursive(HighLimbs(x, k), b1, k, q0, r0);
  UnsignedInteger z = Raised(r0, k) + LowLimbs(x, k);
  UnsignedInteger w = q0 * b0;
  while (z < w) {
    z += b;
    q0 -= 1u;
  }
  z -= w;
  q = Raised(q1, k) + q0;
  r = std::move(z);
}

UnsignedInteger UnsignedInteger::DivLongRecursive(const UnsignedInteger& b) {
  int32_t n = SignificantLength(b.Data(), b.Length());
  // Shifting both operands by the same amount leaves the quotient unchanged and sets the divisor's
  // top bit, which the estimates need; just the remainder must be shifted back at the end.
  int shift = CountLeadingZeros(b.Limb(n - 1));
  UnsignedInteger divisor = FromArray(b.Data(), n), dividend(*this);
  divisor.ShiftLeft(static_cast<uint32_t>(shift));
  dividend.ShiftLeft(static_cast<uint32_t>(shift));
  // The dividend in blocks of n limbs from the bottom; each step divides
  // the remainder so far and the next block (below 2^(32 n) times the
  // divisor) by the divisor.
  int32_t length = dividend.Length();
  // Rounds up: 100 limbs with n = 48 make 3 blocks, the topmost of 4 limbs.
  int32_t blocks = (length + n - 1) / n;
  UnsignedInteger quotient(0u), remainder(0u);
  for (int32_t j = blocks - 1; j >= 0; --j) {
    int32_t at = j * n, count = length - at < n ? length - at : n;
    UnsignedInteger current = Raised(remainder, n) + FromArray(dividend.Data() + at, count);
    UnsignedInteger q;
    DivideRecursive(current, divisor, n, q, remainder);
    // q is below 2^(32 n), so it fits the room made by raising the quotient.
    quotient = Raised(quotient, n) + q;
  }
  remainder.ShiftRight(static_cast<uint32_t>(shift));
  *this = std::move(remainder);
  return quotient;
}

// Schoolbook long division over base 2^32: both operands are normalised so
// that the divisor's top bit is set, each quotient limb is estimated from the
// top two limbs of the running remainder by DivideStep, corrected with the
// divisor's second limb, and at most once more after the multiply-subtract.
UnsignedInteger UnsignedInteger::DivLong(const UnsignedInteger& b) {
  if (&b == this) {
    UnsignedInteger copy(b);
    return DivLong(copy);
  }
  int32_t m = SignificantLength(b.Data(), b.Length());
  if (m == 1) {
    if (b.Limb(0) == 0) ThrowDivideByZero(__LINE__, "UnsignedInteger UnsignedInteger :: DivLong( const "
                                                    "UnsignedInteger & b )");
    return DivWord(b.Limb(0));
  }
  int32_t n = SignificantLength(Data(), Length());
  // The quotient is 0 and this object keeps its value, which is the remainder.
  if (n < m) return UnsignedInteger(0);
  if (m >= kRecursiveLimbs && n - m >= kRecursiveLimbs) return DivLongRecursive(b);

  int shift = CountLeadingZeros(b.Limb(m - 1));
  LimbBuffer v(m);
  LimbBuffer u(static_cast<int64_t>(n) + 1);
  const uint32_t* bd = b.Data();
  const uint32_t* a = Data();
  // A shift by 32 - shift is undefined for shift = 0, hence the separate branch that copies. The
  // dividend gets one limb more in both cases, for the bits pushed out of its top.
  if (shift) {
    for (int32_t i = m - 1; i > 0; --i) v[i] = bd[i] << shift | bd[i - 1] >> (32 - shift);
    v[0] = bd[0] << shift;
    u[n] = a[n - 1] >> (32 - shift);
    for (int32_t i = n - 1; i > 0; --i) u[i] = a[i] << shift | a[i - 1] >> (32 - shift);
    u[0] = a[0] << shift;
  } else {
    memcpy(v.Limbs, bd, static_cast<size_t>(m) * 4);
    memcpy(u.Limbs, a, static_cast<size_t>(n) * 4);
    u[n] = 0;
  }

  UnsignedInteger q;
  q.Allocate(n - m + 1);
  const uint64_t top = v[m - 1], second = v[m - 2];
  for (int32_t j = n - m; j >= 0; --j) {
    // The estimate from the top two limbs; u[j + m] <= top always holds.
    uint64_t qhat, rhat;
    // DivideStep needs a high limb below top, so an equal one takes the largest limb value
    // instead. In decimal digits, 500 / 58 reaches 5 against top = 5: qhat = 9 and rhat = 50 - 9 *
    // 5 = 5.
    if (u[j + m] >= top) {
      qhat = 0xFFFFFFFFu;
      rhat = (static_cast<uint64_t>(u[j + m]) << 32 | u[j + m - 1]) - qhat * top;
    } else {
      uint32_t low = u[j + m - 1];
      qhat = DivideStep(u[j + m], &low, static_cast<uint32_t>(top));
      rhat = low;
    }
    // In the same example 9 * 8 = 72 exceeds 5 * 10 + 0, so qhat becomes 8 and rhat 10; 8 * 58 =
    // 464 then leaves 36. Once rhat is longer than one limb the loop has to stop: shifting it
    // would lose its top, and the test could no longer succeed.
    while (rhat <= 0xFFFFFFFFu && qhat * second > (rhat << 32 | u[j + m - 2])) {
      --qhat;
      rhat += top;
    }
    // u[j .. j+m] -= qhat * v
    uint32_t carry = 0, borrow = 0;
    for (int32_t i = 0; i < m; ++i) {
      uint64_t p = qhat * v[i] + carry;
      carry = static_cast<uint32_t>(p >> 32);
      uint64_t d = static_cast<uint64_t>(u[i + j]) - static_cast<uint32_t>(p) - borrow;
      u[i + j] = static_cast<uint32_t>(d);
      borrow = static_cast<uint32_t>(d >> 63);
    }
    uint64_t d = static_cast<uint64_t>(u[j + m]) - carry - borrow;
    u[j + m] = static_cast<uint32_t>(d);
    if (d >> 63) {
      // The estimate was one too large: add the divisor back.
      --qhat;
      uint64_t c = 0;
      for (int32_t i = 0; i < m; ++i) {
        c += static_cast<uint64_t>(u[i + j]) + v[i];
        u[i + j] = static_cast<uint32_t>(c);
        c >>= 32;
      }
      // The carry out of the addition cancels the earlier borrow, so the top limb wraps back to 0.
      u[j + m] += static_cast<uint32_t>(c);
    }
    q.Limbs[j] = static_cast<uint32_t>(qhat);
  }
  q.Trim();

  UnsignedInteger r;
  r.Allocate(m);
  if (shift) {
    // Undoes the normalising shift, each limb taking its top bits from the one above; the quotient
    // needs no such step.
    for (int32_t i = 0; i < m - 1; ++i) r.Limbs[i] = u[i] >> shift | u[i + 1] << (32 - shift);
    r.Limbs[m - 1] = u[m - 1] >> shift;
  } else {
    memcpy(r.Limbs, u.Limbs, static_cast<size_t>(m) * 4);
  }
  r.Trim();
  *this = std::move(r);
  return q;
}

UnsignedInteger UnsignedInteger::operator/(uint32_t d) const {
  if (d == 0) ThrowDivideByZero(__LINE__, "UnsignedInteger UnsignedInteger :: operator/( unsigned long d ) const");
  if (d == 1) return *this;
  if (IsInline()) return UnsignedInteger(Word / d);
  UnsignedInteger r(*this);
  return r.DivWord(d);
}

UnsignedInteger UnsignedInteger::operator/(const UnsignedInteger& b) const {
  if (b.IsInline()) return *this / b.Word;
  if (b.IsZero())
    ThrowDivideByZero(__LINE__, "UnsignedInteger UnsignedInteger :: operator/( const UnsignedInteger & b ) const");
  if (IsInline()) return UnsignedInteger(0);
  // DivLong replaces its own object by the remainder, so a const value is divided through a copy.
  UnsignedInteger r(*this);
  return r.DivLong(b);
}

UnsignedInteger UnsignedInteger::operator%(uint32_t d) const {
  UnsignedInteger r(*this);
  r %= d;
  return r;
}

UnsignedInteger UnsignedInteger::operator%(const UnsignedInteger& b) const {
  UnsignedInteger r(*this);
  r %= b;
  return r;
}

UnsignedInteger& UnsignedInteger::operator/=(uint32_t d) {
  if (d == 0) ThrowDivideByZero(__LINE__, "void UnsignedInteger :: operator/=( unsigned long d )");
  if (d == 1) return *this;
  if (IsInline()) {
    Word /= d;
    return *this;
  }
  UnsignedInteger q = DivWord(d);
  *this = std::move(q);
  return *this;
}

UnsignedInteger& UnsignedInteger::operator%=(uint32_t d) {
  if (d == 0) ThrowDivideByZero(__LINE__, "void UnsignedInteger :: operator%=( unsigned long d )");
  if (d == 1) {
    *this = 0u;
    return *this;
  }
  if (IsInline()) {
    Word %= d;
    return *this;
  }
  // DivWord leaves the remainder in this object, which is the result; its quotient is dropped.
  DivWord(d);
  return *this;
}

UnsignedInteger& UnsignedInteger::operator/=(const UnsignedInteger& b) {
  if (b.IsInline()) return *this /= b.Word;
  if (b.IsZero()) ThrowDivideByZero(__LINE__, "void UnsignedInteger :: operator/=( const UnsignedInteger & b )");
  if (IsInline()) {
    Word = 0;
    return *this;
  }
  UnsignedInteger q = DivLong(b);
  *this = std::move(q);
  return *this;
}

UnsignedInteger& UnsignedInteger::operator%=(const UnsignedInteger& b) {
  if (b.IsInline()) return *this %= b.Word;
  if (b.IsZero()) ThrowDivideByZero(__LINE__, "void UnsignedInteger :: operator%=( const UnsignedInteger & b )");
  if (IsInline()) return *this;
  DivLong(b);
  return *this;
}

// --- comparison ---------------------------------------------------------------

int UnsignedInteger::Compare(const UnsignedInteger& a, const UnsignedInteger& b) {
  const uint32_t* x = a.Data();
  const uint32_t* y = b.Data();
  int32_t n = a.Length(), m = b.Length();
  // Surplus limbs count only when nonzero, so values of different lengths can be equal: limbs 5, 0
  // match an inline 5. Otherwise the highest differing limb decides.
  for (int32_t i = n - 1; i >= m; --i)
    if (x[i]) return 1;
  for (int32_t i = m - 1; i >= n; --i)
    if (y[i]) return -1;
  for (int32_t i = (n < m ? n : m) - 1; i >= 0; --i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

bool UnsignedInteger::IsLessSameCount(const UnsignedInteger& b) const {
  // Scans just this value's length, so b must have the same number of limbs.
  for (int32_t i = Length() - 1; i >= 0; --i)
    if (Limb(i) != b.Limb(i)) return Limb(i) < b.Limb(i);
  return false;
}

bool UnsignedInteger::operator<(const UnsignedInteger& b) const { return Compare(*this, b) < 0; }

bool UnsignedInteger::operator==(const UnsignedInteger& b) const {
  if (IsInline() && b.IsInline()) return Word == b.Word;
  return Compare(*this, b) == 0;
}

int UnsignedInteger::LeadingZeros() const { return CountLeadingZeros(Limb(Length() - 1)); }

// --- bitwise ------------------------------------------------------------------

void UnsignedInteger::AndWith(const UnsignedInteger& b) {
  uint32_t* a = Data();
  int32_t n = Length(), m = b.Length();
  // Limbs beyond b are cleared but not trimmed, so a bit array keeps its width.
  for (int32_t i = 0; i < n; ++i) a[i] = i < m ? a[i] & b.Limb(i) : 0;
}

void UnsignedInteger::OrWith(const UnsignedInteger& b) {
  if (&b == this) return;
  int32_t n = Length(), m = b.Length();
  if (m > n) {
    // Grows to the width of b and copies its upper limbs; the loop below then joins just the limbs
    // both had, as n still holds the old length.
    Resize(m);
    memcpy(Limbs + n, b.Data() + n, static_cast<size_t>(m - n) * 4);
  }
  uint32_t* a = Data();
  for (int32_t i = 0; i < (n < m ? n : m); ++i) a[i] |= b.Limb(i);
}

void UnsignedInteger::AndWord(uint32_t w) {
  // A word stands for a mask with 0 in the higher limbs, so a longer value shrinks to one limb;
  // low is taken before the block goes.
  uint32_t low = Limb(0) & w;
  Resize(1);
  Word = low;
}

// --- shifts -------------------------------------------------------------------

void UnsignedInteger::ShiftLeft(uint32_t n) {
  if (n == 0) return;
  // The shift is split into bits within a limb and whole limbs: 3 shifted by 33 gives s = 1 and w
  // = 1, so first 6 and then limbs 0, 6.
  uint32_t s = n % 32, w = n / 32;
  if (s) {
    if (IsInline()) {
      uint32_t out = Word >> (32 - s);
      Word <<= s;
      if (out) {
        Resize(2);
        Limbs[1] = out;
      }
    } else {
      uint32_t out = 0;
      for (int32_t i = 0; i < Count; ++i) {
        uint32_t next = Limbs[i] >> (32 - s);
        Limbs[i] = Limbs[i] << s | out;
        out = next;
      }
      if (out) {
        int32_t c = Count;
        Resize(c + 1);
        Limbs[c] = out;
      }
    }
  }
  if (w) {
    // Leaves 0 inline rather than making a block of zero limbs.
    if (IsInlineZero()) return;
    int64_t old = Length();
    if (old + w > kMaxLimbs) throw pwErrNoMemory(UINT32_MAX);
    Resize(static_cast<int32_t>(old + w));
    // The ranges can overlap, hence memmove, and the low limbs are cleared only after they were
    // moved up.
    memmove(Limbs + w, Limbs, static_cast<size_t>(old) * 4);
    memset(Limbs, 0, static_cast<size_t>(w) * 4);
  }
}

void UnsignedInteger::ShiftRight(uint32_t n) {
  if (n == 0) return;
  uint32_t s = n % 32, w = n / 32;
  if (s) {
    if (IsInline()) {
      Word >>= s;
    } else {
      // Going upwards reads Limbs[i + 1] before it is itself shifted.
      for (int32_t i = 0; i < Count - 1; ++i) Limbs[i] = Limbs[i + 1] << (32 - s) | Limbs[i] >> s;
      Limbs[Count - 1] >>= s;
      if (Limbs[Count - 1] == 0) Resize(Count - 1);
    }
  }
  if (w) {
    // The length is read again, as the bit shift may have dropped the top limb.
    int32_t length = Length();
    if (static_cast<uint32_t>(length) > w) {
      memmove(Limbs, Limbs + w, static_cast<size_t>(length - static_cast<int32_t>(w)) * 4);
      Resize(length - static_cast<int32_t>(w));
    } else {
      *this = 0u;
    }
  }
}

// --- conversions ---------------------------------------------------------------

double UnsignedInteger::ToDouble() const {
  double acc = 0.0;
  // Goes down from the top limb, multiplying by 2^32; up to 53 significant bits this is exact,
  // beyond that a step may round, and very large values end as infinity.
  for (int32_t i = Length() - 1; i >= 0; --i) acc = acc * 4294967296.0 + Limb(i);
  return acc;
}

int UnsignedInteger::PrintHex(char* buffer) const {
  char* p = buffer;
  *p++ = '0';
  *p++ = 'x';
  if (IsInline()) {
    p += PutHex(p, Word);
  } else {
    for (int32_t i = Count - 1; i >= 0; --i) {
      // Limbs get no leading zeros, so the space is what separates them, and one also follows the
      // last: 2^32 + 10 prints as "0x1 a " with length 6.
      p += PutHex(p, Limbs[i]);
      *p++ = ' ';
    }
  }
  *p = 0;
  return static_cast<int>(p - buffer);
}

uint32_t UnsignedInteger::WriteImage(unsigned char* destination) const {
  uint32_t n = static_cast<uint32_t>(Length());
  PutWord(destination, n);
  const uint32_t* a = Data();
  for (uint32_t i = 0; i < n; ++i) PutWord(destination + 4 + 4 * i, a[i]);
  return 4 + 4 * n;
}

uint32_t UnsignedInteger::ReadImage(const unsigned char* source, uint32_t available, bool trimmed) {
  if (available < 4) throw BadParameters(kImageCut);
  uint32_t n = GetWord(source);
  if (n == 0) return 4;
  // Dividing the available bytes instead of multiplying n avoids overflow: 4 * 0x40000000 would
  // wrap to 0 and pass.
  if (n > (available - 4) / 4) throw BadParameters(kImageCut);
  if (n == 1) {
    *this = GetWord(source + 4);
    return 8;
  }
  // The top limb starts at 4 + 4 * (n - 1) = 4 * n; for n = 2 that is bytes 8 to 11.
  if (trimmed && GetWord(source + 4 * n) == 0) throw BadParameters(kImageUntrimmed);
  UnsignedInteger value;
  value.Allocate(static_cast<int32_t>(n));
  for (uint32_t i = 0; i < n; ++i) value.Limbs[i] = GetWord(source + 4 + 4 * i);
  *this = std::move(value);
  return 4 + 4 * n;
}

// --- greatest common divisor ---------------------------------------------------------

namespace {

// The 32 bits of u from bit `shift` up.
uint32_t BitsAt(const UnsignedInteger& u, uint32_t shift) {
  // Joins two neighbouring limbs into 64 bits and cuts 32 out; for shift = 40 these are limbs 1
  // and 2, moved down by 8. Limbs past the end count as 0.
  int32_t i = static_cast<int32_t>(shift / 32), n = u.Length();
  uint64_t low = i < n ? u.Limb(i) : 0, high = i + 1 < n ? u.Limb(i + 1) : 0;
  return static_cast<uint32_t>((high << 32 | low) >> (shift % 32));
}

// p * a - q * b for words p, q when that is not negative; false otherwise.
bool Combination(uint32_t p, const UnsignedInteger& a, uint32_t q, const UnsignedInteger& b, UnsignedInteger& out) {
  UnsignedInteger left = a * p, right = b * q;
  // out is untouched when the result would be negative, so the caller can fall back on division.
  if (left < right) return false;
  if (left.IsInline() || right.IsInline()) {
    out = left - right;
  } else {
    left.UMinus(right);
    out = std::move(left);
  }
  return true;
}

// a * x + b * y for cofactors of opposite signs (or one 0) whose magnitudes
// fit a word; false when they do not, or the result would be negative.
bool Combination(int64_t x, const UnsignedInteger& a, int64_t y, const UnsignedInteger& b, UnsignedInteger& out) {
  if (x > 0xFFFFFFFFll || y > 0xFFFFFFFFll || x < -0xFFFFFFFFll || y < -0xFFFFFFFFll) return false;
  if (x >= 0 && y <= 0) return Combination(static_cast<uint32_t>(x), a, static_cast<uint32_t>(-y), b, out);
  if (x <= 0 && y >= 0) return Combination(static_cast<uint32_t>(y), b, static_cast<uint32_t>(-x), a, out);
  return false;
}

uint32_t WordGcd(uint32_t a, uint32_t b) {
  while (b) {
    uint32_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

}  // namespace

// Euclid's algorithm with Lehmer's shortcut: while both operands have two
// limbs or more, the quotients of several remainder steps are found from
// the leading 32 bits alone and applied at once as a pair of linear
// combinations; a step whose quotient the leading bits cannot decide is one
// long division. The last steps run on words.
UnsignedInteger Gcd(UnsignedInteger a, UnsignedInteger b) {
  if (a.IsZero()) return b;
  if (b.IsZero()) return a;
  if (a < b) std::swap(a, b);
  while (!b.IsZero() && b.BitLength() > 32) {
    // Both windows use a's shift, so x and y keep the proportion of a and b. b is above 32 bits
    // and a is not smaller, so the subtraction cannot go below 0.
    uint32_t shift = a.BitLength() - 32;
    int64_t x = BitsAt(a, shift), y = BitsAt(b, shift);
    // These track each simulated pair as A * a + B * b and C * a + D * b. After a first step with
    // quotient q they are 0, 1, 1 and -q, which says: b, and a - q * b.
    int64_t A = 1, B = 0, C = 0, D = 1;
    for (;;) {
      if (y + C == 0 || y + D == 0) break;
      // Because of the bits cut off, the true quotient lies between the two computed here; only
      // when both agree is it certain. The test before keeps both divisors from being 0.
      int64_t q = (x + A) / (y + C);
      if (q != (x + B) / (y + D)) break;
      int64_t t = A - q * C;
      A = C;
      C = t;
      t = B - q * D;
      B = D;
      D = t;
      t = x - q * y;
      x = y;
      y = t;
    }
    UnsignedInteger na, nb;
    // B = 0 means that not one step was simulated. na and nb are both computed from the old a and
    // b, so neither may be replaced before the second is done.
    if (B != 0 && Combination(A, a, B, b, na) && Combination(C, a, D, b, nb)) {
      a = std::move(na);
      b = std::move(nb);
    } else {
      a %= b;
      std::swap(a, b);
    }
    // Restores a >= b, which the window shift and the estimates rely on.
    if (a < b) std::swap(a, b);
  }
  if (b.IsZero()) return a;
  uint32_t w = b.Limb(0);
  // b fits in a word now, and one remainder brings a down to a word too: for a = 2^33 and b = 6, r
  // = 2 and the result is 2.
  uint32_t r = (a % w).Limb(0);
  return UnsignedInteger(WordGcd(w, r));
}
