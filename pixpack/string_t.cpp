/*
 * Constructor and append both get their room from reserve, which changes the fields only once
 * realloc has succeeded, so a throwing append leaves the string as it was.
 */
#include "string_t.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace pixpack {

const char* class_exception::Text() const {
  switch (code) {
    case 1:
      return "out of string range";
    case 2:
      return "out of memory";
    default:
      snprintf(undefined_, sizeof undefined_, "Undefined exception code %d.", static_cast<int>(code));
      // The text lies inside the exception object and is gone with it.
      return undefined_;
  }
}

string_t::string_t(int32_t length, int32_t step) : step_(step > 0 ? step : 1) {
  if (length < 0) throw class_exception(1);
  reserve(length < 8 ? 8 : length);
  memset(data_, 0, static_cast<size_t>(room_));
  length_ = length;
}

string_t::~string_t() { free(data_); }

void string_t::reserve(int64_t room) {
  if (room <= room_) return;
  if (room > INT32_MAX) throw class_exception(2);
  uint8_t* grown = static_cast<uint8_t*>(realloc(data_, static_cast<size_t>(room)));
  if (!grown) throw class_exception(2);
  data_ = grown;
  room_ = static_cast<int32_t>(room);
}

void string_t::append(const uint8_t* bytes, int32_t count) {
  if (count <= 0) return;
  // Summed in 64 bits, so a total past INT32_MAX reaches reserve's check instead of wrapping.
  const int64_t need = static_cast<int64_t>(length_) + count;
  // With the default step, a first block of 16384 makes room for 1064960 bytes, and 64 more such
  // blocks fit before the next realloc.
  if (need > room_) reserve(need + step_);
  memcpy(data_ + length_, bytes, static_cast<size_t>(count));
  length_ = static_cast<int32_t>(need);
}

uint8_t& string_t::operator[](int32_t index) {
  if (index < 0 || index >= length_) throw class_exception(1);
  return data_[index];
}

}  // namespace pixpack
