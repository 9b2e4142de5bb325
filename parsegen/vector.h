// vector<T>: the engine's growable array.
//
// Four 32-bit fields: the growth step, the buffer, the capacity and the used
// length, with every slot from the length up to the capacity zero. The array
// grows linearly, one step before it is full, so one slot stays free after
// every addition. Elements move with raw memory moves; class elements (texts,
// records of containers) are copied deeply when added or copied and are
// destroyed only by `SetLength`, `Free`, `DestroyTail` and the destructor.
// A vector created with step 0 (the 256 transitions of an automaton state)
// has a fixed size and is never meant to grow. The container templates of
// the engine live in namespace parsegen, apart from std's of the same names.
#pragma once

#include <stdint.h>
#include <string.h>

#include "container_memory.h"
#include "exception_base.h"

namespace parsegen {

template <class T>
class vector {
 public:
  class class_exception : public exception_base {
   public:
    explicit class_exception(int32_t code) : exception_base(code) {}
    const char* GetMessageText() const override {
      static const char* const texts[] = {"out of vector range", "out of memory"};
      return CodeMessage(code, texts, 2);
    }
  };

  // A vector without a buffer; the first addition allocates one.
  explicit vector(int32_t growthStep = 8) : step(growthStep), data(nullptr), capacity(0), length(0) {}

  vector(const vector& source) : step(source.step), data(nullptr), capacity(0), length(0) {
    CopyFrom(source);
  }

  vector& operator=(const vector& other) {
    if (this == &other) return *this;
    vector copy(other);
    Swap(copy);
    return *this;
  }

  ~vector() { Free(); }

  // Makes a bufferless vector hold n zero elements.
  void Alloc(int32_t n, int32_t newStep) {
    Free();
    step = newStep;
    int32_t used = n > 0 ? n : 0;
    int32_t room = step > used ? step : used;
    T* block = container_memory::AllocateZero<T>(room);
    if (!block) throw class_exception(2);
    data = block;
    capacity = room;
    length = used;
  }

  // Appends a copy of x (x may be an element of this vector); answers the
  // new length.
  int32_t Add(const T& x) {
    container_memory::Staged<T> copy(x);
    if (!data || length + 1 >= capacity) {
      int32_t grown = capacity + step;
      // A fixed or zero-filled vector still gets room for the new element.
      if (grown <= length) grown = length + 8;
      Grow(grown);
    }
    copy.MoveTo(data + length);
    return ++length;
  }

  // Shortens to n, destroying the dropped elements, or (n beyond the length)
  // resizes the buffer to n elements without changing the length.
  void SetLength(int32_t n) {
    if (data && n <= length) {
      int32_t from = n > 0 ? n : 0;
      container_memory::Destroy(data + from, length - from);
      length = from;
      return;
    }
    Grow(n);
  }

  T& At(int32_t i) {
    if (i < 0 || i >= length) throw class_exception(1);
    return data[i];
  }
  const T& At(int32_t i) const {
    if (i < 0 || i >= length) throw class_exception(1);
    return data[i];
  }

  void Free() {
    if (data) container_memory::DestroyOnly(data, length);
    container_memory::Release(data);
    data = nullptr;
    capacity = 0;
    length = 0;
  }

  // Drops the last k elements (a stack pop of plain elements).
  void DropLast(int32_t k) {
    if (!data || k <= 0) return;
    int32_t keep = length - k > 0 ? length - k : 0;
    container_memory::Destroy(data + keep, length - keep);
    length = keep;
  }

  // Releases what the last k elements own without changing the length; the
  // caller zeroes those slots and sets the length next.
  void DestroyTail(int32_t k) {
    if (!data || k <= 0) return;
    int32_t from = length - k > 0 ? length - k : 0;
    container_memory::DestroyOnly(data + from, length - from);
  }

  // Copies n elements behind the last one, into room the caller has made
  // (it sizes the buffer first); refuses (code 1) rather than write past it.
  void AppendRaw(const T* elements, int32_t n) {
    if (n <= 0) return;
    if (!data || n > capacity - length) throw class_exception(1);
    container_memory::CopyInto(data + length, elements, n);
    length += n;
  }

  int32_t Length() const { return length; }
  int32_t Capacity() const { return capacity; }
  int32_t Step() const { return step; }
  T* Data() { return data; }
  const T* Data() const { return data; }

  void Swap(vector& other) {
    vector_fields_swap(step, other.step);
    vector_fields_swap(data, other.data);
    vector_fields_swap(capacity, other.capacity);
    vector_fields_swap(length, other.length);
  }

 private:
  template <class F>
  static void vector_fields_swap(F& a, F& b) {
    F t = a;
    a = b;
    b = t;
  }

  void CopyFrom(const vector& source) {
    int32_t room = source.capacity > source.length ? source.capacity : source.length;
    T* block = container_memory::AllocateZero<T>(room);
    if (!block) throw class_exception(2);
    try {
      container_memory::CopyInto(block, source.data, source.length);
    } catch (...) {
      container_memory::Release(block);
      throw;
    }
    data = block;
    capacity = room;
    length = source.length;
  }

  // Resizes the buffer to n elements (never below the length), keeping the
  // elements and zeroing the added slots.
  void Grow(int32_t n) {
    if (n < length) n = length;
    T* resized = container_memory::Resize<T>(data, data ? capacity : 0, n);
    if (!resized) throw class_exception(2);
    data = resized;
    capacity = n;
  }

  int32_t step;      // growth increment in elements
  T* data;           // capacity elements, or null
  int32_t capacity;  // elements the buffer holds
  int32_t length;    // elements in use; all slots from here on are zero
};

}  // namespace parsegen
