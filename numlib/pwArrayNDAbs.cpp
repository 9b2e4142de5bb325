// The shape of an N-dimensional array: tables, walking increments, the
// neighbourhood builders, segment clipping and the range image.
#include "pwArrayNDAbs.h"

#include <math.h>
#include <string.h>

namespace {

const char kEmptyRange[] = "pwArrayNDAbs:MkTabFromRange:Array length is zero.";
const char kDifferentRange[] = "Different range";
const char kLengthZero[] = "Array length is zero.";
const char kNoAxes[] = "pwNewWithRef : n <= 0 ";
const char kImageShort[] = "pwArrayNDAbs::FromMem : image exceeds the buffer";
const char kImageExtent[] = "pwArrayNDAbs::FromMem : extent out of range";

// 32-bit wrapping arithmetic for the offset sums: shapes beyond that range
// are not meaningful, but must not be undefined behaviour either.
inline int WrapMul(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
inline int WrapAdd(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

// A table of n entries (none for n = 0), each set to value.
pwArray<int> Table(int n, int value) {
  pwArray<int> t;
  if (n > 0) {
    t.Init(n);
    t.Fill(value);
  }
  return t;
}

// out sized to n entries, its contents given up when the length differs.
void SizeTable(pwArray<int>& out, int n) {
  // With an equal length the old block and its values stay, so a builder that calls this has to
  // write each entry itself.
  if (out.Len() != n) out.Init(n);
}

// Steps the index vector idx of extents range to the next position in
// iteration order; false after the last one (idx then all zeros).
bool NextPosition(int* idx, const int* range, int n) {
  // Works like an odometer with axis 0 as the fastest wheel. With extents {3, 3}, index {2, 0}
  // raises axis 0 to 3, resets it to 0 and carries, giving {0, 1}.
  for (int k = 0; k < n; ++k) {
    if (++idx[k] < range[k]) return true;
    idx[k] = 0;
  }
  return false;
}

// 3^n, refused when the table could not be allocated anyway.
int PowerOfThree(int n) {
  int64_t m = 1;
  for (int k = 0; k < n; ++k) {
    m *= 3;
    // Tested after each factor, so m cannot grow far enough to overflow 64 bits. 3^18 = 387420489
    // still passes and 3^19 is refused, which limits the block builders to 18 axes.
    if (m > INT32_MAX / 4) throw pwErrNoMemory(UINT32_MAX);
  }
  return static_cast<int>(m);
}

}  // namespace

// ---- Index

pwArrayNDAbs::Index::~Index() {}

int pwArrayNDAbs::Index::Set(const pwArrayNDAbs* a, bool last) {
  int n = a->GetDim();
  if (n == 0) {
    Clear();
    return 0;
  }
  Init(n);
  // Extents {4, 3} give {3, 2} for the last position.
  for (int k = 0; k < n; ++k) Data[k] = last ? a->Range()[k] - 1 : 0;
  return n;
}

// The caller runs along axis 0 itself, which is why that index is only reset here. The returned
// axis selects the ForTab entry to add to the element pointer; axis 0 is never a carry target, so
// 0 is free to mean the end. With extents {4, 3}, index {3, 0} becomes {0, 1} and 1 is returned.
int pwArrayNDAbs::Index::Inc(const int* range) {
  if (Length <= 0) return 0;
  Data[0] = 0;
  for (int j = 1; j < Length; ++j) {
    if (++Data[j] < range[j]) return j;
    Data[j] = 0;
  }
  return 0;
}

// Mirror of Inc for a backward walk: with extents {4, 3}, index {0, 1} becomes {3, 0} and 1 is
// returned.
int pwArrayNDAbs::Index::Dec(const int* range) {
  if (Length <= 0) return 0;
  Data[0] = range[0] - 1;
  for (int j = 1; j < Length; ++j) {
    if (--Data[j] >= 0) return j;
    Data[j] = range[j] - 1;
  }
  return 0;
}

// ---- construction

pwArrayNDAbs::pwArrayNDAbs() : EndPos(0), Size(0), Con(true) {}

pwArrayNDAbs::pwArrayNDAbs(const pwArray<int>& range) : EndPos(0), Size(0), Con(true) {
  Strides = MkTabFromRange(range, 1);
  Extents = range;
  MakeAux();
}

pwArrayNDAbs::pwArrayNDAbs(const pwArray<int>& range, const pwArray<int>& tab) : EndPos(0), Size(0), Con(true) {
  Set(range, tab);
}

// The base is default-constructed on purpose, so the block of other is not taken over with its
// shape.
pwArrayNDAbs::pwArrayNDAbs(const pwArrayNDAbs& other) : pwPArray(), EndPos(0), Size(0), Con(true) {
  AssignShape(other);
}

pwArrayNDAbs& pwArrayNDAbs::operator=(const pwArrayNDAbs& other) {
  AssignShape(other);
  return *this;
}

pwArrayNDAbs::~pwArrayNDAbs() {}

void pwArrayNDAbs::AssignShape(const pwArrayNDAbs& other) {
  if (this == &other) return;
  Extents = other.Extents;
  Strides = other.Strides;
  Steps = other.Steps;
  EndPos = other.EndPos;
  Size = other.Size;
  Con = other.Con;
}

void pwArrayNDAbs::ClearShape() {
  Extents.Clear();
  Strides.Clear();
  Steps.Clear();
  EndPos = 0;
  Size = 0;
  Con = true;
}

// Two shapes without axes compare equal, since the loop then has nothing to test.
bool pwArrayNDAbs::SameExtents(const pwArray<int>& range) const {
  if (range.Len() != Extents.Len()) return false;
  for (int k = 0; k < Extents.Len(); ++k)
    if (range[k] != Extents[k]) return false;
  return true;
}

// ---- shape setting

void pwArrayNDAbs::Set(const pwArray<int>& range) {
  // The strides first: an empty range is refused before anything changes.
  pwArray<int> tab = MkTabFromRange(range, 1);
  Extents = range;
  Strides = tab;
  MakeAux();
}

void pwArrayNDAbs::Set(const pwArray<int>& range, const pwArray<int>& tab) {
  if (range.Len() != tab.Len()) throw BadParameters(kDifferentRange);
  Extents = range;
  Strides = tab;
  MakeAux();
}

void pwArrayNDAbs::MakeAux() {
  // The two-table Set has tested this already. The test matters after ModifyRange, through which a
  // caller can change the number of extents without touching the strides.
  if (Extents.Len() != Strides.Len()) throw BadParameters(kDifferentRange);
  Steps = MakeForTab(Extents, Strides);
  Con = true;
  int n = Extents.Len();
  if (n == 0) {
    EndPos = 0;
    Size = 0;
    return;
  }
  // A nonzero increment on a higher axis means a jump between runs of axis 0. Extents {4, 3} with
  // strides {1, 4} give increments {1, 0}, one progression; strides {1, 10} give {1, 6}, a window
  // with gaps.
  for (int k = 1; k < n; ++k)
    if (Steps[k] != 0) Con = false;
  int end = Strides[0];
  uint32_t size = 1;
  for (int k = 0; k < n; ++k) {
    // For extents {4, 3} and strides {1, 4} the sum is 1 + 3 + 8 = 12, equal to Size. With strides
    // {1, 10} it is 1 + 3 + 20 = 24 while Size stays 12.
    end = WrapAdd(end, WrapMul(Extents[k] - 1, Strides[k]));
    size *= static_cast<uint32_t>(Extents[k]);
  }
  EndPos = end;
  Size = static_cast<int>(size);
}

int pwArrayNDAbs::CountOf(const pwArray<int>& range) {
  int64_t count = range.Len() > 0 ? 1 : 0;
  for (int k = 0; k < range.Len(); ++k) {
    if (range[k] <= 0) throw BadParameters(kNoAxes);
    count *= range[k];
    // Tested inside the loop, so each product is of two values within the int range and cannot
    // overflow 64 bits.
    if (count > INT32_MAX) throw pwErrNoMemory(UINT32_MAX);
  }
  // Extents below 1 have thrown above, so what is caught here is the empty table, whose count
  // started at 0.
  if (count <= 0) throw BadParameters(kNoAxes);
  return static_cast<int>(count);
}

// ---- extent in memory

int64_t pwArrayNDAbs::PositiveSpan(const pwArray<int>& range, const pwArray<int>& tab) {
  // Starts at 1 for the element at offset 0 itself. Extents {4, 3} with strides {-1, 4} reach -3
  // and +8, so this span is 9 and NegativeSpan is -3: together the 12 elements of the block.
  int64_t span = 1;
  for (int k = 0; k < range.Len(); ++k) {
    // Widened before the multiplication, because stride times extent can exceed an int.
    int64_t reach = static_cast<int64_t>(tab[k]) * (range[k] - 1);
    if (reach > 0) span += reach;
  }
  return span;
}

int64_t pwArrayNDAbs::NegativeSpan(const pwArray<int>& range, const pwArray<int>& tab) {
  int64_t span = 0;
  for (int k = 0; k < range.Len(); ++k) {
    int64_t reach = static_cast<int64_t>(tab[k]) * (range[k] - 1);
    if (reach < 0) span += reach;
  }
  return span;
}

int pwArrayNDAbs::PositiveLength() const {
  if (GetDim() == 0) throw BadParameters(kLengthZero);
  return static_cast<int>(PositiveSpan(Extents, Strides));
}

int pwArrayNDAbs::NegativeLength() const {
  if (GetDim() == 0) throw BadParameters(kLengthZero);
  return static_cast<int>(NegativeSpan(Extents, Strides));
}

// ---- range image

int pwArrayNDAbs::MemSize() const { return 4 + 4 * GetDim(); }

int pwArrayNDAbs::ToMem(unsigned char* buffer) const {
  int32_t n = GetDim();
  // Copied bytewise because the buffer need not be aligned for an int. It must have room for 4 + 4
  // * n bytes; no length is passed to test against.
  memcpy(buffer, &n, 4);
  for (int k = 0; k < n; ++k) {
    int32_t e = Extents[k];
    memcpy(buffer + 4 + 4 * k, &e, 4);
  }
  return 4 + 4 * n;
}

int pwArrayNDAbs::ReadRangeImage(const unsigned char* buffer, int available, pwArray<int>& range) {
  if (available < 4) throw BadParameters(kImageShort);
  int32_t n;
  memcpy(&n, buffer, 4);
  if (n < 0) throw BadParameters(kNoAxes);
  // Dividing the available bytes avoids the overflow that 4 + 4 * n could have, and it bounds the
  // table allocated next by the buffer's length. With 12 bytes available n may be at most 2.
  if (n > (available - 4) / 4) throw BadParameters(kImageShort);
  pwArray<int> extents = Table(n, 0);
  for (int k = 0; k < n; ++k) {
    int32_t e;
    memcpy(&e, buffer + 4 + 4 * k, 4);
    if (e < 1) throw BadParameters(kImageExtent);
    extents[k] = e;
  }
  // Assigned after the last extent has passed, so a refused image leaves the caller's table as it
  // was.
  range = extents;
  return 4 + 4 * n;
}

int pwArrayNDAbs::FromMem(unsigned char* buffer) {
  int32_t n;
  memcpy(&n, buffer, 4);
  // Computed in 64 bits, since four times a large count does not fit an int. A negative count
  // claims just its own four bytes and is then refused by the checked form.
  int64_t bytes = 4 + 4 * static_cast<int64_t>(n > 0 ? n : 0);
  return FromMem(buffer, bytes > INT32_MAX ? INT32_MAX : static_cast<int>(bytes));
}

int pwArrayNDAbs::FromMem(const unsigned char* buffer, int available) {
  pwArray<int> range;
  int used = ReadRangeImage(buffer, available, range);
  // Init is virtual: the derived class decides here whether storage is replaced. The image read by
  // this method holds extents and no elements.
  Init(range);
  return used;
}

// ---- hooks with fixed answers

pwArrayNDAbs* pwArrayNDAbs::New() const { return 0; }
int pwArrayNDAbs::IsArrayND() const { return 1; }
bool pwArrayNDAbs::IsInheritFromPictureND() const { return false; }
int pwArrayNDAbs::IsSegm() const { return 0; }
pwArrayNDAbs* pwArrayNDAbs::GetSegm() const { return 0; }
int pwArrayNDAbs::GetCurMask() const { return -1; }
void pwArrayNDAbs::SetCurMask(int) {}
bool pwArrayNDAbs::IsEqualCurMask(const void*, int) const { return true; }

// With a = 0, b = 1 and extents {4, 3}, the swap takes element (x, y) to (y, x) in extents {3, 4},
// and the flip takes it on to (y, 3 - x). Flipping first would reverse the other direction of the
// array.
void pwArrayNDAbs::Rotate90(int a, int b) {
  SwapAxis(a, b);
  Flip(b);
}

void pwArrayNDAbs::Rotate180(int a, int b) {
  Flip(a);
  Flip(b);
}

// ---- clipping

namespace {

struct Box {
  int loX, loY, hiX, hiY;
};

// One bit per side of the box, edges counting as inside, so 0 means inside. Two points that share
// a bit lie beyond the same side, and the segment between them cannot touch the box.
int OutCode(const Box& b, int x, int y) {
  int code = 0;
  if (x < b.loX)
    code |= 1;
  else if (x > b.hiX)
    code |= 2;
  if (y < b.loY)
    code |= 8;
  else if (y > b.hiY)
    code |= 4;
  return code;
}

// base + trunc(delta), held inside the int range: endpoints far outside the
// box must not overflow on their way to it.
int Moved(int base, double delta) {
  double r = static_cast<double>(base) + trunc(delta);
  // Written as a negated comparison so that a NaN takes this branch too; converting a NaN to int
  // is undefined.
  if (!(r > INT32_MIN)) return INT32_MIN;
  if (r > INT32_MAX) return INT32_MAX;
  return static_cast<int>(r);
}

}  // namespace

// Cohen-Sutherland clipping: each pass moves one outside endpoint to a box edge. With extents {10,
// 10}, the segment (-5, 0) to (5, 10) has slope 1; its first point moves to (0, 5), the exchanged
// second point to (4, 9), and a last exchange restores the order.
int pwArrayNDAbs::GetLineWithin(pwArray<int>& p1, pwArray<int>& p2) const {
  if (p1.Len() != 2 || p2.Len() != 2 || GetDim() != 2) throw BadParameters("Dimension must equal 2 in GetLine.");
  Box box;
  box.loX = Extents[0] - 1 < 0 ? Extents[0] - 1 : 0;
  box.loY = Extents[1] - 1 < 0 ? Extents[1] - 1 : 0;
  box.hiX = Extents[0] - 1 > 0 ? Extents[0] - 1 : 0;
  box.hiY = Extents[1] - 1 > 0 ? Extents[1] - 1 : 0;
  int* a = p1.GetPointer();
  int* b = p2.GetPointer();
  bool vertical = a[0] == b[0];
  // The slope is taken once from the original endpoints, so truncation in one pass does not tilt
  // the line for the next. The differences are 64-bit because coordinates of opposite sign can
  // overflow an int.
  double s = vertical ? 0.0
                      : static_cast<double>(static_cast<int64_t>(b[1]) - a[1]) /
                            static_cast<double>(static_cast<int64_t>(b[0]) - a[0]);
  bool horizontal = !vertical && s == 0.0;
  int exchanges = 0;
  auto exchange = [&]() {
    int x = a[0], y = a[1];
    a[0] = b[0];
    a[1] = b[1];
    b[0] = x;
    b[1] = y;
    ++exchanges;
  };
  // The truncated steps can leave a point outside after the last pass, or
  // pull a segment that misses the box onto its edge; only the test of both
  // outcodes decides, also after the last pass, so an answer of 1 always
  // comes with both endpoints inside the box.
  for (int pass = 0;; ++pass) {
    int c1 = OutCode(box, a[0], a[1]);
    int c2 = OutCode(box, b[0], b[1]);
    if (c1 == 0 && c2 == 0) {
      if (exchanges % 2) exchange();
      return 1;
    }
    // This also settles vertical segments beside the box and horizontal ones above or below it, so
    // the branches for them need to handle one coordinate only.
    if (c1 & c2) return 0;
    // At most five moves are made; this sixth test ends the loop with a rejection if they did not
    // suffice.
    if (pass == 5) {
      if (exchanges % 2) exchange();
      return 0;
    }
    // The moves below work on a, so when a is already inside the outside endpoint is exchanged
    // into its place.
    if (c1 == 0) {
      exchange();
      c1 = c2;
    }
    int& x = a[0];
    int& y = a[1];
    if (vertical) {
      y = (c1 & 8) ? box.loY : box.hiY;
    } else if (horizontal) {
      x = (c1 & 1) ? box.loX : box.hiX;
    } else if (c1 & 1) {
      // y moves before x is overwritten, since the shift is measured from the old x. The branches
      // for the other sides depend on the same order.
      y = Moved(y, s * (static_cast<double>(box.loX) - x));
      x = box.loX;
    } else if (c1 & 2) {
      y = Moved(y, s * (static_cast<double>(box.hiX) - x));
      x = box.hiX;
    } else if (c1 & 8) {
      // The division is defined because a slope of 0 was handled by the horizontal branch.
      x = Moved(x, (static_cast<double>(box.loY) - y) / s);
      y = box.loY;
    } else {
      x = Moved(x, (static_cast<double>(box.hiY) - y) / s);
      y = box.hiY;
    }
  }
}

// ---- table builders

pwArray<int> pwArrayNDAbs::MkTabFromRange(const pwArray<int>& range, int first) {
  int n = range.Len();
  if (n == 0) throw BadParameters(kEmptyRange);
  pwArray<int> t(n);
  t[0] = first;
  // Extents {4, 3, 2} with first = 1 give {1, 4, 12}. The last extent does not enter the strides.
  for (int k = 1; k < n; ++k) t[k] = WrapMul(t[k - 1], range[k - 1]);
  return t;
}

pwArray<int> pwArrayNDAbs::MakeForTab(const pwArray<int>& range, const pwArray<int>& tab) {
  int n = range.Len();
  pwArray<int> f = Table(n, 0);
  if (n == 0) return f;
  f[0] = tab[0];
  if (n > 1) f[1] = WrapAdd(tab[1], -WrapMul(range[0], tab[0]));
  // The recurrence reuses the previous increment instead of summing all lower axes again. Extents
  // {4, 3, 2} and strides {1, 10, 100} give 1, then 10 - 4 = 6, then 6 + 100 - 30 = 76. Axis 1
  // stands apart because f[0] is a plain stride, not a carry step.
  for (int k = 2; k < n; ++k) f[k] = WrapAdd(WrapAdd(f[k - 1], tab[k]), -WrapMul(range[k - 1], tab[k - 1]));
  return f;
}

// Strides {1, 10} give 1, -1, 10, -10.
void pwArrayNDAbs::MkTabFor4Link(const pwArray<int>& tab, pwArray<int>& out) {
  int n = tab.Len();
  SizeTable(out, 2 * n);
  for (int k = 0; k < n; ++k) {
    out[2 * k] = tab[k];
    out[2 * k + 1] = -tab[k];
  }
}

void pwArrayNDAbs::MkTabFor8Link(const pwArray<int>& tab, pwArray<int>& out) {
  int n = tab.Len();
  if (n == 0) throw BadParameters(kLengthZero);
  int m = PowerOfThree(n);
  pwArray<int> three = Table(n, 3);
  pwArray<int> idx = Table(n, 0);
  SizeTable(out, m - 1);
  int centre = 0;
  // The indices run 0 to 2, so taking off the offset of {1, ..., 1} shifts them to -1 to 1.
  // Strides {1, 10} have centre 11 and give -11, -10, -9, -1, 1, 9, 10, 11.
  for (int k = 0; k < n; ++k) centre = WrapAdd(centre, tab[k]);
  // The centre is skipped by its position, (m - 1) / 2 in iteration order:
  // with a zero stride other positions have its offset too, and they still
  // get their entry.
  int written = 0;
  for (int position = 0; position < m; ++position) {
    if (position != (m - 1) / 2) {
      int d = 0;
      for (int k = 0; k < n; ++k) d = WrapAdd(d, WrapMul(idx[k], tab[k]));
      out[written++] = WrapAdd(d, -centre);
    }
    NextPosition(idx.GetPointer(), three.GetPointer(), n);
  }
}

void pwArrayNDAbs::MkTabForAp(const pwArray<int>& tab, const pwArray<int>& range, pwArray<int>& out) {
  int n = range.Len();
  if (n == 0) throw BadParameters(kLengthZero);
  // Refuses extents below 1 and oversized products. This and the length test come before out is
  // resized, so a refused call leaves it unchanged.
  int s = CountOf(range);
  if (tab.Len() != n) throw BadParameters(kDifferentRange);
  SizeTable(out, s);
  pwArray<int> idx = Table(n, 0);
  for (int i = 0; i < s; ++i) {
    int d = 0;
    // Offsets count from the first corner of the aperture, not its centre: strides {1, 10} and
    // extents {2, 2} give 0, 1, 10, 11.
    for (int k = 0; k < n; ++k) d = WrapAdd(d, WrapMul(idx[k], tab[k]));
    out[i] = d;
    NextPosition(idx.GetPointer(), range.GetPointer(), n);
  }
}

void pwArrayNDAbs::MkTabForVertexLink(const pwArray<int>& tab, pwArray<int>& out) {
  if (tab.Len() == 0) throw BadParameters(kNoAxes);
  MkTabForAp(tab, Table(tab.Len(), 2), out);
}

void pwArrayNDAbs::Rcurs2(const pwArray<int>& tab, pwArray<int>& out) {
  int n = tab.Len();
  if (n == 0) throw BadParameters(kLengthZero);
  int m = PowerOfThree(n);
  pwArray<int> three = Table(n, 3);
  pwArray<int> cell = Table(n, 0);
  // Collected first, then appended in one step.
  pwArray<int> pairs;
  // Each axis has 2 * 3^(n-1) neighbouring pairs in the block, and the centre takes part in 2 of
  // them. Two axes give 12 - 4 = 8 pairs; one axis gives 0, and nothing is allocated.
  int64_t pairCount = static_cast<int64_t>(n) * 2 * (m / 3) - 2 * n;
  if (pairCount > 0) pairs.Init(static_cast<int>(2 * pairCount));
  int written = 0;
  // The index vector advances in the loop header, so that the continue at the centre steps it as
  // well.
  for (int position = 0; position < m; ++position, NextPosition(cell.GetPointer(), three.GetPointer(), n)) {
    if (position == (m - 1) / 2) continue;
    int o = 0;
    for (int k = 0; k < n; ++k) o = WrapAdd(o, WrapMul(cell[k] - 1, tab[k]));
    for (int k = 0; k < n; ++k) {
      // The last layer has no upper neighbour inside the block. Its pairs are written from the
      // cell below it.
      if (cell[k] == 2) continue;
      // The upper neighbour along k is the centre when every other index
      // is 1 and this one is 0.
      bool upperIsCentre = cell[k] == 0;
      for (int j = 0; j < n && upperIsCentre; ++j)
        if (j != k && cell[j] != 1) upperIsCentre = false;
      if (upperIsCentre) continue;
      pairs[written++] = o;
      pairs[written++] = WrapAdd(o, tab[k]);
    }
  }
  out.Concat(pairs);
}
