/*
 * Implements vectors whose element i lies at Data[i * Stride] in a block that several vectors may
 * hold. Views such as Left, SetSubWindow and T share that block, so a write through one is seen by
 * the others. Operations that change the length of existing contents build a new block first and
 * then adopt it with stride 1, leaving other holders on the old one. In-place arithmetic runs
 * through WithValue and WithVector, which protect operands that overlap the target. The column and
 * line classes add fresh results and transposition on top.
 */
#include "pwVector.h"

#include <math.h>
#include <string.h>

#include "pwElementOps.h"
#include "pwOverlap.h"

namespace {

// The roots that Norm takes of its sum of squares.
double Root(double s) { return sqrt(s); }

// Overload for vector-valued elements: the root is taken per component, so Norm gives three
// separate norms.
pwTVec3<double> Root(const pwTVec3<double>& s) { return pwTVec3<double>(sqrt(s.x), sqrt(s.y), sqrt(s.z)); }

// The principal root (real part >= 0), computed so that neither branch
// subtracts nearly equal values. The sum of squares of a complex vector can
// vanish without the vector being zero ((1, i) does), and such a sum is
// returned as it is.
pwComplex Root(const pwComplex& s) {
  double r = pwAbs(s);
  // A zero sum would make a zero and the divisions below 0 / 0.
  if (r == 0.0) return s;
  // The larger part of the root comes from a sum of two non-negative numbers, and the other
  // follows by division. For 3 + 4i, r = 5 and a = 2, giving 2 + 1i; for -3 + 4i the same a
  // becomes the imaginary part, giving 1 + 2i.
  double a = sqrt((r + fabs(s.re)) / 2);
  if (s.re >= 0) return pwComplex(a, s.im / (2 * a));
  // copysign gives the imaginary part the sign of s.im, which keeps the real part non-negative: -4
  // has the root 2i.
  return pwComplex(fabs(s.im) / (2 * a), copysign(a, s.im));
}

// Does not return, so the code after a failed check is not reached.
void OutOfRange(const char* text) { throw BadParameters(text); }

}  // namespace

// ---- construction

template <class TT>
pwVector<TT>::pwVector() : Data(0), Length(0), Stride(0) {}

template <class TT>
pwVector<TT>::pwVector(int n) : Data(0), Length(0), Stride(0) {
  New(n);
}

template <class TT>
pwVector<TT>::pwVector(const pwSimpleArray<TT>& a) : Data(0), Length(0), Stride(0) {
  // No elements are copied: the vector views the array's storage with stride 1.
  Share(a.GetMem(), a.GetPointer(), a.Len(), 1);
}

// Copy construction shares the storage, unlike assignment, which copies values. Writes through
// either vector show in both until Copy or a change of length separates them.
template <class TT>
pwVector<TT>::pwVector(const pwVector& v) : pwPArray(), Data(0), Length(0), Stride(0) {
  Share(v.GetMem(), v.Data, v.Length, v.Stride);
}

template <class TT>
pwVector<TT>::~pwVector() {
  Free();
}

// ---- block primitives

template <class TT>
void pwVector<TT>::New(int n) {
  // Sets all three fields for a dense block. The callers here either start empty or Clear first.
  Data = this->template NewBlock<TT>(n);
  Length = n;
  Stride = 1;
}

template <class TT>
void pwVector<TT>::Free() {
  // Data, Length and Stride keep their old values, so a caller that goes on using the vector must
  // set them next.
  this->template ReleaseBlock<TT>();
}

template <class TT>
void pwVector<TT>::SetMem(void* p) {
  this->template HoldBlock<TT>(p);
}

// The one place where a view is set up. Its arguments are values worked out before SetMem runs, so
// they may be derived from the vector that is being changed.
template <class TT>
void pwVector<TT>::Share(void* block, TT* data, int n, int stride) {
  SetMem(block);
  Data = data;
  Length = n;
  Stride = stride;
}

template <class TT>
void pwVector<TT>::Adopt(pwBlockBuilder<TT>& block, int n) {
  // The block's address is also that of its first element, hence the same pointer twice.
  TT* elements = block.Release();
  Share(elements, elements, n, 1);
}

template <class TT>
void pwVector<TT>::AdoptCopyOf(const pwVector& v) {
  // The copy is complete before Adopt replaces the storage, so v may be this vector or a view of
  // it. The result is dense whatever stride v has.
  pwBlockBuilder<TT> block(v.Length);
  block.CopyFrom(v.Data, v.Length, v.Stride);
  Adopt(block, v.Length);
}

// ---- storage

template <class TT>
void pwVector<TT>::Clear() {
  Free();
  Data = 0;
  Length = 0;
  Stride = 0;
}

template <class TT>
void pwVector<TT>::Set(int n) {
  Clear();
  // Zero stops at the cleared state and does not reach New.
  if (n != 0) New(n);
}

template <class TT>
void pwVector<TT>::Init(int n) {
  // An equal length keeps the storage, the values and the stride, so the vector may still share
  // its elements with others.
  if (n != Length) Set(n);
}

template <class TT>
void pwVector<TT>::SetDirectly(TT* p, int n, int stride) {
  // Free drops the old block and nothing holds the new memory, so the caller must keep p alive
  // while this vector uses it.
  Free();
  Data = p;
  Length = n;
  Stride = stride;
}

template <class TT>
void pwVector<TT>::SetSubWindow(const pwVector& v, int start, int n) {
  // Compares n with what is left behind start, since start + n could overflow. A vector of 5 with
  // start 3 admits n up to 2; n = 0 is allowed, even at start 5.
  if (start < 0 || n < 0 || n > v.Length - start) OutOfRange("pwVector<T>::SetSubWindow: Out of Range");
  Share(v.GetMem(), v.Data + start * v.Stride, n, v.Stride);
}

template <class TT>
void pwVector<TT>::Set(const pwVector& v, int start, int n) {
  if (start < 0 || n < 0 || n > v.Length - start) OutOfRange("pwVector<T>::Set: Out of Range");
  Share(v.GetMem(), v.Data + start * v.Stride, n, v.Stride);
}

template <class TT>
void pwVector<TT>::Set(const pwVector& v, int start, int n, int stride) {
  // Offsets in elements from v's data pointer: v spans [low, high], the
  // window runs from first to last.
  int64_t reach = static_cast<int64_t>(v.Stride) * (v.Length - 1);
  // v may run downwards from its data pointer, so the bounds are ordered by the sign of reach.
  int64_t low = reach < 0 ? reach : 0, high = reach < 0 ? 0 : reach;
  int64_t first = static_cast<int64_t>(start) * v.Stride;
  // start counts elements of v, but stride counts elements of the underlying storage. With v of
  // length 5 and stride 2, reach is 8; start 1, stride 3 and n 3 run from 2 to 8 and fit, while n
  // 4 would end at 11. The 64-bit arithmetic keeps large arguments from wrapping before the test.
  int64_t last = first + static_cast<int64_t>(stride) * (n - 1);
  bool inside = start >= 0 && n >= 0 && start <= v.Length;
  // An empty window needs only a valid start. Otherwise testing the two ends is enough, as the
  // offsets between them lie between the two.
  if (inside && n > 0)
    inside = start < v.Length && first >= low && first <= high && last >= low && last <= high;
  if (!inside) OutOfRange("pwVector<T>::Set: Out of Range");
  Share(v.GetMem(), v.Data + first, n, stride);
}

template <class TT>
void pwVector<TT>::Left(pwVector& dst, int n) const {
  // Unlike SetSubWindow, an empty part is refused here, and likewise in Right and Mid.
  if (n <= 0 || n > Length) OutOfRange("pwVector<T>::Left: Out of Range");
  dst.Share(GetMem(), Data, n, Stride);
}

template <class TT>
void pwVector<TT>::Right(pwVector& dst, int n) const {
  if (n <= 0 || n > Length) OutOfRange("pwVector<T>::Right: Out of Range");
  // Skips Length - n elements in steps of the stride, which also holds for a negative stride.
  dst.Share(GetMem(), Data + (Length - n) * Stride, n, Stride);
}

template <class TT>
void pwVector<TT>::Mid(pwVector& dst, int start, int n) const {
  if (start < 0 || n <= 0 || n > Length - start) OutOfRange("pwVector<T>::Mid: Out of Range");
  dst.Share(GetMem(), Data + start * Stride, n, Stride);
}

template <class TT>
void pwVector<TT>::Move(pwVector& v) {
  // Without this test a vector moved onto itself would be emptied by the lines below.
  if (&v == this) return;
  Share(v.GetMem(), v.Data, v.Length, v.Stride);
  // v gives up its hold only after this vector has taken one.
  v.Free();
  v.Data = 0;
  v.Length = 0;
}

template <class TT>
void pwVector<TT>::Copy() {
  if (!IsShared()) return;
  // An empty vector just lets go of its block.
  if (Length <= 0) {
    Clear();
    return;
  }
  AdoptCopyOf(*this);
}

template <class TT>
const pwVector<TT>& pwVector<TT>::Unaliased(const pwVector& v, pwVector& tmp) const {
  // With the same start and stride, element i is read before it is written, so no copy is needed.
  if (Length <= 0 || v.Length <= 0 || (v.Data == Data && v.Stride == Stride)) return v;
  if (!Span().Overlaps(v.Span())) return v;
  // Partly overlapping views would read results already written. Adding the first three of 1, 1,
  // 1, 1 to the last three in place would give 2, 3, 4 instead of 2, 2, 2. The returned reference
  // may point to tmp, so tmp must outlive its use.
  tmp = v;  // tmp is empty: a fresh block
  return tmp;
}

template <class TT>
void pwVector<TT>::operator=(const pwVector& v) {
  if (&v == this) return;
  if (v.Length != Length) {
    if (v.Length <= 0) {
      Clear();
      return;
    }
    AdoptCopyOf(v);  // filled before the old storage goes, which v may be a view of
    return;
  }
  // Equal lengths write into the present storage with its stride, so every vector sharing it sees
  // the new values. A change of length above gives this vector a new block instead.
  WithVector(v, [](TT& e, const TT& y) { e = y; });
}

template <class TT>
void pwVector<TT>::Fill(const TT& x) {
  WithValue(x, [](TT& e, const TT& y) { e = y; });
}

// ---- length changes

template <class TT>
void pwVector<TT>::Reshape(int m) {
  if (m == Length) return;
  if (m == 0) {
    Free();
    Data = 0;
    Length = 0;
    return;
  }
  pwBlockBuilder<TT> block(m);
  // Growing from 3 to 5 keeps 3 elements and adds 2 default ones; shrinking from 5 to 3 keeps 3
  // and adds none. Other holders of the old block keep their elements.
  int kept = m < Length ? m : Length;
  block.CopyFrom(Data, kept, Stride);
  block.AddDefault(m - kept);
  Adopt(block, m);
}

template <class TT>
void pwVector<TT>::RemoveLast() {
  // An empty vector is left alone here, whereas Remove throws.
  if (Length <= 0) return;
  if (Length == 1) {
    Free();
    Data = 0;
    Length = 0;
    return;
  }
  Reshape(Length - 1);
}

template <class TT>
void pwVector<TT>::Concat(TT x) {
  // x is taken by value, so it may come from this vector, whose storage Reshape replaces. The
  // index below needs no stride because Reshape leaves a dense block. Each call copies all
  // elements.
  Reshape(Length + 1);
  Data[Length - 1] = x;
}

template <class TT>
int pwVector<TT>::Insert(TT x, int i) {
  if (i < 0 || i > Length) OutOfRange("pwVector<T>::Insert: Out of Range");
  pwBlockBuilder<TT> block(Length + 1);
  // The block is filled in order: i elements, one slot for x, then the rest. With length 3 and i =
  // 1 that is 1, 1 and 2 elements; i == Length appends.
  block.CopyFrom(Data, i, Stride);
  block.AddDefault(1);
  block.CopyFrom(Data + i * Stride, Length - i, Stride);
  block[i] = x;
  Adopt(block, Length + 1);
  return i;
}

template <class TT>
int pwVector<TT>::IndexOf(const TT* p) const {
  // Measured on integers, since subtracting pointers is defined only within one array.
  intptr_t bytes = reinterpret_cast<intptr_t>(p) - reinterpret_cast<intptr_t>(Data);
  intptr_t size = sizeof(TT);
  if (bytes % size != 0) return -1;
  intptr_t elements = bytes / size;
  // Stride 0 belongs to a cleared vector and would divide by zero below; its start counts as index
  // 0.
  if (Stride == 0) return elements == 0 ? 0 : -1;
  if (elements % Stride != 0) return -1;
  // With stride -2, an address 4 elements below Data gives index 2. The index is not checked
  // against Length; Insert and Remove do that.
  return static_cast<int>(elements / Stride);
}

template <class TT>
typename pwVector<TT>::iterator pwVector<TT>::insert(iterator pos, const TT& x) {
  int i = Insert(x, IndexOf(pos.GetPointer()));
  // Insert moved the elements to a new block, so pos is stale and a new iterator is made from the
  // current Data and Stride.
  return iterator(Data + i * Stride, Stride);
}

template <class TT>
void pwVector<TT>::Remove(int i) {
  if (Length <= 0 || i < 0 || i >= Length) OutOfRange("Out of range");
  if (Length == 1) {
    Clear();
    return;
  }
  // Copied straight into the shorter block: the old storage, which other
  // holders may see, is only read.
  pwBlockBuilder<TT> block(Length - 1);
  block.CopyFrom(Data, i, Stride);
  block.CopyFrom(Data + (i + 1) * Stride, Length - 1 - i, Stride);
  Adopt(block, Length - 1);
}

template <class TT>
typename pwVector<TT>::iterator pwVector<TT>::erase(iterator pos) {
  int i = IndexOf(pos.GetPointer());
  Remove(i);
  // Points to the element that followed the erased one, or just past the end when the last was
  // erased.
  return iterator(Data + i * Stride, Stride);
}

template <class TT>
void pwVector<TT>::Concat(const pwVector& v) {
  // Appending nothing keeps the present storage, its stride and its sharing.
  if (v.Length <= 0) return;
  int n = Length + v.Length;
  pwBlockBuilder<TT> block(n);
  block.CopyFrom(Data, Length, Stride);
  // v may be this vector: both copies are read before Adopt replaces the storage.
  block.CopyFrom(v.Data, v.Length, v.Stride);
  Adopt(block, n);
}

// ---- extents and classes

template <class TT>
int pwVector<TT>::PositiveLength() const {
  if (Length <= 0) return 0;
  // Elements spanned from Data upwards, gaps included: length 5 and stride 2 give 9. With a
  // negative stride only the one at Data counts.
  return Stride < 0 ? 1 : Stride * (Length - 1) + 1;
}

template <class TT>
int pwVector<TT>::NegativeLength() const {
  // Offset of the lowest element, zero or less: length 5 and stride -2 give -8.
  return Stride < 0 && Length > 0 ? Stride * (Length - 1) : 0;
}

template <class TT>
pwVector<TT>* pwVector<TT>::NewVector() const {
  // Allocated with new, so the caller has to delete it; the column and line versions create their
  // own class.
  return new pwVector<TT>;
}

template <class TT>
int pwVector<TT>::IsColumn() const {
  // -1 stands for neither column nor line. It counts as true in a plain condition, so callers
  // should compare with 1.
  return -1;
}

template <class TT>
int pwVector<TT>::IsLine() const {
  return -1;
}

// ---- arithmetic in place

template <class TT>
void pwVector<TT>::CheckLength(const pwVector& v) const {
  if (v.Length != Length) throw BadParameters("different length.");
}

template <class TT>
template <class Step>
pwVector<TT>& pwVector<TT>::WithValue(const TT& x, Step step) {
  // Without the copy, dividing {2, 4} by its own first element would give {1, 4} instead of {1,
  // 2}.
  const TT value(x);  // x may be one of the elements
  for (int i = 0; i < Length; ++i) step(Data[i * Stride], value);
  return *this;
}

template <class TT>
template <class Step>
pwVector<TT>& pwVector<TT>::WithVector(const pwVector& v, Step step) {
  // The length is checked before the first element changes, so a mismatch leaves the vector as it
  // was.
  CheckLength(v);
  pwVector tmp;
  const pwVector& src = Unaliased(v, tmp);
  for (int i = 0; i < Length; ++i) step(Data[i * Stride], src.Data[i * src.Stride]);
  return *this;
}

template <class TT>
pwVector<TT>& pwVector<TT>::operator+=(const TT& x) {
  return WithValue(x, [](TT& e, const TT& y) { e = e + y; });
}

template <class TT>
pwVector<TT>& pwVector<TT>::operator-=(const TT& x) {
  return WithValue(x, [](TT& e, const TT& y) { e = e - y; });
}

template <class TT>
pwVector<TT>& pwVector<TT>::operator*=(const TT& x) {
  return WithValue(x, [](TT& e, const TT& y) { e *= y; });
}

template <class TT>
pwVector<TT>& pwVector<TT>::operator/=(const TT& x) {
  return WithValue(x, [](TT& e, const TT& y) { e /= y; });
}

template <class TT>
pwVector<TT>& pwVector<TT>::operator+=(const pwVector& v) {
  return WithVector(v, [](TT& e, const TT& y) { e = e + y; });
}

template <class TT>
pwVector<TT>& pwVector<TT>::operator-=(const pwVector& v) {
  return WithVector(v, [](TT& e, const TT& y) { e = e - y; });
}

template <class TT>
pwVector<TT>& pwVector<TT>::Mul(const pwVector& v) {
  return WithVector(v, [](TT& e, const TT& y) { e *= y; });
}

template <class TT>
pwVector<TT>& pwVector<TT>::Div(const pwVector& v) {
  return WithVector(v, [](TT& e, const TT& y) { e /= y; });
}

template <class TT>
pwVector<TT>& pwVector<TT>::Min(const pwVector& v) {
  return WithVector(v, [](TT& e, const TT& y) {
    // Equal values keep the present element; so does a NaN among doubles, as the comparison is
    // then false.
    if (y < e) e = y;
  });
}

template <class TT>
pwVector<TT>& pwVector<TT>::Max(const pwVector& v) {
  return WithVector(v, [](TT& e, const TT& y) {
    if (y > e) e = y;
  });
}

// ---- products and norms

template <class TT>
TT pwVector<TT>::ScalarMul(const pwVector& v) const {
  CheckLength(v);
  if (Length <= 0) return pwElementOps<TT>::Zero();
  // Starting from the first product spares a zero of type TT; only the empty sum needs one.
  // Complex elements are multiplied without conjugation.
  TT sum = Data[0] * v.Data[0];
  for (int i = 1; i < Length; ++i) sum = sum + Data[i * Stride] * v.Data[i * v.Stride];
  return sum;
}

template <class TT>
TT pwVector<TT>::Norm() const {
  // The Root overload follows the element type, so the result is a TT: a complex number for
  // complex elements.
  return Root(ScalarMul(*this));
}

// ---- byte image

template <class TT>
int pwVector<TT>::MemSize() const {
  return 4 + Length * static_cast<int>(sizeof(TT));
}

template <class TT>
int pwVector<TT>::ToMem(unsigned char* p) const {
  int32_t n = Length;
  memcpy(p, &n, 4);
  int at = 4;
  // Elements are packed without gaps whatever the stride; the caller provides MemSize() bytes.
  for (int i = 0; i < Length; ++i) at += pwElementOps<TT>::ToMem(p + at, Data[i * Stride]);
  return at;
}

template <class TT>
int pwVector<TT>::FromMem(unsigned char* p) {
  int32_t n;
  memcpy(&n, p, 4);
  // Clearing first means the values go into a new block, not into one that other vectors still
  // hold. New also sets stride 1, so the loop can index Data directly.
  Clear();
  if (n == 0) return 4;
  New(n);
  int at = 4;
  for (int i = 0; i < Length; ++i) at += pwElementOps<TT>::FromMem(p + at, Data[i]);
  return at;
}

// ---- column vectors

template <class TT>
pwColumnVector<TT>::~pwColumnVector() {}

template <class TT>
pwVector<TT>* pwColumnVector<TT>::NewVector() const {
  return new pwColumnVector<TT>;
}

template <class TT>
int pwColumnVector<TT>::IsColumn() const {
  return 1;
}

template <class TT>
int pwColumnVector<TT>::IsLine() const {
  return 0;
}

namespace {

// A fresh vector of v's class with elements op(v[i], x), or op(v[i], w[i])
// after the length check; an empty v throws as the sizing constructor does.
template <class V, class X, class Op>
V ByScalar(const V& v, const X& x, Op op) {
  V r(v.Len());
  for (int i = 0; i < v.Len(); ++i) r[i] = op(v[i], x);
  return r;
}

template <class V, class Op>
V ByElement(const V& v, const V& w, Op op) {
  // Checked before the result is allocated, so unequal lengths throw this message even when v is
  // empty.
  if (w.Len() != v.Len()) throw BadParameters("different length.");
  V r(v.Len());
  for (int i = 0; i < v.Len(); ++i) r[i] = op(v[i], w[i]);
  return r;
}

}  // namespace

template <class TT>
pwColumnVector<TT> pwColumnVector<TT>::operator-(const TT& x) const {
  // The result is a new dense vector; this one is only read.
  return ByScalar(*this, x, pwElementOps<TT>::Sub);
}

template <class TT>
pwColumnVector<TT> pwColumnVector<TT>::operator+(const TT& x) const {
  return ByScalar(*this, x, pwElementOps<TT>::Add);
}

template <class TT>
pwColumnVector<TT> pwColumnVector<TT>::operator*(const TT& x) const {
  return ByScalar(*this, x, pwElementOps<TT>::Mul);
}

template <class TT>
pwColumnVector<TT> pwColumnVector<TT>::operator/(const TT& x) const {
  return ByScalar(*this, x, pwElementOps<TT>::Div);
}

template <class TT>
pwColumnVector<TT> pwColumnVector<TT>::operator-(const pwColumnVector& c) const {
  return ByElement(*this, c, pwElementOps<TT>::Sub);
}

template <class TT>
pwColumnVector<TT> pwColumnVector<TT>::operator+(const pwColumnVector& c) const {
  return ByElement(*this, c, pwElementOps<TT>::Add);
}

template <class TT>
pwLineVector<TT> pwColumnVector<TT>::T() const {
  pwLineVector<TT> l;
  // The transpose shares the elements, so it costs no copy and writes through it change this
  // vector. Copy on the result separates them.
  l.Share(this->GetMem(), this->Data, this->Length, this->Stride);
  return l;
}

// ---- line vectors

template <class TT>
pwLineVector<TT>::~pwLineVector() {}

template <class TT>
pwVector<TT>* pwLineVector<TT>::NewVector() const {
  return new pwLineVector<TT>;
}

template <class TT>
int pwLineVector<TT>::IsColumn() const {
  return 0;
}

template <class TT>
int pwLineVector<TT>::IsLine() const {
  return 1;
}

template <class TT>
pwLineVector<TT> pwLineVector<TT>::operator-(const TT& x) const {
  return ByScalar(*this, x, pwElementOps<TT>::Sub);
}

template <class TT>
pwLineVector<TT> pwLineVector<TT>::operator+(const TT& x) const {
  return ByScalar(*this, x, pwElementOps<TT>::Add);
}

template <class TT>
pwLineVector<TT> pwLineVector<TT>::operator*(const TT& x) const {
  return ByScalar(*this, x, pwElementOps<TT>::Mul);
}

template <class TT>
pwLineVector<TT> pwLineVector<TT>::operator/(const TT& x) const {
  return ByScalar(*this, x, pwElementOps<TT>::Div);
}

template <class TT>
pwLineVector<TT> pwLineVector<TT>::operator-(const pwLineVector& l) const {
  return ByElement(*this, l, pwElementOps<TT>::Sub);
}

template <class TT>
pwLineVector<TT> pwLineVector<TT>::operator+(const pwLineVector& l) const {
  return ByElement(*this, l, pwElementOps<TT>::Add);
}

template <class TT>
TT pwLineVector<TT>::operator*(const pwColumnVector<TT>& c) const {
  // A line times a column is the scalar product: unequal lengths throw, and two empty vectors give
  // zero.
  return this->ScalarMul(c);
}

template <class TT>
pwColumnVector<TT> pwLineVector<TT>::T() const {
  pwColumnVector<TT> c;
  // Shares the elements as the column's T does, so transposing twice leads back to the same
  // storage.
  c.Share(this->GetMem(), this->Data, this->Length, this->Stride);
  return c;
}

// The exported instances. The products with matrices are compiled with the
// matrix template.
template class pwVector<double>;
// The member bodies are in this source file, so another element type needs its own instantiations
// here for all three classes.
template class pwVector<pwComplex>;
template class pwVector<pwTVec3<double> >;
template class pwColumnVector<double>;
template class pwColumnVector<pwComplex>;
template class pwColumnVector<pwTVec3<double> >;
template class pwLineVector<double>;
template class pwLineVector<pwComplex>;
template class pwLineVector<pwTVec3<double> >;
