// pwRoundArrayND: a cursor over the positions of an N-dimensional shape that
// wraps around at both ends.
//
// The cursor is its index vector (the pwArray<int> it derives from, one
// index per axis) plus the matching element offset, sum position[k] *
// stride[k], kept up to date by every step, so that stepping costs one
// addition per carried axis and an array addresses its element as data
// pointer + GetPos(). Stepping past the last position returns to the first
// and reports the wrap (0), and the reverse likewise.
//
// The cursor keeps its own copies of the extents and strides it walks, taken
// when it is made: an array that is reshaped or destroyed while a cursor
// exists cannot leave the cursor reading freed tables. One cursor addresses
// every array that has the extents and strides it was made from.
#pragma once

#include "pwArray.h"
#include "pwArrayNDAbs.h"
#include "pwExport.h"

class PW_EXPORT pwRoundArrayND : public pwArray<int> {
 public:
  // The first position of a's shape; a shape without axes throws
  // "pwNewWithRef : n <= 0 ".
  explicit pwRoundArrayND(const pwArrayNDAbs& a);
  // The first position of the given extents and strides; no axes throw as
  // above, tables of different lengths "Different range".
  pwRoundArrayND(const pwArray<int>& range, const pwArray<int>& tab);
  pwRoundArrayND(const pwRoundArrayND& other);
  pwRoundArrayND& operator=(const pwRoundArrayND& other);
  ~pwRoundArrayND() override;

  // Offset 0, every index 0.
  void ToBegin();
  // The last position, extent - 1 on every axis.
  void ToEnd();
  // The element offset of the position.
  int GetPos() const { return Offset; }
  // Places the cursor at p; a refused p changes nothing.
  void SetPos(pwArray<int>& p);
  // The next position; 0 when it wrapped from the last to the first.
  int operator++();
  // The previous position; 0 when it wrapped from the first to the last.
  int operator--();

  const pwArray<int>& GetRange() const { return Extents; }
  const pwArray<int>& GetTab() const { return Strides; }

 private:
  pwArray<int> Extents;  // the extents walked, one per axis; as many as the position's entries
  pwArray<int> Strides;  // the stride of each axis in elements
  int Offset;            // sum position[k] * Strides[k]
};
