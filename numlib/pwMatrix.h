// pwMatrix<TT>: the matrix of the linear algebra, a window with two steps on
// a reference-counted block.
//
// Element (i, j), line i and column j, lies at
// data + i * TabInColumn + j * TabInLine, the steps counted in elements. Fresh
// storage is laid out line after line (TabInLine 1, TabInColumn = LineLen);
// views may have any steps, also negative ones, so that the transpose, a line,
// a column and a rectangular part are windows on the same block, made in
// constant time without copying. Beside the window the matrix holds one
// reference to the block it looks into, or none when it wraps memory it never
// frees (SetDirectly). As with the vectors, copy construction and return by
// value share; assignment copies values into the existing storage while the
// shape stays, so every view of that storage sees them; a change of shape
// gives fresh storage. A matrix with either size 0 has no elements. Blocks
// and overlaps are handled as for the vectors, by the pieces all arrays of
// numerix share (pwPArray's block operations, pwBlockBuilder, pwSpan).
//
// Compiled for double, pwComplex and pwTVec3<double> in numerix; element
// arithmetic is the element type's (complex, or component by component for
// space vectors). Element access is never checked; shapes of two operands
// are, before anything is written ("different size."). The solvers
// (SolveEquationGaussMethod, Inverse, Det) eliminate with partial pivoting
// through an array of line pointers, so line exchanges never move elements.
// Block counts are plain integers: a matrix and everything sharing its block
// belong to one thread at a time.
#pragma once

#include <stdint.h>

#include "pwBase.h"
#include "pwComplex.h"
#include "pwFixed3.h"
#include "pwOverlap.h"
#include "pwVector.h"

template <class TT>
class pwMatrix : public pwPArray {
 public:
  // Empty: no block, sizes and steps 0.
  pwMatrix();
  // lines x columns fresh elements, values unset, laid out line after line;
  // a zero size gives an empty matrix, a negative one throws.
  pwMatrix(int lines, int columns);
  // Shares m's storage: writes through either are seen by both.
  pwMatrix(const pwMatrix& m);
  ~pwMatrix() override;

  // ---- storage
  // Nothing when the shape is this one already (storage, steps and values
  // kept, also for a view); otherwise Set.
  void Init(int lines, int columns);
  // Gives up the storage and sizes the matrix as the constructor does; a
  // negative size or a failed allocation throws and leaves it empty.
  void Set(int lines, int columns);
  // Holds block p (a pwNewWithRef data start, or 0) instead of the current
  // one; the window is not touched. The new reference is taken first, so a
  // p that is no block throws and leaves the matrix as it was.
  void SetMem(void* p) override;
  // Wraps caller memory that the matrix never frees. Note the order: the
  // step between lines comes first.
  void SetDirectly(TT* p, int lines, int columns, int tabInColumn, int tabInLine);
  // A view of lines x columns elements of m from element (line, column),
  // with m's steps, sharing m's block; m may be this matrix. The part must
  // lie inside m, else BadParameters and nothing changes.
  void Set(const pwMatrix& m, int line, int column, int lines, int columns);
  // Takes over m's storage and window; m is left empty. Moving a matrix onto
  // itself changes nothing.
  void Move(pwMatrix& m);
  // Makes the matrix the only holder of its elements: a shared, viewed or
  // wrapping matrix gets fresh storage with the same values.
  void Copy() override;
  // Values into the existing storage when the shapes agree; otherwise fresh
  // storage of m's shape. A source that overlaps the target with another
  // layout (the transpose of a square matrix, say) is read as it was before
  // the assignment.
  void operator=(const pwMatrix& m);
  void Fill(const TT& x);

  // ---- views, sharing the block
  // Lines and columns exchanged, and the steps with them.
  pwMatrix T() const;
  // v becomes a window on line i or column j (v may share this matrix's
  // block already); an index outside the matrix throws and leaves v as it was.
  void GetLine(pwLineVector<TT>& v, int i) const;
  void GetColumn(pwColumnVector<TT>& v, int j) const;

  // ---- element access, unchecked
  TT& operator()(int i, int j) const { return Data[i * InColumnStep + j * InLineStep]; }
  int LineLen() const { return Columns; }
  int ColumnLen() const { return Lines; }
  int TabInLine() const { return InLineStep; }
  int TabInColumn() const { return InColumnStep; }
  TT* GetPointer() const { return Data; }
  void* Pointer() const override { return Data; }
  int GetSizeOfType() const override { return sizeof(TT); }
  // The elements the window touches from the data pointer upwards, and the
  // (zero or negative) offset of the lowest one.
  int PositiveLength() const override;
  int NegativeLength() const override;

  // ---- arithmetic in place, line by line
  pwMatrix& operator+=(const TT& x);
  pwMatrix& operator-=(const TT& x);
  pwMatrix& operator*=(const TT& x);
  pwMatrix& operator/=(const TT& x);
  pwMatrix& operator+=(const pwMatrix& m);
  pwMatrix& operator-=(const pwMatrix& m);

  // ---- new matrices, laid out line after line; an empty operand gives an
  // empty result
  pwMatrix operator-(const TT& x) const;
  pwMatrix operator+(const TT& x) const;
  pwMatrix operator*(const TT& x) const;
  pwMatrix operator/(const TT& x) const;
  pwMatrix operator-() const;
  pwMatrix operator-(const pwMatrix& m) const;
  pwMatrix operator+(const pwMatrix& m) const;
  // The matrix product; m's ColumnLen must be this LineLen.
  pwMatrix operator*(const pwMatrix& m) const;
  // The matrix times a column of LineLen elements; a matrix without lines
  // throws as the vector's sizing constructor does.
  pwColumnVector<TT> operator*(const pwColumnVector<TT>& v) const;

  // Zero everywhere, the unit on the diagonal (of any shape).
  void SetE();
  // r becomes A^T A (the plain transpose, also for pwComplex), exactly
  // symmetric; r may be this matrix or share its storage.
  void SelfTMulSelf(pwMatrix& r) const;

  // ---- solvers
  // Solves A x = f for this matrix A of n lines (equations) and m >= n
  // columns (unknowns); with m > n the unknowns n ... m - 1 are taken as 0.
  // The elimination works in place: on return (also by an exception) this
  // matrix and f hold its intermediate values, no line having moved in memory.
  // Callers that still need A or f pass copies. x gets n values (fresh
  // storage when its length is not n, else through its stride). f of another
  // length than n throws "different size."; a system with more equations
  // than unknowns is refused before anything changes, and one whose
  // elimination meets an exactly zero pivot throws when the back substitution
  // reaches it (x then holds the values below that line).
  void SolveEquationGaussMethod(pwColumnVector<TT>& x, pwColumnVector<TT>& f);
  // The inverse of a square matrix, worked out on a private copy.
  pwMatrix Inverse() const;
  // The determinant of a square matrix, worked out on a private copy; the
  // zero of TT when the elimination meets an exactly zero pivot.
  TT Det() const;

  // ---- byte image: [int32 lines][int32 columns][elements line by line],
  // little-endian, without steps; element images of 8, 16 or 24 bytes
  int MemSize() const override;
  int ToMem(unsigned char* p) const override;
  // Always gives up the storage; fresh storage of the image's shape. A
  // negative size throws and leaves the matrix empty.
  int FromMem(unsigned char* p) override;

 protected:
  // Fresh line-after-line storage without giving up the block held (the
  // constructors have none); a size of 0 or less throws and changes nothing.
  void New(int lines, int columns);
  // Gives up the block only; the window stays.
  void Free();
  // Gives up the storage: empty, sizes and steps 0.
  void Clear();
  // Becomes the window holding a reference to block, taken before the old
  // one goes, so a window on this matrix's own block stays alive.
  void Share(void* block, TT* data, int lines, int columns, int tabInLine, int tabInColumn);
  // Replaces the storage by fresh line-after-line storage holding m's
  // values, filled before the old storage goes (m may be this matrix or view
  // it); m has elements.
  void AdoptCopyOf(const pwMatrix& m);
  // The matrix itself, or a private copy of m in tmp when m's elements lie in
  // this matrix's memory in another layout.
  const pwMatrix& Unaliased(const pwMatrix& m, pwMatrix& tmp) const;
  void CheckShape(const pwMatrix& m) const;
  // step(element, x) for every element line by line, x copied first (it may
  // be one of the elements).
  template <class Step>
  pwMatrix& WithValue(const TT& x, Step step);
  // step(element (i, j), m's element (i, j)) for every element line by line
  // after the shape check, m read as it was before the first write.
  template <class Step>
  pwMatrix& WithMatrix(const pwMatrix& m, Step step);
  // The bytes the elements span; the matrix has elements.
  pwSpan Span() const { return pwSpan(Data, sizeof(TT), InLineStep, Columns).Along(InColumnStep, Lines); }

  TT* Data;          // element (0, 0): inside the block, in wrapped memory, or null
  int InLineStep;    // TabInLine: elements from column j to column j + 1
  int InColumnStep;  // TabInColumn: elements from line i to line i + 1
  int Columns;       // LineLen: the length of a line
  int Lines;         // ColumnLen: the length of a column
};

extern template class pwMatrix<double>;
extern template class pwMatrix<pwComplex>;
extern template class pwMatrix<pwTVec3<double> >;
