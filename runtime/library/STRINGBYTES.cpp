// The byte-level methods of the built-in class `String`: single bytes, fill
// and zero test, fixed-size number fields at byte positions (a String as a
// record buffer), bitwise operators between texts of equal length, byte
// translation, the 16-bit check value, the 32-bit hash and the six-bit text
// form. Reading or writing outside a text never touches memory outside it:
// the process-wide sink byte takes its place.
#include <stdint.h>
#include <string.h>

#include <string>

#include "LibArgs.h"
#include "Packing.h"
#include "RC5.h"
#include "String.h"
#include "StringLib.h"
#include "ZelkError.h"

namespace stringlib {

namespace {

// ---------------------------------------------------------- single bytes

// The byte at the position, or the sink byte after error 9.
char& ByteAt(Text& text, int32_t pos) {
  if (pos < 0 || pos >= text.len) {
    ZelkError(ERR_OUT_OF_BUFFER);
    return String::NoBuffer;
  }
  return text.data[pos];
}

}  // namespace

void GetByte(VarRegister& result, VarRegister* args, int count, void*) {
  Text text = TextOf(Obj(args, count));
  result = ByteAt(text, Long(args[0]));
}

void PutByte(VarRegister&, VarRegister* args, int count, void*) {
  Text text = TextOf(Obj(args, count));
  char value = static_cast<char>(Long(args[1]) & 0xff);
  ByteAt(text, Long(args[0])) = value;
}

void GetLastByte(VarRegister& result, VarRegister* args, int count, void*) {
  Text text = TextOf(Obj(args, count));
  result = ByteAt(text, text.len - 1);
}

void ClearString(VarRegister&, VarRegister* args, int count, void*) {
  Text text = TextOf(Obj(args, count));
  if (text.len) memset(text.data, 0, text.len);
}

void SetString(VarRegister&, VarRegister* args, int count, void*) {
  Text text = TextOf(Obj(args, count));
  if (text.len) memset(text.data, Long(args[0]) & 0xff, text.len);
}

void IsZero(VarRegister& result, VarRegister* args, int count, void*) {
  Text text = TextOf(Obj(args, count));
  int32_t i = 0;
  while (i < text.len && text.data[i] == 0) ++i;
  result.SetBool(i == text.len);
}

// ------------------------------------------------------------ translation

void XLat(VarRegister& result, VarRegister* args, int count, void*) {
  Text text = TextOf(Obj(args, count));
  Text from = TextOf(args[0].GetVar());
  Text to = TextOf(args[1].GetVar());
  if (from.len != to.len) {
    ZelkError(ERR_OUT_OF_BUFFER);
    return;
  }
  unsigned char table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(i);
  for (int32_t i = 0; i < from.len && from.data[i]; ++i)
    table[static_cast<unsigned char>(from.data[i])] = static_cast<unsigned char>(to.data[i]);
  std::string copy(text.data ? text.data : "", text.len);
  for (char& c : copy) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  SetStringResult(result, copy.data(), static_cast<int32_t>(copy.size()));
}

// ------------------------------------------------------- check and hash

namespace {

inline void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= b; a -= c; a ^= (c >> 13);
  b -= c; b -= a; b ^= (a << 8);
  c -= a; c -= b; c ^= (b >> 13);
  a -= b; a -= c; a ^= (c >> 12);
  b -= c; b -= a; b ^= (a << 16);
  c -= a; c -= b; c ^= (b >> 5);
  a -= b; a -= c; a ^= (c >> 3);
  b -= c; b -= a; b ^= (a << 10);
  c -= a; c -= b; c ^= (b >> 15);
}

inline uint32_t Word(const unsigned char* k) {
  return k[0] | (uint32_t(k[1]) << 8) | (uint32_t(k[2]) << 16) | (uint32_t(k[3]) << 24);
}

// The lookup2 hash with initial value 0.
int32_t StringHash(const unsigned char* k, int32_t length) {
  uint32_t a = 0x9E3779B9u, b = 0x9E3779B9u, c = 0;
  int32_t len = length;
  while (len >= 12) {
    a += Word(k);
    b += Word(k + 4);
    c += Word(k + 8);
    Mix(a, b, c);
    k += 12;
    len -= 12;
  }
  c += static_cast<uint32_t>(length);
  // The tail: bytes 0-3 into a, 4-7 into b, 8-10 into c one byte up (the low
  // byte of c holds the length).
  for (int32_t i = 0; i < len; ++i) {
    uint32_t byte = k[i];
    if (i < 4) a += byte << (8 * i);
    else if (i < 8) b += byte << (8 * (i - 4));
    else c += byte << (8 * (i - 7));
  }
  Mix(a, b, c);
  return static_cast<int32_t>(c);
}

}  // namespace

// The check value of the stored forms: the remainder of the whole text
// taken as one polynomial, divided by x^16 + x^15 + x^2 + 1 (0 below three
// bytes), answered with its two bytes exchanged.
void GetCRC(VarRegister& result, VarRegister* args, int count, void*) {
  Text text = TextOf(Obj(args, count));
  uint16_t r = ComputeCRC16(reinterpret_cast<const unsigned char*>(text.data), text.len);
  result = (int)(((r & 0xffu) << 8) | (r >> 8));
}

void GetHash(VarRegister& result, VarRegister* args, int count, void*) {
  Text text = TextOf(Obj(args, count));
  result = (int)StringHash(reinterpret_cast<const unsigned char*>(text.data), text.len);
}

// ------------------------------------------------------------ six-bit text

// The six-bit form is the value model's; the test of the header is the
// method's own: more than 12 bytes beginning with Z6B00.
void ToSixBits(VarRegister& result, VarRegister* args, int count, void*) {
  VarRC5::StrToSixBits(*Obj(args, count).FollowIndirect(), result.GetTemp());
}

void FromSixBits(VarRegister& result, VarRegister* args, int count, void*) {
  Text text = TextOf(Obj(args, count));
  if (!(text.len > 12 && memcmp(text.data, "Z6B00", 5) == 0)) {
    ZelkError(ERR_NON_6_BIT_STRING);
    return;
  }
  VarRC5::SixBitsToStr(result.GetTemp(), *Obj(args, count).FollowIndirect());
}

void IsSixBits(VarRegister& result, VarRegister* args, int count, void*) {
  Text text = TextOf(Obj(args, count));
  result.SetBool(text.len > 12 && memcmp(text.data, "Z6B00", 5) == 0);
}

// ------------------------------------------------------ number fields

namespace {

// Makes room for a field of w bytes at pos, growing the text when it is
// shorter; the field's bytes, or null after an error or when the text cannot
// grow.
char* FieldForWrite(Variable& object, int32_t pos, int32_t w) {
  if (!NotNegative(pos) || !FitsAString(static_cast<int64_t>(pos) + w)) return nullptr;
  Text text = TextOf(object);
  if (text.len < pos + w && !Resize(object, pos + w)) return nullptr;
  text = TextOf(object);
  if (!text.data || text.len < pos + w) return nullptr;
  return text.data + pos;
}

// The field of w bytes at pos, or null after error 9.
const char* FieldForRead(Variable& object, int32_t pos, int32_t w) {
  Text text = TextOf(object);
  if (pos < 0 || static_cast<int64_t>(pos) + w > text.len) {
    ZelkError(ERR_OUT_OF_BUFFER);
    return nullptr;
  }
  return text.data + pos;
}

// The variable a `refer any` argument names: references are followed, a
// pointer stored there is itself the target.
Variable& ReferTarget(VarRegister& arg) { return *arg.GetVar().FollowRefs(); }

// Fields are little-endian at any byte position, as the machine keeps them.
// A write makes room for the field at the position given by the first
// argument and answers the field's size; a read stores the field's value,
// as `As`, into the variable the second argument names and answers the size.
template <class T>
void WriteField(VarRegister& result, VarRegister* args, int count, T value) {
  char* field = FieldForWrite(Obj(args, count), Long(args[0]), sizeof(T));
  if (!field) return;
  memcpy(field, &value, sizeof value);
  result = static_cast<int>(sizeof(T));
}

template <class T, class As>
void ReadField(VarRegister& result, VarRegister* args, int count) {
  const char* field = FieldForRead(Obj(args, count), Long(args[0]), sizeof(T));
  if (!field) return;
  T value;
  memcpy(&value, field, sizeof value);
  ReferTarget(args[1]) = static_cast<As>(value);
  result = static_cast<int>(sizeof(T));
}

}  // namespace

// The signatures make the second argument a number, so reading it before
// the field is made reports nothing and changes nothing.
void Int16ToString(VarRegister& result, VarRegister* args, int count, void*) {
  WriteField<uint16_t>(result, args, count, static_cast<uint16_t>(Long(args[1]) & 0xffff));
}
void Int32ToString(VarRegister& result, VarRegister* args, int count, void*) {
  WriteField<int32_t>(result, args, count, Long(args[1]));
}
void FloatToString(VarRegister& result, VarRegister* args, int count, void*) {
  WriteField<float>(result, args, count, ArgValue(args[1]).GetFloatNumb());
}
void DoubleToString(VarRegister& result, VarRegister* args, int count, void*) {
  WriteField<double>(result, args, count, ArgValue(args[1]).GetDoubleNumb());
}

void StringToInt16(VarRegister& result, VarRegister* args, int count, void*) {
  ReadField<int16_t, int>(result, args, count);
}
void StringToUInt16(VarRegister& result, VarRegister* args, int count, void*) {
  ReadField<uint16_t, int>(result, args, count);
}
void StringToInt32(VarRegister& result, VarRegister* args, int count, void*) {
  ReadField<int32_t, int>(result, args, count);
}
void StringToFloat(VarRegister& result, VarRegister* args, int count, void*) {
  ReadField<float, float>(result, args, count);
}
void StringToDouble(VarRegister& result, VarRegister* args, int count, void*) {
  ReadField<double, double>(result, args, count);
}

// -------------------------------------------------------- bitwise operators

namespace {

unsigned char Or(unsigned char a, unsigned char b) { return a | b; }
unsigned char And(unsigned char a, unsigned char b) { return a & b; }
unsigned char Xor(unsigned char a, unsigned char b) { return a ^ b; }

// A new string: the object's bytes combined with the argument's. Texts of
// different lengths report `mismatch`.
template <unsigned char (*Op)(unsigned char, unsigned char), int mismatch>
void Combine(VarRegister& result, VarRegister* args, int count) {
  Text a = TextOf(Obj(args, count));
  Text b = TextOf(args[0].GetVar());
  if (a.len != b.len) {
    ZelkError(mismatch);
    return;
  }
  std::string out(a.data ? a.data : "", a.len);
  for (int32_t i = 0; i < a.len; ++i)
    out[i] = static_cast<char>(Op(static_cast<unsigned char>(out[i]), static_cast<unsigned char>(b.data[i])));
  SetStringResult(result, out.data(), a.len);
}

// In place; the answer is a reference to the object whether or not the
// lengths matched.
template <unsigned char (*Op)(unsigned char, unsigned char)>
void CombineAs(VarRegister& result, VarRegister* args, int count) {
  Variable& object = Obj(args, count);
  Text a = TextOf(object);
  Text b = TextOf(args[0].GetVar());
  if (a.len != b.len) {
    ZelkError(ERR_OUT_OF_BUFFER);
  } else {
    for (int32_t i = 0; i < a.len; ++i)
      a.data[i] = static_cast<char>(Op(static_cast<unsigned char>(a.data[i]), static_cast<unsigned char>(b.data[i])));
  }
  SetReferenceResult(result, object);
}

}  // namespace

void BitOr(VarRegister& r, VarRegister* args, int count, void*) { Combine<Or, ERR_MUST_BE_STRING>(r, args, count); }
void BitAnd(VarRegister& r, VarRegister* args, int count, void*) { Combine<And, ERR_MUST_BE_STRING>(r, args, count); }
void BitXor(VarRegister& r, VarRegister* args, int count, void*) { Combine<Xor, ERR_OUT_OF_BUFFER>(r, args, count); }
void BitOrAs(VarRegister& r, VarRegister* args, int count, void*) { CombineAs<Or>(r, args, count); }
void BitAndAs(VarRegister& r, VarRegister* args, int count, void*) { CombineAs<And>(r, args, count); }
void BitXorAs(VarRegister& r, VarRegister* args, int count, void*) { CombineAs<Xor>(r, args, count); }

}  // namespace stringlib
