// The member definitions of pwArrayND<T>, included by pwArrayND.h only. The
// library compiles the seven element types once (pwArrayND.cpp).
#pragma once

#include <cmath>

#include <type_traits>

namespace pwArrayNDText {
const char kEmptyRange[] = "pwArrayNDAbs:MkTabFromRange:Array length is zero.";
const char kDifferentRange[] = "Different range";
const char kDifferentDimension[] = "Different dimension";
const char kLengthZero[] = "Array length is zero.";
const char kOutsideBlock[] = "CheckPointer : Invalid pointer or range.";
const char kAxis[] = "out of range of dimension";
const char kEmpty[] = "ArrayND range is empty.";
const char kImageShort[] = "pwArrayND<T>::FromMem : image exceeds the buffer";
}  // namespace pwArrayNDText

namespace pwArrayNDDetail {

// Defined again for the templates, because the helpers in pwArrayNDAbs.cpp are local to that file.
inline int WrapAdd(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int WrapMul(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

// Quotient and remainder truncated toward zero, for a divisor that is not 0;
// the smallest int divided by -1 wraps instead of trapping.
inline int Quot(int a, int b) { return b == -1 ? WrapMul(a, -1) : a / b; }
// Any integer is divisible by -1, and computing the smallest int % -1 directly is undefined.
inline int Rem(int a, int b) { return b == -1 ? 0 : a % b; }

// The order of the median: NaN ranks above every number, so that the
// selection always sees a total order.
template <class T, bool Floating = std::is_floating_point<T>::value>
struct Order {
  static bool Less(const T& a, const T& b) { return a < b; }
};
template <class T>
struct Order<T, true> {
  static bool Less(const T& a, const T& b) {
    // Two NaNs are neither less than the other and so count as equal, which lets the scans of
    // SelectRank stop on them.
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
  }
};

// The element of rank m of c[0 .. n-1] by the partition selection: a live
// interval [lo, hi] around m and two scans i <= m <= j inside it.
template <class T>
T SelectRank(T* c, int n, int m) {
  // Reorders c in place. For {3, 1, 2} and m = 1 the pivot 1 is exchanged with 3, giving {1, 3, 2}
  // and lo = 1. The next pivot 3 is exchanged with 2, giving {1, 2, 3} and hi = 1, and 2 is
  // returned. Needs n >= 1 and 0 <= m < n.
  typedef Order<T> O;
  auto less = [](const T& a, const T& b) { return O::Less(a, b); };
  auto equal = [](const T& a, const T& b) { return !O::Less(a, b) && !O::Less(b, a); };
  int lo = 0, hi = n - 1, i = 0, j = n - 1;
  for (;;) {
    // Held by value, since the exchanges below can move another element into position m.
    T v = c[m];
    for (;;) {
      while (i != m && less(c[i], v)) ++i;
      while (j != m && less(v, c[j])) --j;
      // Exchanging two elements equal to the pivot would achieve nothing, so i looks on for a
      // greater one. If it reaches m without finding one, j looks for a smaller one, and i then
      // returns to s, whose element equals the pivot and can be exchanged with it.
      if (equal(c[i], v) && equal(c[j], v)) {
        int s = i;
        while (!less(v, c[i]) && i != m) ++i;
        if (i == m) {
          while (!less(c[j], v) && j != m) --j;
          if (less(c[j], v)) i = s;
        }
      }
      // The scans stop at m at the latest, so they can meet nowhere else. Nothing to the left is
      // then greater than v and nothing to the right is less.
      if (i == j) return v;
      T held = c[i];
      c[i] = c[j];
      c[j] = held;
      // The pivot stood at m and has now gone to j, with nothing smaller from there on. Rank m
      // therefore lies below j, and the scan restarts on the shortened interval with a new pivot.
      if (i == m) {
        hi = j - 1;
        j = hi;
        i = lo;
        break;
      }
      // Mirror case: the pivot has gone to i, with nothing greater up to there, so the interval
      // now begins behind it.
      if (j == m) {
        lo = i + 1;
        i = lo;
        j = hi;
        break;
      }
      ++i;
      --j;
    }
  }
}

}  // namespace pwArrayNDDetail

// ---- walks

template <class T>
template <class F>
void pwArrayND<T>::Walk(F f) const {
  // Visits the elements in iteration order. The method is const, yet f receives a plain reference:
  // constness covers the data pointer, not the elements, so Fill and the arithmetic can write
  // through it.
  int n = GetDim();
  pwArray<int> idx(n, 0);  // no axes: "pwNewWithRef : n <= 0 "
  const int* range = Range().GetPointer();
  const int* step = GetForTab().GetPointer();
  T* p = Data;
  for (;;) {
    // Leaves p one step past the run, which is the position the higher increments start from. With
    // extents {4, 3} and strides {1, 10}, p ends the first run at offset 4 and the increment 6
    // takes it to 10.
    for (int i = 0; i < range[0]; ++i, p += step[0]) f(*p);
    int j = 1;
    for (; j < n; ++j) {
      if (++idx[j] < range[j]) {
        p += step[j];
        break;
      }
      idx[j] = 0;
    }
    // No axis could be raised, so the last run is done. A one-axis array returns here after its
    // single run.
    if (j >= n) return;
  }
}

// The extents of this array steer both pointers, so other must have equal extents; callers
// establish that first. The strides may differ, because each pointer advances by its own
// increments.
template <class T>
template <class U, class F>
void pwArrayND<T>::WalkWith(const pwArrayND<U>& other, F f) const {
  int n = GetDim();
  pwArray<int> idx(n, 0);
  const int* range = Range().GetPointer();
  const int* step = GetForTab().GetPointer();
  const int* otherStep = other.GetForTab().GetPointer();
  T* p = Data;
  U* q = other.Data;
  for (;;) {
    for (int i = 0; i < range[0]; ++i, p += step[0], q += otherStep[0]) f(*p, *q);
    int j = 1;
    for (; j < n; ++j) {
      if (++idx[j] < range[j]) {
        p += step[j];
        q += otherStep[j];
        break;
      }
      idx[j] = 0;
    }
    if (j >= n) return;
  }
}

// ---- construction

template <class T>
pwArrayND<T>::pwArrayND(const pwArray<int>& range) : pwArrayNDAbs(range), Data(0) {
  // The base constructor has already refused an empty range; CountOf also refuses extents below 1
  // and products beyond an int.
  New(CountOf(range));
}

template <class T>
pwArrayND<T>::pwArrayND(const pwArrayND& source) : pwArrayNDAbs(source.Range()), Data(0) {
  // Takes the extents but not the strides, so the copy of a window or a flipped view is dense and
  // has a block of its own. A source without axes throws in the base constructor.
  New(CountOf(source.Range()));
  WalkWith(source, [](T& to, const T& from) { to = from; });
}

template <class T>
pwArrayND<T>::~pwArrayND() {
  Free();
}

template <class T>
pwArrayND<T>& pwArrayND<T>::operator=(const pwArrayND& source) {
  if (this == &source) return *this;
  // A view of this array's own block in another layout would be read after
  // it was partly overwritten: it is copied out first.
  if (source.GetMem() && source.GetMem() == GetMem() && SameExtents(source.Range())) {
    pwArrayND copy(source);
    // The copy has its own block, so this second call skips the branch and ends the recursion.
    return operator=(copy);
  }
  // With equal extents the present block and strides stay, so assigning to a view writes into the
  // block it views.
  Init(source.Range());
  WalkWith(source, [](T& to, const T& from) { to = from; });
  return *this;
}

template <class T>
void pwArrayND<T>::Set(const pwArray<int>& range) {
  // Everything that can be refused comes before the old block goes.
  pwArray<int> tab = MkTabFromRange(range, 1);
  T* block;
  pwNewWithRef(block, CountOf(range));
  Free();
  InitMem(block);
  Data = block;
  // The base overload with both tables is called by its qualified name, since the virtual
  // one-table Set would come back here.
  pwArrayNDAbs::Set(range, tab);
}

template <class T>
void pwArrayND<T>::Init(const pwArray<int>& range) {
  // Keeps block, strides and element values as they are; a caller that needs cleared elements has
  // to fill them. A call to Set, in contrast, replaces the block even for equal extents.
  if (SameExtents(range)) return;
  Set(range);
}

template <class T>
void pwArrayND<T>::clear() {
  Free();
  Data = 0;
  ClearShape();
}

// ---- views

template <class T>
void pwArrayND<T>::SetView(void* block, T* data, const pwArray<int>& range, const pwArray<int>& tab) {
  if (range.Len() != tab.Len()) throw BadParameters(pwArrayNDText::kDifferentRange);
  // Without a block there is no length to test against, so data given through SetDirectly is taken
  // at the caller's word.
  if (block) {
    if (range.Len() == 0) throw BadParameters(pwArrayNDText::kLengthZero);
    // A byte distance taken through integers, because data might not point into the block at all
    // and pointer subtraction would then be undefined.
    int64_t offset = static_cast<int64_t>(reinterpret_cast<intptr_t>(data)) - reinterpret_cast<intptr_t>(block);
    int64_t w = sizeof(T);
    int64_t low = offset + NegativeSpan(range, tab) * w;
    int64_t high = offset + PositiveSpan(range, tab) * w;
    // Take 4-byte elements, a block of 12, data at element 3, extents {4, 3} and strides {-1, 4}.
    // The offset is 12, low is 12 - 12 = 0 and high is 12 + 36 = 48, exactly the block's end. The
    // remainder test demands that data lies on an element boundary.
    if (offset % w != 0 || low < 0 || high > static_cast<int64_t>(pwMemLength(block)) * w)
      throw BadParameters(pwArrayNDText::kOutsideBlock);
  }
  // The tables may be this array's own: copied before the shape changes.
  pwArray<int> newRange(range), newTab(tab);
  // Comes after the tests, so a refused view leaves this array with its old block and shape.
  HoldBlock<T>(block);
  Data = data;
  pwArrayNDAbs::Set(newRange, newTab);
}

template <class T>
void pwArrayND<T>::Set(const pwArrayND& source, int offset, const pwArray<int>& range, const pwArray<int>& tab) {
  // The offset counts elements from the source's data pointer, which need not be the start of its
  // block.
  SetView(source.GetMem(), source.Data + offset, range, tab);
}

template <class T>
void pwArrayND<T>::Set(const pwArrayND& source, int offset, const pwArray<int>& range) {
  // The strides are the source's, so range needs one entry for each of its axes; SetView throws
  // otherwise.
  SetView(source.GetMem(), source.Data + offset, range, source.Tab());
}

template <class T>
void pwArrayND<T>::Set(const pwArrayND& source) {
  SetView(source.GetMem(), source.Data, source.Range(), source.Tab());
}

template <class T>
void pwArrayND<T>::SetSubWindow(const pwArrayND& source, const pwArray<int>& first, const pwArray<int>& range) {
  if (first.Len() != source.GetDim()) throw BadParameters(pwArrayNDText::kDifferentRange);
  if (first.Len() == 0) throw BadParameters(pwArrayNDText::kLengthZero);
  // With first = {1, 2} and strides {1, 10} the window begins at 1 + 20 = 21. SetView tests the
  // result against the block, not against the source's extents.
  int offset = 0;
  for (int k = 0; k < first.Len(); ++k)
    offset = pwArrayNDDetail::WrapAdd(offset, pwArrayNDDetail::WrapMul(first[k], source.Tab()[k]));
  SetView(source.GetMem(), source.Data + offset, range, source.Tab());
}

template <class T>
void pwArrayND<T>::SetDirectly(T* p, const pwArray<int>& range, const pwArray<int>& tab) {
  if (range.Len() != tab.Len()) throw BadParameters(pwArrayNDText::kDifferentRange);
  pwArray<int> newRange(range), newTab(tab);
  // The old block is released and none is taken in its place: p stays the caller's, who must keep
  // it alive while this array uses it.
  Free();
  Data = p;
  pwArrayNDAbs::Set(newRange, newTab);
}

template <class T>
void pwArrayND<T>::SetDirectly(T* p, const pwArray<int>& range) {
  pwArray<int> tab = MkTabFromRange(range, 1);
  SetDirectly(p, range, tab);
}

// ---- moving, copying, filling

template <class T>
void pwArrayND<T>::Move(pwArrayND& source) {
  // Without this test the clearing below would empty the array itself.
  if (&source == this) return;
  // This array takes hold of the block before the source lets go, so it has a holder throughout.
  HoldBlock<T>(source.GetMem());
  AssignShape(source);
  Data = source.Data;
  // The source keeps nothing: no storage and no shape that would let a
  // later walk write through its null data pointer.
  source.Free();
  source.Data = 0;
  source.ClearShape();
}

template <class T>
void pwArrayND<T>::Copy() {
  if (!IsShared()) return;
  if (GetDim() == 0) throw BadParameters(pwArrayNDText::kEmptyRange);
  // The copy constructor makes a dense duplicate and Move adopts it, so the strides may change
  // here while other holders keep the old block untouched.
  pwArrayND copy(*this);
  Move(copy);
}

template <class T>
void pwArrayND<T>::Fill(T value) {
  // The value is the method's own copy, so filling with one of the array's elements is not
  // disturbed by overwriting that element.
  Walk([&value](T& e) { e = value; });
}

// ---- reshaping

template <class T>
void pwArrayND<T>::CheckAxis(int axis) const {
  if (axis < 0 || axis >= GetDim()) throw BadParameters(pwArrayNDText::kAxis);
}

template <class T>
void pwArrayND<T>::Flip(int axis) {
  CheckAxis(axis);
  pwArray<int> range(Range()), tab(Tab());
  // The new origin is the former last element of the axis. Extent 4 and stride 1 move the pointer
  // by 3 and make the stride -1; a second flip moves it by -3 and restores both.
  int offset = pwArrayNDDetail::WrapMul(range[axis] - 1, tab[axis]);
  tab[axis] = pwArrayNDDetail::WrapMul(tab[axis], -1);
  SetView(GetMem(), Data + offset, range, tab);
}

template <class T>
void pwArrayND<T>::SwapAxis(int a, int b) {
  CheckAxis(a);
  CheckAxis(b);
  // No element moves and the data pointer stays, because index 0 on all axes still names the same
  // element. Equal axes leave the tables as they were.
  pwArray<int> range(Range()), tab(Tab());
  int e = range[a], s = tab[a];
  range[a] = range[b];
  tab[a] = tab[b];
  range[b] = e;
  tab[b] = s;
  SetView(GetMem(), Data, range, tab);
}

template <class T>
void pwArrayND<T>::ReduceDimArrayND(const pwArrayND& source, int axis, int index) {
  int d = source.GetDim();
  if (axis < 0 || axis >= d) throw BadParameters(pwArrayNDText::kAxis);
  if (d <= 1) throw BadParameters("Must be dimension > 1");
  if (index < 0 || index >= source.Range()[axis]) throw BadParameters("Out of range");
  pwArray<int> range(d - 1), tab(d - 1);
  // The index to falls one behind k once the fixed axis has been passed, closing the gap.
  for (int k = 0, to = 0; k < d; ++k) {
    if (k == axis) continue;
    range[to] = source.Range()[k];
    tab[to] = source.Tab()[k];
    ++to;
  }
  // Fixing axis 1 at index 2 in extents {4, 3, 2} with strides {1, 4, 12} moves the pointer by 8
  // and leaves extents {4, 2} with strides {1, 12}. The slice shares the source's block.
  SetView(source.GetMem(), source.Data + pwArrayNDDetail::WrapMul(source.Tab()[axis], index), range, tab);
}

template <class T>
pwArrayND<T>* pwArrayND<T>::GetReduceDimArrayND(int axis, int index) const {
  int d = GetDim();
  if (axis < 0 || axis >= d) throw BadParameters(pwArrayNDText::kAxis);
  if (d <= 1) throw BadParameters("Must be dimension > 1");
  if (index < 0 || index >= Range()[axis]) throw BadParameters("Out of range");
  // The arguments were tested before this allocation. The slice belongs to the caller, and the
  // handler below deletes it if setting the view throws.
  pwArrayND* slice = TNew();
  try {
    slice->ReduceDimArrayND(*this, axis, index);
  } catch (...) {
    delete slice;
    throw;
  }
  return slice;
}

// ---- coordinates

template <class T>
void pwArrayND<T>::MakeCoord(pwArray<int>& coord, const T* p) const {
  using pwArrayNDDetail::Quot;
  using pwArrayNDDetail::Rem;
  int n = GetDim();
  if (coord.Len() != n) {
    if (n == 0)
      coord.Clear();
    else
      coord.Init(n);
  }
  if (n == 0) return;
  // The distance in elements from the origin, from which the strides are divided out, largest
  // first. The pointer must belong to this array.
  int a = static_cast<int>(p - Data);
  const pwArray<int>& tab = Tab();
  // A zero stride (a degenerate view) gives index 0 on its axis instead of
  // dividing by zero.
  if (n == 1) {
    coord[0] = tab[0] ? Quot(a, tab[0]) : 0;
    return;
  }
  if (n == 2) {
    // With strides {1, 10} and offset 23, axis 1 is the big one: 23 / 10 = 2 leaves 3, and the
    // result is {3, 2}.
    int big = tab[0] < tab[1] ? 1 : 0, small = 1 - big;
    coord[big] = tab[big] ? Quot(a, tab[big]) : 0;
    int rest = tab[big] ? Rem(a, tab[big]) : a;
    coord[small] = tab[small] ? Quot(rest, tab[small]) : 0;
    return;
  }
  pwArray<int> done(n, 0);
  for (int round = 0; round < n; ++round) {
    int k = -1;
    // Picks the largest stride not used yet. Strides {1, 4, 12} and offset 23 give 1 on axis 2,
    // leaving 11, then 2 on axis 1, leaving 3, then 3 on axis 0.
    for (int j = 0; j < n; ++j)
      if (!done[j] && (k < 0 || tab[j] > tab[k])) k = j;
    done[k] = 1;
    coord[k] = tab[k] ? Quot(a, tab[k]) : 0;
    if (tab[k]) a = Rem(a, tab[k]);
  }
}

// ---- arithmetic

template <class T>
void pwArrayND<T>::CheckOperand(const pwArrayND& other) const {
  // Tested apart from the extents to give its own message, as SameExtents would fail on unequal
  // dimensions as well.
  if (other.GetDim() != GetDim()) throw BadParameters(pwArrayNDText::kDifferentDimension);
  if (!SameExtents(other.Range())) throw BadParameters(pwArrayNDText::kDifferentRange);
}

template <class T>
template <class Op>
void pwArrayND<T>::Combine(const pwArrayND& other, Op op) {
  CheckOperand(other);
  WalkWith(other, [op](T& e, const T& o) { e = op(e, o); });
}

// If value refers to the first element of {2, 5}, an addition gives 4 and then 5 + 4 = 9.
template <class T>
template <class Op>
void pwArrayND<T>::CombineValue(const T& value, Op op) {
  // The value is read at every element: it may be one of them.
  Walk([op, &value](T& e) { e = op(e, value); });
}

template <class T>
void pwArrayND<T>::operator+=(const pwArrayND& other) {
  Combine(other, Ops::Add);
}
template <class T>
void pwArrayND<T>::operator-=(const pwArrayND& other) {
  Combine(other, Ops::Sub);
}
template <class T>
void pwArrayND<T>::operator*=(const pwArrayND& other) {
  Combine(other, Ops::Mul);
}
template <class T>
void pwArrayND<T>::operator/=(const pwArrayND& other) {
  CheckOperand(other);
  // Every divisor is tested before the first quotient is written; the test
  // is repeated at each element, since an operand that views this array's
  // block may see a quotient of 0 that an earlier step wrote.
  other.Walk([](const T& o) { Ops::CheckDivisor(o); });
  WalkWith(other, [](T& e, const T& o) {
    Ops::CheckDivisor(o);
    e = Ops::Div(e, o);
  });
}
template <class T>
void pwArrayND<T>::operator+=(const T& value) {
  CombineValue(value, Ops::Add);
}
template <class T>
void pwArrayND<T>::operator-=(const T& value) {
  CombineValue(value, Ops::Sub);
}
template <class T>
void pwArrayND<T>::operator*=(const T& value) {
  CombineValue(value, Ops::Mul);
}
template <class T>
void pwArrayND<T>::operator/=(const T& value) {
  // Tested ahead of the walk, so a refused divisor leaves the elements unwritten. Without axes the
  // test is skipped and Walk throws instead.
  if (GetDim() > 0) Ops::CheckDivisor(value);
  Walk([&value](T& e) {
    Ops::CheckDivisor(value);
    e = Ops::Div(e, value);
  });
}

template <class T>
int pwArrayND<T>::operator==(const pwArrayND& other) const {
  if (!SameExtents(other.Range())) return 0;
  int equal = 1;
  WalkWith(other, [&equal](const T& a, const T& b) {
    // Written with == so that a NaN counts as different: a floating-point array holding one does
    // not equal itself.
    if (!(a == b)) equal = 0;
  });
  return equal;
}

// ---- statistics

template <class T>
T pwArrayND<T>::Min() const {
  if (GetSize() == 0) throw BadParameters(pwArrayNDText::kEmpty);
  // Starting from an element works for each type, with no largest value needed. For floating types
  // a NaN in first place stays the result, while later ones fail the comparison and are passed
  // over.
  T m = *Data;
  Walk([&m](const T& e) {
    if (e < m) m = e;
  });
  return m;
}

template <class T>
T pwArrayND<T>::Max() const {
  if (GetSize() == 0) throw BadParameters(pwArrayNDText::kEmpty);
  T m = *Data;
  Walk([&m](const T& e) {
    if (e > m) m = e;
  });
  return m;
}

template <class T>
void pwArrayND<T>::MinAndMax(T& min, T& max) const {
  if (GetSize() == 0) throw BadParameters(pwArrayNDText::kEmpty);
  min = *Data;
  max = *Data;
  Walk([&min, &max](const T& e) {
    if (e < min) min = e;
    if (e > max) max = e;
  });
}

template <class T>
T pwArrayND<T>::Median() {
  pwArray<T> copy;
  // SelectRank reorders its input, so it gets a dense copy and the array keeps its order.
  if (GetSize() > 0) copy.Init(GetSize());
  T* to = copy.GetPointer();
  Walk([&to](const T& e) { *to++ = e; });
  if (copy.Len() == 0) throw BadParameters("Lenght of array is equl zero.");
  // An even count gives the lower of the two middle elements, with no averaging: 4 elements take
  // rank 1, 5 take rank 2.
  return pwArrayNDDetail::SelectRank(copy.GetPointer(), copy.Len(), (copy.Len() - 1) / 2);
}

// ---- memory image

template <class T>
int pwArrayND<T>::MemSize() const {
  return 4 + 4 * GetDim() + GetSize() * static_cast<int>(sizeof(T));
}

template <class T>
int pwArrayND<T>::ToMem(unsigned char* buffer) const {
  int used = pwArrayNDAbs::ToMem(buffer);
  if (GetSize() == 0) return used;
  unsigned char* to = buffer + used;
  Walk([&to](const T& e) {
    // The elements follow a head of 4 + 4 * n bytes, 12 for two axes, which need not be aligned
    // for T. They are written in iteration order, so a window leaves no gaps in the image.
    memcpy(to, &e, sizeof(T));
    to += sizeof(T);
  });
  return static_cast<int>(to - buffer);
}

template <class T>
int pwArrayND<T>::FromMem(unsigned char* buffer) {
  // The length the image claims; the checked form tests it as it reads.
  int32_t n;
  memcpy(&n, buffer, 4);
  int64_t bytes = 4;
  if (n > 0) {
    bytes += 4 * static_cast<int64_t>(n);
    int64_t count = 1;
    for (int32_t k = 0; k < n && count > 0 && count <= INT32_MAX; ++k) {
      int32_t e;
      memcpy(&e, buffer + 4 + 4 * static_cast<int64_t>(k), 4);
      // An extent below 1 ends the loop with count 0. The claimed length then covers the head
      // alone, and the checked form throws on that extent.
      count = e < 1 ? 0 : count * e;
    }
    if (count > 0) bytes += (count > INT32_MAX ? static_cast<int64_t>(INT32_MAX) : count) * sizeof(T);
  }
  return FromMem(buffer, bytes > INT32_MAX ? INT32_MAX : static_cast<int>(bytes));
}

template <class T>
int pwArrayND<T>::FromMem(const unsigned char* buffer, int available) {
  pwArray<int> range;
  int head = ReadRangeImage(buffer, available, range);
  int64_t count = range.Len() > 0 ? 1 : 0;
  // Stops once the count has passed the int range, so the product stays within 64 bits.
  for (int k = 0; k < range.Len() && count <= INT32_MAX; ++k) count *= range[k];
  // Dividing the remaining bytes avoids an overflowing product. Twelve 4-byte elements after a
  // 12-byte head need 60 bytes; with 59 the quotient is 47 / 4 = 11 and the image is refused
  // before Init can drop the old elements.
  if (count > (available - head) / static_cast<int64_t>(sizeof(T))) throw BadParameters(pwArrayNDText::kImageShort);
  Init(range);
  if (GetSize() == 0) return head;
  const unsigned char* from = buffer + head;
  // Follows the strides in force after Init: when the extents already matched, the elements go
  // into the existing layout, even that of a view.
  Walk([&from](T& e) {
    memcpy(&e, from, sizeof(T));
    from += sizeof(T);
  });
  return static_cast<int>(from - buffer);
}
