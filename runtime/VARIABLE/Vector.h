// Vector: the ordered, growable array of values, and the heap object that
// gives one to a value.
//
// A `Vector` is a dimension and a heap array of exactly that many `Variable`
// records (no spare capacity, one reallocation per change of dimension; new
// elements are all-zero, i.e. empty). The array is null exactly when the
// dimension is 0. A vector owns its elements' contents and copies deeply.
//
// Because an element may own a heap object whose `self` designates the
// element, every operation that moves the array re-points those `self`
// fields, and every operation that reads a value which may lie inside the
// array being resized locates it again afterwards. Releasing an element can
// run script code (a destructor) that changes this very vector, so an element
// is always taken out of its slot before it is released, and release loops
// re-read the dimension and restart when it changed.
//
// An index outside the vector is error 8 and yields a process-wide sink value
// that holds a copy of element 0 (or nothing for an empty vector): a read sees
// element 0's value, while a write after the error lands in the sink and
// never destroys data. The sink is reset on every out-of-range access.
//
// Dimensions come from scripts, so they are checked: a negative dimension is
// error 88 and one whose array would not fit a 32-bit byte count is error 1;
// either leaves the vector unchanged (a constructor gives dimension 0).
//
// `VVector` is the heap object of a Vector value (type 1024, class ID 1),
// padded to the common size of the instance group so that it can be rebuilt
// in place as a script object.
#pragma once

#include <stdint.h>

#include "Object.h"

// The largest dimension whose element array still has a byte count that the
// run-time heap accepts (a positive 32-bit int).
enum : int32_t { kMaxVectorDim = 0x7FFFFFFF / (int32_t)sizeof(Variable) };

class Vector {
 public:
  explicit Vector(int32_t n = 0);
  Vector(const Vector& other);
  Vector& operator=(const Vector& other) = delete;
  ~Vector() { Clear(); }

  void Clear();
  void SetVector(int32_t n);
  Variable& operator[](int32_t i) {
    return (i >= 0 && i < Dim) ? Elements[i] : OutOfVector();
  }
  Variable* GetArray() const { return Elements; }
  int32_t GetDim() const { return Dim; }
  void Copy(const Vector& other);
  void Move(Vector& other);
  int Compare(const Vector& other) const;
  int Equal(const Vector& other) const;
  int operator==(const Vector& other) const { return Equal(other); }
  int NotEqual(const Vector& other) const { return !Equal(other); }
  int operator!=(const Vector& other) const { return !Equal(other); }
  int operator<(const Vector& other) const;
  int operator<=(const Vector& other) const;
  int operator>(const Vector& other) const;
  int operator>=(const Vector& other) const;
  int32_t vConcat(Variable& value);
  int32_t vMoveConcat(Variable& value);
  int32_t vInsert(Variable& value, int32_t position, int move);
  int32_t vInsertElem(Variable& value, int32_t position, int move);
  int32_t vReplace(Variable& value, int32_t position, int move);
  int32_t vRemove(int32_t position, int32_t count);

  // Whether n is a dimension an array can have; reports error 88 or 1 when
  // it is not.
  static bool AcceptDim(int32_t n);

 protected:
  Variable& OutOfVector();

 private:
  void ReleaseFrom(int32_t first);
  void FreeArray();

  int32_t Dim;          // number of elements
  Variable* Elements;   // Dim values on the run-time heap; null when Dim is 0

  // Generated native code indexes the elements at these offsets.
  friend class RNative;
};

// The editing algorithms of vectors, written once over the three operations
// that both a `Vector` and a heap object offer (GetDim, GetArray, SetVector).
// The value code so applies them to a Vector value's `Vector` and, through
// the object's virtual operations, to the vector part of a script object.
// Instantiated for `Vector` and `Object`.
struct VectorEdit {
  template <class Store> static int32_t Concat(Store& store, Variable& value, int move);
  template <class Store> static int32_t Insert(Store& store, Variable& value, int32_t position, int move);
  template <class Store> static int32_t InsertElem(Store& store, Variable& value, int32_t position, int move);
  template <class Store> static int32_t Replace(Store& store, Variable& value, int32_t position, int move);
  template <class Store> static int32_t Remove(Store& store, int32_t position, int32_t count);
};

class VVector : public Object {
 public:
  explicit VVector(Variable* self) : Object(nullptr, self) {}
  VVector(const VVector& other, Variable* self) : Object(nullptr, self), Elems(other.Elems) {}
  VVector(const Vector& other, Variable* self) : Object(nullptr, self), Elems(other) {}
  VVector(int32_t n, Variable* self) : Object(nullptr, self), Elems(n) {}
  VVector(const VVector& other) = default;
  // Copies every field as it is, the element array included: for moving a
  // whole object's contents, never between two live objects.
  VVector& operator=(const VVector& other);
  ~VVector() override;

  int IsVector() const override { return 1; }
  Variable* GetArray() override { return Elems.GetArray(); }
  int32_t GetDim() const override { return Elems.GetDim(); }
  Variable* _GetArray() const { return Elems.GetArray(); }
  int32_t _GetDim() const { return Elems.GetDim(); }
  Variable& operator[](int32_t index) override { return Elems[index]; }
  void SetVector(int32_t dimension) override { _SetVector(dimension); }
  virtual void _SetVector(int32_t dimension) { Elems.SetVector(dimension); }
  void Copy(const VVector& other) { Elems.Copy(other.Elems); }
  int Compare(const VVector& other) const { return Elems.Compare(other.Elems); }
  int Equal(const VVector& other) const { return Elems.Equal(other.Elems); }
  int NotEqual(const VVector& other) const { return Elems.NotEqual(other.Elems); }
  int operator<(const VVector& other) const { return Elems < other.Elems; }
  int operator<=(const VVector& other) const { return Elems <= other.Elems; }
  int operator>(const VVector& other) const { return Elems > other.Elems; }
  int operator>=(const VVector& other) const { return Elems >= other.Elems; }
  Vector& GetVector() { return Elems; }

 protected:
  void _Clear() override;

 private:
  Vector Elems;  // the elements
  friend class RNative;  // generated native code reads Elems at its offset
  // Pads the object to the common size of the instance group.
  char Reserve[kInstanceObjectSize - sizeof(Object) - sizeof(Vector)];
};

static_assert(sizeof(VVector) == kInstanceObjectSize, "VVector has the size of the instance group");
