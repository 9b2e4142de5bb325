// pwSimpleArray<T>: the library's one-dimensional array, a length and a
// pointer to elements that live in one of five ways:
//
//   empty     no block, data pointer null, length 0
//   owning    holds its reference-counted block alone (count 1), data at its start
//   shared    its block has other holders too
//   window    holds a reference to another array's block, data inside it
//   wrapping  no block, data in caller memory that the array never frees
//             or reallocates
//
// The block pointer (pwPArray) and the data pointer differ exactly for
// windows and wrapping arrays. There is no capacity: every change of length
// makes a block of exactly the new length, and the last holder of a block
// destroys its class-type elements and frees it (pwDeleteWithRef). Element
// access is unchecked; the editing operations check their positions.
//
// The one rule that the length-changing operations keep is that they never
// write the storage they leave: a shared block, the array a window views and
// wrapped memory look afterwards as they looked before. So each of them
// builds the complete new block first (pwBlockBuilder), copy-constructing the
// kept elements straight into their final places, and only then gives back
// the old one.
// That order also keeps a source alive that views this array's own elements.
// What writes in place does so on purpose: assignment between equal lengths,
// Fill, the rotations, InverseOrder and Replace by as many elements as it
// removes.
//
// Plain elements (arithmetic types, pointers, records of doubles) are never
// initialised here. Class elements are default-constructed in new blocks,
// copy-constructed when kept across a change of length, and receive new
// values by their assignment; the rotations and InverseOrder relocate them
// as raw bytes, since no element type of the library points into itself.
#pragma once

#include <stdint.h>
#include <string.h>

#include <new>

#include "pwBase.h"
#include "pwOverlap.h"

template <class T>
class pwSimpleArray : public pwPArray {
 public:
  // Empty.
  pwSimpleArray() : Data(0), Length(0) {}
  // Owning n elements; n <= 0 throws (an empty array is made without n).
  explicit pwSimpleArray(int n) : Data(0), Length(0) { pwSimpleArray::New(n); }
  // Owning n elements, each assigned the value; n <= 0 throws.
  pwSimpleArray(int n, const T& value) : Data(0), Length(0) {
    pwSimpleArray::New(n);
    Fill(value);
  }
  // Always a copy that owns its elements, also of a window or a wrapping
  // array; a source without elements gives an empty array.
  pwSimpleArray(const pwSimpleArray& src) : pwPArray(), Data(0), Length(0) {
    if (!src.Data || src.Length <= 0) return;
    T* block = NewCopy(src.Data, src.Length);
    Data = block;
    Length = src.Length;
    InitMem(block);
  }
  ~pwSimpleArray() override { Free(); }

  // An empty source empties the array. A source of another length gives the
  // array a new block of that length. With equal lengths the elements are
  // written into the current storage: through a window into the viewed
  // array, into a shared block, into wrapped memory.
  pwSimpleArray& operator=(const pwSimpleArray& src) {
    if (this == &src) return *this;
    if (!src.Data || src.Length <= 0) {
      Clear();
    } else if (src.Length != Length) {
      // The old block goes only after the new one is filled: the source may
      // view this array's elements without a reference of its own.
      T* old = static_cast<T*>(GetMem());
      T* oldData = Data;
      int oldLength = Length;
      FreeMem();
      try {
        New(src.Length);
      } catch (...) {
        InitMem(old);
        Data = oldData;
        Length = oldLength;
        throw;
      }
      try {
        AssignElements(Data, src.Data, Length);
      } catch (...) {
        pwDeleteWithRef(old);
        throw;
      }
      pwDeleteWithRef(old);
    } else {
      AssignElements(Data, src.Data, Length);
    }
    return *this;
  }

  // ---- virtual operations of pwPArray
 protected:
  // Takes a reference to block p (a data pointer of pwNewWithRef, or 0) and
  // gives back the current one; data pointer and length stay.
  void SetMem(void* p) override { HoldBlock<T>(p); }

 public:
  void* Pointer() const override { return Data; }
  int PositiveLength() const override { return Length; }
  int NegativeLength() const override { return 0; }
  int GetSizeOfType() const override { return sizeof(T); }
  // A shared, viewed or wrapped array gets a block of its own holding its
  // elements; the memory it referred to is left as it was.
  void Copy() override {
    if (!IsShared() || !Data) return;
    T* block = Length > 0 ? NewCopy(Data, Length) : 0;
    Free();
    InitMem(block);
    Data = block;
    if (!block) Length = 0;
  }

 protected:
  // The 28th slot: a new owning block of n elements (n <= 0 throws). The
  // previous block is not released; callers release it first. Nothing
  // changes when it throws.
  virtual void New(int n) {
    Data = NewBlock<T>(n);
    Length = n;
  }

  // Gives back the block reference; data pointer and length stay.
  void Free() { ReleaseBlock<T>(); }

 public:
  // ---- whole-array resets
  // The current length: nothing at all. Otherwise the contents go; 0 leaves
  // the array empty, any other n makes an owning block (n < 0 throws and
  // leaves the array empty).
  void Init(int n) {
    if (n == Length) return;
    Set(n);
  }
  // As Init, but always a new block.
  void Set(int n) {
    Clear();
    if (n != 0) New(n);
  }
  // A new owning block of n elements, each assigned the value; n <= 0
  // throws and leaves the array empty.
  void Set(int n, const T& value) {
    T copy(value);  // the value may be one of the elements that go
    Clear();
    New(n);
    Fill(copy);
  }
  void Clear() {
    SetMem(0);
    Data = 0;
    Length = 0;
  }
  void RemoveAll() { Clear(); }
  void clear() { Clear(); }

  // Every element assigned the value, in the current storage.
  void Fill(const T& value) {
    for (int i = 0; i < Length; ++i) Data[i] = value;
  }

  // ---- windows, wrapping, moving
  // A view of n elements of src from start, holding a reference to src's
  // block (none when src wraps memory); src may be this array.
  void SetSubWindow(const pwSimpleArray& src, int start, int n) {
    if (start < 0 || n < 0 || n > src.Length - start) throw BadParameters("pwSimpleArray<T>::Set : out of range.");
    T* data = src.Data + start;
    SetMem(src.GetMem());
    Data = data;
    Length = n;
  }
  // Wraps n elements of caller memory; a negative n throws.
  void SetDirectly(T* memory, int n) {
    if (n < 0) throw BadParameters("pwNewWithRef : n <= 0 ");
    Free();
    Data = memory;
    Length = n;
  }
  // Takes over src's elements, storage mode and block reference; src is left
  // empty. No element is copied and the block's count ends where it began.
  void Move(pwSimpleArray& src) {
    if (&src == this) return;
    Free();
    InitMem(src.GetMem());
    Data = src.Data;
    Length = src.Length;
    src.FreeMem();
    src.Data = 0;
    src.Length = 0;
  }
  // Exchanges contents, storage modes and block references; no count changes.
  void swap(pwSimpleArray& other) {
    void* block = GetMem();
    InitMem(other.GetMem());
    other.InitMem(block);
    T* data = Data;
    Data = other.Data;
    other.Data = data;
    int length = Length;
    Length = other.Length;
    other.Length = length;
  }

  // ---- changes of length
  // Keeps the first min(length, n) elements; new plain elements are unset,
  // new class elements default-constructed. n equal to the length changes
  // nothing (a shared block stays shared); n < 0 throws.
  void ReSet(int n) {
    if (n == Length) return;
    if (n < 0) throw BadParameters("pwNewWithRef : n <= 0 ");
    if (n == 0) {
      Clear();
      return;
    }
    int keep = n < Length ? n : Length;
    pwBlockBuilder<T> block(n);
    block.CopyFrom(Data, keep);
    block.AddDefault(n - keep);
    Adopt(block, n);
  }
  void resize(int n) { ReSet(n); }

  // Appends a copy of x (which may have been an element of this array).
  void Concat(T x) {
    int n = LengthPlus(1);
    pwBlockBuilder<T> block(n);
    block.CopyFrom(Data, Length);
    block.AddDefault(1);
    block[n - 1] = x;
    Adopt(block, n);
  }
  void push_back(const T& v) { Concat(v); }
  // Appends src's elements; src may be this array, which then doubles. An
  // empty src changes nothing, not even the block.
  void Concat(const pwSimpleArray& src) {
    int added = src.Length;
    if (added <= 0) return;
    int n = LengthPlus(added);
    pwBlockBuilder<T> block(n);
    block.CopyFrom(Data, Length);
    block.AddDefault(added);
    for (int i = 0; i < added; ++i) block[Length + i] = src.Data[i];
    Adopt(block, n);
  }

  // Puts value before the element at index (the length appends) and returns
  // index; any other index throws.
  int Insert(T value, int index) {
    if (index < 0 || index > Length) throw BadParameters("Out of range");
    int n = LengthPlus(1);
    pwBlockBuilder<T> block(n);
    block.CopyFrom(Data, index);
    block.AddDefault(1);
    block.CopyFrom(Data + index, Length - index);
    block[index] = value;
    Adopt(block, n);
    return index;
  }
  void push_front(const T& v) { Insert(v, 0); }
  // The address of the inserted element; pos outside begin() .. end() throws.
  T* insert(T* pos, const T& v) {
    int i = Length > 0 ? static_cast<int>(pos - Data) : (pos == Data ? 0 : -1);
    Insert(v, i);
    return Data + i;
  }

  // Drops the element at index; an index outside the elements throws. The
  // elements are made private first, so the kept class elements share
  // nothing with those another holder still sees.
  void Remove(int index) {
    if (Length < 1 || index < 0 || index >= Length) throw BadParameters("Out of range");
    Copy();
    if (Length == 1) {
      Clear();
      return;
    }
    int n = Length - 1;
    pwBlockBuilder<T> block(n);
    block.CopyFrom(Data, index);
    block.CopyFrom(Data + index + 1, n - index);
    Adopt(block, n);
  }
  // The address of the element now at pos (end() after the last, null when
  // the array became empty); pos outside the elements throws.
  T* erase(T* pos) {
    if (Length <= 0 || pos < Data || pos >= Data + Length) throw BadParameters("Out of range");
    int i = static_cast<int>(pos - Data);
    Remove(i);
    return Length > 0 ? Data + i : 0;
  }
  void pop_front() {
    if (Length <= 0) throw BadParameters("Out of range");
    Remove(0);
  }
  // An empty array is left as it is.
  void RemoveLast() {
    if (Length > 0) ReSet(Length - 1);
  }
  void pop_back() { RemoveLast(); }

  // Puts src's elements in place of the count elements from start. With
  // count equal to src's length the elements are assigned in the current
  // storage; otherwise the result is a new block. A range outside the array
  // throws.
  void Replace(int start, int count, const pwSimpleArray& src) {
    if (start < 0 || count < 0 || count > Length - start) throw BadParameters("pwSimpleArray<T>::Replace: Out of Range");
    int added = src.Length;
    if (added == count) {
      AssignElements(Data + start, src.Data, added);
      return;
    }
    int n = LengthPlus(added - count);
    if (n == 0) {
      Clear();
      return;
    }
    int tail = start + count;
    pwBlockBuilder<T> block(n);
    block.CopyFrom(Data, start);
    block.AddDefault(added);
    block.CopyFrom(Data + tail, Length - tail);
    for (int i = 0; i < added; ++i) block[start + i] = src.Data[i];
    Adopt(block, n);
  }

  // ---- reordering in place (windows, shared blocks and wrapped memory are
  // reordered where they lie). Element i moves to (i + r) mod length for
  // r = shift % length; a shift whose remainder is 0 or negative, or an empty
  // array, changes nothing.
  void CycleRightShift(int shift) {
    if (Length <= 0) return;
    int r = shift % Length;
    if (r <= 0) return;
    Rotate(Length - r);
  }
  // Element i moves to (i - r) mod length, with r as above.
  void CycleLeftShift(int shift) {
    if (Length <= 0) return;
    int r = shift % Length;
    if (r <= 0) return;
    Rotate(r);
  }
  void InverseOrder() {
    for (int j = 0, k = Length - 1; j < k; ++j, --k) {
      // As bytes: an element type whose copies share storage (a matrix) would
      // otherwise end with both places holding one value.
      unsigned char held[sizeof(T)];
      memcpy(held, static_cast<void*>(Data + j), sizeof(T));
      memcpy(static_cast<void*>(Data + j), static_cast<const void*>(Data + k), sizeof(T));
      memcpy(static_cast<void*>(Data + k), held, sizeof(T));
    }
  }

  // ---- sub-ranges: copies that own their elements, whatever the source is
  pwSimpleArray Left(int n) const {
    if (n < 1 || n > Length) throw BadParameters("pwSimpleArray<T>::Left: Out of Range");
    return CopyOf(0, n);
  }
  pwSimpleArray Right(int n) const {
    if (n < 1 || n > Length) throw BadParameters("pwSimpleArray<T>::Right: Out of Range");
    return CopyOf(Length - n, n);
  }
  pwSimpleArray Mid(int start, int n) const {
    // n > Length - start rather than start + n > Length: a large n must not wrap.
    if (start < 0 || n < 1 || n > Length - start) throw BadParameters("pwSimpleArray<T>::Mid: Out of Range");
    return CopyOf(start, n);
  }

  // ---- size queries
  int Len() const { return Length; }
  int size() const { return Length; }
  int Range() const { return Length; }
  bool empty() const { return Length == 0; }

  // ---- element access, unchecked
  T* GetPointer() const { return Data; }
  // The data pointer alone; block pointer and length stay.
  void SetPointer(T* p) { Data = p; }
  T* begin() { return Data; }
  T* end() { return Data + Length; }
  const T* begin() const { return Data; }
  const T* end() const { return Data + Length; }
  T& front() { return Data[0]; }
  const T& front() const { return Data[0]; }
  T& back() { return Data[Length - 1]; }
  const T& back() const { return Data[Length - 1]; }
  T& operator[](int i) { return Data[i]; }
  const T& operator[](int i) const { return Data[i]; }
  T& Last() const { return Data[Length - 1]; }
  T& X() { return Data[0]; }
  const T& X() const { return Data[0]; }
  T& Y() { return Data[1]; }
  const T& Y() const { return Data[1]; }

 protected:
  // A new block of n elements (count 1) assigned from src.
  static T* NewCopy(const T* src, int n) {
    T* block;
    pwNewWithRef(block, n);
    try {
      for (int i = 0; i < n; ++i) block[i] = src[i];
    } catch (...) {
      pwDeleteWithRef(block);
      throw;
    }
    return block;
  }

  // Element-wise assignment that gives the source's values also when two
  // windows of one block overlap.
  static void AssignElements(T* to, const T* from, int n) {
    pwEachPair(to, from, n, [](T& element, const T& value) { element = value; });
  }

  T* Data;     // element 0: inside the block, in caller memory, or null
  int Length;  // number of elements

 private:
  // Makes the finished block this array's storage of n elements; its first
  // reference comes from SetMem, which gives back the old block.
  void Adopt(pwBlockBuilder<T>& block, int n) {
    T* elements = block.Release();
    Data = elements;
    Length = n;
    SetMem(elements);
  }

  // The length after adding `added` elements (negative: removing); a length
  // beyond an int could never be allocated.
  int LengthPlus(int added) const {
    int64_t n = static_cast<int64_t>(Length) + added;
    if (n > INT32_MAX) throw pwErrNoMemory(UINT32_MAX);
    return static_cast<int>(n);
  }

  // Moves the first `front` elements behind the others, as raw bytes through
  // a buffer allocated before anything moves.
  void Rotate(int front) {
    size_t frontBytes = static_cast<size_t>(front) * sizeof(T);
    size_t restBytes = static_cast<size_t>(Length - front) * sizeof(T);
    void* held = pwMalloc(static_cast<unsigned int>(frontBytes));
    unsigned char* bytes = reinterpret_cast<unsigned char*>(Data);
    memcpy(held, bytes, frontBytes);
    memmove(bytes, bytes + frontBytes, restBytes);
    memcpy(bytes + restBytes, held, frontBytes);
    pwFree(held);
  }

  // An owning copy of n elements from start.
  pwSimpleArray CopyOf(int start, int n) const {
    pwSimpleArray copy;
    T* block = NewCopy(Data + start, n);
    copy.Data = block;
    copy.Length = n;
    copy.InitMem(block);
    return copy;
  }
};

// The instances that numerix exports for the arithmetic element types; those
// for pwComplex and pwVec2 are declared with pwArray<T>.
extern template class PW_EXPORT pwSimpleArray<char>;
extern template class PW_EXPORT pwSimpleArray<unsigned char>;
extern template class PW_EXPORT pwSimpleArray<short>;
extern template class PW_EXPORT pwSimpleArray<unsigned short>;
extern template class PW_EXPORT pwSimpleArray<int>;
extern template class PW_EXPORT pwSimpleArray<float>;
extern template class PW_EXPORT pwSimpleArray<double>;
