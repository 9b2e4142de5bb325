// GuiString: the GUI's narrow growable text and the exceptions of its
// string and set templates.
//
// string_t keeps a buffer from the run time's heap (HMALLOC, HREALLOC,
// HFREE), so a text can be handed to or taken from the run time. The buffer
// always has one byte more than the capacity and every byte from the
// length to the capacity is 0, so the data is always a terminated text. The
// growth step `block` is 8 for every string the GUI makes; growing by
// appending asks for block + length + count characters at once, so that a
// run of appends reallocates seldom.
//
// Failures are exceptions: class_exception with code 1 "out of string
// range" or 2 "out of memory"; set_exception for the set template ("Out of
// set range", "Out of memory", "Iterator out of set range"). Their message
// texts are built in one process-wide buffer that the next message
// overwrites. A bound script method lets them reach the run time's guard
// around native calls (error 81); the window procedures catch them at their
// boundary, since no guard of the run time is on that path.
#pragma once

#include <stdint.h>
#include <string.h>

#include "ZelkHeap.h"

// The base of the GUI's exceptions: one virtual operation, the message.
class exception_base {
 public:
  virtual ~exception_base() {}
  virtual const char* message() const;
};

// The string template's exception.
class class_exception : public exception_base {
 public:
  enum : int32_t { OUT_OF_RANGE = 1, OUT_OF_MEMORY = 2 };
  explicit class_exception(int32_t c) : code(c) {}
  const char* message() const override;
  int32_t code;
};

// The set template's exception.
class set_exception : public exception_base {
 public:
  enum : int32_t { OUT_OF_RANGE = 1, OUT_OF_MEMORY = 2, ITERATOR_OUT_OF_RANGE = 3 };
  explicit set_exception(int32_t c) : code(c) {}
  const char* message() const override;
  int32_t code;
};

template <class C>
class string_t {
 public:
  // A string of `n` zero characters (a negative n counts as 0), capacity at
  // least `step`.
  explicit string_t(int32_t n = 0, int32_t step = 8) : block(step) {
    if (n < 0) n = 0;
    capacity = block > n ? block : n;
    data = Allocate(capacity);
    length = n;
  }
  // A copy of `count` characters of `source` from `start` (a negative start
  // counts as 0; a negative count takes the rest of the source); block and
  // capacity as the source's.
  string_t(const string_t& source, int32_t start, int32_t count) : block(source.block) {
    capacity = source.capacity;
    data = Allocate(capacity);
    if (start < 0) start = 0;
    if (start > source.length) start = source.length;
    if (count < 0 || count > source.length - start) count = source.length - start;
    if (count > capacity) count = capacity;
    if (count > 0) memcpy(data, source.data + start, static_cast<size_t>(count) * sizeof(C));
    length = count;
  }
  string_t(const string_t& source) : string_t(source, 0, -1) {}
  string_t& operator=(const string_t& source) {
    if (this != &source) assign(source.c_str());
    return *this;
  }
  ~string_t() { free(); }

  // Frees the old buffer and takes a copy of the text (null counts as
  // empty); capacity the larger of 8 and the text's length.
  string_t& assign(const C* text) {
    const int32_t n = text ? Length(text) : 0;
    C* fresh = Allocate(n > 8 ? n : 8);  // before the old buffer goes: text may lie in it
    if (n) memcpy(fresh, text, static_cast<size_t>(n) * sizeof(C));
    free();
    data = fresh;
    capacity = n > 8 ? n : 8;
    length = n;
    return *this;
  }
  string_t& operator=(const C* text) { return assign(text); }

  // Appends `count` copies of `c`; answers the new length.
  int32_t append(C c, int32_t count = 1) {
    if (count <= 0) return length;
    if (length + count >= capacity) Grow(block + length + count);
    for (int32_t i = 0; i < count; ++i) data[length + i] = c;
    length += count;
    return length;
  }
  // Appends a text.
  int32_t append(const C* text) {
    const int32_t n = text ? Length(text) : 0;
    if (n == 0) return length;
    if (length + n >= capacity) Grow(block + length + n);
    memcpy(data + length, text, static_cast<size_t>(n) * sizeof(C));
    length += n;
    return length;
  }

  // Sets the length to `n`: shorter clears the characters cut off; reaching
  // the capacity grows it to block + n.
  void resize(int32_t n) {
    if (n < 0) n = 0;
    if (n < length) {
      memset(data + n, 0, static_cast<size_t>(length - n) * sizeof(C));
    } else if (n >= capacity) {
      Grow(block + n);
    }
    length = n;
  }
  // With a buffer and `n` not above the length: truncates to n. Otherwise
  // the buffer becomes exactly n + 1 characters, the length unchanged
  // (cut to n when it would lie beyond).
  void reserve(int32_t n) {
    if (n < 0) n = 0;
    if (data && n <= length) {
      memset(data + n, 0, static_cast<size_t>(length - n) * sizeof(C));
      length = n;
      return;
    }
    Reallocate(n);
    capacity = n;
    if (length > capacity) length = capacity;
  }
  // Returns the buffer to the heap.
  void free() {
    if (data) HFREE(data);
    data = nullptr;
    capacity = 0;
    length = 0;
  }

  // The address of character i; class_exception 1 outside 0 .. length - 1.
  C* at(int32_t i) {
    if (i < 0 || i >= length) throw class_exception(class_exception::OUT_OF_RANGE);
    return data + i;
  }
  const C* c_str() const {
    static const C empty[1] = {0};
    return data ? data : empty;
  }
  C* buffer() { return data; }
  int32_t size() const { return length; }
  int32_t get_capacity() const { return capacity; }
  int32_t get_block() const { return block; }
  // Takes the length from the terminated text now in the buffer (after a
  // caller wrote into it).
  void sync_length() { length = data ? Length(data) : 0; }

 private:
  static int32_t Length(const C* text) {
    int32_t n = 0;
    while (text[n]) ++n;
    return n;
  }
  static C* Allocate(int32_t chars) {
    const int bytes = static_cast<int>((chars + 1) * static_cast<int32_t>(sizeof(C)));
    C* buffer = static_cast<C*>(HMALLOC(bytes));
    if (!buffer) throw class_exception(class_exception::OUT_OF_MEMORY);
    memset(buffer, 0, static_cast<size_t>(bytes));
    return buffer;
  }
  // Reallocates to `chars` + 1 characters, zeroing the new ones.
  void Reallocate(int32_t chars) {
    const int bytes = static_cast<int>((chars + 1) * static_cast<int32_t>(sizeof(C)));
    C* grown = static_cast<C*>(data ? HREALLOC(data, bytes) : HMALLOC(bytes));
    if (!grown) throw class_exception(class_exception::OUT_OF_MEMORY);
    const int32_t old = data ? capacity + 1 : 0;
    if (chars + 1 > old) memset(grown + old, 0, static_cast<size_t>(chars + 1 - old) * sizeof(C));
    grown[chars] = 0;
    data = grown;
  }
  void Grow(int32_t chars) {
    Reallocate(chars);
    capacity = chars;
  }

  int32_t block;     // growth step, 8 for the GUI's strings
  C* data;           // capacity + 1 characters, zero from length on
  int32_t capacity;  // usable characters
  int32_t length;    // characters in use
};

typedef string_t<char> gui_string;
