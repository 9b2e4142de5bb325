// libFuzzer target: the checked byte readers of the N-dimensional arrays get
// arbitrary bytes, into a fresh array and into a window of a larger one. A
// refusal is a BadParameters (or pwErrNoMemory for a count no heap holds)
// and leaves the array as it was; anything read writes back to the same
// bytes it consumed, and the statistics run over it without a trap.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "pwArrayND.h"
#include "pwException.h"

namespace {

template <class T>
void CheckRoundTrip(const pwArrayND<T>& a, const uint8_t* data, int used) {
  if (a.MemSize() != used) __builtin_trap();
  std::vector<unsigned char> again(used);
  if (a.ToMem(again.data()) != used || memcmp(again.data(), data, used) != 0) __builtin_trap();
  if (a.GetSize() > 0) {
    T lo, hi;
    a.MinAndMax(lo, hi);
    pwArrayND<T> copy(a);
    copy.Median();
  }
}

template <class T>
void Fresh(const uint8_t* data, int available) {
  pwArrayND<T> a;
  int used;
  try {
    used = a.FromMem(data, available);
  } catch (const BadParameters&) {
    if (a.GetDim() != 0 || a.GetPointer()) __builtin_trap();
    return;
  } catch (const pwErrNoMemory&) {
    return;
  }
  if (used > available) __builtin_trap();
  CheckRoundTrip(a, data, used);
}

// A 2 x 2 window of a 4 x 3 array: an image of its extents writes through
// it, any other detaches it; a refused one changes nothing at all.
template <class T>
void IntoWindow(const uint8_t* data, int available) {
  pwArray<int> range(2), first(2);
  range[0] = 4;
  range[1] = 3;
  first[0] = 1;
  first[1] = 1;
  pwArrayND<T> big(range);
  big.Fill(T(3));
  range[0] = 2;
  range[1] = 2;
  pwArrayND<T> w;
  w.SetSubWindow(big, first, range);
  T* before = w.GetPointer();
  int used;
  try {
    used = w.FromMem(data, available);
  } catch (const BadParameters&) {
    if (w.GetPointer() != before || w.GetDim() != 2 || big.GetNumOfRef() != 1) __builtin_trap();
    return;
  } catch (const pwErrNoMemory&) {
    return;
  }
  if (used > available) __builtin_trap();
  CheckRoundTrip(w, data, used);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int available = size > 1 << 20 ? 1 << 20 : static_cast<int>(size);
  Fresh<unsigned char>(data, available);
  Fresh<short>(data, available);
  Fresh<int>(data, available);
  Fresh<double>(data, available);
  IntoWindow<int>(data, available);
  IntoWindow<float>(data, available);
  return 0;
}
