// pwArrayND<T>: the N-dimensional array of plain numbers, for unsigned char,
// short, unsigned short, int, unsigned int, float and double.
//
// The array is a shape (pwArrayNDAbs: extents, strides and the walking
// tables) plus a pointer to the element at index (0, ..., 0). Its elements
// live in one of four ways, told by the block pointer of pwPArray:
//
//   own block   a pwNewWithRef block it allocated, dense strides
//   shared      another array's block, whose count it raised: a window, a
//               slice, a flipped or an axis-swapped view, any strides
//   wrapped     no block; caller memory that the array never frees
//   none        no block and data pointer 0 (default, clear, after Move)
//
// Views never copy elements: windows, slices, flips and axis swaps only set
// a data pointer and a stride table over a shared block, so a write through
// one view is seen through all of them. Copies are made by the copy
// constructor, by assignment between different extents and by Copy.
//
// Every element walk runs in iteration order, axis 0 fastest, advancing by
// the walking increments; a walk over two arrays of equal extents runs one
// index vector and advances each array by its own increments, which is how
// a view is copied densely or combined with a dense array. The memory image
// is the range image followed by the elements in that order:
//
//   [int32 d][d x int32 extent][Size elements, sizeof(T) bytes each]
//
// A refused operation changes nothing: a shape that is refused, a window
// outside the source's block, an allocation that fails, a zero integer
// divisor, an image that is cut short. An array that gave its storage away
// through Move has no axes. Iterators keep their own copies of the extents
// and increments, so reshaping the array does not corrupt a walk in
// progress; the elements they point at still belong to the storage, which
// must outlive them.
#pragma once

#include <stdint.h>
#include <string.h>

#include "pwArray.h"
#include "pwArrayNDAbs.h"
#include "pwElementOps.h"
#include "pwExport.h"
#include "pwRoundArrayND.h"

template <class T>
class pwArrayND : public pwArrayNDAbs {
  typedef pwElementOps<T> Ops;

 public:
  // ---- iterators
  class const_iterator : public pwArrayNDAbs::Index {
   public:
    const_iterator() : Element(0), Ordinal(0), Step(0), Dense(true) {}
    const_iterator(const const_iterator& other)
        : Index(other), Element(other.Element), Ordinal(other.Ordinal), Extents(other.Extents), Steps(other.Steps),
          Step(other.Step), Dense(other.Dense) {}
    const_iterator& operator=(const const_iterator& other) {
      Index::operator=(other);
      Element = other.Element;
      Ordinal = other.Ordinal;
      Extents = other.Extents;
      Steps = other.Steps;
      Step = other.Step;
      Dense = other.Dense;
      return *this;
    }
    ~const_iterator() override {}

    const T& operator*() const { return *Element; }
    const T* operator->() const { return Element; }
    const_iterator& operator++() {
      Element += Step;
      ++Ordinal;
      if (!Dense && ++this->Data[0] >= Extents[0]) {
        int j = this->Inc(Extents.GetPointer());
        if (j != 0) Element += Steps[j];
      }
      return *this;
    }
    // The pointer alone cannot tell: under a negative or zero stride the
    // end pointer can be that of an element (a flipped 3 x 2 array ends at
    // its first element), so the number of steps taken is compared too.
    bool operator==(const const_iterator& other) const {
      return Element == other.Element && Ordinal == other.Ordinal;
    }
    bool operator!=(const const_iterator& other) const { return !operator==(other); }

   protected:
    friend class pwArrayND;
    // At the first element (last false) or at the end, of array a.
    const_iterator(const pwArrayND& a, bool atEnd) : Element(0), Ordinal(0), Step(0), Dense(a.IsCon()) {
      if (a.GetDim() == 0) return;
      Step = a.GetForTab()[0];
      Element = a.Data + (atEnd ? a.GetEndPos() : 0);
      Ordinal = atEnd ? a.GetSize() : 0;
      if (!Dense) {
        this->Set(&a, atEnd);
        Extents = a.Range();
        Steps = a.GetForTab();
      }
    }

    T* Element;            // the element reached; data pointer + EndPos at the end
    int Ordinal;           // steps taken from the first element; Size at the end
    pwArray<int> Extents;  // copies of the array's extents and increments, when not dense
    pwArray<int> Steps;
    int Step;              // ForTab[0]
    bool Dense;            // Con: the walk is one progression and keeps no index
  };

  class iterator : public const_iterator {
   public:
    iterator() {}
    ~iterator() override {}
    T& operator*() const { return *this->Element; }
    T* operator->() const { return this->Element; }
    iterator& operator++() {
      const_iterator::operator++();
      return *this;
    }

   private:
    friend class pwArrayND;
    iterator(const pwArrayND& a, bool atEnd) : const_iterator(a, atEnd) {}
  };

  // ---- construction
  pwArrayND() : Data(0) {}
  // Dense, own block of Size unset elements.
  explicit pwArrayND(const pwArray<int>& range);
  // A dense copy with a block of its own, whatever the source's layout.
  pwArrayND(const pwArrayND& source);
  ~pwArrayND() override;

  // The source's extents (keeping this array's storage when they are equal,
  // so assignment into a window writes into the shared block), then its
  // elements in iteration order.
  pwArrayND& operator=(const pwArrayND& source);

  // ---- virtual operations of pwPArray and pwArrayNDAbs
  void* Pointer() const override { return Data; }
  int GetSizeOfType() const override { return sizeof(T); }
  // A private dense copy when the storage is shared, wrapped or absent.
  void Copy() override;
  int MemSize() const override;
  int ToMem(unsigned char* buffer) const override;
  // The image is taken to be as long as its counts say; refused as the
  // checked form refuses.
  int FromMem(unsigned char* buffer) override;
  // Reads an image from the `available` bytes at buffer and returns the
  // bytes consumed. A cut-short image, a negative count, an extent below 1
  // or elements the bytes cannot hold throw before the array changes. Equal
  // extents overwrite the current storage (through a view, into the viewed
  // block); other extents give a new dense block.
  int FromMem(const unsigned char* buffer, int available);
  // A new own dense block of the extents; refused extents change nothing.
  void Set(const pwArray<int>& range) override;
  // Nothing when the extents are those of the array already; else Set.
  void Init(const pwArray<int>& range) override;
  pwArrayNDAbs* New() const override { return TNew(); }
  // Reverse one axis, exchange two: views of the same block; an axis outside
  // 0 .. GetDim() - 1 throws "out of range of dimension".
  void Flip(int axis) override;
  void SwapAxis(int a, int b) override;

  // ---- the array's own virtual operations
  virtual void Fill(T value);
  virtual pwArrayND* TNew() const { return new pwArrayND(); }
  // Takes the source's shape, data pointer and block without copying; the
  // source is left without axes and without storage.
  virtual void Move(pwArrayND& source);
  // Windows on the source's storage: data pointer = source's + offset. A
  // window outside the source's block is refused and changes nothing.
  virtual void Set(const pwArrayND& source, int offset, const pwArray<int>& range, const pwArray<int>& tab);
  virtual void Set(const pwArrayND& source, int offset, const pwArray<int>& range);
  virtual void Set(const pwArrayND& source);
  // Wraps caller memory that the array never frees.
  virtual void SetDirectly(T* p, const pwArray<int>& range, const pwArray<int>& tab);
  virtual void SetDirectly(T* p, const pwArray<int>& range);
  // The window of the given extents whose first element is the source's
  // element at index vector `first`.
  virtual void SetSubWindow(const pwArrayND& source, const pwArray<int>& first, const pwArray<int>& range);
  // A new array on the library heap: the slice of this array at `index`
  // along `axis`, sharing its block.
  virtual pwArrayND* GetReduceDimArrayND(int axis, int index) const;
  virtual void MinAndMax(T& min, T& max) const;

  // This array becomes the slice of source at `index` along `axis`.
  void ReduceDimArrayND(const pwArrayND& source, int axis, int index);

  // No storage and no axes; Con keeps its value.
  void clear();

  // ---- element access, unchecked
  T& operator[](const pwRoundArrayND& cursor) { return Data[cursor.GetPos()]; }
  const T& operator[](const pwRoundArrayND& cursor) const { return Data[cursor.GetPos()]; }
  T& front() { return *Data; }
  const T& front() const { return *Data; }
  T& back() { return Data[GetEndPos() - Tab()[0]]; }
  const T& back() const { return Data[GetEndPos() - Tab()[0]]; }
  T* GetPointer() const { return Data; }
  void SetPointer(T* p) { Data = p; }
  int size() const { return GetSize(); }
  bool empty() const { return GetSize() == 0; }
  // The index vector of the element at p, for layouts of positive nested
  // strides (dense arrays, windows, axis swaps); a zero stride gives index 0.
  void MakeCoord(pwArray<int>& coord, const T* p) const;

  iterator begin() { return iterator(*this, false); }
  iterator end() { return iterator(*this, true); }
  const_iterator begin() const { return const_iterator(*this, false); }
  const_iterator end() const { return const_iterator(*this, true); }

  // ---- arithmetic element by element; the operand's extents must equal
  // this array's ("Different dimension", "Different range"). An integer
  // divisor of zero throws "Divide by zero." before anything is written.
  void operator+=(const pwArrayND& other);
  void operator-=(const pwArrayND& other);
  void operator*=(const pwArrayND& other);
  void operator/=(const pwArrayND& other);
  void operator+=(const T& value);
  void operator-=(const T& value);
  void operator*=(const T& value);
  void operator/=(const T& value);

  // Equal extents and equal elements in iteration order; strides play no part.
  int operator==(const pwArrayND& other) const;
  int operator!=(const pwArrayND& other) const { return operator==(other) ? 0 : 1; }

  // The smallest and largest element; the first found among equal ones. An
  // array without elements throws "ArrayND range is empty.".
  T Min() const;
  T Max() const;
  // The element of rank (Size - 1) / 2 in ascending order: the middle one,
  // or the lower of the two middle ones. The array keeps its order. NaN
  // elements rank above every number.
  T Median();

 protected:
  // Holds block p instead of the current block.
  void SetMem(void* p) override { HoldBlock<T>(p); }
  // Gives back the block reference; the data pointer stays.
  void Free() { ReleaseBlock<T>(); }
  // A fresh block of n elements as data and block pointer, the current block
  // not released (callers release it first).
  void New(int n) { Data = NewBlock<T>(n); }

 private:
  // Makes this array a view of `block` at `data` with the given shape, after
  // checking that the view lies inside the block (no check without one);
  // refused, it changes nothing.
  void SetView(void* block, T* data, const pwArray<int>& range, const pwArray<int>& tab);
  // Checks an axis argument of the reshaping operations.
  void CheckAxis(int axis) const;
  // The walks of one array and of two arrays of equal extents.
  template <class F>
  void Walk(F f) const;
  template <class U, class F>
  void WalkWith(const pwArrayND<U>& other, F f) const;
  void CheckOperand(const pwArrayND& other) const;
  template <class Op>
  void Combine(const pwArrayND& other, Op op);
  template <class Op>
  void CombineValue(const T& value, Op op);

  template <class U>
  friend class pwArrayND;

  T* Data;  // the element at index (0, ..., 0); 0 without storage
};

#include "pwArrayNDImpl.h"

extern template class PW_EXPORT pwArrayND<unsigned char>;
extern template class PW_EXPORT pwArrayND<short>;
extern template class PW_EXPORT pwArrayND<unsigned short>;
extern template class PW_EXPORT pwArrayND<int>;
extern template class PW_EXPORT pwArrayND<unsigned int>;
extern template class PW_EXPORT pwArrayND<float>;
extern template class PW_EXPORT pwArrayND<double>;
