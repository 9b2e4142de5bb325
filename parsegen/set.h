// set<T, Cmp>: a sorted array without duplicate keys.
//
// Same four fields as `vector` (step, buffer, capacity, length; unused slots
// zero), kept in the comparator's order and searched by bisection. A sorted
// flat array rather than a tree because the engine's sets are small, are
// compared and hashed as raw bytes (an automaton state is keyed by the bytes
// of its position set, a parser state by its item set), and are rebuilt far
// less often than they are read. Elements are plain values or `pair`s, so
// they are copied and moved bit for bit. Positions are indexes: one past the
// last element is the end position. Like `vector`, `set`, `pair` and the
// two orders live in namespace parsegen.
#pragma once

#include <stdint.h>
#include <string.h>

#include "container_memory.h"
#include "exception_base.h"

namespace parsegen {

// Two members of which only the first is the key in a set.
template <class A, class B>
struct pair {
  A first;
  B second;
};

// The key a set orders by: the element itself, or a pair's first member
// taken as a signed 16-bit number.
template <class T>
inline T set_key(const T& x) {
  return x;
}
template <class A, class B>
inline int16_t set_key(const pair<A, B>& x) {
  return static_cast<int16_t>(x.first);
}

// Ascending order.
struct GrComp {
  template <class T>
  static bool Before(const T& a, const T& b) {
    return set_key(a) < set_key(b);
  }
};

// Descending order.
struct LsComp {
  template <class T>
  static bool Before(const T& a, const T& b) {
    return set_key(b) < set_key(a);
  }
};

template <class T, class Cmp>
class set {
  static_assert(container_memory::Plain<T>::value, "set elements are plain values");

 public:
  class class_exception : public exception_base {
   public:
    explicit class_exception(int32_t code) : exception_base(code) {}
    const char* GetMessageText() const override {
      static const char* const texts[] = {"Out of set range", "Out of memory", "Iterator out of set range"};
      return CodeMessage(code, texts, 3);
    }
  };

  // The result of an insertion: where the element with x's key stands, and
  // whether x was put there.
  struct InsertResult {
    int32_t position;
    bool inserted;
  };

  explicit set(int32_t growthStep = 8) : step(growthStep), data(nullptr), capacity(0), length(0) {
    data = container_memory::AllocateZero<T>(step > 0 ? step : 0);
    if (!data) throw class_exception(2);
    capacity = step > 0 ? step : 0;
  }

  set(const set& source) : step(source.step), data(nullptr), capacity(0), length(0) {
    int32_t room = source.capacity > source.length ? source.capacity : source.length;
    data = container_memory::AllocateZero<T>(room);
    if (!data) throw class_exception(2);
    if (source.length) memcpy(static_cast<void*>(data), source.data, source.length * sizeof(T));
    capacity = room;
    length = source.length;
  }

  set& operator=(const set& other) {
    if (this == &other) return *this;
    set copy(other);
    Swap(copy);
    return *this;
  }

  ~set() { container_memory::Release(data); }

  InsertResult Insert(const T& x) {
    int32_t at = LowerBound(x);
    if (at < length && !Cmp::Before(x, data[at])) return InsertResult{at, false};
    InsertAt(at, x);
    return InsertResult{at, true};
  }

  // Inserts x at a position the caller has found (order not checked).
  int32_t InsertAt(int32_t position, const T& x) {
    if (position < 0 || position > length) throw class_exception(3);
    T value = x;
    if (!data || length >= capacity) {
      if (step <= 0) step = 8;
      Grow(capacity + step);
    }
    memmove(static_cast<void*>(data + position + 1), data + position, (length - position) * sizeof(T));
    data[position] = value;
    ++length;
    return position;
  }

  // Position of the element with x's key, or the end position.
  int32_t Find(const T& x) const {
    int32_t at = LowerBound(x);
    return (at < length && !Cmp::Before(x, data[at])) ? at : length;
  }

  int32_t Erase(int32_t position) {
    if (position < 0 || position >= length) throw class_exception(3);
    memmove(static_cast<void*>(data + position), data + position + 1, (length - position - 1) * sizeof(T));
    --length;
    container_memory::Zero(data + length, 1);
    return position;
  }

  // As vector::SetLength.
  void SetLength(int32_t n) {
    if (data && n <= length) {
      int32_t from = n > 0 ? n : 0;
      container_memory::Zero(data + from, length - from);
      length = from;
      return;
    }
    Grow(n);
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
  const T* Data() const { return data; }

  bool Contains(const T& x) const { return Find(x) < length; }

  // Same elements in the same order (the raw bytes that state tables key).
  bool Equals(const set& other) const {
    return length == other.length && (length == 0 || memcmp(data, other.data, length * sizeof(T)) == 0);
  }

  void Swap(set& other) {
    set_swap(step, other.step);
    set_swap(data, other.data);
    set_swap(capacity, other.capacity);
    set_swap(length, other.length);
  }

 private:
  template <class F>
  static void set_swap(F& a, F& b) {
    F t = a;
    a = b;
    b = t;
  }

  // First position whose element does not come before x.
  int32_t LowerBound(const T& x) const {
    int32_t low = 0, high = length;
    while (low < high) {
      int32_t mid = low + (high - low) / 2;
      if (Cmp::Before(data[mid], x)) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    return low;
  }

  void Grow(int32_t n) {
    if (n < length) n = length;
    T* resized = container_memory::Resize<T>(data, data ? capacity : 0, n);
    if (!resized) throw class_exception(2);
    data = resized;
    capacity = n;
  }

  int32_t step;      // growth increment in elements (0 is taken as 8 on growth)
  T* data;           // capacity elements, or null after Free
  int32_t capacity;  // elements the buffer holds
  int32_t length;    // elements in use, sorted; all slots from here on are zero
};

}  // namespace parsegen
