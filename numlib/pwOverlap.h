// pwSpan and pwEachPair: how the arrays, vectors and matrices of numerix tell
// whether two windows share memory, and how element-wise work between two
// runs of adjacent elements reads its source as it was.
//
// A window is a data pointer and one or two axes, each a step (in elements,
// also zero or negative) and a count. Its span is the range of bytes
// [Low, High) from its lowest to its highest element; two windows can only
// share elements when their spans overlap. The test is deliberately coarse:
// two interleaved windows that touch no common element still count as
// overlapping, which costs a copy and never a wrong value.
//
// Element-wise work that writes one window while it reads another at the
// same index must see every source element before it is overwritten. Runs
// of adjacent elements (the one-dimensional arrays) get this by the direction
// of the walk: when the target lies above the source inside it, the walk
// starts at the end. Strided windows (vectors, matrices) read a private copy
// of the source instead, unless both windows are laid out alike, when every
// element is read before it is written anyway.
#pragma once

#include <stdint.h>

struct pwSpan {
  uintptr_t Low;   // the first byte of the lowest element
  uintptr_t High;  // one past the last byte of the highest element
  int Size;        // bytes per element

  // `count` (at least 1) elements of `size` bytes from `data`, `step`
  // elements apart.
  pwSpan(const void* data, int size, int step, int count)
      : Low(reinterpret_cast<uintptr_t>(data)), High(Low + size), Size(size) {
    Along(step, count);
  }
  // A further axis: the window so far repeated `count` (at least 1) times,
  // `step` elements apart.
  pwSpan& Along(int step, int count) {
    int64_t reach = static_cast<int64_t>(step) * (count - 1) * Size;
    if (reach < 0)
      Low += static_cast<intptr_t>(reach);
    else
      High += static_cast<intptr_t>(reach);
    return *this;
  }
  bool Overlaps(const pwSpan& b) const { return Low < b.High && b.Low < High; }
};

// step(to[i], from[i]) for the n adjacent elements of both runs, each source
// element read before any write can reach it: the runs may be windows of one
// block, or the same run.
template <class T, class Step>
void pwEachPair(T* to, const T* from, int n, Step step) {
  if (n <= 0) return;
  pwSpan target(to, sizeof(T), 1, n), source(from, sizeof(T), 1, n);
  if (target.Low > source.Low && target.Overlaps(source)) {
    for (int i = n - 1; i >= 0; --i) step(to[i], from[i]);
  } else {
    for (int i = 0; i < n; ++i) step(to[i], from[i]);
  }
}
