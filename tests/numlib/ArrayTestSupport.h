// Helpers shared by the array tests: arrays from literal lists, their values
// as vectors, and an element class that counts its live objects.
#pragma once

#include <initializer_list>
#include <vector>

#include "pwSimpleArray.h"

// An owning array holding the values (an empty list gives the empty array).
template <class A, class T>
A MakeArray(std::initializer_list<T> values) {
  A array;
  if (values.size() == 0) return array;
  array.Set(static_cast<int>(values.size()));
  int i = 0;
  for (const T& v : values) array[i++] = v;
  return array;
}

template <class T>
std::vector<T> Values(const pwSimpleArray<T>& array) {
  return std::vector<T>(array.begin(), array.end());
}

// The count word of the block that an array holds.
inline int BlockCount(const pwPArray& array) { return pwGetMemRef(array.GetMem()); }

// A class element: default-constructed as 0, with a virtual destructor, and a
// count of the objects alive so that a test sees each destroyed exactly once.
class Counted {
 public:
  Counted() : Value(0) { ++Live; }
  explicit Counted(int v) : Value(v) { ++Live; }
  Counted(const Counted& other) : Value(other.Value) { ++Live; }
  Counted& operator=(const Counted& other) {
    Value = other.Value;
    return *this;
  }
  virtual ~Counted() { --Live; }
  bool operator==(const Counted& other) const { return Value == other.Value; }

  int Value;
  inline static int Live = 0;
};

inline std::vector<int> CountedValues(const pwSimpleArray<Counted>& array) {
  std::vector<int> values;
  for (const Counted& c : array) values.push_back(c.Value);
  return values;
}

inline pwSimpleArray<Counted> CountedArray(std::initializer_list<int> values) {
  pwSimpleArray<Counted> array;
  if (values.size() == 0) return array;
  array.Set(static_cast<int>(values.size()));
  int i = 0;
  for (int v : values) array[i++] = Counted(v);
  return array;
}
