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
// access is unchecked.
//
// This file holds the storage of the class: construction, the block
// primitives, the whole-array resets, copying and assignment, windows,
// wrapping and the private copy. Plain elements (arithmetic types, pointers,
// records of doubles) are never initialised here; class elements are
// default-constructed in new blocks.
#pragma once

#include <stdint.h>

#include "pwBase.h"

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
  void SetMem(void* p) override {
    if (p == GetMem()) return;
    if (p) pwIncMemRef(p);  // before anything changes: p may be no block
    T* old = static_cast<T*>(GetMem());
    InitMem(p);
    pwDeleteWithRef(old);
  }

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
    T* block;
    pwNewWithRef(block, n);
    Data = block;
    Length = n;
    InitMem(block);
  }

  // Gives back the block reference; data pointer and length stay.
  void Free() {
    T* block = static_cast<T*>(GetMem());
    FreeMem();
    pwDeleteWithRef(block);
  }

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

  // ---- windows and wrapping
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
    uintptr_t t = reinterpret_cast<uintptr_t>(to), f = reinterpret_cast<uintptr_t>(from);
    if (t > f && t < f + static_cast<uintptr_t>(n) * sizeof(T)) {
      for (int i = n - 1; i >= 0; --i) to[i] = from[i];
    } else {
      for (int i = 0; i < n; ++i) to[i] = from[i];
    }
  }

  T* Data;     // element 0: inside the block, in caller memory, or null
  int Length;  // number of elements
};
