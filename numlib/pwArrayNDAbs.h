// pwArrayNDAbs: the shape and memory layout of an N-dimensional array, apart
// from its element type and storage (pwArrayND<T> adds those).
//
// A shape is two tables of one entry per axis: the extents (every extent at
// least 1; their count is the dimension) and the strides, the distance in
// elements between neighbours along each axis. The element with index vector
// (i0, ..., i(n-1)) lies at data + sum ik * Tab[k]. Strides may be negative
// (a flipped axis) and need not describe a dense block (a window), which is
// why no element walk ever computes that sum: every walk runs in one order,
// axis 0 fastest, and advances its pointer by precomputed increments
// (ForTab), one addition per element and one more per carried axis:
//
//   ForTab[0] = Tab[0]
//   ForTab[k] = Tab[k] - Range[0]*Tab[0] - sum(1 <= j < k) (Range[j]-1)*Tab[j]
//
// the step that moves from just past the end of axis 0 (all axes 1 .. k-1 at
// their last index) to index +1 on axis k with all lower axes back at 0.
// The derived fields (ForTab, EndPos, Size, Con) are recomputed by every
// member that changes the extents or strides, and a change that is refused
// leaves both tables and the derived fields as they were.
//
// Dense layout: Tab[0] = 1, Tab[k] = Tab[k-1] * Range[k-1]; then EndPos equals
// Size and the walk is one progression (Con).
//
// The byte image of a shape is that of its extents, little-endian:
//   [int32 n][n x int32 extent, axis 0 first]
// It holds no strides: an array read back from it is dense. The image of an
// N-dimensional array starts with it.
//
// Besides the shape the class builds the offset tables that neighbourhood
// code adds to an element pointer (4- and 8-neighbourhoods, apertures, the
// corners of a unit cube, axis-adjacent pairs of the 8-neighbourhood) and
// clips a plane segment to the array's index box.
#pragma once

#include <stdint.h>

#include "pwArray.h"
#include "pwExport.h"

class PW_EXPORT pwArrayNDAbs : public pwPArray {
 public:
  // An index vector, one index per axis: the base of the iterators of
  // pwArrayND<T>, which step it with Inc and Dec.
  class PW_EXPORT Index : public pwArray<int> {
   public:
    Index() {}
    Index(const Index& other) : pwArray<int>(other) {}
    Index& operator=(const Index& other) {
      pwArray<int>::operator=(other);
      return *this;
    }
    ~Index() override;

   protected:
    // n zeros (last false) or the last position, Range[k] - 1 on every axis
    // (last true); none when the shape has no axes.
    int Set(const pwArrayNDAbs* a, bool last);
    // The carry step after axis 0 ran out: index[0] becomes 0 and the next
    // axis that does not wrap is raised. Returns that axis, or 0 when every
    // axis wrapped (the index is then all zeros).
    int Inc(const int* range);
    // The borrow step: index[0] becomes range[0] - 1 and the next axis that
    // does not wrap is lowered. Returns that axis, or 0 when every axis
    // wrapped (the index is then the last position).
    int Dec(const int* range);
  };

  // No axes, no block.
  pwArrayNDAbs();
  // Dense strides; an empty range throws.
  explicit pwArrayNDAbs(const pwArray<int>& range);
  // Tables of different lengths throw "Different range".
  pwArrayNDAbs(const pwArray<int>& range, const pwArray<int>& tab);
  // Only the shape is copied; the block pointer stays with the derived class,
  // which holds its own references.
  pwArrayNDAbs(const pwArrayNDAbs& other);
  pwArrayNDAbs& operator=(const pwArrayNDAbs& other);
  ~pwArrayNDAbs() override;

  // ---- accessors
  int GetDim() const { return Extents.Len(); }
  const pwArray<int>& Range() const { return Extents; }
  const pwArray<int>& Tab() const { return Strides; }
  const pwArray<int>& GetForTab() const { return Steps; }
  int GetEndPos() const { return EndPos; }
  int GetSize() const { return Size; }
  bool IsCon() const { return Con; }
  // The extents for editing in place; AfterModifyRange must follow.
  pwArray<int>& ModifyRange() { return Extents; }
  void AfterModifyRange() { MakeAux(); }

  // ---- virtual operations of pwPArray defined here
  // One more than the offset of the highest element, and the offset of the
  // lowest (zero or negative); a shape without axes throws.
  int PositiveLength() const override;
  int NegativeLength() const override;
  // The image of the extents.
  int MemSize() const override;
  int ToMem(unsigned char* buffer) const override;
  // Reads the extents and hands them to Init. The image is taken to be as
  // long as its count says; the checked form below refuses it as it does.
  int FromMem(unsigned char* buffer) override;
  // Reads the extents from the `available` bytes at buffer and hands them to
  // Init; returns the bytes consumed. A cut-short image, a negative count or
  // an extent below 1 throws before Init runs.
  int FromMem(const unsigned char* buffer, int available);

  // ---- virtual operations of the N-dimensional arrays
  // Dense strides for the extents; an empty range throws and changes nothing.
  virtual void Set(const pwArray<int>& range);
  // Gives the shape the extents; the derived class decides about storage.
  virtual void Init(const pwArray<int>& range) = 0;
  // A new empty array of the derived type (none here).
  virtual pwArrayNDAbs* New() const;
  virtual int IsArrayND() const;
  virtual bool IsInheritFromPictureND() const;
  virtual int IsSegm() const;
  virtual pwArrayNDAbs* GetSegm() const;
  virtual int GetCurMask() const;
  virtual void SetCurMask(int mask);
  virtual bool IsEqualCurMask(const void* mask, int size) const;
  // Reverse one axis; exchange two axes (the derived class moves its data
  // pointer). An axis outside 0 .. GetDim() - 1 throws.
  virtual void Flip(int axis) = 0;
  virtual void SwapAxis(int a, int b) = 0;

  // Extents and strides at once; tables of different lengths throw
  // "Different range" and change nothing.
  void Set(const pwArray<int>& range, const pwArray<int>& tab);

  // SwapAxis(a, b) then Flip(b); Flip(a) then Flip(b).
  void Rotate90(int a, int b);
  void Rotate180(int a, int b);

  // Clips the segment p1-p2 (index vectors (x, y)) to the index box of a
  // two-axis shape and writes the clipped endpoints back, in the order they
  // came in. 1: both endpoints now lie inside the box; 0: the segment was
  // rejected (the vectors may then hold partly clipped endpoints).
  int GetLineWithin(pwArray<int>& p1, pwArray<int>& p2) const;

  // ---- table builders; strides and offsets in elements
  // Dense strides whose first is `first`; an empty range throws.
  static pwArray<int> MkTabFromRange(const pwArray<int>& range, int first);
  // The walking increments of the extents and strides.
  static pwArray<int> MakeForTab(const pwArray<int>& range, const pwArray<int>& tab);
  // The 2n axis neighbours: +Tab[k], -Tab[k] for each axis.
  static void MkTabFor4Link(const pwArray<int>& tab, pwArray<int>& out);
  // The 3^n - 1 neighbours in the 3 x ... x 3 block around an element, axis
  // 0 fastest, the element itself left out by position (so a zero stride
  // gives offset-0 entries, never fewer entries).
  static void MkTabFor8Link(const pwArray<int>& tab, pwArray<int>& out);
  // The offsets of every position of an aperture of the given extents.
  static void MkTabForAp(const pwArray<int>& tab, const pwArray<int>& range, pwArray<int>& out);
  // The 2^n corners of the unit cube at an element.
  static void MkTabForVertexLink(const pwArray<int>& tab, pwArray<int>& out);
  // Appends the axis-adjacent pairs of the 8-neighbourhood (the element
  // itself excluded), each pair once, from its lower cell.
  static void Rcurs2(const pwArray<int>& tab, pwArray<int>& out);

 protected:
  // Recomputes ForTab, EndPos, Size and Con; tables of different lengths
  // throw "Different range".
  void MakeAux();
  // Copies the shape of another array (tables and derived fields).
  void AssignShape(const pwArrayNDAbs& other);
  // No axes: the tables emptied, Size and EndPos 0, Con true.
  void ClearShape();
  // Whether the extents equal range entry by entry (strides not compared).
  bool SameExtents(const pwArray<int>& range) const;
  // The element count of the extents: a product that does not fit an int
  // throws pwErrNoMemory, a product below 1 "pwNewWithRef : n <= 0 ".
  static int CountOf(const pwArray<int>& range);
  // The extent in memory of any extents and strides of equal lengths, as
  // PositiveLength and NegativeLength give it for the own shape.
  static int64_t PositiveSpan(const pwArray<int>& range, const pwArray<int>& tab);
  static int64_t NegativeSpan(const pwArray<int>& range, const pwArray<int>& tab);
  // The extents of a checked image at buffer: refuses a cut-short image, a
  // negative count and extents below 1; returns the bytes of the range image.
  static int ReadRangeImage(const unsigned char* buffer, int available, pwArray<int>& range);

 private:
  pwArray<int> Extents;  // Range: extent of each axis; its length is the dimension
  pwArray<int> Strides;  // Tab: stride of each axis in elements, any sign
  pwArray<int> Steps;    // ForTab: walking increments derived from the two above
  int EndPos;            // Tab[0] + sum (Range[k]-1)*Tab[k]: one step past the last element walked
  int Size;              // product of the extents; 0 without axes
  bool Con;              // every ForTab[k], k >= 1, is 0: a walk is one progression of step Tab[0]
};
