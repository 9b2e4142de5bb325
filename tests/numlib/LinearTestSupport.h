// Helpers shared by the tests of the vector and matrix templates: matrices
// given line by line, columns from lists, and the values of a vector.
#pragma once

#include <initializer_list>
#include <vector>

#include "pwMatrix.h"
#include "pwVector.h"

// A fresh matrix holding the lines (all of the first line's length).
template <class TT>
pwMatrix<TT> LinesOf(std::initializer_list<std::initializer_list<TT> > lines) {
  pwMatrix<TT> m(static_cast<int>(lines.size()), static_cast<int>(lines.begin()->size()));
  int i = 0;
  for (const auto& line : lines) {
    int j = 0;
    for (const TT& x : line) m(i, j++) = x;
    ++i;
  }
  return m;
}

inline pwMatrix<double> Lines(std::initializer_list<std::initializer_list<double> > lines) {
  return LinesOf<double>(lines);
}

// A fresh column holding the values.
template <class TT>
pwColumnVector<TT> ColumnOf(const std::vector<TT>& values) {
  pwColumnVector<TT> v(static_cast<int>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) v[static_cast<int>(i)] = values[i];
  return v;
}

inline pwColumnVector<double> Column(std::initializer_list<double> values) {
  return ColumnOf(std::vector<double>(values));
}

// The elements in index order, read with the vector's stride.
inline std::vector<double> Values(const pwVector<double>& v) {
  std::vector<double> r;
  for (int i = 0; i < v.Len(); ++i) r.push_back(v[i]);
  return r;
}
