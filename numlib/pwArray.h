// pwArray<T>: the numeric array, a pwSimpleArray<T> of an element type with
// arithmetic and an order (the integer types, float, double, pwComplex,
// pwVec2), with no data of its own.
//
// Its operators work element by element and its comparisons are universal:
// a < b when every a[i] < b[i], so two arrays can be neither < nor >=. The
// order is the element type's own: moduli for pwComplex, both components for
// pwVec2. Operands of different lengths are refused ("Different range"),
// except by == and !=, which merely answer. An operand of the operators in
// place may be a window that overlaps the array; it is read as it was before
// the first write (pwEachPair), as the vectors and matrices read theirs. Results are new owning arrays
// that share nothing with the operands. Element arithmetic goes through
// pwElementOps, which makes the integer types wrap and refuses an integer
// division by zero.
//
// The byte image is the serialized form of every numeric array and of
// pwString:
//
//   [int32 n, little-endian][n elements, each as its little-endian bytes]
//
// without a type tag, alignment or padding; an empty array is the four bytes
// of n = 0. The element types are trivially copyable and the machine is
// little-endian, so each element's image is its memory image (two doubles for
// pwComplex and pwVec2). An image that comes from a file or a peer is read
// with the form of FromMem that knows how many bytes there are: it refuses a
// count that the bytes cannot hold before it allocates or reads anything.
#pragma once

#include <stdint.h>
#include <string.h>

#include <type_traits>

#include "pwComplex.h"
#include "pwElementOps.h"
#include "pwFixed2.h"
#include "pwSimpleArray.h"

template <class T>
class pwArray : public pwSimpleArray<T> {
  static_assert(std::is_trivially_copyable<T>::value, "the byte image copies element memory");
  typedef pwElementOps<T> Ops;

 public:
  pwArray() {}
  explicit pwArray(int n) : pwSimpleArray<T>(n) {}
  pwArray(int n, const T& value) : pwSimpleArray<T>(n, value) {}
  pwArray(const pwArray& src) : pwSimpleArray<T>(src) {}
  ~pwArray() override {}
  pwArray& operator=(const pwArray& src) {
    pwSimpleArray<T>::operator=(src);
    return *this;
  }

  // ---- arithmetic in place; an array operand of another length throws
  // before anything is written, and so does an integer zero divisor
  pwArray& operator+=(const pwArray& b) { return Apply(b, Ops::Add); }
  pwArray& operator-=(const pwArray& b) { return Apply(b, Ops::Sub); }
  pwArray& operator*=(const pwArray& b) { return Apply(b, Ops::Mul); }
  pwArray& operator/=(const pwArray& b) {
    CheckRange(b);
    CheckDivisors(b);
    return Apply(b, Ops::Div);
  }
  pwArray& operator+=(const T& v) { return Apply(v, Ops::Add); }
  pwArray& operator-=(const T& v) { return Apply(v, Ops::Sub); }
  pwArray& operator*=(const T& v) { return Apply(v, Ops::Mul); }
  pwArray& operator/=(const T& v) {
    if (this->Length > 0) Ops::CheckDivisor(v);
    return Apply(v, Ops::Div);
  }

  // ---- arithmetic into a new array; the left operand is always this one's
  pwArray operator+(const pwArray& b) const { return Combined(b, Ops::Add); }
  pwArray operator-(const pwArray& b) const { return Combined(b, Ops::Sub); }
  pwArray operator*(const pwArray& b) const { return Combined(b, Ops::Mul); }
  pwArray operator/(const pwArray& b) const {
    CheckRange(b);
    CheckDivisors(b);
    return Combined(b, Ops::Div);
  }
  pwArray operator+(const T& v) const { return Combined(v, Ops::Add); }
  pwArray operator-(const T& v) const { return Combined(v, Ops::Sub); }
  pwArray operator*(const T& v) const { return Combined(v, Ops::Mul); }
  pwArray operator/(const T& v) const {
    if (this->Length > 0) Ops::CheckDivisor(v);
    return Combined(v, Ops::Div);
  }

  // ---- comparisons, 1 or 0. Different lengths are unequal; the relations
  // refuse them. Two empty arrays are equal, and every relation holds.
  int operator==(const pwArray& b) const {
    if (this->Length != b.Length) return 0;
    for (int i = 0; i < this->Length; ++i)
      if (!(this->Data[i] == b.Data[i])) return 0;
    return 1;
  }
  int operator!=(const pwArray& b) const {
    if (this->Length != b.Length) return 1;
    for (int i = 0; i < this->Length; ++i)
      if (this->Data[i] != b.Data[i]) return 1;
    return 0;
  }
  int operator<(const pwArray& b) const { return All(b, [](const T& x, const T& y) { return x < y; }); }
  int operator>(const pwArray& b) const { return All(b, [](const T& x, const T& y) { return x > y; }); }
  int operator<=(const pwArray& b) const { return All(b, [](const T& x, const T& y) { return x <= y; }); }
  int operator>=(const pwArray& b) const { return All(b, [](const T& x, const T& y) { return x >= y; }); }
  // Against one value: whether it holds for every element (an empty array: 1,
  // and 0 for !=).
  int operator==(const T& v) const { return All(v, [](const T& x, const T& y) { return x == y; }); }
  int operator!=(const T& v) const {
    for (int i = 0; i < this->Length; ++i)
      if (this->Data[i] != v) return 1;
    return 0;
  }
  int operator<(const T& v) const { return All(v, [](const T& x, const T& y) { return x < y; }); }
  int operator>(const T& v) const { return All(v, [](const T& x, const T& y) { return x > y; }); }
  int operator<=(const T& v) const { return All(v, [](const T& x, const T& y) { return x <= y; }); }
  int operator>=(const T& v) const { return All(v, [](const T& x, const T& y) { return x >= y; }); }

  // ---- reductions from index 0 upward, in the element type (integers wrap;
  // pwVec2 component by component, pwComplex without conjugation)
  T ScalarMul(const pwArray& b) const {
    CheckRange(b);
    CheckNotEmpty();
    T sum = Ops::Mul(this->Data[0], b.Data[0]);
    for (int i = 1; i < this->Length; ++i) sum = Ops::Add(sum, Ops::Mul(this->Data[i], b.Data[i]));
    return sum;
  }
  T Mul() const {
    CheckNotEmpty();
    T product = this->Data[0];
    for (int i = 1; i < this->Length; ++i) product = Ops::Mul(product, this->Data[i]);
    return product;
  }
  T Sum() const {
    CheckNotEmpty();
    T sum = this->Data[0];
    for (int i = 1; i < this->Length; ++i) sum = Ops::Add(sum, this->Data[i]);
    return sum;
  }

  // ---- extremes. Element by element with b, a tie taking b's element.
  pwArray Max(const pwArray& b) const {
    CheckRange(b);
    pwArray r = OfLength(this->Length);
    for (int i = 0; i < this->Length; ++i) r.Data[i] = this->Data[i] > b.Data[i] ? this->Data[i] : b.Data[i];
    return r;
  }
  pwArray Min(const pwArray& b) const {
    CheckRange(b);
    pwArray r = OfLength(this->Length);
    for (int i = 0; i < this->Length; ++i) r.Data[i] = this->Data[i] < b.Data[i] ? this->Data[i] : b.Data[i];
    return r;
  }
  T Max() const { return this->Data[MaxIndex()]; }
  T Min() const { return this->Data[MinIndex()]; }
  // The first element that no later one exceeds (for pwVec2: exceeds in both
  // components).
  int MaxIndex() const {
    CheckNotEmpty();
    int c = 0;
    for (int i = 1; i < this->Length; ++i)
      if (this->Data[i] > this->Data[c]) c = i;
    return c;
  }
  int MinIndex() const {
    CheckNotEmpty();
    int c = 0;
    for (int i = 1; i < this->Length; ++i)
      if (this->Data[c] > this->Data[i]) c = i;
    return c;
  }

  // The element of rank (n - 1) / 2, found by partitioning the array in
  // place: afterwards it stands at that position, nothing greater before it
  // and nothing smaller after it (for an even length the lower median).
  T Median() {
    if (this->Length <= 0) throw BadParameters("Lenght of array is equl zero.");
    T* a = this->Data;
    const int k = (this->Length - 1) / 2;
    int left = 0, right = this->Length - 1;
    for (;;) {
      const T x = a[k];
      int i = left, j = right;
      for (;;) {
        while (i != k && x > a[i]) ++i;
        while (j != k && x < a[j]) --j;
        // A run of elements equal to x on the left is passed over, unless the
        // right side then has nothing to exchange with.
        if (a[i] == x && a[j] == x) {
          int first = i;
          while (i != k && a[i] <= x) ++i;
          if (i == k) {
            while (j != k && a[j] >= x) --j;
            if (j != k) i = first;
          }
        }
        if (i == j) return x;
        T held = a[i];
        a[i] = a[j];
        a[j] = held;
        if (i == k) {
          right = j - 1;
          break;
        }
        if (j == k) {
          left = i + 1;
          break;
        }
        ++i;
        --j;
      }
    }
  }

  // ---- search
  // The first index holding v, or -1.
  int Find(const T& v) const {
    for (int i = 0; i < this->Length; ++i)
      if (this->Data[i] == v) return i;
    return -1;
  }
  // Binary search in an array sorted ascending (order nonzero) or descending
  // (order 0): the index of an element equal to v, the first one probed, or
  // -1. The order is not checked.
  int FindB(const T& v, int order) const {
    int lo = 0, hi = this->Length - 1;
    return Probe(v, order, lo, hi);
  }
  // The index of v in the sorted array, found set to 1; when v is absent it
  // is inserted at its sorted place, whose index is returned with found 0.
  int InsertIfNotExistB(const T& v, int& found, int order) {
    int lo = 0, hi = this->Length - 1;
    found = 1;
    int at = Probe(v, order, lo, hi);
    if (at >= 0) return at;
    found = 0;
    return this->Insert(v, lo);
  }

  // ---- sign clipping: copies; the array itself is unchanged
  // Elements greater than zero become zero.
  pwArray GetNoPositive() const {
    pwArray r(*this);
    const T zero = Ops::Zero();
    for (int i = 0; i < r.Length; ++i)
      if (r.Data[i] > zero) r.Data[i] = zero;
    return r;
  }
  // Elements less than zero become zero.
  pwArray GetNoNegative() const {
    pwArray r(*this);
    const T zero = Ops::Zero();
    for (int i = 0; i < r.Length; ++i)
      if (r.Data[i] < zero) r.Data[i] = zero;
    return r;
  }

  // ---- byte image
  int MemSize() const override { return 4 + ElementBytes(); }

  // Writes the image and returns its length; the buffer holds MemSize bytes.
  int ToMem(unsigned char* buffer) const override {
    int32_t n = this->Length > 0 ? this->Length : 0;
    memcpy(buffer, &n, 4);
    if (n > 0) memcpy(buffer + 4, this->Data, ElementBytes());
    return 4 + ElementBytes();
  }

  // Reads an image from memory the caller vouches for: the image is taken to
  // be as long as its count says. Refused as the checked form refuses.
  int FromMem(unsigned char* buffer) override {
    int32_t n;
    memcpy(&n, buffer, 4);
    int64_t bytes = 4 + static_cast<int64_t>(n > 0 ? n : 0) * static_cast<int64_t>(sizeof(T));
    return FromMem(buffer, bytes > INT32_MAX ? INT32_MAX : static_cast<int>(bytes));
  }

  // Reads an image from the `available` bytes at buffer and returns the
  // bytes consumed. A count other than the length gives a new block (0:
  // empty); an equal count overwrites the current storage in place. A
  // negative count, or one whose elements the bytes cannot hold, throws
  // before the array changes.
  int FromMem(const unsigned char* buffer, int available) {
    if (available < 4) throw BadParameters("pwArray<T>::FromMem : image exceeds the buffer");
    int32_t n;
    memcpy(&n, buffer, 4);
    if (n < 0) throw BadParameters("pwNewWithRef : n <= 0 ");
    if (static_cast<int64_t>(n) * static_cast<int64_t>(sizeof(T)) > available - 4)
      throw BadParameters("pwArray<T>::FromMem : image exceeds the buffer");
    if (n != this->Length) {
      this->Clear();
      if (n != 0) this->New(n);
    }
    if (this->Length > 0) memcpy(static_cast<void*>(this->Data), buffer + 4, ElementBytes());
    return 4 + ElementBytes();
  }

 private:
  int ElementBytes() const { return this->Length > 0 ? this->Length * static_cast<int>(sizeof(T)) : 0; }

  void CheckRange(const pwArray& b) const {
    if (b.Length != this->Length) throw BadParameters("Different range");
  }
  void CheckNotEmpty() const {
    if (this->Length <= 0) throw BadParameters("Array length is zero.");
  }
  void CheckDivisors(const pwArray& b) const {
    for (int i = 0; i < b.Length; ++i) Ops::CheckDivisor(b.Data[i]);
  }

  // An array of n unset elements; 0 gives the empty array.
  static pwArray OfLength(int n) {
    pwArray r;
    if (n > 0) r.New(n);
    return r;
  }

  // b may be a window that overlaps this array: it is read as it was.
  template <class Op>
  pwArray& Apply(const pwArray& b, Op op) {
    CheckRange(b);
    pwEachPair(this->Data, b.Data, this->Length,
               [op](T& element, const T& operand) { element = op(element, operand); });
    return *this;
  }
  template <class Op>
  pwArray& Apply(const T& v, Op op) {
    const T value(v);  // v may be an element of this array
    for (int i = 0; i < this->Length; ++i) this->Data[i] = op(this->Data[i], value);
    return *this;
  }
  template <class Op>
  pwArray Combined(const pwArray& b, Op op) const {
    CheckRange(b);
    pwArray r = OfLength(this->Length);
    for (int i = 0; i < this->Length; ++i) r.Data[i] = op(this->Data[i], b.Data[i]);
    return r;
  }
  template <class Op>
  pwArray Combined(const T& v, Op op) const {
    pwArray r = OfLength(this->Length);
    for (int i = 0; i < this->Length; ++i) r.Data[i] = op(this->Data[i], v);
    return r;
  }

  template <class Relation>
  int All(const pwArray& b, Relation holds) const {
    CheckRange(b);
    for (int i = 0; i < this->Length; ++i)
      if (!holds(this->Data[i], b.Data[i])) return 0;
    return 1;
  }
  template <class Relation>
  int All(const T& v, Relation holds) const {
    for (int i = 0; i < this->Length; ++i)
      if (!holds(this->Data[i], v)) return 0;
    return 1;
  }

  // Binary search between lo and hi; -1 when v is absent, lo then being the
  // place where v belongs.
  int Probe(const T& v, int order, int& lo, int& hi) const {
    while (lo <= hi) {
      int mid = lo + (hi - lo) / 2;
      if (this->Data[mid] == v) return mid;
      if (order ? this->Data[mid] > v : this->Data[mid] < v)
        hi = mid - 1;
      else
        lo = mid + 1;
    }
    return -1;
  }
};

// The instances that numerix exports.
extern template class PW_EXPORT pwSimpleArray<pwComplex>;
extern template class PW_EXPORT pwSimpleArray<pwVec2>;
extern template class PW_EXPORT pwArray<char>;
extern template class PW_EXPORT pwArray<unsigned char>;
extern template class PW_EXPORT pwArray<short>;
extern template class PW_EXPORT pwArray<unsigned short>;
extern template class PW_EXPORT pwArray<int>;
extern template class PW_EXPORT pwArray<float>;
extern template class PW_EXPORT pwArray<double>;
extern template class PW_EXPORT pwArray<pwComplex>;
extern template class PW_EXPORT pwArray<pwVec2>;
