// libFuzzer target: the byte readers of numerix that know their byte count
// (the tridiagonal matrix, the plane and space transforms) get arbitrary
// bytes. A refusal is a BadParameters;
// anything read must write back to the same bytes it consumed.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "pwException.h"
#include "pwMatrix3Diag.h"
#include "pwTransform.h"

namespace {

// A transform reads a fixed-size image or refuses a shorter one; what it
// read writes back to the same bytes.
template <class T>
void Transform(const uint8_t* data, int available) {
  T t;
  int used;
  try {
    used = t.FromMem(data, available);
  } catch (const BadParameters&) {
    if (available >= t.MemSize()) __builtin_trap();
    return;
  }
  unsigned char again[96];
  if (used != t.MemSize() || t.ToMem(again) != used || memcmp(again, data, used) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int available = size > 1 << 20 ? 1 << 20 : static_cast<int>(size);
  Transform<pwTransformCoord2D>(data, available);
  Transform<pwTransformCoord3D>(data, available);
  pwMatrix3Diag<double> t;
  int used = 0;
  try {
    used = t.FromMem(data, available);
  } catch (const BadParameters&) {
    return 0;
  }
  if (used > available || t.MemSize() != used) __builtin_trap();
  std::vector<unsigned char> again(used);
  if (t.ToMem(again.data()) != used || memcmp(again.data(), data, used) != 0) __builtin_trap();
  return 0;
}
