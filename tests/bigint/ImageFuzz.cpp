// libFuzzer entry point for the readers of the three persistence images:
// every input is read as a BitArray, an Integer and a Qnumber image. A
// reader either refuses the input (BadParameters) or accepts it, and an
// accepted value written again reads back as the same value. The reader must
// never crash, hang, read outside the input or ask for more memory than the
// input could describe.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "BigImages.h"
#include "pwException.h"

namespace {

void CheckInteger(const uint8_t* data, uint32_t size) {
  Integer value;
  try {
    value = ReadIntegerImage(data, size);
  } catch (pwExceptionWithMessage&) {
    return;
  }
  std::vector<unsigned char> image(IntegerImageSize(value));
  WriteIntegerImage(value, image.data());
  Integer back = ReadIntegerImage(image.data(), static_cast<uint32_t>(image.size()));
  if (!(back == value) || back.Negative != value.Negative) abort();
}

void CheckQ(const uint8_t* data, uint32_t size) {
  Q value;
  try {
    ReadQImage(data, size, value);
  } catch (pwExceptionWithMessage&) {
    return;
  }
  if (value.Denominator.IsZero()) abort();
  std::vector<unsigned char> image(QImageSize(value));
  WriteQImage(value, image.data());
  Q back;
  ReadQImage(image.data(), static_cast<uint32_t>(image.size()), back);
  if (!(back == value)) abort();
}

void CheckBits(const uint8_t* data, uint32_t size) {
  try {
    UnsignedInteger value = ReadBitArrayImage(data, size);
    if (value.ImageSize() > size && size >= 8) abort();
  } catch (pwExceptionWithMessage&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  uint32_t n = static_cast<uint32_t>(size);
  CheckBits(data, n);
  CheckInteger(data, n);
  CheckQ(data, n);
  return 0;
}
