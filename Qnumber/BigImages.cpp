/*
 * Turns the numbers behind the script classes into byte images and back, leaving the count and the
 * limbs to WriteImage and ReadImage of UnsignedInteger and adding the sign word after the first of
 * them. The write functions check no bounds, so a caller sizes the destination with the matching
 * size function first. In the readers, what one part consumed is the offset of the next.
 */
#include "BigImages.h"

#include "pwException.h"

namespace {

const char kIntegerCut[] = "in function Integer :: UnSerializeCPPClass : the image is cut";
const char kQCut[] = "in function Qnumber :: UnSerializeCPPClass : the image is cut";
const char kQZero[] = "in function Qnumber :: UnSerializeCPPClass : the denominator is 0";

void PutSign(unsigned char* p, bool negative) {
  p[0] = negative ? 1 : 0;
  p[1] = p[2] = p[3] = 0;
}

bool GetSign(const unsigned char* p) { return (p[0] | p[1] | p[2] | p[3]) != 0; }

}  // namespace

uint32_t IntegerImageSize(const Integer& value) { return value.Magnitude.ImageSize() + 4; }

uint32_t WriteIntegerImage(const Integer& value, unsigned char* destination) {
  uint32_t at = value.Magnitude.WriteImage(destination);
  PutSign(destination + at, value.Negative != 0);
  return at + 4;
}

Integer ReadIntegerImage(const unsigned char* source, uint32_t length) {
  Integer value;
  uint32_t at = value.Magnitude.ReadImage(source, length, true);
  // ReadImage returns no more than length, so this unsigned difference cannot wrap; it is what
  // remains for the sign word.
  if (length - at < 4) throw BadParameters(kIntegerCut);
  value.Negative = GetSign(source + at);
  return value;
}

uint32_t QImageSize(const Q& value) { return 4 + value.Numerator.Magnitude.ImageSize() + value.Denominator.ImageSize(); }

uint32_t WriteQImage(const Q& value, unsigned char* destination) {
  uint32_t at = value.Numerator.Magnitude.WriteImage(destination);
  PutSign(destination + at, value.Numerator.Negative != 0);
  at += 4;
  return at + value.Denominator.WriteImage(destination + at);
}

void ReadQImage(const unsigned char* source, uint32_t length, Q& value) {
  // Everything is read into a local first, so an exception leaves the caller's number as it was.
  Q read;
  uint32_t at = read.Numerator.Magnitude.ReadImage(source, length, true);
  if (length - at < 4) throw BadParameters(kQCut);
  read.Numerator.Negative = GetSign(source + at);
  at += 4;
  read.Denominator.ReadImage(source + at, length - at, true);
  if (read.Denominator.IsZero()) throw BadParameters(kQZero);
  read.Norm();
  value.SetValue(read);
}

UnsignedInteger ReadBitArrayImage(const unsigned char* source, uint32_t length) {
  UnsignedInteger value;
  value.ReadImage(source, length, false);
  return value;
}
