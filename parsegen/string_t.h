// string_t<T>: the engine's growable text of 8- or 16-bit elements.
//
// Four 32-bit fields: the growth step, the buffer, the capacity and the used
// length. The buffer always holds capacity + 1 elements and every slot from
// the length on is zero, so the text is followed by a terminator and can be
// handed out as a C string without copying. Growth is linear (by the step)
// rather than geometric: the engine's texts are short and many, and linear
// growth keeps their footprint close to their size. A string owns its buffer
// alone; copies are deep.
#pragma once

#include <stdint.h>
#include <string.h>

#include "container_memory.h"
#include "exception_base.h"

template <class T>
class string_t {
 public:
  class class_exception : public exception_base {
   public:
    explicit class_exception(int32_t code) : exception_base(code) {}
    const char* GetMessageText() const override {
      static const char* const texts[] = {"out of string range", "out of memory"};
      return CodeMessage(code, texts, 2);
    }
  };

  // A string without a buffer; the first growth allocates one.
  string_t() : step(8), data(nullptr), capacity(0), length(0) {}

  // The text of a zero-terminated source.
  string_t(const T* source) : step(8), data(nullptr), capacity(0), length(0) {
    int32_t n = 0;
    if (source) {
      while (source[n]) ++n;
    }
    Allocate(n > 8 ? n : 8);
    memcpy(data, source, n * sizeof(T));
    length = n;
  }

  // count elements of source from position from (both clamped as the
  // callers expect: from < 0 is 0, count < 0 runs to the end); the step and
  // capacity are the source's.
  string_t(const string_t& source, int32_t from, int32_t count)
      : step(source.step), data(nullptr), capacity(0), length(0) {
    CopyPart(source, from, count);
  }

  string_t(const string_t& source) : step(source.step), data(nullptr), capacity(0), length(0) {
    CopyPart(source, -1, -1);
  }

  ~string_t() { container_memory::Release(data); }

  string_t& operator=(const string_t& other) {
    if (this == &other) return *this;
    T* copy = container_memory::AllocateZero<T>(other.capacity + 1);
    if (!copy) throw class_exception(2);
    if (other.length) memcpy(copy, other.data, other.length * sizeof(T));
    container_memory::Release(data);
    data = copy;
    step = other.step;
    capacity = other.capacity;
    length = other.length;
    return *this;
  }

  // Makes a bufferless string hold n zero elements.
  void Alloc(int32_t n, int32_t newStep) {
    step = newStep;
    int32_t used = n > 0 ? n : 0;
    Allocate(step > used ? step : used);
    length = used;
  }

  // Appends count copies of ch; answers the new length.
  int32_t Append(int32_t count, T ch) {
    if (count <= 0) return length;
    Reserve(count);
    for (int32_t i = 0; i < count; ++i) data[length + i] = ch;
    length += count;
    return length;
  }

  int32_t Append(const string_t& other) {
    int32_t count = other.length;
    if (count <= 0) return length;
    // other may be this string: copy from wherever its buffer is after growth.
    Reserve(count);
    memmove(data + length, other.data, count * sizeof(T));
    length += count;
    return length;
  }

  // Appends count elements from a buffer outside this string.
  int32_t Append(const T* elements, int32_t count) {
    if (count <= 0) return length;
    Reserve(count);
    memcpy(data + length, elements, count * sizeof(T));
    length += count;
    return length;
  }

  // Removes count elements at pos (-1: to the end); a range running past
  // the end removes nothing.
  void Delete(int32_t pos, int32_t count) {
    int32_t p = pos > 0 ? pos : 0;
    if (!data || p >= length) return;
    if (count == -1) {
      container_memory::Zero(data + p, length - p);
      length = p;
      return;
    }
    if (count < 0 || p + count > length) return;
    memmove(data + p, data + p + count, (length - p - count) * sizeof(T));
    container_memory::Zero(data + length - count, count);
    length -= count;
  }

  // Shortens to n, or (n beyond the length) makes room for n elements
  // without changing the length.
  void SetLength(int32_t n) {
    if (n < 0) n = 0;
    if (data && n <= length) {
      container_memory::Zero(data + n, length - n);
      length = n;
      return;
    }
    T* resized = container_memory::Resize<T>(data, data ? capacity + 1 : 0, n + 1);
    if (!resized) throw class_exception(2);
    data = resized;
    capacity = n;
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
    container_memory::Release(data);
    data = nullptr;
    capacity = 0;
    length = 0;
  }

  int32_t Length() const { return length; }
  int32_t Capacity() const { return capacity; }
  int32_t Step() const { return step; }
  // The buffer, or null without one.
  T* Data() { return data; }
  const T* Data() const { return data; }
  // The text as a terminated string, also without a buffer.
  const T* CStr() const {
    static const T empty[1] = {0};
    return data ? data : empty;
  }

  bool Equals(const string_t& other) const {
    return length == other.length && (length == 0 || memcmp(data, other.data, length * sizeof(T)) == 0);
  }

 private:
  // A fresh zeroed buffer of n + 1 elements for a string without one.
  void Allocate(int32_t n) {
    T* block = container_memory::AllocateZero<T>(n + 1);
    if (!block) throw class_exception(2);
    container_memory::Release(data);
    data = block;
    capacity = n;
    length = 0;
  }

  void CopyPart(const string_t& source, int32_t from, int32_t count) {
    int32_t f = from > 0 ? from : 0;
    if (f > source.length) f = source.length;
    if (count < 0 || count > source.length - f) count = source.length - f;
    Allocate(source.capacity > count ? source.capacity : count);
    if (count) memcpy(data, source.data + f, count * sizeof(T));
    length = count;
  }

  // Grows so that count more elements fit with the terminator behind them.
  void Reserve(int32_t count) {
    if (data && length + count < capacity) return;
    int32_t grown = length + count + step;
    if (grown <= length + count) grown = length + count;
    T* resized = container_memory::Resize<T>(data, data ? capacity + 1 : 0, grown + 1);
    if (!resized) throw class_exception(2);
    data = resized;
    capacity = grown;
  }

  int32_t step;      // growth increment in elements
  T* data;           // capacity + 1 elements, or null
  int32_t capacity;  // elements the buffer holds before its terminator slot
  int32_t length;    // elements in use; all slots from here on are zero
};
