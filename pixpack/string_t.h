// string_t: a growable byte string on the heap, the output buffer of the
// .Z decoder.
//
// It keeps its bytes, their count and the room allocated; appending grows
// the room to the needed length plus a fixed step, so a long output is
// collected in few reallocations. Failures are thrown as class_exception
// (1: an index outside the string, 2: no memory) and must be caught before
// they could leave a handler; Text() gives the message of a code.
#pragma once

#include <stdint.h>

namespace pixpack {

class class_exception {
 public:
  explicit class_exception(int32_t code) : code(code) {}
  // "out of string range", "out of memory", or "Undefined exception code N."
  const char* Text() const;
  int32_t code;

 private:
  mutable char undefined_[48] = {};
};

class string_t {
 public:
  // `length` zero bytes with room for at least 8, growing by `step`.
  explicit string_t(int32_t length = 0, int32_t step = 1 << 20);
  ~string_t();
  string_t(const string_t&) = delete;
  string_t& operator=(const string_t&) = delete;

  void append(const uint8_t* bytes, int32_t count);
  uint8_t& operator[](int32_t index);
  const uint8_t* data() const { return data_; }
  int32_t length() const { return length_; }

 private:
  void reserve(int64_t room);

  uint8_t* data_ = nullptr;
  int32_t length_ = 0;  // bytes in use
  int32_t room_ = 0;    // bytes allocated, at least length_
  int32_t step_;        // what each growth adds beyond the need
};

}  // namespace pixpack
