// pwVector<TT>, pwColumnVector<TT>, pwLineVector<TT>: the vectors of the
// linear algebra, a strided window on a reference-counted block.
//
// A vector is a data pointer, a length and a stride: element i lies at
// data + i * stride, counted in elements, and the stride may be any value,
// also negative, so a line, a column or a reversed run of a matrix is a vector
// without a copy. Beside the window the vector holds one reference to the
// block it looks into (pwPArray's block pointer), or none when it wraps
// memory it never frees (SetDirectly). Copy construction, return by value,
// transposition and windows (Left, Right, Mid, Set(v, ...)) share the block
// and copy nothing; assignment copies values into the existing storage while
// the length stays, so every vector sharing it sees them; every change of
// length allocates a block of exactly the new length with stride 1 and copies
// the elements out of the old block before letting it go. The trade-off is
// constant-time passing and slicing against O(n) appends: there is no spare
// capacity. The block handling is the one all arrays of numerix share
// (pwPArray's block operations, pwBlockBuilder); element-wise work whose
// operand overlaps the target in another layout reads a private copy of the
// operand (pwSpan tells).
//
// Column and line vectors differ only in the products they take part in;
// storage and element operations live in pwVector. The templates are compiled
// for double, pwComplex and pwTVec3<double> in numerix; their element
// operations are those of the element type (complex arithmetic, or component
// by component for space vectors). Element access is never checked; lengths
// of two operands are, before anything is written ("different length.").
// Block counts are plain integers: a vector and everything sharing its block
// belong to one thread at a time.
#pragma once

#include <stdint.h>

#include "pwBase.h"
#include "pwComplex.h"
#include "pwFixed3.h"
#include "pwOverlap.h"
#include "pwSimpleArray.h"

template <class TT>
class pwMatrix;
template <class TT>
class pwColumnVector;
template <class TT>
class pwLineVector;

template <class TT>
class pwVector : public pwPArray {
 public:
  // A position and the step to the next element; the step is the vector's
  // stride when the iterator was made.
  class iterator {
   public:
    iterator() : Ptr(0), Step(0) {}
    iterator(TT* p, int step) : Ptr(p), Step(step) {}
    TT& operator*() const { return *Ptr; }
    TT* operator->() const { return Ptr; }
    iterator& operator++() {
      Ptr += Step;
      return *this;
    }
    iterator operator++(int) {
      iterator old(*this);
      Ptr += Step;
      return old;
    }
    iterator& operator--() {
      Ptr -= Step;
      return *this;
    }
    iterator operator--(int) {
      iterator old(*this);
      Ptr -= Step;
      return old;
    }
    bool operator==(const iterator& b) const { return Ptr == b.Ptr; }
    bool operator!=(const iterator& b) const { return Ptr != b.Ptr; }
    TT* GetPointer() const { return Ptr; }
    int GetStep() const { return Step; }

   private:
    TT* Ptr;   // the element
    int Step;  // elements to the next one
  };

  class const_iterator {
   public:
    const_iterator() : Ptr(0), Step(0) {}
    const_iterator(const TT* p, int step) : Ptr(p), Step(step) {}
    const_iterator(const iterator& i) : Ptr(i.GetPointer()), Step(i.GetStep()) {}
    const TT& operator*() const { return *Ptr; }
    const TT* operator->() const { return Ptr; }
    const_iterator& operator++() {
      Ptr += Step;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old(*this);
      Ptr += Step;
      return old;
    }
    const_iterator& operator--() {
      Ptr -= Step;
      return *this;
    }
    const_iterator operator--(int) {
      const_iterator old(*this);
      Ptr -= Step;
      return old;
    }
    bool operator==(const const_iterator& b) const { return Ptr == b.Ptr; }
    bool operator!=(const const_iterator& b) const { return Ptr != b.Ptr; }
    const TT* GetPointer() const { return Ptr; }
    int GetStep() const { return Step; }

   private:
    const TT* Ptr;  // the element
    int Step;       // elements to the next one
  };

  // Empty: no block, no elements.
  pwVector();
  // n fresh elements, values unset; n <= 0 throws (an empty vector is made
  // without a length).
  explicit pwVector(int n);
  // A window on the array's elements that shares its block (none when the
  // array wraps memory).
  pwVector(const pwSimpleArray<TT>& a);
  // Shares v's storage: writes through either are seen by both.
  pwVector(const pwVector& v);
  ~pwVector() override;

  // ---- storage
  // Gives up the storage; 0 leaves the vector empty, any other n gives it n
  // fresh elements. A negative n or a failed allocation throws and leaves it
  // empty.
  void Set(int n);
  // Nothing when the length is n already (storage and values kept); else Set.
  void Init(int n);
  // Holds block p (a pwNewWithRef data start, or 0) instead of the current
  // one; the window is not touched. The new reference is taken first, so a
  // p that is no block throws and leaves the vector as it was.
  void SetMem(void* p) override;
  // Wraps caller memory that the vector never frees.
  void SetDirectly(TT* p, int n, int stride);
  // A window of n elements of v from element start, in v's stride, sharing
  // v's block; v may be this vector. The window must lie among v's
  // elements, else BadParameters and nothing changes.
  void SetSubWindow(const pwVector& v, int start, int n);
  void Set(const pwVector& v, int start, int n);
  // The same with a stride of its own, counted in elements in memory; every
  // element of the window must lie within the memory that v spans.
  void Set(const pwVector& v, int start, int n, int stride);
  // dst becomes a window on the first n, the last n, or n elements from
  // start of this vector (dst may be this vector); 0 < n <= length.
  void Left(pwVector& dst, int n) const;
  void Right(pwVector& dst, int n) const;
  void Mid(pwVector& dst, int start, int n) const;
  // Takes over v's storage and window; v is left without elements (its
  // stride stays). Moving a vector onto itself changes nothing.
  void Move(pwVector& v);
  // Makes the vector the only holder of its elements: a shared, viewed or
  // wrapping vector gets a fresh block of stride 1 with the same values.
  void Copy() override;
  // Gives up the storage: no elements, stride 0.
  void Clear();
  void RemoveAll() { Clear(); }
  void clear() { Clear(); }
  // Values into the existing storage when the lengths agree; otherwise fresh
  // storage of v's length (none for an empty v). A source that overlaps the
  // target with another layout is read as it was before the assignment.
  virtual void operator=(const pwVector& v);
  virtual void Fill(const TT& x);

  // ---- length changes: always a fresh block of exactly the new length with
  // stride 1, allocated before the vector changes
  void resize(int m) { Reshape(m); }
  void ReSet(int m) { Reshape(m); }
  // Nothing on an empty vector.
  void RemoveLast();
  void pop_back() { RemoveLast(); }
  void push_back(const TT& x) { Concat(x); }
  void Concat(TT x);
  void push_front(const TT& x) { Insert(x, 0); }
  // x before element i (0 <= i <= length, else BadParameters); returns i.
  int Insert(TT x, int i);
  iterator insert(iterator pos, const TT& x);
  // Removing element 0, element i, the element at pos; an empty vector or a
  // bad index throws "Out of range". The storage becomes private first, so
  // other holders keep all their elements.
  void pop_front() { Remove(0); }
  void Remove(int i);
  iterator erase(iterator pos);
  // v's elements behind this vector's; v may be this vector.
  void Concat(const pwVector& v);

  // ---- element access, unchecked
  int Len() const { return Length; }
  int size() const { return Length; }
  int Range() const { return Length; }
  bool empty() const { return Length == 0; }
  int Tab() const { return Stride; }
  TT* GetPointer() const { return Data; }
  void* Pointer() const override { return Data; }
  TT& operator[](int i) const { return Data[i * Stride]; }
  TT& Last() { return Data[(Length - 1) * Stride]; }
  const TT& Last() const { return Data[(Length - 1) * Stride]; }
  TT& back() { return Last(); }
  const TT& back() const { return Last(); }
  TT& front() { return Data[0]; }
  const TT& front() const { return Data[0]; }
  iterator begin() { return iterator(Data, Stride); }
  iterator end() { return iterator(Data + Length * Stride, Stride); }
  const_iterator begin() const { return const_iterator(Data, Stride); }
  const_iterator end() const { return const_iterator(Data + Length * Stride, Stride); }
  // The elements the window touches from the data pointer upwards, and the
  // (zero or negative) offset of the lowest one.
  int PositiveLength() const override;
  int NegativeLength() const override;
  int GetSizeOfType() const override { return sizeof(TT); }
  // An empty heap vector of this vector's own class, owned by the caller.
  virtual pwVector* NewVector() const;
  // 1 or 0 for the column and line classes; -1 for a plain pwVector.
  virtual int IsColumn() const;
  virtual int IsLine() const;

  // ---- arithmetic in place, element by element in index order
  pwVector& operator+=(const TT& x);
  pwVector& operator-=(const TT& x);
  pwVector& operator*=(const TT& x);
  pwVector& operator/=(const TT& x);
  pwVector& operator+=(const pwVector& v);
  pwVector& operator-=(const pwVector& v);
  pwVector& Mul(const pwVector& v);
  pwVector& Div(const pwVector& v);
  // An element is replaced by v's when v's is smaller (greater) by the
  // element type's order: moduli for pwComplex, all three components for
  // space vectors.
  pwVector& Min(const pwVector& v);
  pwVector& Max(const pwVector& v);

  // The sum of e[i] * v[i] from the first product on (no conjugation); the
  // zero of TT for empty vectors.
  TT ScalarMul(const pwVector& v) const;
  // The root of the sum of e[i] * e[i]: for pwComplex a complex root of the
  // sum of complex squares (a sum of modulus 0 is returned as it is), for
  // space vectors the root of each component's sum.
  TT Norm() const;

  // ---- byte image: [int32 n][n elements without stride], little-endian;
  // element images of 8, 16 (real, imaginary) or 24 bytes (x, y, z)
  int MemSize() const override;
  int ToMem(unsigned char* p) const override;
  // Always fresh storage of stride 1; a negative length throws and leaves
  // the vector empty.
  int FromMem(unsigned char* p) override;

 protected:
  // A fresh block of n elements, stride 1, without giving up the one held
  // (the constructors have none); n <= 0 throws and changes nothing.
  void New(int n);
  // Gives up the block only; the window stays.
  void Free();
  // Becomes the window (data, n, stride) holding a reference to block; the
  // reference is taken before the old one goes, so a window on this
  // vector's own block stays alive.
  void Share(void* block, TT* data, int n, int stride);
  // Replaces the storage by a finished block of n elements, stride 1.
  void Adopt(pwBlockBuilder<TT>& block, int n);
  // Replaces the storage by a fresh block of stride 1 holding v's values,
  // filled before the old storage goes (v may be this vector or view it);
  // v has elements.
  void AdoptCopyOf(const pwVector& v);
  // The length change shared by resize, ReSet, RemoveLast and the appends.
  void Reshape(int m);
  // The vector itself, or a private copy of v in tmp when v's elements lie in
  // this vector's memory in another layout, so that element-wise operations
  // read v as it was.
  const pwVector& Unaliased(const pwVector& v, pwVector& tmp) const;
  void CheckLength(const pwVector& v) const;
  // step(element, x) for every element in index order, x copied first (it
  // may be one of the elements).
  template <class Step>
  pwVector& WithValue(const TT& x, Step step);
  // step(element i, v's element i) for every i after the length check, v
  // read as it was before the first write.
  template <class Step>
  pwVector& WithVector(const pwVector& v, Step step);
  // The bytes the elements span; the vector has elements.
  pwSpan Span() const { return pwSpan(Data, sizeof(TT), Stride, Length); }
  // The element index that an iterator designates, or -1.
  int IndexOf(const TT* p) const;

  TT* Data;    // element 0: inside the block, in wrapped memory, or null
  int Length;  // number of elements
  int Stride;  // elements from one element to the next; 1 in fresh storage

  // Transposition and the matrix's lines and columns make windows on
  // vectors of the other classes.
  friend class pwColumnVector<TT>;
  friend class pwLineVector<TT>;
  template <class U>
  friend class pwMatrix;
};

template <class TT>
class pwColumnVector : public pwVector<TT> {
 public:
  pwColumnVector() {}
  explicit pwColumnVector(int n) : pwVector<TT>(n) {}
  pwColumnVector(const pwSimpleArray<TT>& a) : pwVector<TT>(a) {}
  pwColumnVector(const pwColumnVector& v) : pwVector<TT>(v) {}
  ~pwColumnVector() override;
  pwColumnVector& operator=(const pwColumnVector& v) {
    pwVector<TT>::operator=(v);
    return *this;
  }

  pwVector<TT>* NewVector() const override;
  int IsColumn() const override;
  int IsLine() const override;

  // New vectors, the element on the left; an empty operand throws as the
  // sizing constructor does.
  pwColumnVector operator-(const TT& x) const;
  pwColumnVector operator+(const TT& x) const;
  pwColumnVector operator*(const TT& x) const;
  pwColumnVector operator/(const TT& x) const;
  pwColumnVector operator-(const pwColumnVector& c) const;
  pwColumnVector operator+(const pwColumnVector& c) const;
  // The outer product: a fresh matrix with element (i, j) = e[i] * l[j];
  // empty when either vector is.
  pwMatrix<TT> operator*(const pwLineVector<TT>& l) const;
  // The same storage seen as a line.
  pwLineVector<TT> T() const;
};

template <class TT>
class pwLineVector : public pwVector<TT> {
 public:
  pwLineVector() {}
  explicit pwLineVector(int n) : pwVector<TT>(n) {}
  pwLineVector(const pwSimpleArray<TT>& a) : pwVector<TT>(a) {}
  pwLineVector(const pwLineVector& v) : pwVector<TT>(v) {}
  ~pwLineVector() override;
  pwLineVector& operator=(const pwLineVector& v) {
    pwVector<TT>::operator=(v);
    return *this;
  }

  pwVector<TT>* NewVector() const override;
  int IsColumn() const override;
  int IsLine() const override;

  pwLineVector operator-(const TT& x) const;
  pwLineVector operator+(const TT& x) const;
  pwLineVector operator*(const TT& x) const;
  pwLineVector operator/(const TT& x) const;
  pwLineVector operator-(const pwLineVector& l) const;
  pwLineVector operator+(const pwLineVector& l) const;
  // The scalar product, line elements times column elements.
  TT operator*(const pwColumnVector<TT>& c) const;
  // The line times the matrix: element j = sum over i of e[i] * m(i, j).
  pwLineVector operator*(const pwMatrix<TT>& m) const;
  // The same storage seen as a column.
  pwColumnVector<TT> T() const;
};

extern template class pwVector<double>;
extern template class pwVector<pwComplex>;
extern template class pwVector<pwTVec3<double> >;
extern template class pwColumnVector<double>;
extern template class pwColumnVector<pwComplex>;
extern template class pwColumnVector<pwTVec3<double> >;
extern template class pwLineVector<double>;
extern template class pwLineVector<pwComplex>;
extern template class pwLineVector<pwTVec3<double> >;
