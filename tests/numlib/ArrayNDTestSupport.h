// Helpers of the N-dimensional array tests: tables from lists, arrays from
// extents and values in iteration order, and the values an array presents.
#pragma once

#include <initializer_list>
#include <vector>

#include "pwArrayND.h"

inline pwArray<int> Ints(std::initializer_list<int> values) {
  pwArray<int> a;
  if (values.size() == 0) return a;
  a.Init(static_cast<int>(values.size()));
  int i = 0;
  for (int v : values) a[i++] = v;
  return a;
}

inline std::vector<int> Values(const pwArray<int>& a) { return std::vector<int>(a.begin(), a.end()); }

// A dense array of the extents holding the values in iteration order (the
// elements are left unset when no values are given).
template <class T>
pwArrayND<T> Make(std::initializer_list<int> extents, std::vector<T> values = {}) {
  pwArrayND<T> a(Ints(extents));
  if (!values.empty()) {
    T* p = a.GetPointer();
    for (size_t i = 0; i < values.size(); ++i) p[i] = values[i];
  }
  return a;
}

// A dense array whose element at offset i is i (numbered storage).
template <class T>
pwArrayND<T> Numbered(std::initializer_list<int> extents) {
  pwArrayND<T> a(Ints(extents));
  for (int i = 0; i < a.size(); ++i) a.GetPointer()[i] = static_cast<T>(i);
  return a;
}

// The elements an array presents, in iteration order, through its iterators.
template <class T>
std::vector<T> Presented(const pwArrayND<T>& a) {
  std::vector<T> r;
  for (typename pwArrayND<T>::const_iterator it = a.begin(); it != a.end(); ++it) r.push_back(*it);
  return r;
}
