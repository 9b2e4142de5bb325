// pwArray<T>: the numeric array, a pwSimpleArray<T> of an element type with
// arithmetic (the integer types, float, double, pwComplex, pwVec2) and no
// data of its own.
//
// This file holds its construction and its byte image, the serialized form
// of every numeric array and of pwString:
//
//   [int32 n, little-endian][n elements, each as its little-endian bytes]
//
// without a type tag, alignment or padding; an empty array is the four bytes
// of n = 0. The element types are trivially copyable and the machine is
// little-endian, so each element's image is its memory image (two doubles for
// pwComplex and pwVec2).
#pragma once

#include <stdint.h>
#include <string.h>

#include <type_traits>

#include "pwSimpleArray.h"

template <class T>
class pwArray : public pwSimpleArray<T> {
  static_assert(std::is_trivially_copyable<T>::value, "the byte image copies element memory");

 public:
  pwArray() {}
  explicit pwArray(int n) : pwSimpleArray<T>(n) {}
  pwArray(int n, const T& value) : pwSimpleArray<T>(n, value) {}
  pwArray(const pwArray& src) : pwSimpleArray<T>(src) {}
  ~pwArray() override {}
  pwArray& operator=(const pwArray& src) {
    pwSimpleArray<T>::operator=(src);
    return *this;
  }

  int MemSize() const override { return 4 + ElementBytes(); }

  // Writes the image and returns its length; the buffer holds MemSize bytes.
  int ToMem(unsigned char* buffer) const override {
    int32_t n = this->Length > 0 ? this->Length : 0;
    memcpy(buffer, &n, 4);
    if (n > 0) memcpy(buffer + 4, this->Data, ElementBytes());
    return 4 + ElementBytes();
  }

  // Reads an image and returns the bytes consumed. A count other than the
  // length gives a new block (0: empty; negative: BadParameters, the array
  // left empty); an equal count overwrites the current storage in place.
  // Only the count is checked: the buffer must hold what it announces.
  int FromMem(unsigned char* buffer) override {
    int32_t n;
    memcpy(&n, buffer, 4);
    if (n != this->Length) {
      this->Clear();
      if (n != 0) this->New(n);
    }
    if (this->Length > 0) memcpy(this->Data, buffer + 4, ElementBytes());
    return 4 + ElementBytes();
  }

 private:
  int ElementBytes() const { return this->Length > 0 ? this->Length * static_cast<int>(sizeof(T)) : 0; }
};
