// The cyclic cursor: construction, placing and stepping.
#include "pwRoundArrayND.h"

namespace {

const char kOutOfRange[] = "pwRoundArrayND : Out of range.";
const char kDifferentRange[] = "Different range";

// Offsets wrap in 32 bits like every offset sum of the N-dimensional arrays.
inline int WrapAdd(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int WrapMul(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

}  // namespace

// The base class holds the index vector, one zero per axis, which matches the starting Offset of
// 0.
pwRoundArrayND::pwRoundArrayND(const pwArrayNDAbs& a) : pwArray<int>(a.GetDim(), 0), Offset(0) {
  Extents = a.Range();
  Strides = a.Tab();
}

pwRoundArrayND::pwRoundArrayND(const pwArray<int>& range, const pwArray<int>& tab)
    : pwArray<int>(range.Len(), 0), Offset(0) {
  // Stepping reads one stride per extent.
  if (tab.Len() != range.Len()) throw BadParameters(kDifferentRange);
  Extents = range;
  Strides = tab;
}

pwRoundArrayND::pwRoundArrayND(const pwRoundArrayND& other)
    : pwArray<int>(other), Extents(other.Extents), Strides(other.Strides), Offset(other.Offset) {}

pwRoundArrayND& pwRoundArrayND::operator=(const pwRoundArrayND& other) {
  if (this == &other) return *this;
  pwArray<int>::operator=(other);
  Extents = other.Extents;
  Strides = other.Strides;
  Offset = other.Offset;
  return *this;
}

pwRoundArrayND::~pwRoundArrayND() {}

void pwRoundArrayND::ToBegin() {
  Offset = 0;
  Fill(0);
}

void pwRoundArrayND::ToEnd() {
  int n = Extents.Len();
  if (n != Strides.Len()) throw BadParameters(kDifferentRange);
  if (n == 0) throw BadParameters("Array length is zero.");
  // Gives the index vector one entry per axis again if a base class operation changed its length;
  // otherwise this does nothing.
  Init(n);
  int offset = 0;
  for (int k = 0; k < n; ++k) {
    Data[k] = Extents[k] - 1;
    // With extents {3, 4} and strides {1, 3} the last position is (2, 3), at offset 2 * 1 + 3 * 3
    // = 11.
    offset = WrapAdd(offset, WrapMul(Extents[k] - 1, Strides[k]));
  }
  Offset = offset;
}

void pwRoundArrayND::SetPos(pwArray<int>& p) {
  int n = p.Len();
  for (int k = 0; k < n; ++k)
    if (p[k] < 0) throw BadParameters(kOutOfRange);
  if (n != Extents.Len()) throw BadParameters(kDifferentRange);
  for (int k = 0; k < n; ++k)
    if (p[k] >= Extents[k]) throw BadParameters(kOutOfRange);
  // The stride checks come before the position changes, so a refused p
  // never leaves the offset of another position behind.
  if (Strides.Len() != n) throw BadParameters(kDifferentRange);
  if (n == 0) throw BadParameters("Array length is zero.");
  int offset = 0;
  for (int k = 0; k < n; ++k) offset = WrapAdd(offset, WrapMul(p[k], Strides[k]));
  // The assignment precedes the new Offset, so if it throws, the old offset is still in place.
  pwArray<int>::operator=(p);
  Offset = offset;
}

// Axis 0 runs fastest. With extents {3, 4} and strides {1, 3}, stepping from (2, 0) at offset 2
// first reaches 3, takes back 3 * 1 for the wrapped axis, then adds stride 3: (0, 1) at offset 3.
int pwRoundArrayND::operator++() {
  int n = Extents.Len();
  for (int k = 0; k < n; ++k) {
    Offset = WrapAdd(Offset, Strides[k]);
    if (++Data[k] < Extents[k]) return 1;
    Data[k] = 0;
    // Takes back the whole axis, including the stride just added, so after a full wrap the offset
    // is 0 again.
    Offset = WrapAdd(Offset, -WrapMul(Extents[k], Strides[k]));
  }
  return 0;
}

// Finds the first axis with an index above 0 to borrow from; the axes before it go to their last
// index. From (0, 1) at offset 3 this adds 2 * 1 and subtracts 3, which gives (2, 0) at offset 2.
int pwRoundArrayND::operator--() {
  int n = Extents.Len();
  int k = 0;
  while (k < n && Data[k] <= 0) ++k;
  for (int j = 0; j < k; ++j) {
    Data[j] = Extents[j] - 1;
    Offset = WrapAdd(Offset, WrapMul(Extents[j] - 1, Strides[j]));
  }
  // Every index was 0, and the loop above has already placed the cursor at the last position.
  if (k == n) return 0;
  --Data[k];
  Offset = WrapAdd(Offset, -Strides[k]);
  return 1;
}
